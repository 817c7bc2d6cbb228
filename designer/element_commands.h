#pragma once
// The element commands of the designer over the design session and its history: delete, copy,
// paste, duplicate, the text style, nudges and adding a list of elements as one step. Each command
// that acts takes its undo snapshot first; one with nothing to act on changes nothing and records
// no step. The class clipboard itself belongs to the caller; the system clipboard's text form is here.
#include <QString>
#include <functional>
#include <vector>

#include "designer/design_history.h"
#include "designer/design_session.h"

namespace tavorin {

// Prefix that marks designer elements in the system clipboard's text.
inline const QString CLIPBOARD_TAG = QStringLiteral("__lb_elements__");
// Pasted and duplicated elements lie this far right of and below their originals.
inline constexpr double PASTE_OFFSET_DOTS = 20;
inline constexpr int NUDGE_STEP = 1;
inline constexpr int NUDGE_SHIFT_STEP = 10;
inline const QString NUDGE_KEY = QStringLiteral("_nudge");
inline const QString MULTI_NUDGE_KEY = QStringLiteral("_multi_nudge");

// Deep copies of the selected elements in list order; empty when nothing in the list is selected.
ojson selected_copies(const DesignSession& s);

// The tag followed by the elements as one line of JSON with every non-ASCII character escaped.
QString clipboard_text(const ojson& elements);
// The elements a clipboard text holds: only tagged text whose JSON is an array of objects, each
// with a text `type`, that would load as a design's elements. Anything else gives an empty array.
ojson elements_from_clipboard(const QString& text);

// Removes the selected elements and clears the selection. `after_snapshot` runs between the
// snapshot and the removal (an open inline edit is cancelled there). False when nothing is selected.
bool delete_selected(DesignSession& s, DesignHistory& h, const std::function<void()>& after_snapshot = {});
// Appends copies of `source` with new ids, 20 dots right and down, and selects exactly them, the last
// as the primary one. Their new ids; none (and no change) when the source is empty or would take the
// design past MAX_ELEMENTS: the caller asks element_room_problem first to say so.
std::vector<QString> paste_elements(DesignSession& s, DesignHistory& h, const ojson& source);
// The same for copies of the selected elements; neither clipboard is touched.
std::vector<QString> duplicate_selected(DesignSession& s, DesignHistory& h);
// Appends the elements as they are, as one undo step, and selects the last of them alone. Their ids;
// none (and no change) when they would not fit, as for a paste.
std::vector<QString> add_elements(DesignSession& s, DesignHistory& h, const ojson& elements);

// The ten style keys with the element's values; a key it lacks holds null.
ojson copy_text_style(const ojson& elem);
// Sets every non-null key of the style on each selected text element and drops their measured sizes.
// False (and no snapshot) without a style or without a selected text element.
bool paste_text_style(DesignSession& s, DesignHistory& h, const ojson& style);

// Moves the selection by (dx, dy) dots. A run of nudges of the same selection is one undo step: the
// snapshot is taken only when the coalescing key differs from the last recorded edit's.
bool nudge_selected(DesignSession& s, DesignHistory& h, double dx, double dy);
CoalesceKey nudge_key(const DesignSession& s);

}  // namespace tavorin
