/*
 * Finds text that identifies this Linux machine. One function takes it from the first candidate
 * file with a non-blank line among those it reads; the other builds a substitute from a hardware
 * address and the host name. Neither calls the other, so the fallback is the caller's choice.
 */
#include "platform/machine_identity.h"

#include <QFile>
#include <QHostInfo>
#include <QNetworkInterface>
#include <algorithm>

namespace tavorin {

QString read_machine_guid(const QStringList& candidates) {
  const QStringList files = candidates.isEmpty()
                                ? QStringList{QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")}
                                : candidates;
  for (const QString& path : files) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    // Blank lines are passed over, but the limits of eight lines and 256 bytes each keep a large
    // or odd file from being read through.
    for (int line = 0; line < 8 && !f.atEnd(); ++line) {
      const QString id = QString::fromUtf8(f.readLine(256)).trimmed();
      if (!id.isEmpty()) return id;
    }
  }
  return QString();
}

QString fallback_machine_id() {
  QList<QNetworkInterface> ifaces = QNetworkInterface::allInterfaces();
  std::sort(ifaces.begin(), ifaces.end(),
            [](const QNetworkInterface& a, const QNetworkInterface& b) { return a.name() < b.name(); });
  quint64 mac = 0;
  for (const QNetworkInterface& i : ifaces) {
    if (i.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
    const QString hw = i.hardwareAddress();
    if (hw.isEmpty()) continue;
    bool ok = false;
    // Without its colons the address is read as hexadecimal, so an ending of 01:0A after zeros
    // gives 266. One that is all zero or does not parse leaves the search to the next interface.
    const quint64 v = QString(hw).remove(QLatin1Char(':')).toULongLong(&ok, 16);
    if (ok && v != 0) {
      mac = v;
      break;
    }
  }
  return QString::number(mac) + QLatin1Char(':') + QHostInfo::localHostName();
}

}  // namespace tavorin
