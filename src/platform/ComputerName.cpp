/*
 * Finds a display name for the computer: the pretty host name from the machine-info file if there
 * is one, otherwise the system's host name. The file is read line by line and its value is decoded
 * by shell quoting rules.
 */
#include "platform/ComputerName.h"

#include <QFile>
#include <QSysInfo>

namespace platform {

namespace {

// One shell-style value: unquoted words with backslash escapes, '…' taken literally, "…" with
// \" \\ \$ \` escapes. Anything after the value (a comment) is ignored.
QString shellValue(const QByteArray &raw)
{
    // Bytes are collected first and decoded as UTF-8 at the end, so multi-byte characters survive
    // the byte-wise scan. Adjacent pieces join as in the shell: My" Big "'PC' gives My Big PC.
    QByteArray out;
    qsizetype i = 0;
    const qsizetype n = raw.size();
    while (i < n) {
        const char c = raw[i];
        if (c == '\'') {
            const qsizetype end = raw.indexOf('\'', i + 1);
            if (end < 0)
                return {};  // unterminated: not a value we can trust
            out += raw.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (c == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const char d = raw[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // Inside double quotes a backslash escapes only these four characters; before any
                // other it stays in the text.
                if (d == '\\' && i + 1 < n && QByteArrayView("\"\\$`").contains(raw[i + 1])) {
                    out += raw[i + 1];
                    i += 2;
                    continue;
                }
                out += d;
                ++i;
            }
            if (!closed)
                return {};
        } else if (c == '\\' && i + 1 < n) {
            out += raw[i + 1];
            i += 2;
        } else if (c == ' ' || c == '\t' || c == '#') {
            break;
        } else {
            out += c;
            ++i;
        }
    }
    return QString::fromUtf8(out);
}

} // namespace

QString prettyHostName(const QByteArray &machineInfo)
{
    // Stays empty when no line assigns the name, and becomes empty again if the last assignment
    // has an unclosed quote.
    QString found;
    for (const QByteArray &line : machineInfo.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith("PRETTY_HOSTNAME="))
            continue;
        // A later assignment replaces an earlier one, as in the shell.
        found = shellValue(trimmed.mid(qsizetype(sizeof("PRETTY_HOSTNAME=")) - 1)).trimmed();
    }
    return found;
}

QString computerName()
{
    QFile info(QStringLiteral("/etc/machine-info"));
    if (info.open(QIODevice::ReadOnly)) {
        // Reads at most 64 KiB, which bounds the work whatever the file's size. A missing file or
        // an empty result falls through to the host name.
        const QString pretty = prettyHostName(info.read(64 * 1024));
        if (!pretty.isEmpty())
            return pretty;
    }
    return QSysInfo::machineHostName().trimmed();
}

} // namespace platform
