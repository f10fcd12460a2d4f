#pragma once
// Opening a page of the web site already signed in: the backend gives a short-lived address
// that signs the browser in and leads to the page. When that address can't be had quickly (no
// session, a failure, no answer within 6 seconds, an unusable address), the plain page opens.
//
// The hand-off address carries a sign-in secret, so only an https address is accepted, or an
// http one when the backend itself is reached over http (a local server).
#include "service/Json.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class APIClient;
class AuthStore;

namespace WebHandoff {

// Body of POST "auth/handoff".
struct Body {
    QString path;
    static auto jsonFields() { return std::make_tuple(json::field("path", &Body::path)); }
};

// Its answer.
struct Response {
    bool operator==(const Response &) const = default;
    QString url;
    std::optional<qint64> expiresIn;  // decoded, not used
    static auto jsonFields()
    {
        return std::make_tuple(json::field("url", &Response::url), json::field("expiresIn", &Response::expiresIn));
    }
};

// Trimmed; "/dashboard" when blank; a leading "/" added when missing.
QString normalizedPath(const QString &path);

// The hand-off address when it is usable: parses, has a host, and its scheme is https (or http
// when `allowPlainHttp`). Otherwise `fallback`.
QUrl handoffURL(const QString &address, const QUrl &fallback, bool allowPlainHttp);

// Whether the backend is reached over plain http (then http hand-off addresses are accepted).
bool siteIsPlainHttp(const APIClient &api);

// The address to open for a site path. Never throws. `timeoutMs`: how long to wait for the
// hand-off (6 seconds); `keychainTimeoutMs`: how long to wait for the keyring.
QCoro::Task<QUrl> resolveURL(QString path, AuthStore *auth, int timeoutMs = 6000, int keychainTimeoutMs = 6000);

// Resolves the address and opens it in the default browser.
QCoro::Task<void> open(QString path, AuthStore *auth);

} // namespace WebHandoff
