#pragma once
// The App Store Connect client. Every request carries an ES256 bearer token signed locally with
// the user's Admin key (which never leaves this computer); tokens live 1200 s and are reused from
// one process-wide cache while more than 60 s remain. Failures become ASCError with fixed texts.
#include "appstoreconnect/ASCModels.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class QNetworkAccessManager;

// An App Store Connect API key: the issuer id, the key id and the whole text of its .p8 file.
struct AdminKeyCredentials {
    QString issuerId;
    QString keyId;
    QString privateKeyPEM;
    bool operator==(const AdminKeyCredentials &) const = default;
    // The Keychain form: {"issuerId", "keyId", "privateKeyPEM"}, all three required strings.
    static auto jsonFields()
    {
        return std::make_tuple(json::field("issuerId", &AdminKeyCredentials::issuerId), json::field("keyId", &AdminKeyCredentials::keyId),
                               json::field("privateKeyPEM", &AdminKeyCredentials::privateKeyPEM));
    }

    // The bearer token for these credentials. A cached token is reused while it has more than
    // 60 s left, unless `fresh` asks for a new signature. Throws ASCError::invalidKey when the
    // text is not a PKCS #8 P-256 private key (the cache is then left as it was).
    QString signedToken(int lifetimeSeconds = 1200, bool fresh = false) const;

    // The process-wide token cache. Entries are keyed by issuer id, key id and the SHA-256 of
    // the key text, so a token never outlives a change of any of the three.
    static void removeCachedTokens(const QString &keyId);  // every entry of that key id
    static void clearTokenCacheForTesting();
    static int cachedTokenCountForTesting();
    // The wall clock of the token times (Unix seconds); tests move it by hand.
    static void setClockForTesting(std::function<qint64()> nowSeconds);
};

class ASCError : public std::exception {
public:
    enum class Kind { authRejected, apple, transport, rateLimited, notFound, invalidKey };

    static ASCError authRejected(int status, std::optional<QString> appleCode);
    static ASCError apple(int status, std::optional<QString> code);
    static ASCError transport(QString description);
    static ASCError rateLimited();
    static ASCError notFound();
    static ASCError invalidKey();

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    const std::optional<QString> &code() const { return m_code; }
    QString errorDescription() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    explicit ASCError(Kind kind, int status = 0, std::optional<QString> code = std::nullopt, QString detail = {});
    Kind m_kind;
    int m_status = 0;
    std::optional<QString> m_code;
    QString m_detail;
    std::string m_what;
};

// Where App Store Connect lives: the network manager, the API's base address and the web
// site's base address. The defaults are the backend client's manager and the build's
// addresses; tests point them at the in-process stand-in.
struct ASCEndpoint {
    QNetworkAccessManager *network = nullptr;
    QUrl apiBase;
    QUrl webBase;
    int timeoutMs = 60000;
};
const ASCEndpoint &ascEndpoint();
void setASCEndpoint(ASCEndpoint endpoint);

using ASCQuery = QList<std::pair<QString, QString>>;

class ASCClient {
public:
    explicit ASCClient(AdminKeyCredentials credentials);

    const AdminKeyCredentials &credentials() const { return m_credentials; }
    QUrl base() const { return m_base; }
    // Sign a new token for every request instead of using the cache (the key check).
    void setFreshTokens(bool fresh) { m_freshTokens = fresh; }

    // The base address with the path appended and, when there are any, the query items in order.
    QUrl url(const QString &path, const ASCQuery &query = {}) const;
    // A GET request of an address with the 60-second time-out.
    QNetworkRequest getRequest(const QUrl &address) const;

    // Adds the token and "Accept", sends, maps failures; returns the body of a 2xx answer.
    QCoro::Task<QByteArray> sendRaw(QNetworkRequest request, QByteArray method, std::optional<QByteArray> body);

    template <class T>
    QCoro::Task<T> send(QNetworkRequest request, QByteArray method = "GET", std::optional<QByteArray> body = std::nullopt)
    {
        QCoro::Task<QByteArray> sending = sendRaw(std::move(request), std::move(method), std::move(body));
        const QByteArray bytes = co_await std::move(sending);
        co_return decodeAnswer<T>(bytes);
    }
    template <class T>
    QCoro::Task<T> get(QString path, ASCQuery query = {})
    {
        return send<T>(getRequest(url(path, query)));
    }

    template <class T>
    static T decodeAnswer(const QByteArray &bytes)
    {
        try {
            return json::decode<T>(bytes, json::Keys::plain);
        } catch (const json::DecodeError &e) {
            throw ASCError::transport(QString::fromUtf8(e.what()));
        }
    }

    // ---- reads ----
    QCoro::Task<QList<ASCApp>> listApps();
    QCoro::Task<QHash<QString, QString>> analyticsReportRequests(QString appId);  // access type -> request id
    QCoro::Task<ASCListingRead> readListing(QString appId, StorePlatform store);  // never throws
    QCoro::Task<std::optional<QString>> listingVersionId(QString appId, StorePlatform store);
    QCoro::Task<VersionLookup> versionId(QString appId, ASCVersionPlatform platform);  // never throws
    QCoro::Task<std::optional<QString>> firstId(QString path, int limit, ASCQuery query = {});
    QCoro::Task<std::optional<QList<ASCLocalization>>> versionLocalizations(std::optional<QString> versionId);  // never throws
    QCoro::Task<QList<ASCLocalization>> infoLocalizations(QString appId);  // never throws
    QCoro::Task<QList<ASCListingVersion>> listingVersions(QString appId);
    QCoro::Task<QStringList> territories(QString appId);

    static constexpr int maxListingVersionPages = 25;

private:
    AdminKeyCredentials m_credentials;
    QUrl m_base;
    bool m_freshTokens = false;
};
