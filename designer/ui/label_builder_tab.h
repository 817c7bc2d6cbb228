#pragma once
// The Label Builder tab: owns the design being edited, the selection, the gesture in progress, the
// view transform, the undo history and every widget of the tab. Created once by the main window.
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/label_builder_link.h"
#include "core/observable_vars.h"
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
class QResizeEvent;
class QScrollArea;
class QWheelEvent;
class QWidget;

namespace tavorin {

class DesignCanvas;
class StickerApp;
class ThemeManager;

class LabelBuilderTab : public QObject {
  Q_OBJECT
 public:
  // Class-level state: lives as long as the process and outlives New, Open and loads.
  static inline ojson _lb_elem_clipboard = ojson::array();
  static inline ojson _lb_text_style = ojson::object();
  static const std::vector<std::string>& _TEXT_STYLE_KEYS() { return ::tavorin::_TEXT_STYLE_KEYS(); }
  static inline const QString _CLIPBOARD_TAG = QStringLiteral("__lb_elements__");

  LabelBuilderTab(QWidget* parent_frame, StickerApp* app, LabelBuilderLoadCb on_load_cb, ThemeManager& theme,
                  QString app_data_dir);
  ~LabelBuilderTab() override;

  // Construction arguments.
  QWidget* frame;
  StickerApp* app;  // kept, never used: the designer answers only through the callback
  LabelBuilderLoadCb _on_load_cb;
  ThemeManager& TM;
  QString _app_data_dir;
  DesignerDialogs dialogs;

  // Document: the model's design, with the tab's names for its parts.
  LabelDesign doc;
  std::int64_t& _label_w = doc.settings.width_dots;
  std::int64_t& _label_h = doc.settings.height_dots;
  std::int64_t& _label_dpi = doc.settings.dpi;
  ojson& elements = doc.elements;
  QString _orientation = QStringLiteral("portrait");
  TextVar* design_name;

  // Selection: whenever _sel_ids is not empty, _sel_id is one of its members.
  std::optional<QString> _sel_id;
  QSet<QString> _sel_ids;

  // Gestures, each an empty object while not under way.
  ojson _drag = ojson::object(), _resize = ojson::object(), _rotating = ojson::object(),
        _multi_resize = ojson::object(), _rubber_band = ojson::object(), _pan_drag = ojson::object();
  std::optional<int> _drag_redraw_id;
  std::pair<std::vector<double>, std::vector<double>> _drag_snap_guides;

  // History.
  struct Snapshot {
    ojson elements;
    std::optional<QString> sel_id;
    QSet<QString> sel_ids;
  };
  std::vector<Snapshot> _history, _redo_stack;
  int _HISTORY_MAX = 50;
  ojson _last_prop_push;  // null: none

  // View: pixels per dot, label origin before panning, pan in pixels.
  double _scale = 1.0, _fit_scale = 1.0, _zoom_level = 1.0;
  int _cx_off = 10, _cy_off = 10, _pan_x = 0, _pan_y = 0;
  TextVar* _zoom_label_var = nullptr;

  // Label size controls.
  TextVar* _preset_var;
  TextVar* _printer_from_var;
  TextVar* _uom_var;
  TextVar* _width_var;
  TextVar* _height_var;
  TextVar* _dpi_cb_var;
  TextVar* _custom_dpi_var;
  QDoubleSpinBox* _width_spin = nullptr;
  QDoubleSpinBox* _height_spin = nullptr;
  QLineEdit* _custom_dpi_entry = nullptr;

  // Properties panel.
  std::map<QString, QPointer<QWidget>> _prop_widgets;
  QWidget* _prop_inner_frame = nullptr;
  TextVar* _prop_content_var = nullptr;

  // Rendering.
  QPixmap _preview_photo;  // null: none
  RenderCache _render_elem_cache;
  std::map<QString, std::pair<std::int64_t, std::int64_t>> _text_auto_size;

  // Font quick-pick lists from the designer preferences.
  QStringList _font_presets, _bc_font_presets;

  // Inline text editing.
  QPointer<QWidget> _inline_edit_entry;
  std::optional<QString> _inline_edit_id;
  ojson _inline_edit_elem, _inline_edit_orig;

  // Hand-off link.
  std::optional<std::int64_t> _editing_sticker_id;
  std::optional<QString> _editing_sticker_name;
  QPushButton* _save_to_sticker_btn = nullptr;

  // Widgets other parts reach.
  DesignCanvas* _canvas = nullptr;
  QScrollArea* _prop_cv = nullptr;
  QPlainTextEdit* _zpl_text = nullptr;
  QPushButton* _orient_btn = nullptr;
  QLabel* _uom_label = nullptr;
  QComboBox* _printer_from_cb = nullptr;

  // Document.
  void _add_element(const std::string& etype);
  void _push_history();
  ojson _to_dict();
  void _from_dict(const ojson& data);

  // View.
  void _recalc_scale();
  QPoint _d2p(double dx, double dy) const;
  void _on_canvas_resize(QResizeEvent* event);
  void _do_zoom(double factor, std::optional<QPointF> pivot_px = std::nullopt);
  void _zoom_fit_label();
  void _zoom_fit_all();
  void _on_mousewheel(QWheelEvent* event);
  void _on_pan_start(QMouseEvent* event);
  void _on_pan_drag(QMouseEvent* event);
  void _on_pan_end(QMouseEvent* event);
  void _redraw();

  // Gestures, keys and element commands.
  void _on_press(QMouseEvent* event);
  void _on_drag(QMouseEvent* event);
  void _on_release(QMouseEvent* event);
  void _on_double_click(QMouseEvent* event);
  void _on_right_click(QMouseEvent* event);
  void _delete_selected();
  void _bind_nudge_keys();
  void _on_canvas_enter();

  // Properties pane.
  void _clear_props();
  void _show_no_selection();
  void _show_properties(const ojson& elem);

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

  // Commands of the bottom rows.
  void _cmd_new_label();
  void _cmd_save_tvlbl();
  void _cmd_open_tvlbl();
  void _cmd_print_test_label();
  void _refresh_zpl();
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
  void install_design(LabelDesign d);
};

}  // namespace tavorin
