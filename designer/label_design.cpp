/*
 * Holds the designer's fixed tables, makes new elements, and turns a design into JSON text and
 * back. Reading goes through parse_design_json, which refuses text of a bad shape before building
 * it, then design_from_dict, which validates the parsed object before filling a LabelDesign.
 * Saving goes through _to_dict, which merges the live values with the unknown keys kept in
 * `loaded`, then dump_design_json. The checks report a refusal by throwing DesignError, so a
 * design is either taken whole or not at all. The tables are function-local statics, built on
 * first call and handed out by reference.
 */
#include "designer/label_design.h"

#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "designer/python_json.h"
#include "designer/element_kinds.h"
#include "designer/units.h"

namespace tavorin {

const std::vector<LabelPreset>& LABEL_PRESETS() {
  static const std::vector<LabelPreset> p = {
      {"4\" × 6\"  (203 dpi)", 812, 1218, 203, false}, {"4\" × 3\"  (203 dpi)", 812, 609, 203, false},
      {"2\" × 1\"  (203 dpi)", 406, 203, 203, false},  {"4\" × 6\"  (300 dpi)", 1200, 1800, 300, false},
      {"4\" × 3\"  (300 dpi)", 1200, 900, 300, false}, {"Custom", 0, 0, 0, true},
  };
  return p;
}

const std::vector<GrayPreset>& GRAY_PRESETS() {
  static const std::vector<GrayPreset> g = {
      {"#FFFFFF", "White"},     {"#DBDBDB", "Light Gray"}, {"#B6B6B6", "Silver"},     {"#929292", "Gray"},
      {"#6D6D6D", "Dark Gray"}, {"#494949", "Charcoal"},   {"#242424", "Near Black"}, {"#000000", "Black"},
  };
  return g;
}

// The match is exact, case included, as the names come from the table itself. GRAY_BY_HEX raises
// its argument to upper case first, because the table holds upper-case digits: "#dbdbdb" becomes
// "#DBDBDB" and gives "Light Gray".
QString GRAY_BY_NAME(const QString& name) {
  for (const auto& g : GRAY_PRESETS())
    if (name == QLatin1String(g.name)) return QString::fromLatin1(g.hex);
  return {};
}

QString GRAY_BY_HEX(const QString& hex) {
  const QString up = hex.toUpper();
  for (const auto& g : GRAY_PRESETS())
    if (up == QLatin1String(g.hex)) return QString::fromLatin1(g.name);
  return {};
}

const std::vector<int>& ROTATION_DETENTS() {
  static const std::vector<int> r = {0, 45, 90, 135, 180, 225, 270, 315};
  return r;
}

const QStringList& FONT_CHOICES() {
  static const QStringList f = {"Arial",    "Arial Black", "Calibri",  "Cambria",         "Comic Sans MS",
                                "Consolas", "Courier New", "Georgia",  "Impact",          "Segoe UI",
                                "Tahoma",   "Times New Roman", "Trebuchet MS", "Verdana"};
  return f;
}

const QStringList& DEFAULT_FONT_PRESETS() {
  static const QStringList f = {"Oswald", "Roboto", "Roboto Condensed", "Anton"};
  return f;
}

const QStringList& DEFAULT_BC_FONT_PRESETS() {
  static const QStringList f = {"Open Sans", "Roboto", "Helvetica", "Libre Barcode 128"};
  return f;
}

const std::vector<std::string>& TEXT_STYLE_KEYS() {
  static const std::vector<std::string> k = {"font",   "font_size", "text_align",     "text_valign",    "color",
                                             "wrap",   "font_bold", "font_italic",    "font_underline", "font_strikethrough"};
  return k;
}

// Derived from ELEMENT_KINDS, so a kind added there appears here without a second list to keep in
// step.
const std::vector<std::string>& ELEMENT_TYPES() {
  static const std::vector<std::string> t = [] {
    std::vector<std::string> v;
    for (const ElementKind& k : ELEMENT_KINDS()) v.push_back(k.type);
    return v;
  }();
  return t;
}

// The position keys come first, followed by what scaled_size_keys() lists. x and y are added here
// because a position must scale with the sizes, or elements would drift apart when the resolution
// changes.
const std::vector<std::string>& DPI_SCALED_KEYS() {
  static const std::vector<std::string> k = [] {
    std::vector<std::string> v = {"x", "y"};
    for (const std::string& key : scaled_size_keys()) v.push_back(key);
    return v;
  }();
  return k;
}

const std::vector<std::pair<const char*, const char*>>& FONT_FILE_MAP_ENTRIES() {
  static const std::vector<std::pair<const char*, const char*>> m = {
      {"Arial", "arial.ttf"},
      {"Arial Black", "ariblk.ttf"},
      {"Calibri", "calibri.ttf"},
      {"Cambria", "cambria.ttc"},
      {"Comic Sans MS", "comic.ttf"},
      {"Consolas", "consola.ttf"},
      {"Courier New", "cour.ttf"},
      {"Georgia", "georgia.ttf"},
      {"Impact", "impact.ttf"},
      {"Segoe UI", "segoeui.ttf"},
      {"Tahoma", "tahoma.ttf"},
      {"Times New Roman", "times.ttf"},
      {"Trebuchet MS", "trebuc.ttf"},
      {"Verdana", "verdana.ttf"},
      {"Oswald", "Oswald-Regular.ttf"},
      {"Roboto", "Roboto-Regular.ttf"},
      {"Roboto Condensed", "RobotoCondensed-Regular.ttf"},
      {"Anton", "Anton-Regular.ttf"},
      {"Open Sans", "OpenSans-Regular.ttf"},
      {"Helvetica", "Helvetica.ttf"},
      {"Libre Barcode 128", "LibreBarcode128-Regular.ttf"},
      {"Libre Barcode 128 Text", "LibreBarcode128Text-Regular.ttf"},
  };
  return m;
}

const char* FONT_FILE_MAP(const QString& family) {
  for (const auto& [fam, file] : FONT_FILE_MAP_ENTRIES())
    if (family == QLatin1String(fam)) return file;
  return nullptr;
}

namespace {
struct VariantRow {
  const char* family;
  FontVariant v;
};
const std::vector<VariantRow>& variant_rows() {
  static const std::vector<VariantRow> rows = {
      {"Arial", {"arialbd.ttf", "ariali.ttf", "arialbi.ttf"}},
      {"Calibri", {"calibrib.ttf", "calibrii.ttf", "calibriz.ttf"}},
      {"Cambria", {"cambriab.ttf", "cambriai.ttf", "cambriaz.ttf"}},
      {"Comic Sans MS", {"comicbd.ttf", nullptr, nullptr}},
      {"Consolas", {"consolab.ttf", "consolai.ttf", "consolaz.ttf"}},
      {"Courier New", {"courbd.ttf", "couri.ttf", "courbi.ttf"}},
      {"Georgia", {"georgiab.ttf", "georgiai.ttf", "georgiaz.ttf"}},
      {"Segoe UI", {"segoeuib.ttf", "segoeuii.ttf", "segoeuiz.ttf"}},
      {"Tahoma", {"tahomabd.ttf", nullptr, nullptr}},
      {"Times New Roman", {"timesbd.ttf", "timesi.ttf", "timesbi.ttf"}},
      {"Trebuchet MS", {"trebucbd.ttf", "trebucit.ttf", "trebucbi.ttf"}},
      {"Verdana", {"verdanab.ttf", "verdanai.ttf", "verdanaz.ttf"}},
      {"Oswald", {"Oswald-Bold.ttf", nullptr, nullptr}},
      {"Roboto", {"Roboto-Bold.ttf", "Roboto-Italic.ttf", "Roboto-BoldItalic.ttf"}},
      {"Roboto Condensed", {"RobotoCondensed-Bold.ttf", "RobotoCondensed-Italic.ttf", "RobotoCondensed-BoldItalic.ttf"}},
      {"Open Sans", {"OpenSans-Bold.ttf", "OpenSans-Italic.ttf", "OpenSans-BoldItalic.ttf"}},
  };
  return rows;
}
}  // namespace

// Gives the exact face asked for and never falls back to a near one: Tahoma has a bold file, but
// bold with italic gives nullptr. The same nullptr comes back for an unlisted family and when
// neither style is asked for; the regular face is found through FONT_FILE_MAP.
const char* FONT_VARIANT_MAP(const QString& family, bool bold, bool italic) {
  for (const auto& r : variant_rows()) {
    if (family != QLatin1String(r.family)) continue;
    if (bold && italic) return r.v.bold_italic;
    if (bold) return r.v.bold;
    if (italic) return r.v.italic;
    return nullptr;
  }
  return nullptr;
}

// Id128 writes the UUID as 32 hex digits without braces or hyphens, so the first 8 characters are
// all digits. They lie before the version digit and are therefore all random.
QString _new_id() {
  return QStringLiteral("e_") + QUuid::createUuid().toString(QUuid::Id128).left(8).toLower();
}

namespace {
inline constexpr int IMAGE_FIT_CAP_DOTS = 400;
inline constexpr int IMAGE_MIN_DOTS = 10;

// The point is half the label size, rounded down to a whole dot: a 406 x 203 label gives 203, 101.
ojson element_head(const std::string& etype, const LabelSettings& s) {
  return kind_element_head(etype, floor_div(s.width_dots, 2), floor_div(s.height_dots, 2));
}
}  // namespace

// The type is looked up before anything is built, so an unknown one leaves nothing half made. The
// head comes first and create() adds to it, and since ojson keeps insertion order, this order of
// calls is also the key order in the saved file.
ojson make_element(const std::string& etype, const LabelSettings& s, const QString& bc_font) {
  const ElementKind* kind = element_kind(etype);
  if (!kind) throw DesignError("Unknown element type: " + etype);
  ojson e = element_head(etype, s);
  kind->create(e, bc_font);
  return e;
}

ojson make_image_element(const QString& file_path, int nw, int nh, const LabelSettings& s) {
  const double cap_w = std::min<double>(double(s.width_dots), IMAGE_FIT_CAP_DOTS);
  const double cap_h = std::min<double>(double(s.height_dots), IMAGE_FIT_CAP_DOTS);
  // The smallest ratio makes both sides fit, and the 1.0 keeps a small image at its own size. On
  // an 812 x 1218 label a 1000 x 500 image has ratios 0.4 and 0.8, so it becomes 400 x 200. max(1,
  // ...) avoids a division by zero for an image without a size.
  const double f = std::min({cap_w / std::max(1, nw), cap_h / std::max(1, nh), 1.0});
  ojson e = element_head("image", s);
  e["file_path"] = file_path.toStdString();
  // The lower bound applies to each side alone, so a very thin image loses its proportions: 2000 x
  // 20 scales by 0.2 to 400 x 4 and is stored as 400 x 10.
  e["width"] = std::max<std::int64_t>(IMAGE_MIN_DOTS, rounded(nw * f));
  e["height"] = std::max<std::int64_t>(IMAGE_MIN_DOTS, rounded(nh * f));
  return e;
}

QString _add_element(LabelDesign& d, const std::string& etype, const QString& bc_font) {
  ojson e = make_element(etype, d.settings, bc_font);
  // The id must be read before the element is moved into the list, as `e` no longer holds it
  // afterwards.
  QString id = QString::fromStdString(e["id"].get<std::string>());
  d.elements.push_back(std::move(e));
  return id;
}

namespace {
// The known keys in their file order, then whatever else `loaded` held, in its own order.
ojson in_file_order(ojson known, const ojson& loaded) {
  // A key already in `known` wins, so a live value is never overwritten by the one that was
  // loaded. With width_dots, height_dots and dpi known, a loaded object holding dpi and "extra"
  // adds only "extra", at the end.
  if (loaded.is_object())
    for (auto it = loaded.begin(); it != loaded.end(); ++it)
      if (!known.contains(it.key())) known[it.key()] = it.value();
  return known;
}

// Returns a reference into `o`, or to a shared empty object when the member is absent or no
// object. The caller must keep `o` alive while using it.
const ojson& member_object(const ojson& o, const char* key) {
  static const ojson empty = ojson::object();
  if (!o.is_object()) return empty;
  auto it = o.find(key);
  return it != o.end() && it->is_object() ? *it : empty;
}
}  // namespace

ojson _label_settings(const LabelDesign& d) {
  ojson s = ojson::object();
  s["width_dots"] = d.settings.width_dots;
  s["height_dots"] = d.settings.height_dots;
  s["dpi"] = d.settings.dpi;
  return in_file_order(std::move(s), member_object(d.loaded, "label_settings"));
}

ojson _to_dict(const LabelDesign& d) {
  // Keys this program does not know follow the known ones, so they survive without moving them.
  ojson meta = ojson::object();
  meta["name"] = d.design_name.toStdString();
  // Taken anew at each call, so two results for an unchanged design can differ in this value
  // alone.
  meta["modified"] = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
  ojson out = ojson::object();
  out["version"] = TVLBL_VERSION;
  out["label_settings"] = _label_settings(d);
  out["elements"] = d.elements;
  // Merged on its own because the last step compares only top-level keys: "meta" is already known
  // there, so unknown keys inside the loaded one would be dropped. _label_settings does the same
  // for its object.
  out["meta"] = in_file_order(std::move(meta), member_object(d.loaded, "meta"));
  return in_file_order(std::move(out), d.loaded);
}

namespace {
// One list serves all known types: a key is checked wherever it appears, whether or not that type
// uses it. The text and flag lists work the same way, and a null passes in all three because the
// readers take it as absent.
const std::vector<std::string>& numeric_keys() {
  static const std::vector<std::string> k = {"x",          "y",         "rotation",     "font_size", "width",
                                             "height",     "bar_height", "bar_width",   "hr_font_size", "hr_gap",
                                             "size",       "length",    "thickness",    "corner_radius", "rows",
                                             "cols"};
  return k;
}
const std::vector<std::string>& text_keys() {
  static const std::vector<std::string> k = {"content", "font",  "hr_font",    "text_align",
                                             "text_valign", "file_path", "color", "fill_color"};
  return k;
}
const std::vector<std::string>& flag_keys() {
  static const std::vector<std::string> k = {"wrap",           "font_bold",          "font_italic",
                                             "font_underline", "font_strikethrough", "hr_font_bold",
                                             "hr_font_italic", "hr_font_underline",  "hr_font_strikethrough"};
  return k;
}

bool known_type(const std::string& t) { return element_kind(t) != nullptr; }

void check_number(const ojson& v, const std::string& where) {
  if (!v.is_number()) throw DesignError(where + " is not a number");
  const double d = v.get<double>();
  // The finite test is needed beside the limit, since a NaN compares false with any bound and
  // would slip through.
  if (!std::isfinite(d) || std::fabs(d) > MAX_WHOLE_MAGNITUDE) throw DesignError(where + " is out of range");
}

// The outermost value is at depth 0 and plain values count as a level too. A number inside 32
// nested containers is at depth 32 and passes; inside 33 it is refused. The limit also bounds this
// function's own recursion.
void check_depth(const ojson& v, int depth) {
  if (depth > MAX_JSON_DEPTH) throw DesignError("The design is nested too deeply");
  if (v.is_structured())
    for (const auto& c : v) check_depth(c, depth + 1);
}

// The index is raised by one for the message, so the first element is "Element 1". contains() must
// come before each e["..."], because indexing a const object with a missing key is undefined. For
// an unknown type only the id and the type are checked, so no other key of such an element may be
// relied on.
void check_element(const ojson& e, std::size_t i) {
  const std::string where = "Element " + std::to_string(i + 1);
  if (!e.is_object()) throw DesignError(where + " is not an object");
  if (!e.contains("id") || !e["id"].is_string()) throw DesignError(where + " has no text id");
  if (!e.contains("type") || !e["type"].is_string()) throw DesignError(where + " has no text type");
  if (!known_type(e["type"].get<std::string>())) return;  // kept as it is, drawn by nobody
  for (const auto& k : numeric_keys())
    if (auto it = e.find(k); it != e.end() && !it->is_null()) check_number(*it, where + " key '" + k + "'");
  for (const auto& k : text_keys())
    if (auto it = e.find(k); it != e.end() && !it->is_null() && !it->is_string())
      throw DesignError(where + " key '" + k + "' is not a text");
  for (const auto& k : flag_keys())
    if (auto it = e.find(k); it != e.end() && !it->is_null() && !it->is_boolean() && !it->is_number())
      throw DesignError(where + " key '" + k + "' is not true or false");
}
}  // namespace

// A section that is null passes like an absent one, and design_from_dict then uses its defaults. A
// null width_dots, height_dots or dpi is refused, unlike a null element key, because
// design_from_dict reads those with get<double>() and no further test.
void validate_design(const ojson& data) {
  if (!data.is_object()) throw DesignError("The design is not a JSON object");
  check_depth(data, 0);
  if (auto it = data.find("label_settings"); it != data.end() && !it->is_null()) {
    if (!it->is_object()) throw DesignError("label_settings is not an object");
    for (const char* k : {"width_dots", "height_dots", "dpi"})
      if (auto v = it->find(k); v != it->end()) check_number(*v, std::string("label_settings key '") + k + "'");
  }
  if (auto it = data.find("elements"); it != data.end() && !it->is_null()) {
    if (!it->is_array()) throw DesignError("elements is not a list");
    if (it->size() > MAX_ELEMENTS) throw DesignError(too_many_elements_text().toStdString());
    for (std::size_t i = 0; i < it->size(); ++i) check_element((*it)[i], i);
  }
  if (auto it = data.find("meta"); it != data.end() && !it->is_null()) {
    if (!it->is_object()) throw DesignError("meta is not an object");
    if (auto n = it->find("name"); n != it->end() && !n->is_null() && !n->is_string())
      throw DesignError("The design name is not a text");
  }
}

LabelDesign design_from_dict(const ojson& data) {
  validate_design(data);
  LabelDesign d;
  d.loaded = data;
  const ojson ls = data.contains("label_settings") && data["label_settings"].is_object() ? data["label_settings"]
                                                                                          : ojson::object();
  auto whole_of = [&](const char* k, std::int64_t def) {
    return ls.contains(k) ? whole(ls[k].get<double>()) : def;
  };
  d.settings.width_dots = whole_of("width_dots", DEFAULT_LABEL_W);
  d.settings.height_dots = whole_of("height_dots", DEFAULT_LABEL_H);
  d.settings.dpi = whole_of("dpi", DEFAULT_LABEL_DPI);
  if (data.contains("elements") && data["elements"].is_array()) d.elements = data["elements"];
  d.loaded.erase("elements");  // the live list is the element store
  // Without a text name the design keeps UNTITLED_LABEL; an empty name counts as a name and is
  // kept.
  if (data.contains("meta") && data["meta"].is_object() && data["meta"].contains("name") && data["meta"]["name"].is_string())
    d.design_name = QString::fromStdString(data["meta"]["name"].get<std::string>());
  return d;
}

// The new design is complete before the assignment starts, so a DesignError leaves `d` as it was.
void _from_dict(LabelDesign& d, const ojson& data) { d = design_from_dict(data); }

std::string elided_text(const std::string& text, int max_chars) {
  // The parser quotes the token it stopped at, which may be a whole 10 KB value of the file.
  const QString t = QString::fromUtf8(text.data(), qsizetype(text.size()));
  // The length is counted in UTF-16 units, not bytes. The ellipsis comes on top of the limit: 250
  // letters give 200 and the ellipsis.
  if (t.size() <= max_chars) return text;
  return (t.left(max_chars) + QStringLiteral("…")).toStdString();
}

namespace {
// Walks the text once without building anything, so what would make the build slow or deep is
// refused first: nesting, an object with very many keys (each key is looked up among those before
// it), and an element list past the bound, counted as it is read rather than after a full parse.
class DesignShapeCheck {
 public:
  explicit DesignShapeCheck(ElementListAt at) : at_(at) {}
  std::string problem;

  bool null() { return value(); }
  bool boolean(bool) { return value(); }
  bool number_integer(ojson::number_integer_t) { return value(); }
  bool number_unsigned(ojson::number_unsigned_t) { return value(); }
  bool number_float(ojson::number_float_t, const ojson::string_t&) { return value(); }
  bool string(ojson::string_t&) { return value(); }
  bool binary(ojson::binary_t&) { return value(); }
  bool start_object(std::size_t) { return open(false); }
  bool key(ojson::string_t& k) {
    Level& top = stack_.back();
    if (++top.count > MAX_OBJECT_KEYS) return fail("The design has an object with too many keys");
    // A key is reported just before its value, so the flag tells open() whether the array about to
    // start is the design's own list. Any deeper key clears it.
    last_key_is_elements_ = stack_.size() == 1 && k == "elements";
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(true); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    return fail(std::string("The design is not valid JSON: ") + elided_text(e.what()));
  }

 private:
  // One open container. `count` is the number of keys in an object or of entries in an array;
  // `elements` marks the one array held to MAX_ELEMENTS.
  struct Level {
    bool array;
    bool elements;
    std::size_t count;
  };
  ElementListAt at_;
  std::vector<Level> stack_;
  bool last_key_is_elements_ = false;

  bool fail(std::string why) {
    if (problem.empty()) problem = std::move(why);
    return false;
  }
  // A value inside an array counts as one of its entries.
  bool value() {
    // Values in an object are not counted here, as key() has counted them, and the outermost value
    // has no container to count in.
    if (stack_.empty() || !stack_.back().array) return true;
    Level& top = stack_.back();
    ++top.count;
    if (top.elements && top.count > MAX_ELEMENTS) return fail(too_many_elements_text().toStdString());
    return true;
  }
  bool open(bool array) {
    // Must run before the push, while the top of the stack is still the parent. Elements are
    // objects, so without this call the element list would never be counted.
    if (!value()) return false;
    if (stack_.size() + 1 > std::size_t(MAX_JSON_DEPTH)) return fail("The design is nested too deeply");
    // For Root the list is the outermost array. For DesignKey it is an array directly under the
    // top object's "elements" key; an "elements" array further down is not held to this bound.
    const bool elements = array && (at_ == ElementListAt::Root ? stack_.empty()
                                                               : stack_.size() == 1 && !stack_[0].array && last_key_is_elements_);
    stack_.push_back({array, elements, 0});
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }
};
}  // namespace

QString too_many_elements_text() {
  return QStringLiteral("The design has too many elements (more than %1).").arg(qulonglong(MAX_ELEMENTS));
}

QString element_room_problem(std::size_t have, std::size_t adding) {
  // `adding` is tested first so that the unsigned subtraction cannot wrap. With 9990 present, 10
  // more fit (9990 <= 9990) and 11 do not (9990 <= 9989 fails).
  if (adding <= MAX_ELEMENTS && have <= MAX_ELEMENTS - adding) return {};
  return QStringLiteral("A label design holds at most %1 elements. This one has %2, and %3 more would not fit.")
      .arg(qulonglong(MAX_ELEMENTS))
      .arg(qulonglong(have))
      .arg(qulonglong(adding));
}

// Reads the text twice: the first pass only checks its shape, the second builds the object. The
// order matters, as the limits are there to refuse costly text before memory is spent on it. An
// exception from the second pass also becomes a DesignError, so callers handle one type.
ojson parse_design_json(const std::string& text, ElementListAt at) {
  DesignShapeCheck check(at);
  if (!ojson::sax_parse(text, &check)) {
    throw DesignError(check.problem.empty() ? std::string("The design is not valid JSON") : check.problem);
  }
  try {
    return ojson::parse(text);
  } catch (const ojson::exception& e) {
    throw DesignError(std::string("The design is not valid JSON: ") + elided_text(e.what()));
  }
}

std::string dump_design_json(const ojson& j) { return python_json_dump(j, 2); }

}  // namespace tavorin
