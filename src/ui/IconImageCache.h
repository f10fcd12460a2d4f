#pragma once
// The one process-wide store of app icon images: a memory cache of decoded images (at most 1500,
// and at most `memoryByteLimit` bytes of pixels; the least recently used go first), a folder of
// the downloaded files (named by the SHA-256 of the address) and the download itself, with
// concurrent requests for one address merged into one load. Reading files and decoding run on
// worker threads; only http and https addresses are downloaded. A download that receives nothing
// for `downloadTimeout` gives up; a failed or timed-out address is not remembered, so a later
// request tries it again.
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QCoro/QCoroTask>

#include <list>
#include <memory>
#include <optional>

class QNetworkAccessManager;

class IconImageCache : public QObject {
    Q_OBJECT
public:
    static constexpr int memoryLimit = 1500;
    static constexpr qint64 memoryByteLimit = 192ll * 1024 * 1024;
    static constexpr int prefetchWidth = 6;
    static constexpr int defaultDownloadTimeoutMs = 20000;

    // `directory`: the disk folder (created); empty means no disk cache.
    explicit IconImageCache(QString directory, QObject *parent = nullptr);
    ~IconImageCache() override;

    // The shared instance, its files under platform::userCacheFolder() + "/AppIcons".
    static IconImageCache &shared();

    // Memory, then a load already under way, else a new load (disk, then network). Never throws;
    // nothing means no image. Call on the main thread.
    QCoro::Task<std::optional<QImage>> image(QUrl url);
    // The image in memory for the address, if any (no loading).
    std::optional<QImage> memoryImage(const QUrl &url) const;
    bool isUncached(const QUrl &url) const { return !memoryImage(url).has_value(); }
    // Starts loading every valid address not yet in memory, at most 6 at once; returns at once.
    void prefetch(const QStringList &urlStrings);
    // The file of an address: directory + "/" + 64 lowercase hex digits of the SHA-256 of the
    // address text; empty without a directory.
    QString fileURL(const QUrl &url) const;
    QString directory() const { return m_directory; }

    // Decodes image bytes (any format Qt reads); nothing when they are not an image.
    static std::optional<QImage> decodeIconImage(const QByteArray &data);

    // Loads under way (the number of addresses being loaded now).
    int loadsUnderWay() const;

    // How long a download may go without receiving data before it gives up.
    void setDownloadTimeout(int milliseconds) { m_downloadTimeoutMs = milliseconds; }
    int downloadTimeout() const { return m_downloadTimeoutMs; }
    // The memory cache's bounds (count and bytes of decoded pixels); shrinking evicts at once.
    void setMemoryLimits(int count, qint64 bytes);
    int memoryCount() const;
    qint64 memoryBytes() const;

signals:
    void loadStarted(const QUrl &url);
    void loadFinished(const QUrl &url, bool gotImage);

private:
    struct Pending;
    QCoro::Task<void> runLoad(QUrl url, std::shared_ptr<Pending> pending);
    QCoro::Task<std::optional<QImage>> load(QUrl url);
    struct PrefetchQueue;
    QCoro::Task<void> prefetchWorker(std::shared_ptr<PrefetchQueue> queue);
    void remember(const QUrl &url, const QImage &image);
    void evictLocked();

    struct MemoryEntry {
        QImage image;
        qint64 bytes = 0;
        std::list<QUrl>::iterator use;  // position in m_recency
    };

    QString m_directory;
    QNetworkAccessManager *m_network;
    int m_downloadTimeoutMs = defaultDownloadTimeoutMs;
    mutable QMutex m_lock;  // guards the memory cache and m_inFlight
    // The memory cache: entries and their use order (most recent first).
    mutable QHash<QUrl, MemoryEntry> m_memory;
    mutable std::list<QUrl> m_recency;
    qint64 m_memoryBytes = 0;
    int m_countLimit = memoryLimit;
    qint64 m_byteLimit = memoryByteLimit;
    QHash<QUrl, std::shared_ptr<Pending>> m_inFlight;
};
