#pragma once
// JSON that comes from the shared file or the data folder (edits, designs, palettes): anyone may have
// written it, so it is parsed only when its nesting stays within a bound. A value nested deeper is
// treated as invalid, like text that is not JSON, and the reader falls back to its default. Deep
// nesting would otherwise overflow the stack in the recursive copy and dump of the parsed value.
#include <nlohmann/json.hpp>
#include <string_view>

namespace tavorin {

// Far more than any value the program writes (an edits object is 1 deep, a design about 4).
inline constexpr int STORED_JSON_MAX_DEPTH = 64;

// Whether the brackets of the text (outside strings) never nest deeper than max_depth.
bool json_depth_within(std::string_view text, int max_depth = STORED_JSON_MAX_DEPTH);

// The parsed value, or a discarded value (is_discarded()) for text that is not JSON or nests too deep.
template <typename Json = nlohmann::json>
Json parse_stored_json(std::string_view text) {
  if (!json_depth_within(text)) return Json(Json::value_t::discarded);
  return Json::parse(text.begin(), text.end(), nullptr, false);
}

}  // namespace tavorin
