#pragma once
// A flat push button in one colour token with white-on-colour text, sized in characters like the
// dialogs of the PIN gate ask for.
#include <QPushButton>

namespace tavorin {

// width_chars 0: as wide as its text. The text is shown as given (an ampersand is no mnemonic).
QPushButton* colour_button(QWidget* parent, const QString& text, const QString& bg, int point_size, bool bold,
                           int width_chars = 0);

}  // namespace tavorin
