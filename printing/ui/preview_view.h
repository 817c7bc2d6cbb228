#pragma once
// Draws the sticker form's preview into its label.
#include <QColor>
#include <QLabel>
#include <QSize>
#include <QString>

#include "printing/image_edits.h"

namespace tavorin {

struct PreviewRequest {
  QString path;                // the form's image file; empty when it has none
  ImageEdits edits;            // the form's current edits
  QSize printable;             // the form's printer's page in dots; empty when unknown
  bool landscape = false;      // the form's orientation
  int preview_px = 160;        // the chosen preview size
  int import_dpi = 300;
  bool previews_enabled = true;
  QColor bg = Qt::white;       // theme colours of the label
  QColor fg_muted = Qt::gray;
};

// Shows the thumbnail, "Previews disabled" or "Preview error". Never throws.
void show_preview(QLabel* preview_label, const PreviewRequest& request);

}  // namespace tavorin
