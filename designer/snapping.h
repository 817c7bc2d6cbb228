#pragma once
// Snapping a moving element to the label's edges and centre and to the edges, centres and text
// baselines of the other elements, with the guide lines it shows. The core is a pure function of
// boxes; the session wrapper gathers them.
#include <cstdint>
#include <optional>
#include <vector>

#include "designer/design_session.h"

namespace tavorin {

// An element as a snapping target, in dots; `baseline` is a text's ascent below its top.
struct SnapBox {
  double x = 0, y = 0, w = 0, h = 0;
  std::optional<double> baseline;
};

struct SnapResult {
  std::int64_t x = 0, y = 0;    // the snapped top-left corner, whole dots
  std::vector<double> v_guides; // at most one x position, in dots
  std::vector<double> h_guides; // at most one y position
  bool operator==(const SnapResult&) const = default;
};

// The moving box's left, centre and right (and top, middle, bottom and baseline) against the label's
// edges and centre, then every other box in order; the nearest pair within `threshold_dots` wins,
// the first pair on a tie.
SnapResult snap_position(double raw_x, double raw_y, const SnapBox& moving, const std::vector<SnapBox>& others,
                         double label_w, double label_h, double threshold_dots);

// Dots from a text element's top to its baseline, measured with the toolkit's metrics of its family
// at the canvas scale; 0.8 x font size when the font cannot be measured; 0 for other types.
double _text_ascent_dots(const ojson& e, double scale);

// Measures every text's baseline now, so the first motion of a move does not wait for fonts to load.
void prepare_snap_targets(const DesignSession& s, double scale);

// Snaps `moving` (an element of the session) with the threshold SNAP_THRESH_PX at this scale.
SnapResult _apply_snap(const DesignSession& s, const ojson& moving, double raw_x, double raw_y, double scale);

}  // namespace tavorin
