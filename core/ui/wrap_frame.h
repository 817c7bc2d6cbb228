#pragma once
// A frame that flows its child widgets left to right into wrapping rows and is as high as its rows
// need at its width (height-for-width). Children are created with the frame as parent and are
// placed by the frame, in creation order.
#include <QFrame>
#include <QLayout>
#include <vector>

namespace tavorin {

class WrapLayout : public QLayout {
 public:
  WrapLayout(QWidget* parent, int h_gap, int v_gap);
  ~WrapLayout() override;
  void addItem(QLayoutItem* item) override;
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int i) const override;
  QLayoutItem* takeAt(int i) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& r) override;
  bool contains(QWidget* w) const;

 private:
  std::vector<QSize> visible_sizes(std::vector<QLayoutItem*>* items) const;
  std::vector<QLayoutItem*> items_;
  int h_gap_, v_gap_;
};

class WrapFrame : public QFrame {
 public:
  explicit WrapFrame(QWidget* master, int h_gap = 4, int v_gap = 4);
  // Takes up children added since the last call and lays them out again; call it after adding or
  // removing children.
  void _layout();
  int _h_gap, _v_gap;

 protected:
  void childEvent(QChildEvent* e) override;

 private:
  void adopt_children();
  WrapLayout* layout_;
};

}  // namespace tavorin
