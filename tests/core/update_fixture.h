#pragma once
// The update service of the tests: one loopback HTTPS server for a test program, a publisher key that
// signs its installers, a private temporary folder (TMPDIR) to count leftover files in, and the error log.
// The test's own TestEnv provides the data folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/app_paths.h"
#include "core/update_config.h"
#include "core/update_workers.h"
#include "support/https_test_server.h"
#include "support/test_env.h"

namespace tavorin::test {

// One server for the whole test program, started by the first test that needs it and stopped when
// the tests end.
class UpdateServerSuite : public ::testing::Environment {
 public:
  static HttpsTestServer& server() {
    if (!instance) {
      instance = new HttpsTestServer();
      if (!instance->start()) ADD_FAILURE() << "the test server did not start: " << instance->error().toStdString();
    }
    return *instance;
  }
  void TearDown() override {
    delete instance;
    instance = nullptr;
  }
  static inline HttpsTestServer* instance = nullptr;
};
inline ::testing::Environment* const update_server_suite = ::testing::AddGlobalTestEnvironment(new UpdateServerSuite);

class UpdateFixture {
 public:
  UpdateFixture() : server(UpdateServerSuite::server()) {
    server.clear_routes();
    old_tmp_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    publisher = make_signing_key(keys.path(), "publisher");
    stranger = make_signing_key(keys.path(), "stranger");
    config.base = server.base_url();
    config.tls.ca_certificates = server.ca_certificates();
    config.public_key = publisher.raw_public;
  }
  ~UpdateFixture() {
    UpdateWorkers::stop_all();
    if (old_tmp_.isNull()) qunsetenv("TMPDIR"); else qputenv("TMPDIR", old_tmp_);
  }

  // The version reply the service gives now.
  void reply(int status, const QString& body) {
    server.route("/api/app-version", {{"status", status}, {"body", body.toStdString()}});
  }
  // An installer of n bytes at /dl/{name}, signed by `by` (none: no .sig route); returns its path.
  QString installer(const QString& name, int n, const TestSigningKey* by, nlohmann::json extra = nlohmann::json::object()) {
    const QString path = QDir(keys.path()).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) b[i] = char((i * 131 + i / 977) & 0xFF);
    f.write(b);
    f.close();
    nlohmann::json how = {{"file", path.toStdString()}};
    how.update(extra);
    server.route("/dl/" + name, how);
    if (by) {
      const QString sig = path + ".sig";
      QFile s(sig);
      s.open(QIODevice::WriteOnly);
      s.write(openssl_sign(*by, path, keys.path()));
      s.close();
      server.route("/dl/" + name + ".sig", {{"file", sig.toStdString()}});
    }
    return path;
  }
  QString download_url(const QString& name) const { return server.url("/dl/" + name); }
  // Installer files left in the private temporary folder.
  QStringList leftovers() const {
    return QDir(tmp.path()).entryList({"Tavorin_Setup_*"}, QDir::Files | QDir::Hidden | QDir::System);
  }
  // The error log of the data folder in force (the test's own TestEnv).
  QString log_text() const {
    QFile f(paths().APP_DIR + "/tavorin_errors.log");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  HttpsTestServer& server;
  QTemporaryDir tmp, keys;
  TestSigningKey publisher, stranger;
  UpdateServiceConfig config;

 private:
  QByteArray old_tmp_;
};

}  // namespace tavorin::test
