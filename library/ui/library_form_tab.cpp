/*
 * Builds and runs the form half of a manager tab, with build_tab placing the form pane and the
 * list pane in one splitter and calling virtual methods where the derived tab supplies its own
 * parts. restore_master_and_sash uses the splitter and the master button, so it has to come after
 * build_tab. Edits arrive two ways, as change signals of the form's variables and as key releases
 * seen by eventFilter, and both lead to the tab's autosave or name hooks. Style sheets are kept as
 * functions in sheets_, so that retheme can make them again. The last methods carry out the tree
 * menu's database writes and turn a DbError into a dialog and a false result.
 */
#include "library/ui/library_form_tab.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "core/preferences.h"
#include "core/settings.h"
#include "core/theme_manager.h"
#include "core/ui/accessible_name.h"
#include "core/ui/canvas_vscrollbar.h"
#include "core/ui/fonts.h"
#include "core/ui/sticker_app.h"
#include "core/sqlite_db.h"
#include "library/item_edits.h"
#include "library/tag_list.h"
#include "library/ui/chip_editor.h"
#include "library/ui/multi_edit_dialogs.h"

namespace tavorin {

namespace {
constexpr int NOTES_WIDTH_CHARS = 34;
const QString WRITE_FAILED_TITLE = QStringLiteral("Database Error");
constexpr int MIN_PANED_WIDTH = 10;  // a splitter this narrow has not been laid out yet

// The field grid takes the width of its scrolling area even below its natural width, so the boxes
// narrow and their ✕ buttons stay in sight instead of the whole grid running off the right edge.
const QString HELP_MASTER = QStringLiteral(
    "Toggle to show only applied brands, tags, and a compact notes summary — or expand all three to full editing mode.");

// Used for the field grid when spec_.fields_may_narrow is set; otherwise a plain QWidget holds the
// fields and its natural minimum width applies.
class NarrowingFields : public QWidget {
 public:
  using QWidget::QWidget;
  // Drops the width floor alone. The height still comes from the layout, so rows are not squeezed
  // vertically when the pane gets narrow.
  QSize minimumSizeHint() const override { return QSize(0, QWidget::minimumSizeHint().height()); }
};
}  // namespace

QtyPresets to_presets(const std::vector<int>& v) { return QtyPresets(v.begin(), v.end()); }

// Brings the widget's 64-bit quantities into the int list the form keeps. The clamp comes before
// the cast so that the cast cannot overflow: -5 becomes 0, and with a 32-bit int 3000000000
// becomes 2147483647.
std::vector<int> to_ints(const QtyPresets& v) {
  std::vector<int> out;
  for (auto x : v) out.push_back(int(std::clamp<std::int64_t>(x, 0, std::numeric_limits<int>::max())));
  return out;
}

// The flags and sash limits not passed here have to be set on the result before it goes to the
// LibraryFormTab constructor, because the tab holds its spec as const.
FormTabSpec form_tab_spec(const QString& prefix, const QString& master_button_name, const QString& title,
                          int button_spacing, TextVar* preview_size, std::function<std::int64_t()> stored_sash,
                          std::function<int(int width)> default_sash) {
  FormTabSpec s;
  s.prefix = prefix;
  s.master_button_name = master_button_name;
  s.title = title;
  s.button_spacing = button_spacing;
  s.preview_size = preview_size;
  s.stored_sash = std::move(stored_sash);
  s.default_sash = std::move(default_sash);
  return s;
}

// The noun serves both as the object name prefix and inside the help texts, where the plural is
// made by adding an "s": "kit" gives "Change the order kits appear in the saved list." It should
// therefore be a lower-case singular that takes a plain "s".
ListPaneSpec list_pane_spec(const QString& noun, const QString& title, const QString& tree_name,
                            const QString& search_clear_name, std::vector<SortChoice> sort_choices, TextVar* sort_var,
                            int filter_delay_ms) {
  ListPaneSpec s;
  s.title = title;
  s.object_prefix = noun;
  s.tree_name = tree_name;
  s.search_clear_name = search_clear_name;
  s.sort_choices = std::move(sort_choices);
  s.sort_var = sort_var;
  s.filter_delay_ms = filter_delay_ms;
  s.search_help = QStringLiteral("Filter the %1 list by name.").arg(noun);
  s.sort_help = QStringLiteral("Change the order %1s appear in the saved list.").arg(noun);
  s.brand_filter_help = QStringLiteral("Click a brand pill to show only %1s assigned that brand. Click ✕ to clear.").arg(noun);
  s.tag_filter_help = QStringLiteral("Click a tag pill to show only %1s assigned that tag. Click ✕ to clear.").arg(noun);
  return s;
}

// The tab is a QObject child of the app, so the app's destruction deletes it; app and prefs are
// held by reference and must outlive it.
LibraryFormTab::LibraryFormTab(StickerApp& app, Preferences& prefs, FormTabSpec spec)
    : QObject(&app), app_(app), prefs_(prefs), spec_(std::move(spec)) {
  // The global presets can change before the quantity row exists, hence the test. A form with its
  // own list is redrawn too, but shown_presets still gives it that list, so its numbers stay.
  connect(&prefs, &Preferences::qty_presets_changed, this, [this] {
    if (preset_render_) preset_render_();
  });
}

// The sheet function should read the theme when it is called. Colours captured by value would stay
// at the old palette when retheme applies the sheets again.
void LibraryFormTab::themed(QWidget* w, std::function<QString()> sheet) { sheets_.add(w, std::move(sheet)); }

// The sort order is read from the preferences on each call, which is why refreshing the editors is
// enough after tag_sort_changed.
QStringList LibraryFormTab::_get_all_tags() const {
  return all_tag_values(pane()->catalogs->read(TagColumn::Tags), tag_sort_order_from_key(prefs_.tag_sort->get()));
}

QStringList LibraryFormTab::_get_all_brands() const {
  return all_tag_values(pane()->catalogs->read(TagColumn::Brands), tag_sort_order_from_key(prefs_.tag_sort->get()));
}

// ---- building

void LibraryFormTab::build_tab(QWidget* page) {
  // Kept for two later uses: telling whether page_entered means this tab, and finding the help
  // rows in retheme.
  page_ = page;
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  paned_ = new QSplitter(Qt::Horizontal, page);
  paned_->setObjectName(spec_.prefix + QStringLiteral("_paned"));
  outer->addWidget(paned_);
  // The order of the two addWidget calls fixes the indexes used elsewhere: the form is 0 and the
  // list is 1 in setSizes, in the stretch factors and in save_sash.
  paned_->addWidget(build_form_pane(paned_));
  paned_->addWidget(pane()->build(paned_));
  // Called once both panes are built, so the slots connected here find their widgets in place.
  connect_shell();
  // With stretch 0 for the form and 1 for the list, widening the window gives the extra room to
  // the list and leaves the form's width alone.
  paned_->setStretchFactor(0, 0);
  paned_->setStretchFactor(1, 1);
  // Handle 1 is the one between the two panes. Filtering its events lets eventFilter store the
  // sash when a drag ends.
  paned_->handle(1)->installEventFilter(this);
  apply_tree_row_tags();
}

// The fields are built before form_actions is asked for, so the tab's actions may refer to widgets
// made in build_fields.
QWidget* LibraryFormTab::build_form_pane(QWidget* parent) {
  QWidget* fields = spec_.fields_may_narrow ? new NarrowingFields : new QWidget;
  build_fields(fields);
  const FormActions a = form_actions();
  // The button row takes its texts as UTF-8; these live until it has made its buttons.
  const QByteArray texts[] = {(QStringLiteral("🆕  New ") + a.noun).toUtf8(), (QStringLiteral("💾  Save ") + a.noun).toUtf8(),
                              QStringLiteral("📋  Save As").toUtf8(), a.print_text.toUtf8(),
                              QStringLiteral("🗑️  Delete").toUtf8()};
  return form_pane(themer(this), parent, spec_.prefix, spec_.title, fields,
                   {{texts[0].constData(), "#7A3568", 16, a.create},
                    {texts[1].constData(), "#A83060", 16, a.save},
                    {texts[2].constData(), "#B84838", 14, a.save_as},
                    {texts[3].constData(), "#C07030", 16, a.print},
                    {texts[4].constData(), "#4A3878", 14, a.remove}},
                   spec_.button_spacing, vscroll_);
}

// Needs build_tab to have run and spec_.preview_size to be set, since the size buttons read it
// without a null test. A missing master setting counts as expanded; "1" alone means collapsed.
void LibraryFormTab::restore_master_and_sash() {
  restyle_size_buttons();
  master_collapsed_ =
      load_setting(spec_.prefix + QStringLiteral("_master_collapsed")).value_or(QString()) == QLatin1String("1");
  restyle_master_button();
  // Only a collapsed start touches the sections. When the switch is expanded they keep the state
  // they were built with instead of being forced open.
  if (master_collapsed_) QTimer::singleShot(FORM_LAID_OUT_MS, this, [this] { apply_master(true); });
  const std::int64_t sash = spec_.stored_sash();
  // Installed before either timer can fire, so a first show is not missed. If the tab is shown
  // before the timer, place_sash finds it visible and places at once; if after, the Show event
  // does it.
  if (spec_.sash_waits_for_show) paned_->installEventFilter(this);
  // With the default sash_restore_min of 1, a stored 320 is placed as it was saved, while 0 goes
  // to the default sash.
  if (sash >= spec_.sash_restore_min) {
    QTimer::singleShot(WINDOW_LAID_OUT_MS, this, [this, sash] {
      place_sash([this, sash] {
        // The width is read when the sash is placed, not when the timer is set. The two sizes add
        // up to it: a position of 320 in a total of 1000 gives 320 and 680.
        const int total = paned_->width();
        const int pos = clamp_sash(sash, total);
        paned_->setSizes({pos, total - pos});
      });
    });
  } else {
    // A stored 0 (or nothing, which reads as 0) is forgotten already: no write, which would make every
    // start-up look like another PC's change to the lists read ahead.
    if (spec_.forget_unplaced_sash && sash != 0) save_setting(spec_.prefix + QStringLiteral("_sash"), QStringLiteral("0"));
    QTimer::singleShot(WINDOW_SIZED_MS, this, [this] { place_sash([this] { place_default_sash(); }); });
  }
}

// A hidden splitter has no real width yet: a tab that starts hidden places its sash once first shown.
void LibraryFormTab::place_sash(std::function<void()> place) {
  // isVisible is true only when the parents are shown as well, so a splitter on a hidden page
  // counts as hidden.
  if (!spec_.sash_waits_for_show || paned_->isVisible()) {
    place();
    return;
  }
  // One placement is kept at a time; a later one replaces it. eventFilter runs it after the
  // splitter's Show event.
  pending_sash_ = std::move(place);
}

void LibraryFormTab::place_default_sash() {
  const int w = paned_->width();
  // Without a real width the spec's function would work out a meaningless position, so the
  // splitter is left as it is.
  if (w <= MIN_PANED_WIDTH) return;
  const int pos = spec_.default_sash(w);
  // The list's share is held at 0 or more: in a splitter 300 wide, a default form width of 380
  // would otherwise give the list -80.
  paned_->setSizes({pos, std::max(0, w - pos)});
}

// Before the splitter exists, or when it has no sizes, the position counts as 0. With the default
// limits a form dragged shut is stored as 0, which is below sash_restore_min at the next start, so
// the default sash is used then.
void LibraryFormTab::save_sash() {
  const int pos = paned_ ? paned_->sizes().value(0) : 0;
  if (pos >= spec_.sash_save_min) save_setting(spec_.prefix + QStringLiteral("_sash"), std::int64_t(pos));
}

void LibraryFormTab::connect_shared_shell() {
  connect(&app_, &StickerApp::theme_changed, this, [this] {
    apply_tree_row_tags();
    retheme();
  });
  connect(&app_, &StickerApp::collapse_all_trees, this, &LibraryFormTab::_collapse_all_tree);
  // A new tag sort order: the chip editors' value pills, then the filter rows.
  connect(&app_, &StickerApp::tag_sort_changed, this, [this] {
    // Either editor is null until build_sections has made it.
    for (ChipEditor* e : {brand_editor_, tag_editor_})
      if (e) e->_refresh_existing();
    pane()->refresh_pills(TagColumn::Brands);
    pane()->refresh_pills(TagColumn::Tags);
  });
  connect(&app_, &StickerApp::library_changed, this, [this] { load_list(); });
  // The search box has the keyboard each time the tab is entered.
  connect(&app_, &StickerApp::page_entered, this, [this](QWidget* page) {
    // The signal carries the page that was entered, so the comparison keeps the other tab from
    // taking the keyboard.
    if (page == page_) pane()->search_entry()->setFocus();
  });
  // bonus_buttons_ is filled through the registry pointer given in build_quantity_row; reading it
  // when the switch changes includes buttons added after this connection.
  connect(prefs_.show_bonus_btn, &SwitchVar::changed, this, [this](bool on) { show_bonus_buttons(bonus_buttons_, on); });
}

// Must be called before the shared rows are added, as they cast fields->layout() to a QGridLayout
// without a check. Column 0 holds captions at their natural width and column 1 takes the rest.
QGridLayout* LibraryFormTab::field_grid(QWidget* fields) {
  auto* grid = new QGridLayout(fields);
  grid->setColumnStretch(1, 1);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(4);
  return grid;
}

// The entry is returned but not stored in name_entry_. The tab has to assign it there for its key
// releases to reach on_name_key.
QLineEdit* LibraryFormTab::entry_row(QWidget* fields, int row, const QString& caption, const QString& help,
                                     const QString& object_name, std::function<QString()> sheet,
                                     QHBoxLayout** row_layout) {
  auto* grid = static_cast<QGridLayout*>(fields->layout());
  grid->addWidget(label_with_help(this, fields, caption, help), row, 0);
  auto* box = new QWidget(fields);
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  auto* entry = new QLineEdit(box);
  entry->setFont(ui_font(11));
  entry->setObjectName(object_name);
  name_control(entry, caption);
  themed(entry, std::move(sheet));
  // Stretch 1 gives the entry the row's spare width, so buttons the tab adds later through
  // *row_layout stay at their own size.
  h->addWidget(entry, 1);
  grid->addWidget(box, row, 1);
  entry->installEventFilter(this);
  *row_layout = h;
  return entry;
}

// Connects the quantity widget to the form by callbacks: it asks shown_presets what to draw and
// reports edits to on_preset_change and reset_presets, so the preset list itself stays in this
// class.
void LibraryFormTab::build_quantity_row(QWidget* fields, int row, const QString& help, TextVar* entry_var) {
  auto* grid = static_cast<QGridLayout*>(fields->layout());
  grid->addWidget(label_with_help(this, fields, QStringLiteral("Print Quantity:"), help), row, 0, Qt::AlignTop);
  QtyWidgetArgs qa;
  qa.entry_var = entry_var;
  qa.on_print = [this](std::int64_t qty) { print_silent(qty); };
  qa.warn = [this](const QString& title, const QString& text) { pane()->dialogs->warning(title, text); };
  qa.bonus_qty_var = bonus_qty_var_;
  qa.bonus_on_var = bonus_on_var_;
  qa.presets_getter = [this] { return shown_presets(); };
  qa.on_preset_change = [this](int i, std::int64_t v) { on_preset_change(i, v); };
  qa.on_reset = [this] { reset_presets(); };
  // The widget hands over its redraw function here. reset_presets and the global preset signal
  // call it, because neither change starts in the widget.
  qa.on_render_ready = [this](std::function<void()> render) { preset_render_ = std::move(render); };
  qa.show_bonus_btn = prefs_.show_bonus_btn;
  qa.bonus_registry = &bonus_buttons_;
  build_qty_widget(fields, row, 1, 1, qa, &qty_widget_);
}

void LibraryFormTab::build_master_row(QWidget* fields, int row) {
  auto* master_row = new QWidget(fields);
  auto* mh = new QHBoxLayout(master_row);
  mh->setContentsMargins(0, 4, 0, 4);
  // No caption is set here; the button gets its look from master_collapsed_ through
  // restyle_master_button.
  master_button_ = new QPushButton(master_row);
  master_button_->setFont(ui_font(9, true));
  master_button_->setCursor(Qt::PointingHandCursor);
  master_button_->setObjectName(spec_.master_button_name);
  mh->addWidget(master_button_);
  mh->addWidget(_help_icon(master_row, HELP_MASTER));
  mh->addStretch(1);
  static_cast<QGridLayout*>(fields->layout())->addWidget(master_row, row, 0, 1, 2);
  connect(master_button_, &QPushButton::clicked, this, &LibraryFormTab::toggle_master);
}

// Each section is made in the same order: the caption, which returns a wiring function, then the
// editor, then the wiring, which returns the setter that apply_master calls later.
void LibraryFormTab::build_sections(QWidget* fields, int first, const FormSectionHelp& help, PadY notes_pad) {
  auto* grid = static_cast<QGridLayout*>(fields->layout());
  // The %1 is left open for the section's name, so the prefix "kit" gives "kit_brands_collapsed",
  // "kit_tags_collapsed" and "kit_notes_collapsed". Changing this pattern would lose the stored
  // states.
  const QString key = spec_.prefix + QStringLiteral("_%1_collapsed");
  WireFn brands = _collapsible_label(grid, QStringLiteral("Brands:"), first, key.arg(QStringLiteral("brands")), PadY(2),
                                     [this] { return brand_var_->get(); }, help.brands);
  brand_editor_ = new ChipEditor(fields, brand_var_, [this] { return _get_all_brands(); },
                                 QStringLiteral("Available Brands:"), QStringLiteral("➕ Add Brand"));
  grid->addWidget(brand_editor_, first, 1);
  set_brands_open_ = brands(brand_editor_);

  WireFn tags = _collapsible_label(grid, QStringLiteral("Applied Tags:"), first + 1, key.arg(QStringLiteral("tags")),
                                   PadY(2), [this] { return tag_var_->get(); }, help.tags);
  tag_editor_ = new ChipEditor(fields, tag_var_, [this] { return _get_all_tags(); });
  grid->addWidget(tag_editor_, first + 1, 1);
  set_tags_open_ = tags(tag_editor_);

  // The caption is made before the text box, so its text function must cope with notes_ still
  // being null.
  WireFn notes = _collapsible_label(grid, QStringLiteral("Notes:"), first + 2, key.arg(QStringLiteral("notes")),
                                    notes_pad, [this] { return notes_ ? notes_->toPlainText() : QString(); },
                                    help.notes);
  auto* notes_box = new QPlainTextEdit(fields);
  notes_box->setFont(ui_font(10));
  name_control(notes_box, QStringLiteral("Notes:"));
  notes_box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  notes_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // One line of text plus 10 pixels; longer notes scroll inside the box.
  notes_box->setFixedHeight(QFontMetrics(notes_box->font()).lineSpacing() + 10);
  notes_box->setMinimumWidth(chars_px(notes_box->font(), NOTES_WIDTH_CHARS));
  themed(notes_box, [] {
    return QStringLiteral("QPlainTextEdit{background:%1;color:%2;border:1px solid %3;}")
        .arg(TM().bg_input(), TM().fg(), TM().border());
  });
  // Set before the wiring below, so the caption's text function already reads the real box if it
  // is called there.
  notes_ = notes_box;
  grid->addWidget(notes_box, first + 2, 1);
  set_notes_open_ = notes(notes_box);
  // Notes have no TextVar, so their autosave comes from key releases in eventFilter. Text put in
  // by the program therefore schedules nothing.
  notes_box->installEventFilter(this);
}

QVBoxLayout* LibraryFormTab::preview_column(QWidget* col, const QString& help,
                                            std::function<void(const QString&)> pick) {
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(0, 0, 6, 0);
  v->addWidget(label_with_help(this, col, QStringLiteral("Preview:"), help));
  // size_buttons_ is filled here and read by restyle_size_buttons to show the chosen size.
  v->addLayout(preview_size_buttons(col, pick, size_buttons_));
  return v;
}

// The box is not tied to lock_var_ here; that connection is left to the caller, and autosave
// listens to lock_var_, not to the box.
QCheckBox* LibraryFormTab::lock_row(QWidget* parent, const QString& text, const QString& help, int margin_x) {
  auto* frame = new QWidget(parent);
  auto* lh = new QHBoxLayout(frame);
  lh->setContentsMargins(margin_x, 4, margin_x, 4);
  auto* lock = new QCheckBox(text, frame);
  lock->setFont(ui_font(10, true));
  lh->addWidget(lock);
  lh->addWidget(_help_icon(frame, help));
  lh->addStretch(1);
  return lock;
}

// Leave the tag, brand and lock variables out of the list: they are connected below, and a second
// connection would schedule the autosave twice for one change.
void LibraryFormTab::autosave_on(std::initializer_list<TextVar*> vars) {
  const auto autosave = [this] { schedule_autosave(); };
  for (TextVar* v : vars) connect(v, &TextVar::changed, this, autosave);
  for (TextVar* v : {tag_var_, brand_var_}) connect(v, &TextVar::changed, this, autosave);
  connect(lock_var_, &SwitchVar::changed, this, autosave);
}

// ---- the master switch, the preview sizes, the looks

void LibraryFormTab::restyle_master_button() { style_master_button(master_button_, master_collapsed_); }

// The setters take the wish to collapse, so true closes a section and false opens it, whatever
// their names suggest.
void LibraryFormTab::apply_master(bool collapse) {
  apply_master_to_chips(collapse, brand_editor_, set_brands_open_, brand_var_->get(), tag_editor_, set_tags_open_,
                        tag_var_->get());
  if (!set_notes_open_) return;
  // Asked to close, a notes section with text stays open (the header's own rule).
  const bool blank = !notes_ || notes_->toPlainText().trimmed().isEmpty();
  // With blank_notes_close set, notes of two spaces and a line break trim to nothing and close,
  // while "cut twice" passes false and stays open. Without it the wish is passed on unchanged and
  // the section decides.
  set_notes_open_(collapse && (!spec_.blank_notes_close || blank));
}

// Stores "1" or "0", the form restore_master_and_sash compares against at the next start.
void LibraryFormTab::toggle_master() {
  master_collapsed_ = !master_collapsed_;
  save_setting(spec_.prefix + QStringLiteral("_master_collapsed"), master_collapsed_ ? QStringLiteral("1") : QStringLiteral("0"));
  apply_master(master_collapsed_);
  restyle_master_button();
}

void LibraryFormTab::restyle_size_buttons() {
  style_preview_size_buttons(themer(this), size_buttons_, spec_.preview_size->get());
}

// The colour is painted into the pixmap, so a new theme shows only when this runs again. The text
// is cleared first because a QLabel holds either text or a pixmap, and setting text afterwards
// would drop the square.
void LibraryFormTab::show_blank_preview(QLabel* label, int px) {
  QPixmap blank(px, px);
  blank.fill(TM().color(QStringLiteral("preview_bg")));
  label->setText(QString());
  label->setPixmap(blank);
}

// Works without the optional widgets, which are tested for null, but needs page_; build_tab sets
// it before calling connect_shell.
void LibraryFormTab::retheme() {
  sheets_.reapply();
  if (vscroll_) vscroll_->refresh_theme();
  // A caption and its help icon sit on whatever their pane shows.
  for (QWidget* w : page_->findChildren<QWidget*>())
    if (w->property("tv_help_row").toBool()) w->setAutoFillBackground(false);
  restyle_master_button();
  restyle_size_buttons();
  retheme_form();
  for (ChipEditor* e : {brand_editor_, tag_editor_})
    if (e) e->restyle();
  if (qty_widget_) qty_widget_->restyle();
  pane()->refresh_pills(TagColumn::Brands);
  pane()->refresh_pills(TagColumn::Tags);
}

// The tab sees an event first, and returning true there ends it, so the shared handling below is
// skipped. The shared part only watches and passes events on, which lets the entry, the notes and
// the splitter handle do their normal work.
bool LibraryFormTab::eventFilter(QObject* o, QEvent* e) {
  if (filter_own_event(o, e)) return true;
  if (o == paned_ && e->type() == QEvent::Show && pending_sash_) {
    // The zero timer puts the placement after the current Show event, when the layout has had its
    // turn. Two shows in quick succession can queue two timers, so the second finds nothing
    // pending and returns.
    QTimer::singleShot(0, this, [this] {
      if (!pending_sash_) return;
      auto place = std::move(pending_sash_);
      // A moved-from std::function is in an unspecified state, so it is emptied explicitly. Doing
      // this before place() keeps the placement from running twice.
      pending_sash_ = nullptr;
      place();
    });
  }
  // Release rather than press, because by then the typed character is already in the widget's
  // text.
  if (e->type() == QEvent::KeyRelease) {
    if (o == name_entry_.data()) on_name_key();
    else if (o == notes_.data()) schedule_autosave();
  } else if (e->type() == QEvent::MouseButtonRelease && paned_ && o == paned_->handle(1)) {
    if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) save_sash();
  }
  return QObject::eventFilter(o, e);
}

// ---- the tree menu's writes

bool LibraryFormTab::confirm_and_delete(const std::vector<std::int64_t>& ids, const QString& noun,
                                        const QString& nouns,
                                        const std::function<void(const std::vector<std::int64_t>&)>& remove) {
  // True means the rows were removed. A refusal and a DbError both give false, but only the error
  // shows a dialog, so callers need not report it again.
  StickerFormDialogs& d = *pane()->dialogs;
  if (!d.ask_yes_no(QStringLiteral("Confirm Delete"),
                    QStringLiteral("Delete %1?\nThis cannot be undone.").arg(count_of(ids.size(), noun))))
    return false;
  try {
    remove(ids);
  } catch (const DbError& e) {
    d.error(WRITE_FAILED_TITLE, QStringLiteral("The %1 could not be deleted:\n%2").arg(nouns, e.text()));
    return false;
  }
  return true;
}

bool LibraryFormTab::rename_row(const QString& folder_type, std::int64_t id, const QString& name_now,
                                const QString& title, bool is_form_record) {
  StickerFormDialogs& d = *pane()->dialogs;
  // ask_text may be unset; that is treated like a cancelled dialog.
  const auto name = d.ask_text ? d.ask_text(title, QStringLiteral("New name:"), name_now) : std::nullopt;
  // A name of blanks only is dropped without a message. Otherwise the trimmed text is stored, so "
  // Box A " becomes "Box A".
  if (!name || name->trimmed().isEmpty()) return false;
  try {
    // The write comes before the form's entry is changed, so after a failure the form still shows
    // the old name.
    rename_item_row(folder_type, id, name->trimmed());
  } catch (const DbError& e) {
    d.error(WRITE_FAILED_TITLE, e.text());
    return false;
  }
  // Set by the program, not typed: no autosave follows.
  if (is_form_record && name_entry_) name_entry_->setText(name->trimmed());
  return true;
}

bool LibraryFormTab::duplicate_row(std::int64_t id, const QStringList& taken,
                                   const std::function<std::optional<QString>(std::int64_t)>& source_name,
                                   const std::function<std::optional<std::int64_t>(std::int64_t, const QString&)>& write,
                                   const QString& failure_title, std::optional<std::int64_t>& copy) {
  // Reading the source's name is inside the try as well, so a DbError there is reported under the
  // same title as a failed write.
  try {
    const auto name = source_name(id);
    // A source that no longer exists gives false without a dialog, and copy is left as the caller
    // passed it.
    if (!name) return false;
    // copy_name gets the names already taken along with the source's. The write may itself return
    // no id, and the result is still true, so callers have to test copy before using it.
    copy = write(id, copy_name(*name, taken));
  } catch (const DbError& e) {
    pane()->dialogs->error(failure_title, e.text());
    return false;
  }
  return true;
}

// ---- the quantity widget's hooks

QtyPresets LibraryFormTab::shown_presets() const { return to_presets(presets_ ? *presets_ : prefs_.qty_presets()); }

// Changes the form's own list, leaving the global one alone. A form without a list starts with own
// empty; apply_preset_change receives the global presets beside it and must leave own filled,
// because it is dereferenced right after.
void LibraryFormTab::on_preset_change(int index, std::int64_t value) {
  // While a record is being loaded, the widget's reports are not user edits; taking them would
  // give the form its own list and schedule an autosave.
  if (loading_) return;
  std::optional<QtyPresets> own;
  if (presets_) own = to_presets(*presets_);
  apply_preset_change(own, to_presets(prefs_.qty_presets()), index, value);
  presets_ = to_ints(*own);
  // presets_ is a plain member without a change signal, so the autosave has to be asked for here.
  schedule_autosave();
}

// Dropping the list makes shown_presets fall back to the global one. The redraw must follow the
// reset, or the row would be drawn from the old list.
void LibraryFormTab::reset_presets() {
  presets_.reset();
  if (preset_render_) preset_render_();
}

}  // namespace tavorin
