// Web sign-in through the browser: what is opened, and which callbacks end a pending sign-in.
#include "platform/Browser.h"
#include "platform/BrowserSignIn.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

// Follows a sign-in from start() to its end. start() checks the address and the callback scheme,
// appends a fresh state to the query and hands the result to the opener; from then on one sign-in
// is pending until handleCallback() gets a matching address or cancel() is called. Both endings
// emit finished() once and clear the pending state, which is why late or repeated callbacks are
// refused. The opener is a recording fake, so no real browser is started.
class TestBrowserSignIn : public QObject {
    Q_OBJECT
private slots:
    void onlyWebAddressesOpen_data();
    void onlyWebAddressesOpen();
    void startAddsAStateAndKeepsTheQuery();
    void startRefusals();
    void acceptsOnlyItsOwnCallbackOnce_data();
    void acceptsOnlyItsOwnCallbackOnce();
    void cancelEndsWithoutCallback();
};

namespace {
// Stands in for the desktop: it records the addresses it is asked to open and reports success or
// failure. The function from opener() points back to this object, so it has to be declared before
// the BrowserSignIn that uses it and must stay where it is.
struct Opened {
    QList<QUrl> urls;
    bool succeed = true;
    platform::BrowserSignIn::Opener opener()
    {
        return [this](const QUrl &u) {
            urls.append(u);
            // Read at the time of the call, so a test can switch between success and failure after
            // the opener has been handed over.
            return succeed;
        };
    }
};

QString stateOf(const QUrl &url)
{
    return QUrlQuery(url).queryItemValue(QStringLiteral("state"));
}
} // namespace

void TestBrowserSignIn::onlyWebAddressesOpen_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("web");
    QTest::newRow("https") << "https://quenmoor.example/terms" << true;
    QTest::newRow("http") << "http://127.0.0.1:8787/auth/google/redirect" << true;
    // URL schemes ignore case, so capitals must not turn a web address away.
    QTest::newRow("capitals") << "HTTPS://quenmoor.example/" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("own scheme") << "quenmoor://auth/callback?code=1" << false;
    QTest::newRow("relative") << "terms" << false;
    // The scheme alone is not enough: with three slashes the host is empty and there is no site to
    // go to.
    QTest::newRow("no host") << "https:///path" << false;
}

void TestBrowserSignIn::onlyWebAddressesOpen()
{
    QFETCH(QString, address);
    QFETCH(bool, web);
    QCOMPARE(platform::isWebUrl(QUrl(address)), web);
    // Only the refused addresses are passed on. A web address would open a real browser on the
    // machine running the tests.
    if (!web)
        QVERIFY(!platform::openInBrowser(QUrl(address)));
}

void TestBrowserSignIn::startAddsAStateAndKeepsTheQuery()
{
    Opened opened;
    platform::BrowserSignIn signIn(opened.opener());
    QSignalSpy pending(&signIn, &platform::BrowserSignIn::pendingChanged);
    // The %2B is an encoded plus sign. If it were decoded while the state is added, a server could
    // read the bare plus as a space and receive "A B" in place of "A+B".
    const QUrl address(QStringLiteral("http://127.0.0.1:8787/auth/google/redirect?client=mac&scheme=quenmoor&ref=A%2BB"));
    QVERIFY(signIn.start(address, QStringLiteral("quenmoor")));
    QVERIFY(signIn.isPending());
    QCOMPARE(pending.count(), 1);
    QCOMPARE(opened.urls.size(), 1);
    const QUrl sent = opened.urls.first();
    QCOMPARE(sent, signIn.openedAddress());
    // Compared in the fully encoded form, since a prettier form could hide a change in the
    // escapes. The state has to come last, after the untouched query.
    QVERIFY(sent.toString(QUrl::FullyEncoded).startsWith(
        QStringLiteral("http://127.0.0.1:8787/auth/google/redirect?client=mac&scheme=quenmoor&ref=A%2BB&state=")));
    QCOMPARE(stateOf(sent).size(), 32);

    // A second sign-in gets a different state.
    signIn.cancel();
    // The earlier sign-in had to be cancelled first, because start() refuses while one is pending.
    QVERIFY(signIn.start(address, QStringLiteral("quenmoor")));
    QVERIFY(stateOf(opened.urls.last()) != stateOf(sent));
}

void TestBrowserSignIn::startRefusals()
{
    Opened opened;
    platform::BrowserSignIn signIn(opened.opener());
    QVERIFY(!signIn.start(QUrl(QStringLiteral("file:///tmp/x.html")), QStringLiteral("quenmoor")));
    // A web scheme is refused for the callback, as such an address would go to the browser and not
    // come back to the app.
    QVERIFY(!signIn.start(QUrl(QStringLiteral("https://quenmoor.example/a")), QStringLiteral("https")));
    // A space is not allowed in a URL scheme, so no callback could ever match this one.
    QVERIFY(!signIn.start(QUrl(QStringLiteral("https://quenmoor.example/a")), QStringLiteral("bad scheme")));
    QVERIFY(opened.urls.isEmpty());

    opened.succeed = false;  // the desktop could not open a browser
    QVERIFY(!signIn.start(QUrl(QStringLiteral("https://quenmoor.example/a")), QStringLiteral("quenmoor")));
    // A browser that failed to open leaves nothing pending. Otherwise the next start() would be
    // refused and the user could not try again.
    QVERIFY(!signIn.isPending());

    opened.succeed = true;
    QVERIFY(signIn.start(QUrl(QStringLiteral("https://quenmoor.example/a")), QStringLiteral("quenmoor")));
    // One at a time.
    QVERIFY(!signIn.start(QUrl(QStringLiteral("https://quenmoor.example/b")), QStringLiteral("quenmoor")));
    // The two entries are the failed attempt and the one that succeeded. The second start during a
    // pending sign-in was refused before it reached the opener.
    QCOMPARE(opened.urls.size(), 2);
}

void TestBrowserSignIn::acceptsOnlyItsOwnCallbackOnce_data()
{
    QTest::addColumn<QString>("callback");  // "<state>" stands for the pending state
    QTest::addColumn<bool>("accepted");
    QTest::newRow("its own") << "quenmoor://auth/callback?code=abc&state=<state>" << true;
    QTest::newRow("scheme in capitals") << "QUENMOOR://auth/callback?code=abc&state=<state>" << true;
    // An error that carries the right state is still the answer to this sign-in, so it ends the
    // wait. Telling it from a success is left to the receiver of the address.
    QTest::newRow("error callback") << "quenmoor://auth/callback?error=denied&state=<state>" << true;
    QTest::newRow("no state") << "quenmoor://auth/callback?code=abc" << false;
    // This state has the usual 32 characters, so the row fails on the value and not on the length.
    QTest::newRow("other state") << "quenmoor://auth/callback?code=abc&state=0123456789abcdef0123456789abcdef" << false;
    QTest::newRow("empty state") << "quenmoor://auth/callback?code=abc&state=" << false;
    QTest::newRow("other scheme") << "otherapp://auth/callback?code=abc&state=<state>" << false;
    QTest::newRow("web address") << "https://evil.example/?code=abc&state=<state>" << false;
}

void TestBrowserSignIn::acceptsOnlyItsOwnCallbackOnce()
{
    QFETCH(QString, callback);
    QFETCH(bool, accepted);
    Opened opened;
    platform::BrowserSignIn signIn(opened.opener());

    // Nothing pending: nothing is accepted.
    QVERIFY(!signIn.handleCallback(QUrl(QStringLiteral("quenmoor://auth/callback?code=abc"))));

    QVERIFY(signIn.start(QUrl(QStringLiteral("https://quenmoor.example/auth/google/redirect")), QStringLiteral("quenmoor")));
    const QString state = stateOf(signIn.openedAddress());
    QSignalSpy finished(&signIn, &platform::BrowserSignIn::finished);
    // The state is known only after start(), so the placeholder is filled in here. Rows without a
    // placeholder pass through unchanged.
    const QUrl url(callback.replace(QStringLiteral("<state>"), state));
    QCOMPARE(signIn.handleCallback(url), accepted);
    // A refused callback leaves the sign-in pending, so a stray or forged address cannot end it
    // and the real answer can still arrive.
    QCOMPARE(signIn.isPending(), !accepted);
    QCOMPARE(finished.count(), accepted ? 1 : 0);
    if (accepted) {
        QCOMPARE(finished.first().at(0).value<platform::BrowserSignIn::Ending>(), platform::BrowserSignIn::Ending::callback);
        QCOMPARE(finished.first().at(1).toUrl(), url);
        // Delivered again (a reload, a second launch): ignored.
        QVERIFY(!signIn.handleCallback(url));
        QCOMPARE(finished.count(), 1);
    }
}

void TestBrowserSignIn::cancelEndsWithoutCallback()
{
    Opened opened;
    platform::BrowserSignIn signIn(opened.opener());
    QSignalSpy finished(&signIn, &platform::BrowserSignIn::finished);
    signIn.cancel();  // idle: nothing
    QCOMPARE(finished.count(), 0);
    QVERIFY(signIn.start(QUrl(QStringLiteral("https://quenmoor.example/a")), QStringLiteral("quenmoor")));
    // Taken before the cancel so that the late callback below carries the right state and is
    // refused only because nothing is pending.
    const QString state = stateOf(signIn.openedAddress());
    signIn.cancel();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).value<platform::BrowserSignIn::Ending>(), platform::BrowserSignIn::Ending::cancelled);
    QVERIFY(!signIn.isPending());
    // The browser answering late finds nothing waiting.
    QVERIFY(!signIn.handleCallback(QUrl(QStringLiteral("quenmoor://auth/callback?code=abc&state=") + state)));
    QCOMPARE(finished.count(), 1);
}

QTEST_GUILESS_MAIN(TestBrowserSignIn)
#include "tst_browser_signin.moc"
