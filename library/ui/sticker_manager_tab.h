#pragma once
// The Sticker Manager tab: the sticker form on the left (one sticker at a time, stored as one row of
// `stickers`), the saved-sticker list pane on the right. This object owns the form's state and widgets,
// the sticker list and every operation of the form, the list and the tab; the image tools and the settings
// dialogs reach the form through StickerForm.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/ui/sticker_app.h"
#include "library/sticker_record.h"
#include "library/startup_reads.h"
#include "library/sticker_list_state.h"
#include "library/ui/form_dialogs.h"
#include "library/ui/library_form_tab.h"
#include "printing/image_edits.h"
#include "printing/sticker_printing.h"
#include "printing/ui/sticker_form.h"

namespace tavorin {

class RoundButton;
class WrapFrame;
class PrinterPort;
class MessageReporter;

// The PIN gate as this tab reaches it.
bool require_pin(StickerApp& app, const QString& action);

// What other areas do behind controls of this tab; an empty hook leaves its control without effect.
struct StickerTabHooks {
  std::function<void()> open_image_editor;              // "🎨"
  std::function<void()> find_missing_image;             // "🔍 Find..."
  std::function<void()> open_in_designer;               // the pencil "✏"
  std::function<void()> refresh_kit_sticker_dropdown;   // after every write of a sticker
};

class StickerManagerTab : public LibraryFormTab, public StickerForm {
  Q_OBJECT
  // Declared first: the references to the pane's state below are bound in the constructor's list.
  StickerListState list_;
  LibraryListPane* pane_;

 public:
  static constexpr int FILTER_DELAY_MS = 150;  // the sticker list filters after this pause
  static constexpr int CLEARED_FORM_SETTLED_MS = 200;  // the trees close and the search takes the keyboard after a clear

  StickerManagerTab(StickerApp& app, Preferences& prefs, PrinterPort& port, MessageReporter& print_messages,
                    StickerFormDialogs dialogs, StickerTabHooks hooks = {});

  // Builds into app.page(StickerApp::Page::Stickers).
  void build_sticker_tab();

  // The form.
  // True when the form was stored.
  bool save_sticker(bool _pin_checked = false);
  void save_sticker_as();
  void new_sticker();
  void _clear_sticker_details();
  void delete_sticker();
  void _on_sticker_tree_select();
  void _toggle_sticker_local_only(const std::vector<std::int64_t>& sticker_ids);
  void _toggle_orientation();

  // The designer's delivery of a finished label: selects this tab, then fills the form and saves it on the
  // next turn of the event loop. The reverse road reopens the form's design in the designer.
  void _on_label_builder_load(const QString& image_path, const QString& design_json, const QString& name,
                              std::optional<std::int64_t> sticker_id);
  void _edit_in_label_builder(const std::function<bool(const QString&, std::optional<std::int64_t>,
                                                       std::optional<QString>)>& load_design_json);
  // Image intake results: the path to store and the name for an empty name box.
  void take_image(const QString& path, const QString& name);
  void paste_image_from_clipboard();
  void show_preview(const QString& path) override;
  // Settings > Refresh Printer List: the printer drop-down read again, its text kept.
  void refresh_printers();

  // What the image tools and the settings dialogs read and change on the form.
  std::optional<QString> image_path() const override { return image_path_; }
  QString printer() const override;
  bool landscape() const override;
  std::optional<std::int64_t> current_sticker_id() const override { return current_sticker_id_; }
  void set_image_path(const QString& path) override;
  void reload_sticker_list() override { load_stickers(); }
  void schedule_autosave() override;

  // Whether the autosave may store the form: a name and either a stored id or an image and a printer.
  bool autosave_ready() const;

  // Printing.
  void print_sticker();
  void _print_sticker_silent(std::int64_t qty);

  // The list and the tree.
  // first: the list read ahead at start-up, with its image check under way, in place of a read here.
  void load_stickers(StoreFailure on_failure = StoreFailure::Tell, std::optional<StartupStickers> first = std::nullopt);
  void _do_filter_stickers();

  // Tags, brands and their pills.
  void _toggle_sticker_tag(const QString& value);
  void _clear_sticker_brand_filters();
  void _clear_sticker_tag_filters();

  // The tab's own controls.
  void _apply_sticker_master(bool collapse);
  void _toggle_sticker_master();
  void _set_preview_size(const QString& sz);

  // Form state the tests set and read.
  TextVar* printer_var;
  TextVar* _sticker_qty_var;
  // The sticker's own QtyPresets list; none: the global list applies.
  std::optional<std::vector<int>>& _sticker_presets = presets_;
  std::optional<QString> _current_lb_data;
  QPointer<QPlainTextEdit>& sticker_notes = notes_;

  // The list pane and what it holds under this tree's names.
  LibraryListPane* pane() const override { return pane_; }
  TextVar* search_var;
  QSet<QString>& _active_sticker_brands;
  QSet<QString>& _active_sticker_tags;
  QPointer<QWidget>& _sticker_brand_btn_frame;
  QPointer<QWidget>& _sticker_tag_btn_frame;

  // Widgets other areas and the tests reach.
  QCheckBox* private_box() const { return private_box_; }
  QCheckBox* lock_box() const { return lock_box_; }
  QPushButton* orient_button() const { return orient_button_; }
  QLabel* image_name_label() const { return image_name_; }
  QPushButton* image_browse_button() const { return image_browse_; }
  QPushButton* find_button() const { return find_btn_; }
  QLabel* pencil() const { return designer_pencil_; }
  const StickerListState& list() const { return list_; }
  std::shared_ptr<TagCatalogs> tag_catalogs() const;
  ImageEdits edits() const override { return image_edits_; }
  void set_edits(const ImageEdits& e) override { image_edits_ = e; }
  // The stickers selected in the tree, in tree order.
  std::vector<std::int64_t> selected_sticker_ids() const { return pane_->selected_ids(TreeItemId::Kind::Sticker); }
  // The form's controls and values as the window's checks and the tests read them.
  QComboBox* printer_dropdown() const { return printer_dropdown_; }
  QLabel* preview_label() const { return preview_label_; }
  TextVar* orientation_var() const { return orientation_var_; }
  // Whether the image check of the last load is still running on its worker.
  bool image_check_pending() const { return image_check_running_; }

 private:
  // What only this tab reads and does.
  // A press on the pencil opens the design in the designer.
  bool filter_own_event(QObject* o, QEvent* e) override;
  void _clear_image();
  void _apply_image_status(const std::optional<QString>& path);
  void update_sticker_lock_indicator();
  void _update_orientation_btn();
  void _on_sticker_name_key();
  void on_name_key() override { _on_sticker_name_key(); }
  void _refresh_lb_pencil();
  void _populate_and_save(const QString& image_path, const QString& design_json, const QString& name,
                          std::optional<std::int64_t> sticker_id);
  void browse_image();
  void filter_stickers();
  void _render_sticker_tree(const std::vector<StickerListRow>& rows, bool force_expand = false);
  void load_sticker_by_name();
  void apply_tree_row_tags() override;
  // The tree menu's operations on stickers.
  void _delete_stickers_by_ids(const std::vector<std::int64_t>& ids);
  void _multi_change_printer(const std::vector<std::int64_t>& ids);
  void _rename_sticker(std::int64_t sid);
  void _duplicate_sticker(std::int64_t sid);
  void _refresh_sticker_brand_filters();
  void _refresh_sticker_tag_filters();
  void _toggle_sticker_brand(const QString& value);
  // The quantity widget's per-sticker hooks.
  void print_silent(std::int64_t qty) override { _print_sticker_silent(qty); }
  void load_list() override { load_stickers(); }
  void retheme_form() override;
  ImageEdits image_edits_;
  // The form's values when its record was loaded or last saved, with that record's id: a save writes only
  // what changed since, so another PC's change to a field this form left alone survives.
  std::optional<std::pair<std::int64_t, StickerFields>> loaded_fields_;
  QPointer<QLineEdit> qty_entry_;
  FormActions form_actions() override;
  void connect_shell() override;
  void run_menu_command(MenuCommand command, const std::vector<std::int64_t>& ids);
  // A field of the form's sticker changed in the store by a many-item edit: the form shows the new value.
  void follow_store(const QString& field, const std::vector<std::int64_t>& ids);
  void after_list_write();
  void build_fields(QWidget* fields) override;
  void build_image_row(QWidget* fields);
  void build_preview_column(QWidget* fields);
  void copy_record_into_form(const StickerRecord& r);
  // `_on_sticker_tree_select`; false only when the store could not be read (the user was told).
  bool select_row_into_form();
  // The stored row (none when it is gone); false when the store could not be read (the user was told).
  bool read_row(std::int64_t id, std::optional<StickerRecord>& record);
  // Every field of a stored row but its id, name, image and design; the caller marks the form as loading.
  void copy_row_fields(const StickerRecord& r);
  void reset_for_new_design();
  void reset_form(bool keep_bonus_and_presets);
  void preview_text(const QString& text, const QString& colour);
  void after_own_write();
  StickerFields read_form(bool* quantity_ok) const;
  StickerPrintForm print_form() const;
  PageSource composer() const;

  PrinterPort& port_;

  // The form's record: its id once stored, its image and the values its controls show.
  std::optional<std::int64_t> current_sticker_id_;
  std::optional<QString> image_path_;
  SwitchVar* local_only_var_ = new SwitchVar(false, this);
  TextVar* orientation_var_ = new TextVar(QStringLiteral("portrait"), this);
  QPointer<QComboBox> printer_dropdown_;
  QPointer<QLabel> preview_label_;
  StickerPrinting printing_;
  StickerFormDialogs dialogs_;
  StickerTabHooks hooks_;
  bool image_check_running_ = false;
  int load_generation_ = 0;

  QCheckBox* private_box_ = nullptr;
  QCheckBox* lock_box_ = nullptr;
  QWidget* lock_frame_ = nullptr;
  QPushButton* orient_button_ = nullptr;
  QWidget* image_row_ = nullptr;
  QPushButton* image_browse_ = nullptr;
  QLabel* image_name_ = nullptr;
  QPushButton* image_clear_ = nullptr;
  QPushButton* find_btn_ = nullptr;
  QLabel* designer_pencil_ = nullptr;
};

}  // namespace tavorin
