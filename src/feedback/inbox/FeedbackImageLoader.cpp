/*
 * Finds an attachment's picture in memory, in a load already running or by a new load, in that
 * order. image() makes this choice, and runLoad() downloads the bytes, decodes them on a worker
 * thread and fills the memory cache. Callers that join a running load wait on the future kept in
 * m_inFlight, so runLoad() has to finish its promise after a failure too.
 */
#include "feedback/inbox/FeedbackImageLoader.h"

#include "ui/ImageLoader.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

#include <memory>

FeedbackImageLoader::FeedbackImageLoader(QObject *parent) : QObject(parent)
{
    // The limit is in bytes, because runLoad() gives each image a cost of width times height times
    // 4.
    m_memory.setMaxCost(memoryLimit);
}

FeedbackImageLoader::~FeedbackImageLoader() = default;

FeedbackImageLoader &FeedbackImageLoader::shared()
{
    static FeedbackImageLoader *loader = new FeedbackImageLoader;
    return *loader;
}

QString FeedbackImageLoader::cacheKey(qint64 attachmentId, std::optional<int> largestPixelSize)
{
    return QString::number(attachmentId) + u'@' + QString::number(largestPixelSize.value_or(0));
}

std::optional<QImage> FeedbackImageLoader::memoryImage(const QString &key) const
{
    // The cache keeps ownership and may delete the image on a later insert; the returned copy
    // shares the pixels and stays valid.
    if (const QImage *image = m_memory.object(key))
        return *image;
    return std::nullopt;
}

std::optional<QImage> FeedbackImageLoader::decode(const QByteArray &bytes, std::optional<int> largestPixelSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // The size is read before any rotation from the file's metadata is applied, but only the
    // longer side counts and a quarter turn does not change it. With a limit of 384, 4000 by 3000
    // becomes 384 by 288.
    if (largestPixelSize && full.isValid()) {
        const int longer = std::max(full.width(), full.height());
        if (longer > *largestPixelSize) {
            // Formats that can scale while decoding do so; the rest are scaled after.
            reader.setScaledSize(full.scaled(*largestPixelSize, *largestPixelSize, Qt::KeepAspectRatio));
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Also catches files whose size could not be read before decoding.
    if (largestPixelSize && std::max(image.width(), image.height()) > *largestPixelSize)
        image = image.scaled(*largestPixelSize, *largestPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QCoro::Task<std::optional<QByteArray>> FeedbackImageLoader::download(QUrl url)
{
    if (!ImageLoader::isFetchable(url))
        co_return std::nullopt;
    if (m_fetch) {
        QCoro::Task<std::optional<QByteArray>> fetching = m_fetch(url);
        std::optional<QByteArray> got = co_await std::move(fetching);
        co_return got;
    }
    // A plain GET of the shared image fetcher: attachment links carry their own signature, never
    // our token or the backend's headers, and give up after a time limit.
    QCoro::Task<std::optional<QByteArray>> fetching = ImageLoader::shared().download(url);
    std::optional<QByteArray> got = co_await std::move(fetching);
    co_return got;
}

QCoro::Task<std::optional<QImage>> FeedbackImageLoader::image(FeedbackAttachment attachment, std::optional<int> largestPixelSize)
{
    const QString key = cacheKey(attachment.id, largestPixelSize);
    // Memory is asked before the link is checked, so a cached image is returned even when the link
    // is no longer valid.
    if (auto cached = memoryImage(key))
        co_return cached;
    const QUrl url(attachment.url, QUrl::StrictMode);
    if (!url.isValid())
        co_return std::nullopt;
    auto running = m_inFlight.constFind(key);
    if (running != m_inFlight.constEnd()) {
        // The future is copied out because runLoad() removes the entry before this wait ends.
        QFuture<std::optional<QImage>> joined = *running;
        std::optional<QImage> shared = co_await joined;
        co_return shared;
    }
    QCoro::Task<std::optional<QImage>> loading = runLoad(key, url, largestPixelSize);
    std::optional<QImage> result = co_await std::move(loading);
    co_return result;
}

QCoro::Task<std::optional<QImage>> FeedbackImageLoader::runLoad(QString key, QUrl url, std::optional<int> size)
{
    auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
    promise->start();
    // Entered before the first co_await, so a second caller arriving during the download finds it.
    m_inFlight.insert(key, promise->future());
    ++m_downloadsStarted;
    QPointer<FeedbackImageLoader> self(this);
    QCoro::Task<std::optional<QByteArray>> fetching = download(url);
    const std::optional<QByteArray> bytes = co_await std::move(fetching);
    std::optional<QImage> image;
    if (bytes) {
        QFuture<std::optional<QImage>> decoding = QtConcurrent::run(&FeedbackImageLoader::decode, *bytes, size);
        image = co_await decoding;
    }
    // The loader may be destroyed during the waits. Its members are then left alone, but the
    // promise below still finishes for the joined callers.
    if (self) {
        m_inFlight.remove(key);
        if (image)
            m_memory.insert(key, new QImage(*image), qMax<qint64>(1, qint64(image->width()) * image->height() * 4));
    }
    promise->addResult(image);
    promise->finish();
    co_return image;
}

#include "moc_FeedbackImageLoader.cpp"
