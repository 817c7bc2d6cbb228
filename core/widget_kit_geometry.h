#pragma once
// The measuring and colour rules of the drawn widgets, kept apart from the widgets so they can be
// checked without a window.
#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

namespace tavorin {

inline constexpr double HOVER_SHADE = 1.15;
inline constexpr double PRESS_SHADE = 0.85;
inline constexpr double HELP_DISC_SHADE = 0.85;

// Each channel times factor, fraction dropped, kept within 0..255; "#rrggbb" in lower case.
// Nothing when the colour is not "#" and six hex digits.
std::optional<QString> shade_colour(const QString& colour, double factor);
// As shade_colour, but an unreadable colour comes back unchanged.
QString _shade(const QString& colour, double factor);

// Flowing children into rows: positions in child order and the frame's height.
struct WrapLayoutResult {
  std::vector<QPoint> positions;
  int height = 1;
};
WrapLayoutResult wrap_positions(const std::vector<QSize>& sizes, int width, int h_gap, int v_gap);

// The scrollbar thumb as (x0, y0, x1, y1) for the visible part lo..hi of the content.
inline constexpr double SCROLL_MIN_FRAC = 0.2;
struct ThumbRect {
  int x0, y0, x1, y1;
  bool operator==(const ThumbRect&) const = default;
};
ThumbRect thumb_rect(double lo, double hi, int w, int h);
// The view's new start fraction for a thumb drag; nothing when the thumb cannot travel.
std::optional<double> thumb_drag_fraction(double lo, double hi, int h, int drag_y, double drag_lo, int y);
// The thumb colour under the pointer: 25 less in each channel, floored at 0.
QString active_thumb_colour(const QString& thumb);

// Rounded button: text width (at least min_chars digit widths) plus padding; radius max(4, 0.28 h).
inline constexpr int RND_MIN_RADIUS = 4;
inline constexpr double RND_RADIUS_FRAC = 0.28;
QSize rnd_btn_size(int text_width, int line_spacing, int padx, int pady);
int rnd_btn_radius(int height);
// Pill button: the same size rule, radius half the height.
int pill_btn_radius(int height);

// The summary of a collapsed section: trimmed, cut to 50 characters and an ellipsis.
inline constexpr int SUMMARY_MAX_CHARS = 50;
QString collapsible_summary(const QString& value);
// Whether _set_state(collapse) must toggle a section that is now collapsed (or not) and whose value
// is empty (or not): a section with a value is never collapsed from code.
bool collapsible_should_toggle(bool collapsed, bool collapse, bool has_value);

}  // namespace tavorin
