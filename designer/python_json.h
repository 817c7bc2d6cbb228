#pragma once
// JSON text exactly as Python's json.dumps(obj, ensure_ascii=False) writes it, with or without
// indent: the form the design files and the sticker column have always held, so another PC's reader,
// and a byte comparison after a load and save, see the same text.
#include <string>

#include "designer/label_design.h"

namespace tavorin {

// indent < 0: one line with ", " and ": " separators; otherwise that many blanks per level with ","
// and ": ". Non-ASCII characters are written as themselves, or with ensure_ascii as \u escapes
// (surrogate pairs past the first plane) as json.dumps does by default; floats as Python's repr.
std::string python_json_dump(const ojson& j, int indent = -1, bool ensure_ascii = false);

}  // namespace tavorin
