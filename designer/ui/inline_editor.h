#pragma once
// The entry that edits a text's, a Code 128's or a QR code's content over the element on the canvas.
// Escape cancels and Return commits; the tab decides what that does to the element.
#include <QLineEdit>
#include <functional>

namespace tavorin {

class InlineEntry : public QLineEdit {
  Q_OBJECT
 public:
  explicit InlineEntry(QWidget* canvas) : QLineEdit(canvas) {}
  // True when the pane had no content row for the element: the text is stored when committed.
  bool own_text = false;
  std::function<void()> on_escape, on_return;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;
};

}  // namespace tavorin
