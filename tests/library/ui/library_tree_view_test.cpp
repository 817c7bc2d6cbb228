// The library trees never show Qt's own tooltip: names and paths from the database would be read as markup.
#include <QHelpEvent>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include "library/ui/sticker_tree_view.h"

using namespace tavorin;

TEST(LibraryTreeView, QtsOwnTooltipNeverShowsARowValue) {
  QStandardItemModel model;
  auto* item = new QStandardItem("Sticker");
  item->setData("<b>/img/bold.png</b>", Qt::ToolTipRole);
  model.appendRow(item);
  LibraryTreeView view(nullptr);
  view.setModel(&model);
  view.resize(300, 200);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const QPoint at = view.visualRect(model.index(0, 0)).center();
  QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
  QApplication::sendEvent(view.viewport(), &help);
  QTest::qWait(50);
  EXPECT_FALSE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().isEmpty());
}
