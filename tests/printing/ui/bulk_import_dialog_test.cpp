// The review dialog on its own: the wheel scrolls its list from anywhere, and a store that fails leaves
// the dialog open with the rows as they were.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "core/theme_manager.h"
#include "printing/bulk_review_model.h"
#include "printing/ui/bulk_import_dialog.h"

namespace tavorin {
namespace {

// Opens the bulk import dialog on made-up proposals and drives it with synthetic wheel events and
// clicks. The image paths lead nowhere, as the tests look only at scrolling, selection and the
// store callback. That callback gets the selected rows, and its result decides whether the dialog
// may close.
std::vector<BulkProposal> many(int n) {
  std::vector<BulkProposal> out;
  for (int i = 0; i < n; ++i)
    out.push_back({QStringLiteral("/nowhere/%1.png").arg(i), QStringLiteral("n%1").arg(i), "", "", ""});
  return out;
}

// The delta is in Qt's angle units, 120 to a notch, and negative scrolls down. sendEvent delivers
// at once, so the scroll bar can be read straight after.
void wheel(QWidget* target, int delta) {
  const QPointF at(5, 5);
  QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &e);
}

TEST(BulkImportDialog, TheWheelScrollsTheListOneRowPerNotchWhereverThePointerIs) {
  reset_TM();
  // Two hundred rows overfill the list, which gives the bar room to move.
  BulkImportDialog d(nullptr, many(200), {}, [](const auto&) { return true; });
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  QScrollBar* bar = d.view()->verticalScrollBar();
  EXPECT_EQ(bar->value(), 0);
  wheel(d.findChild<QLabel*>(), -120);
  EXPECT_EQ(bar->value(), 1);
  wheel(d.import_button(), -60);
  wheel(d.import_button(), -60);
  EXPECT_EQ(bar->value(), 2) << "half notches add up";
  // Three notches in a single event move three rows, from 2 to 5.
  wheel(d.view()->viewport(), -360);
  EXPECT_EQ(bar->value(), 5);
  wheel(d.select_all_button(), 240);
  EXPECT_EQ(bar->value(), 3);
}

TEST(BulkImportDialog, AFailedStoreLeavesTheDialogOpenAndCancelStoresNothing) {
  reset_TM();
  int calls = 0;
  BulkImportDialog d(nullptr, many(3), {"Zebra"}, [&](const std::vector<BulkRow>& rows) {
    ++calls;
    EXPECT_EQ(rows.size(), 3u);
    // The proposals carry only a path and a name, so this printer comes from the list given to the
    // dialog.
    EXPECT_EQ(rows[1].printer, "Zebra");
    return false;
  });
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  QTest::mouseClick(d.select_none_button(), Qt::LeftButton);
  EXPECT_EQ(d.import_button()->text(), "Import 0 Selected");
  // Selects the rows again, since the callback expects all three.
  QTest::mouseClick(d.select_all_button(), Qt::LeftButton);
  QTest::mouseClick(d.import_button(), Qt::LeftButton);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(d.isVisible());
  QTest::mouseClick(d.cancel_button(), Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Rejected);
  // Cancel must close without a second call to the store.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tavorin
