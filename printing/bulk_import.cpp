/*
 * Turns a list of chosen image files into new sticker rows, in two stages with a user's review
 * between them. First the library is read once into a snapshot, and the proposals are worked out
 * from it: image sizes become aspect ratios, ratios become votes for a printer, and file stems
 * give names, tags and brands. After the review, the insert step reads the sticker names from the
 * store again and decides for itself which rows are duplicates. Row order matters throughout,
 * because ties between printers go to whichever was met first.
 */
#include "printing/bulk_import.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>

#include "core/db.h"
#include "platform/file_checks.h"
#include "printing/image_loader.h"
#include "printing/lanczos_resample.h"

namespace tavorin {

namespace {
// The formats whose size Qt's readers take from the header alone.
const QList<QByteArray>& header_formats() {
  // Entries must be lower case, since the reader's format is lower-cased before the lookup.
  static const QList<QByteArray> f = {"png", "jpeg", "jpg", "gif", "bmp", "tiff", "tif", "webp",
                                      "ico", "cur",  "pbm", "pgm", "ppm", "xbm",  "xpm"};
  return f;
}

// Raster formats the plain decoder opens before Qt's guess: decoded whole, as the decoder does.
const QStringList& decoded_suffixes() {
  static const QStringList s = {QStringLiteral("tga"),  QStringLiteral("icb"),  QStringLiteral("vda"),
                                QStringLiteral("vst"),  QStringLiteral("heic"), QStringLiteral("heif"),
                                QStringLiteral("avif"), QStringLiteral("dib")};
  return s;
}

// A null image from a failed decode has size 0 x 0 and so becomes no value, which lets callers
// divide by the height.
std::optional<QSize> usable(QSize s) {
  if (s.width() <= 0 || s.height() <= 0) return std::nullopt;
  return s;
}

// The caller must make sure that four bytes exist from `at`. Bytes 00 00 04 B0 give 1200.
quint32 big_endian_32(const QByteArray& b, int at) {
  const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// Blank parts have to go: an empty value would count as contained in every file stem. "a, ,b" adds
// just "a" and "b".
void add_values(const QString& text, QSet<QString>& into) {
  for (const QString& part : text.split(QLatin1Char(','))) {
    const QString v = part.trimmed();
    if (!v.isEmpty()) into.insert(v);
  }
}
}  // namespace

BulkLibrary read_bulk_library() {
  BulkLibrary lib;
  Connection conn = get_conn();
  {
    // Ascending id fixes the order of both lists, and the tie rules further down depend on it.
    Statement st = conn.prepare("SELECT id, name, image_path, printer, tags, brands FROM stickers ORDER BY id");
    while (st.step()) {
      const Row r = st.row();
      const QString printer = r.text("printer"), image = r.text("image_path");
      if (!printer.isEmpty()) {
        auto it = std::find_if(lib.printer_counts.begin(), lib.printer_counts.end(),
                               [&](const auto& c) { return c.first == printer; });
        if (it == lib.printer_counts.end())
          lib.printer_counts.emplace_back(printer, 1);
        else
          ++it->second;
        // A sticker without a printer has nothing to vote for, so its image is left out here,
        // though its tags, brands and name still count.
        if (!image.isEmpty()) lib.images.emplace_back(image, printer);
      }
      add_values(r.text("tags"), lib.known_tags);
      add_values(r.text("brands"), lib.known_brands);
      lib.names_lower.insert(r.text("name").toLower());
    }
  }
  Statement st = conn.prepare("SELECT tags, brands FROM kits ORDER BY id");
  while (st.step()) {
    add_values(st.row().text("tags"), lib.known_tags);
    add_values(st.row().text("brands"), lib.known_brands);
  }
  return lib;
}

std::optional<QSize> plain_image_size(const QString& path) {
  // Opening a FIFO waits for a writer that never comes; reading a device never ends.
  if (!document_file_problem(path).isEmpty()) return std::nullopt;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray head = f.read(26);
  if (head.size() == 26 && head.startsWith("8BPS")) {
    // Photoshop: height, then width, big-endian, after the signature, version, reserved bytes and channels.
    const quint32 h = big_endian_32(head, 14), w = big_endian_32(head, 18);
    // The upper limit keeps both values within int. A header outside it gives no value at once,
    // with no other decoder tried.
    if (w > 0 && h > 0 && w < (1u << 30) && h < (1u << 30)) return QSize(int(w), int(h));
    return std::nullopt;
  }
  // Targa has no signature (Qt's guess may take it for an icon), and HEIF/AVIF and bare DIBs are not Qt's:
  // the decoder opens them whole, before any guess, and so does this.
  QString error;
  // The size check comes first so that the seek cannot go before the start of the file. This probe
  // moves the read position, hence the return to 0 before Qt's reader gets the file.
  const bool targa_footer = f.size() >= 26 && f.seek(f.size() - 18) && f.read(16) == "TRUEVISION-XFILE";
  if (targa_footer || decoded_suffixes().contains(QFileInfo(path).suffix().toLower()) ||
      (head.size() >= 12 && head.mid(4, 4) == "ftyp"))
    return usable(load_raster_file(path, &error).size());
  if (!f.seek(0)) return std::nullopt;
  QImageReader reader(&f);
  reader.setDecideFormatFromContent(true);
  if (!header_formats().contains(reader.format().toLower())) return std::nullopt;
  // Not every file yields a size from its header; such a file is decoded whole instead.
  if (const QSize s = reader.size(); s.isValid()) return usable(s);
  return usable(load_raster_file(path, &error).size());
}

QString most_popular_printer(const BulkLibrary& library, const QStringList& installed) {
  const std::pair<QString, int>* best = nullptr;
  for (const auto& c : library.printer_counts)
    if (!best || c.second > best->second) best = &c;  // strictly more: a tie keeps the earlier one
  if (best) return best->first;
  return installed.isEmpty() ? QString() : installed.front();
}

std::vector<RatioReference> reference_ratios(const BulkLibrary& library, const SizeReader& size_of) {
  std::vector<RatioReference> out;
  for (const auto& [path, printer] : library.images) {
    // Unreadable images are left out, so the result can be shorter than the list. A path used by
    // three stickers is read three times and votes three times.
    if (const auto size = size_of(path)) out.push_back({double(size->width()) / double(size->height()), printer});
  }
  return out;
}

QString best_printer(std::optional<double> ratio, const std::vector<RatioReference>& references,
                     const QString& popular) {
  if (!ratio || references.empty()) return popular;
  std::vector<std::pair<QString, int>> votes;  // in order of each printer's first vote
  for (const RatioReference& ref : references) {
    // The difference is taken relative to the larger ratio, so swapping the two changes nothing.
    // For a file of 1.5, a reference of 1.33 votes (0.17 / 1.5 = 0.11) and one of 1.0 does not
    // (0.33). The floor keeps the divisor above zero.
    if (std::abs(ref.ratio - *ratio) / std::max({ref.ratio, *ratio, RATIO_FLOOR}) >= RATIO_TOLERANCE) continue;
    auto it = std::find_if(votes.begin(), votes.end(), [&](const auto& v) { return v.first == ref.printer; });
    if (it == votes.end())
      votes.emplace_back(ref.printer, 1);
    else
      ++it->second;
  }
  const std::pair<QString, int>* best = nullptr;
  for (const auto& v : votes)
    if (!best || v.second > best->second) best = &v;
  return best ? best->first : popular;
}

QString detected_values(const QString& stem, const QSet<QString>& known) {
  const QString lower = stem.toLower();
  QStringList found;
  for (const QString& value : known)
    if (lower.contains(value.toLower())) found << value;
  // A QSet has no fixed order, so without sorting the same file could give differently ordered
  // text on each run.
  std::sort(found.begin(), found.end());
  return found.join(QStringLiteral(", "));
}

QString unique_name(const QString& stem, QSet<QString>& reserved_lower) {
  QString name = stem;
  // With "cat" and "cat (2)" reserved, the stem "Cat" becomes "Cat (3)".
  for (int n = 2; reserved_lower.contains(name.toLower()); ++n) name = QStringLiteral("%1 (%2)").arg(stem).arg(n);
  reserved_lower.insert(name.toLower());
  return name;
}

QString file_stem(const QString& path) {
  const QString file = QFileInfo(path).fileName();
  int lead = 0;
  while (lead < file.size() && file[lead] == QLatin1Char('.')) ++lead;
  // "a.tar.gz" gives "a.tar"; a name without a dot gives -1 here and is returned whole.
  const int dot = file.lastIndexOf(QLatin1Char('.'));
  return dot >= lead ? file.left(dot) : file;  // leading dots belong to the name (".png" has no extension)
}

std::vector<BulkProposal> build_proposals(const QStringList& paths, const BulkLibrary& library,
                                          const QStringList& installed, const SizeReader& size_of,
                                          const std::function<bool(int, int)>& progress) {
  const int total = int(paths.size() + library.images.size());
  int done = 0;
  // Called before each file is read; library images count too, so 3 of them and 2 chosen files
  // make a total of 5.
  const auto tick = [&] { return !progress || progress(++done, total); };
  const QString popular = most_popular_printer(library, installed);
  bool stopped = false;
  const std::vector<RatioReference> references =
      reference_ratios(library, [&](const QString& p) -> std::optional<QSize> {
        // reference_ratios has no way to break off, so after a stop its remaining calls fall
        // through here without reading a file or calling progress again.
        if (stopped || !tick()) {
          stopped = true;
          return std::nullopt;
        }
        return size_of(p);
      });
  if (stopped) return {};
  // A copy that grows with each proposal, so two chosen files with the same stem also get
  // different names.
  QSet<QString> reserved = library.names_lower;
  std::vector<BulkProposal> out;
  out.reserve(std::size_t(paths.size()));
  for (const QString& path : paths) {
    if (!tick()) return {};
    const QString stem = file_stem(path);
    std::optional<double> ratio;
    if (const auto size = size_of(path)) ratio = double(size->width()) / size->height();
    out.push_back({path, unique_name(stem, reserved), best_printer(ratio, references, popular),
                   detected_values(stem, library.known_tags), detected_values(stem, library.known_brands)});
  }
  return out;
}

QString dropdown_printer(const QString& guess, const QStringList& installed) {
  if (!installed.isEmpty() && !installed.contains(guess)) return installed.front();
  return guess;
}

QImage bulk_thumbnail(const QString& path) {
  QString error;
  const QImage image = load_raster_file(path, &error);
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
  const QImage rgba = image.convertToFormat(QImage::Format_ARGB32);
  // A 400 x 200 image gives min(0.1, 0.2, 1) = 0.1 and becomes 40 x 20. For 4000 x 10 the height
  // rounds to 0, which the lower bound of 1 below corrects.
  const double scale =
      std::min({double(BULK_THUMBNAIL_PX) / rgba.width(), double(BULK_THUMBNAIL_PX) / rgba.height(), 1.0});
  if (scale >= 1.0) return rgba;
  const int w = std::max(1, int(std::lround(rgba.width() * scale)));
  const int h = std::max(1, int(std::lround(rgba.height() * scale)));
  return lanczos_resize(rgba, w, h);
}

BulkImportResult insert_bulk_stickers(const std::vector<BulkRow>& rows) {
  BulkImportResult result;
  Connection conn = get_conn();
  in_transaction(conn, [&] {
    QSet<QString> taken;
    {
      // Read afresh, because the user may have edited names and the store may have changed since
      // the proposals were made.
      Statement st = conn.prepare("SELECT name FROM stickers");
      while (st.step()) taken.insert(st.row().text("name").toLower());
    }
    for (const BulkRow& row : rows) {
      if (!row.include) continue;
      const QString name = row.name.trimmed();
      // Rows left blank are dropped without being reported as skipped.
      if (name.isEmpty()) continue;
      if (taken.contains(name.toLower())) {
        result.skipped << name;
        continue;
      }
      conn.exec(
          "INSERT INTO stickers (name, image_path, printer, quantity, locked, edits, tags, brands, notes, "
          "bonus_qty) VALUES (?, ?, ?, 1, 0, '{}', ?, ?, '', 1)",
          {name, row.path, row.printer.trimmed(), row.tags.trimmed(), row.brands.trimmed()});
      // Makes later rows of the same import collide too: after "Cat", a row "cat " is skipped.
      taken.insert(name.toLower());
      ++result.imported;
    }
  });
  return result;
}

QString bulk_import_message(const BulkImportResult& result) {
  QString text = QStringLiteral("Imported %1 sticker(s).").arg(result.imported);
  if (result.skipped.isEmpty()) return text;
  const int k = int(result.skipped.size());
  text += QStringLiteral("\n\nSkipped %1 duplicate name(s):\n").arg(k);
  QStringList lines;
  for (int i = 0; i < std::min(k, SKIPPED_NAMES_LISTED); ++i) lines << QStringLiteral("  • ") + result.skipped[i];
  text += lines.join(QLatin1Char('\n'));
  // With 14 skipped names, 12 are listed and this line says "2 more".
  if (k > SKIPPED_NAMES_LISTED) text += QStringLiteral("\n  … and %1 more").arg(k - SKIPPED_NAMES_LISTED);
  return text;
}

}  // namespace tavorin
