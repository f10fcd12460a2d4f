#pragma once
// The computer's name as the user set it: the "pretty" host name of systemd's machine-info
// (which may hold spaces, capitals and apostrophes: "Ana’s Laptop"), else the host name.
#include <QByteArray>
#include <QString>

namespace platform {

// The PRETTY_HOSTNAME value of a machine-info file's text (shell-style assignments, values
// plain, double- or single-quoted, with backslash escapes); empty when it has none.
QString prettyHostName(const QByteArray &machineInfo);

// The pretty host name of /etc/machine-info when set, else the host name; empty when the system
// reports neither.
QString computerName();

} // namespace platform
