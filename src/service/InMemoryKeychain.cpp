/*
 * Holds account secrets as UTF-8 bytes in memory, with switches that make reads fail or lag and
 * writes fail. Text goes in through write(), or as raw bytes through setRawData(), and is decoded
 * again on each read. Every member function here takes m_lock, so none may call another while
 * holding it unless the lock is recursive.
 */
#include "service/Keychain.h"

#include <QPromise>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

namespace {
std::optional<QString> utf8Text(const QByteArray &data)
{
    // Stateless makes a sequence cut off at the end an error instead of holding it back for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() is lazy: the conversion to QString runs it, so hasError() means something only
    // afterwards.
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
} // namespace

std::optional<QString> InMemoryKeychain::read(const QString &account)
{
    std::lock_guard guard(m_lock);
    auto it = m_items.constFind(account);
    if (it == m_items.constEnd())
        return std::nullopt;
    return utf8Text(it->data);
}

QFuture<KeychainRead> InMemoryKeychain::startRead(const QString &account)
{
    KeychainRead outcome;
    int delay;
    {
        // The outcome is fixed here, so a write during the delay isn't seen. The lock ends with
        // this block because finish() may run continuations that call back into the keychain.
        std::lock_guard guard(m_lock);
        ++m_startedReads;
        delay = m_readDelayMs;
        if (m_failReads) {
            outcome = KeychainRead::failed(QStringLiteral("The keyring is locked."));
        } else if (auto it = m_items.constFind(account); it != m_items.constEnd()) {
            const std::optional<QString> text = utf8Text(it->data);
            outcome = text ? KeychainRead::found(*text) : KeychainRead::missing();
        }
    }
    // QPromise can't be copied; sharing it lets the timer's callable hold it.
    auto promise = std::make_shared<QPromise<KeychainRead>>();
    promise->start();
    QFuture<KeychainRead> future = promise->future();
    auto deliver = [promise, outcome] {
        promise->addResult(outcome);
        promise->finish();
    };
    // With no delay the future is already finished on return; a positive delay needs a running
    // event loop in this thread.
    if (delay == 0)
        deliver();
    else if (delay > 0)
        QTimer::singleShot(delay, deliver);
    // delay < 0: never answers; the promise is dropped unfinished with the last reference.
    else
        QTimer::singleShot(3600 * 1000, [promise] {});
    return future;
}

void InMemoryKeychain::setFailReads(bool fail)
{
    std::lock_guard guard(m_lock);
    m_failReads = fail;
}

void InMemoryKeychain::setReadDelay(int ms)
{
    std::lock_guard guard(m_lock);
    m_readDelayMs = ms;
}

int InMemoryKeychain::startedReads() const
{
    std::lock_guard guard(m_lock);
    return m_startedReads;
}

bool InMemoryKeychain::write(const QString &value, const QString &account, Accessibility accessibility)
{
    std::lock_guard guard(m_lock);
    // A refused write leaves the earlier item in place.
    if (m_failWrites)
        return false;
    m_items.insert(account, Item{value.toUtf8(), accessibility});
    return true;
}

void InMemoryKeychain::remove(const QString &account)
{
    std::lock_guard guard(m_lock);
    m_items.remove(account);
}

void InMemoryKeychain::setFailWrites(bool fail)
{
    std::lock_guard guard(m_lock);
    m_failWrites = fail;
}

// Bytes are stored unchecked and m_failWrites is ignored: a lone 0xFF makes read() return nullopt
// while contains() stays true.
void InMemoryKeychain::setRawData(const QString &account, const QByteArray &data, Accessibility accessibility)
{
    std::lock_guard guard(m_lock);
    m_items.insert(account, Item{data, accessibility});
}

std::optional<Keychain::Accessibility> InMemoryKeychain::accessibility(const QString &account) const
{
    std::lock_guard guard(m_lock);
    auto it = m_items.constFind(account);
    if (it == m_items.constEnd())
        return std::nullopt;
    return it->accessibility;
}

bool InMemoryKeychain::contains(const QString &account) const
{
    std::lock_guard guard(m_lock);
    return m_items.contains(account);
}
