#pragma once
// What is particular to Code 128, UPC-A and QR symbols: module budgets, scannability warnings, the
// UPC-A check digit and the program's own UPC-A drawing, and tinting of black-and-white bitmaps.
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace tavorin {

inline constexpr int _BC128_DATA_MODULES = 35;
inline constexpr int _BC128_QZ_MODULES = 10;
inline constexpr int _UPCA_QZ_MODULES = 9;
inline constexpr int UPCA_SYMBOL_MODULES = 95;
inline constexpr int UPCA_TOTAL_MODULES = UPCA_SYMBOL_MODULES + 2 * _UPCA_QZ_MODULES;  // 113
inline constexpr int QR_QUIET_MODULES = 4;

// Seven modules per digit, '1' a bar; R patterns are the L patterns inverted.
const char* _UPCA_L(int digit);
const char* _UPCA_R(int digit);
bool upca_guard_module(int i);  // modules 0-2, 45-49, 92-94

int _bc_total_modules(const QString& content);
QStringList _bc_warnings(const QString& content, double bar_width_dots, int label_dpi = 203);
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
