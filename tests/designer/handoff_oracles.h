#pragma once
// Outside oracles for what the hand-off writes: python3's json for the design text and PIL for the
// picture. Both run /usr/bin/python3, where Debian's python3-pil is installed.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tavorin::test {

// Runs a python3 snippet with the arguments given; returns standard output, "ERROR: ..." on failure.
inline QString run_python(const QString& code, const QStringList& args = {}, const QByteArray& input = {}) {
  QProcess py;
  py.start("/usr/bin/python3", QStringList{"-c", code} + args);
  py.write(input);
  py.closeWriteChannel();
  if (!py.waitForFinished(30000) || py.exitCode() != 0)
    return "ERROR: " + QString::fromUtf8(py.readAllStandardError());
  return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

// What json.dumps(json.loads(text), ensure_ascii=False) gives for these bytes, as UTF-8.
inline QByteArray python_redump(const QByteArray& json_bytes) {
  QProcess py;
  py.start("/usr/bin/python3",
           {"-c", "import json,sys; sys.stdout.buffer.write(json.dumps(json.loads(sys.stdin.buffer.read()."
                  "decode('utf-8')), ensure_ascii=False).encode('utf-8'))"});
  py.write(json_bytes);
  py.closeWriteChannel();
  py.waitForFinished(30000);
  return py.exitCode() == 0 ? py.readAllStandardOutput() : "ERROR: " + py.readAllStandardError();
}

// "<format> <mode> <width>x<height>" of a picture file as PIL reads it.
inline QString pil_describe(const QString& path) {
  return run_python("import sys; from PIL import Image; im=Image.open(sys.argv[1]); "
                    "print(im.format, im.mode, '%dx%d' % im.size)",
                    {path});
}

}  // namespace tavorin::test
