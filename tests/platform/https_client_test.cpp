// The HTTPS client against a loopback server with a test certificate authority: the trust store is
// enforced, redirects never step down to http, bodies are capped, streamed bodies arrive in pieces,
// and no error text carries the address's query.
#include <QThread>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <thread>

#include "platform/https_client.h"
#include "support/https_test_server.h"

namespace tavorin {
namespace {

using nlohmann::json;

// One server serves the whole suite, while its routes are emptied before each test, so tests can
// reuse a path such as /down with replies of their own.
class HttpsClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new test::HttpsTestServer();
    ASSERT_TRUE(server->start()) << server->error().toStdString();
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override { server->clear_routes(); }
  // Trusts the test server's authority. The null second option means that no cancel flag is
  // watched.
  HttpsClient trusting() const { return HttpsClient({server->ca_certificates(), nullptr}); }
  static QUrl at(const QString& path) { return QUrl(server->url(path)); }

  static test::HttpsTestServer* server;
};
test::HttpsTestServer* HttpsClientTest::server = nullptr;

TEST_F(HttpsClientTest, TrustsOnlyTheGivenAuthorityAndNeverPlainHttp) {
  server->route("/hello", {{"body", "hi there"}});
  const HttpsReply ok = trusting().get(at("/hello"), 5000, 1000);
  ASSERT_TRUE(ok.finished) << ok.error.toStdString();
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "hi there");

  // The system's store does not know the test authority.
  const HttpsReply untrusted = HttpsClient().get(at("/hello"), 5000, 1000);
  EXPECT_FALSE(untrusted.finished);
  // Status 0 means no HTTP reply was received: the certificate was rejected before a request could
  // be answered.
  EXPECT_EQ(untrusted.status, 0);
  EXPECT_FALSE(untrusted.error.isEmpty());

  // The server's log already holds the earlier /hello request, so the test compares counts instead
  // of expecting an empty log.
  const int before = int(server->requests().size());
  const QString plain = server->url("/hello").replace("https://", "http://");
  const HttpsReply refused = trusting().get(QUrl(plain), 5000, 1000);
  EXPECT_FALSE(refused.finished);
  EXPECT_TRUE(refused.error.startsWith("not an https address")) << refused.error.toStdString();
  EXPECT_EQ(server->requests().size(), before) << "nothing may be sent for an http address";

  // Here the first request is proper https and only the Location header names http, so the refusal
  // has to come while following the redirect.
  server->route("/down", {{"status", 302}, {"headers", {{"Location", plain.toStdString()}}}});
  const HttpsReply downgraded = trusting().get(at("/down"), 5000, 1000);
  EXPECT_FALSE(downgraded.finished);
  EXPECT_TRUE(downgraded.error.contains("redirect", Qt::CaseInsensitive)) << downgraded.error.toStdString();
  EXPECT_TRUE(downgraded.body.isEmpty());
}

TEST_F(HttpsClientTest, ErrorTextsNeverCarryTheQuery) {
  server->route("/missing.exe", {{"status", 404}, {"body", "gone"}});
  server->route("/down", {{"status", 302}, {"headers", {{"Location", "http://127.0.0.1:1/x?token=SECRET"}}}});
  std::vector<HttpsReply> replies;
  // Four different failures, each with the token in its address: an untrusted certificate, a port
  // where no server is expected, a redirect to http whose target also carries the token, and an
  // HTTP error while streaming.
  replies.push_back(HttpsClient().get(at("/missing.exe?token=SECRET"), 5000, 100));
  replies.push_back(trusting().get(QUrl("https://127.0.0.1:1/x?token=SECRET"), 5000, 100));
  replies.push_back(trusting().get(at("/down?token=SECRET"), 5000, 100));
  replies.push_back(trusting().stream(at("/missing.exe?token=SECRET"), 5000,
                                      [](QByteArrayView, qint64, qint64, QString&) { return true; }));
  for (const HttpsReply& r : replies) {
    EXPECT_FALSE(r.error.contains("SECRET")) << r.error.toStdString();
  }
  EXPECT_EQ(replies[3].error, "HTTP 404");
  // User name, password, query and fragment are dropped; scheme, host and path stay, which is
  // enough to recognise the address in a log.
  EXPECT_EQ(address_for_log(QUrl("https://user:pw@host/a/b.exe?X-Amz-Signature=abc#frag")), "https://host/a/b.exe");
}

TEST_F(HttpsClientTest, CapsBodiesAndStreamsInPieces) {
  // The body is three times the limit used below. Going over the limit fails the whole request and
  // discards what had arrived, so a caller never gets a truncated body.
  server->route("/big", {{"bytes", 300000}, {"chunk", 7000}});
  const HttpsReply capped = trusting().get(at("/big"), 5000, 100000);
  EXPECT_FALSE(capped.finished);
  EXPECT_EQ(capped.error, "reply larger than 100000 bytes");
  EXPECT_TRUE(capped.body.isEmpty());

  qint64 total = 0, largest = 0, length_seen = 0;
  const HttpsReply streamed =
      trusting().stream(at("/big"), 5000, [&](QByteArrayView piece, qint64 received, qint64 length, QString&) {
        total += piece.size();
        largest = std::max<qint64>(largest, piece.size());
        length_seen = length;
        // The received count includes the piece being handed over, so it must equal the sum so
        // far: after a first piece of 7000 bytes both are 7000.
        return received == total;
      });
  ASSERT_TRUE(streamed.finished) << streamed.error.toStdString();
  EXPECT_EQ(total, 300000);
  EXPECT_LE(largest, HTTPS_PIECE_BYTES);
  EXPECT_EQ(length_seen, 300000);

  bool called = false;
  server->route("/nope", {{"status", 500}, {"body", "trouble"}});
  // The status is checked before any body bytes are passed on, so the callback is not run for a
  // 500 reply.
  const HttpsReply error = trusting().stream(at("/nope"), 5000, [&](QByteArrayView, qint64, qint64, QString&) {
    called = true;
    return true;
  });
  EXPECT_FALSE(error.finished);
  EXPECT_EQ(error.error, "HTTP 500");
  EXPECT_FALSE(called) << "an error page is no installer";
}

TEST_F(HttpsClientTest, ASilentServerCostsOnlyItsLimitAndTheCancelFlagEndsAtOnce) {
  server->route("/hang", {{"hang", true}});
  QElapsedTimer t;
  t.start();
  const HttpsReply slow = trusting().get(at("/hang"), 700, 100);
  EXPECT_FALSE(slow.finished);
  EXPECT_EQ(slow.error, "no reply within 0.7 s");
  EXPECT_LT(t.elapsed(), 3000);

  // Atomic because this thread sets it while the worker's request is reading it.
  std::atomic<bool> stop{false};
  HttpsReply cancelled;
  QElapsedTimer c;
  QThread* worker = QThread::create([&] {
    // The limit of 60 seconds is far beyond the one second allowed below, so only the flag can end
    // this request in time.
    cancelled = HttpsClient({server->ca_certificates(), &stop}).stream(
        at("/hang"), 60000, [](QByteArrayView, qint64, qint64, QString&) { return true; });
  });
  worker->start();
  // Gives the request time to get under way, so that the flag interrupts a waiting transfer.
  QThread::msleep(300);
  // Started just before the flag is set, to measure the reaction alone without the sleep.
  c.start();
  stop = true;
  // The worker writes the reply, so it may be read only after the thread has ended.
  ASSERT_TRUE(worker->wait(5000));
  delete worker;
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_LT(c.elapsed(), 1000);
}

}  // namespace
}  // namespace tavorin
