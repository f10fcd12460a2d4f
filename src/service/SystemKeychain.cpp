#include "service/Keychain.h"

#include "BuildInfo.h"
#include "platform/SecretStore.h"

#include <QStringDecoder>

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

    bool write(const QString &value, const QString &account, Accessibility) override
    {
        // The store replaces an existing item in place, so a failed write keeps the old value.
        return platform::secretWrite(keychainService(), account, value.toUtf8()).ok;
    }

    void remove(const QString &account) override { platform::secretDelete(keychainService(), account); }
};

} // namespace

Keychain &Keychain::system()
{
    static SecretServiceKeychain *keychain = new SecretServiceKeychain;
    return *keychain;
}

QString Keychain::keychainService()
{
    return QString::fromLatin1(buildinfo::bundleIdentifier);
}
