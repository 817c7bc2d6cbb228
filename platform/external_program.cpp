#include "platform/external_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <csignal>
#include <unistd.h>

#include "platform/file_checks.h"

namespace tavorin {

QString find_program(const QStringList& names, const QStringList& fallbacks) {
  for (const QString& n : names) {
    const QString found = QStandardPaths::findExecutable(n);
    if (!found.isEmpty()) return QFileInfo(found).absoluteFilePath();
  }
  for (const QString& f : fallbacks) {
    const QFileInfo fi(f);
    // A relative fallback is skipped, as its meaning would depend on the current directory.
    if (fi.isAbsolute() && fi.isFile() && fi.isExecutable()) return fi.absoluteFilePath();
  }
  return {};
}

ProgramRun run_program_limited(const QString& program, const QStringList& args, const QString& work_dir,
                               int timeout_ms, const QStringList& extra_env) {
  ProgramRun run;
  QProcess p;
  p.setProgram(program);
  p.setArguments(args);
  p.setWorkingDirectory(work_dir);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setStandardInputFile(QProcess::nullDevice());
  if (!extra_env.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : extra_env) {
      const qsizetype eq = kv.indexOf(QLatin1Char('='));
      if (eq > 0) env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    p.setProcessEnvironment(env);
  }
  // A session of its own: LibreOffice starts a second process, and a time-out must end both.
  p.setChildProcessModifier([] { ::setsid(); });
  p.start();
  if (!p.waitForStarted(10000)) {
    run.output = p.errorString().toUtf8();
    return run;
  }
  run.started = true;
  const qint64 pid = p.processId();
  // Read as it comes and keep only the end: a program that writes without pause (PostScript's
  // `{ s print } loop`) must not fill memory before its time is up. The end holds any error message.
  QElapsedTimer clock;
  clock.start();
  auto keep = [&run](const QByteArray& chunk) {
    run.output += chunk;
    if (run.output.size() > PROGRAM_OUTPUT_MAX_BYTES) {
      run.output.remove(0, run.output.size() - PROGRAM_OUTPUT_MAX_BYTES);
      run.output_cut = true;
    }
  };
  while (p.state() != QProcess::NotRunning) {
    const qint64 left = timeout_ms - clock.elapsed();
    if (left <= 0) {
      run.timed_out = true;
      if (pid > 0) ::kill(-pid_t(pid), SIGKILL);
      p.kill();
      p.waitForFinished(5000);
      break;
    }
    p.waitForReadyRead(int(std::min<qint64>(left, 100)));
    keep(p.readAll());
  }
  keep(p.readAll());
  run.crashed = !run.timed_out && p.exitStatus() != QProcess::NormalExit;
  run.exit_code = p.exitCode();
  return run;
}

QStringList private_temp_env(const QString& dir) {
  return {QStringLiteral("TMPDIR=") + dir, QStringLiteral("TEMP=") + dir, QStringLiteral("TMP=") + dir};
}

bool stage_input(const QString& path, const QString& dir, const QString& name, QString* error) {
  QFile src(path);
  if (!src.exists()) {
    *error = QStringLiteral("No such file: %1").arg(QFileInfo(path).fileName());
    return false;
  }
  // A FIFO would block the copy for ever, a device would never end it.
  if (const QString problem = document_file_problem(path); !problem.isEmpty()) {
    *error = problem;
    return false;
  }
  if (!src.copy(QDir(dir).filePath(name))) {
    *error = QStringLiteral("The file could not be read: %1").arg(src.errorString());
    return false;
  }
  return true;
}

namespace {
constexpr int kOutputTail = 400;  // characters of a failing program's output kept for the message

QString output_tail(const QByteArray& out) {
  QString s = QString::fromLocal8Bit(out).trimmed();
  if (s.size() > kOutputTail) s = QStringLiteral("...") + s.right(kOutputTail);
  return s;
}
}  // namespace

// Checks run from the earliest failure on, so an exit status is quoted only for a program that
// ended by itself.
QString run_failure_text(const QString& tool, const ProgramRun& run, int timeout_ms) {
  if (!run.started) return QStringLiteral("%1 could not be started: %2").arg(tool, output_tail(run.output));
  if (run.timed_out)
    return QStringLiteral("%1 did not finish within %2 seconds and was stopped.").arg(tool).arg(timeout_ms / 1000.0);
  if (run.crashed) return QStringLiteral("%1 stopped unexpectedly.").arg(tool);
  QString msg = QStringLiteral("%1 failed (exit status %2).").arg(tool).arg(run.exit_code);
  const QString tail = output_tail(run.output);
  if (!tail.isEmpty()) msg += QLatin1Char('\n') + tail;
  return msg;
}

}  // namespace tavorin
