#pragma once
// The product logo compiled into the program (a 160x160 PNG of our own drawing).
#include <QPixmap>

namespace tavorin {

inline constexpr int PRODUCT_LOGO_PX = 160;
inline constexpr int PRODUCT_LOGO_SHOWN_PX = 90;
inline constexpr int LOGO_FALLBACK_PT = 29;

// The logo scaled smoothly to px x px; a null pixmap when it cannot be decoded.
QPixmap product_logo(int px);

}  // namespace tavorin
