/*
 * Checks that an address is an absolute web address with a host before passing it to the desktop,
 * which could otherwise start other handlers.
 */
#include "platform/Browser.h"

#include <QDesktopServices>

namespace platform {

bool isWebUrl(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

bool openInBrowser(const QUrl &url)
{
    if (!isWebUrl(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace platform
