/*
 * Aligns the selected elements and moves the primary element through the layer order, which is the
 * order of the session's element list. Each edit saves the session to the history before its first
 * change, alters the JSON elements directly and finishes with touch. Alignment first copies the
 * geometry into Placed records, so all targets come from the positions before the move. One
 * selected element aligns to the label, several align to each other.
 */
#include "designer/arrange.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "designer/element_kinds.h"
#include "designer/element_values.h"
#include "designer/snapping.h"
#include "designer/units.h"

namespace tavorin {

namespace {

// Geometry of one selected element as it was before the edit. The pointer leads into the session's
// list, so elements must not be added or removed while these records are in use.
struct Placed {
  ojson* e;
  double x, y, w, h;
  double ref_h;  // bottom alignment: a text's baseline, every other element's bottom edge
};

// Whole dots only: centring a width of 50 on a label of 101 gives 25, not 25.5.
double floor_half(double v) { return std::floor(v / 2.0); }
double truncated(double v) { return std::trunc(v); }

// Aligns to the label itself. The floor at 0 keeps an element larger than the label at the origin
// instead of a negative position, and an unknown direction changes nothing.
void align_one(Placed& p, const QString& d, double W, double H) {
  if (d == QLatin1String("left")) set_number(*p.e, "x", 0);
  else if (d == QLatin1String("hcenter")) set_number(*p.e, "x", std::max(0.0, floor_half(W - p.w)));
  else if (d == QLatin1String("right")) set_number(*p.e, "x", std::max(0.0, W - p.w));
  else if (d == QLatin1String("top")) set_number(*p.e, "y", 0);
  else if (d == QLatin1String("vcenter")) set_number(*p.e, "y", std::max(0.0, floor_half(H - p.h)));
  else if (d == QLatin1String("bottom")) set_number(*p.e, "y", std::max(0.0, H - truncated(p.ref_h)));
}

// Needs at least one record, because extreme reads the front and mean divides by the count;
// align_selection calls it with two or more.
void align_group(std::vector<Placed>& ps, const QString& d) {
  auto each = [&](const char* key, auto target_of) {
    // Targets are computed from the Placed copies, so writing one element does not shift the
    // target of the next. Fractions are dropped and negative positions become 0.
    for (Placed& p : ps) set_number(*p.e, key, std::max(0.0, truncated(target_of(p))));
  };
  auto mean = [&](auto f) {
    double sum = 0;
    for (const Placed& p : ps) sum += f(p);
    return sum / double(ps.size());
  };
  auto extreme = [&](auto f, bool largest) {
    double v = f(ps.front());
    for (const Placed& p : ps) v = largest ? std::max(v, f(p)) : std::min(v, f(p));
    return v;
  };
  if (d == QLatin1String("top")) {
    const double t = extreme([](const Placed& p) { return p.y; }, false);
    each("y", [&](const Placed&) { return t; });
  } else if (d == QLatin1String("bottom")) {
    // Lines texts up by their baseline with the lowest reference edge. A box at y 10 with height
    // 40 ends at 50, so a text whose baseline lies 20 below its top moves to y 30.
    const double t = extreme([](const Placed& p) { return p.y + p.ref_h; }, true);
    each("y", [&](const Placed& p) { return t - p.ref_h; });
  } else if (d == QLatin1String("vcenter")) {
    // The common line is the average of the centres, not the middle of the group's outer bounds:
    // centres at 10 and 60 give 35, so heights of 20 and 40 move to y 25 and 15.
    const double t = mean([](const Placed& p) { return p.y + p.h / 2; });
    each("y", [&](const Placed& p) { return t - p.h / 2; });
  } else if (d == QLatin1String("left")) {
    const double t = extreme([](const Placed& p) { return p.x; }, false);
    each("x", [&](const Placed&) { return t; });
  } else if (d == QLatin1String("right")) {
    const double t = extreme([](const Placed& p) { return p.x + p.w; }, true);
    each("x", [&](const Placed& p) { return t - p.w; });
  } else if (d == QLatin1String("hcenter")) {
    const double t = mean([](const Placed& p) { return p.x + p.w / 2; });
    each("x", [&](const Placed& p) { return t - p.w / 2; });
  }
}

// The primary element's index in the list, if there is one.
std::optional<std::size_t> primary_index(const DesignSession& s) {
  if (!s._sel_id) return std::nullopt;
  for (std::size_t i = 0; i < s.elements.size(); ++i)
    if (elem_id(s.elements[i]) == *s._sel_id) return i;
  return std::nullopt;
}

// Moves the primary element one place, or to the end, up or down the list; the others keep their order.
bool move_layer(DesignSession& s, DesignHistory& h, bool up, bool all_the_way) {
  const std::optional<std::size_t> at = primary_index(s);
  if (!at) return false;
  const std::size_t last = s.elements.size() - 1;
  // An element already at the end it is heading for returns before the history is touched, so no
  // entry without a change is made.
  if (up ? *at == last : *at == 0) return false;
  h._push_history(s);
  // This index is valid for the list after the removal: in a list of four, moving index 1 to the
  // front erases it, leaving three, and inserts at 3, the new end.
  const std::size_t to = all_the_way ? (up ? last : 0) : (up ? *at + 1 : *at - 1);
  ojson moved = std::move(s.elements[*at]);
  s.elements.erase(s.elements.begin() + std::ptrdiff_t(*at));
  s.elements.insert(s.elements.begin() + std::ptrdiff_t(to), std::move(moved));
  s.touch();
  return true;
}

}  // namespace

bool align_selection(DesignSession& s, DesignHistory& h, const QString& direction, double scale) {
  // Leaves before the history is touched when nothing is selected.
  if (s._sel_ids.isEmpty()) return false;
  h._push_history(s);
  std::vector<Placed> ps;
  for (ojson& e : s.elements) {
    if (!s.is_selected(e)) continue;
    const SizeDots sz = s._elem_size_dots(e);
    const double a = _text_ascent_dots(e, scale);
    // An ascent of 0 means there is no baseline to use, so the full height makes the bottom edge
    // the reference.
    ps.push_back({&e, geometry_num(e, "x", 0), geometry_num(e, "y", 0), sz.w, sz.h, a != 0 ? a : sz.h});
  }
  // If the selected ids match no element in the list, neither branch runs and no position changes.
  if (ps.size() == 1)
    align_one(ps.front(), direction, double(s._label_w), double(s._label_h));
  else if (ps.size() > 1)
    align_group(ps, direction);
  s.touch();
  return true;
}

// The flags are direction and distance: up heads for the end of the list, which is the front, and
// the second one goes all the way instead of one place.
bool layer_bring_to_front(DesignSession& s, DesignHistory& h) { return move_layer(s, h, true, true); }
bool layer_bring_forward(DesignSession& s, DesignHistory& h) { return move_layer(s, h, true, false); }
bool layer_send_backward(DesignSession& s, DesignHistory& h) { return move_layer(s, h, false, false); }
bool layer_send_to_back(DesignSession& s, DesignHistory& h) { return move_layer(s, h, false, true); }

}  // namespace tavorin
