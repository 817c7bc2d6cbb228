/*
 * Builds a QPushButton whose colours and padding come from a style sheet fixed at creation, so a
 * later theme change does not reach it.
 */
#include "core/ui/colour_button.h"

#include <QFontMetrics>

#include "core/theme_manager.h"
#include "core/ui/fonts.h"

namespace tavorin {

namespace {
constexpr int PAD_X = 8;
constexpr int PAD_Y = 4;
}  // namespace

QPushButton* colour_button(QWidget* parent, const QString& text, const QString& bg, int point_size, bool bold,
                           int width_chars) {
  auto* b = new QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
  b->setFont(ui_font(point_size, bold));
  b->setCursor(Qt::PointingHandCursor);
  // Keeps Enter in a dialog's text field from pressing this button.
  b->setAutoDefault(false);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: %3px %4px; }"
                                  "QPushButton:focus { outline: none; }")
                       .arg(bg, TM().fg_inv())
                       .arg(PAD_Y)
                       .arg(PAD_X));
  if (width_chars > 0) {
    const QFontMetrics fm(b->font());
    // The padding is added on both sides: 16 characters at 7 px give 112 + 16 = 128 px.
    b->setMinimumWidth(fm.horizontalAdvance(QLatin1Char('0')) * width_chars + 2 * PAD_X);
  }
  return b;
}

}  // namespace tavorin
