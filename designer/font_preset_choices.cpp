/*
 * Builds the family list by dropping empty and repeated names before sorting, and resets preset
 * slots by position.
 */
#include "designer/font_preset_choices.h"

#include <QFontDatabase>
#include <QSet>
#include <algorithm>

#include "designer/label_design.h"

namespace tavorin {

QStringList preset_font_families() { return preset_font_families(QFontDatabase::families()); }

QStringList preset_font_families(const QStringList& installed) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& f : installed)
    if (!f.isEmpty() && !seen.contains(f)) {
      seen.insert(f);
      out << f;
    }
  if (out.isEmpty()) return FONT_CHOICES();
  // Duplicates are matched with regard to case, so names differing only in case both stay; the
  // stable sort keeps them in their installed order.
  std::stable_sort(out.begin(), out.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return out;
}

QStringList reset_preset_slots(const QStringList& slot_names, const QStringList& defaults) {
  QStringList out = slot_names;
  for (qsizetype i = 0; i < std::min(slot_names.size(), defaults.size()); ++i) out[i] = defaults[i];
  return out;
}

}  // namespace tavorin
