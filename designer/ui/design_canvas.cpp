#include "designer/ui/design_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "designer/ui/label_builder_tab.h"

namespace tavorin {

DesignCanvas::DesignCanvas(LabelBuilderTab* tab, QWidget* parent) : QWidget(parent), tab_(tab) {
  setCursor(Qt::ArrowCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(1, 1);
}

void DesignCanvas::set_scene(const QRect& label_rect, const QPixmap& photo, const QPoint& photo_pos) {
  label_rect_ = label_rect;
  photo_ = photo;
  photo_pos_ = photo_pos;
  has_scene_ = true;
  update();
}

void DesignCanvas::clear_scene() {
  has_scene_ = false;
  photo_ = QPixmap();
  update();
}

void DesignCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(CANVAS_BG));
  if (!has_scene_) return;
  p.setPen(QPen(QColor(LABEL_FRAME), LABEL_FRAME_PX));
  p.setBrush(Qt::white);
  p.drawRect(label_rect_);
  if (!photo_.isNull()) p.drawPixmap(photo_pos_, photo_);
}

void DesignCanvas::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (tab_) tab_->_on_canvas_resize(e);
}

void DesignCanvas::mousePressEvent(QMouseEvent* e) {
  if (!tab_) return;
  switch (e->button()) {
    case Qt::LeftButton:
      tab_->_on_press(e);
      break;
    case Qt::MiddleButton:
      tab_->_on_pan_start(e);
      break;
    case Qt::RightButton:
      tab_->_on_right_click(e);
      break;
    default:
      break;
  }
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e) {
  if (!tab_) return;
  if (e->buttons() & Qt::LeftButton) tab_->_on_drag(e);
  if (e->buttons() & Qt::MiddleButton) tab_->_on_pan_drag(e);
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* e) {
  if (!tab_) return;
  if (e->button() == Qt::LeftButton) tab_->_on_release(e);
  if (e->button() == Qt::MiddleButton) tab_->_on_pan_end(e);
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!tab_) return;
  if (e->button() == Qt::LeftButton) tab_->_on_double_click(e);
}

void DesignCanvas::wheelEvent(QWheelEvent* e) {
  if (tab_) tab_->_on_mousewheel(e);
}

void DesignCanvas::keyPressEvent(QKeyEvent* e) {
  if (!tab_) return;
  if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) {
    tab_->_delete_selected();
    e->ignore();  // goes on to the window level, where nothing is selected any more
    return;
  }
  QWidget::keyPressEvent(e);
}

void DesignCanvas::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  if (tab_) tab_->_on_canvas_enter();
}

}  // namespace tavorin
