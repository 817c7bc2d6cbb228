/*
 * Applies the theme in force at three levels: a style and sheet for the whole application, a named
 * look for a single entry, and a palette for windows. The sheet and the palette are computed from
 * the ThemeManager at the moment of the call, so both must be requested again after a theme
 * change.
 */
#include "core/ui/widget_style.h"

#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>

#include "core/theme_manager.h"
#include "core/theme_styles.h"

namespace tavorin {

void apply_widget_style(WidgetStyle& style, const ThemeManager& tm) {
  if (!style.base) {
    style.base = QStyleFactory::create(QStringLiteral("Fusion"));
    // setStyle hands ownership to the application. If Fusion could not be created, base stays null
    // and the next call tries again.
    if (style.base) QApplication::setStyle(style.base);
  }
  style.sheet = widget_style_sheet(tm);
  qApp->setStyleSheet(style.sheet);
}

void set_entry_look(QLineEdit* e, const QString& look) {
  // An entry without the property reads as empty text, so asking for an empty look does nothing
  // there.
  if (!e || e->property("tv_look").toString() == look) return;
  e->setProperty("tv_look", look);
  // Qt does not re-evaluate style sheet rules when a dynamic property changes; unpolishing and
  // polishing again makes the new look take effect.
  e->style()->unpolish(e);
  e->style()->polish(e);
  e->update();
}

QPalette window_palette(const ThemeManager& tm) {
  QPalette p;
  const auto c = [&tm](const char* token) { return tm.color(QString::fromLatin1(token)); };
  p.setColor(QPalette::Window, c("bg"));
  p.setColor(QPalette::WindowText, c("fg"));
  p.setColor(QPalette::Base, c("bg_input"));
  p.setColor(QPalette::AlternateBase, c("bg_alt"));
  p.setColor(QPalette::Text, c("fg"));
  p.setColor(QPalette::PlaceholderText, c("fg_muted"));
  p.setColor(QPalette::Button, c("bg_alt"));
  p.setColor(QPalette::ButtonText, c("fg"));
  p.setColor(QPalette::Highlight, c("accent"));
  p.setColor(QPalette::HighlightedText, c("fg_inv"));
  p.setColor(QPalette::ToolTipBase, c("tooltip_bg"));
  p.setColor(QPalette::ToolTipText, c("tooltip_fg"));
  p.setColor(QPalette::Mid, c("border"));
  p.setColor(QPalette::Dark, c("border"));
  return p;
}

}  // namespace tavorin
