#include "core/StandInServer.h"

#include "core/Api.h"
#include "core/Db.h"
#include "core/HttpTransport.h"
#include "routes/Routes.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <vector>

namespace standin {

namespace {
// Handlers that wait (for the lock, for a debug delay) hold a worker, so there are many more
// workers than cores; they cost nothing while idle. Sign-ins, which wait for a password hash,
// run on the hashing threads instead (Lane::hashing), and reports, which wait for the analytics
// computation threads, on the report threads (Lane::reports): neither holds a worker.
constexpr int kWorkers = 64;
// The workers one account's requests hold at most (FairPool): however many of its requests wait,
// three quarters of the workers are left to the other accounts and to requests without one.
constexpr int kAccountWorkers = kWorkers / 4;

// Connections are spread over a few transports, each with an event loop of its own: one reading
// a burst of requests holds up only the connections it serves.
int transportCount()
{
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
}
} // namespace

struct StandInServer::Impl {
    ServerOptions options;
    std::unique_ptr<Db> db;
    std::unique_ptr<Api> api;
    FairPool workers{kWorkers, kAccountWorkers};
    struct Loop {
        QThread *thread = nullptr;
        HttpTransport *transport = nullptr;  // lives on `thread`
    };
    std::vector<Loop> loops;
    QString refusal;
    QString notice;
};

StandInServer::StandInServer(ServerOptions options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    QString dbPath = QStringLiteral(":memory:");
    if (!d->options.dataDir.isEmpty()) {
        QDir().mkpath(d->options.dataDir);
        QFile::setPermissions(d->options.dataDir,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        dbPath = QDir(d->options.dataDir).filePath(QStringLiteral("standin.sqlite"));
    }
    d->db = std::make_unique<Db>(dbPath);
    d->api = std::make_unique<Api>(*d->db, d->options.dataDir);
    d->api->setPasswordHashIterations(d->options.passwordHashIterations);
    registerAllRoutes(*d->api);
    std::lock_guard guard(d->api->lock());
    d->refusal = d->api->sealingKeyProblem(&d->notice);
}

StandInServer::~StandInServer()
{
    stop();
}

bool StandInServer::start()
{
    if (!d->loops.empty())
        return true;
    if (!d->refusal.isEmpty())
        return false;
    d->api->setStopping(false);
    TransportLimits limits;
    limits.idleTimeoutMs = d->options.keepAliveSeconds * 1000;
    limits.maxBodyBytes = d->options.maxBodyBytes;
    const QHostAddress host(d->options.host);
    quint16 port = quint16(d->options.port);
    const int count = transportCount();
    for (int i = 0; i < count; ++i) {
        Impl::Loop loop;
        loop.thread = new QThread;
        loop.thread->setObjectName(QStringLiteral("standin-http"));
        loop.transport = new HttpTransport(*d->api, d->workers, limits);
        loop.transport->moveToThread(loop.thread);
        loop.thread->start();
        d->loops.push_back(loop);
        HttpTransport *transport = loop.transport;
        const bool first = i == 0;
        quint16 bound = 0;
        QMetaObject::invokeMethod(transport, [transport, host, port, first, &bound] { bound = transport->listenOn(host, port, first); },
                                  Qt::BlockingQueuedConnection);
        if (bound == 0) {
            stop();
            return false;
        }
        port = bound;
    }
    m_port = port;
    d->api->setSiteAddress(siteAddress());
    return true;
}

void StandInServer::stop()
{
    if (d->loops.empty())
        return;
    // A request held by a test knob ends its wait.
    d->api->setStopping(true);
    for (const Impl::Loop &loop : d->loops) {
        HttpTransport *transport = loop.transport;
        QMetaObject::invokeMethod(transport, [transport] { transport->shutdown(); }, Qt::BlockingQueuedConnection);
    }
    // Handlers still running finish; their answers go nowhere.
    for (const Impl::Loop &loop : d->loops) {
        HttpTransport *transport = loop.transport;
        transport->waitForJobs();
        QMetaObject::invokeMethod(transport, [transport] { delete transport; }, Qt::BlockingQueuedConnection);
        loop.thread->quit();
        loop.thread->wait();
        delete loop.thread;
    }
    d->loops.clear();
}

QString StandInServer::refusal() const
{
    return d->refusal;
}

QString StandInServer::notice() const
{
    return d->notice;
}

QString StandInServer::siteAddress() const
{
    return QStringLiteral("http://%1:%2").arg(d->options.host).arg(m_port);
}

Api &StandInServer::api()
{
    return *d->api;
}

Db &StandInServer::db()
{
    return *d->db;
}

} // namespace standin
