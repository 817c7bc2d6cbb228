/*
 * Makes and adjusts the small widgets the designer's dialogs share. New widgets get the given
 * parent, which owns them; the caller places them in a layout.
 */
#include "designer/ui/dialog_parts.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLayout>
#include <QLabel>
#include <QPushButton>

#include "core/ui/dialog_parts.h"
#include "core/ui/fonts.h"

namespace tavorin::dialog_parts {

void set_bg(QWidget* w, const QString& colour) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, QColor(colour));
  w->setPalette(pal);
  // A child widget does not paint its palette's window colour by itself, so the new colour needs
  // this to show.
  w->setAutoFillBackground(true);
}

void show_item(QComboBox* cb, const QString& name) {
  // The match is exact: "arial" does not find "Arial" and is inserted as a new first item, hence
  // index 0.
  int i = cb->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (i < 0) {
    cb->insertItem(0, name);
    i = 0;
  }
  cb->setCurrentIndex(i);
}

void fix_size(QDialog* dialog) {
  dialog->setWindowFlags((dialog->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) &
                         ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
  // Call this once the layout is set; without one, only the title bar changes.
  if (dialog->layout()) dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QLabel* caption(QWidget* parent, const QString& text, const QString& fg, int pt, bool bold) {
  return plain_label(parent, text, ui_font(pt, bold), fg);
}

QFrame* hline(QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setFrameShape(QFrame::HLine);
  f->setFrameShadow(QFrame::Sunken);
  return f;
}

QPushButton* button(QWidget* parent, const QString& text, const ButtonLook& look, std::function<void()> command) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(text);
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(ui_font(look.pt, look.bold));
  // The two colours fill %1 and %2 in both rules, so pressing swaps them. Vertical padding comes
  // first: pady 4 and padx 10 give "4px 10px".
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 0; padding: %3px %4px; }"
                                  "QPushButton:pressed { background: %2; color: %1; }")
                       .arg(look.bg, look.fg)
                       .arg(look.pady)
                       .arg(look.padx));
  QObject::connect(b, &QPushButton::clicked, b, [command = std::move(command)] { command(); });
  return b;
}

}  // namespace tavorin::dialog_parts
