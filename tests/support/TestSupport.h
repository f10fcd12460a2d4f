#pragma once
// Helpers shared by the tests: an in-process stand-in server, running coroutines to completion,
// and a folder for artefacts (screenshots) under the build tree.
#include "core/StandInServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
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
    const QDeadlineTimer watchdog(timeoutMs);
    while (!done && !watchdog.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!done)
        throw std::runtime_error("task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

void run(QCoro::Task<void> task, int timeoutMs = 20000);

// Folder for test artefacts (screenshots, galleries): $QM_ARTIFACTS/<sub>, created on demand.
QString artifactsDir(const QString &sub);

} // namespace testsupport
