/*
 * Registers the compiled-in Qt resource on each call, outside the namespace as Q_INIT_RESOURCE
 * requires, then decodes and scales the logo.
 */
#include "core/ui/product_logo.h"

#include <QImage>

static void init_logo_resource() { Q_INIT_RESOURCE(tavorin); }

namespace tavorin {

QPixmap product_logo(int px) {
  init_logo_resource();
  QImage img(QStringLiteral(":/images/tavorin_logo.png"));
  if (img.isNull()) return {};
  return QPixmap::fromImage(img.scaled(px, px, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace tavorin
