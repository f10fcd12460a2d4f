#include "core/Api.h"
#include "core/RequestLog.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextBoundaryFinder>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace standin {

namespace {

// The API this thread is running a handler of (holding its lock inside a transaction), if any.
thread_local Api *t_handlerApi = nullptr;
// The API whose handler lock this thread has released for a while in Api::unlocked(), if any.
thread_local const Api *t_unlockedApi = nullptr;
// The account of the request this thread answers (requestAccount()).
thread_local std::optional<qint64> t_requestAccount;

// Gives the thread back the account it had when the request began (none).
class RequestAccountScope {
public:
    RequestAccountScope() = default;
    ~RequestAccountScope() { t_requestAccount = m_previous; }
    RequestAccountScope(const RequestAccountScope &) = delete;
    RequestAccountScope &operator=(const RequestAccountScope &) = delete;

private:
    std::optional<qint64> m_previous = t_requestAccount;
};

// Entries of Api::m_laneOwners kept at most; beyond them the table starts again.
constexpr int kLaneOwnersKept = 4096;

QString decodeComponent(QByteArray text)
{
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

void appendItems(QList<std::pair<QString, QString>> &out, const QByteArray &text)
{
    if (text.isEmpty())
        return;
    for (const QByteArray &item : text.split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf('=');
        if (eq < 0)
            out.append({decodeComponent(item), QString()});
        else
            out.append({decodeComponent(item.left(eq)), decodeComponent(item.mid(eq + 1))});
    }
}

bool isFormBody(const Request &r)
{
    return r.header("content-type").trimmed().toLower().startsWith("application/x-www-form-urlencoded");
}

// A parameter of a header value such as `form-data; name="a"; filename="b.txt"`.
QString headerParameter(const QByteArray &value, const QByteArray &name)
{
    qsizetype i = 0;
    while (i < value.size()) {
        const qsizetype semi = value.indexOf(';', i);
        if (semi < 0)
            break;
        i = semi + 1;
        while (i < value.size() && value[i] == ' ')
            ++i;
        const qsizetype eq = value.indexOf('=', i);
        if (eq < 0)
            break;
        const QByteArray key = value.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        QByteArray v;
        if (j < value.size() && value[j] == '"') {
            ++j;
            while (j < value.size() && value[j] != '"') {
                if (value[j] == '\\' && j + 1 < value.size())
                    ++j;
                v += value[j++];
            }
            ++j;
        } else {
            while (j < value.size() && value[j] != ';')
                v += value[j++];
            v = v.trimmed();
        }
        if (key == name)
            return QString::fromUtf8(v);
        i = j;
    }
    return {};
}

constexpr int kMaxJsonDepth = 64;

bool isJsonType(const QByteArray &contentType)
{
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type == "application/json" || (type.startsWith("application/") && type.endsWith("+json"));
}

// How deeply arrays and objects nest, strings skipped.
int jsonDepth(const QByteArray &text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// A JSON body must be well-formed before any handler sees it: handlers read fields from it and
// would otherwise take a broken body for an empty one.
std::optional<Reply> checkBody(const Request &request)
{
    if (request.body.isEmpty() || !isJsonType(request.header("content-type")))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(request.body);
    if (utf8.hasError())
        return Reply::error(400, QStringLiteral("The request body is not valid UTF-8."));
    Q_UNUSED(decoded);
    if (jsonDepth(request.body) > kMaxJsonDepth)
        return Reply::error(400, QStringLiteral("The request body is nested too deeply (more than %1 levels).").arg(kMaxJsonDepth));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError)
        return Reply::error(400, QStringLiteral("The request body is not valid JSON: %1 at offset %2.")
                                     .arg(error.errorString())
                                     .arg(error.offset));
    if (!doc.isObject())
        return Reply::error(422, QStringLiteral("The request body must be a JSON object."));
    return std::nullopt;
}

// With QM_CAPTURE_ANSWERS set to a folder, every JSON answer is kept there, one folder per route
// ("GET_api_v1_apps_:", failures in "GET_api_v1_apps_:_error"), one file per distinct body (at
// most 40 a route). The fuzzing seeds are taken from these captures.
void captureAnswer(const QByteArray &method, const QRegularExpression &pattern, const Reply &reply)
{
    static const QString root = qEnvironmentVariable("QM_CAPTURE_ANSWERS");
    if (root.isEmpty() || reply.body.isEmpty() || !reply.contentType.contains("json"))
        return;
    QString route = pattern.pattern();
    route.replace(QStringLiteral("([^/]+)"), QStringLiteral(":"));
    route.remove(QLatin1Char('^')).remove(QLatin1Char('$')).remove(QLatin1Char('\\'));
    route.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (reply.status < 200 || reply.status > 299)
        route += QStringLiteral("_error");
    QDir dir(root + QLatin1Char('/') + QString::fromLatin1(method) + route);
    if (!dir.mkpath(QStringLiteral(".")) || dir.count() > 42)
        return;
    QFile file(dir.filePath(QString::fromLatin1(QCryptographicHash::hash(reply.body, QCryptographicHash::Sha1).toHex().left(16)) + QStringLiteral(".json")));
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write(reply.body);
}

} // namespace

QByteArray Request::path() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray Request::rawQuery() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

QByteArray Request::header(const QByteArray &lowerName) const
{
    for (const auto &[k, v] : headers)
        if (k == lowerName)
            return v;
    return {};
}

QList<std::pair<QString, QString>> Call::queryItems() const
{
    QList<std::pair<QString, QString>> items;
    appendItems(items, request->rawQuery());
    if (isFormBody(*request))
        appendItems(items, request->body);
    return items;
}

std::optional<QString> Call::query(const char *name) const
{
    const QString key = QString::fromUtf8(name);
    for (const auto &[k, v] : queryItems())
        if (k == key)
            return v;
    return std::nullopt;
}

QString Call::header(const char *name) const
{
    return QString::fromUtf8(request->header(QByteArray(name).toLower()));
}

QByteArray Call::rawBody() const
{
    return request->body;
}

QByteArray Call::method() const
{
    return request->method;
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
    return !request->body.isEmpty() && err.error == QJsonParseError::NoError;
}

namespace {
// A header line of a multipart part: any control character but the tab is refused, so that a
// value can never end a line early (a lone CR) or carry bytes a later answer would repeat.
bool formHeaderLineIsClean(const QByteArray &line)
{
    for (const char c : line)
        if ((quint8(c) < 0x20 && c != '\t') || quint8(c) == 0x7f)
            return false;
    return true;
}
} // namespace

QList<FormPart> Call::formParts(bool *wellFormed) const
{
    if (wellFormed)
        *wellFormed = true;
    QList<FormPart> parts;
    const QByteArray type = request->header("content-type");
    if (!type.trimmed().toLower().startsWith("multipart/form-data"))
        return parts;
    const QByteArray boundary = headerParameter(type, "boundary").toUtf8();
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    const QByteArray &b = request->body;
    qsizetype pos = b.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (b.mid(pos, 2) == "--")
            break;
        if (b.mid(pos, 2) == "\r\n")
            pos += 2;
        const qsizetype headersEnd = b.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            break;
        const qsizetype next = b.indexOf(QByteArray("\r\n" + delimiter), headersEnd + 4);
        if (next < 0)
            break;
        FormPart part;
        // Header lines end with CRLF; a CR or LF anywhere else is a control character in a line.
        const QByteArray block = b.mid(pos, headersEnd - pos);
        QList<QByteArray> lines;
        for (qsizetype from = 0;;) {
            const qsizetype end = block.indexOf("\r\n", from);
            lines.append(block.mid(from, end < 0 ? -1 : end - from));
            if (end < 0)
                break;
            from = end + 2;
        }
        for (const QByteArray &text : lines) {
            if (!formHeaderLineIsClean(text)) {
                if (wellFormed)
                    *wellFormed = false;
                return {};
            }
            const qsizetype colon = text.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = text.left(colon).trimmed().toLower();
            const QByteArray value = text.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = headerParameter(value, "name");
                part.filename = headerParameter(value, "filename");
            } else if (name == "content-type") {
                part.contentType = QString::fromUtf8(value);
            }
        }
        part.content = b.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        pos = next + 2;
    }
    return parts;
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

Reply Reply::afterUnlock(std::function<Reply()> work)
{
    Reply r;
    r.unlockedWork = std::move(work);
    return r;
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

Api::Api(Db &db, QString dataDir)
    : m_db(db), m_dataDir(std::move(dataDir))
{
    // Settings belong to the run that got them; earlier versions kept them (a demo password
    // among them) in a table. Drop it and fold the overwritten pages into the file at once.
    if (m_db.one(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'settings'"))) {
        m_db.script(QStringLiteral("DROP TABLE settings; VACUUM;"));
        m_db.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    m_db.script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS users ("
        "  id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, email TEXT NOT NULL UNIQUE COLLATE NOCASE, email_key TEXT,"
        "  password_hash TEXT, is_admin INTEGER NOT NULL DEFAULT 0, onboarded INTEGER NOT NULL DEFAULT 0,"
        "  email_verified INTEGER NOT NULL DEFAULT 0, totp_secret TEXT, created_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS tokens (token_hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL"
        "  REFERENCES users(id) ON DELETE CASCADE, created_at TEXT NOT NULL, device_name TEXT);"));
    // Tokens of an earlier run's file carry no device name yet.
    if (!m_db.one(QStringLiteral("SELECT 1 FROM pragma_table_info('tokens') WHERE name = 'device_name'")))
        m_db.script(QStringLiteral("ALTER TABLE tokens ADD COLUMN device_name TEXT;"));
}

QString Api::setting(const QString &key, const QString &fallback)
{
    std::lock_guard guard(m_settingsLock);
    return m_settings.value(key, fallback);
}

void Api::setSetting(const QString &key, const QString &value)
{
    std::lock_guard guard(m_settingsLock);
    m_settings.insert(key, value);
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
    return userForToken(m_db, token);
}

std::optional<qint64> Api::userForToken(Db &db, const QString &token)
{
    if (token.isEmpty())
        return std::nullopt;
    auto row = db.one(QStringLiteral("SELECT user_id FROM tokens WHERE token_hash = ?"), {sha256Hex(token.toUtf8())});
    if (!row)
        return std::nullopt;
    return row->value(QStringLiteral("user_id")).toLongLong();
}

void Api::revokeToken(const QString &token)
{
    m_db.exec(QStringLiteral("DELETE FROM tokens WHERE token_hash = ?"), {sha256Hex(token.toUtf8())});
}

Db &Api::db()
{
    if (t_unlockedApi == this)
        throw std::logic_error("the stand-in's database was used with the handler lock released");
    return m_db;
}

Api::WithoutDatabase::WithoutDatabase(const Api &api) : m_previous(t_unlockedApi)
{
    t_unlockedApi = &api;
}

Api::WithoutDatabase::~WithoutDatabase()
{
    t_unlockedApi = m_previous;
}

Api::Relock::Relock(Api &api) : m_api(api)
{
    if (t_handlerApi != &api)
        return;
    m_active = true;
    if (m_api.m_db.inTransaction())
        m_api.m_db.commit();
    t_handlerApi = nullptr;
    t_unlockedApi = &api;
    m_api.m_lock.unlock();
}

Api::Relock::~Relock()
{
    if (!m_active)
        return;
    m_api.m_lock.lock();
    t_unlockedApi = nullptr;
    t_handlerApi = &m_api;
    try {
        m_api.m_db.begin();
    } catch (const std::exception &e) {
        qWarning("quenmoor-server: cannot begin a transaction: %s", e.what());
    }
}

namespace {
// The compiled pattern of a route, shared by every server of the process: the tests start a
// server per case, and compiling a few hundred patterns again for each was a good part of its
// start. A QRegularExpression is implicitly shared and may be matched from several threads.
QRegularExpression apiRoutePattern(const QString &rx)
{
    static QMutex mutex;
    static QHash<QString, QRegularExpression> compiled;
    const QMutexLocker lock(&mutex);
    auto it = compiled.find(rx);
    if (it == compiled.end()) {
        QRegularExpression re(rx);
        re.optimize();
        it = compiled.insert(rx, std::move(re));
    }
    return *it;
}
} // namespace

void Api::route(const char *method, const QString &pattern, Handler h, Auth auth, bool api, Lane lane)
{
    // ":name" segments become capture groups; everything else matches literally.
    QString rx = api ? QStringLiteral("^/api/v1/") : QStringLiteral("^/");
    const QStringList segs = pattern.split(QLatin1Char('/'));
    for (int i = 0; i < segs.size(); ++i) {
        if (i)
            rx += QLatin1Char('/');
        if (segs[i].startsWith(QLatin1Char(':')))
            rx += QStringLiteral("([^/]+)");
        else
            rx += QRegularExpression::escape(segs[i]);
    }
    rx += QLatin1Char('$');
    m_routes.push_back(Route{QByteArray(method), apiRoutePattern(rx), std::move(h), auth, lane, {}});
    m_laneRoutes.clear();  // the vector may have moved its routes
    for (const Route &r : m_routes)
        if (r.lane != Lane::workers)
            m_laneRoutes.push_back(&r);
}

Lane Api::lane(const Request &request) const
{
    if (m_laneRoutes.empty())
        return Lane::workers;
    const QString path = QString::fromUtf8(request.path());
    for (const Route *r : m_laneRoutes)
        if ((r->method == request.method || (request.method == "HEAD" && r->method == "GET")) && r->pattern.match(path).hasMatch())
            return r->lane;
    return Lane::workers;
}

QString Api::laneOwner(const Request &request) const
{
    const QByteArray authz = request.header("authorization");
    if (!authz.startsWith("Bearer ") || authz.size() == 7)
        return {};
    const QString tokenHash = sha256Hex(authz.mid(7));
    std::lock_guard guard(m_laneOwnersLock);
    const auto it = m_laneOwners.constFind(tokenHash);
    return it != m_laneOwners.cend() ? QStringLiteral("account:%1").arg(*it) : QStringLiteral("session:") + tokenHash;
}

Reply Api::dispatch(const Request &request)
{
    requestlog::note(*this, request);
    const QString path = QString::fromUtf8(request.path());
    bool pathKnown = false;
    for (const Route &r : m_routes) {
        const QRegularExpressionMatch m = r.pattern.match(path);
        if (!m.hasMatch())
            continue;
        pathKnown = true;
        if (r.method != request.method && !(request.method == "HEAD" && r.method == "GET"))
            continue;
        if (auto refused = checkBody(request))
            return *refused;
        QStringList params;
        for (int i = 1; i <= m.lastCapturedIndex(); ++i)
            params << QUrl::fromPercentEncoding(m.captured(i).toUtf8());
        Reply reply = run(r, request, std::move(params));
        captureAnswer(r.method, r.pattern, reply);
        return reply;
    }
    if (pathKnown)
        return Reply::error(405, QStringLiteral("Method not allowed."));
    return Reply::error(404, QStringLiteral("Not found."));
}

Reply Api::run(const Route &route, const Request &request, QStringList params)
{
    const RequestAccountScope account;
    Call call;
    call.request = &request;
    call.params = std::move(params);
    const QByteArray authz = request.header("authorization");
    if (authz.startsWith("Bearer "))
        call.token = QString::fromUtf8(authz.mid(7));

    // A reading route answers beside the handlers when it can: a forced reply waiting for some
    // request is taken under the lock.
    if (route.read && m_forcedCount.load() == 0)
        if (std::optional<Reply> answer = runReading(route, call))
            return std::move(*answer);

    std::unique_lock guard(m_lock);
    if (std::optional<Reply> forced = takeForcedReply(QString::fromLatin1(request.method), QString::fromUtf8(request.path())))
        return std::move(*forced);
    t_handlerApi = this;
    Reply reply;
    try {
        m_db.begin();
        reply = admits(route, call, m_db) ? route.handler(call) : Reply::error(401, QStringLiteral("Unauthenticated."));
        if (reply.status >= 500)
            m_db.rollback();
        else
            m_db.commit();
    } catch (const UnopenedSecret &) {
        m_db.rollback();
        reply = Reply::error(409, QStringLiteral("A secret of this account can\u2019t be read with this server\u2019s key. Sign in with a"
                                                 " recovery code, then turn two-factor sign-in off and on again."));
    } catch (...) {
        m_db.rollback();
        reply = failedAnswer(request);
    }
    t_handlerApi = nullptr;
    guard.unlock();
    finishUnlocked(request, reply);
    return reply;
}

bool Api::admits(const Route &route, Call &call, Db &db)
{
    if (route.auth != Auth::none)
        call.userId = userForToken(db, call.token);
    t_requestAccount = call.userId;
    // A token belongs to one account for good: its later requests wait for that account's turn.
    if (route.lane != Lane::workers && call.userId) {
        const QString tokenHash = sha256Hex(call.token.toUtf8());
        std::lock_guard guard(m_laneOwnersLock);
        if (!m_laneOwners.contains(tokenHash)) {
            if (m_laneOwners.size() >= kLaneOwnersKept)
                m_laneOwners.clear();
            m_laneOwners.insert(tokenHash, *call.userId);
        }
    }
    return route.auth != Auth::required || call.userId;
}

Reply Api::failedAnswer(const Request &request)
{
    try {
        throw;
    } catch (const std::exception &e) {
        qWarning("quenmoor-server: %s %s failed: %s", request.method.constData(), request.path().constData(), e.what());
    } catch (...) {
        qWarning("quenmoor-server: %s %s failed", request.method.constData(), request.path().constData());
    }
    return Reply::error(500, QStringLiteral("Server Error"));
}

void Api::finishUnlocked(const Request &request, Reply &reply)
{
    if (!reply.unlockedWork)
        return;
    const std::function<Reply()> work = std::move(reply.unlockedWork);
    const WithoutDatabase unlocked(*this);
    try {
        reply = work();
    } catch (...) {
        reply = failedAnswer(request);
    }
    reply.unlockedWork = nullptr;
}

std::optional<Reply> Api::runReading(const Route &route, Call &call)
{
    std::optional<Db::Reader> reader = m_db.reader();
    if (!reader)
        return std::nullopt;
    const Request &request = *call.request;
    std::optional<Reply> reply;
    {
        // The writer's connection is the locked handlers' own: db() throws here.
        const WithoutDatabase noWriter(*this);
        Db &db = reader->db();
        try {
            db.begin();  // the reads of one answer see one moment
            reply = admits(route, call, db) ? route.read(call, db) : Reply::error(401, QStringLiteral("Unauthenticated."));
        } catch (...) {
            reply = failedAnswer(request);
        }
        db.rollback();
    }
    reader.reset();  // back to the idle readers before the answer is written out
    if (reply)
        finishUnlocked(request, *reply);
    return reply;
}

void Api::forceReply(const QString &method, const QString &path, Reply reply, int times)
{
    m_forced.push_back({method, path, std::move(reply), times});
    m_forcedCount = int(m_forced.size());
}

std::optional<Reply> Api::takeForcedReply(const QString &method, const QString &path)
{
    for (auto it = m_forced.begin(); it != m_forced.end(); ++it) {
        if (it->method != method || it->path != path)
            continue;
        Reply r = it->reply;
        if (it->times > 0 && --it->times == 0) {
            m_forced.erase(it);
            m_forcedCount = int(m_forced.size());
        }
        return r;
    }
    return std::nullopt;
}

namespace {
thread_local bool t_onHashingPool = false;
} // namespace

QThreadPool &hashingPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;  // never deleted: callers may hash until the process ends
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 4));
        return p;
    }();
    return *pool;
}

void startOnHashingPool(std::function<void()> job)
{
    hashingPool().start([job = std::move(job)] {
        t_onHashingPool = true;
        job();
        t_onHashingPool = false;
    });
}

bool onHashingPool()
{
    return t_onHashingPool;
}

FairPool &reportsPool()
{
    // Enough that the reports' quick database part overlaps their computations (which run on a
    // quarter of the cores), and a report held by a test's delay leaves others running.
    static FairPool *pool = new FairPool(16);  // never deleted, as the hashing threads
    return *pool;
}

std::optional<qint64> requestAccount()
{
    return t_requestAccount;
}

void appendJsonString(QByteArray &out, QByteArrayView utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.append('"');
    qsizetype from = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto ch = static_cast<unsigned char>(utf8[i]);
        if (ch >= 0x20 && ch != '"' && ch != '\\')
            continue;
        out.append(utf8.sliced(from, i - from));
        from = i + 1;
        switch (ch) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', kHex[ch >> 4], kHex[ch & 0xf]};
            out.append(escaped, sizeof escaped);
        }
        }
    }
    out.append(utf8.sliced(from));
    out.append('"');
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

QByteArray Api::sealingKey()
{
    constexpr qsizetype kKeyBytes = 32;
    std::lock_guard guard(m_sealingKeyLock);
    if (!m_sealingKey.isEmpty())
        return m_sealingKey;
    QByteArray key;
    if (m_dataDir.isEmpty()) {
        key.resize(kKeyBytes);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), kKeyBytes / 4);
    } else {
        const QString path = QDir(m_dataDir).filePath(QStringLiteral("seal.key"));
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            key = file.read(kKeyBytes + 1);
            if (key.size() != kKeyBytes)
                throw std::runtime_error("the sealing key file is damaged");
        } else {
            // Never a new key over values sealed with the lost one: their accounts could not sign
            // in again. Start-up refuses such a folder (sealingKeyProblem()).
            if (QFileInfo::exists(path) || holdsSealedValues())
                throw std::runtime_error("the sealing key file is missing or unreadable while values sealed with it are kept");
            key.resize(kKeyBytes);
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), kKeyBytes / 4);
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                || out.write(key) != kKeyBytes || !out.flush())
                throw std::runtime_error("cannot write the sealing key file");
        }
    }
    m_sealingKey = key;
    return m_sealingKey;
}

namespace {
constexpr char kSealedPrefix[] = "sealed1:";
constexpr int kSealNonceBytes = 12;
constexpr int kSealTagBytes = 16;
} // namespace

void Api::keepsSealedValues(const QString &table, const QString &column, const QString &accountColumn)
{
    m_sealedColumns.push_back({table, column, accountColumn});
}

bool Api::holdsSealedValues(std::vector<std::pair<qint64, QString>> *all)
{
    bool any = false;
    for (const SealedColumn &sealed : m_sealedColumns) {
        if (!m_db.one(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {sealed.table}))
            continue;
        if (!all) {
            if (m_db.one(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIKE 'sealed1:%' LIMIT 1").arg(sealed.table, sealed.column)))
                return true;
            continue;
        }
        for (const Row &row : m_db.query(QStringLiteral("SELECT %3 AS account, %2 AS value FROM %1 WHERE %2 LIKE 'sealed1:%'")
                                             .arg(sealed.table, sealed.column, sealed.accountColumn))) {
            any = true;
            all->emplace_back(row.value(QStringLiteral("account")).toLongLong(), row.value(QStringLiteral("value")).toString());
        }
    }
    return any;
}

QString Api::sealingKeyProblem(QString *notice)
{
    if (notice)
        notice->clear();
    std::vector<std::pair<qint64, QString>> sealed;
    if (m_dataDir.isEmpty() || !holdsSealedValues(&sealed))
        return {};
    const QString path = QDir(m_dataDir).filePath(QStringLiteral("seal.key"));
    const QString kept = QStringLiteral("The data folder %1 keeps two-factor secrets and recovery codes sealed with the key in %2")
                             .arg(QDir::toNativeSeparators(m_dataDir), QDir::toNativeSeparators(path));
    const QString refusal = QStringLiteral("; the server does not start without the key that opens them (a new one would lock those"
                                           " accounts out). Put the data folder's own seal.key back, or start with another --data folder.");
    const QFileInfo file(path);
    if (!file.exists())
        return kept + QStringLiteral(", and that file is missing") + refusal;
    try {
        sealingKey();
    } catch (const std::exception &) {
        return kept + QStringLiteral(", and that file is damaged or unreadable (it holds %1 bytes, not 32)").arg(file.size()) + refusal;
    }
    // Every value is tried: a folder may keep values sealed with a key lost before (a version that
    // made a new key over them) beside those its key seals, in any order.
    bool anyOpens = false;
    QSet<qint64> unopened;
    QSet<qint64> accounts;
    for (const auto &[account, value] : sealed) {
        accounts.insert(account);
        try {
            openSecret(*this, value);
            anyOpens = true;
        } catch (const std::exception &) {
            unopened.insert(account);
        }
    }
    const auto accountsText = [](qsizetype n) {
        return n == 1 ? QStringLiteral("1 account") : QStringLiteral("%1 accounts").arg(n);
    };
    if (anyOpens) {
        if (notice && !unopened.isEmpty())
            *notice = QStringLiteral("The data folder %1 keeps two-factor secrets or recovery codes of %2 that its seal.key does not open"
                                     " (they were sealed with a key lost before). Those accounts sign in with a recovery code, then"
                                     " turn two-factor sign-in off and on again.")
                          .arg(QDir::toNativeSeparators(m_dataDir), accountsText(unopened.size()));
        return {};
    }
    {
        std::lock_guard guard(m_sealingKeyLock);
        m_sealingKey.clear();
    }
    return kept + QStringLiteral(", and that file opens none of them (those of %1; it is damaged, or another folder's key)")
                      .arg(accountsText(accounts.size()))
           + refusal;
}

QString sealSecret(Api &api, const QString &plain)
{
    const QByteArray key = api.sealingKey();
    const QByteArray text = plain.toUtf8();
    QByteArray nonce(kSealNonceBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), kSealNonceBytes / 4);
    QByteArray out(text.size() + 16, Qt::Uninitialized);
    QByteArray tag(kSealTagBytes, Qt::Uninitialized);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    int total = 0;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *n = reinterpret_cast<const unsigned char *>(nonce.constData());
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kSealNonceBytes, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k, n) != 1
        || EVP_EncryptUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char *>(text.constData()), int(text.size())) != 1)
        throw std::runtime_error("sealing failed");
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), o + total, &len) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kSealTagBytes, tag.data()) != 1)
        throw std::runtime_error("sealing failed");
    total += len;
    out.truncate(total);
    return QString::fromLatin1(kSealedPrefix) + QString::fromLatin1(QByteArray(nonce + out + tag).toBase64());
}

bool isSealedSecret(const QString &stored)
{
    return stored.startsWith(QLatin1String(kSealedPrefix));
}

QString openSecret(Api &api, const QString &stored)
{
    if (!isSealedSecret(stored))
        return stored;
    const QByteArray raw = QByteArray::fromBase64(stored.mid(int(sizeof kSealedPrefix) - 1).toLatin1());
    if (raw.size() < kSealNonceBytes + kSealTagBytes)
        throw UnopenedSecret();
    const QByteArray key = api.sealingKey();
    const QByteArray nonce = raw.left(kSealNonceBytes);
    const QByteArray body = raw.mid(kSealNonceBytes, raw.size() - kSealNonceBytes - kSealTagBytes);
    QByteArray tag = raw.right(kSealTagBytes);
    QByteArray out(body.size() + 16, Qt::Uninitialized);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    int total = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kSealNonceBytes, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(nonce.constData())) != 1
        || EVP_DecryptUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char *>(body.constData()), int(body.size())) != 1)
        throw UnopenedSecret();
    total = len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kSealTagBytes, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), o + total, &len) != 1)
        throw UnopenedSecret();
    total += len;
    out.truncate(total);
    return QString::fromUtf8(out);
}

int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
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
