#pragma once
// The one-line caption of a sticker: its font table and how it is measured and drawn on the page.
#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QRect>
#include <QString>

#include "printing/image_edits.h"

namespace tavorin {

struct FontMapEntry {
  const char* name;
  const char* file;
};

// Caption font names and their TrueType files; also the order of the editor's font list.
inline constexpr FontMapEntry FONT_MAP[] = {
    {"Arial", "arial.ttf"},         {"Arial Bold", "arialbd.ttf"}, {"Times New Roman", "times.ttf"},
    {"Courier New", "cour.ttf"},    {"Verdana", "verdana.ttf"},    {"Tahoma", "tahoma.ttf"},
    {"Calibri", "calibri.ttf"},     {"Impact", "impact.ttf"},      {"Comic Sans MS", "comic.ttf"},
    {"Georgia", "georgia.ttf"},     {"Trebuchet MS", "trebuc.ttf"},
};
inline constexpr const char* FONT_MAP_DEFAULT_FILE = "arial.ttf";
inline constexpr int CAPTION_MIN_PX = 8;


// The FONT_MAP file of a font name; arial.ttf for a name not in the table.
QString font_map_file(const QString& font_name);

// The font at `pixel_size` pixels: the font file found for the name, else the built-in default at
// the same size.
QRawFont caption_font(const QString& font_name, int pixel_size);

// max(8, truncate(page_h x text_size / 100)).
int caption_pixel_size(int page_h, int text_size);

// The caption's outline drawn with its ascender line at y = 0 and its pen starting at x = 0.
QPainterPath caption_path(const QRawFont& font, const QString& text);

// The pixel box of that outline (its ink, rounded outward), as the caption is measured.
QRect caption_box(const QPainterPath& path);

// Where a caption goes on a page of W x H: its outline, the pen origin it is drawn from and the box
// its ink covers on the page. Empty for an empty or blank caption.
struct CaptionLayout {
  QPainterPath path;  // relative to the pen origin
  QPoint origin;
  QRect ink;
  bool empty() const { return path.isEmpty(); }
};
CaptionLayout caption_layout(int W, int H, const ImageEdits& edits);

// Draws the trimmed caption of `edits` onto the page; nothing for an empty or blank caption.
void draw_caption(QImage& page, const ImageEdits& edits);

}  // namespace tavorin
