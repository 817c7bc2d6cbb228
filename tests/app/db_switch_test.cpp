// Switching databases in the real main window: forms that hold record 3 of database A, with an autosave
// waiting, are let go before the switch, so saving afterwards can never touch record 3 of database B;
// A's session row is ended and B's begun. Rows are read with the sqlite3 CLI.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/workbench.h"
#include "core/app_paths.h"
#include "core/theme_manager.h"
#include "core/ui/db_location_dialogs.h"
#include "designer/ui/label_builder_tab.h"
#include "library/ui/kit_manager_tab.h"
#include "library/ui/sticker_manager_tab.h"
#include "support/fake_printer_port.h"
#include "support/kit_fixture.h"
#include "support/test_env.h"

namespace tavorin {
namespace {

using test::sqlite3_cli;

class DbSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port.add_queue("A");
    // Database A (in force) and database B, each with stickers and kits 1 to 3 under their own names.
    db_a = env.db_path();
    db_b = env.path("b.db");
    ASSERT_TRUE(QFile::copy(db_a, db_b));  // the same fresh schema, no rows yet
    for (const auto& [db, prefix] : {std::pair{db_a, QString("A")}, std::pair{db_b, QString("B")}}) {
      test::KitFixture fx{db, env.dir()};
      for (int i = 1; i <= 3; ++i) {
        const auto id = fx.sticker(prefix + QString::number(i), "A");
        fx.kit(prefix + "kit" + QString::number(i), prefix + "-" + QString::number(i), false, {{id, 1}});
      }
    }
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
    window.resize(1400, 900);
    app = &(new Workbench(window))->shell();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    stickers = window.findChild<StickerManagerTab*>();
    kits = window.findChild<KitManagerTab*>();
    designer = window.findChild<LabelBuilderTab*>();
    ASSERT_TRUE(stickers && kits && designer);
    // Boxes the shell runs are answered at once; the forms' own boxes are closed as soon as they are up.
    app->set_modal_runner([this](QDialog& d) {
      titles << d.windowTitle();
      return drive ? drive(d) : int(QDialog::Accepted);
    });
    QObject::connect(&closer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        titles << box->windowTitle();
        box->done(QMessageBox::Ok);
      }
    });
    closer.start(10);
    QTest::qWait(200);
  }
  void TearDown() override {
    closer.stop();
    delete app;
    reset_TM();
  }
  QString row(const QString& db, const char* table, int id) {
    return sqlite3_cli(db, QString("SELECT name FROM %1 WHERE id = %2").arg(table).arg(id));
  }
  void join(const QString& path) {
    drive = [path](QDialog& d) {
      if (auto* j = qobject_cast<JoinDatabaseDialog*>(&d)) {
        j->entry()->setText(path);
        j->check_database();
        j->connect_to_database();
        return j->result();
      }
      return int(QDialog::Accepted);
    };
    open_join_db_dialog(*app);
    drive = nullptr;
  }

  test::TestEnv env;
  test::FakePrinterPort port;
  ScopedPrinterPort use_port{port};
  QString db_a, db_b;
  QMainWindow window;
  StickerApp* app = nullptr;
  StickerManagerTab* stickers = nullptr;
  KitManagerTab* kits = nullptr;
  LabelBuilderTab* designer = nullptr;
  std::function<int(QDialog&)> drive;
  QStringList titles;
  QTimer closer;
};

TEST_F(DbSwitchTest, AFormHoldingRecord3OfANeverSavesIntoRecord3OfB) {
  app->preferences().autosave->set(true);
  stickers->select_key("s_3");
  QTest::qWait(50);
  ASSERT_EQ(stickers->current_sticker_id(), 3);
  ASSERT_EQ(stickers->name_entry()->text(), "A3");
  stickers->name_entry()->setFocus();
  stickers->name_entry()->selectAll();
  QTest::keyClicks(stickers->name_entry(), "Edited");
  ASSERT_TRUE(app->autosave_scheduler()->pending()) << "an autosave waits for record 3";

  join(db_b);
  ASSERT_EQ(paths().DB_PATH, db_b);
  EXPECT_FALSE(stickers->current_sticker_id().has_value());
  EXPECT_TRUE(stickers->name_entry()->text().isEmpty());
  EXPECT_FALSE(app->autosave_scheduler()->pending());
  QTest::qWait(AUTOSAVE_DELAY_MS + 300);

  // Whatever the user now types and saves is a new record of B, never record 3.
  stickers->name_entry()->setText("Edited");
  stickers->save_sticker();
  QTest::qWait(50);
  EXPECT_EQ(row(db_b, "stickers", 3), "B3");
  EXPECT_EQ(row(db_a, "stickers", 3), "A3") << "the waiting autosave was dropped, not saved";
  EXPECT_EQ(sqlite3_cli(db_a, "SELECT COUNT(*) FROM app_sessions WHERE ended_at IS NULL"), "0");
  EXPECT_EQ(sqlite3_cli(db_a, "SELECT COUNT(*) FROM app_sessions"), "1");
  EXPECT_EQ(sqlite3_cli(db_b, "SELECT COUNT(*) FROM app_sessions WHERE ended_at IS NULL"), "1");
  // The tree shows B.
  EXPECT_TRUE(stickers->model()->index_for_key("s_3").isValid());
  stickers->select_key("s_3");
  QTest::qWait(50);
  EXPECT_EQ(stickers->name_entry()->text(), "B3");
}

TEST_F(DbSwitchTest, TheKitFormAndTheDesignersLinkLetGoToo) {
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
  kits->select_key("k_3");
  QTest::qWait(50);
  ASSERT_EQ(kits->current_kit_id(), 3);
  ASSERT_TRUE(designer->load_design_json(R"({"label_settings": {}, "elements": []})", 3, QString("A3")));
  ASSERT_EQ(designer->editing_sticker_id(), 3);

  join(db_b);
  ASSERT_EQ(paths().DB_PATH, db_b);
  EXPECT_FALSE(kits->current_kit_id().has_value());
  EXPECT_TRUE(kits->kit_items().empty());
  EXPECT_FALSE(designer->editing_sticker_id().has_value());
  kits->name_entry()->setText("Akit3 edited");
  kits->save_kit();
  QTest::qWait(50);
  EXPECT_EQ(row(db_b, "kits", 3), "Bkit3");
  EXPECT_EQ(sqlite3_cli(db_b, "SELECT COUNT(*) FROM kit_items WHERE kit_id = 3"), "1");
}

// A database of an older program lacks the folders table (joining adds columns, never tables): joining it is
// allowed and both lists load it, every row at the top level.
TEST_F(DbSwitchTest, JoiningAnOlderSchemaWithoutFoldersLoadsBothLists) {
  const QString old_db = env.path("old.db");
  sqlite3_cli(old_db,
              "CREATE TABLE stickers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, image_path TEXT, printer TEXT, "
              "quantity INTEGER, locked INTEGER DEFAULT 0);"
              "CREATE TABLE kits (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, barcode TEXT UNIQUE, locked INTEGER "
              "DEFAULT 0);"
              "INSERT INTO stickers (name, quantity) VALUES ('Old one', 1);");
  EXPECT_NO_THROW(join(old_db));
  EXPECT_EQ(paths().DB_PATH, old_db);
  EXPECT_TRUE(titles.contains("Connected!")) << titles.join(", ").toStdString();
  EXPECT_FALSE(titles.contains(LOAD_ERROR_TITLE));
  EXPECT_TRUE(stickers->model()->index_for_key("s_1").isValid()) << "the old sticker is listed";
  EXPECT_EQ(sqlite3_cli(old_db, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='folders'"), "0");
}

}  // namespace
}  // namespace tavorin
