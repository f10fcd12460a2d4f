/*
 * Keeps secrets as UTF-8 text in the platform's secret store, filed under one service name with
 * the account as key. Callers get one shared keychain for the process, or an in-memory one once
 * that has been switched on. Reads come in two forms: a direct call that only says whether there
 * is a value, and a future that tells a missing item from a failed read. The time-limited read
 * builds on the future and turns silence into a failure.
 */
#include "service/Keychain.h"

#include "BuildInfo.h"
#include "platform/SecretStore.h"
#include "service/TimerClock.h"

#include <QFutureWatcher>
#include <QStringDecoder>

#include <QCoro/QCoroSignal>

#include <chrono>

namespace {

// The Secret Service behind qtkeychain. The accessibility class has no counterpart there: the
// items are readable while the user's keyring is unlocked.
class SecretServiceKeychain : public Keychain {
public:
    // A missing item, a store error and bytes that aren't valid UTF-8 all come back as nothing; a
    // caller that must tell them apart needs startRead.
    std::optional<QString> read(const QString &account) override
    {
        const platform::SecretResult r = platform::secretRead(keychainService(), account);
        if (!r.ok)
            return std::nullopt;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(r.data);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }

    // notFound is tested before ok, so an absent item isn't reported as a failure. Undecodable
    // bytes count as missing too, not as failed.
    QFuture<KeychainRead> startRead(const QString &account) override
    {
        return platform::secretReadAsync(keychainService(), account).then([](const platform::SecretResult &r) {
            if (r.notFound)
                return KeychainRead::missing();
            if (!r.ok)
                return KeychainRead::failed(r.error);
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = decoder.decode(r.data);
            if (decoder.hasError())
                return KeychainRead::missing();
            return KeychainRead::found(std::move(text));
        });
    }

    bool write(const QString &value, const QString &account, Accessibility) override
    {
        // The store replaces an existing item in place, so a failed write keeps the old value.
        return platform::secretWrite(keychainService(), account, value.toUtf8()).ok;
    }

    void remove(const QString &account) override { platform::secretDelete(keychainService(), account); }
};

} // namespace

namespace {
bool &inMemorySystemKeychain()
{
    static bool inMemory = false;
    return inMemory;
}
} // namespace

void Keychain::useInMemorySystemKeychain()
{
    inMemorySystemKeychain() = true;
}

// The flag is looked at on each call, so a reference taken before the switch still leads to the
// real store. Neither object is deleted, which keeps references valid until the process ends.
Keychain &Keychain::system()
{
    if (inMemorySystemKeychain()) {
        static InMemoryKeychain *memory = new InMemoryKeychain;
        return *memory;
    }
    static SecretServiceKeychain *keychain = new SecretServiceKeychain;
    return *keychain;
}

QCoro::Task<KeychainRead> Keychain::readWithin(QString account, int timeoutMs)
{
    const QFuture<KeychainRead> future = startRead(account);
    // An answer that is already there is returned without suspending or starting a timer.
    if (!future.isFinished()) {
        QFutureWatcher<KeychainRead> watcher;
        watcher.setFuture(future);
        QCoro::Task<bool> waiting = timerclock::finishedWithin(&watcher, std::chrono::milliseconds(timeoutMs));
        const bool finished = co_await std::move(waiting);
        // Giving up doesn't cancel the read: it may still finish, but its answer goes unused here.
        if (!finished)
            co_return KeychainRead::failed(QStringLiteral("The keyring didn\u2019t answer in time."));
    }
    // A future dropped without a result (its store went away) is a failed read.
    if (future.resultCount() == 0)
        co_return KeychainRead::failed(QStringLiteral("The keyring gave no answer."));
    co_return future.result();
}

QString Keychain::keychainService()
{
    return QString::fromLatin1(buildinfo::bundleIdentifier);
}
