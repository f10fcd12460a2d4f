// The stand-in's routing: routes and their lanes, the token check, the handler lock and its
// transaction around each handler, forced replies for tests, the hashing and report threads, and
// the small helpers every route uses. Requests and replies are read and built in RequestReply.cpp,
// sealed secrets in Sealing.cpp.
#include "core/Api.h"
#include "core/RequestLog.h"

#include <openssl/rand.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTextBoundaryFinder>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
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

// A query item (or a field of a form body) given twice is refused, for every backend endpoint
// alike: with two values, a check could pass one while the route used the other, and no route
// takes a list that way.
std::optional<Reply> repeatedItem(const Request &request)
{
    if (!request.hasQuery() && request.body.isEmpty())
        return std::nullopt;
    Call call;
    call.request = &request;
    QSet<QString> seen;
    for (const auto &item : call.queryItems()) {
        if (seen.contains(item.first)) {
            const QString message = QStringLiteral("The %1 is given more than once.").arg(item.first);
            return Reply::validation(QJsonObject{{item.first, QJsonArray{message}}}, message);
        }
        seen.insert(item.first);
    }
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

QDateTime Api::now()
{
    const QString instant = setting(QStringLiteral("clock.now"));
    if (!instant.isEmpty()) {
        const QDateTime fixed = QDateTime::fromString(instant, Qt::ISODate);
        if (fixed.isValid())
            return fixed.toUTC();
    }
    const QDate day = QDate::fromString(setting(QStringLiteral("analytics.today")), QStringLiteral("yyyy-MM-dd"));
    if (day.isValid())
        return QDateTime(day, QTime(23, 59, 59), Qt::UTC);
    return QDateTime::currentDateTimeUtc();
}

QString Api::issueToken(qint64 userId)
{
    const QString token = randomHex(32);
    m_db.exec(QStringLiteral("INSERT INTO tokens(token_hash, user_id, created_at) VALUES(?, ?, ?)"),
              {sha256Hex(token.toUtf8()), userId, isoNow(*this)});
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

void Api::holdWhile(const std::function<bool()> &held, int limitMs)
{
    const QDeadlineTimer deadline(std::clamp(limitMs, 0, kMostHoldMs));
    while (!m_stopping.load() && !deadline.hasExpired() && held())
        unlocked([] { QThread::msleep(5); });
}

void Api::pause(int ms)
{
    holdWhile([] { return true; }, ms);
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
    m_routes.push_back(Route{QByteArray(method), apiRoutePattern(rx), std::move(h), auth, lane, {}, api});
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
        if (auto refused = r.api ? repeatedItem(request) : std::nullopt)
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
    if (call.userId) {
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
        // Two at least: with one, on a small machine, every sign-in waited for the hash before it.
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 4));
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

QString isoNow(Api &api)
{
    return api.now().toString(Qt::ISODate);
}

} // namespace standin
