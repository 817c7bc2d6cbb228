#pragma once
// Drawn buttons (painted widgets rather than QPushButtons) as accessibility tools and UI automation
// see them: a push button named by its text, with a press action that does what a click does. Qt asks
// its factories for an interface; the one installed here answers for every widget that is a
// DrawnButton.
#include <QString>

namespace tavorin {

class DrawnButton {
 public:
  virtual ~DrawnButton() = default;
  virtual QString accessible_text() const = 0;
  // What a left click does.
  virtual void accessible_press() = 0;
};

// Installs the factory once; every drawn button's constructor calls it.
void install_drawn_button_access();

}  // namespace tavorin

class QTabBar;
namespace tavorin {
// The notebook's tab bar as accessibility tools see it: a page tab list whose tabs are page tabs
// named by their captions, the current one reported selected, with a press action that selects it.
void make_tabs_report_selection(QTabBar* bar);
}  // namespace tavorin
