#pragma once
// The one autosave timer of both forms: 800 ms after the last edit, the form saves itself through the
// same save as its Save button.
#include <QObject>
#include <QTimer>
#include <functional>

namespace tavorin {

inline constexpr int AUTOSAVE_DELAY_MS = 800;

enum class AutosaveForm { Sticker, Kit };

class AutosaveScheduler : public QObject {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<bool()> loading;   // a record is being loaded into a form; empty: the forms judge that themselves
    std::function<bool()> enabled;   // the autosave switch
    // Whether the form may be stored: a trimmed name and either a stored id or, for a new record, the
    // sticker's image and printer / the kit's barcode and an item.
    std::function<bool(AutosaveForm)> ready;
    std::function<void(AutosaveForm)> save;  // the form's own save, PIN gate included
  };

  explicit AutosaveScheduler(Hooks hooks, QObject* parent = nullptr);

  void _schedule_autosave_sticker() { schedule(AutosaveForm::Sticker); }
  void _schedule_autosave_kit() { schedule(AutosaveForm::Kit); }
  void schedule(AutosaveForm form);
  // Deleting the current record drops its pending save.
  void cancel();
  bool pending() const { return _autosave_timer.isActive(); }
  AutosaveForm pending_form() const { return pending_form_; }

  // What the timer runs; public so a pending save of the other form can be flushed.
  void save_now(AutosaveForm form);

 private:
  bool loading() const { return hooks_.loading && hooks_.loading(); }

  Hooks hooks_;
  QTimer _autosave_timer;
  AutosaveForm pending_form_ = AutosaveForm::Sticker;
};

}  // namespace tavorin
