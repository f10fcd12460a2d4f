#include "app/WebHandoff.h"

#include "platform/Browser.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/TimerClock.h"


#include <QCoro/QCoroSignal>

namespace WebHandoff {

QString normalizedPath(const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("/dashboard");
    if (trimmed.startsWith(QLatin1Char('/')))
        return trimmed;
    return QLatin1Char('/') + trimmed;
}

QUrl handoffURL(const QString &address, const QUrl &fallback, bool allowPlainHttp)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return fallback;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || (allowPlainHttp && scheme == QLatin1String("http")))
        return url;
    return fallback;
}

bool siteIsPlainHttp(const APIClient &api)
{
    return QUrl(api.siteAddress()).scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
}

namespace {

// The race between the hand-off request and the timer: whichever settles it first decides.
class Race : public QObject {
    Q_OBJECT
public:
    void settle(std::optional<QString> address)
    {
        if (m_settled)
            return;
        m_settled = true;
        m_address = std::move(address);
        emit settled();
    }
    bool isSettled() const { return m_settled; }
    const std::optional<QString> &address() const { return m_address; }
signals:
    void settled();

private:
    bool m_settled = false;
    std::optional<QString> m_address;
};

// The hand-off request; settles the race with the answer's address, or as failed.
QCoro::Task<void> requestHandoff(APIClient *api, QString normalized, QPointer<Race> race)
{
    // Arguments are built before the co_await: temporaries inside a co_await expression are
    // not destroyed reliably by this compiler.
    std::optional<QString> address;
    const QString path = QStringLiteral("auth/handoff");
    const QByteArray body = json::encode(Body{normalized}, json::Keys::wire);
    try {
        PreparedRequest prepared = api->prepare(path, HTTPMethod::post, {}, body);
        // The request is stopped when the race ends without it (the timer won).
        prepared.cancelWith = race.data();
        prepared.cancellable = true;
        QCoro::Task<QByteArray> request = api->send(std::move(prepared));
        const QByteArray bytes = co_await std::move(request);
        address = APIClient::decode<Response>(bytes).url;
    } catch (...) {
        address.reset();
    }
    if (race)
        race->settle(std::move(address));
}

} // namespace

QCoro::Task<QUrl> resolveURL(QString path, AuthStore *auth, int timeoutMs, int keychainTimeoutMs)
{
    APIClient &api = auth->client();
    const QUrl fallback = api.websiteURL(path);
    QPointer<AuthStore> authGuard(auth);
    // Only whether a token exists matters; a keyring that fails or doesn't answer in time
    // counts as none here, and the plain page opens.
    QCoro::Task<KeychainRead> reading = api.keychain().readWithin(QString::fromLatin1(Keychain::apiTokenAccount), keychainTimeoutMs);
    const KeychainRead token = co_await std::move(reading);
    if (!token.isFound() || !authGuard || !auth->state().isActive())
        co_return fallback;

    const bool allowHttp = siteIsPlainHttp(api);
    auto race = std::make_unique<Race>();
    QPointer<Race> guard = race.get();
    timerclock::singleShot(std::chrono::milliseconds(timeoutMs), race.get(), [r = race.get()] { r->settle(std::nullopt); });
    // Destroying the race at the end (whoever won) cancels the hand-off request still running.
    requestHandoff(&api, normalizedPath(path), guard);
    if (!race->isSettled()) {
        auto settled = qCoro(race.get(), &Race::settled);
        co_await std::move(settled);
    }
    if (!race->address())
        co_return fallback;
    co_return handoffURL(*race->address(), fallback, allowHttp);
}

QCoro::Task<void> open(QString path, AuthStore *auth)
{
    QCoro::Task<QUrl> resolving = resolveURL(std::move(path), auth);
    const QUrl url = co_await std::move(resolving);
    platform::openInBrowser(url);
}

} // namespace WebHandoff

#include "WebHandoff.moc"
