#pragma once
// Alignment and layer order as session commands. Alignment places the selected elements on the
// label's edges or centre (one element) or on one another (several), texts by their baseline at the
// bottom; layer moves shift the primary element in the drawing order.
#include <QString>

#include "designer/design_history.h"
#include "designer/design_session.h"

namespace tavorin {

// "left", "hcenter", "right", "top", "vcenter" or "bottom". With something selected it takes one
// undo step, even when nothing moves, and returns true. Text baselines are measured at `scale`, the
// canvas scale in pixels per dot. No aligned position is below 0.
bool align_selection(DesignSession& s, DesignHistory& h, const QString& direction, double scale);

// Each returns whether the element moved; only then is an undo step taken.
bool layer_bring_to_front(DesignSession& s, DesignHistory& h);
bool layer_bring_forward(DesignSession& s, DesignHistory& h);
bool layer_send_backward(DesignSession& s, DesignHistory& h);
bool layer_send_to_back(DesignSession& s, DesignHistory& h);

}  // namespace tavorin
