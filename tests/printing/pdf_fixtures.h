/*
 * Builds small PDFs in memory for the page count and render tests, and writes one to disk on
 * request. Objects are appended one after another while their byte offsets are noted, and the
 * cross-reference table at the end is made from those offsets. The objects must be complete before
 * the table is written, since it finds them by position.
 */
#pragma once
// Small PDFs written byte by byte: pages of 144 x 72 points filled red, green, blue, red ..., with an
// optional block of filler data placed before the page tree.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

namespace tavorin::test {

inline QByteArray pdf_with_pages(int pages, int filler_bytes) {
  QByteArray out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
  std::vector<qsizetype> offsets;  // by object number - 1
  // Object 1 is the catalogue, 2 the page tree and 3 the filler; page i takes 4 + 2i and its
  // content 5 + 2i. Three pages make 9 objects.
  const int filler = 3, first_page = 4;
  const int objects = 3 + 2 * pages;
  offsets.resize(objects);
  const auto object = [&](int number, const QByteArray& body) {
    // Noted before the append, so it is the position of the object's own number.
    offsets[number - 1] = out.size();
    out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  object(filler, "<< /Length " + QByteArray::number(filler_bytes) + " >>\nstream\n" + QByteArray(filler_bytes, 'x') +
                     "\nendstream");
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  QByteArray kids;
  for (int i = 0; i < pages; ++i) kids += QByteArray::number(first_page + 2 * i) + " 0 R ";
  object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
  const char* colours[] = {"1 0 0", "0 1 0", "0 0 1"};
  for (int i = 0; i < pages; ++i) {
    const QByteArray content = QByteArray(colours[i % 3]) + " rg 0 0 144 72 re f";
    object(first_page + 2 * i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 72] /Contents " +
                                   QByteArray::number(first_page + 2 * i + 1) + " 0 R >>");
    object(first_page + 2 * i + 1,
           "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  const qsizetype xref = out.size();
  out += "xref\n0 " + QByteArray::number(objects + 1) + "\n0000000000 65535 f \n";
  // The format wants entries of exactly 20 bytes: 10 digits, then 10 more with the line end.
  for (qsizetype o : offsets) out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(objects + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

inline bool write_coloured_pages(const QString& path, int pages = 3) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  return f.write(pdf_with_pages(pages, 16)) > 0;
}

}  // namespace tavorin::test
