/*
 * Reads single keys of a JSON element for callers that supply their own defaults. The lookups go
 * through find_value, which treats a missing key, a null and a non-object element alike as no
 * value. The number, text and flag readers throw DesignError on a value of the wrong kind, while
 * the type, id and colour readers return a text instead.
 */
#include "designer/element_values.h"

#include <QRegularExpression>

#include "designer/units.h"

namespace tavorin {

namespace {
const ojson* find_value(const ojson& e, const char* key) {
  if (!e.is_object()) return nullptr;
  auto it = e.find(key);
  if (it == e.end() || it->is_null()) return nullptr;
  return &*it;
}
}  // namespace

double elem_num(const ojson& e, const char* key, double def) {
  const ojson* v = find_value(e, key);
  if (!v) return def;
  if (!v->is_number()) throw DesignError(std::string("Element key '") + key + "' is not a number");
  return v->get<double>();
}

std::int64_t elem_whole(const ojson& e, const char* key, std::int64_t def) {
  const ojson* v = find_value(e, key);
  if (!v) return def;
  if (v->is_number_integer()) {
    // Capping an unsigned value before the cast keeps a huge one from turning negative; the
    // magnitude test below then judges it.
    std::int64_t i = v->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(v->get<std::uint64_t>(), 1ull << 62))
                                             : v->get<std::int64_t>();
    if (i > MAX_WHOLE_MAGNITUDE || i < -MAX_WHOLE_MAGNITUDE) throw DesignError(std::string("Element key '") + key + "' is out of range");
    return i;
  }
  // A fractional number goes through whole(), whose out_of_range becomes a DesignError naming the
  // key.
  try {
    return whole(elem_num(e, key, double(def)));
  } catch (const std::out_of_range&) {
    throw DesignError(std::string("Element key '") + key + "' is out of range");
  }
}

std::int64_t elem_whole_clamped(const ojson& e, const char* key, std::int64_t def, std::int64_t lo, std::int64_t hi) {
  return clamp_i(elem_whole(e, key, def), lo, hi);
}

QString elem_text(const ojson& e, const char* key, const QString& def) {
  const ojson* v = find_value(e, key);
  if (!v) return def;
  if (!v->is_string()) throw DesignError(std::string("Element key '") + key + "' is not a text");
  return QString::fromStdString(v->get_ref<const std::string&>());
}

bool elem_flag(const ojson& e, const char* key) {
  const ojson* v = find_value(e, key);
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  // Numbers count as flags too: 0 is false, 1 or 0.5 is true.
  if (v->is_number()) return v->get<double>() != 0;
  throw DesignError(std::string("Element key '") + key + "' is not true or false");
}

std::string elem_type(const ojson& e) {
  const ojson* v = find_value(e, "type");
  // A type that is not a string gives an empty text, not an error.
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

QString elem_id(const ojson& e) {
  const ojson* v = find_value(e, "id");
  return v && v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString();
}

std::optional<QColor> parse_hex_color(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  // The form is tested first because QColor::fromString also takes colour names and short forms
  // such as #RGB.
  if (!re.match(text).hasMatch()) return std::nullopt;
  return QColor::fromString(text);
}

QString elem_color_text(const ojson& e, const char* key) {
  const ojson* v = find_value(e, key);
  if (!v) return QStringLiteral("#000000");
  // This text fails parse_hex_color, so a value of the wrong kind is not mistaken for black.
  if (!v->is_string()) return QStringLiteral("not a colour");
  QString s = QString::fromStdString(v->get<std::string>());
  return s.isEmpty() ? QStringLiteral("#000000") : s;
}

}  // namespace tavorin
