/*
 * Fills a label with the rendered thumbnail, a notice that previews are off, or an error text. The
 * switch is checked first, so no image work runs while previews are off. A missing path is thrown
 * as an error so that it ends in the same handler as a failed render.
 */
#include "printing/ui/preview_view.h"

#include <QPixmap>

#include "printing/sticker_preview.h"

namespace tavorin {

namespace {

void show_text(QLabel* label, const QString& text, const QColor& bg, const QColor& fg) {
  label->setPixmap(QPixmap());
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setStyleSheet(QStringLiteral("background-color: %1; color: %2;").arg(bg.name(), fg.name()));
}

}  // namespace

void show_preview(QLabel* label, const PreviewRequest& r) {
  if (!label) return;
  if (!r.previews_enabled) {
    show_text(label, QStringLiteral("Previews disabled"), r.bg, r.fg_muted);
    return;
  }
  try {
    if (r.path.isEmpty()) throw std::runtime_error("no image");
    const QSize page = preview_page_size(r.printable, r.landscape);
    // Runs before the label is touched, so a throw here leaves only the error text to set.
    const QImage thumb = render_sticker_preview(r.path, r.edits, page, r.preview_px, r.import_dpi);
    label->setText(QString());
    label->setStyleSheet(QStringLiteral("background-color: %1;").arg(r.bg.name()));
    label->setPixmap(QPixmap::fromImage(thumb));
  } catch (const std::exception&) {
    label->setPixmap(QPixmap());
    label->setTextFormat(Qt::PlainText);
    label->setText(QStringLiteral("Preview error"));
  }
}

}  // namespace tavorin
