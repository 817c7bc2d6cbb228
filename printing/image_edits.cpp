/*
 * Converts a sticker's edits between their stored JSON text and the ImageEdits record. Reading
 * starts from a default record and lets each usable key overwrite its field, so a bad value costs
 * only its own key. Unknown keys are gathered in extra, and clamped_edits finishes every record
 * built from an object. Writing puts the known fields first and extra after them, and does no
 * clamping itself.
 */
#include "printing/image_edits.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/stored_json.h"

namespace tavorin {

namespace {

using json = nlohmann::ordered_json;

// Must match the keys that image_edits_from_json reads. A key missing here would also land in
// extra, and on writing that old copy would overwrite the field's current value.
constexpr const char* kKeys[] = {"scale",     "pos_x",     "pos_y",        "align_h",     "align_v",
                                 "rotation",  "text",      "text_font",    "text_size",   "text_color",
                                 "text_pos_x", "text_pos_y", "text_align_h", "text_align_v"};

bool known_key(const std::string& k) {
  return std::any_of(std::begin(kKeys), std::end(kKeys), [&](const char* x) { return k == x; });
}

// A JSON number that is finite (booleans are not numbers here).
std::optional<double> finite_number(const json& v) {
  if (!v.is_number()) return std::nullopt;
  const double d = v.get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

// A missing key or an unusable value leaves out untouched, so the default already in the record
// stands.
void read_number(const json& obj, const char* key, double& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return;
  if (auto d = finite_number(*it)) out = *d;
}

// A whole number drops its fraction toward zero.
void read_whole(const json& obj, const char* key, int& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return;
  // Clamped before the cast, because converting a double beyond int's range is undefined. So -2.7
  // gives -2 and 1e12 gives 1000000000, which clamped_edits then narrows further.
  if (auto d = finite_number(*it)) out = int(std::clamp(std::trunc(*d), -1e9, 1e9));
}

// Unlike read_number, null counts as a value here: it empties the field.
void read_optional(const json& obj, const char* key, std::optional<double>& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return;
  if (it->is_null()) {
    out.reset();
    return;
  }
  if (auto d = finite_number(*it)) out = *d;
}

void read_text(const json& obj, const char* key, QString& out) {
  auto it = obj.find(key);
  if (it != obj.end() && it->is_string()) out = QString::fromStdString(it->get<std::string>());
}

// An empty position is written as null rather than left out; read_optional turns it back into no
// value.
json optional_json(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }

std::optional<double> clamp_position(std::optional<double> v) {
  if (v) v = std::clamp(*v, -EDIT_POSITION_LIMIT, EDIT_POSITION_LIMIT);
  return v;
}

// Python-style writers put NaN and Infinity into JSON; read them as null so that only that key
// falls back to its default instead of the whole record.
QByteArray nonfinite_as_null(const QByteArray& in) {
  QByteArray out;
  out.reserve(in.size());
  // Tokens are replaced only outside strings, so a caption that reads "NaN" keeps its text.
  bool in_string = false;
  for (qsizetype i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (in_string) {
      out += c;
      // The character after a backslash is copied along with it, so an escaped quote does not end
      // the string, while the quote after an escaped backslash does.
      if (c == '\\' && i + 1 < in.size()) out += in[++i];
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    bool replaced = false;
    // The minus sign is part of the first token; left behind, it would give "-null", which is not
    // JSON.
    for (const char* token : {"-Infinity", "Infinity", "NaN"}) {
      const qsizetype n = qsizetype(std::strlen(token));
      if (in.mid(i, n) == token) {
        out += "null";
        // The loop's own ++i adds the last step past the token.
        i += n - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += c;
  }
  return out;
}

}  // namespace

ImageEdits _default_edits() { return ImageEdits{}; }

ImageEdits clamped_edits(ImageEdits e) {
  const ImageEdits d;
  // std::clamp would hand NaN back unchanged, so this test has to come first. Infinity also
  // becomes the default, not the limit.
  if (!std::isfinite(e.scale)) e.scale = d.scale;
  e.scale = std::clamp(e.scale, EDIT_SCALE_MIN, EDIT_SCALE_MAX);
  for (auto* p : {&e.pos_x, &e.pos_y, &e.text_pos_x, &e.text_pos_y}) {
    if (*p && !std::isfinite(**p)) p->reset();
    *p = clamp_position(*p);
  }
  // In C++ the remainder keeps the sign: -90 stays -90, plus 360 is 270. The second remainder
  // brings 0 + 360 back to 0.
  e.rotation = ((e.rotation % 360) + 360) % 360;
  e.text_size = std::clamp(e.text_size, EDIT_TEXT_SIZE_MIN, EDIT_TEXT_SIZE_MAX);
  static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  // A short form such as "#fff" or a name such as "red" is replaced by the default colour.
  if (!hex.match(e.text_color).hasMatch()) e.text_color = d.text_color;
  return e;
}

ImageEdits image_edits_from_json(const json& obj) {
  ImageEdits e;
  if (!obj.is_object()) return e;
  read_number(obj, "scale", e.scale);
  read_optional(obj, "pos_x", e.pos_x);
  read_optional(obj, "pos_y", e.pos_y);
  read_text(obj, "align_h", e.align_h);
  read_text(obj, "align_v", e.align_v);
  read_whole(obj, "rotation", e.rotation);
  read_text(obj, "text", e.text);
  read_text(obj, "text_font", e.text_font);
  read_whole(obj, "text_size", e.text_size);
  read_text(obj, "text_color", e.text_color);
  read_optional(obj, "text_pos_x", e.text_pos_x);
  read_optional(obj, "text_pos_y", e.text_pos_y);
  read_text(obj, "text_align_h", e.text_align_h);
  read_text(obj, "text_align_v", e.text_align_v);
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (!known_key(it.key())) e.extra[it.key()] = it.value();
  return clamped_edits(std::move(e));
}

ImageEdits parse_image_edits(const QString& stored) {
  const QByteArray utf8 = nonfinite_as_null(stored.trimmed().toUtf8());
  if (utf8.isEmpty()) return _default_edits();
  const json obj = parse_stored_json<json>(std::string_view(utf8.constData(), std::size_t(utf8.size())));
  if (obj.is_discarded()) return _default_edits();
  return image_edits_from_json(obj);
}

json image_edits_to_json(const ImageEdits& e) {
  json o = json::object();
  o["scale"] = e.scale;
  o["pos_x"] = optional_json(e.pos_x);
  o["pos_y"] = optional_json(e.pos_y);
  o["align_h"] = e.align_h.toStdString();
  o["align_v"] = e.align_v.toStdString();
  o["rotation"] = e.rotation;
  o["text"] = e.text.toStdString();
  o["text_font"] = e.text_font.toStdString();
  o["text_size"] = e.text_size;
  o["text_color"] = e.text_color.toStdString();
  o["text_pos_x"] = optional_json(e.text_pos_x);
  o["text_pos_y"] = optional_json(e.text_pos_y);
  o["text_align_h"] = e.text_align_h.toStdString();
  o["text_align_v"] = e.text_align_v.toStdString();
  for (auto it = e.extra.begin(); it != e.extra.end(); ++it)
    if (!known_key(it.key())) o[it.key()] = it.value();
  return o;
}

QString image_edits_to_text(const ImageEdits& e) {
  // Compact, on one line, with non-ASCII text kept as UTF-8. The replace handler puts a substitute
  // character for invalid UTF-8, where the default handler would throw.
  return QString::fromStdString(image_edits_to_json(e).dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace tavorin
