#pragma once
// The message boxes and one-line questions of both manager tabs; tests record them instead.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace tavorin {

struct StickerFormDialogs {
  std::function<void(const QString& title, const QString& text)> warning, error, information;
  std::function<bool(const QString& title, const QString& text)> ask_yes_no;
  // A one-line input dialog with the text filled in; none when cancelled.
  std::function<std::optional<QString>(const QString& title, const QString& prompt, const QString& text)> ask_text;
  static StickerFormDialogs message_boxes(QWidget* owner);
};

}  // namespace tavorin
