#pragma once
// A private HTTPS server for one test: a test certificate authority and a server certificate for
// 127.0.0.1 made with the openssl program, Python's own HTTP and TLS server on a loopback port, and
// routes the test sets as it goes. The authority's certificate is the trust store the client is given.
//
//   HttpsTestServer server;
//   ASSERT_TRUE(server.start()) << server.error().toStdString();
//   server.route("/api/app-version", {{"status", 200}, {"body", R"({"updateAvailable": true})"}});
//   config.base = server.base_url();  config.tls.ca_certificates = server.ca_certificates();
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <nlohmann/json.hpp>

namespace tavorin::test {

class HttpsTestServer {
 public:
  HttpsTestServer();
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  bool start();
  void stop();
  QString error() const { return error_; }

  QUrl base_url() const;               // https://127.0.0.1:{port}
  QString url(const QString& path) const;
  QList<QSslCertificate> ca_certificates() const;

  // Sets one route (see https_test_server.py for its members); the others stay.
  void route(const QString& path, const nlohmann::json& how);
  void clear_routes();
  // The request lines seen so far (path and query).
  QStringList requests() const;

  QString dir() const { return dir_->path(); }

 private:
  bool make_certificates();
  void write_routes();

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<QProcess> process_;
  nlohmann::json routes_ = nlohmann::json::object();
  int port_ = 0;
  QString error_;
};

// The openssl program with arguments; false (and the output in *out) when it fails.
bool run_openssl(const QStringList& args, const QString& work_dir, QString* out = nullptr);

// A fresh Ed25519 key pair in dir: key.pem (private) and the raw 32-byte public key.
struct TestSigningKey {
  QString private_pem;
  QByteArray raw_public;
};
TestSigningKey make_signing_key(const QString& dir, const QString& name);
// A detached Ed25519 signature of the file made by the openssl program.
QByteArray openssl_sign(const TestSigningKey& key, const QString& file, const QString& work_dir);

}  // namespace tavorin::test
