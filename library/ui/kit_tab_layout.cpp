// The widgets of the Kit Manager tab and their wiring.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "core/settings.h"
#include "core/ui/accessible_name.h"
#include "core/theme_manager.h"
#include "core/ui/canvas_vscrollbar.h"
#include "core/ui/widget_style.h"
#include "core/theme_styles.h"
#include "core/ui/fonts.h"
#include "core/ui/tree_tooltip.h"
#include "core/ui/widget_kit.h"
#include "core/ui/wrap_frame.h"
#include "library/tree_item_id.h"
#include "library/ui/chip_editor.h"
#include "library/ui/kit_manager_tab.h"
#include "library/ui/tab_parts.h"
#include "library/ui/sticker_tree_view.h"
#include "printing/sticker_preview.h"
#include "printing/ui/qty_widget.h"

namespace tavorin {

namespace {

constexpr int NOTES_WIDTH_CHARS = 34;
constexpr int ITEMS_WIDTH_CHARS = 40;
constexpr int ITEMS_ROWS = 6;

const QString HELP_NAME = QStringLiteral("The display name for this kit.");
const QString HELP_BARCODE = QStringLiteral("An optional barcode value. When scanned with a barcode scanner, this kit prints automatically.");
const QString HELP_ITEMS = QStringLiteral("The stickers bundled in this kit. Each sticker prints with its saved quantity when the kit is triggered.");
const QString HELP_QTY = QStringLiteral("How many times to run this kit when triggered. Each sticker in the kit prints its own quantity multiplied by this value.");
const QString HELP_MASTER = QStringLiteral("Toggle to show only applied brands, tags, and a compact notes summary — or expand all three to full editing mode.");
const QString HELP_BRANDS = QStringLiteral("Brands assigned to this kit. Used for filtering the kit list. Click a brand to add or remove it.");
const QString HELP_TAGS = QStringLiteral("Tags assigned to this kit for grouping and filtering. Click a tag to add or remove it.");
const QString HELP_NOTES = QStringLiteral("Internal notes for this kit. Visible here only — not printed.");
const QString HELP_PREVIEW = QStringLiteral("A preview of the selected sticker in this kit. Click a sticker in the list above to preview it.");
const QString HELP_LOCK = QStringLiteral("When locked, clicking this kit silently prints all its stickers without a confirmation prompt. Ideal for barcode scanner workflows.");

// The field grid takes the width of its scrolling area even below its natural width, so the boxes
// narrow and their ✕ buttons stay in sight instead of the whole grid running off the right edge.
class FieldGrid : public QWidget {
 public:
  using QWidget::QWidget;
  QSize minimumSizeHint() const override { return QSize(0, QWidget::minimumSizeHint().height()); }
};




QPushButton* flat_x(KitManagerTab* tab, QWidget* parent, const QString& bg, const QString& fg) {
  auto* b = new QPushButton(QStringLiteral("✕"), parent);
  b->setFlat(true);
  b->setFont(ui_font(10, true));
  b->setCursor(Qt::PointingHandCursor);
  b->setFixedWidth(QFontMetrics(b->font()).averageCharWidth() * 2 + 18);
  tab->themed(b, [bg, fg] {
    return QStringLiteral("QPushButton{background:%1;color:%2;border:none;padding:2px;}"
                          "QPushButton:pressed{background:%3;color:%4;}")
        .arg(colour(bg), colour(fg), TM().danger(), TM().fg_inv());
  });
  return b;
}

// The kit name and barcode boxes: light paper in dark mode, the input colours in light mode.
QString form_entry_sheet() {
  const bool dark = TM().is_dark();
  return QStringLiteral("QLineEdit{background:%1;color:%2;border:1px solid %3;padding:2px;}"
                        "QLineEdit:focus{border:1px solid %4;}")
      .arg(dark ? QStringLiteral("#F8F5EE") : TM().bg_input(), dark ? QStringLiteral("#1A1A1A") : TM().fg(), TM().border(),
           TM().accent());
}



}  // namespace

void KitManagerTab::build_kit_tab() {
  QWidget* tab = app_.page(StickerApp::Page::Kits);
  auto* outer = new QVBoxLayout(tab);
  outer->setContentsMargins(0, 0, 0, 0);
  _kit_paned = new QSplitter(Qt::Horizontal, tab);
  _kit_paned->setObjectName(QStringLiteral("kit_paned"));
  outer->addWidget(_kit_paned);
  _kit_paned->addWidget(build_form_pane(_kit_paned));
  _kit_paned->addWidget(pane_->build(_kit_paned));
  connect_shell();
  _kit_paned->setStretchFactor(0, 0);
  _kit_paned->setStretchFactor(1, 1);
  _kit_paned->handle(1)->installEventFilter(this);

  apply_tree_row_tags();
  update_kit_lock_indicator(false);
  _clear_kit_preview();
  restyle_size_buttons();

  _k_master_collapsed = load_setting(QStringLiteral("kit_master_collapsed")).value_or(QString()) == QLatin1String("1");
  restyle_master_button();
  if (_k_master_collapsed) QTimer::singleShot(MASTER_APPLY_MS, this, [this] { _apply_kit_master(true); });
  const std::int64_t sash = load_setting(QStringLiteral("kit_sash")).value_or(QString()).trimmed().toLongLong();
  _kit_paned->installEventFilter(this);
  if (sash >= SASH_MIN_PX) {
    QTimer::singleShot(SASH_RESTORE_MS, this, [this, sash] {
      place_sash_when_shown([this, sash] {
        const int total = _kit_paned->width();
        const int pos = clamp_sash(sash, total);
        _kit_paned->setSizes({pos, total - pos});
      });
    });
  } else {
    save_setting(QStringLiteral("kit_sash"), QStringLiteral("0"));
    QTimer::singleShot(SASH_DEFAULT_MS, this, [this] { place_sash_when_shown([this] { _default_kit_sash(); }); });
  }
}

QWidget* KitManagerTab::build_form_pane(QWidget* parent) {
  auto* fields = new FieldGrid;
  build_fields(fields);
  return form_pane(themer(this), parent, QStringLiteral("kit"), QStringLiteral("  Create / Edit Kit  "), fields,
                   {{"🆕  New Kit", "#7A3568", 16, [this] { clear_kit_form(); }},
                    {"💾  Save Kit", "#A83060", 16, [this] { save_kit(); }},
                    {"📋  Save As", "#B84838", 14, [this] { save_kit_as(); }},
                    {"🖨️  Print Kit", "#C07030", 16, [this] { print_kit(); }},
                    {"🗑️  Delete", "#4A3878", 14, [this] { delete_kit(); }}},
                   4, vscroll_);
}

void KitManagerTab::build_fields(QWidget* fields) {
  auto* grid = new QGridLayout(fields);
  grid->setSizeConstraint(QLayout::SetNoConstraint);
  grid->setColumnStretch(1, 1);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(4);

  // Row 0: the name with its ✕ that clears the whole form.
  grid->addWidget(label_with_help(this, fields, QStringLiteral("Kit Name:"), HELP_NAME), 0, 0);
  auto* name_row = new QWidget(fields);
  auto* nh = new QHBoxLayout(name_row);
  nh->setContentsMargins(0, 0, 0, 0);
  auto* name = new QLineEdit(name_row);
  name->setFont(ui_font(11));
  name->setObjectName(QStringLiteral("kit_name_entry"));
  name_control(name, QStringLiteral("Kit Name:"));
  name_entry_ = name;
  themed(name, form_entry_sheet);
  nh->addWidget(name, 1);
  auto* name_x = flat_x(this, name_row, "bg_alt", "fg");
  name_x->setObjectName(QStringLiteral("kit_name_clear"));
  nh->addWidget(name_x);
  grid->addWidget(name_row, 0, 1);
  connect(name_x, &QPushButton::clicked, this, &KitManagerTab::clear_kit_form);
  name->installEventFilter(this);

  // Row 1: the barcode; its ✕ empties the box only and schedules nothing.
  grid->addWidget(label_with_help(this, fields, QStringLiteral("Barcode:"), HELP_BARCODE), 1, 0);
  auto* bc_row = new QWidget(fields);
  auto* bh = new QHBoxLayout(bc_row);
  bh->setContentsMargins(0, 0, 0, 0);
  auto* barcode = new QLineEdit(bc_row);
  barcode->setFont(ui_font(11));
  barcode->setObjectName(QStringLiteral("kit_barcode_entry"));
  name_control(barcode, QStringLiteral("Barcode:"));
  barcode_entry_ = barcode;
  themed(barcode, form_entry_sheet);
  bh->addWidget(barcode, 1);
  auto* bc_x = flat_x(this, bc_row, "bg_alt", "fg_muted");
  bc_x->setObjectName(QStringLiteral("kit_barcode_clear"));
  bh->addWidget(bc_x);
  grid->addWidget(bc_row, 1, 1);
  connect(bc_x, &QPushButton::clicked, this, [barcode] {
    barcode->clear();
    barcode->setFocus();
  });
  barcode->installEventFilter(this);

  // Rows 2 and 3: the items.
  build_items_header(fields);
  auto* items = new QListWidget(fields);
  items->setObjectName(QStringLiteral("kit_items_list"));
  items->setFont(ui_font(10));
  const QFontMetrics ifm(items->font());
  items->setMinimumWidth(chars_px(items->font(), ITEMS_WIDTH_CHARS));
  items->setFixedHeight(ifm.lineSpacing() * ITEMS_ROWS + 8);
  items->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  themed(items, [=, this] { return QString(QStringLiteral("QListWidget{background:%1;color:%2;border:1px solid %3;}"
                                      "QListWidget::item:selected{background:%4;color:%5;}")
                           .arg(TM().bg_input(), TM().fg(), TM().border(), TM().accent(), TM().fg_inv())); });
  kit_items_list = items;
  grid->addWidget(items, 3, 0, 1, 2);
  connect(items, &QListWidget::itemSelectionChanged, this, &KitManagerTab::_on_kit_items_list_select);

  // Row 8: the run count with the kit's presets and bonus.
  grid->addWidget(label_with_help(this, fields, QStringLiteral("Print Quantity:"), HELP_QTY), 8, 0, Qt::AlignTop);
  QtyWidgetArgs qa;
  qa.entry_var = _kit_qty_var;
  qa.on_print = [this](std::int64_t qty) { _print_kit_silent(qty); };
  qa.warn = [this](const QString& title, const QString& text) { dialogs_.warning(title, text); };
  qa.bonus_qty_var = bonus_qty_var_;
  qa.bonus_on_var = bonus_on_var_;
  qa.presets_getter = [this] { return shown_presets(); };
  qa.on_preset_change = [this](int i, std::int64_t v) { _on_kit_preset_change(i, v); };
  qa.on_reset = [this] { _reset_kit_presets(); };
  qa.on_render_ready = [this](std::function<void()> render) { preset_render_ = std::move(render); };
  qa.show_bonus_btn = prefs_.show_bonus_btn;
  qa.bonus_registry = &bonus_buttons_;
  build_qty_widget(fields, 8, 1, 1, qa, &qty_widget_);

  // Row 9: the master switch.
  auto* master_row = new QWidget(fields);
  auto* mh = new QHBoxLayout(master_row);
  mh->setContentsMargins(0, 4, 0, 4);
  master_btn_ = new QPushButton(master_row);
  master_btn_->setFont(ui_font(9, true));
  master_btn_->setCursor(Qt::PointingHandCursor);
  master_btn_->setObjectName(QStringLiteral("kit_master_toggle"));
  mh->addWidget(master_btn_);
  mh->addWidget(_help_icon(master_row, HELP_MASTER));
  mh->addStretch(1);
  grid->addWidget(master_row, 9, 0, 1, 2);
  connect(master_btn_, &QPushButton::clicked, this, &KitManagerTab::_toggle_kit_master);

  // Rows 10 to 12: brands, tags, notes.
  WireFn brands = _collapsible_label(grid, QStringLiteral("Brands:"), 10, QStringLiteral("kit_brands_collapsed"), PadY(2),
                                     [this] { return brand_var_->get(); }, HELP_BRANDS);
  brand_editor_ = new ChipEditor(fields, brand_var_, [this] { return _get_all_brands(); },
                                 QStringLiteral("Available Brands:"), QStringLiteral("➕ Add Brand"));
  grid->addWidget(brand_editor_, 10, 1);
  _set_k_brands = brands(brand_editor_);

  WireFn tags = _collapsible_label(grid, QStringLiteral("Applied Tags:"), 11, QStringLiteral("kit_tags_collapsed"), PadY(2),
                                   [this] { return tag_var_->get(); }, HELP_TAGS);
  tag_editor_ = new ChipEditor(fields, tag_var_, [this] { return _get_all_tags(); });
  grid->addWidget(tag_editor_, 11, 1);
  _set_k_tags = tags(tag_editor_);

  WireFn notes = _collapsible_label(grid, QStringLiteral("Notes:"), 12, QStringLiteral("kit_notes_collapsed"), PadY(3, 2),
                                    [this] { return kit_notes ? kit_notes->toPlainText() : QString(); }, HELP_NOTES);
  auto* notes_box = new QPlainTextEdit(fields);
  notes_box->setObjectName(QStringLiteral("kit_notes"));
  name_control(notes_box, QStringLiteral("Notes:"));
  notes_box->setFont(ui_font(10));
  notes_box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  notes_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  notes_box->setFixedHeight(QFontMetrics(notes_box->font()).lineSpacing() + 10);
  notes_box->setMinimumWidth(chars_px(notes_box->font(), NOTES_WIDTH_CHARS));
  themed(notes_box, [=, this] { return QString(QStringLiteral("QPlainTextEdit{background:%1;color:%2;border:1px solid %3;}")
                               .arg(TM().bg_input(), TM().fg(), TM().border())); });
  kit_notes = notes_box;
  grid->addWidget(notes_box, 12, 1);
  _set_k_notes = notes(notes_box);
  notes_box->installEventFilter(this);

  // Row 13: preview, sizes and the lock.
  build_preview_cell(fields);
  grid->setRowStretch(14, 1);

  // Autosave wiring.
  const auto autosave = [this] { schedule_autosave(); };
  for (TextVar* v : {tag_var_, brand_var_}) connect(v, &TextVar::changed, this, autosave);
  connect(lock_var_, &SwitchVar::changed, this, autosave);
}

void KitManagerTab::build_items_header(QWidget* fields) {
  auto* grid = static_cast<QGridLayout*>(fields->layout());
  auto* row = new QWidget(fields);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 6, 0, 2);
  h->setSpacing(0);
  h->addWidget(label_with_help(this, row, QStringLiteral("Stickers in this kit:"), HELP_ITEMS, true, 10));
  struct Btn {
    const char* text;
    QString colour;
    int gap;
    std::function<void()> op;
  };
  const Btn buttons[] = {{"➕ Add", TM().accent2(), 8, [this] { add_kit_item(); }},
                         {"❌ Remove", TM().danger(), 4, [this] { remove_kit_item(); }},
                         {"📋 Copy", TM().info(), 8, [this] { copy_kit_item(); }},
                         {"📌 Paste", TM().purple(), 4, [this] { paste_kit_item(); }}};
  for (const Btn& b : buttons) {
    h->addSpacing(b.gap);
    h->addWidget(_rnd_btn(row, QString::fromUtf8(b.text), b.op, b.colour, TM().fg_inv(), 9, true, 10, 3));
  }
  h->addStretch(1);
  grid->addWidget(row, 2, 0, 1, 2);
}

void KitManagerTab::build_preview_cell(QWidget* fields) {
  auto* grid = static_cast<QGridLayout*>(fields->layout());
  auto* col = new QWidget(fields);
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(0, 0, 6, 0);
  v->addWidget(label_with_help(this, col, QStringLiteral("Preview:"), HELP_PREVIEW));
  v->addLayout(tavorin::preview_size_buttons(col, [this](const QString& sz) { _set_kit_preview_size(sz); }, _kit_preview_size_btns));
  auto* lock_frame = new QWidget(col);
  lock_frame->setObjectName(QStringLiteral("kit_lock_frame"));
  lock_frame->setAttribute(Qt::WA_StyledBackground, true);
  auto* lh = new QHBoxLayout(lock_frame);
  lh->setContentsMargins(4, 4, 4, 4);
  auto* lock = new QCheckBox(QStringLiteral("🔒  Lock && Auto-Print this kit"), lock_frame);
  lock->setFont(ui_font(10, true));
  lh->addWidget(lock);
  lh->addWidget(_help_icon(lock_frame, HELP_LOCK));
  lh->addStretch(1);
  v->addWidget(lock_frame);
  v->addStretch(1);
  kit_lock_frame = lock_frame;
  kit_lock_check = lock;
  connect(lock, &QCheckBox::clicked, this, [this](bool on) {
    lock_var_->set(on);
    update_kit_lock_indicator(on);
  });
  connect(lock_var_, &SwitchVar::changed, lock, &QCheckBox::setChecked);
  grid->addWidget(col, 13, 0, Qt::AlignTop);

  auto* preview = new QLabel(QStringLiteral("No image"), fields);
  preview->setObjectName(QStringLiteral("kit_preview_lbl"));
  preview->setFont(ui_font(9));
  preview->setAlignment(Qt::AlignCenter);
  preview->setTextFormat(Qt::PlainText);
  kit_preview_lbl = preview;
  grid->addWidget(preview, 13, 1, Qt::AlignTop | Qt::AlignLeft);
}

void KitManagerTab::connect_shell() {
  connect(&app_, &StickerApp::theme_changed, this, [this] {
    apply_tree_row_tags();
    retheme();
  });
  connect(&app_, &StickerApp::collapse_all_trees, this, &KitManagerTab::_collapse_all_tree);
  connect(&app_, &StickerApp::tag_sort_changed, this, [this] {
    for (ChipEditor* e : {brand_editor_, tag_editor_})
      if (e) e->_refresh_existing();
    _refresh_kit_brand_filters();
    _refresh_kit_tag_filters();
  });
  connect(&app_, &StickerApp::library_changed, this, [this] { load_kits(); });
  // The search box has the keyboard each time the tab is entered.
  connect(&app_, &StickerApp::page_entered, this, [this](QWidget* page) {
    if (page == app_.page(StickerApp::Page::Kits)) pane_->search_entry()->setFocus();
  });
  connect(prefs_.show_bonus_btn, &SwitchVar::changed, this, [this](bool on) { show_bonus_buttons(bonus_buttons_, on); });
}

// The tab starts hidden behind the sticker tab, and a hidden splitter has no real width yet: the
// sash is placed once the tab is first shown.
void KitManagerTab::place_sash_when_shown(std::function<void()> place) {
  if (_kit_paned->isVisible()) {
    place();
    return;
  }
  pending_sash_ = std::move(place);
}

bool KitManagerTab::eventFilter(QObject* o, QEvent* e) {
  if (o == _kit_paned && e->type() == QEvent::Show && pending_sash_) {
    QTimer::singleShot(0, this, [this] {
      if (!pending_sash_) return;
      auto place = std::move(pending_sash_);
      pending_sash_ = nullptr;
      place();
    });
  }
  if (e->type() == QEvent::KeyRelease) {
    if (o == name_entry_.data()) _on_kit_name_key();
    else if (o == barcode_entry_.data() || o == kit_notes.data()) schedule_autosave();
  } else if (e->type() == QEvent::MouseButtonRelease && _kit_paned && o == _kit_paned->handle(1)) {
    if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) _save_kit_sash();
  }
  return QObject::eventFilter(o, e);
}

void KitManagerTab::_save_kit_sash() {
  const int pos = _kit_paned ? _kit_paned->sizes().value(0) : 0;
  if (pos >= SASH_MIN_PX) save_setting(QStringLiteral("kit_sash"), std::int64_t(pos));
}

void KitManagerTab::_default_kit_sash() {
  constexpr int MIN_PANED_WIDTH = 10;
  const int w = _kit_paned->width();
  if (w <= MIN_PANED_WIDTH) return;
  const int pos = std::max(w / 3, SASH_DEFAULT_MIN_PX);
  _kit_paned->setSizes({pos, std::max(0, w - pos)});
}

void KitManagerTab::restyle_master_button() { style_master_button(master_btn_, _k_master_collapsed); }

void KitManagerTab::_apply_kit_master(bool collapsed) {
  apply_master_to_chips(collapsed, brand_editor_, _set_k_brands, brand_var_->get(), tag_editor_, _set_k_tags,
                        tag_var_->get());
  if (_set_k_notes) {
    const bool has_notes = kit_notes && !kit_notes->toPlainText().trimmed().isEmpty();
    _set_k_notes(collapsed && !has_notes);
  }
}

void KitManagerTab::_toggle_kit_master() {
  _k_master_collapsed = !_k_master_collapsed;
  save_setting(QStringLiteral("kit_master_collapsed"), _k_master_collapsed ? QStringLiteral("1") : QStringLiteral("0"));
  _apply_kit_master(_k_master_collapsed);
  restyle_master_button();
}

void KitManagerTab::restyle_size_buttons() {
  style_preview_size_buttons(themer(this), _kit_preview_size_btns, prefs_.kit_preview_size->get());
}

void KitManagerTab::_set_kit_preview_size(const QString& sz) {
  prefs_.kit_preview_size->set(sz);  // writes itself
  if (kit_preview_lbl) {
    const int px = kit_preview_px();
    QPixmap blank(px, px);
    blank.fill(TM().color(QStringLiteral("preview_bg")));
    kit_preview_lbl->setText(QString());
    kit_preview_lbl->setPixmap(blank);
    preview_state_ = QStringLiteral("blank");
  }
  restyle_size_buttons();
  // With no item chosen the blank square of the new size stays.
  if (kit_items_list && !kit_items_list->selectedItems().isEmpty()) _on_kit_items_list_select();
}

void KitManagerTab::themed(QWidget* w, std::function<QString()> sheet) { sheets_.add(w, std::move(sheet)); }

void KitManagerTab::retheme() {
  sheets_.reapply();
  for (QLineEdit* e : {name_entry_.data(), barcode_entry_.data()}) set_entry_look(e, ENTRY_LOOK_KIT_FORM);
  set_entry_look(pane_->search_entry(), ENTRY_LOOK_WHITE);
  if (vscroll_) vscroll_->refresh_theme();
  for (QWidget* w : app_.page(StickerApp::Page::Kits)->findChildren<QWidget*>())
    if (w->property("tv_help_row").toBool()) w->setAutoFillBackground(false);
  restyle_master_button();
  restyle_size_buttons();
  update_kit_lock_indicator(lock_var_->get());
  if (preview_state_ == QStringLiteral("none")) _clear_kit_preview();
  else _on_kit_items_list_select();
  for (ChipEditor* e : {brand_editor_, tag_editor_})
    if (e) e->restyle();
  if (qty_widget_) qty_widget_->restyle();
  _refresh_kit_brand_filters();
  _refresh_kit_tag_filters();
}

}  // namespace tavorin
