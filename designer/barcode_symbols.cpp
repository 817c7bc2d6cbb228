/*
 * Works out how Code 128 and UPC-A content fits a given width in dots, warns when modules or quiet
 * zones get too thin, and draws UPC-A itself. For Code 128, one layout rule yields the module and
 * quiet zone widths, and the warnings read their numbers from it. For UPC-A, validation comes
 * first: its twelve digits feed the module string that the painter walks, while its error text
 * becomes either the warning or a picture in place of the symbol. The functions share no mutable
 * state here, so they can be called in any order.
 */
#include "designer/barcode_symbols.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "designer/element_values.h"
#include "designer/label_fonts.h"
#include "designer/units.h"

namespace tavorin {

namespace {
const char* const UPCA_L_PATTERNS[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                         "0110001", "0101111", "0111011", "0110111", "0001011"};
const char* const UPCA_R_PATTERNS[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                         "1001110", "1010000", "1000100", "1001000", "1110100"};

// How a character shows in the warning: printable as itself, controls in their escaped form.
QString escaped_char(char32_t c) {
  switch (c) {
    case '\t': return QStringLiteral("\\t");
    case '\n': return QStringLiteral("\\n");
    case '\r': return QStringLiteral("\\r");
    case '\\': return QStringLiteral("\\\\");
    case '\'': return QStringLiteral("\\'");
    default: break;
  }
  // Two hex digits, zero-padded: a bell character (7) shows as \x07.
  if (c < 0x20 || c == 0x7f) return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QChar('0'));
  if (c >= 0x80 && c < 0xa0) return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QChar('0'));
  return QString::fromUcs4(&c, 1);
}

// printf rounds the exact binary value with ties to even, as the warning texts require.
QString fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return QString::fromLatin1(buf);
}
QString one_decimal(double v) { return fixed(v, 1); }
}  // namespace

// The digit indexes the table directly, so it must be 0 to 9; the callers here pass digits that
// validation has accepted.
const char* UPCA_L(int digit) { return UPCA_L_PATTERNS[digit]; }
const char* UPCA_R(int digit) { return UPCA_R_PATTERNS[digit]; }
bool upca_guard_module(int i) { return i <= 2 || (i >= 45 && i <= 49) || i >= 92; }

// Assumes 11 modules per character, so ten characters give 110 + 35 + 20 = 165. An encoder may
// pack the content into fewer, which is why this is just the fallback.
int _bc_total_modules(const QString& content) {
  return int(11 * code_points(content)) + BC128_DATA_MODULES + 2 * BC128_QZ_MODULES;
}

// With n = 100 and bw = 250, a module gets 250 / 120 = 2 dots, the bars take 200 and the left zone
// 25. At bw = 110 the module stays at one dot and the quiet zones shrink to 5. At bw = 90 even
// one-dot modules do not fit, so the layout is squeezed to 90 / 120 = 0.75 dots per module.
Code128Layout code128_layout(int n, int bw) {
  Code128Layout l;
  l.modules = n;
  l.module_px = std::max(1, bw / std::max(1, n + 2 * BC128_QZ_MODULES));
  // The product is taken in 64 bits because it could overflow an int; once the test passes it is
  // at most bw, so the plain int product below is in range.
  if (std::int64_t(l.module_px) * n <= bw) {
    l.left_px = (bw - l.module_px * n) / 2;
  } else {
    l.squeezed = true;
  }
  return l;
}

double Code128Layout::module_dots(int bw) const {
  return squeezed ? double(bw) / double(modules + 2 * BC128_QZ_MODULES) : double(module_px);
}

double Code128Layout::quiet_dots(int bw) const {
  return squeezed ? BC128_QZ_MODULES * module_dots(bw) : double(left_px);  // the right side gets the odd dot
}

Code128Drawn code128_drawn(const QString& content, double bar_width_dots, const SymbolEncoder* encoder) {
  // Empty content is estimated as one character, 66 modules, so that a width can still be
  // reported.
  const double estimate = bar_width_dots / std::max(1, _bc_total_modules(content.isEmpty() ? QStringLiteral("X") : content));
  Code128Drawn drawn{estimate, BC128_QZ_MODULES * estimate};
  if (!encoder || !encoder->has(Symbology::Code128) || content.isEmpty()) return drawn;
  try {
    // The width the renderer draws: at least one dot, at most what a symbol can use.
    const int bw = int(std::clamp(std::trunc(bar_width_dots), 1.0, double(1 << 20)));
    const Code128Layout l = code128_layout(encoder->encode(Symbology::Code128, content.toUtf8()).width, bw);
    // Assigned only after encoding and layout have both succeeded, so a throw leaves the estimate
    // whole.
    drawn = {l.module_dots(bw), l.quiet_dots(bw)};
  } catch (const EncodeError&) {
    // The estimate stands in for content the encoder refuses.
  }
  return drawn;
}

QStringList _bc_warnings(const QString& content, double bar_width_dots, int, const SymbolEncoder* encoder) {
  if (content.isEmpty()) return {QStringLiteral("No barcode data entered")};
  // The set lists a repeated character once and orders the message by code point, whatever the
  // order in the content.
  std::set<char32_t> bad;
  for (char32_t c : content.toUcs4())
    if (c < 32 || c > 126) bad.insert(c);
  if (!bad.empty()) {
    QStringList parts;
    for (char32_t c : bad) parts << "'" + escaped_char(c) + "'";
    return {QStringLiteral("Unscannable chars for Code 128: [%1]").arg(parts.join(", "))};
  }
  // Reached only with printable ASCII. The module and quiet zone checks are independent, so one
  // narrow bar can give two warnings.
  const auto [d, q] = code128_drawn(content, bar_width_dots, encoder);
  QStringList w;
  if (d < 1.5)
    w << QStringLiteral("Too narrow: %1 dots/module (min ~2 for FBA)").arg(one_decimal(d));
  else if (d < 2.0)
    w << QStringLiteral("Narrow: %1 dots/module — widen for reliability").arg(one_decimal(d));
  if (q < 6) w << QStringLiteral("Quiet zones only %1 dots — increase bar width").arg(fixed(q, 0));
  return w;
}

// Needs eleven digits. The 1st, 3rd, 5th and so on weigh three: 03600029145 sums to 3 * 14 + 16 =
// 58, so the check digit is 2. The outer % 10 turns the 10 of a sum ending in 0 into 0.
int _upca_check_digit(const QString& d11) {
  int odd = 0, even = 0;
  for (int i = 0; i < 11; ++i) (i % 2 == 0 ? odd : even) += d11[i].digitValue();
  const int s = 3 * odd + even;
  return (10 - s % 10) % 10;
}

std::pair<std::optional<QString>, QString> _upca_validate(const QString& content) {
  const QString c = content.trimmed();
  if (c.isEmpty()) return {std::nullopt, QStringLiteral("No UPC data entered")};
  // Compared with '0' to '9' rather than by Unicode class, so digits of other scripts are refused
  // too.
  for (QChar ch : c)
    if (ch < '0' || ch > '9') return {std::nullopt, QStringLiteral("UPC-A must contain only digits (0-9)")};
  // Eleven digits are completed with their check digit; twelve must already carry the right one.
  if (c.size() == 11) return {c + QString::number(_upca_check_digit(c)), QString()};
  if (c.size() != 12) return {std::nullopt, QStringLiteral("UPC-A requires 12 digits (got %1)").arg(c.size())};
  const int expected = _upca_check_digit(c.left(11));
  const int given = c[11].digitValue();
  if (expected != given) return {std::nullopt, QStringLiteral("Check digit should be %1 (got %2)").arg(expected).arg(given)};
  return {c, QString()};
}

QStringList _upca_warnings(const QString& content, double bar_width_dots, int) {
  auto [digits, err] = _upca_validate(content);
  if (!digits) return {err};
  // Over 113 modules the limits fall at 169.5 and 226 dots: 169 is too narrow, 200 is narrow and
  // 226 gives no warning.
  const double d = bar_width_dots / UPCA_TOTAL_MODULES;
  if (d < 1.5) return {QStringLiteral("Too narrow: %1 dots/module (min ~2 for scanning)").arg(one_decimal(d))};
  if (d < 2.0) return {QStringLiteral("Narrow: %1 dots/module — may not scan reliably").arg(one_decimal(d))};
  return {};
}

// 3 + 42 + 5 + 42 + 3 = 95 modules. The guards therefore start at 0, 45 and 92, the positions
// upca_guard_module tests; change one and the other must follow.
QString upca_modules(const QString& digits12) {
  QString m = QStringLiteral("101");
  for (int i = 0; i < 6; ++i) m += QLatin1String(UPCA_L(digits12[i].digitValue()));
  m += QStringLiteral("01010");
  for (int i = 6; i < 12; ++i) m += QLatin1String(UPCA_R(digits12[i].digitValue()));
  m += QStringLiteral("101");
  return m;
}

namespace {
QColor bar_color(const QString& color) {
  if (auto c = parse_hex_color(color.isEmpty() ? QStringLiteral("#000000") : color)) return *c;
  return Qt::black;
}

// These four round outwards, so the whole-pixel box contains the measured ink even where its edges
// are fractional.
int ink_left(const QRectF& r) { return int(std::floor(r.left())); }
int ink_right(const QRectF& r) { return int(std::ceil(r.right())); }
int ink_top(const QRectF& r) { return int(std::floor(r.top())); }
int ink_bottom(const QRectF& r) { return int(std::ceil(r.bottom())); }

QImage upca_error_picture(const QString& err, int bw, int bh, const QColor& col, const QString& font_file, int size) {
  const int g = std::max(4, int(floor_div(bh, 8)));
  const int t = std::max(size + 2, 14);
  QImage img(std::max(1, bw), std::max(1, bh + g + 4 + t), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setPen(col);
  p.drawRect(0, 0, bw - 1, bh + g - 1);  // a one-pixel outline from (0, 0) to (bw - 1, bh + g - 1)
  const LoadedFont& f = _cached_font(font_file, std::max(8, size - 2));
  TextLine line = layout_line(f, err);
  if (line.measured && !line.ink.isEmpty()) {
    const QPointF centre(floor_div(bw, 2), floor_div(bh + g, 2));
    // The ink box is centred, not the text origin, so the message sits in the middle of the
    // outline whatever the font's side bearings.
    const QPointF origin(centre.x() - line.ink.center().x(), centre.y() - line.ink.center().y());
    draw_line(p, line, origin, col);
  }
  return img;
}

void decorate(QPainter& p, const TextLine& line, QPointF origin, const QColor& col, int width, bool under, bool strike) {
  if (!line.measured || line.ink.isEmpty() || !(under || strike)) return;
  const QRectF ink = line.ink.translated(origin);
  const int l = ink_left(ink), r = ink_right(ink), t = ink_top(ink), b = ink_bottom(ink);
  // A flat cap ends the stroke at the ink's edges; a square one would overshoot by half the pen
  // width.
  QPen pen(col, width, Qt::SolidLine, Qt::FlatCap);
  p.setPen(pen);
  if (under) p.drawLine(QPointF(l, b + 1), QPointF(r, b + 1));
  if (strike) {
    const double m = double(floor_div(t + b, 2));
    p.drawLine(QPointF(l, m), QPointF(r, m));
  }
}
}  // namespace

QImage _render_upca_pil(const QString& content, int bw, int bh, const QString& color, const QString& hr_font_file,
                        int size, int hr_gap, bool hr_underline, bool hr_strikethrough) {
  const QColor col = bar_color(color);
  auto [digits, err] = _upca_validate(content);
  if (!digits) return upca_error_picture(err, bw, bh, col, hr_font_file, size);

  const double m = double(bw) / UPCA_TOTAL_MODULES;
  // Guard bars reach this far below the others: at bw = 226 a module is 2 dots, so g is 10 and the
  // symbol starts at o = 18.
  const int g = std::max(4, int(whole(5 * m)));
  const double o = UPCA_QZ_MODULES * m;
  const LoadedFont& font = _cached_font(hr_font_file, size);
  const TextLine zero = layout_line(font, QStringLiteral("0"));
  const int t = zero.measured && !zero.ink.isEmpty() ? ink_bottom(zero.ink) - ink_top(zero.ink) + 2 : size + 2;
  const int gap = std::max(0, hr_gap);
  // Tall enough for whichever reaches lower, the guard bars or the digit line; at least one pixel
  // each way, as a QImage of zero size is null.
  QImage img(std::max(1, bw), std::max(1, std::max(bh + g, bh + gap + t)), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  const QString mods = upca_modules(*digits);
  for (int i = 0; i < UPCA_SYMBOL_MODULES; ++i) {
    if (mods[i] != '1') continue;
    const int x0 = int(rounded(o + i * m));
    // A bar ends one pixel before the rounded start of the next module, so neighbours neither
    // overlap nor leave a gap. Below one dot per module both edges can round alike, and max keeps
    // the bar one pixel wide.
    const int x1 = std::max(x0, int(rounded(o + (i + 1) * m)) - 1);
    const int y1 = upca_guard_module(i) ? bh + g - 1 : bh - 1;
    p.fillRect(QRect(QPoint(x0, 0), QPoint(x1, y1)), col);
  }

  p.setRenderHint(QPainter::Antialiasing, false);
  const int baseline_bottom = bh + gap + t;  // the digits' shared bottom line
  const LoadedFont& small = _cached_font(hr_font_file, std::max(6, int(whole(0.85 * size))));
  const int deco = std::max(1, int(floor_div(size, 20)));
  // Takes the ink box to find x, then sets y so that the ink's bottom lands on the shared line;
  // the smaller outer digits thus align with the large ones.
  auto place = [&](const LoadedFont& f, const QString& text, auto x_of_ink) {
    const TextLine line = layout_line(f, text);
    if (!line.measured || line.ink.isEmpty()) return;
    const double ox = x_of_ink(line.ink);
    const QPointF origin(ox, baseline_bottom - ink_bottom(line.ink));
    draw_line(p, line, origin, col);
    decorate(p, line, origin, col, deco, hr_underline, hr_strikethrough);
  };
  const QString& d = *digits;
  // Modules 24 and 71 are the middles of the two halves, 3 to 45 and 50 to 92. At bw = 226 that is
  // x = 66 and x = 160.
  const double left_mid = double(whole(o + 24 * m)), right_mid = double(whole(o + 71 * m));
  place(font, d.mid(1, 5), [&](const QRectF& ink) { return left_mid - (ink_left(ink) + ink_right(ink)) / 2; });
  place(font, d.mid(6, 5), [&](const QRectF& ink) { return right_mid - (ink_left(ink) + ink_right(ink)) / 2; });
  // The first digit ends two dots before the symbol and the last begins two dots after it, both in
  // the quiet zones.
  place(small, d.left(1), [&](const QRectF& ink) { return double(rounded(o - 2) - ink_right(ink)); });
  place(small, d.right(1), [&](const QRectF& ink) { return double(rounded(o + 95 * m + 2) - ink_left(ink)); });
  return img;
}

QImage _tint_bc_image(const QImage& img, const QString& color) {
  // Black, empty or unreadable colours return the picture as it is, in its own format and with any
  // greys kept.
  if (color.isEmpty() || color.compare(QLatin1String("#000000"), Qt::CaseInsensitive) == 0) return img;
  auto c = parse_hex_color(color);
  if (!c) return img;
  QImage out = img.convertToFormat(QImage::Format_RGB32);
  const int cr = c->red(), cg = c->green(), cb = c->blue();
  for (int y = 0; y < out.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb v = row[x];
      // Each channel is cut at 128 by itself: black becomes the colour, white stays white, and a
      // grey of 128 counts as ink.
      row[x] = qRgb(qRed(v) > 128 ? 255 : cr, qGreen(v) > 128 ? 255 : cg, qBlue(v) > 128 ? 255 : cb);
    }
  }
  return out;
}

}  // namespace tavorin
