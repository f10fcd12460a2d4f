// The navigation model: sections, routes and the router's operations.
#include "app/AppRouter.h"

#include <QSignalSpy>
#include <QTest>
#include "platform/OptionalCopies.h"

// Checks how AppRouter and the values it carries behave, without a window. The first tests cover
// the plain values: the raw strings of the sections, and routes compared by equality, key and
// hash. The later ones each build a fresh router, drive it through its public calls and read back
// its section, path, settings anchor and pending requests, so no router state passes from one test
// to the next. Signal spies and connected lambdas also pin when the router announces a change and
// in what order.
QM_OPTIONAL_COPIES_BEGIN

class TestNavigation : public QObject {
    Q_OBJECT
private slots:
    void sectionsRoundTripTheirRawValues();
    void rawValueLookupIsExact_data();
    void rawValueLookupIsExact();
    void routeKeysAndEquality();
    void backOnEmptyPathSendsNothing();
    void showEmptiesPathThenAnchorThenSection();
    void researchTrimsAndIgnoresBlank();
    void openAppKeepsAnchorAndRequests();
    void openAnalyticsAndFeedbackSetupReplaceThePath();
    void setOwnerResetsOnlyForAnotherAccount();
    void routeKeyFollowsThePath();
};

void TestNavigation::sectionsRoundTripTheirRawValues()
{
    // The count guards the loop below, which checks only what allCases() returns: a section
    // missing from that list would otherwise go untested.
    QCOMPARE(appsection::allCases().size(), 9);
    QStringList raws;
    for (AppSection s : appsection::allCases()) {
        raws << appsection::rawValue(s);
        QCOMPARE(appsection::fromRawValue(appsection::rawValue(s)), std::optional<AppSection>(s));
    }
    // Comparing the whole list pins the order of allCases() as well as each spelling.
    QCOMPARE(raws, (QStringList{"Dashboard", "Research", "Apps", "Reverse Lookup", "Lists", "Icons", "Feedback", "Analytics", "Settings"}));
    // Titles are separate from raw values: dashboard has the raw value "Dashboard" but the title
    // "Overview", so neither can stand in for the other.
    QCOMPARE(appsection::title(AppSection::dashboard), QStringLiteral("Overview"));
    QCOMPARE(appsection::title(AppSection::keywords), QStringLiteral("Keyword Research"));
    QCOMPARE(appsection::title(AppSection::apps), QStringLiteral("Apps & lists"));
    QCOMPARE(appsection::icon(AppSection::analytics), QStringLiteral("chart.line.uptrend.xyaxis"));
}

// Qt Test runs the test of the same name once for each row here. Every row is a near miss:
// "keywords" names an enumerator whose raw value is "Research", and "Apps " differs from a real
// value only by its last space.
void TestNavigation::rawValueLookupIsExact_data()
{
    QTest::addColumn<QString>("raw");
    QTest::newRow("lower case") << "dashboard";
    QTest::newRow("trailing space") << "Apps ";
    QTest::newRow("case name, not raw value") << "keywords";
    QTest::newRow("empty") << "";
}

void TestNavigation::rawValueLookupIsExact()
{
    QFETCH(QString, raw);
    QVERIFY(!appsection::fromRawValue(raw).has_value());
}

void TestNavigation::routeKeysAndEquality()
{
    QCOMPARE(Route::app(42), Route::app(42));
    QVERIFY(Route::app(42) != Route::optimize(42));
    // An absent id and an id of 0 must stay different routes, so absence can't be encoded as zero.
    QVERIFY(Route::feedbackSetup(std::nullopt) != Route::feedbackSetup(0));

    // Every distinct route has its own key; equal routes share one.
    const QList<Route> routes{
        Route::app(42), Route::list(42), Route::optimize(42), Route::feedbackSetup(std::nullopt), Route::feedbackSetup(42),
        Route::analyticsApp(42, std::nullopt), Route::analyticsApp(42, AnalyticsPage()),
        Route::analyticsApp(42, AnalyticsPage::events(std::nullopt)), Route::analyticsApp(42, AnalyticsPage::events(QStringLiteral(""))),
        Route::analyticsApp(42, AnalyticsPage::events(QStringLiteral("a:b"))), Route::analyticsApp(42, AnalyticsPage::paths(QStringLiteral("a:b"))),
        Route::analyticsApp(42, AnalyticsPage::customFunnel(std::nullopt)), Route::analyticsApp(42, AnalyticsPage::user(7)),
        Route::analyticsApp(7, AnalyticsPage::user(42))};
    // Two routes sharing a key would collapse into one entry and make the set smaller than the
    // list. The list holds close pairs for this: no event name against an empty one, events
    // against paths with the same "a:b", and app 42 with user 7 against app 7 with user 42.
    QSet<QString> keys;
    for (const Route &r : routes)
        keys.insert(r.key());
    QCOMPARE(keys.size(), routes.size());
    // Routes work as hash keys: the distinct ones stay apart, and an equal route built anew
    // finds its entry (equal routes hash alike).
    QSet<Route> set(routes.cbegin(), routes.cend());
    QCOMPARE(set.size(), routes.size());
    for (const Route &r : routes)
        QVERIFY(set.contains(Route(r)));
    QVERIFY(set.contains(Route::analyticsApp(42, AnalyticsPage::events(QStringLiteral("a:b")))));
    QVERIFY(!set.contains(Route::list(43)));
    // Inserting the same routes again must add nothing, so the size stays that of the list.
    for (const Route &r : routes)
        set.insert(r);
    QCOMPARE(set.size(), routes.size());
    QCOMPARE(Route::analyticsApp(1, AnalyticsPage::events(QStringLiteral("x"))).key(),
             Route::analyticsApp(1, AnalyticsPage::events(QStringLiteral("x"))).key());
}

void TestNavigation::backOnEmptyPathSendsNothing()
{
    AppRouter router;
    QSignalSpy changed(&router, &AppRouter::changed);
    router.back();
    // Read before the pushes below, so the count covers only the call on the empty path.
    QCOMPARE(changed.count(), 0);
    router.push(Route::app(1));
    router.push(Route::list(2));
    router.back();
    QCOMPARE(router.path(), QList<Route>{Route::app(1)});
}

void TestNavigation::showEmptiesPathThenAnchorThenSection()
{
    AppRouter router;
    // Pushed before the slots are connected, so the path has something to empty and this push
    // isn't recorded in the order.
    router.push(Route::app(5));
    QStringList order;
    connect(&router, &AppRouter::pathChanged, this, [&] { order << "path"; });
    connect(&router, &AppRouter::settingsAnchorChanged, this, [&] { order << "anchor"; });
    connect(&router, &AppRouter::sectionChanged, this, [&] { order << "section"; });
    router.show(AppSection::settings, SettingsAnchor::referral);
    // The exact list also rules out a repeated signal: each of the three fires once for this call.
    QCOMPARE(order, (QStringList{"path", "anchor", "section"}));
    QVERIFY(router.path().isEmpty());
    QCOMPARE(router.settingsAnchor(), std::optional<SettingsAnchor>(SettingsAnchor::referral));
    QCOMPARE(router.section(), AppSection::settings);

    // The same section again still empties the path; no anchor clears the earlier one.
    router.push(Route::list(1));
    router.show(AppSection::settings);
    QVERIFY(router.path().isEmpty());
    QVERIFY(!router.settingsAnchor());
}

void TestNavigation::researchTrimsAndIgnoresBlank()
{
    AppRouter router;
    QSignalSpy changed(&router, &AppRouter::changed);
    router.research(QStringLiteral(" \n\t "), QStringLiteral("us"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(router.section(), AppSection::dashboard);

    // Gives the path an entry, so the empty path checked below is the result of research().
    router.push(Route::app(3));
    router.research(QStringLiteral("  photo editor\n"), QStringLiteral("de"), StorePlatform::android);
    QCOMPARE(router.pendingResearch(), std::optional<PendingResearch>(PendingResearch{"photo editor", "de", StorePlatform::android}));
    QCOMPARE(router.section(), AppSection::keywords);
    QVERIFY(router.path().isEmpty());

    // A newer request replaces one nobody took over.
    router.research(QStringLiteral("habit tracker"), QStringLiteral("us"));
    QCOMPARE(router.pendingResearch()->term, QStringLiteral("habit tracker"));
    // The platform was left out this time, so android from the earlier request must not linger in
    // the new one.
    QVERIFY(!router.pendingResearch()->platform);
}

void TestNavigation::openAppKeepsAnchorAndRequests()
{
    AppRouter router;
    // Sets an anchor and a pending lookup first, because openApp() must leave both alone while it
    // changes the section and the path. show() without an anchor, by contrast, clears it.
    router.show(AppSection::settings, SettingsAnchor::appStoreConnect);
    router.setPendingReverseLookup(PendingReverseLookup{StoreAppRef{StorePlatform::ios, "123"}, "us", std::nullopt});
    router.openApp(42);
    QCOMPARE(router.section(), AppSection::apps);
    QCOMPARE(router.path(), QList<Route>{Route::app(42)});
    QCOMPARE(router.settingsAnchor(), std::optional<SettingsAnchor>(SettingsAnchor::appStoreConnect));
    QVERIFY(router.pendingReverseLookup().has_value());
}

void TestNavigation::openAnalyticsAndFeedbackSetupReplaceThePath()
{
    AppRouter router;
    router.show(AppSection::settings, SettingsAnchor::referral);
    router.push(Route::app(1));
    router.openAnalytics(9, AnalyticsPage::plain(AnalyticsPage::Kind::retention));
    QCOMPARE(router.section(), AppSection::analytics);
    QVERIFY(!router.settingsAnchor());
    QCOMPARE(router.path(), QList<Route>{Route::analyticsApp(9, AnalyticsPage::plain(AnalyticsPage::Kind::retention))});
    // Created after the first call, so it counts only the second. Opening the page already on top
    // still announces the path once, and the path keeps one entry instead of growing to two.
    QSignalSpy pathChanged(&router, &AppRouter::pathChanged);
    router.openAnalytics(9, AnalyticsPage::plain(AnalyticsPage::Kind::retention));
    QCOMPARE(pathChanged.count(), 1);
    QCOMPARE(router.path().size(), 1);

    // openAnalytics() has cleared the anchor by now, so it is set again; otherwise the check after
    // openFeedbackSetup() would hold without that call doing anything.
    router.setSettingsAnchor(SettingsAnchor::referral);
    router.openFeedbackSetup(std::nullopt);
    QCOMPARE(router.section(), AppSection::feedback);
    QVERIFY(!router.settingsAnchor());
    QCOMPARE(router.path(), QList<Route>{Route::feedbackSetup(std::nullopt)});
}

void TestNavigation::setOwnerResetsOnlyForAnotherAccount()
{
    AppRouter router;
    router.openApp(4);
    router.setPendingResearch(PendingResearch{"x", "us", std::nullopt});
    QSignalSpy changed(&router, &AppRouter::changed);
    // The first owner a router is given counts as no switch: what was opened and requested before
    // it stays, and giving 7 a second time changes nothing either.
    router.setOwner(7);
    router.setOwner(7);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(router.section(), AppSection::apps);

    // Fills the two fields still unset, so that the switch from 7 to 9 has a section, a path, an
    // anchor and both pending requests to reset.
    router.setSettingsAnchor(SettingsAnchor::referral);
    router.setPendingReverseLookup(PendingReverseLookup{StoreAppRef{StorePlatform::mac, "9"}, "gb", std::nullopt});
    router.setOwner(9);
    QCOMPARE(router.section(), AppSection::dashboard);
    QVERIFY(router.path().isEmpty());
    QVERIFY(!router.pendingResearch());
    QVERIFY(!router.pendingReverseLookup());
    QVERIFY(!router.settingsAnchor());
    // 9 is recorded: signing in as 9 again keeps what the user does next.
    router.openApp(1);
    router.setOwner(9);
    QCOMPARE(router.path(), QList<Route>{Route::app(1)});
}

void TestNavigation::routeKeyFollowsThePath()
{
    AppRouter router;
    // With an empty path the key is "section:" and the section's raw value, not its title:
    // "Dashboard" here, though the title is "Overview".
    QCOMPARE(router.routeKey(), QStringLiteral("section:Dashboard"));
    router.openApp(42);
    QCOMPARE(router.routeKey(), Route::app(42).key());
    QVERIFY(router.routeKey().contains(QStringLiteral("42")));
    // Removes the only route, so the key falls back from the route's own to that of the section
    // openApp() chose.
    router.back();
    QCOMPARE(router.routeKey(), QStringLiteral("section:Apps"));
    router.show(AppSection::reverseLookup);
    QCOMPARE(router.routeKey(), QStringLiteral("section:Reverse Lookup"));
}

QM_OPTIONAL_COPIES_END

QTEST_GUILESS_MAIN(TestNavigation)
#include "tst_navigation.moc"
