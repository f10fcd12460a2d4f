#pragma once
// The one client of the backend service: builds URLs under the API base, encodes queries, sets
// the standard headers, attaches the session token read from the keychain at each send, and
// turns failures into APIError. Callers get the raw body bytes and decode them with decode<T>().
#include "service/APIError.h"
#include "service/Json.h"
#include "service/Keychain.h"

#include <QByteArray>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

enum class HTTPMethod { get, post, put, patch, delete_ };
QByteArray httpMethodText(HTTPMethod method);  // "GET", "POST", "PUT", "PATCH", "DELETE"

using QueryMap = QMap<QString, std::optional<QString>>;

// An answer model without fields: any well-formed JSON text decodes into it (an empty body
// does not: callers that accept one test for emptiness first).
struct EmptyResponse {
    bool operator==(const EmptyResponse &) const = default;
};
template <>
struct json::Codec<EmptyResponse> {
    static EmptyResponse read(const QJsonValue &, json::Keys) { return {}; }
    static QJsonValue write(const EmptyResponse &, json::Keys) { return QJsonObject(); }
};

// Any encodable value behind one type; encodes exactly as the wrapped value (no wrapper object).
class AnyEncodable {
public:
    template <class T>
    AnyEncodable(T value)  // NOLINT: implicit on purpose, like the value it wraps
        : m_value(std::make_shared<Holder<T>>(std::move(value)))
    {
    }
    QJsonValue encodeTo(json::Keys keys) const { return m_value->toJson(keys); }
    // The text of the wrapped value, its record keys in field-list order.
    void emitTo(json::Keys keys, QByteArray &out) const { m_value->writeText(keys, out); }

private:
    struct Base {
        virtual ~Base() = default;
        virtual QJsonValue toJson(json::Keys keys) const = 0;
        virtual void writeText(json::Keys keys, QByteArray &out) const = 0;
    };
    template <class T>
    struct Holder final : Base {
        explicit Holder(T v) : value(std::move(v)) {}
        QJsonValue toJson(json::Keys keys) const override { return json::toJson(value, keys); }
        void writeText(json::Keys keys, QByteArray &out) const override { json::emitJson<T>(value, keys, out); }
        T value;
    };
    std::shared_ptr<const Base> m_value;
};
template <>
struct json::Codec<AnyEncodable> {
    static QJsonValue write(const AnyEncodable &v, json::Keys keys) { return v.encodeTo(keys); }
    static void writeText(const AnyEncodable &v, json::Keys keys, QByteArray &out) { v.emitTo(keys, out); }
};

// The body of a "multipart/form-data" upload.
struct MultipartForm {
    struct File {
        QString field;
        QString filename;
        QString mimeType;
        QByteArray data;
        bool operator==(const File &) const = default;
    };
    QString boundary;
    QList<std::pair<QString, QString>> fields;  // (name, value), in order
    QList<File> files;

    // The body bytes: every field part, then every file part, then the closing line.
    QByteArray encoded() const;
    // Form field names and file names: '"' -> %22, CR -> %0D, LF -> %0A.
    static QString escapeName(const QString &text);
};

// A request ready for APIClient::send.
struct PreparedRequest {
    QNetworkRequest request;
    QByteArray method;                 // "GET", "POST", ...
    std::optional<QByteArray> body;    // none: no body at all
    // When set, destroying this object cancels the request (the loser of a race is stopped).
    QPointer<QObject> cancelWith = {};
    bool cancellable = false;
    // The session token to send instead of the keyring's: a session the app never kept (a
    // sign-in whose token could not be stored) is signed out with its own token.
    std::optional<QString> token = {};
};

class APIClient : public QObject {
    Q_OBJECT
public:
    // The JSON error body of the backend.
    struct ErrorBody {
        bool operator==(const ErrorBody &) const = default;
        std::optional<QString> message;
        std::optional<QMap<QString, QStringList>> errors;  // keys exactly as sent
        static auto jsonFields()
        {
            return std::make_tuple(json::field("message", &ErrorBody::message), json::field("errors", &ErrorBody::errors));
        }
    };

    APIClient(QString siteAddress, Keychain *keychain, QObject *parent = nullptr);
    ~APIClient() override;

    static APIClient &shared();  // buildinfo::siteAddress, the system keychain

    // The general call; body bytes, when given, are JSON. Throws APIError.
    QCoro::Task<QByteArray> request(QString path, HTTPMethod method = HTTPMethod::get, QueryMap query = {},
                                    std::optional<QByteArray> body = std::nullopt);
    // POSTs the value encoded with the backend's keys.
    template <class T>
    QCoro::Task<QByteArray> post(QString path, const T &body)
    {
        return request(std::move(path), HTTPMethod::post, {}, json::encode(body, json::Keys::wire));
    }
    // The request that request() sends. Throws APIError (Bad URL).
    PreparedRequest prepare(const QString &path, HTTPMethod method, const QueryMap &query = {},
                            std::optional<QByteArray> body = std::nullopt) const;
    // Attaches the token, sends, maps failures. Throws APIError.
    QCoro::Task<QByteArray> send(PreparedRequest request);
    // The upload request of a multipart form (URL without query). Throws APIError (Bad URL).
    PreparedRequest multipartRequest(const QString &path, HTTPMethod method, const MultipartForm &form) const;
    // The same with the form's body already encoded (a large one is put together off the main thread).
    PreparedRequest multipartRequest(const QString &path, HTTPMethod method, const QString &boundary, QByteArray encoded) const;

    // Decodes an answer with the backend's keys; throws APIError::decoding.
    template <class T>
    static T decode(const QByteArray &bytes)
    {
        try {
            return json::decode<T>(bytes, json::Keys::wire);
        } catch (const json::DecodeError &e) {
            throw APIError::decoding(QString::fromUtf8(e.what()));
        }
    }

    QString siteAddress() const { return m_siteAddress; }
    QUrl apiBaseURL() const;
    // A page of the web site; the path may carry a "?" and a query.
    QUrl websiteURL(const QString &path) const;
    Keychain &keychain() const { return *m_keychain; }

    // ---- building blocks, public for tests ----
    // The query text of a map (sorted, encoded, "+" as %2B); empty when no item remains.
    static QByteArray queryText(const QueryMap &query);
    // The URL of a backend path with its query. Throws APIError::server(0, "Bad URL").
    QUrl requestURL(const QString &path, const QueryMap &query = {}) const;
    // Name order of query items: digit runs compare by value, otherwise by code value.
    static bool queryNameLess(const QString &a, const QString &b);
    // Throws the APIError of a failure status; returns for 200-299.
    static void mapStatus(int status, const QByteArray &body, const QByteArray &retryAfterHeader);
    // "Retry-After" as a whole decimal number (optional sign); nothing otherwise.
    static std::optional<qint64> parseRetryAfter(const QByteArray &header);
    // The APIError of a transport failure; timedOut marks a request stopped by the 60-s timeout.
    static APIError networkError(QNetworkReply::NetworkError error, const QString &description, bool timedOut = false);

    void setTimeoutForTesting(int ms) { m_timeoutMs = ms; }
    void setKeychainTimeoutForTesting(int ms) { m_keychainTimeoutMs = ms; }

private:
    QNetworkRequest baseRequest(const QUrl &url) const;

    QString m_siteAddress;
    Keychain *m_keychain;
    QNetworkAccessManager *m_network;
    int m_timeoutMs = 60000;
    int m_keychainTimeoutMs = Keychain::readTimeoutMs;
};
