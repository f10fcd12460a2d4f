// The per-app store, the report loader and the analytics home's store against a service whose
// answers the test gives, on a clock the test moves.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsIndexStore.h"
#include "analytics/data/AnalyticsReport.h"

#include "FakeAnalyticsService.h"
#include "support/FakePollClock.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// This header says the app is on and holds data. The two report bodies below differ in id and
// name, so a test can tell which answer was kept.
const QByteArray kHeader = "{\"app\":{\"id\":42,\"name\":\"Trail\"},\"enabled\":true,\"holds_data\":true}";
const QByteArray kReport = "{\"views\":[{\"id\":1,\"kind\":\"trend\",\"name\":\"A\"}]}";
const QByteArray kOtherReport = "{\"views\":[{\"id\":2,\"kind\":\"trend\",\"name\":\"B\"}]}";

// Holds one store for inbox 42, with a service whose calls stay open until the test answers them
// or has put an answer in `automatic`. The index gets no cache key here.
struct Fixture {
    // Declared first and so destroyed last: the cache folder inside it is still there while the
    // other members go.
    QTemporaryDir dir;
    std::shared_ptr<FakeAnalyticsService> service = std::make_shared<FakeAnalyticsService>();
    int signOuts = 0;
    AnalyticsSession session{[this] { ++signOuts; }, nullptr};
    AnalyticsIndexStore index{service, std::nullopt, session};
    AnalyticsToasts toasts;
    FakePollClock clock;
    std::unique_ptr<AnalyticsAppStore> store;

    Fixture()
    {
        // The cache folder is set before the store is built, so that saved copies are read from
        // and written to this fixture's own directory. This is why the store is a pointer filled
        // in here and not a plain member.
        setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
        store = std::make_unique<AnalyticsAppStore>(42, std::nullopt, service, index, toasts, clock, session, AnalyticsAppStore::Options{});
    }
    ~Fixture()
    {
        settleCallsStarted(*service);  // calls on their way must not find the service gone
        // Writes still under way need the folder, which is removed with `dir` once this body has
        // ended.
        waitForCacheWritesForTesting();
    }
};

using Report = AnalyticsReport<AnalyticsViewsResponse>;
// Runs the expected bytes through the service's own decoder, so tests compare decoded answers and
// not JSON text.
AnalyticsViewsResponse decoded(const QByteArray &bytes) { return AnalyticsService::decodeAnalytics<AnalyticsViewsResponse>(bytes); }

// Starts a load (it runs on by itself) and waits until it has asked the service (a load reads
// its saved copy first, on another thread).
void startLoad(FakeAnalyticsService &service, Report &report, AnalyticsAppStore &store, QMap<QString, std::optional<QString>> extra = {})
{
    // `calls` keeps the answered calls too, so the count from before the load is what tells a new
    // request from the earlier ones.
    const size_t asked = service.calls.size();
    report.load(&store, std::move(extra), true);
    if (!settleUntil([&] { return service.calls.size() > asked; }))
        qFatal("the load never asked the service");
}

// The newest call for `path` still without an answer, once the load has asked for it (a load
// reads its saved copy first, on another thread, so on a busy machine it asks a little later).
std::shared_ptr<FakeAnalyticsService::Call> analyticsStoresAsked(FakeAnalyticsService &service, const QString &path)
{
    std::shared_ptr<FakeAnalyticsService::Call> found;
    const bool asked = settleUntil([&] {
        // Goes from the newest call to the oldest and stops at the first open one. With one failed
        // "views" call and a newer open one it gives the newer; if the newest were already
        // answered, it would go on to an older open call.
        for (auto it = service.calls.rbegin(); it != service.calls.rend() && !found; ++it)
            if ((*it)->path == path && !(*it)->answered)
                found = *it;
        return found != nullptr;
    });
    if (!asked)
        qFatal("the load never asked for %s", qPrintable(path));
    return found;
}
} // namespace

class TestAnalyticsStores : public QObject {
    Q_OBJECT
private slots:
    // Covers the counters, the date range of a period and the query built from the filters. The
    // steps share one store, so each relies on the page, day and filters left by those before it.
    void generationsPeriodsAndQueries()
    {
        Fixture f;
        AnalyticsAppStore &s = *f.store;
        // Each key has a counter of its own that starts at 1, so "views" still begins at 1 after
        // "header" has reached 2.
        QCOMPARE(s.nextGeneration("header"), 1);
        QCOMPARE(s.nextGeneration("header"), 2);
        QCOMPARE(s.nextGeneration("views"), 1);
        s.updateToday(QDateTime(QDate(2024, 3, 31), QTime(12, 0), Qt::UTC));
        QCOMPARE(s.today(), QStringLiteral("2024-03-31"));
        AnalyticsFilterState filters;
        filters.period = AnalyticsPeriodChoice::days(7);
        s.setFilters(filters);
        // Seven days with both ends counted: the 25th to the 31st of March.
        QCOMPARE(s.dateRange(), (AnalyticsDateRange{QStringLiteral("2024-03-25"), QStringLiteral("2024-03-31")}));
        filters.period = AnalyticsPeriodChoice::days(30);
        s.setFilters(filters);
        // A period equal to the page's default is stored as "default" and not as a number. It then
        // follows the page, as the next step shows.
        QCOMPARE(s.filters().period, AnalyticsPeriodChoice::tabDefault());  // the overview's default
        s.open(AnalyticsPage::plain(AnalyticsPage::Kind::retention));
        s.updateToday(QDateTime(QDate(2024, 3, 31), QTime(12, 0), Qt::UTC));  // open moved it to the clock's day
        // The same default now means 90 days, because retention has a longer one: 30 days from
        // January 2nd, 29 in February of a leap year and 31 in March.
        QCOMPARE(s.dateRange(), (AnalyticsDateRange{QStringLiteral("2024-01-02"), QStringLiteral("2024-03-31")}));
        s.setFilters(filters);
        // On retention 30 days is not the default, so the number is kept as the user's choice.
        QCOMPARE(s.filters().period, AnalyticsPeriodChoice::days(30));
        s.open(AnalyticsPage());  // retention -> overview keeps days(30), the overview's default then
        QCOMPARE(s.filters().period, AnalyticsPeriodChoice::days(30));
        filters.period = AnalyticsPeriodChoice::custom(QStringLiteral("2024-01-01"), QStringLiteral("2024-01-05"));
        s.setFilters(filters);
        // A custom period keeps its own two dates, whatever today is.
        QCOMPARE(s.dateRange(), (AnalyticsDateRange{QStringLiteral("2024-01-01"), QStringLiteral("2024-01-05")}));

        // The open() call above moved today to the clock's day, so it is set again before dates
        // are compared.
        s.updateToday(QDateTime(QDate(2024, 3, 31), QTime(12, 0), Qt::UTC));
        filters.period = AnalyticsPeriodChoice::days(7);
        filters.version = QStringLiteral("2.0");
        s.setFilters(filters);
        // Extra values are laid over those from the filters, and an empty one takes its key out.
        // Version 2.0 is set in the filters, but the nullopt removes it, leaving the two dates and
        // the event.
        const auto q = s.reportQuery({{QStringLiteral("event"), QStringLiteral("open")}, {QStringLiteral("version"), std::nullopt}}, true);
        QCOMPARE(q, (QMap<QString, QString>{{"from", "2024-03-25"}, {"to", "2024-03-31"}, {"event", "open"}}));
        s.open(AnalyticsPage::events(QStringLiteral("a")));
        const AnalyticsRequestKey key = s.requestKey();
        // Swapping the event inside the events page changes the page but not the request key taken
        // just before.
        s.replaceEventsPage(AnalyticsPage::events(QStringLiteral("b")));
        QCOMPARE(s.page(), AnalyticsPage::events(QStringLiteral("b")));
        QCOMPARE(s.requestKey(), key);
        s.open(AnalyticsPage::paths(std::nullopt));
        // With another page open the call does nothing, so a late swap cannot pull the user back
        // to the events page.
        s.replaceEventsPage(AnalyticsPage::events(QStringLiteral("c")));
        QCOMPARE(s.page(), AnalyticsPage::paths(std::nullopt));
        s.open(AnalyticsPage::plain(AnalyticsPage::Kind::users));
        // The users page asks without any filter values, although a period and a version were set
        // above.
        QVERIFY(s.requestKey().query.isEmpty());
    }

    void openFollowsThePageDefaultAndHidesFilters()
    {
        Fixture f;
        AnalyticsAppStore &s = *f.store;
        AnalyticsFilterState filters;
        filters.experiment = QStringLiteral("e");
        filters.variant = QStringLiteral("a");
        s.setFilters(filters);
        s.open(AnalyticsPage::plain(AnalyticsPage::Kind::compare));
        // Naming the hidden filters and dropping their values are two steps; the values are
        // checked once applyHiddenFilters() has run.
        s.setHiddenFilters({AnalyticsFilterKey::experiment});
        s.applyHiddenFilters();
        // A variant means nothing without its experiment, so hiding the experiment clears both.
        QVERIFY(!s.filters().experiment && !s.filters().variant);
        // A linked trend and the hidden filters belong to the page they were set on; opening the
        // funnel page drops them both.
        s.linkedTrend = AnalyticsLinkedTrend{QStringLiteral("open"), std::nullopt};
        s.open(AnalyticsPage::plain(AnalyticsPage::Kind::funnel));
        QVERIFY(s.hiddenFilters().isEmpty());
        QVERIFY(!s.linkedTrend);
        QCOMPARE(s.previousPage(), AnalyticsPage::plain(AnalyticsPage::Kind::compare));

        // A retention view with 90 days ends on the page default; a trend view keeps 90 days.
        AnalyticsSavedView v;
        v.id = 3;
        v.kind = AnalyticsViewKind::fromRaw(QStringLiteral("retention"));
        v.periodDays = 90;
        s.openView(AnalyticsViewLink::fromView(v));
        // Retention's default is 90 days, so the view's 90 turns into "default", just as 30 does
        // on the overview. On the trend's page 90 is not the default and stays a number.
        QCOMPARE(s.filters().period, AnalyticsPeriodChoice::tabDefault());
        QVERIFY(s.linkedRetention);
        v.kind = AnalyticsViewKind::fromRaw(QStringLiteral("trend"));
        s.openView(AnalyticsViewLink::fromView(v));
        QCOMPARE(s.filters().period, AnalyticsPeriodChoice::days(90));
    }

    // A change of tab asks for the header after a wait of 600 ms, and a further change starts the
    // wait again. The header's age and any write since then decide whether the request is made at
    // all.
    void quickTabChangesMakeOneHeaderRequest()
    {
        Fixture f;
        AnalyticsAppStore &s = *f.store;
        f.service->automatic.insert(QStringLiteral("header"), kHeader);
        s.open(AnalyticsPage::events(std::nullopt));
        // The second change comes at 300 ms and moves the request from 600 to 900 ms. At 300 + 599
        // = 899 nothing may have been asked, and one more millisecond sends the single request.
        f.clock.advance(300);
        s.open(AnalyticsPage::plain(AnalyticsPage::Kind::retention));
        f.clock.advance(599);
        // Handles whatever is waiting in the event loop, so that a request made too early would
        // show up in the count.
        testsupport::deliverPostedEvents();
        QCOMPARE(f.service->count(QStringLiteral("header")), 0);
        f.clock.advance(1);
        QVERIFY(settleUntil([&] { return s.app().has_value(); }));
        QCOMPARE(f.service->count(QStringLiteral("header")), 1);
        QCOMPARE(s.availability(), AnalyticsAvailability::on());
        // Same tab: nothing scheduled; a young header is not asked again...
        s.open(AnalyticsPage::plain(AnalyticsPage::Kind::funnel));
        f.clock.advance(5000);
        s.open(AnalyticsPage::plain(AnalyticsPage::Kind::compare));
        // Compare to overview is a change of tab, so the wait does start. When it ends the header
        // is 5000 + 700 = 5700 ms old, which still counts as young.
        s.open(AnalyticsPage());
        f.clock.advance(700);
        testsupport::deliverPostedEvents();
        QCOMPARE(f.service->count(QStringLiteral("header")), 1);
        // ...unless a write succeeded in between.
        f.service->automatic.insert(QStringLiteral("views"), QByteArray("{\"deleted\":true}"));
        // The write succeeds, so what the header says may no longer hold. The next change of tab
        // asks again, though the header is still young by its age.
        testsupport::run(s.write<AnalyticsDeletedResponse>("funnel-delete", [&]() {
            return f.service->send<AnalyticsDeletedResponse>(42, QStringLiteral("views"), HTTPMethod::delete_);
        }));
        s.open(AnalyticsPage::plain(AnalyticsPage::Kind::activity));
        f.clock.advance(700);
        QVERIFY(settleUntil([&] { return f.service->count(QStringLiteral("header")) == 2; }));
    }

    // The header's age is read on a monotonic clock: the wall clock set on by a day leaves a
    // young header young, and set back by a day does not keep an old one from being asked again.
    void headerAgeIgnoresTheWallClock()
    {
        Fixture f;
        AnalyticsAppStore &s = *f.store;
        f.service->automatic.insert(QStringLiteral("header"), kHeader);
        testsupport::run(s.refreshHeader());
        QCOMPARE(f.service->count(QStringLiteral("header")), 1);
        // By the wall clock the header now looks a day old, yet on the monotonic clock it is 700
        // ms old when the wait ends.
        f.clock.shiftWallClock(24 * 3600 * 1000);
        s.open(AnalyticsPage::events(std::nullopt));
        f.clock.advance(700);
        testsupport::deliverPostedEvents();
        QCOMPARE(f.service->count(QStringLiteral("header")), 1);
        // Two days back from one day ahead leaves the wall clock a day behind its start. An age
        // taken from it would be negative and the header would look young, while the monotonic
        // clock says more than 15 seconds.
        f.clock.shiftWallClock(-48 * 3600 * 1000);
        f.clock.advance(15000);
        s.open(AnalyticsPage::plain(AnalyticsPage::Kind::retention));
        f.clock.advance(700);
        QVERIFY(settleUntil([&] { return f.service->count(QStringLiteral("header")) == 2; }));
    }

    // The same 404 has three meanings, depending on whether the header is known and whether its
    // endpoint has ever answered. Each block takes a fresh fixture, so that no earlier answer
    // counts.
    void headerFailures()
    {
        {
            // A 404 while no header is known tells the user.
            Fixture f;
            // The index was never loaded, so the store knows nothing of this app.
            AnalyticsAppStore &s = *f.store;
            f.service->automatic.insert(QStringLiteral("header"), APIError::notFound(QStringLiteral("That endpoint does not exist.")));
            testsupport::run(s.refreshHeader());
            QCOMPARE(s.headerError(), std::optional<QString>(QStringLiteral("This app is not in your analytics.")));
            QVERIFY(!s.headerMissing());
        }
        {
            // A 404 before any header answer, with the header known from the index: the server
            // lacks the route; it is not asked again and nothing is shown.
            Fixture f;
            f.service->automatic.insert(QStringLiteral("apps"), QByteArray("{\"apps\":[{\"id\":42,\"name\":\"Indexed\",\"summary\":{\"inbox_id\":42,"
                                                                           "\"from\":\"2024-02-10\",\"to\":\"2024-03-10\",\"count\":1,\"installs\":1,"
                                                                           "\"windows\":{\"trial\":{\"days\":7,\"eligible\":0},\"paid\":{\"days\":30,\"eligible\":0}},"
                                                                           "\"sampled\":false}}]}"));
            testsupport::run(f.index.load());
            // The fixture's own store was built before the index had loaded. This second one
            // starts with the name "Indexed" from the loaded row.
            AnalyticsAppStore s(42, std::nullopt, f.service, f.index, f.toasts, f.clock, f.session, {});
            QCOMPARE(s.app()->name, QStringLiteral("Indexed"));
            f.service->automatic.insert(QStringLiteral("header"), APIError::notFound(QStringLiteral("That endpoint does not exist.")));
            testsupport::run(s.refreshHeader());
            QVERIFY(s.headerMissing());
            QVERIFY(!s.headerError());
            testsupport::run(s.refreshHeader());
            // Two refreshes, one request: once the route is known to be missing, the second
            // refresh does not ask.
            QCOMPARE(f.service->count(QStringLiteral("header")), 1);
        }
        {
            Fixture f;
            AnalyticsAppStore &s = *f.store;
            f.service->automatic.insert(QStringLiteral("header"), QByteArray("{\"app\":{\"id\":42,\"name\":\"T\"},\"enabled\":false,\"holds_data\":true}"));
            testsupport::run(s.refreshHeader());
            // The answer has "enabled" false and "holds_data" true, which reads as off with kept
            // data.
            QCOMPARE(s.availability(), AnalyticsAvailability::off(true));
            f.service->automatic.insert(QStringLiteral("header"), APIError::notFound());
            testsupport::run(s.refreshHeader());
            QVERIFY(!s.headerMissing());  // the endpoint answered once
            QVERIFY(!s.headerError());
            // A 409 says that analytics is off, which the store already knows; the knowledge that
            // data is kept must survive it.
            f.service->automatic.insert(QStringLiteral("header"), APIError::server(409));
            testsupport::run(s.refreshHeader());
            QCOMPARE(s.availability(), AnalyticsAvailability::off(true));
            f.service->automatic.insert(QStringLiteral("header"), APIError::unauthorized());
            testsupport::run(s.refreshHeader());
            // A refused sign-in goes to the session's callback, which the fixture counts.
            QCOMPARE(f.signOuts, 1);
        }
    }

    void optionsJoinOrCancel()
    {
        Fixture f;
        AnalyticsAppStore &s = *f.store;
        // The second call has the same query as the first and joins the request under way. Unlike
        // the index's load(), it sends nothing of its own.
        s.loadOptions();
        s.loadOptions();
        QVERIFY(settleUntil([&] { return f.service->count(QStringLiteral("options")) >= 1; }));
        testsupport::deliverPostedEvents();
        QCOMPARE(f.service->count(QStringLiteral("options")), 1);
        const auto first = f.service->last(QStringLiteral("options"));
        // A default period goes out as its number of days, not as dates; a chosen period, as in
        // the second request below, goes out with "from".
        QCOMPARE(first->query, (AnalyticsQuery{{QStringLiteral("default_days"), QStringLiteral("30")}}));
        AnalyticsFilterState filters;
        filters.period = AnalyticsPeriodChoice::days(7);
        s.setFilters(filters);
        // The filters have changed, so the open request no longer fits and a new one is sent
        // beside it.
        s.loadOptions();
        QVERIFY(settleUntil([&] { return f.service->count(QStringLiteral("options")) >= 2; }));
        testsupport::deliverPostedEvents();
        QCOMPARE(f.service->count(QStringLiteral("options")), 2);
        const auto second = f.service->last(QStringLiteral("options"));
        QVERIFY(second->query.contains(QStringLiteral("from")));
        // The newer request is answered first and the older one after it, the order in which a
        // late answer could overwrite a good one.
        second->answer("{\"segment\":{\"events\":[\"second\"]},\"today\":\"2030-01-02\"}");
        first->answer("{\"segment\":{\"events\":[\"first\"]}}");
        QVERIFY(settleUntil([&] { return !s.isLoadingOptions(); }));
        QVERIFY(settleDelivered(first));  // the older answer too, dropped
        QCOMPARE(s.options()->segment.events, QStringList{QStringLiteral("second")});
        // The answer's own "today" replaces the store's day.
        QCOMPARE(s.today(), QStringLiteral("2030-01-02"));
        s.open(AnalyticsPage::plain(AnalyticsPage::Kind::retention));
        s.setFilters(AnalyticsFilterState{});
        s.loadOptions();
        QVERIFY(settleUntil([&] { return f.service->count(QStringLiteral("options")) >= 3; }));
        // Empty filters mean the default period again, and the page is now retention, so the
        // number sent is 90 and no longer 30.
        QCOMPARE(f.service->last(QStringLiteral("options"))->query.value(QStringLiteral("default_days")), QStringLiteral("90"));
    }

    void offlineClearsOnlyOnHeaderAlertOrReportAnswers()
    {
        Fixture f;
        AnalyticsAppStore &s = *f.store;
        f.service->automatic.insert(QStringLiteral("options"), APIError::offline());
        testsupport::run(s.loadOptions());
        QVERIFY(s.isOffline());
        QVERIFY(s.optionsFailed());
        f.service->automatic.insert(QStringLiteral("views"), QByteArray("{}"));
        // The answer arrives, but one for the saved funnels does not count as proof of being
        // online again.
        testsupport::run(s.loadFunnelViews());
        QVERIFY(s.isOffline());
        // The good answer for the options has to be in place before the header is refreshed,
        // because the header's answer is what sets off the retry.
        f.service->automatic.insert(QStringLiteral("options"), QByteArray("{}"));
        f.service->automatic.insert(QStringLiteral("header"), kHeader);
        testsupport::run(s.refreshHeader());
        QVERIFY(!s.isOffline());
        // Going online retried the failed options.
        QVERIFY(settleUntil([&] { return s.options().has_value(); }));
        QVERIFY(!s.optionsFailed());
    }

    // Two writes under one key both reach the service. The key decides whose result counts: the
    // newest is kept and the older one comes back as stale, even if it succeeded.
    void writesKeepOnlyTheNewestOfAKey()
    {
        Fixture f;
        AnalyticsAppStore &s = *f.store;
        // Each run of the lambda makes a request of its own, so the two writes below are two
        // separate calls.
        auto send = [&]() { return f.service->send<AnalyticsViewEnvelope>(42, QStringLiteral("views/5"), HTTPMethod::patch); };
        std::optional<AnalyticsFetch<AnalyticsViewEnvelope>> firstResult, secondResult;
        // The lambda captures nothing and takes what it needs as arguments. Arguments are copied
        // into the coroutine's frame, while captures would live in the lambda object and not in
        // the frame.
        auto collect = [](AnalyticsAppStore *st, std::function<QCoro::Task<AnalyticsViewEnvelope>()> op,
                          std::optional<AnalyticsFetch<AnalyticsViewEnvelope>> *out) -> QCoro::Task<void> {
            *out = co_await st->write<AnalyticsViewEnvelope>("funnel-save", std::move(op));
        };
        collect(&s, send, &firstResult);
        collect(&s, send, &secondResult);
        QVERIFY(settleUntil([&] { return f.service->pending().size() >= 2; }));
        testsupport::deliverPostedEvents();
        const auto calls = f.service->pending();
        QCOMPARE(calls.size(), 2);
        const QByteArray env = "{\"view\":{\"id\":5,\"kind\":\"funnel\",\"name\":\"F\"}}";
        // The older call is answered first, so it turns stale because a newer write was started,
        // not because its answer was late.
        calls[0]->answer(env);
        calls[1]->answer(env);
        QVERIFY(settleUntil([&] { return firstResult && secondResult; }));
        QCOMPARE(firstResult->kind(), AnalyticsFetch<AnalyticsViewEnvelope>::Kind::stale);
        QCOMPARE(secondResult->kind(), AnalyticsFetch<AnalyticsViewEnvelope>::Kind::value);
        QVERIFY(s.wroteSinceHeader());

        // A superseded failure touches nothing.
        firstResult.reset();
        secondResult.reset();
        collect(&s, send, &firstResult);
        collect(&s, send, &secondResult);
        QVERIFY(settleUntil([&] { return f.service->pending().size() >= 2; }));
        const auto more = f.service->pending();
        QCOMPARE(more.size(), 2);
        // The older write fails as offline after being superseded, so it must not mark the store
        // offline.
        more[0]->fail(APIError::offline());
        more[1]->answer(env);
        QVERIFY(settleUntil([&] { return firstResult && secondResult; }));
        testsupport::deliverPostedEvents();
        QVERIFY(!s.isOffline());

        // A missing route reads by what the header endpoint has shown.
        auto del = [&]() { return f.service->send<AnalyticsDeletedResponse>(42, QStringLiteral("alerts/1"), HTTPMethod::delete_); };
        f.service->automatic.insert(QStringLiteral("alerts/1"), APIError::notFound(QStringLiteral("The route analytics/42/alerts/1 could not be found.")));
        // No header has been answered on this store yet, so the 404 is put down to a server
        // without the route. Once the header has answered below, the same 404 means that the item
        // is gone.
        auto result = testsupport::run(s.write<AnalyticsDeletedResponse>("write:alerts/1", del));
        QCOMPARE(result.failure(), AnalyticsFailure::notFound(QStringLiteral("This needs the latest Quenmoor server. Try again in a little while.")));
        f.service->automatic.insert(QStringLiteral("header"), kHeader);
        testsupport::run(s.refreshHeader());
        result = testsupport::run(s.write<AnalyticsDeletedResponse>("write:alerts/1", del));
        QCOMPARE(result.failure(), AnalyticsFailure::notFound(QStringLiteral("This item no longer exists.")));
        f.service->automatic.insert(QStringLiteral("alerts/1"), APIError::server(409, QStringLiteral("Analytics is off")));
        result = testsupport::run(s.write<AnalyticsDeletedResponse>("write:alerts/1", del));
        // A 409 on a write also turns the app off in the store. The result here is off with kept
        // data, after a header that said data is held; in disabledKeepsThePlaceholder, with no
        // header, it is off without.
        QCOMPARE(result.failure(), AnalyticsFailure::disabled());
        QCOMPARE(s.availability(), AnalyticsAvailability::off(true));
        // Writes count under their own keys and leave an unused key at its start.
        QCOMPARE(s.nextGeneration("never-used"), 1);
    }

    void confirmAlertMissing()
    {
        Fixture f;
        AnalyticsAppStore &s = *f.store;
        const auto invalid = AnalyticsFailure::invalid(QStringLiteral("bad"));
        // A failure other than not found comes back unchanged, and the list of alerts is not asked
        // for.
        QCOMPARE(testsupport::run(s.confirmAlertMissing(invalid, 3)), invalid);
        QCOMPARE(f.service->count(QStringLiteral("alerts")), 0);
        // The list decides what the 404 meant. Alert 3 is still on it, so the route must be
        // missing and the server too old. Alert 4 is not on it, so it is really gone and nothing
        // is left to report.
        f.service->automatic.insert(QStringLiteral("alerts"), QByteArray("{\"alerts\":[{\"id\":3,\"event\":\"x\"}],\"thresholds\":{}}"));
        QCOMPARE(testsupport::run(s.confirmAlertMissing(AnalyticsFailure::notFound(QStringLiteral("gone")), 3)),
                 AnalyticsFailure::notFound(QStringLiteral("This needs the latest Quenmoor server. Try again in a little while.")));
        QCOMPARE(testsupport::run(s.confirmAlertMissing(AnalyticsFailure::notFound(QStringLiteral("gone")), 4)), std::nullopt);
    }

    // Follows one saved answer through an offline failure, a server failure and a live answer.
    // Offline and stale are two separate marks, and they are not set together here.
    void reportShowsSavedCopyThenMarksOfflineOrStale()
    {
        Fixture f;
        AnalyticsAppStore &s = *f.store;
        // The key holds the inbox, the report's path and the query. It must be built from the same
        // query as the load below, or the load would not find the saved copy.
        const QString key = AnalyticsReportBase::cacheKey(42, QStringLiteral("views"), s.reportQuery({}, true));
        saveCachedResponse(decoded(kReport), key);
        waitForCacheWritesForTesting();

        Report offline(QStringLiteral("views"), std::nullopt, true);
        startLoad(*f.service, offline, s);
        // The saved copy is shown while the request is still open, and it is not marked as live.
        QVERIFY(offline.value());
        QVERIFY(!offline.valueIsLive());
        QVERIFY(offline.isLoading());
        f.service->last(QStringLiteral("views"))->fail(APIError::offline());
        QVERIFY(settleUntil([&] { return !offline.isLoading(); }));
        QVERIFY(offline.isOffline());
        QVERIFY(!offline.isStale());
        QCOMPARE(offline.failure(), AnalyticsFailure::offline());
        QVERIFY(!offline.staleText());
        // The report's failure also reaches the store, which the whole app page shares.
        QVERIFY(s.isOffline());

        // A new loader starts without a value and reads the same saved copy. Its request fails
        // with the server reachable, so the numbers are marked stale and the text says why.
        Report gone(QStringLiteral("views"), std::nullopt, true);
        startLoad(*f.service, gone, s);
        analyticsStoresAsked(*f.service, QStringLiteral("views"))->fail(APIError::notFound());
        QVERIFY(settleUntil([&] { return !gone.isLoading(); }));
        QVERIFY(gone.isStale());
        QCOMPARE(gone.staleText(), QStringLiteral("Could not update: This item no longer exists. These are the last numbers saved on this computer."));

        // A live answer clears the store's offline state and is saved.
        startLoad(*f.service, gone, s);
        analyticsStoresAsked(*f.service, QStringLiteral("views"))->answer(kOtherReport);
        QVERIFY(settleUntil([&] { return !gone.isLoading(); }));
        QVERIFY(gone.valueIsLive() && !gone.isStale() && !gone.failure());
        QVERIFY(!s.isOffline());
        waitForCacheWritesForTesting();
        // The live answer has replaced the older saved copy under the same key.
        QCOMPARE(readCachedResponse<AnalyticsViewsResponse>(key), decoded(kOtherReport));

        // Nothing saved and offline: no value, failure offline, neither offline nor stale.
        Report empty(QStringLiteral("activity"), std::nullopt, true);
        startLoad(*f.service, empty, s);
        analyticsStoresAsked(*f.service, QStringLiteral("activity"))->fail(APIError::offline());
        QVERIFY(settleUntil([&] { return !empty.isLoading(); }));
        // Both marks speak about a value on the screen, so without one neither is set and the
        // failure alone carries the message.
        QVERIFY(!empty.value() && !empty.isOffline() && !empty.isStale());
        QCOMPARE(empty.problemText(), QStringLiteral("You\u2019re offline. Showing your saved data."));
    }

    void reportAfterAFilterChangeAndInvalid()
    {
        Fixture f;
        AnalyticsAppStore &s = *f.store;
        Report r(QStringLiteral("activity"), std::nullopt, true);
        startLoad(*f.service, r, s);
        analyticsStoresAsked(*f.service, QStringLiteral("activity"))->answer(kReport);
        QVERIFY(settleUntil([&] { return !r.isLoading(); }));
        AnalyticsFilterState filters;
        // The country becomes part of the query, so the next load has another key than the value
        // on the screen.
        filters.country = QStringLiteral("de");
        s.setFilters(filters);
        startLoad(*f.service, r, s);
        analyticsStoresAsked(*f.service, QStringLiteral("activity"))->fail(APIError::server(500, QStringLiteral("T")));
        QVERIFY(settleUntil([&] { return !r.isLoading(); }));
        // The value of the earlier key stays on the screen after the failure. The text then speaks
        // of the last change and not of saved numbers.
        QCOMPARE(r.value(), decoded(kReport));
        QVERIFY(r.isStale() && !r.isOffline());
        QCOMPARE(r.staleText(), QStringLiteral("Could not update: T These numbers are from before your last change."));
        // The same key failing offline reads no saved copy.
        s.setFilters(AnalyticsFilterState{});
        // With the filters empty again the key is the one the shown value was loaded for, so a
        // failure offline marks it offline and not stale.
        startLoad(*f.service, r, s);
        analyticsStoresAsked(*f.service, QStringLiteral("activity"))->fail(APIError::offline());
        QVERIFY(settleUntil([&] { return !r.isLoading(); }));
        QVERIFY(r.isOffline() && !r.isStale());
        startLoad(*f.service, r, s);
        analyticsStoresAsked(*f.service, QStringLiteral("activity"))->fail(APIError::validation({}, QStringLiteral("bad period")));
        QVERIFY(settleUntil([&] { return !r.isLoading(); }));
        // An invalid query is the one failure in this test that clears the value: the server
        // refused the question itself, so older numbers would not answer it.
        QVERIFY(!r.value() && !r.valueKey());
        QCOMPARE(r.problemText(), QStringLiteral("bad period"));
        f.service->last(QStringLiteral("activity"))->answer(kReport);
        startLoad(*f.service, r, s);
        analyticsStoresAsked(*f.service, QStringLiteral("activity"))->answer(kReport);
        QVERIFY(settleUntil([&] { return r.value().has_value(); }));
    }

    void outOfOrderAnswersAndSharedKinds()
    {
        Fixture f;
        AnalyticsAppStore &s = *f.store;
        Report r(QStringLiteral("activity"), std::nullopt, true);
        startLoad(*f.service, r, s);
        startLoad(*f.service, r, s);
        // Each load reads its saved copy first: wait until both have asked.
        QTRY_COMPARE(f.service->pending().size(), 2);
        const auto calls = f.service->pending();
        // The second load is answered before the first. The first answer then belongs to an older
        // generation, and its value must not replace the newer one.
        calls[1]->answer(kOtherReport);
        QVERIFY(settleUntil([&] { return !r.isLoading(); }));
        calls[0]->answer(kReport);
        // Waits until the late answer has really been handled; without this the comparison below
        // could pass before it arrived.
        QVERIFY(settleDelivered(calls[0]));
        QCOMPARE(r.value(), decoded(kOtherReport));

        // Two loaders of one kind: the older one's answer is dropped and it only stops loading.
        Report overview(QStringLiteral("activity"), std::nullopt, false);
        // Both loaders use the kind "activity" in one store and so share its generation: starting
        // `page` makes the load of `overview` outdated.
        Report page(QStringLiteral("activity"), std::nullopt, false);
        startLoad(*f.service, overview, s);
        startLoad(*f.service, page, s);
        const auto both = f.service->pending();
        // The first call belongs to the loader that was overtaken. It has to stop loading all the
        // same, or its spinner would run on with no answer to come.
        both[0]->answer(kReport);
        QVERIFY(settleUntil([&] { return !overview.isLoading(); }));
        QVERIFY(!overview.value());
        both[1]->answer(kReport);
        QVERIFY(settleUntil([&] { return page.value().has_value(); }));
    }

    void disabledKeepsThePlaceholder()
    {
        Fixture f;
        AnalyticsAppStore &s = *f.store;
        Report r(QStringLiteral("funnel"), std::nullopt, false);
        startLoad(*f.service, r, s);
        analyticsStoresAsked(*f.service, QStringLiteral("funnel"))->fail(APIError::server(409));
        QVERIFY(settleUntil([&] { return !r.isLoading(); }));
        QCOMPARE(r.failure(), AnalyticsFailure::disabled());
        // Being off is shown through the store's availability, so the report has a failure but no
        // text of its own.
        QVERIFY(!r.problemText());
        QCOMPARE(s.availability(), AnalyticsAvailability::off(false));
    }

    void indexStoreLoadsPagesSearchesAndEnables()
    {
        Fixture f;
        AnalyticsIndexStore &index = f.index;
        // Two of three available apps, with the next page at offset 2. App "One" has an inbox, and
        // "Two" has none until it is enabled.
        const QByteArray firstPage =
            "{\"apps\":[{\"id\":5,\"name\":\"Trail\",\"summary\":{\"inbox_id\":5,\"from\":\"2024-02-10\",\"to\":\"2024-03-10\",\"count\":3,"
            "\"installs\":3,\"windows\":{\"trial\":{\"days\":7,\"eligible\":1},\"paid\":{\"days\":30,\"eligible\":1}},\"sampled\":false}}],"
            "\"available\":[{\"tracked_app_id\":1,\"name\":\"One\",\"inbox_id\":11},{\"tracked_app_id\":2,\"name\":\"Two\"}],"
            "\"available_total\":3,\"available_next_offset\":2}";
        // The index does not join loads: both go out, and the newer one counts. The first answer
        // is dropped and the store keeps loading until the second arrives.
        index.load();
        index.load();
        QVERIFY(settleUntil([&] { return f.service->pending().size() >= 2; }));
        testsupport::deliverPostedEvents();
        auto loads = f.service->pending();
        QCOMPARE(loads.size(), 2);
        loads[0]->answer(firstPage);
        QVERIFY(settleDelivered(loads[0]));
        QVERIFY(!index.index());
        QVERIFY(index.isLoading());
        loads[1]->answer(firstPage);
        QVERIFY(settleUntil([&] { return !index.isLoading(); }));
        QCOMPARE(index.index()->apps.size(), 1);
        // The answer has no field for the day; the one kept is the "to" of the app's summary.
        QCOMPARE(index.serverDay()->day, QStringLiteral("2024-03-10"));
        QCOMPARE(index.header(5)->name, QStringLiteral("Trail"));
        // The lookup goes by inbox id, which is 11 for this app, and not by its tracked app id 1.
        QCOMPARE(index.availableApp(11)->name, QStringLiteral("One"));

        index.loadMore();
        // A second loadMore() while the first is open sends nothing, so the count is two loads and
        // one page. Otherwise the same page could be added twice.
        index.loadMore();
        QVERIFY(settleUntil([&] { return f.service->count(QStringLiteral("apps")) >= 3; }));
        testsupport::deliverPostedEvents();
        QCOMPARE(f.service->count(QStringLiteral("apps")), 3);
        f.service->last(QStringLiteral("apps"))->answer("{\"available\":[{\"tracked_app_id\":3,\"name\":\"Three\"}],\"available_total\":3}");
        QVERIFY(settleUntil([&] { return !index.isLoadingMore(); }));
        // The page is added to the list, 2 + 1 = 3. It brings no next offset, so there is none
        // left.
        QCOMPARE(index.index()->available.size(), 3);
        QVERIFY(!index.index()->availableNextOffset);

        index.load();
        QVERIFY(settleUntil([&] { return f.service->count(QStringLiteral("apps")) >= 4; }));
        // A failed refresh after a good load gives a message about old numbers; a server error is
        // not taken for being offline.
        f.service->last(QStringLiteral("apps"))->fail(APIError::server(500));
        QVERIFY(settleUntil([&] { return !index.isLoading(); }));
        QCOMPARE(index.staleMessage(), QStringLiteral("Could not update: Server error (500). These numbers may be out of date."));
        QVERIFY(!index.isOffline());

        index.search(QStringLiteral("a"));
        // The text is trimmed and then cut: two spaces and 150 letters become a query of 100
        // letters.
        index.search(QStringLiteral("  ") + QString(150, QLatin1Char('b')));
        QVERIFY(settleUntil([&] { return f.service->pending().size() >= 2; }));
        testsupport::deliverPostedEvents();
        auto searches = f.service->pending();
        QCOMPARE(searches.size(), 2);
        QCOMPARE(searches[1]->query.value(QStringLiteral("q")), QString(100, QLatin1Char('b')));
        searches[0]->answer("{\"available\":[{\"tracked_app_id\":8,\"name\":\"Old\"}]}");
        QVERIFY(settleDelivered(searches[0]));
        // The answer to the older search has been handled by now, yet the newer one is still open,
        // so no results are shown.
        QVERIFY(index.isSearching());
        QVERIFY(!index.searchResults());
        searches[1]->answer("{\"available\":[{\"tracked_app_id\":9,\"name\":\"Found\",\"inbox_id\":90}]}");
        QVERIFY(settleUntil([&] { return !index.isSearching(); }));
        QCOMPARE(index.searchResults()->first().name, QStringLiteral("Found"));
        // A blank search clears the results.
        testsupport::run(index.search(QStringLiteral("   ")));
        QVERIFY(!index.searchResults());
        QCOMPARE(index.availableApp(90)->name, QStringLiteral("Found"));  // seen in an earlier search

        // A copy, so that the app stays the same through the calls below, whatever happens to the
        // index's list.
        const AnalyticsAvailableApp two = index.index()->available[1];
        f.service->automatic.insert(QStringLiteral("enable"), APIError::server(500, QStringLiteral("No")));
        QCOMPARE(testsupport::run(index.enable(two)), std::nullopt);
        // The error is kept under the tracked app id, which is 2, since this app has no inbox id
        // yet.
        QCOMPARE(index.enableErrors().value(2), QStringLiteral("No"));
        f.service->automatic.insert(QStringLiteral("enable"), QByteArray("{\"inbox\":{\"id\":77}}"));
        // The index must have an answer ready for any request that enabling makes, or run() would
        // wait on an open call.
        f.service->automatic.insert(QStringLiteral("apps"), firstPage);
        QCOMPARE(testsupport::run(index.enable(two)), 77);
        // A success removes the error of the earlier try, and the app is no longer listed as being
        // enabled.
        QVERIFY(!index.enableErrors().contains(2));
        QVERIFY(index.enabling().isEmpty());

        index.reset();
        QVERIFY(!index.index() && !index.serverDay());
        // reset() also forgets the apps seen in earlier searches, which had outlived the blank
        // search above.
        QVERIFY(!index.availableApp(90));
    }

    void indexStoreOfflineAndUnauthorized()
    {
        Fixture f;
        f.service->automatic.insert(QStringLiteral("apps"), APIError::offline());
        testsupport::run(f.index.load());
        QVERIFY(f.index.isOffline());
        // With nothing loaded, being offline sets its own mark and leaves the error message empty.
        QVERIFY(!f.index.index() && !f.index.errorMessage());
        f.service->automatic.insert(QStringLiteral("apps"), APIError::unauthorized());
        testsupport::run(f.index.load());
        QCOMPARE(f.signOuts, 1);
    }

    void storeStartsFromTheIndex()
    {
        Fixture f;
        // The app is not among the enabled ones but among the available ones, with an inbox and
        // kept data. A store for inbox 42 must still find its name there and start as off.
        f.service->automatic.insert(QStringLiteral("apps"),
                                    QByteArray("{\"available\":[{\"tracked_app_id\":1,\"name\":\"Kept\",\"inbox_id\":42,\"kept_data\":true}]}"));
        testsupport::run(f.index.load());
        AnalyticsAppStore s(42, AnalyticsPage::plain(AnalyticsPage::Kind::live), f.service, f.index, f.toasts, f.clock, f.session, {});
        QCOMPARE(s.app()->name, QStringLiteral("Kept"));
        QCOMPARE(s.availability(), AnalyticsAvailability::off(true));
        // No event is known to have been received, which is what the "no events yet" notice
        // depends on.
        QVERIFY(!s.app()->received);
        QVERIFY(!s.showsNoEventsYet());  // the live page
        s.open(AnalyticsPage());
        QVERIFY(s.showsNoEventsYet());
        s.updateLastReceived(QStringLiteral("2024-03-10T10:00:00Z"));
        QVERIFY(s.app()->received);
        // An empty time takes the mark back, so the store follows the last value given and does
        // not remember that events once came.
        s.updateLastReceived(std::nullopt);
        QVERIFY(!s.app()->received);
    }

    void toastsReplaceAndExpire()
    {
        FakeTimerClock timers;
        AnalyticsToasts toasts;
        // With 60 ms per toast, the first is due at 60. The second is shown at 40 and is due at
        // 100, so it must still be there at 80 and at 99, and gone at 100.
        toasts.durationMs = 60;
        // A message of spaces alone shows nothing, and the next one is shown without its outer
        // spaces.
        toasts.show(QStringLiteral("   "));
        QVERIFY(!toasts.current());
        toasts.show(QStringLiteral(" Pinned to the Overview. "));
        QCOMPARE(toasts.current()->message, QStringLiteral("Pinned to the Overview."));
        timers.clock.advance(40);
        toasts.show(QStringLiteral("Saved."));
        timers.clock.advance(40);  // past the first toast's time: the newer one stays its own
        QVERIFY(toasts.current());
        QCOMPARE(toasts.current()->message, QStringLiteral("Saved."));
        timers.clock.advance(19);
        QVERIFY(toasts.current());
        timers.clock.advance(1);
        QVERIFY(!toasts.current());
        toasts.show(QStringLiteral("Saved."));
        // dismiss() takes the toast away at once, without the clock moving.
        toasts.dismiss();
        QVERIFY(!toasts.current());
    }
};

QTEST_MAIN(TestAnalyticsStores)
#include "tst_analytics_stores.moc"
