#include "designer/design_history.h"

namespace tavorin {

void DesignHistory::_push_history(const DesignSession& s) {
  _history.push_back(s.snapshot());
  if (_history.size() > _HISTORY_MAX) _history.erase(_history.begin());
  _redo_stack.clear();
  _last_prop_push.reset();
}

bool DesignHistory::push_coalesced(const DesignSession& s, const CoalesceKey& key) {
  if (_last_prop_push == key) return false;
  _push_history(s);
  _last_prop_push = key;
  return true;
}

bool DesignHistory::_undo(DesignSession& s) {
  if (_history.empty()) return false;
  _redo_stack.push_back(s.snapshot());
  Snapshot back = std::move(_history.back());
  _history.pop_back();
  s.restore(std::move(back));
  _last_prop_push.reset();
  return true;
}

bool DesignHistory::_redo(DesignSession& s) {
  if (_redo_stack.empty()) return false;
  _history.push_back(s.snapshot());
  Snapshot next = std::move(_redo_stack.back());
  _redo_stack.pop_back();
  s.restore(std::move(next));
  _last_prop_push.reset();
  return true;
}

void DesignHistory::clear() {
  _history.clear();
  _redo_stack.clear();
  _last_prop_push.reset();
}

}  // namespace tavorin
