// The Preview Sizes and Image Import Resolution dialogs through the real main window: what they show,
// what Save refuses and stores (read back with the sqlite3 CLI), the preview redraw, and the PIN gate.
#include <QFile>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>

#include "core/db.h"
#include "core/pin_gate.h"
#include "core/ui/preview_settings_dialogs.h"
#include "core/ui/sticker_preview.h"
#include "shell_fixture.h"

namespace tavorin {
namespace {

using test::sqlite3_cli;

// Tests call make() first and then run(), which opens one dialog and hands it to the test's
// lambda. The inherited titles and texts go on growing across runs within a test, so they are
// compared before a further run or cleared.
class SettingsDialogs : public test::ShellFixture {
 protected:
  // The sticker form as the dialog sees it: its image path, and the previews it was asked to draw.
  struct FakeForm : StickerPreview {
    // Empty means the form has no image; a set path may still point at a file that does not exist.
    std::optional<QString> path;
    QStringList redrawn;
    std::optional<QString> image_path() const override { return path; }
    void show_preview(const QString& p) override { redrawn << p; }
  };
  void make() {
    // The form outlives a single test, so a path left by the previous one has to be dropped here.
    form().path.reset();
    build();
  }
  static void open_preview_sizes(StickerApp& a) { open_preview_size_settings(a, form()); }
  // run() takes a plain function pointer, which cannot carry a captured form, so the opener
  // reaches it through this static function.
  static FakeForm& form() {
    static FakeForm f;
    return f;
  }
  // A separate process does the reading, so the answer is what was committed, not what the
  // preferences hold in memory.
  QString db_value(const char* key) {
    return sqlite3_cli(env.db_path(), QStringLiteral("SELECT value FROM settings WHERE key='%1'").arg(key));
  }
  // Runs the dialog with `act`; message boxes on the way are recorded and answered.
  template <typename Dialog>
  void run(void (*open)(StickerApp&), const std::function<void(Dialog&)>& act) {
    form().redrawn.clear();
    // A message box raised by Save opens while `act` is still running, so this function is entered
    // a second time inside the first call. The cast tells the two apart, and the box is answered
    // without touching the test's lambda.
    drive = [act](QDialog& d) {
      if (auto* dialog = qobject_cast<Dialog*>(&d)) {
        act(*dialog);
        return dialog->result();
      }
      return int(QDialog::Accepted);  // a message box: OK
    };
    open(*app);
    // From here on a dialog gets the fixture's default answer, Rejected, and the finished lambda's
    // captured references are not used again.
    drive = nullptr;
    redrawn = form().redrawn;
  }
  QStringList redrawn;
};

TEST_F(SettingsDialogs, PreviewSizesRefuseWhatIsOutOfRangeAndNameTheFields) {
  make();
  bool stayed_open = false;
  run<PreviewSizesDialog>(open_preview_sizes, [&](PreviewSizesDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Preview Sizes");
    EXPECT_EQ(d.field(0)->text_value(), "160");
    EXPECT_EQ(d.field(1)->text_value(), "400");
    EXPECT_EQ(d.field(2)->text_value(), "685");
    // 49 and 1201 lie one outside each bound, while the middle field keeps its valid 400, so the
    // message must name small and large but not medium.
    d.field(0)->set_text("49");
    d.field(2)->set_text("1201");
    QTest::mouseClick(d.save_button(), Qt::LeftButton);
    // Read inside the lambda, because the runner hides the dialog as soon as the lambda returns.
    stayed_open = d.isVisible() && d.result() != QDialog::Accepted;
    d.reject();
  });
  EXPECT_TRUE(stayed_open);
  EXPECT_EQ(titles, QStringList({"Preview Sizes", "Invalid Value"}));
  // Only message boxes add to texts, so the warning is entry 0 here although its title is the
  // second one.
  EXPECT_EQ(texts.value(0), "Values must be whole numbers between 50 and 1200.\nProblem field(s): small, large");
  EXPECT_EQ(db_value("preview_px_small"), "160");
  EXPECT_EQ(db_value("preview_px_large"), "685");
  EXPECT_EQ(app->preferences().preview_sizes().at("small"), 160);
}

TEST_F(SettingsDialogs, PreviewSizesSaveAtTheBoundsAndRedrawOnlyAnExistingImage) {
  make();
  for (const bool with_image : {false, true}) {
    const QString image = env.path(QStringLiteral("label.png"));
    if (with_image) {
      QFile f(image);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      // The file has to exist, not to be a readable picture: FakeForm records the path and decodes
      // nothing.
      f.write("png");
    }
    form().path = with_image ? std::optional<QString>(image) : std::nullopt;
    redrawn.clear();
    run<PreviewSizesDialog>(open_preview_sizes, [&](PreviewSizesDialog& d) {
      d.field(0)->set_text(" 50 ");
      // The medium size differs between the passes, so the 401 read back in the second cannot be
      // left over from the first. The sign and the spaces around 50 are accepted and gone from the
      // stored text.
      d.field(1)->set_text(with_image ? "+401" : "400");
      d.field(2)->set_text("1200");
      QTest::mouseClick(d.save_button(), Qt::LeftButton);
      EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_EQ(db_value("preview_px_small"), "50");
    EXPECT_EQ(db_value("preview_px_medium"), with_image ? "401" : "400");
    EXPECT_EQ(db_value("preview_px_large"), "1200");
    EXPECT_EQ(app->preferences().preview_sizes(), (std::map<QString, int>{{"small", 50}, {"medium", with_image ? 401 : 400}, {"large", 1200}}));
    EXPECT_EQ(redrawn, with_image ? QStringList{image} : QStringList{});
  }
  // A path whose file is gone draws nothing either.
  form().path = env.path("gone.png");
  redrawn.clear();
  run<PreviewSizesDialog>(open_preview_sizes, [](PreviewSizesDialog& d) { d.save(); });
  EXPECT_TRUE(redrawn.isEmpty());
}

TEST_F(SettingsDialogs, TheArrowsStepWithinTheRangeAndWriteFourCharacters) {
  make();
  run<PreviewSizesDialog>(open_preview_sizes, [](PreviewSizesDialog& d) {
    FreeSpinBox* small = d.field(0);
    small->stepBy(1);
    // 160 + 1 gives three digits, padded on the left to four characters.
    EXPECT_EQ(small->text_value(), " 161");
    small->set_text("1199");
    // 1199 + 5 would be 1204; the step stops at the upper bound.
    small->stepBy(5);
    EXPECT_EQ(small->text_value(), "1200");
    small->set_text("abc");  // typed text stays as typed until an arrow reads it
    EXPECT_EQ(small->text_value(), "abc");
    // There is no number to step from, and the result is the lower bound, 50, padded to four
    // characters.
    small->stepBy(-1);
    EXPECT_EQ(small->text_value(), "  50");
    d.reject();
  });
}

TEST_F(SettingsDialogs, ImportResolutionPresetsAndTheRange) {
  make();
  run<ImportDpiDialog>(open_import_dpi_settings, [](ImportDpiDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Image Import Resolution");
    EXPECT_EQ(d.field()->text_value(), "300");
    // One below the minimum. Save leaves the dialog open, so the same run can go on to a preset.
    d.field()->set_text("71");
    d.save();
    EXPECT_NE(d.result(), QDialog::Accepted);
    // A failed ASSERT leaves just this lambda, which is enough to keep the click below from using
    // a null button.
    for (int dpi : {72, 96, 150, 300, 600}) ASSERT_NE(d.preset_button(dpi), nullptr) << dpi;
    QTest::mouseClick(d.preset_button(600), Qt::LeftButton);
    EXPECT_EQ(d.field()->text_value(), "600");
    QTest::mouseClick(d.save_button(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  EXPECT_EQ(titles, QStringList({"Image Import Resolution", "Invalid Value"}));
  EXPECT_EQ(texts.value(0), "DPI must be a whole number between 72 and 1200.");
  EXPECT_EQ(db_value("import_dpi"), "600");
  EXPECT_EQ(app->preferences().import_dpi(), 600);

  run<ImportDpiDialog>(open_import_dpi_settings, [](ImportDpiDialog& d) {
    d.field()->set_text("72");
    d.save();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  EXPECT_EQ(db_value("import_dpi"), "72");
}

TEST_F(SettingsDialogs, BothAskThePinWhenSettingsAreProtectedAndOpenNothingWhenRefused) {
  save_setting("security_mode", true);
  // With protection of edits off, the PIN question can come only from the protection of settings.
  save_setting("security_protect_edits", false);
  save_setting("security_protect_settings", true);
  save_setting("security_pin", _hash_pin("1234"));
  make();
  for (auto open : {open_preview_sizes, open_import_dpi_settings}) {
    titles.clear();
    open(*app);  // the pad is answered Cancel
    // A single title shows that the pad was opened and that no settings dialog followed the
    // refusal.
    EXPECT_EQ(titles, QStringList{"\U0001F510 PIN Required"});
  }
}

TEST_F(SettingsDialogs, ALockedDatabaseEndsSaveWithAMessageAndKeepsTheOldSizes) {
  make();
  // Keeps the wait for the lock short, so that Save reports the failure soon.
  set_db_busy_timeout_ms(100);
  // Another program holds the write lock for as long as its standard input stays open.
  QProcess holder;
  holder.start(QStringLiteral("/usr/bin/sqlite3"), {env.db_path()});
  ASSERT_TRUE(holder.waitForStarted());
  // The SELECT comes after the BEGIN, so its output tells the test that the lock is already held.
  holder.write("BEGIN EXCLUSIVE; SELECT 'locked';\n");
  ASSERT_TRUE(holder.waitForReadyRead(5000));
  run<PreviewSizesDialog>(open_preview_sizes, [](PreviewSizesDialog& d) {
    d.field(0)->set_text("200");
    d.save();
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.reject();
  });
  // The other program must be gone, and its lock with it, before the value is read back below.
  holder.write(".quit\n");
  holder.closeWriteChannel();
  holder.waitForFinished();
  // The second title is the error box, which carries the dialog's own title, unlike the "Invalid
  // Value" of a refused entry.
  EXPECT_EQ(titles, QStringList({"Preview Sizes", "Preview Sizes"}));
  EXPECT_TRUE(texts.value(0).startsWith("Could not write to the database:\n\ndatabase is locked")) << texts.value(0).toStdString();
  // A failed write must leave the sizes in memory equal to the stored ones, so both are compared
  // with 160.
  EXPECT_EQ(app->preferences().preview_sizes().at("small"), 160);
  EXPECT_EQ(db_value("preview_px_small"), "160");
}

}  // namespace
}  // namespace tavorin
