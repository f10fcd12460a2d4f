/*
 * Starts an in-process server for a test and drives coroutines from plain test code. A server is
 * configured, started and given its debug setting within the constructor, so a test checks ok()
 * before using it. The coroutine runner turns the event loop until the task ends, then passes on
 * what it threw.
 */
#include "support/TestSupport.h"

#include "core/Api.h"

#include <QDir>

namespace testsupport {

LocalServer::LocalServer() : LocalServer(QString()) {}

LocalServer::LocalServer(const QString &dataDir)
{
    standin::ServerOptions options;
    options.dataDir = dataDir.isEmpty() ? m_dir.path() : dataDir;
    // Port 0 lets the system pick a free one, so tests running side by side don't collide.
    options.port = 0;
    options.keepAliveSeconds = 1;  // tests stop servers often; don't wait long for idle connections
    options.passwordHashIterations = kTestPasswordHashIterations;
    m_server = std::make_unique<standin::StandInServer>(options);
    m_ok = m_server->start();
    // Tests may use the test-only endpoints (debug/echo, debug/status/:code, debug/slow).
    if (m_ok) {
        std::lock_guard guard(m_server->api().lock());
        m_server->api().setSetting(QStringLiteral("debug_routes"), QStringLiteral("1"));
    }
}

// Members go in reverse order: the server is destroyed before the temporary folder it may keep its
// data in.
LocalServer::~LocalServer() = default;

QString LocalServer::siteAddress() const
{
    return m_server->siteAddress();
}

void LocalServer::stop()
{
    m_server->stop();
}

void run(QCoro::Task<void> task, int timeoutMs)
{
    bool done = false;
    std::exception_ptr error;
    auto wrapper = [](QCoro::Task<void> t, std::exception_ptr &err, bool &fin) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            // Kept for the caller, since nothing awaits the wrapper and the exception would go
            // unseen.
            err = std::current_exception();
        }
        fin = true;
    };
    auto w = wrapper(std::move(task), error, done);
    if (!processEventsUntil([&done] { return done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (error)
        std::rethrow_exception(error);
}

QString artifactsDir(const QString &sub)
{
    QString root = qEnvironmentVariable("QM_ARTIFACTS");
    if (root.isEmpty())
        root = QDir::currentPath() + QStringLiteral("/artifacts");
    const QString path = root + QLatin1Char('/') + sub;
    QDir().mkpath(path);
    return path;
}

} // namespace testsupport
