#pragma once
// The built-in light and dark colours of the tokens the Statistics tab reads.
#include <QHash>

#include "printing/ui/stats_palette.h"

namespace tavorin::test {

inline StatsPalette stats_palette(bool dark) {
  static const QHash<QString, std::pair<const char*, const char*>> tokens{
      {"bg", {"#F8F1F1", "#2A1520"}},       {"bg_panel", {"#FEF9F9", "#3A1E28"}}, {"bg_alt", {"#EFE4E4", "#5A4848"}},
      {"bg_input", {"#FEF9F9", "#3A1E28"}}, {"fg", {"#2E1818", "#F0DDE0"}},       {"fg_muted", {"#8A6060", "#AA8888"}},
      {"fg_inv", {"#FFFFFF", "#FFFFFF"}},   {"accent", {"#A83248", "#D46878"}},   {"info", {"#5A6AAA", "#8098D0"}},
      {"safe", {"#3A8060", "#5AAA80"}},     {"warn", {"#B06030", "#D08058"}},     {"warn_dark", {"#8A4820", "#B06038"}},
      {"danger", {"#A83030", "#D46868"}},   {"slate", {"#8A6565", "#A07878"}},    {"border", {"#DEC8C8", "#502838"}},
      {"separator", {"#EAD8D8", "#401E2C"}}, {"scrollbar", {"#CEB8B8", "#502838"}}};
  return StatsPalette::from_tokens([dark](const char* t) {
    const auto it = tokens.find(QString::fromLatin1(t));
    if (it == tokens.end()) throw std::out_of_range(t);  // as the theme manager does for an unknown token
    return QString::fromLatin1(dark ? it->second : it->first);
  });
}

}  // namespace tavorin::test
