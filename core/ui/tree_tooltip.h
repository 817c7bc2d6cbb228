#pragma once
// A delayed tooltip over tree rows showing a value the tree does not display (the sticker tree shows
// each sticker's image path). The value is the row's column-0 data under TREE_VALUE_ROLE.
#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QTimer>

class QTreeView;

namespace tavorin {

class TipWindow;

inline constexpr int TREE_VALUE_ROLE = Qt::UserRole + 1;

class TreeTooltip : public QObject {
 public:
  explicit TreeTooltip(QTreeView* tree, int delay = 500);
  TipWindow* window() const { return _win; }
  bool pending() const { return _after_id.isActive(); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void on_motion(const QPoint& pos, const QPoint& global);
  void hide();
  void show_tip();

  QTreeView* _tree;
  int _delay;
  QPointer<TipWindow> _win;
  QTimer _after_id;
  QPersistentModelIndex _last;
  QString pending_text_;
  QPoint pending_pos_;
};

}  // namespace tavorin
