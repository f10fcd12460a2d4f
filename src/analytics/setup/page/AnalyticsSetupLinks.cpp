/*
 * Sorts the text of a link into a place inside the app, an address for the browser or nothing, by
 * trimming it, parsing it strictly and then looking at its scheme and host.
 */
#include "analytics/setup/page/AnalyticsSetupLinks.h"

namespace AnalyticsSetupLinks {

namespace {
bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}
} // namespace

Target route(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return {};
    // Without a host, as in "quenmoor-setup:feedback", the link names no place and opens nothing.
    if (url.scheme().compare(QLatin1String(inAppScheme), Qt::CaseInsensitive) == 0)
        return url.host().isEmpty() ? Target{} : Target{Target::Kind::inApp, url.host(), {}};
    if (isWebAddress(url))
        return {Target::Kind::browser, {}, url};
    return {};
}

std::optional<QUrl> privacyLink(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return isWebAddress(url) ? std::optional<QUrl>(url) : std::nullopt;
}

} // namespace AnalyticsSetupLinks
