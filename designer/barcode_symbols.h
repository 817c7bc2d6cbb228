#pragma once
// What is particular to Code 128, UPC-A and QR symbols: module budgets, scannability warnings, the
// UPC-A check digit and the program's own UPC-A drawing, and tinting of black-and-white bitmaps.
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "designer/symbol_encoder.h"

namespace tavorin {

inline constexpr int BC128_DATA_MODULES = 35;
inline constexpr int BC128_QZ_MODULES = 10;
inline constexpr int UPCA_QZ_MODULES = 9;
inline constexpr int UPCA_SYMBOL_MODULES = 95;
inline constexpr int UPCA_TOTAL_MODULES = UPCA_SYMBOL_MODULES + 2 * UPCA_QZ_MODULES;  // 113
inline constexpr int QR_QUIET_MODULES = 4;

// Seven modules per digit, '1' a bar; R patterns are the L patterns inverted.
const char* UPCA_L(int digit);
const char* UPCA_R(int digit);
bool upca_guard_module(int i);  // modules 0-2, 45-49, 92-94

int _bc_total_modules(const QString& content);

// How a Code 128 symbol of `symbol_modules` modules (quiet zones not counted) is laid into `bw`
// dots: whole-dot modules when the symbol fits, the dots left over widening the quiet zones; a
// symbol wider than the box is squeezed to it with its quiet zones, below one dot per module.
struct Code128Layout {
  int modules = 0;        // the symbol's own modules
  int module_px = 1;      // the whole-dot module width, when not squeezed
  bool squeezed = false;
  int left_px = 0;        // the left quiet zone, when not squeezed
  double module_dots(int bw) const;  // the module width drawn
  double quiet_dots(int bw) const;   // the narrower quiet zone drawn
};
Code128Layout code128_layout(int symbol_modules, int bw);

// The module width and the narrower quiet zone a Code 128 symbol of this content is drawn with in
// `bar_width_dots`, in dots; the estimate of _bc_total_modules when no encoder takes the content.
struct Code128Drawn {
  double module_dots = 0, quiet_dots = 0;
};
Code128Drawn code128_drawn(const QString& content, double bar_width_dots,
                           const SymbolEncoder* encoder = library_symbol_encoder().get());

// The warnings of a Code 128 element. The module width and quiet zone are the ones the renderer
// draws for this content at this width; without an encoder that takes the content, the estimate
// of _bc_total_modules stands in.
QStringList _bc_warnings(const QString& content, double bar_width_dots, int label_dpi = 203,
                         const SymbolEncoder* encoder = library_symbol_encoder().get());
int _upca_check_digit(const QString& d11);
// (twelve digits or nothing, error text or empty)
std::pair<std::optional<QString>, QString> _upca_validate(const QString& content);
QStringList _upca_warnings(const QString& content, double bar_width_dots, int label_dpi = 203);
// The 95 modules of a valid twelve-digit UPC-A, '1' a bar.
QString upca_modules(const QString& digits12);

QImage _render_upca_pil(const QString& content, int bw, int bh, const QString& color, const QString& hr_font_file,
                        int hr_font_size, int hr_gap = 3, bool hr_underline = false, bool hr_strikethrough = false);
QImage _tint_bc_image(const QImage& img, const QString& color);

}  // namespace tavorin
