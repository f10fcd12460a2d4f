// The reverse lookup view model against the in-process server: the context loaded once, blank and
// one-letter searches, the query items, selection rules, storefront changes, tracking, and clearing.
#include "ReverseTestKit.h"

#include <QTest>

// Drives the view model through context loading, searching, selecting and tracking, with requests
// answered by a local server whose replies a test can override. Each test builds its own
// environment and model, so no selection or forced reply carries over. Coroutines are mostly run
// to completion before the checks; rankings that load in the background are awaited by polling a
// condition. The environment is declared before the model because the model holds pointers into it
// and must be destroyed first.
class TestReverseViewModel : public QObject {
    Q_OBJECT

private slots:
    // Qt derives its per-application settings and data paths from these two names, so they are set
    // before any test creates a model.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_reverselookup_view_model"));
    }

    void contextLoadsOnceAndFallsBackToTheCache()
    {
        ReverseEnv env;
        ReverseLookupViewModel model(&env.client, &env.auth, &env.clock);
        testsupport::run(model.loadContext());
        QVERIFY(!model.storefronts().isEmpty());
        // The offline model below reads what this load saved, so the write has to finish before
        // the server stops.
        waitForCacheWritesForTesting();
        // Loaded: no second request (a forced failure would show otherwise).
        env.force(QStringLiteral("GET"), QStringLiteral("keywords"), standin::Reply::error(500, QStringLiteral("Boom")));
        testsupport::run(model.loadContext());
        QVERIFY(!model.errorMessage());

        ReverseLookupViewModel offline(&env.client, &env.auth, &env.clock);
        env.server.stop();
        testsupport::run(offline.loadContext());
        QVERIFY(offline.isOffline());
        QCOMPARE(offline.storefronts(), model.storefronts());  // from the saved context
    }

    void searches()
    {
        ReverseEnv env;
        ReverseLookupViewModel model(&env.client, &env.auth, &env.clock);
        // A space and a newline count as blank: the search ends without results and without
        // marking the query as answered, while the single letter below does count.
        model.setQuery(QStringLiteral(" \n "));
        testsupport::run(model.search(QStringLiteral("us")));
        QVERIFY(model.searchResults().isEmpty());
        QVERIFY(!model.hasSearched());
        model.setQuery(QStringLiteral("p"));
        testsupport::run(model.search(QStringLiteral("us")));
        QVERIFY(model.hasSearched());
        model.setQuery(QStringLiteral("photo"));
        QVERIFY(!model.hasSearched());  // an edit leaves the answered state
        model.setPlatform(StorePlatform::android);
        testsupport::run(model.search(QStringLiteral("gb")));
        QVERIFY(model.hasSearched());
        QVERIFY(!model.isSearching());
        for (const CompetitorApp &app : model.searchResults())
            QVERIFY(app.platform == StorePlatform::android);
        // The same query and storefront have just succeeded, so the error can only come from this
        // forced 401.
        env.force(QStringLiteral("GET"), QStringLiteral("apps"), standin::Reply::error(401, QStringLiteral("Unauthenticated.")));
        testsupport::run(model.search(QStringLiteral("gb")));
        QVERIFY(model.errorMessage());  // shown, no sign-out
        QVERIFY(env.auth.state().kind() != AuthStore::State::Kind::loggedOut);
    }

    void selectionTrackingAndClearing()
    {
        ReverseEnv env;
        ReverseLookupViewModel model(&env.client, &env.auth, &env.clock);
        // An Android app is identified by its store id; with an empty one no reference can be
        // formed and the selection stays empty.
        CompetitorApp noRef;
        noRef.platform = StorePlatform::android;
        noRef.storeId = QString();
        model.select(noRef, QStringLiteral("us"));
        QVERIFY(!model.selectedApp());
        CompetitorApp app;
        // The platform is left at its default, and the numeric id becomes the text "314159" in the
        // iOS reference.
        app.itunesId = 314159;
        app.name = QStringLiteral("Lumen");
        // Planted so that the check after select() proves the old message is cleared.
        model.setStatusMessage(QStringLiteral("old"));
        model.select(app, QStringLiteral("us"));
        QCOMPARE(model.selectedApp(), (StoreAppRef{StorePlatform::ios, QStringLiteral("314159")}));
        QVERIFY(!model.statusMessage());
        QCOMPARE(model.store().selectedApp()->name, QStringLiteral("Lumen"));  // the seed, at once
        QVERIFY(env.waitUntil([&] { return model.store().ranking().has_value(); }));

        model.countryChanged(QStringLiteral("gb"));
        // A ranking for "us" is already there, so its presence alone proves nothing; the wait ends
        // only once the country reads "gb".
        QVERIFY(env.waitUntil([&] { return model.store().ranking() && model.store().ranking()->country == QStringLiteral("gb"); }));

        testsupport::run(model.track(QStringLiteral("gb")));
        QVERIFY(model.trackedAppId());
        QCOMPARE(model.statusMessage(), QStringLiteral("Tracking this app - open it to see its keywords."));
        // The tracked id was obtained for "gb", so moving to "us" must drop it.
        model.countryChanged(QStringLiteral("us"));
        QVERIFY(!model.trackedAppId());

        model.clearSelection();
        QVERIFY(!model.selectedApp() && !model.statusMessage());
        QVERIFY(!model.store().request());
    }

    // A late "Track this app" answer applies only to the app it was sent for.
    void lateTrackingAnswerForAnotherAppIsDropped()
    {
        ReverseEnv env;
        ReverseLookupViewModel model(&env.client, &env.auth, &env.clock);
        model.lookup(StoreAppRef{StorePlatform::ios, QStringLiteral("314159")}, QStringLiteral("us"), std::nullopt);
        bool done = false;
        // Starts tracking without waiting for it, which leaves room to change the selection while
        // the request is under way.
        QCoro::connect(model.track(QStringLiteral("us")), &model, [&done] { done = true; });
        QVERIFY(model.isTracking());
        const StoreAppRef other{StorePlatform::ios, QStringLiteral("271828")};
        model.lookup(other, QStringLiteral("us"), std::nullopt);  // chosen before the answer came
        // The coroutine still finishes when its answer is dropped, so the checks below run after
        // the late answer was handled, not before it arrived.
        QVERIFY(env.waitUntil([&] { return done; }));
        QCOMPARE(model.selectedApp(), std::optional(other));
        QVERIFY(!model.trackedAppId());
        QVERIFY(!model.statusMessage());
        QVERIFY(!model.isTracking());
    }
};

// Runs with a plain QCoreApplication: the tests need an event loop but no display.
QTEST_GUILESS_MAIN(TestReverseViewModel)
#include "tst_view_model.moc"
