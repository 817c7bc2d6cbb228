#pragma once
// Feeds the scanner from key presses anywhere in the main window, seen before the widget that has the
// focus; keys typed into text fields and keys on the designer tab never reach it.
#include <QObject>
#include <functional>

class QWidget;

namespace tavorin {

class ScannerTrigger;

class ScannerEventFilter : public QObject {
 public:
  // window: only keys for widgets inside it count. designer_showing: whether the designer tab is selected.
  ScannerEventFilter(QWidget* window, ScannerTrigger* trigger, std::function<bool()> designer_showing,
                     QObject* parent = nullptr);

  // One-line entries (a combo box's entry and a spin box's count) and multi-line text boxes.
  static bool is_text_field(const QWidget* w);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  ScannerTrigger* trigger_;
  std::function<bool()> designer_showing_;
};

}  // namespace tavorin
