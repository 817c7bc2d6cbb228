/*
 * Gives each test the real sticker tab in a main window, with a fake printer port, a recording
 * reporter and recording dialogs around it. SetUp() prepares themes, one queue and a small image;
 * the test may then add rows through the sqlite3 CLI and calls build(), which creates app and tab
 * and starts them. Helpers that go through the tab need build() first, while sql() and
 * insert_sticker() work on the database alone. Tests read the outcome from the widgets, the
 * recorded boxes and the database.
 */
#pragma once
// A main window whose Sticker Manager tab prints on a fake port and records its message boxes.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

#include "core/theme_manager.h"
#include "core/ui/sticker_app.h"
#include "library/tree_item_id.h"
#include "library/ui/sticker_manager_tab.h"
#include "printing/image_edits.h"
#include "printing/qty_presets.h"
#include "support/fake_printer_port.h"
#include "support/recording_reporter.h"
#include "support/shell_parts.h"
#include "support/test_env.h"

namespace tavorin::test {

inline const QString QUEUE = QStringLiteral("Label_4x6");

class StickerTabTest : public ::testing::Test {
 protected:
  struct Box {
    QString kind, title, text;
  };

  void SetUp() override {
    reset_TM();
    _load_color_themes(TAVORIN_SOURCE_DIR "/resources", env.data_dir());
    port.add_queue(QUEUE);
    image = env.path(QStringLiteral("crate.png"));
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    ASSERT_TRUE(img.save(image));
  }
  void TearDown() override {
    // The app goes before the window it was made for, and the theme state is reset last.
    app.reset();
    window.reset();
    reset_TM();
  }

  StickerFormDialogs recording_dialogs() {
    StickerFormDialogs d;
    d.warning = [this](const QString& t, const QString& x) { boxes.push_back({"warning", t, x}); };
    d.error = [this](const QString& t, const QString& x) { boxes.push_back({"error", t, x}); };
    d.information = [this](const QString& t, const QString& x) { boxes.push_back({"information", t, x}); };
    // The question is answered at once from answer_yes, read at the time of the call, so a test
    // can change the answer between two deletes.
    d.ask_yes_no = [this](const QString& t, const QString& x) {
      boxes.push_back({"question", t, x});
      return answer_yes;
    };
    return d;
  }

  void build() {
    std::vector<int> presets;
    for (auto v : _load_qty_presets()) presets.push_back(int(v));
    window = std::make_unique<QMainWindow>();
    window->resize(1400, 900);
    // The callback reads tab only when it runs, so it may be set before the tab exists.
    // app->start() comes after the tab is built.
    parts.forms.on_load_stickers = [this] { tab->load_stickers(); };
    app.reset(parts.make(window.get(), presets));
    tab = new StickerManagerTab(*app, app->preferences(), port, reporter, recording_dialogs());
    tab->build_sticker_tab();
    app->start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();
  }

  // Lets the start-up timers, the image worker and a pending filter run finish.
  void settle(int ms = 350) {
    QTest::qWait(ms);
    // Waits about one more second at most for the image check, then goes on even if it is still
    // pending.
    for (int i = 0; i < 100 && tab->image_check_pending(); ++i) QTest::qWait(10);
  }

  QString sql(const QString& s) { return sqlite3_cli(env.db_path(), s); }

  // A sticker row made with the CLI; returns its id.
  std::int64_t insert_sticker(const QString& name, const QString& extra_cols = {}, const QString& extra_vals = {}) {
    // extra_cols and extra_vals go into the SQL as they are, so texts in extra_vals bring their
    // own quotes. An apostrophe in name would end its literal.
    sql(QStringLiteral("INSERT INTO stickers (name, image_path, printer, quantity%1) VALUES ('%2', '%3', '%4', 1%5)")
            .arg(extra_cols.isEmpty() ? QString() : ", " + extra_cols, name, image, QUEUE,
                 extra_vals.isEmpty() ? QString() : ", " + extra_vals));
    return sql(QStringLiteral("SELECT max(id) FROM stickers")).toLongLong();
  }

  void fill_form(const QString& name) {
    tab->name_entry()->setText(name);
    tab->take_image(image, name);
    tab->printer_var->set(QUEUE);
  }

  void select(const QString& key) {
    const QModelIndex i = tab->model()->index_for_key(key);
    // A failed ASSERT leaves only this helper; the test that called it runs on.
    ASSERT_TRUE(i.isValid()) << key.toStdString();
    tab->tree()->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }

  // Every row key of the model, depth first, indented by depth.
  QStringList keys(const QModelIndex& parent = {}, int depth = 0) {
    QStringList out;
    LibraryTreeModel* m = tab->model();
    for (int r = 0; r < m->rowCount(parent); ++r) {
      const QModelIndex i = m->index(r, 0, parent);
      out << QString(depth * 2, ' ') + m->key(i);
      out << keys(i, depth + 1);
    }
    return out;
  }

  std::vector<Box> boxes;
  bool answer_yes = true;
  TestEnv env;
  ShellParts parts;  // the forms' answers: the builds fill them
  FakePrinterPort port;
  RecordingReporter reporter;
  std::unique_ptr<QMainWindow> window;
  std::unique_ptr<StickerApp> app;
  StickerManagerTab* tab = nullptr;
  QString image;
};

}  // namespace tavorin::test
