#pragma once
// What the Font Preset Buttons dialog offers and what its Reset buttons do, apart from its widgets.
#include <QStringList>

namespace tavorin {

// The font families this computer knows, without duplicates, sorted without regard to case; the
// designer's FONT_CHOICES when none can be listed.
QStringList preset_font_families();
QStringList preset_font_families(const QStringList& installed);

// "Reset to Defaults" of one section: the slot_names keep their number; the first ones, as many as there
// are both slot_names and defaults, take the default names in order, the others keep theirs.
QStringList reset_preset_slots(const QStringList& slot_names, const QStringList& defaults);

}  // namespace tavorin
