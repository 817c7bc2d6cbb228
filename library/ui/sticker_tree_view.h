#pragma once
// The view of both library trees: typing in it searches nothing (a barcode scanner types into the window,
// and type-ahead would eat its keys), a right click on empty space keeps the selection, and the row's value
// shows only in the delayed plain-text tree tooltip, never in Qt's own (which would read names as markup).
#include <QTreeView>

namespace tavorin {

class LibraryTreeView : public QTreeView {
  Q_OBJECT
 public:
  static constexpr int ROW_HEIGHT_PX = 26;
  explicit LibraryTreeView(QWidget* parent);
  void keyboardSearch(const QString&) override {}

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  bool viewportEvent(QEvent* e) override;
};

}  // namespace tavorin
