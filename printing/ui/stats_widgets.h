#pragma once
// Small building pieces of the Statistics tab, coloured from its palette.
#include <QColor>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "printing/ui/stats_palette.h"

namespace tavorin {

// A label of plain text (names come from the database and other PCs).
QLabel* stats_label(const QString& text, QColor fg, const QFont& font,
                    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
QPushButton* stats_button(const QString& text, QColor bg, QColor fg, const QFont& font);
// A grooved panel with its bold title in the UI font at 9.
QGroupBox* stats_panel(const QString& title, const StatsPalette& palette);

}  // namespace tavorin
