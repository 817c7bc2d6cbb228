#pragma once
// The PIN gate: which kind of action a text names, whether security mode protects it, the lock-out
// after misses, and the salted PIN hash. The pad itself is a widget; the gate asks for it through a hook.
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace tavorin {

struct ActionKind {
  bool edit = false;
  bool print = false;
  bool settings = false;
};
ActionKind classify_action(const QString& action);

inline const QString ACTION_SECURITY_SETTINGS = QStringLiteral("change security settings");
inline constexpr int PIN_FREE_MISSES = 5;
inline constexpr int PIN_LOCKOUT_BASE_S = 60;
inline constexpr int PIN_LOCKOUT_MAX_S = 3600;
inline constexpr int PBKDF2_ITERATIONS = 100000;

// min(60 x 2^(misses-5), 3600) for five misses or more, 0 below; the power is capped before it is taken.
int lockout_seconds(int misses);

// The 40-hex-digit machine identity: SHA-256 of the machine id (or the fallback), first 40 digits.
QString get_machine_id();
// Salted PBKDF2-HMAC-SHA256 of the PIN, 64 lower-case hex digits.
QString _hash_pin(const QString& pin);
QString hash_pin_with_salt(const QString& pin, const QString& machine_id);
// Constant-time match; a plain stored PIN that matches is replaced at once by its hash.
bool _verify_pin(const QString& entered, const QString& stored);
bool constant_time_equal(const QByteArray& a, const QByteArray& b);

struct SecuritySwitches {
  bool security_mode = false;
  bool protect_edits = true;
  bool protect_print = false;
  bool protect_settings = false;
};

// Why the gate wants the pad, or why it answered at once.
enum class GateStep { Allow, LockedOut, AskPin };

class PinGate {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit PinGate(Clock clock = nullptr);

  SecuritySwitches switches;

  // Steps 1-9 of the gate for an action, with the stored PIN given (read only when needed).
  GateStep decide(const QString& action, const std::function<QString()>& stored_pin) const;
  // Whole seconds to wait shown in the lock-out warning: whole part of the remaining time plus one.
  int wait_seconds() const;
  static QString lockout_text(int seconds);

  // The pad's check of four digits: a match resets the misses; a miss counts and may lock out.
  struct CheckResult {
    bool matched = false;
    bool locked_out = false;
    int lockout_s = 0;
    QString error;  // the pad's error line
  };
  CheckResult check(const QString& digits, const QString& stored);

  int fail_count() const { return _pin_fail_count; }
  std::optional<std::chrono::steady_clock::time_point> unlock_at() const { return _pin_unlock_at; }
  bool locked_out() const;

 private:
  Clock clock_;
  int _pin_fail_count = 0;
  std::optional<std::chrono::steady_clock::time_point> _pin_unlock_at;
};

}  // namespace tavorin
