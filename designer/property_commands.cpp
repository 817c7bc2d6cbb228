/*
 * Changes elements of a design session and keeps the undo history in step. The three entry points
 * share one order: the history takes its snapshot, then the elements are written, then the session
 * is touched. A snapshot taken after the write would record the new value as the old one. Where
 * input can be refused, that is settled before the snapshot, so a refused edit leaves no undo
 * step.
 */
#include "designer/property_commands.h"

#include <algorithm>
#include <cmath>

#include "designer/element_kinds.h"
#include "designer/element_values.h"
#include "designer/units.h"

namespace tavorin {

namespace {

bool among(const std::string& key, std::initializer_list<const char*> keys) {
  return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; });
}

// Keys whose change makes a text measure again.
bool changes_text_size(const std::string& key) {
  return among(key, {"content", "font", "font_size", "wrap", "width", "text_align", "text_valign", "font_bold",
                     "font_italic", "font_underline", "font_strikethrough"});
}

// Numbers that are not finite or exceed MAX_WHOLE_MAGNITUDE, texts that do not parse and other
// JSON types give no value, which apply_property takes as a refusal.
std::optional<std::int64_t> whole_part(const ojson& raw) {
  std::optional<double> v;
  if (raw.is_number()) {
    const double d = raw.get<double>();
    if (std::isfinite(d) && std::fabs(d) <= MAX_WHOLE_MAGNITUDE) v = d;
  } else if (raw.is_string()) {
    v = parse_decimal(QString::fromStdString(raw.get<std::string>()));
  }
  if (!v) return std::nullopt;
  return whole(*v);
}

}  // namespace

PropWrite apply_property(DesignSession& s, DesignHistory& h, const QString& id, const std::string& key,
                         const ojson& raw, bool num) {
  PropWrite out;
  if (id.isEmpty() || !s._get_elem(id)) return out;
  ojson value = raw;
  if (num) {
    const std::optional<std::int64_t> n = whole_part(raw);
    if (!n) return out;
    value = *n;
  }
  h.push_coalesced(s, {id, QString::fromStdString(key)});
  ojson* e = s._get_elem(id);  // the snapshot copied the list; the element stays where it was
  (*e)[key] = std::move(value);
  s.touch();
  out.written = true;
  const std::string type = elem_type(*e);
  if (type == "text" && changes_text_size(key)) {
    s.drop_text_sizes({id});
    out.drop_text_size = true;
  }
  return out;
}

void set_on_elements(DesignSession& s, DesignHistory& h, const std::vector<QString>& ids, const std::string& key,
                     const ojson& value) {
  h._push_history(s);
  for (const QString& id : ids)
    if (ojson* e = s._get_elem(id)) (*e)[key] = value;
  s.touch();
}

bool scale_all(DesignSession& s, DesignHistory& h, const std::vector<QString>& ids, const QString& percent_text) {
  const std::optional<double> p = parse_decimal(percent_text);
  if (!p || *p <= 0) return false;
  const double ratio = *p / 100.0;
  std::vector<ojson*> records;
  // Ids without an element are skipped. A repeated id does not scale its element twice, since each
  // copy below starts from the unscaled record.
  for (const QString& id : ids)
    if (ojson* e = s._get_elem(id)) records.push_back(e);
  if (records.empty()) return false;
  double ax = MAX_WHOLE_MAGNITUDE, ay = MAX_WHOLE_MAGNITUDE;
  for (const ojson* e : records) {
    ax = std::min(ax, geometry_num(*e, "x", 0));
    ay = std::min(ay, geometry_num(*e, "y", 0));
  }
  // Computed on copies first: a ratio that would carry a value past the sane range changes nothing.
  std::vector<ojson> scaled;
  try {
    for (const ojson* e : records) {
      ojson c = *e;
      // The distance from the group's corner is scaled and rounded, then added back: with ax =
      // 100, x = 150 and 50 percent, 100 + 25 = 125. An element on the corner stays put.
      set_number(c, "x", ax + double(rounded((geometry_num(c, "x", 0) - ax) * ratio)));
      set_number(c, "y", ay + double(rounded((geometry_num(c, "y", 0) - ay) * ratio)));
      // Size keys that are missing or not numeric are left alone; a size of 2 at 10 percent rounds
      // to 0 and is held at 1.
      for (const std::string& key : scaled_size_keys())
        if (auto it = c.find(key); it != c.end() && it->is_number())
          *it = std::max<std::int64_t>(1, rounded(it->get<double>() * ratio));
      scaled.push_back(std::move(c));
    }
  } catch (const std::out_of_range&) {
    return false;
  }
  h._push_history(s);  // a copy: the records stay where they are
  for (std::size_t i = 0; i < records.size(); ++i) *records[i] = std::move(scaled[i]);
  s.touch();
  return true;
}

}  // namespace tavorin
