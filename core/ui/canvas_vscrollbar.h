#pragma once
// A drawn vertical scrollbar in the palette's colours whose thumb never gets shorter than a fifth of
// the trough. The scrolled view reports its visible part through set(); the scrollbar moves the view
// through its command.
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractScrollArea;

namespace tavorin {

struct ScrollRequest {
  enum Kind { Scroll, MoveTo } kind = Scroll;
  int count = 0;       // Scroll: steps, negative up
  bool pages = false;  // Scroll: pages, else units
  double fraction = 0; // MoveTo: the new start of the visible part
};
using ScrollCommand = std::function<void(const ScrollRequest&)>;

class CanvasVScrollbar : public QWidget {
 public:
  static constexpr double MIN_FRAC = 0.2;
  explicit CanvasVScrollbar(QWidget* parent, int width = 14);
  void set(double lo, double hi);
  void config(ScrollCommand command) { _cmd = std::move(command); }
  void configure(ScrollCommand command) { config(std::move(command)); }
  void refresh_theme();

  double lo() const { return _lo; }
  double hi() const { return _hi; }
  bool thumb_visible() const { return !(_lo <= 0.0 && _hi >= 1.0); }
  QRect thumb() const;
  QString thumb_colour() const { return hover_ ? _c_active : _c_thumb; }
  QString _c_thumb, _c_trough, _c_active;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  ScrollCommand _cmd;
  double _lo = 0.0, _hi = 1.0;
  std::optional<int> _drag_y;
  double _drag_lo = 0.0;
  bool hover_ = false;
};

// Wires the scrollbar to a scroll area's vertical range in both directions (the forms' use).
void bind_vscrollbar(CanvasVScrollbar* bar, QAbstractScrollArea* view);

}  // namespace tavorin
