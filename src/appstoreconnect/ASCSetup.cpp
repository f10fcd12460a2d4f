/*
 * Takes App Store Connect keys from entry to use. An Admin key is tried in a real request and
 * reaches AdminKeyStore only if that succeeds, while a read-only key is posted through APIClient.
 * Failures travel as exceptions, which errorMessage turns into display text.
 */
#include "appstoreconnect/ASCSetup.h"

#include "appstoreconnect/ASCClient.h"
#include "appstoreconnect/AdminKeyStore.h"
#include "platform/Browser.h"
#include "service/APIClient.h"

namespace ASCSetup {

QString errorMessage(const std::exception &error)
{
    // These types carry their own user text, so they are tried before the what() fallback, which
    // for a KeychainError would lack the advice to unlock the keyring.
    if (const auto *asc = dynamic_cast<const ASCError *>(&error))
        return asc->errorDescription();
    if (const auto *api = dynamic_cast<const APIError *>(&error))
        return api->errorDescription();
    if (const auto *keychain = dynamic_cast<const AdminKeyStore::KeychainError *>(&error))
        return keychain->errorDescription();
    return QString::fromUtf8(error.what());
}

QString errorMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorMessage(e);
    } catch (...) {
    }
    return QStringLiteral("The operation couldn\u2019t be completed.");
}

QCoro::Task<void> connectAdminKey(QString issuerId, QString keyId, QString privateKeyPEM, AdminKeyStore *store)
{
    const AdminKeyCredentials credentials{issuerId, keyId, privateKeyPEM};
    ASCClient client(credentials);
    client.setFreshTokens(true);  // a check never rides on a token cached for other values
    auto check = client.get<ASCList<ASCAppAttrs>>(QStringLiteral("/v1/apps"), {{QStringLiteral("limit"), QStringLiteral("1")}});
    // Only success matters, so the answer is dropped. A failure throws here and skips the save. A
    // non-null `store` must outlive this wait.
    co_await std::move(check);
    QCoro::Task<void> saving = (store ? *store : AdminKeyStore::shared()).save(credentials);
    co_await std::move(saving);
}

QCoro::Task<IntegrationsResponse> uploadReadOnlyKey(APIClient &api, Body body)
{
    QCoro::Task<QByteArray> request = api.post(QStringLiteral("settings/integrations"), body);
    const QByteArray answer = co_await std::move(request);
    co_return APIClient::decode<IntegrationsResponse>(answer);
}

QFileDialog *chooseP8File(QWidget *parent, KeyFileHandler done)
{
    return pickKeyFile(parent, std::move(done));
}

QUrl apiKeysPageURL()
{
    QUrl url = ascEndpoint().webBase;
    QString path = url.path();
    // Without this, a base path of "/" would give "//access/integrations/api".
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/access/integrations/api"));
    return url;
}

void openAPIKeysPage()
{
    const QUrl url = apiKeysPageURL();
    if (url.isValid())
        platform::openInBrowser(url);
}

} // namespace ASCSetup
