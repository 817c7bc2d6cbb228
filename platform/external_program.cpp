#include "platform/external_program.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <unistd.h>

namespace tavorin {

QString find_program(const QStringList& names, const QStringList& fallbacks) {
  for (const QString& n : names) {
    const QString found = QStandardPaths::findExecutable(n);
    if (!found.isEmpty()) return QFileInfo(found).absoluteFilePath();
  }
  for (const QString& f : fallbacks) {
    const QFileInfo fi(f);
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
  if (!p.waitForFinished(timeout_ms)) {
    run.timed_out = true;
    if (pid > 0) ::kill(-pid_t(pid), SIGKILL);
    p.kill();
    p.waitForFinished(5000);
  }
  run.output = p.readAll();
  run.crashed = !run.timed_out && p.exitStatus() != QProcess::NormalExit;
  run.exit_code = p.exitCode();
  return run;
}

}  // namespace tavorin
