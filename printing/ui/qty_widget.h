#pragma once
// The quantity widget of the sticker and kit forms: the big quantity entry with its Print Now button,
// the preset row that fits its font to the form's width, the bonus button and the reset button; and
// the drawn button and value popover they are made of.
#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/observable_vars.h"
#include "core/ui/drawn_button_access.h"
#include "core/ui/sticker_app.h"
#include "printing/qty_presets.h"

class QLabel;
class QLineEdit;

namespace tavorin {

// A drawn button with rounded corners. The command runs on button-down.
class CanvasButton : public QWidget, public DrawnButton {
  Q_OBJECT
 public:
  struct Look {
    QString bg_normal, bg_hover, bg_press, fg = QStringLiteral("#FFFFFF");
    QFont font;
    int padx = 11, pady = 6, radius = 8;
  };
  CanvasButton(QWidget* parent, const QString& text, std::function<void()> command,
               std::function<void(QMouseEvent*)> right_command, const Look& look);
  // Redraws with this fill and, when given, a new text (the size stays).
  void _redraw(const QString& fill, const QString& text = QString());
  void set_colours(const QString& normal, const QString& hover);
  QString _bg_normal;
  QString _cur_text;
  QString fill() const { return fill_; }
  QString accessible_text() const override { return _cur_text; }
  void accessible_press() override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  std::function<void()> command_;
  std::function<void(QMouseEvent*)> right_command_;
  Look look_;
  QString fill_;
};

CanvasButton* _make_canvas_btn(QWidget* parent, const QString& text, std::function<void()> command,
                               std::function<void(QMouseEvent*)> right_command = {});
// The add-sticker-to-kit dialog's preset look.
CanvasButton* _make_preset_btn(QWidget* parent, const QString& text, std::function<void()> command,
                               std::function<void(QMouseEvent*)> right_command = {});

// `_ask_btn_value`: the modal popover; callback gets a whole number from 1 to 100.
using AskValueFn = std::function<void(const QString& title, int current, std::function<void(int)> callback)>;
void _ask_btn_value(QWidget* owner, const QString& title, int current, const std::function<void(int)>& callback);

// One drawn bonus button as the preset rows register it.
struct BonusButtonEntry {
  QPointer<QWidget> frame, button, caption;
  QPointer<NumberVar> qty;
  QPointer<SwitchVar> on;
};

struct QtyWidgetArgs {
  TextVar* entry_var = nullptr;
  std::function<void(std::int64_t)> on_print;  // empty: no Print Now, presets only set the entry
  // Print Now with a typed number too large to read: the form's "Invalid Quantity" warning (empty: nothing).
  std::function<void(const QString& title, const QString& text)> warn;
  NumberVar* bonus_qty_var = nullptr;
  SwitchVar* bonus_on_var = nullptr;
  std::function<QtyPresets()> presets_getter;
  std::function<void(int index, std::int64_t value)> on_preset_change;
  std::function<void()> on_reset;  // empty: no reset button
  std::function<void(std::function<void()> render)> on_render_ready;
  SwitchVar* show_bonus_btn = nullptr;                 // hides the bonus button while off
  std::vector<BonusButtonEntry>* bonus_registry = nullptr;  // the form's bonus buttons
  AskValueFn ask_value;                                // defaults to the popover over the widget's window
};

class QtyWidget : public QFrame {
  Q_OBJECT
 public:
  static constexpr int FIRST_RENDER_MS = 60;
  static constexpr int RESIZE_RENDER_MS = 80;
  static constexpr int MIN_RENDER_WIDTH = 20;

  QtyWidget(QWidget* parent, QtyWidgetArgs args);
  QLineEdit* entry() const { return entry_; }
  QWidget* preset_row() const { return row_; }
  // Renders the preset row now at the size that fits its width.
  void render();
  void render_at(int font_size);
  int font_size() const { return font_size_; }
  std::vector<CanvasButton*> preset_buttons() const;
  CanvasButton* bonus_button() const { return bonus_btn_; }
  QWidget* reset_button() const { return reset_btn_; }
  void print_now();
  // Redraws this widget's own bonus button (when no registry is shared).
  void refresh_bonus();
  // After a change of mode or palette.
  void restyle();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void restyle_entry();
  QtyPresets shown_presets() const;
  void press_preset(std::int64_t value);
  void change_preset(int index, CanvasButton* button);
  QtyWidgetArgs args_;
  QLineEdit* entry_ = nullptr;
  QWidget* row_ = nullptr;
  QWidget* strip_ = nullptr;  // the rendered buttons, at their natural size, on the row
  std::vector<QPointer<QWidget>> rendered_;
  std::vector<QPointer<CanvasButton>> buttons_;
  QPointer<CanvasButton> bonus_btn_;
  QPointer<QLabel> bonus_caption_;
  QPointer<QWidget> reset_btn_;
  QTimer render_timer_;
  int font_size_ = 0;
  int rendered_width_ = -1;  // the row's width at the last render; a resize to it needs none
};

// `build_qty_widget`: the widget at (row, col) of parent's grid; returns the quantity entry.
QLineEdit* build_qty_widget(QWidget* parent, int row, int col, int colspan, QtyWidgetArgs args,
                            QtyWidget** widget_out = nullptr);

// `_update_bonus_btn`: redraws every registered, still existing bonus button of qty_var.
void _update_bonus_btn(std::vector<BonusButtonEntry>& registry, NumberVar* qty_var);
// Show Bonus Button: every registered, still existing bonus frame goes back as the last widget of its row
// (on) or out of its row (off); entries whose button is gone are dropped.
void show_bonus_buttons(std::vector<BonusButtonEntry>& registry, bool on);

}  // namespace tavorin
