#pragma once
// The rows of the bulk import review as a table model: include switch, thumbnail, name, printer, tags
// and brands per chosen file. A model, so thousands of files stay one light view instead of thousands
// of widgets.
#include <QAbstractTableModel>
#include <QColor>
#include <QImage>
#include <QStringList>
#include <vector>

#include "printing/bulk_import.h"

namespace tavorin {

class BulkReviewModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { IncludeColumn, ThumbnailColumn, NameColumn, PrinterColumn, TagsColumn, BrandsColumn, ColumnCount };
  inline static const QString MISSING_THUMBNAIL = QStringLiteral("\u26A0");

  struct Looks {
    QColor row_background = Qt::white;
    QColor missing_foreground;  // the "⚠" of a file that cannot be decoded
    QColor missing_background;
  };

  BulkReviewModel(const std::vector<BulkProposal>& proposals, const QStringList& printers, const Looks& looks,
                  QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  const QStringList& printers() const { return printers_; }
  const std::vector<BulkRow>& rows() const { return rows_; }
  int included_count() const { return included_; }
  void set_all_included(bool on);

  // Thumbnails arrive one at a time; a null image marks a file that cannot be decoded.
  void set_thumbnail(int row, const QImage& image);
  // The row whose thumbnail to load next: the first one missing among the rows shown, else the first one
  // missing at all; -1 when every row has one.
  int next_thumbnail(int first_shown, int last_shown) const;

 signals:
  void included_count_changed(int count);

 private:
  std::vector<BulkRow> rows_;
  std::vector<QImage> thumbnails_;
  std::vector<bool> thumbnail_done_;
  QStringList printers_;
  Looks looks_;
  int included_ = 0;
  mutable int first_missing_ = 0;  // every row before it has its thumbnail: where the search resumes
};

}  // namespace tavorin
