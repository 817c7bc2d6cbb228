#pragma once
// The message boxes and one-line questions of both manager tabs; tests record them instead.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace tavorin {

// What a list load does when the store fails (another PC holds the file, the share dropped): the user's own
// actions (Refresh, the reload after a save) are told and the list keeps what it showed; the shell's roads
// (start-up, the auto-refresh poll) get the error and decide, so a damaged file still ends start-up.
enum class StoreFailure { Tell, Throw };

struct StickerFormDialogs {
  std::function<void(const QString& title, const QString& text)> warning, error, information;
  std::function<bool(const QString& title, const QString& text)> ask_yes_no;
  // A one-line input dialog with the text filled in; none when cancelled.
  std::function<std::optional<QString>(const QString& title, const QString& prompt, const QString& text)> ask_text;
  static StickerFormDialogs message_boxes(QWidget* owner);
};

}  // namespace tavorin
