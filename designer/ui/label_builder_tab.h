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

// What the one refresh point does after an edit or a change of selection. The canvas draws the
// design again; the ZPL box follows the design's revision; the pane shows what is asked.
struct DesignerRefresh {
  enum class Zpl {
    Revision,  // written again when the design changed since the box was written
    Later,     // left as it is (a gesture step, a selection change)
    Hold,      // the box keeps the old text and counts as current (a layer move keeps the old field order)
    Rewrite,   // written again whatever changed (the Refresh button)
  };
  enum class Pane { Keep, Selection, NoSelection, Primary, PrimaryNumbers, PrimaryPosition, CheckLine };
  DesignerRefresh(Pane p = Pane::Keep, Zpl z = Zpl::Revision, bool redraw = true, QString check = {})
      : pane(p), zpl(z), canvas(redraw), check_line_of(std::move(check)) {}
  Pane pane;
  Zpl zpl;
  bool canvas;            // false while the inline entry lies over the edited element, or nothing moved
  QString check_line_of;  // CheckLine: the element whose check line shows again, when the pane shows it
};

class LabelBuilderTab : public QObject {
  Q_OBJECT
 public:
  // Class-level state: lives as long as the process and outlives New, Open and loads.
  static inline ojson _lb_elem_clipboard = ojson::array();
  static inline ojson _lb_text_style = ojson::object();
  static const std::vector<std::string>& TEXT_STYLE_KEYS() { return ::tavorin::TEXT_STYLE_KEYS(); }

  LabelBuilderTab(QWidget* parent_frame, Preferences* prefs, LabelBuilderLoadCb on_load_cb, ThemeManager& theme,
                  QString app_data_dir);
  ~LabelBuilderTab() override;

  // Construction arguments.
  QWidget* frame;
  // The program's preferences (its "Saved" popup switch); none in a designer built on its own, which
  // then reads and writes the switch in the store.
  Preferences* prefs;
  ThemeManager& TM;
  DesignerDialogs dialogs;

  // The design with its selection and commands, and its undo history.
  DesignSession session;
  DesignHistory history;
  TextVar* design_name;

  QString zoom_label_text() const;  // what the zoom bar shows, "100%"

  // The resolution box of the size bar (the benches choose one).
  TextVar* _dpi_cb_var;

  // Properties panel: its widget is the frame inside the pane's scroll area.
  std::map<QString, QPointer<QWidget>> _prop_widgets;
  QPointer<PropertiesPanel> _prop_inner_frame;
  QPointer<TextVar> _prop_content_var;  // owned by the one-element view on screen

  // Font quick-pick lists from the designer preferences.
  QStringList _font_presets, _bc_font_presets;

  // Inline text editing: the entry over the element, the element's id and its content at the start.
  QPointer<QLineEdit> _inline_edit_entry;
  QString _inline_edit_elem;
  QString inline_edit_elem_id() const;  // empty while no inline edit runs

  // The outside renderers and time limits of document imports (tests shorten them).
  ImportOptions import_options;

  // Hand-off link.
  std::optional<std::int64_t> _editing_sticker_id;
  const std::optional<QString>& editing_sticker_name() const { return _editing_sticker_name; }
  // The design no longer updates a sticker (New, Open, a switch of database).
  void forget_sticker_link();
  QPushButton* _save_to_sticker_btn = nullptr;

  // Widgets other parts reach.
  DesignCanvas* _canvas = nullptr;
  QScrollArea* _prop_cv = nullptr;
  QPlainTextEdit* _zpl_text = nullptr;
  QPushButton* _orient_btn = nullptr;

  // Document.
  void _add_element(const std::string& etype);
  void _push_history();
  ojson _to_dict();
  void _from_dict(const ojson& data);
  RenderCache& _render_elem_cache();

  // The canvas: its view, gestures and redraw.
  void _recalc_scale();
  // The one refresh point every edit, selection change, undo, redo, load and size change ends with.
  void after_edit(const DesignerRefresh& what = {});
  void _on_double_click(QMouseEvent* event);
  void _on_canvas_enter();

  // Element commands and keys.
  void _copy_selected();
  void _paste_elements();
  void _duplicate_selected();
  void _delete_selected();
  void _copy_text_style(const ojson& elem);
  void _paste_text_style();
  void _bind_nudge_keys();

  // Inline editing of a text, Code 128 or QR content on the canvas.
  void _start_inline_edit(const QString& id);
  void _commit_inline_edit();
  void _cancel_inline_edit();
  // After every canvas redraw: the entry back over its element, with the focus.
  void place_inline_editor();
  void _nudge_selected(double dx, double dy);
  void _undo();
  void _redo();
  // The designer tab's frame or its canvas is on screen.
  bool _lb_is_visible() const;
  DesignerKeys* keys = nullptr;  // the canvas and window key bindings
  // Undo and redo settle an open inline edit by committing it (its typing is then the step an undo
  // takes back); delete, New and every load drop it.
  enum class InlineEditEnd { Commit, Cancel };
  void finish_inline_edit(InlineEditEnd how = InlineEditEnd::Commit);

  // Alignment and layer order of the selection.
  void _align_to_label(const QString& direction);
  void _layer_bring_to_front();
  void _layer_bring_forward();
  void _layer_send_backward();
  void _layer_send_to_back();

  // Properties pane.
  void colour_properties_pane();  // the frame around the views, in the colours of TM now
  void _clear_props();
  void _update_selection_panel();
  void _refresh_props();
  // Writes one property of the primary element: `raw` a text, a number or a flag; with `num` its
  // whole part.
  void _apply_prop(const std::string& key, const ojson& raw, bool num);
  // The same for a given element: the inline editor's own text goes to the element it edits.
  void apply_prop_to(const QString& id, const std::string& key, const ojson& raw, bool num);
  void _show_no_selection();
  void _show_properties(const ojson& elem);
  void _show_multi_select_properties(const std::vector<const ojson*>& elems);
  void _update_props_from_elem(const ojson& elem);
  // During a move and a rotation the rows on screen follow the element without applying anything:
  // the element already holds the value, and the gesture has taken its one undo snapshot.
  void show_position_in_panel(const ojson& elem);
  void show_rotation_in_panel(const ojson& elem);

  // Label size, units and resolution.
  void _on_uom_changed();
  void _on_preset_changed();
  void _apply_label_size();
  void _try_apply_label_size();
  void _toggle_orientation();
  void _on_dpi_cb_changed();
  void _on_start_from_printer();
  void _update_orient_btn();
  void _sync_uom_display();
  std::optional<std::int64_t> _get_dpi() const;
  // Keeps the size bar and the view on the label settings after something else changed them (an
  // undo of a resolution change).
  void follow_label_settings();

  // Commands of the bottom rows.
  void _cmd_new_label();
  void _cmd_save_tvlbl();
  void _cmd_open_tvlbl();
  void _show_save_confirm(const QString& path);
  void _cmd_print_test_label();
  void _copy_zpl();
  // Over `parent`, or over the tab's frame; returns at once.
  void open_font_preset_settings(QWidget* parent = nullptr);
  // The properties pane's rebuild after the preset lists changed; the panel fills it in.
  std::function<void()> refresh_props_hook;

  // Hand-off.
  bool load_design_json(const QString& json_str, std::optional<std::int64_t> sticker_id = std::nullopt,
                        std::optional<QString> sticker_name = std::nullopt);
  void _refresh_save_btn_label();
  QStringList _validate() const;
  void _cmd_load_to_sticker_mgr();
  void _cmd_save_image();

  // The one answer of the controls whose behaviour is still to come.
  void not_available_yet(const QString& feature);

 private:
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
  void install_design(LabelDesign d);
  void show_dpi_choice(std::int64_t dpi);
  void after_label_size_change(bool elements_rescaled);
  void write_zpl();
  void show_in_pane(const DesignerRefresh& what);
  LabelSettings size_bar_shows_;  // the settings the size bar was last written from
  std::uint64_t zpl_shows_revision_ = 0;  // the design's revision the ZPL box was written at

  // What only the tab itself reads: its construction arguments, the size bar's values and widgets,
  // the orientation the button shows, an inline edit's content at its start.
  LabelBuilderLoadCb _on_load_cb;
  QString _app_data_dir;
  QString _orientation = QStringLiteral("portrait");
  TextVar* _preset_var;
  TextVar* _printer_from_var;
  TextVar* _uom_var;
  TextVar* _width_var;
  TextVar* _height_var;
  TextVar* _custom_dpi_var;
  SizeField* _width_spin = nullptr;
  SizeField* _height_spin = nullptr;
  QLineEdit* _custom_dpi_entry = nullptr;
  QLabel* _uom_label = nullptr;
  QComboBox* _printer_from_cb = nullptr;
  std::optional<QString> _inline_edit_orig;
  std::optional<QString> _editing_sticker_name;
  TextVar* _zoom_label_var = nullptr;
};

}  // namespace tavorin
