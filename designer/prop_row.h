#pragma once
// One row of the properties panel as data: the kind of control, its caption, the key it writes, its
// range and what it shows while the element lacks the key. The element kinds table lists each type's
// rows; the panel widget builds them in order and knows no type.
#include <array>
#include <cstdint>

#include "designer/label_design.h"

namespace tavorin {

// What a range end may depend on: the label size and the element, as they are when the view is built.
struct RowContext {
  std::int64_t label_w = 0, label_h = 0;
  const ojson* elem = nullptr;
};
using BoundFn = std::int64_t (*)(const RowContext&);

struct Bound {
  std::int64_t value = 0;
  BoundFn fn = nullptr;
  constexpr Bound(std::int64_t v = 0) : value(v) {}
  constexpr Bound(std::int64_t (&f)(const RowContext&)) : fn(&f) {}
  std::int64_t at(const RowContext& c) const { return fn ? fn(c) : value; }
};

enum class RowKind {
  LayerBar,        // the four layer buttons
  Heading,         // the type's heading
  Separator,
  Content,         // caption, entry on the shared content variable
  FontBox,         // font families; `text_def` shown while missing
  StyleToggles,    // B, I, U, S over `flags`
  Favorites,       // preset buttons with the gear; `barcode_presets` picks the list
  Slider,          // caption, entry, unit, slider over [low, high]
  Check,           // a check box
  Choice3,         // three buttons over `choices`
  Color,           // the colour choice list and swatch
  Fill,            // the same with "No fill"
  Rotation,        // angle entry, slider and detent buttons
  AlignBlock,      // the six align-to-label buttons
  StyleCopyPaste,  // copy and paste of a text style
  ImageFile,       // the file entry and its browse button
  CheckLine,       // a barcode's scannability line
  Delete,          // the delete button
};

struct Choice {
  const char* caption = "";
  const char* value = "";
};

struct PropRow {
  RowKind kind = RowKind::Separator;
  const char* caption = "";
  const char* key = "";
  Bound low = 0, high = 0;
  double def = 0;             // slider rows: the number shown while the key is missing
  const char* unit = "dots";  // slider rows: empty for no unit label
  const char* text_def = "";  // font boxes and choices: shown while the key is missing
  std::array<const char*, 4> flags{};  // style toggles: bold, italic, underline, strike-through keys
  std::array<Choice, 3> choices{};
  const char* choice_font = "";        // the three buttons' own font family, if any
  bool barcode_presets = false;        // favourites: the barcode list instead of the text one
};

// Range ends that follow the label or the element.
std::int64_t label_width_end(const RowContext& c);
std::int64_t label_height_end(const RowContext& c);
std::int64_t label_shorter_side(const RowContext& c);
std::int64_t minus_label_width(const RowContext& c);
std::int64_t twice_label_width(const RowContext& c);
std::int64_t minus_label_height(const RowContext& c);
std::int64_t twice_label_height(const RowContext& c);

// Row constructors, so each table reads like the panel it builds.
inline PropRow prop_row(RowKind kind) { return PropRow{.kind = kind}; }
inline PropRow slider_row(const char* caption, const char* key, Bound low, Bound high, double def,
                          const char* unit = "dots") {
  return PropRow{.kind = RowKind::Slider, .caption = caption, .key = key, .low = low, .high = high, .def = def, .unit = unit};
}
inline PropRow font_box_row(const char* caption, const char* key, const char* def) {
  return PropRow{.kind = RowKind::FontBox, .caption = caption, .key = key, .text_def = def};
}
inline PropRow toggles_row(const char* caption, std::array<const char*, 4> flags) {
  return PropRow{.kind = RowKind::StyleToggles, .caption = caption, .flags = flags};
}
inline PropRow favorites_row(const char* caption, const char* key, bool barcode) {
  return PropRow{.kind = RowKind::Favorites, .caption = caption, .key = key, .barcode_presets = barcode};
}
inline PropRow check_row(const char* caption, const char* key) {
  return PropRow{.kind = RowKind::Check, .caption = caption, .key = key};
}
inline PropRow choice3_row(const char* caption, const char* key, const char* def, std::array<Choice, 3> choices,
                           const char* font = "") {
  return PropRow{.kind = RowKind::Choice3, .caption = caption, .key = key, .text_def = def, .choices = choices,
                 .choice_font = font};
}
inline PropRow x_row() { return slider_row("X:", "x", minus_label_width, twice_label_width, 0); }
inline PropRow y_row() { return slider_row("Y:", "y", minus_label_height, twice_label_height, 0); }

}  // namespace tavorin
