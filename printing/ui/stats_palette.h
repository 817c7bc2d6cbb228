#pragma once
// The theme colours and font the Statistics tab is built with, one field per theme token it reads.
// The main window fills it from the theme manager when it builds the tab.
#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

namespace tavorin {

struct StatsPalette {
  QColor bg, bg_panel, bg_alt, bg_input;
  QColor fg, fg_muted, fg_inv;
  QColor accent, info, safe, warn, warn_dark, danger, slate;
  QColor border, separator, scrollbar;
  QString font_ui = QStringLiteral("Segoe UI");

  // Reads every field by its token name, e.g. from_tokens([](const char* t) { return TM.token(t); }).
  static StatsPalette from_tokens(const std::function<QString(const char* token)>& token);

  QFont ui(int point_size, bool bold = false) const;
};

}  // namespace tavorin
