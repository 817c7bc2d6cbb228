#pragma once
// The designer's document: a label size in dots with its resolution and an ordered list of element
// objects. Elements stay plain JSON objects so keys and types this program does not know survive.
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tavorin {

using ojson = nlohmann::ordered_json;

inline const char* const TVLBL_VERSION = "1.0";
inline const QString UNTITLED_LABEL = QStringLiteral("Untitled Label");

inline constexpr int DEFAULT_LABEL_W = 812;
inline constexpr int DEFAULT_LABEL_H = 1218;
inline constexpr int DEFAULT_LABEL_DPI = 203;

// A design that cannot be taken as it stands; the text says what is wrong, for the caller's error box.
struct DesignError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct LabelSettings {
  std::int64_t width_dots = DEFAULT_LABEL_W;
  std::int64_t height_dots = DEFAULT_LABEL_H;
  std::int64_t dpi = DEFAULT_LABEL_DPI;
  bool portrait() const { return height_dots >= width_dots; }
};

// What the designer tab holds of the document (_label_w/_label_h/_label_dpi, elements, design_name).
// `loaded` keeps the object a design was read from, so its unknown keys are written back after the known ones.
struct LabelDesign {
  LabelSettings settings;
  ojson elements = ojson::array();
  QString design_name = UNTITLED_LABEL;
  ojson loaded = ojson::object();
};

struct LabelPreset {
  const char* name;  // nullptr sizes for "Custom"
  int width_dots, height_dots, dpi;
  bool custom;
};
const std::vector<LabelPreset>& LABEL_PRESETS();

struct GrayPreset {
  const char* hex;
  const char* name;
};
const std::vector<GrayPreset>& GRAY_PRESETS();
QString GRAY_BY_NAME(const QString& name);  // empty when the name is not a preset
QString GRAY_BY_HEX(const QString& hex);    // empty when the colour is not a preset ("Custom...")

const std::vector<int>& ROTATION_DETENTS();
const QStringList& FONT_CHOICES();
const QStringList& DEFAULT_FONT_PRESETS();
const QStringList& DEFAULT_BC_FONT_PRESETS();
const std::vector<std::string>& TEXT_STYLE_KEYS();
const std::vector<std::string>& ELEMENT_TYPES();
// Keys whose values a resolution change rescales on every element; the rest keep their values.
const std::vector<std::string>& DPI_SCALED_KEYS();

struct FontVariant {
  const char* bold;         // nullptr: no entry
  const char* italic;
  const char* bold_italic;
};
// Family name to the file of its regular face; nullptr when the family is not listed.
const char* FONT_FILE_MAP(const QString& family);
const std::vector<std::pair<const char*, const char*>>& FONT_FILE_MAP_ENTRIES();
// The styled face for (family, bold, italic), nullptr when the map has no entry.
const char* FONT_VARIANT_MAP(const QString& family, bool bold, bool italic);

// "e_" and the first 8 hex digits of a random version-4 UUID.
QString _new_id();

// A new element of one of the ten types with its creation keys in order, its corner on the label's
// centre. `bc_font` is the first barcode font preset. Throws DesignError for an unknown type.
ojson make_element(const std::string& etype, const LabelSettings& s, const QString& bc_font);
// A new image element fitted into the label size capped at 400 x 400 dots, never enlarged.
ojson make_image_element(const QString& file_path, int natural_w, int natural_h, const LabelSettings& s);
// Appends a new element (not "image") and returns its id.
QString _add_element(LabelDesign& d, const std::string& etype, const QString& bc_font);

ojson _label_settings(const LabelDesign& d);
// The document to save: version, label settings, elements and meta (name as typed, local time).
ojson _to_dict(const LabelDesign& d);
// Replaces nothing on failure: the whole document is checked first (DesignError).
void _from_dict(LabelDesign& d, const ojson& data);
LabelDesign design_from_dict(const ojson& data);

// Where the element list of a text sits: under the document's "elements" key, or the text itself
// (the clipboard's form).
enum class ElementListAt { DesignKey, Root };
// Parses design text in time linear in its length; DesignError for malformed or too-deep JSON, an
// object with too many keys, or an element list past the bound (found while reading, not after).
ojson parse_design_json(const std::string& text, ElementListAt at = ElementListAt::DesignKey);
// At most `max_chars` characters of a text for a message, cut with an ellipsis.
inline constexpr int MESSAGE_VALUE_CHARS = 200;
std::string elided_text(const std::string& text, int max_chars = MESSAGE_VALUE_CHARS);
// The file form: two-blank indentation, non-ASCII characters as themselves.
std::string dump_design_json(const ojson& j);
// Checks a parsed document before anything of it is applied (DesignError with the reason).
void validate_design(const ojson& data);

inline constexpr int MAX_JSON_DEPTH = 32;
// One bound on the element count for every road: Open, load, paste, duplicate, Add, import and Save.
inline constexpr std::size_t MAX_ELEMENTS = 10000;
// An element has a few dozen keys; an object with thousands is no design.
inline constexpr std::size_t MAX_OBJECT_KEYS = 256;
QString too_many_elements_text();
inline const QString TOO_MANY_ELEMENTS_TITLE = QStringLiteral("Too Many Elements");
// Empty when `adding` more elements fit beside `have`; otherwise the message that refuses them.
QString element_room_problem(std::size_t have, std::size_t adding);

}  // namespace tavorin
