/*
 * Builds a live main window on top of the sticker fixture, with a sticker tab and a kit tab wired
 * to one StickerApp, and gives tests short helpers to seed kits through SQL and to read or drive
 * the kit tab. The helpers that go through kit need build_both() first, since the pointer is null
 * until then; insert_kit() and add_item() don't use it and can seed rows beforehand. Kits sent to
 * the chosen print road end up in prints, in call order.
 */
#pragma once
// A main window with both manager tabs; the kit tab's printing entries and message boxes are recorded.
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include "library/ui/add_sticker_to_kit_dialog.h"
#include "library/ui/kit_manager_tab.h"
#include "sticker_tab_fixture.h"

namespace tavorin::test {

class KitTabTest : public StickerTabTest {
 protected:
  // shared: the kit tab takes the sticker tab's list and tag catalogue, as the program wires them.
  void build_both(bool shared = false) {
    window = std::make_unique<QMainWindow>();
    window->resize(1400, 900);
    // The forms' answers, served once the tabs below are made.
    parts.forms.on_load_stickers = [this] { tab->load_stickers(); };
    parts.forms.on_load_kits = [this] { kit->load_kits(); };
    // Only the kit form is served: a save for another form does nothing, and on_ready answers
    // false for it.
    parts.forms.on_save = [this](AutosaveForm f) {
      if (f == AutosaveForm::Kit) kit->save_kit(false);
    };
    parts.forms.on_ready = [this](AutosaveForm f) { return f == AutosaveForm::Kit && kit->autosave_ready(); };
    app.reset(parts.make(window.get(), {1, 2, 4}));
    StickerApp& a = *app;
    tab = new StickerManagerTab(a, a.preferences(), port, reporter, recording_dialogs());
    tab->build_sticker_tab();
    roads.chosen = [this](const KitToPrint& k, bool silent, const QString& source) {
      prints.push_back({k.id, silent, source});
    };
    kit = new KitManagerTab(a, a.preferences(), port, recording_dialogs(), &roads);
    if (shared) kit->share_sticker_list(tab);
    kit->build_kit_tab();
    // With kit as the context object, Qt drops this connection when the tab is destroyed, so the
    // lambda can't reach a dead tab.
    QObject::connect(&a, &StickerApp::page_entered, kit, [this, &a](QWidget* page) {
      if (page == a.page(StickerApp::Page::Kits) && a.preferences().kit_clear_on_enter->get()) kit->clear_kit_form();
    });
    // Starting comes after both tabs are built and connected, so a load or page signal raised from
    // here on finds tab and kit set.
    app->start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();
  }

  void fill_kit(const QString& name, const QString& barcode, std::int64_t sticker, const QString& qty = "2") {
    kit->name_entry()->setText(name);
    kit->barcode_entry()->setText(barcode);
    kit->append_kit_item(sticker, QStringLiteral("any"), qty);
  }

  // barcode_sql and folder go into the statement as raw SQL, so text needs its own quotes
  // ("'PAL-001'") and no value is "NULL". The name is quoted here and must not hold an apostrophe.
  std::int64_t insert_kit(const QString& name, const QString& barcode_sql, int locked = 0, const QString& folder = "NULL") {
    sql(QStringLiteral("INSERT INTO kits (name, barcode, locked, folder_id) VALUES ('%1', %2, %3, %4)")
            .arg(name, barcode_sql)
            .arg(locked)
            .arg(folder));
    return sql(QStringLiteral("SELECT max(id) FROM kits")).toLongLong();
  }

  void add_item(std::int64_t kit_id, std::int64_t sticker, int qty) {
    sql(QStringLiteral("INSERT INTO kit_items (kit_id, sticker_id, quantity) VALUES (%1, %2, %3)").arg(kit_id).arg(sticker).arg(qty));
  }

  void select_kit(const QString& key) {
    const QModelIndex i = kit->model()->index_for_key(key);
    // A missing key ends this helper only, leaving the selection as it was; the calling test runs
    // on.
    ASSERT_TRUE(i.isValid()) << key.toStdString();
    kit->tree()->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }

  // Walks the tree depth first, each parent before its children, indenting by two spaces a level:
  // a kit inside a folder inside a folder gets four.
  QStringList kit_keys(const QModelIndex& parent = {}, int depth = 0) {
    QStringList out;
    LibraryTreeModel* m = kit->model();
    for (int r = 0; r < m->rowCount(parent); ++r) {
      const QModelIndex i = m->index(r, 0, parent);
      out << QString(depth * 2, ' ') + m->key(i);
      out << kit_keys(i, depth + 1);
    }
    return out;
  }

  QStringList item_texts() const {
    QStringList out;
    for (int i = 0; i < kit->kit_items_list->count(); ++i) out << kit->kit_items_list->item(i)->text();
    return out;
  }

  // The row must exist, as item() gives null outside the list. Current and selected are separate
  // states in Qt, so both are set.
  void select_item(int row) {
    kit->kit_items_list->setCurrentRow(row);
    kit->kit_items_list->item(row)->setSelected(true);
  }

  struct Print {
    std::int64_t id;
    bool silent;
    QString source;
  };
  std::vector<Print> prints;
  // The print roads as the station serves them: each records what it was asked.
  struct FakeRoads : KitPrintRoads {
    std::function<void(const KitToPrint&, bool, const QString&)> chosen;
    // Empty until a test sets it; print_kit() then calls it without passing on the selection or
    // source, and adds nothing to prints.
    std::function<void()> print;
    void _do_print_kit(const KitToPrint& k, bool silent, const QString& source) override {
      if (chosen) chosen(k, silent, source);
    }
    void print_kit(const KitSelection&, const QString&) override {
      if (print) print();
    }
    void _print_kit_silent(std::int64_t, const KitSelection&) override {}
  } roads;
  KitManagerTab* kit = nullptr;
};

}  // namespace tavorin::test
