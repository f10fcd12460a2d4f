#include "ui/IconImageCache.h"

#include "platform/Desktop.h"
#include "platform/Paths.h"
#include "ui/ImageBytes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>

// One load that several callers may wait on.
struct IconImageCache::PrefetchQueue {
    QList<QUrl> urls;
    qsizetype next = 0;
};

struct IconImageCache::Pending : QObject {
    Q_OBJECT
public:
    bool done = false;
    std::optional<QImage> result;
signals:
    void finished();
};

namespace {

std::optional<QImage> readAndDecode(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return IconImageCache::decodeIconImage(file.readAll());
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(bytes);
    file.commit();  // a failed write is dropped
}

bool downloadable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

IconImageCache::IconImageCache(QString directory, QObject *parent)
    : QObject(parent), m_directory(std::move(directory)), m_network(new QNetworkAccessManager(this))
{
    if (!m_directory.isEmpty())
        QDir().mkpath(m_directory);  // a failure shows later as misses
}

IconImageCache::~IconImageCache() = default;

IconImageCache &IconImageCache::shared()
{
    static IconImageCache *cache = [] {
        const QString base = platform::userCacheFolder();
        auto *c = new IconImageCache(base.isEmpty() ? QString() : base + QStringLiteral("/AppIcons"));
        if (auto *app = QCoreApplication::instance())
            c->moveToThread(app->thread());
        return c;
    }();
    return *cache;
}

std::optional<QImage> IconImageCache::decodeIconImage(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    presetImageFormat(reader, data);
    reader.setAutoTransform(true);
    // Vector images may hold text, which needs the GUI font database; a process without a
    // QGuiApplication (command-line tools, non-GUI tests) can't render them.
    if (reader.format() == "svg" && !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Decode fully now (not at first drawing) into a format that paints fast.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QString IconImageCache::fileURL(const QUrl &url) const
{
    if (m_directory.isEmpty())
        return {};
    return m_directory + QLatin1Char('/') + sha256HexOf(url.toString(QUrl::FullyEncoded).toUtf8());
}

std::optional<QImage> IconImageCache::memoryImage(const QUrl &url) const
{
    QMutexLocker locker(&m_lock);
    const auto it = m_memory.find(url);
    if (it == m_memory.end())
        return std::nullopt;
    // A hit is a use: the entry moves to the front of the eviction order.
    m_recency.splice(m_recency.begin(), m_recency, it->use);
    return it->image;
}

void IconImageCache::remember(const QUrl &url, const QImage &image)
{
    QMutexLocker locker(&m_lock);
    const qint64 bytes = image.sizeInBytes();
    if (auto it = m_memory.find(url); it != m_memory.end()) {
        m_memoryBytes -= it->bytes;
        m_recency.erase(it->use);
        m_memory.erase(it);
    }
    m_recency.push_front(url);
    m_memory.insert(url, MemoryEntry{image, bytes, m_recency.begin()});
    m_memoryBytes += bytes;
    evictLocked();
}

void IconImageCache::evictLocked()
{
    // The newest entry stays even when it alone is over the byte limit: it is about to be shown.
    while (m_memory.size() > 1 && (m_memory.size() > m_countLimit || m_memoryBytes > m_byteLimit)) {
        const QUrl oldest = m_recency.back();
        m_recency.pop_back();
        m_memoryBytes -= m_memory.value(oldest).bytes;
        m_memory.remove(oldest);
    }
}

void IconImageCache::setMemoryLimits(int count, qint64 bytes)
{
    QMutexLocker locker(&m_lock);
    m_countLimit = std::max(count, 1);
    m_byteLimit = std::max<qint64>(bytes, 0);
    evictLocked();
}

int IconImageCache::memoryCount() const
{
    QMutexLocker locker(&m_lock);
    return int(m_memory.size());
}

qint64 IconImageCache::memoryBytes() const
{
    QMutexLocker locker(&m_lock);
    return m_memoryBytes;
}

int IconImageCache::loadsUnderWay() const
{
    QMutexLocker locker(&m_lock);
    return int(m_inFlight.size());
}

QCoro::Task<std::optional<QImage>> IconImageCache::image(QUrl url)
{
    if (auto hit = memoryImage(url))
        co_return hit;
    std::shared_ptr<Pending> pending;
    bool created = false;
    {
        QMutexLocker locker(&m_lock);
        pending = m_inFlight.value(url);
        if (!pending) {
            pending = std::make_shared<Pending>();
            m_inFlight.insert(url, pending);
            created = true;
        }
    }
    if (created)
        runLoad(url, pending);  // runs on by itself: a caller that goes away never cancels it
    if (!pending->done) {
        auto finished = qCoro(pending.get(), &Pending::finished);
        co_await finished;
    }
    std::optional<QImage> result = pending->result;
    co_return result;
}

QCoro::Task<void> IconImageCache::runLoad(QUrl url, std::shared_ptr<Pending> pending)
{
    emit loadStarted(url);
    QCoro::Task<std::optional<QImage>> loading = load(url);
    std::optional<QImage> result = co_await std::move(loading);
    {
        QMutexLocker locker(&m_lock);
        m_inFlight.remove(url);
    }
    pending->result = result;
    pending->done = true;
    emit pending->finished();
    emit loadFinished(url, result.has_value());
}

QCoro::Task<std::optional<QImage>> IconImageCache::load(QUrl url)
{
    const QString file = fileURL(url);
    if (!file.isEmpty()) {
        QFuture<std::optional<QImage>> reading = QtConcurrent::run(readAndDecode, file);
        std::optional<QImage> onDisk = co_await reading;
        if (onDisk) {
            remember(url, *onDisk);
            co_return onDisk;
        }
    }
    if (!downloadable(url))
        co_return std::nullopt;

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // A server that accepts and then stays silent must not hold the load (and a prefetch slot)
    // forever: the reply ends with OperationCanceledError and the address can be tried again.
    request.setTransferTimeout(m_downloadTimeoutMs);
    QNetworkReply *reply = m_network->get(request);
    QPointer<QNetworkReply> guard(reply);
    co_await reply;
    if (!guard)
        co_return std::nullopt;
    const bool failed = reply->error() != QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0;
    if (failed) {
        reply->deleteLater();
        co_return std::nullopt;  // a transport error or time-out; an HTTP error page simply won't decode
    }
    const QByteArray bytes = reply->readAll();
    reply->deleteLater();

    QFuture<std::optional<QImage>> decoding = QtConcurrent::run(&IconImageCache::decodeIconImage, bytes);
    std::optional<QImage> decoded = co_await decoding;
    if (!decoded)
        co_return std::nullopt;
    if (!file.isEmpty()) {
        QFuture<void> writing = QtConcurrent::run(writeAtomically, file, bytes);
        co_await writing;
    }
    remember(url, *decoded);
    co_return decoded;
}

void IconImageCache::prefetch(const QStringList &urlStrings)
{
    QList<QUrl> urls;
    QSet<QUrl> seen;
    for (const QString &s : urlStrings) {
        const QUrl url(s, QUrl::StrictMode);
        if (s.isEmpty() || !url.isValid() || seen.contains(url))
            continue;
        seen.insert(url);
        if (isUncached(url))
            urls.append(url);
    }
    if (urls.isEmpty())
        return;
    auto queue = std::make_shared<PrefetchQueue>();
    queue->urls = urls;
    for (int i = 0; i < std::min<qsizetype>(prefetchWidth, urls.size()); ++i)
        prefetchWorker(queue);
}

// One of the (at most six) workers of a prefetch: takes the next address until none is left.
QCoro::Task<void> IconImageCache::prefetchWorker(std::shared_ptr<PrefetchQueue> queue)
{
    while (queue->next < queue->urls.size()) {
        const QUrl url = queue->urls[queue->next++];
        QCoro::Task<std::optional<QImage>> loading = image(url);
        co_await std::move(loading);
    }
}

#include "IconImageCache.moc"

#include "moc_IconImageCache.cpp"
