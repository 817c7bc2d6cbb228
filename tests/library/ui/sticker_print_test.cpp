// Printing from the sticker form: the quantity widget on the fake port, and Print Now on a real cupsd
// label queue.
#include <QComboBox>
#include <QPushButton>

#include "platform/cups_printer_port.h"
#include "core/ui/widget_kit.h"
#include "printing/ui/qty_widget.h"
#include "sticker_tab_fixture.h"
#include "support/cupsd_harness.h"

namespace tavorin::test {
namespace {

// The second preset is 4 and the bonus of 2 is on, so the quantity field shows 6 and the port gets
// 6 jobs, one per copy. The history gets a single row with quantity 6.
TEST_F(StickerTabTest, PresetButtonPrintsValuePlusBonusCopiesAndRecordsThem) {
  const auto id = insert_sticker(QStringLiteral("Crate"), "bonus_qty, bonus_on", "2, 1");
  build();
  select(sticker_key(id));
  QTest::qWait(150);
  auto buttons = tab->qty_widget()->preset_buttons();
  ASSERT_EQ(buttons.size(), 6u);
  // Only a press is sent, with no release, so printing has to start on the press.
  QTest::mousePress(buttons[1], Qt::LeftButton);  // ×4, bonus 2 on
  EXPECT_EQ(tab->_sticker_qty_var->get(), "6");
  ASSERT_EQ(port.jobs.size(), 6u);
  for (const auto& job : port.jobs) {
    EXPECT_EQ(job.queue, QUEUE);
    EXPECT_EQ(job.title, image);
    EXPECT_EQ(job.page.size(), QSize(812, 1218));
  }
  EXPECT_EQ(sql("SELECT printer, sticker_id, sticker_name, quantity, source FROM print_history"),
            QStringLiteral("%1|%2|Crate|6|manual").arg(QUEUE).arg(id));
  EXPECT_TRUE(reporter.messages.empty());
}

// Both Print Now buttons (the form's and the quantity widget's) read the typed quantity: a number too large
// to read says "Invalid Quantity" as the save does; text that is no number still prints and says nothing.
TEST_F(StickerTabTest, PrintNowWithATypedQuantityTooLargeSaysInvalidQuantity) {
  const auto id = insert_sticker(QStringLiteral("Crate"));
  build();
  select(sticker_key(id));
  RoundButton* widget_print = nullptr;
  RoundButton* form_print = nullptr;
  // Both buttons have the same caption; the one inside the quantity widget is told apart by its
  // ancestor.
  for (auto* b : app->page(StickerApp::Page::Stickers)->findChildren<RoundButton*>())
    if (b->text() == QStringLiteral("🖨️  Print Now")) (tab->qty_widget()->isAncestorOf(b) ? widget_print : form_print) = b;
  ASSERT_TRUE(widget_print && form_print);
  struct Case {
    const char* typed;
    bool told;
  };
  // Twenty and thirty digits are both past the 64-bit range, and blanks around them make no
  // difference.
  for (const Case c : {Case{"99999999999999999999", true}, Case{" 123456789012345678901234567890 ", true},
                       Case{"abc", false}, Case{"2.5", false}}) {
    for (RoundButton* button : {widget_print, form_print}) {
      SCOPED_TRACE(std::string(c.typed) + (button == form_print ? " (form)" : " (widget)"));
      boxes.clear();
      reporter.messages.clear();
      tab->qty_widget()->entry()->setText(QString::fromLatin1(c.typed));
      QTest::mouseClick(button, Qt::LeftButton);
      // Messages can arrive through the dialogs or through the reporter, so both go into one list.
      // Comparing the whole list also fails when the same message is shown twice.
      QStringList told;
      for (const auto& b : boxes) told << b.title + ": " + b.text;
      for (const auto& m : reporter.messages) told << m.title + ": " + m.text;
      EXPECT_EQ(told, c.told ? QStringList{INVALID_QUANTITY_TITLE + ": " + quantity_problem_text(WholeNumber::Status::TooLarge)}
                             : QStringList{});
      EXPECT_TRUE(port.jobs.empty());
    }
  }
}

class StickerTabCupsTest : public StickerTabTest {
 protected:
  // As a member the daemon is still there while TearDown() takes the app down.
  CupsdHarness cupsd;
};

// Follows the steps of build(), but hands the tab a port on the harness's cupsd where build() uses
// the fake one. The sticker is never saved: name, image, printer and quantity in the form are
// enough to print.
TEST_F(StickerTabCupsTest, PrintNowSendsTheFormsQuantityToTheLabelQueue) {
  ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
  CupsPrinterPort cups(cupsd.socket_path());
  window = std::make_unique<QMainWindow>();
  parts.forms.on_load_stickers = [this] { tab->load_stickers(); };
  app.reset(parts.make(window.get()));
  tab = new StickerManagerTab(*app, app->preferences(), cups, reporter, recording_dialogs());
  tab->build_sticker_tab();
  app->start();
  // findText() gives -1 for an absent entry, so 0 or more means that the queue is listed.
  EXPECT_GE(tab->printer_dropdown()->findText(CupsdHarness::LABEL_QUEUE), 0);
  tab->name_entry()->setText(QStringLiteral("Crate"));
  tab->take_image(image, QStringLiteral("Crate"));
  tab->printer_var->set(CupsdHarness::LABEL_QUEUE);
  tab->_sticker_qty_var->set(QStringLiteral("2"));
  tab->print_sticker();
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::LABEL_QUEUE, 2)) << cupsd.error_log_tail().toStdString();
  const auto jobs = cupsd.jobs(CupsdHarness::LABEL_QUEUE);
  ASSERT_EQ(jobs.size(), 2u);
  for (const auto& job : jobs) EXPECT_EQ(job.name, image);
  EXPECT_TRUE(reporter.messages.empty());
  // The history counts copies, so the sum is 2 whether they were logged in one row or two.
  EXPECT_EQ(sql("SELECT sum(quantity) FROM print_history"), "2");
}

}  // namespace
}  // namespace tavorin::test
