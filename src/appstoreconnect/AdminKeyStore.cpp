/*
 * Keeps an in-memory copy of the Admin key in step with its keyring item and signals when the copy
 * changes. Loading and saving are coroutines that can outlive the store, so both check that it
 * still exists before touching members after a wait. A change counter lets a slow load notice that
 * a save or removal overtook it. Saving and removing also drop the owned-app answer held by
 * AdminOwnedApps.
 */
#include "appstoreconnect/AdminKeyStore.h"

#include "appstoreconnect/AdminOwnedApps.h"
#include "service/Keychain.h"
#include "service/KeychainJobs.h"

#include <QPointer>

QString AdminKeyStore::KeychainError::errorDescription() const
{
    return QStringLiteral("Couldn\u2019t save the Admin key to your keyring. Make sure the keyring is unlocked and try again.");
}

const char *AdminKeyStore::KeychainError::what() const noexcept
{
    return "Couldn't save the Admin key to the keyring.";
}

namespace {
AdminKeyStore *&sharedSlot()
{
    static AdminKeyStore *slot = nullptr;
    return slot;
}
} // namespace

AdminKeyStore::AdminKeyStore(Keychain &keychain, QObject *parent) : QObject(parent), m_keychain(keychain) {}

AdminKeyStore &AdminKeyStore::shared()
{
    AdminKeyStore *&slot = sharedSlot();
    if (!slot) {
        // Built on the first call made with no test store installed, then kept for the life of the
        // process.
        static AdminKeyStore *system = [] {
            auto *store = new AdminKeyStore(Keychain::system());
            store->load();  // runs on a worker; publishes when done
            return store;
        }();
        return *system;
    }
    return *slot;
}

void AdminKeyStore::setSharedForTesting(AdminKeyStore *store)
{
    sharedSlot() = store;
}

QString AdminKeyStore::encode(const AdminKeyCredentials &credentials)
{
    return QString::fromUtf8(json::encode(credentials, json::Keys::plain));
}

std::optional<AdminKeyCredentials> AdminKeyStore::decode(const QString &text)
{
    try {
        return json::decode<AdminKeyCredentials>(text.toUtf8(), json::Keys::plain);
    } catch (const json::DecodeError &) {
        return std::nullopt;
    }
}

QString AdminKeyStore::readErrorMessage()
{
    return QStringLiteral("Couldn\u2019t read the Admin key from the keyring. Unlock it and try again.");
}

QCoro::Task<void> AdminKeyStore::load()
{
    QPointer<AdminKeyStore> self(this);
    // If this is 0 and a save finishes during the read, m_changes becomes 1 and the older result
    // is ignored.
    const quint64 changesAtStart = m_changes;
    QCoro::Task<KeychainRead> reading = m_keychain.readWithin(QString::fromLatin1(account), keychainjobs::timeoutMs());
    const KeychainRead read = co_await std::move(reading);
    if (!self)
        co_return;
    // A save or delete made while the read ran is newer than what was read.
    if (m_changes == changesAtStart) {
        if (read.isFailed()) {
            setReadError(readErrorMessage());
        } else {
            setReadError(std::nullopt);
            publish(read.isFound() ? decode(read.value) : std::nullopt);
        }
    }
    // Also set after a failed or overtaken read, so it means a load has ended, not that a key
    // exists.
    m_loaded = true;
    emit loaded();
}

QCoro::Task<void> AdminKeyStore::save(AdminKeyCredentials credentials)
{
    QPointer<AdminKeyStore> self(this);
    // A write that answers after the time limit is undone to the key shown until then.
    const std::optional<QString> previous = m_credentials ? std::optional<QString>(encode(*m_credentials)) : std::nullopt;
    QCoro::Task<bool> writing = keychainjobs::writeWithin(m_keychain, encode(credentials), QString::fromLatin1(account),
                                                          Keychain::Accessibility::whenUnlockedThisDeviceOnly, previous);
    const bool written = co_await std::move(writing);
    // Thrown before the check on self, so a failed write is reported even if the store was
    // destroyed meanwhile.
    if (!written)
        throw KeychainError();
    if (!self)
        co_return;
    // Counted only after a successful write, so a failed save doesn't make a running load discard
    // its result.
    ++m_changes;
    setReadError(std::nullopt);
    publish(credentials);
    AdminOwnedApps::shared().invalidate();
}

void AdminKeyStore::remove()
{
    keychainjobs::removeLater(m_keychain, QString::fromLatin1(account));
    setReadError(std::nullopt);
    // The key id is needed here, so this must run before publish clears m_credentials.
    if (m_credentials)
        AdminKeyCredentials::removeCachedTokens(m_credentials->keyId);
    ++m_changes;
    publish(std::nullopt);
    AdminOwnedApps::shared().invalidate();
}

void AdminKeyStore::setReadError(std::optional<QString> error)
{
    if (error == m_readError)
        return;
    m_readError = std::move(error);
    emit readErrorChanged();
}

void AdminKeyStore::publish(std::optional<AdminKeyCredentials> credentials)
{
    // Publishing an equal key emits nothing. Otherwise the member is set before the signal, so
    // slots that call credentials() see the new value.
    if (credentials == m_credentials)
        return;
    m_credentials = std::move(credentials);
    emit credentialsChanged();
}

#include "moc_AdminKeyStore.cpp"
