/*
 * Decides whether an action needs the PIN, checks the PIN entered and times the lock-out. decide
 * reads the switches, the stored PIN and the lock; check then changes the miss count and unlock
 * time that later calls to decide and wait_seconds read. Stored PINs are hashed with a salt taken
 * from the machine, so a hash made on one machine does not match on another with a different
 * identity.
 */
#include "core/pin_gate.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <cmath>

#include "core/settings.h"
#include "platform/machine_identity.h"

namespace tavorin {

ActionKind classify_action(const QString& action) {
  const QString a = action.toLower();
  // Matching is by substring, so one text can have several kinds: "Restore database" is both an
  // edit and a settings action.
  auto has = [&](const char* w) { return a.contains(QLatin1String(w)); };
  ActionKind k;
  k.edit = has("save") || has("delete") || has("remove") || has("edit") || has("database");
  k.print = has("print");
  k.settings = has("setting") || has("preset") || has("database");
  return k;
}

int lockout_seconds(int misses) {
  if (misses < PIN_FREE_MISSES) return 0;
  const int power = misses - PIN_FREE_MISSES;
  // 60 x 2^6 already passes the cap, so larger powers are never computed.
  if (power >= 6) return PIN_LOCKOUT_MAX_S;
  // Doubles with each further miss: 5 misses give 60 s, 6 give 120 s, 10 give 1920 s, and 11 reach
  // the cap above.
  return std::min(PIN_LOCKOUT_BASE_S << power, PIN_LOCKOUT_MAX_S);
}

QString get_machine_id() {
  QString raw = read_machine_guid();
  if (raw.isEmpty()) raw = fallback_machine_id();
  // This text salts the stored PIN hash. Changing the source order, the digest or the length of 40
  // would make existing hashes stop matching.
  return QString::fromLatin1(QCryptographicHash::hash(raw.toUtf8(), QCryptographicHash::Sha256).toHex().left(40));
}

QString hash_pin_with_salt(const QString& pin, const QString& machine_id) {
  // The 32 bytes become 64 hex digits, the length by which _verify_pin tells a hash from a plain
  // PIN.
  const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(),
                                                            machine_id.toUtf8(), PBKDF2_ITERATIONS, 32);
  return QString::fromLatin1(key.toHex());
}

QString _hash_pin(const QString& pin) {
  static const QString machine = get_machine_id();
  return hash_pin_with_salt(pin, machine);
}

bool constant_time_equal(const QByteArray& a, const QByteArray& b) {
  // Compares over the longer length so the time depends on neither content nor the first difference.
  const qsizetype n = std::max(a.size(), b.size());
  // Starting from the length test matters because missing bytes count as 0: without it, a text and
  // the same text with a trailing zero byte would be equal.
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= unsigned(x ^ y);
  }
  return diff == 0;
}

bool _verify_pin(const QString& entered, const QString& stored) {
  if (stored.isEmpty()) return false;
  if (stored.size() == 64) return constant_time_equal(_hash_pin(entered).toUtf8(), stored.toUtf8());
  const bool match = constant_time_equal(entered.toUtf8(), stored.toUtf8());
  if (match) save_setting(QStringLiteral("security_pin"), _hash_pin(entered));
  return match;
}

PinGate::PinGate(Clock clock) : clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

bool PinGate::locked_out() const { return _pin_unlock_at && clock_() < *_pin_unlock_at; }

GateStep PinGate::decide(const QString& action, const std::function<QString()>& stored_pin) const {
  if (!switches.security_mode) return GateStep::Allow;
  // This action contains "setting", so without the exception it would pass freely whenever
  // protect_settings is off.
  if (action != ACTION_SECURITY_SETTINGS) {
    const ActionKind k = classify_action(action);
    if (k.edit && !switches.protect_edits) return GateStep::Allow;
    if (k.print && !switches.protect_print) return GateStep::Allow;
    // An action that is also an edit does not leave here: with protect_edits on, a "database"
    // action still needs the PIN.
    if (k.settings && !switches.protect_settings && !k.edit) return GateStep::Allow;
    if (!k.edit && !k.print && !k.settings) return GateStep::Allow;
  }
  if (stored_pin().isEmpty()) return GateStep::Allow;
  if (locked_out()) return GateStep::LockedOut;
  return GateStep::AskPin;
}

int PinGate::wait_seconds() const {
  if (!_pin_unlock_at) return 0;
  const double remaining = std::chrono::duration<double>(*_pin_unlock_at - clock_()).count();
  // Rounds so that a running lock never shows 0: 0.4 s left gives 1, and 59.3 s gives 60.
  return remaining <= 0 ? 0 : int(std::floor(remaining)) + 1;
}

QString PinGate::lockout_text(int seconds) {
  return QStringLiteral("Too many incorrect PIN attempts.\nPlease wait %1 second(s) before trying again.").arg(seconds);
}

PinGate::CheckResult PinGate::check(const QString& digits, const QString& stored) {
  CheckResult r;
  // An incomplete entry returns before the count, so it is not a miss.
  if (digits.size() < 4) {
    r.error = QStringLiteral("Please enter all 4 digits.");
    return r;
  }
  if (_verify_pin(digits, stored)) {
    _pin_fail_count = 0;
    _pin_unlock_at.reset();
    r.matched = true;
    return r;
  }
  // Only a match clears the count, not the end of a lock, so the next miss after a 60 s lock
  // brings 120 s.
  ++_pin_fail_count;
  if (_pin_fail_count >= PIN_FREE_MISSES) {
    r.locked_out = true;
    r.lockout_s = lockout_seconds(_pin_fail_count);
    _pin_unlock_at = clock_() + std::chrono::seconds(r.lockout_s);
    r.error = QStringLiteral("\u274C  Incorrect PIN. Locked out for %1s after too many attempts.").arg(r.lockout_s);
  } else {
    r.error = QStringLiteral("\u274C  Incorrect PIN. Try again.");
  }
  return r;
}

}  // namespace tavorin
