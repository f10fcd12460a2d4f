#include "core/StandInServer.h"

#include "core/Api.h"
#include "core/Db.h"
#include "core/HttpTransport.h"
#include "routes/Routes.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QThreadPool>

namespace standin {

namespace {
// Handlers that wait (for the lock, for a debug delay) hold a worker, so there are many more
// workers than cores; they cost nothing while idle. Sign-ins, which wait for a password hash,
// run on the hashing threads instead (Lane::hashing), and reports, which wait for the analytics
// computation threads, on the report threads (Lane::reports): neither holds a worker.
constexpr int kWorkers = 64;
} // namespace

struct StandInServer::Impl {
    ServerOptions options;
    std::unique_ptr<Db> db;
    std::unique_ptr<Api> api;
    QThreadPool pool;
    QThread *thread = nullptr;
    HttpTransport *transport = nullptr;  // lives on `thread`
    QString refusal;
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
    d->pool.setMaxThreadCount(kWorkers);
    std::lock_guard guard(d->api->lock());
    d->refusal = d->api->sealingKeyProblem();
}

StandInServer::~StandInServer()
{
    stop();
}

bool StandInServer::start()
{
    if (d->thread)
        return true;
    if (!d->refusal.isEmpty())
        return false;
    TransportLimits limits;
    limits.idleTimeoutMs = d->options.keepAliveSeconds * 1000;
    limits.maxBodyBytes = d->options.maxBodyBytes;
    d->thread = new QThread;
    d->thread->setObjectName(QStringLiteral("standin-http"));
    d->transport = new HttpTransport(*d->api, d->pool, limits);
    d->transport->moveToThread(d->thread);
    d->thread->start();
    const QHostAddress host(d->options.host);
    const quint16 wanted = quint16(d->options.port);
    quint16 port = 0;
    HttpTransport *transport = d->transport;
    QMetaObject::invokeMethod(transport, [transport, host, wanted, &port] { port = transport->listenOn(host, wanted); },
                              Qt::BlockingQueuedConnection);
    if (port == 0) {
        stop();
        return false;
    }
    m_port = port;
    d->api->setSiteAddress(siteAddress());
    return true;
}

void StandInServer::stop()
{
    if (!d->thread)
        return;
    HttpTransport *transport = d->transport;
    QMetaObject::invokeMethod(transport, [transport] { transport->shutdown(); }, Qt::BlockingQueuedConnection);
    // Handlers still running finish; their answers go nowhere.
    d->pool.waitForDone();
    transport->waitForLaneJobs();
    QMetaObject::invokeMethod(transport, [transport] { delete transport; }, Qt::BlockingQueuedConnection);
    d->transport = nullptr;
    d->thread->quit();
    d->thread->wait();
    delete d->thread;
    d->thread = nullptr;
}

QString StandInServer::refusal() const
{
    return d->refusal;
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
