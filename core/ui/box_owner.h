#pragma once
// A message box centres itself over its owner's window; an owner that is hidden, or that has no
// window on screen, leaves it in the corner of the screen. This finds the window the user is looking at.
#include <QApplication>
#include <QMainWindow>
#include <QWidget>

namespace tavorin {

// `preferred` when its window is on screen; else the open modal dialog, the active window or the
// shown main window, in that order; else `preferred` (nothing is on screen yet).
inline QWidget* box_owner(QWidget* preferred = nullptr) {
  if (preferred && preferred->window()->isVisible()) return preferred;
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
  if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return active;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
  return preferred;
}

}  // namespace tavorin
