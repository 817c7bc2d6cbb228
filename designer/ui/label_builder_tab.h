#pragma once
// The Label Builder tab assembles the designer: the design session (document and selection), the
// undo history beside it, the canvas (view and gestures) and the bars, panes and commands around
// them. Created once by the main window.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/label_builder_link.h"
#include "core/observable_vars.h"
#include "designer/design_history.h"
#include "designer/design_session.h"
#include "designer/doc_import.h"
#include "designer/element_commands.h"
#include "designer/label_design.h"
#include "designer/label_renderer.h"
#include "designer/ui/designer_dialogs.h"
#include "designer/ui/designer_editor.h"

class QComboBox;
class QDoubleSpinBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace tavorin {

class DesignCanvas;
class DesignerKeys;
class PropertiesPanel;
class SizeField;
class Preferences;
class ThemeManager;
namespace test {
struct TabProbe;
}

class LabelBuilderTab : public DesignerEditor {
  Q_OBJECT
 public:
  static const std::vector<std::string>& TEXT_STYLE_KEYS() { return ::tavorin::TEXT_STYLE_KEYS(); }
  // Class-level, like the copied text style: the last copied elements live as long as the process
  // and outlive New, Open and loads.
  static ojson& element_clipboard() { return element_clipboard_; }

  LabelBuilderTab(QWidget* parent_frame, Preferences* prefs, LabelBuilderLoadCb on_load_cb, ThemeManager& theme,
                  QString app_data_dir);
  ~LabelBuilderTab() override;


  // The design with its selection and commands, its undo history and its name.
  DesignSession& session() override { return session_; }
  const DesignSession& session() const { return session_; }
  DesignHistory& history() override { return history_; }
  TextVar* design_name() const { return design_name_; }

  // Where the tab sits, its colours and the boxes it shows (tests replace them).
  QWidget* frame() const override { return frame_; }
  const ThemeManager& theme() const override { return theme_; }
  DesignerDialogs& dialogs() override { return dialogs_; }
  // The outside renderers and time limits of document imports (tests shorten them).
  ImportOptions& import_options() { return import_options_; }

  // Widgets other parts and the tests reach.
  DesignCanvas* canvas() const { return canvas_; }
  QWidget* canvas_widget() const override;
  PropertiesPanel* properties_panel() const;
  QScrollArea* properties_scroll() const { return properties_scroll_; }
  QPlainTextEdit* zpl_box() const { return zpl_box_; }
  QPushButton* orientation_button() const { return orientation_button_; }
  QPushButton* save_to_sticker_button() const { return save_to_sticker_button_; }
  TextVar* resolution_var() const { return resolution_var_; }  // the size bar's resolution box
  QString zoom_label_text() const;                             // what the zoom bar shows, "100%"

  // Font quick-pick lists from the designer preferences.
  QStringList& font_presets() override { return font_presets_; }
  QStringList& barcode_font_presets() override { return barcode_font_presets_; }

  // Inline text editing: the entry over the element while one runs.
  QLineEdit* inline_entry() const;
  QString inline_edit_elem_id() const override;  // empty while no inline edit runs

  // Hand-off link.
  const std::optional<std::int64_t>& editing_sticker_id() const { return editing_sticker_id_; }
  const std::optional<QString>& editing_sticker_name() const { return editing_sticker_name_; }
  // The design no longer updates a sticker (New, Open, a switch of database).
  void forget_sticker_link();

  // Document.
  void _add_element(const std::string& etype);
  void _push_history() override;
  void _from_dict(const ojson& data);
  RenderCache& _render_elem_cache();

  // The canvas: its view, gestures and redraw.
  void _recalc_scale();
  // The one refresh point every edit, selection change, undo, redo, load and size change ends with.
  void after_edit(const DesignerRefresh& what = {}) override;
  void _on_double_click(QMouseEvent* event) override;
  void _on_canvas_enter() override;
  bool canvas_key(QKeyEvent& e) override;

  // Element commands and keys; `run` carries out the one a widget names.
  void run(DesignerCommand command) override;
  void _copy_selected();
  void _paste_elements();
  bool has_copied_elements() const override { return !element_clipboard_.empty(); }
  void _duplicate_selected();
  void _delete_selected();
  void _copy_text_style(const ojson& elem) override;
  void _paste_text_style();
  bool has_text_style() const override { return !text_style_clipboard_.empty(); }

  // Inline editing of a text, Code 128 or QR content on the canvas.
  void _commit_inline_edit() override;
  // After every canvas redraw: the entry back over its element, with the focus.
  void place_inline_editor() override;
  void _nudge_selected(double dx, double dy) override;
  void _undo();
  void _redo();
  // The designer tab's frame or its canvas is on screen.
  bool _lb_is_visible() const override;
  // Undo and redo settle an open inline edit by committing it (its typing is then the step an undo
  // takes back); delete, New and every load drop it.
  enum class InlineEditEnd { Commit, Cancel };
  void finish_inline_edit(InlineEditEnd how = InlineEditEnd::Commit);

  // Alignment and layer order of the selection.
  void _align_to_label(const QString& direction) override;
  void _layer_bring_to_front();
  void _layer_bring_forward();
  void _layer_send_backward();
  void _layer_send_to_back();

  // Properties pane.
  void colour_properties_pane() override;  // the frame around the views, in the colours of the theme now
  void _update_selection_panel();
  void _refresh_props() override;
  // Writes one property of the primary element: `raw` a text, a number or a flag; with `num` its
  // whole part.
  void _apply_prop(const std::string& key, const ojson& raw, bool num) override;
  // During a move and a rotation the rows on screen follow the element without applying anything:
  // the element already holds the value, and the gesture has taken its one undo snapshot.
  void show_position_in_panel(const ojson& elem) override;
  void show_rotation_in_panel(const ojson& elem) override;

  // Label size and orientation.
  void _apply_label_size();
  void _toggle_orientation();

  // Commands of the bottom rows.
  void _cmd_new_label();
  void _cmd_save_tvlbl();
  void _cmd_open_tvlbl();
  void _show_save_confirm(const QString& path);
  void _cmd_print_test_label();
  // Over `parent`, or over the tab's frame; returns at once.
  void open_font_preset_settings(QWidget* parent = nullptr) override;
  // What follows a change of the preset lists: the properties pane's rebuild (tests count it).
  void set_refresh_props_hook(std::function<void()> hook) { refresh_props_hook_ = std::move(hook); }

  // Hand-off.
  bool load_design_json(const QString& json_str, std::optional<std::int64_t> sticker_id = std::nullopt,
                        std::optional<QString> sticker_name = std::nullopt);
  void _cmd_load_to_sticker_mgr();

  // The one answer of the controls whose behaviour is still to come.
  void not_available_yet(const QString& feature);

 private:
  // What only the tab's own parts call: the document, the keys, the inline editor, the pane, the
  // size bar and the bottom rows.
  ojson _to_dict();
  void _bind_nudge_keys();
  void _start_inline_edit(const QString& id);
  void _cancel_inline_edit();
  void _clear_props();
  // The same for a given element: the inline editor's own text goes to the element it edits.
  void apply_prop_to(const QString& id, const std::string& key, const ojson& raw, bool num);
  void _show_no_selection();
  void _show_properties(const ojson& elem);
  void _show_multi_select_properties(const std::vector<const ojson*>& elems);
  void _update_props_from_elem(const ojson& elem);
  void _on_uom_changed();
  void _on_preset_changed();
  void _try_apply_label_size();
  void _on_dpi_cb_changed();
  void _on_start_from_printer();
  void _update_orient_btn();
  void _sync_uom_display();
  std::optional<std::int64_t> _get_dpi() const;
  // Keeps the size bar and the view on the label settings after something else changed them (an
  // undo of a resolution change).
  void follow_label_settings();
  void _copy_zpl();
  void _refresh_save_btn_label();
  QStringList _validate() const;
  void _cmd_save_image();

  void _build_ui();
  QWidget* build_add_bar();
  QWidget* build_size_bar();
  QWidget* build_middle();
  QWidget* build_canvas_pane();
  QWidget* build_zoom_bar();
  QWidget* build_properties_pane();
  QWidget* build_command_row();
  QWidget* build_zpl_row();
  void build_zpl_box(QWidget* parent);
  void _add_image_element();
  // Shows why `adding` more elements do not fit and says true; false when they fit.
  bool refuse_if_full(std::size_t adding, const QString& title = TOO_MANY_ELEMENTS_TITLE);
  // A Photoshop, Illustrator or Word file chosen with the Image button, added as one undo step.
  void import_document_file(const QString& path);
  // After an undo or redo installed its snapshot: gestures ended, then redraw, panel and ZPL.
  void show_restored_state();
  // The end of an inline edit: the canvas's focus and picture, the ZPL text and the check line.
  void after_inline_edit(const QString& id);
  // The pane's content row while its one-element view shows `id`; none otherwise.
  TextVar* pane_content_of(const QString& id) const;
  void install_design(LabelDesign d);
  void show_dpi_choice(std::int64_t dpi);
  void after_label_size_change(bool elements_rescaled);
  void write_zpl();
  void show_in_pane(const DesignerRefresh& what);
  LabelSettings size_bar_shows_;  // the settings the size bar was last written from
  std::uint64_t zpl_shows_revision_ = 0;  // the design's revision the ZPL box was written at

  friend struct test::TabProbe;  // a few tests set a sticker link or their own inline entry

  static inline ojson element_clipboard_ = ojson::array();
  static inline ojson text_style_clipboard_ = ojson::object();

  // Construction arguments.
  QWidget* frame_;
  // The program's preferences (its "Saved" popup switch); none in a designer built on its own, which
  // then reads and writes the switch in the store.
  Preferences* prefs_;
  ThemeManager& theme_;
  DesignerDialogs dialogs_;
  LabelBuilderLoadCb on_load_;
  QString app_data_dir_;

  DesignSession session_;
  DesignHistory history_;
  TextVar* design_name_;
  ImportOptions import_options_;
  QStringList font_presets_, barcode_font_presets_;
  std::function<void()> refresh_props_hook_;

  // The widgets the layout makes.
  DesignCanvas* canvas_ = nullptr;
  DesignerKeys* keys_ = nullptr;  // the canvas and window key bindings
  QPointer<PropertiesPanel> properties_panel_;
  QScrollArea* properties_scroll_ = nullptr;
  QPlainTextEdit* zpl_box_ = nullptr;
  QPushButton* orientation_button_ = nullptr;
  QPushButton* save_to_sticker_button_ = nullptr;

  // The size bar: its values, its widgets, the orientation the button shows.
  TextVar* resolution_var_;
  TextVar* preset_var_;
  TextVar* start_printer_var_;
  TextVar* unit_var_;
  TextVar* width_var_;
  TextVar* height_var_;
  TextVar* custom_dpi_var_;
  SizeField* width_field_ = nullptr;
  SizeField* height_field_ = nullptr;
  QLineEdit* custom_dpi_entry_ = nullptr;
  QLabel* unit_label_ = nullptr;
  QComboBox* start_printer_box_ = nullptr;
  QString orientation_ = QStringLiteral("portrait");
  TextVar* zoom_label_var_ = nullptr;

  // Inline editing: the entry over the element, the element's id and its content at the start.
  QPointer<QLineEdit> inline_entry_;
  QString inline_edit_id_;
  std::optional<QString> inline_edit_original_;

  // The sticker the design updates.
  std::optional<std::int64_t> editing_sticker_id_;
  std::optional<QString> editing_sticker_name_;
};

}  // namespace tavorin
