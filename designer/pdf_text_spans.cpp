// GLib's headers name struct members after a word that Qt defines as a macro: they come first.
#include <poppler.h>

#include "designer/pdf_text_spans.h"

#include <QRegularExpression>
#include <memory>

#include "designer/doc_import.h"

namespace tavorin {

namespace {

template <typename T>
struct GObjectUnref {
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};
using DocPtr = std::unique_ptr<PopplerDocument, GObjectUnref<PopplerDocument>>;
using PagePtr = std::unique_ptr<PopplerPage, GObjectUnref<PopplerPage>>;

struct GFreer {
  void operator()(void* p) const { g_free(p); }
};
struct AttrListFreer {
  void operator()(GList* l) const { poppler_page_free_text_attributes(l); }
};

// Adding half the divisor before dividing rounds to the nearest step, so 65535 gives 255 and 32768
// gives 128. The largest sum, 65535 * 255 + 32767, still fits an int.
int to_byte(guint16 v) { return (int(v) * 255 + 32767) / 65535; }

// The GLib binding already drops subset tags and names an unnamed font "Default"; other versions
// may not, so both are handled here.
QString font_name(const char* name) {
  if (!name) return {};
  static const QRegularExpression tag(QStringLiteral("^[A-Z]{6}\\+"));
  QString n = QString::fromUtf8(name).remove(tag);
  return n == QLatin1String("Default") ? QString() : n;
}

struct Run {
  int start, end;  // characters, both included
  const PopplerTextAttributes* attrs;
};

}  // namespace

std::vector<PdfTextSpan> pdf_text_spans(const QByteArray& pdf, int page_index) {
  GBytes* bytes = g_bytes_new(pdf.constData(), gsize(pdf.size()));
  GError* err = nullptr;
  DocPtr doc(poppler_document_new_from_bytes(bytes, nullptr, &err));
  // The document holds its own reference to the bytes, so ours is dropped at once, before the
  // failure branch below can throw.
  g_bytes_unref(bytes);
  if (!doc) {
    const QString why = err ? QString::fromUtf8(err->message) : QString();
    if (err) g_error_free(err);
    throw DocumentReadError(QStringLiteral("The PDF reader could not open the file: %1").arg(why));
  }
  PagePtr page(poppler_document_get_page(doc.get(), page_index));
  if (!page) throw DocumentReadError(QStringLiteral("The document has no page %1.").arg(page_index + 1));

  std::unique_ptr<char, GFreer> utf8(poppler_page_get_text(page.get()));
  PopplerRectangle* rects_raw = nullptr;
  guint n_rects = 0;
  // Without a layout the count is forced to 0, and the text still comes out as spans, with null
  // boxes.
  if (!poppler_page_get_text_layout(page.get(), &rects_raw, &n_rects)) n_rects = 0;
  std::unique_ptr<PopplerRectangle, GFreer> rects(rects_raw);
  std::unique_ptr<GList, AttrListFreer> attr_list(poppler_page_get_text_attributes(page.get()));

  std::vector<Run> runs;
  for (GList* l = attr_list.get(); l; l = l->next) {
    const auto* a = static_cast<const PopplerTextAttributes*>(l->data);
    if (a) runs.push_back({a->start_index, a->end_index, a});
  }

  // Layout boxes and attribute ranges count characters of the page text, line breaks included.
  const QList<uint> chars = utf8 ? QString::fromUtf8(utf8.get()).toUcs4() : QList<uint>();
  std::vector<PdfTextSpan> out;
  PdfTextSpan cur;
  const PopplerTextAttributes* cur_attrs = nullptr;
  // Closes the current span: the style is copied from the run's attributes, or left unknown when
  // no run covered the text, and an empty span is dropped. Resetting cur and cur_attrs afterwards
  // lets the loop start the next span from defaults.
  const auto flush = [&] {
    if (!cur.text.isEmpty()) {
      if (cur_attrs) {
        cur.size = cur_attrs->font_size;
        cur.font = font_name(cur_attrs->font_name);
        cur.color = quint32(to_byte(cur_attrs->color.red) << 16 | to_byte(cur_attrs->color.green) << 8 |
                            to_byte(cur_attrs->color.blue));
      }
      out.push_back(std::move(cur));
    }
    cur = PdfTextSpan();
    cur_attrs = nullptr;
  };
  // The index just moves forward, which relies on the runs being in ascending order. With runs 0-4
  // and 5-9, i = 5 passes the first (4 < 5) and settles on the second; a character in a gap
  // between runs gets null attributes.
  std::size_t run = 0;
  for (int i = 0; i < int(chars.size()); ++i) {
    const char32_t cp = chars[i];
    if (cp == U'\n') {
      flush();
      continue;
    }
    while (run < runs.size() && runs[run].end < i) ++run;
    const PopplerTextAttributes* a = run < runs.size() && runs[run].start <= i ? runs[run].attrs : nullptr;
    // Attributes are compared by address, so two neighbouring runs give two spans even when their
    // styles are equal.
    if (!cur.text.isEmpty() && a != cur_attrs) flush();
    cur_attrs = a;
    cur.text += QString::fromUcs4(&cp, 1);
    // White space joins the text but not the box, so a span of blanks alone keeps a null box.
    if (!QChar::isSpace(cp) && guint(i) < n_rects) {
      const PopplerRectangle& r = rects.get()[i];
      const QRectF box(QPointF(r.x1, r.y1), QPointF(r.x2, r.y2));
      cur.box = cur.box.isNull() ? box.normalized() : cur.box.united(box.normalized());
    }
  }
  flush();
  return out;
}

}  // namespace tavorin
