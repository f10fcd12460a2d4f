/*
 * Runs one browser sign-in at a time: start() opens the page with a random state value and
 * remembers it, then handleCallback() or cancel() ends the wait through finish(). The pending
 * flag, scheme, state and opened address are set together and cleared together.
 */
#include "platform/BrowserSignIn.h"

#include "platform/Browser.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

namespace platform {

namespace {

// Draws 128 bits from the system generator as 32 hex digits. Each word is padded to eight, so 255
// becomes 000000ff and the length stays fixed.
QString newState()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString out;
    for (quint32 w : words)
        out += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return out;
}

} // namespace

BrowserSignIn::BrowserSignIn(Opener opener, QObject *parent)
    : QObject(parent), m_opener(opener ? std::move(opener) : Opener(&openInBrowser))
{
}

BrowserSignIn &BrowserSignIn::shared()
{
    static BrowserSignIn *instance = new BrowserSignIn();
    return *instance;
}

void BrowserSignIn::setOpener(Opener opener)
{
    m_opener = opener ? std::move(opener) : Opener(&openInBrowser);
}

bool BrowserSignIn::isCallbackScheme(const QString &scheme)
{
    static const QRegularExpression rx(QStringLiteral(R"(^[A-Za-z][A-Za-z0-9+.\-]*$)"));
    const QString s = scheme.toLower();
    return rx.match(scheme).hasMatch() && s != QLatin1String("http") && s != QLatin1String("https") &&
           s != QLatin1String("file") && s != QLatin1String("javascript") && s != QLatin1String("data");
}

bool BrowserSignIn::start(const QUrl &address, const QString &scheme)
{
    if (m_pending || !isWebUrl(address) || !isCallbackScheme(scheme))
        return false;
    const QString state = newState();
    QUrl opened = address;
    const QString query = address.query(QUrl::FullyEncoded);
    // Appends to the encoded query so existing items keep their exact form: a=1 becomes
    // a=1&state=..., and an empty query gets no leading ampersand.
    const QString withState = query.isEmpty() ? QString(QStringLiteral("state=") + state)
                                              : QString(query + QStringLiteral("&state=") + state);
    opened.setQuery(withState, QUrl::StrictMode);
    // Nothing is stored before the opener succeeds, so a failure leaves the object idle and
    // start() can be called again.
    if (!m_opener(opened))
        return false;
    m_pending = true;
    m_scheme = scheme.toLower();
    m_state = state;
    m_opened = opened;
    emit pendingChanged(true);
    return true;
}

bool BrowserSignIn::handleCallback(const QUrl &url)
{
    if (!m_pending || !url.isValid() || url.scheme().toLower() != m_scheme)
        return false;
    const QUrlQuery query(url);
    if (query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_state)
        return false;
    finish(Ending::callback, url);
    return true;
}

void BrowserSignIn::cancel()
{
    if (m_pending)
        finish(Ending::cancelled, QUrl());
}

void BrowserSignIn::finish(Ending ending, const QUrl &callback)
{
    // The fields are cleared before the signals go out, so slots see an idle object and a repeated
    // callback is refused.
    m_pending = false;
    m_scheme.clear();
    m_state.clear();
    m_opened.clear();
    emit pendingChanged(false);
    emit finished(ending, callback);
}

} // namespace platform

#include "moc_BrowserSignIn.cpp"
