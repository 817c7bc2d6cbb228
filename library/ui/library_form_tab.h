#pragma once
// The form side both manager tabs share, as LibraryListPane is their list side: the splitter between the
// form and the list with its stored sash, the quantity row with its presets and bonus button, the master
// switch over the Brands / Tags / Notes sections, the preview size buttons, the themed sheets and the form
// state both keep. Each tab adds its own fields and says where its rows go.
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/observable_vars.h"
#include "core/ui/widget_kit.h"
#include "library/ui/library_list_pane.h"
#include "library/ui/tab_parts.h"
#include "printing/qty_presets.h"
#include "printing/ui/qty_widget.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTreeView;
class QVBoxLayout;

namespace tavorin {

class ChipEditor;
class CanvasVScrollbar;
class LibraryTreeModel;
class Preferences;
class QtyWidget;
class StickerApp;

// Where the two forms differ in what the shared part does.
struct FormTabSpec {
  QString prefix;               // "sticker", "kit": the splitter's name and the first word of the stored keys
  QString master_button_name;   // the master switch's object name
  QString title;                // the form's panel
  int button_spacing = 8;       // between the buttons under the form
  bool fields_may_narrow = false;  // the fields take the pane's width even below their natural width
  TextVar* preview_size = nullptr;  // the form's "small" / "medium" / "large" setting
  std::function<std::int64_t()> stored_sash;  // the sash position as stored
  std::int64_t sash_restore_min = 1;  // a stored sash below this is not placed
  std::int64_t sash_save_min = 0;     // a dragged sash below this is not stored
  bool forget_unplaced_sash = false;  // a stored sash that is not placed is stored as 0
  bool sash_waits_for_show = false;   // the tab starts hidden: its sash is placed once it is first shown
  std::function<int(int width)> default_sash;  // the form's width in a window this wide
  bool blank_notes_close = false;     // collapsing closes a notes section holding only blanks too
};

// The five buttons under a form: New, Save, Save As, Print, Delete; the form's noun names the first two.
struct FormActions {
  QString noun, print_text;
  std::function<void()> create, save, save_as, print, remove;
};

// The captions' help texts of the shared rows.
struct FormSectionHelp {
  QString brands, tags, notes;
};

class LibraryFormTab : public QObject {
  Q_OBJECT

 public:
  static constexpr int FORM_LAID_OUT_MS = 50;     // the master switch closes its sections once they are laid out
  static constexpr int WINDOW_LAID_OUT_MS = 150;  // a stored sash is placed once the window has its width
  static constexpr int WINDOW_SIZED_MS = 200;     // likewise the default sash

  LibraryFormTab(StickerApp& app, Preferences& prefs, FormTabSpec spec);

  // A style sheet made from the theme's tokens now and again after every change of mode or palette.
  void themed(QWidget* w, std::function<QString()> sheet);

  // The list pane and the widgets other areas and the tests reach.
  virtual LibraryListPane* pane() const = 0;
  LibraryTreeModel* model() const { return pane()->model(); }
  QTreeView* tree() const { return pane()->tree(); }
  QComboBox* sort_box() const { return pane()->sort_box(); }
  QLineEdit* search_entry() const { return pane()->search_entry(); }
  void select_key(const QString& key) { pane()->select_key(key); }
  // The key of the first selected tree row in tree order ("k_12", "f_3" ...), empty when none.
  QString first_selected_key() const { return pane()->first_selected_key(); }
  QSplitter* paned() const { return paned_; }
  QtyWidget* qty_widget() const { return qty_widget_; }
  ChipEditor* brand_editor() const { return brand_editor_; }
  ChipEditor* tag_editor() const { return tag_editor_; }
  QPushButton* master_button() const { return master_button_; }
  QLineEdit* name_entry() const { return name_entry_; }
  // The form's values as the window's checks and the tests read them.
  TextVar* brand_var() const { return brand_var_; }
  TextVar* tag_var() const { return tag_var_; }
  NumberVar* bonus_qty_var() const { return bonus_qty_var_; }
  SwitchVar* bonus_on_var() const { return bonus_on_var_; }
  SwitchVar* lock_var() const { return lock_var_; }
  bool loading() const { return loading_; }

  // The list and the tree.
  void _expand_all_tree() { pane()->expand_all(); }
  void _collapse_all_tree() { pane()->collapse_all(); }
  // Every tag and brand in the catalogue, in the chosen tag order.
  QStringList _get_all_tags() const;
  QStringList _get_all_brands() const;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

  // What each tab does behind the shared part.
  virtual void build_fields(QWidget* fields) = 0;
  virtual FormActions form_actions() = 0;
  virtual void connect_shell() = 0;
  virtual void apply_tree_row_tags() = 0;
  virtual void load_list() = 0;
  virtual void print_silent(std::int64_t qty) = 0;
  virtual void on_name_key() = 0;
  // An event on one of the tab's own widgets, seen before the shared part's; true: it is taken.
  virtual bool filter_own_event(QObject* o, QEvent* e) = 0;
  virtual void schedule_autosave() = 0;
  // The looks that follow the form's own state, after a change of mode or palette.
  virtual void retheme_form() = 0;

  // Building, in the tab's order: the splitter with the form and the list pane and the tree's row looks,
  // then the tab's own looks, then the preview sizes, the master switch and the sash as stored.
  void build_tab(QWidget* page);
  void restore_master_and_sash();
  // The form's pane: its fields in the scrolling area over its row of buttons.
  QWidget* build_form_pane(QWidget* parent);
  // The shell's signals both tabs follow.
  void connect_shared_shell();
  // The form's grid and its shared rows.
  QGridLayout* field_grid(QWidget* fields);
  // A caption with its help at (row, 0) and an entry at (row, 1), in a row the tab adds its buttons to (the
  // layout it returns in *row_layout). The entry's keys reach the tab's event filter.
  QLineEdit* entry_row(QWidget* fields, int row, const QString& caption, const QString& help,
                       const QString& object_name, std::function<QString()> sheet, QHBoxLayout** row_layout);
  void build_quantity_row(QWidget* fields, int row, const QString& help, TextVar* entry_var);
  void build_master_row(QWidget* fields, int row);
  // Brands, tags and notes at rows first, first + 1 and first + 2.
  void build_sections(QWidget* fields, int first, const FormSectionHelp& help, PadY notes_pad);
  // The preview column's caption and size buttons; the tab adds the rest.
  QVBoxLayout* preview_column(QWidget* col, const QString& help, std::function<void(const QString&)> pick);
  // The "🔒 Lock" row: the check box in its frame, with its help icon.
  QCheckBox* lock_row(QWidget* parent, const QString& text, const QString& help, int margin_x);
  // These changes of the form schedule its autosave (tags, brands and the lock always do).
  void autosave_on(std::initializer_list<TextVar*> vars);

  // The master switch and the preview sizes.
  void toggle_master();
  void apply_master(bool collapse);
  void restyle_master_button();
  void restyle_size_buttons();
  // The preview drawn as an empty square of the size chosen.
  void show_blank_preview(QLabel* label, int px);
  void save_sash();
  void retheme();

  // The tree menu's writes as both lists make them, each after the tab's PIN check; the user is told of a
  // failure. Delete asks first, whatever "Confirm before deleting" says; `nouns` names the rows ("kits").
  bool confirm_and_delete(const std::vector<std::int64_t>& ids, const QString& noun, const QString& nouns,
                          const std::function<void(const std::vector<std::int64_t>&)>& remove);
  // Asks for the row's new name and stores it; the form shows it when the row is the form's record.
  bool rename_row(const QString& folder_type, std::int64_t id, const QString& name_now, const QString& title,
                  bool is_form_record);
  // False when the source is gone or the write failed; copy is the copy's id as the write gave it.
  bool duplicate_row(std::int64_t id, const QStringList& taken,
                     const std::function<std::optional<QString>(std::int64_t)>& source_name,
                     const std::function<std::optional<std::int64_t>(std::int64_t, const QString&)>& write,
                     const QString& failure_title, std::optional<std::int64_t>& copy);

  // The form's own QtyPresets list; none: the global list applies.
  QtyPresets shown_presets() const;
  void on_preset_change(int index, std::int64_t value);
  void reset_presets();

  StickerApp& app_;
  Preferences& prefs_;
  const FormTabSpec spec_;
  std::function<void()> preset_render_;  // redraws the preset row; set once the row exists
  std::optional<std::vector<int>> presets_;
  ThemedSheets sheets_;

  SwitchVar* lock_var_ = new SwitchVar(false, this);
  TextVar* brand_var_ = new TextVar({}, this);
  TextVar* tag_var_ = new TextVar({}, this);
  NumberVar* bonus_qty_var_ = new NumberVar(1, this);
  SwitchVar* bonus_on_var_ = new SwitchVar(false, this);
  // A record is being copied into the form: its changes schedule no autosave.
  bool loading_ = false;
  bool master_collapsed_ = false;
  std::vector<BonusButtonEntry> bonus_buttons_;

  QWidget* page_ = nullptr;
  QSplitter* paned_ = nullptr;
  QPointer<QLineEdit> name_entry_;
  QPointer<QPlainTextEdit> notes_;
  QPointer<CanvasVScrollbar> vscroll_;
  QtyWidget* qty_widget_ = nullptr;
  ChipEditor* brand_editor_ = nullptr;
  ChipEditor* tag_editor_ = nullptr;
  QPushButton* master_button_ = nullptr;
  std::map<QString, QPushButton*> size_buttons_;
  SetStateFn set_brands_open_, set_tags_open_, set_notes_open_;

 private:
  void place_sash(std::function<void()> place);
  void place_default_sash();
  std::function<void()> pending_sash_;
};

// A FormTabSpec with what every form gives; the rest keeps its defaults.
FormTabSpec form_tab_spec(const QString& prefix, const QString& master_button_name, const QString& title,
                          int button_spacing, TextVar* preview_size, std::function<std::int64_t()> stored_sash,
                          std::function<int(int width)> default_sash);
// A ListPaneSpec; its help texts name the list's rows (noun: "sticker", "kit").
ListPaneSpec list_pane_spec(const QString& noun, const QString& title, const QString& tree_name,
                            const QString& search_clear_name, std::vector<SortChoice> sort_choices, TextVar* sort_var,
                            int filter_delay_ms);

// The form's preset list as the quantity widget takes it, and back.
QtyPresets to_presets(const std::vector<int>& v);
std::vector<int> to_ints(const QtyPresets& v);

}  // namespace tavorin
