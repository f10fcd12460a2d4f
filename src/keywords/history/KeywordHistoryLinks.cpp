#include "keywords/history/KeywordHistoryLinks.h"

#include "app/WebHandoff.h"
#include "platform/Desktop.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QCoro/QCoroTask>

namespace KeywordHistoryLinks {

namespace {
// The host as written in the address (QUrl lower-cases it, and hosts are compared exactly here).
QString writtenHost(const QString &address)
{
    const qsizetype start = address.indexOf(QStringLiteral("://"));
    if (start < 0)
        return {};
    QString authority = address.mid(start + 3);
    const qsizetype end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0)
        authority.truncate(end);
    authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    if (!authority.startsWith(QLatin1Char('[')) && authority.contains(QLatin1Char(':')))
        authority.truncate(authority.indexOf(QLatin1Char(':')));
    return authority;
}
} // namespace

Target target(const std::optional<QString> &settingsAddress, const QUrl &siteBase)
{
    if (!settingsAddress)
        return Integrations{};
    const QUrl url(*settingsAddress, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return Integrations{};
    // Only web addresses go to the browser; a file: or custom-scheme address is no usable link.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return Integrations{};
    if (writtenHost(*settingsAddress) != siteBase.host())
        return Direct{url};
    const QString path = url.path();
    if (path.isEmpty())
        return Direct{url};
    QString handed = path;
    if (url.hasFragment())
        handed += QLatin1Char('#') + url.fragment();
    return SignedIn{handed, url};
}

namespace {

QCoro::Task<void> openSignedIn(QString path, QUrl url)
{
    const QUrl plain = APIClient::shared().websiteURL(path);
    // Made before it is awaited: this compiler can destroy the temporaries of a co_await expression twice.
    QCoro::Task<QUrl> handoff = WebHandoff::resolveURL(path, &AuthStore::shared());
    const QUrl resolved = co_await std::move(handoff);
    // No hand-off address was obtained: the address itself opens, query included.
    openInDefaultBrowser(resolved == plain ? url : resolved);
}

} // namespace

void open(const std::optional<QString> &settingsAddress)
{
    const QUrl base(APIClient::shared().siteAddress());
    const Target where = target(settingsAddress, base);
    if (const auto *signedIn = std::get_if<SignedIn>(&where)) {
        QCoro::connect(openSignedIn(signedIn->path, signedIn->url), qApp, [] {});
    } else if (const auto *direct = std::get_if<Direct>(&where)) {
        openInDefaultBrowser(direct->url);
    } else {
        QCoro::connect(WebHandoff::open(QStringLiteral("settings/integrations"), &AuthStore::shared()), qApp, [] {});
    }
}

} // namespace KeywordHistoryLinks
