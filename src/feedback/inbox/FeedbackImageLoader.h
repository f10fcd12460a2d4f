#pragma once
// The pixels of image attachments: downloaded from the attachment's link (http or https only,
// without the session token or the backend's headers, within a time limit), decoded off the main
// thread (thumbnails straight at 384 pixels on the longer side) and kept in a memory cache of at
// most 256 MiB of pixels, keyed by attachment id and size ("17@384", "17@0") so a reloaded link
// still finds its image. Callers asking for one key at the same time share one download; a failed
// key is not remembered and downloads again next time.
#include "feedback/inbox/FeedbackRecords.h"

#include <QCache>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>


class FeedbackImageLoader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 memoryLimit = 268435456;
    static constexpr int thumbnailPixels = 384;
    using Fetch = std::function<QCoro::Task<std::optional<QByteArray>>(QUrl)>;

    explicit FeedbackImageLoader(QObject *parent = nullptr);
    ~FeedbackImageLoader() override;
    static FeedbackImageLoader &shared();

    static QString cacheKey(qint64 attachmentId, std::optional<int> largestPixelSize);
    // The image when it is in memory; never downloads.
    std::optional<QImage> memoryImage(const QString &key) const;
    QCoro::Task<std::optional<QImage>> image(FeedbackAttachment attachment, std::optional<int> largestPixelSize);
    // Decodes, scaled so the longer side is at most the size (never enlarged); runs on any thread.
    static std::optional<QImage> decode(const QByteArray &bytes, std::optional<int> largestPixelSize);
    // Downloads an attachment's bytes: http(s) only, no credentials, time limit; nothing on failure.
    QCoro::Task<std::optional<QByteArray>> download(QUrl url);

    void setFetchForTesting(Fetch fetch) { m_fetch = std::move(fetch); }
    int downloadsStarted() const { return m_downloadsStarted; }
    qint64 memoryCost() const { return m_memory.totalCost(); }

private:
    QCoro::Task<std::optional<QImage>> runLoad(QString key, QUrl url, std::optional<int> size);
    QCache<QString, QImage> m_memory;
    QHash<QString, QFuture<std::optional<QImage>>> m_inFlight;
    Fetch m_fetch;
    int m_downloadsStarted = 0;
};
