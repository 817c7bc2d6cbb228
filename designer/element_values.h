#pragma once
// Reading an element's keys with each reader's own default. A key that is absent or null takes the
// default; a value of the wrong kind is a DesignError (validation refuses such designs on load).
#include <QColor>
#include <QString>
#include <optional>
#include <string>

#include "designer/label_design.h"

namespace tavorin {

double elem_num(const ojson& e, const char* key, double def);
// The whole part of a numeric key (fraction cut toward zero), range-checked.
std::int64_t elem_whole(const ojson& e, const char* key, std::int64_t def);
// A whole value clamped to [lo, hi] at use, so no stored number can drive an allocation.
std::int64_t elem_whole_clamped(const ojson& e, const char* key, std::int64_t def, std::int64_t lo, std::int64_t hi);
QString elem_text(const ojson& e, const char* key, const QString& def);
bool elem_flag(const ojson& e, const char* key);
std::string elem_type(const ojson& e);
QString elem_id(const ojson& e);

// "#RRGGBB" (either case) to a colour; nothing when the text has another form.
std::optional<QColor> parse_hex_color(const QString& text);
// The element's colour text: black when absent, null or empty.
QString elem_color_text(const ojson& e, const char* key = "color");

}  // namespace tavorin
