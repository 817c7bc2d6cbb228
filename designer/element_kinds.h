#pragma once
// One row per element type over the ordered JSON element: its creation keys, its size in dots, the
// keys a resize writes its size into, the keys a resolution change scales and its rows in the
// properties panel. Readers look a type up here instead of chaining type tests, so a new kind
// touches one row; an element of an unknown type has no row and keeps every key it holds.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "designer/label_design.h"
#include "designer/label_zpl.h"
#include "designer/prop_row.h"

namespace tavorin {

struct SizeDots {
  double w = 0, h = 0;
};

// What one motion step of a single resize decided (widths and heights already at least MIN_DOTS).
struct SingleResize {
  std::int64_t w = 0, h = 0;
  bool ctrl_corner = false;       // Control held on a corner handle
  double orig_hr_font_size = 0;   // the symbol's text size at the press
  double orig_bar_width = 0;
};

// What one motion step of a group resize decided for one member.
struct GroupResize {
  std::int64_t w = 0, h = 0;      // its new width and height, at least MIN_DOTS
  double fx = 1, fy = 1;          // the group's factors
  double ow = 0, oh = 0;          // its size in dots at the press
  std::optional<double> fs;       // a text element's font size at the press
};

// What the one-element view of the properties panel shows for a type.
struct PanelRows {
  const char* heading;
  const char* content_caption;  // nullptr: the type has no content row
  const char* content_default;  // shown while the element has no content
  int hr_font_size;             // the barcode font block's size shown while missing; 0: no such block
  bool frame;                   // position, align, colour and rotation rows around the type's own
  std::vector<PropRow> rows;    // the type's own rows, in order
};

struct ElementKind {
  const char* type;
  // Its ZPL field blocks (nullptr: the type writes nothing).
  ElemZplFn zpl;
  // The type's creation keys, appended after id, type, x, y and rotation.
  void (*create)(ojson& e, const QString& bc_font);
  // Width and height in dots from the element's keys (a text's measured size is the caller's).
  SizeDots (*size)(const ojson& e);
  void (*write_resize)(ojson& e, const SingleResize& r);
  void (*write_group_resize)(ojson& e, const GroupResize& g);
  bool keeps_proportions;  // Control on a corner handle resizes in proportion
  // Besides x and y: the size keys that keep the physical size through a resolution change and that
  // Scale all scales.
  std::vector<const char*> scaled_keys;
  PanelRows panel;
};

const std::vector<ElementKind>& ELEMENT_KINDS();
const ElementKind* element_kind(const std::string& type);  // nullptr for a type without a row
// A new element's head (fresh id, type, x, y, rotation 0) for a type with a row; DesignError otherwise.
// Every road that makes elements (the Add bar, document imports) starts here.
ojson kind_element_head(const std::string& type, std::int64_t x, std::int64_t y);
inline constexpr double UNKNOWN_KIND_SIDE = 20;           // what an unknown type counts as in hit tests
// Every kind's scaled keys in the table's order, each once. A key that an element holds although its
// type does not use it is scaled too, so no stale size survives a rescale.
const std::vector<std::string>& scaled_size_keys();

// A numeric key for geometry: its value, or `def` when absent, null or not a number; clamped to the
// range validation allows, so no stored value can overflow what is computed from it.
double geometry_num(const ojson& e, const char* key, double def);
// Stores a number as a JSON integer when it is whole, so gestures write 120, not 120.0.
void set_number(ojson& e, const char* key, double v);

}  // namespace tavorin
