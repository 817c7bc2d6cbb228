#pragma once
// The standard dialogs the image editor, the missing-image finder and the capture dialogs show:
// titled file and colour choosers and plain-text message boxes over a given window. Tests replace them.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace tavorin {

struct ToolDialogs {
  // A file chosen in a chooser titled `title` starting in `dir`; empty when none was chosen.
  std::function<QString(QWidget*, const QString& title, const QString& dir, const QStringList& filters)> open_file;
  // The colour chosen in a chooser titled `title` opened on `initial`; no value when it was cancelled.
  std::function<std::optional<QColor>(QWidget*, const QString& title, const QColor& initial)> choose_color;
  std::function<void(QWidget*, const QString& title, const QString& text)> warning, error, information;
  std::function<bool(QWidget*, const QString& title, const QString& text)> ask_yes_no;

  static ToolDialogs standard();
};

}  // namespace tavorin
