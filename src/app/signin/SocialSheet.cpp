/*
 * Carries a social sign-in through the user's browser. The runner opens the provider's address,
 * suspends until the browser sign-in reports its ending, and turns that ending into a code, an
 * error text or a cancellation. The callback address comes in separately: installSocialSignIn
 * routes incoming addresses to the shared browser sign-in, the same object the shared sheet waits
 * on.
 */
#include "app/signin/SocialSheet.h"

#include "platform/IncomingUrls.h"
#include "service/AuthStore.h"

#include <QCoro/QCoroSignal>
#include <QUrlQuery>

SocialSheet::SocialSheet(platform::BrowserSignIn &browser, QObject *parent) : QObject(parent), m_browser(browser) {}

SocialSheet &SocialSheet::shared()
{
    // Made on first use and not deleted, so the pointer given to the store stays valid until the
    // process ends.
    static SocialSheet *instance = new SocialSheet();
    return *instance;
}

SocialSignIn::Outcome SocialSheet::outcome(const QUrl &callback)
{
    // Two passes, so a code wins wherever it stands: "?error=x&code=7" gives the code 7. Only the
    // first item of a name counts, so "?code=&code=7" finds an empty code, has no error either and
    // ends as incomplete.
    if (callback.isValid() && callback.hasQuery()) {
        const QUrlQuery query(callback);
        const auto items = query.queryItems(QUrl::FullyDecoded);
        for (const auto &[name, value] : items) {
            if (name == QLatin1String("code")) {
                if (!value.isEmpty())
                    return SocialSignIn::Outcome::code(value);
                break;
            }
        }
        for (const auto &[name, value] : items) {
            if (name == QLatin1String("error")) {
                if (!value.isEmpty())
                    return SocialSignIn::Outcome::failed(value);
                break;
            }
        }
    }
    return SocialSignIn::Outcome::failed(QString::fromUtf8(incompleteMessage));
}

QCoro::Task<SocialSignIn::Outcome> SocialSheet::runSheet(QUrl address, QString scheme)
{
    platform::BrowserSignIn *browser = &m_browser;
    if (!browser->start(address, scheme))
        co_return SocialSignIn::Outcome::failed(QString::fromUtf8(openFailedMessage));
    // The signal's awaiter is named before it is awaited: this compiler can destroy the
    // temporaries of a co_await expression twice.
    auto finished = qCoro(browser, &platform::BrowserSignIn::finished);
    const auto ended = co_await std::move(finished);
    if (std::get<0>(ended) == platform::BrowserSignIn::Ending::cancelled)
        co_return SocialSignIn::Outcome::cancelled();
    co_return outcome(std::get<1>(ended));
}

void installSocialSignIn(AuthStore &auth)
{
    static bool routed = false;
    // A second call must not connect again, or each callback would be handled twice. The runner is
    // set on every call, for whichever store is passed.
    if (!routed) {
        routed = true;
        QObject::connect(&IncomingUrls::shared(), &IncomingUrls::urlReceived, &platform::BrowserSignIn::shared(),
                         [](const QUrl &url) { platform::BrowserSignIn::shared().handleCallback(url); });
    }
    auth.setSocialSheetRunner(&SocialSheet::shared());
}

#include "moc_SocialSheet.cpp"
