#include "core/Api.h"

#include <httplib.h>
#include <openssl/rand.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace standin {

std::optional<QString> Call::query(const char *name) const
{
    if (!req.has_param(name))
        return std::nullopt;
    return QString::fromStdString(req.get_param_value(name));
}

QString Call::header(const char *name) const
{
    return QString::fromStdString(req.get_header_value(name));
}

QByteArray Call::rawBody() const
{
    return QByteArray::fromStdString(req.body);
}

QJsonObject Call::body() const
{
    const QJsonDocument doc = QJsonDocument::fromJson(rawBody());
    return doc.isObject() ? doc.object() : QJsonObject();
}

bool Call::hasJsonBody() const
{
    QJsonParseError err{};
    QJsonDocument::fromJson(rawBody(), &err);
    return !req.body.empty() && err.error == QJsonParseError::NoError;
}

Reply Reply::json(const QJsonValue &value, int status)
{
    Reply r;
    r.status = status;
    if (value.isObject())
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else {
        // A bare value: wrap in an array and cut the brackets off.
        QByteArray a = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        r.body = a.mid(1, a.size() - 2);
    }
    return r;
}

Reply Reply::noContent()
{
    Reply r;
    r.status = 204;
    r.contentType.clear();
    return r;
}

Reply Reply::error(int status, const QString &message)
{
    QJsonObject o;
    if (!message.isEmpty())
        o.insert(QStringLiteral("message"), message);
    return json(o, status);
}

Reply Reply::validation(const QJsonObject &errors, const QString &message)
{
    QJsonObject o{{QStringLiteral("errors"), errors}};
    if (!message.isEmpty())
        o.insert(QStringLiteral("message"), message);
    return json(o, 422);
}

Reply Reply::html(const QByteArray &page, int status)
{
    Reply r;
    r.status = status;
    r.body = page;
    r.contentType = "text/html; charset=utf-8";
    return r;
}

Reply Reply::redirect(const QString &location)
{
    Reply r;
    r.status = 302;
    r.contentType = "text/plain";
    r.headers.emplace_back("Location", location.toStdString());
    return r;
}

Api::Api(httplib::Server &http, Db &db, QString dataDir)
    : m_http(http), m_db(db), m_dataDir(std::move(dataDir))
{
    m_db.script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS users ("
        "  id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, email TEXT NOT NULL UNIQUE COLLATE NOCASE,"
        "  password_hash TEXT, is_admin INTEGER NOT NULL DEFAULT 0, onboarded INTEGER NOT NULL DEFAULT 0,"
        "  email_verified INTEGER NOT NULL DEFAULT 0, totp_secret TEXT, created_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS tokens (token_hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL"
        "  REFERENCES users(id) ON DELETE CASCADE, created_at TEXT NOT NULL);"));
}

QString Api::setting(const QString &key, const QString &fallback)
{
    auto row = m_db.one(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key});
    return row ? row->value(QStringLiteral("value")).toString() : fallback;
}

void Api::setSetting(const QString &key, const QString &value)
{
    m_db.exec(QStringLiteral("INSERT INTO settings(key, value) VALUES(?, ?) "
                             "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
              {key, value});
}

QString Api::issueToken(qint64 userId)
{
    const QString token = randomHex(32);
    m_db.exec(QStringLiteral("INSERT INTO tokens(token_hash, user_id, created_at) VALUES(?, ?, ?)"),
              {sha256Hex(token.toUtf8()), userId, isoNow()});
    return token;
}

std::optional<qint64> Api::userForToken(const QString &token)
{
    if (token.isEmpty())
        return std::nullopt;
    auto row = m_db.one(QStringLiteral("SELECT user_id FROM tokens WHERE token_hash = ?"), {sha256Hex(token.toUtf8())});
    if (!row)
        return std::nullopt;
    return row->value(QStringLiteral("user_id")).toLongLong();
}

void Api::revokeToken(const QString &token)
{
    m_db.exec(QStringLiteral("DELETE FROM tokens WHERE token_hash = ?"), {sha256Hex(token.toUtf8())});
}

void Api::route(const char *method, const QString &pattern, Handler h, Auth auth, bool api)
{
    // ":name" segments become capture groups; everything else matches literally.
    QString rx = api ? QStringLiteral("/api/v1/") : QStringLiteral("/");
    const QStringList segs = pattern.split(QLatin1Char('/'));
    for (int i = 0; i < segs.size(); ++i) {
        if (i)
            rx += QLatin1Char('/');
        if (segs[i].startsWith(QLatin1Char(':')))
            rx += QStringLiteral("([^/]+)");
        else
            rx += QRegularExpression::escape(segs[i]);
    }
    const std::string re = rx.toStdString();

    auto handler = [this, h = std::move(h), auth, m = QString::fromLatin1(method)](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard guard(m_lock);
        Call call{req, {}, std::nullopt, {}};
        for (size_t i = 1; i < req.matches.size(); ++i)
            call.params << QUrl::fromPercentEncoding(QByteArray::fromStdString(req.matches[i].str()));
        const QString authz = QString::fromStdString(req.get_header_value("Authorization"));
        if (authz.startsWith(QLatin1String("Bearer ")))
            call.token = authz.mid(7);
        Reply reply;
        if (std::optional<Reply> forced = takeForcedReply(m, QString::fromStdString(req.path))) {
            reply = std::move(*forced);
        } else try {
            if (auth != Auth::none)
                call.userId = userForToken(call.token);
            if (auth == Auth::required && !call.userId)
                reply = Reply::error(401, QStringLiteral("Unauthenticated."));
            else
                reply = h(call);
        } catch (const std::exception &e) {
            reply = Reply::error(500, QStringLiteral("Internal error: %1").arg(QString::fromUtf8(e.what())));
        }
        res.status = reply.status;
        for (const auto &[k, v] : reply.headers)
            res.set_header(k, v);
        if (!reply.contentType.isEmpty())
            res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
    };

    const std::string m(method);
    if (m == "GET")
        m_http.Get(re, handler);
    else if (m == "POST")
        m_http.Post(re, handler);
    else if (m == "PUT")
        m_http.Put(re, handler);
    else if (m == "PATCH")
        m_http.Patch(re, handler);
    else if (m == "DELETE")
        m_http.Delete(re, handler);
}

void Api::forceReply(const QString &method, const QString &path, Reply reply, int times)
{
    m_forced.push_back({method, path, std::move(reply), times});
}

std::optional<Reply> Api::takeForcedReply(const QString &method, const QString &path)
{
    for (auto it = m_forced.begin(); it != m_forced.end(); ++it) {
        if (it->method != method || it->path != path)
            continue;
        Reply r = it->reply;
        if (it->times > 0 && --it->times == 0)
            m_forced.erase(it);
        return r;
    }
    return std::nullopt;
}

quint64 stableHash(std::initializer_list<QStringView> parts)
{
    quint64 h = 1469598103934665603ull;
    for (QStringView p : parts) {
        const QByteArray b = p.toUtf8();
        for (char c : b) {
            h ^= quint8(c);
            h *= 1099511628211ull;
        }
        h ^= 0xff;
        h *= 1099511628211ull;
    }
    // final mix so that nearby inputs spread
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

int stableInt(std::initializer_list<QStringView> parts, int lo, int hi)
{
    if (hi <= lo)
        return lo;
    return lo + int(stableHash(parts) % quint64(hi - lo + 1));
}

QString randomHex(int bytes)
{
    QByteArray buf(bytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(buf.data()), bytes) != 1)
        throw std::runtime_error("no random bytes");
    return QString::fromLatin1(buf.toHex());
}

QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QString isoNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

} // namespace standin
