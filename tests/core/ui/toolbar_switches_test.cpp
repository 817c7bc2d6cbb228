// The switches of the main window that the menu and toolbar flip: autosave through the shell with its
// readiness rules, Show Bonus Button over the drawn bonus frames, and Show Image Previews.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "shell_fixture.h"

namespace tavorin {
namespace {

using test::sqlite3_cli;

class ToolbarSwitches : public test::ShellFixture {
 protected:
  // A sticker and kit form reduced to the fields autosave reads.
  StickerAppOps form_ops() {
    StickerAppOps ops;
    ops.build_sticker_tab = [](StickerApp& a) {
      auto* lay = new QHBoxLayout(a.tab_stickers);
      a.name_entry = new QLineEdit(a.tab_stickers);
      a.printer_dropdown = new QComboBox(a.tab_stickers);
      a.printer_dropdown->addItems({"", "Zebra"});
      a.preview_label = new QLabel(a.tab_stickers);
      for (QWidget* w : {static_cast<QWidget*>(a.name_entry), static_cast<QWidget*>(a.printer_dropdown),
                         static_cast<QWidget*>(a.preview_label)})
        lay->addWidget(w);
    };
    ops.build_kit_tab = [](StickerApp& a) {
      auto* lay = new QHBoxLayout(a.tab_kits);
      a.kit_name_entry = new QLineEdit(a.tab_kits);
      a.kit_barcode_entry = new QLineEdit(a.tab_kits);
      lay->addWidget(a.kit_name_entry);
      lay->addWidget(a.kit_barcode_entry);
    };
    ops.autosave_save = [this](AutosaveForm f) { saved.push_back(f); };
    return ops;
  }
  QString db_value(const QString& key) {
    return sqlite3_cli(env.db_path(), QStringLiteral("SELECT value FROM settings WHERE key='%1'").arg(key));
  }
  std::vector<AutosaveForm> saved;
};

TEST_F(ToolbarSwitches, AutosaveReadinessOfBothForms) {
  build(form_ops());
  struct Case {
    QString name;
    std::optional<std::int64_t> id;
    std::optional<QString> image;
    int printer;
    bool ready;
  };
  const Case stickers[] = {
      {"", 7, "/a.png", 1, false},          {"   ", 7, "/a.png", 1, false}, {"Box", 7, std::nullopt, 0, true},
      {"Box", std::nullopt, std::nullopt, 1, false}, {"Box", std::nullopt, "/a.png", 0, false},
      {"Box", std::nullopt, "/a.png", 1, true},
  };
  for (const Case& c : stickers) {
    app->name_entry->setText(c.name);
    app->current_sticker_id = c.id;
    app->image_path = c.image;
    app->printer_dropdown->setCurrentIndex(c.printer);
    EXPECT_EQ(app->autosave_form_ready(AutosaveForm::Sticker), c.ready) << c.name.toStdString();
  }
  struct KitCase {
    QString name;
    std::optional<std::int64_t> id;
    QString barcode;
    size_t items;
    bool ready;
  };
  const KitCase kits[] = {
      {"", 3, "123", 1, false},          {"Kit", 3, "", 0, true},  {"Kit", std::nullopt, " ", 1, false},
      {"Kit", std::nullopt, "123", 0, false}, {"Kit", std::nullopt, "123", 1, true},
  };
  for (const KitCase& c : kits) {
    app->kit_name_entry->setText(c.name);
    app->current_kit_id = c.id;
    app->kit_barcode_entry->setText(c.barcode);
    app->kit_items.assign(c.items, KitItem{1, 1});
    EXPECT_EQ(app->autosave_form_ready(AutosaveForm::Kit), c.ready) << c.name.toStdString();
  }
}

TEST_F(ToolbarSwitches, AutosaveRunsTheFormSave800msAfterTheLastEdit) {
  save_setting("autosave", true);
  build(form_ops());
  QObject::connect(app->name_entry, &QLineEdit::textEdited, app.get(), &StickerApp::_schedule_autosave_sticker);
  app->name_entry->setFocus();
  QTest::keyClicks(app->name_entry, "New");
  QTest::qWait(1000);
  EXPECT_TRUE(saved.empty()) << "a new sticker without image and printer is not saved";

  app->image_path = "/tmp/a.png";
  app->printer_dropdown->setCurrentIndex(1);
  app->_db_mtime.reset();
  QTest::keyClicks(app->name_entry, "X");
  QTest::qWait(500);
  QTest::keyClicks(app->name_entry, "Y");  // restarts the timer
  QTest::qWait(500);
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !saved.empty(); }, 1000));
  EXPECT_EQ(saved, std::vector<AutosaveForm>{AutosaveForm::Sticker});
  EXPECT_EQ(app->_db_mtime, app->_get_db_mtime()) << "our own save is not taken for another PC's";

  app->_loading = true;  // a record being loaded starts no timer
  QTest::keyClicks(app->name_entry, "Z");
  EXPECT_FALSE(app->_autosave_timer->pending());
  app->_loading = false;

  // An edit of the kit form flushes the sticker form's waiting save first.
  app->kit_name_entry->setText("Kit");
  app->kit_barcode_entry->setText("555");
  app->kit_items = {{1, 2}};
  saved.clear();
  app->_schedule_autosave_sticker();
  app->_schedule_autosave_kit();
  EXPECT_EQ(saved, std::vector<AutosaveForm>{AutosaveForm::Sticker});
  EXPECT_TRUE(QTest::qWaitFor([&] { return saved.size() == 2; }, 1500));
  EXPECT_EQ(saved.back(), AutosaveForm::Kit);
}

TEST_F(ToolbarSwitches, ShowBonusButtonTakesTheFramesOutAndPutsThemBackLast) {
  save_setting("show_bonus_btn", true);
  build(form_ops());
  auto* row = new QWidget(app->tab_kits);
  auto* lay = new QHBoxLayout(row);
  QWidget* preset = new QWidget(row);
  QWidget* bonus = new QWidget(row);
  auto* bonus_btn = new QWidget(bonus);
  lay->addWidget(preset);
  lay->addWidget(bonus);
  lay->addStretch();
  auto* gone = new QWidget(row);
  auto* gone_btn = new QWidget(gone);
  app->_bonus_btns.push_back({bonus, bonus_btn, nullptr, app->_kit_bonus_qty_var, app->_kit_bonus_on_var});
  app->_bonus_btns.push_back({gone, gone_btn, nullptr, nullptr, nullptr});
  delete gone_btn;

  app->preferences().show_bonus_btn->set(false);
  app->_on_show_bonus_btn_toggle();
  EXPECT_EQ(db_value("show_bonus_btn"), "0");
  EXPECT_EQ(lay->indexOf(bonus), -1);
  EXPECT_TRUE(bonus->isHidden());
  EXPECT_EQ(app->_bonus_btns.size(), 1u) << "entries whose button is gone are dropped";

  app->preferences().show_bonus_btn->set(true);
  app->_on_show_bonus_btn_toggle();
  EXPECT_EQ(db_value("show_bonus_btn"), "1");
  EXPECT_FALSE(bonus->isHidden());
  EXPECT_EQ(lay->indexOf(bonus), 1) << "last of the row, before its stretch";
  EXPECT_EQ(lay->itemAt(1)->alignment(), Qt::AlignLeft | Qt::AlignTop);
}

TEST_F(ToolbarSwitches, PreviewsOffShowsTheTextAndOnRedrawsNothing) {
  build(form_ops());
  QPixmap pix(20, 20);
  pix.fill(Qt::red);
  app->preview_label->setPixmap(pix);
  app->preferences().global_show_preview->set(false);
  app->on_preview_toggle();
  EXPECT_EQ(db_value("show_preview"), "0");
  EXPECT_EQ(app->preview_label->text(), "Previews disabled");
  EXPECT_TRUE(app->preview_label->pixmap().isNull());
  EXPECT_TRUE(app->preview_label->styleSheet().contains(TM().fg_muted()));
  app->preferences().global_show_preview->set(true);
  app->on_preview_toggle();
  EXPECT_EQ(db_value("show_preview"), "1");
  EXPECT_EQ(app->preview_label->text(), "Previews disabled");  // the next preview request redraws
}

}  // namespace
}  // namespace tavorin
