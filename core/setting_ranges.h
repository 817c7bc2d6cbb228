#pragma once
// The ranges the settings dialogs accept. The dialogs check typed values against them, and every
// read of a stored value is held to them, so a value another PC or a hand edit put into the shared
// file never makes a preview of gigabytes or a raster of nonsense.
#include <cstdint>
#include <optional>

namespace tavorin {

// Preview sizes in pixels: preview_px_small, preview_px_medium, preview_px_large.
inline constexpr std::int64_t PREVIEW_PX_MIN = 50;
inline constexpr std::int64_t PREVIEW_PX_MAX = 1200;
// Import resolution in dots per inch: import_dpi.
inline constexpr std::int64_t IMPORT_DPI_MIN = 72;
inline constexpr std::int64_t IMPORT_DPI_MAX = 1200;

struct SettingRange {
  std::int64_t min;
  std::int64_t max;
};

// The range of a numeric key that a dialog sets; none for other keys.
std::optional<SettingRange> setting_range(const char* key);

}  // namespace tavorin
