/*
 * Holds the table that defines the element types: a row joins a type name with its ZPL function,
 * default values, size reading, single and group resize, scaled keys and property rows. Code finds
 * a row through element_kind and calls its functions, so type-specific behaviour stays in the
 * table. The number helpers keep geometry read from or written to JSON finite and bounded, and the
 * range functions derive slider limits from the label. A new element starts with the common keys
 * from kind_element_head, and the row's defaults supply the rest.
 */
#include "designer/element_kinds.h"

#include <algorithm>
#include <cmath>

#include "designer/editor_constants.h"
#include "designer/units.h"

namespace tavorin {

// Falls back to `def` for a non-object, a missing key, a non-number or a non-finite value, so the
// string "12" is not read as 12. Stored numbers are clamped, but `def` is returned as given.
double geometry_num(const ojson& e, const char* key, double def) {
  if (!e.is_object()) return def;
  auto it = e.find(key);
  if (it == e.end() || !it->is_number()) return def;
  const double v = it->get<double>();
  if (!std::isfinite(v)) return def;
  return std::clamp(v, -MAX_WHOLE_MAGNITUDE, MAX_WHOLE_MAGNITUDE);
}

// Whole values are stored as integers, so 20.0 becomes 20 while 20.5 stays a double; a non-finite
// value becomes 0. The clamp must precede the cast, since converting a double outside the
// integer's range is undefined.
void set_number(ojson& e, const char* key, double v) {
  v = std::isfinite(v) ? std::clamp(v, -MAX_WHOLE_MAGNITUDE, MAX_WHOLE_MAGNITUDE) : 0.0;
  if (std::trunc(v) == v)
    e[key] = static_cast<std::int64_t>(v);
  else
    e[key] = v;
}

namespace {

inline constexpr const char* QR_SAMPLE_CONTENT = "https://example.com";
inline constexpr int MIN_TEXT_FONT = 8;       // the smallest font size a resize leaves a text
inline constexpr int MIN_HR_FONT = 6;         // the smallest human-readable size
// A QR code has one size for both sides. A single resize takes the larger of the two new sides,
// with MIN_DOTS as its floor; a group resize takes half their sum, so 120 and 61 give 90, while 40
// and 50 give 45 and are raised to 50.
inline constexpr int MIN_GROUP_QR_SIZE = 50;  // a group resize never makes a QR code smaller

// Rounding happens before the comparison: 0.4 rounds to 0 and is then raised to a `lo` of 1.
std::int64_t at_least(std::int64_t lo, double v) { return std::max<std::int64_t>(lo, rounded_sat(v)); }

// The key names are parameters because kinds store their extents differently: a QR code passes
// "size" twice, and a vertical line passes its thickness as the width, giving 4 by 300 when both
// keys are missing.
SizeDots keys_size(const ojson& e, const char* wk, double wd, const char* hk, double hd) {
  return {geometry_num(e, wk, wd), geometry_num(e, hk, hd)};
}

// Shared by box, circle, grid and image. The values are stored as received, with no minimum
// applied here.
void write_width_height(ojson& e, std::int64_t w, std::int64_t h) {
  e["width"] = w;
  e["height"] = h;
}

// Code 128 and UPC-A keep their size in the bar keys; Control on a corner scales the text with them.
void symbol_resize(ojson& e, const SingleResize& r) {
  e["bar_width"] = r.w;
  e["bar_height"] = r.h;
  // The new text size is computed from the original values, not the element's current ones, so
  // repeated steps of one drag do not compound: 28 at width 200 becomes 42 at width 300. The
  // divisor is held to at least 1, which rules out division by zero.
  if (r.ctrl_corner)
    e["hr_font_size"] = at_least(MIN_HR_FONT, r.orig_hr_font_size * double(r.w) / std::max(1.0, r.orig_bar_width));
}

// Unlike the single resize, this leaves hr_font_size alone.
void symbol_group_resize(ojson& e, const GroupResize& g) {
  e["bar_width"] = g.w;
  e["bar_height"] = g.h;
}

// A text's size without a measurement: its box width, or less when the content is short.
SizeDots text_size(const ojson& e) {
  // The estimate takes 0.65 of the font size per character: "Text" at size 40 gives 104, below the
  // default width of 200, so the result is 104 by 40. Ten characters would give 260 and are cut to
  // 200. Empty or missing content counts as one character, so a text with a positive size and
  // width keeps some width to click on.
  const double fs = geometry_num(e, "font_size", 40);
  std::int64_t chars = 1;
  if (auto it = e.find("content"); it != e.end() && it->is_string())
    chars = std::max<std::int64_t>(1, code_points(QString::fromStdString(it->get<std::string>())));
  const double estimate = double(whole(std::clamp(fs * 0.65 * double(chars), -MAX_WHOLE_MAGNITUDE, MAX_WHOLE_MAGNITUDE)));
  return {std::min(geometry_num(e, "width", 200), estimate), fs};
}

// Range ends of the barcode font block: the text gap may reach twice the text's size (and, for
// UPC-A, the guard bars' drop below the digits), read when the view is built.
std::int64_t hr_size(const RowContext& c, double def) { return std::int64_t(std::trunc(geometry_num(*c.elem, "hr_font_size", def))); }
// With the default text size of 28 the gap may reach 56. The floor of 1 keeps the slider's range,
// which starts at 0, from being empty when the size is zero or negative.
std::int64_t gap_top_128(const RowContext& c) { return std::max<std::int64_t>(1, 2 * hr_size(c, 28)); }
// The default text size of 20 gives 15 + 40 = 55.
std::int64_t gap_top_upca(const RowContext& c) { return std::max<std::int64_t>(1, 15 + 2 * hr_size(c, 20)); }

PropRow color_row() { return PropRow{.kind = RowKind::Color, .caption = "Color:", .key = "color"}; }
PropRow fill_row() { return PropRow{.kind = RowKind::Fill, .caption = "Fill color:", .key = "fill_color"}; }
PropRow sep() { return prop_row(RowKind::Separator); }
PropRow thickness_row() { return slider_row("Thickness:", "thickness", 1, 50, 4); }

// Fields are positional, so a new row must keep the same order. The fallback sizes in the size
// functions and slider rows largely repeat what the defaults function writes; when a default
// changes, check them too.
const std::vector<ElementKind> kinds = {
    {"text", zpl_text,
     [](ojson& e, const QString&) { e["content"] = "Text", e["font_size"] = 40, e["width"] = 200, e["font"] = "Oswald"; },
     text_size,
     [](ojson& e, const SingleResize& r) {
       e["width"] = r.w;
       // A text has no height key: text_size reports the font size as its height, so dragging the
       // height sets the font size. A height of 5 gives 8.
       e["font_size"] = std::max<std::int64_t>(MIN_TEXT_FONT, r.h);
     },
     [](ojson& e, const GroupResize& g) {
       e["width"] = g.w;
       // Uses g.fs when it is set and g.oh otherwise, times g.fy: 40 times 0.5 gives 20, while 40
       // times 0.1 gives 4 and is raised to 8.
       e["font_size"] = at_least(MIN_TEXT_FONT, g.fs.value_or(g.oh) * g.fy);
     },
     true,
     {"font_size", "width"},
     // A text lays out its whole view itself: style and font first, its position near the end.
     {"Text", "Content:", "Text", 0, false,
      {prop_row(RowKind::StyleCopyPaste), font_box_row("Font:", "font", "Oswald"),
       toggles_row("Style:", {"font_bold", "font_italic", "font_underline", "font_strikethrough"}),
       favorites_row("Favorite fonts:", "font", false), slider_row("Font size:", "font_size", 6, 400, 40),
       slider_row("Width:", "width", 10, label_width_end, 200), check_row("Wrap text:", "wrap"),
       choice3_row("Alignment:", "text_align", "left",
                   {{{"⬛⬜⬜", "left"}, {"⬜⬛⬜", "center"}, {"⬜⬜⬛", "right"}}}, "Arial"),
       choice3_row("V. Align:", "text_valign", "middle", {{{"Top", "top"}, {"Mid", "middle"}, {"Bot", "bottom"}}}),
       sep(), color_row(), sep(), x_row(), y_row(), sep(), prop_row(RowKind::AlignBlock), sep(),
       prop_row(RowKind::Rotation)}}},
    {"barcode128", zpl_barcode128,
     [](ojson& e, const QString& hr) {
       e["content"] = "12345", e["bar_height"] = 100, e["bar_width"] = 200, e["hr_font"] = hr.toStdString();
       // The same 28 is the fallback in gap_top_128 and in this row's property block, so the three
       // must change together.
       e["hr_font_size"] = 28, e["hr_gap"] = 3;
     },
     [](const ojson& e) { return keys_size(e, "bar_width", 200, "bar_height", 100); },
     symbol_resize, symbol_group_resize, false,
     {"bar_height", "bar_width", "hr_font_size"},
     {"Barcode", "Barcode data:", "12345", 28, true,
      {slider_row("Bar height:", "bar_height", 10, label_height_end, 100),
       slider_row("Bar width:", "bar_width", 50, label_width_end, 200), slider_row("Text gap:", "hr_gap", 0, gap_top_128, 3),
       prop_row(RowKind::CheckLine)}}},
    {"upca", zpl_upca,
     [](ojson& e, const QString& hr) {
       // The sample's last digit is a valid check digit: the odd positions add up to 20, tripled
       // to 60, the even ones to 25, and 5 brings the total of 85 to 90.
       e["content"] = "012345678905", e["bar_height"] = 120, e["bar_width"] = 280, e["hr_font"] = hr.toStdString();
       e["hr_font_size"] = 20, e["hr_gap"] = 14;
     },
     // Hit tests assume 200 x 100 for a UPC-A without sizes, unlike the renderer's 280 x 120.
     [](const ojson& e) { return keys_size(e, "bar_width", 200, "bar_height", 100); },
     symbol_resize, symbol_group_resize, false,
     {"bar_height", "bar_width", "hr_font_size"},
     {"UPC-A", "UPC-A (12 digits):", "012345678905", 20, true,
      {slider_row("Bar height:", "bar_height", 10, label_height_end, 120),
       slider_row("Bar width:", "bar_width", 80, label_width_end, 280),
       slider_row("Text gap:", "hr_gap", 0, gap_top_upca, 14), prop_row(RowKind::CheckLine)}}},
    {"qrcode", zpl_qrcode,
     [](ojson& e, const QString&) { e["content"] = QR_SAMPLE_CONTENT, e["size"] = 120; },
     [](const ojson& e) { return keys_size(e, "size", 120, "size", 120); },
     [](ojson& e, const SingleResize& r) { e["size"] = std::max<std::int64_t>(MIN_DOTS, std::max(r.w, r.h)); },
     [](ojson& e, const GroupResize& g) { e["size"] = std::max<std::int64_t>(MIN_GROUP_QR_SIZE, floor_div(g.w + g.h, 2)); },
     false,
     {"size"},
     {"QR Code", "QR data:", "", 0, true, {slider_row("Size:", "size", 50, label_shorter_side, 120)}}},
    {"line_h", zpl_line_h,
     [](ojson& e, const QString&) { e["length"] = 300, e["thickness"] = 4; },
     [](const ojson& e) { return keys_size(e, "length", 300, "thickness", 4); },
     [](ojson& e, const SingleResize& r) { e["length"] = r.w; },
     [](ojson& e, const GroupResize& g) {
       // A group resize also scales the thickness, which a single resize leaves as it was. The
       // floor of 1 keeps a strongly shrunk line from reaching thickness 0.
       e["length"] = g.w;
       e["thickness"] = at_least(1, g.oh * g.fy);
     },
     false,
     {"length", "thickness"},
     {"Horizontal Line", nullptr, "", 0, true, {slider_row("Length:", "length", 1, label_width_end, 300), thickness_row()}}},
    {"line_v", zpl_line_v,
     [](ojson& e, const QString&) { e["length"] = 300, e["thickness"] = 4; },
     [](const ojson& e) { return keys_size(e, "thickness", 4, "length", 300); },
     [](ojson& e, const SingleResize& r) { e["length"] = r.h; },
     [](ojson& e, const GroupResize& g) {
       // The axes are swapped against the horizontal line: the thickness follows the horizontal
       // factor and the length takes the new height.
       e["thickness"] = at_least(1, g.ow * g.fx);
       e["length"] = g.h;
     },
     false,
     {"length", "thickness"},
     {"Vertical Line", nullptr, "", 0, true, {slider_row("Length:", "length", 1, label_height_end, 300), thickness_row()}}},
    {"box", zpl_box,
     [](ojson& e, const QString&) { e["width"] = 200, e["height"] = 100, e["thickness"] = 4, e["corner_radius"] = 0; },
     [](const ojson& e) { return keys_size(e, "width", 200, "height", 100); },
     [](ojson& e, const SingleResize& r) { write_width_height(e, r.w, r.h); },
     [](ojson& e, const GroupResize& g) { write_width_height(e, g.w, g.h); },
     true,
     {"width", "height", "thickness", "corner_radius"},
     {"Box / Border", nullptr, "", 0, true,
      {slider_row("Width:", "width", 10, label_width_end, 200), slider_row("Height:", "height", 10, label_height_end, 100),
       thickness_row(), slider_row("Corner radius:", "corner_radius", 0, 200, 0), fill_row()}}},
    {"circle", zpl_circle,
     [](ojson& e, const QString&) { e["width"] = 100, e["height"] = 100, e["thickness"] = 4; },
     [](const ojson& e) { return keys_size(e, "width", 100, "height", 100); },
     [](ojson& e, const SingleResize& r) { write_width_height(e, r.w, r.h); },
     [](ojson& e, const GroupResize& g) { write_width_height(e, g.w, g.h); },
     true,
     {"width", "height", "thickness"},
     {"Circle / Ellipse", nullptr, "", 0, true,
      {slider_row("Width:", "width", 10, label_width_end, 100), slider_row("Height:", "height", 10, label_height_end, 100),
       thickness_row(), fill_row()}}},
    {"grid", zpl_grid,
     [](ojson& e, const QString&) {
       // Rows and columns are counts, not dots, so they are absent from this kind's scaled keys.
       e["width"] = 200, e["height"] = 100, e["thickness"] = 4, e["rows"] = 2, e["cols"] = 2, e["corner_radius"] = 0;
     },
     [](const ojson& e) { return keys_size(e, "width", 200, "height", 100); },
     [](ojson& e, const SingleResize& r) { write_width_height(e, r.w, r.h); },
     [](ojson& e, const GroupResize& g) { write_width_height(e, g.w, g.h); },
     true,
     {"width", "height", "thickness", "corner_radius"},
     {"Grid", nullptr, "", 0, true,
      {slider_row("Width:", "width", 10, label_width_end, 200), slider_row("Height:", "height", 10, label_height_end, 100),
       thickness_row(), slider_row("Rows:", "rows", 1, 20, 2, ""), slider_row("Columns:", "cols", 1, 20, 2, ""),
       slider_row("Corner radius:", "corner_radius", 0, 200, 0), fill_row()}}},
    {"image", zpl_image,
     [](ojson& e, const QString&) { e["file_path"] = "", e["width"] = 200, e["height"] = 100; },
     [](const ojson& e) { return keys_size(e, "width", 200, "height", 100); },
     [](ojson& e, const SingleResize& r) { write_width_height(e, r.w, r.h); },
     [](ojson& e, const GroupResize& g) { write_width_height(e, g.w, g.h); },
     true,
     {"width", "height"},
     {"Image", nullptr, "", 0, true,
      {prop_row(RowKind::ImageFile), slider_row("Width:", "width", 10, label_width_end, 200),
       slider_row("Height:", "height", 10, label_height_end, 100)}}},
};

}  // namespace

// The table is built during static initialisation, whose order between source files is not fixed,
// so initialisers of globals elsewhere must not call this.
const std::vector<ElementKind>& ELEMENT_KINDS() { return kinds; }

// Built once, on the first call, as the union of the kinds' scaled keys in table order. Keys such
// as "width" occur in several kinds but are listed once, so a caller that multiplies an element's
// value for each listed key scales it only once.
const std::vector<std::string>& scaled_size_keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> out;
    for (const ElementKind& k : kinds)
      for (const char* key : k.scaled_keys)
        if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(key);
    return out;
  }();
  return keys;
}

std::int64_t label_width_end(const RowContext& c) { return c.label_w; }
std::int64_t label_height_end(const RowContext& c) { return c.label_h; }
// A square must fit both ways, so a label of 800 by 400 gives 400.
std::int64_t label_shorter_side(const RowContext& c) { return std::min(c.label_w, c.label_h); }
// The negative and doubled ends let a range run past the label on both sides: a width of 800 gives
// -800 and 1600.
std::int64_t minus_label_width(const RowContext& c) { return -c.label_w; }
std::int64_t twice_label_width(const RowContext& c) { return 2 * c.label_w; }
std::int64_t minus_label_height(const RowContext& c) { return -c.label_h; }
std::int64_t twice_label_height(const RowContext& c) { return 2 * c.label_h; }

// The match is exact and case-sensitive. An unknown type gives null, which callers must check;
// otherwise the pointer refers to the constant table and stays valid while the program runs.
const ElementKind* element_kind(const std::string& type) {
  for (const ElementKind& k : kinds)
    if (type == k.type) return &k;
  return nullptr;
}

// An unknown type throws before anything is built. The result has only the keys common to all
// kinds, so it still needs the defaults of its row before it has content or a size of its own.
ojson kind_element_head(const std::string& type, std::int64_t x, std::int64_t y) {
  if (!element_kind(type)) throw DesignError("Unknown element type: " + type);
  ojson e = ojson::object();
  e["id"] = _new_id().toStdString();
  e["type"] = type;
  e["x"] = x;
  e["y"] = y;
  e["rotation"] = 0;
  return e;
}

}  // namespace tavorin
