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

// Minimum width of the items list, in characters of its own font; chars_px turns it into pixels,
// so the list follows the font size.
constexpr int ITEMS_WIDTH_CHARS = 40;
// Rows of text the items list shows before it scrolls; its height is fixed from this in
// build_fields.
constexpr int ITEMS_ROWS = 6;

const QString HELP_NAME = QStringLiteral("The display name for this kit.");
const QString HELP_BARCODE = QStringLiteral("An optional barcode value. When scanned with a barcode scanner, this kit prints automatically.");
const QString HELP_ITEMS = QStringLiteral("The stickers bundled in this kit. Each sticker prints with its saved quantity when the kit is triggered.");
const QString HELP_QTY = QStringLiteral("How many times to run this kit when triggered. Each sticker in the kit prints its own quantity multiplied by this value.");
// The Brands / Tags / Notes sections.
const FormSectionHelp SECTION_HELP = {
    QStringLiteral("Brands assigned to this kit. Used for filtering the kit list. Click a brand to add or remove it."),
    QStringLiteral("Tags assigned to this kit for grouping and filtering. Click a tag to add or remove it."),
    QStringLiteral("Internal notes for this kit. Visible here only — not printed.")};
const QString HELP_PREVIEW = QStringLiteral("A preview of the selected sticker in this kit. Click a sticker in the list above to preview it.");
const QString HELP_LOCK = QStringLiteral("When locked, clicking this kit silently prints all its stickers without a confirmation prompt. Ideal for barcode scanner workflows.");





// bg and fg are names of theme colours, not colour values: colour() resolves them each time the
// style lambda runs. The lambda captures them by value because it outlives the references passed
// in. While pressed, the button takes the danger colour whatever names were given.
QPushButton* flat_x(KitManagerTab* tab, QWidget* parent, const QString& bg, const QString& fg) {
  auto* b = new QPushButton(QStringLiteral("✕"), parent);
  b->setFlat(true);
  b->setFont(ui_font(10, true));
  b->setCursor(Qt::PointingHandCursor);
  // Two average characters plus 18 px: with an average width of 7 px the button is 7 * 2 + 18 = 32
  // px wide.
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
  // Paper and text colours switch together, so the fixed light paper of dark mode gets fixed dark
  // text instead of the theme's foreground. Border and focus colours come from the theme in both
  // modes.
  const bool dark = TM().is_dark();
  return QStringLiteral("QLineEdit{background:%1;color:%2;border:1px solid %3;padding:2px;}"
                        "QLineEdit:focus{border:1px solid %4;}")
      .arg(dark ? QStringLiteral("#F8F5EE") : TM().bg_input(), dark ? QStringLiteral("#1A1A1A") : TM().fg(), TM().border(),
           TM().accent());
}



}  // namespace

// build_tab comes first because the later calls work on the form it builds. The form starts with
// the lock shown as off and the preview cleared, before the saved layout is restored.
void KitManagerTab::build_kit_tab() {
  build_tab(app_.page(StickerApp::Page::Kits));
  update_kit_lock_indicator(false);
  _clear_kit_preview();
  restore_master_and_sash();
}

// The values are positional: the noun, the print caption, then clear, save, save as, print and
// delete. The callbacks all have the same shape, so their order here decides which operation each
// one runs. Save goes through a lambda that leaves _pin_checked at its default of false.
FormActions KitManagerTab::form_actions() {
  return {QStringLiteral("Kit"), QStringLiteral("🖨️  Print Kit"), [this] { clear_kit_form(); }, [this] { save_kit(); },
          [this] { save_kit_as(); }, [this] { print_kit(); }, [this] { delete_kit(); }};
}

// Places every control by a fixed grid row, so a new row means renumbering the ones below it,
// including those in build_items_header and build_preview_cell. Both helpers fetch the grid from
// the fields widget, so field_grid has to run before them.
void KitManagerTab::build_fields(QWidget* fields) {
  QGridLayout* grid = field_grid(fields);
  grid->setSizeConstraint(QLayout::SetNoConstraint);

  // Row 0: the name with its ✕ that clears the whole form.
  QHBoxLayout* nh = nullptr;
  // entry_row hands back the row's own layout through nh, which lets the ✕ sit in the same row as
  // the box.
  name_entry_ = entry_row(fields, 0, QStringLiteral("Kit Name:"), HELP_NAME, QStringLiteral("kit_name_entry"),
                          form_entry_sheet, &nh);
  auto* name_x = flat_x(this, nh->parentWidget(), "bg_alt", "fg");
  name_x->setObjectName(QStringLiteral("kit_name_clear"));
  nh->addWidget(name_x);
  connect(name_x, &QPushButton::clicked, this, &KitManagerTab::clear_kit_form);

  // Row 1: the barcode; its ✕ empties the box only and schedules nothing.
  QHBoxLayout* bh = nullptr;
  QLineEdit* barcode = entry_row(fields, 1, QStringLiteral("Barcode:"), HELP_BARCODE,
                                 QStringLiteral("kit_barcode_entry"), form_entry_sheet, &bh);
  // filter_own_event recognises the barcode box by comparing against this pointer.
  barcode_entry_ = barcode;
  auto* bc_x = flat_x(this, bh->parentWidget(), "bg_alt", "fg_muted");
  bc_x->setObjectName(QStringLiteral("kit_barcode_clear"));
  bh->addWidget(bc_x);
  // clear() produces no key release, and a key release is what filter_own_event turns into an
  // autosave; that is why emptying the box this way schedules none.
  connect(bc_x, &QPushButton::clicked, this, [barcode] {
    barcode->clear();
    // Clicking ✕ moved attention to the button, so focus goes back to the box for the next value
    // to be typed.
    barcode->setFocus();
  });

  // Rows 2 and 3: the items.
  build_items_header(fields);
  auto* items = new QListWidget(fields);
  items->setObjectName(QStringLiteral("kit_items_list"));
  items->setFont(ui_font(10));
  const QFontMetrics ifm(items->font());
  items->setMinimumWidth(chars_px(items->font(), ITEMS_WIDTH_CHARS));
  // Six text lines plus 8 px: a line spacing of 16 px gives 16 * 6 + 8 = 104 px. Longer kits
  // scroll.
  items->setFixedHeight(ifm.lineSpacing() * ITEMS_ROWS + 8);
  // A permanent scroll bar keeps the text area equally wide whether or not the kit fits in six
  // rows.
  items->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  themed(items, [=, this] { return QString(QStringLiteral("QListWidget{background:%1;color:%2;border:1px solid %3;}"
                                      "QListWidget::item:selected{background:%4;color:%5;}")
                           .arg(TM().bg_input(), TM().fg(), TM().border(), TM().accent(), TM().fg_inv())); });
  kit_items_list = items;
  grid->addWidget(items, 3, 0, 1, 2);
  // Fires for selection changes made by code as well as by the user, so the preview follows both.
  connect(items, &QListWidget::itemSelectionChanged, this, &KitManagerTab::_on_kit_items_list_select);

  // Row 8: the run count with the kit's presets and bonus; row 9: the master switch; rows 10 to 12: brands,
  // tags, notes.
  build_quantity_row(fields, 8, HELP_QTY, _kit_qty_var);
  build_master_row(fields, 9);
  build_sections(fields, 10, SECTION_HELP, PadY(3, 2));
  // notes_ is dereferenced here, so this has to stay after build_sections.
  notes_->setObjectName(QStringLiteral("kit_notes"));

  // Row 13: preview, sizes and the lock.
  build_preview_cell(fields);
  // The empty row 14 takes up spare height, which keeps the rows above it packed at the top.
  grid->setRowStretch(14, 1);

  // Autosave wiring.
  autosave_on({});
}

// The cast is unchecked: the fields widget must already carry a QGridLayout.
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
    // The gap goes before its button: 8 px ahead of Add and Copy, 4 px ahead of Remove and Paste,
    // so the buttons read as two pairs.
    h->addSpacing(b.gap);
    h->addWidget(_rnd_btn(row, QString::fromUtf8(b.text), b.op, b.colour, TM().fg_inv(), 9, true, 10, 3));
  }
  h->addStretch(1);
  grid->addWidget(row, 2, 0, 1, 2);
}

// Fills row 13 with two cells: size buttons and lock in column 0, the picture in column 1.
void KitManagerTab::build_preview_cell(QWidget* fields) {
  auto* grid = static_cast<QGridLayout*>(fields->layout());
  auto* col = new QWidget(fields);
  QVBoxLayout* v = preview_column(col, HELP_PREVIEW, [this](const QString& sz) { _set_kit_preview_size(sz); });
  // The doubled ampersand shows as a single one; one alone would become a keyboard mnemonic.
  QCheckBox* lock = lock_row(col, QStringLiteral("🔒  Lock && Auto-Print this kit"), HELP_LOCK, 4);
  QWidget* lock_frame = lock->parentWidget();
  lock_frame->setObjectName(QStringLiteral("kit_lock_frame"));
  // Lets a style sheet background be painted on this plain widget.
  lock_frame->setAttribute(Qt::WA_StyledBackground, true);
  v->addWidget(lock_frame);
  v->addStretch(1);
  lock_frame_ = lock_frame;
  lock_check_ = lock;
  // clicked comes only from the user, not from setChecked, so this and the connection below cannot
  // loop. Code that sets lock_var_ moves the tick but does not run this lambda, so it has to call
  // update_kit_lock_indicator itself.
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
  // Keeps Qt from reading text with angle brackets as rich text.
  preview->setTextFormat(Qt::PlainText);
  kit_preview_lbl = preview;
  grid->addWidget(preview, 13, 1, Qt::AlignTop | Qt::AlignLeft);
}

void KitManagerTab::connect_shell() { connect_shared_shell(); }

void KitManagerTab::_save_kit_sash() { save_sash(); }

// Acts on release, when the typed character is already in the box. Returning false leaves the
// event unconsumed, so the box handles it as usual.
bool KitManagerTab::filter_own_event(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyRelease && o == barcode_entry_.data()) schedule_autosave();
  return false;
}

void KitManagerTab::_toggle_kit_master() { toggle_master(); }

void KitManagerTab::_set_kit_preview_size(const QString& sz) {
  prefs_.kit_preview_size->set(sz);  // writes itself
  // The blank square is drawn first at the new size; a selected item then draws over it below.
  if (kit_preview_lbl) {
    show_blank_preview(kit_preview_lbl, kit_preview_px());
    preview_state_ = QStringLiteral("blank");
  }
  restyle_size_buttons();
  // With no item chosen the blank square of the new size stays.
  if (kit_items_list && !kit_items_list->selectedItems().isEmpty()) _on_kit_items_list_select();
}

void KitManagerTab::retheme_form() {
  for (QLineEdit* e : {name_entry_.data(), barcode_entry_.data()}) set_entry_look(e, ENTRY_LOOK_KIT_FORM);
  set_entry_look(pane_->search_entry(), ENTRY_LOOK_WHITE);
  // Passes the current lock value again so the indicator is redrawn in the new theme without
  // changing the lock.
  update_kit_lock_indicator(lock_var_->get());
  // A cleared preview is cleared again to pick up the new colours; any other state is redrawn from
  // the list's selection.
  if (preview_state_ == QStringLiteral("none")) _clear_kit_preview();
  else _on_kit_items_list_select();
}

}  // namespace tavorin
