/*
 * Paints a label design onto an RGB image, element by element in list order, so later elements
 * cover earlier ones. render_into prepares the white picture and a RenderContext, and
 * ElementPainter reads each element's JSON and picks the drawing method by its type. Symbols and
 * pictures go through the optional RenderCache, keyed by the values that shape them; text, lines
 * and boxes are drawn anew each time. Bitmap sizes are checked against a pixel budget before the
 * bitmap is made. An exception from one element ends the whole render.
 */
#include "designer/label_renderer.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "designer/barcode_symbols.h"
#include "designer/element_values.h"
#include "designer/label_fonts.h"
#include "designer/units.h"

namespace tavorin {

const QImage* RenderCache::find(const std::string& key) const {
  auto it = map_.find(key);
  // The pointer leads into the map, so use it before the next put, which may clear the map or
  // replace the entry.
  return it == map_.end() ? nullptr : &it->second;
}

void RenderCache::put(const std::string& key, const QImage& img) {
  // The size is tested before the insert, so the map may reach LIMIT + 1 entries; the next put
  // then drops them all and starts again with one.
  if (map_.size() > LIMIT) map_.clear();
  map_[key] = img;
}

namespace {

// The advance of words joined by single blanks, from each distinct word measured once: a word's own
// kerned advance, plus the blank between two words and the kerning on either side of it. This is the
// sum layout_line makes for the joined line (glyphs map one to one, kerning is by pairs), so wrapping
// costs time linear in the text instead of laying out the growing line once per word.
class WordMeasure {
 public:
  // Keeps a reference to the font, which must outlive this object. Glyph 0 and a blank of no width
  // stand in when the font gives no glyph for the blank.
  explicit WordMeasure(const LoadedFont& f) : f_(f) {
    const QList<quint32> g = f.raw.glyphIndexesForString(QStringLiteral(" "));
    space_ = g.isEmpty() ? 0 : g[0];
    space_advance_ = g.isEmpty() ? 0 : unkerned(space_);
  }

  struct Word {
    double advance = 0;
    // Empty for a word without glyphs; join then adds no kerning on that side.
    std::optional<quint32> first, last;
  };

  // The reference leads into a QHash and may go stale when another word is inserted, so a caller
  // that keeps the result must copy it.
  const Word& word(const QString& w) {
    auto it = words_.find(w);
    if (it != words_.end()) return *it;
    Word m;
    const QList<quint32> g = f_.raw.glyphIndexesForString(w);
    if (!g.isEmpty()) {
      for (const QPointF& a : f_.raw.advancesForGlyphIndexes(g, QRawFont::KernedAdvances)) m.advance += a.x();
      m.first = g.front();
      m.last = g.back();
    }
    return *words_.insert(w, m);
  }

  // What "a b" adds to the advances of a and b on their own.
  double join(const Word& a, const Word& b) {
    // With a blank of 5, kerning of -0.5 after the left word and -0.25 before the right one, the
    // join adds 4.25.
    double extra = space_advance_;
    if (a.last) extra += kern(*a.last, space_);
    if (b.first) extra += kern(space_, *b.first);
    return extra;
  }

 private:
  const LoadedFont& f_;
  quint32 space_ = 0;
  double space_advance_ = 0;
  QHash<QString, Word> words_;
  QHash<quint64, double> kerns_;

  double unkerned(quint32 g) const {
    const QList<QPointF> a = f_.raw.advancesForGlyphIndexes(QList<quint32>{g});
    return a.isEmpty() ? 0 : a[0].x();
  }
  double kern(quint32 l, quint32 r) {
    // Both glyph numbers share one key, the left one in the upper 32 bits: 2 and 3 give 2 x
    // 4294967296 + 3. The order counts, as the kerning of a pair differs from that of its reverse.
    const quint64 key = quint64(l) << 32 | r;
    auto it = kerns_.find(key);
    if (it != kerns_.end()) return *it;
    const QList<QPointF> a = f_.raw.advancesForGlyphIndexes(QList<quint32>{l, r}, QRawFont::KernedAdvances);
    // The kerning is what the pair changes in its left glyph's advance: 9.5 in the pair and 10
    // alone give -0.5.
    const double k = a.isEmpty() ? 0 : a[0].x() - unkerned(l);
    kerns_.insert(key, k);
    return k;
  }
};

}  // namespace

// Fills each line with as many words as fit. White space of any length, typed line breaks
// included, counts as one blank between words. The result holds at least one line, which the text
// methods rely on when they read the first.
QStringList wrap_text_lines(const LoadedFont& f, const QString& content, std::int64_t bw) {
  static const QRegularExpression ws(QStringLiteral("\\s+"));
  const QStringList words = content.split(ws, Qt::SkipEmptyParts);
  if (words.isEmpty()) return {content};
  // Nothing can be measured without a font, so all words stay on one line.
  if (!f.valid()) return {words.join(QLatin1Char(' '))};
  WordMeasure measure(f);
  QStringList lines;
  QStringList cur;
  double cur_advance = 0;
  std::optional<WordMeasure::Word> cur_last;
  for (const QString& w : words) {
    // A copy, because the next call of word may move the stored entry.
    const WordMeasure::Word m = measure.word(w);
    const double cand = cur_last ? cur_advance + measure.join(*cur_last, m) + m.advance : m.advance;
    // With words of 30, 40 and 25, joins of 5 and a width of 80, the second word reaches 75 and
    // fits; the third would reach 105 and starts a new line. A word wider than the box is not
    // split but gets a line to itself.
    if (!cur_last || cand <= double(bw)) {
      cur << w;
      cur_advance = cand;
    } else {
      lines << cur.join(QLatin1Char(' '));
      cur = QStringList{w};
      cur_advance = m.advance;
    }
    cur_last = m;
  }
  // The loop stores a line only when the next word does not fit, so the last one is still pending
  // here.
  lines << cur.join(QLatin1Char(' '));
  return lines;
}

namespace {

constexpr std::int64_t D = MAX_ELEMENT_DOTS;

// Positions and shape sizes keep their true values (validation bounds them to 1e9, so sums fit);
// only the final pixel coordinates are clamped, where the painter clips them anyway.
std::int64_t pos(const ojson& e, const char* k) { return elem_whole(e, k, 0); }
// The clamp makes the cast to int lossless and leaves room for the painter's own sums.
int px(std::int64_t v) { return int(clamp_i(v, -D, D)); }

// The rule indices 1..n-1 whose offset origin + extent * i / n can land within [lo, hi].
std::pair<std::int64_t, std::int64_t> visible_rules(std::int64_t origin, std::int64_t extent, std::int64_t n,
                                                    std::int64_t lo, std::int64_t hi) {
  // First above last is the empty range, so the callers' loops do not run. A single row or column
  // has no inner rule.
  if (extent == 0 || n <= 1) return {1, 0};
  // Solves the offset formula for i at both ends. Origin 0, extent 1000, n 100 and a window of -5
  // to 205 give -0.5 and 20.5, which become rules 1 to 22 out of 99.
  double a = double(lo - origin) * double(n) / double(extent), b = double(hi - origin) * double(n) / double(extent);
  // A negative extent runs backwards and swaps the two ends.
  if (a > b) std::swap(a, b);
  // One extra rule on either side makes up for the rounding of a rule's position to whole pixels.
  const double first = std::max(1.0, std::floor(a) - 1), last = std::min(double(n - 1), std::ceil(b) + 1);
  return {std::int64_t(first), std::int64_t(last)};
}
std::int64_t size_at_least(const ojson& e, const char* k, std::int64_t def, std::int64_t lo) {
  return elem_whole_clamped(e, k, def, lo, D);
}

void check_pixels(std::int64_t w, std::int64_t h, std::int64_t budget, const char* what) {
  // An empty size passes: there is nothing to allocate.
  if (w <= 0 || h <= 0) return;
  // The sides are tested first, so the product is only formed from two bounded numbers.
  if (w > D || h > D || w * h > budget)
    throw RenderError(std::string(what) + " is too large to render (" + std::to_string(w) + " x " + std::to_string(h) + ")");
}

// A colour that cannot be read takes the key's default, as the ZPL fill does: black for `color`,
// no fill for `fill_color`. One element's bad value must not fail the whole label, and a value Open
// and paste take must save again.
QColor draw_color(const ojson& e) { return parse_hex_color(elem_color_text(e)).value_or(QColor(Qt::black)); }

QString symbol_color(const ojson& e) {
  const QString t = elem_color_text(e);
  // Stays text because it goes into cache keys and to _tint_bc_image. It can be parsed in either
  // case, which qr relies on when it dereferences the parsed colour.
  return parse_hex_color(t) ? t : QStringLiteral("#000000");
}

std::optional<QColor> fill_color(const ojson& e) {
  auto it = e.find("fill_color");
  // A missing key or a value that is not a string means no fill, just like an unreadable colour.
  if (it == e.end() || !it->is_string()) return std::nullopt;
  return parse_hex_color(QString::fromStdString(it->get<std::string>()));
}

std::string cache_key(std::initializer_list<QString> parts) {
  QString k;
  // The separator keeps neighbouring parts apart; without it "1" and "23" would give the same key
  // as "12" and "3".
  for (const QString& p : parts) k += p + QChar(0x1f);
  return k.toStdString();
}

// Ink edges are rounded outward so that partly covered pixels count: ink from 1.2 to 8.1 spans 1
// to 9 and is 8 wide.
int ink_l(const QRectF& r) { return int(std::floor(r.left())); }
int ink_r(const QRectF& r) { return int(std::ceil(r.right())); }
int ink_t(const QRectF& r) { return int(std::floor(r.top())); }
int ink_b(const QRectF& r) { return int(std::ceil(r.bottom())); }
int ink_h(const TextLine& l) { return l.ink.isEmpty() ? 0 : ink_b(l.ink) - ink_t(l.ink); }
int ink_w(const TextLine& l) { return l.ink.isEmpty() ? 0 : ink_r(l.ink) - ink_l(l.ink); }

// In a width of 200 starting at 10, an advance of 60 begins at 80 when centred and at 150 when
// right-aligned. A line wider than the space starts at its left edge instead of sticking out on
// both sides, and an unknown alignment counts as left.
std::int64_t place_h(const QString& align, double advance, std::int64_t c, std::int64_t b) {
  const std::int64_t a = whole(advance);
  if (align == QLatin1String("center")) return b + std::max<std::int64_t>(0, floor_div(c - a, 2));
  if (align == QLatin1String("right")) return b + std::max<std::int64_t>(0, c - a);
  return b;
}

void decorate(QPainter& p, const TextLine& line, QPointF origin, const QColor& col, int width, bool under, bool strike) {
  // A line without visible glyphs gets no decoration, as there is no ink to measure it by.
  if (!(under || strike) || !line.measured || line.ink.isEmpty()) return;
  const QRectF ink = line.ink.translated(origin);
  const int l = ink_l(ink), r = ink_r(ink), t = ink_t(ink), b = ink_b(ink);
  p.setPen(QPen(col, width, Qt::SolidLine, Qt::FlatCap));
  if (under) p.drawLine(QPointF(l, b + 1), QPointF(r, b + 1));
  if (strike) {
    // Halfway between this line's own ink edges, so the height follows the letters: ink from 10 to
    // 31 is struck at 20.
    const double m = double(floor_div(t + b, 2));
    p.drawLine(QPointF(l, m), QPointF(r, m));
  }
}

// Distance between typed lines: the ink bottom of "A" plus 4 dots, the usual multi-line spacing.
std::int64_t line_pitch(const LoadedFont& f, int fs) {
  constexpr int TYPED_LINE_SPACING = 4;
  const TextLine a = layout_line(f, QStringLiteral("A"));
  // If the "A" ends 37 pixels below the origin, lines are 41 apart. Without a measurable "A" the
  // font size takes its place.
  return (a.measured && !a.ink.isEmpty() ? ink_b(a.ink) : fs) + TYPED_LINE_SPACING;
}

// Pastes `bmp` so that its centre stays on the centre of an unrotated box of `orig` size at (x, y).
void paste_centred(QPainter& p, const QImage& bmp, QSize orig, std::int64_t x, std::int64_t y) {
  // A 100 x 40 box turned by a quarter becomes 40 x 100; it is drawn at x + 30, y - 30, and its
  // centre is still x + 50, y + 20.
  p.drawImage(QPointF(px(x - floor_div(bmp.width() - orig.width(), 2)), px(y - floor_div(bmp.height() - orig.height(), 2))), bmp);
}

QImage rotated(const QImage& img, std::int64_t degrees, Qt::TransformationMode mode) {
  // The alpha channel is needed because a turn by an odd angle leaves corners that no source pixel
  // covers; they must stay transparent over what lies beneath.
  QImage a = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Negative angles and whole turns are folded into 0 to 359, so -90 becomes 270.
  return a.transformed(QTransform().rotate(double(floor_mod(degrees, 360))), mode);
}

// Draws a single element at a time through a painter and context it only refers to, so both must
// outlive it. The methods read the JSON with defaults and clamps, so a missing or odd value still
// gives something that can be drawn.
class ElementPainter {
 public:
  ElementPainter(QPainter& p, const RenderContext& ctx) : p_(p), ctx_(ctx) {}

  // An unknown type matches no branch and draws nothing.
  void draw(const ojson& e) {
    const std::string t = elem_type(e);
    if (t == "text") text(e);
    else if (t == "barcode128") code128(e);
    else if (t == "upca") upca(e);
    else if (t == "qrcode") qr(e);
    else if (t == "line_h" || t == "line_v") line(e, t == "line_h");
    else if (t == "box") box(e, false);
    else if (t == "circle") circle(e);
    else if (t == "grid") box(e, true);
    else if (t == "image") image(e);
  }

 private:
  QPainter& p_;
  const RenderContext& ctx_;

  // Without a cache this is a miss and store does nothing, so the callers need no second path.
  const QImage* cached(const std::string& key) const { return ctx_.cache ? ctx_.cache->find(key) : nullptr; }
  void store(const std::string& key, const QImage& img) const {
    if (ctx_.cache) ctx_.cache->put(key, img);
  }

  void text(const ojson& e) {
    const std::int64_t x = pos(e, "x"), y = pos(e, "y");
    const int fs = int(elem_whole_clamped(e, "font_size", 40, 8, MAX_FONT_DOTS));
    const QString file = _resolve_font_file(elem_text(e, "font", "Oswald"), elem_flag(e, "font_bold"), elem_flag(e, "font_italic"));
    const LoadedFont& f = _cached_font(file, fs);
    // Decoration lines grow with the text: 2 pixels at size 40, 1 at size 12.
    const int deco = std::max(1, fs / 20);
    const std::int64_t bw = size_at_least(e, "width", 200, 1);
    const QString content = elem_text(e, "content", "Text");
    const QString align = elem_text(e, "text_align", "left");
    const QString valign = elem_text(e, "text_valign", "middle");
    const bool wrap = elem_flag(e, "wrap");
    const bool under = elem_flag(e, "font_underline"), strike = elem_flag(e, "font_strikethrough");
    const std::int64_t rot = elem_whole(e, "rotation", 0);
    const QColor col = draw_color(e);
    // Without wrapping, a line break in the content still starts a new line, as the user typed it.
    const QStringList lines = wrap ? wrap_text_lines(f, content, bw) : QString(content).remove('\r').split('\n');
    // Tested before the wrap branch, since wrapped lines are already split here and turn the same
    // way. A rotation of 360 also goes through the bitmap.
    if (rot != 0) return rotated_text(e, f, lines, x, y, rot, align, col, deco, under, strike);

    if (wrap) return wrapped_text(f, lines, x, y, fs, bw, align, valign, col, deco, under, strike);
    // Without a measured line each code point counts as half a font size: five characters at size
    // 40 give 100.
    auto fallback_advance = [&](const QString& s) { return double(code_points(s) * floor_div(fs, 2)); };
    std::vector<TextLine> laid;
    for (const QString& l : lines) laid.push_back(layout_line(f, l));
    auto advance = [&](std::size_t i) { return laid[i].measured ? laid[i].advance : fallback_advance(lines[int(i)]); };
    const std::int64_t pitch = line_pitch(f, fs);
    QRectF block;
    // The ink of all lines is joined at their final distances, so the vertical placement moves the
    // block as one.
    for (std::size_t i = 0; i < laid.size(); ++i)
      if (!laid[i].ink.isEmpty()) block = block.united(laid[i].ink.translated(0, double(std::int64_t(i) * pitch)));
    const int h = laid[0].measured ? std::max(1, block.isEmpty() ? 0 : ink_b(block) - ink_t(block)) : fs;
    // The space for vertical alignment is one font size high. At size 40 with 28 pixels of ink the
    // offset is 0 for top, 6 for middle and 12 for bottom; an unknown value counts as middle.
    std::int64_t off = valign == QLatin1String("bottom") ? fs - h : valign == QLatin1String("top") ? 0 : floor_div(fs - h, 2);
    // A block taller than the font size, as several lines often are, would get a negative offset;
    // it starts at y and grows downwards.
    off = std::max<std::int64_t>(0, off);
    for (std::size_t i = 0; i < laid.size(); ++i) {
      // Each line is aligned by its own advance, so centred lines of different lengths share a
      // middle.
      const QPointF o(double(place_h(align, advance(i), bw, x)), double(y + off + std::int64_t(i) * pitch));
      draw_line(p_, laid[i], o, col);
      decorate(p_, laid[i], o, col, deco, under, strike);
    }
  }

  // Only the lines that can reach the label are laid out and drawn: a long text costs its wrapping,
  // not a layout of every line below the label's edge.
  void wrapped_text(const LoadedFont& f, const QStringList& lines, std::int64_t x, std::int64_t y, int fs,
                    std::int64_t bw, const QString& align, const QString& valign, const QColor& col, int deco,
                    bool under, bool strike) {
    const TextLine first = layout_line(f, lines[0]);
    // The ink height of the first line sets the distance for all lines, so that they stay evenly
    // spaced: 28 pixels of ink give 30.
    const std::int64_t lh = first.measured ? std::max(1, ink_h(first)) + 2 : fs + 2;
    const std::int64_t total = lh * std::int64_t(lines.size());
    std::int64_t top = y;
    // Alignment only moves text whose total height is below one font size; longer text starts at
    // y.
    if (valign == QLatin1String("bottom")) top = y + std::max<std::int64_t>(0, fs - total);
    else if (valign != QLatin1String("top")) top = y + std::max<std::int64_t>(0, floor_div(fs - total, 2));
    // Glyphs reach at most about a font size above and below their line's box.
    const std::int64_t reach = 2 * std::int64_t(fs) + lh;
    const std::int64_t n = std::int64_t(lines.size());
    const std::int64_t from = std::clamp<std::int64_t>(floor_div(-reach - top, lh), 0, n);
    const std::int64_t to = std::clamp<std::int64_t>(floor_div(ctx_.label_h + reach - top, lh) + 1, from, n);
    for (std::int64_t i = from; i < to; ++i) {
      const TextLine line = i == 0 ? first : layout_line(f, lines[int(i)]);
      const double a = line.measured ? line.advance : double(code_points(lines[int(i)]) * floor_div(fs, 2));
      const QPointF o(double(place_h(align, a, bw, x)), double(top + i * lh));
      draw_line(p_, line, o, col);
      decorate(p_, line, o, col, deco, under, strike);
    }
  }

  // Draws the lines into a transparent bitmap just large enough for their ink, then turns that
  // bitmap. The element's width plays no part here: lines are aligned against the widest of them.
  void rotated_text(const ojson& e, const LoadedFont& f, const QStringList& lines, std::int64_t x, std::int64_t y,
                    std::int64_t rot, const QString& align, const QColor& col, int deco, bool under, bool strike) {
    std::vector<TextLine> laid;
    for (const QString& l : lines) laid.push_back(layout_line(f, l));
    const bool measured = laid[0].measured;
    const int fs = int(elem_whole_clamped(e, "font_size", 40, 8, MAX_FONT_DOTS));
    std::int64_t tw = 0, lh = 0;
    if (measured) {
      // Widest and tallest ink are taken over all lines, so every line gets the same height and a
      // share of the bitmap.
      for (const auto& l : laid) tw = std::max<std::int64_t>(tw, ink_w(l)), lh = std::max<std::int64_t>(lh, ink_h(l));
      lh += 2;
    } else {
      tw = code_points(elem_text(e, "content", "Text")) * floor_div(fs, 2);
      lh = fs;
    }
    const std::int64_t th = lh * std::int64_t(laid.size());
    // The bitmap's size follows from the length of the text, so it must be checked before the
    // allocation below.
    check_pixels(tw + 4, th + 4, MAX_ELEMENT_PIXELS, "Rotated text");
    QImage bmp(int(std::max<std::int64_t>(1, tw + 4)), int(std::max<std::int64_t>(1, th + 4)), QImage::Format_ARGB32_Premultiplied);
    bmp.fill(Qt::transparent);
    {
      // The inner scope ends this painter before the bitmap is read and turned.
      QPainter q(&bmp);
      q.setRenderHint(QPainter::TextAntialiasing);
      for (std::size_t i = 0; i < laid.size(); ++i) {
        // The 2 matches the margin on each side, for which 4 was added to width and height.
        const QPointF o(double(place_h(align, laid[i].advance, tw, 2)), double(2 + std::int64_t(i) * lh));
        draw_line(q, laid[i], o, col);
        decorate(q, laid[i], o, col, deco, under, strike);
      }
    }
    // Nearest-pixel sampling adds no blended edge pixels.
    const QImage r = rotated(bmp, rot, Qt::FastTransformation);
    // The turned bitmap's own top left corner goes to x, y; unlike UPC-A symbols and pictures,
    // text does not turn about a fixed centre.
    p_.drawImage(QPointF(px(x), px(y)), r);
  }

  void human_readable(const ojson& e, std::int64_t x, std::int64_t y, std::int64_t bw, std::int64_t bh,
                      const QString& content, std::int64_t def_size) {
    const int size = int(elem_whole_clamped(e, "hr_font_size", def_size, 6, MAX_FONT_DOTS));
    QString family = elem_text(e, "hr_font", "Courier");
    if (family.isEmpty()) family = QStringLiteral("Courier");
    const LoadedFont& f = _cached_font(_resolve_font_file(family, elem_flag(e, "hr_font_bold"), elem_flag(e, "hr_font_italic")), size);
    // A negative gap counts as 0, so the text cannot be moved up into the bars.
    const std::int64_t gap = std::max<std::int64_t>(0, elem_whole_clamped(e, "hr_gap", 3, -D, D));
    // A blank stands in for empty content, so the layout has a line to work on.
    const QString shown = content.isEmpty() ? QStringLiteral(" ") : content;
    const TextLine line = layout_line(f, shown);
    const QColor col = draw_color(e);
    double ox, oy;
    if (line.measured) {
      const int l = line.ink.isEmpty() ? 0 : ink_l(line.ink), r = line.ink.isEmpty() ? 0 : ink_r(line.ink);
      const int top = line.ink.isEmpty() ? 0 : ink_t(line.ink);
      // Centres the ink, not the advance. With x 10, width 200 and ink from 2 to 62 the line
      // starts at 78, so the ink runs from 80 to 140 around the middle at 110.
      ox = double(x + floor_div(bw, 2) - floor_div(l + r, 2));
      // Taking off the space above the ink makes the visible digits begin exactly `gap` below the
      // bars.
      oy = double(y + bh + gap - std::max(0, top));
    } else {
      // Half of the estimated width is taken from the middle, as there is no ink to centre.
      ox = double(x + floor_div(bw, 2) - code_points(shown) * floor_div(size, 2) / 2);
      oy = double(y + bh + gap);
    }
    draw_line(p_, line, QPointF(ox, oy), col);
    decorate(p_, line, QPointF(ox, oy), col, std::max(1, size / 20), elem_flag(e, "hr_font_underline"),
             elem_flag(e, "hr_font_strikethrough"));
  }

  void code128(const ojson& e) {
    const std::int64_t x = pos(e, "x"), y = pos(e, "y");
    const std::int64_t bw = size_at_least(e, "bar_width", 200, 1), bh = size_at_least(e, "bar_height", 100, 1);
    const QString content = elem_text(e, "content", "");
    const QRect box(QPoint(px(x), px(y)), QPoint(int(x + bw), int(y + bh)));
    const bool have = ctx_.encoder && ctx_.encoder->has(Symbology::Code128);
    // Three outcomes: content and an encoder give the symbol, no content gives a white box with or
    // without an encoder, and content without an encoder gives the box with a notice.
    if (have && !content.isEmpty()) {
      const QString color = symbol_color(e);
      const std::string key = cache_key({"bc128", content, QString::number(bw), QString::number(bh), QString::number(ctx_.dpi), color});
      if (const QImage* c = cached(key)) {
        p_.drawImage(QPoint(px(x), px(y)), *c);
      } else {
        // Checked on a miss only, since a stored bitmap of the same size has passed already.
        check_pixels(bw, bh, MAX_ELEMENT_PIXELS, "Code 128 symbol");
        const QImage img = _tint_bc_image(code128_bitmap(*ctx_.encoder, content, int(bw), int(bh)), color);
        store(key, img);
        p_.drawImage(QPoint(px(x), px(y)), img);
      }
    } else if (content.isEmpty()) {
      p_.fillRect(box, Qt::white);
    } else {
      missing_library_box(box);
    }
    // The text is drawn outside the cached bitmap, so a change of its font or gap reuses the
    // stored bars.
    human_readable(e, x, y, bw, bh, content, 28);
  }

  void missing_library_box(const QRect& box) {
    p_.fillRect(box, Qt::white);
    p_.setPen(QPen(Qt::black, 0));
    // drawRect's outline reaches one pixel past the given width and height; the adjustment keeps
    // it on the box.
    p_.drawRect(box.adjusted(0, 0, -1, -1));
    const LoadedFont& f = default_font(12);
    const TextLine line = layout_line(f, QStringLiteral("barcode library missing"));
    if (line.measured && !line.ink.isEmpty()) {
      const QPointF c = QRectF(box).center();
      // Subtracting the ink's centre puts the middle of the visible text on the middle of the box.
      draw_line(p_, line, QPointF(c.x() - line.ink.center().x(), c.y() - line.ink.center().y()), Qt::red);
    }
  }

  void upca(const ojson& e) {
    const std::int64_t x = pos(e, "x"), y = pos(e, "y");
    const std::int64_t bw = size_at_least(e, "bar_width", 280, 1), bh = size_at_least(e, "bar_height", 120, 1);
    const int size = int(elem_whole_clamped(e, "hr_font_size", 20, 6, MAX_FONT_DOTS));
    QString family = elem_text(e, "hr_font", "Courier");
    if (family.isEmpty()) family = QStringLiteral("Courier");
    const QString file = _resolve_font_file(family, elem_flag(e, "hr_font_bold"), elem_flag(e, "hr_font_italic"));
    const std::int64_t gap = std::max<std::int64_t>(0, elem_whole_clamped(e, "hr_gap", 3, -D, D));
    const QString content = elem_text(e, "content", "");
    const QString color = symbol_color(e);
    const bool under = elem_flag(e, "hr_font_underline"), strike = elem_flag(e, "hr_font_strikethrough");
    // Font file, size, gap and decorations belong to the key because the digits are part of this
    // bitmap, unlike those of Code 128.
    const std::string key = cache_key({"upca", content, QString::number(bw), QString::number(bh), file, QString::number(size),
                                       QString::number(gap), color, QString::number(under), QString::number(strike)});
    QImage img;
    if (const QImage* c = cached(key)) {
      img = *c;
    } else {
      // The true height is known only after rendering, so a generous one is tested: 120 high with
      // gap 3 and size 20 counts as 227.
      check_pixels(bw, bh + gap + 2 * size + 64, MAX_ELEMENT_PIXELS, "UPC-A symbol");
      img = _render_upca_pil(content, int(bw), int(bh), color, file, size, int(gap), under, strike);
      store(key, img);
    }
    // Rotation is not in the key: the upright bitmap is stored and turned at each draw.
    const std::int64_t rot = elem_whole(e, "rotation", 0);
    if (rot == 0) return p_.drawImage(QPoint(px(x), px(y)), img);
    paste_centred(p_, rotated(img, rot, Qt::SmoothTransformation), img.size(), x, y);
  }

  void qr(const ojson& e) {
    const std::int64_t x = pos(e, "x"), y = pos(e, "y");
    const std::int64_t s = size_at_least(e, "size", 120, 1);
    // Whole modules seldom fill the square exactly, so the rest is made white first, whatever lies
    // beneath.
    p_.fillRect(QRect(QPoint(px(x), px(y)), QPoint(int(x + s), int(y + s))), Qt::white);
    const QString content = elem_text(e, "content", "");
    const QString color = symbol_color(e);
    if (!ctx_.encoder || !ctx_.encoder->has(Symbology::QrCode)) return qr_placeholders(x, y, s, *parse_hex_color(color));
    const std::string key = cache_key({"qr", content, QString::number(s), color});
    if (const QImage* c = cached(key)) return p_.drawImage(QPoint(px(x), px(y)), *c);
    const SymbolMatrix m = encode_qr(*ctx_.encoder, content.toUtf8());
    const std::int64_t r = m.width + 2 * QR_QUIET_MODULES;
    // The largest whole number of pixels per module that fits: 29 modules in 120 pixels get 4 each
    // and make 116. A very dense code still gets 1 and may then exceed s, so the check below uses
    // the real size.
    const std::int64_t k = std::max<std::int64_t>(1, floor_div(s, r));
    check_pixels(r * k, r * k, MAX_ELEMENT_PIXELS, "QR code");
    QImage img = _tint_bc_image(qr_from_matrix(m, int(k)), color);
    store(key, img);
    p_.drawImage(QPoint(px(x), px(y)), img);
  }

  void qr_placeholders(std::int64_t x, std::int64_t y, std::int64_t s, const QColor& col) {
    // One unit is an eighth of the size: s 80 gives 10, and nested squares of 70, 50 and 30 pixels
    // in three corners. The bottom right corner stays free, as in a real QR code.
    const std::int64_t c = std::max<std::int64_t>(1, floor_div(s, 8));
    for (auto [dx, dy] : {std::pair<std::int64_t, std::int64_t>{0, 0}, {s - 7 * c, 0}, {0, s - 7 * c}}) {
      const std::int64_t ox = x + dx, oy = y + dy;
      p_.fillRect(inclusive(ox, oy, ox + 7 * c - 1, oy + 7 * c - 1), col);
      p_.fillRect(inclusive(ox + c, oy + c, ox + 6 * c - 1, oy + 6 * c - 1), Qt::white);
      p_.fillRect(inclusive(ox + 2 * c, oy + 2 * c, ox + 5 * c - 1, oy + 5 * c - 1), col);
    }
  }

 public:
  // Expects a square matrix and k of at least 1; both callers raise k to 1. The quiet zone is part
  // of the bitmap on all four sides. Public because qr_bitmap draws without an element.
  static QImage qr_from_matrix(const SymbolMatrix& m, int k) {
    const int r = m.width + 2 * QR_QUIET_MODULES;
    QImage img(r * k, r * k, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter q(&img);
    for (int row = 0; row < m.height; ++row)
      for (int col = 0; col < m.width; ++col)
        if (m.at(col, row)) q.fillRect((col + QR_QUIET_MODULES) * k, (row + QR_QUIET_MODULES) * k, k, k, Qt::black);
    return img;
  }

 private:
  static QRect inclusive(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    // Sorting the corners lets a negative width or length extend to the left or upwards. QRect
    // counts both corners as inside, so 10 to 14 is 5 pixels.
    return QRect(QPoint(px(std::min(x1, x2)), px(std::min(y1, y2))), QPoint(px(std::max(x1, x2)), px(std::max(y1, y2))));
  }

  void line(const ojson& e, bool horizontal) {
    const std::int64_t x = pos(e, "x"), y = pos(e, "y");
    const std::int64_t len = elem_whole(e, "length", 300);
    const std::int64_t t = size_at_least(e, "thickness", 4, 1);
    const QColor col = draw_color(e);
    // Both ends belong to the line: length 300 and thickness 4 cover 301 x 5 pixels.
    p_.fillRect(horizontal ? inclusive(x, y, x + len, y + t) : inclusive(x, y, x + t, y + len), col);
  }

  // Outline grown inward from inclusive bounds, then optionally filled inside it.
  void frame(const QRect& outer, std::int64_t t, std::int64_t radius, bool ellipse, const QColor& col, std::optional<QColor> fill) {
    if (!ellipse && radius == 0) {
      if (fill) p_.fillRect(outer, *fill);
      // No thickness beyond the longer side can show, and the bound keeps the cast to int in
      // range.
      const int ti = int(std::min<std::int64_t>(t, std::max(outer.width(), outer.height())));
      p_.fillRect(QRect(outer.left(), outer.top(), outer.width(), std::min(ti, outer.height())), col);
      // Height 10 from row 0 with thickness 4 puts the lower bar on rows 6 to 9. For a thickness
      // above the height, max holds the bar at the top edge, and the bars fill the whole shape.
      p_.fillRect(QRect(outer.left(), std::max(outer.top(), outer.bottom() - ti + 1), outer.width(), std::min(ti, outer.height())), col);
      p_.fillRect(QRect(outer.left(), outer.top(), std::min(ti, outer.width()), outer.height()), col);
      p_.fillRect(QRect(std::max(outer.left(), outer.right() - ti + 1), outer.top(), std::min(ti, outer.width()), outer.height()), col);
      return;
    }
    // Built from width and height, because a QRect's right and bottom name the last pixel, one
    // short of the true edge.
    const QRectF o(outer.left(), outer.top(), outer.width(), outer.height());
    const QRectF in = o.adjusted(double(t), double(t), -double(t), -double(t));
    auto add = [&](QPainterPath& path, const QRectF& r, double rad) {
      if (ellipse) path.addEllipse(r);
      else path.addRoundedRect(r, rad, rad);
    };
    // The fill covers the whole outer shape and the ring is painted over it, so no gap can open
    // between the two.
    if (fill) {
      QPainterPath f;
      add(f, o, double(radius));
      p_.fillPath(f, *fill);
    }
    QPainterPath ring;
    // Odd-even filling turns the inner shape into a hole.
    ring.setFillRule(Qt::OddEvenFill);
    add(ring, o, double(radius));
    // If the thickness uses up the inside there is no hole and the shape is solid. The inner
    // radius shrinks with the thickness, 10 less 4 giving 6, so the ring keeps its width around
    // the corners.
    if (in.width() > 0 && in.height() > 0) add(ring, in, double(std::max<std::int64_t>(0, radius - t)));
    p_.fillPath(ring, col);
  }

  void box(const ojson& e, bool grid) {
    const std::int64_t x = pos(e, "x"), y = pos(e, "y");
    const std::int64_t w = elem_whole(e, "width", 200), h = elem_whole(e, "height", 100);
    const std::int64_t t = size_at_least(e, "thickness", 4, 1);
    const std::int64_t r = std::max<std::int64_t>(0, elem_whole_clamped(e, "corner_radius", 0, -D, D));
    const QColor col = draw_color(e);
    frame(inclusive(x, y, x + w, y + h), t, r, false, col, fill_color(e));
    // A grid is a box with inner rules painted over its frame and fill.
    if (!grid) return;
    // More rules than pixels lands a rule on every pixel row, which min(rows, height) rules already do.
    // More rules than pixels puts a rule on every pixel, which min(rows, height) rules already do.
    const std::int64_t rows = std::min(std::max<std::int64_t>(1, elem_whole(e, "rows", 2)), std::max<std::int64_t>(1, std::abs(h)));
    const std::int64_t cols = std::min(std::max<std::int64_t>(1, elem_whole(e, "cols", 2)), std::max<std::int64_t>(1, std::abs(w)));
    // Centres a rule on its position: thickness 4 covers two pixels before it, the pixel itself
    // and one after.
    const std::int64_t half = floor_div(t, 2);
    // Only the rules that can touch the label are drawn, so a million rows cost nothing.
    const auto [r0, r1] = visible_rules(y, h, rows, -t - 1, ctx_.label_h + t + 1);
    for (std::int64_t i = r0; i <= r1; ++i) {
      // Computed from i each time, so rounding errors do not add up: height 100 in 3 rows gives 33
      // and 67.
      const std::int64_t yi = y + rounded(double(h) * double(i) / double(rows));
      p_.fillRect(inclusive(x, yi - half, x + w, yi - half + t - 1), col);
    }
    const auto [c0, c1] = visible_rules(x, w, cols, -t - 1, ctx_.label_w + t + 1);
    for (std::int64_t i = c0; i <= c1; ++i) {
      const std::int64_t xi = x + rounded(double(w) * double(i) / double(cols));
      p_.fillRect(inclusive(xi - half, y, xi - half + t - 1, y + h), col);
    }
  }

  void circle(const ojson& e) {
    const std::int64_t x = pos(e, "x"), y = pos(e, "y");
    const std::int64_t w = elem_whole(e, "width", 100), h = elem_whole(e, "height", 100);
    const std::int64_t t = size_at_least(e, "thickness", 4, 1);
    frame(inclusive(x, y, x + w, y + h), t, 0, true, draw_color(e), fill_color(e));
  }

  static std::optional<QImage> load_picture(const QString& path, std::int64_t w, std::int64_t h) {
    std::optional<QImage> img = open_element_picture(path);
    if (!img) return std::nullopt;
    // The picture is stretched to exactly w x h without keeping its proportions. The caller has
    // checked that size against the pixel budget.
    return img->convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }

  void image(const ojson& e) {
    const std::int64_t x = pos(e, "x"), y = pos(e, "y");
    const std::int64_t w = size_at_least(e, "width", 200, 1), h = size_at_least(e, "height", 100, 1);
    const QString path = elem_text(e, "file_path", "");
    // An element without a file draws nothing; the placeholder is for a file that cannot be shown.
    if (path.isEmpty()) return;
    const std::int64_t rot = elem_whole(e, "rotation", 0);
    // Rotation is in the key, unlike for UPC-A, because the stored picture is already turned.
    const std::string key = cache_key({"img", path, QString::number(w), QString::number(h), QString::number(rot)});
    if (const QImage* c = cached(key)) return paste_image(*c, w, h, x, y, rot);
    std::optional<QImage> pic;
    // Too large a size gives the placeholder, where a symbol would throw and end the render.
    if (std::int64_t(w) * h <= MAX_ELEMENT_PIXELS) pic = load_picture(path, w, h);
    // Placeholders are not stored, so a file that appears later is tried again at the next render.
    if (!pic) return image_placeholder(x, y, w, h);
    QImage out = rot == 0 ? *pic : rotated(*pic, rot, Qt::SmoothTransformation);
    store(key, out);
    paste_image(out, w, h, x, y, rot);
  }

  void paste_image(const QImage& img, std::int64_t w, std::int64_t h, std::int64_t x, std::int64_t y, std::int64_t rot) {
    if (rot == 0) return p_.drawImage(QPoint(px(x), px(y)), img);
    // `img` is already turned; w and h give the upright box whose centre it must keep.
    paste_centred(p_, img, QSize(int(w), int(h)), x, y);
  }

  void image_placeholder(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    const QRect r = inclusive(x, y, x + w, y + h);
    p_.fillRect(r, QColor(0xDD, 0xDD, 0xDD));
    p_.setPen(QPen(QColor(0x88, 0x88, 0x88), 0));
    p_.drawRect(r.adjusted(0, 0, -1, -1));
    p_.drawLine(r.topLeft(), r.bottomRight());
    p_.drawLine(r.bottomLeft(), r.topRight());
  }
};

}  // namespace

PictureSize picture_natural_size(const QString& path) {
  const QFileInfo fi(path);
  if (!fi.isFile() || !fi.isReadable()) return {{}, QStringLiteral("File not found or not readable")};
  QImageReader reader(path);
  // Asked before the size: some handlers (ICO) cannot tell after reading the header for the size.
  if (!reader.canRead())
    return {{}, reader.error() == QImageReader::UnknownError ? QStringLiteral("unsupported image format") : reader.errorString()};
  // Comes from the header where the format allows it, so the pixels need not be decoded.
  QSize natural = reader.size();
  // A format that does not tell its size beforehand has to be decoded once to learn it.
  if (!natural.isValid()) {
    const QImage img = reader.read();
    if (img.isNull()) return {{}, reader.errorString()};
    natural = img.size();
  }
  // Multiplied in 64 bits, as two large int sides could overflow.
  if (std::int64_t(natural.width()) * natural.height() > MAX_IMAGE_SOURCE_PIXELS)
    return {{}, QStringLiteral("The picture is too large (%1 x %2)").arg(natural.width()).arg(natural.height())};
  return {natural, {}};
}

std::optional<QImage> open_element_picture(const QString& path) {
  const QFileInfo fi(path);
  if (!fi.isFile() || !fi.isReadable()) return std::nullopt;  // regular files only: no devices or pipes
  QImageReader reader(path);
  const QSize natural = reader.size();
  // The size is known and within the limit before anything is decoded; a picture whose header
  // gives no size is refused as well.
  if (!natural.isValid() || std::int64_t(natural.width()) * natural.height() > MAX_IMAGE_SOURCE_PIXELS) return std::nullopt;
  QImage img = reader.read();
  if (img.isNull()) return std::nullopt;
  return img;
}

QImage code128_bitmap(const SymbolEncoder& enc, const QString& content, int bw, int bh) {
  const SymbolMatrix m = enc.encode(Symbology::Code128, content.toUtf8());
  const int n = m.width;
  // The layout decides between whole-pixel modules and the squeezed form; only the former uses
  // left_px and module_px.
  const Code128Layout layout = code128_layout(n, bw);
  QImage img(std::max(1, bw), std::max(1, bh), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  if (!layout.squeezed) {
    // Whole-pixel modules; the pixels left over widen the quiet zones, never the bars.
    for (int i = 0; i < n; ++i)
      if (m.at(i, 0)) p.fillRect(layout.left_px + i * layout.module_px, 0, layout.module_px, bh, Qt::black);
    return img;
  }
  // Narrower than one pixel per module: the symbol cannot scan at this width; squeeze it to fit.
  QImage wide(n + 2 * BC128_QZ_MODULES, 1, QImage::Format_RGB32);
  // One pixel per module and one row are enough, since all rows of a linear symbol are alike; the
  // draw below scales the row to bw x bh, quiet zones included.
  wide.fill(Qt::white);
  for (int i = 0; i < n; ++i)
    if (m.at(i, 0)) wide.setPixel(i + BC128_QZ_MODULES, 0, qRgb(0, 0, 0));
  p.drawImage(QRect(0, 0, bw, bh), wide);
  return img;
}

QImage qr_bitmap(const SymbolEncoder& enc, const QString& content, int scale) {
  // A scale below 1 counts as 1, since a module needs at least one pixel.
  return ElementPainter::qr_from_matrix(encode_qr(enc, content.toUtf8()), std::max(1, scale));
}

void _render_elem(QPainter& draw, QImage&, const ojson& elem, const RenderContext& ctx) {
  ElementPainter(draw, ctx).draw(elem);
}

// Paints the design into `img`, which the caller may pass again and again. On an exception the
// picture is left partly drawn.
void render_into(QImage& img, const LabelDesign& d, const QString& exclude_id, RenderCache* cache, const SymbolEncoder* encoder) {
  const std::int64_t w = std::max<std::int64_t>(1, d.settings.width_dots), h = std::max<std::int64_t>(1, d.settings.height_dots);
  check_pixels(w, h, MAX_LABEL_PIXELS, "The label");
  // An image of the right size and format is reused without a new allocation. One that shares its
  // pixels is replaced, because painting on it would first copy pixels that the white fill
  // overwrites anyway.
  if (img.size() != QSize(int(w), int(h)) || img.format() != QImage::Format_RGB32 || !img.isDetached())
    img = QImage(int(w), int(h), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The label's size goes along so that text and grids can skip what lies outside it.
  RenderContext ctx{encoder, cache, d.settings.dpi, w, h};
  for (const ojson& e : d.elements) {
    // An empty exclude_id leaves nothing out, not even an element whose own id is empty.
    if (!exclude_id.isEmpty() && elem_id(e) == exclude_id) continue;
    // Pens set by one element must not carry over to the next.
    p.save();
    try {
      _render_elem(p, img, e, ctx);
    } catch (...) {
      // Keeps saves and restores in balance before the painter is destroyed on the way out.
      p.restore();
      throw;
    }
    p.restore();
  }
}

QImage render_to_pil(const LabelDesign& d, const QString& exclude_id, RenderCache* cache, const SymbolEncoder* encoder) {
  // A null image never matches the wanted size, so render_into allocates a new one.
  QImage img;
  render_into(img, d, exclude_id, cache, encoder);
  return img;
}

}  // namespace tavorin
