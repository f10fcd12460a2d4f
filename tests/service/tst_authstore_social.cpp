// The session store's social sign-in against the in-process stand-in server: the providers, the
// address the browser opens, the outcomes of the web sign-in sheet, and a second sign-in while one
// runs.
#include "AuthStoreTestKit.h"
#include "service/Keychain.h"

#include <QCoro/QCoroSignal>
#include <QTest>
#include <QUrlQuery>

#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

namespace {

using authstoretest::Env;
using authstoretest::kToken;

// The web sign-in sheet, as the tests want it to end.
class FakeSheet : public QObject, public SocialSheetRunner {
    Q_OBJECT
public:
    // Read when the sheet ends, not when it opens, so a test that holds the sheet can still set
    // this before calling release().
    SocialSignIn::Outcome next = SocialSignIn::Outcome::cancelled();
    bool hold = false;  // wait for release() before ending
    // Gets one entry for each opening, so its size tells how often a sheet was opened and an empty
    // list means none was.
    QList<QUrl> addresses;
    QStringList schemes;

    // The address and scheme are recorded before the wait, so a test can look at them while the
    // sheet is still held. Both parameters are taken by value because a coroutine keeps its own
    // copies across a suspension, whereas a reference could dangle.
    QCoro::Task<SocialSignIn::Outcome> runSheet(QUrl address, QString scheme) override
    {
        addresses.append(address);
        schemes.append(scheme);
        if (hold)
            co_await qCoro(this, &FakeSheet::released);
        co_return next;
    }
    // Wakes a sheet that is already waiting. The signal is not remembered, so a release before
    // runSheet() reaches its wait has no effect and that sheet would go on waiting.
    void release() { emit released(); }

signals:
    void released();
};

} // namespace

// The tests build a fresh Env and drive its store through a FakeSheet, which plays the part of the
// browser window. testsupport::run() takes a returned task to its end; where a test needs the
// state halfway, it keeps the task and finishes it later.
class TestAuthStoreSocial : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void providers();
    void socialSignInAddress();
    void socialSignInOutcomes();
    void secondSocialSignInIsIgnored();
    void keychainWriteFailureKeepsUserSignedOut();

private:
    // Belongs to the test object, so the folder lasts through all the tests and is removed with
    // the object.
    QTemporaryDir m_dir;
};

void TestAuthStoreSocial::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs without its
    // folder.
    QVERIFY(m_dir.isValid());
    authstoretest::keepFilesIn(m_dir, "tst_authstore_social");
}

// Qt Test calls this before each test function. Without it, a user or cache file saved by one
// sign-in could be found by the next test.
void TestAuthStoreSocial::init()
{
    QSettings().clear();
    removeAllCacheFiles();
}

void TestAuthStoreSocial::providers()
{
    Env env;
    testsupport::run(env.store.loadProviders());
    // The server's order is kept: Google first, then Apple.
    QCOMPARE(env.store.socialProviders(), QList<SocialProvider>({SocialProvider::google, SocialProvider::apple}));

    // Unknown names are skipped, order and repeats kept.
    const auto r = json::decode<SocialSignIn::ProvidersResponse>(R"({"providers":["apple","github","google","apple"]})");
    // This part checks the decoding and the name lookup without the store. "github" gives no
    // provider and is dropped, so four names leave three entries, with "apple" in twice.
    QList<SocialProvider> known;
    for (const QString &name : r.providers)
        if (auto p = socialProviderFromRawValue(name))
            known << *p;
    QCOMPARE(known, QList<SocialProvider>({SocialProvider::apple, SocialProvider::google, SocialProvider::apple}));

    // A failing request empties the list.
    env.server.stop();
    // The first load left two providers in the list, so finding it empty shows that the failed
    // request cleared them.
    testsupport::run(env.store.loadProviders());
    QVERIFY(env.store.socialProviders().isEmpty());
}

void TestAuthStoreSocial::socialSignInAddress()
{
    Env env;
    const QString site = env.server.siteAddress();
    // Compared fully encoded, so that the escapes are checked as they would be sent. Without a
    // referral code the address has no "ref" item at all.
    QCOMPARE(env.store.socialSignInAddress(SocialProvider::google, std::nullopt).toString(QUrl::FullyEncoded),
             site + "/auth/google/redirect?client=mac&scheme=quenmoor");
    // A code of nothing but white space counts as no code.
    QCOMPARE(env.store.socialSignInAddress(SocialProvider::apple, QStringLiteral(" \t\n")).toString(QUrl::FullyEncoded),
             site + "/auth/apple/redirect?client=mac&scheme=quenmoor");
    // The ends are trimmed first, leaving "A+B&c", then "+" becomes %2B and "&" becomes %26. A
    // bare "&" would end the value after "A+B" and start another item.
    QCOMPARE(env.store.socialSignInAddress(SocialProvider::google, QStringLiteral(" A+B&c\n")).toString(QUrl::FullyEncoded),
             site + "/auth/google/redirect?client=mac&scheme=quenmoor&ref=A%2BB%26c");
    QCOMPARE(SocialSignIn::callbackScheme(), "quenmoor");

    // Declared before the client and the store that are given it, so it is destroyed after them.
    InMemoryKeychain keychain;
    APIClient broken("not a site", &keychain);
    AuthStore store(broken, keychain);
    FakeSheet sheet;
    store.setSocialSheetRunner(&sheet);
    testsupport::run(store.socialSignIn(SocialProvider::google));
    QCOMPARE(*store.errorMessage(), "Couldn't start signing in. Please try again.");
    QVERIFY(!store.socialInProgress());
    // The sign-in stopped at the address, before a sheet was opened.
    QVERIFY(sheet.addresses.isEmpty());
}

void TestAuthStoreSocial::socialSignInOutcomes()
{
    Env env;
    // Added without a password, which the hasPassword check further down relies on.
    const qint64 id = env.addUser({.name = "S", .email = "s@example.com"});
    FakeSheet sheet;
    env.store.setSocialSheetRunner(&sheet);
    env.store.showLogin();
    QList<std::optional<SocialProvider>> inProgress;
    // Notes the value at each change, so that the start and the end of a sign-in can both be
    // checked after it is over.
    connect(&env.store, &AuthStore::socialInProgressChanged, this, [&] { inProgress << env.store.socialInProgress(); });

    // Failed: its message, shown unchanged.
    sheet.next = SocialSignIn::Outcome::failed("Access denied by the provider.");
    testsupport::run(env.store.socialSignIn(SocialProvider::apple, QStringLiteral(" REF ")));
    QCOMPARE(*env.store.errorMessage(), "Access denied by the provider.");
    QCOMPARE(sheet.schemes, QStringList({"quenmoor"}));
    QCOMPARE(QUrlQuery(sheet.addresses.last()).queryItemValue("ref"), "REF");
    // Exactly two changes: Apple when the sign-in starts, nothing when it ends. The later sign-ins
    // add to this list too, so the comparison has to come before them.
    QCOMPARE(inProgress, (QList<std::optional<SocialProvider>>{SocialProvider::apple, std::nullopt}));

    // Cancelled: nothing shown (the earlier message is cleared when it starts).
    sheet.next = SocialSignIn::Outcome::cancelled();
    testsupport::run(env.store.socialSignIn(SocialProvider::google));
    QVERIFY(!env.store.errorMessage());
    QVERIFY(!env.store.socialInProgress());
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());

    // A code the backend doesn't know: the message of its "code" field.
    sheet.next = SocialSignIn::Outcome::code("made-up");
    // The sheet itself succeeds here; it is the exchange of its code with the server that fails.
    testsupport::run(env.store.socialSignIn(SocialProvider::google));
    QCOMPARE(*env.store.errorMessage(), "This sign-in link is invalid or has expired.");
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());

    // A good code signs in, from the registration screen too.
    env.store.showRegister();
    const QString code = env.mintSocialCode(id);
    sheet.next = SocialSignIn::Outcome::code(code);
    testsupport::run(env.store.socialSignIn(SocialProvider::google));
    QVERIFY(!env.store.errorMessage());
    QVERIFY(!env.store.socialInProgress());
    QVERIFY(env.store.state().isActive());
    QCOMPARE(env.store.state().user()->id, id);
    // The value is present and false, which differs from an answer that leaves it out.
    QCOMPARE(env.store.state().user()->hasPassword, std::optional<bool>(false));
    // The token in the keychain is one the server accepts, so the session was really stored and
    // not just shown as active.
    QVERIFY(env.tokenValid(*env.keychain.read(kToken)));

    // The same code again: redeemed already.
    env.store.signOut();
    // Exchanged directly, without a sheet, since the code is already at hand.
    testsupport::run(env.store.exchangeSocialCode(code));
    QCOMPARE(*env.store.errorMessage(), "This sign-in link is invalid or has expired.");
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());

    // No sheet at all: the sheet's "can't open" message.
    AuthStore bare(env.client, env.keychain);
    testsupport::run(bare.socialSignIn(SocialProvider::google));
    QCOMPARE(*bare.errorMessage(), "Couldn't open the sign-in window. Please try again.");
}

void TestAuthStoreSocial::secondSocialSignInIsIgnored()
{
    Env env;
    FakeSheet sheet;
    sheet.hold = true;
    env.store.setSocialSheetRunner(&sheet);
    // The task is kept rather than run to its end. It has already got as far as the sheet's wait
    // when the call returns, as the next check shows.
    auto first = env.store.socialSignIn(SocialProvider::google);
    QCOMPARE(env.store.socialInProgress(), std::optional<SocialProvider>(SocialProvider::google));

    auto second = env.store.socialSignIn(SocialProvider::apple);
    // Ready without the event loop having run: the call returned at once instead of queueing
    // behind the first.
    QVERIFY(second.isReady());
    QCOMPARE(sheet.addresses.size(), 1);
    QCOMPARE(env.store.socialInProgress(), std::optional<SocialProvider>(SocialProvider::google));

    // The held sheet has not read this yet; it does so once released.
    sheet.next = SocialSignIn::Outcome::cancelled();
    sheet.release();
    testsupport::run(std::move(first));
    QVERIFY(!env.store.socialInProgress());

    // Nor during a password sign-in.
    env.store.setPendingEmail("nobody@example.com");
    env.store.setPendingPassword("password1");
    auto login = env.store.login();
    // The login is now waiting for its answer, which is the state the next call must meet.
    QVERIFY(env.store.isSubmitting());
    auto third = env.store.socialSignIn(SocialProvider::apple);
    QVERIFY(third.isReady());
    // Still the one address from the Google sign-in above.
    QCOMPARE(sheet.addresses.size(), 1);
    // The login is run to its end before the store and the server go away. Its result does not
    // matter here.
    testsupport::run(std::move(login));
}

// A token the keyring does not take leaves the user signed out, with the message, as for a
// password sign-in.
void TestAuthStoreSocial::keychainWriteFailureKeepsUserSignedOut()
{
    Env env;
    const qint64 id = env.addUser({.name = "A", .email = "a@example.com", .password = "password1"});
    // The server still accepts the code; it is the saving of the token that fails afterwards.
    env.keychain.setFailWrites(true);
    FakeSheet sheet;
    sheet.next = SocialSignIn::Outcome::code(env.mintSocialCode(id));
    env.store.setSocialSheetRunner(&sheet);
    env.store.showLogin();
    testsupport::run(env.store.socialSignIn(SocialProvider::google));
    QCOMPARE(*env.store.errorMessage(),
             QStringLiteral("Couldn\u2019t securely save your session to your keyring. Please try again."));
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());
    // No user is left in the settings either, where a later start could take them for signed in.
    QVERIFY(!QSettings().contains("cached_user"));
}

QM_OPTIONAL_COPIES_END

QTEST_GUILESS_MAIN(TestAuthStoreSocial)
#include "tst_authstore_social.moc"
