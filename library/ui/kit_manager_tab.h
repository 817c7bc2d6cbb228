#pragma once
// The Kit Manager tab: the kit form on the left (one kit and its ordered sticker items), the saved-kit
// list pane on the right. This object owns the kit form's state and widgets, the kit list and every
// operation of the form, the kit list and the tab.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/ui/sticker_app.h"
#include "library/design_barcode_index.h"
#include "library/kit_list_state.h"
#include "library/kit_record.h"
#include "library/startup_reads.h"
#include "library/sticker_list.h"
#include "library/ui/library_form_tab.h"
#include "library/ui/sticker_manager_tab.h"
#include "printing/ui/kit_print_roads.h"

class QListWidget;

namespace tavorin {

class PrinterPort;

// One sticker as the Add Sticker to Kit dialog lists it.
struct KitStickerChoice {
  std::int64_t id = 0;
  QString name, image_path, tags, brands;
};

class KitManagerTab : public LibraryFormTab {
  Q_OBJECT
  // Declared first: the references to the pane's state below are bound in the constructor's list.
  KitListState list_;
  LibraryListPane* pane_;

 public:
  static constexpr int CLEARED_FORM_SETTLED_MS = 0;  // the trees close and the search takes the keyboard after a clear
  static constexpr int SASH_MIN_PX = 120;
  static constexpr int SASH_DEFAULT_MIN_PX = 340;

  // printing: the kit print roads (the station); without them the tab tells the user that kit printing
  // is not available yet.
  KitManagerTab(StickerApp& app, Preferences& prefs, PrinterPort& port, StickerFormDialogs dialogs,
                KitPrintRoads* printing = nullptr);

  // Builds into app.page(StickerApp::Page::Kits).
  void build_kit_tab();

  // The form.
  void clear_kit_form();
  void save_kit(bool _pin_checked = false);
  void save_kit_as();
  void delete_kit();
  void remove_kit_item();
  void copy_kit_item();
  void paste_kit_item();
  void _on_kit_name_key();
  // Whether the autosave may store the form: a name and either a stored id or a barcode and an item.
  bool autosave_ready() const;
  // Appends one item the way the dialog and Paste do ("×" before the quantity).
  void append_kit_item(std::int64_t sticker_id, const QString& sticker_name, const QString& quantity_text);

  // The Add Sticker to Kit dialog and its sticker cache.
  void add_kit_item();
  void refresh_kit_sticker_dropdown();
  const std::vector<KitStickerChoice>& _all_stickers_for_kit() const;
  // The Sticker Manager whose loaded list the drop-down is taken from, so a refresh does not read and
  // sort the whole sticker table a second time; without one the drop-down reads the table itself.
  // The same tab's catalogue of tags and brands is shared too. Called before build_kit_tab.
  void share_sticker_list(StickerManagerTab* stickers);

  // Printing, through the entries of the printing area.
  void print_kit();
  void _print_kit_silent(std::int64_t qty);
  void set_print_roads(KitPrintRoads* roads) { printing_ = roads; }

  // The list and the tree.
  // first: the rows read ahead at start-up, in place of a read here.
  void load_kits(StoreFailure on_failure = StoreFailure::Tell, std::optional<StartupKits> first = std::nullopt);
  // The tab's own controls.
  void _toggle_kit_master();
  void _set_kit_preview_size(const QString& sz);
  void _save_kit_sash();

  // Form state the tests set and read.
  TextVar* _kit_qty_var;
  // The kit's own QtyPresets list; none: the global list applies.
  std::optional<std::vector<int>>& _kit_presets = presets_;
  QPointer<QListWidget> kit_items_list;
  QPointer<QPlainTextEdit>& kit_notes = notes_;
  QPointer<QLabel> kit_preview_lbl;

  // The list pane and what it holds under this tree's names.
  LibraryListPane* pane() const override { return pane_; }
  TextVar* kit_search_var;
  QSet<QString>& _active_kit_brands;
  QSet<QString>& _active_kit_tags;
  QPointer<QWidget>& _kit_brand_btn_frame;
  QPointer<QWidget>& _kit_tag_btn_frame;

  // Widgets and state other areas and the tests reach.
  const KitListState& list() const { return list_; }
  // The kits selected in the tree, in tree order.
  std::vector<std::int64_t> selected_kit_ids() const { return pane_->selected_ids(TreeItemId::Kind::Kit); }
  StickerApp& app() const { return app_; }
  // The quantity typed for Print Kit, as typed (the print road checks it).
  QString print_quantity_text() const { return _kit_qty_var->get(); }
  // The form's controls and values as the window's checks and the tests read them.
  std::optional<std::int64_t> current_kit_id() const { return current_kit_id_; }
  const std::vector<KitItem>& kit_items() const { return kit_items_; }
  QLineEdit* barcode_entry() const { return barcode_entry_; }
  // The preview's last drawing: "image", "missing", "blank" or "none".
  QString preview_state() const { return preview_state_; }

 private:
  // What only this tab reads and does.
  // A key in the barcode box schedules the autosave.
  bool filter_own_event(QObject* o, QEvent* e) override;
  void load_selected_kit();
  void _on_kit_items_list_select();
  void _clear_kit_preview();
  void update_kit_lock_indicator(bool locked);
  // The sticker list load rebuilds the design barcode index; this one is built only when missing.
  void set_barcode_index(DesignBarcodeIndex index);
  // The dialog's own message boxes (over the dialog); empty: the tab's.
  StickerFormDialogs dialog_boxes_;
  void _filter_kits();
  void _render_kit_tree(const std::vector<KitListRow>& rows, bool force_expand = false);
  void apply_tree_row_tags() override;
  // The tree menu's operations on kits.
  void _delete_kits_by_ids(const std::vector<std::int64_t>& ids);
  void _rename_kit(std::int64_t kid);
  void _duplicate_kit(std::int64_t kid);
  void _refresh_kit_brand_filters();
  void _refresh_kit_tag_filters();
  void _clear_kit_brand_filters();
  void _clear_kit_tag_filters();
  void on_name_key() override { _on_kit_name_key(); }
  void print_silent(std::int64_t qty) override { _print_kit_silent(qty); }
  void load_list() override { load_kits(); }
  void retheme_form() override;
  // The form's fields and items when its kit was loaded or last saved, with the kit's id (see write_kit).
  std::optional<std::pair<std::int64_t, KitLoaded>> loaded_kit_;
  // One copied kit item (Copy / Paste).
  std::optional<KitItem> item_clipboard_;
  QPointer<QCheckBox> lock_check_;
  QPointer<QWidget> lock_frame_;
  // The drop-down from the sticker table itself, on its own connection.
  void read_sticker_choices();
  FormActions form_actions() override;
  void connect_shell() override;
  void run_menu_command(MenuCommand command, const std::vector<std::int64_t>& ids);
  // The tags or brands of the form's kit changed in the store by a many-item edit: the form shows them.
  void follow_store(const QString& field, const std::vector<std::int64_t>& ids);
  void build_fields(QWidget* fields) override;
  void build_items_header(QWidget* fields);
  void build_preview_cell(QWidget* fields);
  void copy_kit_into_form(const KitListRow& k);
  // `load_selected_kit`; false only when the store could not be read (the user was told).
  bool select_row_into_form();
  KitFields read_form() const;
  const StickerListRow* sticker_in_all(std::int64_t id) const;
  int kit_preview_px() const;
  void after_own_write();
  void not_available();

  // Schedules the kit autosave unless a kit is being copied into the form.
  void schedule_autosave() override;

  PrinterPort& port_;

  // The form's kit: its id once stored, its ordered items and the values its controls show.
  std::optional<std::int64_t> current_kit_id_;
  std::vector<KitItem> kit_items_;
  QPointer<QLineEdit> barcode_entry_;
  StickerFormDialogs dialogs_;
  KitPrintRoads* printing_ = nullptr;
  // What the tree's selection hands the print roads: a kit row among the shown kits, or why not.
  KitSelection print_selection() const;
  mutable std::vector<KitStickerChoice> stickers_for_kit_;
  // Made from the shared list when next asked: the dialog reads the table afresh, so no load waits for it.
  mutable bool choices_stale_ = false;
  std::optional<DesignBarcodeIndex> barcode_index_;
  QPointer<StickerManagerTab> shared_stickers_;
  QString preview_state_ = QStringLiteral("none");
};

}  // namespace tavorin
