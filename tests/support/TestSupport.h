#pragma once
// Helpers shared by the tests: an in-process stand-in server, running coroutines to completion,
// and a folder for artefacts (screenshots) under the build tree.
#include "core/StandInServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace testsupport {

// PBKDF2 rounds of the password hashes a LocalServer makes. The suite makes over a thousand of
// them (accounts and sign-ins); at the stand-in's default count they took a third of its CPU
// time. The hash's form and checks are the same at any count.
inline constexpr int kTestPasswordHashIterations = 1000;

// A stand-in server on an ephemeral loopback port with its state in a temporary folder.
class LocalServer {
public:
    LocalServer();
    // A stand-in on a data folder of the test's own, which outlives it: a second stand-in started
    // on the same folder later reads what the first wrote (a restart, another day).
    explicit LocalServer(const QString &dataDir);
    ~LocalServer();
    bool ok() const { return m_ok; }
    QString siteAddress() const;
    standin::StandInServer &server() { return *m_server; }
    void stop();  // simulates the network going away: later requests can't connect

private:
    QTemporaryDir m_dir;
    std::unique_ptr<standin::StandInServer> m_server;
    bool m_ok = false;
};

// Runs the event loop until `done` holds or `ms` pass; whether it holds. Between looks the thread
// sleeps in the event dispatcher until something arrives (an answer, a posted event, a timer)
// instead of spinning through empty passes: a spinning test takes a core from its own stand-in's
// threads and from the tests beside it. A short timer wakes it to look again at what other
// threads change without posting an event (the stand-in's tables, a future).
template <class F>
bool processEventsUntil(F &&done, int ms)
{
    if (done())
        return true;
    const QDeadlineTimer watchdog(ms);
    QTimer wake;
    wake.start(2);
    while (!done()) {
        if (watchdog.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // What a running event loop deletes on its own turn (a replaced page, a closed sheet).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs a task to completion on the current event loop; fails the test after `timeoutMs`.
template <typename T>
T run(QCoro::Task<T> task, int timeoutMs = 20000)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto wrapper = [](QCoro::Task<T> t, std::optional<T> &out, std::exception_ptr &err, bool &fin) -> QCoro::Task<void> {
        try {
            out.emplace(co_await std::move(t));
        } catch (...) {
            err = std::current_exception();
        }
        fin = true;
    };
    auto w = wrapper(std::move(task), result, error, done);
    if (!processEventsUntil([&done] { return done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

void run(QCoro::Task<void> task, int timeoutMs = 20000);

// Folder for test artefacts (screenshots, galleries): $QM_ARTIFACTS/<sub>, created on demand.
QString artifactsDir(const QString &sub);

} // namespace testsupport
