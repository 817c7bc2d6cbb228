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

QString LabelBuilderTab::zoom_label_text() const { return _zoom_label_var ? _zoom_label_var->get() : QString(); }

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

QHBoxLayout* row_layout(QWidget* w, int margin = 4) {
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(margin, 2, margin, 2);
  h->setSpacing(3);
  return h;
}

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
  cb->setCurrentText(var->get());
  QObject::connect(var, &TextVar::changed, cb, [cb](const QString& v) {
    QSignalBlocker block(cb);
    cb->setCurrentText(v);
  });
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
  e->setFixedWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12);
  e->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; }").arg(tm.bg_input(), tm.fg()));
  QObject::connect(var, &TextVar::changed, e, [e](const QString& v) {
    if (e->text() != v) e->setText(v);
  });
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
    if (e->button() == Qt::LeftButton) on_click_();
  }

 private:
  std::function<void()> on_click_;
};

struct AddButton {
  const char* caption;
  const char* type;
};
const AddButton ADD_BUTTONS[] = {
    {"T Text", "text"},     {"▥ Barcode", "barcode128"}, {"⬛ UPC-A", "upca"},  {"◼ QR Code", "qrcode"},
    {"─ H-Line", "line_h"}, {"│ V-Line", "line_v"},      {"□ Box", "box"},      {"○ Circle", "circle"},
    {"⊞ Grid", "grid"},     {"🖼 Image", "image"},
};

}  // namespace

void LabelBuilderTab::_build_ui() {
  set_bg(frame, TM.bg());
  auto* v = new QVBoxLayout(frame);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  v->addWidget(build_add_bar());
  v->addWidget(build_size_bar());
  v->addWidget(build_middle(), 1);
  v->addWidget(build_command_row());
  v->addWidget(build_zpl_row());
  build_zpl_box(frame);
  v->addWidget(_zpl_text);
}

QWidget* LabelBuilderTab::build_add_bar() {
  auto* bar = new QWidget(frame);
  bar->setObjectName(QStringLiteral("add_bar"));
  set_bg(bar, TM.bg_panel());
  auto* h = row_layout(bar);
  h->addWidget(dialog_parts::caption(bar, QStringLiteral("Add:"), TM.fg(), BAR_FONT_PT, true));
  const BtnLook look{TM.accent(), TM.fg_inv(), BAR_FONT_PT, false, 7, 3};
  for (const AddButton& a : ADD_BUTTONS) {
    const std::string type = a.type;
    h->addWidget(flat_btn(bar, QString::fromUtf8(a.caption), look, [this, type] { _add_element(type); }));
  }
  h->addStretch(1);
  return bar;
}

QWidget* LabelBuilderTab::build_size_bar() {
  auto* bar = new QWidget(frame);
  bar->setObjectName(QStringLiteral("size_bar"));
  set_bg(bar, TM.bg_panel());
  auto* h = row_layout(bar);
  auto caption = [&](const QString& t) { h->addWidget(dialog_parts::caption(bar, t, TM.fg(), BAR_FONT_PT)); };
  auto sep = [&] { h->addWidget(separator(bar, QFrame::VLine)); };

  caption(QStringLiteral("Units:"));
  h->addWidget(choice_list(bar, QStringLiteral("_uom_cb"), {"in", "mm", "cm"}, _uom_var, [this] { _on_uom_changed(); }));
  sep();
  caption(QStringLiteral("Preset:"));
  QStringList presets;
  for (const LabelPreset& p : LABEL_PRESETS()) presets << QString::fromUtf8(p.name);
  h->addWidget(choice_list(bar, QStringLiteral("_preset_cb"), presets, _preset_var, [this] { _on_preset_changed(); }));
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
  _height_spin = size_spin(bar, QStringLiteral("_height_spin"), _height_var, TM, apply, try_apply);
  name_control(_height_spin, QStringLiteral("Height"));
  h->addWidget(_height_spin);
  caption(QStringLiteral("W:"));
  _width_spin = size_spin(bar, QStringLiteral("_width_spin"), _width_var, TM, apply, try_apply);
  name_control(_width_spin, QStringLiteral("Width"));
  h->addWidget(_width_spin);
  _uom_label = dialog_parts::caption(bar, _uom_var->get(), TM.fg_muted(), BAR_FONT_PT);
  _uom_label->setObjectName(QStringLiteral("_uom_label"));
  connect(_uom_var, &TextVar::changed, _uom_label, &QLabel::setText);
  h->addWidget(_uom_label);
  _orient_btn = flat_btn(bar, QStringLiteral("↕ Portrait"), {TM.info(), TM.fg_inv()}, [this] { _toggle_orientation(); });
  _orient_btn->setObjectName(QStringLiteral("_orient_btn"));
  h->addWidget(_orient_btn);
  sep();
  caption(QStringLiteral("DPI:"));
  h->addWidget(choice_list(bar, QStringLiteral("_dpi_cb"), {"203", "300", "Custom"}, _dpi_cb_var,
                           [this] { _on_dpi_cb_changed(); }));
  _custom_dpi_entry = bound_entry(bar, QStringLiteral("_custom_dpi_entry"), _custom_dpi_var, CUSTOM_DPI_CHARS, TM);
  connect(_custom_dpi_entry, &QLineEdit::returnPressed, this, [this] { _apply_label_size(); });
  h->addWidget(_custom_dpi_entry);
  _custom_dpi_entry->hide();  // shown only while the DPI list shows Custom
  h->addWidget(flat_btn(bar, QStringLiteral("✓ Apply"), {TM.safe(), TM.fg_inv()}, [this] { _apply_label_size(); }));
  sep();
  caption(QStringLiteral("Start from Printer:"));
  _printer_from_cb = choice_list(bar, QStringLiteral("_printer_from_cb"), QStringList{SELECT_PRINTER} + _get_printers(),
                                 _printer_from_var, [this] { _on_start_from_printer(); });
  h->addWidget(_printer_from_cb);
  h->addStretch(1);
  return bar;
}

QWidget* LabelBuilderTab::build_middle() {
  auto* split = new QSplitter(Qt::Horizontal, frame);
  split->setObjectName(QStringLiteral("middle_pane"));
  split->setHandleWidth(SASH_PX);
  split->setChildrenCollapsible(false);
  split->addWidget(build_canvas_pane());
  split->addWidget(build_properties_pane());
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  split->setSizes({100000, PROPS_WIDTH_PX});
  return split;
}

QWidget* LabelBuilderTab::build_canvas_pane() {
  auto* pane = new QWidget;
  auto* v = new QVBoxLayout(pane);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  _canvas = new DesignCanvas(this, pane);
  _canvas->setObjectName(QStringLiteral("_canvas"));
  v->addWidget(_canvas, 1);
  v->addWidget(build_zoom_bar());
  return pane;
}

QWidget* LabelBuilderTab::build_zoom_bar() {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("zoom_bar"));
  set_bg(bar, TM.bg_panel());
  auto* h = row_layout(bar);
  const BtnLook step{TM.bg_alt(), TM.fg(), HEADING_FONT_PT, true, 7, 0};
  h->addWidget(flat_btn(bar, QStringLiteral("−"), step, [this] { _canvas->_do_zoom(ZOOM_STEP_OUT); }));
  _zoom_label_var = new TextVar(QStringLiteral("100%"), this);
  connect(_canvas, &DesignCanvas::zoom_changed, _zoom_label_var, &TextVar::set);
  auto* pct = new ClickLabel(bar, [this] { _canvas->_zoom_fit_label(); });
  pct->setObjectName(QStringLiteral("_zoom_label"));
  pct->setTextFormat(Qt::PlainText);
  pct->setFont(ui_font(BAR_FONT_PT));
  pct->setCursor(Qt::PointingHandCursor);
  pct->setText(_zoom_label_var->get());
  pct->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(TM.fg()));
  connect(_zoom_label_var, &TextVar::changed, pct, &QLabel::setText);
  new Tooltip(pct, QStringLiteral("Click to reset zoom to Fit Label"));
  h->addWidget(pct);
  h->addWidget(flat_btn(bar, QStringLiteral("+"), step, [this] { _canvas->_do_zoom(ZOOM_STEP_IN); }));
  h->addWidget(separator(bar, QFrame::VLine));
  auto* fit = flat_btn(bar, QStringLiteral("Fit Label"), {TM.info(), TM.fg_inv()}, [this] { _canvas->_zoom_fit_label(); });
  new Tooltip(fit, QStringLiteral("Zoom to fit the label in the canvas (resets pan)"));
  h->addWidget(fit);
  auto* all = flat_btn(bar, QStringLiteral("Zoom All"), {TM.info(), TM.fg_inv()}, [this] { _canvas->_zoom_fit_all(); });
  new Tooltip(all, QStringLiteral("Zoom to fit all objects including those outside the label"));
  h->addWidget(all);
  h->addStretch(1);
  h->addWidget(dialog_parts::caption(bar, QStringLiteral("Ctrl+Scroll: zoom  |  Middle-drag: pan"), TM.fg_muted(), HINT_FONT_PT));
  return bar;
}

QWidget* LabelBuilderTab::build_properties_pane() {
  auto* pane = new QWidget;
  pane->setObjectName(QStringLiteral("properties_pane"));
  set_bg(pane, TM.bg_panel());
  pane->setMinimumWidth(PROPS_MIN_WIDTH_PX);
  // The pane keeps its width whatever its rows ask for.
  pane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* v = new QVBoxLayout(pane);
  v->setContentsMargins(4, 4, 0, 0);
  auto* heading = dialog_parts::caption(pane, QStringLiteral("Properties"), TM.fg(), HEADING_FONT_PT, true);
  heading->setObjectName(QStringLiteral("properties_heading"));
  v->addWidget(heading);
  v->addWidget(separator(pane, QFrame::HLine));
  _prop_cv = new QScrollArea(pane);
  _prop_cv->setObjectName(QStringLiteral("_prop_cv"));
  _prop_cv->setFrameShape(QFrame::NoFrame);
  _prop_cv->setWidgetResizable(true);  // the inner frame takes the area's width
  _prop_cv->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _prop_cv->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  _prop_inner_frame = new PropertiesPanel(*this);
  _prop_cv->setWidget(_prop_inner_frame);
  v->addWidget(_prop_cv, 1);
  return pane;
}

// The pane around the views takes the colours each view is built with, so a change of mode never
// leaves a dark view inside a light frame.
void LabelBuilderTab::colour_properties_pane() {
  QWidget* pane = _prop_cv ? _prop_cv->parentWidget() : nullptr;
  if (!pane) return;
  set_bg(pane, TM.bg_panel());
  if (auto* heading = pane->findChild<QLabel*>(QStringLiteral("properties_heading"), Qt::FindDirectChildrenOnly))
    heading->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(TM.fg()));
}

QWidget* LabelBuilderTab::build_command_row() {
  auto* bar = new QWidget(frame);
  bar->setObjectName(QStringLiteral("command_row"));
  set_bg(bar, TM.bg_panel());
  auto* h = row_layout(bar);
  h->addWidget(dialog_parts::caption(bar, QStringLiteral("Name:"), TM.fg(), CAPTION_FONT_PT, true));
  auto* name = bound_entry(bar, QStringLiteral("design_name_entry"), design_name, NAME_ENTRY_CHARS, TM);
  name->setFont(ui_font(CAPTION_FONT_PT));
  name_control(name, QStringLiteral("Name:"));
  h->addWidget(name);
  auto look = [](const QString& bg, const QString& fg) { return BtnLook{bg, fg, BAR_FONT_PT, false, 7, 4}; };
  const QString inv = TM.fg_inv();
  h->addWidget(flat_btn(bar, QStringLiteral("✚ New Label"), look(TM.warn(), inv), [this] { _cmd_new_label(); }));
  h->addWidget(flat_btn(bar, QStringLiteral("💾 Save .tvlbl"), look(TM.info(), inv), [this] { _cmd_save_tvlbl(); }));
  h->addWidget(flat_btn(bar, QStringLiteral("📂 Open .tvlbl"), look(TM.slate(), inv), [this] { _cmd_open_tvlbl(); }));
  h->addWidget(flat_btn(bar, QStringLiteral("🖼 Save as Image"), look(TM.slate(), inv), [this] { _cmd_save_image(); }));
  _save_to_sticker_btn = flat_btn(bar, QStringLiteral("📤 Load to Sticker Mgr"), look(TM.safe(), inv),
                                  [this] { _cmd_load_to_sticker_mgr(); });
  _save_to_sticker_btn->setObjectName(QStringLiteral("_save_to_sticker_btn"));
  h->addWidget(_save_to_sticker_btn);
  h->addWidget(flat_btn(bar, QStringLiteral("🖨 Print Test Label"), look(TM.accent(), inv),
                        [this] { _cmd_print_test_label(); }));
  h->addStretch(1);
  return bar;
}

QWidget* LabelBuilderTab::build_zpl_row() {
  auto* bar = new QWidget(frame);
  bar->setObjectName(QStringLiteral("zpl_row"));
  set_bg(bar, TM.bg_panel());
  auto* h = row_layout(bar);
  h->addWidget(dialog_parts::caption(bar, QStringLiteral("ZPL:"), TM.fg(), CAPTION_FONT_PT, true));
  const BtnLook look{TM.accent2(), TM.fg_inv(), BAR_FONT_PT, false, 5, 2};
  h->addWidget(flat_btn(bar, QStringLiteral("↻ Refresh"), look, [this] {
    after_edit({DesignerRefresh::Pane::Keep, DesignerRefresh::Zpl::Rewrite, false});
  }));
  h->addWidget(flat_btn(bar, QStringLiteral("📋 Copy ZPL"), look, [this] { _copy_zpl(); }));
  h->addStretch(1);
  return bar;
}

void LabelBuilderTab::build_zpl_box(QWidget* parent) {
  _zpl_text = new QPlainTextEdit(parent);
  _zpl_text->setObjectName(QStringLiteral("_zpl_text"));
  name_control(_zpl_text, QStringLiteral("ZPL"));
  _zpl_text->setReadOnly(true);
  _zpl_text->setFont(mono_font(ZPL_FONT_PT));
  _zpl_text->setLineWrapMode(QPlainTextEdit::NoWrap);
  _zpl_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  _zpl_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _zpl_text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; }").arg(TM.bg_input(), TM.fg()));
  const int line = _zpl_text->fontMetrics().lineSpacing();
  _zpl_text->setFixedHeight(line * ZPL_LINES + _zpl_text->horizontalScrollBar()->sizeHint().height() +
                            2 * _zpl_text->frameWidth() + 8);
}

}  // namespace tavorin
