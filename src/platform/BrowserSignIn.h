#pragma once
// Web sign-in through the user's default browser: the application opens the sign-in page and
// waits for the site to call it back in the application's URL scheme ("quenmoor://...").
//
// A callback is accepted only while a sign-in started here is pending, only once, only in the
// scheme it was started with, and only when it carries the "state" value that this sign-in
// added to the page's address; anything else (a stray or forged link, a second delivery, a
// late one after Cancel) is ignored.
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace platform {

class BrowserSignIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool pending READ isPending NOTIFY pendingChanged)
public:
    enum class Ending { callback, cancelled };
    Q_ENUM(Ending)

    using Opener = std::function<bool(const QUrl &)>;

    // `opener` opens an address in the browser (default: openInBrowser). Tests pass their own.
    explicit BrowserSignIn(Opener opener = {}, QObject *parent = nullptr);
    static BrowserSignIn &shared();
    // Replaces how addresses are opened (tests open nothing and read openedAddress()).
    void setOpener(Opener opener);

    // Adds a fresh "state" query item to the http(s) `address`, opens it and waits for the
    // callback in `scheme`. Returns false, with nothing pending, when a sign-in is already
    // pending, the address is not http(s), the scheme is not a valid scheme, or the browser
    // could not be opened.
    bool start(const QUrl &address, const QString &scheme);
    bool isPending() const { return m_pending; }
    QString pendingScheme() const { return m_scheme; }
    // The address opened for the pending sign-in (with its state item); empty when idle.
    QUrl openedAddress() const { return m_opened; }

    // An address handed to the application (command line or a second launch). Returns true when
    // it ends the pending sign-in; false, changing nothing, when it is not its callback.
    bool handleCallback(const QUrl &url);
    // Ends the pending sign-in without a callback (the user's Cancel). Nothing when idle.
    void cancel();

    // Whether `url` is in a scheme a web sign-in calls back (not http, https or file).
    static bool isCallbackScheme(const QString &scheme);

signals:
    void pendingChanged(bool pending);
    // The pending sign-in ended: with its callback address, or cancelled (empty address).
    void finished(platform::BrowserSignIn::Ending ending, const QUrl &callback);

private:
    void finish(Ending ending, const QUrl &callback);

    Opener m_opener;
    bool m_pending = false;
    QString m_scheme;
    QString m_state;
    QUrl m_opened;
};

} // namespace platform
