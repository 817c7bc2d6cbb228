#pragma once
// Fonts by file name: the family and style resolve to a file name, the file is found case-insensitively
// in the usual font folders and loaded as exactly that face (no family lookup, no synthesised styles).
#include <QColor>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace tavorin {

// Lower-cased file name to path over the font folders, built once.
class FontIndex {
 public:
  static const FontIndex& instance();
  explicit FontIndex(const QStringList& folders);
  QString path_for(const QString& file_name) const;  // empty when not found
  static QStringList usual_folders();

 private:
  QHash<QString, QString> by_name_;
};

// A font name is only ever a file name: any directory part is dropped.
QString font_file_name_only(const QString& name);

QString _resolve_font_file(const QString& font_name, bool bold = false, bool italic = false);

struct LoadedFont {
  QRawFont raw;   // invalid only when not even the built-in font loaded
  QString file;   // the file that loaded, empty for the built-in font
  bool valid() const { return raw.isValid(); }
};

// Candidates: the file, "arial.ttf", "Arial.ttf", "DejaVuSans.ttf", then the built-in font.
// Cached by (file, size) for the life of the program.
const LoadedFont& _cached_font(const QString& font_file, int size);
// The built-in font at a size (the renderer's "default font").
const LoadedFont& default_font(int size);

// One laid-out line. The origin is the left end of the ascender line; `ink` is measured from it.
struct TextLine {
  QGlyphRun run;
  double advance = 0;
  QRectF ink;  // empty for text without visible glyphs
  bool measured = false;
};
TextLine layout_line(const LoadedFont& f, const QString& text);
void draw_line(QPainter& p, const TextLine& line, QPointF origin, const QColor& color);

}  // namespace tavorin
