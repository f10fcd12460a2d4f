// The stand-in under many requests at once: reports waiting for the analytics computation
// threads hold no request worker, so every other request is still answered meanwhile; one
// account's burst of reports does not hold up another account's report, and its jobs never hold
// every report or computation thread; requests of one account held back (by a test knob) leave
// every other account's routes and the health check answering, and the server still stops; a
// knob left unset holds no request; the inbox tables are indexed for the lists of one account, in
// a data folder of an earlier run too.
#include "core/Api.h"
#include "core/RequestLog.h"
#include "routes/AnalyticsStore.h"
#include "routes/Auth.h"
#include "support/AnalyticsLoad.h"
#include "support/TestSupport.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <sqlite3.h>

Q_DECLARE_METATYPE(standin::FairPool *)

namespace {

const char *const kBusyRoutesIndexes[] = {"fb_inboxes_user", "fb_threads_inbox", "fb_messages_thread", "fb_attachments_message"};

QStringList busyRoutesIndexesIn(standin::StandInServer &server)
{
    std::lock_guard guard(server.api().lock());
    QStringList names;
    for (const standin::Row &row : server.db().query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'fb_%'")))
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

std::unique_ptr<QTcpSocket> busyRoutesSend(int port, const QByteArray &request)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket->waitForConnected(10000))
        return nullptr;
    socket->write(request);
    socket->waitForBytesWritten(10000);
    return socket;
}

// Jobs queued on a pool that wait for a gate, one for each owner listed (an owner listed twice has
// two): they count those started, and the gate opens at the end at the latest.
class BusyRoutesGatedJobs {
public:
    BusyRoutesGatedJobs(standin::FairPool &pool, const QStringList &owners) : m_jobs(int(owners.size()))
    {
        for (const QString &owner : owners)
            pool.start(owner, [this] {
                ++m_started;
                m_gate.acquire();
                m_finished.release();
            });
    }
    ~BusyRoutesGatedJobs() { open(); }
    BusyRoutesGatedJobs(const BusyRoutesGatedJobs &) = delete;
    BusyRoutesGatedJobs &operator=(const BusyRoutesGatedJobs &) = delete;
    int started() const { return m_started.load(); }
    bool allStarted() { return QTest::qWaitFor([this] { return started() == m_jobs; }, 15000); }
    // Lets every job go and waits until they have ended.
    void open()
    {
        if (m_open)
            return;
        m_open = true;
        m_gate.release(m_jobs);
        m_finished.acquire(m_jobs);
    }

private:
    QSemaphore m_gate;
    QSemaphore m_finished;
    std::atomic<int> m_started{0};
    const int m_jobs;
    bool m_open = false;
};

// Every analytics computation thread held by a gated job, each of an owner of its own (one
// owner's jobs never hold every thread).
QStringList busyRoutesEveryComputationThread()
{
    QStringList owners;
    for (int i = 0; i < standin::analyticsComputePool().maxThreadCount(); ++i)
        owners << QStringLiteral("held %1").arg(i);
    return owners;
}

QByteArray busyRoutesGet(const std::string &path, const std::string &token)
{
    return "GET " + QByteArray::fromStdString(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
           QByteArray::fromStdString(token) + "\r\nAccept: application/json\r\n\r\n";
}

QByteArray busyRoutesPost(const std::string &path, const std::string &token, const QByteArray &body)
{
    return "POST " + QByteArray::fromStdString(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + QByteArray::fromStdString(token) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The answer on `socket` once it came whole (its head, and as many bytes of body as its length
// says); what came so far when the watchdog ends first.
QByteArray busyRoutesAnswer(QTcpSocket &socket, QByteArray &answer)
{
    testsupport::processEventsUntil(
        [&] {
            answer += socket.readAll();
            const qsizetype end = answer.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            const qsizetype at = answer.toLower().indexOf("content-length:");
            const qint64 length = at < 0 ? 0 : answer.mid(at + 15, answer.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
            return answer.size() >= end + 4 + length;
        },
        30000);
    return answer;
}

// A new account with a token, and the id of an app it tracks.
struct BusyRoutesAccount {
    std::string token;
    std::string app;
};

BusyRoutesAccount busyRoutesAccount(standin::StandInServer &server, const QString &email)
{
    BusyRoutesAccount account;
    {
        std::lock_guard guard(server.api().lock());
        const qint64 user = standin::createUser(server.api(), {.name = QStringLiteral("Busy"), .email = email});
        account.token = server.api().issueToken(user).toStdString();
    }
    const auto socket = busyRoutesSend(server.port(), busyRoutesPost("/api/v1/apps", account.token, R"({"itunes_id":1500047514,"country":"us"})"));
    if (!socket)
        return account;
    QByteArray answer;
    busyRoutesAnswer(*socket, answer);
    const QJsonObject body = QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
    if (const qint64 id = body.value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("id")).toInteger(); id > 0)
        account.app = std::to_string(id);
    return account;
}

// Lets whatever a test knob still holds go, however the test ends.
class BusyRoutesRelease {
public:
    BusyRoutesRelease(standin::Api &api, QString key, QString released) : m_api(api), m_key(std::move(key)), m_released(std::move(released)) {}
    ~BusyRoutesRelease() { m_api.setSetting(m_key, m_released); }
    BusyRoutesRelease(const BusyRoutesRelease &) = delete;
    BusyRoutesRelease &operator=(const BusyRoutesRelease &) = delete;

private:
    standin::Api &m_api;
    QString m_key;
    QString m_released;
};

// `count` requests of `account` for its app's optimizer answer in the market the test knob holds
// ("fr", set here): once `running` of them are in their handlers, waiting.
std::vector<std::unique_ptr<QTcpSocket>> busyRoutesHold(standin::StandInServer &server, const BusyRoutesAccount &account, int count, int running)
{
    standin::Api &api = server.api();
    api.setSetting(QStringLiteral("optimizer.hold_country"), QStringLiteral("fr"));
    standin::requestlog::setRecording(api, true);
    standin::requestlog::clear(api);
    const std::string path = "/api/v1/apps/" + account.app + "/optimize";
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < count; ++i)
        if (auto socket = busyRoutesSend(server.port(), busyRoutesGet(path + "?country=fr", account.token)))
            sockets.push_back(std::move(socket));
    const QByteArray line = "GET " + QByteArray::fromStdString(path);
    if (int(sockets.size()) < count || !testsupport::processEventsUntil([&] { return standin::requestlog::recorded(api).count(line) >= running; }, 30000))
        sockets.clear();
    return sockets;
}

} // namespace

class TestBusyRoutes : public QObject {
    Q_OBJECT
private slots:
    void reportsLeaveTheWorkersFree();
    void anotherAccountsReportDoesNotWaitForOneAccountsBurst();
    void oneAccountLeavesAThreadToTheOthers_data();
    void oneAccountLeavesAThreadToTheOthers();
    void oneAccountsHeldRequestsLeaveTheOthersAnswering();
    void theServerStopsWithRequestsHeld();
    void aKnobLeftUnsetHoldsNoRequest();
    void inboxListsAreIndexedInAnEarlierFolder();
};

void TestBusyRoutes::reportsLeaveTheWorkersFree()
{
    testsupport::LocalServer local;
    standin::StandInServer &server = local.server();
    const testsupport::AnalyticsLoadAccounts accounts = testsupport::prepareAnalyticsLoad(server);
    QVERIFY(!accounts.reportPaths.empty());

    // Every computation thread held by a job that waits for the gate: each report waits.
    BusyRoutesGatedJobs held(standin::analyticsComputePool(), busyRoutesEveryComputationThread());
    QVERIFY(held.allStarted());

    // More reports at once than there are request workers.
    std::vector<std::unique_ptr<QTcpSocket>> reports;
    for (int i = 0; i < 80; ++i) {
        const QByteArray request = "GET " + QByteArray::fromStdString(accounts.reportPaths[size_t(i) % accounts.reportPaths.size()]) +
                                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + QByteArray::fromStdString(accounts.analyticsToken) +
                                   "\r\nAccept: application/json\r\n\r\n";
        reports.push_back(busyRoutesSend(server.port(), request));
        QVERIFY(reports.back());
    }
    // The reports wait for the computation threads; everybody else is still answered meanwhile.
    for (const QByteArray &path : {QByteArray("/api/v1/health"), QByteArray("/api/v1/inbox/unread-count")}) {
        const auto other = busyRoutesSend(server.port(), "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                                                             QByteArray::fromStdString(accounts.inboxTokens.front()) + "\r\n\r\n");
        QVERIFY(other);
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += other->readAll()).contains("\r\n\r\n"), 15000);
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
    }
    for (const auto &socket : reports)
        QCOMPARE(socket->bytesAvailable(), qint64(0));  // no report got past the held threads

    // Let go: every report is answered.
    held.open();
    for (const auto &socket : reports) {
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket->readAll()).contains("\r\n\r\n"), 60000);
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(200).constData());
    }
}

void TestBusyRoutes::anotherAccountsReportDoesNotWaitForOneAccountsBurst()
{
    testsupport::LocalServer local;
    standin::StandInServer &server = local.server();
    const testsupport::AnalyticsLoadAccounts accounts = testsupport::prepareAnalyticsLoad(server);
    QVERIFY(!accounts.reportPaths.empty());
    // A second account with analytics apps of its own, and the events report of one of them.
    const testsupport::OtherAnalyticsAccount other = testsupport::addOtherAnalyticsAccount(server);
    QVERIFY(!other.reportPath.empty());
    const std::string burstPath = accounts.reportPaths.front();  // an events report too
    QVERIFY(QByteArray::fromStdString(burstPath).endsWith("/events"));

    // Each token's account known to the report lane (from an earlier report of it), so that the
    // burst below is one account's from its first request on.
    for (const auto &[path, token] : {std::pair(burstPath, accounts.analyticsToken), std::pair(other.reportPath, other.token)}) {
        const auto first = busyRoutesSend(server.port(), busyRoutesGet(path, token));
        QVERIFY(first);
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += first->readAll()).contains("\r\n\r\n"), 60000);
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(200).constData());
    }

    // Every computation thread held: the reports that reach a report thread wait there for one.
    BusyRoutesGatedJobs held(standin::analyticsComputePool(), busyRoutesEveryComputationThread());
    QVERIFY(held.allStarted());

    // One account's burst: every report thread it may take (all but one) taken by it, and the rest
    // of the burst waiting for them.
    const int burstThreads = standin::reportsPool().ownerThreadLimit();
    const int burst = 3 * standin::reportsPool().maxThreadCount();
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < burst; ++i) {
        sockets.push_back(busyRoutesSend(server.port(), busyRoutesGet(burstPath, accounts.analyticsToken)));
        QVERIFY(sockets.back());
    }
    QTRY_COMPARE_WITH_TIMEOUT(standin::reportsPool().waiting(), burst - burstThreads, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(standin::analyticsComputePool().waiting(), burstThreads, 15000);
    // Then the other account's single report, after the whole burst: it takes the report thread
    // left free at once and waits for a computation thread beside the burst's reports.
    sockets.push_back(busyRoutesSend(server.port(), busyRoutesGet(other.reportPath, other.token)));
    QVERIFY(sockets.back());
    QTRY_COMPARE_WITH_TIMEOUT(standin::analyticsComputePool().waiting(), burstThreads + 1, 15000);
    QCOMPARE(standin::reportsPool().waiting(), burst - burstThreads);
    const size_t otherIndex = sockets.size() - 1;

    // Let go, and note the order in which the reports are answered.
    std::vector<QByteArray> answers(sockets.size());
    std::vector<size_t> answered;
    for (size_t i = 0; i < sockets.size(); ++i)
        connect(sockets[i].get(), &QTcpSocket::readyRead, this, [&, i] {
            const bool before = answers[i].contains("\r\n\r\n");
            answers[i] += sockets[i]->readAll();
            if (!before && answers[i].contains("\r\n\r\n"))
                answered.push_back(i);
        });
    held.open();
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), sockets.size(), 120000);
    for (const QByteArray &answer : answers)
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(200).constData());
    // The other account's report took its turn beside the burst: it came before most of the
    // burst (the accounts served in turns), not after all of it (one queue for every account).
    const auto at = std::find(answered.begin(), answered.end(), otherIndex) - answered.begin();
    QVERIFY2(at < burst / 2, qPrintable(QStringLiteral("answered %1th of %2").arg(at + 1).arg(sockets.size())));
}

void TestBusyRoutes::oneAccountLeavesAThreadToTheOthers_data()
{
    QTest::addColumn<standin::FairPool *>("pool");
    QTest::newRow("analytics computations") << &standin::analyticsComputePool();
    QTest::newRow("report threads") << &standin::reportsPool();
}

void TestBusyRoutes::oneAccountLeavesAThreadToTheOthers()
{
    QFETCH(standin::FairPool *, pool);
    const int threads = pool->maxThreadCount();
    QVERIFY2(threads >= 2, "a single thread would make every account wait for the running job");
    QCOMPARE(pool->ownerThreadLimit(), threads - 1);

    // The heavy account's long jobs, twice as many as threads, held by a gate: they take every
    // thread but one.
    const int heavyJobs = 2 * threads;
    BusyRoutesGatedJobs heavy(*pool, QStringList(heavyJobs, QStringLiteral("account:heavy")));
    QTRY_COMPARE_WITH_TIMEOUT(heavy.started(), threads - 1, 15000);
    QCOMPARE(pool->waiting(), heavyJobs - (threads - 1));

    // Another account's jobs, queued after all of them, run on the thread left while the heavy
    // ones are still held; the heavy account gets no further thread meanwhile.
    BusyRoutesGatedJobs other(*pool, QStringList(2, QStringLiteral("account:other")));
    QTRY_COMPARE_WITH_TIMEOUT(other.started(), 1, 15000);
    other.open();
    QCOMPARE(heavy.started(), threads - 1);
    QCOMPARE(pool->waiting(), heavyJobs - (threads - 1));

    // Let go: the heavy account's other jobs run too, now that nobody else waits.
    heavy.open();
    QCOMPARE(heavy.started(), heavyJobs);
    QCOMPARE(pool->waiting(), 0);
}

// Seventy requests of one account held back (the optimizer's answer for a market, held by a
// test knob): health, and every route of another account, still answer meanwhile.
void TestBusyRoutes::oneAccountsHeldRequestsLeaveTheOthersAnswering()
{
    testsupport::LocalServer local;
    standin::StandInServer &server = local.server();
    const BusyRoutesAccount held = busyRoutesAccount(server, QStringLiteral("held@example.test"));
    const BusyRoutesAccount other = busyRoutesAccount(server, QStringLiteral("other@example.test"));
    QVERIFY(!held.app.empty() && !other.app.empty());
    const BusyRoutesRelease release(server.api(), QStringLiteral("optimizer.hold_country"), QString());
    // Some of them are in their handlers, waiting.
    const std::vector<std::unique_ptr<QTcpSocket>> heldSockets = busyRoutesHold(server, held, 70, 8);
    QVERIFY(!heldSockets.empty());

    // Everybody else is answered meanwhile: the health check, and the other account's routes.
    const std::string otherApp = "/api/v1/apps/" + other.app;
    for (const std::string &path : {std::string("/api/v1/health"), std::string("/api/v1/apps"), std::string("/api/v1/keywords"), std::string("/api/v1/dashboard"),
                                    otherApp, otherApp + "/optimize?country=us", otherApp + "/ranking-keywords", std::string("/api/v1/keyword-lists")}) {
        const auto socket = busyRoutesSend(server.port(), busyRoutesGet(path, other.token));
        QVERIFY(socket);
        QByteArray answer;
        busyRoutesAnswer(*socket, answer);
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), qPrintable(QString::fromStdString(path) + QLatin1Char(' ') + QString::fromUtf8(answer.left(200))));
    }
    for (const auto &socket : heldSockets)
        QCOMPARE(socket->bytesAvailable(), qint64(0));  // still held
}

// The server stops (as it does on SIGTERM) with requests still held back by a test knob: their
// waits end with it.
void TestBusyRoutes::theServerStopsWithRequestsHeld()
{
    testsupport::LocalServer local;
    standin::StandInServer &server = local.server();
    const BusyRoutesAccount held = busyRoutesAccount(server, QStringLiteral("held@example.test"));
    QVERIFY(!held.app.empty());
    standin::Api &api = server.api();
    const BusyRoutesRelease release(api, QStringLiteral("optimizer.hold_country"), QString());
    const std::vector<std::unique_ptr<QTcpSocket>> heldSockets = busyRoutesHold(server, held, 2, 2);
    QVERIFY(!heldSockets.empty());

    std::atomic<bool> stopped{false};
    std::thread stopping([&] {
        server.stop();
        stopped = true;
    });
    const bool stoppedHeld = testsupport::processEventsUntil([&] { return stopped.load(); }, 60000);
    api.setSetting(QStringLiteral("optimizer.hold_country"), QString());  // lets an old server's waits go, so that the thread ends
    stopping.join();
    QVERIFY2(stoppedHeld, "the server did not stop while requests were held");
}

// A knob left unset holds nothing: an app kept with no storefront (by an earlier version) still
// gets its optimizer answer while the optimizer's hold is unset.
void TestBusyRoutes::aKnobLeftUnsetHoldsNoRequest()
{
    testsupport::LocalServer local;
    standin::StandInServer &server = local.server();
    const BusyRoutesAccount account = busyRoutesAccount(server, QStringLiteral("unset@example.test"));
    QVERIFY(!account.app.empty());
    standin::Api &api = server.api();
    {
        std::lock_guard guard(api.lock());
        api.db().exec(QStringLiteral("UPDATE tracked_apps SET country = '' WHERE id = ?"), {QString::fromStdString(account.app).toLongLong()});
    }
    // Should the request wait after all, this lets it go once the test has seen it waiting.
    const BusyRoutesRelease release(api, QStringLiteral("optimizer.hold_country"), QStringLiteral("released"));
    const auto socket = busyRoutesSend(server.port(), busyRoutesGet("/api/v1/apps/" + account.app + "/optimize", account.token));
    QVERIFY(socket);
    QByteArray answer;
    busyRoutesAnswer(*socket, answer);
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(300).constData());
}

void TestBusyRoutes::inboxListsAreIndexedInAnEarlierFolder()
{
    QTemporaryDir dir;
    standin::ServerOptions options;
    options.dataDir = dir.path() + QStringLiteral("/server");
    options.passwordHashIterations = testsupport::kTestPasswordHashIterations;
    {
        standin::StandInServer server(options);
        const QStringList made = busyRoutesIndexesIn(server);
        for (const char *index : kBusyRoutesIndexes)
            QVERIFY2(made.contains(QLatin1String(index)), index);
    }
    // A folder of an earlier run, made before the inbox tables had their indexes.
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QString(options.dataDir + QStringLiteral("/standin.sqlite")).toUtf8().constData(), &db), SQLITE_OK);
        QByteArray sql;
        for (const char *index : kBusyRoutesIndexes)
            sql += QByteArray("DROP INDEX ") + index + ";";
        QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    standin::StandInServer server(options);
    QVERIFY(server.start());
    const QStringList made = busyRoutesIndexesIn(server);
    for (const char *index : kBusyRoutesIndexes)
        QVERIFY2(made.contains(QLatin1String(index)), index);
    // The list of one account's conversations reads them through the index.
    std::lock_guard guard(server.api().lock());
    QString plan;
    for (const standin::Row &row : server.db().query(QStringLiteral("EXPLAIN QUERY PLAN SELECT t.* FROM fb_threads t JOIN fb_inboxes i"
                                                                    " ON i.id = t.inbox_id WHERE i.user_id = 1 AND t.removed = 0")))
        plan += row.value(QStringLiteral("detail")).toString() + QLatin1Char('\n');
    QVERIFY2(plan.contains(QStringLiteral("fb_threads_inbox")) && !plan.contains(QStringLiteral("SCAN t")), qPrintable(plan));
}

QTEST_GUILESS_MAIN(TestBusyRoutes)
#include "tst_busy_routes.moc"
