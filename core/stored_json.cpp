/*
 * Measures bracket nesting in one pass over the raw text, without checking that opening and
 * closing brackets match.
 */
#include "core/stored_json.h"

namespace tavorin {

bool json_depth_within(std::string_view text, int max_depth) {
  int depth = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      // In "a\"[" the backslash shields the inner quote, so the bracket still counts as string
      // text.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > max_depth) return false;
        break;
      case ']':
      case '}': --depth; break;
      default: break;
    }
  }
  return true;
}

}  // namespace tavorin
