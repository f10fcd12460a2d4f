#pragma once
// Reading a file the user picked (an open panel, a drop, a paste of file links). Only a regular
// file is read: a pipe, a device or a socket has no size to check, and opening or reading one may
// wait forever. Its size is checked before anything is read, and no more than that is read. Call
// it off the main thread: the file may sit on a slow or network disk.
#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// The bytes of the regular file at `path` (links followed) when it holds at most `maxBytes`;
// nothing when it is missing, not a regular file, larger, or cannot be read. It is opened without
// waiting and checked once open, so a pipe put in its place after a first look does not block
// either; a file that grew after its size was checked gives nothing.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes);

} // namespace platform
