#pragma once
// The Admin key, kept in one Keychain item ("asc_admin_key") and published to every screen that
// talks to App Store Connect. This is the only code that reads, writes or deletes that item.
// Reads, writes and deletes never wait on the window's thread (the keyring may prompt) and give
// up after a time limit; a read that fails is an error of its own, never "no key".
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
    // Why the last load couldn't read the item (a locked keyring, no answer in time); nothing
    // after a load that read it, found none, or a save or delete.
    const std::optional<QString> &readError() const { return m_readError; }
    static QString readErrorMessage();

    // Reads the item without blocking the caller and publishes what it holds; an item that
    // doesn't decode reads as no key, a read that fails sets readError and keeps the published
    // key. Never throws.
    QCoro::Task<void> load();
    // Writes the key (replacing the item in place) and publishes it. Throws KeychainError when
    // the write fails or the keyring doesn't answer in time; the published key and the stored
    // item then stay as they were.
    QCoro::Task<void> save(AdminKeyCredentials credentials);
    // Deletes the item (the delete runs on and is never waited for), forgets the key's cached
    // tokens and publishes no key.
    void remove();

    // The Keychain text of credentials, and back (nothing when it doesn't decode).
    static QString encode(const AdminKeyCredentials &credentials);
    static std::optional<AdminKeyCredentials> decode(const QString &text);

signals:
    void credentialsChanged();
    void loaded();
    void readErrorChanged();

private:
    void publish(std::optional<AdminKeyCredentials> credentials);
    void setReadError(std::optional<QString> error);

    Keychain &m_keychain;
    std::optional<AdminKeyCredentials> m_credentials;
    bool m_loaded = false;
    std::optional<QString> m_readError;
    quint64 m_changes = 0;  // a load that finishes after a save or delete does not overwrite it
};
