#include "designer/ui/label_builder_tab.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "designer/element_values.h"
#include "designer/label_handoff.h"
#include "designer/label_prefs.h"
#include "designer/units.h"
#include "designer/ui/design_canvas.h"

namespace tavorin {

namespace {

constexpr int DEFAULT_CANVAS_W = 400, DEFAULT_CANVAS_H = 500;
constexpr int FIT_MARGIN_PX = 20;
constexpr int MIN_OFFSET_PX = 8;
constexpr double MIN_FIT_SCALE = 0.05;
constexpr double ZOOM_MIN = 0.05, ZOOM_MAX = 20.0;
constexpr double WHEEL_ZOOM = 1.12;
constexpr int UOM_DECIMALS = 4;
constexpr int NOTE_FONT_PT = 9;

const QString CAPTION_LINKED = QStringLiteral("💾 Update Sticker");
const QString CAPTION_UNLINKED = QStringLiteral("📤 Load to Sticker Mgr");
const QString NO_SELECTION_TEXT =
    QStringLiteral("No element selected.\n\nClick an element on the\ncanvas to edit it,\nor add one above.");

// Each pattern in lower case and again in upper case, as the image dialog lists them.
QString image_filter(const QString& caption, const QStringList& exts) {
  QStringList pats;
  for (const QString& e : exts) pats << QStringLiteral("*.") + e;
  for (const QString& e : exts) pats << QStringLiteral("*.") + e.toUpper();
  return caption + QStringLiteral(" (") + pats.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QStringList image_dialog_filters() {
  const QStringList images = {"png", "jpg", "jpeg", "bmp", "gif", "tiff", "tif", "webp", "ico"};
  return {image_filter(QStringLiteral("All supported"), images + QStringList{"psd", "ai", "docx", "doc"}),
          image_filter(QStringLiteral("Image files"), images),
          image_filter(QStringLiteral("PNG"), {"png"}),
          image_filter(QStringLiteral("JPEG"), {"jpg", "jpeg"}),
          image_filter(QStringLiteral("BMP"), {"bmp"}),
          image_filter(QStringLiteral("GIF"), {"gif"}),
          image_filter(QStringLiteral("TIFF"), {"tiff", "tif"}),
          image_filter(QStringLiteral("WebP"), {"webp"}),
          image_filter(QStringLiteral("ICO"), {"ico"}),
          image_filter(QStringLiteral("Photoshop (.psd)"), {"psd"}),
          image_filter(QStringLiteral("Illustrator (.ai)"), {"ai"}),
          image_filter(QStringLiteral("Word Document"), {"docx", "doc"}),
          QStringLiteral("All files (*)")};
}

QString what_of(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

LabelBuilderTab::LabelBuilderTab(QWidget* parent_frame, StickerApp* app_, LabelBuilderLoadCb on_load_cb,
                                 ThemeManager& theme, QString app_data_dir)
    : QObject(parent_frame),
      frame(parent_frame),
      app(app_),
      _on_load_cb(std::move(on_load_cb)),
      TM(theme),
      _app_data_dir(std::move(app_data_dir)),
      dialogs(DesignerDialogs::message_boxes(parent_frame)),
      design_name(new TextVar(UNTITLED_LABEL, this)),
      _preset_var(new TextVar(QString::fromUtf8(LABEL_PRESETS().front().name), this)),
      _printer_from_var(new TextVar(QStringLiteral("— select printer —"), this)),
      _uom_var(new TextVar(QStringLiteral("in"), this)),
      _width_var(new TextVar(QStringLiteral("4.0"), this)),
      _height_var(new TextVar(QStringLiteral("6.0"), this)),
      _dpi_cb_var(new TextVar(QStringLiteral("203"), this)),
      _custom_dpi_var(new TextVar(QStringLiteral("203"), this)) {
  connect(design_name, &TextVar::changed, this, [this](const QString& v) { doc.design_name = v; });
  _font_presets = _load_font_presets();
  _bc_font_presets = _load_bc_font_presets();
  _build_ui();
  _bind_nudge_keys();
  _show_no_selection();
}

LabelBuilderTab::~LabelBuilderTab() = default;

void LabelBuilderTab::not_available_yet(const QString& feature) {
  if (dialogs.info) dialogs.info(QStringLiteral("Not Available"), feature + QStringLiteral(" is not available yet."));
}

// Document.

void LabelBuilderTab::_add_element(const std::string& etype) {
  if (etype == "image") return _add_image_element();
  _push_history();
  const QString id = tavorin::_add_element(doc, etype, _bc_font_presets.value(0));
  _sel_id = id;
  _sel_ids = {id};
  _redraw();
  _show_properties(elements.back());
  _refresh_zpl();
}

void LabelBuilderTab::_add_image_element() {
  const QString path = dialogs.open_file ? dialogs.open_file(QStringLiteral("Open Image File"), image_dialog_filters())
                                         : QString();
  if (path.isEmpty()) return;
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == "psd" || ext == "ai" || ext == "docx" || ext == "doc") return not_available_yet(QStringLiteral("Document import"));
  QImageReader reader(path);
  const QSize size = reader.size();
  if (!size.isValid() || !reader.canRead()) {
    const QString why = reader.error() == QImageReader::UnknownError && QFileInfo(path).isFile()
                            ? QStringLiteral("unsupported image format")
                            : reader.errorString();
    dialogs.error(QStringLiteral("Image Error"), QStringLiteral("Could not open image:\n") + why);
    return;
  }
  _push_history();
  elements.push_back(make_image_element(path, size.width(), size.height(), doc.settings));
  _sel_id = elem_id(elements.back());
  _sel_ids = {*_sel_id};
  _redraw();
  _show_properties(elements.back());
  _refresh_zpl();
}

void LabelBuilderTab::_push_history() {
  _history.push_back({elements, _sel_id, _sel_ids});
  if (int(_history.size()) > _HISTORY_MAX) _history.erase(_history.begin());
  _redo_stack.clear();
  _last_prop_push = nullptr;
}

ojson LabelBuilderTab::_to_dict() {
  doc.design_name = design_name->get();
  return tavorin::_to_dict(doc);
}

void LabelBuilderTab::_from_dict(const ojson& data) { install_design(design_from_dict(data)); }

void LabelBuilderTab::install_design(LabelDesign d) {
  doc = std::move(d);
  design_name->set(doc.design_name);
  const bool standard_dpi = _label_dpi == 203 || _label_dpi == 300;
  _dpi_cb_var->set(standard_dpi ? QString::number(_label_dpi) : QStringLiteral("Custom"));
  if (!standard_dpi) _custom_dpi_var->set(QString::number(_label_dpi));
  if (_custom_dpi_entry) _custom_dpi_entry->setVisible(!standard_dpi);
  _orientation = _label_h >= _label_w ? QStringLiteral("portrait") : QStringLiteral("landscape");
  _update_orient_btn();
  _sync_uom_display();
  _sel_id.reset();
  _sel_ids.clear();
  _drag = _resize = _rubber_band = ojson::object();
  _history.clear();
  _redo_stack.clear();
  _last_prop_push = nullptr;
  _text_auto_size.clear();
  _recalc_scale();
  _redraw();
  _show_no_selection();
  _refresh_zpl();
}

// View.

void LabelBuilderTab::_recalc_scale() {
  const int cw = _canvas && _canvas->width() > 0 ? _canvas->width() : DEFAULT_CANVAS_W;
  const int ch = _canvas && _canvas->height() > 0 ? _canvas->height() : DEFAULT_CANVAS_H;
  const double W = double(std::max<std::int64_t>(1, _label_w)), H = double(std::max<std::int64_t>(1, _label_h));
  _fit_scale = std::max(MIN_FIT_SCALE, std::min((cw - FIT_MARGIN_PX) / W, (ch - FIT_MARGIN_PX) / H));
  _scale = _fit_scale * _zoom_level;
  const double lw = std::trunc(W * _scale), lh = std::trunc(H * _scale);
  _cx_off = std::max(MIN_OFFSET_PX, int(std::floor((cw - lw) / 2)));
  _cy_off = std::max(MIN_OFFSET_PX, int(std::floor((ch - lh) / 2)));
  if (_zoom_label_var) _zoom_label_var->set(QString::number(std::int64_t(std::trunc(_zoom_level * 100))) + "%");
}

QPoint LabelBuilderTab::_d2p(double dx, double dy) const {
  return {_cx_off + _pan_x + int(std::trunc(dx * _scale)), _cy_off + _pan_y + int(std::trunc(dy * _scale))};
}

void LabelBuilderTab::_on_canvas_resize(QResizeEvent*) {
  _recalc_scale();
  _redraw();
}

void LabelBuilderTab::_do_zoom(double factor, std::optional<QPointF> pivot_px) {
  const double old_scale = _scale;
  const int old_cx = _cx_off, old_cy = _cy_off, old_px = _pan_x, old_py = _pan_y;
  _zoom_level = std::clamp(_zoom_level * factor, ZOOM_MIN, ZOOM_MAX);
  _recalc_scale();
  if (pivot_px && old_scale > 0) {
    const double mx = pivot_px->x(), my = pivot_px->y();
    const double dot_x = (mx - old_cx - old_px) / old_scale, dot_y = (my - old_cy - old_py) / old_scale;
    _pan_x = int(std::trunc(mx - _cx_off - dot_x * _scale));
    _pan_y = int(std::trunc(my - _cy_off - dot_y * _scale));
  }
  _redraw();
}

void LabelBuilderTab::_zoom_fit_label() {
  _zoom_level = 1.0;
  _pan_x = _pan_y = 0;
  _recalc_scale();
  _redraw();
}

// Needs the element sizes of the hit-test geometry, which is still to come.
void LabelBuilderTab::_zoom_fit_all() { not_available_yet(QStringLiteral("Zoom All")); }

void LabelBuilderTab::_on_mousewheel(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) return;
  _do_zoom(event->angleDelta().y() > 0 ? WHEEL_ZOOM : 1.0 / WHEEL_ZOOM, event->position());
}

void LabelBuilderTab::_on_pan_start(QMouseEvent* event) {
  _pan_drag = {{"start_px", event->position().x()}, {"start_py", event->position().y()},
               {"orig_pan_x", _pan_x}, {"orig_pan_y", _pan_y}};
  if (_canvas) _canvas->setCursor(Qt::SizeAllCursor);
}

void LabelBuilderTab::_on_pan_drag(QMouseEvent* event) {
  if (_pan_drag.empty()) return;
  _pan_x = _pan_drag["orig_pan_x"].get<int>() + int(std::trunc(event->position().x() - _pan_drag["start_px"].get<double>()));
  _pan_y = _pan_drag["orig_pan_y"].get<int>() + int(std::trunc(event->position().y() - _pan_drag["start_py"].get<double>()));
  _redraw();
}

void LabelBuilderTab::_on_pan_end(QMouseEvent*) {
  _pan_drag = ojson::object();
  if (_canvas) _canvas->setCursor(Qt::ArrowCursor);
}

void LabelBuilderTab::_redraw() {
  if (!_canvas) return;
  const QPoint o = _d2p(0, 0), e = _d2p(double(_label_w), double(_label_h));
  const QRect label_rect(o, QSize(e.x() - o.x(), e.y() - o.y()));
  _preview_photo = QPixmap();
  QPoint photo_pos = o;
  // Only the part of the label inside the canvas is scaled: a deep zoom never makes a bitmap
  // larger than the canvas.
  const QRect visible = label_rect.intersected(_canvas->rect());
  if (label_rect.width() > 0 && label_rect.height() > 0 && !visible.isEmpty()) {
    try {
      const QImage img = render_to_pil(doc, _inline_edit_id.value_or(QString()), &_render_elem_cache);
      const double sx = double(img.width()) / label_rect.width(), sy = double(img.height()) / label_rect.height();
      const QRect src(int(std::floor((visible.x() - o.x()) * sx)), int(std::floor((visible.y() - o.y()) * sy)),
                      std::max(1, int(std::ceil(visible.width() * sx))), std::max(1, int(std::ceil(visible.height() * sy))));
      _preview_photo = QPixmap::fromImage(
          img.copy(src).scaled(visible.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
      photo_pos = visible.topLeft();
    } catch (const std::exception&) {
      _preview_photo = QPixmap();  // a design that cannot be rendered leaves the label white
    }
  }
  _canvas->set_scene(label_rect, _preview_photo, photo_pos);
}

// Gestures, keys and element commands: their behaviour is still to come.

void LabelBuilderTab::_on_press(QMouseEvent*) {
  if (_canvas) _canvas->setFocus();
}
void LabelBuilderTab::_on_drag(QMouseEvent*) {}
void LabelBuilderTab::_on_release(QMouseEvent*) {}
void LabelBuilderTab::_on_double_click(QMouseEvent*) {}
void LabelBuilderTab::_on_right_click(QMouseEvent*) {
  if (_canvas) _canvas->setFocus();
}
void LabelBuilderTab::_delete_selected() {}
void LabelBuilderTab::_bind_nudge_keys() {}

void LabelBuilderTab::_on_canvas_enter() {
  if (_canvas && !_inline_edit_entry) _canvas->setFocus();
}

// Properties pane.

void LabelBuilderTab::_clear_props() {
  if (!_prop_inner_frame) return;
  for (QWidget* w : _prop_inner_frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    w->hide();
    w->deleteLater();
  }
  _prop_widgets.clear();
  _prop_content_var = nullptr;
}

void LabelBuilderTab::_show_no_selection() {
  _clear_props();
  if (!_prop_inner_frame) return;
  auto* l = new QLabel(NO_SELECTION_TEXT, _prop_inner_frame);
  l->setObjectName(QStringLiteral("no_selection_text"));
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignCenter);
  l->setFont(ui_font(NOTE_FONT_PT));
  l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; }").arg(TM.fg_muted(), TM.bg_panel()));
  _prop_inner_frame->layout()->addWidget(l);
  l->show();  // a child added to a pane already on screen stays hidden until shown
}

// The rows of the one-element view are still to come; the pane says so for the element shown.
void LabelBuilderTab::_show_properties(const ojson& elem) {
  _clear_props();
  if (!_prop_inner_frame) return;
  auto* l = new QLabel(QStringLiteral("%1 element selected.\n\nIts properties are not available yet.")
                           .arg(QString::fromStdString(elem_type(elem))),
                       _prop_inner_frame);
  l->setObjectName(QStringLiteral("properties_placeholder"));
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  l->setFont(ui_font(NOTE_FONT_PT));
  l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; }").arg(TM.fg_muted(), TM.bg_panel()));
  _prop_inner_frame->layout()->addWidget(l);
  l->show();  // a child added to a pane already on screen stays hidden until shown
}

// Label size, units and resolution.

void LabelBuilderTab::_on_uom_changed() { not_available_yet(QStringLiteral("Changing the unit")); }
void LabelBuilderTab::_on_preset_changed() { not_available_yet(QStringLiteral("Label size presets")); }
void LabelBuilderTab::_apply_label_size() { not_available_yet(QStringLiteral("Changing the label size")); }
void LabelBuilderTab::_try_apply_label_size() {}
void LabelBuilderTab::_toggle_orientation() { not_available_yet(QStringLiteral("Changing the orientation")); }
void LabelBuilderTab::_on_dpi_cb_changed() { not_available_yet(QStringLiteral("Changing the resolution")); }
void LabelBuilderTab::_on_start_from_printer() { not_available_yet(QStringLiteral("Taking the size from a printer")); }

void LabelBuilderTab::_update_orient_btn() {
  if (!_orient_btn) return;
  const bool landscape = _orientation == QLatin1String("landscape");
  _orient_btn->setText(landscape ? QStringLiteral("↔ Landscape") : QStringLiteral("↕ Portrait"));
  QString sheet = _orient_btn->styleSheet();
  const QString bg = landscape ? TM.warn() : TM.info();
  sheet.replace(QRegularExpression(QStringLiteral("background: #[0-9A-Fa-f]{6}; color")), "background: " + bg + "; color");
  _orient_btn->setStyleSheet(sheet);
}

void LabelBuilderTab::_sync_uom_display() {
  const QString u = _uom_var->get();
  auto in_unit = [&](std::int64_t dots) -> double {
    if (_label_dpi == 0) return 0.0;
    const double d = double(dots), dpi = double(_label_dpi);
    return u == QLatin1String("mm") ? dots_to_mm(d, dpi) : u == QLatin1String("cm") ? dots_to_cm(d, dpi)
                                                                                      : dots_to_inches(d, dpi);
  };
  _width_var->set(QString::number(in_unit(_label_w), 'f', UOM_DECIMALS));
  _height_var->set(QString::number(in_unit(_label_h), 'f', UOM_DECIMALS));
}

// Commands of the bottom rows.

void LabelBuilderTab::_cmd_new_label() { not_available_yet(QStringLiteral("New Label")); }
void LabelBuilderTab::_cmd_save_tvlbl() { not_available_yet(QStringLiteral("Saving design files")); }
void LabelBuilderTab::_cmd_open_tvlbl() { not_available_yet(QStringLiteral("Opening design files")); }
void LabelBuilderTab::_copy_zpl() { not_available_yet(QStringLiteral("ZPL output")); }

// Called after every change of the design; the box says plainly what it cannot show yet.
void LabelBuilderTab::_refresh_zpl() {
  if (_zpl_text) _zpl_text->setPlainText(QStringLiteral("ZPL output is not available yet."));
}

// Hand-off.

bool LabelBuilderTab::load_design_json(const QString& json_str, std::optional<std::int64_t> sticker_id,
                                       std::optional<QString> sticker_name) {
  try {
    // Parsing and validation come first, so a refused design leaves the tab as it was.
    LabelDesign d = design_from_dict(parse_design_json(json_str.toStdString()));
    install_design(std::move(d));
  } catch (const std::exception& e) {
    dialogs.error(QStringLiteral("Load Error"), QStringLiteral("Could not load label design:\n") + what_of(e));
    return false;
  }
  _editing_sticker_id = sticker_id;
  _editing_sticker_name = std::move(sticker_name);
  _refresh_save_btn_label();
  return true;
}

void LabelBuilderTab::_refresh_save_btn_label() {
  if (_save_to_sticker_btn) _save_to_sticker_btn->setText(_editing_sticker_id ? CAPTION_LINKED : CAPTION_UNLINKED);
}

QStringList LabelBuilderTab::_validate() const { return handoff_problems(doc); }

void LabelBuilderTab::_cmd_load_to_sticker_mgr() {
  const QString typed = design_name->get().trimmed();
  if (typed.isEmpty()) {
    dialogs.warning(QStringLiteral("No Name"), QStringLiteral("Enter a design name before loading."));
    return;
  }
  const QStringList problems = _validate();
  if (!problems.isEmpty()) {
    dialogs.warning(QStringLiteral("Validation"),
                    QStringLiteral("Please fix these issues:\n\n• ") + problems.join(QStringLiteral("\n• ")));
    return;
  }
  try {
    const QImage img = render_to_pil(doc, QString(), &_render_elem_cache);
    const QString name = _editing_sticker_name && !_editing_sticker_name->isEmpty() ? *_editing_sticker_name : typed;
    const QString png = write_handoff_png(img, _app_data_dir, name);
    const QString json = QString::fromStdString(one_line_json(_to_dict()));
    if (_on_load_cb) _on_load_cb(png, json, name, _editing_sticker_id);
    _editing_sticker_id.reset();
    _editing_sticker_name.reset();
    _refresh_save_btn_label();
  } catch (const std::exception& e) {
    dialogs.error(QStringLiteral("Error"), QStringLiteral("Could not prepare label:\n") + what_of(e));
  } catch (...) {
    dialogs.error(QStringLiteral("Error"), QStringLiteral("Could not prepare label:\nunknown error"));
  }
}

void LabelBuilderTab::_cmd_save_image() {
  const QString stem = export_file_stem(design_name->get());
  const QString path =
      dialogs.save_file ? dialogs.save_file(QStringLiteral("Export Label as Image"), stem + QStringLiteral(".jpg"),
                                            QStringLiteral("jpg"),
                                            {QStringLiteral("JPEG Image (*.jpg)"), QStringLiteral("PNG Image (*.png)"),
                                             QStringLiteral("All files (*)")})
                        : QString();
  if (path.isEmpty()) return;
  try {
    export_label_image(render_to_pil(doc, QString(), &_render_elem_cache), path);
  } catch (const std::exception& e) {
    dialogs.error(QStringLiteral("Export Error"), what_of(e));
    return;
  }
  dialogs.info(QStringLiteral("Exported"), QStringLiteral("Image saved:\n") + path);
}

}  // namespace tavorin
