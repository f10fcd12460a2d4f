#include "service/Keychain.h"

#include <QStringDecoder>

namespace {
std::optional<QString> utf8Text(const QByteArray &data)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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

bool InMemoryKeychain::write(const QString &value, const QString &account, Accessibility accessibility)
{
    std::lock_guard guard(m_lock);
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
