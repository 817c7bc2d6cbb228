/*
 * Runs a Python HTTPS server as a child process, with certificates and signing keys made by the
 * openssl program. start() makes the certificates, writes routes.json, launches the script and
 * reads the port it prints; URLs are usable only after that succeeds. The temporary folder is the
 * shared channel: the certificate files, the routes and the request log all live there. When a
 * step of start() fails, its reason is kept for error().
 */
#include "support/https_test_server.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace tavorin::test {

namespace {
constexpr int START_TIMEOUT_MS = 15000;
const char* SERVER_SCRIPT = TAVORIN_TESTS_DIR "/support/https_test_server.py";

QString openssl_program() { return QStandardPaths::findExecutable(QStringLiteral("openssl")); }

bool write_file(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(bytes);
  // QSaveFile writes to a temporary file and puts it in place only on commit, so a process reading
  // the path meets the old content or the new, not half of it.
  return f.commit();
}
}  // namespace

bool run_openssl(const QStringList& args, const QString& work_dir, QString* out) {
  QProcess p;
  p.setWorkingDirectory(work_dir);
  // Merging the channels puts openssl's error text into *out, which make_certificates adds to its
  // message.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(openssl_program(), args);
  // Also false when openssl could not be started; *out is then left as it was.
  if (!p.waitForFinished(30000)) return false;
  if (out) *out = QString::fromUtf8(p.readAll());
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TestSigningKey make_signing_key(const QString& dir, const QString& name) {
  TestSigningKey k;
  k.private_pem = QDir(dir).filePath(name + QStringLiteral(".pem"));
  const QString der = QDir(dir).filePath(name + QStringLiteral(".pub.der"));
  if (!run_openssl({"genpkey", "-algorithm", "ed25519", "-out", k.private_pem}, dir)) return {};
  if (!run_openssl({"pkey", "-in", k.private_pem, "-pubout", "-outform", "DER", "-out", der}, dir)) return {};
  QFile f(der);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // For Ed25519 the DER form is 44 bytes: a 12-byte header, which right(32) drops, then the
  // 32-byte key.
  k.raw_public = f.readAll().right(32);  // the DER form ends with the raw key
  return k;
}

QByteArray openssl_sign(const TestSigningKey& key, const QString& file, const QString& work_dir) {
  const QString sig = file + QStringLiteral(".made.sig");
  // Ed25519 signs the whole message and not a digest made beforehand, hence -rawin. The signature
  // goes to a file beside the input, which is removed once read.
  if (!run_openssl({"pkeyutl", "-sign", "-inkey", key.private_pem, "-rawin", "-in", file, "-out", sig}, work_dir))
    return {};
  QFile f(sig);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  f.close();
  QFile::remove(sig);
  return bytes;
}

HttpsTestServer::HttpsTestServer() : dir_(std::make_unique<QTemporaryDir>()) {}

HttpsTestServer::~HttpsTestServer() { stop(); }

bool HttpsTestServer::make_certificates() {
  const QString d = dir_->path();
  QString out;
  // Shared by the CA and the server request. With -nodes the keys are stored without a passphrase,
  // so openssl doesn't stop to ask for one.
  const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  if (!run_openssl(QStringList{"req", "-x509"} + ec +
                       QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Tavorin Test CA",
                                   "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                   "keyUsage=critical,keyCertSign,cRLSign"},
                   d, &out)) {
    error_ = QStringLiteral("openssl CA: ") + out;
    return false;
  }
  if (!run_openssl(QStringList{"req"} + ec + QStringList{"-keyout", "key.pem", "-out", "server.csr", "-subj", "/CN=127.0.0.1"},
                   d, &out)) {
    error_ = QStringLiteral("openssl request: ") + out;
    return false;
  }
  // Clients match the host in the URL against subjectAltName, so the address used by base_url()
  // has to be listed as an IP entry.
  write_file(QDir(d).filePath("server.ext"),
             "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
  // Needs the CA files and server.csr from the two steps before, so the order is fixed. A failure
  // in any of them ends start().
  if (!run_openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                    "cert.pem", "-days", "2", "-extfile", "server.ext"},
                   d, &out)) {
    error_ = QStringLiteral("openssl sign: ") + out;
    return false;
  }
  return true;
}

bool HttpsTestServer::start() {
  if (!dir_->isValid()) {
    error_ = QStringLiteral("no temporary folder");
    return false;
  }
  if (openssl_program().isEmpty()) {
    error_ = QStringLiteral("openssl is not installed");
    return false;
  }
  if (!make_certificates()) return false;
  // Written before the launch so that routes.json exists from the beginning, as an empty object if
  // the test has set no route yet.
  write_routes();
  process_ = std::make_unique<QProcess>();
  // Standard output carries the port line and must stay free of error text, which is read
  // separately for the message below.
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  process_->start(QStringLiteral("/usr/bin/python3"), {QString::fromUtf8(SERVER_SCRIPT), dir_->path()});
  if (!process_->waitForStarted(START_TIMEOUT_MS)) {
    error_ = QStringLiteral("python3 did not start: ") + process_->errorString();
    return false;
  }
  // One read may bring only part of the line, so this waits until a full line with its newline is
  // there. The timeout applies to each wait, not to the loop as a whole.
  while (!process_->canReadLine()) {
    if (!process_->waitForReadyRead(START_TIMEOUT_MS)) {
      error_ = QStringLiteral("the server printed no port: ") + QString::fromUtf8(process_->readAllStandardError());
      return false;
    }
  }
  // toInt() gives 0 for text that isn't a number, which the check below rejects together with real
  // zeros and negatives.
  port_ = process_->readLine().trimmed().toInt();
  if (port_ <= 0) {
    error_ = QStringLiteral("bad port line");
    return false;
  }
  return true;
}

void HttpsTestServer::stop() {
  // Makes a second call harmless: a test may stop the server itself and the destructor calls this
  // again. The destructor body runs before the members go, so the process has been told to end
  // before its folder is deleted.
  if (!process_) return;
  process_->kill();
  process_->waitForFinished(5000);
  process_.reset();
}

QUrl HttpsTestServer::base_url() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port_)); }

QString HttpsTestServer::url(const QString& path) const { return base_url().toString() + path; }

QList<QSslCertificate> HttpsTestServer::ca_certificates() const {
  return QSslCertificate::fromPath(QDir(dir_->path()).filePath("ca.pem"));
}

void HttpsTestServer::route(const QString& path, const nlohmann::json& how) {
  // Setting a path again replaces its earlier answer. The whole table is rewritten each time.
  routes_[path.toStdString()] = how;
  write_routes();
}

void HttpsTestServer::clear_routes() {
  routes_ = nlohmann::json::object();
  write_routes();
}

void HttpsTestServer::write_routes() {
  write_file(QDir(dir_->path()).filePath("routes.json"), QByteArray::fromStdString(routes_.dump()));
}

QStringList HttpsTestServer::requests() const {
  QFile f(QDir(dir_->path()).filePath("requests.log"));
  // With no log file yet, the list is empty.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace tavorin::test
