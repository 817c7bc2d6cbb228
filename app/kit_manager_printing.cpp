/*
 * Joins the kit form's print buttons to the print station. Each entry translates what the form
 * knows, a list row or the current tree selection, into the types the printing code takes, and
 * forwards it to the station's printing object.
 */
#include "app/subsystems.h"
#include "library/tree_item_id.h"
#include "library/ui/kit_manager_tab.h"
#include "printing/kit_printing.h"
#include "printing/ui/kit_print_station.h"

namespace tavorin {

namespace {
KitToPrint to_print(const KitListRow& k) { return KitToPrint{k.id, k.name, k.locked}; }

// What the kit tree's selection hands the print roads: a kit row among the shown kits, or why not.
KitSelection selection_of(const KitManagerTab& tab) {
  // A key that is not a kit gives none(), while a kit id absent from the shown list gives gone(),
  // so the two cases stay distinguishable for the printing code.
  const TreeItemId id = TreeItemId::parse(tab.first_selected_key());
  if (id.kind != TreeItemId::Kind::Kit) return KitSelection::none();
  const auto kit = tab.list().shown_kit(id.id);
  return kit ? KitSelection::of(to_print(*kit)) : KitSelection::gone();
}
}  // namespace

void connect_kit_printing(KitManagerTab& tab, KitPrintStation& kit_station) {
  KitPrintStation* station = &kit_station;
  KitPrintEntries entries;
  entries._do_print_kit = [station](const KitListRow& kit, bool silent, const QString& source) {
    station->printing()._do_print_kit(to_print(kit), silent, source);
  };
  // Selection and quantity text are read at the press, so the entry follows later changes in the
  // form.
  entries.print_kit = [station, &tab] { station->printing().print_kit(selection_of(tab), tab.print_quantity_text()); };
  entries._print_kit_silent = [station, &tab](std::int64_t qty) {
    station->printing()._print_kit_silent(qty, selection_of(tab));
  };
  tab.set_print_entries(std::move(entries));
}

}  // namespace tavorin
