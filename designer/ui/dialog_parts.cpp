#include "designer/ui/dialog_parts.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLayout>
#include <QLabel>
#include <QPushButton>

#include "core/ui/fonts.h"

namespace tavorin::dialog_parts {

namespace {
constexpr int BUTTON_PAD_X = 10, BUTTON_PAD_Y = 4;
}  // namespace

void set_bg(QWidget* w, const QString& colour) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, QColor(colour));
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

void show_item(QComboBox* cb, const QString& name) {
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
  if (dialog->layout()) dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QLabel* caption(QWidget* parent, const QString& text, const QString& fg, int pt, bool bold) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(ui_font(pt, bold));
  l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(fg));
  return l;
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
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 0; padding: %3px %4px; }"
                                  "QPushButton:pressed { background: %2; color: %1; }")
                       .arg(look.bg, look.fg)
                       .arg(BUTTON_PAD_Y)
                       .arg(BUTTON_PAD_X));
  QObject::connect(b, &QPushButton::clicked, b, [command = std::move(command)] { command(); });
  return b;
}

}  // namespace tavorin::dialog_parts
