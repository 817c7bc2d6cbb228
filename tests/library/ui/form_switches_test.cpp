// What each manager form does with the window's switches on its own: its autosave readiness, no autosave
// while a record is loaded into it, Show Image Previews, Show Bonus Button and the fixed entry looks.
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>

#include "core/autosave.h"
#include "core/settings.h"
#include "core/theme_manager.h"
#include "kit_tab_fixture.h"
#include "printing/ui/qty_widget.h"

namespace tavorin::test {
namespace {

class FormSwitchesTest : public KitTabTest {
 protected:
  void SetUp() override {
    KitTabTest::SetUp();
    sticker = insert_sticker("Crate");
    kit_id = insert_kit("Morning", "'K-1'");
    add_item(kit_id, sticker, 2);
  }
  std::int64_t sticker = 0, kit_id = 0;
};

TEST_F(FormSwitchesTest, EachFormAnswersForItsOwnAutosaveReadiness) {
  build_both();
  struct Case {
    QString name;
    bool stored, image, printer, ready;
  };
  const Case stickers[] = {
      {"", true, true, true, false},     {"   ", true, true, true, false}, {"Box", true, false, false, true},
      {"Box", false, false, true, false}, {"Box", false, true, false, false}, {"Box", false, true, true, true},
  };
  for (const Case& c : stickers) {
    tab->new_sticker();
    if (c.stored) select(sticker_key(sticker));
    if (c.image) tab->take_image(image, QString());
    tab->printer_var->set(c.printer ? QUEUE : QString());
    tab->name_entry()->setText(c.name);
    EXPECT_EQ(tab->autosave_ready(), c.ready) << c.name.toStdString() << " stored " << c.stored;
  }
  struct KitCase {
    QString name;
    bool stored;
    QString barcode;
    int items;
    bool ready;
  };
  const KitCase kits[] = {
      {"", true, "123", 1, false},          {"Kit", true, "", 0, true},  {"Kit", false, " ", 1, false},
      {"Kit", false, "123", 0, false}, {"Kit", false, "123", 1, true},
  };
  for (const KitCase& c : kits) {
    kit->clear_kit_form();
    if (c.stored) {
      select_kit(kit_key(kit_id));
      while (!c.items && !kit->kit_items().empty()) {
        select_item(0);
        kit->remove_kit_item();
      }
    }
    for (int i = 0; i < c.items && kit->kit_items().empty(); ++i) kit->append_kit_item(sticker, "Crate", "1");
    kit->name_entry()->setText(c.name);
    kit->barcode_entry()->setText(c.barcode);
    EXPECT_EQ(kit->autosave_ready(), c.ready) << c.name.toStdString() << " stored " << c.stored;
  }
}

// Copying a stored record into a form sets every control; none of those changes may start an autosave.
TEST_F(FormSwitchesTest, LoadingARecordIntoAFormStartsNoAutosave) {
  save_setting("autosave", true);
  build_both();
  ASSERT_TRUE(app->preferences().autosave->get());
  select(sticker_key(sticker));
  ASSERT_EQ(tab->current_sticker_id(), sticker);
  EXPECT_FALSE(app->autosave_scheduler()->pending());
  EXPECT_FALSE(tab->loading());
  select_kit(kit_key(kit_id));
  ASSERT_EQ(kit->current_kit_id(), kit_id);
  EXPECT_FALSE(app->autosave_scheduler()->pending());
  EXPECT_FALSE(kit->loading());
  // An edit after the load does start it.
  kit->name_entry()->setText("Morning 2");
  kit->_on_kit_name_key();
  EXPECT_TRUE(app->autosave_scheduler()->pending());
}

TEST_F(FormSwitchesTest, PreviewsOffShowsTheTextInTheStickerForm) {
  build_both();
  QPixmap pix(20, 20);
  pix.fill(Qt::red);
  tab->preview_label()->setPixmap(pix);
  app->preferences().global_show_preview->set(false);
  EXPECT_EQ(tab->preview_label()->text(), "Previews disabled");
  EXPECT_TRUE(tab->preview_label()->pixmap().isNull());
  EXPECT_TRUE(tab->preview_label()->styleSheet().contains(TM().fg_muted()));
  app->preferences().global_show_preview->set(true);
  EXPECT_EQ(tab->preview_label()->text(), "Previews disabled");  // the next preview request redraws
}

TEST_F(FormSwitchesTest, ShowBonusButtonHidesAndShowsTheBonusOfBothForms) {
  save_setting("show_bonus_btn", true);
  build_both();
  const auto bonus_frame = [](QtyWidget* w) { return w->bonus_button()->parentWidget(); };
  for (QtyWidget* w : {tab->qty_widget(), kit->qty_widget()}) ASSERT_FALSE(bonus_frame(w)->isHidden());
  app->preferences().show_bonus_btn->set(false);
  for (QtyWidget* w : {tab->qty_widget(), kit->qty_widget()}) {
    EXPECT_TRUE(bonus_frame(w)->isHidden());
    EXPECT_EQ(bonus_frame(w)->parentWidget()->layout()->indexOf(bonus_frame(w)), -1);
  }
  app->preferences().show_bonus_btn->set(true);
  for (QtyWidget* w : {tab->qty_widget(), kit->qty_widget()}) {
    EXPECT_FALSE(bonus_frame(w)->isHidden());
    EXPECT_GE(bonus_frame(w)->parentWidget()->layout()->indexOf(bonus_frame(w)), 0);
  }
}

// The search boxes and the sticker name keep their white look in both modes; the kit name and barcode take
// the kit form's look of the mode in force.
TEST_F(FormSwitchesTest, TheFixedEntryLooksFollowTheTheme) {
  build_both();
  const auto inside = [](QLineEdit* e) { return e->grab().toImage().pixelColor(4, 4); };
  const auto check = [&](const std::string& when) {
    for (QLineEdit* e : {tab->search_entry(), tab->name_entry(), kit->search_entry()})
      EXPECT_EQ(inside(e), QColor("white")) << when << " " << e->objectName().toStdString();
    const QColor kit_look(TM().is_dark() ? "#F8F5EE" : "#FEF9F9");
    for (QLineEdit* e : {kit->name_entry(), kit->barcode_entry()})
      EXPECT_EQ(inside(e), kit_look) << when << " " << e->objectName().toStdString();
  };
  check("as built");
  for (const char* mode : {"dark", "light"}) {
    app->_toggle_theme();
    ASSERT_EQ(TM().mode(), mode);
    check(mode);
  }
}

}  // namespace
}  // namespace tavorin::test
