#pragma once
// The two secrets of the application (the session token and the App Store Connect Admin key)
// live in the user's secret store as items addressed by service and account. write, remove and
// read are synchronous and may be called from any thread; code on the main thread reads with
// readWithin, which never blocks and gives up after a time limit.
//
// A read that fails (a locked keyring, a dismissed unlock prompt, no answer in time) is not a
// missing item: the session is still there, only unreadable for now.
#include <QFuture>
#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <mutex>
#include <optional>

struct KeychainRead {
    enum class Status { found, missing, failed };
    Status status = Status::missing;
    QString value;  // found: the item's text
    QString error;  // failed: what went wrong (never the secret)

    static KeychainRead found(QString value) { return {Status::found, std::move(value), {}}; }
    static KeychainRead missing() { return {}; }
    static KeychainRead failed(QString error) { return {Status::failed, {}, std::move(error)}; }
    bool isFound() const { return status == Status::found; }
    bool isFailed() const { return status == Status::failed; }
};

class Keychain {
public:
    enum class Accessibility {
        afterFirstUnlock,            // readable once the user's keyring was unlocked since log-in
        whenUnlockedThisDeviceOnly,  // readable only while unlocked; never moved to another device
    };

    // Account names of the items.
    static constexpr const char *apiTokenAccount = "api_token";
    static constexpr const char *ascAdminKeyAccount = "asc_admin_key";

    virtual ~Keychain() = default;

    // How long readWithin waits for the store (an unlock prompt may be on screen meanwhile).
    static constexpr int readTimeoutMs = 30000;

    // The item's text; nothing when there is no item, the store refuses, or the data isn't UTF-8.
    virtual std::optional<QString> read(const QString &account) = 0;
    // Starts a read and returns at once; the future may finish on any thread. Data that isn't
    // UTF-8 reads as missing.
    virtual QFuture<KeychainRead> startRead(const QString &account) = 0;
    // Reads without blocking the caller's thread; a store that doesn't answer within
    // `timeoutMs` gives a failed read.
    QCoro::Task<KeychainRead> readWithin(QString account, int timeoutMs = readTimeoutMs);
    // Replaces the item's value (a failed write leaves the previous value in place).
    virtual bool write(const QString &value, const QString &account, Accessibility accessibility) = 0;
    // Deletes the item; a missing item or a failure is ignored.
    virtual void remove(const QString &account) = 0;

    // The user's secret store (Secret Service through qtkeychain), service keychainService().
    static Keychain &system();
    // For the screenshot capture: system() is an in-memory store for the rest of the process, so
    // nothing reaches the user's keyring. Call before the first use of system().
    static void useInMemorySystemKeychain();
    // "com.quenmoor.desktop".
    static QString keychainService();
};

// A process-local keychain for tests.
class InMemoryKeychain : public Keychain {
public:
    std::optional<QString> read(const QString &account) override;
    QFuture<KeychainRead> startRead(const QString &account) override;
    bool write(const QString &value, const QString &account, Accessibility accessibility) override;
    void remove(const QString &account) override;

    // Test knobs: make every write fail (the old value stays), or store raw bytes that may not
    // be valid UTF-8.
    void setFailWrites(bool fail);
    // Make asynchronous reads fail (a locked keyring), or answer only after `ms` on the calling
    // thread's event loop (-1: never answer, a prompt left open).
    void setFailReads(bool fail);
    void setReadDelay(int ms);
    int startedReads() const;
    void setRawData(const QString &account, const QByteArray &data, Accessibility accessibility = Accessibility::afterFirstUnlock);
    std::optional<Accessibility> accessibility(const QString &account) const;
    bool contains(const QString &account) const;

private:
    struct Item {
        QByteArray data;
        Accessibility accessibility;
    };
    mutable std::mutex m_lock;
    QHash<QString, Item> m_items;
    bool m_failWrites = false;
    bool m_failReads = false;
    int m_readDelayMs = 0;
    int m_startedReads = 0;
};
