/*
 * Keeps the designer's small preferences in a JSON file in the home folder, and passes settings,
 * print history and printer queries on to an exchangeable bridge. The bridge functions fetch the
 * current bridge under a mutex, call it after the mutex is released, and turn a missing bridge or
 * an exception into a default or into nothing. Preferences are read through read_prefs and changed
 * through write_key, which rewrites the whole object with one key replaced. Callers are not told
 * when a save fails.
 */
#include "designer/label_prefs.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core/print_history.h"
#include "core/settings.h"
#include "designer/label_design.h"

namespace tavorin {

namespace {

class CoreDesignerBridge final : public DesignerBridge {
 public:
  explicit CoreDesignerBridge(std::function<QStringList()> printers) : printers_(std::move(printers)) {}
  // The tavorin:: prefix picks the free function; without it the name would find this member and
  // call itself. The same holds for save_setting below.
  std::optional<QString> load_setting(const QString& key) override { return tavorin::load_setting(key); }
  void save_setting(const QString& key, const QString& value) override { tavorin::save_setting(key, value); }
  void record_print_history(const QString& printer, std::int64_t quantity, std::optional<std::int64_t> sticker_id,
                            std::optional<QString> sticker_name, const QString& source) override {
    _record_print_history(printer, quantity, sticker_id, std::move(sticker_name), std::nullopt, std::nullopt, source);
  }
  std::unique_ptr<PrintAction> begin_print_action(PrinterPort& port, std::optional<std::int64_t> sticker_id,
                                                  std::optional<QString> sticker_name, const QString& source) override {
    return std::make_unique<PrintAction>(port, sticker_id, std::move(sticker_name), std::nullopt, std::nullopt, source);
  }
  // Calling an empty std::function throws, so a bridge built without a printer source answers with
  // an empty list.
  QStringList get_printers() override { return printers_ ? printers_() : QStringList{}; }

 private:
  std::function<QStringList()> printers_;
};

std::mutex g_bridge_mutex;
std::shared_ptr<DesignerBridge>& bridge_slot() {
  // Built on first use, with no printer source, and kept until set_designer_bridge replaces it.
  // Callers must hold g_bridge_mutex while they use the reference.
  static std::shared_ptr<DesignerBridge> b = core_designer_bridge();
  return b;
}

QString text_form(const QVariant& v) {
  // The store keeps booleans as "1" and "0"; every reader of a switch expects that form.
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  // Other types take Qt's own text, so the number 12 is stored as "12".
  return v.toString();
}

// Missing and Unreadable are kept apart for write_key, which may create a missing file but must
// not replace an unreadable one.
enum class ReadState { Missing, Unreadable, Ok };

// The prefs object as read, and whether the file existed but could not be understood.
std::pair<ReadState, ojson> read_prefs() {
  QFile f(PREFS_PATH());
  if (!f.exists()) return {ReadState::Missing, ojson::object()};
  constexpr qint64 MAX_PREFS_BYTES = 1 << 20;
  // A file above 1 MiB counts as unreadable, so it is neither parsed nor overwritten.
  if (f.size() > MAX_PREFS_BYTES || !f.open(QIODevice::ReadOnly)) return {ReadState::Unreadable, ojson::object()};
  try {
    ojson j = ojson::parse(f.readAll().toStdString());
    // Valid JSON that is not an object, such as a list, has no keys to read or set.
    if (!j.is_object()) return {ReadState::Unreadable, ojson::object()};
    return {ReadState::Ok, std::move(j)};
  } catch (const std::exception&) {
    return {ReadState::Unreadable, ojson::object()};
  }
}

QStringList read_list(const char* key, const QStringList& defaults) {
  auto [state, j] = read_prefs();
  if (state != ReadState::Ok || !j.contains(key) || !j[key].is_array()) return defaults;
  const ojson& a = j[key];
  // The list is taken whole or not at all: with nine entries the defaults are returned, not the
  // first eight.
  if (a.empty() || a.size() > MAX_FONT_PRESETS) return defaults;
  QStringList out;
  // An entry that is not a string is shown as its JSON text, so the number 12 becomes "12".
  for (const auto& v : a) out << QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump());
  return out;
}

// Read, change one key, write back. A file that exists but cannot be read is left alone rather than
// replaced by a one-key object that would lose the user's other preferences.
void write_key(const char* key, const ojson& value) {
  try {
    // The folder must exist first, because QSaveFile puts its temporary file beside the target.
    if (!QDir().mkpath(PREFS_DIR())) return;
    auto [state, j] = read_prefs();
    if (state == ReadState::Unreadable) return;
    j[key] = value;
    QSaveFile out(PREFS_PATH());
    if (!out.open(QIODevice::WriteOnly)) return;
    // dump throws on a string that is not valid UTF-8; `out` is then destroyed without a commit
    // and the old file stays.
    const std::string text = j.dump(2, ' ', false);
    out.write(text.data(), qint64(text.size()));
    // A failed write needs no test of its own: commit refuses after a write error and leaves the
    // old file in place.
    out.commit();
  } catch (const std::exception&) {
  }
}

ojson list_json(const QStringList& l) {
  ojson a = ojson::array();
  for (const QString& s : l) a.push_back(s.toStdString());
  return a;
}

}  // namespace

std::shared_ptr<DesignerBridge> core_designer_bridge(std::function<QStringList()> printers) {
  return std::make_shared<CoreDesignerBridge>(std::move(printers));
}

void set_designer_bridge(std::shared_ptr<DesignerBridge> bridge) {
  std::lock_guard lock(g_bridge_mutex);
  // The old bridge may be destroyed here with the mutex held, so a bridge's destructor must not
  // call designer_bridge.
  bridge_slot() = std::move(bridge);
}

std::shared_ptr<DesignerBridge> designer_bridge() {
  std::lock_guard lock(g_bridge_mutex);
  // The copied pointer keeps the bridge alive for the caller even if another thread replaces it
  // meanwhile.
  return bridge_slot();
}

std::optional<QString> _lb_load_setting(const QString& key, std::optional<QString> def) {
  auto b = designer_bridge();
  if (!b) return def;
  try {
    auto v = b->load_setting(key);
    // Only a missing value gives the default; a stored empty string is returned as it is.
    return v ? v : def;
  } catch (...) {
    return def;
  }
}

void _lb_save_setting(const QString& key, const QVariant& value) {
  auto b = designer_bridge();
  if (!b) return;
  try {
    b->save_setting(key, text_form(value));
  } catch (...) {
  }
}

void _lb_record_print_history(const QString& printer, std::int64_t quantity, std::optional<std::int64_t> sticker_id,
                              std::optional<QString> sticker_name) {
  auto b = designer_bridge();
  if (!b) return;
  try {
    b->record_print_history(printer, quantity, sticker_id, std::move(sticker_name), SOURCE_LABEL_BUILDER_TEST);
  } catch (...) {
  }
}

std::unique_ptr<PrintAction> _lb_begin_print_action(PrinterPort& port, std::optional<std::int64_t> sticker_id,
                                                    std::optional<QString> sticker_name) {
  auto b = designer_bridge();
  if (!b) return nullptr;
  try {
    return b->begin_print_action(port, sticker_id, std::move(sticker_name), SOURCE_LABEL_BUILDER_TEST);
  } catch (...) {
    return nullptr;
  }
}

QStringList _get_printers() {
  auto b = designer_bridge();
  if (!b) return {};
  try {
    return b->get_printers();
  } catch (...) {
    return {};
  }
}

QString PREFS_DIR() { return QDir::homePath() + QStringLiteral("/.tavorin"); }
QString PREFS_PATH() { return PREFS_DIR() + QStringLiteral("/label_builder_prefs.json"); }

QStringList _load_font_presets() { return read_list("font_presets", DEFAULT_FONT_PRESETS()); }
QStringList _load_bc_font_presets() { return read_list("bc_font_presets", DEFAULT_BC_FONT_PRESETS()); }
// A list must hold 1 to 8 names to come back, since read_list answers other lengths with the
// defaults.
void _save_font_presets(const QStringList& presets) { write_key("font_presets", list_json(presets)); }
void _save_bc_font_presets(const QStringList& presets) { write_key("bc_font_presets", list_json(presets)); }

QString _load_test_printer() {
  auto [state, j] = read_prefs();
  if (state != ReadState::Ok || !j.contains("test_printer")) return {};
  const ojson& v = j["test_printer"];
  // Unlike the font lists, a value that is not a string is dropped here, not turned into text.
  return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
}

void _save_test_printer(const QString& name) { write_key("test_printer", name.toStdString()); }

}  // namespace tavorin
