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

#include "core/observable_vars.h"
#include "core/ui/sticker_app.h"
#include "core/ui/widget_kit.h"
#include "library/design_barcode_index.h"
#include "library/kit_list_state.h"
#include "library/kit_record.h"
#include "library/sticker_list.h"
#include "library/library_tree_model.h"
#include "library/ui/library_list_pane.h"
#include "library/ui/sticker_manager_tab.h"
#include "printing/qty_presets.h"
#include "printing/ui/kit_print_roads.h"
#include "printing/ui/qty_widget.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTreeView;

namespace tavorin {

class ChipEditor;
class QtyWidget;
class PrinterPort;
class CanvasVScrollbar;

// One sticker as the Add Sticker to Kit dialog lists it.
struct KitStickerChoice {
  std::int64_t id = 0;
  QString name, image_path, tags, brands;
};

class KitManagerTab : public QObject {
  Q_OBJECT
  // Declared first: the references to the pane's state below are bound in the constructor's list.
  KitListState list_;
  LibraryListPane* pane_;

 public:
  static constexpr int POST_CLEAR_MS = 0;
  static constexpr int MASTER_APPLY_MS = 50;
  static constexpr int SASH_RESTORE_MS = 150;
  static constexpr int SASH_DEFAULT_MS = 200;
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
  const std::vector<KitStickerChoice>& _all_stickers_for_kit() const { return stickers_for_kit_; }
  // The Sticker Manager whose loaded list the drop-down is taken from, so a refresh does not read and
  // sort the whole sticker table a second time; without one the drop-down reads the table itself.
  // The same tab's catalogue of tags and brands is shared too. Called before build_kit_tab.
  void share_sticker_list(StickerManagerTab* stickers);

  // Printing, through the entries of the printing area.
  void print_kit();
  void _print_kit_silent(std::int64_t qty);
  void set_print_roads(KitPrintRoads* roads) { printing_ = roads; }

  // The list and the tree.
  void load_kits(StoreFailure on_failure = StoreFailure::Tell);
  void _expand_all_tree();
  void _collapse_all_tree();

  // Tags, brands and their pills.
  QStringList _get_all_tags() const;
  QStringList _get_all_brands() const;
  void _toggle_kit_master();
  void _set_kit_preview_size(const QString& sz);
  void _save_kit_sash();

  // Form state the tests set and read.
  TextVar* _kit_qty_var;
  // The kit's own QtyPresets list; none: the global list applies.
  std::optional<std::vector<int>> _kit_presets;
  QPointer<QListWidget> kit_items_list;
  QPointer<QPlainTextEdit> kit_notes;
  QPointer<QLabel> kit_preview_lbl;

  // A style sheet made from the theme's tokens now and again after every change of mode or palette.
  void themed(QWidget* w, std::function<QString()> sheet);

  // The list pane and what it holds under this tree's names.
  LibraryListPane* pane() const { return pane_; }
  TextVar* kit_search_var;
  QSet<QString>& _active_kit_brands;
  QSet<QString>& _active_kit_tags;
  QPointer<QWidget>& _kit_brand_btn_frame;
  QPointer<QWidget>& _kit_tag_btn_frame;

  // Widgets and state other areas and the tests reach.
  LibraryTreeModel* model() const { return pane_->model(); }
  QTreeView* tree() const { return pane_->tree(); }
  QSplitter* paned() const { return _kit_paned; }
  QComboBox* sort_box() const { return pane_->sort_box(); }
  QtyWidget* qty_widget() const { return qty_widget_; }
  ChipEditor* brand_editor() const { return brand_editor_; }
  ChipEditor* tag_editor() const { return tag_editor_; }
  QPushButton* master_button() const { return master_btn_; }
  const KitListState& list() const { return list_; }
  // The kits selected in the tree, in tree order.
  std::vector<std::int64_t> selected_kit_ids() const { return pane_->selected_ids(TreeItemId::Kind::Kit); }
  void select_key(const QString& key) { pane_->select_key(key); }
  // The key of the first selected tree row in tree order ("k_12", "f_3" ...), empty when none.
  QString first_selected_key() const { return pane_->first_selected_key(); }
  StickerApp& app() const { return app_; }
  // The quantity typed for Print Kit, as typed (the print road checks it).
  QString print_quantity_text() const { return _kit_qty_var->get(); }
  // The form's controls and values as the window's checks and the tests read them.
  std::optional<std::int64_t> current_kit_id() const { return current_kit_id_; }
  const std::vector<KitItem>& kit_items() const { return kit_items_; }
  QLineEdit* name_entry() const { return name_entry_; }
  QLineEdit* barcode_entry() const { return barcode_entry_; }
  QLineEdit* search_entry() const { return pane_->search_entry(); }
  TextVar* brand_var() const { return brand_var_; }
  NumberVar* bonus_qty_var() const { return bonus_qty_var_; }
  SwitchVar* bonus_on_var() const { return bonus_on_var_; }
  bool loading() const { return loading_; }
  // The preview's last drawing: "image", "missing", "blank" or "none".
  QString preview_state() const { return preview_state_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // What only this tab reads and does.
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
  void apply_tree_row_tags();
  // The tree menu's operations on kits.
  void _delete_kits_by_ids(const std::vector<std::int64_t>& ids);
  void _rename_kit(std::int64_t kid);
  void _duplicate_kit(std::int64_t kid);
  void _refresh_kit_brand_filters();
  void _refresh_kit_tag_filters();
  void _clear_kit_brand_filters();
  void _clear_kit_tag_filters();
  // The quantity widget's per-kit hooks.
  void _on_kit_preset_change(int index, std::int64_t value);
  void _reset_kit_presets();
  // The tab's own controls.
  void _apply_kit_master(bool collapsed);
  void _default_kit_sash();
  // Re-applies every themed sheet and the looks that follow the form's state (after the shell's walk).
  void retheme();
  // The form's fields and items when its kit was loaded or last saved, with the kit's id (see write_kit).
  std::optional<std::pair<std::int64_t, KitLoaded>> loaded_kit_;
  // One copied kit item (Copy / Paste).
  std::optional<KitItem> _kit_clipboard;
  bool _k_master_collapsed = false;
  QPointer<QCheckBox> kit_lock_check;
  QPointer<QWidget> kit_lock_frame;
  const std::map<QString, QPushButton*>& preview_size_buttons() const { return _kit_preview_size_btns; }
  // The drop-down from the sticker table itself, on its own connection.
  void read_sticker_choices();
  QWidget* build_form_pane(QWidget* parent);
  void connect_shell();
  void run_menu_command(MenuCommand command, const std::vector<std::int64_t>& ids);
  // The tags or brands of the form's kit changed in the store by a many-item edit: the form shows them.
  void follow_store(const QString& field, const std::vector<std::int64_t>& ids);
  void build_fields(QWidget* fields);
  void build_items_header(QWidget* fields);
  void build_preview_cell(QWidget* fields);
  void copy_kit_into_form(const KitListRow& k);
  // `load_selected_kit`; false only when the store could not be read (the user was told).
  bool select_row_into_form();
  KitFields read_form() const;
  const StickerListRow* sticker_in_all(std::int64_t id) const;
  QtyPresets shown_presets() const;
  int kit_preview_px() const;
  void restyle_master_button();
  void restyle_size_buttons();
  void after_own_write();
  void not_available();
  void place_sash_when_shown(std::function<void()> place);
  std::function<void()> pending_sash_;
  ThemedSheets sheets_;

  // Schedules the kit autosave unless a kit is being copied into the form.
  void schedule_autosave();

  StickerApp& app_;
  Preferences& prefs_;
  std::function<void()> preset_render_;  // redraws the preset row; set once the row exists
  PrinterPort& port_;

  // The form's kit: its id once stored, its ordered items and the values its controls show.
  std::optional<std::int64_t> current_kit_id_;
  std::vector<KitItem> kit_items_;
  SwitchVar* lock_var_ = new SwitchVar(false, this);
  TextVar* brand_var_ = new TextVar({}, this);
  TextVar* tag_var_ = new TextVar({}, this);
  NumberVar* bonus_qty_var_ = new NumberVar(1, this);
  SwitchVar* bonus_on_var_ = new SwitchVar(false, this);
  // A kit is being copied into the form: its changes schedule no autosave.
  bool loading_ = false;
  std::vector<BonusButtonEntry> bonus_buttons_;
  QPointer<QLineEdit> name_entry_, barcode_entry_;
  QPointer<CanvasVScrollbar> vscroll_;
  StickerFormDialogs dialogs_;
  KitPrintRoads* printing_ = nullptr;
  // What the tree's selection hands the print roads: a kit row among the shown kits, or why not.
  KitSelection print_selection() const;
  std::vector<KitStickerChoice> stickers_for_kit_;
  std::optional<DesignBarcodeIndex> _lb_barcode_index;
  QPointer<StickerManagerTab> shared_stickers_;
  QString preview_state_ = QStringLiteral("none");

  QSplitter* _kit_paned = nullptr;
  QtyWidget* qty_widget_ = nullptr;
  ChipEditor* brand_editor_ = nullptr;
  ChipEditor* tag_editor_ = nullptr;
  QPushButton* master_btn_ = nullptr;
  std::map<QString, QPushButton*> _kit_preview_size_btns;
  SetStateFn _set_k_brands, _set_k_tags, _set_k_notes;
};

}  // namespace tavorin
