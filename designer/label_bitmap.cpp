#include "designer/label_bitmap.h"

#include <QPainter>

namespace tavorin {

const QImage& LabelBitmap::bitmap(const DesignSession& s, const QString& exclude_id) {
  if (have_bitmap_ && revision_ == s.revision() && exclude_ == exclude_id) return bitmap_;
  have_bitmap_ = true;
  revision_ = s.revision();
  exclude_ = exclude_id;
  ++renders_;
  try {
    render_into(bitmap_, s.doc, exclude_id, &_render_elem_cache);
  } catch (const std::exception&) {
    bitmap_ = QImage();  // the label stays white; the chrome still lets the user fix the element
  }
  return bitmap_;
}

const QImage& LabelBitmap::_preview_photo(const DesignSession& s, const ViewTransform& v, QSize canvas,
                                          const QString& exclude_id) {
  const QRect label = v.label_rect();
  const QRect visible = label.intersected(QRect(QPoint(0, 0), canvas));
  const ViewKey key{s.revision(), exclude_id, v._scale, label, visible};
  if (have_view_ && view_key_ == key) return view_;
  have_view_ = true;
  view_key_ = key;
  visible_ = visible;
  if (label.width() <= 0 || label.height() <= 0 || visible.isEmpty()) {
    view_ = QImage();
    return view_;
  }
  const QImage& img = bitmap(s, exclude_id);
  if (img.isNull()) {
    view_ = QImage();
    return view_;
  }
  // The kept picture is drawn over when it has the size: the scaled label covers all of it.
  if (view_.size() != visible.size() || !view_.isDetached()) view_ = QImage(visible.size(), QImage::Format_RGB32);
  QPainter p(&view_);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Only the pixels of the visible part are computed: the painter clips to the image.
  p.translate(label.x() - visible.x(), label.y() - visible.y());
  p.scale(double(label.width()) / img.width(), double(label.height()) / img.height());
  p.drawImage(QPoint(0, 0), img);
  return view_;
}

void LabelBitmap::forget() {
  have_bitmap_ = have_view_ = false;
  bitmap_ = view_ = QImage();
}

}  // namespace tavorin
