// The update check and the installer download against a loopback HTTPS server: the reply matrix,
// the reply's fields and senses, and every road of the download, with the temporary file gone after
// each failure and the log lines as written.
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include "core/app_paths.h"
#include "core/installer_download.h"
#include "core/update_checker.h"
#include "update_fixture.h"

namespace tavorin {
namespace {

using nlohmann::json;

// There is no window or updater here. _fetch_update_info() is called directly and returns only
// when it has an answer or has given up, so the checks need no waiting.
class UpdateCheck : public ::testing::Test, public test::UpdateFixture {
 protected:
  test::TestEnv env;
};

TEST_F(UpdateCheck, TheReplyMatrix) {
  struct Case {
    const char* what;
    int status;
    QString body;
    bool answered;
    // A null here demands that the log gains nothing at all; it does not mean that the log is
    // ignored.
    const char* log;  // what the error log gains
  };
  // The filler alone is as long as the limit, and the 20 characters around it push the body over.
  // It is well-formed JSON, so size is the only ground for refusing it.
  const QString big = QStringLiteral("{\"releaseNotes\": \"") + QString(int(UPDATE_REPLY_MAX_BYTES), 'n') + "\"}";
  const Case cases[] = {
      {"an object", 200, R"({"updateAvailable": true, "latestVersion": "v0.040"})", true, nullptr},
      {"an empty object", 200, "{}", true, nullptr},
      {"not found", 404, "{}", false, "update check HTTP 404"},
      {"a server error", 500, "oops", false, "update check HTTP 500"},
      {"not JSON", 200, "<html>maintenance</html>", false, "update check failed: the reply is not JSON"},
      {"cut-off JSON", 200, R"({"updateAvailable": tr)", false, "update check failed: the reply is not JSON"},
      {"a JSON array", 200, "[true]", false, "update check failed: the reply is not a JSON object"},
      {"a JSON text", 200, "\"v0.040\"", false, "update check failed: the reply is not a JSON object"},
      {"a huge body", 200, big, false, "update check failed: reply larger than 1048576 bytes"},
      // The parser would stop at the NUL and take the object before it.
      {"an object, a NUL and garbage", 200, QString(R"({"updateAvailable":true})") + QChar(0) + "garbage", false,
       "update check failed: the reply is not JSON"},
  };
  for (const Case& c : cases) {
    reply(c.status, c.body);
    // The log keeps growing over the cases, so only the part added since this point is compared.
    // Otherwise one case could pass on the line of an earlier one.
    const QString before = log_text();
    const auto r = _fetch_update_info(APP_VERSION, config);
    // An answer is any JSON object that came with status 200, even an empty one. The fields are
    // judged later, by UpdateInfo.
    EXPECT_EQ(r.has_value(), c.answered) << c.what;
    const QString added = log_text().mid(before.size());
    if (c.log) {
      EXPECT_TRUE(added.contains(c.log)) << c.what << ": " << added.toStdString();
    } else {
      EXPECT_TRUE(added.isEmpty()) << c.what << ": " << added.toStdString();
    }
  }
  EXPECT_TRUE(server.requests().contains("/api/app-version?currentVersion=v0.035"))
      << server.requests().join(' ').toStdString();
}

TEST_F(UpdateCheck, TheServersCertificateIsVerifiedAndASilentServiceCostsOnlyTheTimeLimit) {
  reply(200, R"({"updateAvailable": true})");
  UpdateServiceConfig system_store = config;
  // Without the test's own authority the connection falls back on the system's certificates, which
  // do not vouch for the loopback server. The reply waiting there is a good one, so only the
  // certificate can make this fail.
  system_store.tls.ca_certificates.clear();
  EXPECT_FALSE(_fetch_update_info(APP_VERSION, system_store));
  EXPECT_TRUE(log_text().contains("update check failed: ")) << log_text().toStdString();

  server.route("/api/app-version", {{"hang", true}});
  // A copy is changed, so the fixture's own limits stay as they were.
  UpdateServiceConfig quick = config;
  quick.check_time_limit_ms = 600;
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(_fetch_update_info(APP_VERSION, quick));
  // Five times the limit leaves room for a slow machine and still shows that the call does not
  // hang.
  EXPECT_LT(t.elapsed(), 3000);
  EXPECT_TRUE(log_text().contains("update check failed: no reply within 0.6 s"));
}

TEST(UpdateInfoFields, DefaultsTypesAndSenses) {
  struct Case {
    const char* reply;
    // supported is read in two ways: supported_false holds for the JSON value false only,
    // supported_falsy also for null, 0 and "". The text "no" is not empty and so is neither, and a
    // missing field is neither. updateAvailable takes only true, while signatureRequired takes any
    // truthy value, such as "yes" or 2, but not 0 or [].
    bool available, supported_false, supported_falsy, sig_required, notifies;
    const char* latest;
    const char* expected_hash;
  };
  const Case cases[] = {
      {"{}", false, false, false, false, false, "", ""},
      {R"({"updateAvailable": true, "supported": true})", true, false, false, false, true, "", ""},
      {R"({"updateAvailable": "true"})", false, false, false, false, false, "", ""},
      {R"({"updateAvailable": 1})", false, false, false, false, false, "", ""},
      {R"({"supported": false})", false, true, true, false, true, "", ""},
      {R"({"supported": null})", false, false, true, false, false, "", ""},
      {R"({"supported": 0})", false, false, true, false, false, "", ""},
      {R"({"supported": ""})", false, false, true, false, false, "", ""},
      {R"({"supported": "no"})", false, false, false, false, false, "", ""},
      {R"({"signatureRequired": "yes"})", false, false, false, true, false, "", ""},
      {R"({"signatureRequired": 2})", false, false, false, true, false, "", ""},
      {R"({"signatureRequired": 0})", false, false, false, false, false, "", ""},
      {R"({"signatureRequired": []})", false, false, false, false, false, "", ""},
      {R"({"latestVersion": 40, "sha256": null})", false, false, false, false, false, "", ""},
      {R"({"latestVersion": "v0.040", "sha256": "AB", "installerSha256": "cd"})", false, false, false, false, false,
       "v0.040", "AB"},
      {R"({"sha256": "", "installerSha256": "cd"})", false, false, false, false, false, "", "cd"},
  };
  for (const Case& c : cases) {
    const UpdateInfo i = UpdateInfo::from_json(json::parse(c.reply));
    EXPECT_EQ(i.updateAvailable, c.available) << c.reply;
    EXPECT_EQ(i.supported_is_false, c.supported_false) << c.reply;
    EXPECT_EQ(i.supported_falsy, c.supported_falsy) << c.reply;
    EXPECT_EQ(i.signatureRequired, c.sig_required) << c.reply;
    // In this table the start-up check notifies exactly when updateAvailable is true or supported
    // is false. The falsy values null, 0 and "" do not trigger it.
    EXPECT_EQ(start_up_check_notifies(i), c.notifies) << c.reply;
    // A value of the wrong type reads as if it were missing: the number 40 gives an empty version,
    // not "40".
    EXPECT_EQ(i.latestVersion, c.latest) << c.reply;
    // sha256 wins when it is not empty, and installerSha256 is used otherwise: "AB" with "cd"
    // gives "AB", while "" with "cd" gives "cd". The letters keep their case here.
    EXPECT_EQ(i.expected_sha256(), c.expected_hash) << c.reply;
  }
}

TEST(UpdateFileHash, MatchesSha256sumAcrossPieceBoundaries) {
  QTemporaryDir dir;
  // The sizes cover an empty file, one byte, both sides of 65536 and the value itself, and 200001,
  // which is three times 65536 plus 3393, so the last stretch is a partial one.
  for (int n : {0, 1, 65535, 65536, 65537, 200001}) {
    const QString path = dir.filePath(QString("f%1").arg(n));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray b(n, Qt::Uninitialized);
    // 13 is odd, so the pattern runs through all 256 byte values before it repeats, NUL and bytes
    // above 127 included. For example, i = 20 gives 260, stored as 4.
    for (int i = 0; i < n; ++i) b[i] = char(i * 13);
    f.write(b);
    // Closing writes out what is still buffered; the other process would otherwise read a shorter
    // file.
    f.close();
    QProcess p;
    p.start("sha256sum", {path});
    ASSERT_TRUE(p.waitForFinished(10000));
    // sha256sum prints the hash, spaces and then the path, so the first field is the hash. The
    // program has to be installed where the tests run.
    const QString oracle = QString::fromLatin1(p.readAllStandardOutput()).section(' ', 0, 0);
    EXPECT_EQ(_compute_file_sha256(path).value_or("none"), oracle) << n;
  }
  // A file that cannot be opened gives no value, which keeps it apart from an empty file, whose
  // hash is a real one.
  EXPECT_FALSE(_compute_file_sha256(dir.filePath("missing")));
}

class InstallerDownload : public ::testing::Test, public test::UpdateFixture {
 protected:
  test::TestEnv env;
  InstallerResult run(const QString& url, const QString& hash, bool sig_required) {
    // statuses holds the messages of the latest run only, so a test reads them before it calls
    // run() again.
    statuses.clear();
    // The verifier lives only as long as this call, which is enough because the download does not
    // return before its checks are done.
    const Ed25519SignatureVerifier verifier(config.public_key);
    return download_and_verify_installer({url, hash, sig_required}, config, verifier,
                                         [this](const QString& s) { statuses << s; });
  }
  // Hashes with Qt directly and not with _compute_file_sha256(), so the expected value does not
  // depend on the code that is being tested.
  static QString sha256_of(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
  }
  QStringList statuses;
};

TEST_F(InstallerDownload, AVerifiedInstallerIsKeptWholeAndLogged) {
  const QString source = installer("setup.exe", 300000, &publisher);
  const QString hash = sha256_of(source).toUpper();  // the reply may give upper-case digits
  const InstallerResult r = run(download_url("setup.exe"), hash, false);
  ASSERT_EQ(r.outcome, InstallerOutcome::Verified) << log_text().toStdString();
  const QFileInfo kept(r.path);
  EXPECT_EQ(kept.absolutePath(), QFileInfo(tmp.path()).absoluteFilePath());
  EXPECT_TRUE(kept.fileName().startsWith("Tavorin_Setup_"));
  EXPECT_TRUE(kept.fileName().endsWith(".exe"));
  EXPECT_EQ(sha256_of(r.path), hash.toLower());
  EXPECT_EQ(statuses.first(), "Downloading installer\u2026");
  EXPECT_TRUE(statuses.contains("Downloading\u2026 100%"));
  // The order is fixed: the hash comes before the signature, and the signature is checked here
  // even though sig_required is false.
  EXPECT_EQ(statuses.mid(statuses.size() - 2),
            QStringList({"Verifying integrity\u2026", "Verifying digital signature\u2026"}));
  const QString log = log_text();
  EXPECT_TRUE(log.contains("Installer SHA-256 verified OK: " + hash.toLower()));
  EXPECT_TRUE(log.contains(QString("Ed25519 signature status for '%1': Valid").arg(kept.fileName())));
  EXPECT_TRUE(log.contains("Installer Ed25519 signature OK: status='Valid'"));
}

TEST_F(InstallerDownload, EveryFailureRemovesTheFileAndNamesItsKind) {
  const QString signed_file = installer("good.exe", 200000, &publisher);
  const QString good_hash = sha256_of(signed_file);
  installer("stranger.exe", 200000, &stranger);
  // Made without a key, so there is no signature to fetch. Its hash is right, which lets that case
  // get past the checksum and fail on the signature alone.
  const QString unsigned_hash = sha256_of(installer("unsigned.exe", 200000, nullptr));
  server.route("/dl/missing.exe", {{"status", 404}, {"body", "no"}});
  server.route("/dl/error.exe", {{"status", 503}, {"body", "busy"}});
  server.route("/dl/garbage.exe.sig", {{"status", 200}, {"body", "not a signature"}});
  installer("garbage.exe", 5000, nullptr);
  const QString plain = download_url("good.exe").replace("https://", "http://");
  struct Case {
    const char* what;
    QString url;
    QString hash;
    bool sig_required;
    InstallerOutcome outcome;
    // Unlike in TheReplyMatrix, a null here means that the added log lines are not compared.
    const char* log;
  };
  // A given hash has to match, and the signature is checked after it whatever sig_required says.
  // That flag only decides what happens without a hash: when true the signature alone is enough,
  // when false the download is refused. The last three cases carry the correct hash, so the
  // transfer is what fails them.
  const Case cases[] = {
      {"wrong hash", download_url("good.exe"), QString(64, 'a'), false, InstallerOutcome::VerificationFailed,
       "Installer checksum mismatch: expected=aaaa"},
      {"neither a hash nor a signature asked for", download_url("good.exe"), "", false,
       InstallerOutcome::VerificationFailed, nullptr},
      {"signed by a stranger", download_url("stranger.exe"), "", true, InstallerOutcome::SignatureFailed,
       "Installer Ed25519 signature verification failed: status='HashMismatch'  path="},
      {"the hash right but no signature", download_url("unsigned.exe"), unsigned_hash, false, InstallerOutcome::SignatureFailed, "status='NotSigned'"},
      {"a signature file that is no signature", download_url("garbage.exe"), "", true, InstallerOutcome::SignatureFailed,
       "status='HashMismatch'"},
      {"404 on the download", download_url("missing.exe"), good_hash, false, InstallerOutcome::DownloadFailed,
       "Installer download/verification error: HTTP 404"},
      {"503 on the download", download_url("error.exe"), good_hash, false, InstallerOutcome::DownloadFailed,
       "Installer download/verification error: HTTP 503"},
      {"a plain http address", plain, good_hash, false, InstallerOutcome::DownloadFailed,
       "Installer download/verification error: the download address is not an https address"},
  };
  for (const Case& c : cases) {
    const QString before = log_text();
    const InstallerResult r = run(c.url, c.hash, c.sig_required);
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
    EXPECT_TRUE(r.path.isEmpty()) << c.what;
    // Checked within each case, as a file left by one would otherwise be blamed on a later one.
    EXPECT_TRUE(leftovers().isEmpty()) << c.what << ": " << leftovers().join(' ').toStdString();
    const QString added = log_text().mid(before.size());
    if (c.log) {
      EXPECT_TRUE(added.contains(c.log)) << c.what << ": " << added.toStdString();
    }
    EXPECT_FALSE(added.contains("Launching")) << c.what;
  }
}

TEST_F(InstallerDownload, TheSignatureAloneSufficesWhenAskedForAndTheLogNeverShowsTheQuery) {
  installer("only-signed.exe", 100000, &publisher);
  // The .sig has to go at the end of the path and not of the whole address, or it would become
  // part of the token.
  const InstallerResult r = run(download_url("only-signed.exe") + "?token=SECRET-123", "", true);
  EXPECT_EQ(r.outcome, InstallerOutcome::Verified);
  // The signature was fetched beside the file, its query kept.
  EXPECT_TRUE(server.requests().contains("/dl/only-signed.exe.sig?token=SECRET-123"))
      << server.requests().join(' ').toStdString();

  const QString before = log_text();
  // A wrong hash is used on purpose, because the mismatch is logged with the address.
  EXPECT_EQ(run(download_url("only-signed.exe") + "?token=SECRET-123", QString(64, 'b'), false).outcome,
            InstallerOutcome::VerificationFailed);
  const QString added = log_text().mid(before.size());
  // The line break right after the file name shows that the address was cut before its question
  // mark.
  EXPECT_TRUE(added.contains("url=" + download_url("only-signed.exe") + "\n")) << added.toStdString();
  EXPECT_FALSE(log_text().contains("SECRET")) << log_text().toStdString();
}

TEST_F(InstallerDownload, ProgressOnlyWithALengthAndOversizeDownloadsStop) {
  const QString source = installer("nolength.exe", 300000, &publisher, {{"no_length", true}});
  ASSERT_EQ(run(download_url("nolength.exe"), sha256_of(source), false).outcome, InstallerOutcome::Verified);
  // Without a length there is no total to work out a percentage from, so the full list is just the
  // three stages.
  EXPECT_EQ(statuses, QStringList({"Downloading installer\u2026", "Verifying integrity\u2026",
                                   "Verifying digital signature\u2026"}));

  // Pieces of 30000 bytes split the 300000 into ten, which gives the progress several steps to
  // report.
  installer("paced.exe", 300000, &publisher, {{"chunk", 30000}});
  ASSERT_EQ(run(download_url("paced.exe"), "", true).outcome, InstallerOutcome::Verified);
  QList<int> percents;
  for (const QString& s : statuses) {
    // "Downloading", the ellipsis and the space are 13 characters, so "Downloading… 40%" leaves
    // "40%" and, with the last character cut, 40. The opening message does not match, since it has
    // a space where the ellipsis would be.
    if (s.startsWith("Downloading\u2026 ")) percents << s.mid(13).chopped(1).toInt();
  }
  // A single value would count as sorted and make the next check empty.
  ASSERT_GE(percents.size(), 2);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.last(), 100);

  // Lowered only now, after the same file has passed in full, so the limit is the one thing that
  // differs in the next run.
  config.installer_max_bytes = 100000;
  EXPECT_EQ(run(download_url("paced.exe"), "", true).outcome, InstallerOutcome::DownloadFailed);
  EXPECT_TRUE(log_text().contains("the installer is larger than 100000 bytes"));
  EXPECT_EQ(leftovers().size(), 2) << "the two verified installers stay, the stopped one is gone";
}

TEST_F(InstallerDownload, AServerThatTricklesIsStoppedByTheTotalLimit) {
  // One byte every 300 ms never trips the idle limit; only the total limit ends it.
  server.route("/dl/trickle.exe", {{"bytes", 100}, {"chunk", 1}, {"delay_ms", 300}});
  // A gap of 300 ms stays well under the idle limit of 2000. The whole transfer would take about
  // 30 seconds, so ending in under 10 shows that the total limit of 1500 ms stopped it, after only
  // a few bytes.
  config.installer_idle_limit_ms = 2000;
  config.installer_total_limit_ms = 1500;
  QElapsedTimer t;
  t.start();
  const InstallerResult r = run(download_url("trickle.exe"), QString(64, 'a'), false);
  EXPECT_LT(t.elapsed(), 10000);
  EXPECT_EQ(r.outcome, InstallerOutcome::DownloadFailed);
  EXPECT_TRUE(log_text().contains("not finished within 1.5 s")) << log_text().toStdString();
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

}  // namespace
}  // namespace tavorin
