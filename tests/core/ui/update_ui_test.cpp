// The update windows in the real main window: the start-up banner and when it shows, the Check for
// Updates dialog for each kind of reply, the download from the banner to the desktop hand-over, the
// failure messages after the progress window has closed, and the About box.
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "core/app_paths.h"
#include "core/ui/updater.h"
#include "core/update_config.h"
#include "../update_fixture.h"
#include "shell_fixture.h"

namespace tavorin {
namespace {

using nlohmann::json;

// Records what it was handed; refuses when told to.
struct FakeDesktopOpener : DesktopOpener {
  // The path is recorded before the answer is given, so a refused opening still counts in opened.
  // An empty optional means the desktop took the file; a text is the reason it did not.
  std::optional<QString> open(const QString& path) override {
    opened << path;
    return refuse;
  }
  QStringList opened;
  std::optional<QString> refuse;
};

class UpdateUi : public test::ShellFixture, public test::UpdateFixture {
 protected:
  // Each test calls this first, since updater and opener are null until then. The updater is
  // handed config here, so a test that changes a limit does so before the call. A failed ASSERT
  // leaves only this function, not the test that called it.
  void make() {
    build();
    opener = std::make_shared<FakeDesktopOpener>();
    updater = new Updater(*app, config, std::make_shared<Ed25519SignatureVerifier>(config.public_key), opener);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    // Workers go first, so that no check or download is still running while the base class takes
    // the window down.
    UpdateWorkers::stop_all();
    ShellFixture::TearDown();
  }
  // Runs the start-up check and waits for its worker.
  void start_up_check() {
    updater->_auto_check_for_update();
    ASSERT_TRUE(UpdateWorkers::wait_idle(10000));
    // An idle worker has finished its own part only. These 50 ms of event loop let its answer
    // reach the updater, which then shows the banner or nothing.
    QTest::qWait(50);
  }
  // Opens the dialog, waits for its answer and hands it to `inspect` while it is open.
  void manual_check(const std::function<void(UpdateCheckDialog&)>& inspect) {
    // drive stands in for the user while a dialog is open. It runs inside
    // _manual_check_for_update(), so it has to be set before that call and cleared after it, or
    // later dialogs would be handled by it too.
    drive = [this, inspect](QDialog& d) {
      if (auto* dialog = qobject_cast<UpdateCheckDialog*>(&d)) {
        // wait() counts only signals that arrive while it waits, so the spy is created and waited
        // on as soon as the dialog is up, with nothing in between that runs the event loop.
        QSignalSpy answered(updater, &Updater::check_answered);
        EXPECT_TRUE(answered.wait(10000));
        inspect(*dialog);
      }
      return int(QDialog::Rejected);
    };
    updater->_manual_check_for_update();
    drive = nullptr;
  }

  Updater* updater = nullptr;
  std::shared_ptr<FakeDesktopOpener> opener;
};

// The banner needs updateAvailable to be the JSON value true, or supported to be the JSON value
// false. A null supported, the text "true", or a newer latestVersion on its own shows nothing.
TEST_F(UpdateUi, TheStartUpBannerShowsOnlyForANewerOrUnsupportedVersion) {
  make();
  struct Case {
    const char* reply;
    const char* title;  // nullptr: no banner
    const char* header;
    const char* text;
    bool download;
  };
  const Case cases[] = {
      {R"({"updateAvailable": true, "supported": true, "latestVersion": "v0.040", "downloadUrl": "https://x/s.exe"})",
       "Update Available", "\U0001F985  Update Available", "Tavorin v0.040 is available.\nYou have v0.035 installed.", true},
      {R"({"supported": false})", "Update Required", "\u26A0  Update Required",
       "Version v0.035 is no longer supported.\nPlease update to the latest version\nto continue receiving support.",
       false},
      {R"({"updateAvailable": false, "supported": true})", nullptr, nullptr, nullptr, false},
      {R"({"supported": null, "latestVersion": "v0.040"})", nullptr, nullptr, nullptr, false},
      {R"({"updateAvailable": "true"})", nullptr, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    reply(200, c.reply);
    // The banner of the previous case is closed and given 20 ms to go away. Otherwise the third
    // case, which expects none, would find the one left by the second.
    if (updater->banner()) updater->banner()->close();
    QTest::qWait(20);
    start_up_check();
    UpdateBanner* banner = updater->banner();
    if (!c.title) {
      EXPECT_EQ(banner, nullptr) << c.reply;
      continue;
    }
    ASSERT_NE(banner, nullptr) << c.reply;
    EXPECT_EQ(banner->windowTitle(), c.title);
    EXPECT_EQ(banner->header()->text(), c.header);
    EXPECT_EQ(banner->text()->text(), c.text);
    // The banner has no button object at all when there is nothing to download, while the dialog
    // keeps a hidden one. Code that uses this pointer has to check it for null.
    EXPECT_EQ(banner->download_button() != nullptr, c.download) << c.reply;
    EXPECT_TRUE(banner->windowFlags() & Qt::WindowStaysOnTopHint);
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    // The banner sits 16 pixels inside the window's right edge and 56 below its top. With the
    // window at (100, 50), 1000 wide, and a banner 300 wide, that is x = 100 + 1000 - 300 - 16 =
    // 784 and y = 106. The lower bound of 0 holds when the window reaches past the left or top of
    // the screen.
    EXPECT_EQ(banner->x(), std::max(0, origin.x() + window->width() - banner->width() - 16));
    EXPECT_EQ(banner->y(), std::max(0, origin.y() + 56));
  }
  // A failed check shows nothing; it is logged.
  reply(404, "{}");
  if (updater->banner()) updater->banner()->close();
  QTest::qWait(20);
  start_up_check();
  EXPECT_EQ(updater->banner(), nullptr);
  EXPECT_TRUE(log_text().contains("update check HTTP 404"));
}

// The dialog is less strict than the banner: a null supported counts as no longer supported here,
// though the start-up check stays silent on it.
TEST_F(UpdateUi, TheDialogShowsEachKindOfReplyAsPlainText) {
  make();
  struct Case {
    const char* reply;
    // The whole list is compared in order, so an extra or missing label fails the case as well as
    // a wrong text.
    QStringList texts;
    bool download;
  };
  const Case cases[] = {
      {R"({"updateAvailable": false, "releaseDate": "2031-01-02"})",
       {"\u2713  Tavorin is up to date.", "Released: 2031-01-02"}, false},
      {R"({"updateAvailable": true, "latestVersion": "<b>v0.040</b>", "downloadUrl": "https://x/s.exe"})",
       {"Update available: <b>v0.040</b>", "Latest version:", "<b>v0.040</b>"}, true},
      {R"({"supported": null, "releaseDate": "2031-01-02"})",
       {"\u26A0  This version is no longer supported.",
        "Please update to continue receiving support\nand to ensure compatibility.", "Released:", "2031-01-02"},
       false},
  };
  for (const Case& c : cases) {
    reply(200, c.reply);
    manual_check([&](UpdateCheckDialog& d) {
      EXPECT_EQ(d.content_texts(), c.texts) << c.reply;
      // isVisible() means something only while the dialog is open, which is why the checks run
      // inside manual_check and not after it.
      EXPECT_EQ(d.download_button()->isVisible(), c.download) << c.reply;
      EXPECT_EQ(d.size(), QSize(400, 340));
      // text() returns the same string whatever the format, so comparing texts would not notice
      // tags being rendered. The format itself has to be checked.
      for (QLabel* l : d.content()->findChildren<QLabel*>()) EXPECT_EQ(l->textFormat(), Qt::PlainText);
      EXPECT_EQ(d.notes_box(), nullptr);
    });
  }
  reply(200, R"({"updateAvailable": true, "latestVersion": "v0.040", "releaseNotes": "<script>x</script>\nline 2"})");
  manual_check([&](UpdateCheckDialog& d) {
    ASSERT_NE(d.notes_box(), nullptr);
    // Here the text does prove it: notes loaded as HTML would have lost their tags in
    // toPlainText().
    EXPECT_EQ(d.notes_box()->toPlainText(), "<script>x</script>\nline 2");
    EXPECT_TRUE(d.notes_box()->isReadOnly());
    EXPECT_EQ(d.size(), QSize(400, 480));
    EXPECT_TRUE(d.content_texts().contains("Release notes:"));
  });
  // The box shows exactly four lines: the fourth whole, nothing of the fifth.
  reply(200, R"({"updateAvailable": true, "latestVersion": "v0.040", "releaseNotes": "one\ntwo\nthree\nfour\nfive\nsix"})");
  manual_check([&](UpdateCheckDialog& d) {
    QPlainTextEdit* notes = d.notes_box();
    ASSERT_NE(notes, nullptr);
    QTest::qWait(50);  // the layout gives the box its height
    const int view = notes->viewport()->height();
    // Blocks are counted from 0, so 3 is "four" and 4 is "five". The lines are short enough not to
    // wrap, which makes one block one visible line.
    const QTextCursor fourth(notes->document()->findBlockByNumber(3)), fifth(notes->document()->findBlockByNumber(4));
    const QFontMetrics fm(notes->font());
    EXPECT_LE(notes->cursorRect(fourth).top() + fm.height(), view);
    EXPECT_GE(notes->cursorRect(fifth).top(), view);
  });
  // A failed check answers the dialog too, so manual_check gets its signal and does not time out.
  // The status code is not shown to the user.
  server.route("/api/app-version", {{"status", 503}, {"body", "x"}});
  manual_check([&](UpdateCheckDialog& d) {
    EXPECT_EQ(d.content_texts(),
              QStringList{"Could not reach the update server.\nCheck your internet connection and try again."});
    EXPECT_FALSE(d.download_button()->isVisible());
  });
  // Three table cases, the two replies with notes and the failed check make six dialogs.
  EXPECT_EQ(titles.count("Check for Updates"), 6);
}

TEST_F(UpdateUi, AResultForADialogAlreadyClosedIsDropped) {
  // The server never replies, so this limit is what ends the worker, well within the 5 seconds
  // allowed below.
  config.check_time_limit_ms = 400;
  make();
  server.route("/api/app-version", {{"hang", true}});
  QSignalSpy answered(updater, &Updater::check_answered);
  updater->_manual_check_for_update();  // Rejected at once: the dialog is gone before the reply
  ASSERT_TRUE(UpdateWorkers::wait_idle(5000));
  QTest::qWait(50);
  EXPECT_EQ(answered.count(), 0);
}

TEST_F(UpdateUi, DownloadFromTheBannerHandsTheVerifiedFileToTheDesktop) {
  make();
  const QString source = installer("setup.exe", 250000, &publisher);
  QFile src(source);
  ASSERT_TRUE(src.open(QIODevice::ReadOnly));
  const QString hash = QCryptographicHash::hash(src.readAll(), QCryptographicHash::Sha256).toHex();
  reply(200, QString(R"({"updateAvailable": true, "latestVersion": "v0.040", "downloadUrl": "%1", "sha256": "%2"})")
                 .arg(download_url("setup.exe"), hash));
  start_up_check();
  ASSERT_NE(updater->banner(), nullptr);
  // Created before the click, because a spy sees only what is emitted after it exists.
  QSignalSpy done(updater, &Updater::installer_done);
  QTest::mouseClick(updater->banner()->download_button(), Qt::LeftButton);
  QTest::qWait(10);
  EXPECT_EQ(updater->banner(), nullptr) << "the banner closes on Download";
  ASSERT_NE(updater->progress(), nullptr);
  EXPECT_EQ(updater->progress()->windowTitle(), "Downloading Update");
  EXPECT_EQ(updater->progress()->windowModality(), Qt::ApplicationModal);
  // Its close box does nothing.
  updater->progress()->close();
  EXPECT_TRUE(updater->progress()->isVisible());
  ASSERT_TRUE(done.wait(15000));
  EXPECT_EQ(done.first().first().toInt(), int(InstallerOutcome::Verified));
  QTest::qWait(20);
  EXPECT_EQ(updater->progress(), nullptr);
  ASSERT_EQ(opener->opened.size(), 1);
  QFile kept(opener->opened.first());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  QFile original(source);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  // The desktop gets a separate downloaded copy, so its bytes are compared with the file that was
  // served.
  EXPECT_EQ(kept.readAll(), original.readAll());
  EXPECT_TRUE(log_text().contains("Launching verified installer: " + opener->opened.first()));
}

TEST_F(UpdateUi, FailuresShowTheirMessageAfterTheProgressWindowClosed) {
  make();
  installer("stranger.exe", 50000, &stranger);
  installer("good.exe", 50000, &publisher);
  server.route("/dl/missing.exe", {{"status", 404}, {"body", "x"}});
  struct Case {
    const char* what;
    QString url;
    bool sig_required;
    bool opener_refuses;
    const char* title;
    const char* text;
  };
  const QString try_later = "\n\nPlease try again later or contact Tavorin support.";
  const Case cases[] = {
      {"no hash, no signature asked", download_url("good.exe"), false, false, "Verification Failed",
       "The downloaded installer failed verification and was not opened."},
      {"a stranger's signature", download_url("stranger.exe"), true, false, "Signature Verification Failed",
       "The downloaded installer's digital signature could not be verified and was not opened."},
      {"404", download_url("missing.exe"), true, false, "Download Failed",
       "Could not download the update. Check your internet connection and try again."},
      {"the desktop refuses", download_url("good.exe"), true, true, "Download Failed",
       "Could not download the update. Check your internet connection and try again."},
  };
  for (const Case& c : cases) {
    // Set anew for each case, so a refusal does not carry over into the next one.
    opener->refuse = c.opener_refuses ? std::optional<QString>("no handler") : std::nullopt;
    QElapsedTimer since_close;
    bool progress_gone_first = false;
    drive = [&](QDialog& d) {
      progress_gone_first = updater->progress() == nullptr || !updater->progress()->isVisible();
      // The clock starts when the progress window is destroyed and is read when the message opens.
      // The 5 ms of slack allow for a timer that fires slightly early.
      EXPECT_GE(since_close.elapsed(), MESSAGE_AFTER_CLOSE_MS - 5) << c.what;
      return int(d.result());
    };
    titles.clear();
    texts.clear();
    QSignalSpy done(updater, &Updater::installer_done);
    updater->_open_installer_with_verification(c.url, "", c.sig_required);
    // The progress window already exists when the call above returns, so it can be connected to
    // without waiting.
    QObject::connect(updater->progress(), &QObject::destroyed, [&] { since_close.start(); });
    // installer_done has to come after the message was shown and closed: drive is cleared next,
    // and titles is read without a further wait.
    ASSERT_TRUE(done.wait(15000)) << c.what;
    drive = nullptr;
    EXPECT_EQ(titles, QStringList{c.title}) << c.what;
    // Both titles with "Verification" in them carry the extra advice; "Download Failed" does not.
    const QString expected = QString(c.text) + (QString(c.title).contains("Verification") ? try_later : QString());
    EXPECT_EQ(texts.value(0), expected) << c.what;
    EXPECT_TRUE(progress_gone_first) << c.what;
    // This covers the last case too, where the file passed its checks but the desktop refused it:
    // it is removed all the same.
    EXPECT_TRUE(leftovers().isEmpty()) << c.what << ": " << leftovers().join(' ').toStdString();
  }
}

TEST_F(UpdateUi, CancelClosesTheProgressWindowAndDropsTheDownload) {
  make();
  // A server that sends a byte every second: without Cancel the window would stay for minutes.
  installer("slow.exe", 0, &publisher);
  // 500 bytes at one a second would take over eight minutes, so an early end can only come from
  // Cancel.
  server.route("/dl/slow.exe", {{"bytes", 500}, {"chunk", 1}, {"delay_ms", 1000}});
  QSignalSpy done(updater, &Updater::installer_done);
  updater->_open_installer_with_verification(download_url("slow.exe"), "", true);
  ASSERT_NE(updater->progress(), nullptr);
  // The pointer turns null by itself when the window is deleted, which is what the later check
  // relies on. Inside this test the name hides the fixture's main window.
  QPointer<InstallerProgressWindow> window = updater->progress();
  QTest::qWait(300);
  EXPECT_TRUE(window->isVisible());
  ASSERT_NE(window->cancel_button(), nullptr);
  QTest::mouseClick(window->cancel_button(), Qt::LeftButton);
  // There is no event loop between the click and this check, so the signal has to be emitted
  // within the click itself, not once the worker has stopped.
  ASSERT_EQ(done.size(), 1) << "Cancel answers at once";
  EXPECT_EQ(done.first().first().toInt(), int(InstallerOutcome::Stopped));
  QTest::qWait(20);
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(UpdateWorkers::wait_idle(3000)) << "the transfer ends soon after Cancel";
  EXPECT_TRUE(opener->opened.isEmpty());
  // Stopping on request is not a failure, so no message box may appear.
  EXPECT_TRUE(titles.isEmpty()) << titles.join(' ').toStdString();
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(UpdateUi, TheAboutBox) {
  make();
  updater->show_about();
  EXPECT_EQ(titles, QStringList{"About Tavorin"});
  // The date comes from release_date_line(), but the version is written out here and has to change
  // together with APP_VERSION.
  EXPECT_EQ(texts.value(0), QString("\U0001F985 Tavorin\n\nVersion v0.035\n%1\n\nA smart label printing app.")
                                .arg(release_date_line()));
}

}  // namespace
}  // namespace tavorin
