/*
 * Builds the review table and its buttons over a BulkReviewModel, which holds the rows while the
 * user edits them. Two delegates draw and edit the printer and include cells, and a zero-interval
 * timer fills in the thumbnails one at a time. Import commits the open editor, hands the model's
 * rows to the store callback and closes the dialog only if that succeeds. An application-wide
 * event filter turns wheel movement into scrolling of the table for as long as the dialog exists.
 */
#include "printing/ui/bulk_import_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "printing/bulk_review_model.h"

namespace tavorin {

namespace {
constexpr int ROW_HEIGHT_PX = BULK_THUMBNAIL_PX + 6;

// A read-only drop-down of the installed printers: the cell looks like one, a click opens it.
class PrinterDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The cast needs the view to be set directly on a BulkReviewModel; with a proxy model in
  // between, index.model() would be another type.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    auto* box = new QComboBox(parent);
    box->setEditable(false);
    box->addItems(static_cast<const BulkReviewModel*>(index.model())->printers());
    // A choice is committed and the editor closed at once, without waiting for the focus to leave.
    // The const_cast is needed because createEditor is const while the two signals are not.
    connect(box, &QComboBox::activated, box, [this, box] {
      auto* self = const_cast<PrinterDelegate*>(this);
      emit self->commitData(box);
      emit self->closeEditor(box);
    });
    // The view places the editor and sets its current entry after createEditor returns, so the
    // list opens on the next turn of the event loop. With box as the context, the call is dropped
    // if the editor is gone by then.
    QTimer::singleShot(0, box, [box] { box->showPopup(); });
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    // A printer that is not in the list gives index -1, which leaves the box blank.
    box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // The same margins as in paint, so the real drop-down lies exactly over the drawn one.
    editor->setGeometry(option.rect.adjusted(2, 8, -2, -8));
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base class paint is not called, so the model's background colour, which can mark a row,
    // has to be filled in here.
    p->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QColor>());
    QStyleOptionComboBox box;
    box.rect = option.rect.adjusted(2, 8, -2, -8);
    box.state = option.state | QStyle::State_Enabled;
    box.currentText = index.data(Qt::DisplayRole).toString();
    box.palette = option.palette;
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawComplexControl(QStyle::CC_ComboBox, &box, p, w);
    style->drawControl(QStyle::CE_ComboBoxLabel, &box, p, w);
  }
};

// The include box, drawn in the middle of its cell; a click anywhere in the cell switches it.
class IncludeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    p->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QColor>());
    QStyleOptionViewItem box(option);
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    const int side = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, w);
    box.rect = QRect(option.rect.center() - QPoint(side / 2, side / 2), QSize(side, side));
    // On and Off are both cleared before one is set, so that a state left over in the option
    // cannot contradict the model.
    box.state = (option.state & ~(QStyle::State_On | QStyle::State_Off)) | QStyle::State_Enabled |
                (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, p, w);
  }
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    // The switch happens on release inside the cell, so dragging out of it before letting go
    // changes nothing.
    const bool click = event->type() == QEvent::MouseButtonRelease &&
                       static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                       option.rect.contains(static_cast<QMouseEvent*>(event)->position().toPoint());
    const bool key = event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space ||
                                                           static_cast<QKeyEvent*>(event)->key() == Qt::Key_Select);
    // Press and double click are consumed so that the view starts no editing of its own. A double
    // click brings two releases and thus switches the box twice, back to where it was.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) return true;
    if (!click && !key) return false;
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }
};

// Room for n average characters plus 12 pixels of padding in the widget's current font, so the
// font must be set before the widths are worked out.
int chars(const QWidget* w, int n) { return w->fontMetrics().averageCharWidth() * n + 12; }

QPushButton* bar_button(QWidget* parent, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setFont(ui_font(9));
  // In a QDialog, Enter presses an auto-default button. Turning this off keeps Enter in a name
  // cell from triggering one.
  b->setAutoDefault(false);
  return b;
}
}  // namespace

BulkImportDialog::BulkImportDialog(QWidget* parent, const std::vector<BulkProposal>& proposals,
                                   const QStringList& printers, Store store)
    : QDialog(parent), store_(std::move(store)) {
  const int n = int(proposals.size());
  setWindowTitle(QStringLiteral("Bulk Import \u2014 %1 Image(s)").arg(n));
  setModal(true);
  resize(WIDTH, HEIGHT);
  setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
  setStyleSheet(QStringLiteral("QDialog { background: %1; }").arg(TM().bg()));

  BulkReviewModel::Looks looks;
  looks.missing_foreground = QColor(TM().tree_miss());
  looks.missing_background = QColor(TM().lock_bg());
  // The dialog is the parent and so owns the model; the delegates belong to the view in the same
  // way, because a view does not take ownership of either.
  model_ = new BulkReviewModel(proposals, printers, looks, this);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  intro_ = new QLabel(QStringLiteral("  %1 image(s) ready to import.  Review names, printers, tags and brands below, "
                                     "then click Import.")
                          .arg(n),
                      this);
  intro_->setTextFormat(Qt::PlainText);
  intro_->setFont(ui_font(10));
  intro_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  intro_->setContentsMargins(0, 8, 0, 8);
  intro_->setStyleSheet(QStringLiteral("background: %1; color: %2;").arg(TM().bg_alt(), TM().fg()));
  v->addWidget(intro_);

  view_ = new QTableView(this);
  view_->setModel(model_);
  view_->setItemDelegateForColumn(BulkReviewModel::PrinterColumn, new PrinterDelegate(view_));
  view_->setItemDelegateForColumn(BulkReviewModel::IncludeColumn, new IncludeDelegate(view_));
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT_PX);
  view_->setIconSize(QSize(BULK_THUMBNAIL_PX, BULK_THUMBNAIL_PX));
  view_->setShowGrid(false);
  view_->setWordWrap(false);
  view_->setSelectionMode(QAbstractItemView::NoSelection);
  // Scrolling per item makes the scroll bar count rows instead of pixels, which eventFilter relies
  // on when it moves by single steps.
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // CurrentChanged opens the editor as soon as a cell becomes current, so one click or an arrow
  // key is enough to start typing or to open the printer list.
  view_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                         QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  view_->setFont(ui_font(9));
  view_->setStyleSheet(QStringLiteral("QTableView { background: %1; border: none; }").arg(TM().bg()));
  QHeaderView* header = view_->horizontalHeader();
  header->setFont(ui_font(8, true));
  header->setHighlightSections(false);
  header->setStyleSheet(
      QStringLiteral("QHeaderView::section { background: %1; color: %2; border: none; padding: 4px; }")
          .arg(TM().bg_alt(), TM().fg()));
  header->setSectionResizeMode(QHeaderView::Fixed);
  // Overrides the fixed mode just set for all columns: the name column takes the width the others
  // leave over when the dialog is resized.
  header->setSectionResizeMode(BulkReviewModel::NameColumn, QHeaderView::Stretch);
  view_->setColumnWidth(BulkReviewModel::IncludeColumn, chars(view_, INCLUDE_CHARS) + 8);
  view_->setColumnWidth(BulkReviewModel::ThumbnailColumn, std::max(chars(view_, THUMB_CHARS), BULK_THUMBNAIL_PX + 8));
  view_->setColumnWidth(BulkReviewModel::PrinterColumn, chars(view_, PRINTER_CHARS));
  view_->setColumnWidth(BulkReviewModel::TagsColumn, chars(view_, TAGS_CHARS));
  view_->setColumnWidth(BulkReviewModel::BrandsColumn, chars(view_, BRANDS_CHARS));
  v->addWidget(view_, 1);

  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("tv_bulk_bar"));
  bar->setStyleSheet(QStringLiteral("QFrame#tv_bulk_bar { background: %1; }").arg(TM().bg_alt()));
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(10, 8, 10, 8);
  all_btn_ = bar_button(bar, QStringLiteral("Select All"));
  none_btn_ = bar_button(bar, QStringLiteral("Select None"));
  cancel_btn_ = bar_button(bar, QStringLiteral("Cancel"));
  import_btn_ = new QPushButton(bar);
  import_btn_->setAutoDefault(false);
  import_btn_->setFont(ui_font(10, true));
  import_btn_->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: %2; padding: 6px 16px; border: none; }")
          .arg(TM().info(), TM().fg_inv()));
  h->addWidget(all_btn_);
  h->addWidget(none_btn_);
  h->addStretch(1);
  h->addWidget(import_btn_);
  h->addWidget(cancel_btn_);
  v->addWidget(bar);

  connect(all_btn_, &QPushButton::clicked, this, [this] { model_->set_all_included(true); });
  connect(none_btn_, &QPushButton::clicked, this, [this] { model_->set_all_included(false); });
  connect(cancel_btn_, &QPushButton::clicked, this, &QDialog::reject);
  connect(import_btn_, &QPushButton::clicked, this, &BulkImportDialog::import_selected);
  connect(model_, &BulkReviewModel::included_count_changed, this, &BulkImportDialog::update_import_caption);
  // The signal reports later changes only, so the first caption is set by hand.
  update_import_caption(model_->included_count());

  // One thumbnail per turn of the event loop, the rows in view first.
  thumbnails_.setInterval(0);
  connect(&thumbnails_, &QTimer::timeout, this, &BulkImportDialog::load_next_thumbnail);
  if (n > 0) thumbnails_.start();
  // Installed on the application because a filter on the dialog would miss events sent to its
  // child widgets.
  qApp->installEventFilter(this);
}

BulkImportDialog::~BulkImportDialog() {
  // Removed before the members go, since the filter uses view_. The application object may already
  // be gone when the dialog is destroyed.
  if (qApp) qApp->removeEventFilter(this);
}

void BulkImportDialog::update_import_caption(int included) {
  import_btn_->setText(QStringLiteral("Import %1 Selected").arg(included));
}

void BulkImportDialog::load_next_thumbnail() {
  // The visible range is worked out again on each tick, so after scrolling the rows now in view
  // come next. rowAt gives -1 below the last row, as when a short list does not fill the view; the
  // range then ends at the last row.
  const int first = view_->rowAt(0);
  int last = view_->rowAt(view_->viewport()->height() - 1);
  if (last < 0) last = model_->rowCount() - 1;
  const int row = model_->next_thumbnail(first < 0 ? 0 : first, last);
  // A negative row ends the loading for good: nothing starts the timer again.
  if (row < 0) {
    thumbnails_.stop();
    return;
  }
  model_->set_thumbnail(row, bulk_thumbnail(model_->rows()[std::size_t(row)].path));
}

void BulkImportDialog::import_selected() {
  // A name still being typed counts as typed: moving the current cell commits its editor.
  view_->setCurrentIndex(QModelIndex());
  // When the store answers false, the dialog stays open with the edited rows still in the model.
  if (store_ && store_(model_->rows())) accept();
}

bool BulkImportDialog::eventFilter(QObject* watched, QEvent* event) {
  // An application filter also sees events for objects that are not widgets, such as the native
  // window, which gets the wheel event before the widget does. Counting both would scroll twice.
  if (event->type() != QEvent::Wheel || !watched->isWidgetType()) return QDialog::eventFilter(watched, event);
  auto* w = static_cast<QWidget*>(watched);
  // An open drop-down keeps its own wheel.
  if (w->window()->windowType() == Qt::Popup) return false;
  auto* wheel = static_cast<QWheelEvent*>(event);
  // Small touchpad movements add up until they make a whole unit: three deltas of 50 reach 150,
  // which gives one unit and leaves 30. Division truncates toward zero, so -150 gives -1 and
  // leaves -30, and both directions behave alike.
  wheel_rest_ += wheel->angleDelta().y();
  const int units = wheel_rest_ / WHEEL_UNIT;
  wheel_rest_ -= units * WHEEL_UNIT;
  QScrollBar* bar = view_->verticalScrollBar();
  // A positive delta means the wheel was turned away from the user, which moves the list up and so
  // lowers the bar's value.
  bar->setValue(bar->value() - units * bar->singleStep());
  // Consumed, so that a drop-down under the pointer does not change its printer while the user
  // scrolls.
  return true;
}

}  // namespace tavorin
