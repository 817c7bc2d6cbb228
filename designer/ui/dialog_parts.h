#pragma once
// Small pieces the designer's dialogs are built from: themed backgrounds, plain-text captions,
// separators and flat coloured buttons.
#include <QString>
#include <functional>

class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace tavorin::dialog_parts {

void set_bg(QWidget* w, const QString& colour);
// The dialog keeps the size its layout gives it, and its title bar offers no maximise.
void fix_size(QDialog* dialog);
QLabel* caption(QWidget* parent, const QString& text, const QString& fg, int pt, bool bold = false);
QFrame* hline(QWidget* parent);
// A read-only box can only show one of its items: a name it lacks is put first, so it still shows.
void show_item(QComboBox* cb, const QString& name);

struct ButtonLook {
  QString bg, fg;
  int pt = 8;
  bool bold = false;
  int padx = 10, pady = 4;
};
// Named after its caption, so tests and the eye find it by what it says.
QPushButton* button(QWidget* parent, const QString& text, const ButtonLook& look, std::function<void()> command);

}  // namespace tavorin::dialog_parts
