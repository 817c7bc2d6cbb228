#pragma once
// The Sticker Manager tab: the sticker form on the left (one sticker at a time, stored as one row of
// `stickers`), the saved-sticker tree with its search, sort and filter pills on the right. The window
// shell owns the shared state (StickerApp); this object holds the form's own variables and widgets and
// every operation of the form, the list and the tab.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/observable_vars.h"
#include "core/ui/sticker_app.h"
#include "core/ui/widget_kit.h"
#include "library/sticker_record.h"
#include "library/sticker_list_state.h"
#include "library/sticker_tree_model.h"
#include "printing/image_edits.h"
#include "printing/qty_presets.h"
#include "printing/sticker_printing.h"

class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTreeView;

namespace tavorin {

class ChipEditor;
class QtyWidget;
class RoundButton;
class WrapFrame;
class PrinterPort;
class MessageReporter;

// The PIN gate and the sticker autosave as this tab reaches them.
bool require_pin(StickerApp& app, const QString& action);
void schedule_sticker_autosave(StickerApp& app);

// The message boxes of the form; tests record them instead.
struct StickerFormDialogs {
  std::function<void(const QString& title, const QString& text)> warning, error, information;
  std::function<bool(const QString& title, const QString& text)> ask_yes_no;
  static StickerFormDialogs message_boxes(QWidget* owner);
};

// What other areas do behind controls of this tab; an empty hook leaves its control without effect.
struct StickerTabHooks {
  std::function<void()> open_image_editor;              // "🎨"
  std::function<void()> find_missing_image;             // "🔍 Find..."
  std::function<void()> add_folder;                     // "📁  New Folder"
  std::function<void(const QPoint& global)> context_menu;  // right button over the tree
  std::function<void()> open_in_designer;               // the pencil "✏"
  std::function<void()> refresh_kit_sticker_dropdown;   // after every write of a sticker
};

class StickerManagerTab : public QObject {
  Q_OBJECT
 public:
  static constexpr int FILTER_DELAY_MS = 150;
  static constexpr int POST_CLEAR_MS = 200;
  static constexpr int MASTER_APPLY_MS = 50;
  static constexpr int SASH_RESTORE_MS = 150;
  static constexpr int SASH_DEFAULT_MS = 200;

  StickerManagerTab(StickerApp& app, PrinterPort& port, MessageReporter& print_messages,
                    StickerFormDialogs dialogs, StickerTabHooks hooks = {});

  // Builds into app.tab_stickers and registers the widgets under their StickerApp names.
  void build_sticker_tab();

  // The form.
  // True when the form was stored.
  bool save_sticker(bool _pin_checked = false);
  void save_sticker_as();
  void new_sticker();
  void _clear_sticker_details();
  void _clear_image();
  void _apply_image_status(const std::optional<QString>& path);
  void delete_sticker();
  void _on_sticker_tree_select();
  void update_sticker_lock_indicator();
  void _toggle_sticker_local_only(const std::vector<std::int64_t>& sticker_ids);
  void _toggle_orientation();
  void _update_orientation_btn();
  void _on_sticker_name_key();
  void _refresh_lb_pencil();

  // The designer's delivery of a finished label: selects this tab, then fills the form and saves it on the
  // next turn of the event loop. The reverse road reopens the form's design in the designer.
  void _on_label_builder_load(const QString& image_path, const QString& design_json, const QString& name,
                              std::optional<std::int64_t> sticker_id);
  void _populate_and_save(const QString& image_path, const QString& design_json, const QString& name,
                          std::optional<std::int64_t> sticker_id);
  void _edit_in_label_builder(const std::function<bool(const QString&, std::optional<std::int64_t>,
                                                       std::optional<QString>)>& load_design_json);
  // Image intake results: the path to store and the name for an empty name box.
  void take_image(const QString& path, const QString& name);
  void browse_image();
  void paste_image_from_clipboard();
  void show_preview(const QString& path);

  // Whether the autosave may store the form: a name and either a stored id or an image and a printer.
  bool autosave_ready() const;

  // Printing.
  void print_sticker();
  void _print_sticker_silent(std::int64_t qty);

  // The list and the tree.
  void load_stickers();
  void filter_stickers();
  void _do_filter_stickers();
  void _render_sticker_tree(const std::vector<StickerListRow>& rows, bool force_expand = false);
  void load_sticker_by_name();
  void _expand_all_tree();
  void _collapse_all_tree();
  void apply_tree_row_tags();

  // Tags, brands and their pills.
  QStringList _get_all_tags() const;
  QStringList _get_all_brands() const;
  void _refresh_sticker_brand_filters();
  void _refresh_sticker_tag_filters();
  void _toggle_sticker_brand(const QString& value);
  void _toggle_sticker_tag(const QString& value);
  void _clear_sticker_brand_filters();
  void _clear_sticker_tag_filters();

  // The quantity widget's per-sticker hooks.
  void _on_sticker_preset_change(int index, std::int64_t value);
  void _reset_sticker_presets();

  // The tab's own controls.
  void _apply_sticker_master(bool collapse);
  void _toggle_sticker_master();
  void _set_preview_size(const QString& sz);
  void _default_sticker_sash();
  // A style sheet made from the theme's tokens now and again after every change of mode or palette.
  void themed(QWidget* w, std::function<QString()> sheet);
  // Re-applies every themed sheet and the looks that follow the form's state (after the shell's walk).
  void retheme();

  // Form state this object owns (the rest lives on StickerApp).
  TextVar* printer_var;
  TextVar* _sticker_qty_var;
  TextVar* search_var;
  std::optional<QString> _current_lb_data;
  bool _s_master_collapsed = false;
  QPointer<QLineEdit> qty_entry;
  QPointer<QPlainTextEdit> sticker_notes;

  // Widgets other areas and the tests reach.
  StickerTreeModel* model() const { return model_; }
  QTreeView* tree() const { return tree_; }
  QtyWidget* qty_widget() const { return qty_widget_; }
  ChipEditor* brand_editor() const { return brand_editor_; }
  ChipEditor* tag_editor() const { return tag_editor_; }
  QCheckBox* private_box() const { return private_box_; }
  QCheckBox* lock_box() const { return lock_box_; }
  QPushButton* orient_button() const { return _orient_btn; }
  QLabel* image_name_label() const { return image_name_; }
  QPushButton* image_browse_button() const { return image_browse_; }
  QPushButton* find_button() const { return find_btn_; }
  QComboBox* sort_box() const { return sort_box_; }
  QSplitter* paned() const { return paned_; }
  QLabel* pencil() const { return _lb_pencil_btn; }
  const StickerListState& list() const { return list_; }
  ImageEdits edits() const;
  void set_edits(const ImageEdits& e);
  // The stickers the tree shows now and those selected, in tree order.
  std::vector<std::int64_t> selected_sticker_ids() const;
  void select_key(const QString& key);
  // Whether the image check of the last load is still running on its worker.
  bool image_check_pending() const { return image_check_running_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QWidget* build_form_pane(QWidget* parent);
  QWidget* build_list_pane(QWidget* parent);
  void build_fields(QWidget* fields);
  void build_image_row(QWidget* fields);
  void build_preview_column(QWidget* fields);
  void copy_record_into_form(const StickerRecord& r);
  // Every field of a stored row but its id, name, image and design; the caller marks the form as loading.
  void copy_row_fields(const StickerRecord& r);
  void reset_for_new_design();
  void reset_form(bool keep_bonus_and_presets);
  void preview_text(const QString& text, const QString& colour);
  void restyle_master_button();
  void restyle_size_buttons();
  void after_own_write();
  StickerFields read_form(bool* quantity_ok) const;
  StickerPrintForm print_form() const;
  PageSource composer() const;
  QtyPresets shown_presets() const;
  QString first_selected_key() const;

  StickerApp& app_;
  PrinterPort& port_;
  StickerPrinting printing_;
  StickerFormDialogs dialogs_;
  StickerTabHooks hooks_;
  StickerListState list_;
  StickerTreeModel* model_ = nullptr;
  QTreeView* tree_ = nullptr;
  QTimer filter_timer_;
  bool image_check_running_ = false;
  bool last_force_expand_ = false;
  bool rendering_ = false;  // the model is being replaced: selection and expand signals are ours
  int load_generation_ = 0;

  QSplitter* paned_ = nullptr;
  QtyWidget* qty_widget_ = nullptr;
  ChipEditor* brand_editor_ = nullptr;
  ChipEditor* tag_editor_ = nullptr;
  QCheckBox* private_box_ = nullptr;
  QCheckBox* lock_box_ = nullptr;
  QWidget* sticker_lock_frame = nullptr;
  QPushButton* _orient_btn = nullptr;
  QWidget* image_row_ = nullptr;
  QPushButton* image_browse_ = nullptr;
  QLabel* image_name_ = nullptr;
  QPushButton* image_clear_ = nullptr;
  QPushButton* find_btn_ = nullptr;
  QLabel* _lb_pencil_btn = nullptr;
  QPushButton* master_btn_ = nullptr;
  std::map<QString, QPushButton*> _preview_size_btns;
  QComboBox* sort_box_ = nullptr;
  SetStateFn _set_s_brands, _set_s_tags, _set_s_notes;
  std::vector<std::pair<QPointer<QWidget>, std::function<QString()>>> sheets_;
};

}  // namespace tavorin
