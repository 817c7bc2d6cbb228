/*
 * Runs the label designer tab: it builds the session, history, canvas and properties pane links,
 * and routes edits, loads, exports and the hand-off to the sticker list between them. An edit
 * takes an undo snapshot, changes the session and ends in after_edit, which redraws the canvas,
 * then brings the ZPL text up to date, then the pane. A load goes through install_design, which
 * replaces the document and empties the history instead of adding an undo step. Hand-off and image
 * export render the same document through the canvas's element cache. The link to a sticker is
 * kept beside the design, not in it, and decides the caption of the save button.
 */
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
#include "designer/property_commands.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/designer_keys.h"
#include "designer/ui/properties_panel.h"
#include "designer/units.h"

namespace tavorin {

namespace {

const QString CAPTION_LINKED = QStringLiteral("💾 Update Sticker");
const QString CAPTION_UNLINKED = QStringLiteral("📤 Load to Sticker Mgr");

// Each pattern in lower case and again in upper case, as the image dialog lists them.
QString image_filter(const QString& caption, const QStringList& exts) {
  QStringList pats;
  for (const QString& e : exts) pats << QStringLiteral("*.") + e;
  for (const QString& e : exts) pats << QStringLiteral("*.") + e.toUpper();
  // With caption "JPEG" and the extensions jpg and jpeg the result is "JPEG (*.jpg *.jpeg *.JPG
  // *.JPEG)".
  return caption + QStringLiteral(" (") + pats.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QStringList image_dialog_filters() {
  const QStringList images = {"png", "jpg", "jpeg", "bmp", "gif", "tiff", "tif", "webp", "ico"};
  // The first entry also takes the document types, so one dialog serves both pictures and imports;
  // _add_image_element tells them apart after the choice.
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
    : DesignerEditor(parent_frame),
      frame_(parent_frame),
      prefs_(preferences),
      theme_(theme),
      dialogs_(DesignerDialogs::message_boxes(parent_frame)),
      on_load_(std::move(on_load_cb)),
      app_data_dir_(std::move(app_data_dir)),
      design_name_(new TextVar(UNTITLED_LABEL, this)),
      resolution_var_(new TextVar(QStringLiteral("203"), this)),
      preset_var_(new TextVar(QString::fromUtf8(LABEL_PRESETS().front().name), this)),
      start_printer_var_(new TextVar(QStringLiteral("— select printer —"), this)),
      unit_var_(new TextVar(QStringLiteral("in"), this)),
      width_var_(new TextVar(QStringLiteral("4.0"), this)),
      height_var_(new TextVar(QStringLiteral("6.0"), this)),
      custom_dpi_var_(new TextVar(QStringLiteral("203"), this)) {
  // Typing in the name box reaches the document through this connection, so a render or save sees
  // the name without asking the widget.
  connect(design_name_, &TextVar::changed, this, [this](const QString& v) { session_.doc.design_name = v; });
  font_presets_ = _load_font_presets();
  barcode_font_presets_ = _load_bc_font_presets();
  // Set before the widgets are built. The lambda looks the pane up when it runs, so it need not
  // exist yet.
  refresh_props_hook_ = [this] { _refresh_props(); };
  _build_ui();
  zpl_shows_revision_ = session_.revision();  // the empty box stands for the empty design until an edit
  _sync_uom_display();
  _bind_nudge_keys();
  _show_no_selection();
}

// The frame's widgets may outlive the tab while the window is taken down: the pane's rows and the
// inline entry must not call it any more.
LabelBuilderTab::~LabelBuilderTab() {
  // Both members are QPointers: a widget the frame has already destroyed reads as null here, and
  // deleting null does nothing.
  if (properties_panel_) properties_panel_->clear();
  delete inline_entry_.data();
}

PropertiesPanel* LabelBuilderTab::properties_panel() const { return properties_panel_; }

QLineEdit* LabelBuilderTab::inline_entry() const { return inline_entry_; }

void LabelBuilderTab::not_available_yet(const QString& feature) {
  if (dialogs_.info) dialogs_.info(QStringLiteral("Not Available"), feature + QStringLiteral(" is not available yet."));
}

// Document.

bool LabelBuilderTab::refuse_if_full(std::size_t adding, const QString& title) {
  // The check is on the count after the addition, so an import can pass its whole batch and be
  // refused before the first element goes in.
  const QString problem = element_room_problem(session_.elements.size(), adding);
  if (problem.isEmpty()) return false;
  // An import's refusal is one of its errors; the other roads only warn.
  const DesignerDialogs::Box& box = title == IMPORT_ERROR_TITLE ? dialogs_.error : dialogs_.warning;
  // Without a box to show, the answer is still true, so the caller stops either way.
  if (box) box(title, problem);
  return true;
}

void LabelBuilderTab::_add_element(const std::string& etype) {
  // Refusal comes before the snapshot, so a full design gains no empty undo step. Images branch
  // off before the snapshot too, because their file dialog may still be cancelled; they take their
  // own later.
  if (refuse_if_full(1)) return;
  if (etype == "image") return _add_image_element();
  _push_history();
  // value(0) gives an empty string when the barcode preset list is empty, where at(0) would be out
  // of range.
  session_.add(make_element(etype, session_.doc.settings, barcode_font_presets_.value(0)));
  after_edit(DesignerRefresh::Pane::Primary);
}

void LabelBuilderTab::_add_image_element() {
  const QString path =
      dialogs_.open_file ? dialogs_.open_file(QStringLiteral("Open Image File"), image_dialog_filters()) : QString();
  if (path.isEmpty()) return;
  if (is_document_import(path)) return import_document_file(path);
  const PictureSize picture = picture_natural_size(path);
  if (!picture.size.isValid()) {
    dialogs_.error(QStringLiteral("Image Error"), QStringLiteral("Could not open image:\n") + picture.error);
    return;
  }
  const QSize size = picture.size;
  // Past this point nothing returns early: cancelled dialogs, imports and unreadable pictures have
  // left already, so the snapshot always belongs to a real addition.
  _push_history();
  session_.add(make_image_element(path, size.width(), size.height(), session_.doc.settings));
  after_edit(DesignerRefresh::Pane::Primary);
}

// Call this before changing the session; the snapshot has to hold the state that undo goes back
// to.
void LabelBuilderTab::_push_history() { history_._push_history(session_); }

ojson LabelBuilderTab::_to_dict() {
  session_.doc.design_name = design_name_->get();
  return tavorin::_to_dict(session_.doc);
}

// The conversion finishes before install_design starts, so data that makes it throw leaves the
// open design in place. The exception goes on to the caller.
void LabelBuilderTab::_from_dict(const ojson& data) { install_design(design_from_dict(data)); }

// The cache belongs to the canvas's bitmap, so this needs canvas_ to be built.
RenderCache& LabelBuilderTab::_render_elem_cache() { return canvas_->label_bitmap._render_elem_cache; }

void LabelBuilderTab::install_design(LabelDesign d) {
  // The inline entry and any running gesture refer to elements of the outgoing design, so they end
  // before the session is replaced.
  finish_inline_edit(InlineEditEnd::Cancel);
  canvas_->cancel_gestures();
  session_.install(std::move(d));
  // Snapshots of the previous design go, so undo cannot bring it back into the new one.
  history_.clear();
  // Must follow the install: the change signal writes the name into the current document, which
  // before the install would be the outgoing one.
  design_name_->set(session_.doc.design_name);
  show_dpi_choice(session_._label_dpi);
  // A square label counts as portrait: 4 by 4 is portrait, 6 wide by 4 high is landscape.
  orientation_ = session_._label_h >= session_._label_w ? QStringLiteral("portrait") : QStringLiteral("landscape");
  _update_orient_btn();
  _sync_uom_display();
  _recalc_scale();
  after_edit(DesignerRefresh::Pane::NoSelection);
}

// The canvas.

void LabelBuilderTab::_recalc_scale() { canvas_->_recalc_scale(); }

// Every edit grows the session's revision; what shows the design follows from here, so no command
// keeps its own list of refreshes. The canvas goes first: its redraw measures the texts, and a text
// widened to fit is an edit the ZPL must see.
void LabelBuilderTab::after_edit(const DesignerRefresh& what) {
  using Zpl = DesignerRefresh::Zpl;
  if (what.canvas && canvas_) {
    follow_label_settings();
    canvas_->_redraw();
  }
  // Say the box was written at revision 7 and an edit makes it 8. Revision rewrites the text; Hold
  // leaves the text but records 8, so a later Revision refresh writes again only once the design
  // moves on from 8.
  if (what.zpl == Zpl::Rewrite || (what.zpl == Zpl::Revision && zpl_shows_revision_ != session_.revision()))
    write_zpl();
  else if (what.zpl == Zpl::Hold)
    zpl_shows_revision_ = session_.revision();
  show_in_pane(what);
}

void LabelBuilderTab::show_in_pane(const DesignerRefresh& what) {
  using Pane = DesignerRefresh::Pane;
  // May be null when nothing is selected; the cases that need an element then leave the pane as it
  // is.
  const ojson* e = session_.primary();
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
      // The edited element may not be the one on show, for instance when an inline edit writes to
      // its own element, so the ids are compared first.
      if (properties_panel_ && properties_panel_->shown_element() == what.check_line_of)
        properties_panel_->refresh_check_line();
      break;
  }
}

void LabelBuilderTab::_on_canvas_enter() {
  // Hovering gives the canvas the keyboard, except while an inline entry exists, since that would
  // take the focus away from the typing.
  if (canvas_ && !inline_entry_) canvas_->setFocus();
}

// Hand-off.

bool LabelBuilderTab::load_design_json(const QString& json_str, std::optional<std::int64_t> sticker_id,
                                       std::optional<QString> sticker_name) {
  try {
    // Parsing and validation come first, so a refused design leaves the tab as it was.
    LabelDesign d = design_from_dict(parse_design_json(json_str.toStdString()));
    install_design(std::move(d));
  } catch (const std::exception& e) {
    dialogs_.error(QStringLiteral("Load Error"), QStringLiteral("Could not load label design:\n") + what_of(e));
    return false;
  }
  // Set after the install succeeded, so a refused design keeps the previous sticker link. Called
  // without an id, a load unlinks the tab.
  editing_sticker_id_ = sticker_id;
  editing_sticker_name_ = std::move(sticker_name);
  _refresh_save_btn_label();
  return true;
}

void LabelBuilderTab::_refresh_save_btn_label() {
  if (save_to_sticker_button_)
    save_to_sticker_button_->setText(editing_sticker_id_ ? CAPTION_LINKED : CAPTION_UNLINKED);
}

QStringList LabelBuilderTab::_validate() const { return handoff_problems(session_.doc); }

void LabelBuilderTab::_cmd_load_to_sticker_mgr() {
  const QString typed = design_name_->get().trimmed();
  if (typed.isEmpty()) {
    dialogs_.warning(QStringLiteral("No Name"), QStringLiteral("Enter a design name before loading."));
    return;
  }
  const QStringList problems = _validate();
  if (!problems.isEmpty()) {
    dialogs_.warning(QStringLiteral("Validation"),
                     QStringLiteral("Please fix these issues:\n\n• ") + problems.join(QStringLiteral("\n• ")));
    return;
  }
  try {
    // The sticker keeps a design that opens again from its row.
    validate_design(_to_dict());
    const QImage img = render_to_pil(session_.doc, QString(), &_render_elem_cache());
    // A linked sticker keeps its own name: sticker "Box A" with the design renamed "Draft" is
    // handed over as "Box A". The typed name serves when there is no sticker name or it is empty.
    const QString name = editing_sticker_name_ && !editing_sticker_name_->isEmpty() ? *editing_sticker_name_ : typed;
    const QString png = write_handoff_png(img, app_data_dir_, name);
    const QString json = QString::fromStdString(one_line_json(_to_dict()));
    // The id is empty for a design that is not linked, which is how the receiver can tell a new
    // sticker from an update.
    if (on_load_) on_load_(png, json, name, editing_sticker_id_);
    // Cleared after the callback returns, so an exception on the way keeps the link for another
    // try. After a success the next hand-off goes out without an id.
    editing_sticker_id_.reset();
    editing_sticker_name_.reset();
    _refresh_save_btn_label();
  } catch (const std::exception& e) {
    dialogs_.error(QStringLiteral("Error"), QStringLiteral("Could not prepare label:\n") + what_of(e));
  } catch (...) {
    // Catches what does not derive from std::exception, which the load callback could throw, so it
    // does not escape into Qt's event handling.
    dialogs_.error(QStringLiteral("Error"), QStringLiteral("Could not prepare label:\nunknown error"));
  }
}

void LabelBuilderTab::_cmd_save_image() {
  const QString stem = export_file_stem(design_name_->get());
  const QString path = dialogs_.save_file
                           ? dialogs_.save_file(QStringLiteral("Export Label as Image"), stem + QStringLiteral(".jpg"),
                                                QStringLiteral("jpg"),
                                                {QStringLiteral("JPEG Image (*.jpg)"),
                                                 QStringLiteral("PNG Image (*.png)"), QStringLiteral("All files (*)")})
                           : QString();
  // Empty when the dialog was cancelled or no save dialog is set; both end quietly.
  if (path.isEmpty()) return;
  try {
    // Unlike the hand-off, the export does not run _validate first.
    export_label_image(render_to_pil(session_.doc, QString(), &_render_elem_cache()), path);
  } catch (const std::exception& e) {
    dialogs_.error(QStringLiteral("Export Error"), what_of(e));
    return;
  }
  dialogs_.info(QStringLiteral("Exported"), QStringLiteral("Image saved:\n") + path);
}

// The key bindings and what they ask of the tab.

// Made once, while the tab is built; they stay for the life of the window.
void LabelBuilderTab::_bind_nudge_keys() {
  if (!keys_) keys_ = new DesignerKeys(*this);
}

bool LabelBuilderTab::_lb_is_visible() const {
  return (frame_ && frame_->isVisible()) || (canvas_ && canvas_->isVisible());
}

QWidget* LabelBuilderTab::canvas_widget() const { return canvas_; }

// Answers false while no bindings exist, so a key event arriving during construction counts as not
// handled.
bool LabelBuilderTab::canvas_key(QKeyEvent& e) { return keys_ && keys_->canvas_key(e); }

// The pane operations: the panel does the work.

void LabelBuilderTab::_clear_props() {
  // The pointer is null before the layout makes the panel and after the panel is destroyed, so the
  // pane operations do nothing then.
  if (properties_panel_) properties_panel_->clear();
}

void LabelBuilderTab::_show_no_selection() {
  if (properties_panel_) properties_panel_->show_no_selection();
}

void LabelBuilderTab::_show_properties(const ojson& elem) {
  if (properties_panel_) properties_panel_->show_element(elem);
}

void LabelBuilderTab::_show_multi_select_properties(const std::vector<const ojson*>& elems) {
  if (properties_panel_) properties_panel_->show_several(elems);
}

void LabelBuilderTab::_update_selection_panel() {
  // Two or more selected ids give the shared view, one gives that element's rows, none gives the
  // empty view.
  if (session_._sel_ids.size() > 1) return _show_multi_select_properties(session_.selected());
  if (const ojson* e = session_.primary()) return _show_properties(*e);
  _show_no_selection();
}

void LabelBuilderTab::_refresh_props() { _update_selection_panel(); }

void LabelBuilderTab::_update_props_from_elem(const ojson& elem) {
  // The panel receives a copy, separate from the element held in the session.
  if (properties_panel_) properties_panel_->update_from_elem(ojson(elem));
}

void LabelBuilderTab::show_position_in_panel(const ojson& elem) {
  if (properties_panel_) properties_panel_->show_position(elem);
}

void LabelBuilderTab::show_rotation_in_panel(const ojson& elem) {
  if (properties_panel_) properties_panel_->show_rotation(elem);
}

void LabelBuilderTab::_apply_prop(const std::string& key, const ojson& raw, bool num) {
  // Without a primary element the write is dropped.
  if (session_._sel_id) apply_prop_to(*session_._sel_id, key, raw, num);
}

void LabelBuilderTab::apply_prop_to(const QString& id, const std::string& key, const ojson& raw, bool num) {
  // The history goes along with the write, so no _push_history is needed here. When nothing was
  // written there is nothing to refresh.
  const PropWrite w = apply_property(session_, history_, id, key, raw, num);
  if (!w.written) return;
  // The inline entry lies over the element: the canvas keeps its picture until the edit ends.
  const bool under_entry = id == inline_edit_elem_id();
  // While the entry is open, canvas and pane stay still but the ZPL text follows the revision.
  // Otherwise the canvas redraws and the pane renews just its check line, leaving the row in use
  // alone.
  after_edit({under_entry ? DesignerRefresh::Pane::Keep : DesignerRefresh::Pane::CheckLine,
              DesignerRefresh::Zpl::Revision, !under_entry, id});
}

}  // namespace tavorin
