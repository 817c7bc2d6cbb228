/*
 * Turns label settings and a list of elements into ZPL text. generate_zpl writes the label header,
 * passes each element to the writer its type looks up, and joins the non-empty results. The
 * writers share helpers that clamp numbers, place the field and escape its content. Images take a
 * longer path: flattened, resized, turned and thresholded to one bit per pixel, then written as
 * hex. The only state that outlives a call is the render cache, if the caller passes one.
 */
#include "designer/label_zpl.h"

#include <QPainter>
#include <algorithm>

#include "designer/element_kinds.h"
#include "designer/element_values.h"
#include "designer/label_renderer.h"
#include "designer/units.h"
#include "printing/bicubic_rotate.h"
#include "printing/lanczos_resample.h"

namespace tavorin {

namespace {

std::string num(std::int64_t v) { return std::to_string(v); }

// The limit applies to the default as well as to the stored number, so a thickness of 0 or -2 is
// written as 1.
std::int64_t at_least(const ojson& e, const char* key, std::int64_t def, std::int64_t lo) {
  return std::max(lo, elem_whole(e, key, def));
}

// "^FO{x},{y}": negative positions become 0.
std::string field_origin(std::int64_t x, std::int64_t y) { return "^FO" + num(x) + "," + num(y); }
std::string field_origin(const ojson& e) { return field_origin(at_least(e, "x", 0, 0), at_least(e, "y", 0, 0)); }

std::string content_of(const ojson& e) { return elem_text(e, "content", QString()).toStdString(); }

char rotation_of(const ojson& e) { return _rot_char(elem_whole(e, "rotation", 0)); }

// Empty parts are skipped, so an element that writes nothing leaves no blank line.
std::string join_lines(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += '\n';
    out += p;
  }
  return out;
}

// k: ZPL's corner rounding from 0 (square) to 8, where half the shorter side maps to 8.
std::int64_t corner_code(const ojson& e, std::int64_t w, std::int64_t h) {
  const double r = elem_num(e, "corner_radius", 0);
  if (r == 0) return 0;
  const std::int64_t c = std::max<std::int64_t>(0, elem_whole(e, "corner_radius", 0));
  // The floor of 1 matters for a side of 1 dot, whose half would otherwise be 0.5 and double the
  // code.
  const double half = std::max(1.0, double(std::min(w, h)) / 2.0);
  // In a 200 x 100 box half is 50, so a radius of 25 gives 4. A radius of 80 gives 12.8 and is
  // capped at 8.
  return std::min<std::int64_t>(ZPL_CORNER_SCALE, rounded(double(c) / half * ZPL_CORNER_SCALE));
}

// A missing key and an unreadable colour both mean no fill, and the callers then write the outline
// alone.
std::optional<char> fill_of(const ojson& e) {
  auto it = e.find("fill_color");
  return it == e.end() ? std::nullopt : _zpl_fill_char(*it);
}

// A solid ^GB or ^GE: a line as thick as the shorter side meets itself in the middle. A thicker one
// would not do, since a printer widens a side shorter than the line to the line's thickness.
std::int64_t solid_thickness(std::int64_t w, std::int64_t h) { return std::min(w, h); }

// The box blocks of a box or grid: the solid fill under the outline, then the outline.
std::string box_blocks(const ojson& e, std::int64_t w, std::int64_t h) {
  const std::string fo = field_origin(e);
  const std::int64_t t = at_least(e, "thickness", 3, 1), k = corner_code(e, w, h);
  std::string out;
  // The fill must come first: printed after the outline, a white fill would wipe it out. Both
  // blocks share origin, size and corner code so their edges coincide.
  if (auto f = fill_of(e))
    out = fo + "^GB" + num(w) + "," + num(h) + "," + num(solid_thickness(w, h)) + "," + *f + "," + num(k) + "^FS\n";
  return out + fo + "^GB" + num(w) + "," + num(h) + "," + num(t) + ",B," + num(k) + "^FS";
}

// PIL's greyscale weights with its rounding, so the threshold falls where Python's would.
inline int grey_of(QRgb p) { return (qRed(p) * 19595 + qGreen(p) * 38470 + qBlue(p) * 7471 + 0x8000) >> 16; }

QImage over_white(const QImage& src) {
  if (!src.hasAlphaChannel()) return src.convertToFormat(QImage::Format_RGB32);
  QImage out(src.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, src);
  return out;
}

}  // namespace

char _rot_char(std::int64_t degrees) {
  // The remainder is brought into 0 to 359 first, so -90 becomes 270 and gives B. Each letter
  // covers the 90 degrees around its angle: 44 is N, 45 is R and 350 is N again.
  const std::int64_t d = floor_mod(degrees, 360);
  if (d < 45) return 'N';
  if (d < 135) return 'R';
  if (d < 225) return 'I';
  if (d < 315) return 'B';
  return 'N';
}

std::optional<char> _zpl_fill_char(const ojson& hex_color) {
  if (!hex_color.is_string()) return std::nullopt;
  const auto c = parse_hex_color(QString::fromStdString(hex_color.get<std::string>()));
  if (!c) return std::nullopt;
  // Integer luminance from 0 to 255: pure red gives 76 and prints black, pure yellow gives 225 and
  // prints white. Grey 127 is still black, 128 is white.
  const int lum = (299 * c->red() + 587 * c->green() + 114 * c->blue()) / 1000;
  return lum > 127 ? 'W' : 'B';
}

std::string zpl_field_data(const std::string& content) {
  if (content.find_first_of("^~_") == std::string::npos) return "^FD" + content;
  std::string out = "^FH^FD";
  out.reserve(content.size() + 16);
  for (char ch : content) {
    // The underscore is escaped too because ^FH makes it the hex marker. "A_1^" becomes
    // "A_5F1_5E". Working byte by byte is fine for UTF-8, whose multi-byte characters contain no
    // ASCII bytes.
    switch (ch) {
      case '^': out += "_5E"; break;
      case '~': out += "_7E"; break;
      case '_': out += "_5F"; break;
      default: out += ch;
    }
  }
  return out;
}

std::string zpl_text(const ojson& e, const ZplContext&) {
  const std::int64_t fs = at_least(e, "font_size", 40, 1);
  const std::string r(1, rotation_of(e));
  std::string out = field_origin(e) + "^A0" + r + "," + num(fs) + "," + num(fs);
  const QString align = elem_text(e, "text_align", QStringLiteral("left"));
  // Left-aligned text needs no block. The other two need ^FB, a one-line block as wide as the
  // element, to have something to align within.
  if (align == QLatin1String("center") || align == QLatin1String("right")) {
    const std::int64_t bw = at_least(e, "width", 200, 1);
    out += "^FB" + num(bw) + ",1,0," + (align == QLatin1String("center") ? "C" : "R") + ",0";
  }
  return out + zpl_field_data(content_of(e)) + "^FS";
}

std::string zpl_code128_data(const std::string& content) {
  std::string literal;
  literal.reserve(content.size() + 8);
  for (char ch : content) {
    literal += ch;
    if (ch == '>') literal += '0';
  }
  // The hex escaping runs last and leaves ">0" untouched, so the two escapes do not disturb each
  // other.
  return zpl_field_data(literal);
}

std::string zpl_barcode128(const ojson& e, const ZplContext&) {
  const std::int64_t bh = at_least(e, "bar_height", 100, 1);
  // ^BY2 makes the narrowest bar 2 dots wide. Y prints the readable text, the first N keeps it
  // below the bars, and the second N adds no UCC check digit.
  return field_origin(e) + "^BY2^BC" + rotation_of(e) + "," + num(bh) + ",Y,N,N" + zpl_code128_data(content_of(e)) + "^FS";
}

std::string zpl_upca(const ojson& e, const ZplContext&) {
  const std::int64_t bh = at_least(e, "bar_height", 120, 1);
  // Eleven digits: the printer adds the check digit itself.
  const std::u32string d = elem_text(e, "content", QString()).trimmed().toStdU32String();
  // A full 12-digit code such as "012345678905" loses its last digit here. Shorter content goes
  // out as it is. Counting in UTF-32 means the cut never splits a character.
  const std::u32string cut = d.size() >= 11 ? d.substr(0, 11) : d;
  const std::string data = QString::fromStdU32String(cut).toStdString();
  return field_origin(e) + "^BY2^BU" + rotation_of(e) + "," + num(bh) + ",Y,N,Y" + zpl_field_data(data) + "^FS";
}

std::string zpl_qrcode(const ojson& e, const ZplContext& ctx) {
  const std::int64_t s = at_least(e, "size", 100, ZPL_QR_MIN_SIZE);
  const std::string c = content_of(e);
  const auto side = qr_side_modules(ctx.encoder, QByteArray::fromStdString(c));
  // Without a module count from the encoder, the fallback total is used as it stands, with no
  // quiet zone added.
  const std::int64_t total = side ? *side + ZPL_QR_QUIET_TOTAL : ZPL_QR_FALLBACK_MODULES;
  // ^BQ takes only whole dots per module, so the symbol usually comes out smaller than the
  // element. With 21 modules the total is 29: size 100 gives 3, and size 400 gives 13, capped at
  // 10. A size below the total still gets 1 and may exceed the element.
  const std::int64_t mag = std::max<std::int64_t>(1, std::min<std::int64_t>(ZPL_QR_MAX_MAG, floor_div(s, total)));
  // In "MA," the M is the error correction level and the A asks for automatic input mode. The
  // prefix is part of the field data and must precede the content.
  return field_origin(e) + "^BQ" + rotation_of(e) + ",2," + num(mag) + zpl_field_data("MA," + c) + "^FS";
}

std::string zpl_line_h(const ojson& e, const ZplContext&) {
  const std::int64_t len = at_least(e, "length", 200, 1), t = at_least(e, "thickness", 3, 1);
  // A line thickness equal to the box height makes the ^GB a solid bar.
  return field_origin(e) + "^GB" + num(len) + "," + num(t) + "," + num(t) + "^FS";
}

std::string zpl_line_v(const ojson& e, const ZplContext&) {
  const std::int64_t len = at_least(e, "length", 200, 1), t = at_least(e, "thickness", 3, 1);
  return field_origin(e) + "^GB" + num(t) + "," + num(len) + "," + num(t) + "^FS";
}

std::string zpl_box(const ojson& e, const ZplContext&) {
  return box_blocks(e, at_least(e, "width", 200, 1), at_least(e, "height", 100, 1));
}

std::string zpl_circle(const ojson& e, const ZplContext&) {
  const std::int64_t w = at_least(e, "width", 100, 1), h = at_least(e, "height", 100, 1);
  const std::int64_t t = at_least(e, "thickness", 3, 1);
  const std::string fo = field_origin(e);
  std::string out;
  // As with boxes, the fill goes under the outline.
  if (auto f = fill_of(e)) out = fo + "^GE" + num(w) + "," + num(h) + "," + num(solid_thickness(w, h)) + "," + *f + "^FS\n";
  return out + fo + "^GE" + num(w) + "," + num(h) + "," + num(t) + ",B^FS";
}

std::string zpl_grid(const ojson& e, const ZplContext&) {
  const std::int64_t w = at_least(e, "width", 200, 1), h = at_least(e, "height", 100, 1);
  const std::int64_t t = at_least(e, "thickness", 3, 1);
  const std::int64_t rows = std::min(ZPL_MAX_GRID_DIVISIONS, at_least(e, "rows", 2, 1));
  const std::int64_t cols = std::min(ZPL_MAX_GRID_DIVISIONS, at_least(e, "cols", 2, 1));
  // The dividing lines start from the same clamped corner as the outer box, so they stay inside it
  // when x or y is negative.
  const std::int64_t x = at_least(e, "x", 0, 0), y = at_least(e, "y", 0, 0);
  std::string out = box_blocks(e, w, h);
  // Counting starts at 1 because the outer edges belong to the box. Each position is taken from
  // the full height, so rounding does not add up: 3 rows in 100 dots fall at 33 and 67.
  for (std::int64_t i = 1; i < rows; ++i)
    out += "\n" + field_origin(x, y + rounded(double(h) * double(i) / double(rows))) + "^GB" + num(w) + "," + num(t) + "," + num(t) + "^FS";
  for (std::int64_t i = 1; i < cols; ++i)
    out += "\n" + field_origin(x + rounded(double(w) * double(i) / double(cols)), y) + "^GB" + num(t) + "," + num(h) + "," + num(t) + "^FS";
  return out;
}

namespace {

// The picture over white, resized, turned and thresholded.
std::optional<QImage> image_bits(const QString& path, std::int64_t w, std::int64_t h, std::int64_t rot) {
  const QSize turned = rot == 0 ? QSize(int(w), int(h)) : rotated_size(int(w), int(h), int(rot));
  // A turned picture needs a larger bounding box, so the limit is checked again here, before the
  // file is opened and decoded.
  if (std::int64_t(turned.width()) * turned.height() > MAX_ELEMENT_PIXELS) return std::nullopt;
  std::optional<QImage> src = open_element_picture(path);
  if (!src) return std::nullopt;
  // Over white first, so transparent pixels print white as they show on the bitmap.
  QImage pic = lanczos_resize(over_white(*src), int(w), int(h));
  if (pic.isNull()) return std::nullopt;
  // Flattened a second time so that any transparent corners the turn adds become white.
  if (rot != 0) pic = over_white(rotate_clockwise(pic, int(rot)));
  // The loop below reads the rows as QRgb, which needs 32 bits per pixel.
  pic = pic.convertToFormat(QImage::Format_RGB32);
  QImage mono(pic.size(), QImage::Format_Mono);
  mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  // All pixels start as white, so the loop only has to set the black ones. The highest bit is the
  // leftmost pixel: pixel 10 is mask 0x20 in byte 1.
  mono.fill(0);
  for (int yy = 0; yy < pic.height(); ++yy) {
    const auto* in = reinterpret_cast<const QRgb*>(pic.constScanLine(yy));
    uchar* out = mono.scanLine(yy);
    for (int xx = 0; xx < pic.width(); ++xx)
      if (grey_of(in[xx]) < ZPL_BLACK_BELOW) out[xx >> 3] |= uchar(0x80 >> (xx & 7));
  }
  return mono;
}
}  // namespace

std::optional<QImage> zpl_image_bits(const ojson& e, RenderCache* cache) {
  const QString path = elem_text(e, "file_path", QString());
  if (path.isEmpty()) return std::nullopt;
  const std::int64_t w = at_least(e, "width", 200, 1), h = at_least(e, "height", 100, 1);
  // Reducing the angle first lets -90 and 270 share one cache entry.
  const std::int64_t rot = floor_mod(elem_whole(e, "rotation", 0), 360);
  // The sides are tested before the product, so w * h is computed only for sides within the limit.
  if (w > MAX_ELEMENT_DOTS || h > MAX_ELEMENT_DOTS || w * h > MAX_ELEMENT_PIXELS) return std::nullopt;
  // The separators keep the parts apart; without them 12 x 3 and 1 x 23 would share a key.
  const std::string key = "zplimg\x1f" + path.toStdString() + "\x1f" + num(w) + "\x1f" + num(h) + "\x1f" + num(rot);
  if (cache)
    if (const QImage* hit = cache->find(key)) return *hit;
  std::optional<QImage> bits = image_bits(path, w, h, rot);
  // Failures are not cached, so a file that becomes readable later is picked up on the next call.
  if (bits && cache) cache->put(key, *bits);
  return bits;
}


std::string zpl_hex_rows(const QImage& mono, int& bytes_per_row) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  const int bpr = (mono.width() + 7) / 8;
  bytes_per_row = bpr;
  std::string out;
  // The text is sized exactly because it is then filled through a raw pointer. Two rows of 12
  // pixels take 2 bytes each, so 2 * 5 - 1 = 9 characters, line feed included.
  out.resize(std::size_t(mono.height()) * (std::size_t(bpr) * 2 + 1) - (mono.height() > 0 ? 1 : 0));
  char* o = out.data();
  const int tail = mono.width() % 8;
  // For a width of 12 the tail is 4 and the mask 0xF0.
  const uchar last_mask = tail == 0 ? 0xFF : uchar(0xFF << (8 - tail));
  for (int y = 0; y < mono.height(); ++y) {
    if (y > 0) *o++ = '\n';
    const uchar* row = mono.constScanLine(y);
    for (int b = 0; b < bpr; ++b) {
      // The unused low bits of the last byte are 0, whatever the image's padding holds.
      const uchar v = b == bpr - 1 ? uchar(row[b] & last_mask) : row[b];
      *o++ = HEX[v >> 4];
      *o++ = HEX[v & 15];
    }
  }
  return out;
}

std::string zpl_image(const ojson& e, const ZplContext& ctx) {
  const std::optional<QImage> mono = zpl_image_bits(e, ctx.cache);
  if (!mono) return {};
  int bpr = 0;
  const std::string data = zpl_hex_rows(*mono, bpr);
  // The count is in picture bytes, not hex digits or line feeds: 200 x 100 dots make 25 * 100 =
  // 2500. ^GFA takes it twice, as data and as field count, and they are equal for uncompressed
  // hex.
  const std::string n = num(std::int64_t(bpr) * mono->height());
  return field_origin(e) + "^GFA," + n + "," + n + "," + num(bpr) + "," + data + "^FS";
}

ElemZplFn zpl_writer(const std::string& type) {
  const ElementKind* kind = element_kind(type);
  return kind ? kind->zpl : nullptr;
}

std::string elem_to_zpl(const ojson& elem, const ZplContext& ctx) {
  const ElemZplFn fn = zpl_writer(elem_type(elem));
  // An unknown type gives an empty text rather than an error, so the rest of the label is still
  // written.
  return fn ? fn(elem, ctx) : std::string();
}

std::string generate_zpl(const LabelSettings& s, const ojson& elements, const ZplContext& ctx) {
  const std::int64_t w = std::max<std::int64_t>(1, s.width_dots), h = std::max<std::int64_t>(1, s.height_dots);
  // ^PW and ^LL set the width and length in dots, and ^MNN declares continuous media. They come
  // before the fields they apply to.
  std::vector<std::string> lines = {"^XA", "^PW" + num(w), "^LL" + num(h), "^MNN"};
  // Elements that are not an array give a valid label with no fields.
  if (elements.is_array())
    for (const ojson& e : elements) lines.push_back(elem_to_zpl(e, ctx));
  lines.push_back("^XZ");
  return join_lines(lines);
}

std::string generate_zpl(const LabelDesign& d, const ZplContext& ctx) { return generate_zpl(d.settings, d.elements, ctx); }

}  // namespace tavorin
