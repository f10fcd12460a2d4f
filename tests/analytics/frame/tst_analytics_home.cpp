// The analytics home, the frame of one app and the banners against the in-process stand-in: the
// demo account's apps in every state, setting an app up, the search, the frame's four contents,
// its header bar and tabs, the day clock, and the prompt banner's dismissal. Every state shown
// runs the layout check and is saved in both appearances.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsFilterBar.h"
#include "analytics/data/AnalyticsIndexStore.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/data/AnalyticsTabStrips.h"
#include "analytics/frame/AnalyticsAppView.h"
#include "analytics/frame/AnalyticsClock.h"
#include "analytics/frame/AnalyticsEventChips.h"
#include "analytics/frame/AnalyticsIndexView.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "analytics/frame/AnalyticsPageRegistry.h"
#include "analytics/frame/AnalyticsPromptBanner.h"
#include "app/AppContext.h"
#include "app/AppRouter.h"
#include "app/SyncClock.h"
#include "app/SyncManager.h"
#include "app/UpdateGateStore.h"
#include "routes/AnalyticsFrame.h"
#include "routes/AnalyticsStore.h"

#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "support/AnalyticsClientEnv.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/TextFields.h"

#include <QLabel>
#include <QSettings>
#include <QAccessible>
#include <QTest>

#include <mutex>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

namespace {
// The environment of one test, opened in the analytics section. With demo left true the account
// has its demo apps; homeWithoutApps passes false to get the empty home. Widgets and stores are
// built from its members, so declare it before them and let it be destroyed after them.
struct HomeEnv : AnalyticsClientEnv {
    AppRouter router;

    explicit HomeEnv(bool demo = true)
        : AnalyticsClientEnv(demo)
    {
        router.setSection(AppSection::analytics);
    }
    // Finds the inbox id through the tracked app's name, so tests need no fixed ids. The server's
    // handlers run under the same lock, which keeps this read from overlapping one of them. The
    // app must already have an inbox, because the result is dereferenced directly.
    qint64 inboxNamed(const QString &name)
    {
        std::lock_guard guard(api().lock());
        return api().db().one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = ?"),
                              {name})->value(QStringLiteral("id")).toLongLong();
    }
    // Builds a store without a frame, so a test can look at what it knows from the index alone.
    // The environment's clock goes in with it, and that is what lets a test move the store's day
    // by hand. Leaving out the page gives the Overview.
    std::unique_ptr<AnalyticsAppStore> store(qint64 inbox, std::optional<AnalyticsPage> page = std::nullopt)
    {
        return std::make_unique<AnalyticsAppStore>(inbox, std::move(page), service, index, toasts, clock, session, AnalyticsAppStore::Options{});
    }
    // The frame of one app at the window's default size, settled after its first loads.
    std::unique_ptr<AnalyticsAppView> frame(qint64 inbox, std::optional<AnalyticsPage> page = std::nullopt, int width = 1180)
    {
        auto view = std::make_unique<AnalyticsAppView>(store(inbox, std::move(page)), router);
        view->resize(width, 760);
        view->show();
        testsupport::expectExposed(view.get());
        AnalyticsAppView *v = view.get();
        // An error counts as an end just as an app does, so an unknown inbox settles too instead
        // of running into the timeout. Without the app-or-error part the wait could end before any
        // header had come.
        const bool loaded = waitUntil([v] { return !v->store().isLoadingHeader() && (v->store().app() || v->store().headerError()) && !v->store().isLoadingOptions(); });
        // The function behind QVERIFY is called directly because the macro returns without a value
        // on failure, which does not compile in a method that returns the view. A failure is still
        // recorded, but this method carries on and hands the view back.
        QTest::qVerify(loaded, "loaded", "the frame's first loads never ended", __FILE__, __LINE__);
        // What the first answers asked next (the saved views) has been answered and shown too.
        QTest::qVerify(waitForQuietNetwork(), "waitForQuietNetwork()", "the frame kept asking the server", __FILE__, __LINE__);
        return view;
    }
};

// A live event as the feed sends it: props in order.
struct LiveEventStubForTest {
    struct Prop {
        QString key;
        AnalyticsJSON value;
    };
    QList<Prop> props;
};

// The shared instances a banner of the main window is given.
struct AppContextForTest {
    // The order of these members matters: C++ initialises them as declared, sync is given gate,
    // and context is given both. Moving context up would pass it members that are not constructed
    // yet.
    UpdateGateStore gate;
    SyncManager sync;
    AppContext context;
    // The gate gets a fixed app version and the sync manager an empty list of steps, while client,
    // session and router are those of the environment. A section change on env.router therefore
    // reaches the banner under test.
    explicit AppContextForTest(HomeEnv &env)
        : gate{env.client, QStringLiteral("1.0.0")}, sync{env.client, env.auth, gate, SyncClock::system(), QList<SyncStepEntry>{}},
          context{env.client, env.auth, env.router, gate, sync}
    {
    }
};

// Builds the index entry the row tests start from. The rates are fixed, 0.123 for trial and none
// for paid, so the cells differ only through the counts passed in: 0.123 is shown as "12%" and a
// missing rate as "-".
AnalyticsIndexApp indexApp(double count, double trialEligible, double paidEligible, bool sampled, bool accepting)
{
    AnalyticsIndexApp app;
    app.header.name = QStringLiteral("Fern");
    app.header.platform = StorePlatform::ios;
    app.header.accepting = accepting;
    app.summary.count = count;
    app.summary.sampled = sampled;
    // The first value is the window's length in days, the second the number of installs old enough
    // to be judged by it. An eligible count of 0 beside a count above 0 is what makes a cell say
    // "too new".
    app.summary.windows.trial = {3, trialEligible};
    app.summary.windows.paid = {14, paidEligible};
    app.summary.trialRate = 0.123;
    app.summary.paidRate = std::nullopt;
    return app;
}
} // namespace

// Qt Test runs each private slot as a test, apart from its reserved names: initTestCase runs once
// before them, and a slot ending in _data fills the table for the test it is named after, which
// then runs once per row.
class TestAnalyticsHome : public QObject {
    Q_OBJECT
private slots:
    // Instant motion keeps captures from landing in the middle of an animation, and the fixed noon
    // keeps texts relative to now the same on every run. Clearing the registry makes frames fall
    // back to the empty card, which frameHeaderAndTabs checks for.
    void initTestCase()
    {
        kit::setInstantMotionForTesting(true);
        AnalyticsClock::shared().setNowSource([] { return QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC); });
        clearAnalyticsPagesForTesting();
    }

    // Walks the home from its first load to setting an app up. The steps build on each other: the
    // counts of 6 connected and 20 available apps are the starting point for the later 23 and 7.
    void homeWithTheDemoApps()
    {
        HomeEnv env;
        AnalyticsIndexView home(env.index, env.router);
        home.resize(1180, 760);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        // The table is checked along with the state because the lines below dereference it.
        QVERIFY(env.waitUntil([&] { return home.showing() == QLatin1String("loaded") && home.table(); }));
        QM_VERIFY_LAYOUT(&home);
        QVERIFY(testsupport::saveInBothAppearances(home, QStringLiteral("analytics-home")));
        QCOMPARE(home.table()->rows().size(), 6);
        QCOMPARE(home.setupHeading()->text(), QStringLiteral("Not set up yet"));
        QVERIFY(home.availableList());
        QCOMPARE(home.availableList()->rows().size(), 20);
        // Dividers stand between rows only, so 20 rows have 19.
        QCOMPARE(home.availableList()->dividerCount(), 19);
        QVERIFY(home.showMoreButton()->isVisibleTo(&home));
        QVERIFY(home.search()->isVisible() && !home.search()->isOpen());

        // Show more, then the last page has no button.
        home.showMoreButton()->click();
        // The second page adds to the list instead of replacing it: 20 rows plus the last 3 make
        // 23. The list is fetched anew on every try, so the wait does not depend on the same
        // widget surviving the answer.
        QVERIFY(env.waitUntil([&] { return home.availableList() && home.availableList()->rows().size() == 23; }));
        QVERIFY(!home.showMoreButton()->isVisibleTo(&home));

        // A connected app opens at its Overview.
        home.table()->rows().first()->click();
        QCOMPARE(env.router.currentRoute()->kind(), Route::Kind::analyticsApp);
        QCOMPARE(env.router.currentRoute()->page()->kind(), AnalyticsPage::Kind::overview);

        // Setting one up disables its button while it runs and opens its Setup page.
        AnalyticsAvailableAppRow *row = home.availableList()->rows().first();
        row->setUpButton()->click();
        // The route left by the previous click is an Overview, so a route being there proves
        // nothing and its page kind has to be compared. The null check comes first because the
        // page is read through the route.
        QVERIFY(env.waitUntil([&] { return env.router.currentRoute() && env.router.currentRoute()->page()->kind() == AnalyticsPage::Kind::setup; }));
        // The app set up here joins the 6 connected ones. The route and the table are waited for
        // separately, so the test demands no order between them.
        QVERIFY(env.waitUntil([&] { return home.table() && home.table()->rows().size() == 7; }));
    }

    void homeWithoutApps()
    {
        HomeEnv env(false);
        AnalyticsIndexView home(env.index, env.router);
        home.resize(1180, 760);
        home.show();
        QVERIFY(env.waitUntil([&] { return home.showing() == QLatin1String("loaded"); }));
        // With no connected app the whole section goes, not just its rows, and the heading below
        // changes from "Not set up yet" to "Set up an app".
        QVERIFY(!home.connectedSection()->isVisibleTo(&home));
        QCOMPARE(home.setupHeading()->text(), QStringLiteral("Set up an app"));
        QVERIFY(home.noteFrame()->isVisibleTo(&home));
        QVERIFY(home.noteBox()->text().contains(QStringLiteral("Add your app")));
        QM_VERIFY_LAYOUT(&home);
        QVERIFY(testsupport::saveInBothAppearances(home, QStringLiteral("analytics-home-empty")));
        // The link only selects the Apps section, whatever its address.
        env.router.push(Route::analyticsApp(1, std::nullopt));
        // The signal is emitted with an unrelated address to show that the address is not used. A
        // route was pushed just before, so that the empty path checked below is the link's doing.
        emit home.noteBox()->linkActivated(QStringLiteral("https://example.test/elsewhere"));
        QCOMPARE(env.router.section(), AppSection::apps);
        QVERIFY(env.router.path().isEmpty());
    }

    void homeProblemAndRetry()
    {
        HomeEnv env;
        // A forced reply answers one request and is then used up: the retry further down reaches
        // "loaded" without anything being undone here. The second failure therefore needs a force
        // of its own.
        env.force(QStringLiteral("GET"), QStringLiteral("analytics/apps"), standin::Reply::error(500, QStringLiteral("The index is rebuilding.")));
        AnalyticsIndexView home(env.index, env.router);
        home.resize(1180, 760);
        home.show();
        QVERIFY(env.waitUntil([&] { return home.showing() == QLatin1String("problem"); }));
        QM_VERIFY_LAYOUT(&home);
        QVERIFY(testsupport::saveInBothAppearances(home, QStringLiteral("analytics-home-problem")));
        AnalyticsProblem *problem = home.findChild<AnalyticsProblem *>();
        emit problem->retry();
        QVERIFY(env.waitUntil([&] { return home.showing() == QLatin1String("loaded"); }));
        // A later failure keeps the index, dims the apps and says so.
        env.force(QStringLiteral("GET"), QStringLiteral("analytics/apps"), standin::Reply::error(500, QStringLiteral("Busy.")));
        // Nothing has to be shown as a problem this time, because the index already holds apps.
        // The failure appears as the stale message, and the graphics effect on the connected
        // section is what dims it.
        home.load();
        QVERIFY(env.waitUntil([&] { return env.index.staleMessage().has_value(); }));
        QVERIFY(home.connectedSection()->graphicsEffect());
        QM_VERIFY_LAYOUT(&home);
        QVERIFY(testsupport::saveInBothAppearances(home, QStringLiteral("analytics-home-stale")));
    }

    void homeSkeleton()
    {
        HomeEnv env;
        AnalyticsIndexView home(env.index, env.router);
        home.resize(1180, 760);
        {
            // The server holds its answer (its handlers run under this lock) while the skeleton
            // is captured: a quick answer would otherwise replace it halfway through the shots.
            std::unique_lock answerWaits(env.api().lock());
            // The lock is held for this inner block only. It has to be released before the wait
            // for "loaded", since the answer cannot be made while the test holds it.
            home.show();
            QCOMPARE(home.showing(), QStringLiteral("skeleton"));
            QM_VERIFY_LAYOUT(&home);
            QVERIFY(testsupport::saveInBothAppearances(home, QStringLiteral("analytics-home-loading")));
            // Checked again after the captures: if the state had changed between the two shots,
            // one of them would show something else under the skeleton's name.
            QCOMPARE(home.showing(), QStringLiteral("skeleton"));
        }
        QVERIFY(env.waitUntil([&] { return home.showing() == QLatin1String("loaded"); }));
    }

    void searchClipsAndSaysWhatItFound()
    {
        HomeEnv env;
        // The index is loaded before the home exists, so the search starts on a full home and the
        // waits below concern the search alone.
        testsupport::run(env.index.load());
        AnalyticsIndexView home(env.index, env.router);
        home.resize(1180, 900);
        home.show();
        AnalyticsAppSearch *search = home.search();
        search->open();
        search->field()->setText(QString(150, QLatin1Char('q')));
        // The clipping happens as the text is set: 150 letters go in and 100 are there at once,
        // before any request. The term sent and the message shown below then use the clipped text.
        QCOMPARE(search->field()->text().size(), 100);
        QVERIFY(env.waitUntil([&] { return env.index.searchedTerm() == QString(100, QLatin1Char('q')); }));
        // The term and the result are waited for one after the other, since the index can know the
        // searched term before the search widget shows its outcome.
        QVERIFY(env.waitUntil([&] { return search->resultState() == QLatin1String("none"); }));
        QCOMPARE(search->messageLabel()->text(), QStringLiteral("No other tracked app matches \"") + QString(100, QLatin1Char('q')) + QStringLiteral("\"."));
        // Characters as a person counts them: an accented letter made of two code points is one.
        const QString accented = QStringLiteral("e\u0301");
        search->field()->setText(accented.repeated(150));
        // Each "e" with its combining accent takes two QChars, so 150 of them are 300 units and
        // the 100 kept are 200. Clipping by units would have left only 50 of them.
        QCOMPARE(search->field()->text(), accented.repeated(100));
        QVERIFY(env.waitUntil([&] { return env.index.searchedTerm() == accented.repeated(100); }));
        search->field()->setText(QStringLiteral("   "));
        // A term of spaces alone is no search. The earlier result disappears immediately, which is
        // why there is no wait here.
        QCOMPARE(search->resultState(), QString());
        search->field()->setText(QStringLiteral("o"));
        QVERIFY(env.waitUntil([&] { return search->resultState() == QLatin1String("list"); }));
        QCOMPARE(search->resultsList()->rows().size(), 14);  // the watched apps with an "o" in their name
        // The search is scrolled into view because the layout check and the captures are about its
        // results.
        home.scrollArea()->ensureWidgetVisible(search, 0, 0);
        QM_VERIFY_LAYOUT(&home);
        QVERIFY(testsupport::saveInBothAppearances(home, QStringLiteral("analytics-home-search")));
        // A returning user finds the search open with the last term.
        AnalyticsAppSearch again(env.index, {}, {});
        QVERIFY(again.isOpen());
        QCOMPARE(again.field()->text(), QStringLiteral("o"));
    }

    // The rows separate having no installs from having only young ones. With a count of 0 the rate
    // is shown though nothing is eligible; with 40 installs and 0 eligible the trial cell says
    // "too new"; with 30 eligible it is "12%" again. The paid cell reads "-" in every row because
    // indexApp gives no paid rate.
    void connectedRowTexts_data()
    {
        QTest::addColumn<double>("count");
        QTest::addColumn<double>("trialEligible");
        QTest::addColumn<double>("paidEligible");
        QTest::addColumn<QString>("trial");
        QTest::addColumn<QString>("paid");
        QTest::newRow("no installs: never too new") << 0.0 << 0.0 << 0.0 << "12%" << "-";
        QTest::newRow("trial too new, paid told") << 40.0 << 0.0 << 3.0 << "too new" << "-";
        QTest::newRow("both told") << 40.0 << 30.0 << 3.0 << "12%" << "-";
    }
    void connectedRowTexts()
    {
        QFETCH(double, count);
        QFETCH(double, trialEligible);
        QFETCH(double, paidEligible);
        QFETCH(QString, trial);
        QFETCH(QString, paid);
        const AnalyticsIndexApp app = indexApp(count, trialEligible, paidEligible, false, true);
        // The flag picks the window: false reads the trial figures, true the paid ones.
        QCOMPARE(AnalyticsConnectedAppRow::windowCell(app.summary, false).text, trial);
        QCOMPARE(AnalyticsConnectedAppRow::windowCell(app.summary, true).text, paid);
    }

    // A connected app's row is a button a screen reader can press: it opens the app.
    void connectedRowOpensFromAScreenReader()
    {
        int opened = 0;
        AnalyticsConnectedAppRow row(indexApp(2.5, 0, 0, false, true), [&opened] { ++opened; });
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&row);
        QVERIFY(a && a->actionInterface());
        QCOMPARE(a->role(), QAccessible::Button);
        // The count is rounded for reading, 2.5 becoming 3, and the name carries the count so that
        // a screen reader tells it along with the app.
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Fern, 3 installs"));
        QVERIFY(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Goes through the accessibility action instead of a mouse click. The callback has run by
        // the time the call returns, so the counter can be compared without waiting.
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(opened, 1);
    }

    void connectedRowDetails()
    {
        AnalyticsIndexApp app = indexApp(2.5, 0, 0, true, false);
        QCOMPARE(AnalyticsConnectedAppRow::subtitle(app), QStringLiteral("iOS · sampled · paused"));
        // Help text comes with the "too new" state, which this app is in: 2.5 installs and none
        // eligible. The dereference relies on that, so raising the eligible count in this setup
        // would break it.
        QCOMPARE(*AnalyticsConnectedAppRow::windowCell(app.summary, true).help, QStringLiteral("No install in this period is 14 days old yet."));
        // Changing only the window's length exercises the wording of the number: 14 days, then the
        // singular for 1 day, then a thousands separator for 1,000 days.
        app.summary.windows.paid.days = 1;
        QCOMPARE(*AnalyticsConnectedAppRow::windowCell(app.summary, true).help, QStringLiteral("No install in this period is 1 day old yet."));
        app.summary.windows.paid.days = 1000;
        QVERIFY(AnalyticsConnectedAppRow::windowCell(app.summary, true).help->contains(QStringLiteral("1,000 days")));
        AnalyticsConnectedAppRow row(app, {});
        QCOMPARE(row.accessibleName(), QStringLiteral("Fern, 3 installs"));
        QCOMPARE(AnalyticsConnectedAppsTable::headerLabels({}).at(3), QStringLiteral("TRIAL IN 3 DAYS"));
        QCOMPARE(AnalyticsConnectedAppsTable::headerLabels({}).at(4), QStringLiteral("PAID IN 14 DAYS"));
        AnalyticsAvailableApp available;
        available.name = QStringLiteral("Moss");
        available.platform = StorePlatform::android;
        QCOMPARE(AnalyticsAvailableAppRow::subtitle(available), QStringLiteral("Android"));
        available.inboxId = 9;
        QCOMPARE(AnalyticsAvailableAppRow::subtitle(available), QStringLiteral("Android · uses the App key feedback already has"));
        available.keptData = true;
        AnalyticsAvailableAppRow withKept(available, false, std::nullopt, {}, {});
        // The link needs both an inbox and kept data. Below, the inbox is taken away while
        // keptData stays true, and the link is gone.
        QVERIFY(withKept.keptDataLink());
        available.inboxId.reset();
        // The second argument marks the app as being set up. That alone must disable the button
        // and change its title, even with an earlier error text passed alongside.
        AnalyticsAvailableAppRow withoutInbox(available, true, QStringLiteral("Try again later."), {}, {});
        QVERIFY(!withoutInbox.keptDataLink());
        QVERIFY(!withoutInbox.setUpButton()->isEnabled());
        QCOMPARE(*withoutInbox.setUpButton()->title(), QStringLiteral("Setting up..."));
    }

    // Each row names a demo app, the content its frame must show, the number of notices above it
    // and the capture's name. Sampled, paused and stopped keep the page and add one notice; having
    // no events or being off replaces the page and adds none.
    void frameShowsEachAppState_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("showing");
        QTest::addColumn<int>("notices");
        QTest::addColumn<QString>("shot");
        QTest::newRow("on") << "Trailhead" << "page" << 0 << "analytics-frame";
        QTest::newRow("sampled") << "Tidepool" << "page" << 1 << "analytics-frame-sampled";
        QTest::newRow("paused") << "Ledger Lite" << "page" << 1 << "analytics-frame-paused";
        QTest::newRow("stopped") << "Nightjar" << "page" << 1 << "analytics-frame-stopped";
        QTest::newRow("no events") << "Quiet Hours" << "noEvents" << 0 << "analytics-frame-no-events";
        QTest::newRow("off, data kept") << "Lantern" << "off" << 0 << "analytics-frame-off";
    }
    void frameShowsEachAppState()
    {
        QFETCH(QString, app);
        QFETCH(QString, showing);
        QFETCH(int, notices);
        QFETCH(QString, shot);
        HomeEnv env;
        testsupport::run(env.index.load());
        auto view = env.frame(env.inboxNamed(app));
        QCOMPARE(view->showing(), showing);
        QCOMPARE(view->findChild<AnalyticsNotices *>()->shown().size(), notices);
        QCOMPARE(view->title(), QStringLiteral("Overview · ") + app);
        const bool off = showing == QLatin1String("off");
        // An app that is off has no pages to switch between, so its tabs are hidden; in every
        // other state they stay, even without events.
        QCOMPARE(view->headerBar()->tabStrip()->isVisibleTo(view.get()), !off);
        QVERIFY(view->headerBar()->tabsInline());
        QM_VERIFY_LAYOUT(view.get());
        QVERIFY(testsupport::saveInBothAppearances(*view, shot));
        if (off) {
            auto *notice = view->findChild<AnalyticsOffNotice *>();
            QVERIFY(notice->openSetupButton()->isVisibleTo(notice));
            // Opening Setup moves the store to another page while the app itself stays off. That
            // is why the content turns into a page but the filter bar and the tabs remain hidden.
            notice->openSetupButton()->click();
            QCOMPARE(view->store().page().kind(), AnalyticsPage::Kind::setup);
            QCOMPARE(view->showing(), QStringLiteral("page"));  // the setup page shows, still without strips
            QVERIFY(!view->filterBar()->isVisibleTo(view.get()));
            QVERIFY(!view->headerBar()->tabStrip()->isVisibleTo(view.get()));
        }
    }

    void frameHeaderAndTabs()
    {
        HomeEnv env;
        testsupport::run(env.index.load());
        auto wide = env.frame(env.inboxNamed(QStringLiteral("Trailhead")), std::nullopt, 1060 + 0);
        // The frame's width is its scroll area's: 1060 inline, narrower stacked.
        wide->resize(1060 + (wide->width() - wide->scrollArea()->viewport()->width()), 760);
        QTRY_VERIFY(wide->headerBar()->tabsInline());
        // One pixel less is the first width that must stack, so the pair of checks fixes the limit
        // at exactly 1060.
        wide->resize(wide->width() - 1, 760);
        QTRY_VERIFY(!wide->headerBar()->tabsInline());
        // Layout requests still queued from the resize are delivered first, so the check and the
        // captures see the stacked header in its final place.
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(wide.get());
        QVERIFY(testsupport::saveInBothAppearances(*wide, QStringLiteral("analytics-frame-narrow")));
        // Only the beginning is compared, because the rest tells how long ago the last event was.
        QVERIFY(wide->headerBar()->detailText().startsWith(QStringLiteral("iOS · last event ")));
        // The back chevron goes home.
        env.router.push(Route::analyticsApp(1, std::nullopt));
        wide->headerBar()->backChevron()->button()->click();
        QVERIFY(env.router.path().isEmpty());
        // An unregistered page shows an empty card with its title.
        QCOMPARE(wide->pageContent()->pageView()->objectName(), QStringLiteral("emptyAnalyticsPage"));
    }

    void frameUnknownAppAndRetry()
    {
        HomeEnv env;
        testsupport::run(env.index.load());
        // No inbox has this number, so the header load ends in an error, which frame() accepts as
        // settled. The title falls back to "Analytics" because there is no app name to show.
        auto view = env.frame(424242);
        QCOMPARE(view->showing(), QStringLiteral("problem"));
        QVERIFY(view->headerBar()->showsPlaceholders());
        QCOMPARE(view->title(), QStringLiteral("Analytics"));
        QM_VERIFY_LAYOUT(view.get());
        QVERIFY(testsupport::saveInBothAppearances(*view, QStringLiteral("analytics-frame-problem")));
        auto *problem = view->findChild<AnalyticsProblem *>();
        QVERIFY(problem);
        // The app stays unknown after a retry and the frame would look the same, so the retry is
        // recognised by the header's load counter rising above the value noted here.
        const qint64 before = view->store().generations().value(QStringLiteral("header"));
        emit problem->retry();
        QVERIFY(env.waitUntil([&] { return view->store().generations().value(QStringLiteral("header")) > before; }));
    }

    void framePagesAndOptions()
    {
        HomeEnv env;
        testsupport::run(env.index.load());
        int made = 0;
        // The page must be registered before the frame is made, since the frame asks the registry
        // for its content. Counting the calls shows whether a page was built again or kept.
        registerAnalyticsPage(AnalyticsPage::Kind::events, [&made](AnalyticsAppStore &, QWidget *parent) -> QWidget * {
            ++made;
            auto *l = new QLabel(QStringLiteral("events page"), parent);
            return l;
        });
        auto view = env.frame(env.inboxNamed(QStringLiteral("Trailhead")), AnalyticsPage::events(std::nullopt));
        QCOMPARE(made, 1);
        // Another event keeps the events page and its model.
        view->store().replaceEventsPage(AnalyticsPage::events(QStringLiteral("purchase")));
        QCOMPARE(made, 1);
        // The retention page's default period loads the options again; live has no key.
        const qint64 optionsBefore = view->store().generations().value(QStringLiteral("options"));
        // Changing the page alone must start a new options load. The counter is compared with its
        // earlier value instead of a fixed number, as the frame's first loads have already raised
        // it.
        view->store().open(AnalyticsPage::plain(AnalyticsPage::Kind::retention));
        QVERIFY(env.waitUntil([&] { return view->store().generations().value(QStringLiteral("options")) > optionsBefore; }));
        view->store().open(AnalyticsPage::plain(AnalyticsPage::Kind::live));
        // Without an options key there is nothing to load for the filters, and the filter bar is
        // hidden along with it.
        QCOMPARE(view->optionsKey(), std::nullopt);
        QVERIFY(!view->filterBar()->isVisibleTo(view.get()));
        // The registry outlives this test, while the factory holds a reference to the local
        // counter. Leaving it registered would let a later frame call it after the counter is
        // gone.
        clearAnalyticsPagesForTesting();
    }

    void frameDayClockMovesTheDay()
    {
        HomeEnv env;
        testsupport::run(env.index.load());
        auto view = env.frame(env.inboxNamed(QStringLiteral("Trailhead")));
        // The number of sleepers is noted as a baseline because others than the frame's day clock
        // may be sleeping too. The checks below compare against it.
        const int sleepers = env.clock.sleeperCount();
        QVERIFY(sleepers >= 1);
        // The day the options answer told, as the store's clock read it when it came (before it,
        // the day is the index's, which its own answer dated).
        QTRY_VERIFY(view->store().options().has_value());
        // A minute passes on the store's clock within the same day: the day stays.
        const QString before = view->store().today();
        QCOMPARE(before, QStringLiteral("2024-03-10"));
        // Advancing the clock by a minute wakes the sleepers that are due, so the day clock looks
        // at the date, finds it unchanged and goes back to sleep.
        env.clock.advance(60 * 1000);
        QCOMPARE(view->store().today(), before);
        // The wall clock passes midnight: at its next minute the clock moves the day on, by
        // itself (no request of its own).
        env.clock.shiftWallClock(24 * 3600 * 1000);
        // Shifting the wall clock wakes nobody, so the store still tells the old day until the
        // next minute has passed.
        QCOMPARE(view->store().today(), before);
        env.clock.advance(60 * 1000);
        QCOMPARE(view->store().today(), QStringLiteral("2024-03-11"));
        // The same number as before means the day clock went back to sleep exactly once: it
        // neither stopped at the change of day nor started a second sleeper.
        QCOMPARE(env.clock.sleeperCount(), sleepers);
        // The frame going away ends its clock: the sleeper wakes, stops, and sleeps no more.
        view.reset();
        env.clock.advance(60 * 1000);
        // The first advance lets the sleeper notice that its frame is gone, which leaves one
        // fewer. The second shows that it did not start again.
        QCOMPARE(env.clock.sleeperCount(), sleepers - 1);
        env.clock.advance(60 * 1000);
        QCOMPARE(env.clock.sleeperCount(), sleepers - 1);
    }

    void outsideTextStaysPlain()
    {
        HomeEnv env;
        {
            std::lock_guard guard(env.api().lock());
            // The name is changed in the database before the index loads, so the markup arrives
            // through the server's answer like any other app name.
            env.api().db().exec(QStringLiteral("UPDATE tracked_apps SET name = '<b>x</b>' WHERE name = 'Trailhead'"));
        }
        testsupport::run(env.index.load());
        AnalyticsIndexView home(env.index, env.router);
        home.resize(1180, 760);
        home.show();
        QVERIFY(env.waitUntil([&] { return home.table(); }));
        bool literal = false;
        // Both conditions are needed on the same label. A QLabel on its default format guesses
        // whether its text is rich, so the matching text alone would not show that the tags are
        // displayed as characters.
        for (QLabel *l : home.table()->findChildren<QLabel *>())
            literal |= l->text() == QLatin1String("<b>x</b>") && l->textFormat() == Qt::PlainText;
        QVERIFY(literal);
        // A screen named "<b>x</b>" in a chip shows those characters in its tooltip.
        LiveEventStubForTest event;
        event.props = {{QStringLiteral("screen"), AnalyticsJSON::string(QStringLiteral("<b>x</b>"))}};
        const auto chip = AnalyticsEventChips::classifyLiveEvent(QStringLiteral("screen_view"), event);
        AnalyticsEventChip view(chip.text, chip.tone);
        QCOMPARE(chip.text, QStringLiteral("<b>x</b>"));
        // Tooltips also treat text that looks like markup as rich, so the characters must be
        // escaped there, while the chip's own text stays as it came.
        QVERIFY(view.toolTip().contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
        // The raw timestamp of a time text too.
        AnalyticsTimeAgo ago(QStringLiteral("<i>2024</i>"));
        QVERIFY(ago.toolTip().contains(QStringLiteral("&lt;i&gt;")));
    }

    void promptStoreRules()
    {
        QTemporaryDir dir;
        // The settings live in a file of a temporary directory, so the test neither reads nor
        // changes the user's own preferences.
        QSettings settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        QStringList posted;
        AnalyticsPromptStore store(&settings, [&posted](QString path) -> QCoro::Task<void> {
            posted << path;
            co_return;
        });
        User ada;
        ada.id = 1;
        ada.analyticsPrompt = true;
        // The second user differs only in the id, so the later check proves that a dismissal
        // belongs to one user and not to the whole installation.
        User bea = ada;
        bea.id = 2;
        User none = ada;
        none.analyticsPrompt.reset();
        QVERIFY(store.shouldShow(ada, AppSection::dashboard));
        QVERIFY(!store.shouldShow(ada, AppSection::analytics));
        QVERIFY(!store.shouldShow(none, AppSection::dashboard));
        store.dismiss(1);
        // The poster has nothing to wait for, and a QCoro task starts running when it is called,
        // so the path is already recorded when dismiss returns.
        QCOMPARE(posted, QStringList{QStringLiteral("analytics-prompt/dismiss")});
        QVERIFY(!store.shouldShow(ada, AppSection::dashboard));
        QVERIFY(store.shouldShow(bea, AppSection::dashboard));
        // Remembered across starts; a stored value of the wrong kind reads as nothing.
        AnalyticsPromptStore again(&settings, {});
        QVERIFY(again.dismissedUserIDs().contains(1));
        settings.setValue(QString::fromLatin1(AnalyticsPromptStore::storageKey), QStringLiteral("1,2"));
        AnalyticsPromptStore wrong(&settings, {});
        QVERIFY(wrong.dismissedUserIDs().isEmpty());
    }

    void promptBannerAgainstTheServer()
    {
        HomeEnv env(false);
        env.addTrackedApp(QStringLiteral("555"));
        // Restoring the session reads the user again. It has to follow the added app, because
        // whether to prompt is decided by the server and carried on the user.
        testsupport::run(env.auth.restoreSession());
        QVERIFY(env.auth.state().user());
        QCOMPARE(env.auth.state().user()->analyticsPrompt, std::optional<bool>(true));  // tracks apps, none with analytics
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        // Unlike in promptStoreRules the dismissal is really sent, so the test can follow it into
        // the server's table.
        AnalyticsPromptStore store(&settings, [&env](QString path) -> QCoro::Task<void> {
            co_await env.client.request(path, HTTPMethod::post);
        });
        env.router.setSection(AppSection::dashboard);
        AppContextForTest context(env);
        AnalyticsPromptBanner banner(context.context, store);
        banner.resize(1180, 60);
        banner.show();
        QVERIFY(banner.isVisible());
        QM_VERIFY_LAYOUT(&banner);
        QVERIFY(testsupport::saveInBothAppearances(banner, QStringLiteral("analytics-prompt-banner")));
        env.router.setSection(AppSection::analytics);
        QVERIFY(!banner.isVisible());
        env.router.setSection(AppSection::apps);
        QVERIFY(banner.isVisible());
        static_cast<QAbstractButton *>(banner.dismissButton())->click();
        // The banner hides on the click itself, before the server has answered; the wait below is
        // for the request to take effect.
        QVERIFY(!banner.isVisible());
        QVERIFY(env.waitUntil([&] {
            // The lock is taken anew on each try and released in between, which leaves the server
            // room to handle the request. The row is tested first because it may not exist yet.
            std::lock_guard guard(env.api().lock());
            const auto row = env.api().db().one(QStringLiteral("SELECT analytics_prompt FROM user_prompts WHERE user_id = ?"), {env.userId});
            return row && row->value(QStringLiteral("analytics_prompt")).toLongLong() == 0;
        }));
        testsupport::run(env.auth.restoreSession());
        QCOMPARE(env.auth.state().user()->analyticsPrompt, std::optional<bool>(false));

        // The allowance notice: shown until closed, never in Settings.
        {
            // The block ends the lock before the session is restored, as that request could not be
            // answered while it is held.
            std::lock_guard guard(env.api().lock());
            standin::seedAnalyticsUsageNotice(env.api(), env.userId);
        }
        testsupport::run(env.auth.restoreSession());
        AnalyticsUsageBanner usage(context.context);
        usage.resize(1180, 60);
        usage.show();
        QVERIFY(usage.isVisible());
        QM_VERIFY_LAYOUT(&usage);
        QVERIFY(testsupport::saveInBothAppearances(usage, QStringLiteral("analytics-usage-banner")));
        env.router.setSection(AppSection::settings);
        QVERIFY(!usage.isVisible());
        // The banner would show again in this section, so its absence after the click is due to
        // the closing and not to where the user is.
        env.router.setSection(AppSection::apps);
        static_cast<QAbstractButton *>(usage.closeButton())->click();
        QVERIFY(!usage.isVisible());
    }

    // The notice's kind matters on an app's own route: a limit is still told there, while sampling
    // is left to the app's frame, which has its own notice for it, and is shown on the analytics
    // home.
    void usageBannerRules()
    {
        AnalyticsUsageNotice sampling;
        sampling.kind = QStringLiteral("sampling");
        sampling.title = QStringLiteral("Sampling is on.");
        AnalyticsUsageNotice limit;
        limit.kind = QStringLiteral("limit");
        const Route app = Route::analyticsApp(3, std::nullopt);
        QVERIFY(!AnalyticsUsageBanner::shouldShow(std::nullopt, AppSection::dashboard, std::nullopt));
        QVERIFY(!AnalyticsUsageBanner::shouldShow(limit, AppSection::settings, std::nullopt));
        QVERIFY(AnalyticsUsageBanner::shouldShow(limit, AppSection::analytics, app));
        QVERIFY(!AnalyticsUsageBanner::shouldShow(sampling, AppSection::analytics, app));
        QVERIFY(AnalyticsUsageBanner::shouldShow(sampling, AppSection::analytics, std::nullopt));
        QCOMPARE(AnalyticsUsageBanner::text(sampling), QStringLiteral("Sampling is on."));
        // This notice has no title set, so its text has to come from the banner itself.
        QVERIFY(!AnalyticsUsageBanner::text(limit).isEmpty());
    }

    // No frame is made here, so what the stores tell comes from the index or from their defaults.
    // The unknown store is checked before the index loads, the others after it.
    void appStoreStartsFromTheIndex()
    {
        HomeEnv env;
        // Unknown to the index: no header, availability unknown, today the UTC date.
        auto unknown = env.store(777);
        QVERIFY(!unknown->app());
        QCOMPARE(unknown->availability(), AnalyticsAvailability::unknown());
        QCOMPARE(unknown->today(), env.clock.now().toUTC().date().toString(Qt::ISODate));
        QCOMPARE(unknown->page().kind(), AnalyticsPage::Kind::overview);
        testsupport::run(env.index.load());
        // The remaining page of available apps is loaded as well, so Lantern is found whichever
        // page lists it.
        testsupport::run(env.index.loadMore());
        // Off with kept data: a provisional header from the available app.
        const qint64 lantern = env.inboxNamed(QStringLiteral("Lantern"));
        auto off = env.store(lantern, AnalyticsPage::plain(AnalyticsPage::Kind::setup));
        QVERIFY(off->app());
        QCOMPARE(off->app()->name, QStringLiteral("Lantern"));
        QCOMPARE(off->app()->storeId, QString());
        QCOMPARE(off->app()->sampleRate, 1.0);
        // The argument says that data was kept. It distinguishes an app switched off after use
        // from one with nothing stored.
        QCOMPARE(off->availability(), AnalyticsAvailability::off(true));
        QCOMPARE(off->page().kind(), AnalyticsPage::Kind::setup);
        // Known: on, today from the index's server day.
        auto on = env.store(env.inboxNamed(QStringLiteral("Trailhead")));
        QCOMPARE(on->availability(), AnalyticsAvailability::on());
        QCOMPARE(on->today(), QStringLiteral("2024-03-10"));
    }
};

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestAnalyticsHome)
#include "tst_analytics_home.moc"
