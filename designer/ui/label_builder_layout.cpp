// The widgets of the Label Builder tab, top to bottom: Add bar, size bar, canvas with its zoom bar
// beside the properties pane, command row, ZPL row and ZPL box.
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/theme_manager.h"
#include "core/ui/accessible_name.h"
#include "core/ui/fonts.h"
#include "designer/label_prefs.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/dialog_parts.h"
#include "designer/ui/hover_tooltip.h"
#include "designer/ui/label_builder_tab.h"
#include "designer/ui/properties_panel.h"
#include "designer/ui/size_field.h"

namespace tavorin {

// Empty until build_zoom_bar has made the variable, so it can be asked before the widgets exist.
QString LabelBuilderTab::zoom_label_text() const { return zoom_label_var_ ? zoom_label_var_->get() : QString(); }

namespace {

constexpr int BAR_FONT_PT = 8;
constexpr int CAPTION_FONT_PT = 9;
constexpr int HEADING_FONT_PT = 10;
constexpr int HINT_FONT_PT = 7;
constexpr int PROPS_WIDTH_PX = 260;
constexpr int PROPS_MIN_WIDTH_PX = 250;
constexpr int SASH_PX = 4;
constexpr int NAME_ENTRY_CHARS = 22;
constexpr int CUSTOM_DPI_CHARS = 5;
constexpr int ZPL_LINES = 4;
constexpr int ZPL_FONT_PT = 8;
const QString SELECT_PRINTER = QStringLiteral("— select printer —");

using dialog_parts::set_bg;

// The margin argument sets the left and right edges alone; top and bottom stay at 2 px to keep the
// bars low.
QHBoxLayout* row_layout(QWidget* w, int margin = 4) {
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(margin, 2, margin, 2);
  h->setSpacing(3);
  return h;
}

// Carries the same fields as dialog_parts::ButtonLook with tighter defaults, so a look given as
// just {bg, fg} comes out as an 8 pt bar button with 7 by 3 px padding.
struct BtnLook {
  QString bg, fg;
  int pt = BAR_FONT_PT;
  bool bold = false;
  int padx = 7, pady = 3;
};

QPushButton* flat_btn(QWidget* parent, const QString& text, const BtnLook& look, std::function<void()> command) {
  QPushButton* b = dialog_parts::button(parent, text, {look.bg, look.fg, look.pt, look.bold, look.padx, look.pady},
                                        std::move(command));
  b->setFlat(true);
  // A click leaves the keyboard focus where it was, on the canvas or in a field. It follows that
  // pressing one of these buttons doesn't make a field lose focus, so a handler can't count on
  // that to have a typed value taken over.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

QFrame* separator(QWidget* parent, QFrame::Shape shape) {
  auto* f = new QFrame(parent);
  f->setFrameShape(shape);
  f->setFrameShadow(QFrame::Sunken);
  return f;
}

// A read-only list that shows its text variable and writes a choice into it before the handler runs.
QComboBox* choice_list(QWidget* parent, const QString& name, const QStringList& items, TextVar* var,
                       std::function<void()> on_chosen) {
  auto* cb = new QComboBox(parent);
  cb->setObjectName(name);
  cb->setEditable(false);
  cb->setFont(ui_font(BAR_FONT_PT));
  cb->addItems(items);
  // On a box that isn't editable this selects the matching item and does nothing when there is
  // none. A variable whose value is not in the list therefore leaves the box on its first item
  // here, and on its previous choice in the handler below.
  cb->setCurrentText(var->get());
  QObject::connect(var, &TextVar::changed, cb, [cb](const QString& v) {
    // The box follows the variable silently, so a value set by the program is not announced again
    // by the box.
    QSignalBlocker block(cb);
    cb->setCurrentText(v);
  });
  // activated comes from the user's choice, not from setCurrentText, so following the variable
  // can't run on_chosen. It also comes when the item already shown is picked again: choosing the
  // same preset twice runs its handler twice. The variable is held as a bare pointer and has to
  // live as long as the box can be used.
  QObject::connect(cb, &QComboBox::activated, cb, [cb, var, on_chosen = std::move(on_chosen)](int) {
    var->set(cb->currentText());
    on_chosen();
  });
  return cb;
}

SizeField* size_spin(QWidget* parent, const QString& name, TextVar* var, const ThemeManager& tm,
                     std::function<void()> apply, std::function<void()> try_apply) {
  auto* s = new SizeField(parent, var, std::move(apply), std::move(try_apply));
  s->setObjectName(name);
  // Set before the width is measured below, because fontMetrics() answers for the font in force at
  // that moment.
  s->setFont(ui_font(BAR_FONT_PT));
  s->setStyleSheet(QStringLiteral("QAbstractSpinBox { background: %1; color: %2; }"
                                  "QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { background: %3; }")
                       .arg(tm.bg_input(), tm.fg(), tm.bg_alt()));
  // Wide enough for the longest value of the widest unit ("5000.0000").
  s->setMinimumWidth(s->fontMetrics().horizontalAdvance(QStringLiteral("5000.00000")) + 28);
  return s;
}

QLineEdit* bound_entry(QWidget* parent, const QString& name, TextVar* var, int chars, const ThemeManager& tm) {
  auto* e = new QLineEdit(var->get(), parent);
  e->setObjectName(name);
  e->setFont(ui_font(BAR_FONT_PT));
  // Room for that many zeros in the font just set, plus 12 px: with zeros 7 px wide, 5 characters
  // give 7 * 5 + 12 = 47 px. It limits the width on screen, not the length of the text.
  e->setFixedWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12);
  e->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; }").arg(tm.bg_input(), tm.fg()));
  QObject::connect(var, &TextVar::changed, e, [e](const QString& v) {
    // Typing comes back here through the variable. setText would move the cursor to the end, so
    // without the comparison a letter typed in the middle of the text would throw the cursor out
    // of its place.
    if (e->text() != v) e->setText(v);
  });
  // textEdited reports typing but not setText, so the two connections can't chase each other.
  QObject::connect(e, &QLineEdit::textEdited, var, [var](const QString& v) { var->set(v); });
  return e;
}

// The zoom percentage: a label that acts on a click.
class ClickLabel : public QLabel {
 public:
  ClickLabel(QWidget* parent, std::function<void()> on_click) : QLabel(parent), on_click_(std::move(on_click)) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    QLabel::mousePressEvent(e);
    // Acts on the press, not the release, and for the left button alone. The function is called
    // without a check, so the label must be built with a real one.
    if (e->button() == Qt::LeftButton) on_click_();
  }

 private:
  std::function<void()> on_click_;
};

struct AddButton {
  const char* caption;
  const char* type;
};
// One button for each row, in this order on the bar. The type is the string _add_element receives,
// so "▥ Barcode" asks for "barcode128"; the captions are read as UTF-8.
const AddButton ADD_BUTTONS[] = {
    {"T Text", "text"},     {"▥ Barcode", "barcode128"}, {"⬛ UPC-A", "upca"},  {"◼ QR Code", "qrcode"},
    {"─ H-Line", "line_h"}, {"│ V-Line", "line_v"},      {"□ Box", "box"},      {"○ Circle", "circle"},
    {"⊞ Grid", "grid"},     {"🖼 Image", "image"},
};

}  // namespace

// Runs once for a frame, since a widget takes a single layout. The frame and the text variables
// the rows bind to, such as unit_var_ and design_name_, have to exist already: the rows read them
// while they are built.
void LabelBuilderTab::_build_ui() {
  set_bg(frame_, theme_.bg());
  auto* v = new QVBoxLayout(frame_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  v->addWidget(build_add_bar());
  v->addWidget(build_size_bar());
  // The one row with a stretch factor, so height gained by the window goes to the canvas and the
  // properties pane while the bars keep theirs.
  v->addWidget(build_middle(), 1);
  v->addWidget(build_command_row());
  v->addWidget(build_zpl_row());
  // Returns nothing but sets zpl_box_, so it has to come before the line that adds the box to the
  // layout.
  build_zpl_box(frame_);
  v->addWidget(zpl_box_);
}

QWidget* LabelBuilderTab::build_add_bar() {
  auto* bar = new QWidget(frame_);
  bar->setObjectName(QStringLiteral("add_bar"));
  set_bg(bar, theme_.bg_panel());
  auto* h = row_layout(bar);
  h->addWidget(dialog_parts::caption(bar, QStringLiteral("Add:"), theme_.fg(), BAR_FONT_PT, true));
  const BtnLook look{theme_.accent(), theme_.fg_inv(), BAR_FONT_PT, false, 7, 3};
  for (const AddButton& a : ADD_BUTTONS) {
    const std::string type = a.type;
    h->addWidget(flat_btn(bar, QString::fromUtf8(a.caption), look, [this, type] { _add_element(type); }));
  }
  h->addStretch(1);
  return bar;
}

QWidget* LabelBuilderTab::build_size_bar() {
  auto* bar = new QWidget(frame_);
  bar->setObjectName(QStringLiteral("size_bar"));
  set_bg(bar, theme_.bg_panel());
  auto* h = row_layout(bar);
  // These two helpers hold the local variables by reference and serve only while the bar is being
  // built; the handlers that outlive this method capture this or self by value instead.
  auto caption = [&](const QString& t) { h->addWidget(dialog_parts::caption(bar, t, theme_.fg(), BAR_FONT_PT)); };
  auto sep = [&] { h->addWidget(separator(bar, QFrame::VLine)); };

  caption(QStringLiteral("Units:"));
  h->addWidget(
      choice_list(bar, QStringLiteral("_uom_cb"), {"in", "mm", "cm"}, unit_var_, [this] { _on_uom_changed(); }));
  sep();
  caption(QStringLiteral("Preset:"));
  QStringList presets;
  for (const LabelPreset& p : LABEL_PRESETS()) presets << QString::fromUtf8(p.name);
  h->addWidget(choice_list(bar, QStringLiteral("_preset_cb"), presets, preset_var_, [this] { _on_preset_changed(); }));
  sep();
  caption(QStringLiteral("H:"));
  // A field leaves its focus also while the window is taken down, after the tab is gone.
  QPointer<LabelBuilderTab> self(this);
  auto apply = [self] {
    if (self) self->_apply_label_size();
  };
  auto try_apply = [self] {
    if (self) self->_try_apply_label_size();
  };
  // Both fields get the same two handlers, which are not told which field called them; they work
  // on the label size as a whole.
  height_field_ = size_spin(bar, QStringLiteral("_height_spin"), height_var_, theme_, apply, try_apply);
  // The caption beside the field says only "H:", so the control is given the full word as its
  // name.
  name_control(height_field_, QStringLiteral("Height"));
  h->addWidget(height_field_);
  caption(QStringLiteral("W:"));
  width_field_ = size_spin(bar, QStringLiteral("_width_spin"), width_var_, theme_, apply, try_apply);
  name_control(width_field_, QStringLiteral("Width"));
  h->addWidget(width_field_);
  unit_label_ = dialog_parts::caption(bar, unit_var_->get(), theme_.fg_muted(), BAR_FONT_PT);
  unit_label_->setObjectName(QStringLiteral("_uom_label"));
  // The label follows the variable directly, so a change of unit shows here whoever made it.
  connect(unit_var_, &TextVar::changed, unit_label_, &QLabel::setText);
  h->addWidget(unit_label_);
  orientation_button_ =
      flat_btn(bar, QStringLiteral("↕ Portrait"), {theme_.info(), theme_.fg_inv()}, [this] { _toggle_orientation(); });
  orientation_button_->setObjectName(QStringLiteral("_orient_btn"));
  h->addWidget(orientation_button_);
  sep();
  caption(QStringLiteral("DPI:"));
  // Choosing Custom puts that word, not a number, into resolution_var_; the number itself goes
  // into custom_dpi_var_ through the entry that follows.
  h->addWidget(choice_list(bar, QStringLiteral("_dpi_cb"), {"203", "300", "Custom"}, resolution_var_,
                           [this] { _on_dpi_cb_changed(); }));
  custom_dpi_entry_ = bound_entry(bar, QStringLiteral("_custom_dpi_entry"), custom_dpi_var_, CUSTOM_DPI_CHARS, theme_);
  // Typing changes custom_dpi_var_ alone; the label takes the size over on Return here or on the
  // Apply button.
  connect(custom_dpi_entry_, &QLineEdit::returnPressed, this, [this] { _apply_label_size(); });
  h->addWidget(custom_dpi_entry_);
  custom_dpi_entry_->hide();  // shown only while the DPI list shows Custom
  h->addWidget(
      flat_btn(bar, QStringLiteral("✓ Apply"), {theme_.safe(), theme_.fg_inv()}, [this] { _apply_label_size(); }));
  sep();
  caption(QStringLiteral("Start from Printer:"));
  // The prompt is an ordinary first item, so it can be picked like a printer and
  // _on_start_from_printer runs for it too. The printer names are read once, while the bar is
  // built.
  start_printer_box_ =
      choice_list(bar, QStringLiteral("_printer_from_cb"), QStringList{SELECT_PRINTER} + _get_printers(),
                  start_printer_var_, [this] { _on_start_from_printer(); });
  h->addWidget(start_printer_box_);
  h->addStretch(1);
  return bar;
}

QWidget* LabelBuilderTab::build_middle() {
  auto* split = new QSplitter(Qt::Horizontal, frame_);
  split->setObjectName(QStringLiteral("middle_pane"));
  split->setHandleWidth(SASH_PX);
  // Dragging the sash stops at the pane's minimum width of 250 px instead of folding the pane
  // away.
  split->setChildrenCollapsible(false);
  split->addWidget(build_canvas_pane());
  split->addWidget(build_properties_pane());
  // With factors 1 and 0, width gained by the window goes to the canvas and the properties pane
  // keeps what it has.
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  // The first number is far more than the splitter will have: it stands for whatever the pane's
  // 260 px leave over, as the real width isn't known yet.
  split->setSizes({100000, PROPS_WIDTH_PX});
  return split;
}

QWidget* LabelBuilderTab::build_canvas_pane() {
  // Made without a parent; the splitter in build_middle becomes its parent, and so its owner, when
  // the pane is added.
  auto* pane = new QWidget;
  auto* v = new QVBoxLayout(pane);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  // Has to come before build_zoom_bar, which connects to the canvas's zoom_changed signal.
  canvas_ = new DesignCanvas(this, pane);
  canvas_->setObjectName(QStringLiteral("_canvas"));
  v->addWidget(canvas_, 1);
  v->addWidget(build_zoom_bar());
  return pane;
}

QWidget* LabelBuilderTab::build_zoom_bar() {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("zoom_bar"));
  set_bg(bar, theme_.bg_panel());
  auto* h = row_layout(bar);
  const BtnLook step{theme_.bg_alt(), theme_.fg(), HEADING_FONT_PT, true, 7, 0};
  h->addWidget(flat_btn(bar, QStringLiteral("−"), step, [this] { canvas_->_do_zoom(ZOOM_STEP_OUT); }));
  // The canvas reports a zoom to this variable, and the label below and zoom_label_text() both
  // take it from here. It reads "100%" until the first report arrives.
  zoom_label_var_ = new TextVar(QStringLiteral("100%"), this);
  connect(canvas_, &DesignCanvas::zoom_changed, zoom_label_var_, &TextVar::set);
  auto* pct = new ClickLabel(bar, [this] { canvas_->_zoom_fit_label(); });
  pct->setObjectName(QStringLiteral("_zoom_label"));
  pct->setTextFormat(Qt::PlainText);
  pct->setFont(ui_font(BAR_FONT_PT));
  pct->setCursor(Qt::PointingHandCursor);
  pct->setText(zoom_label_var_->get());
  pct->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(theme_.fg()));
  connect(zoom_label_var_, &TextVar::changed, pct, &QLabel::setText);
  new Tooltip(pct, QStringLiteral("Click to reset zoom to Fit Label"));
  h->addWidget(pct);
  h->addWidget(flat_btn(bar, QStringLiteral("+"), step, [this] { canvas_->_do_zoom(ZOOM_STEP_IN); }));
  h->addWidget(separator(bar, QFrame::VLine));
  auto* fit = flat_btn(bar, QStringLiteral("Fit Label"), {theme_.info(), theme_.fg_inv()},
                       [this] { canvas_->_zoom_fit_label(); });
  new Tooltip(fit, QStringLiteral("Zoom to fit the label in the canvas (resets pan)"));
  h->addWidget(fit);
  auto* all =
      flat_btn(bar, QStringLiteral("Zoom All"), {theme_.info(), theme_.fg_inv()}, [this] { canvas_->_zoom_fit_all(); });
  new Tooltip(all, QStringLiteral("Zoom to fit all objects including those outside the label"));
  h->addWidget(all);
  h->addStretch(1);
  h->addWidget(dialog_parts::caption(bar, QStringLiteral("Ctrl+Scroll: zoom  |  Middle-drag: pan"), theme_.fg_muted(),
                                     HINT_FONT_PT));
  return bar;
}

QWidget* LabelBuilderTab::build_properties_pane() {
  auto* pane = new QWidget;
  pane->setObjectName(QStringLiteral("properties_pane"));
  set_bg(pane, theme_.bg_panel());
  pane->setMinimumWidth(PROPS_MIN_WIDTH_PX);
  // The pane keeps its width whatever its rows ask for.
  pane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* v = new QVBoxLayout(pane);
  v->setContentsMargins(4, 4, 0, 0);
  auto* heading = dialog_parts::caption(pane, QStringLiteral("Properties"), theme_.fg(), HEADING_FONT_PT, true);
  heading->setObjectName(QStringLiteral("properties_heading"));
  v->addWidget(heading);
  v->addWidget(separator(pane, QFrame::HLine));
  properties_scroll_ = new QScrollArea(pane);
  properties_scroll_->setObjectName(QStringLiteral("_prop_cv"));
  properties_scroll_->setFrameShape(QFrame::NoFrame);
  properties_scroll_->setWidgetResizable(true);  // the inner frame takes the area's width
  properties_scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With the bar always there, the rows keep one width; a bar that came and went would narrow them
  // each time the content outgrew the area.
  properties_scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  properties_panel_ = new PropertiesPanel(*this);
  // The scroll area takes ownership of the panel here; properties_panel_ only points to it.
  properties_scroll_->setWidget(properties_panel_);
  v->addWidget(properties_scroll_, 1);
  return pane;
}

// The pane around the views takes the colours each view is built with, so a change of mode never
// leaves a dark view inside a light frame.
void LabelBuilderTab::colour_properties_pane() {
  // The pane has no member of its own and is reached as the scroll area's parent. Before
  // build_properties_pane has run there is no scroll area, and the call does nothing.
  QWidget* pane = properties_scroll_ ? properties_scroll_->parentWidget() : nullptr;
  if (!pane) return;
  set_bg(pane, theme_.bg_panel());
  // Only direct children are searched, so a label of the same name inside a view can't be taken
  // for the heading. A new sheet replaces the old one whole, which is why the transparent
  // background is given along with the colour.
  if (auto* heading = pane->findChild<QLabel*>(QStringLiteral("properties_heading"), Qt::FindDirectChildrenOnly))
    heading->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme_.fg()));
}

QWidget* LabelBuilderTab::build_command_row() {
  auto* bar = new QWidget(frame_);
  bar->setObjectName(QStringLiteral("command_row"));
  set_bg(bar, theme_.bg_panel());
  auto* h = row_layout(bar);
  h->addWidget(dialog_parts::caption(bar, QStringLiteral("Name:"), theme_.fg(), CAPTION_FONT_PT, true));
  auto* name = bound_entry(bar, QStringLiteral("design_name_entry"), design_name_, NAME_ENTRY_CHARS, theme_);
  name->setFont(ui_font(CAPTION_FONT_PT));
  name_control(name, QStringLiteral("Name:"));
  h->addWidget(name);
  // The buttons of this row have 4 px of padding above and below, one more than the bar default.
  auto look = [](const QString& bg, const QString& fg) { return BtnLook{bg, fg, BAR_FONT_PT, false, 7, 4}; };
  const QString inv = theme_.fg_inv();
  h->addWidget(flat_btn(bar, QStringLiteral("✚ New Label"), look(theme_.warn(), inv), [this] { _cmd_new_label(); }));
  h->addWidget(flat_btn(bar, QStringLiteral("💾 Save .tvlbl"), look(theme_.info(), inv), [this] { _cmd_save_tvlbl(); }));
  h->addWidget(
      flat_btn(bar, QStringLiteral("📂 Open .tvlbl"), look(theme_.slate(), inv), [this] { _cmd_open_tvlbl(); }));
  h->addWidget(
      flat_btn(bar, QStringLiteral("🖼 Save as Image"), look(theme_.slate(), inv), [this] { _cmd_save_image(); }));
  save_to_sticker_button_ = flat_btn(bar, QStringLiteral("📤 Load to Sticker Mgr"), look(theme_.safe(), inv),
                                     [this] { _cmd_load_to_sticker_mgr(); });
  save_to_sticker_button_->setObjectName(QStringLiteral("_save_to_sticker_btn"));
  h->addWidget(save_to_sticker_button_);
  h->addWidget(flat_btn(bar, QStringLiteral("🖨 Print Test Label"), look(theme_.accent(), inv),
                        [this] { _cmd_print_test_label(); }));
  h->addStretch(1);
  return bar;
}

QWidget* LabelBuilderTab::build_zpl_row() {
  auto* bar = new QWidget(frame_);
  bar->setObjectName(QStringLiteral("zpl_row"));
  set_bg(bar, theme_.bg_panel());
  auto* h = row_layout(bar);
  h->addWidget(dialog_parts::caption(bar, QStringLiteral("ZPL:"), theme_.fg(), CAPTION_FONT_PT, true));
  const BtnLook look{theme_.accent2(), theme_.fg_inv(), BAR_FONT_PT, false, 5, 2};
  // Takes the same path as an edit, but asks for the pane to be kept as it is and for the ZPL to
  // be written again.
  h->addWidget(flat_btn(bar, QStringLiteral("↻ Refresh"), look, [this] {
    after_edit({DesignerRefresh::Pane::Keep, DesignerRefresh::Zpl::Rewrite, false});
  }));
  h->addWidget(flat_btn(bar, QStringLiteral("📋 Copy ZPL"), look, [this] { _copy_zpl(); }));
  h->addStretch(1);
  return bar;
}

void LabelBuilderTab::build_zpl_box(QWidget* parent) {
  zpl_box_ = new QPlainTextEdit(parent);
  zpl_box_->setObjectName(QStringLiteral("_zpl_text"));
  name_control(zpl_box_, QStringLiteral("ZPL"));
  zpl_box_->setReadOnly(true);
  // The height below is worked out from this font's line spacing, so the font has to be set first.
  zpl_box_->setFont(mono_font(ZPL_FONT_PT));
  zpl_box_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Shown all the time because the fixed height below counts it in; the visible lines then stay
  // the same whether or not a long line needs scrolling.
  zpl_box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Text beyond the visible lines is still reached with the wheel or the keyboard.
  zpl_box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  zpl_box_->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: %1; color: %2; }").arg(theme_.bg_input(), theme_.fg()));
  const int line = zpl_box_->fontMetrics().lineSpacing();
  // With a line spacing of 13 px, a 17 px scroll bar and a 1 px frame this gives 13 * 4 + 17 + 2 +
  // 8 = 79 px. The height is fixed, so longer ZPL scrolls instead of taking room from the canvas.
  zpl_box_->setFixedHeight(line * ZPL_LINES + zpl_box_->horizontalScrollBar()->sizeHint().height() +
                           2 * zpl_box_->frameWidth() + 8);
}

}  // namespace tavorin
