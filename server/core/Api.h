#pragma once
// Routing and helpers of the stand-in server. Route modules (server/routes/*.cpp) register
// their endpoints on an Api; every handler runs under one lock, so handlers may use the
// database freely.
#include "core/Db.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace httplib {
struct Request;
class Server;
}

namespace standin {

// What a handler sees of one request.
struct Call {
    const httplib::Request &req;
    QStringList params;             // the ":name" segments of the route pattern, in order
    std::optional<qint64> userId;   // the signed-in user, when the request carried a valid token
    QString token;                  // the bearer token as sent (empty without one)

    QString param(int i) const { return params.value(i); }
    // A query item (decoded); nothing when the name is absent.
    std::optional<QString> query(const char *name) const;
    QString header(const char *name) const;
    // The JSON body; an empty object when there is no body or it is not a JSON object.
    QJsonObject body() const;
    QByteArray rawBody() const;
    bool hasJsonBody() const;
};

struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;

    static Reply json(const QJsonValue &value, int status = 200);
    static Reply noContent();  // 204, empty body
    // The error body of the backend: {"message": ...} (message left out when empty).
    static Reply error(int status, const QString &message = {});
    // 422 with {"message": ..., "errors": {field: [messages]}}.
    static Reply validation(const QJsonObject &errors, const QString &message = {});
    static Reply html(const QByteArray &page, int status = 200);
    static Reply redirect(const QString &location);
    Reply &withHeader(std::string name, std::string value)
    {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

enum class Auth {
    required,  // 401 without a valid bearer token
    optional,  // userId set when a valid token came, else empty
    none,      // the token is not looked at
};

using Handler = std::function<Reply(const Call &)>;

class Api {
public:
    Api(httplib::Server &http, Db &db, QString dataDir);

    // Backend endpoints, relative to "/api/v1/"; ":name" matches one path segment.
    void get(const QString &pattern, Handler h, Auth auth = Auth::required) { route("GET", pattern, std::move(h), auth, true); }
    void post(const QString &pattern, Handler h, Auth auth = Auth::required) { route("POST", pattern, std::move(h), auth, true); }
    void put(const QString &pattern, Handler h, Auth auth = Auth::required) { route("PUT", pattern, std::move(h), auth, true); }
    void patch(const QString &pattern, Handler h, Auth auth = Auth::required) { route("PATCH", pattern, std::move(h), auth, true); }
    void del(const QString &pattern, Handler h, Auth auth = Auth::required) { route("DELETE", pattern, std::move(h), auth, true); }
    // Web pages of the site, relative to "/" (no API prefix).
    void page(const char *method, const QString &pattern, Handler h, Auth auth = Auth::none) { route(method, pattern, std::move(h), auth, false); }

    Db &db() { return m_db; }
    const QString &dataDir() const { return m_dataDir; }
    // "http://127.0.0.1:<port>", known once the server listens.
    QString siteAddress() const { return m_siteAddress; }
    void setSiteAddress(QString a) { m_siteAddress = std::move(a); }

    // Small persistent settings of the server (key/value rows), e.g. the minimum app version.
    QString setting(const QString &key, const QString &fallback = {});
    void setSetting(const QString &key, const QString &value);

    // Session tokens: random 32 bytes as hex; only their SHA-256 is stored.
    QString issueToken(qint64 userId);
    std::optional<qint64> userForToken(const QString &token);
    void revokeToken(const QString &token);

    std::mutex &lock() { return m_lock; }

    // Test knob: the next `times` requests (all of them when `times` < 0) with this method and
    // request path (the whole path, e.g. "/api/v1/apps/sync-owned" or "/asc/v1/apps") get `reply`
    // instead of their handler's answer. Call under lock().
    void forceReply(const QString &method, const QString &path, Reply reply, int times = 1);
    void clearForcedReplies() { m_forced.clear(); }

private:
    struct Forced {
        QString method;
        QString path;
        Reply reply;
        int times;
    };
    std::optional<Reply> takeForcedReply(const QString &method, const QString &path);
    std::vector<Forced> m_forced;
    void route(const char *method, const QString &pattern, Handler h, Auth auth, bool api);

    httplib::Server &m_http;
    Db &m_db;
    QString m_dataDir;
    QString m_siteAddress;
    std::mutex m_lock;
};

// Deterministic made-up values: a stable 64-bit hash of the parts (FNV-1a over UTF-8).
quint64 stableHash(std::initializer_list<QStringView> parts);
// A stable number in [lo, hi] for the parts.
int stableInt(std::initializer_list<QStringView> parts, int lo, int hi);

QString randomHex(int bytes);
QString sha256Hex(const QByteArray &data);
QString isoNow();  // current UTC time, ISO 8601 with "Z"

} // namespace standin
