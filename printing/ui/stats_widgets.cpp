/*
 * Makes styled labels, buttons and panels for the Statistics tab. Each function returns a new
 * widget without a parent, so the caller must put it in a layout or otherwise give it an owner.
 */
#include "printing/ui/stats_widgets.h"

namespace tavorin {

QLabel* stats_label(const QString& text, QColor fg, const QFont& font, Qt::Alignment align) {
  auto* l = new QLabel(text);
  // Keeps Qt from guessing the format: text that looks like HTML would otherwise be rendered as
  // rich text.
  l->setTextFormat(Qt::PlainText);
  l->setFont(font);
  l->setAlignment(align);
  l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(fg.name()));
  return l;
}

QPushButton* stats_button(const QString& text, QColor bg, QColor fg, const QFont& font) {
  auto* b = new QPushButton(text);
  b->setFont(font);
  b->setCursor(Qt::PointingHandCursor);
  // darker(115) divides the brightness by 1.15, which gives a pressed shade without a palette
  // colour of its own.
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 0; padding: 3px 10px; }"
                                  "QPushButton:pressed { background: %3; }")
                       .arg(bg.name(), fg.name(), bg.darker(115).name()));
  return b;
}

QGroupBox* stats_panel(const QString& title, const StatsPalette& palette) {
  // A group box reads "&" as a shortcut mark; the titles are shown as written.
  auto* g = new QGroupBox(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
  g->setFont(palette.ui(9, true));
  g->setStyleSheet(QStringLiteral("QGroupBox { background: %1; border: 2px groove %2; margin-top: 9px; padding-top: 4px; }"
                                  "QGroupBox::title { subcontrol-origin: margin; left: 8px; color: %3; }")
                       .arg(palette.bg.name(), palette.border.name(), palette.fg.name()));
  return g;
}

}  // namespace tavorin
