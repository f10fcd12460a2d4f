#pragma once
// Images at addresses that come from the backend's answers (generated icons, attachments):
// fetched straight from their address with a plain GET (no backend headers, no session token),
// decoded on a worker thread and kept in a small memory cache. Only http and https addresses are
// fetched; any other scheme (file:, data:, qrc:, ...) gives nothing, so the view keeps its
// placeholder.
#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QNetworkAccessManager;

class ImageLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int memoryLimit = 200;
    static constexpr int timeoutMs = 30000;

    explicit ImageLoader(QObject *parent = nullptr);
    ~ImageLoader() override;

    static ImageLoader &shared();

    // An absolute http or https address with a host.
    static bool isFetchable(const QUrl &url);
    // The address of a text when it is fetchable; nothing otherwise.
    static std::optional<QUrl> fetchableURL(const QString &text);

    // The bytes at the address (any 2xx answer); nothing for another scheme, a transport failure,
    // an error status or a time-out. Call on the main thread.
    QCoro::Task<std::optional<QByteArray>> download(QUrl url);
    // The decoded image: memory first, else downloaded and decoded off the main thread.
    QCoro::Task<std::optional<QImage>> image(QUrl url);
    std::optional<QImage> memoryImage(const QUrl &url) const;
    // Starts loading an address unless it is in memory, already loading or failed before;
    // imageLoaded tells when it arrives. Views that paint images call it while painting.
    void request(const QUrl &url);

signals:
    void imageLoaded(const QUrl &url);

private:
    QCoro::Task<void> runRequest(QUrl url);
    QNetworkAccessManager *m_network;
    QCache<QUrl, QImage> m_memory;
    QSet<QUrl> m_loading;
    QSet<QUrl> m_failed;
};
