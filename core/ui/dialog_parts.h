#pragma once
// The small pieces the settings, database and update dialogs are built of: plain-text labels in a
// colour, flat coloured buttons with a hand cursor, the dialog's own background, widths in characters.
#include <QFont>
#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace tavorin {

// Always plain text: what it shows may come from a file, the database or the network.
QLabel* plain_label(QWidget* parent, const QString& text, const QFont& font, const QString& colour);

// A flat button with its own colours and padding; an ampersand is shown, never a mnemonic.
QPushButton* flat_button(QWidget* parent, const QString& text, const QString& bg, const QString& fg, const QFont& font,
                         int padx, int pady);

// Names the dialog and paints its background with the palette's bg (children keep their own looks).
void paint_dialog(QDialog* dialog, const QString& object_name, const QString& title);

// The width of n digits "0" in the font: the toolkit's "characters wide".
int chars_wide(const QFont& font, int n);

}  // namespace tavorin
