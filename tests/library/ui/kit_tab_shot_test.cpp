// With TAVORIN_KIT_SHOTS set to a folder, draws the Kit Manager tab with a few kits in light and dark mode
// and writes kitui-light.png and kitui-dark.png there, to be looked at.
#include <QDir>
#include <QListWidget>

#include "kit_tab_fixture.h"

namespace tavorin::test {
namespace {

class KitTabShot : public KitTabTest {};

TEST_F(KitTabShot, RendersLightAndDark) {
  const QString out = qEnvironmentVariable("TAVORIN_KIT_SHOTS");
  // Skips before any data or window is made, so a normal run writes no files.
  if (out.isEmpty()) GTEST_SKIP() << "set TAVORIN_KIT_SHOTS to a folder to write the screenshots";
  const auto crate = insert_sticker("Crate 4x6", "brands, tags", "'Acme', 'shipping'");
  const auto fragile = insert_sticker("Fragile", "brands", "'Northwind'");
  sql("INSERT INTO folders (id, name, parent_id, type, sort_order, local_only) VALUES "
      "(1, 'Morning line', NULL, 'kit', 0, 0), (2, 'Returns', 1, 'kit', 0, 0)");
  const auto k1 = insert_kit("Outbound pallet", "'PAL-001'", 0, "1");
  sql(QStringLiteral("UPDATE kits SET brands = 'Acme', tags = 'shipping', notes = 'Dock 3' WHERE id = %1").arg(k1));
  add_item(k1, crate, 4);
  add_item(k1, fragile, 2);
  // insert_kit() returns the new id, which feeds add_item() directly. This kit is locked and sits
  // in folder 2, itself inside folder 1, so the tree shows two levels.
  add_item(insert_kit("Return box", "'RET-7'", 1, "2"), crate, 1);
  add_item(insert_kit("Sample kit", "NULL"), fragile, 1);
  build_both();
  app->preferences().autosave->set(false);
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
  QTest::qWait(300);
  kit->_expand_all_tree();
  select_kit(kit_key(k1));
  select_item(0);
  QTest::qWait(200);
  // The window is grabbed as it starts, then the theme is toggled once before the second grab; the
  // wait lets the repaint finish.
  for (const bool dark : {false, true}) {
    if (dark) {
      app->_toggle_theme();
      QTest::qWait(300);
    }
    const QString file = QDir(out).filePath(dark ? "kitui-dark.png" : "kitui-light.png");
    // save() returns false if the folder doesn't exist, as filePath() only joins the names. EXPECT
    // lets the dark picture be tried even if the first fails.
    EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
  }
  app->preferences().show_bonus_btn->set(true);
  // Set before add_kit_item(), this stands in for a blocking dialog: it shows it, grabs it in the
  // dark theme left by the loop, and rejects it so the caller sees a cancel.
  app->set_modal_runner([&](QDialog& d) {
    d.show();
    QTest::qWait(400);
    EXPECT_TRUE(d.grab().save(QDir(out).filePath("kitui-dialog-dark.png")));
    d.reject();
    return d.result();
  });
  kit->add_kit_item();
}

}  // namespace
}  // namespace tavorin::test
