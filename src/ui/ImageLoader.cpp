/*
 * Fetches images over http or https and keeps the decoded ones in memory. A view calls request()
 * while painting; that runs image(), which downloads, decodes on a worker thread, stores the
 * result and emits imageLoaded so the view can paint again from memoryImage(). The sets of loading
 * and failed addresses are consulted only by request(), so repeated paints start one load, while a
 * direct image() call goes ahead whatever they hold.
 */
#include "ui/ImageLoader.h"

#include "ui/ImageBytes.h"

#include <QBuffer>
#include <QImageReader>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

namespace {
std::optional<QImage> decodeImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    presetImageFormat(reader, bytes);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}
} // namespace

ImageLoader::ImageLoader(QObject *parent) : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    // Each image is inserted at cost 1, so this limit counts images, not bytes.
    m_memory.setMaxCost(memoryLimit);
}

ImageLoader::~ImageLoader() = default;

ImageLoader &ImageLoader::shared()
{
    static ImageLoader *instance = new ImageLoader();
    return *instance;
}

bool ImageLoader::isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.isRelative() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Strict parsing makes malformed text an invalid address instead of a silently corrected one.
std::optional<QUrl> ImageLoader::fetchableURL(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!isFetchable(url))
        return std::nullopt;
    return url;
}

QCoro::Task<std::optional<QByteArray>> ImageLoader::download(QUrl url)
{
    if (!isFetchable(url))
        co_return std::nullopt;
    QNetworkRequest request(url);
    // Redirects may only stay on http(s) and never step down from https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = m_network->get(request);
    QPointer<QNetworkReply> guard(reply);
    co_await reply;
    // The reply belongs to m_network and so goes with the loader; after the wait the raw pointer
    // may be used only while the guard still holds.
    if (!guard)
        co_return std::nullopt;
    reply->deleteLater();
    // Reads as 0 when no HTTP answer came, which the range check below turns into a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        co_return std::nullopt;
    co_return reply->readAll();
}

std::optional<QImage> ImageLoader::memoryImage(const QUrl &url) const
{
    if (const QImage *image = m_memory.object(url))
        return *image;
    return std::nullopt;
}

QCoro::Task<std::optional<QImage>> ImageLoader::image(QUrl url)
{
    if (auto cached = memoryImage(url))
        co_return cached;
    if (!isFetchable(url))
        co_return std::nullopt;
    // The loader can be deleted during either wait, so self is checked after each one before any
    // member is touched.
    QPointer<ImageLoader> self(this);
    QCoro::Task<std::optional<QByteArray>> fetching = download(url);
    const std::optional<QByteArray> bytes = co_await std::move(fetching);
    if (!self || !bytes)
        co_return std::nullopt;
    QFuture<std::optional<QImage>> decoding = QtConcurrent::run(&decodeImage, *bytes);
    std::optional<QImage> decoded = co_await decoding;
    if (!self || !decoded)
        co_return std::nullopt;
    // The cache owns the new QImage and drops the least recently used ones when full.
    m_memory.insert(url, new QImage(*decoded), 1);
    emit imageLoaded(url);
    co_return decoded;
}

void ImageLoader::request(const QUrl &url)
{
    if (!isFetchable(url) || m_memory.contains(url) || m_loading.contains(url) || m_failed.contains(url))
        return;
    m_loading.insert(url);
    runRequest(url);
}

QCoro::Task<void> ImageLoader::runRequest(QUrl url)
{
    QPointer<ImageLoader> self(this);
    QCoro::Task<std::optional<QImage>> loading = image(url);
    const std::optional<QImage> got = co_await std::move(loading);
    if (!self)
        co_return;
    m_loading.remove(url);
    // Nothing removes an address from this set, so request() skips it for the loader's lifetime.
    if (!got)
        m_failed.insert(url);
}

#include "moc_ImageLoader.cpp"
