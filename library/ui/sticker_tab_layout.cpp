// The widgets of the Sticker Manager tab and their wiring.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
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
#include "library/ui/sticker_manager_tab.h"
#include "library/ui/tab_parts.h"
#include "library/ui/sticker_tree_view.h"
#include "printing/sticker_preview.h"
#include "printing/ui/qty_widget.h"

namespace tavorin {

namespace {

constexpr int PRINTER_WIDTH_CHARS = 28;
constexpr int NOTES_WIDTH_CHARS = 34;
constexpr int QTY_ENTRY_WIDTH_CHARS = 5;

const QString HELP_NAME = QStringLiteral("The display name for this sticker. Press Enter to search for and load a saved sticker by name.");
const QString HELP_IMAGE = QStringLiteral("The image file to print. Click the 📁 icon to browse. Supports PNG, JPG, BMP, and other common formats.");
const QString HELP_PRINTER = QStringLiteral("The printer this sticker will be sent to. Each sticker remembers its own printer setting.");
const QString HELP_QTY = QStringLiteral("How many copies to print each time this sticker is triggered. Use the preset buttons to quickly set common quantities.");
const QString HELP_MASTER = QStringLiteral("Toggle to show only applied brands, tags, and a compact notes summary — or expand all three to full editing mode.");
const QString HELP_BRANDS = QStringLiteral("Brands assigned to this sticker. Used for filtering the sticker list. Click a brand to add or remove it.");
const QString HELP_TAGS = QStringLiteral("Tags assigned to this sticker for grouping and filtering. Click a tag to add or remove it.");
const QString HELP_NOTES = QStringLiteral("Internal notes for this sticker. Visible here only — not printed.");
const QString HELP_PREVIEW = QStringLiteral("A live preview of the sticker image. Use S/M/L buttons to change the preview size.");
const QString HELP_LOCK = QStringLiteral("When locked, clicking this sticker silently prints it without a confirmation prompt. Ideal for use with a barcode scanner.");




QPushButton* flat_button(StickerManagerTab* tab, QWidget* parent, const QString& text, const QString& bg,
                         const QString& fg) {
  return tavorin::flat_button(themer(tab), parent, text, bg, fg);
}



}  // namespace

void StickerManagerTab::build_sticker_tab() {
  QWidget* tab = app_.page(StickerApp::Page::Stickers);
  auto* outer = new QVBoxLayout(tab);
  outer->setContentsMargins(0, 0, 0, 0);
  paned_ = new QSplitter(Qt::Horizontal, tab);
  paned_->setObjectName(QStringLiteral("sticker_paned"));
  outer->addWidget(paned_);
  paned_->addWidget(build_form_pane(paned_));
  paned_->addWidget(pane_->build(paned_));
  connect_shell();
  paned_->setStretchFactor(0, 0);
  paned_->setStretchFactor(1, 1);
  paned_->handle(1)->installEventFilter(this);

  apply_tree_row_tags();
  _update_orientation_btn();
  update_sticker_lock_indicator();
  _apply_image_status(std::nullopt);
  preview_text(QStringLiteral("No image"), TM().fg_muted());
  restyle_size_buttons();

  _s_master_collapsed = load_setting(QStringLiteral("sticker_master_collapsed")).value_or(QString()) == QLatin1String("1");
  restyle_master_button();
  if (_s_master_collapsed) QTimer::singleShot(MASTER_APPLY_MS, this, [this] { _apply_sticker_master(true); });
  const std::int64_t sash = setting_number("sticker_sash");
  if (sash > 0)
    QTimer::singleShot(SASH_RESTORE_MS, this, [this, sash] {
      const int total = paned_->width();
      const int pos = clamp_sash(sash, total);
      paned_->setSizes({pos, total - pos});
    });
  else
    QTimer::singleShot(SASH_DEFAULT_MS, this, &StickerManagerTab::_default_sticker_sash);
}

QWidget* StickerManagerTab::build_form_pane(QWidget* parent) {
  auto* fields = new QWidget;
  build_fields(fields);
  return form_pane(themer(this), parent, QStringLiteral("sticker"), QStringLiteral("  Sticker Details  "), fields,
                   {{"🆕  New Sticker", "#7A3568", 16, [this] { new_sticker(); }},
                    {"💾  Save Sticker", "#A83060", 16, [this] { save_sticker(); }},
                    {"📋  Save As", "#B84838", 14, [this] { save_sticker_as(); }},
                    {"🖨️  Print Now", "#C07030", 16, [this] { print_sticker(); }},
                    {"🗑️  Delete", "#4A3878", 14, [this] { delete_sticker(); }}},
                   8, vscroll_);
}

void StickerManagerTab::build_fields(QWidget* fields) {
  auto* grid = new QGridLayout(fields);
  grid->setColumnStretch(1, 1);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(4);

  // Row 0: name, Private, clear.
  grid->addWidget(label_with_help(this, fields, QStringLiteral("Sticker Name:"), HELP_NAME), 0, 0);
  auto* name_row = new QWidget(fields);
  auto* nh = new QHBoxLayout(name_row);
  nh->setContentsMargins(0, 0, 0, 0);
  auto* name = new QLineEdit(name_row);
  name->setFont(ui_font(11));
  themed(name, [=] { return QString(search_entry_sheet()); });
  name->setObjectName(QStringLiteral("name_entry"));
  name_control(name, QStringLiteral("Sticker Name:"));
  name_entry_ = name;
  nh->addWidget(name, 1);
  private_box_ = new QCheckBox(QStringLiteral("Private"), name_row);
  private_box_->setFont(ui_font(11));
  // The fixed dark text is for the light form; on a dark form it would not read, so the palette's text
  // colour takes over there.
  themed(private_box_, [=] { return QString(QStringLiteral("QCheckBox{color:%4;}QCheckBox::indicator{background:%1;border:1px solid %2;}"
                                             "QCheckBox::indicator:checked{background:%3;}")
                                  .arg(TM().bg_input(), TM().border(), TM().accent(),
                                       TM().is_dark() ? TM().fg() : QStringLiteral("#1A1A1A"))); });
  nh->addWidget(private_box_);
  auto* clear = flat_button(this, name_row, QStringLiteral("✕"), "bg_alt", "fg");
  clear->setObjectName(QStringLiteral("clear_details"));
  nh->addWidget(clear);
  grid->addWidget(name_row, 0, 1);
  connect(clear, &QPushButton::clicked, this, &StickerManagerTab::_clear_sticker_details);
  connect(private_box_, &QCheckBox::toggled, local_only_var_, &SwitchVar::set);
  connect(local_only_var_, &SwitchVar::changed, private_box_, &QCheckBox::setChecked);
  connect(name, &QLineEdit::returnPressed, this, &StickerManagerTab::load_sticker_by_name);
  name->installEventFilter(this);

  // Row 1: the image row.
  grid->addWidget(label_with_help(this, fields, QStringLiteral("Image:"), HELP_IMAGE), 1, 0);
  build_image_row(fields);
  grid->addWidget(image_row_, 1, 1);

  // Row 3: printer.
  grid->addWidget(label_with_help(this, fields, QStringLiteral("Printer:"), HELP_PRINTER), 3, 0);
  auto* printer = new QComboBox(fields);
  printer->setEditable(true);
  printer->addItems(printing_.get_printers());
  printer->setCurrentIndex(-1);
  printer->setEditText(QString());
  printer->setFixedWidth(chars_px(printer->font(), PRINTER_WIDTH_CHARS));
  name_control(printer, QStringLiteral("Printer:"));
  name_control(printer->lineEdit(), QStringLiteral("Printer:"));
  printer_dropdown_ = printer;
  grid->addWidget(printer, 3, 1, Qt::AlignLeft);
  connect(printer, &QComboBox::editTextChanged, printer_var, &TextVar::set);
  connect(printer_var, &TextVar::changed, printer, [printer](const QString& t) {
    if (printer->currentText() != t) printer->setEditText(t);
  });
  connect(printer, &QComboBox::activated, this, [this] {
    printer_var->set(printer_dropdown_->currentText());
    if (image_path_) show_preview(*image_path_);
  });

  // Row 4: quantity.
  grid->addWidget(label_with_help(this, fields, QStringLiteral("Print Quantity:"), HELP_QTY), 4, 0, Qt::AlignTop);
  QtyWidgetArgs qa;
  qa.entry_var = _sticker_qty_var;
  qa.on_print = [this](std::int64_t qty) { _print_sticker_silent(qty); };
  qa.warn = [this](const QString& title, const QString& text) { dialogs_.warning(title, text); };
  qa.bonus_qty_var = bonus_qty_var_;
  qa.bonus_on_var = bonus_on_var_;
  qa.presets_getter = [this] { return shown_presets(); };
  qa.on_preset_change = [this](int i, std::int64_t v) { _on_sticker_preset_change(i, v); };
  qa.on_reset = [this] { _reset_sticker_presets(); };
  qa.on_render_ready = [this](std::function<void()> render) { preset_render_ = std::move(render); };
  qa.show_bonus_btn = prefs_.show_bonus_btn;
  qa.bonus_registry = &bonus_buttons_;
  build_qty_widget(fields, 4, 1, 1, qa, &qty_widget_);
  // The form reads the quantity through a one-line entry that is never placed on screen.
  auto* hidden_qty = new QLineEdit(_sticker_qty_var->get(), fields);
  hidden_qty->setFont(ui_font(11));
  hidden_qty->setFixedWidth(chars_px(hidden_qty->font(), QTY_ENTRY_WIDTH_CHARS));
  hidden_qty->hide();
  connect(_sticker_qty_var, &TextVar::changed, hidden_qty, &QLineEdit::setText);
  qty_entry = hidden_qty;

  // Row 5: the master toggle.
  auto* master_row = new QWidget(fields);
  auto* mh = new QHBoxLayout(master_row);
  mh->setContentsMargins(0, 4, 0, 4);
  master_btn_ = new QPushButton(master_row);
  master_btn_->setFont(ui_font(9, true));
  master_btn_->setCursor(Qt::PointingHandCursor);
  master_btn_->setObjectName(QStringLiteral("master_toggle"));
  mh->addWidget(master_btn_);
  mh->addWidget(_help_icon(master_row, HELP_MASTER));
  mh->addStretch(1);
  grid->addWidget(master_row, 5, 0, 1, 2);
  connect(master_btn_, &QPushButton::clicked, this, &StickerManagerTab::_toggle_sticker_master);

  // Rows 6 to 8: the three sections.
  WireFn brands = _collapsible_label(grid, QStringLiteral("Brands:"), 6, QStringLiteral("sticker_brands_collapsed"),
                                     PadY(2), [this] { return brand_var_->get(); }, HELP_BRANDS);
  brand_editor_ = new ChipEditor(fields, brand_var_, [this] { return _get_all_brands(); },
                                 QStringLiteral("Available Brands:"), QStringLiteral("➕ Add Brand"));
  grid->addWidget(brand_editor_, 6, 1);
  _set_s_brands = brands(brand_editor_);

  WireFn tags = _collapsible_label(grid, QStringLiteral("Applied Tags:"), 7, QStringLiteral("sticker_tags_collapsed"),
                                   PadY(2), [this] { return tag_var_->get(); }, HELP_TAGS);
  tag_editor_ = new ChipEditor(fields, tag_var_, [this] { return _get_all_tags(); });
  grid->addWidget(tag_editor_, 7, 1);
  _set_s_tags = tags(tag_editor_);

  WireFn notes = _collapsible_label(grid, QStringLiteral("Notes:"), 8, QStringLiteral("sticker_notes_collapsed"), PadY(2),
                                    [this] { return sticker_notes ? sticker_notes->toPlainText() : QString(); }, HELP_NOTES);
  auto* notes_box = new QPlainTextEdit(fields);
  notes_box->setFont(ui_font(10));
  name_control(notes_box, QStringLiteral("Notes:"));
  notes_box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  notes_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  const QFontMetrics nfm(notes_box->font());
  notes_box->setFixedHeight(nfm.lineSpacing() + 10);
  notes_box->setMinimumWidth(chars_px(notes_box->font(), NOTES_WIDTH_CHARS));
  themed(notes_box, [=] { return QString(QStringLiteral("QPlainTextEdit{background:%1;color:%2;border:1px solid %3;}")
                               .arg(TM().bg_input(), TM().fg(), TM().border())); });
  sticker_notes = notes_box;
  grid->addWidget(notes_box, 8, 1);
  _set_s_notes = notes(notes_box);
  notes_box->installEventFilter(this);

  // Row 9: preview.
  build_preview_column(fields);
  auto* preview_cell = new QWidget(fields);
  auto* ph = new QHBoxLayout(preview_cell);
  ph->setContentsMargins(0, 0, 0, 0);
  auto* preview = new QLabel(preview_cell);
  preview->setFont(ui_font(9));
  preview->setAlignment(Qt::AlignCenter);
  preview_label_ = preview;
  ph->addWidget(preview, 0, Qt::AlignTop | Qt::AlignLeft);
  _lb_pencil_btn = new QLabel(QStringLiteral("✏"), preview_cell);
  _lb_pencil_btn->setFont(ui_font(11, true));
  themed(_lb_pencil_btn, [=] { return QString(QStringLiteral("background:#1A6070;color:white;padding:2px 4px;")); });
  _lb_pencil_btn->setCursor(Qt::PointingHandCursor);
  _attach_tooltip(_lb_pencil_btn, QStringLiteral("Edit in Label Builder"));
  _lb_pencil_btn->installEventFilter(this);
  _lb_pencil_btn->hide();
  ph->addWidget(_lb_pencil_btn, 0, Qt::AlignTop | Qt::AlignLeft);
  ph->addStretch(1);
  grid->addWidget(preview_cell, 9, 1, Qt::AlignTop | Qt::AlignLeft);
  grid->setRowStretch(10, 1);

  // Autosave wiring: these changes of the form schedule the sticker's autosave.
  const auto autosave = [this] { schedule_autosave(); };
  for (TextVar* v : {printer_var, _sticker_qty_var, tag_var_, brand_var_,
                     orientation_var_})
    connect(v, &TextVar::changed, this, autosave);
  connect(lock_var_, &SwitchVar::changed, this, autosave);
}

void StickerManagerTab::build_image_row(QWidget* fields) {
  image_row_ = new QFrame(fields);
  image_row_->setObjectName(QStringLiteral("image_row"));
  themed(image_row_, [=] { return QString(QStringLiteral("QFrame#image_row{background:white;}")); });
  auto* h = new QHBoxLayout(image_row_);
  h->setContentsMargins(2, 2, 2, 2);
  h->setSpacing(0);
  image_browse_ = new QPushButton(QStringLiteral("📂   Click to browse, or paste an image (Ctrl+V)..."), image_row_);
  image_browse_->setFont(ui_font(10));
  image_browse_->setFlat(true);
  image_browse_->setCursor(Qt::PointingHandCursor);
  themed(image_browse_, [=] { return QString(QStringLiteral("QPushButton{background:white;color:%1;border:none;text-align:left;}").arg(TM().info())); });
  h->addWidget(image_browse_, 1);
  image_name_ = new QLabel(image_row_);
  image_name_->setTextFormat(Qt::PlainText);
  image_name_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  h->addWidget(image_name_, 1);
  image_clear_ = flat_button(this, image_row_, QStringLiteral("✕"), "bg_alt", "fg");
  image_clear_->setObjectName(QStringLiteral("clear_image"));
  h->addSpacing(6);
  h->addWidget(image_clear_);
  auto* paste = flat_button(this, image_row_, QStringLiteral("📋"), "info", "fg_inv");
  _attach_tooltip(paste, QStringLiteral("Paste image from clipboard (Ctrl+V)"));
  h->addWidget(paste);
  auto* browse = flat_button(this, image_row_, QStringLiteral("📁"), "slate", "fg_inv");
  h->addWidget(browse);
  find_btn_ = new QPushButton(QStringLiteral("🔍 Find..."), image_row_);
  find_btn_->setFont(ui_font(9));
  themed(find_btn_, [=] { return QString(QStringLiteral("QPushButton{background:%1;color:%2;border:none;padding:2px 6px;}")
                               .arg(TM().warn(), TM().fg_inv())); });
  _attach_tooltip(find_btn_, QStringLiteral("Locate the missing image file on disk"));
  h->addWidget(find_btn_);
  auto* editor = flat_button(this, image_row_, QStringLiteral("🎨"), "#4A3878", "fg_inv");
  _attach_tooltip(editor, QStringLiteral("Edit image"));
  h->addWidget(editor);
  find_btn_->hide();
  connect(image_browse_, &QPushButton::clicked, this, &StickerManagerTab::browse_image);
  connect(browse, &QPushButton::clicked, this, &StickerManagerTab::browse_image);
  connect(paste, &QPushButton::clicked, this, &StickerManagerTab::paste_image_from_clipboard);
  connect(image_clear_, &QPushButton::clicked, this, &StickerManagerTab::_clear_image);
  connect(find_btn_, &QPushButton::clicked, this, [this] {
    if (hooks_.find_missing_image) hooks_.find_missing_image();
  });
  connect(editor, &QPushButton::clicked, this, [this] {
    if (hooks_.open_image_editor) hooks_.open_image_editor();
  });
}

void StickerManagerTab::build_preview_column(QWidget* fields) {
  auto* grid = static_cast<QGridLayout*>(fields->layout());
  auto* col = new QWidget(fields);
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(0, 0, 6, 0);
  v->addWidget(label_with_help(this, col, QStringLiteral("Preview:"), HELP_PREVIEW));
  v->addLayout(preview_size_buttons(col, [this](const QString& sz) { _set_preview_size(sz); }, _preview_size_btns));
  sticker_lock_frame = new QWidget(col);
  auto* lh = new QHBoxLayout(sticker_lock_frame);
  lh->setContentsMargins(0, 4, 0, 4);
  lock_box_ = new QCheckBox(QStringLiteral("🔒  Lock && Auto-Print"), sticker_lock_frame);
  lock_box_->setFont(ui_font(10, true));
  lh->addWidget(lock_box_);
  lh->addWidget(_help_icon(sticker_lock_frame, HELP_LOCK));
  lh->addStretch(1);
  v->addWidget(sticker_lock_frame);
  connect(lock_box_, &QCheckBox::toggled, this, [this](bool on) {
    lock_var_->set(on);
    update_sticker_lock_indicator();
  });
  connect(lock_var_, &SwitchVar::changed, lock_box_, &QCheckBox::setChecked);
  _orient_btn = new QPushButton(QStringLiteral("🖼 Portrait"), col);
  _orient_btn->setFont(ui_font(9, true));
  _orient_btn->setCursor(Qt::PointingHandCursor);
  _attach_tooltip(_orient_btn, QStringLiteral("Toggle print orientation between portrait and landscape"));
  connect(_orient_btn, &QPushButton::clicked, this, &StickerManagerTab::_toggle_orientation);
  v->addWidget(_orient_btn, 0, Qt::AlignLeft);
  v->addStretch(1);
  grid->addWidget(col, 9, 0, Qt::AlignTop);
}

void StickerManagerTab::connect_shell() {
  connect(&app_, &StickerApp::theme_changed, this, [this] {
    apply_tree_row_tags();
    retheme();
  });
  connect(&app_, &StickerApp::collapse_all_trees, this, &StickerManagerTab::_collapse_all_tree);
  // A new tag sort order: the chip editors' value pills, then the filter rows.
  connect(&app_, &StickerApp::tag_sort_changed, this, [this] {
    for (ChipEditor* e : {brand_editor_, tag_editor_})
      if (e) e->_refresh_existing();
    _refresh_sticker_brand_filters();
    _refresh_sticker_tag_filters();
  });
  connect(&app_, &StickerApp::library_changed, this, [this] { load_stickers(); });
  connect(&app_, &StickerApp::printer_list_asked, this, &StickerManagerTab::refresh_printers);
  // The search box has the keyboard at start and each time the tab is entered.
  connect(&app_, &StickerApp::started, this, [this] { pane_->search_entry()->setFocus(); });
  connect(&app_, &StickerApp::page_entered, this, [this](QWidget* page) {
    if (page == app_.page(StickerApp::Page::Stickers)) pane_->search_entry()->setFocus();
  });
  connect(prefs_.show_bonus_btn, &SwitchVar::changed, this, [this](bool on) { show_bonus_buttons(bonus_buttons_, on); });
  connect(prefs_.global_show_preview, &SwitchVar::changed, this, [this](bool on) {
    if (!on) preview_text(QStringLiteral("Previews disabled"), TM().fg_muted());
  });
}

bool StickerManagerTab::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyRelease) {
    if (o == name_entry_.data()) _on_sticker_name_key();
    else if (o == sticker_notes.data()) schedule_autosave();
  } else if (e->type() == QEvent::MouseButtonRelease && paned_ && o == paned_->handle(1)) {
    if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
      save_setting(QStringLiteral("sticker_sash"), std::int64_t(paned_->sizes().value(0)));
  } else if (e->type() == QEvent::MouseButtonPress && o == _lb_pencil_btn) {
    if (hooks_.open_in_designer) hooks_.open_in_designer();
    return true;
  }
  return QObject::eventFilter(o, e);
}

void StickerManagerTab::restyle_master_button() { style_master_button(master_btn_, _s_master_collapsed); }

void StickerManagerTab::_apply_sticker_master(bool collapse) {
  apply_master_to_chips(collapse, brand_editor_, _set_s_brands, brand_var_->get(), tag_editor_, _set_s_tags,
                        tag_var_->get());
  // Asked to close, a notes section with text stays open (the header's own rule).
  if (_set_s_notes) _set_s_notes(collapse);
}

void StickerManagerTab::_toggle_sticker_master() {
  _s_master_collapsed = !_s_master_collapsed;
  save_setting(QStringLiteral("sticker_master_collapsed"), _s_master_collapsed ? QStringLiteral("1") : QStringLiteral("0"));
  _apply_sticker_master(_s_master_collapsed);
  restyle_master_button();
}

void StickerManagerTab::restyle_size_buttons() {
  style_preview_size_buttons(themer(this), _preview_size_btns, prefs_.preview_size->get());
}

void StickerManagerTab::_set_preview_size(const QString& sz) {
  prefs_.preview_size->set(sz);  // writes itself
  const int px = prefs_.preview_px(sz, PREVIEW_PX_FALLBACK);
  if (preview_label_) {
    QPixmap blank(px, px);
    blank.fill(TM().color(QStringLiteral("preview_bg")));
    preview_label_->setPixmap(blank);
  }
  restyle_size_buttons();
  if (image_path_ && !image_path_->isEmpty()) show_preview(*image_path_);
}

void StickerManagerTab::themed(QWidget* w, std::function<QString()> sheet) { sheets_.add(w, std::move(sheet)); }

void StickerManagerTab::retheme() {
  sheets_.reapply();
  for (QLineEdit* e : {pane_->search_entry(), name_entry_.data()}) set_entry_look(e, ENTRY_LOOK_WHITE);
  if (vscroll_) vscroll_->refresh_theme();
  // A caption and its help icon sit on whatever their pane shows.
  for (QWidget* w : app_.page(StickerApp::Page::Stickers)->findChildren<QWidget*>())
    if (w->property("tv_help_row").toBool()) w->setAutoFillBackground(false);
  restyle_master_button();
  restyle_size_buttons();
  update_sticker_lock_indicator();
  _update_orientation_btn();
  _apply_image_status(image_path_);
  if (!image_path_ || image_path_->isEmpty()) preview_text(QStringLiteral("No image"), TM().fg_muted());
  for (ChipEditor* e : {brand_editor_, tag_editor_})
    if (e) e->restyle();
  if (qty_widget_) qty_widget_->restyle();
  _refresh_sticker_brand_filters();
  _refresh_sticker_tag_filters();
}

void StickerManagerTab::_default_sticker_sash() {
  constexpr int MIN_PANED_WIDTH = 10;
  const int w = paned_->width();
  if (w <= MIN_PANED_WIDTH) return;
  paned_->setSizes({w / 4, w - w / 4});
}

}  // namespace tavorin
