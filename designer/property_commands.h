#pragma once
// The properties panel's writes into the design as session commands: one property of one element
// with its undo coalescing, and the group actions of the several-selected view (colour, rotation,
// Scale all), each one undo step.
#include <QString>
#include <string>
#include <vector>

#include "designer/design_history.h"
#include "designer/design_session.h"

namespace tavorin {

// What a property write did, for the caller's redraw. Symbol bitmaps need no invalidation: the
// render cache keys them by every input they are drawn from, so an edited symbol is drawn anew and
// the others keep theirs.
struct PropWrite {
  bool written = false;
  bool drop_text_size = false;  // a text's measured size no longer holds (already dropped)
};

// Sets `key` of the element `id`. With `num`, the value is the whole part of `raw` (a number or a
// decimal text, fraction cut toward zero); a text that reads as no number writes nothing and takes
// no undo step. Otherwise `raw` is stored as it is. The first write of a run of the same key on the
// same element takes the run's one undo step.
PropWrite apply_property(DesignSession& s, DesignHistory& h, const QString& id, const std::string& key,
                         const ojson& raw, bool num);

// One undo step, then `key` = `value` on every element of `ids` that still exists.
void set_on_elements(DesignSession& s, DesignHistory& h, const std::vector<QString>& ids, const std::string& key,
                     const ojson& value);

// Scale all: positions scaled about the group's top-left corner, sizes with it (at least 1), by
// `percent_text` percent. False, with nothing changed and no undo step, for text that is not a
// number above zero.
bool scale_all(DesignSession& s, DesignHistory& h, const std::vector<QString>& ids, const QString& percent_text);

}  // namespace tavorin
