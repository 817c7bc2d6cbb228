#pragma once
// Stored texts as a row, a pill or a list line shows them. A name, tag or brand from the shared file may be a
// megabyte long: the widgets measure what they show on every paint, and no pane is that wide anyway.
#include <QString>

namespace tavorin {

inline constexpr int SHOWN_TEXT_MAX_CHARS = 256;

// At most SHOWN_TEXT_MAX_CHARS characters; a longer text is cut and ends in "…". The stored text is unchanged.
inline QString shown_text(const QString& text) {
  if (text.size() <= SHOWN_TEXT_MAX_CHARS) return text;
  return text.left(SHOWN_TEXT_MAX_CHARS - 1) + QStringLiteral("…");
}

}  // namespace tavorin
