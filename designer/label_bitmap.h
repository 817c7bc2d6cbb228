#pragma once
// The label as the canvas shows it: the design rendered at one pixel per dot, kept until the design
// changes, and the part of it inside the canvas scaled to the view, kept until the view changes. A
// pan or a zoom scales again from the kept bitmap and never renders the design; however deep the
// zoom, nothing larger than the canvas is made.
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>

#include "designer/design_session.h"
#include "designer/label_renderer.h"
#include "designer/view_transform.h"

namespace tavorin {

class LabelBitmap {
 public:
  RenderCache _render_elem_cache;

  // The design without `exclude_id`; a null image when it cannot be rendered.
  const QImage& bitmap(const DesignSession& s, const QString& exclude_id);
  // The visible part of the label (its rectangle within a canvas of this size) scaled with bilinear
  // filtering, to be drawn at visible_rect().topLeft(); null when there is nothing to show.
  const QImage& _preview_photo(const DesignSession& s, const ViewTransform& v, QSize canvas, const QString& exclude_id);
  QRect visible_rect() const { return visible_; }
  int renders() const { return renders_; }  // how often the design was rendered
  void forget();  // the next paint renders again

 private:
  bool have_bitmap_ = false;
  std::uint64_t revision_ = 0;
  QString exclude_;
  QImage bitmap_;
  int renders_ = 0;

  struct ViewKey {
    std::uint64_t revision = 0;
    QString exclude;
    double scale = 0;
    QRect label, visible;
    bool operator==(const ViewKey&) const = default;
  };
  bool have_view_ = false;
  ViewKey view_key_;
  QImage view_;
  QRect visible_;
};

}  // namespace tavorin
