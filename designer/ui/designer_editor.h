#pragma once
// What the designer's widgets ask of the editor that owns them: the canvas, the properties panel and
// the key bindings see the design, the refresh point and the commands through this, never the
// tab's own widgets and fields. A QObject so a widget that outlives the editor while the window is
// taken down can hold it in a QPointer.
#include <QObject>
#include <QString>
#include <QStringList>
#include <string>

#include "designer/key_bindings.h"
#include "designer/label_design.h"

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace tavorin {

class DesignHistory;
class DesignSession;
struct DesignerDialogs;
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

class DesignerEditor : public QObject {
 public:
  using QObject::QObject;

  // The design with its selection, its undo history, and the one refresh point every edit ends with.
  virtual DesignSession& session() = 0;
  virtual DesignHistory& history() = 0;
  virtual void _push_history() = 0;
  virtual void after_edit(const DesignerRefresh& what = {}) = 0;

  // Where the widgets sit and how they look; the editor's dialogs.
  virtual QWidget* frame() const = 0;
  virtual const ThemeManager& theme() const = 0;
  virtual DesignerDialogs& dialogs() = 0;

  // The canvas: the inline edit over an element, the events the editor answers, the pane's live
  // rows during a move or a turn.
  virtual QString inline_edit_elem_id() const = 0;
  virtual void _commit_inline_edit() = 0;
  virtual void place_inline_editor() = 0;
  virtual void _on_double_click(QMouseEvent* event) = 0;
  virtual void _on_canvas_enter() = 0;
  virtual bool canvas_key(QKeyEvent& e) = 0;  // true when the binding stops the key on the canvas
  virtual void show_position_in_panel(const ojson& elem) = 0;
  virtual void show_rotation_in_panel(const ojson& elem) = 0;

  // Element commands, from the canvas's menu, the keys and the panel's buttons: the ones without an
  // argument by name, then those that take one.
  virtual void run(DesignerCommand command) = 0;
  virtual void _nudge_selected(double dx, double dy) = 0;
  virtual void _align_to_label(const QString& direction) = 0;
  virtual void _copy_text_style(const ojson& elem) = 0;
  virtual bool has_copied_elements() const = 0;
  virtual bool has_text_style() const = 0;

  // The properties panel: one property of the primary element written, the pane rebuilt, its frame
  // coloured, the font quick-pick lists and their settings.
  virtual void _apply_prop(const std::string& key, const ojson& raw, bool num) = 0;
  virtual void _refresh_props() = 0;
  virtual void colour_properties_pane() = 0;
  virtual QStringList& font_presets() = 0;
  virtual QStringList& barcode_font_presets() = 0;
  virtual void open_font_preset_settings(QWidget* parent = nullptr) = 0;

  // The keys: whether the designer is on screen, and which widget is its canvas.
  virtual bool _lb_is_visible() const = 0;
  virtual QWidget* canvas_widget() const = 0;
};

}  // namespace tavorin
