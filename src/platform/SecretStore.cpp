/*
 * Turns qtkeychain's signal-driven jobs into plain blocking calls and futures. The public
 * functions share one worker object, created on first use, which posts a lambda to a context
 * object living on its thread. There start() builds the job, and the job's finished signal fills a
 * SecretResult and passes it to a callback. For the blocking calls that callback releases a
 * semaphore the caller waits on; for the asynchronous read it completes a promise. Both depend on
 * the worker thread's event loop staying free to run.
 */
#include "platform/SecretStore.h"

#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <QSemaphore>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <memory>

namespace platform {
namespace {

enum class Op { read, write, remove };

// One thread that owns every qtkeychain job (their executor queues jobs per thread).
class SecretThread {
public:
    SecretThread()
    {
        m_thread.setObjectName(QStringLiteral("SecretStore"));
        m_thread.start();
        // A QObject belongs to the thread that creates it, so the context is moved to the worker;
        // otherwise the queued lambdas would run on whichever thread used the store first.
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
    }
    ~SecretThread()
    {
        // The process is ending: leave the thread to the OS rather than wait on D-Bus.
    }

    SecretResult run(Op op, const QString &service, const QString &account, const QByteArray &data)
    {
        // Waiting here would deadlock: the queued lambda needs this thread's event loop, which
        // acquire() would be blocking.
        if (QThread::currentThread() == &m_thread)
            return {false, {}, false, QStringLiteral("the secret store was called from its own thread")};
        auto done = std::make_shared<QSemaphore>(0);
        auto result = std::make_shared<SecretResult>();
        QMetaObject::invokeMethod(
            m_context, [=]() { start(op, service, account, data, [=](const SecretResult &r) { *result = r; done->release(); }); },
            Qt::QueuedConnection);
        // The callback stores the result before it releases the semaphore, so the value is
        // complete once this returns.
        done->acquire();
        return *result;
    }

    QFuture<SecretResult> runAsync(Op op, const QString &service, const QString &account)
    {
        // QPromise can only be moved, so it sits behind a shared pointer that the copyable
        // callback can capture and keep alive until the job ends.
        auto promise = std::make_shared<QPromise<SecretResult>>();
        promise->start();
        QFuture<SecretResult> future = promise->future();
        QMetaObject::invokeMethod(
            m_context,
            [=]() {
                start(op, service, account, {}, [promise](const SecretResult &r) {
                    promise->addResult(r);
                    promise->finish();
                });
            },
            Qt::QueuedConnection);
        return future;
    }

private:
    template <class Deliver>
    static void start(Op op, const QString &service, const QString &account, const QByteArray &data, Deliver deliver)
    {
        QKeychain::Job *job = nullptr;
        switch (op) {
        case Op::read:
            job = new QKeychain::ReadPasswordJob(service);
            break;
        case Op::write: {
            auto *w = new QKeychain::WritePasswordJob(service);
            w->setBinaryData(data);
            job = w;
            break;
        }
        case Op::remove:
            job = new QKeychain::DeletePasswordJob(service);
            break;
        }
        // The finished handler still reads the job, so its lifetime is managed there with
        // deleteLater() and not by qtkeychain.
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
        job->setKey(account);
        QObject::connect(job, &QKeychain::Job::finished, job, [op, deliver](QKeychain::Job *j) {
            SecretResult result;
            result.ok = j->error() == QKeychain::NoError;
            // A missing item gives ok = false together with notFound = true, which lets a caller
            // tell it from a real failure.
            result.notFound = j->error() == QKeychain::EntryNotFound;
            if (!result.ok)
                result.error = j->errorString();
            // The cast holds because Op::read is the one case that creates a ReadPasswordJob.
            if (op == Op::read && result.ok)
                result.data = static_cast<QKeychain::ReadPasswordJob *>(j)->binaryData();
            j->deleteLater();
            deliver(result);
        });
        job->start();
    }

    QThread m_thread;
    QObject *m_context = nullptr;
};

SecretThread &secretThread()
{
    static SecretThread *t = new SecretThread;  // lives for the whole process
    return *t;
}

} // namespace

SecretResult secretRead(const QString &service, const QString &account)
{
    return secretThread().run(Op::read, service, account, {});
}

QFuture<SecretResult> secretReadAsync(const QString &service, const QString &account)
{
    return secretThread().runAsync(Op::read, service, account);
}

SecretResult secretWrite(const QString &service, const QString &account, const QByteArray &data)
{
    return secretThread().run(Op::write, service, account, data);
}

SecretResult secretDelete(const QString &service, const QString &account)
{
    return secretThread().run(Op::remove, service, account, {});
}

} // namespace platform
