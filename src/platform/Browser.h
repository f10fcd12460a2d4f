#pragma once
// Opening web pages in the user's default browser.
#include <QUrl>

namespace platform {

// True for an absolute http or https address with a host: the only addresses the application
// hands to the browser.
bool isWebUrl(const QUrl &url);

// Opens an http/https address in the default browser. Any other address (file:, a custom
// scheme, javascript:, a relative path) is refused and false returned; false too when the
// desktop could not open it.
bool openInBrowser(const QUrl &url);

} // namespace platform
