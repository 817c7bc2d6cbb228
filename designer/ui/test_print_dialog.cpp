/*
 * Shows a rendered label with its size, takes a printer and a quantity, and prints the bitmap. The
 * tab's command at the end of the file renders the design once and moves the image into the
 * dialog, so preview and print come from the same picture. print_now() checks the input, remembers
 * the printer, prints while the UI waits, and then either reports the error and stays open or
 * closes after a short delay.
 */
#include "designer/ui/test_print_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ui/accessible_name.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "designer/label_prefs.h"
#include "designer/ui/dialog_parts.h"
#include "designer/ui/label_builder_tab.h"

namespace tavorin {

namespace {
using namespace dialog_parts;

constexpr int PREVIEW_BOX_W = 280;
// Added to the preview's height: an image 100 px high gets a box of 120 px, which leaves 10 px
// above and below it.
constexpr int PREVIEW_BOX_PAD = 20;
constexpr int OFFSET_LEFT_PX = 200, OFFSET_UP_PX = 220;
constexpr int FORM_PT = 9;
constexpr int CAPTION_PT = 8;
constexpr int MARGIN_PX = 12;
}  // namespace

// The label and the message boxes are kept for print_now(); settings is only read here, for the
// size caption, and need not outlive the constructor.
TestPrintDialog::TestPrintDialog(QWidget* parent, ThemeManager& tm, TestPrintLabel label,
                                 const LabelSettings& settings, const QStringList& printers,
                                 const QString& initial_printer, DesignerDialogs boxes)
    : QDialog(parent), label_(std::move(label)), boxes_(std::move(boxes)) {
  setObjectName(QStringLiteral("print_test_label_dialog"));
  setWindowTitle(QStringLiteral("Print Test Label"));
  set_bg(this, tm.bg());
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(MARGIN_PX, MARGIN_PX, MARGIN_PX, MARGIN_PX);

  const QImage preview = test_print_preview(label_.image);
  auto* box = new QLabel(this);
  box->setObjectName(QStringLiteral("preview"));
  box->setAlignment(Qt::AlignCenter);
  box->setFixedSize(PREVIEW_BOX_W, preview.height() + PREVIEW_BOX_PAD);
  box->setPixmap(QPixmap::fromImage(preview));
  box->setStyleSheet(QStringLiteral("QLabel { background: %1; }").arg(tm.bg_alt()));
  v->addWidget(box, 0, Qt::AlignHCenter);
  auto* size_caption = caption(this, test_print_caption(settings), tm.fg_muted(), CAPTION_PT);
  size_caption->setObjectName(QStringLiteral("size_caption"));
  v->addWidget(size_caption, 0, Qt::AlignHCenter);
  v->addWidget(hline(this));

  auto* form = new QGridLayout;
  form->addWidget(caption(this, QStringLiteral("Printer:"), tm.fg(), FORM_PT), 0, 0);
  printer_box = new QComboBox(this);
  printer_box->setObjectName(QStringLiteral("printer"));
  printer_box->setEditable(false);
  name_control(printer_box, QStringLiteral("Printer:"));
  printer_box->setFont(ui_font(FORM_PT));
  printer_box->addItems(printers);
  // indexOf() gives -1 for a name that is not in the list. The combo box then shows no selection,
  // and print_now() passes an empty printer name to the request check.
  printer_box->setCurrentIndex(printers.indexOf(initial_printer));
  form->addWidget(printer_box, 0, 1);
  form->addWidget(caption(this, QStringLiteral("Quantity:"), tm.fg(), FORM_PT), 1, 0);
  quantity_entry = new QLineEdit(QStringLiteral("1"), this);
  quantity_entry->setObjectName(QStringLiteral("quantity"));
  name_control(quantity_entry, QStringLiteral("Quantity:"));
  quantity_entry->setFont(ui_font(FORM_PT));
  form->addWidget(quantity_entry, 1, 1);
  form->setColumnStretch(1, 1);
  v->addLayout(form);
  v->addWidget(hline(this));

  auto* row = new QHBoxLayout;
  status = caption(this, QString(), tm.fg(), FORM_PT);
  status->setObjectName(QStringLiteral("status"));
  row->addWidget(status, 1);
  print_btn = button(this, QStringLiteral("🖨  Print Now"), {tm.accent(), QStringLiteral("#FFFFFF"), FORM_PT, true},
                     [this] { print_now(); });
  print_btn->setDefault(true);  // Return prints, from the quantity box too
  row->addWidget(print_btn);
  close_btn = button(this, QStringLiteral("Close"), {tm.bg_alt(), tm.fg(), FORM_PT}, [this] { reject(); });
  // An auto-default button becomes the dialog's default while it has focus; with this off, Print
  // Now keeps that role.
  close_btn->setAutoDefault(false);
  row->addWidget(close_btn);
  v->addLayout(row);

  fix_size(this);
  // With the "1" selected, the first digit typed replaces it instead of being appended.
  quantity_entry->selectAll();
  quantity_entry->setFocus();
}

// Over a widget whose centre is at (960, 540) on the screen, the corner lands at (760, 320).
// Without a widget the dialog stays where Qt puts it.
void TestPrintDialog::place_over(QWidget* over) {
  if (!over) return;
  move(over->mapToGlobal(over->rect().center()) - QPoint(OFFSET_LEFT_PX, OFFSET_UP_PX));
}

// The quantity is passed on as raw text; test_print_request() judges it, and a refused request
// leaves the dialog open with its entries intact.
void TestPrintDialog::print_now() {
  const TestPrintRequest req = test_print_request(printer_box->currentText(), quantity_entry->text());
  if (!req.ok()) {
    if (boxes_.warning) boxes_.warning(req.warning_title, req.warning_text);
    return;
  }
  // Stored before printing, so the choice is remembered even when the print fails.
  _save_test_printer(req.printer);
  status->setText(QStringLiteral("Sending to printer…"));
  status->repaint();  // the print holds the UI thread; show the line before it starts
  const RasterRun run = print_test_label(label_, req.printer, req.copies);
  if (!run.ok()) {
    // Removes the "Sending" line before the error box appears; the button is still enabled, so the
    // user can try again.
    status->clear();
    if (boxes_.error) boxes_.error(QStringLiteral("Print Error"), run.error);
    return;
  }
  status->setText(test_print_sent_text(req.copies, req.printer));
  print_btn->setEnabled(false);  // the dialog is about to close: a second press would print again
  // Leaves the confirmation readable for 800 ms. Because the dialog is the timer's context object,
  // the call is dropped if the user presses Close first and the dialog is deleted.
  QTimer::singleShot(CLOSE_AFTER_PRINT_MS, this, &QDialog::accept);
}

// The "🖨 Print Test Label" command of the designer tab.
void LabelBuilderTab::_cmd_print_test_label() {
  // Tested before rendering, so an empty design costs no render and opens no dialog.
  if (session_.elements.empty()) {
    dialogs_.warning(QStringLiteral("Empty Label"), QStringLiteral("Add at least one element before printing."));
    return;
  }
  TestPrintLabel label;
  try {
    // Uses the same element cache as write_zpl(). Any exception ends the command with a message,
    // before a dialog exists.
    label.image = render_to_pil(session_.doc, QString(), &_render_elem_cache());
  } catch (const std::exception& e) {
    dialogs_.error(QStringLiteral("Render Error"), QString::fromUtf8(e.what()));
    return;
  } catch (...) {
    dialogs_.error(QStringLiteral("Render Error"), QStringLiteral("unknown error"));
    return;
  }
  label.sticker_id = editing_sticker_id_;
  label.design_name = design_name_->get();
  const QStringList printers = _get_printers();
  // Later edits to the design do not reach the open dialog, as it owns its bitmap.
  auto* dlg = new TestPrintDialog(frame_, theme_, std::move(label), session_.doc.settings, printers,
                                  initial_test_printer(printers, _load_test_printer()), dialogs_);
  // open() returns at once and no pointer to the dialog is kept, so it has to delete itself when
  // closed; otherwise each test print would leave one behind under frame_.
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->place_over(frame_);
  dlg->open();
}

}  // namespace tavorin
