#pragma once
// Routing and helpers of the stand-in server. Route modules (server/routes/*.cpp) register
// their endpoints on an Api; every handler runs under one lock inside one database transaction,
// so handlers may use the database freely. A handler that throws (or answers 5xx) leaves nothing
// behind: its transaction is rolled back. Slow work (password hashing and the like) goes through
// Api::unlocked(), which lets other requests run meanwhile; a large answer made up from what the
// handler read is put together after the lock is released (Reply::afterUnlock()).
#include "core/Db.h"
#include "core/FairPool.h"
#include "core/StandInServer.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class QThreadPool;

namespace standin {

// One request as the transport read it: the request target exactly as sent, header names in
// lower case, the body whole.
struct Request {
    QByteArray method;                                   // "GET", "POST", ...
    QByteArray target;                                   // path and query, as sent
    QList<std::pair<QByteArray, QByteArray>> headers;    // names lower-cased, in arrival order
    QByteArray body;

    QByteArray path() const;                             // the target up to the first "?"
    bool hasQuery() const { return target.contains('?'); }
    QByteArray rawQuery() const;                         // everything after the first "?"
    QByteArray header(const QByteArray &lowerName) const;
};

// One part of a multipart/form-data body.
struct FormPart {
    QString name;
    QString filename;
    QString contentType;
    QByteArray content;
};

// What a handler sees of one request.
struct Call {
    const Request *request = nullptr;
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

    // For diagnostics routes: what the request carried.
    QByteArray method() const;
    // Decoded query items in order ("+" reads as a space); for an
    // application/x-www-form-urlencoded body, its fields follow.
    QList<std::pair<QString, QString>> queryItems() const;
    // The parts of a multipart/form-data body. A part header line holding a control character
    // (a CR or LF inside the line, NUL, ...) makes the body malformed: `wellFormed` is then set
    // false and no part is returned.
    QList<FormPart> formParts(bool *wellFormed = nullptr) const;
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
    // 422 with {"message": ..., "errors": {field: [messages]}}; without a message the summary is
    // the first field's first message, so that every refusal says why.
    static Reply validation(const QJsonObject &errors, const QString &message = {});
    // 422 with field errors alone, no summary: only the sign-in's refusal, which the desktop words
    // itself ("Those credentials didn't work.") whatever the address.
    static Reply fieldErrorsOnly(const QJsonObject &errors);
    static Reply html(const QByteArray &page, int status = 200);
    static Reply redirect(const QString &location);
    Reply &withHeader(std::string name, std::string value)
    {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }

    // An answer that `work` puts together once the handler's transaction is committed and the
    // handler lock is released, beside other handlers: for a large body built from what the
    // handler read, so that building it holds up nobody. `work` must not use the database (db()
    // throws there); should it throw, the answer is 500 and what the handler wrote stands.
    static Reply afterUnlock(std::function<Reply()> work);
    std::function<Reply()> unlockedWork;  // set by afterUnlock(); run by the Api, never sent
};

enum class Auth {
    required,  // 401 without a valid bearer token
    optional,  // userId set when a valid token came, else empty
    none,      // the token is not looked at
};

// Where a route's requests run. Most run on the request workers; a route whose handler spends
// its time hashing a password (sign-in, registration) runs whole on the hashing threads, so that
// a burst of them waits in that queue instead of holding workers that every other request needs.
// A report (a route whose handler waits for the analytics computation threads) runs on the
// report threads for the same reason: reports beyond their number wait in that lane's queue,
// holding no thread at all, and the workers stay free for every other request. The workers and
// the report threads serve the accounts in turns (FairPool), so that the requests one account
// holds never take the threads another account's requests need.
enum class Lane { workers, hashing, reports };

using Handler = std::function<Reply(const Call &)>;
// A route's answer read without the handler lock, on a reader of the database (Db::reader()).
// Nothing when the request must change something first: the route's handler answers it then.
using ReadHandler = std::function<std::optional<Reply>(const Call &, Db &)>;

// The few threads that hash passwords: a quarter of the cores (two at least), so that a burst of
// sign-ins leaves most cores to every other request.
QThreadPool &hashingPool();
// Runs `job` on the hashing threads.
void startOnHashingPool(std::function<void()> job);
// True on one of the hashing threads: a hash is then computed in place rather than queued.
bool onHashingPool();
// The threads of Lane::reports: a fixed few, shared by the servers of the process. They serve
// the accounts in turns (FairPool), so one account's burst of reports does not hold up another's.
FairPool &reportsPool();
// The account of the request this thread is answering, once its token was read (in its handler
// and in the work the handler hands on); nothing elsewhere, and for a request without one.
std::optional<qint64> requestAccount();

class Api {
public:
    Api(Db &db, QString dataDir);

    // Backend endpoints, relative to "/api/v1/"; ":name" matches one path segment.
    void get(const QString &pattern, Handler h, Auth auth = Auth::required, Lane lane = Lane::workers) { route("GET", pattern, std::move(h), auth, true, lane); }
    void post(const QString &pattern, Handler h, Auth auth = Auth::required, Lane lane = Lane::workers) { route("POST", pattern, std::move(h), auth, true, lane); }
    void put(const QString &pattern, Handler h, Auth auth = Auth::required, Lane lane = Lane::workers) { route("PUT", pattern, std::move(h), auth, true, lane); }
    void patch(const QString &pattern, Handler h, Auth auth = Auth::required, Lane lane = Lane::workers) { route("PATCH", pattern, std::move(h), auth, true, lane); }
    void del(const QString &pattern, Handler h, Auth auth = Auth::required, Lane lane = Lane::workers) { route("DELETE", pattern, std::move(h), auth, true, lane); }
    // A GET endpoint that only reads, answered beside the other handlers (without the handler lock)
    // by `read` where it can, by `h` under the lock where it can't: a database in memory, a forced
    // reply waiting, or `read` answering nothing.
    void getReading(const QString &pattern, ReadHandler read, Handler h, Auth auth = Auth::required)
    {
        route("GET", pattern, std::move(h), auth, true, Lane::workers);
        m_routes.back().read = std::move(read);
    }
    // Web pages of the site, relative to "/" (no API prefix).
    void page(const char *method, const QString &pattern, Handler h, Auth auth = Auth::none) { route(method, pattern, std::move(h), auth, false, Lane::workers); }

    // The database, for code that holds the handler lock. Inside unlocked() it throws
    // std::logic_error (the handler then answers 500): that work runs beside other handlers.
    Db &db();
    const QString &dataDir() const { return m_dataDir; }
    // "http://127.0.0.1:<port>", known once the server listens.
    QString siteAddress() const { return m_siteAddress; }
    void setSiteAddress(QString a) { m_siteAddress = std::move(a); }
    // PBKDF2 rounds of the password hashes made here (ServerOptions::passwordHashIterations).
    int passwordHashIterations() const { return m_passwordHashIterations; }
    void setPasswordHashIterations(int rounds) { m_passwordHashIterations = rounds; }

    // The key that seals the secrets this server must read back (sealSecret() below): 32 random
    // bytes kept in "seal.key" in the data folder, readable by its owner only, made on first use;
    // a server without a data folder keeps one in memory. Never stored in the database, so the
    // database alone opens nothing. Throws std::runtime_error when the file can't be read or made,
    // and when it is missing while the database holds values sealed with it: a new key would
    // lock their accounts out.
    QByteArray sealingKey();
    // Where a route module keeps sealed values: a column of a table (made by then or later), and
    // the column of that table that names the account they belong to.
    void keepsSealedValues(const QString &table, const QString &column, const QString &accountColumn);
    // Why this server must not serve its data folder, or nothing: the database holds sealed
    // values and "seal.key" is missing, damaged, or opens none of them. Every sealed value is
    // tried: one that opens is enough to serve the folder, as values sealed with a key lost
    // before may sit beside the ones the key seals. `notice`, when given, then says how many
    // accounts hold values the key does not open (empty when every value opens). Call under lock().
    QString sealingKeyProblem(QString *notice = nullptr);

    // Settings of this run (from --set or a test), e.g. the minimum app version. They live in
    // memory only: a later run starts without them.
    QString setting(const QString &key, const QString &fallback = {});
    void setSetting(const QString &key, const QString &value);

    // The stand-in's now (UTC): every route reads the time through it. The setting "clock.now"
    // (an ISO 8601 instant with its zone) fixes it to that instant; "analytics.today"
    // ("yyyy-MM-dd") to the end of that day (23:59:59 UTC); without either it is the system clock.
    QDateTime now();
    qint64 nowMs() { return now().toMSecsSinceEpoch(); }
    qint64 nowSecs() { return now().toSecsSinceEpoch(); }

    // Session tokens: random 32 bytes as hex; only their SHA-256 is stored.
    QString issueToken(qint64 userId);
    std::optional<qint64> userForToken(const QString &token);
    void revokeToken(const QString &token);

    // The lock every handler runs under. Code outside a handler (start-up, tests) holds it while
    // it uses the database or the helpers above.
    std::mutex &lock() { return m_lock; }

    // Facts a route found once and need not check again in this run (an account whose demo data
    // is in place): remember() a key, remembers() it afterwards. Remember only what a rolled-back
    // request cannot undo (what was found, not what this request wrote).
    bool remembers(const QString &key) const
    {
        std::lock_guard guard(m_settingsLock);
        return m_remembered.contains(key);
    }
    void remember(const QString &key)
    {
        std::lock_guard guard(m_settingsLock);
        m_remembered.insert(key);
    }

    // Runs `work` with the handler lock released, for slow work that needs no database (password
    // hashing, key generation, waiting). Inside a handler, what the handler wrote so far is
    // committed first and a new transaction begins after `work`; so do the slow part before the
    // writes that must stand or fall together. Outside a handler it just runs `work`.
    template <typename F>
    auto unlocked(F &&work) -> decltype(work())
    {
        Relock relock(*this);
        return work();
    }

    // Holds the request while `held` says so, with the handler lock released: the wait of a test
    // knob that holds an answer back. It ends at the latest after `limitMs` (no request waits
    // longer than kMostHoldMs for a knob), and at once when the server stops.
    void holdWhile(const std::function<bool()> &held, int limitMs = kMostHoldMs);
    // Holds the request for `ms` (kMostHoldMs at most), as holdWhile() does.
    void pause(int ms);
    static constexpr int kMostHoldMs = 30000;
    // Set while the server stops (StandInServer::stop()): a held request then ends its wait.
    void setStopping(bool stopping) { m_stopping = stopping; }

    // Marks the current thread, for its lifetime, as one that works for a handler of `api` with
    // the handler lock released (a thread that unlocked() hands work to): db() throws there.
    class WithoutDatabase {
    public:
        explicit WithoutDatabase(const Api &api);
        ~WithoutDatabase();
        WithoutDatabase(const WithoutDatabase &) = delete;
        WithoutDatabase &operator=(const WithoutDatabase &) = delete;

    private:
        const Api *m_previous;
    };

    // Test knob: the next `times` requests (all of them when `times` < 0) with this method and
    // request path (the whole path, e.g. "/api/v1/apps/sync-owned" or "/asc/v1/apps") get `reply`
    // instead of their handler's answer. Call under lock().
    void forceReply(const QString &method, const QString &path, Reply reply, int times = 1);
    void clearForcedReplies()
    {
        m_forced.clear();
        m_forcedCount = 0;
    }
    // Whether a forced reply is still waiting for its request. Call under lock().
    bool hasForcedReplies() const { return !m_forced.empty(); }

    // The lane of the request's route (Lane::workers for a request that matches none).
    Lane lane(const Request &request) const;
    // Whose turn a request of a lane's queue waits for (FairPool): its account, as far as an
    // earlier request of its token showed it, else its token (a hash of it), else "".
    QString laneOwner(const Request &request) const;

    // Answers one request: finds the route, checks the token, runs the handler under the lock in
    // one transaction. Never throws; a failure is logged and answered with 500 "Server Error".
    Reply dispatch(const Request &request);

private:
    class Relock {
    public:
        explicit Relock(Api &api);
        ~Relock();
        Relock(const Relock &) = delete;
        Relock &operator=(const Relock &) = delete;

    private:
        Api &m_api;
        bool m_active = false;
    };
    struct Route {
        QByteArray method;
        QRegularExpression pattern;
        Handler handler;
        Auth auth;
        Lane lane;
        ReadHandler read;
        bool api = false;  // a backend endpoint (under "/api/v1/"), not a page of the site
    };
    void route(const char *method, const QString &pattern, Handler h, Auth auth, bool api, Lane lane);
    Reply run(const Route &route, const Request &request, QStringList params);
    std::optional<Reply> runReading(const Route &route, Call &call);
    void finishUnlocked(const Request &request, Reply &reply);  // runs the reply's unlocked work
    // Reads the signed-in user of the call's token; false when the route needs one and there is none.
    bool admits(const Route &route, Call &call, Db &db);
    // Inside a catch block: logs what the handler threw and answers 500 "Server Error".
    static Reply failedAnswer(const Request &request);
    static std::optional<qint64> userForToken(Db &db, const QString &token);
    struct Forced {
        QString method;
        QString path;
        Reply reply;
        int times;
    };
    std::optional<Reply> takeForcedReply(const QString &method, const QString &path);
    std::vector<Forced> m_forced;
    std::atomic<int> m_forcedCount{0};  // m_forced's size, read without the lock
    std::atomic<bool> m_stopping{false};

    std::vector<Route> m_routes;
    std::vector<const Route *> m_laneRoutes;  // the few routes of a lane other than the workers'
    // The accounts of the tokens that came, by the token's SHA-256 (laneOwner()).
    mutable std::mutex m_laneOwnersLock;
    QHash<QString, qint64> m_laneOwners;
    Db &m_db;
    QString m_dataDir;
    QString m_siteAddress;
    int m_passwordHashIterations = kDefaultPasswordHashIterations;
    std::mutex m_lock;
    mutable std::mutex m_settingsLock;
    // Whether the database holds a sealed value; with `all`, every one of them with its account.
    bool holdsSealedValues(std::vector<std::pair<qint64, QString>> *all = nullptr);
    std::mutex m_sealingKeyLock;
    QByteArray m_sealingKey;
    struct SealedColumn {
        QString table;
        QString column;
        QString accountColumn;
    };
    std::vector<SealedColumn> m_sealedColumns;
    QHash<QString, QString> m_settings;
    QSet<QString> m_remembered;
};

// Appends `utf8` to a JSON text as a string: quoted, with quotes, backslashes and control
// characters escaped, everything else as it is. For answers written out without a document.
void appendJsonString(QByteArray &out, QByteArrayView utf8);

// Deterministic made-up values: a stable 64-bit hash of the parts (FNV-1a over UTF-8).
quint64 stableHash(std::initializer_list<QStringView> parts);
// A stable number in [lo, hi] for the parts.
int stableInt(std::initializer_list<QStringView> parts, int lo, int hi);

// Secrets that must be read back (a two-factor secret, recovery codes to show again) are kept
// sealed: AES-256-GCM under Api::sealingKey(), as "sealed1:" + base64(nonce | ciphertext | tag).
QString sealSecret(Api &api, const QString &plain);
bool isSealedSecret(const QString &stored);
// A sealed value that does not open with this server's key (damaged, or sealed under another
// key). A handler that lets it through answers 409 with a message, not 500.
class UnopenedSecret : public std::runtime_error {
public:
    UnopenedSecret() : std::runtime_error("a sealed value does not open") {}
};
// The plain text of a sealed value. A value kept before secrets were sealed (no "sealed1:") comes
// back as it is. Throws UnopenedSecret for a sealed value that does not open.
QString openSecret(Api &api, const QString &stored);

// Characters as a person sees them (grapheme clusters): the unit of every limit on outside text.
int graphemeCount(const QString &text);

QString randomHex(int bytes);
QString sha256Hex(const QByteArray &data);
QString isoNow(Api &api);  // the stand-in's now (Api::now()), ISO 8601 with "Z"

} // namespace standin
