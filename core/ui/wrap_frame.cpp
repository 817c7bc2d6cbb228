/*
 * Flows child widgets into rows by giving their size hints to wrap_positions, both when Qt asks
 * for the height at some width and when it hands over the final rectangle. A new child arrives in
 * two steps: childEvent queues a call to _layout, which then adopts the widget and drops the
 * cached sizes. The layout owns its items, while the widgets belong to the frame.
 */
#include "core/ui/wrap_frame.h"

#include <QChildEvent>
#include <QTimer>
#include <QWidget>

#include "core/widget_kit_geometry.h"

namespace tavorin {

WrapLayout::WrapLayout(QWidget* parent, int h_gap, int v_gap) : QLayout(parent), h_gap_(h_gap), v_gap_(v_gap) {
  setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout() {
  for (QLayoutItem* it : items_) delete it;
}

void WrapLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* WrapLayout::itemAt(int i) const { return i >= 0 && i < count() ? items_[size_t(i)] : nullptr; }

// The caller owns the returned item. A null result outside the range is what ends Qt's usual loops
// that empty a layout.
QLayoutItem* WrapLayout::takeAt(int i) {
  if (i < 0 || i >= count()) return nullptr;
  QLayoutItem* it = items_[size_t(i)];
  items_.erase(items_.begin() + i);
  return it;
}

bool WrapLayout::contains(QWidget* w) const {
  for (QLayoutItem* it : items_) {
    if (it->widget() == w) return true;
  }
  return false;
}

std::vector<QSize> WrapLayout::visible_sizes(std::vector<QLayoutItem*>* items) const {
  std::vector<QSize> sizes;
  for (QLayoutItem* it : items_) {
    if (it->isEmpty()) continue;  // hidden children take no place
    sizes.push_back(it->sizeHint());
    if (items) items->push_back(it);
  }
  return sizes;
}

int WrapLayout::heightForWidth(int width) const {
  return wrap_positions(visible_sizes(nullptr), width, h_gap_, v_gap_).height;
}

QSize WrapLayout::sizeHint() const {
  int w = 0;
  // Asks for one row with a gap after each child: widths 40 and 60 with a gap of 4 give 108, where
  // both fit side by side.
  for (const QSize& s : visible_sizes(nullptr)) w += s.width() + h_gap_;
  return {w, heightForWidth(std::max(1, w))};
}

QSize WrapLayout::minimumSize() const {
  int w = 0;
  // A row can break between children but not inside one, so the widest child sets the limit.
  for (const QSize& s : visible_sizes(nullptr)) w = std::max(w, s.width());
  return {w, 1};
}

void WrapLayout::setGeometry(const QRect& r) {
  QLayout::setGeometry(r);
  std::vector<QLayoutItem*> items;
  // Both lists are filled in the same pass, so index i means the same child in items, sizes and
  // positions even when hidden children are skipped.
  const auto sizes = visible_sizes(&items);
  const WrapLayoutResult res = wrap_positions(sizes, r.width(), h_gap_, v_gap_);
  for (size_t i = 0; i < items.size(); ++i) {
    items[i]->setGeometry(QRect(r.topLeft() + res.positions[i], sizes[i]));
  }
}

WrapFrame::WrapFrame(QWidget* master, int h_gap, int v_gap)
    : QFrame(master), _h_gap(h_gap), _v_gap(v_gap), layout_(new WrapLayout(this, h_gap, v_gap)) {
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
}

void WrapFrame::adopt_children() {
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    // Child windows such as dialogs keep their own place, and the contains test lets this run
    // repeatedly without adding a widget twice.
    if (w && !w->isWindow() && !layout_->contains(w)) layout_->addWidget(w);
  }
}

void WrapFrame::_layout() {
  adopt_children();
  layout_->invalidate();
  updateGeometry();
}

void WrapFrame::childEvent(QChildEvent* e) {
  QFrame::childEvent(e);
  // A child is still being constructed when it is added; take it up once its constructor is done.
  if (e->added() && e->child()->isWidgetType()) {
    // With the frame as context object, the queued call is dropped if the frame is deleted first.
    QTimer::singleShot(0, this, [this] { _layout(); });
  }
}

}  // namespace tavorin
