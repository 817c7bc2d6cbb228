// The right-click menus of both trees through the real tabs: the right button's context menu event on the
// tree's viewport, the menu the pane builds, its items triggered as a user chooses them, the two dialogs of
// the operations on many items driven as a user would, and every write read back with the sqlite3 CLI.
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>

#include "core/pin_gate.h"
#include "core/settings.h"
#include "core/ui/tree_tooltip.h"
#include "core/ui/widget_kit.h"
#include "core/ui/menus.h"
#include "kit_tab_fixture.h"
#include "library/ui/library_list_pane.h"
#include "library/ui/multi_edit_dialogs.h"
#include "support/fake_printer_port.h"

namespace tavorin::test {
namespace {

class TreeMenuTabTest : public KitTabTest {
 protected:
  // Sticker folders 1 Shipping, 2 Drafts (private); stickers Glass, Box, Jar (regular, loose), Secret
  // (private). Kit folder 3 Line A; kits Open (loose) and Locked (locked).
  void SetUp() override {
    KitTabTest::SetUp();
    port.add_queue("Zebra 2");
    sql("INSERT INTO folders (id, name, parent_id, type, sort_order, local_only) VALUES "
        "(1, 'Shipping', NULL, 'sticker', 0, 0), (2, 'Drafts', NULL, 'sticker', 0, 1), (3, 'Line A', NULL, 'kit', 0, 0)");
    glass = insert_sticker("Glass", "tags", "'sale'");
    box = insert_sticker("Box", "tags, brands", "'new', 'Acme'");
    jar = insert_sticker("Jar");
    secret = insert_sticker("Secret", "local_only, folder_id", "1, 2");
    open_kit = insert_kit("Open", "'O-1'");
    add_item(open_kit, glass, 2);
    locked_kit = insert_kit("Locked", "'L-1'", 1);
    add_item(locked_kit, box, 1);
    build_both();
    app->preferences().autosave->set(false);
    tab->_expand_all_tree();
    for (LibraryListPane* p : {tab->pane(), kit->pane()}) {
      p->dialogs->ask_text = [this](const QString& title, const QString&, const QString& text) {
        asked << title + "|" + text;
        return answer;
      };
      p->show_menu = [this](QMenu& menu, const QPoint&) {
        shown = texts(menu);
        if (choose.isEmpty()) return;
        QAction* a = find(menu, choose);
        ASSERT_NE(a, nullptr) << choose.join(" > ").toStdString();
        a->trigger();
      };
    }
    roads.print = [this] { print_kit_runs << kit->first_selected_key(); };
    boxes.clear();
  }

  static QStringList texts(const QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions()) {
      if (a->isSeparator()) {
        out << "---";
        continue;
      }
      QString t = menu_item_text(a);
      if (a->menu()) t += " > " + texts(*a->menu()).join(" | ");
      out << t;
    }
    return out;
  }
  static QAction* find(QMenu& menu, QStringList path) {
    const QString first = path.takeFirst();
    for (QAction* a : menu.actions()) {
      if (a->isSeparator() || menu_item_text(a) != first) continue;
      if (path.isEmpty()) return a;
      return a->menu() ? find(*a->menu(), path) : nullptr;
    }
    return nullptr;
  }

  // The right button over a row (or, with an empty key, below the last row) of a pane's tree.
  void right_click(LibraryListPane* p, const QString& key, QStringList item = {}) {
    choose = std::move(item);
    QPoint at;
    if (key.isEmpty()) {
      at = QPoint(40, p->tree()->viewport()->height() - 5);
    } else {
      const QModelIndex i = p->model()->index_for_key(key);
      ASSERT_TRUE(i.isValid()) << key.toStdString();
      at = p->tree()->visualRect(i).center();
    }
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, p->tree()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(p->tree()->viewport(), &e);
    settle(60);
  }
  void select_stickers(std::initializer_list<std::int64_t> ids) {
    tab->tree()->selectionModel()->clearSelection();
    for (std::int64_t id : ids)
      tab->tree()->selectionModel()->select(tab->model()->index_for_key(sticker_key(id)),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QStringList selected() { return tab->pane()->selected_keys(); }

  std::int64_t glass = 0, box = 0, jar = 0, secret = 0, open_kit = 0, locked_kit = 0;
  QStringList shown, choose, asked, print_kit_runs;
  std::optional<QString> answer;
};

TEST_F(TreeMenuTabTest, ARightClickOnOneOfThreeSelectedKeepsThemAndOffersTheManyItemEntries) {
  select_stickers({glass, box, jar});
  right_click(tab->pane(), sticker_key(box));
  EXPECT_EQ(selected(), QStringList({sticker_key(box), sticker_key(glass), sticker_key(jar)})) << "in tree order";
  EXPECT_EQ(shown, QStringList({"Add Tags to 3 Stickers…", "Add Brands to 3 Stickers…", "Change Printer for 3 Stickers…",
                                "---", "Move 3 to Folder > Root (no folder) | Shipping", "---",
                                "Toggle Private/Local for 3 stickers", "---", "Delete 3 Stickers"}));
  // On a row outside the selection: it alone is selected, loaded like a click, and the menu is for one.
  right_click(tab->pane(), sticker_key(secret));
  EXPECT_EQ(selected(), QStringList({sticker_key(secret)}));
  EXPECT_EQ(tab->current_sticker_id(), secret);
  EXPECT_EQ(shown.first(), "Load");
  EXPECT_TRUE(shown.contains("Move 1 to Folder > Private Root | Drafts"));
  EXPECT_TRUE(shown.contains("Remove Private/Local"));
  // Empty space: New Folder only, whatever is selected; folder rows and the private root have their own.
  right_click(tab->pane(), QString());
  EXPECT_EQ(shown, QStringList({"New Folder"}));
  right_click(tab->pane(), PRIVATE_ROOT_KEY);
  EXPECT_EQ(shown, QStringList({"New Folder"}));
  right_click(tab->pane(), "f_1");
  EXPECT_EQ(shown, QStringList({"Add Subfolder", "Rename Folder", "---", "Delete Folder"}));
  // The row's delayed tooltip never shows over the menu.
  TreeTooltip* tip = nullptr;
  for (QObject* o : tab->tree()->children())
    if (auto* t = dynamic_cast<TreeTooltip*>(o)) tip = t;
  ASSERT_NE(tip, nullptr);
  const QPoint over = tab->tree()->visualRect(tab->model()->index_for_key(sticker_key(jar))).center();
  QMouseEvent hover(QEvent::MouseMove, QPointF(over), tab->tree()->viewport()->mapToGlobal(QPointF(over)), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(tab->tree()->viewport(), &hover);
  ASSERT_TRUE(tip->pending());
  right_click(tab->pane(), sticker_key(jar));
  QTest::qWait(600);
  EXPECT_FALSE(tip->pending());
  EXPECT_EQ(tip->window(), nullptr);
}

TEST_F(TreeMenuTabTest, MoveDeleteAndThePrivateToggleActOnEverySelectedSticker) {
  select_stickers({glass, jar});
  right_click(tab->pane(), sticker_key(glass), {"Move 2 to Folder", "Shipping"});
  EXPECT_EQ(sql("SELECT group_concat(ifnull(folder_id, '-'), '') FROM (SELECT * FROM stickers ORDER BY id)"), "1-12");
  // The private folder of a private root's menu: New Folder there makes a private folder.
  answer = "Private bin";
  right_click(tab->pane(), PRIVATE_ROOT_KEY, {"New Folder"});
  EXPECT_EQ(sql("SELECT ifnull(parent_id, 'top') || '|' || local_only FROM folders WHERE name = 'Private bin'"), "top|1");
  answer = "Inner";
  right_click(tab->pane(), "f_2", {"Add Subfolder"});
  EXPECT_EQ(sql("SELECT parent_id || '|' || local_only FROM folders WHERE name = 'Inner'"), "2|1");
  // The toggle flips each sticker by itself.
  tab->_expand_all_tree();
  select_stickers({box, secret});
  right_click(tab->pane(), sticker_key(box), {"Toggle Private/Local for 2 stickers"});
  EXPECT_EQ(sql(QStringLiteral("SELECT group_concat(local_only, '') FROM stickers WHERE id IN (%1, %2)").arg(box).arg(secret)),
            "10");
  // Delete always asks, even with "Confirm before deleting" off, and takes the kit items with the stickers.
  app->preferences().popup_confirm_delete->set(false);
  tab->_expand_all_tree();
  tab->select_key(sticker_key(glass));
  QTest::qWait(20);
  ASSERT_EQ(tab->current_sticker_id(), glass);
  const QString form_name = tab->name_entry()->text();
  select_stickers({glass, jar});
  answer_yes = false;
  right_click(tab->pane(), sticker_key(jar), {"Delete 2 Stickers"});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Confirm Delete");
  EXPECT_EQ(boxes[0].text, "Delete 2 stickers?\nThis cannot be undone.");
  EXPECT_EQ(sql("SELECT count(*) FROM stickers"), "4");
  answer_yes = true;
  right_click(tab->pane(), sticker_key(jar), {"Delete 2 Stickers"});
  EXPECT_EQ(sql("SELECT group_concat(name) FROM stickers"), "Box,Secret");
  EXPECT_EQ(sql("SELECT count(*) FROM kit_items WHERE sticker_id = " + QString::number(glass)), "0");
  // The form's sticker was among them: its fields stay, without an id.
  EXPECT_FALSE(tab->current_sticker_id());
  EXPECT_EQ(tab->name_entry()->text(), form_name);
  EXPECT_FALSE(tab->model()->index_for_key(sticker_key(glass)).isValid());
}

TEST_F(TreeMenuTabTest, TheTagsDialogAppendsReplacesAndClearsAndTheFormFollows) {
  // Append "new, sale": Glass has sale, Box has new, Jar has neither.
  app->set_modal_runner([this](QDialog& d) {
    auto* dialog = dynamic_cast<MultiCsvDialog*>(&d);
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return int(QDialog::Rejected);
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.windowTitle(), "Add Tags — 3 items");
    // The values in use are offered; a click adds one to the box.
    QPushButton* sale = nullptr;
    QStringList offered;
    for (auto* b : d.findChildren<QPushButton*>()) {
      if (!b->property("csv_value").isValid()) continue;
      offered << b->text();
      if (b->text() == "sale") sale = b;
    }
    EXPECT_EQ(offered, QStringList({"new", "sale"}));
    QTest::keyClicks(dialog->entry(), "new ,  ");
    QTest::mouseClick(sale, Qt::LeftButton);
    EXPECT_EQ(dialog->entry()->text(), "new, sale");
    QTest::keyClick(dialog->entry(), Qt::Key_Return);
    return d.result();
  });
  select_stickers({glass, box, jar});
  right_click(tab->pane(), sticker_key(glass), {"Add Tags to 3 Stickers…"});
  EXPECT_EQ(sql("SELECT group_concat(tags, ';') FROM (SELECT * FROM stickers ORDER BY id)"),
            "sale, new;new, sale;new, sale;");
  // The selection loaded its first row, Box, into the form; the form shows what was stored.
  ASSERT_EQ(tab->current_sticker_id(), box);
  EXPECT_EQ(tab->tag_var()->get(), "new, sale");
  EXPECT_FALSE(app->autosave_scheduler()->pending());
  // The three stay selected across the reload: the next right click offers the many-item menu again,
  // and choosing them again did not load another row into the form.
  QStringList kept = tab->pane()->selected_keys(), chosen = {sticker_key(glass), sticker_key(box), sticker_key(jar)};
  kept.sort();
  chosen.sort();
  EXPECT_EQ(kept, chosen);
  EXPECT_EQ(tab->current_sticker_id(), box);
  app->set_modal_runner([](QDialog&) { return int(QDialog::Rejected); });
  right_click(tab->pane(), sticker_key(jar));
  EXPECT_TRUE(shown.contains("Add Brands to 3 Stickers…")) << shown.join(" | ").toStdString();
  // "= Replace all" with an empty box empties the field of every chosen item; "✕ Clear all" empties the box.
  app->set_modal_runner([](QDialog& d) {
    auto* dialog = dynamic_cast<MultiCsvDialog*>(&d);
    dialog->entry()->setText("x");
    dialog->set_mode(CsvMode::Clear);
    EXPECT_TRUE(dialog->entry()->text().isEmpty());
    dialog->set_mode(CsvMode::Set);
    QTest::mouseClick(dialog->apply_button(), Qt::LeftButton);
    return d.result();
  });
  select_stickers({glass, box});
  right_click(tab->pane(), sticker_key(box), {"Add Brands to 2 Stickers…"});
  EXPECT_EQ(sql("SELECT count(*) FROM stickers WHERE brands <> ''"), "0");
  select_stickers({glass, box});
  right_click(tab->pane(), sticker_key(box), {"Add Tags to 2 Stickers…"});
  EXPECT_EQ(sql(QStringLiteral("SELECT tags FROM stickers WHERE id = %1").arg(box)), "");
  // Cancel writes nothing.
  sql("UPDATE stickers SET tags = 'kept'");
  app->set_modal_runner([](QDialog&) { return int(QDialog::Rejected); });
  select_stickers({glass, box});
  right_click(tab->pane(), sticker_key(box), {"Add Tags to 2 Stickers…"});
  EXPECT_EQ(sql("SELECT group_concat(tags) FROM stickers"), "kept,kept,kept,kept");
}

TEST_F(TreeMenuTabTest, ManyItemEditsAskThePinGateLikeEverySave) {
  save_setting("security_pin", _hash_pin("2468"));
  app->preferences().security_mode->set(true);
  app->preferences().security_protect_edits->set(true);
  QStringList dialogs;
  app->set_modal_runner([&](QDialog& d) {
    dialogs << d.metaObject()->className();
    return int(QDialog::Rejected);  // the PIN is not given
  });
  select_stickers({glass, box});
  right_click(tab->pane(), sticker_key(glass), {"Add Tags to 2 Stickers…"});
  right_click(tab->pane(), sticker_key(glass), {"Change Printer for 2 Stickers…"});
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
  settle(200);
  kit->select_key(kit_key(open_kit));
  right_click(kit->pane(), kit_key(open_kit), {"Add Brands to 1 Kit…"});
  EXPECT_EQ(dialogs, QStringList({"tavorin::PinPad", "tavorin::PinPad", "tavorin::PinPad"}))
      << "the PIN pad, and no edit dialog behind it";
  EXPECT_EQ(sql("SELECT group_concat(ifnull(printer, ''), ',') FROM stickers"), QStringLiteral("%1,%1,%1,%1").arg(QUEUE));
}

TEST_F(TreeMenuTabTest, ChangePrinterRenameAndDuplicateOfOneSticker) {
  app->set_modal_runner([](QDialog& d) {
    auto* dialog = dynamic_cast<ChangePrinterDialog*>(&d);
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return int(QDialog::Rejected);
    EXPECT_EQ(d.windowTitle(), "Change Printer — 2 stickers");
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(dialog->chooser()->currentText(), QUEUE) << "the first printer is shown";
    dialog->chooser()->setCurrentText("Zebra 2");
    QTest::keyClick(&d, Qt::Key_Return);
    return d.result();
  });
  select_stickers({glass, jar});
  right_click(tab->pane(), sticker_key(glass), {"Change Printer for 2 Stickers…"});
  EXPECT_EQ(sql("SELECT group_concat(printer, ',') FROM (SELECT * FROM stickers ORDER BY id)"),
            QStringLiteral("Zebra 2,%1,Zebra 2,%1").arg(QUEUE));
  // Rename: the current name is offered; the form's sticker takes the new name without an autosave.
  tab->select_key(sticker_key(box));
  QTest::qWait(20);
  app->preferences().autosave->set(true);
  answer = "  Box XL ";
  right_click(tab->pane(), sticker_key(box), {"Rename"});
  EXPECT_EQ(asked.back(), "Rename Sticker|Box");
  EXPECT_EQ(sql(QStringLiteral("SELECT name FROM stickers WHERE id = %1").arg(box)), "Box XL");
  EXPECT_EQ(tab->name_entry()->text(), "Box XL");
  EXPECT_FALSE(app->autosave_scheduler()->pending());
  app->preferences().autosave->set(false);
  answer.reset();
  right_click(tab->pane(), sticker_key(box), {"Rename"});
  EXPECT_EQ(sql(QStringLiteral("SELECT name FROM stickers WHERE id = %1").arg(box)), "Box XL");
  // Duplicate of a landscape private sticker with a design: the copy stays private and in its folder, but
  // starts portrait, without presets, bonus switch or design.
  sql(QStringLiteral("UPDATE stickers SET orientation = 'landscape', qty_presets = '3,6', bonus_on = 1, "
                     "label_builder_data = '{\"elements\": []}' WHERE id = %1").arg(secret));
  sql("INSERT INTO stickers (name) VALUES ('Copy of Secret'), ('copy 2 of secret')");
  tab->load_stickers();
  settle();
  tab->_expand_all_tree();
  right_click(tab->pane(), sticker_key(secret), {"Duplicate"});
  const QString copy = sql("SELECT max(id) FROM stickers");
  EXPECT_EQ(sql("SELECT name || '|' || orientation || '|' || local_only || '|' || folder_id || '|' || "
                "ifnull(qty_presets, 'NULL') || '|' || bonus_on || '|' || ifnull(label_builder_data, 'NULL') FROM stickers "
                "WHERE id = " + copy),
            "Copy 2 of Secret|portrait|1|2|NULL|0|NULL");
  // The copy is shown, selected alone and loaded.
  EXPECT_EQ(selected(), QStringList({"s_" + copy}));
  EXPECT_EQ(tab->current_sticker_id(), copy.toLongLong());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(TreeMenuTabTest, TheKitMenuPrintsOnceAndDuplicatesWithoutTheBarcode) {
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
  settle(200);
  LibraryListPane* p = kit->pane();
  // A locked kit: selecting it prints it as a click does; its menu's Print then runs print_kit once more,
  // with no extra run from loading.
  kit->select_key(kit_key(locked_kit));
  ASSERT_EQ(prints.size(), 1u);
  right_click(p, kit_key(locked_kit), {"Print"});
  EXPECT_EQ(prints.size(), 1u);
  EXPECT_EQ(print_kit_runs, QStringList({kit_key(locked_kit)}));
  EXPECT_FALSE(kit->current_kit_id()) << "a locked kit is not loaded";
  // An open kit is loaded into the form first.
  right_click(p, kit_key(open_kit), {"Print"});
  EXPECT_EQ(kit->current_kit_id(), open_kit);
  EXPECT_EQ(print_kit_runs.size(), 2);
  // Duplicate: no barcode, the items in order, selected (and so loaded) at once.
  right_click(p, kit_key(open_kit), {"Duplicate"});
  const QString copy = sql("SELECT max(id) FROM kits");
  EXPECT_EQ(sql("SELECT name || '|' || ifnull(barcode, 'NULL') FROM kits WHERE id = " + copy), "Copy of Open|NULL");
  EXPECT_EQ(kit->current_kit_id(), copy.toLongLong());
  EXPECT_EQ(sql("SELECT group_concat(sticker_id || 'x' || quantity) FROM kit_items WHERE kit_id = " + copy),
            QStringLiteral("%1x2").arg(glass));
  // The copy of a locked kit prints as soon as it is selected.
  right_click(p, kit_key(locked_kit), {"Duplicate"});
  EXPECT_EQ(prints.size(), 3u) << "the right click on the unselected locked kit, then its copy";
  // Move and delete of the form's kit: the form is cleared.
  right_click(p, kit_key(open_kit), {"Move 1 to Folder", "Line A"});
  EXPECT_EQ(sql(QStringLiteral("SELECT folder_id FROM kits WHERE id = %1").arg(open_kit)), "3");
  kit->_expand_all_tree();
  right_click(p, kit_key(open_kit), {"Delete 1 Kit"});
  EXPECT_EQ(boxes.back().text, "Delete 1 kit?\nThis cannot be undone.");
  EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM kits WHERE id = %1").arg(open_kit)), "0");
  EXPECT_FALSE(kit->current_kit_id());
  EXPECT_TRUE(kit->name_entry()->text().isEmpty());
  // Rename a kit in the form: the name box follows.
  kit->select_key("k_" + copy);
  answer = "Morning";
  right_click(p, "k_" + copy, {"Rename"});
  EXPECT_EQ(asked.back(), "Rename Kit|Copy of Open");
  EXPECT_EQ(kit->name_entry()->text(), "Morning");
  EXPECT_EQ(sql("SELECT name FROM kits WHERE id = " + copy), "Morning");
}

}  // namespace
}  // namespace tavorin::test
