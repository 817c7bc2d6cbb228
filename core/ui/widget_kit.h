#pragma once
// Drawn buttons, tooltips and collapsible section headers shared by the tabs and dialogs. Colours
// default to tokens of TM read at creation; each widget is placed by its caller.
//
// A command may rebuild the row that holds the button it came from: delete old buttons with
// deleteLater(), never directly from the command.
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/ui/drawn_button_access.h"

class QGridLayout;

namespace tavorin {

// An undecorated tooltip window that stays above the others; the text is always plain text.
class TipWindow : public QLabel {
  Q_OBJECT

 public:
  struct Look {
    QString fg, bg;
    int padx, pady;
    int wrap_px;  // 0: no wrapping
  };
  static Look help_look();  // #333333 on #FFFBE6, 10/6 padding, wrapped at 280 px
  TipWindow(const QString& text, const Look& look);
  // Shows the window 14 px right of and below the given screen position.
  void show_near(const QPoint& global_pos);
};
inline constexpr int TIP_OFFSET_PX = 14;

// A button drawn with rounded corners; hover and press shades of the colour it was made with.
class RoundButton : public QWidget, public DrawnButton {
  Q_OBJECT
 public:
  RoundButton(QWidget* parent, const QString& text, std::function<void()> command, const QString& bg,
              const QString& fg, int font_size, bool bold, int padx, int pady, std::optional<int> width_chars);
  // Draws the button with this fill (the re-theme walk calls it with _bg).
  void _redraw(const QString& fill);
  QString _bg;
  QString fill() const { return fill_; }
  int radius() const { return radius_; }
  QString text() const { return text_; }
  QString accessible_text() const override { return text_; }
  void accessible_press() override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QString text_, fg_, fill_;
  std::function<void()> command_;
  int radius_ = 4;
};

RoundButton* _rnd_btn(QWidget* parent, const QString& text, std::function<void()> command,
                      std::optional<QString> bg = std::nullopt, std::optional<QString> fg = std::nullopt,
                      int font_size = 10, bool bold = true, int padx = 14, int pady = 6,
                      std::optional<int> width = std::nullopt);

// A pill-shaped chip with a fixed active or inactive look; a click runs the command only.
class PillButton : public QWidget, public DrawnButton {
  Q_OBJECT
 public:
  struct Colours {
    QString active_bg, inactive_bg, active_fg, inactive_fg;
  };
  PillButton(QWidget* parent, const QString& text, std::function<void()> command, bool active,
             const Colours& colours, int font_size, bool bold, int padx, int pady);
  // Redraws the pill in its own look.
  void _draw_state();
  bool active() const { return active_; }
  QString fill() const { return fill_; }
  QString text_colour() const { return text_colour_; }
  QString text() const { return text_; }
  QString accessible_text() const override { return text_; }
  void accessible_press() override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  void draw(const QString& fill, const QString& fg);
  QString text_;
  std::function<void()> command_;
  bool active_;
  Colours colours_;
  QString fill_, text_colour_;
};

PillButton* _pill_btn(QWidget* parent, const QString& text, std::function<void()> command, bool active = false,
                      std::optional<QString> active_bg = std::nullopt,
                      std::optional<QString> inactive_bg = std::nullopt,
                      std::optional<QString> active_fg = std::nullopt,
                      std::optional<QString> inactive_fg = std::nullopt, int font_size = 8, bool bold = false,
                      int padx = 10, int pady = 3);

// A round "?" icon in a darker shade of its parent's background; its tip shows while hovered.
class HelpIcon : public QWidget {
  Q_OBJECT

 public:
  HelpIcon(QWidget* parent, const QString& tip, int size);
  QString disc_colour() const;
  TipWindow* tip_window() const { return tip_win_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QString tip_;
  int size_;
  QPointer<TipWindow> tip_win_;
};

HelpIcon* _help_icon(QWidget* parent, const QString& tip, int size = 12);

// A hover tooltip beside the widget's own enter and leave handling.
void _attach_tooltip(QWidget* widget, const QString& text);
// The tooltip window _attach_tooltip shows for this widget right now, if any (for tests).
TipWindow* attached_tooltip_window(QWidget* widget);

// Vertical padding of a section header: one value for both, or top and bottom.
struct PadY {
  int top = 2, bottom = 2;
  PadY(int v = 2) : top(v), bottom(v) {}
  PadY(int t, int b) : top(t), bottom(b) {}
};

using SetStateFn = std::function<void(bool collapse)>;
using WireFn = std::function<SetStateFn(QWidget* content)>;

// A section header at (row, 0) of the grid with its collapsed summary at (row, 1); the content goes
// to (row, 1) too. The open state is kept in setting_key ("1" collapsed).
WireFn _collapsible_label(QGridLayout* grid, const QString& text, int row, const QString& setting_key,
                          PadY pady = PadY(2), std::function<QString()> value_fn = nullptr,
                          const QString& help_text = QString());

// The parent's background as it is now, or TM's bg when it has none that can be read.
QString parent_background(const QWidget* w);

}  // namespace tavorin
