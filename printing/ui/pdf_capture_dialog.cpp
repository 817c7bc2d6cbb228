/*
 * Leads from a chosen file to a new sticker in two modal steps. PdfCapture runs CaptureDialog,
 * which renders a page into image_ and has CaptureCanvas draw it scaled. The canvas reports mouse
 * points in canvas coordinates, the dialog turns them into a pixel box of image_, and capture()
 * cuts that box out. The cut goes to CaptureSaveDialog, whose callback ends in PdfCapture::save(),
 * where PIN, PNG and database row follow in that order. The canvas holds only a pointer to image_,
 * so show_image() has to follow each change of it.
 */
#include "printing/ui/pdf_capture_dialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/ui/accessible_name.h"
#include "core/sqlite_db.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "core/ui/widget_kit.h"
#include "printing/image_error.h"
#include "printing/image_loader.h"
#include "printing/lanczos_resample.h"
#include "printing/pdf_capture.h"

namespace tavorin {

namespace {

const QColor BAND_COLOUR(0xFF, 0x44, 0x44);
constexpr int BAND_WIDTH = 2;
// In pixels; paintEvent() converts them to the pen-width units that Qt expects.
constexpr double BAND_DASH = 6, BAND_GAP = 3;
// One notch of a common mouse wheel in the units of angleDelta(), eighths of a degree: 120 / 8 =
// 15 degrees.
constexpr int WHEEL_STEP = 120;
constexpr int SCROLL_UNITS_PER_VIEW = 10;

// The page box takes any typed page from 0 up to the largest the box can hold; the spin box then limits
// it to 1 .. the page count and shows that page, where a plain QSpinBox would refuse the keystroke.
class PageBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  // With a range of 1 to 12, a typed 40 or 0 is outside it but still Acceptable, so the spin box
  // goes on to limit it to 12 or 1. Empty text, negative numbers and anything that is not a number
  // are left to the base class.
  QValidator::State validate(QString& text, int& pos) const override {
    const std::optional<int> n = typed_page(text);
    if (n && (*n > maximum() || *n < minimum()) && *n >= 0 && *n <= CAPTURE_PAGE_MAX) return QValidator::Acceptable;
    return QSpinBox::validate(text, pos);
  }
  // Has to go with validate(): the base conversion applies its own range check, so a number such
  // as 40 must be parsed here to reach the limiting step with its own value.
  int valueFromText(const QString& text) const override { return typed_page(text).value_or(QSpinBox::valueFromText(text)); }

 private:
  // Reads the number by the box's locale, ignoring spaces around it; nullopt means the text is not
  // a whole number that fits an int.
  std::optional<int> typed_page(const QString& text) const {
    bool ok = false;
    const int n = locale().toInt(text.trimmed(), &ok);
    return ok ? std::optional<int>(n) : std::nullopt;
  }
};

QLabel* muted(QWidget* parent, const QString& text) {
  auto* l = new QLabel(text, parent);
  // The status line also shows error texts, so a "<" in them must appear as typed instead of being
  // read as markup.
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(TM().fg_muted()));
  return l;
}

QFrame* bar(QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setObjectName(QStringLiteral("capture_bar"));
  // The selector names the object because QLabel is a QFrame too; without the name the background
  // would also reach the labels inside the bar.
  f->setStyleSheet(QStringLiteral("QFrame#capture_bar{background:%1;}").arg(TM().bg_alt()));
  return f;
}

QPushButton* info_button(QWidget* parent, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setFont(ui_font(10));
  b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;padding:5px 12px;}"
                                  "QPushButton:disabled{background:%3;color:%4;}")
                       .arg(TM().info(), TM().fg_inv(), TM().bg_alt(), TM().fg_muted()));
  return b;
}

// Room for that many average characters plus a fixed 28 pixels: at 7 pixels a character, 5
// characters give 7 * 5 + 28 = 63.
int chars_wide(const QWidget* w, int chars) { return QFontMetrics(w->font()).averageCharWidth() * chars + 28; }

}  // namespace

// ---- the canvas

CaptureCanvas::CaptureCanvas(QWidget* parent) : QAbstractScrollArea(parent) {
  viewport()->setCursor(Qt::CrossCursor);
  // Qt no longer clears the viewport before painting, so paintEvent() must cover all of it; its
  // fillRect() does that first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

// Stores the pointer without copying, so the image must stay alive and in place while it is shown.
// A null pointer or null image leaves an empty display size, and then only the background is
// painted.
void CaptureCanvas::show_image(const QImage* image, double scale) {
  image_ = image;
  scale_ = scale;
  display_ = image && !image->isNull() ? capture_display_size(image->size(), scale) : QSize();
  band_ = QRectF();
  // The cache is matched by region and scale, not by image. Without this reset, page 2 at the same
  // size and scale would be drawn with the pixels of page 1.
  cache_ = QImage();
  cache_region_ = QRect();
  cache_scale_ = 0;
  update_scrollbars();
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

void CaptureCanvas::set_band(const QRectF& band) {
  band_ = band;
  viewport()->update();
}

QPoint CaptureCanvas::scroll_offset() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

QPointF CaptureCanvas::canvas_point(QPointF p) const { return p + QPointF(scroll_offset()); }

void CaptureCanvas::update_scrollbars() {
  const QSize view = viewport()->size();
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  // The range ends where the page's edge meets the view's edge: a page 2000 pixels wide in a view
  // of 800 scrolls from 0 to 1200. A page smaller than the view gives 0 to 0.
  h->setRange(0, std::max(0, display_.width() - view.width()));
  v->setRange(0, std::max(0, display_.height() - view.height()));
  h->setPageStep(std::max(1, view.width()));
  v->setPageStep(std::max(1, view.height()));
  // A tenth of the view, so 80 pixels for a view of 800. The lower limit of 1 keeps the wheel and
  // the arrows working in a tiny view, where the division gives 0.
  h->setSingleStep(std::max(1, view.width() / SCROLL_UNITS_PER_VIEW));
  v->setSingleStep(std::max(1, view.height() / SCROLL_UNITS_PER_VIEW));
}

void CaptureCanvas::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // The view size decides the ranges. When the window grows they shrink, and the scroll bars pull
  // their values back into them.
  update_scrollbars();
}

void CaptureCanvas::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), TM().color(QStringLiteral("preview_bg")));
  const QPoint offset = scroll_offset();
  if (image_ && !image_->isNull()) {
    // The visible part of the scaled page in canvas coordinates. A view of 800×600 scrolled to
    // (200, 0) over a page of 1000×500 gives the region 800×500 at (200, 0).
    const QRect region = QRect(offset, viewport()->size()).intersected(QRect(QPoint(0, 0), display_));
    if (!region.isEmpty()) {
      // Dragging the band repaints at every mouse move while region and scale stay the same, so
      // those repaints reuse the cache and skip the costly resampling.
      if (region != cache_region_ || scale_ != cache_scale_) {
        cache_ = lanczos_resize_region(*image_, display_.width(), display_.height(), region);
        cache_region_ = region;
        cache_scale_ = scale_;
      }
      p.drawImage(region.topLeft() - offset, cache_);
    }
  }
  if (!band_.isNull()) {
    QPen pen(BAND_COLOUR, BAND_WIDTH);
    // Qt counts dash lengths in pen widths: with a pen of 2, 6 pixels become 3 and 3 pixels become
    // 1.5.
    pen.setDashPattern({BAND_DASH / BAND_WIDTH, BAND_GAP / BAND_WIDTH});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The band is kept in canvas coordinates, so the scroll offset comes off again for drawing.
    p.drawRect(band_.translated(-QPointF(offset)));
  }
}

void CaptureCanvas::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressed_ = true;
  emit pressed(canvas_point(e->position()));
}

void CaptureCanvas::mouseMoveEvent(QMouseEvent* e) {
  // pressed_ limits drags to those that began with a left press on this canvas. The point may lie
  // outside the view, since Qt keeps sending moves while the button is held.
  if (pressed_ && (e->buttons() & Qt::LeftButton)) emit dragged(canvas_point(e->position()));
}

void CaptureCanvas::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  emit released(canvas_point(e->position()));
}

void CaptureCanvas::wheelEvent(QWheelEvent* e) {
  const bool sideways = e->modifiers() & Qt::ShiftModifier;
  const QPoint d = e->angleDelta();
  // Each direction keeps its own remainder, so fine-grained wheels add up: three deltas of 40 make
  // one unit at the third, and 150 makes one unit with 30 left over. Division truncates toward
  // zero, so -150 gives -1 and leaves -30.
  int& rest = sideways ? wheel_rest_x_ : wheel_rest_y_;
  // The x delta counts when y is zero, because a wheel turned with Shift may be reported as
  // sideways movement. Without Shift, a purely horizontal delta moves the vertical bar.
  rest += d.y() != 0 ? d.y() : d.x();
  const int units = rest / WHEEL_STEP;
  rest -= units * WHEEL_STEP;
  QScrollBar* bar = sideways ? horizontalScrollBar() : verticalScrollBar();
  bar->setValue(bar->value() - units * bar->singleStep());
  e->accept();
}

// ---- the capture dialog

CaptureDialog::CaptureDialog(QWidget* parent, Setup setup)
    : QDialog(parent), setup_(std::move(setup)), document_mode_(capture_document_mode(setup_.path)) {
  // document_mode_ is worked out from setup_.path because the parameter has been moved from by
  // then. This relies on setup_ being declared before document_mode_.
  setWindowTitle(QStringLiteral("PDF / Image Capture"));
  resize(940, 700);
  setMinimumSize(680, 480);
  setModal(true);
  setObjectName(QStringLiteral("capture_dialog"));
  setStyleSheet(QStringLiteral("QDialog#capture_dialog{background:%1;}").arg(TM().bg()));
  auto* v = new QVBoxLayout(this);

  QFrame* top = bar(this);
  auto* th = new QHBoxLayout(top);
  auto* page_group = new QWidget(top);
  auto* ph = new QHBoxLayout(page_group);
  ph->setContentsMargins(0, 0, 0, 0);
  ph->addWidget(new QLabel(QStringLiteral("Page:"), page_group));
  page_box_ = new PageBox(page_group);
  page_box_->setRange(1, CAPTURE_PAGE_MAX);
  page_box_->setKeyboardTracking(false);  // a typed number counts at Return
  page_box_->setFixedWidth(chars_wide(page_box_, 5));
  ph->addWidget(page_box_);
  count_label_ = muted(page_group, QStringLiteral("of 1"));
  ph->addWidget(count_label_);
  th->addWidget(page_group);
  auto* dpi_group = new QWidget(top);
  auto* dh = new QHBoxLayout(dpi_group);
  dh->setContentsMargins(12, 0, 0, 0);
  dh->addWidget(new QLabel(QStringLiteral("Render DPI:"), dpi_group));
  dpi_box_ = new QSpinBox(dpi_group);
  dpi_box_->setRange(CAPTURE_DPI_MIN, CAPTURE_DPI_MAX);
  dpi_box_->setSingleStep(CAPTURE_DPI_STEP);
  // The limits apply to the box alone; for a picture, render() takes setup_.import_dpi as it was
  // given.
  dpi_box_->setValue(std::clamp(setup_.import_dpi, CAPTURE_DPI_MIN, CAPTURE_DPI_MAX));
  dpi_box_->setFixedWidth(chars_wide(dpi_box_, 5));
  dh->addWidget(dpi_box_);
  rerender_ = new QPushButton(QStringLiteral("Re-render"), dpi_group);
  // QDialog would otherwise press an auto-default button when Return is typed in a number box. The
  // buttons of the bottom bar are set the same way.
  rerender_->setAutoDefault(false);
  dh->addWidget(rerender_);
  th->addWidget(dpi_group);
  // For a picture both groups are hidden but still built, so the other methods can use their
  // widgets without null checks.
  page_group->setVisible(document_mode_);
  dpi_group->setVisible(document_mode_);
  zoom_label_ = muted(top, QString());
  th->addWidget(zoom_label_);
  th->addStretch(1);
  v->addWidget(top);

  canvas_ = new CaptureCanvas(this);
  v->addWidget(canvas_, 1);
  status_ = muted(this, QStringLiteral("Loading…"));
  v->addWidget(status_);

  QFrame* bottom = bar(this);
  auto* bh = new QHBoxLayout(bottom);
  capture_ = info_button(bottom, QStringLiteral("📸  Capture Selection"));
  capture_->setEnabled(false);
  zoom_in_ = new QPushButton(QStringLiteral("🔍 +"), bottom);
  zoom_out_ = new QPushButton(QStringLiteral("🔍 −"), bottom);
  fit_ = new QPushButton(QStringLiteral("Fit Page"), bottom);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), bottom);
  _attach_tooltip(zoom_in_, QStringLiteral("Zoom in"));
  _attach_tooltip(zoom_out_, QStringLiteral("Zoom out"));
  _attach_tooltip(fit_, QStringLiteral("Fit the entire page in the preview"));
  for (QPushButton* b : {capture_, zoom_in_, zoom_out_, fit_, cancel_}) b->setAutoDefault(false);
  bh->addWidget(capture_);
  bh->addWidget(zoom_in_);
  bh->addWidget(zoom_out_);
  bh->addWidget(fit_);
  bh->addStretch(1);
  bh->addWidget(cancel_);
  v->addWidget(bottom);

  connect(page_box_, &QSpinBox::valueChanged, this, &CaptureDialog::go_to_page);
  connect(rerender_, &QPushButton::clicked, this, [this] { render(page_, dpi_box_->value(), false); });
  connect(zoom_in_, &QPushButton::clicked, this, [this] { zoom(CAPTURE_ZOOM_IN); });
  connect(zoom_out_, &QPushButton::clicked, this, [this] { zoom(CAPTURE_ZOOM_OUT); });
  connect(fit_, &QPushButton::clicked, this, [this] { redisplay(true); });
  connect(capture_, &QPushButton::clicked, this, &CaptureDialog::capture);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(canvas_, &CaptureCanvas::pressed, this, &CaptureDialog::on_press);
  connect(canvas_, &CaptureCanvas::dragged, this, &CaptureDialog::on_drag);
  connect(canvas_, &CaptureCanvas::released, this, &CaptureDialog::on_release);
  // Rendering blocks the event loop, so it waits for a timer that fires once the dialog is running
  // and can be seen. The timer is bound to this dialog and lapses if the dialog is destroyed
  // first.
  QTimer::singleShot(START_DELAY_MS, this, &CaptureDialog::start);
}

void CaptureDialog::start() {
  if (document_mode_) {
    page_count_ = _pdf_page_count(setup_.path);
    count_label_->setText(QStringLiteral("of %1").arg(page_count_));
    // Lowering the maximum can change the box's value, and that would call go_to_page() and render
    // a page in addition to the one below.
    const QSignalBlocker block(page_box_);
    page_box_->setMaximum(page_count_);
  }
  render(1, std::nullopt, true);
}

// A missing page means the current one; a missing resolution means the DPI box for a document and
// the import setting for a picture. On failure image_, page_, the scale and the selection stay as
// they were. rendered() is emitted either way, after a failure only once the error callback has
// returned.
void CaptureDialog::render(std::optional<int> page, std::optional<int> dpi, bool fit) {
  const int p = page.value_or(page_);
  const int resolution = dpi.value_or(document_mode_ ? dpi_box_->value() : setup_.import_dpi);
  status_->setText(QStringLiteral("Rendering…"));
  // Paints at once; an update() would only be queued and not show until the blocking call below is
  // over.
  status_->repaint();
  QImage img;
  QString reason;
  try {
    img = document_mode_ ? _gs_render_page(setup_.path, p, resolution) : _load_image_any(setup_.path, resolution);
  } catch (const ImageError& e) {
    reason = e.text();
  } catch (const std::bad_alloc&) {
    reason = QStringLiteral("Not enough memory to render the page.");
  }
  // A null image without an exception counts as a failure too, so image_ is replaced only by an
  // image that can be shown.
  if (img.isNull() && reason.isEmpty()) reason = QStringLiteral("The page could not be rendered.");
  if (!reason.isEmpty()) {
    status_->setText(QStringLiteral("Error: ") + reason);
    if (setup_.dialogs.error) setup_.dialogs.error(this, QStringLiteral("Render Error"), reason);
    emit rendered();
    return;
  }
  // The canvas points at image_ itself, so its size and cache are out of date until redisplay()
  // hands the image over again. No events may be processed in between.
  image_ = std::move(img);
  page_ = p;
  redisplay(fit);
  emit rendered();
}

void CaptureDialog::redisplay(bool fit) {
  if (image_.isNull()) return;
  // Without fit the scale is kept, so turning a page or rendering again stays at the user's zoom,
  // though the view returns to the top-left corner.
  if (fit) scale_ = capture_fit_scale(canvas_->viewport()->size(), image_.size());
  canvas_->show_image(&image_, scale_);
  // The selection was dragged at the earlier scale or on the earlier page, so it must not survive
  // a new display.
  drop_selection();
  const int percent = capture_percent(scale_);
  zoom_label_->setText(QStringLiteral("%1%").arg(percent));
  status_->setText(QStringLiteral("%1×%2 px  |  %3%  |  Click and drag to select a region")
                       .arg(image_.width())
                       .arg(image_.height())
                       .arg(percent));
}

void CaptureDialog::zoom(double factor) {
  if (image_.isNull()) return;
  scale_ = capture_zoom(scale_, factor);
  redisplay(false);
}

void CaptureDialog::go_to_page() {
  // Until start() has run, the box accepts high numbers while page_count_ is still 1; a page
  // chosen that early becomes page 1.
  const int p = std::clamp(page_box_->value(), 1, page_count_);
  {
    // Writing the limited value back would otherwise emit valueChanged and enter this method
    // again.
    const QSignalBlocker block(page_box_);
    page_box_->setValue(p);
  }
  render(p, std::nullopt, false);
}

// Clears selection, band and button together, so that Capture is enabled only while selection_
// holds a box.
void CaptureDialog::drop_selection() {
  selection_.reset();
  canvas_->set_band(QRectF());
  capture_->setEnabled(false);
}

void CaptureDialog::on_press(QPointF p) {
  start_ = p;
  // A plain click therefore also removes an earlier selection.
  drop_selection();
}

void CaptureDialog::on_drag(QPointF p) {
  // normalized() lets the user drag in any direction: from (300, 200) to (100, 50) gives a band of
  // 200×150 at (100, 50).
  if (start_) canvas_->set_band(QRectF(*start_, p).normalized());
}

void CaptureDialog::on_release(QPointF p) {
  if (!start_ || image_.isNull()) return;
  // The points are in canvas coordinates, so the current scale and the image size are needed to
  // find the box in image pixels.
  const CaptureSelection s = capture_selection(*start_, p, scale_, image_.size());
  // No selection is set here: the status line gives the reason, and the Capture button stays
  // disabled since the press.
  if (s.kind != CaptureSelection::Kind::Box) {
    status_->setText(s.problem());
    return;
  }
  selection_ = s.box;
  status_->setText(QStringLiteral("Selected %1×%2 px  |  Click 'Capture Selection' to create a sticker")
                       .arg(s.box.width())
                       .arg(s.box.height()));
  capture_->setEnabled(true);
}

// copy() gives the cut its own pixels, so it does not keep the whole page in memory. When the
// dialog is cancelled cut_ stays empty, which tells the caller to stop.
void CaptureDialog::capture() {
  if (!selection_ || image_.isNull()) return;
  // From the full-resolution page, not from what the screen shows.
  cut_ = image_.copy(*selection_).convertToFormat(QImage::Format_ARGB32);
  accept();
}

// ---- the save dialog

CaptureSaveDialog::CaptureSaveDialog(QWidget* parent, const QImage& cut, const QString& source,
                                     const QStringList& printers, std::function<bool(const CapturedSticker&)> save)
    : QDialog(parent), cut_(cut), save_(std::move(save)) {
  setWindowTitle(QStringLiteral("Save Captured Region as Sticker"));
  setFixedSize(WIDTH, HEIGHT);
  setModal(true);
  setObjectName(QStringLiteral("capture_save"));
  setStyleSheet(QStringLiteral("QDialog#capture_save{background:%1;}").arg(TM().bg()));
  auto* v = new QVBoxLayout(this);

  thumbnail_ = new QLabel(this);
  thumbnail_->setAlignment(Qt::AlignCenter);
  thumbnail_->setFixedHeight(CAPTURE_THUMB_BOX.height() + 8);
  thumbnail_->setStyleSheet(QStringLiteral("background:%1;").arg(TM().preview_bg()));
  if (!cut_.isNull()) {
    // Scales down to fit but never up. If the box were 400×200, a cut of 1000×100 would give
    // min(0.4, 2, 1) = 0.4 and a thumbnail of 400×40. For a cut of 1000×2 the height 0.8 truncates
    // to 0, and the lower limit makes it 1.
    const double k = std::min({double(CAPTURE_THUMB_BOX.width()) / cut_.width(),
                               double(CAPTURE_THUMB_BOX.height()) / cut_.height(), 1.0});
    const QImage thumb = k < 1.0 ? lanczos_resize(cut_, std::max(1, int(cut_.width() * k)), std::max(1, int(cut_.height() * k)))
                                 : cut_;
    thumbnail_->setPixmap(QPixmap::fromImage(thumb));
  }
  v->addWidget(thumbnail_);
  size_label_ = muted(this, QStringLiteral("%1×%2 px").arg(cut_.width()).arg(cut_.height()));
  size_label_->setFont(ui_font(9));
  size_label_->setAlignment(Qt::AlignCenter);
  v->addWidget(size_label_);

  auto* grid = new QGridLayout;
  const auto field_label = [this](const QString& text) {
    auto* l = new QLabel(text, this);
    l->setFont(ui_font(9));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFixedWidth(QFontMetrics(l->font()).averageCharWidth() * LABEL_CHARS + 4);
    return l;
  };
  name_ = new QLineEdit(capture_default_name(source), this);
  printer_ = new QComboBox(this);
  printer_->addItems(printers);
  if (!printers.isEmpty()) printer_->setCurrentIndex(0);
  tags_ = new QLineEdit(this);
  brands_ = new QLineEdit(this);
  int row = 0;
  for (auto [text, widget] : {std::pair<QString, QWidget*>{QStringLiteral("Name:"), name_},
                              {QStringLiteral("Printer:"), printer_},
                              {QStringLiteral("Tags:"), tags_},
                              {QStringLiteral("Brands:"), brands_}}) {
    QLabel* caption = field_label(text);
    name_by_label(caption, widget);
    grid->addWidget(caption, row, 0);
    grid->addWidget(widget, row++, 1);
  }
  v->addLayout(grid);
  v->addStretch(1);

  QFrame* bottom = bar(this);
  auto* bh = new QHBoxLayout(bottom);
  save_button_ = info_button(bottom, QStringLiteral("💾  Save as Sticker"));
  cancel_ = new QPushButton(QStringLiteral("Cancel"), bottom);
  cancel_->setAutoDefault(false);
  // Return already saves through the connections below; an auto-default button would answer the
  // same key press as well.
  save_button_->setAutoDefault(false);
  bh->addWidget(save_button_);
  bh->addStretch(1);
  bh->addWidget(cancel_);
  v->addWidget(bottom);
  connect(save_button_, &QPushButton::clicked, this, &CaptureSaveDialog::save);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Return anywhere in the dialog saves.
  for (QLineEdit* e : {name_, tags_, brands_}) connect(e, &QLineEdit::returnPressed, this, &CaptureSaveDialog::save);
  // A combo box has no returnPressed signal, so its key presses are caught in eventFilter().
  printer_->installEventFilter(this);
  name_->setFocus();
  name_->selectAll();
}

// Closes the dialog only when the callback reports success. After a refusal the fields keep what
// was typed, so the user can correct it and try again.
void CaptureSaveDialog::save() {
  CapturedSticker s;
  s.cut = cut_;
  s.name = name_->text().trimmed();
  s.printer = printer_->currentText();
  s.tags = tags_->text().trimmed();
  s.brands = brands_->text().trimmed();
  if (save_ && save_(s)) accept();
}

bool CaptureSaveDialog::eventFilter(QObject* o, QEvent* e) {
  if (o == printer_ && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      save();
      // Swallows the key so that neither the combo box nor the dialog acts on it after the save.
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

// ---- the road

QStringList capture_file_filters() {
  // The first entry is the union of the next two, so a new file ending has to be added in two
  // places.
  return {QStringLiteral("Supported files (*.pdf *.eps *.ai *.png *.jpg *.jpeg *.bmp *.tif *.tiff *.gif *.webp *.psd)"),
          QStringLiteral("PDF / Vector (*.pdf *.eps *.ai)"),
          QStringLiteral("Image files (*.png *.jpg *.jpeg *.bmp *.tif *.tiff *.gif *.webp *.psd)"),
          // Linux file names need not have a dot.
          QStringLiteral("All files (*)")};
}

// exec_modal, when set, stands in for exec() and has to return a dialog result code, since the
// save step compares it with Accepted.
int PdfCapture::run(QDialog& dialog) { return ctx_.exec_modal ? ctx_.exec_modal(dialog) : dialog.exec(); }

void PdfCapture::pdf_image_capture() {
  if (!ctx_.dialogs.open_file) return;
  const QString dir = ctx_.last_browse_dir ? ctx_.last_browse_dir().value_or(QString()) : QString();
  const QString path = ctx_.dialogs.open_file(ctx_.parent, QStringLiteral("Open File for Capture"), dir, capture_file_filters());
  if (path.isEmpty()) return;
  // Stored before the capture starts, so the folder is remembered even when the capture is
  // cancelled.
  if (ctx_.set_last_browse_dir) ctx_.set_last_browse_dir(QFileInfo(path).absolutePath());
  _run_pdf_capture_dialog(path);
}

void PdfCapture::_run_pdf_capture_dialog(const QString& path) {
  CaptureDialog::Setup setup;
  setup.path = path;
  setup.import_dpi = ctx_.import_dpi ? ctx_.import_dpi() : IMPORT_DPI_DEFAULT;
  setup.dialogs = ctx_.dialogs;
  std::optional<QImage> cut;
  {
    CaptureDialog dialog(ctx_.parent, std::move(setup));
    run(dialog);
    cut = dialog.cut();
  }
  // The page's memory goes with the capture dialog before the save dialog opens.
  if (cut) _show_capture_save_dialog(*cut, path);
}

void PdfCapture::_show_capture_save_dialog(const QImage& cut, const QString& source) {
  const QStringList printers = ctx_.port ? ctx_.port->list_printers() : QStringList();
  QString saved_name;
  // The callback is built before the dialog exists, so it captures this pointer by reference. It
  // is filled in before run(), and message boxes raised by save() then lie over the save dialog.
  CaptureSaveDialog* shown = nullptr;
  CaptureSaveDialog dialog(ctx_.parent, cut, source, printers, [this, &saved_name, &shown](const CapturedSticker& s) {
    if (!save(s, shown)) return false;
    saved_name = s.name;
    return true;
  });
  shown = &dialog;
  if (run(dialog) != QDialog::Accepted || saved_name.isEmpty()) return;
  if (ctx_.dialogs.information)
    ctx_.dialogs.information(ctx_.parent, QStringLiteral("Sticker Added"),
                             QStringLiteral("'%1' has been added to your sticker library.").arg(saved_name));
}

// Returns false at the first step that fails, which keeps the save dialog open. The name and the
// PIN come first, so a refusal there leaves no file behind.
bool PdfCapture::save(const CapturedSticker& s, QWidget* dialog) {
  if (s.name.isEmpty()) {
    if (ctx_.dialogs.warning)
      ctx_.dialogs.warning(dialog, QStringLiteral("Name Required"), QStringLiteral("Please enter a name for the sticker."));
    return false;
  }
  if (ctx_.pin && !ctx_.pin->_require_pin(QStringLiteral("save sticker"))) return false;
  QString error;
  const QString dir = ctx_.shared_images_dir ? ctx_.shared_images_dir() : QString();
  const qint64 now = ctx_.unix_seconds ? ctx_.unix_seconds() : QDateTime::currentSecsSinceEpoch();
  // An empty path is the sign of failure, with the reason in error.
  const QString path = save_capture_png(s.cut, dir, s.name, now, &error);
  if (path.isEmpty()) {
    if (ctx_.dialogs.error) ctx_.dialogs.error(dialog, QStringLiteral("Save Error"), QStringLiteral("Could not save image:\n") + error);
    return false;
  }
  try {
    if (ctx_.insert_sticker) ctx_.insert_sticker(s, path);
  } catch (const DbError& e) {
    // No row points at the new file: it goes again, so a second try does not leave a stray copy.
    QFile::remove(path);
    if (ctx_.dialogs.error)
      ctx_.dialogs.error(dialog, QStringLiteral("Database Error"),
                         QStringLiteral("The sticker could not be saved:\n%1").arg(QString::fromUtf8(e.what())));
    return false;
  }
  // Comes after the insert, so that whoever reads the library again finds the new row.
  if (ctx_.library_changed) ctx_.library_changed();
  return true;
}

}  // namespace tavorin
