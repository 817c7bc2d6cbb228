#pragma once
// The raw identity text of this machine: the Linux counterpart of the Windows MachineGuid.
#include <QString>
#include <QStringList>

namespace tavorin {

// The first non-empty line of /etc/machine-id, else /var/lib/dbus/machine-id; empty when neither exists.
QString read_machine_guid(const QStringList& candidates = {});

// "<48-bit hardware address as a decimal number>:<host name>", from the first non-loopback interface with
// a hardware address in name order (stable across starts); 0 when there is none.
QString fallback_machine_id();

}  // namespace tavorin
