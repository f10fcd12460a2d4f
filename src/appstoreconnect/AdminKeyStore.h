#pragma once
// The Admin key, kept in one Keychain item ("asc_admin_key") and published to every screen that
// talks to App Store Connect. This is the only code that reads, writes or deletes that item. The
// item is read once at start-up on a worker thread, because the secret store may prompt.
#include "appstoreconnect/ASCClient.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <string>

class Keychain;

class AdminKeyStore : public QObject {
    Q_OBJECT
public:
    // The failure of a Keychain write.
    class KeychainError : public std::exception {
    public:
        enum class Kind { writeFailed };
        Kind kind() const { return Kind::writeFailed; }
        QString errorDescription() const;
        const char *what() const noexcept override;
    };

    static constexpr const char *account = "asc_admin_key";

    explicit AdminKeyStore(Keychain &keychain, QObject *parent = nullptr);

    // The process's store on the system keychain; its load starts on first use.
    static AdminKeyStore &shared();
    // Tests install their own store (nullptr goes back to the default one).
    static void setSharedForTesting(AdminKeyStore *store);

    const std::optional<AdminKeyCredentials> &credentials() const { return m_credentials; }
    bool isLoaded() const { return m_loaded; }

    // Reads the item off the main thread and publishes what it holds; an unreadable or
    // undecodable item reads as no key. Never throws.
    QCoro::Task<void> load();
    // Writes the key (replacing the item in place) and publishes it. Throws KeychainError when
    // the write fails; the published key and the stored item then stay as they were.
    void save(const AdminKeyCredentials &credentials);
    // Deletes the item, forgets the key's cached tokens and publishes no key.
    void remove();

    // The Keychain text of credentials, and back (nothing when it doesn't decode).
    static QString encode(const AdminKeyCredentials &credentials);
    static std::optional<AdminKeyCredentials> decode(const QString &text);

signals:
    void credentialsChanged();
    void loaded();

private:
    void publish(std::optional<AdminKeyCredentials> credentials);

    Keychain &m_keychain;
    std::optional<AdminKeyCredentials> m_credentials;
    bool m_loaded = false;
    quint64 m_changes = 0;  // a load that finishes after a save or delete does not overwrite it
};
