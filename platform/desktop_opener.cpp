/*
 * Checks that the path names an existing file, finds xdg-open and starts it detached, so the
 * caller learns whether the launch worked without waiting for the viewer to close.
 */
#include "platform/desktop_opener.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "platform/external_program.h"

namespace tavorin {

std::optional<QString> XdgDesktopOpener::open(const QString& path) {
  const QFileInfo file(path);
  if (!file.isFile()) return QStringLiteral("no such file: %1").arg(path);
  const QString program = find_program({QStringLiteral("xdg-open")});
  if (program.isEmpty()) return QStringLiteral("xdg-open was not found on the search path");
  QProcess p;
  p.setProgram(program);
  // An absolute path starts with a slash, so a file named -x.pdf is not taken for an option.
  p.setArguments({file.absoluteFilePath()});
  p.setWorkingDirectory(file.absolutePath());
  p.setStandardInputFile(QProcess::nullDevice());
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  if (!p.startDetached()) return QStringLiteral("could not start %1: %2").arg(program, p.errorString());
  return std::nullopt;
}

}  // namespace tavorin
