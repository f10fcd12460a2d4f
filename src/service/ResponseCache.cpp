#include "service/ResponseCache.h"

#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QThread>
#include <QPromise>
#include <QThreadPool>

#include <atomic>

namespace {

// Writes of one file run one after another on the pool, in the order they were made; while one
// runs, only the newest of the writes made meanwhile is kept (an older one would be replaced at
// once anyway). The locks here are held only to look at or change these tables, never while
// touching the disk.
struct CacheState {
    QMutex lock;             // guards folder and queues
    QString folder;          // worked out on first use
    std::atomic<quint64> generation{0};  // advanced by removeAllCacheFiles; older writes are dropped
    struct Queue {
        std::function<QByteArray()> next;  // the newest write not started yet
        quint64 nextGeneration = 0;
        bool hasNext = false;
        bool running = false;              // a worker is draining this file's queue
    };
    QHash<QString, Queue> queues;          // by file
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

// Reads get a pool of their own so that they never queue behind the writes.
QThreadPool &readers()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

QString folderLocked(CacheState &s)
{
    if (s.folder.isEmpty())
        s.folder = platform::appDataFolder() + QStringLiteral("/cache");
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
    CacheState &s = state();
    if (s.generation.load() != generation)
        return;
    QByteArray bytes;
    try {
        bytes = encodeValue();
    } catch (...) {
        return;  // a value that can't be encoded writes nothing
    }
    if (bytes.isEmpty() || s.generation.load() != generation)
        return;
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return;
    }
    if (s.generation.load() != generation) {
        out.cancelWriting();
        return;
    }
    if (!out.commit())
        return;
    // The copy is dated by the app's clock, as every other instant the screens read.
    QFile written(file);
    if (written.open(QIODevice::ReadOnly))
        written.setFileTime(platform::now(), QFileDevice::FileModificationTime);
    // A removeAllCacheFiles that ran during the commit belongs to a signed-out account: take
    // the file back out. No newer write of this file can have landed meanwhile (they run in
    // order), so only this one is removed.
    if (s.generation.load() != generation)
        QFile::remove(file);
}

// Runs the writes of one file until none is left.
void drain(const QString &file)
{
    CacheState &s = state();
    for (;;) {
        std::function<QByteArray()> encode;
        quint64 generation;
        {
            QMutexLocker guard(&s.lock);
            auto it = s.queues.find(file);
            if (it == s.queues.end())
                return;
            if (!it->hasNext) {
                s.queues.erase(it);
                return;
            }
            encode = std::move(it->next);
            generation = it->nextGeneration;
            it->next = nullptr;
            it->hasNext = false;
        }
        writeNow(file, encode, generation);
    }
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
    QString folder;
    {
        QMutexLocker guard(&s.lock);
        ++s.generation;
        for (auto &queue : s.queues) {
            queue.next = nullptr;
            queue.hasNext = false;
        }
        folder = folderLocked(s);
    }
    QDir(folder).removeRecursively();
}

void setCacheFolderForTesting(const QString &folder)
{
    CacheState &s = state();
    {
        QMutexLocker guard(&s.lock);
        s.folder = folder;
    }
    QDir().mkpath(folder);
}

void waitForCacheWritesForTesting()
{
    writers().waitForDone();
}

bool waitForCacheReadsForTesting(int ms)
{
    return readers().waitForDone(ms);
}

namespace cachedetail {

void scheduleWrite(const QString &file, std::function<QByteArray()> encodeValue)
{
    CacheState &s = state();
    QMutexLocker guard(&s.lock);
    CacheState::Queue &queue = s.queues[file];
    queue.next = std::move(encodeValue);  // replaces an older write that hasn't started
    queue.nextGeneration = s.generation.load();
    queue.hasNext = true;
    if (!queue.running) {
        queue.running = true;
        writers().start([file]() { drain(file); });
    }
}

std::optional<QByteArray> readFile(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    return in.readAll();
}

} // namespace cachedetail

namespace cachedetail {

QFuture<std::optional<QByteArray>> readFileAsync(const QString &file)
{
    auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
    promise->start();
    QFuture<std::optional<QByteArray>> future = promise->future();
    readers().start([promise, file]() {
        promise->addResult(readFile(file));
        promise->finish();
    });
    return future;
}

} // namespace cachedetail
