/*
 * Finds where a dragged element should land and which guide lines to show. _apply_snap turns the
 * session's elements into boxes in dots and the pixel threshold into dots, then snap_position
 * matches the two axes independently through snap_axis. Text boxes also carry a baseline, whose
 * font measurement sits in a cache that prepare_snap_targets can fill beforehand.
 */
#include "designer/snapping.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <algorithm>
#include <cmath>

#include "designer/editor_constants.h"
#include "designer/element_values.h"
#include "designer/units.h"

namespace tavorin {

namespace {

struct Axis {
  double snapped;
  std::optional<double> guide;
};

// Each offset is a point of the moving box measured from its corner `raw`. With raw 97, offsets 0,
// 50 and 100, target 200 and threshold 5, the far edge at 197 is 3 away, so the corner snaps to
// 100 and the guide stands at 200.
Axis snap_axis(double raw, const std::vector<double>& offsets, const std::vector<double>& targets, double threshold) {
  double best = INFINITY, best_target = 0, best_offset = 0;
  for (double off : offsets)
    for (double t : targets) {
      const double d = std::fabs(raw + off - t);
      // The strict comparison lets the earlier pair win a tie, so the order of both lists sets the
      // priority.
      if (d < best) best = d, best_target = t, best_offset = off;
    }
  if (best <= threshold) return {best_target - best_offset, best_target};
  return {raw, std::nullopt};
}

// The clamp bounds huge and infinite values before they become an integer.
std::int64_t whole_dots(double v) { return whole(std::clamp(v, -MAX_WHOLE_MAGNITUDE, MAX_WHOLE_MAGNITUDE)); }

constexpr int MIN_ASCENT_PT = 7;
constexpr double FALLBACK_ASCENT = 0.8;
// Metrics scale with the size; past this the font is measured here and the ascent scaled up, so a
// deep zoom never loads a giant font.
constexpr int MAX_MEASURED_PT = 400;
constexpr int ASCENT_CACHE_LIMIT = 512;

// The ascent in screen pixels of a family at a point size, measured once per pair.
std::optional<double> family_ascent_px(const QString& family, std::int64_t pt) {
  // Qt's font classes need a QGuiApplication; without one the caller falls back to a fixed ratio.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
  static QHash<QPair<QString, int>, double> cache;
  const int measured_pt = int(std::min<std::int64_t>(pt, MAX_MEASURED_PT));
  const auto key = qMakePair(family, measured_pt);
  auto it = cache.constFind(key);
  if (it == cache.constEnd()) {
    if (cache.size() > ASCENT_CACHE_LIMIT) cache.clear();
    QFont f(family);
    f.setPointSize(measured_pt);
    it = cache.insert(key, QFontMetricsF(f).ascent());
  }
  // At 800 points the font is measured at 400 and its ascent doubled.
  return *it * double(pt) / double(measured_pt);
}

}  // namespace

SnapResult snap_position(double raw_x, double raw_y, const SnapBox& m, const std::vector<SnapBox>& others,
                         double W, double H, double threshold) {
  std::vector<double> vx = {0, W / 2, W}, hy = {0, H / 2, H};
  for (const SnapBox& o : others) {
    vx.insert(vx.end(), {o.x, o.x + o.w / 2, o.x + o.w});
    hy.insert(hy.end(), {o.y, o.y + o.h / 2, o.y + o.h});
    if (o.baseline) hy.push_back(o.y + *o.baseline);
  }
  std::vector<double> y_offsets = {0, m.h / 2, m.h};
  if (m.baseline) y_offsets.push_back(*m.baseline);
  const Axis ax = snap_axis(raw_x, {0, m.w / 2, m.w}, vx, threshold);
  const Axis ay = snap_axis(raw_y, y_offsets, hy, threshold);
  SnapResult r{whole_dots(ax.snapped), whole_dots(ay.snapped), {}, {}};
  if (ax.guide) r.v_guides.push_back(*ax.guide);
  if (ay.guide) r.h_guides.push_back(*ay.guide);
  return r;
}

double _text_ascent_dots(const ojson& e, double scale) {
  if (elem_type(e) != "text") return 0.0;
  const double fs = geometry_num(e, "font_size", 40);
  // Keeps the division below away from zero; the point size has its own minimum.
  const double s = std::max(0.001, scale);
  const std::int64_t pt = std::max<std::int64_t>(MIN_ASCENT_PT, whole_dots(fs * scale));
  QString family = QStringLiteral("Oswald");
  if (auto it = e.find("font"); it != e.end() && it->is_string()) family = QString::fromStdString(it->get<std::string>());
  if (std::optional<double> px = family_ascent_px(family, pt)) return *px / s;
  return FALLBACK_ASCENT * fs;
}

void prepare_snap_targets(const DesignSession& s, double scale) {
  // The results are dropped: the call matters for filling the cache, which helps only if the move
  // uses the same scale.
  for (const ojson& e : s.elements) _text_ascent_dots(e, scale);
}

SnapResult _apply_snap(const DesignSession& s, const ojson& moving, double raw_x, double raw_y, double scale) {
  auto box_of = [&](const ojson& e) {
    const SizeDots sz = s._elem_size_dots(e);
    SnapBox b{geometry_num(e, "x", 0), geometry_num(e, "y", 0), sz.w, sz.h, std::nullopt};
    if (elem_type(e) == "text") b.baseline = _text_ascent_dots(e, scale);
    return b;
  };
  std::vector<SnapBox> others;
  others.reserve(s.elements.size());
  // The element is recognised by address, so `moving` must refer into s.elements; a copy would
  // snap to its own original.
  for (const ojson& e : s.elements)
    if (&e != &moving) others.push_back(box_of(e));
  // The pull feels the same on screen at any zoom: at scale 2 it reaches half as many dots.
  const double threshold = SNAP_THRESH_PX / std::max(0.001, scale);
  return snap_position(raw_x, raw_y, box_of(moving), others, double(s._label_w), double(s._label_h), threshold);
}

}  // namespace tavorin
