/*
 * Builds requests whose redirects Qt follows only within one origin, compares the origins of two
 * addresses, and words the message for a reply that Qt ended at a refused redirect.
 */
#include "service/CredentialRequests.h"

#include <QNetworkReply>

namespace credentials {

void keepToOrigin(QNetworkRequest &request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
}

QNetworkRequest request(const QUrl &address, int timeoutMs)
{
    QNetworkRequest r(address);
    r.setTransferTimeout(timeoutMs);
    keepToOrigin(r);
    return r;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    if (scheme != b.scheme().toLower() || a.host().compare(b.host(), Qt::CaseInsensitive) != 0)
        return false;
    // A missing port counts as the scheme's default, so https without a port equals https with
    // 443; other schemes use -1, where a missing port matches only another missing one.
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return a.port(defaultPort) == b.port(defaultPort);
}

std::optional<QString> refusedRedirectText(const QNetworkReply &reply, const QString &redirectedBy)
{
    if (reply.error() != QNetworkReply::InsecureRedirectError)
        return std::nullopt;
    QUrl target = reply.attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    // Without the attribute, the target is read from the raw header.
    if (target.isEmpty())
        target = QUrl::fromEncoded(reply.rawHeader("Location"));
    // Resolving against the reply's own address gives a relative target a host too.
    const QString host = reply.url().resolved(target).host();
    if (host.isEmpty())
        return QStringLiteral("%1 redirected the request to another server. It was not followed.").arg(redirectedBy);
    return QStringLiteral("%1 redirected the request to another server (%2). It was not followed.").arg(redirectedBy, host);
}

} // namespace credentials
