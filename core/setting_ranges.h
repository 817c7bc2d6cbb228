#pragma once
// The ranges the settings dialogs allow for the number-valued settings the main window reads at start.
// The dialogs refuse values outside them; readers of stored values hold them to the same ranges.
#include <cstdint>

namespace tavorin {

inline constexpr std::int64_t PREVIEW_PX_MIN = 50;    // preview_px_small, preview_px_medium, preview_px_large
inline constexpr std::int64_t PREVIEW_PX_MAX = 1200;
inline constexpr std::int64_t IMPORT_DPI_MIN = 72;    // import_dpi
inline constexpr std::int64_t IMPORT_DPI_MAX = 1200;

}  // namespace tavorin
