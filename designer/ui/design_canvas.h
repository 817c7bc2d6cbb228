#pragma once
// The design canvas: paints what the tab's redraw last computed (the label frame and the scaled
// label bitmap) and hands every pointer, key and size event to the tab's handlers.
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace tavorin {

class LabelBuilderTab;

class DesignCanvas : public QWidget {
  Q_OBJECT
 public:
  static inline const QString CANVAS_BG = QStringLiteral("#AAAAAA");
  static inline const QString LABEL_FRAME = QStringLiteral("#777777");
  static constexpr int LABEL_FRAME_PX = 2;

  DesignCanvas(LabelBuilderTab* tab, QWidget* parent);

  // What a redraw leaves on the canvas: the label rectangle and, when rendering worked, the bitmap.
  // The bitmap is the visible part of the scaled label, drawn with its top-left at photo_pos.
  void set_scene(const QRect& label_rect, const QPixmap& photo, const QPoint& photo_pos);
  void clear_scene();
  QRect label_rect() const { return label_rect_; }
  const QPixmap& photo() const { return photo_; }
  QPoint photo_pos() const { return photo_pos_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void enterEvent(QEnterEvent*) override;

 private:
  QPointer<LabelBuilderTab> tab_;  // the frame may outlive the tab while it is taken down
  QRect label_rect_;
  QPixmap photo_;
  QPoint photo_pos_;
  bool has_scene_ = false;
};

}  // namespace tavorin
