// The kit form through the real tab: save and its refusals, save as, delete, load, the lock road, the item
// clipboard, the Add Sticker to Kit dialog and the kit tree; rows read back with the sqlite3 CLI.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <functional>

#include "core/settings.h"
#include "core/theme_manager.h"
#include "core/ui/wrap_frame.h"
#include "library/ui/chip_editor.h"
#include "kit_tab_fixture.h"
#include "printing/ui/qty_widget.h"

namespace tavorin::test {
namespace {

// Drives the real kit tab as a user would, then checks the message boxes it raised, the state of
// the form and the stored rows. The fixture adds two stickers; a test puts in the kits it needs,
// builds the tabs and acts through selection, entries and the form's own methods. Kits stored
// behind the form's back after the build show up once the kits are loaded again. Dialog tests
// install their steps first and then open the dialog, because the steps run inside that opening.
class KitFormTest : public KitTabTest {
 protected:
  void SetUp() override {
    KitTabTest::SetUp();
    crate = insert_sticker("Crate");
    // The second and third arguments are a column list and its SQL values. The brand Acme and the
    // tag sale set this sticker apart in the filter and shared-value tests.
    box = insert_sticker("Box label", "brands, tags", "'Acme', 'sale'");
  }
  // Autosave goes off so that a row changes only when the test saves, and the boxes are emptied
  // last so that a test counts its own messages from zero.
  void start() {
    build_both();
    app->preferences().autosave->set(false);
    boxes.clear();
  }
  std::int64_t crate = 0, box = 0;
};

TEST_F(KitFormTest, SaveStoresTheKitAndItsItemsInListOrder) {
  start();
  kit->name_entry()->setText("  Morning run  ");
  kit->barcode_entry()->setText("  K-100 ");
  // Box label has the higher sticker id but is added first, so the stored order can be told from
  // an order by sticker id.
  kit->append_kit_item(box, "Box label", "3");
  kit->append_kit_item(crate, "Crate", "1");
  kit->kit_notes->setPlainText("  shelf 4  ");
  kit->save_kit();
  // The text after << is evaluated only when the assertion fails, so front() is not called on an
  // empty list.
  ASSERT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
  EXPECT_EQ(sql("SELECT name || '|' || barcode || '|' || notes || '|' || ifnull(folder_id, 'null') FROM kits"),
            "Morning run|K-100|shelf 4|null");
  // The inner query sorts by row id, so the joined text shows the order in which the items were
  // stored.
  EXPECT_EQ(sql("SELECT group_concat(sticker_id || ':' || quantity, ',') FROM (SELECT * FROM kit_items ORDER BY id)"),
            QStringLiteral("%1:3,%2:1").arg(box).arg(crate));
  ASSERT_TRUE(kit->current_kit_id().has_value());
  EXPECT_EQ(kit_keys(), QStringList({QStringLiteral("k_%1").arg(*kit->current_kit_id())}));
  // Saving puts the new kit in the tree but leaves no row selected, while the form itself holds
  // the new id.
  EXPECT_TRUE(kit->tree()->selectionModel()->selectedRows().isEmpty());
}

// Tries the refusals one by one against a stored kit "Evening" with barcode ABC. Names clash
// whatever their letter case, so "EVENING" is refused, and a barcode is trimmed before it is
// compared, so " ABC " is refused too.
TEST_F(KitFormTest, RefusalsStoreNothing) {
  insert_kit("Evening", "'ABC'");
  start();
  struct Case {
    const char* name;
    const char* barcode;
    bool with_item;
    const char* kind;
    const char* title;
    QString text;
  };
  const Case cases[] = {
      {"", "X1", true, "warning", "Missing Info", "Please fill in a name and add at least one sticker."},
      {"No items", "X2", false, "warning", "Missing Info", "Please fill in a name and add at least one sticker."},
      {"EVENING", "X3", true, "warning", "Duplicate Name",
       "A kit named \"EVENING\" already exists.\nPlease choose a unique name."},
      {"Other", "ABC", true, "error", "Duplicate Barcode", "Barcode 'ABC' is already used by another kit."},
      {"Other", " ABC ", true, "error", "Duplicate Barcode", "Barcode 'ABC' is already used by another kit."},
  };
  for (const Case& c : cases) {
    // A refused save leaves its entries and items in the form. Without this the "No items" case
    // would still hold the crate of the case before it.
    kit->clear_kit_form();
    boxes.clear();
    kit->name_entry()->setText(c.name);
    kit->barcode_entry()->setText(c.barcode);
    if (c.with_item) kit->append_kit_item(crate, "Crate", "1");
    kit->save_kit();
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].kind, c.kind);
    EXPECT_EQ(boxes[0].title, c.title);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_FALSE(kit->current_kit_id().has_value());
  }
  // The one kit is the one inserted at the start, and it has no items, so any item row would come
  // from a refused save.
  EXPECT_EQ(sql("SELECT count(*) FROM kits"), "1");
  EXPECT_EQ(sql("SELECT count(*) FROM kit_items"), "0");
}

TEST_F(KitFormTest, BarcodesAreExactCaseAndAnEmptyOneIsNull) {
  insert_kit("Evening", "'ABC'");
  start();
  // "abc" is accepted beside the stored "ABC", unlike names, which are compared without regard to
  // case.
  fill_kit("Lower", "abc", crate);
  kit->save_kit();
  EXPECT_TRUE(boxes.empty());
  // The form remembers the kit it has just saved, so another save without clearing would update
  // that kit instead of adding one.
  kit->clear_kit_form();
  fill_kit("First blank", "   ", crate);
  kit->save_kit();
  kit->clear_kit_form();
  fill_kit("Second blank", "", crate);
  // Two kits without a barcode can stand side by side because blank text is stored as NULL and
  // does not count as a duplicate.
  kit->save_kit();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(sql("SELECT group_concat(name || '=' || ifnull(barcode, 'NULL'), ';') FROM (SELECT * FROM kits ORDER BY id)"),
            "Evening=ABC;Lower=abc;First blank=NULL;Second blank=NULL");
}

TEST_F(KitFormTest, SavingTheSameKitAgainUnderItsOwnNameUpdatesIt) {
  start();
  fill_kit("Run", "R1", crate);
  kit->save_kit();
  const auto id = kit->current_kit_id();
  // The kit's own name and barcode are already in the table at the second save, so the duplicate
  // checks must leave out the kit being saved.
  kit->append_kit_item(box, "Box label", "5");
  kit->save_kit();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(kit->current_kit_id(), id);
  EXPECT_EQ(sql("SELECT count(*) FROM kits"), "1");
  EXPECT_EQ(sql("SELECT count(*) FROM kit_items"), "2");
}

// A form loaded before another PC (the sqlite3 CLI) changed the kit: Save writes only what this form
// changed, fields and items alike; what it left alone keeps the other PC's value.
TEST_F(KitFormTest, AStaleFormSavesOnlyItsOwnChanges) {
  const auto third = insert_sticker("Third");
  struct Case {
    const char* what;
    // The names in braces are filled in for each case, because the kit is inserted anew and its id
    // is known only then.
    QString other_pc;                      // run after the form loaded the kit; {names} are ids
    std::function<void()> form;            // this form's own change
    const char* fields;                    // name|notes after the save
    const char* items;                     // sticker name x quantity, in stored order
  };
  const std::vector<Case> cases = {
      {"untouched form keeps the other PC's quantity", "UPDATE kit_items SET quantity = 2 WHERE sticker_id = {crate}",
       [] {}, "Run|", "Crate x2, Box label x1"},
      {"the other PC's new item stays when this form removes another",
       "INSERT INTO kit_items (kit_id, sticker_id, quantity) VALUES ({kit}, {third}, 4)",
       [this] {
         // The list starts as Crate x3, Box label x1, so row 1 is the box. The other PC's Third x4
         // was not in the list when the form loaded and must not be taken for a removal.
         kit->kit_items_list->setCurrentRow(1);
         kit->remove_kit_item();
       },
       "Run|", "Crate x3, Third x4"},
      {"an item the other PC removed stays removed; this form's new name is kept",
       "DELETE FROM kit_items WHERE sticker_id = {crate}", [this] { kit->name_entry()->setText("Run two"); },
       "Run two|", "Box label x1"},
      {"both change the same item: this save wins", "UPDATE kit_items SET quantity = 2 WHERE sticker_id = {crate}",
       [this] {
         // Removing and adding again moves the crate to the end of the form's list, yet the stored
         // order is expected to keep it before the box.
         kit->kit_items_list->setCurrentRow(0);
         kit->remove_kit_item();
         kit->append_kit_item(crate, "Crate", "7");
       },
       "Run|", "Crate x7, Box label x1"},
      {"other fields: the other PC's name and this form's notes",
       "UPDATE kits SET name = 'Renamed' WHERE id = {kit}", [this] { kit->kit_notes->setPlainText("shelf 2"); },
       "Renamed|shelf 2", "Crate x3, Box label x1"},
      {"this form adds an item while the other PC changes a quantity",
       "UPDATE kit_items SET quantity = 9 WHERE sticker_id = {box}", [this, third] { kit->append_kit_item(third, "Third", "5"); },
       "Run|", "Crate x3, Box label x9, Third x5"},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Items and kits are both emptied, so that the name Run and the barcode R1 are free again for
    // the next case.
    sql("DELETE FROM kit_items; DELETE FROM kits;");
    const auto id = insert_kit("Run", "'R1'");
    add_item(id, crate, 3);
    add_item(id, box, 1);
    // The tree was built before this kit was inserted, so it has to be loaded again before the kit
    // can be selected.
    kit->load_kits();
    select_kit(kit_key(id));
    settle();
    ASSERT_EQ(kit->current_kit_id(), id);
    // replace() changes the string in place and the case is const, so the work is done on a copy.
    QString other_pc = c.other_pc;
    other_pc.replace("{crate}", QString::number(crate)).replace("{kit}", QString::number(id));
    // This runs after the form has loaded the kit and before its own change, so at the save the
    // form's picture of the kit is older than the table.
    sql(other_pc.replace("{third}", QString::number(third)).replace("{box}", QString::number(box)));
    c.form();
    kit->save_kit();
    EXPECT_TRUE(boxes.empty());
    // In SQL, joining text with NULL gives NULL, so notes that were not filled in are turned into
    // empty text first.
    EXPECT_EQ(sql(QStringLiteral("SELECT name || '|' || ifnull(notes, '') FROM kits WHERE id = %1").arg(id)), c.fields);
    EXPECT_EQ(sql(QStringLiteral("SELECT group_concat(s.name || ' x' || ki.quantity, ', ') FROM "
                                 "(SELECT * FROM kit_items WHERE kit_id = %1 ORDER BY id) ki JOIN stickers s ON s.id = ki.sticker_id")
                      .arg(id)),
              c.items);
  }
}

TEST_F(KitFormTest, SaveAsMakesANewKitAndStaysNewWhenRefused) {
  start();
  fill_kit("Run", "R1", crate);
  kit->save_kit();
  const auto first = *kit->current_kit_id();
  // Name and barcode both clash with the first kit here, and only the name is reported: it is
  // checked before the barcode.
  kit->save_kit_as();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Duplicate Name");
  // The form has let go of the first kit although nothing was stored, so a plain save after a
  // refusal cannot overwrite that kit.
  EXPECT_FALSE(kit->current_kit_id().has_value());
  boxes.clear();
  kit->name_entry()->setText("Run two");
  kit->save_kit_as();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Duplicate Barcode");
  EXPECT_FALSE(kit->current_kit_id().has_value());
  boxes.clear();
  kit->barcode_entry()->clear();
  kit->save_kit_as();
  EXPECT_TRUE(boxes.empty());
  ASSERT_TRUE(kit->current_kit_id().has_value());
  EXPECT_NE(*kit->current_kit_id(), first);
  // The first kit is still there with its own crate, and the copy has brought a second one: two
  // kits, two items.
  EXPECT_EQ(sql("SELECT count(*) FROM kits"), "2");
  EXPECT_EQ(sql("SELECT count(*) FROM kit_items"), "2");
}

TEST_F(KitFormTest, DeleteRemovesTheSelectedKitAndItsItemsThenClears) {
  const auto k = insert_kit("Gone soon", "'G1'");
  add_item(k, crate, 2);
  const auto other = insert_kit("Stays", "NULL");
  // Both kits hold the same sticker, so this row shows that items are deleted by kit and not by
  // sticker.
  add_item(other, crate, 1);
  start();
  kit->delete_kit();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "None Selected");
  EXPECT_EQ(boxes[0].text, "Please select a kit to delete.");
  boxes.clear();
  select_kit(kit_key(k));
  EXPECT_EQ(kit->name_entry()->text(), "Gone soon");
  // The question is asked only while this preference is on, so the test sets it rather than rely
  // on a default.
  app->preferences().popup_confirm_delete->set(true);
  answer_yes = false;
  kit->delete_kit();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Delete kit 'Gone soon'?");
  // Answering no leaves both kits in place.
  EXPECT_EQ(sql("SELECT count(*) FROM kits"), "2");
  answer_yes = true;
  kit->delete_kit();
  EXPECT_EQ(sql("SELECT group_concat(name) FROM kits"), "Stays");
  EXPECT_EQ(sql("SELECT group_concat(kit_id) FROM kit_items"), QString::number(other));
  EXPECT_FALSE(kit->current_kit_id().has_value());
  EXPECT_TRUE(kit->name_entry()->text().isEmpty());
  EXPECT_EQ(kit->kit_items_list->count(), 0);
}

TEST_F(KitFormTest, SelectingAKitLoadsItAndItsItemsReadWithTheLetterX) {
  const auto k = insert_kit("Loaded", "NULL");
  // The stored values are awkward on purpose: a bonus quantity of 0 is shown as 1, and the presets
  // " 3, x,7 " are read as 3 and 7, with the x dropped.
  sql(QStringLiteral("UPDATE kits SET brands = 'Acme', tags = 'sale', notes = 'n1', bonus_qty = 0, bonus_on = 1, "
                     "qty_presets = ' 3, x,7 ' WHERE id = %1").arg(k));
  add_item(k, box, 4);
  add_item(k, crate, 1);
  add_item(k, 9999, 1);  // a sticker that is gone
  start();
  select_kit(kit_key(k));
  EXPECT_EQ(kit->current_kit_id(), k);
  EXPECT_EQ(kit->barcode_entry()->text(), "");
  EXPECT_EQ(kit->brand_var()->get(), "Acme");
  EXPECT_EQ(kit->kit_notes->toPlainText(), "n1");
  EXPECT_EQ(kit->bonus_qty_var()->get(), 1);
  EXPECT_TRUE(kit->bonus_on_var()->get());
  EXPECT_EQ(kit->_kit_presets, std::optional<std::vector<int>>(std::vector<int>{3, 7}));
  // Two rows for three stored items: the one whose sticker is gone is not shown.
  EXPECT_EQ(item_texts(), QStringList({"  Box label  x4", "  Crate  x1"}));
  // An item added now shows the multiplication sign; after a save and a reload it reads x again.
  kit->append_kit_item(crate, "Crate", "2");
  EXPECT_EQ(item_texts().last(), "  Crate  ×2");
  kit->save_kit();
  EXPECT_TRUE(boxes.empty());
  // The two items shown at load and the new one make three. The row of sticker 9999 was not in the
  // form's list and does not outlive the save.
  EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM kit_items WHERE kit_id = %1").arg(k)), "3");
  select_kit(kit_key(k));
  EXPECT_EQ(item_texts(), QStringList({"  Box label  x4", "  Crate  x1", "  Crate  x2"}));
  EXPECT_FALSE(kit->loading());
}

// Selecting a locked kit is a print order: it goes out silently with the source "kit", and the
// form keeps the kit it held before.
TEST_F(KitFormTest, ALockedKitPrintsInsteadOfLoading) {
  const auto plain = insert_kit("Plain", "NULL");
  add_item(plain, crate, 1);
  const auto locked = insert_kit("Locked", "'L1'", 1);
  add_item(locked, crate, 1);
  start();
  select_kit(kit_key(plain));
  select_kit(kit_key(locked));
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0].id, locked);
  EXPECT_TRUE(prints[0].silent);
  EXPECT_EQ(prints[0].source, "kit");
  EXPECT_EQ(kit->current_kit_id(), plain);
  EXPECT_EQ(kit->name_entry()->text(), "Plain");
  // The global lock makes every kit print.
  app->preferences().global_lock->set(true);
  // This kit carries no lock of its own and is already in the form; the global lock alone turns
  // the click into a second print.
  select_kit(kit_key(plain));
  ASSERT_EQ(prints.size(), 2u);
  EXPECT_EQ(prints[1].id, plain);
}

TEST_F(KitFormTest, WithoutThePrintingAreaTheUserIsToldPlainly) {
  start();
  // With no print roads set, the form answers with a message instead of trying to print.
  kit->set_print_roads(nullptr);
  kit->print_kit();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Kit printing is not available yet.");
}

TEST_F(KitFormTest, CopyPasteAcrossKitsRefusesASecondCopy) {
  const auto a = insert_kit("A", "NULL");
  add_item(a, box, 3);
  const auto b = insert_kit("B", "NULL");
  add_item(b, crate, 1);
  start();
  // Both buttons are pressed with nothing to work on: paste before any copy, and copy with no row
  // selected. Each gives its own message.
  kit->paste_kit_item();
  kit->copy_kit_item();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, "Paste Sticker");
  EXPECT_EQ(boxes[0].text, "Nothing copied yet. Select a sticker and click Copy first.");
  EXPECT_EQ(boxes[1].title, "Copy Sticker");
  boxes.clear();
  select_kit(kit_key(a));
  select_item(0);
  kit->copy_kit_item();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Copied: Box label  x3\n\nSwitch to another kit and click Paste to add it there.");
  // The copied item belongs to the tab and not to the loaded kit, so it survives clearing the form
  // and loading another kit.
  kit->clear_kit_form();
  select_kit(kit_key(b));
  boxes.clear();
  kit->paste_kit_item();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(item_texts(), QStringList({"  Crate  x1", "  Box label  ×3"}));
  // Paste refuses a sticker the kit already holds, whatever its quantity. The Add Sticker dialog,
  // by contrast, lets the same sticker in twice.
  kit->paste_kit_item();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "warning");
  EXPECT_EQ(boxes[0].title, "Already in Kit");
  EXPECT_EQ(boxes[0].text, "\"Box label\" is already in this kit.");
  // Remove takes the selected row and its pair.
  select_item(0);
  kit->remove_kit_item();
  EXPECT_EQ(item_texts(), QStringList({"  Box label  ×3"}));
  // The shown rows and the id and quantity pairs are two lists that must stay in step; removing
  // row 0 from just one would leave the box row pointing at the crate.
  ASSERT_EQ(kit->kit_items().size(), 1u);
  EXPECT_EQ(kit->kit_items()[0], KitItem(box, 3));
}

TEST_F(KitFormTest, ThePreviewComposesTheSelectedItemOrSaysTheImageIsMissing) {
  const auto gone = insert_sticker("No file");
  sql(QStringLiteral("UPDATE stickers SET image_path = '/nonexistent/x.png' WHERE id = %1").arg(gone));
  const auto k = insert_kit("P", "NULL");
  add_item(k, crate, 1);
  add_item(k, gone, 1);
  start();
  tab->load_stickers();
  select_kit(kit_key(k));
  select_item(0);
  EXPECT_EQ(kit->preview_state(), "image");
  ASSERT_FALSE(kit->kit_preview_lbl->pixmap().isNull());
  // The preference holds the name of a size, and preview_sizes() turns it into pixels.
  const int px = app->preferences().preview_sizes().at(app->preferences().kit_preview_size->get());
  // The picture keeps within a square of px pixels, so its longer side is the one to check.
  EXPECT_LE(std::max(kit->kit_preview_lbl->pixmap().width(), kit->kit_preview_lbl->pixmap().height()), px);
  select_item(1);
  EXPECT_EQ(kit->preview_state(), "missing");
  EXPECT_EQ(kit->kit_preview_lbl->pixmap().width(), px);
  kit->kit_items_list->clearSelection();
  EXPECT_EQ(kit->kit_preview_lbl->text(), "No image");
  // A size button with nothing selected shows an empty square of that size.
  kit->_set_kit_preview_size("large");
  EXPECT_EQ(kit->preview_state(), "blank");
  EXPECT_EQ(kit->kit_preview_lbl->pixmap().width(), app->preferences().preview_sizes().at("large"));
  // The size is stored even when no item is selected.
  EXPECT_EQ(load_setting("kit_preview_size").value_or(""), "large");
}

TEST_F(KitFormTest, TheTreeShowsKitsInFoldersWithTheirTexts) {
  sql("INSERT INTO folders (id, name, parent_id, type, sort_order, local_only) VALUES "
      "(1, 'Line A', NULL, 'kit', 0, 0), (2, 'Nested', 1, 'kit', 0, 0), (3, 'Stickers', NULL, 'sticker', 0, 0)");
  const auto top = insert_kit("Top", "NULL");
  // The third argument locks the kit and the fourth is its folder: Deep is locked in folder 2,
  // which lies inside folder 1.
  const auto deep = insert_kit("Deep", "'D1'", 1, "2");
  const auto in_a = insert_kit("In A", "'A1'", 0, "1");
  start();
  kit->_expand_all_tree();
  // Folders come before kits at each level, so f_2 stands above In A, and Top is last although it
  // was inserted first. Folder 3 is of type sticker and does not appear.
  EXPECT_EQ(kit_keys(), QStringList({"f_1", "  f_2", QStringLiteral("    k_%1").arg(deep), QStringLiteral("  k_%1").arg(in_a),
                                     QStringLiteral("k_%1").arg(top)}));
  const QModelIndex d = kit->model()->index_for_key(kit_key(deep));
  EXPECT_EQ(d.data().toString(), "  📦  Deep   |   D1  🔒");
  EXPECT_EQ(d.data(LibraryTreeModel::ValueRole).toString(), "Deep  —  Barcode: D1");
  // A kit without a barcode keeps the separator, with nothing after it.
  EXPECT_EQ(kit->model()->index_for_key(kit_key(top)).data().toString(), "  📦  Top   |   ");
  EXPECT_EQ(kit->model()->index_for_key("f_1").data().toString(), "  📁  Line A");
  // Typing in the name box filters the tree and opens only the folders of the matches.
  kit->_collapse_all_tree();
  QTest::keyClicks(kit->name_entry(), "dee");
  EXPECT_EQ(kit->kit_search_var->get(), "dee");
  // "dee" finds Deep whatever the letter case. Both folders above the match are listed, while In A
  // and Top drop out.
  EXPECT_EQ(kit_keys(), QStringList({"f_1", "  f_2", QStringLiteral("    k_%1").arg(deep)}));
  EXPECT_TRUE(kit->tree()->isExpanded(kit->model()->index_for_key("f_2")));
}

// The values a pill frame or an editor's available row shows now, in order.
QStringList shown_values(QWidget* frame) {
  QStringList out;
  // isHidden() asks whether the widget itself was hidden, so a pill still counts while its tab is
  // not in front; isVisible() would say no there.
  for (QWidget* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!w->isHidden() && w->property("chip_value").isValid()) out << w->property("chip_value").toString();
  return out;
}

// Kits carry "a" twice and "c" once, stickers "c" three times: counted over every sticker and kit (one
// catalog, as the editors count), "c" comes first under "usage" and under "creation"; the kits alone would
// put "a" first. A change of the order redraws the kit form's editors and the kit pill rows at once.
TEST_F(KitTabTest, TagSortOrderRedrawsTheKitEditorsAndPillRowsOverEveryStickerAndKit) {
  // Three stickers with c and the kit with c make 4 uses, against 2 for a.
  for (int i = 0; i < 3; ++i) insert_sticker(QStringLiteral("s%1").arg(i), "tags, brands", "'c', 'c'");
  for (const char* v : {"a", "a", "c"})
    sql(QStringLiteral("INSERT INTO kits (name, tags, brands) VALUES ('k%1', '%1', '%1')").arg(QLatin1String(v)));
  build_both();
  const auto kit_rows = [this] {
    return QList<QStringList>{shown_values(kit->brand_editor()->available_frame()),
                              shown_values(kit->tag_editor()->available_frame()),
                              shown_values(kit->_kit_brand_btn_frame), shown_values(kit->_kit_tag_btn_frame)};
  };
  const QStringList ac{"a", "c"}, ca{"c", "a"};
  EXPECT_EQ(kit_rows(), QList<QStringList>({ac, ac, ac, ac})) << "alpha";
  for (const char* order : {"usage", "creation", "alpha_rev"}) {
    app->preferences().tag_sort->set(QString::fromLatin1(order));
    // The preference only holds the order; this handler does the redrawing that the next check
    // looks at.
    app->_on_tag_sort_change();
    EXPECT_EQ(kit_rows(), QList<QStringList>({ca, ca, ca, ca})) << order;
  }
  app->preferences().tag_sort->set("length");
  app->_on_tag_sort_change();
  // Both values have one letter, so length cannot decide and the name does.
  EXPECT_EQ(kit_rows(), QList<QStringList>({ac, ac, ac, ac})) << "length, then by name";
}

// How far the text of a label stands out from its background: the largest difference in grey level between
// the most common colour of its picture and any other pixel.
int text_contrast(QWidget* label) {
  const QImage shot = label->grab().toImage();
  QHash<QRgb, int> counts;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y)];
  QRgb bg = 0;
  // bg starts as 0, fully transparent black. If no pixel has that value its count reads as 0, so
  // the first entry takes its place.
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (it.value() > counts.value(bg)) bg = it.key();
  int best = 0;
  // Black text on white gives 255. Smoothed edge pixels lie between the two greys, so they cannot
  // raise or lower the largest difference.
  for (auto it = counts.begin(); it != counts.end(); ++it) best = std::max(best, std::abs(qGray(it.key()) - qGray(bg)));
  return best;
}

// The four filter pill rows take the panel colour of the mode (the kit rows once stayed light grey in dark
// mode), and the form's section titles and "Available ..." captions stay readable in both modes.
TEST_F(KitTabTest, FilterPillFramesTakeThePanelColourInLightAndDark) {
  insert_sticker("Crate", "tags, brands", "'red', 'Acme'");
  sql("INSERT INTO kits (name, tags, brands) VALUES ('Box', 'blue', 'Bolt')");
  build_both();
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
  QTest::qWait(100);
  for (const bool dark : {false, true}) {
    // Switches only when the mode differs, so the round named light runs in light mode whatever
    // mode the program came up in.
    if (dark != TM().is_dark()) app->_toggle_theme();
    QTest::qWait(100);
    const QColor panel(TM().bg_panel());
    for (QWidget* frame : {kit->_kit_brand_btn_frame.data(), kit->_kit_tag_btn_frame.data(),
                           tab->_sticker_brand_btn_frame.data(), tab->_sticker_tag_btn_frame.data()}) {
      ASSERT_TRUE(frame);
      frame->window()->activateWindow();
      const QImage shot = frame->grab().toImage();
      ASSERT_FALSE(shot.isNull());
      // The right end of the row holds no pill.
      const QColor right = shot.pixelColor(shot.width() - 3, shot.height() / 2);
      // name() gives red, green and blue without alpha, so only the visible colour is compared.
      EXPECT_EQ(right.name(), panel.name()) << frame->objectName().toStdString() << (dark ? " dark" : " light");
    }
    QList<QLabel*> captions;
    for (QWidget* page : {app->page(StickerApp::Page::Stickers), app->page(StickerApp::Page::Kits)}) {
      captions << page->findChildren<QLabel*>(QStringLiteral("tv_section_title"));
      for (QLabel* l : page->findChildren<QLabel*>())
        if (l->text().startsWith(QStringLiteral("Available "))) captions << l;
    }
    // A fixed count keeps the loop below from passing on an empty list, for example after the
    // object name of the titles changes.
    ASSERT_EQ(captions.size(), 10);  // three section titles and two captions in each form
    for (QLabel* caption : captions)
      EXPECT_GE(text_contrast(caption), 100) << caption->text().toStdString() << (dark ? " dark" : " light");
  }
}

TEST_F(KitFormTest, AStoredSashBelow120IsReplacedByTheDefault) {
  save_setting("kit_sash", "80");
  start();
  // A stored 0 stands for "no position kept". The 80 is dropped while the tab is built, before it
  // is ever shown.
  EXPECT_EQ(load_setting("kit_sash").value_or(""), "0");
  // The small offscreen screen cannot hold both panes at their natural widths: let them shrink.
  kit->paned()->widget(0)->setMinimumWidth(1);
  kit->paned()->widget(1)->setMinimumWidth(1);
  // The tab is hidden behind the sticker tab until it is first shown; the sash waits for that.
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
  QTest::qWait(100);
  const int w = kit->paned()->width();
  // With no stored position the left pane takes a third of the width, but not less than the set
  // minimum.
  EXPECT_EQ(kit->paned()->sizes().value(0), std::max(w / 3, KitManagerTab::SASH_DEFAULT_MIN_PX));
  kit->paned()->setSizes({100, w - 100});
  kit->_save_kit_sash();
  // A left pane of 100 is too narrow to be kept, so the stored 0 stays; the 400 further down is
  // stored as it is.
  EXPECT_EQ(load_setting("kit_sash").value_or(""), "0");
  kit->paned()->setSizes({400, w - 400});
  kit->_save_kit_sash();
  EXPECT_EQ(load_setting("kit_sash").value_or(""), "400");
}

TEST_F(KitFormTest, BuildingTheTabWithNoSashToRestoreCommitsNothingUnlessItForgetsOne) {
  // A write while the window is built would make every start-up's read-ahead look stale.
  struct Case {
    const char* stored;  // nullptr: not stored
    bool writes;
  } cases[] = {{nullptr, false}, {"0", false}, {"80", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "not stored");
    // The row left by the round before would decide this one, so it goes first; the first case
    // needs the key to be absent.
    sql("DELETE FROM settings WHERE key = 'kit_sash'");
    if (c.stored) save_setting("kit_sash", c.stored);
    // A start-up can only be tested on a fresh window and program object, so each round makes its
    // own.
    window = std::make_unique<QMainWindow>();
    app.reset(parts.make(window.get(), {1, 2, 4}));
    // A connection held across the build sees a commit by any other connection as a new data version.
    Connection watch = get_conn();
    // Read after the program object is made and before the tab is built, so only a commit by the
    // tab's own build can change it.
    const std::int64_t before = watch.query_int("PRAGMA data_version").value();
    kit = new KitManagerTab(*app, app->preferences(), port, recording_dialogs(), &roads);
    kit->build_kit_tab();
    // Lets work that was put off to the event loop run, so that a late write is caught as well.
    QTest::qWait(50);
    EXPECT_EQ(watch.query_int("PRAGMA data_version").value() != before, c.writes);
    // max() returns one row even when the key is missing, so an absent setting reads as "-" and
    // can be told from an empty one.
    EXPECT_EQ(sql("SELECT ifnull(max(value), '-') FROM settings WHERE key = 'kit_sash'"),
              c.stored ? (c.writes ? "0" : c.stored) : "-");
    app.reset();
    // The tab belongs to the round that has ended, and the next round makes another.
    kit = nullptr;
  }
}

TEST_F(KitFormTest, TheCollapsedMasterShowsOnlyWhatTheLoadedKitHolds) {
  save_setting("kit_master_collapsed", "1");
  const auto k = insert_kit("Branded", "NULL");
  // This kit has a brand but no tags and no notes, so the brand editor alone has something to
  // show.
  sql(QStringLiteral("UPDATE kits SET brands = 'Acme' WHERE id = %1").arg(k));
  add_item(k, crate, 1);
  start();
  // isVisible() is true only when the parents are visible too, so the kits page must be in front
  // for the checks below.
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
  EXPECT_EQ(kit->master_button()->text(), "⊞ Brands / Tags / Notes");
  select_kit(kit_key(k));
  EXPECT_TRUE(kit->brand_editor()->minimal());
  EXPECT_TRUE(kit->brand_editor()->isVisible());
  EXPECT_FALSE(kit->tag_editor()->isVisible());
  EXPECT_FALSE(kit->kit_notes->isVisible());
  // Collapsing the master also marks the tags section as collapsed; opening it sets both settings
  // back to "0".
  EXPECT_EQ(load_setting("kit_tags_collapsed").value_or(""), "1");
  kit->_toggle_kit_master();
  EXPECT_EQ(load_setting("kit_master_collapsed").value_or(""), "0");
  EXPECT_FALSE(kit->brand_editor()->minimal());
  EXPECT_TRUE(kit->tag_editor()->isVisible());
  EXPECT_TRUE(kit->kit_notes->isVisible());
  EXPECT_EQ(load_setting("kit_tags_collapsed").value_or(""), "0");
}

TEST_F(KitFormTest, AutosaveOfAStoredKitWithoutItemsWarnsAndKeepsTheStoredItems) {
  const auto k = insert_kit("Auto", "'AU'");
  add_item(k, crate, 2);
  start();
  app->notebook()->setCurrentWidget(app->page(StickerApp::Page::Kits));
  app->preferences().autosave->set(true);
  select_kit(kit_key(k));
  // Longer than the 800 ms autosave delay, so a save started by loading the kit would have shown
  // itself by now.
  QTest::qWait(900);
  EXPECT_TRUE(boxes.empty()) << "loading scheduled a save";
  select_item(0);
  kit->remove_kit_item();
  QTest::qWait(1000);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Missing Info");
  // The autosave did fire, but a kit with no items is refused, so the stored crate survives the
  // removal in the form.
  EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM kit_items WHERE kit_id = %1").arg(k)), "1");
  // A typed edit is stored 800 ms later.
  boxes.clear();
  // The form needs an item again, or the next autosave would be refused like the last one.
  kit->append_kit_item(box, "Box label", "3");
  kit->barcode_entry()->setFocus();
  // Real key presses go in at the cursor, after the loaded AU, and start the autosave delay.
  QTest::keyClicks(kit->barcode_entry(), "X");
  QTest::qWait(1000);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(sql(QStringLiteral("SELECT barcode FROM kits WHERE id = %1").arg(k)), "AUX");
}

// The dialog driven through the window's modal hook.
class AddStickerDialogTest : public KitFormTest {
 protected:
  // Only installs the steps; they run later, when add_kit_item() opens the dialog. The runner
  // shows the dialog without blocking, performs the steps and hands back the result. It keeps its
  // own copy of the steps because drive() has returned by then, and its cast holds only while the
  // add-sticker dialog is the one being opened.
  void drive(std::function<void(AddStickerToKitDialog&)> steps) {
    app->set_modal_runner([steps](QDialog& d) {
      auto& dialog = static_cast<AddStickerToKitDialog&>(d);
      d.show();
      QTest::qWait(200);
      steps(dialog);
      return d.result();
    });
  }
};

TEST_F(AddStickerDialogTest, AddsTheChosenStickerWithTheTypedQuantity) {
  start();
  drive([](AddStickerToKitDialog& d) {
    QTest::keyClicks(d.search_box(), "box");
    // A failed ASSERT leaves just this lambda; the checks after add_kit_item() still run.
    ASSERT_EQ(d.visible().size(), 1u);
    d.quantity_box()->setText("12");
    // Return in the quantity box confirms the dialog. No row was clicked: the one match is already
    // the chosen sticker.
    QTest::keyClick(d.quantity_box(), Qt::Key_Return);
  });
  kit->add_kit_item();
  EXPECT_EQ(item_texts(), QStringList({"  Box label  ×12"}));
  ASSERT_EQ(kit->kit_items().size(), 1u);
  EXPECT_EQ(kit->kit_items()[0], KitItem(box, 12));
  // Size and sash position are stored by the time the dialog has closed, though neither was stored
  // before.
  EXPECT_TRUE(load_setting("add_kit_dialog_geo").has_value());
  EXPECT_TRUE(load_setting("add_kit_sash_pos").has_value());
}

TEST_F(AddStickerDialogTest, RefusesBadQuantitiesAndKeepsTheDialogOpen) {
  start();
  std::vector<bool> still_open;
  drive([&](AddStickerToKitDialog& d) {
    for (const char* q : {"0", "-3", "2.5", ""}) {
      d.confirm_with(QString::fromLatin1(q));
      // Noted after each attempt, since a bad quantity must leave the dialog on the screen for
      // another try.
      still_open.push_back(d.isVisible());
    }
    d.sticker_list()->clearSelection();
    // The quantity is good this time, so the missing selection is what gets refused: the fifth
    // box.
    d.confirm_with("2");
    d.reject();
  });
  kit->add_kit_item();
  ASSERT_EQ(boxes.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(boxes[std::size_t(i)].title, "Invalid Quantity");
  EXPECT_EQ(boxes[4].title, "No Selection");
  EXPECT_EQ(still_open, std::vector<bool>(4, true));
  EXPECT_TRUE(kit->kit_items().empty());
}

TEST_F(AddStickerDialogTest, APresetWithTheBonusOnAddsValuePlusBonusAndTheSameStickerTwice) {
  start();
  app->preferences().show_bonus_btn->set(true);
  for (int round = 0; round < 2; ++round) {
    drive([](AddStickerToKitDialog& d) {
      // Preset 4 plus bonus 2 gives 6. Each round switches the bonus once and both give 6, so a
      // new dialog starts with the bonus off.
      d.set_bonus_amount(2);
      d.toggle_bonus();
      QTest::qWait(20);
      d.press_preset(4);
    });
    kit->add_kit_item();
  }
  EXPECT_EQ(item_texts(), QStringList({"  Crate  ×6", "  Crate  ×6"}));
}

TEST_F(AddStickerDialogTest, BrandChipsAndDesignBarcodeTextFilterTheList) {
  // The crate's design holds two barcodes. Its Code 128 text can be searched; its UPC-A digits
  // cannot.
  sql(QStringLiteral("UPDATE stickers SET label_builder_data = '{\"elements\":[{\"type\":\"barcode128\",\"content\":\"SHIP-77\"},"
                     "{\"type\":\"upca\",\"content\":\"012345678905\"}]}' WHERE id = %1").arg(crate));
  start();
  // A sticker saved after the kits were loaded is listed too.
  insert_sticker("Late one");
  drive([](AddStickerToKitDialog& d) {
    // Crate, Box label and the sticker inserted after the build.
    EXPECT_EQ(d.visible().size(), 3u);
    d.search_box()->setText("0123456");
    EXPECT_TRUE(d.visible().empty()) << "UPC-A content is not searched";
    d.search_box()->clear();
    d.toggle_brand("Acme");
    ASSERT_EQ(d.visible().size(), 1u);
    EXPECT_EQ(d.visible()[0].name, "Box label");
    // The second toggle takes the brand filter off again; with it on, the crate has no brand and
    // could not be found.
    d.toggle_brand("Acme");
    QTest::keyClicks(d.search_box(), "SHIP-7");
    ASSERT_EQ(d.visible().size(), 1u);
    EXPECT_EQ(d.visible()[0].name, "Crate");
    d.reject();
  });
  kit->add_kit_item();
  EXPECT_TRUE(kit->kit_items().empty());
}

TEST_F(AddStickerDialogTest, WithoutStickersNoDialogOpens) {
  sql("DELETE FROM stickers");
  start();
  bool opened = false;
  // Notes any dialog that opens, so a wrongly opened one fails the check below instead of waiting
  // for input.
  app->set_modal_runner([&](QDialog&) {
    opened = true;
    return 0;
  });
  kit->add_kit_item();
  EXPECT_FALSE(opened);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No stickers found. Please add stickers in the Sticker Manager first.");
}

TEST_F(AddStickerDialogTest, TheSashIsRestoredWithinItsBounds) {
  save_setting("add_kit_dialog_geo", "520x600+40+30");
  // Far beyond the height of 600, so the restored position has to be cut back to leave room for
  // the lower part.
  save_setting("add_kit_sash_pos", "5000");
  start();
  int upper = 0, total = 0;
  QSize size;
  drive([&](AddStickerToKitDialog& d) {
    d.restore_sash();
    // Sizes are copied out while the dialog is open; the checks come after add_kit_item() has
    // returned.
    upper = d.split()->sizes().value(0);
    total = d.split()->height();
    size = d.size();
    d.reject();
  });
  kit->add_kit_item();
  EXPECT_EQ(size, QSize(520, 600));
  EXPECT_EQ(upper, std::max(AddStickerToKitDialog::UPPER_MIN_PX, total - AddStickerToKitDialog::LOWER_MIN_PX - 12));
  // Without an offset the position falls back to 0,0, and text that is not a geometry gives an
  // empty rectangle.
  EXPECT_EQ(parse_geometry_text("540x640"), QRect(0, 0, 540, 640));
  EXPECT_TRUE(parse_geometry_text("junk").isEmpty());
}


// Wired as in the program, the drop-down is the sticker list as last loaded, and the dialog still reads
// the table when it opens: a sticker another PC saved since is choosable at once.
TEST_F(AddStickerDialogTest, TheSharedDropDownFollowsTheListAndTheDialogReadsAfresh) {
  // start() builds without this wiring, so the tabs are built here and autosave is switched off by
  // hand.
  build_both(true);
  app->preferences().autosave->set(false);
  auto ids = [&] {
    std::vector<std::int64_t> out;
    for (const auto& s : kit->_all_stickers_for_kit()) out.push_back(s.id);
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{crate, box}));
  const std::int64_t later = insert_sticker("Later pallet");
  tab->load_stickers();
  // The new sticker reaches the drop-down in two steps: the sticker tab loads its list, then the
  // kit tab takes it over.
  kit->refresh_kit_sticker_dropdown();
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{crate, box, later}));
  // Nothing is loaded after this insert, so the drop-down does not have the sticker and only a
  // fresh read by the dialog can list it.
  const std::int64_t other_pc = insert_sticker("Other PC pallet");
  std::vector<std::int64_t> listed;
  drive([&](AddStickerToKitDialog& d) {
    for (const auto& s : d.visible()) listed.push_back(s.id);
    d.reject();
  });
  kit->add_kit_item();
  EXPECT_EQ(listed, (std::vector<std::int64_t>{crate, box, later, other_pc}));
}

// When the dialog cannot read the sticker table afresh, it offers the sticker list as last loaded, never
// "No Stickers" for a library that has them.
TEST_F(AddStickerDialogTest, ATableThatCannotBeReadOffersTheSharedListAsLastLoaded) {
  build_both(true);
  app->preferences().autosave->set(false);
  const std::int64_t later = insert_sticker("Later pallet");
  tab->load_stickers();
  kit->refresh_kit_sticker_dropdown();  // as the program's sticker loads do
  // The read now fails (a column it asks for is gone); the settings the dialog reads are still there.
  sql("ALTER TABLE stickers DROP COLUMN notes");
  // The build above did not go through start(), so earlier messages are cleared before the empty
  // check.
  boxes.clear();
  std::vector<std::int64_t> listed;
  drive([&](AddStickerToKitDialog& d) {
    for (const auto& s : d.visible()) listed.push_back(s.id);
    d.reject();
  });
  kit->add_kit_item();
  EXPECT_TRUE(boxes.empty()) << boxes.front().title.toStdString();
  // Later pallet is in the result because the shared list was refreshed before the table was
  // changed.
  EXPECT_EQ(listed, (std::vector<std::int64_t>{crate, box, later}));
}

// Both tabs' chip editors share one read of the tags and brands in use per turn of the event loop;
// a value another PC stored is offered at the next turn, and after a load of the program's own at once.
TEST_F(KitFormTest, SharedTagValuesAreReadAgainAtTheNextTurnAndAfterALoad) {
  build_both(true);
  // These first reads fill the shared values, so the checks that follow can tell a new read from a
  // kept one.
  EXPECT_TRUE(kit->_get_all_tags().contains("sale"));
  EXPECT_TRUE(tab->_get_all_brands().contains("Acme"));
  sql("UPDATE stickers SET tags = 'fresh, sale' WHERE name = 'Crate'");
  // Ends the current turn of the event loop; until then the values read above may still be handed
  // out.
  QCoreApplication::processEvents();
  EXPECT_TRUE(tab->_get_all_tags().contains("fresh"));
  EXPECT_TRUE(kit->_get_all_tags().contains("fresh"));
  sql("INSERT INTO kits (name, brands, tags) VALUES ('K', 'Kitco', 'kit-only')");
  // No events are processed after this load, so the load itself must make both tabs read again.
  kit->load_kits();
  EXPECT_TRUE(kit->_get_all_brands().contains("Kitco"));
  EXPECT_TRUE(tab->_get_all_tags().contains("kit-only"));
  // What the two columns read together give is what each column read alone gives.
  const TagCatalogPair both = read_tag_catalogs();
  EXPECT_EQ(both.tags, read_tag_catalog(TagColumn::Tags));
  EXPECT_EQ(both.brands, read_tag_catalog(TagColumn::Brands));
}

}  // namespace
}  // namespace tavorin::test
