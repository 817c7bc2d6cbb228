#include "designer/design_history.h"

namespace tavorin {

void DesignHistory::_push_history(const DesignSession& s) {
  _history.push_back(s.snapshot());
  if (_history.size() > HISTORY_MAX) _history.erase(_history.begin());
  _redo_stack.clear();
  _last_prop_push.reset();
}

void DesignHistory::push_with_label_settings(const DesignSession& s) {
  _push_history(s);
  _history.back().settings = s.doc.settings;
}

bool DesignHistory::push_coalesced(const DesignSession& s, const CoalesceKey& key) {
  if (_last_prop_push == key) return false;
  _push_history(s);
  _last_prop_push = key;
  return true;
}

namespace {
// Undo and redo are one move: the current state onto one list, the last of the other installed. A
// step that brings back label settings keeps the ones it replaces, so the way back restores them.
bool step(std::vector<Snapshot>& from, std::vector<Snapshot>& to, DesignSession& s) {
  if (from.empty()) return false;
  Snapshot next = std::move(from.back());
  from.pop_back();
  Snapshot now = s.snapshot();
  if (next.settings) now.settings = s.doc.settings;
  to.push_back(std::move(now));
  s.restore(std::move(next));
  return true;
}
}  // namespace

bool DesignHistory::_undo(DesignSession& s) {
  if (!step(_history, _redo_stack, s)) return false;
  _last_prop_push.reset();
  return true;
}

bool DesignHistory::_redo(DesignSession& s) {
  if (!step(_redo_stack, _history, s)) return false;
  _last_prop_push.reset();
  return true;
}

void DesignHistory::clear() {
  _history.clear();
  _redo_stack.clear();
  _last_prop_push.reset();
}

}  // namespace tavorin
