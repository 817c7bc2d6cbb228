/*
 * Runs a throwaway cupsd out of a temporary folder and turns what its queues print back into
 * images. start() writes the configuration, launches the daemon, waits for its socket, points
 * CUPS_SERVER at it and only then adds the queues through lpadmin. stop() ends the process and
 * restores the variable but keeps the folder, so output and logs stay readable until the next
 * start() or the destructor. Job queries run ipptool as a child process and parse its CSV here.
 * The two decoders need just the bytes, not a running scheduler.
 */
#include "support/cupsd_harness.h"

#include <cups/raster.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavorin::test {

namespace {

const QString CUPSD = QStringLiteral("/usr/sbin/cupsd");
const QString LPADMIN = QStringLiteral("/usr/sbin/lpadmin");
const QString IPPTOOL = QStringLiteral("/usr/bin/ipptool");
const QString DRIVERD = QStringLiteral("/usr/lib/cups/daemon/cups-driverd");
constexpr int START_TIMEOUT_MS = 5000;
constexpr int STOP_TIMEOUT_MS = 5000;
constexpr int CLIENT_TIMEOUT_MS = 30000;
constexpr int POLL_MS = 20;
// Leaves room for the terminating null; start() holds back 40 of these for the folder name and the
// socket's file name.
constexpr int SOCKET_PATH_MAX = 100;  // sun_path holds 108 bytes

const QString SERVER_BIN = QStringLiteral("/usr/lib/cups");

// The printer at the end of every test queue: it writes what the queue sends it to the file its device
// URI names. A backend, unlike a file: device, also gets a document that no filter had to touch.
const char* const FILE_BACKEND = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct tvfile "Unknown" "Test file printer"'; exit 0; fi
out="${DEVICE_URI#tvfile:}"
if [ $# -ge 6 ]; then exec cat "$6" > "$out"; fi
exec cat > "$out"
)";

const char* const GET_JOBS_TEST = R"({
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR keyword which-jobs $which
  ATTR keyword requested-attributes job-id,job-state
  STATUS successful-ok
  DISPLAY job-id
  DISPLAY job-state
}
)";

// Get-Jobs leaves out the names of finished jobs whose attributes the scheduler has unloaded; asking
// for one job loads them.
const char* const GET_JOB_TEST = R"({
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR integer job-id $job
  ATTR keyword requested-attributes job-id,job-name,job-state
  STATUS successful-ok
  DISPLAY job-id
  DISPLAY job-name
  DISPLAY job-state
}
)";

bool write_file(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// One CSV line of ipptool -c: fields split at commas, double quotes around a field with commas.
QStringList csv_fields(const QString& line) {
  // Inside quotes a doubled quote stands for one literal quote: 5,"Label, ""A""",completed gives
  // the three fields 5 / Label, "A" / completed.
  QStringList out;
  QString field;
  bool quoted = false;
  for (int i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (quoted) {
      if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
        field += c;
        ++i;
      } else if (c == QLatin1Char('"')) {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == QLatin1Char('"')) {
      quoted = true;
    } else if (c == QLatin1Char(',')) {
      out << field;
      field.clear();
    } else {
      field += c;
    }
  }
  // The last field has no comma after it. This also means an empty line gives one empty field, so
  // the result is never an empty list.
  out << field;
  return out;
}

// Compiling sample.drv takes most of a second; each driver's PPD is made once and shared by every
// test process (written whole, so parallel tests never see half a file).
QString cached_ppd(const QString& driver, QString* error) {
  // The user id in the folder name keeps users of one machine from meeting files they may not
  // overwrite.
  const QString dir = QDir::temp().filePath(QStringLiteral("tavorin-test-ppd-%1").arg(::getuid()));
  QDir().mkpath(dir);
  QString name = driver;
  name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]")), QStringLiteral("_"));
  const QString path = QDir(dir).filePath(name);
  // drv:///sample.drv/zebra.ppd is compiled from /usr/share/cups/drv/sample.drv: a newer driver file
  // makes a new PPD.
  const QString source = QStringLiteral("/usr/share/cups/drv/") + driver.section(QLatin1Char('/'), 3, 3);
  // A file that does not exist has size 0, so a missing and an empty cache entry both lead to a
  // fresh compile.
  const QFileInfo cached(path);
  if (cached.size() > 0 && cached.lastModified() >= QFileInfo(source).lastModified()) return path;
  QProcess p;
  p.start(DRIVERD, {QStringLiteral("cat"), driver});
  if (!p.waitForFinished(CLIENT_TIMEOUT_MS) || p.exitCode() != 0) {
    *error = QStringLiteral("cups-driverd cannot make %1: %2").arg(driver, QString::fromUtf8(p.readAllStandardError().right(500)));
    return {};
  }
  // QSaveFile writes to a temporary file and renames it in commit(). Empty driver output counts as
  // a failure and returns before the commit, which leaves an earlier cached PPD as it was.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(p.readAllStandardOutput()) <= 0 || !out.commit()) {
    *error = QStringLiteral("cannot write %1").arg(path);
    return {};
  }
  return path;
}

}  // namespace

// The label size is in points: w288h432 is 288/72 = 4 by 432/72 = 6 inches, the same paper as the
// 4x6 of the PWG queue.
std::vector<CupsdHarness::Queue> CupsdHarness::standard_queues() {
  return {{LABEL_QUEUE, LABEL_DRIVER, {QStringLiteral("PageSize=w288h432")}},
          {PWG_QUEUE, PWG_DRIVER, {QStringLiteral("PageSize=4x6"), QStringLiteral("Resolution=300dpi")}}};
}

CupsdHarness::CupsdHarness(std::vector<Queue> queues) : queues_(std::move(queues)) {}

// The scheduler has to be gone before the members are destroyed, because destroying dir_ removes
// the folder it works in.
CupsdHarness::~CupsdHarness() { stop(); }

// Empty until the first start(), since the folder is only made there.
QString CupsdHarness::socket_path() const { return dir_ ? dir_->filePath(QStringLiteral("cups.sock")) : QString(); }

QString CupsdHarness::output_path(const QString& queue) const {
  return dir_ ? dir_->filePath(QStringLiteral("out/%1.out").arg(queue)) : QString();
}

// An empty array stands both for a queue that has written nothing yet and for a file that cannot
// be opened.
QByteArray CupsdHarness::output(const QString& queue) const {
  QFile f(output_path(queue));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool CupsdHarness::running() const { return cupsd_ && cupsd_->state() == QProcess::Running; }

bool CupsdHarness::write_config() {
  const QDir d(dir_->path());
  // bin/backend is made as a real directory because a backend of our own goes into it; the other
  // parts of bin can be links to whole system directories. mkpath also creates bin itself, which
  // those links need.
  for (const char* sub : {"conf", "state", "cache", "spool", "tmp", "log", "out", "bin/backend"}) d.mkpath(QLatin1String(sub));
  // The system's filters and helpers, with our backend added to its backends.
  for (const char* sub : {"cgi-bin", "daemon", "driver", "filter", "monitor", "notifier"})
    QFile::link(SERVER_BIN + QLatin1Char('/') + QLatin1String(sub), d.filePath(QStringLiteral("bin/") + QLatin1String(sub)));
  // Linked one by one, so the system's backends appear beside tvfile without its being written
  // into the system's directory.
  const QDir system_backends(SERVER_BIN + QStringLiteral("/backend"));
  for (const QString& b : system_backends.entryList(QDir::Files))
    QFile::link(system_backends.filePath(b), d.filePath(QStringLiteral("bin/backend/") + b));
  const QString backend = d.filePath(QStringLiteral("bin/backend/tvfile"));
  // Owner-only: the scheduler runs such a backend as the user it runs as itself.
  if (!write_file(backend, FILE_BACKEND) ||
      !QFile::setPermissions(backend, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
    return false;
  // The scheduler runs its filters as an unprivileged user: they must reach the folder and write temp files.
  QFile::setPermissions(d.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther);
  // World-writable with the sticky bit, as for /tmp. Plain chmod is used because QFile's
  // permission flags have no sticky bit.
  if (::chmod(QFile::encodeName(d.filePath(QStringLiteral("tmp"))).constData(), 01777) != 0) return false;
  const QString files = QStringLiteral(
                            "ServerRoot %1/conf\nStateDir %1/state\nCacheDir %1/cache\nRequestRoot %1/spool\n"
                            "TempDir %1/tmp\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                            "PageLog %1/log/page_log\nPrintcap %1/printcap\nServerBin %1/bin\n"
                            "Sandboxing Relaxed\n")
                            .arg(d.path());
  // Everyone may do everything, and every job attribute is visible: a test scheduler, on a private socket.
  const QString daemon = QStringLiteral(
                             "Listen %1\nLogLevel debug\nBrowsing No\nErrorPolicy abort-job\nDefaultAuthType None\n"
                             "WebInterface No\nMaxJobs 0\nPreserveJobHistory Yes\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
                             "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                             "  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n")
                             .arg(socket_path());
  return write_file(d.filePath(QStringLiteral("conf/cups-files.conf")), files.toUtf8()) &&
         write_file(d.filePath(QStringLiteral("conf/cupsd.conf")), daemon.toUtf8()) &&
         write_file(d.filePath(QStringLiteral("jobs.test")), GET_JOBS_TEST) &&
         write_file(d.filePath(QStringLiteral("job.test")), GET_JOB_TEST);
}

// Tries a real connect instead of looking for the socket file, since the file can exist before the
// scheduler accepts connections.
bool CupsdHarness::wait_until_listening(int timeout_ms) {
  const QByteArray path = QFile::encodeName(socket_path());
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeout_ms && running()) {
    // Every try gets a new socket: after a failed connect the state of the old one is unspecified.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
    const bool up = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0) ::close(fd);
    if (up) return true;
    QThread::msleep(2);
  }
  return false;
}

bool CupsdHarness::start() {
  // Makes start() usable as a restart: the old process ends and CUPS_SERVER is restored before a
  // new folder replaces the old one and its output.
  stop();
  error_.clear();
  // A short folder: the socket's path must fit a sockaddr_un.
  QString base = QDir::tempPath();
  // A base of at most 60 characters plus 16 for the folder name and 10 for /cups.sock makes 86,
  // within the limit.
  if (base.size() > SOCKET_PATH_MAX - 40) base = QStringLiteral("/tmp");
  dir_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/tv-cupsd-XXXXXX"));
  if (!dir_->isValid() || !write_config()) {
    error_ = QStringLiteral("cannot prepare the scheduler's folder");
    return false;
  }
  cupsd_ = std::make_unique<QProcess>();
  // Both streams go to a file, so no pipe that nobody reads can fill up and block the daemon.
  cupsd_->setProcessChannelMode(QProcess::MergedChannels);
  cupsd_->setStandardOutputFile(dir_->filePath(QStringLiteral("log/cupsd.out")));
  // With -f the scheduler stays in the foreground, so the process held here is the scheduler
  // itself and stop() can signal it.
  cupsd_->start(CUPSD, {QStringLiteral("-f"), QStringLiteral("-c"), dir_->filePath(QStringLiteral("conf/cupsd.conf")),
                        QStringLiteral("-s"), dir_->filePath(QStringLiteral("conf/cups-files.conf"))});
  if (!cupsd_->waitForStarted(START_TIMEOUT_MS) || !wait_until_listening(START_TIMEOUT_MS)) {
    error_ = QStringLiteral("cupsd did not come up:\n") + error_log_tail();
    stop();
    return false;
  }
  // Remembered apart from the value, so that stop() can tell a variable that was unset from one
  // set to an empty string. The environment is touched only once the scheduler answers; a failed
  // launch leaves it alone.
  had_server_ = qEnvironmentVariableIsSet("CUPS_SERVER");
  old_server_ = qgetenv("CUPS_SERVER");
  qputenv("CUPS_SERVER", QFile::encodeName(socket_path()));
  server_set_ = true;
  // If a queue fails, the scheduler stays up and CUPS_SERVER stays set until stop() or the
  // destructor.
  for (const Queue& q : queues_) {
    if (!add_queue(q)) return false;
  }
  return true;
}

// Needs a listening scheduler, as lpadmin talks to it over the socket. On failure error() holds
// the reason, from cached_ppd or from lpadmin.
bool CupsdHarness::add_queue(const Queue& queue) {
  const QString ppd = cached_ppd(queue.driver, &error_);
  if (ppd.isEmpty()) return false;
  // The place of -E matters: after -p it enables the queue and makes it accept jobs, while before
  // -p it would ask for encryption.
  QStringList args = {QStringLiteral("-p"), queue.name, QStringLiteral("-E"), QStringLiteral("-v"),
                      QStringLiteral("tvfile:") + output_path(queue.name), QStringLiteral("-P"), ppd};
  for (const QString& o : queue.options) args << QStringLiteral("-o") << o;
  QString out, err;
  if (run_client(LPADMIN, args, &out, &err) != 0) {
    error_ = QStringLiteral("lpadmin %1 failed: %2").arg(queue.name, err);
    return false;
  }
  return true;
}

// May be called at any time and repeatedly. The process is asked to end first and is killed only
// if it is still there after STOP_TIMEOUT_MS.
void CupsdHarness::stop() {
  if (cupsd_) {
    if (cupsd_->state() != QProcess::NotRunning) {
      cupsd_->terminate();
      if (!cupsd_->waitForFinished(STOP_TIMEOUT_MS)) {
        cupsd_->kill();
        cupsd_->waitForFinished(STOP_TIMEOUT_MS);
      }
    }
    cupsd_.reset();
  }
  // Guards the restore: without it a stop() before any successful launch would unset or overwrite
  // a CUPS_SERVER that was never saved.
  if (server_set_) {
    if (had_server_) qputenv("CUPS_SERVER", old_server_); else qunsetenv("CUPS_SERVER");
    server_set_ = false;
  }
}

// Returns the program's exit code, or -1 if it did not start, -2 if it ran past the timeout and -3
// if it crashed. out and err are left untouched for -1 and -2.
int CupsdHarness::run_client(const QString& program, const QStringList& args, QString* out, QString* err) const {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("CUPS_SERVER"), socket_path());
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForStarted(CLIENT_TIMEOUT_MS)) return -1;
  // A client that reads standard input sees its end at once instead of waiting for the timeout.
  p.closeWriteChannel();
  if (!p.waitForFinished(CLIENT_TIMEOUT_MS)) {
    p.kill();
    // Waits for the killed process, so that p is not destroyed while its child still runs.
    p.waitForFinished();
    return -2;
  }
  if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
  if (err) *err = QString::fromUtf8(p.readAllStandardError());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

// Both values go into one arg() call on purpose. The encoded path starts like %2Ftmp%2F, and a
// second chained arg() would take that %2 for its placeholder and put the queue name there.
QString CupsdHarness::printer_uri(const QString& queue) const {
  // A socket path as the URI's host, percent-encoded, is how libcups names a local scheduler.
  return QStringLiteral("ipp://%1/printers/%2")
      .arg(QString::fromLatin1(QUrl::toPercentEncoding(socket_path())), queue);
}

// -c asks for CSV, and each define is a name=value pair that fills $which or $job in the test
// file. Any failure gives an empty string, which callers see as no jobs.
QString CupsdHarness::ipptool(const QString& test_file, const QString& uri, const QStringList& defines) const {
  QStringList args = {QStringLiteral("-c")};
  for (const QString& d : defines) args << QStringLiteral("-d") << d;
  args << uri << dir_->filePath(test_file);
  QString out;
  if (run_client(IPPTOOL, args, &out) != 0) return {};
  return out;
}

std::vector<int> CupsdHarness::job_ids(const QString& queue, const QString& which) const {
  std::vector<int> ids;
  if (!dir_) return ids;
  const QStringList lines = ipptool(QStringLiteral("jobs.test"), printer_uri(queue), {QStringLiteral("which=") + which})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (int i = 1; i < lines.size(); ++i) {  // the first line names the columns
    // toInt() gives 0 for text that is not a number, and job ids start at 1, so other lines drop
    // out.
    const QStringList f = csv_fields(lines[i]);
    if (!f.isEmpty() && f[0].toInt() > 0) ids.push_back(f[0].toInt());
  }
  return ids;
}

std::vector<CupsdHarness::Job> CupsdHarness::jobs(const QString& queue, const QString& which) const {
  std::vector<Job> out;
  for (int id : job_ids(queue, which)) {
    const QStringList lines = ipptool(QStringLiteral("job.test"), printer_uri(queue), {QStringLiteral("job=%1").arg(id)})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A good answer is the line of column names and one line of values. A job whose query fails is
    // left out, so the result can be shorter than job_ids().
    if (lines.size() < 2) continue;
    // The fields come in the order of the DISPLAY lines in GET_JOB_TEST: id, name, state.
    const QStringList f = csv_fields(lines[1]);
    if (f.size() >= 3) out.push_back({f[0].toInt(), f[1], f[2]});
  }
  // Ids rise as jobs are submitted, so the caller gets submission order whatever order the
  // scheduler listed them in.
  std::sort(out.begin(), out.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
  return out;
}

// For Get-Jobs, completed also covers aborted and canceled jobs, so true means finished, not
// printed well; jobs() tells the states. The check runs at least once, even with a timeout of 0,
// and the time is tested only between checks, so a slow ipptool can stretch the wait.
bool CupsdHarness::wait_for_jobs(const QString& queue, int count, int timeout_ms) const {
  QElapsedTimer t;
  t.start();
  do {
    if (job_ids(queue, QStringLiteral("not-completed")).empty() && int(job_ids(queue).size()) >= count) return true;
    QThread::msleep(POLL_MS);
  } while (t.elapsed() < timeout_ms);
  return false;
}

QString CupsdHarness::error_log_tail(int lines) const {
  if (!dir_) return {};
  QFile f(dir_->filePath(QStringLiteral("log/error_log")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList all = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  // The scheduler logs at debug level; without this step those lines would crowd the warnings and
  // errors out of the tail.
  all.removeIf([](const QString& l) { return l.startsWith(QLatin1String("D [")); });
  return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(QLatin1Char('\n'));
}

QImage decode_zpl_graphic(const QByteArray& zpl, int width_dots) {
  // ~DG<name>,<total bytes>,<bytes per row>,<data>: hex digits with ZPL's run-length letters.
  const qsizetype start = zpl.indexOf("~DG");
  if (start < 0) return {};
  // The data may hold commas too, so there can be more than four parts; only the first three are
  // used, and the fourth merely proves that data follows.
  const QList<QByteArray> head = zpl.mid(start, 64).split(',');
  if (head.size() < 4) return {};
  const int total = head[1].toInt(), row_bytes = head[2].toInt();
  if (row_bytes <= 0 || total % row_bytes != 0) return {};
  // For a header with 124236 and 102, this gives 124236 / 102 = 1218 rows of 204 hex digits.
  const int rows = total / row_bytes, digits_per_row = row_bytes * 2;
  // Without a width from the caller, ^PW decides: rows of 102 bytes hold 816 dots, but ^PW812 cuts
  // the padding off. With no ^PW the full row counts. The width must fit in the row, as the pixel
  // loop reads row byte x >> 3.
  if (width_dots <= 0) {
    const qsizetype pw = zpl.indexOf("^PW");
    qsizetype end = pw + 3;
    while (pw >= 0 && end < zpl.size() && std::isdigit(uchar(zpl[end]))) ++end;
    width_dots = pw >= 0 ? zpl.mid(pw + 3, end - pw - 3).toInt() : row_bytes * 8;
  }
  // The 3 is for the commas after the three header fields: in ~DGA,8,2,FF the data starts at 4 + 1
  // + 1 + 3 = 9.
  qsizetype pos = start + head[0].size() + head[1].size() + head[2].size() + 3;
  // Starts as a blank row, so a repeat mark on the first row gives white.
  QByteArray previous(digits_per_row, '0'), row;
  QImage out(width_dots, rows, QImage::Format_Grayscale8);
  // Rows the data never reaches stay white.
  out.fill(255);
  int repeat = 0;
  // y moves on only when a row is complete. At the top of each turn row is shorter than
  // digits_per_row, so the fills below never get a negative length.
  for (int y = 0; y < rows && pos < zpl.size();) {
    const char c = zpl[pos++];
    if (c == ':') {
      // A colon stands for a whole copy of the row above.
      row = previous;
    } else if (c == ',') {
      // A comma fills the rest of the row with white, an exclamation mark with black; at the start
      // of a row they make the whole row.
      row.append(QByteArray(digits_per_row - row.size(), '0'));
    } else if (c == '!') {
      row.append(QByteArray(digits_per_row - row.size(), 'F'));
    } else if (c >= 'G' && c <= 'Y') {
      // G to Y count 1 to 19 and g to z count 20 to 400 in steps of 20. Counts add up until a
      // digit comes: hIF is 40 + 3 = 43 times F. Hex digits end at F and f, so the ranges do not
      // overlap.
      repeat += c - 'G' + 1;
      continue;
    } else if (c >= 'g' && c <= 'z') {
      repeat += (c - 'g' + 1) * 20;
      continue;
    } else if (std::isxdigit(uchar(c))) {
      // A digit with no count before it stands for itself once.
      row.append(QByteArray(std::max(1, repeat), char(std::toupper(uchar(c)))));
      repeat = 0;
      if (row.size() < digits_per_row) continue;
    } else {
      continue;  // line ends and other layout
    }
    // A run that goes past the end of its row means the data does not match the header, so the
    // whole image is given up.
    if (row.size() != digits_per_row) return {};
    const QByteArray bytes = QByteArray::fromHex(row);
    for (int x = 0; x < width_dots; ++x) {
      // The highest bit is the leftmost dot: x = 10 is in byte 1, shifted right by 7 - 2 = 5. A
      // set bit is a burnt dot, so it turns black.
      if ((uchar(bytes[x >> 3]) >> (7 - (x & 7))) & 1) out.scanLine(y)[x] = 0;
    }
    previous = row;
    row.clear();
    repeat = 0;
    ++y;
  }
  return out;
}

QImage decode_pwg_raster(const QByteArray& data) {
  struct Reader {
    const QByteArray* data;
    qsizetype pos = 0;
  } reader{&data};
  // libcups takes a plain function pointer, so the lambda captures nothing and gets its position
  // through ctx. At the end of the data n is 0, which tells the library that the stream is over.
  auto read = [](void* ctx, unsigned char* buffer, size_t length) -> ssize_t {
    auto* r = static_cast<Reader*>(ctx);
    const qsizetype n = std::min<qsizetype>(qsizetype(length), r->data->size() - r->pos);
    std::memcpy(buffer, r->data->constData() + r->pos, size_t(n));
    r->pos += n;
    return ssize_t(n);
  };
  cups_raster_t* raster = cupsRasterOpenIO(read, &reader, CUPS_RASTER_READ);
  if (!raster) return {};
  cups_page_header2_t h;
  QImage out;
  // Only one-bit pages are decoded; another depth, or a header that cannot be read, gives a null
  // image.
  if (cupsRasterReadHeader2(raster, &h) && h.cupsBitsPerColor == 1 && h.cupsBitsPerPixel == 1) {
    // In the K colour space a 1 bit is ink; otherwise a 1 is taken as light, as in W, and the test
    // in the pixel loop flips.
    const bool black_is_one = h.cupsColorSpace == CUPS_CSPACE_K;
    out = QImage(int(h.cupsWidth), int(h.cupsHeight), QImage::Format_Grayscale8);
    std::vector<unsigned char> line(h.cupsBytesPerLine);
    for (unsigned y = 0; y < h.cupsHeight; ++y) {
      // A short row throws the image away, so a caller never compares against half a page.
      if (cupsRasterReadPixels(raster, line.data(), h.cupsBytesPerLine) != h.cupsBytesPerLine) {
        out = QImage();
        break;
      }
      uchar* o = out.scanLine(int(y));
      for (unsigned x = 0; x < h.cupsWidth; ++x) {
        const bool one = (line[x >> 3] >> (7 - (x & 7))) & 1;
        o[x] = (one == black_is_one) ? 0 : 255;
      }
    }
  }
  // Reached on each path once the stream is open, also after a broken row. reader is still alive
  // here, as the stream holds a pointer to it.
  cupsRasterClose(raster);
  return out;
}

}  // namespace tavorin::test
