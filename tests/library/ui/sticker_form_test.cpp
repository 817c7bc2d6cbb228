// The sticker form's operations through the real tab, records read back with the sqlite3 CLI.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <functional>

#include "core/db.h"
#include "core/app_paths.h"
#include "library/ui/chip_editor.h"
#include "printing/ui/qty_widget.h"
#include "sticker_tab_fixture.h"

namespace tavorin::test {
namespace {

// Outer blanks are trimmed from name, tags, brand and notes, while the line break inside the notes
// stays. A bonus quantity of 150 ends up as 100, and the quantity typed as text is stored as 3.
TEST_F(StickerTabTest, SaveStoresEveryColumnOfTheFormAndTheTreeShowsIt) {
  build();
  fill_form(QStringLiteral("  Crate label  "));
  tab->_sticker_qty_var->set(QStringLiteral("3"));
  tab->tag_var()->set(QStringLiteral("sale, new "));
  tab->brand_var()->set(QStringLiteral(" Acme"));
  tab->sticker_notes->setPlainText(QStringLiteral("\n first\nsecond \n"));
  tab->bonus_qty_var()->set(150);
  tab->bonus_on_var()->set(true);
  tab->_sticker_presets = std::vector<int>{2, 5, 9};
  tab->lock_var()->set(true);
  tab->save_sticker();
  ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
  ASSERT_TRUE(tab->current_sticker_id());
  // The CLI joins the columns with "|" in SELECT order. The last two are IS NULL tests: 1|1 says
  // that a sticker saved without a folder and without label builder data has NULL there, not an
  // empty text.
  EXPECT_EQ(sql(QStringLiteral("SELECT name, image_path, printer, quantity, locked, tags, brands, notes, bonus_qty, "
                               "bonus_on, orientation, local_only, qty_presets, folder_id IS NULL, "
                               "label_builder_data IS NULL FROM stickers WHERE id = %1")
                    .arg(*tab->current_sticker_id())),
            QStringLiteral("Crate label|%1|%2|3|1|sale, new|Acme|first\nsecond|100|1|portrait|0|2,5,9|1|1").arg(image, QUEUE));
  // No edits were made in the form, so these are defaults; 1.0 and not 1 shows that the scale was
  // written as a real number.
  EXPECT_EQ(sql(QStringLiteral("SELECT json_extract(edits, '$.scale') || ',' || json_extract(edits, '$.text_align_v') FROM stickers")),
            QStringLiteral("1.0,bottom"));
  settle();
  EXPECT_TRUE(tab->model()->index_for_key(sticker_key(*tab->current_sticker_id())).isValid());
}

// A form loaded before another PC (the sqlite3 CLI) changed the sticker: Save writes only the fields this
// form changed; a field both changed takes this save's value.
TEST_F(StickerTabTest, AStaleFormSavesOnlyItsOwnChanges) {
  struct Case {
    const char* what;
    const char* other_pc;  // SET clause run after the form loaded the row
    std::function<void()> form;
    const char* after;     // quantity|notes|tags|name
  };
  // In the second case the database goes from quantity 1 to 2 after the load and the form changes
  // only the notes. Writing the whole form back would give 1|mine instead of 2|mine.
  const std::vector<Case> cases = {
      {"untouched form", "quantity = 2", [] {}, "2|n|t|Crate"},
      {"another field", "quantity = 2", [this] { tab->sticker_notes->setPlainText("mine"); }, "2|mine|t|Crate"},
      {"the same field: last save wins", "quantity = 2", [this] { tab->_sticker_qty_var->set("5"); }, "5|n|t|Crate"},
      {"other PC's tags and name, this form's quantity", "tags = 'theirs', name = 'Crate 2'",
       [this] { tab->_sticker_qty_var->set("4"); }, "4|n|theirs|Crate 2"},
  };
  build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case loads a new row before the other PC's UPDATE runs. A form loaded after the UPDATE
    // would not be stale, and the case would prove nothing.
    sql("DELETE FROM stickers");
    const auto id = insert_sticker(QStringLiteral("Crate"), "notes, tags", "'n', 't'");
    tab->load_stickers();
    select(sticker_key(id));
    settle();
    ASSERT_EQ(tab->current_sticker_id(), id);
    sql(QStringLiteral("UPDATE stickers SET %1 WHERE id = %2").arg(c.other_pc).arg(id));
    c.form();
    tab->save_sticker();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(sql(QStringLiteral("SELECT quantity || '|' || notes || '|' || tags || '|' || name FROM stickers WHERE id = %1").arg(id)),
              c.after);
  }
  // A second save after the first keeps the other PC's value too.
  sql("UPDATE stickers SET quantity = 8");
  // The form still shows quantity 4 from the last case. The first save has to make that 4 the
  // value later edits are compared with; if the loaded 1 remained the base, 4 would count as a
  // change and overwrite the 8.
  tab->save_sticker();
  EXPECT_EQ(sql("SELECT quantity FROM stickers"), "8");
}

// Each refused save must show one box and leave the row count at 1, the sticker inserted here. The
// name check ignores case, but the message repeats the name as typed.
TEST_F(StickerTabTest, SaveRefusalsWriteNothing) {
  insert_sticker(QStringLiteral("Crate"));
  build();
  struct Case {
    const char* what;
    QString name;
    bool image;
    QString printer;
    QString qty;
    QString title;
    QString text;
  };
  const QString missing = QStringLiteral("Please fill in all fields and select an image.");
  // A name of blanks counts as no name. 2.5 is a number but not whole, and the twenty digits
  // exceed the 64-bit integer range. An empty text means that only the title is compared.
  const Case cases[] = {
      {"no name", "   ", true, QUEUE, "1", "Missing Info", missing},
      {"no image", "Box", false, QUEUE, "1", "Missing Info", missing},
      {"no printer", "Box", true, "", "1", "Missing Info", missing},
      {"taken name, other case", "cRATE", true, QUEUE, "1", "Duplicate Name",
       "A sticker named \"cRATE\" already exists.\nPlease choose a unique name."},
      {"quantity not whole", "Box", true, QUEUE, "2.5", "Invalid Quantity", ""},
      {"quantity too large", "Box", true, QUEUE, "99999999999999999999", "Invalid Quantity", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The form is emptied between cases, so an image or printer of the case before cannot fill the
    // gap this case tests. Clearing the boxes afterwards makes the count below belong to the save
    // alone.
    tab->new_sticker();
    boxes.clear();
    tab->name_entry()->setText(c.name);
    if (c.image) tab->take_image(image, c.name);
    tab->printer_var->set(c.printer);
    tab->_sticker_qty_var->set(c.qty);
    tab->save_sticker();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, c.title);
    if (!c.text.isEmpty()) {
      EXPECT_EQ(boxes[0].text, c.text);
    }
    EXPECT_EQ(sql("SELECT count(*) FROM stickers"), "1");
  }
  // The two quantity refusals say different things.
  EXPECT_NE(quantity_problem_text(WholeNumber::Status::NotWhole), quantity_problem_text(WholeNumber::Status::TooLarge));
}

// Save As lets go of the current id even when it refuses the name, so the first try adds no row
// and yet leaves the form without an id. The second try inserts a row, and the form then edits
// that one.
TEST_F(StickerTabTest, SaveAsKeepsTheSourceAndEditsTheNewRow) {
  const auto source = insert_sticker(QStringLiteral("Crate"));
  build();
  select(sticker_key(source));
  ASSERT_EQ(tab->current_sticker_id(), source);
  tab->save_sticker_as();  // same name
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Duplicate Name");
  EXPECT_FALSE(tab->current_sticker_id());
  boxes.clear();
  tab->name_entry()->setText(QStringLiteral("Crate copy"));
  tab->save_sticker_as();
  EXPECT_TRUE(boxes.empty());
  ASSERT_TRUE(tab->current_sticker_id());
  EXPECT_NE(*tab->current_sticker_id(), source);
  EXPECT_EQ(sql("SELECT group_concat(name, ';') FROM (SELECT name FROM stickers ORDER BY id)"), "Crate;Crate copy");
  // Own name in other case is no duplicate of itself.
  tab->name_entry()->setText(QStringLiteral("CRATE COPY"));
  tab->save_sticker();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(sql(QStringLiteral("SELECT name FROM stickers WHERE id = %1").arg(*tab->current_sticker_id())), "CRATE COPY");
}

// The save must not bring the deleted row back by itself: it reports the loss, drops the id and
// keeps the fields. A second save then takes the path of a new sticker and inserts "Crate" again.
TEST_F(StickerTabTest, SavingARowAnotherPcDeletedTellsTheUserAndForgetsTheId) {
  const auto id = insert_sticker(QStringLiteral("Crate"));
  build();
  select(sticker_key(id));
  sql(QStringLiteral("DELETE FROM stickers WHERE id = %1").arg(id));
  tab->save_sticker();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Sticker Not Found");
  EXPECT_FALSE(tab->current_sticker_id());
  EXPECT_EQ(sql("SELECT count(*) FROM stickers"), "0");
  boxes.clear();
  tab->save_sticker();  // now a new sticker
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(sql("SELECT name FROM stickers"), "Crate");
}

TEST_F(StickerTabTest, AWriteThatFailsAfterTheConnectionOpenedShowsAMessage) {
  build();
  fill_form(QStringLiteral("Crate"));
  set_db_busy_timeout_ms(100);
  // Another program holds the write lock for as long as its standard input stays open.
  QProcess holder;
  holder.start(QStringLiteral("/usr/bin/sqlite3"), {env.db_path()});
  ASSERT_TRUE(holder.waitForStarted());
  holder.write("BEGIN EXCLUSIVE; SELECT 'locked';\n");
  // The SELECT prints its word only after BEGIN EXCLUSIVE has succeeded, so output on the pipe
  // proves that the lock is held. A started process alone would not prove it.
  ASSERT_TRUE(holder.waitForReadyRead(5000));
  tab->save_sticker();
  // The CLI has to be gone before the rows are counted, as its lock could hold up that query too.
  holder.write(".quit\n");
  holder.closeWriteChannel();
  holder.waitForFinished();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "error");
  EXPECT_FALSE(tab->current_sticker_id());
  EXPECT_EQ(sql("SELECT count(*) FROM stickers"), "0");
}

// Delete works on the sticker in the form. When the tree's selection is another row it first asks,
// with the form's name in the question, and a "No" leaves both rows in place.
TEST_F(StickerTabTest, DeleteActsOnTheFormsRecordAndAsksWhenTheSelectionDiffers) {
  const auto shown = insert_sticker(QStringLiteral("Shown"));
  const auto other = insert_sticker(QStringLiteral("Other"));
  sql(QStringLiteral("INSERT INTO kit_items (kit_id, sticker_id, quantity) VALUES (1, %1, 2), (1, %2, 1)").arg(shown).arg(other));
  build();
  select(sticker_key(shown));
  ASSERT_EQ(tab->current_sticker_id(), shown);
  // Selecting a folder row loads nothing, so the form still shows "Shown".
  tab->tree()->selectionModel()->clearSelection();
  {
    // With the selection model's signals blocked the tab doesn't learn of the new selection.
    // Otherwise "Other" would load, and form and tree would agree again.
    const QSignalBlocker quiet(tab->tree()->selectionModel());
    select(sticker_key(other));
  }
  answer_yes = false;
  tab->delete_sticker();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Confirm Delete");
  EXPECT_EQ(boxes[0].text, "Delete sticker 'Shown'?");
  EXPECT_EQ(sql("SELECT count(*) FROM stickers"), "2");
  answer_yes = true;
  tab->delete_sticker();
  EXPECT_EQ(sql("SELECT group_concat(name) FROM stickers"), "Other");
  // Deleting the sticker also takes its line out of the kit; the line of the other sticker stays.
  EXPECT_EQ(sql("SELECT group_concat(sticker_id) FROM kit_items"), QString::number(other));
  EXPECT_FALSE(tab->current_sticker_id());
  EXPECT_TRUE(tab->name_entry()->text().isEmpty());
  // With nothing in the form there is nothing to delete.
  boxes.clear();
  tab->delete_sticker();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "None Selected");
  EXPECT_EQ(boxes[0].text, "Please select a sticker to delete.");
}

// The selected row is the one in the form and the preferences are left as they are, so no question
// is expected. answer_yes is true anyway, so only the empty box list shows that nothing was asked.
TEST_F(StickerTabTest, DeleteOfTheSelectedFormRecordAsksOnlyWhenConfirmationIsOn) {
  const auto id = insert_sticker(QStringLiteral("Crate"));
  build();
  select(sticker_key(id));
  tab->delete_sticker();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(sql("SELECT count(*) FROM stickers"), "0");
}

TEST_F(StickerTabTest, SelectingARowLoadsItWithTheLoadRules) {
  const QString missing = env.path(QStringLiteral("gone.png"));
  // Several values cannot be used as they are: edits that are no JSON give the default edits, NULL
  // tags an empty text, a bonus quantity of 0 becomes 1, a NULL orientation portrait, and "5, x,7"
  // the list 5 and 7. The printer is no queue of the fake port and is kept all the same.
  sql(QStringLiteral("INSERT INTO stickers (name, image_path, printer, quantity, locked, edits, tags, brands, notes, bonus_qty, "
                     "orientation, qty_presets, label_builder_data) VALUES ('Jar', '%1', 'Zebra', 7, 1, 'not json', NULL, "
                     "'Acme', 'two\nlines', 0, NULL, '5, x,7', '{\"elements\":[]}')")
          .arg(missing));
  build();
  select(sticker_key(1));
  EXPECT_EQ(tab->current_sticker_id(), 1);
  EXPECT_EQ(tab->name_entry()->text(), "Jar");
  EXPECT_EQ(tab->printer_var->get(), "Zebra");
  EXPECT_EQ(tab->_sticker_qty_var->get(), "7");
  EXPECT_TRUE(tab->lock_var()->get());
  EXPECT_TRUE(tab->lock_box()->isChecked());
  EXPECT_EQ(tab->tag_var()->get(), "");
  EXPECT_EQ(tab->brand_var()->get(), "Acme");
  EXPECT_EQ(tab->sticker_notes->toPlainText(), "two\nlines");
  EXPECT_EQ(tab->bonus_qty_var()->get(), 1);
  EXPECT_EQ(tab->orientation_var()->get(), "portrait");
  EXPECT_EQ(tab->_sticker_presets, (std::vector<int>{5, 7}));
  EXPECT_EQ(tab->edits(), _default_edits());
  EXPECT_TRUE(tab->_current_lb_data);
  EXPECT_FALSE(tab->pencil()->isHidden());
  EXPECT_FALSE(tab->loading());
  // The missing state of the image row and the preview.
  EXPECT_EQ(tab->image_name_label()->text(), "⚠  gone.png");
  EXPECT_FALSE(tab->find_button()->isHidden());
  EXPECT_TRUE(tab->image_browse_button()->isHidden());
  EXPECT_EQ(tab->preview_label()->text(), "⚠  Image file missing");
  // The preset row shows the own list.
  QTest::qWait(150);
  // The sticker's own presets replace the general list, and the entry dropped while parsing leaves
  // no empty button.
  ASSERT_EQ(tab->qty_widget()->preset_buttons().size(), 2u);
  EXPECT_EQ(tab->qty_widget()->preset_buttons()[1]->_cur_text, "×7");
  // Loading prints nothing, also for a locked sticker.
  EXPECT_TRUE(port.jobs.empty());
}

// The checks follow select() without a wait, so the preview has to be cleared while the blank row
// loads. Otherwise the form would show the picture of "Crate" under the name "Blank".
TEST_F(StickerTabTest, ARowWithoutAnImageClearsThePreviewOfTheRowBefore) {
  insert_sticker("Crate");
  sql("INSERT INTO stickers (name, image_path, printer, quantity) VALUES ('Blank', '', 'Zebra', 1)");
  build();
  select(sticker_key(1));
  ASSERT_FALSE(tab->preview_label()->pixmap().isNull()) << "the first row's image is shown";
  select(sticker_key(2));
  EXPECT_TRUE(tab->preview_label()->pixmap().isNull());
  EXPECT_EQ(tab->preview_label()->text(), "No image");
}

// Both calls empty the form. _clear_sticker_details() keeps the bonus switch and the own presets 3
// and 4, while new_sticker() turns the bonus off and leaves the optional preset list empty.
TEST_F(StickerTabTest, ClearKeepsBonusAndPresetsWhileNewStickerResetsThem) {
  const auto id = insert_sticker(QStringLiteral("Crate"), "bonus_on, qty_presets", "1, '3,4'");
  build();
  select(sticker_key(id));
  tab->tag_editor()->entry()->setText(QStringLiteral("typed"));
  tab->_clear_sticker_details();
  EXPECT_FALSE(tab->current_sticker_id());
  EXPECT_TRUE(tab->name_entry()->text().isEmpty());
  EXPECT_TRUE(tab->bonus_on_var()->get());
  EXPECT_EQ(tab->_sticker_presets, (std::vector<int>{3, 4}));
  EXPECT_TRUE(tab->tag_editor()->entry()->text().isEmpty());
  EXPECT_EQ(tab->preview_label()->text(), "No image");
  tab->new_sticker();
  EXPECT_FALSE(tab->bonus_on_var()->get());
  EXPECT_FALSE(tab->_sticker_presets);
  EXPECT_FALSE(tab->image_browse_button()->isHidden());
}

// Each sticker gets the opposite of its own flag, not one common value: 0, 1, 0 becomes 1, 0, 1.
// The form shows A, whose row changed in the database, so its box must follow.
TEST_F(StickerTabTest, PrivateToggleFlipsEachStickerByItselfAndTheFormFollows) {
  const auto a = insert_sticker(QStringLiteral("A"));
  const auto b = insert_sticker(QStringLiteral("B"), "local_only", "1");
  const auto c = insert_sticker(QStringLiteral("C"));
  build();
  select(sticker_key(a));
  tab->_toggle_sticker_local_only({a, b, c});
  EXPECT_EQ(sql("SELECT group_concat(local_only, '') FROM (SELECT local_only FROM stickers ORDER BY id)"), "101");
  EXPECT_TRUE(tab->private_box()->isChecked());
  settle();
  // The private ones are listed under the Private/Local root.
  const QModelIndex root = tab->model()->index_for_key(PRIVATE_ROOT_KEY);
  ASSERT_TRUE(root.isValid());
  EXPECT_EQ(tab->model()->rowCount(root), 2);
  // The form's box itself stores the flag with the next save.
  tab->private_box()->setChecked(false);
  tab->save_sticker();
  EXPECT_EQ(sql(QStringLiteral("SELECT local_only FROM stickers WHERE id = %1").arg(a)), "0");
}

// The rule the steps trace is a name plus either an id or both image and printer. Name alone and
// name with image are not enough; a loaded sticker stays ready with its printer emptied, because
// it has an id.
TEST_F(StickerTabTest, AutosaveIsReadyOnlyForANamedFormWithAnIdOrImageAndPrinter) {
  const auto id = insert_sticker(QStringLiteral("Crate"));
  build();
  EXPECT_FALSE(tab->autosave_ready());
  tab->name_entry()->setText("Box");
  EXPECT_FALSE(tab->autosave_ready());
  tab->take_image(image, "Box");
  EXPECT_FALSE(tab->autosave_ready());
  tab->printer_var->set(QUEUE);
  EXPECT_TRUE(tab->autosave_ready());
  tab->new_sticker();
  select(sticker_key(id));
  tab->printer_var->set(QString());
  EXPECT_TRUE(tab->autosave_ready());
}

TEST_F(StickerTabTest, OrientationButtonTogglesAndIsStored) {
  build();
  fill_form(QStringLiteral("Crate"));
  EXPECT_EQ(tab->orient_button()->text(), "🖼 Portrait");
  QTest::mouseClick(tab->orient_button(), Qt::LeftButton);
  EXPECT_EQ(tab->orientation_var()->get(), "landscape");
  EXPECT_EQ(tab->orient_button()->text(), "🔄 Landscape");
  tab->save_sticker();
  EXPECT_EQ(sql("SELECT orientation FROM stickers"), "landscape");
  tab->_toggle_orientation();
  EXPECT_EQ(tab->orient_button()->text(), "🖼 Portrait");
}

// Return goes by the whole name and ignores case: "crate" loads "CRATE" and not "Big crate",
// though both contain the word. It comes right after the keys, so the load cannot count on the
// delayed tree filter having run.
TEST_F(StickerTabTest, NameKeysFilterTheTreeAndReturnLoadsByName) {
  insert_sticker(QStringLiteral("Big crate"));
  const auto exact = insert_sticker(QStringLiteral("CRATE"));
  build();
  tab->name_entry()->setFocus();
  QTest::keyClicks(tab->name_entry(), QStringLiteral("crate"));
  EXPECT_EQ(tab->search_var->get(), "crate");
  QTest::keyClick(tab->name_entry(), Qt::Key_Return);
  EXPECT_EQ(tab->current_sticker_id(), exact);
  EXPECT_EQ(tab->name_entry()->text(), "CRATE");
}

}  // namespace
}  // namespace tavorin::test
