/*
 * Lets the user place, scale, turn, snap and caption one sticker image on a working copy of the
 * form's edits. Canvas mouse events, sliders, the text fields and the snap buttons all write to
 * edits_, and redraw() then turns that record into a new canvas picture. While a handle or the
 * image is held the picture is the quick one; letting go draws the exact one. The form changes
 * only through the on_apply and on_reset callbacks that open_image_editor sets up. The dialog
 * deletes itself on closing, so a pointer to it is good only while it is open.
 */
#include "printing/ui/image_editor_dialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "printing/caption.h"
#include "printing/image_error.h"
#include "printing/image_loader.h"
#include "printing/printable_page.h"
#include "printing/sticker_preview.h"

namespace tavorin {

namespace {

const QString TITLE = QStringLiteral("🎨 Image Editor");
const QString CANVAS_CAPTION =
    QStringLiteral("  Canvas — drag to move · drag corner to scale · double-click value to edit  ");
// These words are both the keys of snap_buttons_ and the selectors in align_field, so a new key
// needs a branch there as well.
const QString KEY_ALIGN_H = QStringLiteral("align_h"), KEY_ALIGN_V = QStringLiteral("align_v");
const QString KEY_TEXT_ALIGN_H = QStringLiteral("text_align_h"), KEY_TEXT_ALIGN_V = QStringLiteral("text_align_v");
// Order matters here: the glyph lists below are matched to the values by index, and shown_choice
// falls back to the last value.
const QStringList H_VALUES{QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")};
const QStringList V_VALUES{QStringLiteral("top"), QStringLiteral("center"), QStringLiteral("bottom")};
const QStringList H_GLYPHS{QStringLiteral("◀"), QStringLiteral("⬤"), QStringLiteral("▶")};
const QStringList V_GLYPHS{QStringLiteral("▲"), QStringLiteral("⬤"), QStringLiteral("▼")};

// An unreadable image, or one too big for memory, becomes a null QImage, so the dialog can still
// be built and opened without a picture.
QImage load_or_null(const QString& path, int import_dpi) {
  try {
    return _load_image_any(path, import_dpi);
  } catch (const ImageError&) {
  } catch (const std::bad_alloc&) {
  }
  return {};
}

// The pointer leads into e itself, so writing through it changes the edits. The last field has no
// test of its own: a key that matches none of the three above also lands on text_align_v.
QString* align_field(ImageEdits& e, const QString& key) {
  if (key == KEY_ALIGN_H) return &e.align_h;
  if (key == KEY_ALIGN_V) return &e.align_v;
  if (key == KEY_TEXT_ALIGN_H) return &e.text_align_h;
  return &e.text_align_v;
}

// The button a stored word lights: any word but the first two acts as the third.
QString shown_choice(const QString& word, const QStringList& values) {
  // The match is exact and case-sensitive: "Left" is not in the horizontal list, so "right" is
  // shown.
  return values.indexOf(word) >= 0 ? word : values.back();
}

// The value is set before the caller connects any signal, so clamping touches the slider only. A
// stored scale of 8.0 shows as 500 while the edits keep 8.0 until the slider is moved or a value
// is typed.
QSlider* make_slider(QWidget* parent, int lo, int hi, int value, int px) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setRange(lo, hi);
  s->setValue(std::clamp(value, lo, hi));
  s->setFixedWidth(px);
  return s;
}

}  // namespace

// ---- the canvas

ImageEditorCanvas::ImageEditorCanvas(QWidget* parent, Handlers handlers)
    : QWidget(parent), handlers_(std::move(handlers)) {
  setFixedSize(EDITOR_CANVAS_W, EDITOR_CANVAS_H);
  // Qt no longer clears the widget before painting, so paintEvent has to cover every pixel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageEditorCanvas::set_picture(QImage picture) {
  picture_ = std::move(picture);
  update();
}

// The fill comes first because the picture may be null or smaller than the widget. Drawing at 0,0
// keeps mouse positions and picture pixels in the same coordinates.
void ImageEditorCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), TM().color(QStringLiteral("bg_alt")));
  p.drawImage(0, 0, picture_);
}

// A drag starts even when the press hits nothing; the dialog then holds EditorHit::None and
// ignores the moves that follow.
void ImageEditorCanvas::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  dragging_ = true;
  setCursor(handlers_.press ? handlers_.press(e->position()) : Qt::ArrowCursor);
}

// Move events carry no single button(), so the held state is read from buttons().
void ImageEditorCanvas::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_ || !(e->buttons() & Qt::LeftButton)) return;
  if (handlers_.drag) handlers_.drag(e->position());
}

// Releasing another button in mid-drag does not end it. The handler runs last, when the canvas is
// already back in its idle state.
void ImageEditorCanvas::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  setCursor(Qt::ArrowCursor);
  if (handlers_.release) handlers_.release();
}

// ---- the value labels

SliderValueLabel::SliderValueLabel(QWidget* parent, QSlider* slider, QString unit, std::function<void(int)> apply)
    : QLabel(parent), slider_(slider), unit_(std::move(unit)), apply_(std::move(apply)) {
  setFont(ui_font(10));
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAlignment(Qt::AlignCenter);
  setFixedWidth(QFontMetrics(font()).averageCharWidth() * ImageEditorDialog::VALUE_LABEL_CHARS + 8);
  // Moves of the slider reach the label through this signal. Code that blocks the slider's signals
  // must call show_value() itself.
  connect(slider_, &QSlider::valueChanged, this, &SliderValueLabel::show_value);
  show_value();
}

void SliderValueLabel::show_value() { setText(QString::number(slider_->value()) + unit_); }

void SliderValueLabel::mouseDoubleClickEvent(QMouseEvent*) { begin_edit(); }

// A second double-click while an entry is open does nothing, so there is at most one entry at a
// time.
void SliderValueLabel::begin_edit() {
  if (entry_) return;
  entry_ = new QLineEdit(QString::number(slider_->value()), this);
  entry_->setFont(font());
  entry_->setAlignment(Qt::AlignCenter);
  entry_->setGeometry(rect());
  entry_->show();
  entry_->selectAll();
  entry_->setFocus();
  // Return and the loss of focus both end the edit; editingFinished comes for either.
  connect(entry_, &QLineEdit::editingFinished, this, &SliderValueLabel::finish_edit);
}

// Text that is not a whole number, such as "45%", changes nothing and the old value is shown
// again. On the scale slider "600" is held to 500, and apply_ gets 500.
void SliderValueLabel::finish_edit() {
  if (!entry_) return;
  QLineEdit* entry = entry_;
  // Hiding a focused entry makes it lose focus, which can emit editingFinished again. Clearing
  // entry_ and disconnecting first keeps the edit from being finished twice.
  entry_ = nullptr;
  entry->disconnect(this);
  bool ok = false;
  const int typed = entry->text().trimmed().toInt(&ok);
  entry->hide();
  // The call may come from the entry's own signal, so deletion waits for the event loop.
  entry->deleteLater();
  if (ok) {
    const int v = std::clamp(typed, slider_->minimum(), slider_->maximum());
    {
      // With valueChanged blocked, apply_ below is the one call that carries the typed value;
      // otherwise the slider's own connection would apply it a second time.
      const QSignalBlocker block(slider_);
      slider_->setValue(v);
    }
    if (apply_) apply_(v);
  }
  // Needed even after a good entry, because the blocked signal did not update the label.
  show_value();
}

// ---- the dialog

ImageEditorDialog::ImageEditorDialog(QWidget* parent, ImageEditorSetup setup)
    : QDialog(parent),
      setup_(std::move(setup)),
      edits_(setup_.edits),
      picture_(setup_.page, load_or_null(setup_.image_path, setup_.import_dpi)) {
  // The setup argument has been moved from by now, so edits_ and picture_ are built from setup_.
  // That relies on setup_ being declared before them in the class.
  setWindowTitle(TITLE);
  setWindowModality(Qt::ApplicationModal);
  setAttribute(Qt::WA_DeleteOnClose);
  setSizeGripEnabled(true);

  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  outer->addLayout(top, 1);

  auto* canvas_box = new QGroupBox(CANVAS_CAPTION, this);
  auto* canvas_layout = new QVBoxLayout(canvas_box);
  ImageEditorCanvas::Handlers handlers;
  handlers.press = [this](QPointF p) { return press(p); };
  handlers.drag = [this](QPointF p) { drag(p); };
  handlers.release = [this] { release(); };
  canvas_ = new ImageEditorCanvas(canvas_box, std::move(handlers));
  canvas_layout->addWidget(canvas_, 0, Qt::AlignCenter);
  top->addWidget(canvas_box, 1);
  top->addWidget(build_controls(), 0, Qt::AlignTop);

  auto* buttons = new QHBoxLayout;
  apply_button_ = new QPushButton(QStringLiteral("✅  Apply"), this);
  reset_button_ = new QPushButton(QStringLiteral("🔄  Reset"), this);
  cancel_button_ = new QPushButton(QStringLiteral("❌  Cancel"), this);
  for (QPushButton* b : {apply_button_, reset_button_, cancel_button_}) {
    // In a QDialog, Return in a line edit presses an auto-default button. Turning that off lets
    // Return finish a typed value without also applying the dialog.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  outer->addLayout(buttons);
  connect(apply_button_, &QPushButton::clicked, this, &ImageEditorDialog::apply);
  connect(reset_button_, &QPushButton::clicked, this, &ImageEditorDialog::reset);
  connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);
  // First drawing, done once the canvas and all controls exist.
  redraw();
}

// Each control gets its starting value before its signals are connected, so building the column
// neither changes edits_ nor draws on the canvas.
QWidget* ImageEditorDialog::build_controls() {
  auto* column = new QWidget(this);
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);

  // " Scale "
  auto* scale_box = new QGroupBox(QStringLiteral(" Scale "), column);
  auto* scale_row = new QHBoxLayout(scale_box);
  // Rounding instead of truncating matters: 1.15 * 100 can come out just under 115, and a plain
  // cast would show 114.
  scale_slider_ = make_slider(scale_box, SCALE_PERCENT_MIN, SCALE_PERCENT_MAX, int(std::lround(edits_.scale * 100)),
                              SLIDER_PX);
  // Shared by the slider and the typed value. A held handle asks for the quick drawing; keys,
  // clicks and typed values get the exact one at once.
  const auto apply_scale = [this](int value) {
    edits_.scale = value / 100.0;
    redraw(scale_slider_->isSliderDown());
  };
  scale_label_ = new SliderValueLabel(scale_box, scale_slider_, QStringLiteral("%"), apply_scale);
  connect(scale_slider_, &QSlider::valueChanged, this, apply_scale);
  // The last change of a handle drag was drawn quickly, and letting go need not change the value,
  // so the exact drawing is asked for here.
  connect(scale_slider_, &QSlider::sliderReleased, this, [this] { redraw(); });
  scale_row->addWidget(scale_slider_);
  scale_row->addWidget(scale_label_);
  v->addWidget(scale_box);

  // " Rotation "
  auto* rot_box = new QGroupBox(QStringLiteral(" Rotation  (double-click value to type) "), column);
  auto* rot_row = new QHBoxLayout(rot_box);
  rotation_slider_ = make_slider(rot_box, 0, ROTATION_MAX, edits_.rotation, SLIDER_PX);
  const auto apply_rotation = [this](int value) {
    edits_.rotation = value;
    redraw(rotation_slider_->isSliderDown());
  };
  rotation_label_ = new SliderValueLabel(rot_box, rotation_slider_, QStringLiteral("°"), apply_rotation);
  connect(rotation_slider_, &QSlider::valueChanged, this, apply_rotation);
  connect(rotation_slider_, &QSlider::sliderReleased, this, [this] { redraw(); });
  rot_row->addWidget(rotation_slider_);
  rot_row->addWidget(rotation_label_);
  v->addWidget(rot_box);

  // " Snap Image "
  auto* snap_box = new QGroupBox(QStringLiteral(" Snap Image "), column);
  auto* snap_layout = new QVBoxLayout(snap_box);
  snap_layout->addWidget(snap_row(snap_box, QStringLiteral("H:"), KEY_ALIGN_H, H_VALUES, H_GLYPHS));
  snap_layout->addWidget(snap_row(snap_box, QStringLiteral("V:"), KEY_ALIGN_V, V_VALUES, V_GLYPHS));
  v->addWidget(snap_box);

  // " Text "
  auto* text_box = new QGroupBox(QStringLiteral(" Text "), column);
  auto* grid = new QGridLayout(text_box);
  int row = 0;
  grid->addWidget(new QLabel(QStringLiteral("Text:"), text_box), row, 0);
  text_entry_ = new QLineEdit(edits_.text, text_box);
  text_entry_->setFixedWidth(QFontMetrics(text_entry_->font()).averageCharWidth() * TEXT_ENTRY_CHARS + 12);
  // textEdited fires for the user's typing only, not for text set by the program.
  connect(text_entry_, &QLineEdit::textEdited, this, [this](const QString& t) {
    edits_.text = t;
    redraw();
  });
  grid->addWidget(text_entry_, row++, 1, 1, 2);

  grid->addWidget(new QLabel(QStringLiteral("Font:"), text_box), row, 0);
  font_box_ = new QComboBox(text_box);
  for (const FontMapEntry& f : FONT_MAP) font_box_->addItem(QString::fromLatin1(f.name));
  // A stored font that is not in FONT_MAP gives index -1: the box shows no choice, and the edits
  // keep their font until the user picks one.
  font_box_->setCurrentIndex(font_box_->findText(edits_.text_font));
  connect(font_box_, &QComboBox::activated, this, [this](int i) {
    edits_.text_font = font_box_->itemText(i);
    redraw();
  });
  grid->addWidget(font_box_, row++, 1, 1, 2);

  grid->addWidget(new QLabel(QStringLiteral("Size:"), text_box), row, 0);
  size_slider_ = make_slider(text_box, TEXT_SIZE_MIN, TEXT_SIZE_MAX, edits_.text_size, SIZE_SLIDER_PX);
  const auto apply_size = [this](int value) {
    edits_.text_size = value;
    redraw(size_slider_->isSliderDown());
  };
  size_label_ = new SliderValueLabel(text_box, size_slider_, QStringLiteral("%"), apply_size);
  connect(size_slider_, &QSlider::valueChanged, this, apply_size);
  connect(size_slider_, &QSlider::sliderReleased, this, [this] { redraw(); });
  grid->addWidget(size_slider_, row, 1);
  grid->addWidget(size_label_, row++, 2);

  grid->addWidget(new QLabel(QStringLiteral("Color:"), text_box), row, 0);
  colour_swatch_ = new QLabel(text_box);
  colour_swatch_->setFixedSize(28, 18);
  colour_button_ = new QPushButton(QStringLiteral("Choose..."), text_box);
  colour_button_->setAutoDefault(false);
  connect(colour_button_, &QPushButton::clicked, this, &ImageEditorDialog::choose_colour);
  grid->addWidget(colour_swatch_, row, 1, Qt::AlignLeft);
  grid->addWidget(colour_button_, row++, 2);
  show_colour();

  grid->addWidget(snap_row(text_box, QStringLiteral("Snap H:"), KEY_TEXT_ALIGN_H, H_VALUES, H_GLYPHS), row++, 0, 1, 3);
  grid->addWidget(snap_row(text_box, QStringLiteral("Snap V:"), KEY_TEXT_ALIGN_V, V_VALUES, V_GLYPHS), row++, 0, 1, 3);
  v->addWidget(text_box);
  v->addStretch(1);
  return column;
}

// values and glyphs must have the same length and order. Each button is entered in snap_buttons_
// under its key and value, which is where restyling and snap_button() find it.
QWidget* ImageEditorDialog::snap_row(QWidget* parent, const QString& caption, const QString& key,
                                     const QStringList& values, const QStringList& glyphs) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(caption, row);
  // Both kinds of row reserve the width of the longer caption, so "H:" and "Snap H:" rows line
  // their buttons up alike.
  label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(QStringLiteral("Snap H:")) + 4);
  h->addWidget(label);
  for (int i = 0; i < values.size(); ++i) {
    auto* b = new QPushButton(glyphs[i], row);
    b->setAutoDefault(false);
    b->setFixedWidth(34);
    const QString value = values[i];
    connect(b, &QPushButton::clicked, this, [this, key, value] { snap(key, value); });
    snap_buttons_[key][value] = b;
    h->addWidget(b);
  }
  h->addStretch(1);
  // Must follow the loop, since it styles the buttons registered there.
  restyle_snap_row(key);
  return row;
}

QPushButton* ImageEditorDialog::snap_button(const QString& key, const QString& value) const {
  const auto row = snap_buttons_.find(key);
  if (row == snap_buttons_.end()) return nullptr;
  const auto b = row->second.find(value);
  return b == row->second.end() ? nullptr : b->second;
}

void ImageEditorDialog::snap(const QString& key, const QString& value) {
  *align_field(edits_, key) = value;
  // The alignment takes over again on both axes.
  if (key == KEY_ALIGN_H || key == KEY_ALIGN_V) {
    // Snapping one axis frees the other too: after a click on ◀ in the "H:" row, the vertical
    // place comes from align_v again and not from pos_y.
    edits_.pos_x.reset();
    edits_.pos_y.reset();
  } else {
    edits_.text_pos_x.reset();
    edits_.text_pos_y.reset();
  }
  restyle_snap_row(key);
  redraw();
}

// Exactly one button of a row is lit, since shown_choice returns one of the row's values. Theme
// colours are read at this moment, so a row keeps them until it is restyled.
void ImageEditorDialog::restyle_snap_row(const QString& key) {
  const auto row = snap_buttons_.find(key);
  if (row == snap_buttons_.end()) return;
  const QStringList& values = (key == KEY_ALIGN_H || key == KEY_TEXT_ALIGN_H) ? H_VALUES : V_VALUES;
  const QString chosen = shown_choice(*align_field(edits_, key), values);
  for (const auto& [value, button] : row->second) {
    const bool on = value == chosen;
    button->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;padding:2px;}")
                              .arg(on ? TM().info() : TM().bg_alt(), on ? QStringLiteral("white") : QStringLiteral("black"),
                                   TM().border()));
  }
}

void ImageEditorDialog::choose_colour() {
  if (!setup_.dialogs.choose_color) return;
  const auto chosen = setup_.dialogs.choose_color(this, QStringLiteral("Text Color"), QColor::fromString(edits_.text_color));
  // A cancelled or invalid choice leaves the colour as it was.
  if (!chosen || !chosen->isValid()) return;
  // Stored as #rrggbb, so transparency is dropped.
  edits_.text_color = chosen->name(QColor::HexRgb);
  show_colour();
  redraw();
}

// Text that does not parse as a colour gives an invalid QColor, whose name is #000000, so the
// swatch turns black.
void ImageEditorDialog::show_colour() {
  colour_swatch_->setStyleSheet(
      QStringLiteral("background:%1;border:1px solid #333333;").arg(QColor::fromString(edits_.text_color).name()));
}

void ImageEditorDialog::sync_scale_controls() {
  // Without the block, apply_scale would write the rounded slider value back: a corner drag to
  // 1.234 would become 123 and then 1.23, disturbing the drag in progress.
  const QSignalBlocker block(scale_slider_);
  scale_slider_->setValue(int(std::lround(edits_.scale * 100)));
  scale_label_->show_value();
}

void ImageEditorDialog::redraw(bool quick) {
  canvas_->set_picture(quick ? picture_.draw_quick(edits_) : picture_.draw(edits_));
}

Qt::CursorShape ImageEditorDialog::press(QPointF p) {
  // The hit test uses the shapes of the current edits, and the result is kept in drag_ for the
  // moves that follow.
  drag_ = editor_press(edits_, picture_.canvas(), picture_.shapes(edits_), p);
  switch (drag_.mode) {
    case EditorHit::TopLeft:
    case EditorHit::BottomRight: return Qt::SizeFDiagCursor;
    case EditorHit::TopRight:
    case EditorHit::BottomLeft: return Qt::SizeBDiagCursor;
    case EditorHit::Image:
    case EditorHit::Caption: return Qt::SizeAllCursor;
    case EditorHit::None: break;
  }
  return Qt::ArrowCursor;
}

void ImageEditorDialog::drag(QPointF p) {
  if (drag_.mode == EditorHit::None) return;
  editor_drag_to(edits_, picture_.canvas(), drag_, p);
  // Corners change the scale, so slider and label follow the drag.
  if (is_corner(drag_.mode)) sync_scale_controls();
  redraw(true);
}

void ImageEditorDialog::release() {
  // This means that something was grabbed, even if the pointer never moved. A click on empty
  // canvas skips the drawing.
  const bool moved = drag_.mode != EditorHit::None;
  drag_ = EditorDrag{};
  if (moved) redraw();
}

void ImageEditorDialog::apply() {
  if (setup_.on_apply) setup_.on_apply(edits_);
  accept();
}

void ImageEditorDialog::reset() {
  // The callback is copied out so that it does not depend on this dialog once it is closed.
  // Closing comes first because on_reset opens the next modal editor.
  const auto on_reset = setup_.on_reset;
  reject();
  if (on_reset) on_reset();
}

// ---- opening

ImageEditorDialog* open_image_editor(StickerForm& form, const ImageEditorContext& ctx) {
  const auto path = form.image_path();
  if (!path || path->isEmpty()) {
    if (ctx.dialogs.warning)
      ctx.dialogs.warning(ctx.parent, QStringLiteral("No Image"), QStringLiteral("Please select an image first."));
    return nullptr;
  }
  const QString printer = form.printer();
  const QSize printable = ctx.port ? printable_size_or_default(*ctx.port, printer) : printable_size_or_default(printer);
  ImageEditorSetup setup;
  setup.image_path = *path;
  setup.page = preview_page_size(printable, form.landscape());
  setup.edits = form.edits();
  setup.import_dpi = ctx.import_dpi ? ctx.import_dpi() : IMPORT_DPI_DEFAULT;
  setup.dialogs = ctx.dialogs;
  // The form outlives the editor: both belong to the main window.
  setup.on_apply = [&form, image = *path](const ImageEdits& e) {
    // The edits go in before the preview is asked for, so that it can show them. The path is the
    // one the editor was opened with, captured by value.
    form.set_edits(e);
    form.show_preview(image);
    form.schedule_autosave();
  };
  // ctx is captured by copy because Reset is clicked long after this function has returned and the
  // caller's object may be gone.
  setup.on_reset = [&form, ctx, image = *path] {
    // Has to come before the reopening below, which reads its starting edits from the form.
    form.set_edits(_default_edits());
    form.show_preview(image);
    open_image_editor(form, ctx);
  };
  auto* dialog = new ImageEditorDialog(ctx.parent, std::move(setup));
  dialog->show();
  return dialog;
}

}  // namespace tavorin
