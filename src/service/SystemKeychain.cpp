#include "service/Keychain.h"

#include "BuildInfo.h"
#include "platform/SecretStore.h"

#include <QFutureWatcher>
#include <QStringDecoder>

#include <QCoro/QCoroSignal>

#include <chrono>

namespace {

// The Secret Service behind qtkeychain. The accessibility class has no counterpart there: the
// items are readable while the user's keyring is unlocked.
class SecretServiceKeychain : public Keychain {
public:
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

    QFuture<bool> startWrite(const QString &value, const QString &account, Accessibility) override
    {
        return platform::secretWriteAsync(keychainService(), account, value.toUtf8()).then([](const platform::SecretResult &r) { return r.ok; });
    }

    QFuture<bool> startRemove(const QString &account) override
    {
        return platform::secretDeleteAsync(keychainService(), account).then([](const platform::SecretResult &r) { return r.ok || r.notFound; });
    }
};

// The future's result once it finishes within `timeoutMs`, without blocking the thread; nothing
// when it doesn't finish in time or finishes without a result (its store went away).
template <class T>
QCoro::Task<std::optional<T>> resultWithin(QFuture<T> future, int timeoutMs)
{
    if (!future.isFinished()) {
        QFutureWatcher<T> watcher;
        watcher.setFuture(future);
        auto waiting = qCoro(&watcher, &QFutureWatcherBase::finished, std::chrono::milliseconds(timeoutMs));
        const auto finished = co_await std::move(waiting);
        if (!finished)
            co_return std::nullopt;
    }
    if (future.resultCount() == 0)
        co_return std::nullopt;
    co_return future.result();
}

} // namespace

Keychain &Keychain::system()
{
    static SecretServiceKeychain *keychain = new SecretServiceKeychain;
    return *keychain;
}

QCoro::Task<KeychainRead> Keychain::readWithin(QString account, int timeoutMs)
{
    QCoro::Task<std::optional<KeychainRead>> waiting = resultWithin(startRead(account), timeoutMs);
    const std::optional<KeychainRead> read = co_await std::move(waiting);
    // No answer in time, or a future dropped without a result, is a failed read.
    co_return read ? *read : KeychainRead::failed(QStringLiteral("The keyring didn\u2019t answer in time."));
}

QCoro::Task<bool> Keychain::writeWithin(QString value, QString account, Accessibility accessibility, int timeoutMs)
{
    QCoro::Task<std::optional<bool>> waiting = resultWithin(startWrite(value, account, accessibility), timeoutMs);
    const std::optional<bool> written = co_await std::move(waiting);
    co_return written.value_or(false);
}

QCoro::Task<bool> Keychain::removeWithin(QString account, int timeoutMs)
{
    QCoro::Task<std::optional<bool>> waiting = resultWithin(startRemove(account), timeoutMs);
    const std::optional<bool> removed = co_await std::move(waiting);
    co_return removed.value_or(false);
}

QString Keychain::keychainService()
{
    return QString::fromLatin1(buildinfo::bundleIdentifier);
}
