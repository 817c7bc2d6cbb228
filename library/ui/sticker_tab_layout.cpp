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

// Widths in characters, not pixels. chars_px turns them into pixels with the widget's own font, so
// setFont has to come before the width is computed, as it does for the quantity entry.
constexpr int PRINTER_WIDTH_CHARS = 28;
constexpr int QTY_ENTRY_WIDTH_CHARS = 5;

const QString HELP_NAME = QStringLiteral("The display name for this sticker. Press Enter to search for and load a saved sticker by name.");
const QString HELP_IMAGE = QStringLiteral("The image file to print. Click the 📁 icon to browse. Supports PNG, JPG, BMP, and other common formats.");
const QString HELP_PRINTER = QStringLiteral("The printer this sticker will be sent to. Each sticker remembers its own printer setting.");
const QString HELP_QTY = QStringLiteral("How many copies to print each time this sticker is triggered. Use the preset buttons to quickly set common quantities.");
// The Brands / Tags / Notes sections.
const FormSectionHelp SECTION_HELP = {
    QStringLiteral("Brands assigned to this sticker. Used for filtering the sticker list. Click a brand to add or remove it."),
    QStringLiteral("Tags assigned to this sticker for grouping and filtering. Click a tag to add or remove it."),
    QStringLiteral("Internal notes for this sticker. Visible here only — not printed.")};
const QString HELP_PREVIEW = QStringLiteral("A live preview of the sticker image. Use S/M/L buttons to change the preview size.");
const QString HELP_LOCK = QStringLiteral("When locked, clicking this sticker silently prints it without a confirmation prompt. Ideal for use with a barcode scanner.");




// Fills in the tab's themer so that the calls below stay short. A colour is given either as a name
// such as "bg_alt" or as a literal such as "#4A3878". The tavorin:: prefix picks the shared
// function: qualified lookup takes the namespace's own declarations before those of the unnamed
// namespace.
QPushButton* flat_button(StickerManagerTab* tab, QWidget* parent, const QString& text, const QString& bg,
                         const QString& fg) {
  return tavorin::flat_button(themer(tab), parent, text, bg, fg);
}



}  // namespace

// build_tab comes first because the calls after it work on widgets that build_fields and its
// helpers create; until then members such as orient_button_ and lock_box_ are null. The rest puts
// the new form into its empty state: orientation, lock, no image path and the "No image" text.
void StickerManagerTab::build_sticker_tab() {
  build_tab(app_.page(StickerApp::Page::Stickers));
  _update_orientation_btn();
  update_sticker_lock_indicator();
  _apply_image_status(std::nullopt);
  preview_text(QStringLiteral("No image"), TM().fg_muted());
  restore_master_and_sash();
}

// The values are matched by position: title, print button text, then new, save, save as, print and
// delete. The callbacks share one type, so swapping two of them still compiles and wires a button
// to the wrong operation. The result of save_sticker is dropped here.
FormActions StickerManagerTab::form_actions() {
  return {QStringLiteral("Sticker"), QStringLiteral("🖨️  Print Now"), [this] { new_sticker(); },
          [this] { save_sticker(); }, [this] { save_sticker_as(); }, [this] { print_sticker(); },
          [this] { delete_sticker(); }};
}

void StickerManagerTab::build_fields(QWidget* fields) {
  QGridLayout* grid = field_grid(fields);

  // Row 0: name, Private, clear.
  QHBoxLayout* nh = nullptr;
  // entry_row hands back the row's layout through nh. Its parent widget becomes the parent of the
  // Private box and the clear button, which therefore sit to the right of the name entry.
  QLineEdit* name = entry_row(fields, 0, QStringLiteral("Sticker Name:"), HELP_NAME, QStringLiteral("name_entry"),
                              search_entry_sheet, &nh);
  name_entry_ = name;
  QWidget* name_row = nh->parentWidget();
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
  connect(clear, &QPushButton::clicked, this, &StickerManagerTab::_clear_sticker_details);
  // The box and local_only_var_ mirror each other. A tick sets the variable, whose change calls
  // setChecked(true); the box is already ticked, so it emits no second toggled and the loop ends
  // there. A value set from code takes the same road in the other direction.
  connect(private_box_, &QCheckBox::toggled, local_only_var_, &SwitchVar::set);
  connect(local_only_var_, &SwitchVar::changed, private_box_, &QCheckBox::setChecked);
  connect(name, &QLineEdit::returnPressed, this, &StickerManagerTab::load_sticker_by_name);

  // Row 1: the image row.
  grid->addWidget(label_with_help(this, fields, QStringLiteral("Image:"), HELP_IMAGE), 1, 0);
  // Creates image_row_, so it has to run before the next line places that widget in the grid.
  build_image_row(fields);
  grid->addWidget(image_row_, 1, 1);

  // Row 3: printer.
  grid->addWidget(label_with_help(this, fields, QStringLiteral("Printer:"), HELP_PRINTER), 3, 0);
  auto* printer = new QComboBox(fields);
  printer->setEditable(true);
  printer->addItems(printing_.get_printers());
  // Adding items to an empty combo box selects the first one, which would look like a chosen
  // printer. The selection and the text are cleared before the signals below are connected, so
  // neither step reaches printer_var.
  printer->setCurrentIndex(-1);
  printer->setEditText(QString());
  printer->setFixedWidth(chars_px(printer->font(), PRINTER_WIDTH_CHARS));
  name_control(printer, QStringLiteral("Printer:"));
  // The line edit inside an editable combo box is a widget of its own, so it is named as well.
  name_control(printer->lineEdit(), QStringLiteral("Printer:"));
  printer_dropdown_ = printer;
  grid->addWidget(printer, 3, 1, Qt::AlignLeft);
  connect(printer, &QComboBox::editTextChanged, printer_var, &TextVar::set);
  // The comparison protects typing. With the cursor in the middle of "Label 2", a keystroke
  // changes printer_var, which comes straight back here; setting the same text again would throw
  // the cursor to the end of the line.
  connect(printer_var, &TextVar::changed, printer, [printer](const QString& t) {
    if (printer->currentText() != t) printer->setEditText(t);
  });
  // activated fires when the user picks an entry, not when code sets the text, so filling the
  // field from code does not redraw the preview through this connection. printer_var is set first,
  // so show_preview already runs with the new printer.
  connect(printer, &QComboBox::activated, this, [this] {
    printer_var->set(printer_dropdown_->currentText());
    if (image_path_) show_preview(*image_path_);
  });

  // Row 4: quantity.
  build_quantity_row(fields, 4, HELP_QTY, _sticker_qty_var);
  // The form reads the quantity through a one-line entry that is never placed on screen.
  auto* hidden_qty = new QLineEdit(_sticker_qty_var->get(), fields);
  hidden_qty->setFont(ui_font(11));
  hidden_qty->setFixedWidth(chars_px(hidden_qty->font(), QTY_ENTRY_WIDTH_CHARS));
  hidden_qty->hide();
  // One way: the entry follows the variable and nothing here writes back. Its starting text was
  // passed to the constructor because changed reports later values alone.
  connect(_sticker_qty_var, &TextVar::changed, hidden_qty, &QLineEdit::setText);
  qty_entry_ = hidden_qty;

  // Row 5: the master toggle; rows 6 to 8: the three sections.
  build_master_row(fields, 5);
  build_sections(fields, 6, SECTION_HELP, PadY(2));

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
  designer_pencil_ = new QLabel(QStringLiteral("✏"), preview_cell);
  designer_pencil_->setFont(ui_font(11, true));
  themed(designer_pencil_, [=] { return QString(QStringLiteral("background:#1A6070;color:white;padding:2px 4px;")); });
  designer_pencil_->setCursor(Qt::PointingHandCursor);
  _attach_tooltip(designer_pencil_, QStringLiteral("Edit in Label Builder"));
  // A QLabel has no clicked signal, so the press is caught by an event filter and handled in
  // filter_own_event.
  designer_pencil_->installEventFilter(this);
  designer_pencil_->hide();
  ph->addWidget(designer_pencil_, 0, Qt::AlignTop | Qt::AlignLeft);
  ph->addStretch(1);
  grid->addWidget(preview_cell, 9, 1, Qt::AlignTop | Qt::AlignLeft);
  // Row 10 holds no widget and takes the spare height, which keeps the rows above it together at
  // the top.
  grid->setRowStretch(10, 1);

  // Autosave wiring: these changes of the form schedule the sticker's autosave.
  autosave_on({printer_var, _sticker_qty_var, orientation_var_});
}

void StickerManagerTab::build_image_row(QWidget* fields) {
  image_row_ = new QFrame(fields);
  // The style rule below selects by this name. A rule without a selector would also spread the
  // white background to the child widgets.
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
  // A file name can contain markup characters. With the label's default automatic format,
  // "<b>1</b>.png" could be drawn as bold text instead of being shown as written.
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
  // The hook is looked up at the click, not at wiring time. The test is needed because calling an
  // empty std::function throws.
  connect(find_btn_, &QPushButton::clicked, this, [this] {
    if (hooks_.find_missing_image) hooks_.find_missing_image();
  });
  connect(editor, &QPushButton::clicked, this, [this] {
    if (hooks_.open_image_editor) hooks_.open_image_editor();
  });
}

// Needs a fields widget whose layout is already the grid made at the start of build_fields; the
// static_cast does not check this. The column goes into row 9, column 0, beside the preview cell
// that build_fields puts in column 1.
void StickerManagerTab::build_preview_column(QWidget* fields) {
  auto* grid = static_cast<QGridLayout*>(fields->layout());
  auto* col = new QWidget(fields);
  QVBoxLayout* v = preview_column(col, HELP_PREVIEW, [this](const QString& sz) { _set_preview_size(sz); });
  // The doubled ampersand shows as a single one; a lone ampersand would mark a keyboard shortcut.
  // lock_row returns the check box, and the frame to place is its parent.
  lock_box_ = lock_row(col, QStringLiteral("🔒  Lock && Auto-Print"), HELP_LOCK, 0);
  lock_frame_ = lock_box_->parentWidget();
  v->addWidget(lock_frame_);
  // A lock set from code also ends up here: lock_var_ changes, the box is ticked, toggled fires
  // and the indicator is updated. lock_var_ is written before the indicator, so both agree when it
  // is drawn.
  connect(lock_box_, &QCheckBox::toggled, this, [this](bool on) {
    lock_var_->set(on);
    update_sticker_lock_indicator();
  });
  connect(lock_var_, &SwitchVar::changed, lock_box_, &QCheckBox::setChecked);
  orient_button_ = new QPushButton(QStringLiteral("🖼 Portrait"), col);
  orient_button_->setFont(ui_font(9, true));
  orient_button_->setCursor(Qt::PointingHandCursor);
  _attach_tooltip(orient_button_, QStringLiteral("Toggle print orientation between portrait and landscape"));
  connect(orient_button_, &QPushButton::clicked, this, &StickerManagerTab::_toggle_orientation);
  v->addWidget(orient_button_, 0, Qt::AlignLeft);
  v->addStretch(1);
  grid->addWidget(col, 9, 0, Qt::AlignTop);
}

void StickerManagerTab::connect_shell() {
  connect_shared_shell();
  connect(&app_, &StickerApp::printer_list_asked, this, &StickerManagerTab::refresh_printers);
  // The search box has the keyboard at start too.
  connect(&app_, &StickerApp::started, this, [this] { pane_->search_entry()->setFocus(); });
  // Switching previews off replaces the shown picture with a text at once; switching them on does
  // nothing in this handler.
  connect(prefs_.global_show_preview, &SwitchVar::changed, this, [this](bool on) {
    if (!on) preview_text(QStringLiteral("Previews disabled"), TM().fg_muted());
  });
}

// Returning true consumes the press, even when the hook is empty; false lets other events go on to
// their widget. The button is not examined, so a right click opens the designer too.
bool StickerManagerTab::filter_own_event(QObject* o, QEvent* e) {
  if (e->type() != QEvent::MouseButtonPress || o != designer_pencil_) return false;
  if (hooks_.open_in_designer) hooks_.open_in_designer();
  return true;
}

void StickerManagerTab::_apply_sticker_master(bool collapse) { apply_master(collapse); }

void StickerManagerTab::_toggle_sticker_master() { toggle_master(); }

// The order matters: the size is stored, the label is blanked at the new size, and the image is
// drawn last, over the blank. Without an image the blank stays. preview_label_ is null until the
// form is built, hence the test.
void StickerManagerTab::_set_preview_size(const QString& sz) {
  prefs_.preview_size->set(sz);  // writes itself
  if (preview_label_) show_blank_preview(preview_label_, prefs_.preview_px(sz, PREVIEW_PX_FALLBACK));
  restyle_size_buttons();
  if (image_path_ && !image_path_->isEmpty()) show_preview(*image_path_);
}

// Repeats the styling that depends on the form's state. preview_text receives a colour value, not
// a theme name, so "No image" has to be written again to take the new theme's colour; with an
// image set, the label is left alone.
void StickerManagerTab::retheme_form() {
  // data() turns the QPointer into a plain pointer, because the elements of a braced list must
  // have one common type.
  for (QLineEdit* e : {pane_->search_entry(), name_entry_.data()}) set_entry_look(e, ENTRY_LOOK_WHITE);
  update_sticker_lock_indicator();
  _update_orientation_btn();
  _apply_image_status(image_path_);
  if (!image_path_ || image_path_->isEmpty()) preview_text(QStringLiteral("No image"), TM().fg_muted());
}

}  // namespace tavorin
