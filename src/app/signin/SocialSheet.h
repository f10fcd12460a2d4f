#pragma once
// The web sign-in "sheet" of the desktop: the provider's page opens in the user's default
// browser, and the site's callback in the application's URL scheme ("quenmoor://...?code=...")
// comes back through IncomingUrls (command line or a second launch handing it over). While it
// waits, the sign-in screens show "Waiting for your browser…" with a Cancel button.
#include "platform/BrowserSignIn.h"
#include "service/SocialSignIn.h"

#include <QObject>
#include <QUrl>

class AuthStore;

class SocialSheet : public QObject, public SocialSheetRunner {
    Q_OBJECT
public:
    explicit SocialSheet(platform::BrowserSignIn &browser = platform::BrowserSignIn::shared(), QObject *parent = nullptr);
    // The sheet of the application, on the shared browser sign-in.
    static SocialSheet &shared();

    // Opens `address` in the browser and waits for its callback in `scheme`. Never throws.
    QCoro::Task<SocialSignIn::Outcome> runSheet(QUrl address, QString scheme) override;

    platform::BrowserSignIn &browser() const { return m_browser; }

    // What a callback address says: a non-empty first "code", else a non-empty first "error"
    // (shown unchanged), else the "did not complete" message.
    static SocialSignIn::Outcome outcome(const QUrl &callback);

    static constexpr const char *openFailedMessage = "Couldn't open the sign-in window. Please try again.";
    static constexpr const char *incompleteMessage = "Sign-in did not complete. Please try again.";

private:
    platform::BrowserSignIn &m_browser;
};

// Makes `auth` run its social sign-ins through the shared SocialSheet, and routes the
// application's incoming callback addresses (IncomingUrls) to the shared browser sign-in.
// Called once at start-up for the shared AuthStore.
void installSocialSignIn(AuthStore &auth);
