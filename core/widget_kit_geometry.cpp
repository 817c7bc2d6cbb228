/*
 * Computes sizes, positions and colours for the drawn widgets from plain values. The functions
 * keep no state between calls, so they can be used in any order, and the widgets apply the
 * results. Degenerate input gets a defined answer, such as a height of 1 for no children or an
 * unreadable colour returned as it came.
 */
#include "core/widget_kit_geometry.h"

#include <QColor>
#include <algorithm>
#include <cmath>

#include "core/theme_manager.h"

namespace tavorin {

namespace {
// With factor 0.85 a channel of 51 gives 43.35 and so 43; with 1.15 a channel of 240 passes the
// top and stays at 255.
int shaded_channel(int c, double factor) { return std::clamp(int(c * factor), 0, 255); }
QString hex_text(int r, int g, int b) { return QColor(r, g, b).name(QColor::HexRgb).toLower(); }
}  // namespace

std::optional<QString> shade_colour(const QString& colour, double factor) {
  if (!is_hex_colour(colour)) return std::nullopt;
  const QColor c(colour);
  return hex_text(shaded_channel(c.red(), factor), shaded_channel(c.green(), factor),
                  shaded_channel(c.blue(), factor));
}

QString _shade(const QString& colour, double factor) { return shade_colour(colour, factor).value_or(colour); }

WrapLayoutResult wrap_positions(const std::vector<QSize>& sizes, int width, int h_gap, int v_gap) {
  WrapLayoutResult out;
  int x = 0, y = 0, row_h = 0;
  for (const QSize& s : sizes) {
    // The x > 0 test keeps a child wider than the frame on the row it starts, with no empty row
    // above it. At width 100 with gaps of 4, three 40 by 20 children land at (0,0), (44,0) and
    // (0,24), since 88 + 40 exceeds 100; the height is 48.
    if (x > 0 && x + s.width() > width) {
      x = 0;
      y += row_h + v_gap;
      row_h = 0;
    }
    out.positions.emplace_back(x, y);
    x += s.width() + h_gap;
    row_h = std::max(row_h, s.height());
  }
  // The height includes one gap below the last row.
  out.height = row_h > 0 ? y + row_h + v_gap : 1;
  return out;
}

ThumbRect thumb_rect(double lo, double hi, int w, int h) {
  if (h <= 1) return {2, 0, w - 2, 20};
  const double span = hi - lo;
  // The thumb never gets shorter than a fifth of the track, so its position is scaled to the
  // travel left over, which lets it reach the end exactly. For 0.5 to 0.6 on a 100 px track it is
  // 20 high, and 0.5 / 0.9 of the 80 px travel puts it at 44.
  const int th = int(std::max(SCROLL_MIN_FRAC, span) * h);
  int y0 = 0;
  if (span < 1.0) {
    const double max_lo = 1.0 - span;
    const int travel = h - th;
    y0 = max_lo > 0 ? int(lo / max_lo * travel) : 0;
  }
  return {2, y0 + 1, w - 2, y0 + th - 1};
}

std::optional<double> thumb_drag_fraction(double lo, double hi, int h, int drag_y, double drag_lo, int y) {
  const double span = hi - lo;
  const int travel = h - int(std::max(SCROLL_MIN_FRAC, span) * h);
  if (travel <= 0) return std::nullopt;
  const double max_lo = 1.0 - span;
  // Reverses the thumb_rect scaling, measured from where the drag began so that rounding does not
  // build up: with a travel of 80 and max_lo of 0.9, moving 8 px shifts the view by 0.09.
  const double f = drag_lo + double(y - drag_y) / travel * max_lo;
  return std::clamp(f, 0.0, std::max(0.0, max_lo));
}

QString active_thumb_colour(const QString& thumb) {
  if (!is_hex_colour(thumb)) return thumb;
  const QColor c(thumb);
  return hex_text(std::max(0, c.red() - 25), std::max(0, c.green() - 25), std::max(0, c.blue() - 25));
}

QSize rnd_btn_size(int text_width, int line_spacing, int padx, int pady) {
  return {text_width + 2 * padx, line_spacing + 2 * pady};
}

int rnd_btn_radius(int height) { return std::max(RND_MIN_RADIUS, int(RND_RADIUS_FRAC * height)); }

int pill_btn_radius(int height) { return height / 2; }

QString collapsible_summary(const QString& value) {
  const QString v = value.trimmed();
  // The length is judged after trimming; exactly 50 characters stay whole, and a longer text
  // becomes 50 plus the ellipsis.
  if (v.size() <= SUMMARY_MAX_CHARS) return v;
  return v.left(SUMMARY_MAX_CHARS) + QStringLiteral("\u2026");
}

bool collapsible_should_toggle(bool collapsed, bool collapse, bool has_value) {
  // A request to collapse a section with a value toggles it only if it is collapsed now, which
  // opens it.
  if (collapse && has_value) return collapsed;  // expand it instead, or leave it open
  return collapsed != collapse;
}

}  // namespace tavorin
