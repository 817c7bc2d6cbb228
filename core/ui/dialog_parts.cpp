/*
 * Builds widgets whose look comes from style sheets filled in at the call, so the colours picked
 * then stay until a new sheet is set. The parent passed in owns each label and button.
 */
#include "core/ui/dialog_parts.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "core/theme_manager.h"

namespace tavorin {

QLabel* plain_label(QWidget* parent, const QString& text, const QFont& font, const QString& colour) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(font);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
  return l;
}

QPushButton* flat_button(QWidget* parent, const QString& text, const QString& bg, const QString& fg, const QFont& font,
                         int padx, int pady) {
  auto* b = new QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
  b->setFont(font);
  b->setFlat(true);
  // A push button in a dialog is auto-default unless told otherwise, and Enter in a text field
  // could then press it.
  b->setAutoDefault(false);
  b->setCursor(Qt::PointingHandCursor);
  // Style sheets list vertical padding first, so pady fills %3: padx 12 and pady 4 give a padding
  // of 4px 12px.
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: %3px %4px; }")
                       .arg(bg, fg)
                       .arg(pady)
                       .arg(padx));
  return b;
}

void paint_dialog(QDialog* dialog, const QString& object_name, const QString& title) {
  dialog->setWindowTitle(title);
  dialog->setObjectName(object_name);
  dialog->setStyleSheet(QStringLiteral("QDialog#%1 { background: %2; }").arg(object_name, TM().bg()));
}

int chars_wide(const QFont& font, int n) { return QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * n; }

}  // namespace tavorin
