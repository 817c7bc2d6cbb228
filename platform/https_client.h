#pragma once
// HTTPS GET for worker threads: each call runs its own network manager and event loop in the calling
// thread and returns when the transfer ends. Only https addresses are fetched, redirects never step
// down to plain http, and the server's certificate is verified against the given trust store.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>

namespace tavorin {

inline constexpr qint64 HTTPS_PIECE_BYTES = 65536;

struct HttpsConfig {
  QList<QSslCertificate> ca_certificates;  // empty: the system's trust store
  const std::atomic<bool>* cancel = nullptr;  // set: the transfer is aborted at the next check
  const std::atomic<bool>* user_cancel = nullptr;  // a Cancel button's flag, watched the same way
  bool cancelled() const { return (cancel && cancel->load()) || (user_cancel && user_cancel->load()); }
};

struct HttpsReply {
  bool finished = false;  // a reply with a status came back (of any value)
  int status = 0;
  QByteArray body;        // get() only
  qint64 content_length = -1;
  QString error;          // why there is no usable reply; never holds the address's query
  bool cancelled = false;
};

// The address as it may be written to a log: without user info, query and fragment (pre-signed
// addresses carry their tokens there).
QString address_for_log(const QUrl& url);

class HttpsClient {
 public:
  explicit HttpsClient(HttpsConfig config = {});

  // GET with a limit on the whole transfer; a body above max_bytes is an error.
  HttpsReply get(const QUrl& url, int time_limit_ms, qint64 max_bytes) const;

  // Streamed GET: a status of 400 or more is an error before any body is passed on. The body goes
  // to on_piece in pieces of at most HTTPS_PIECE_BYTES; on_piece returns false to fail the transfer
  // with the error text it leaves in `error`. idle_limit_ms ends a transfer that stays silent that long;
  // total_limit_ms (when above 0) ends one that is still running after that long, however it trickles.
  using PieceSink = std::function<bool(QByteArrayView piece, qint64 received, qint64 length, QString& error)>;
  HttpsReply stream(const QUrl& url, int idle_limit_ms, const PieceSink& on_piece, int total_limit_ms = 0) const;

 private:
  HttpsConfig config_;
};

}  // namespace tavorin
