/*
 * Fills the palette's colours through a token lookup and makes fonts from its font name.
 */
#include "printing/ui/stats_palette.h"

namespace tavorin {

// The table pairs each colour member with its token name, so a new colour field needs a row here
// or it stays an invalid QColor. font_ui is not looked up and keeps its default.
StatsPalette StatsPalette::from_tokens(const std::function<QString(const char* token)>& token) {
  StatsPalette p;
  const std::pair<QColor StatsPalette::*, const char*> fields[] = {
      {&StatsPalette::bg, "bg"},           {&StatsPalette::bg_panel, "bg_panel"},
      {&StatsPalette::bg_alt, "bg_alt"},   {&StatsPalette::bg_input, "bg_input"},
      {&StatsPalette::fg, "fg"},           {&StatsPalette::fg_muted, "fg_muted"},
      {&StatsPalette::fg_inv, "fg_inv"},   {&StatsPalette::accent, "accent"},
      {&StatsPalette::info, "info"},       {&StatsPalette::safe, "safe"},
      {&StatsPalette::warn, "warn"},       {&StatsPalette::warn_dark, "warn_dark"},
      {&StatsPalette::danger, "danger"},   {&StatsPalette::slate, "slate"},
      {&StatsPalette::border, "border"},   {&StatsPalette::separator, "separator"},
      {&StatsPalette::scrollbar, "scrollbar"}};
  for (const auto& [field, name] : fields) p.*field = QColor(token(name));
  return p;
}

QFont StatsPalette::ui(int point_size, bool bold) const {
  QFont f(font_ui, point_size);
  f.setBold(bold);
  return f;
}

}  // namespace tavorin
