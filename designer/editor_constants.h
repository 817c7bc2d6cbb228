#pragma once
// Sizes, distances and modifier bits shared by the designer's view, hit tests, gestures and redraw.
#include <QString>

namespace tavorin {

inline constexpr int HANDLE_R = 5;           // px, drawn resize handle; hit within HANDLE_R + 3
inline constexpr int MIN_DOTS = 5;           // smallest width or height a resize makes
inline constexpr int ROT_HANDLE_R = 6;       // px, drawn rotation grip; hit within ROT_HANDLE_R + 4
inline constexpr int ROT_HANDLE_DIST = 24;   // px above the element box's top edge
inline constexpr int SNAP_THRESH_PX = 10;    // on screen, turned into dots by the scale in use
inline const QString GUIDE_COLOR = QStringLiteral("#FF00CC");

// Modifier bits of pointer and wheel events as the gestures read them.
inline constexpr int MOD_SHIFT = 0x0001;
inline constexpr int MOD_CONTROL = 0x0004;
inline constexpr int MOD_ALT = 0x20000;

}  // namespace tavorin
