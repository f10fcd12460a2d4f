/*
 * Checks addresses for the application's own scheme and passes matching ones to listeners through
 * one shared object.
 */
#include "platform/IncomingUrls.h"

IncomingUrls &IncomingUrls::shared()
{
    // Never deleted, so it outlasts static destruction.
    static IncomingUrls *instance = new IncomingUrls;
    return *instance;
}

QString IncomingUrls::scheme()
{
    return QStringLiteral("quenmoor");
}

bool IncomingUrls::isOwnSchemeUrl(const QUrl &url)
{
    return url.isValid() && url.scheme().compare(scheme(), Qt::CaseInsensitive) == 0;
}

bool IncomingUrls::deliver(const QUrl &url)
{
    if (!isOwnSchemeUrl(url))
        return false;
    emit urlReceived(url);
    return true;
}

#include "moc_IncomingUrls.cpp"
