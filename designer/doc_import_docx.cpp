/*
 * Reads a .docx as a ZIP package and stacks its paragraphs down the label as wrapped text
 * elements. read_docx_paragraphs finds the main part, unpacks it under a size cap and hands the
 * bytes to DocumentXml, which flattens nested tables and controls into one list of paragraphs.
 * _import_docx_elements then walks that list with a running y, and blank paragraphs only add
 * space. Failures travel as exceptions, so a half-read document never yields elements.
 */
#include "designer/doc_import_docx.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "designer/doc_import.h"
#include "designer/units.h"

namespace tavorin {

namespace {

DocumentReadError not_word(const QString& why) {
  return DocumentReadError(QStringLiteral("The file is not a Word document (%1).").arg(why));
}
// Guards the call stack, since each level is a recursive call. A nested table costs three levels
// (table, row, cell), so 21 tables inside each other still pass and the row of the 22nd is
// refused.
constexpr int MAX_NESTING = 64;  // tables inside tables, content controls inside those
constexpr double MAX_POINTS = 1638.0;  // the largest size Word offers
constexpr double GAP_PER_DPI = 0.04;
constexpr int GAP_MIN_DOTS = 4;

// The transitional and the strict form of the format use different namespaces. Comparing the
// namespace instead of the prefix accepts a file whatever prefix it declares.
bool word_ns(QStringView ns) {
  return ns == u"http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
         ns == u"http://purl.oclc.org/ooxml/wordprocessingml/main";
}

// A pull parser for one use over one stream. Each reading method is entered on a start tag and has
// to return with the matching end tag consumed; otherwise the caller's loop takes that end tag for
// its own and stops early.
class DocumentXml {
 public:
  explicit DocumentXml(const QByteArray& xml) : x_(xml) {}

  std::vector<DocxParagraph> paragraphs() {
    while (!x_.atEnd()) {
      if (x_.readNext() == QXmlStreamReader::StartElement && is(u"body")) {
        container(0);
        break;
      }
    }
    // Broken XML makes the nested loops stop as if their elements had ended, so the error is
    // checked here, once, before the partial list could be returned.
    if (x_.hasError()) throw not_word(x_.errorString());
    return std::move(out_);
  }

 private:
  bool is(QStringView name) const { return word_ns(x_.namespaceUri()) && x_.name() == name; }
  // An attribute without a prefix has no namespace and does not match. A missing attribute gives
  // an empty view.
  QStringView attr(QStringView name) const {
    for (const auto& a : x_.attributes())
      if (a.name() == name && word_ns(a.namespaceUri())) return a.value();
    return {};
  }
  void deeper(int depth) const {
    if (depth > MAX_NESTING) throw not_word(QStringLiteral("it is nested too deeply"));
  }

  // The body, a table, a row, a cell, a content control: paragraphs at any depth.
  void container(int depth) {
    deeper(depth);
    while (x_.readNextStartElement()) {
      if (is(u"p")) {
        // A paragraph without runs is kept too, because the importer turns it into vertical space.
        DocxParagraph p;
        paragraph(p, depth + 1);
        out_.push_back(std::move(p));
      } else if (is(u"tbl") || is(u"tr") || is(u"tc") || is(u"sdt") || is(u"sdtContent") || is(u"customXml")) {
        container(depth + 1);
      } else {
        x_.skipCurrentElement();
      }
    }
  }

  // A paragraph's runs, also those inside links, insertions and fields; deleted runs are left out.
  void paragraph(DocxParagraph& p, int depth) {
    deeper(depth);
    while (x_.readNextStartElement()) {
      if (is(u"r")) {
        DocxRun r;
        run(r);
        p.runs.push_back(std::move(r));
      } else if (is(u"hyperlink") || is(u"ins") || is(u"smartTag") || is(u"fldSimple") || is(u"sdt") ||
                 is(u"sdtContent") || is(u"customXml") || is(u"bdo") || is(u"dir")) {
        paragraph(p, depth + 1);
      } else {
        x_.skipCurrentElement();
      }
    }
  }

  void run(DocxRun& r) {
    while (x_.readNextStartElement()) {
      if (is(u"rPr")) {
        properties(r);
      } else if (is(u"t")) {
        // This consumes the end tag itself, so no skip follows. A child element inside the text
        // raises a reader error, which paragraphs() reports.
        r.text += x_.readElementText();
      } else if (is(u"tab")) {
        r.text += QLatin1Char('\t');
        // Even an empty element has an end tag to pass; left unread, it would end this loop and
        // lose the rest of the run.
        x_.skipCurrentElement();
      } else if (is(u"br") || is(u"cr")) {
        r.text += QLatin1Char('\n');
        x_.skipCurrentElement();
      } else {
        x_.skipCurrentElement();  // drawings, text boxes, field codes, deleted text
      }
    }
  }

  void properties(DocxRun& r) {
    while (x_.readNextStartElement()) {
      if (is(u"rFonts")) {
        QStringView f = attr(u"ascii");
        // The second attribute serves when the first is missing; with neither, the font stays
        // empty and the importer's default applies.
        if (f.isEmpty()) f = attr(u"hAnsi");
        r.font = f.trimmed().toString();
      } else if (is(u"sz")) {
        r.points = half_points(attr(u"val"));
      } else if (is(u"color")) {
        const QString v = attr(u"val").toString();
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
        // Values such as "auto" are no hex colour and count as no colour given.
        r.color = hex.match(v).hasMatch() ? v.toUpper() : QString();
      }
      x_.skipCurrentElement();
    }
  }

  // Sizes are half points; strict files may write a measure such as "12pt".
  static double half_points(QStringView v) {
    // "24" gives 12 and "12pt" gives 12. "3277" would be 1638.5, above the maximum, and like zero,
    // negative or unreadable values it gives 0, meaning no size.
    bool ok = false;
    double pts = 0;
    if (v.endsWith(u"pt"))
      pts = v.chopped(2).toDouble(&ok);
    else
      pts = v.toDouble(&ok) / 2.0;
    return ok && std::isfinite(pts) && pts > 0 && pts <= MAX_POINTS ? pts : 0;
  }

  QXmlStreamReader x_;
  std::vector<DocxParagraph> out_;
};

struct ZipCloser {
  // Closes the archive without writing anything back.
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

QByteArray read_part(zip_t* z, zip_int64_t index) {
  zip_stat_t st;
  zip_stat_init(&st);
  // An early refusal by the declared size, which saves unpacking; the loop below enforces the same
  // cap on the real bytes.
  if (zip_stat_index(z, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size > quint64(DOCX_MAX_PART_BYTES))
    throw DocumentReadError(QStringLiteral("The Word document is too large."));
  std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(z, zip_uint64_t(index), 0));
  if (!f) throw not_word(QString::fromLocal8Bit(zip_strerror(z)));
  QByteArray data;
  char buf[64 * 1024];
  // The stored size may lie: read no more than the cap whatever it says.
  for (;;) {
    const zip_int64_t n = zip_fread(f.get(), buf, sizeof buf);
    if (n < 0) throw not_word(QString::fromLocal8Bit(zip_file_strerror(f.get())));
    if (n == 0) break;
    if (data.size() + n > DOCX_MAX_PART_BYTES) throw DocumentReadError(QStringLiteral("The Word document is too large."));
    data.append(buf, qsizetype(n));
  }
  return data;
}

// The main part as the package's relationships name it; word/document.xml in nearly every file.
QString main_part_name(zip_t* z) {
  // A missing or malformed relationships part is no error here: the loop ends and the usual name
  // is returned.
  const zip_int64_t rels = zip_name_locate(z, "_rels/.rels", 0);
  if (rels >= 0) {
    QXmlStreamReader x(read_part(z, rels));
    while (!x.atEnd()) {
      if (x.readNext() != QXmlStreamReader::StartElement || x.name() != u"Relationship") continue;
      // Only the end of the type is compared, since its beginning differs between transitional and
      // strict files.
      if (!x.attributes().value(QLatin1String("Type")).endsWith(u"/officeDocument")) continue;
      QString target = x.attributes().value(QLatin1String("Target")).toString();
      while (target.startsWith(QLatin1Char('/'))) target.remove(0, 1);
      if (!target.isEmpty()) return target;
    }
  }
  return QStringLiteral("word/document.xml");
}

}  // namespace

QString DocxParagraph::text() const {
  QString t;
  for (const DocxRun& r : runs) t += r.text;
  return t;
}

std::vector<DocxParagraph> parse_document_xml(const QByteArray& xml) { return DocumentXml(xml).paragraphs(); }

std::vector<DocxParagraph> read_docx_paragraphs(const QString& path) {
  if (!QFileInfo(path).isFile()) throw DocumentReadError(QStringLiteral("No such file: %1").arg(QFileInfo(path).fileName()));
  int err = 0;
  std::unique_ptr<zip_t, ZipCloser> z(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err));
  if (!z) throw not_word(QStringLiteral("it is not a ZIP package"));
  const QString part = main_part_name(z.get());
  const zip_int64_t index = zip_name_locate(z.get(), part.toUtf8().constData(), 0);
  if (index < 0) throw not_word(QStringLiteral("%1 is missing").arg(part));
  return parse_document_xml(read_part(z.get(), index));
}

ojson _import_docx_elements(const QString& path, std::int64_t label_w, std::int64_t label_h, std::int64_t label_dpi) {
  // Decided by extension before the file is opened, so the user gets the advice on converting and
  // not a ZIP error.
  if (QFileInfo(path).suffix().toLower() == QLatin1String("doc")) throw ImportError(DOC_LEGACY_TEXT);
  const std::vector<DocxParagraph> paragraphs = read_docx_paragraphs(path);
  // At 300 dpi the gap is 12 dots and a 12 point line is 50, so paragraphs start at y = 0, 62 and
  // 124; a blank one between them adds 6.
  const std::int64_t gap = std::max<std::int64_t>(GAP_MIN_DOTS, rounded(double(label_dpi) * GAP_PER_DPI));
  std::int64_t y = 0;
  ojson out = ojson::array();
  for (const DocxParagraph& p : paragraphs) {
    const QString text = p.text().trimmed();
    if (text.isEmpty()) {
      y += floor_div(gap, 2);
      continue;
    }
    // These defaults stand for whatever the first run with text leaves unset; later runs are not
    // asked.
    QString font = QStringLiteral("Arial"), color = QStringLiteral("#000000");
    double points = 12.0;
    for (const DocxRun& r : p.runs) {
      if (r.text.trimmed().isEmpty()) continue;
      if (!r.font.isEmpty()) font = r.font;
      if (r.points > 0) points = r.points;
      if (!r.color.isEmpty()) color = QLatin1Char('#') + r.color;
      break;  // only the first run with text decides
    }
    const std::int64_t fs = _pts_to_dots(points, label_dpi);
    out.push_back(import_text_element(0, y, text, font, fs, label_w, color, true));
    y += fs + gap;
    // Tested after adding, so the first paragraph with text is placed in any case, and one may
    // still start exactly at the label's lower edge.
    if (y > label_h) break;
  }
  if (out.empty()) throw ImportError(DOCX_NO_TEXT);
  return out;
}

}  // namespace tavorin
