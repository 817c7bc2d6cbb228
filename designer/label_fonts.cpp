/*
 * Turns a font name and style into a file name, finds that file in the usual folders, loads it at
 * a pixel size and lays out single lines of glyphs. The usual path is _resolve_font_file,
 * _cached_font, layout_line, draw_line, each taking the result of the one before. One mutex guards
 * the font bytes and both caches of loaded fonts; entries are not removed, so the returned
 * references stay good.
 */
#include "designer/label_fonts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <map>
#include <mutex>

#include "designer/label_design.h"

namespace tavorin {

QStringList FontIndex::usual_folders() {
  const QString home = QDir::homePath();
  return {home + "/.local/share/fonts", home + "/.fonts", "/usr/local/share/fonts", "/usr/share/fonts"};
}

FontIndex::FontIndex(const QStringList& folders) {
  for (const QString& dir : folders) {
    QDirIterator it(dir, {"*.ttf", "*.otf", "*.ttc", "*.TTF", "*.OTF", "*.TTC"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QString key = QFileInfo(path).fileName().toLower();
      // The first path found for a name wins, so the order of usual_folders matters: a copy in the
      // home folder hides one in /usr/share/fonts.
      if (!by_name_.contains(key)) by_name_.insert(key, path);
    }
  }
}

const FontIndex& FontIndex::instance() {
  // The folders are scanned on the first call only; a font installed later is not found until the
  // program starts again.
  static const FontIndex idx(usual_folders());
  return idx;
}

QString FontIndex::path_for(const QString& file_name) const { return by_name_.value(file_name.toLower()); }

QString font_file_name_only(const QString& name) {
  QString n = name;
  n.replace('\\', '/');
  return n.section('/', -1);
}

QString _resolve_font_file(const QString& font_name, bool bold, bool italic) {
  if (bold || italic) {
    if (const char* v = FONT_VARIANT_MAP(font_name, bold, italic)) return QString::fromLatin1(v);
    // Without a bold italic file the bold one is taken, before the regular face is tried.
    if (bold && italic)
      if (const char* b = FONT_VARIANT_MAP(font_name, true, false)) return QString::fromLatin1(b);
  }
  if (const char* r = FONT_FILE_MAP(font_name)) return QString::fromLatin1(r);
  // A family in neither map becomes a guessed file name: "My Font" gives "myfont.ttf".
  QString f = font_name.toLower();
  f.remove(' ');
  return font_file_name_only(f + ".ttf");
}

namespace {
std::mutex g_font_mutex;

// Font files are read once; each size is a new QRawFont over the same bytes.
const QByteArray* font_bytes(const QString& file) {
  // Takes no lock itself, so the caller must hold g_font_mutex. An empty entry records a missing,
  // unreadable or oversized file, which saves asking the disk again. Pointers to the values stay
  // good because std::map does not move its nodes.
  static std::map<QString, QByteArray> bytes;
  auto it = bytes.find(file);
  if (it != bytes.end()) return it->second.isEmpty() ? nullptr : &it->second;
  QByteArray data;
  const QString path = FontIndex::instance().path_for(file);
  constexpr qint64 MAX_FONT_FILE_BYTES = 64ll << 20;
  if (!path.isEmpty()) {
    QFile f(path);
    if (f.size() <= MAX_FONT_FILE_BYTES && f.open(QIODevice::ReadOnly)) data = f.readAll();
  }
  return bytes.emplace(file, data).first->second.isEmpty() ? nullptr : &bytes[file];
}

LoadedFont load_builtin(int size) {
  LoadedFont f;
  QFont q = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  q.setPixelSize(std::max(1, size));
  f.raw = QRawFont::fromFont(q);
  return f;
}
}  // namespace

const LoadedFont& _cached_font(const QString& font_file, int size) {
  static std::map<std::pair<QString, int>, LoadedFont> cache;  // the module-wide FONT_CACHE
  std::lock_guard lock(g_font_mutex);
  // Cut to the bare name before the key is made, so a name with and without its folder shares one
  // entry.
  const QString file = font_file_name_only(font_file);
  auto key = std::make_pair(file, size);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  LoadedFont out;
  for (const QString& cand : {file, QStringLiteral("arial.ttf"), QStringLiteral("Arial.ttf"), QStringLiteral("DejaVuSans.ttf")}) {
    const QByteArray* data = font_bytes(cand);
    if (!data) continue;
    QRawFont raw(*data, std::max(1, size));
    if (raw.isValid()) {
      out.raw = raw;
      out.file = cand;
      break;
    }
  }
  if (!out.valid()) out = load_builtin(size);
  // Stored under the requested name even when a fallback loaded, so the search is not repeated;
  // `file` tells which one it was.
  return cache.emplace(key, out).first->second;
}

const LoadedFont& default_font(int size) {
  static std::map<int, LoadedFont> cache;
  std::lock_guard lock(g_font_mutex);
  if (auto it = cache.find(size); it != cache.end()) return it->second;
  return cache.emplace(size, load_builtin(size)).first->second;
}

TextLine layout_line(const LoadedFont& f, const QString& text) {
  TextLine line;
  // `measured` stays false here, which tells callers to estimate the width themselves.
  if (!f.valid()) return line;
  QString t = text;
  t.replace('\n', ' ').replace('\r', ' ').replace('\t', ' ');
  QList<quint32> glyphs = f.raw.glyphIndexesForString(t);
  QList<QPointF> adv = f.raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
  QList<QPointF> pos;
  pos.reserve(glyphs.size());
  const double ascent = f.raw.ascent();
  double x = 0;
  QRectF ink;
  for (qsizetype i = 0; i < glyphs.size(); ++i) {
    // The baseline lies one ascent below the origin, so draw_line takes the top of the line, not
    // its baseline. Advances of 10, 5 and 10 put glyphs at 0, 10 and 15 and give a line advance of
    // 25.
    pos.append(QPointF(x, ascent));
    const QRectF b = f.raw.boundingRect(glyphs[i]);
    // Blanks have an advance but no ink; they are left out so that `ink` bounds visible marks
    // only.
    if (b.width() > 0 && b.height() > 0) ink = ink.united(b.translated(x, ascent));
    x += adv[i].x();
  }
  line.run.setRawFont(f.raw);
  line.run.setGlyphIndexes(glyphs);
  line.run.setPositions(pos);
  line.advance = x;
  line.ink = ink;
  line.measured = true;
  return line;
}

void draw_line(QPainter& p, const TextLine& line, QPointF origin, const QColor& color) {
  if (!line.measured || line.run.glyphIndexes().isEmpty()) return;
  p.setPen(color);
  p.drawGlyphRun(origin, line.run);
}

}  // namespace tavorin
