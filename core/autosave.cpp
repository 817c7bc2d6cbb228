#include "core/autosave.h"

namespace tavorin {

AutosaveScheduler::AutosaveScheduler(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {
  _autosave_timer.setSingleShot(true);
  _autosave_timer.setInterval(AUTOSAVE_DELAY_MS);
  connect(&_autosave_timer, &QTimer::timeout, this, [this] { save_now(pending_form_); });
}

void AutosaveScheduler::schedule(AutosaveForm form) {
  if (loading() || !hooks_.enabled()) return;
  // One timer serves both forms; an edit of one form must not drop the other form's waiting save.
  if (_autosave_timer.isActive() && pending_form_ != form) {
    _autosave_timer.stop();
    save_now(pending_form_);
  }
  pending_form_ = form;
  _autosave_timer.start();
}

void AutosaveScheduler::cancel() { _autosave_timer.stop(); }

void AutosaveScheduler::save_now(AutosaveForm form) {
  _autosave_timer.stop();
  if (loading() || !hooks_.enabled()) return;
  if (!hooks_.ready(form)) return;
  hooks_.save(form);
}

}  // namespace tavorin
