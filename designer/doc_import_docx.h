#pragma once
// The Word import: the paragraphs of word/document.xml with their first run's direct formatting
// (font, size in half points, colour), stacked from the top of the label.
#include <QByteArray>
#include <QString>
#include <vector>

namespace tavorin {

inline const QString DOC_LEGACY_TEXT =
    QStringLiteral("Legacy .doc files are not supported.\nOpen the file in Word and save it as .docx, then try again.");
inline const QString DOCX_NO_TEXT = QStringLiteral("No text content found in the document.");
inline constexpr qint64 DOCX_MAX_PART_BYTES = 64ll << 20;  // the unpacked document part, against zip bombs

struct DocxRun {
  QString text;
  QString font;       // empty: the run names none
  double points = 0;  // 0: the run gives no size
  QString color;      // "RRGGBB" as the file has it, upper case; empty: no explicit colour
};

struct DocxParagraph {
  std::vector<DocxRun> runs;
  QString text() const;
};

// The paragraphs of the body in document order, those in table cells and content controls included
// (a text box's paragraphs belong to its drawing and are left out). DocumentReadError on failure.
std::vector<DocxParagraph> read_docx_paragraphs(const QString& path);
std::vector<DocxParagraph> parse_document_xml(const QByteArray& xml);

}  // namespace tavorin
