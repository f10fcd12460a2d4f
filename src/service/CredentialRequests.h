#pragma once
// Requests that carry a credential (the session token, an App Store Connect token, an API key)
// are prepared here, so the rule that keeps a credential with its origin lives in one place:
// redirects are followed only to the same scheme, host and port, and a link handed back by a
// server is followed with the credential only when it points at that same origin.
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkReply;

namespace credentials {

// Makes `request` follow redirects only within its own origin.
void keepToOrigin(QNetworkRequest &request);
// A request of `address` with the origin rule and a transfer time limit.
QNetworkRequest request(const QUrl &address, int timeoutMs);
// Whether two addresses share scheme, host and port (default ports spelled out or not).
bool sameOrigin(const QUrl &a, const QUrl &b);

// What to tell the user when a reply stopped at a redirect that leaves its origin, naming the
// one that redirected ("The server", "App Store Connect") and the server it pointed at;
// nothing when the reply did not stop there.
std::optional<QString> refusedRedirectText(const QNetworkReply &reply, const QString &redirectedBy);

} // namespace credentials
