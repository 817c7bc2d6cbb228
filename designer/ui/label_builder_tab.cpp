#include "designer/ui/label_builder_tab.h"

#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "designer/doc_import.h"
#include "designer/element_values.h"
#include "designer/label_handoff.h"
#include "designer/label_prefs.h"
#include "designer/units.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/properties_panel.h"

namespace tavorin {

namespace {

const QString CAPTION_LINKED = QStringLiteral("💾 Update Sticker");
const QString CAPTION_UNLINKED = QStringLiteral("📤 Load to Sticker Mgr");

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

LabelBuilderTab::LabelBuilderTab(QWidget* parent_frame, Preferences* preferences, LabelBuilderLoadCb on_load_cb,
                                 ThemeManager& theme, QString app_data_dir)
    : QObject(parent_frame),
      frame(parent_frame),
      prefs(preferences),
      TM(theme),
      dialogs(DesignerDialogs::message_boxes(parent_frame)),
      design_name(new TextVar(UNTITLED_LABEL, this)),
      _dpi_cb_var(new TextVar(QStringLiteral("203"), this)),
      _on_load_cb(std::move(on_load_cb)),
      _app_data_dir(std::move(app_data_dir)),
      _preset_var(new TextVar(QString::fromUtf8(LABEL_PRESETS().front().name), this)),
      _printer_from_var(new TextVar(QStringLiteral("— select printer —"), this)),
      _uom_var(new TextVar(QStringLiteral("in"), this)),
      _width_var(new TextVar(QStringLiteral("4.0"), this)),
      _height_var(new TextVar(QStringLiteral("6.0"), this)),
      _custom_dpi_var(new TextVar(QStringLiteral("203"), this)) {
  connect(design_name, &TextVar::changed, this, [this](const QString& v) { session.doc.design_name = v; });
  _font_presets = _load_font_presets();
  _bc_font_presets = _load_bc_font_presets();
  refresh_props_hook = [this] { _refresh_props(); };
  _build_ui();
  zpl_shows_revision_ = session.revision();  // the empty box stands for the empty design until an edit
  _sync_uom_display();
  _bind_nudge_keys();
  _show_no_selection();
}

// The frame's widgets may outlive the tab while the window is taken down: the pane's rows and the
// inline entry must not call it any more.
LabelBuilderTab::~LabelBuilderTab() {
  if (_prop_inner_frame) _prop_inner_frame->clear();
  delete _inline_edit_entry.data();
}

void LabelBuilderTab::not_available_yet(const QString& feature) {
  if (dialogs.info) dialogs.info(QStringLiteral("Not Available"), feature + QStringLiteral(" is not available yet."));
}

// Document.

bool LabelBuilderTab::refuse_if_full(std::size_t adding, const QString& title) {
  const QString problem = element_room_problem(session.elements.size(), adding);
  if (problem.isEmpty()) return false;
  // An import's refusal is one of its errors; the other roads only warn.
  const DesignerDialogs::Box& box = title == IMPORT_ERROR_TITLE ? dialogs.error : dialogs.warning;
  if (box) box(title, problem);
  return true;
}

void LabelBuilderTab::_add_element(const std::string& etype) {
  if (refuse_if_full(1)) return;
  if (etype == "image") return _add_image_element();
  _push_history();
  session.add(make_element(etype, session.doc.settings, _bc_font_presets.value(0)));
  after_edit(DesignerRefresh::Pane::Primary);
}

void LabelBuilderTab::_add_image_element() {
  const QString path = dialogs.open_file ? dialogs.open_file(QStringLiteral("Open Image File"), image_dialog_filters())
                                         : QString();
  if (path.isEmpty()) return;
  if (is_document_import(path)) return import_document_file(path);
  const PictureSize picture = picture_natural_size(path);
  if (!picture.size.isValid()) {
    dialogs.error(QStringLiteral("Image Error"), QStringLiteral("Could not open image:\n") + picture.error);
    return;
  }
  const QSize size = picture.size;
  _push_history();
  session.add(make_image_element(path, size.width(), size.height(), session.doc.settings));
  after_edit(DesignerRefresh::Pane::Primary);
}

void LabelBuilderTab::_push_history() { history._push_history(session); }

ojson LabelBuilderTab::_to_dict() {
  session.doc.design_name = design_name->get();
  return tavorin::_to_dict(session.doc);
}

void LabelBuilderTab::_from_dict(const ojson& data) { install_design(design_from_dict(data)); }

RenderCache& LabelBuilderTab::_render_elem_cache() { return _canvas->label_bitmap._render_elem_cache; }

void LabelBuilderTab::install_design(LabelDesign d) {
  finish_inline_edit(InlineEditEnd::Cancel);
  _canvas->cancel_gestures();
  session.install(std::move(d));
  history.clear();
  design_name->set(session.doc.design_name);
  show_dpi_choice(session._label_dpi);
  _orientation = session._label_h >= session._label_w ? QStringLiteral("portrait") : QStringLiteral("landscape");
  _update_orient_btn();
  _sync_uom_display();
  _recalc_scale();
  after_edit(DesignerRefresh::Pane::NoSelection);
}

// The canvas.

void LabelBuilderTab::_recalc_scale() { _canvas->_recalc_scale(); }

// Every edit grows the session's revision; what shows the design follows from here, so no command
// keeps its own list of refreshes. The canvas goes first: its redraw measures the texts, and a text
// widened to fit is an edit the ZPL must see.
void LabelBuilderTab::after_edit(const DesignerRefresh& what) {
  using Zpl = DesignerRefresh::Zpl;
  if (what.canvas && _canvas) {
    follow_label_settings();
    _canvas->_redraw();
  }
  if (what.zpl == Zpl::Rewrite || (what.zpl == Zpl::Revision && zpl_shows_revision_ != session.revision()))
    write_zpl();
  else if (what.zpl == Zpl::Hold)
    zpl_shows_revision_ = session.revision();
  show_in_pane(what);
}

void LabelBuilderTab::show_in_pane(const DesignerRefresh& what) {
  using Pane = DesignerRefresh::Pane;
  const ojson* e = session.primary();
  switch (what.pane) {
    case Pane::Keep: break;
    case Pane::Selection: _update_selection_panel(); break;
    case Pane::NoSelection: _show_no_selection(); break;
    case Pane::Primary:
      if (e) _show_properties(*e);
      break;
    case Pane::PrimaryNumbers:
      if (e) _update_props_from_elem(*e);
      break;
    case Pane::PrimaryPosition:
      if (e) show_position_in_panel(*e);
      break;
    case Pane::CheckLine:
      if (_prop_inner_frame && _prop_inner_frame->shown_element() == what.check_line_of)
        _prop_inner_frame->refresh_check_line();
      break;
  }
}

void LabelBuilderTab::_on_canvas_enter() {
  if (_canvas && !_inline_edit_entry) _canvas->setFocus();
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

QStringList LabelBuilderTab::_validate() const { return handoff_problems(session.doc); }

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
    // The sticker keeps a design that opens again from its row.
    validate_design(_to_dict());
    const QImage img = render_to_pil(session.doc, QString(), &_render_elem_cache());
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
    export_label_image(render_to_pil(session.doc, QString(), &_render_elem_cache()), path);
  } catch (const std::exception& e) {
    dialogs.error(QStringLiteral("Export Error"), what_of(e));
    return;
  }
  dialogs.info(QStringLiteral("Exported"), QStringLiteral("Image saved:\n") + path);
}

}  // namespace tavorin
