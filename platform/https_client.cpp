/*
 * Fetches one address per call and blocks the calling thread in a local event loop until the reply
 * finishes, fails or is aborted. get() collects the body up to a byte limit, while stream() hands
 * it piece by piece to the caller's sink. Both build a Transfer, connect handlers that may abort
 * it, enter wait_for, pick up bytes still unread and then turn the outcome into one error text.
 * Each abort leaves its own flag or text behind, because the reply itself reports only that it was
 * cancelled.
 */
#include "platform/https_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

namespace tavorin {

namespace {
constexpr int CANCEL_POLL_MS = 50;

QNetworkRequest make_request(const QUrl& url, const HttpsConfig& config) {
  QNetworkRequest req(url);
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
  // A given list replaces the system's certificates rather than adding to them.
  if (!config.ca_certificates.isEmpty()) ssl.setCaCertificates(config.ca_certificates);
  req.setSslConfiguration(ssl);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  return req;
}

// Qt's error texts may quote the whole address, query and all.
QString scrubbed(QString text, const QList<QUrl>& urls) {
  for (const QUrl& u : urls) {
    const QString safe = address_for_log(u);
    // The same address can be spelled decoded, percent-encoded or for display, and the error text
    // may hold any of these.
    for (const QString& form : {u.toString(), u.toString(QUrl::FullyEncoded), u.toDisplayString()}) {
      if (!form.isEmpty() && form != safe) text.replace(form, safe);
    }
  }
  return text;
}

// 0 when no status has arrived, since an unset attribute converts to 0.
int status_of(const QNetworkReply* r) { return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

// Runs the reply's event loop until it finishes, checking the cancel flag on the way.
void wait_for(QNetworkReply* r, QEventLoop& loop, const HttpsConfig& config, bool& cancelled) {
  QTimer poll;
  if (config.cancel || config.user_cancel) {
    poll.setInterval(CANCEL_POLL_MS);
    QObject::connect(&poll, &QTimer::timeout, r, [&] {
      if (config.cancelled() && !r->isFinished()) {
        cancelled = true;
        r->abort();
      }
    });
    poll.start();
  }
  QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A reply that had finished before the connection above would never quit the loop, so exec() is
  // skipped for it.
  if (!r->isFinished()) loop.exec();
}

bool is_https(const QUrl& url) { return url.scheme() == QLatin1String("https") && !url.host().isEmpty(); }

HttpsReply refused(const QUrl& url) {
  HttpsReply out;
  out.error = QStringLiteral("not an https address: %1").arg(address_for_log(url));
  return out;
}

// One GET under way in the calling thread: its own network manager and loop, the reply, and a timer
// that aborts the reply when it fires.
struct Transfer {
  // Declared before r, whose initialiser uses it; the destructor body deletes the reply before the
  // manager goes.
  QNetworkAccessManager nam;
  QEventLoop loop;
  QNetworkReply* r;
  QTimer limit;
  bool timed_out = false;

  Transfer(const QUrl& url, const HttpsConfig& config, int limit_ms) : r(nam.get(make_request(url, config))) {
    limit.setSingleShot(true);
    limit.setInterval(limit_ms);
    QObject::connect(&limit, &QTimer::timeout, r, [this] {
      timed_out = true;
      r->abort();
    });
    limit.start();
  }
  ~Transfer() { delete r; }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
};

QString seconds_text(int ms) { return QString::number(ms / 1000.0, 'g', 4); }
}  // namespace

QString address_for_log(const QUrl& url) {
  return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

// The cancel flags are held by pointer, so they must outlive the client's calls.
HttpsClient::HttpsClient(HttpsConfig config) : config_(std::move(config)) {}

HttpsReply HttpsClient::get(const QUrl& url, int time_limit_ms, qint64 max_bytes) const {
  if (!is_https(url)) return refused(url);
  HttpsReply out;
  bool too_large = false;  // before the transfer: its handlers must never outlive what they write
  Transfer t(url, config_, time_limit_ms);
  QNetworkReply* r = t.r;
  QObject::connect(r, &QNetworkReply::readyRead, r, [&] {
    if (too_large) return;
    // Asks for one byte beyond the limit so that an excess shows: with max_bytes 10 and 8 held, it
    // reads at most 3, and 11 > 10 ends the transfer.
    out.body += r->read(max_bytes + 1 - out.body.size());
    if (out.body.size() > max_bytes) {
      too_large = true;
      out.body.clear();
      r->abort();
    }
  });
  wait_for(r, t.loop, config_, out.cancelled);
  // Bytes can still sit unread when the reply finishes; after an abort the body is dropped anyway.
  if (!too_large && !t.timed_out && !out.cancelled) out.body += r->read(max_bytes + 1 - out.body.size());
  if (out.body.size() > max_bytes) too_large = true;
  out.status = status_of(r);
  out.content_length = r->header(QNetworkRequest::ContentLengthHeader).toLongLong();
  // These reasons are tested before the reply's error: abort() sets one too, and its text would
  // hide them.
  if (out.cancelled) {
    out.error = QStringLiteral("cancelled");
  } else if (too_large) {
    out.error = QStringLiteral("reply larger than %1 bytes").arg(max_bytes);
  } else if (t.timed_out) {
    out.error = QStringLiteral("no reply within %1 s").arg(seconds_text(time_limit_ms));
  } else if (out.status == 0 || (r->error() != QNetworkReply::NoError && out.status < 400)) {
    // No status, or a body cut off on the way.
    out.error = scrubbed(r->errorString(), {url, r->url()});
  } else {
    // A 404 ends here with its body: Qt flags it as an error too, but the test above lets statuses
    // from 400 up through.
    out.finished = true;
  }
  if (!out.finished) out.body.clear();
  return out;
}

// Pieces reach the sink before the outcome is known, so a caller must treat them as incomplete
// until finished is true.
HttpsReply HttpsClient::stream(const QUrl& url, int idle_limit_ms, const PieceSink& on_piece, int total_limit_ms) const {
  if (!is_https(url)) return refused(url);
  HttpsReply out;
  // Before the transfer: its handlers must never outlive what they write.
  QString failure;
  qint64 received = 0;
  QByteArray piece(HTTPS_PIECE_BYTES, Qt::Uninitialized);
  Transfer t(url, config_, idle_limit_ms);
  QNetworkReply* r = t.r;
  // Restarted on headers and on each arrival of data, which turns Transfer's fixed limit into an
  // idle limit.
  QTimer& idle = t.limit;
  // The idle limit alone lets a server that sends a byte now and then hold the transfer for ever.
  bool over_total = false;
  QTimer total;
  total.setSingleShot(true);
  if (total_limit_ms > 0) {
    QObject::connect(&total, &QTimer::timeout, r, [&] {
      over_total = true;
      r->abort();
    });
    total.start(total_limit_ms);
  }
  // Qt keeps at most this much unread; the rest waits in the socket.
  r->setReadBufferSize(4 * HTTPS_PIECE_BYTES);
  const auto fail = [&](const QString& why) {
    if (failure.isEmpty()) failure = why;
    r->abort();
  };
  QObject::connect(r, &QNetworkReply::metaDataChanged, r, [&] {
    idle.start();
    const int status = status_of(r);
    if (status >= 400) fail(QStringLiteral("HTTP %1").arg(status));
  });
  const auto drain = [&] {
    // A refusal by the sink sets failure, which ends the loop before the aborted reply is read
    // again.
    while (failure.isEmpty() && r->bytesAvailable() > 0) {
      const qint64 n = r->read(piece.data(), HTTPS_PIECE_BYTES);
      if (n <= 0) break;
      received += n;
      const qint64 length = r->header(QNetworkRequest::ContentLengthHeader).toLongLong();
      QString why;
      // An absent Content-Length converts to 0 and is passed on as -1, unknown.
      if (!on_piece(QByteArrayView(piece.constData(), n), received, length > 0 ? length : -1, why)) {
        fail(why.isEmpty() ? QStringLiteral("transfer stopped") : why);
      }
    }
  };
  QObject::connect(r, &QNetworkReply::readyRead, r, [&] {
    idle.start();
    const int status = status_of(r);
    if (status >= 400) return fail(QStringLiteral("HTTP %1").arg(status));
    drain();
  });
  wait_for(r, t.loop, config_, out.cancelled);
  out.status = status_of(r);
  total.stop();
  // The last bytes may arrive together with the end of the reply; after a failing status or an
  // abort nothing more is passed on.
  if (failure.isEmpty() && !t.timed_out && !over_total && !out.cancelled && out.status > 0 && out.status < 400) drain();
  out.content_length = r->header(QNetworkRequest::ContentLengthHeader).toLongLong();
  if (out.cancelled) {
    out.error = QStringLiteral("cancelled");
  } else if (!failure.isEmpty()) {
    out.error = failure;
  } else if (over_total) {
    out.error = QStringLiteral("not finished within %1 s").arg(seconds_text(total_limit_ms));
  } else if (t.timed_out) {
    out.error = QStringLiteral("no data for %1 s").arg(seconds_text(idle_limit_ms));
  } else if (out.status >= 400) {
    out.error = QStringLiteral("HTTP %1").arg(out.status);
  } else if (out.status == 0 || r->error() != QNetworkReply::NoError) {
    out.error = scrubbed(r->errorString(), {url, r->url()});
  } else {
    out.finished = true;
  }
  return out;
}

}  // namespace tavorin
