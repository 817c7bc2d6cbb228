// The switches of the main window that the menu and toolbar flip: the one autosave timer of both forms,
// and the stored values of Show Bonus Button and Show Image Previews (what each form does with them is
// tested with the forms).
#include <QHBoxLayout>
#include <QLineEdit>

#include "shell_fixture.h"

namespace tavorin {
namespace {

using test::sqlite3_cli;

class ToolbarSwitches : public test::ShellFixture {
 protected:
  // Two forms reduced to a name entry each, ready for autosave as the test says.
  std::function<void(StickerApp&)> form_ops() {
    parts.forms.on_save = [this](AutosaveForm f) { saved.push_back(f); };
    parts.forms.on_ready = [this](AutosaveForm f) { return f == AutosaveForm::Sticker ? sticker_ready : kit_ready; };
    return [this](StickerApp& a) {
      auto* lay = new QHBoxLayout(a.page(StickerApp::Page::Stickers));
      name_entry = new QLineEdit(a.page(StickerApp::Page::Stickers));
      lay->addWidget(name_entry);
    };
  }
  QString db_value(const QString& key) {
    return sqlite3_cli(env.db_path(), QStringLiteral("SELECT value FROM settings WHERE key='%1'").arg(key));
  }
  QLineEdit* name_entry = nullptr;
  bool sticker_ready = false, kit_ready = false;
  std::vector<AutosaveForm> saved;
};

TEST_F(ToolbarSwitches, AutosaveRunsTheFormSave800msAfterTheLastEdit) {
  save_setting("autosave", true);
  build(form_ops());
  QObject::connect(name_entry, &QLineEdit::textEdited, app.get(), &StickerApp::_schedule_autosave_sticker);
  name_entry->setFocus();
  QTest::keyClicks(name_entry, "New");
  QTest::qWait(1000);
  EXPECT_TRUE(saved.empty()) << "a form that is not ready is not saved";

  sticker_ready = true;
  app->forget_file_stamp();
  QTest::keyClicks(name_entry, "X");
  QTest::qWait(500);
  QTest::keyClicks(name_entry, "Y");  // restarts the timer
  QTest::qWait(500);
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !saved.empty(); }, 1000));
  EXPECT_EQ(saved, std::vector<AutosaveForm>{AutosaveForm::Sticker});
  EXPECT_EQ(app->file_stamp(), app->_get_db_mtime()) << "our own save is not taken for another PC's";

  // An edit of the kit form flushes the sticker form's waiting save first.
  kit_ready = true;
  saved.clear();
  app->_schedule_autosave_sticker();
  app->_schedule_autosave_kit();
  EXPECT_EQ(saved, std::vector<AutosaveForm>{AutosaveForm::Sticker});
  EXPECT_TRUE(QTest::qWaitFor([&] { return saved.size() == 2; }, 1500));
  EXPECT_EQ(saved.back(), AutosaveForm::Kit);
}

TEST_F(ToolbarSwitches, ShowBonusButtonAndShowImagePreviewsAreStored) {
  save_setting("show_bonus_btn", true);
  build(form_ops());
  // The switch stores itself as it changes; each form follows it on its own.
  for (SwitchVar* on : {app->preferences().show_bonus_btn, app->preferences().global_show_preview}) {
    const char* key = on == app->preferences().show_bonus_btn ? "show_bonus_btn" : "show_preview";
    for (const bool value : {false, true}) {
      on->set(value);
      EXPECT_EQ(db_value(key), value ? "1" : "0") << key;
    }
  }
}

}  // namespace
}  // namespace tavorin
