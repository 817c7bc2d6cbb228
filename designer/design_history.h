#pragma once
// Undo and redo as whole snapshots of the element list and selection, at most 50 in all, with the
// coalescing key that lets a run of one kind of edit share one snapshot.
#include <QString>
#include <optional>
#include <vector>

#include "designer/design_session.h"

namespace tavorin {

// (element id, property key) for a property edit, (primary id, "_nudge") for a nudge of one element,
// ("", "_multi_nudge") for a nudge of several.
struct CoalesceKey {
  QString elem_id;
  QString what;
  bool operator==(const CoalesceKey&) const = default;
};

class DesignHistory {
 public:
  static constexpr std::size_t HISTORY_MAX = 50;
  std::vector<Snapshot> _history;     // oldest first
  std::vector<Snapshot> _redo_stack;  // the next to redo last
  std::optional<CoalesceKey> _last_prop_push;

  // Records the state before an edit: caps the history, empties the redo stack, clears the key.
  void _push_history(const DesignSession& s);
  // The same for a change of the resolution: the step also holds the label size and resolution.
  void push_with_label_settings(const DesignSession& s);
  // Records a snapshot only when the key differs from the last one; true when it did.
  bool push_coalesced(const DesignSession& s, const CoalesceKey& key);
  // Each installs the snapshot into the session; false when there was nothing to do.
  bool _undo(DesignSession& s);
  bool _redo(DesignSession& s);
  // New, open and load forget the history.
  void clear();
};

}  // namespace tavorin
