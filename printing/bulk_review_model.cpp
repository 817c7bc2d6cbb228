/*
 * Holds the proposals of a bulk import as editable table rows and answers a Qt view's queries
 * about them. The row, thumbnail and done-flag vectors share one index and get their size in the
 * constructor, so a row number keeps its meaning afterwards. Edits arrive through setData or
 * set_all_included, which keep the included count in step with the rows and announce it.
 * Thumbnails are filled in later: next_thumbnail names a row that still needs one and
 * set_thumbnail stores the result and has the cell redrawn.
 */
#include "printing/bulk_review_model.h"

namespace tavorin {

BulkReviewModel::BulkReviewModel(const std::vector<BulkProposal>& proposals, const QStringList& printers,
                                 const Looks& looks, QObject* parent)
    : QAbstractTableModel(parent), printers_(printers), looks_(looks) {
  rows_.reserve(proposals.size());
  for (const BulkProposal& p : proposals)
    rows_.push_back({true, p.name, dropdown_printer(p.printer, printers), p.tags, p.brands, p.path});
  thumbnails_.resize(rows_.size());
  thumbnail_done_.assign(rows_.size(), false);
  included_ = int(rows_.size());
}

int BulkReviewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int BulkReviewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant BulkReviewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  const std::size_t r = std::size_t(index.row());
  const BulkRow& row = rows_[r];
  // A thumbnail cell has three states: waiting (flag false, shown empty), loaded (flag true with
  // an image) and undecodable (flag true with a null image). The warning sign and its colours
  // belong to the last state alone, so a slow load does not look like a failure.
  const bool missing = index.column() == ThumbnailColumn && thumbnail_done_[r] && thumbnails_[r].isNull();
  switch (role) {
    case Qt::CheckStateRole:
      if (index.column() == IncludeColumn) return row.include ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::DecorationRole:
      if (index.column() == ThumbnailColumn && !thumbnails_[r].isNull()) return thumbnails_[r];
      return {};
    case Qt::DisplayRole:
    case Qt::EditRole:
      switch (index.column()) {
        case ThumbnailColumn:
          return missing ? QVariant(MISSING_THUMBNAIL) : QVariant();
        case NameColumn:
          return row.name;
        case PrinterColumn:
          return row.printer;
        case TagsColumn:
          return row.tags;
        case BrandsColumn:
          return row.brands;
        default:
          return {};
      }
    case Qt::ToolTipRole:
      if (index.column() == ThumbnailColumn || index.column() == NameColumn) return row.path;
      return {};
    case Qt::ForegroundRole:
      if (missing) return looks_.missing_foreground;
      return {};
    case Qt::BackgroundRole:
      return missing ? looks_.missing_background : looks_.row_background;
    case Qt::TextAlignmentRole:
      if (index.column() == ThumbnailColumn || index.column() == IncludeColumn) return int(Qt::AlignCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

bool BulkReviewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= int(rows_.size())) return false;
  BulkRow& row = rows_[std::size_t(index.row())];
  if (index.column() == IncludeColumn && role == Qt::CheckStateRole) {
    const bool on = value.toInt() == Qt::Checked;
    // Leaving before the count is touched keeps included_ right: a repeated Checked on an included
    // row would otherwise count it twice. The result is still true because the row already holds
    // the requested value.
    if (on == row.include) return true;
    row.include = on;
    included_ += on ? 1 : -1;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit included_count_changed(included_);
    return true;
  }
  if (role != Qt::EditRole) return false;
  QString* field = nullptr;
  switch (index.column()) {
    case NameColumn:
      field = &row.name;
      break;
    case TagsColumn:
      field = &row.tags;
      break;
    case BrandsColumn:
      field = &row.brands;
      break;
    case PrinterColumn:
      if (!printers_.contains(value.toString())) return false;  // a read-only choice among the installed printers
      field = &row.printer;
      break;
    default:
      return false;
  }
  *field = value.toString();
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

Qt::ItemFlags BulkReviewModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  switch (index.column()) {
    case IncludeColumn:
      return f | Qt::ItemIsUserCheckable;
    case NameColumn:
    case TagsColumn:
    case BrandsColumn:
      return f | Qt::ItemIsEditable | Qt::ItemIsSelectable;
    case PrinterColumn:
      // With no printers there is nothing setData would accept, so the cell offers no editor.
      return printers_.isEmpty() ? f : f | Qt::ItemIsEditable;
    default:
      return f;
  }
}

QVariant BulkReviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // The titles follow the order of the Column enum; a new column needs its title at the same
  // place.
  static const char* const titles[ColumnCount] = {"\u2713", "", "Name", "Printer", "Tags", "Brands"};
  return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QString();
}

void BulkReviewModel::set_all_included(bool on) {
  // Without this an empty model would build its last index from row -1.
  if (rows_.empty()) return;
  for (BulkRow& r : rows_) r.include = on;
  included_ = on ? int(rows_.size()) : 0;
  // One signal spans the whole column, so a view gets a single update however many rows there are.
  emit dataChanged(index(0, IncludeColumn), index(int(rows_.size()) - 1, IncludeColumn), {Qt::CheckStateRole});
  emit included_count_changed(included_);
}

void BulkReviewModel::set_thumbnail(int row, const QImage& image) {
  if (row < 0 || row >= int(rows_.size())) return;
  thumbnails_[std::size_t(row)] = image;
  // The flag is set for a null image too; otherwise next_thumbnail would return an undecodable
  // file again and again.
  thumbnail_done_[std::size_t(row)] = true;
  const QModelIndex i = index(row, ThumbnailColumn);
  // No roles are listed, which means all of them: the picture, the sign and both colours may have
  // changed.
  emit dataChanged(i, i);
}

// Rows on screen go first. With 10 rows, 4 to 6 shown and 0, 1 and 4 done, the result is 5; once 5
// and 6 are done as well, it is 2. The row is not marked as taken, so a second call before
// set_thumbnail gives the same row. The resume point can only move forward because done flags are
// not cleared.
int BulkReviewModel::next_thumbnail(int first_shown, int last_shown) const {
  const int n = int(rows_.size());
  for (int r = std::max(0, first_shown); r <= std::min(last_shown, n - 1); ++r)
    if (!thumbnail_done_[std::size_t(r)]) return r;
  while (first_missing_ < n && thumbnail_done_[std::size_t(first_missing_)]) ++first_missing_;
  return first_missing_ < n ? first_missing_ : -1;
}

}  // namespace tavorin
