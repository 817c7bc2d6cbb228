#pragma once
// A design as ZPL II text, the page language of thermal label printers. No state: the same design
// always gives the same text. Commands are separated by line feeds, none after the last.
#include <QImage>
#include <optional>
#include <string>

#include "designer/label_design.h"
#include "designer/symbol_encoder.h"

namespace tavorin {

class RenderCache;

struct ZplContext {
  // The QR encoder that sizes ^BQ's magnification; nullptr stands for a missing encoder.
  const SymbolEncoder* encoder = library_symbol_encoder().get();
  // The designer's element bitmap cache: an image field's bits are kept there by path, size and
  // angle, so refreshing the text after an edit does not decode the picture again. nullptr: none.
  RenderCache* cache = nullptr;
};

// One function per element type, each giving that element's field blocks joined by line feeds, or an
// empty text when it writes nothing. The element kinds table points at these.
using ElemZplFn = std::string (*)(const ojson& elem, const ZplContext& ctx);
std::string zpl_text(const ojson& e, const ZplContext& ctx);
std::string zpl_barcode128(const ojson& e, const ZplContext& ctx);
std::string zpl_upca(const ojson& e, const ZplContext& ctx);
std::string zpl_qrcode(const ojson& e, const ZplContext& ctx);
std::string zpl_line_h(const ojson& e, const ZplContext& ctx);
std::string zpl_line_v(const ojson& e, const ZplContext& ctx);
std::string zpl_box(const ojson& e, const ZplContext& ctx);
std::string zpl_circle(const ojson& e, const ZplContext& ctx);
std::string zpl_grid(const ojson& e, const ZplContext& ctx);
std::string zpl_image(const ojson& e, const ZplContext& ctx);

// The writer of a type, nullptr for a type that writes nothing.
ElemZplFn zpl_writer(const std::string& type);

// The ZPL of one element; empty for an unknown type or an unusable image. A numeric key that holds
// something other than a number throws DesignError (validated designs never hold one).
std::string elem_to_zpl(const ojson& elem, const ZplContext& ctx = {});
// The whole label: ^XA, ^PW, ^LL, ^MNN, every element's fields in list order, ^XZ.
std::string generate_zpl(const LabelSettings& label_settings, const ojson& elements, const ZplContext& ctx = {});
std::string generate_zpl(const LabelDesign& d, const ZplContext& ctx = {});

// The orientation letter of an angle: N, R, I or B.
char _rot_char(std::int64_t degrees);
// "B" or "W" by the luminance of a #RRGGBB colour; nothing for an absent or unreadable value.
std::optional<char> _zpl_fill_char(const ojson& hex_color);

// "^FD" and the content; with "^FH" and hex escapes when it holds ^, ~ or _, so label text can never
// become a command.
std::string zpl_field_data(const std::string& content);
// The same for ^BC, which takes ">" as the start of an invocation code: a literal ">" is written as
// the code ">0", so the symbol holds the content as typed.
std::string zpl_code128_data(const std::string& content);

// The image field's picture: over white, resized to the element's box, turned; black where the grey
// value is below 128 (returned as Format_Mono, 1 = black). Nothing for an empty path or an unusable file.
std::optional<QImage> zpl_image_bits(const ojson& e, RenderCache* cache = nullptr);
// ^GFA's data: each row as upper-case hex, rows joined by line feeds; `bytes_per_row` receives ceil(W / 8).
std::string zpl_hex_rows(const QImage& mono, int& bytes_per_row);

inline constexpr int ZPL_QR_FALLBACK_MODULES = 33;
inline constexpr int ZPL_QR_QUIET_TOTAL = 8;
inline constexpr int ZPL_QR_MAX_MAG = 10;
inline constexpr int ZPL_QR_MIN_SIZE = 10;
inline constexpr int ZPL_CORNER_SCALE = 8;
inline constexpr int ZPL_BLACK_BELOW = 128;
// Rows and columns a grid writes at most: far past the panel's 20, and the ZPL stays bounded.
inline constexpr std::int64_t ZPL_MAX_GRID_DIVISIONS = 1000;

}  // namespace tavorin
