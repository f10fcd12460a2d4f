// The analytics stores against the in-process stand-in: the home's index with its pages, search
// and enabling, one app's header, options and saved views, the gate of the app routes, and the
// simulator that stands behind every report.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsIndexStore.h"
#include "analytics/data/AnalyticsReport.h"
#include "routes/AnalyticsModel.h"
#include "routes/AnalyticsStore.h"

#include "support/SignedInEnv.h"

#include <QTest>

namespace {
// Members are built in the order they are declared: the service and the session come before the
// index, which takes both. The constructor body seeds the data after that, so a test sees it once
// it has run index.load().
struct Env : SignedInEnv {
    std::shared_ptr<AnalyticsService> service = std::make_shared<LiveAnalyticsService>(client);
    int signOuts = 0;
    // The callback holds `this`, so an Env has to stay where it was built; the tests keep it as a
    // local and pass no copies around.
    AnalyticsSession session{[this] { ++signOuts; }, nullptr};
    AnalyticsIndexStore index{service, QStringLiteral("analytics.index"), session};
    AnalyticsToasts toasts;

    // Pins the server's day to 2024-03-10 before the demo data goes in; the dates expected in the
    // tests follow from that day.
    Env()
    {
        setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
        std::lock_guard guard(api().lock());
        standin::seedAnalyticsDemo(api(), userId);
    }
    // Ids are handed out while seeding, so tests find an inbox by its app's name, which lives in
    // tracked_apps and needs the join. The row is used straight away, so the name must be one that
    // the seed data holds.
    qint64 inboxNamed(const QString &name)
    {
        std::lock_guard guard(api().lock());
        return api().db().one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = ?"),
                              {name})->value(QStringLiteral("id")).toLongLong();
    }
    // Gives a fresh store with no starting page, on the Env's own index, toasts, clock and
    // session. What it knows before its first request comes from that index, so load the index
    // first where the test relies on this. Declare the store after the Env, so that it is
    // destroyed first.
    std::unique_ptr<AnalyticsAppStore> store(qint64 inbox)
    {
        return std::make_unique<AnalyticsAppStore>(inbox, std::nullopt, service, index, toasts, clock, session, AnalyticsAppStore::Options{});
    }
};
} // namespace

class TestAnalyticsServer : public QObject {
    Q_OBJECT
private slots:
    // Calls the simulator's functions directly, without a server or a store. 86399 is the last
    // second of a day (24 * 3600 - 1), so passing it as the time of today counts the whole day.
    void simulatorIsAPureFunctionOfInboxAndDay()
    {
        const QDate today(2024, 3, 10);
        standin::analytics::AppShape app{7, 1.0, {}, false, {}, {}, QStringLiteral("Trailhead")};
        // A past day reads the same whatever today is: its installs, their versions and events.
        const auto sameInstalls = [](const QList<standin::analytics::Install> &a, const QList<standin::analytics::Install> &b) {
            // Unequal sizes end the comparison here, which keeps the index loop below inside both
            // lists.
            if (a.size() != b.size())
                return false;
            for (qsizetype i = 0; i < a.size(); ++i)
                if (a[i].id != b[i].id || a[i].version != b[i].version || a[i].country != b[i].country || a[i].sessions != b[i].sessions
                    || a[i].paidDay != b[i].paidDay)
                    return false;
            return true;
        };
        // The oldest day asked about is 300 days back and today moves on by at most 90, which
        // makes 390: still inside the 400 days checked further down, so no list is empty merely
        // because of its age.
        for (const int ago : {3, 56, 120, 300}) {
            const QDate day = today.addDays(-ago);
            const auto seen = standin::analytics::installsOn(app, day, today, 86399);
            QVERIFY(!seen.isEmpty());
            for (const int later : {1, 30, 90}) {
                const auto again = standin::analytics::installsOn(app, day, today.addDays(later), 86399);
                QVERIFY2(sameInstalls(seen, again), qPrintable(QStringLiteral("%1 days ago, today %2 days later").arg(ago).arg(later)));
                // The install's events up to the old today stay as they were.
                const auto before = standin::analytics::eventsOf(seen.first(), today, 86399);
                const auto after = standin::analytics::eventsOf(again.first(), today.addDays(later), 86399);
                // A later today may add events at the end, so the old list has to be a prefix of
                // the new one. The size check also keeps the loop below in range.
                QVERIFY(after.size() >= before.size());
                for (qsizetype i = 0; i < before.size(); ++i)
                    QVERIFY(before[i].name == after[i].name && before[i].dayOffset == after[i].dayOffset && before[i].secondOfDay == after[i].secondOfDay);
            }
        }
        // Events that carry the same props share one table, made once, not one each.
        {
            const auto installs = standin::analytics::installsOn(app, today.addDays(-20), today, 86399);
            // The next lines read installs 0 and 1, so the chosen day needs at least two.
            QVERIFY(installs.size() >= 2);
            const auto screenView = [](const QList<standin::analytics::Event> &events) {
                // Returns the event by value, because the list passed in is a temporary. The
                // result of the search is read without comparing it to the end, so an install used
                // here must have a screen_view event.
                return *std::find_if(events.begin(), events.end(), [](const auto &e) { return e.name == QLatin1String("screen_view"); });
            };
            const auto first = screenView(standin::analytics::eventsOf(installs[0], today, 86399));
            const auto second = screenView(standin::analytics::eventsOf(installs[1], today, 86399));
            QCOMPARE(first.props, (QHash<QString, QString>{{QStringLiteral("screen"), QStringLiteral("home")}}));
            // isSharedWith looks at whether both hashes use the same data block. Two tables built
            // separately with equal contents would pass the comparison above but not this one.
            // Copying the events out keeps the sharing, since QHash copies share their data.
            QVERIFY(first.props.isSharedWith(second.props));
        }
        // Releases come out on their own days: the newest first, each current on its day.
        const auto releases = standin::analytics::releasesUpTo(app, today);
        QVERIFY(releases.size() >= 9);
        // Counts the versions found in both lists. Without the count, two lists with no version in
        // common would pass, as the inner comparison would never run.
        int sameDay = 0;
        for (const auto &later : standin::analytics::releasesUpTo(app, today.addDays(90)))
            for (const auto &r : releases)
                if (r.version == later.version) {
                    QCOMPARE(later.day, r.day);
                    ++sameDay;
                }
        QVERIFY(sameDay >= 7);
        // The list runs from the newest release to the oldest, so index 2 is the release before
        // index 1. On the day a release comes out, installs may carry either of the two.
        for (const auto &in : standin::analytics::installsOn(app, releases[1].day, today, 86399))
            QVERIFY(in.version == releases[1].version || in.version == releases[2].version);
        // Today's installs only until now; nothing older than 400 days; a quarter kept when sampled.
        QVERIFY(standin::analytics::installsOn(app, today, today, 0).size() < standin::analytics::installsOn(app, today, today, 86399).size());
        QVERIFY(standin::analytics::installsOn(app, today.addDays(-400), today, 86399).isEmpty());
        standin::analytics::AppShape sampled = app;
        sampled.sampleRate = 0.25;
        // Both sums cover the same 30 days, so that chance on a single day weighs little in the
        // share compared below.
        int all = 0, kept = 0;
        for (int d = 0; d < 30; ++d) {
            all += standin::analytics::installsOn(app, today.addDays(-d), today, 86399).size();
            kept += standin::analytics::installsOn(sampled, today.addDays(-d), today, 86399).size();
        }
        // A quarter lies between a sixth and a third. With 600 installs in all, 101 to 199 kept
        // would pass, against about 150 expected.
        QVERIFY(kept > all / 6 && kept < all / 3);
        // One filter for every report.
        standin::analytics::Filter f = standin::analytics::Filter::fromQuery({{QStringLiteral("country"), QStringLiteral("de")}}, today, 30);
        // The period counts both of its end days, so 30 days ending on 2024-03-10 begin 29 days
        // earlier, on 2024-02-10.
        QCOMPARE(f.from, today.addDays(-29));
        const auto de = standin::analytics::summarize(app, f, today, 86399);
        const auto everyone = standin::analytics::summarize(app, standin::analytics::Filter::fromQuery({}, today, 30), today, 86399);
        // The upper bound shows that the filter took something away, the lower one that it did not
        // take everything; the `did` filter is checked in the same way below.
        QVERIFY(de.installs > 0 && de.installs < everyone.installs);
        f = standin::analytics::Filter::fromQuery({{QStringLiteral("did"), QStringLiteral("purchase")}}, today, 30);
        const auto payers = standin::analytics::summarize(app, f, today, 86399);
        QVERIFY(payers.installs > 0 && payers.installs < everyone.installs);
    }

    // Takes one index store through its first page, the next page, a search and two enable calls.
    // The steps build on each other, and the counts depend on the seeded demo data.
    void indexPagesSearchesAndEnables()
    {
        Env env;
        testsupport::run(env.index.load());
        QVERIFY(env.index.index());
        const AnalyticsIndexResponse &index = *env.index.index();
        QCOMPARE(index.apps.size(), 6);  // every enabled app; the one turned off is trackable again
        QCOMPARE(env.index.serverDay()->day, QStringLiteral("2024-03-10"));
        // The first page holds 20 of the 23 available apps, so the next page starts at offset 20.
        QCOMPARE(index.available.size(), 20);
        QCOMPARE(index.availableTotal, 23);
        QCOMPARE(index.availableNextOffset, 20);
        // The saved copy may still be on its way to disk when load() is done, so the test waits
        // before reading it back. It must then equal the answer in memory.
        waitForCacheWritesForTesting();
        QCOMPARE(readCachedResponse<AnalyticsIndexResponse>(QStringLiteral("analytics.index")), index);
        // It is enough that one app is sampled, whichever it is, but that app's summary and header
        // must agree on it.
        bool sampled = false;
        for (const auto &app : index.apps)
            sampled |= app.summary.sampled && app.header.sampleRate == 0.25;
        QVERIFY(sampled);

        // The second page is added to the first: 20 + 3 = 23. With nothing left to fetch, the next
        // offset is gone.
        testsupport::run(env.index.loadMore());
        QCOMPARE(env.index.index()->available.size(), 23);
        QVERIFY(!env.index.index()->availableNextOffset);
        const qint64 lantern = env.inboxNamed(QStringLiteral("Lantern"));
        QCOMPARE(env.index.availableApp(lantern)->keptData, true);

        // The odd casing shows that upper and lower case do not matter to the search.
        testsupport::run(env.index.search(QStringLiteral("bUDGET")));
        QCOMPARE(env.index.searchResults()->size(), 2);  // Sprig Budget, Tally Budget

        // Turning analytics on for an off app with kept data turns it back on.
        const auto inbox = testsupport::run(env.index.enable(*env.index.availableApp(lantern)));
        QCOMPARE(inbox, lantern);
        QCOMPARE(env.index.index()->apps.size(), 7);

        // A tracked app of another account is refused.
        AnalyticsAvailableApp foreign;
        // No tracked app of this user has this id. The refusal gives no inbox, and its text is
        // kept under the tracked app's id.
        foreign.trackedAppId = 999999;
        QCOMPARE(testsupport::run(env.index.enable(foreign)), std::nullopt);
        QCOMPARE(env.index.enableErrors().value(999999), QStringLiteral("Choose one of your tracked apps."));
    }

    void enableAnswerShapes_data()
    {
        QTest::addColumn<QString>("shape");
        // One row for each form of the enable answer; the row's name is also the value handed to
        // the server's setting.
        for (const char *s : {"inbox_id", "inbox", "app", "id"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void enableAnswerShapes()
    {
        QFETCH(QString, shape);
        Env env;
        env.setSetting(QStringLiteral("analytics.enable_shape"), shape);
        const qint64 app = env.addTrackedApp(QStringLiteral("123"));
        const auto answer = testsupport::run(env.service->enable(app));
        QVERIFY(answer.inboxId > 0);
        // An inbox id must come out of all four forms, while the app itself comes along with two
        // of them.
        QCOMPARE(answer.app.has_value(), shape == QLatin1String("inbox_id") || shape == QLatin1String("app"));
    }

    void appStoreLoadsHeaderViewsAndOptions()
    {
        Env env;
        testsupport::run(env.index.load());
        const qint64 trail = env.inboxNamed(QStringLiteral("Trailhead"));
        auto store = env.store(trail);
        // Nothing has been asked for this app yet: its availability and the day come from the
        // index loaded above.
        QCOMPARE(store->availability(), AnalyticsAvailability::on());
        QCOMPARE(store->today(), QStringLiteral("2024-03-10"));
        testsupport::run(store->refresh());
        QCOMPARE(store->app()->name, QStringLiteral("Trailhead"));
        QCOMPARE(store->funnelViews().size(), 1);
        testsupport::run(store->loadOptions());
        QVERIFY(store->options());
        QVERIFY(store->options()->segment.events.contains(QStringLiteral("purchase")));
        QCOMPARE(store->options()->filters.experiments.first().experiment, QStringLiteral("paywall_copy"));

        AnalyticsReport<AnalyticsViewsResponse> views(QStringLiteral("views"), QStringLiteral("overview.views"), true);
        // The report runs through the store, and valueIsLive() tells that the value is the
        // server's answer and not a saved copy.
        testsupport::run(views.load(store.get(), {}, false));
        QCOMPARE(views.value()->views.size(), 3);
        QVERIFY(views.valueIsLive());
    }

    void gateOfTheAppRoutes()
    {
        Env env;
        testsupport::run(env.index.load());
        // An unknown or foreign inbox.
        auto unknown = env.store(424242);
        testsupport::run(unknown->refreshHeader());
        QCOMPARE(unknown->headerError(), QStringLiteral("This app is not in your analytics."));
        // Off with kept data: the header, alerts and erasing answer; the rest 409.
        const qint64 lantern = env.inboxNamed(QStringLiteral("Lantern"));
        auto off = env.store(lantern);
        testsupport::run(off->refreshHeader());
        QCOMPARE(off->availability(), AnalyticsAvailability::off(true));
        // The alerts list answers although the app is off, and alert 1 is not on it. The alert is
        // therefore taken as gone, and no failure is left to show.
        QCOMPARE(testsupport::run(off->confirmAlertMissing(AnalyticsFailure::notFound(QStringLiteral("x")), 1)), std::nullopt);
        testsupport::run(off->loadOptions());
        QVERIFY(off->optionsFailed());
        // write() runs the request made by the lambda under the key "setup.erase" and gives its
        // outcome as an AnalyticsFetch, whose kind can be checked.
        const auto erase = testsupport::run(off->write<AnalyticsDeletedResponse>("setup.erase", [&]() {
            struct Body {
                qint64 installId = 1;
                static auto jsonFields() { return std::make_tuple(json::field("installId", &Body::installId)); }
            };
            return env.service->send<AnalyticsDeletedResponse>(lantern, QStringLiteral("users"), HTTPMethod::delete_, AnyEncodable(Body{}));
        }));
        QCOMPARE(erase.kind(), AnalyticsFetch<AnalyticsDeletedResponse>::Kind::failed);  // {"erased":...} lacks "deleted"
        AnalyticsReport<AnalyticsViewsResponse> views(QStringLiteral("views"), std::nullopt, false);
        testsupport::run(views.load(off.get(), {}, false));
        QCOMPARE(views.failure(), AnalyticsFailure::disabled());

        // An older server: the header route is missing, and a write to a missing route says so.
        env.setSetting(QStringLiteral("analytics.missing_routes"), QStringLiteral("header,users"));
        const qint64 trail = env.inboxNamed(QStringLiteral("Trailhead"));
        // This app is in the loaded index, so its name is known without the header route. That is
        // why the 404 reads as a missing route here, and as an unknown app for 424242 above.
        auto old = env.store(trail);
        testsupport::run(old->refreshHeader());
        QVERIFY(old->headerMissing());
        QCOMPARE(old->app()->name, QStringLiteral("Trailhead"));
        const auto fetch = testsupport::run(old->write<AnalyticsDeletedResponse>("setup.erase", [&]() {
            return env.service->send<AnalyticsDeletedResponse>(trail, QStringLiteral("users"), HTTPMethod::delete_);
        }));
        QCOMPARE(fetch.failure(), AnalyticsFailure::notFound(QStringLiteral("This needs the latest Quenmoor server. Try again in a little while.")));
    }

    void answerAfterSignOutIsDropped()
    {
        Env env;
        // The delay holds the answer back long enough for reset() to fall between the request and
        // its answer.
        env.setSetting(QStringLiteral("analytics.delay_ms.apps"), QStringLiteral("300"));
        env.index.load();
        QVERIFY(env.waitUntil([&] { return env.isAsking(); }));  // the request is on its way
        // Signing out is played by reset(). The answer still arrives afterwards, and it must not
        // fill the emptied store again.
        env.index.reset();
        QVERIFY(env.waitUntil([&] { return !env.index.isLoading(); }, 3000));
        QVERIFY(env.waitForQuietNetwork());  // its answer has arrived and been handled
        QVERIFY(!env.index.index());
    }
};

QTEST_MAIN(TestAnalyticsServer)
#include "tst_analytics_server.moc"
