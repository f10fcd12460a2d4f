#pragma once
// The two secrets of the application (the session token and the App Store Connect Admin key)
// live in the user's secret store as items addressed by service and account. Operations are
// synchronous and may be called from any thread.
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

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

    // The item's text; nothing when there is no item, the store refuses, or the data isn't UTF-8.
    virtual std::optional<QString> read(const QString &account) = 0;
    // Replaces the item's value (a failed write leaves the previous value in place).
    virtual bool write(const QString &value, const QString &account, Accessibility accessibility) = 0;
    // Deletes the item; a missing item or a failure is ignored.
    virtual void remove(const QString &account) = 0;

    // The user's secret store (Secret Service through qtkeychain), service keychainService().
    static Keychain &system();
    // "com.quenmoor.desktop".
    static QString keychainService();
};

// A process-local keychain for tests.
class InMemoryKeychain : public Keychain {
public:
    std::optional<QString> read(const QString &account) override;
    bool write(const QString &value, const QString &account, Accessibility accessibility) override;
    void remove(const QString &account) override;

    // Test knobs: make every write fail (the old value stays), or store raw bytes that may not
    // be valid UTF-8.
    void setFailWrites(bool fail);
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
};
