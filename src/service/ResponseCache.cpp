#include "service/ResponseCache.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>

namespace {

struct CacheState {
    QMutex lock;           // guards folder, generation and the commit of every write
    QString folder;        // worked out on first use
    quint64 generation = 0;  // advanced by removeAllCacheFiles; older writes are dropped
};

CacheState &state()
{
    static CacheState s;
    return s;
}

QThreadPool &writers()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return *pool;
}

QString folderLocked(CacheState &s)
{
    if (s.folder.isEmpty()) {
        s.folder = platform::appDataFolder() + QStringLiteral("/cache");
        QDir().mkpath(s.folder);
    }
    return s.folder;
}

QString fileNameOf(QString key)
{
    for (QChar c : {u'/', u':', u'?', u'=', u'&'})
        key.replace(c, u'_');
    return key + QStringLiteral(".json");
}

void writeNow(const QString &file, const std::function<QByteArray()> &encodeValue, quint64 generation)
{
    QByteArray bytes;
    try {
        bytes = encodeValue();
    } catch (...) {
        return;  // a value that can't be encoded writes nothing
    }
    if (bytes.isEmpty())
        return;
    CacheState &s = state();
    const QString folder = QFileInfo(file).absolutePath();
    {
        QMutexLocker guard(&s.lock);
        if (s.generation != generation)
            return;
        QDir().mkpath(folder);
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return;
    }
    // The commit happens under the lock, so a removeAllCacheFiles that ran while this file was
    // being written (and so belongs to a signed-out account) is seen here and the file dropped.
    QMutexLocker guard(&s.lock);
    if (s.generation != generation) {
        out.cancelWriting();
        return;
    }
    out.commit();
}

} // namespace

QString cacheFolderURL()
{
    CacheState &s = state();
    QMutexLocker guard(&s.lock);
    return folderLocked(s);
}

QString cacheFileURL(const QString &key)
{
    return cacheFolderURL() + QLatin1Char('/') + fileNameOf(key);
}

std::optional<QDateTime> cacheModificationDate(const QString &key)
{
    const QFileInfo info(cacheFileURL(key));
    if (!info.exists())
        return std::nullopt;
    const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime);
    if (!modified.isValid())
        return std::nullopt;
    return modified.toUTC();
}

void removeCacheFile(const QString &key)
{
    QFile::remove(cacheFileURL(key));
}

void removeAllCacheFiles()
{
    CacheState &s = state();
    QMutexLocker guard(&s.lock);
    ++s.generation;
    QDir(folderLocked(s)).removeRecursively();
}

void setCacheFolderForTesting(const QString &folder)
{
    CacheState &s = state();
    QMutexLocker guard(&s.lock);
    s.folder = folder;
    QDir().mkpath(folder);
}

void waitForCacheWritesForTesting()
{
    writers().waitForDone();
}

namespace cachedetail {

void scheduleWrite(const QString &file, std::function<QByteArray()> encodeValue)
{
    quint64 generation;
    {
        CacheState &s = state();
        QMutexLocker guard(&s.lock);
        generation = s.generation;
    }
    writers().start([file, encode = std::move(encodeValue), generation]() { writeNow(file, encode, generation); });
}

std::optional<QByteArray> readFile(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    return in.readAll();
}

} // namespace cachedetail
