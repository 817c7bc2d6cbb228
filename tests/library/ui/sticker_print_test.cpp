// Printing from the sticker form: the quantity widget on the fake port, and Print Now on a real cupsd
// label queue.
#include <QComboBox>
#include <QPushButton>

#include "platform/cups_printer_port.h"
#include "printing/ui/qty_widget.h"
#include "sticker_tab_fixture.h"
#include "support/cupsd_harness.h"

namespace tavorin::test {
namespace {

TEST_F(StickerTabTest, PresetButtonPrintsValuePlusBonusCopiesAndRecordsThem) {
  const auto id = insert_sticker(QStringLiteral("Crate"), "bonus_qty, bonus_on", "2, 1");
  build();
  select(sticker_key(id));
  QTest::qWait(150);
  auto buttons = tab->qty_widget()->preset_buttons();
  ASSERT_EQ(buttons.size(), 6u);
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

class StickerTabCupsTest : public StickerTabTest {
 protected:
  CupsdHarness cupsd;
};

TEST_F(StickerTabCupsTest, PrintNowSendsTheFormsQuantityToTheLabelQueue) {
  ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
  CupsPrinterPort cups(cupsd.socket_path());
  StickerAppOps ops;
  ops.build_sticker_tab = [&](StickerApp& a) {
    tab = new StickerManagerTab(a, cups, reporter, recording_dialogs());
    tab->build_sticker_tab();
    a.ops.load_stickers = [this] { tab->load_stickers(); };
  };
  window = std::make_unique<QMainWindow>();
  app.reset(new StickerApp(window.get(), std::move(ops)));
  EXPECT_GE(app->printer_dropdown->findText(CupsdHarness::LABEL_QUEUE), 0);
  app->name_entry->setText(QStringLiteral("Crate"));
  tab->take_image(image, QStringLiteral("Crate"));
  tab->printer_var->set(CupsdHarness::LABEL_QUEUE);
  tab->_sticker_qty_var->set(QStringLiteral("2"));
  tab->print_sticker();
  ASSERT_TRUE(cupsd.wait_for_jobs(CupsdHarness::LABEL_QUEUE, 2)) << cupsd.error_log_tail().toStdString();
  const auto jobs = cupsd.jobs(CupsdHarness::LABEL_QUEUE);
  ASSERT_EQ(jobs.size(), 2u);
  for (const auto& job : jobs) EXPECT_EQ(job.name, image);
  EXPECT_TRUE(reporter.messages.empty());
  EXPECT_EQ(sql("SELECT sum(quantity) FROM print_history"), "2");
}

}  // namespace
}  // namespace tavorin::test
