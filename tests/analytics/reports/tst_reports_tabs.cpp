// What the paths and retention pages ask for, over a service whose answers the test gives: the
// fallback event names when the options fail, the menu's states, the query items of the chosen
// events, and an answer for an older choice dropped.
#include "analytics/reports/AnalyticsReportTabs.h"

#include "analytics/data/FakeAnalyticsService.h"
#include "support/FakePollClock.h"
#include "support/Settle.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// The names are deliberately left unsorted and include app_open, because the retention test
// expects them back exactly in this order.
const QByteArray kOptions = R"({"filters":{},"segment":{"events":["purchase","app_open","refund"]},"today":"2024-03-10"})";
// The smallest retention answer the tests need: a period and no cohorts.
const QByteArray kReportsTabsRetention = R"({"filters":{"from":"2023-12-12","to":"2024-03-10"},"cohorts":[]})";

// Holds everything a tab model needs, over a service that leaves requests open until the test
// answers them. The order of the members matters: index is built from service and session, and
// store, made last from the others, is destroyed first.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<FakeAnalyticsService> service = std::make_shared<FakeAnalyticsService>();
    AnalyticsSession session{[] {}, nullptr};
    AnalyticsIndexStore index{service, std::nullopt, session};
    AnalyticsToasts toasts;
    FakePollClock clock;
    std::unique_ptr<AnalyticsAppStore> store;

    explicit Fixture(AnalyticsPage page)
    {
        // Set before the store is made, so that the store's cache lands in the temporary folder,
        // which is removed with the fixture.
        setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
        store = std::make_unique<AnalyticsAppStore>(42, page, service, index, toasts, clock, session, AnalyticsAppStore::Options{});
    }
    // Requests still waiting for an answer end (offline) before the service goes, so that no
    // request outlives it.
    ~Fixture()
    {
        // Ending one request may set off another that appears only once posted events have run, so
        // the sweep is repeated, up to four times.
        for (int round = 0; round < 4; ++round) {
            testsupport::deliverPostedEvents();
            for (const auto &call : service->pending())
                call->fail(APIError::offline());
        }
        // Lets the failures of the last round take effect. The cache writes are then waited for
        // while the temporary folder still exists, as members are destroyed only after this body.
        testsupport::deliverPostedEvents();
        waitForCacheWritesForTesting();
    }
    template <class F>
    bool until(F done)
    {
        // Gives false when the condition is not met in time, so calls belong inside QVERIFY.
        return testsupport::processEventsUntil(done, 5000);
    }
};
} // namespace

// Each test holds requests open to look at the state between asking and answering. last() gives
// the newest request of a kind, to inspect or to answer, and count() shows that a request was not
// made or not repeated.
class TestReportsTabs : public QObject {
    Q_OBJECT
private slots:
    void pathsNamesFallBackToTheEventsAnswer()
    {
        Fixture f(AnalyticsPage::paths(QStringLiteral("trial_start")));
        AnalyticsPathsTabModel model(*f.store);
        model.start();
        QVERIFY(f.until([&] { return f.service->last(QStringLiteral("options")) && f.service->last(QStringLiteral("paths")); }));
        QCOMPARE(f.service->last(QStringLiteral("paths"))->query.value(QStringLiteral("event")), QStringLiteral("trial_start"));
        // While the options load, the menu holds the current event only.
        QCOMPARE(model.menu().names, QStringList{QStringLiteral("trial_start")});
        // The events request is only a fallback and must not go out while the options may still
        // answer.
        QCOMPARE(f.service->count(QStringLiteral("events")), 0);
        f.service->last(QStringLiteral("options"))->fail(APIError::server(500, QStringLiteral("Broken.")));
        QVERIFY(f.until([&] { return f.service->last(QStringLiteral("events")) != nullptr; }));
        const auto names = f.service->last(QStringLiteral("events"));
        QCOMPARE(names->query.value(QStringLiteral("adoption")), QStringLiteral("0"));
        QCOMPARE(model.eventList().kind(), AnalyticsRequestKind(QStringLiteral("paths.eventNames")));
        names->answer(R"({"events":[{"name":"purchase","count":3},{"name":"app_open"},{"name":"Zeta"},{"name":"purchase"}]})");
        QVERIFY(f.until([&] { return model.eventList().value().has_value(); }));
        // Four entries and the current event become three names: the second purchase is merged,
        // app_open is left out and trial_start is added although the answer lacks it. The order
        // goes by character code, so the capital Z comes before the small letters.
        QCOMPARE(model.menu().names, (QStringList{QStringLiteral("Zeta"), QStringLiteral("purchase"), QStringLiteral("trial_start")}));
        QVERIFY(!model.menu().message);
    }

    // Goes through the menu's messages in order: loading, still loading on the fallback, failed
    // with an offer to try again, loading once more, and empty.
    void pathsMenuStates()
    {
        Fixture f(AnalyticsPage::paths(std::nullopt));
        AnalyticsPathsTabModel model(*f.store);
        model.start();
        QVERIFY(f.until([&] { return f.service->last(QStringLiteral("options")) != nullptr; }));
        QCOMPARE(model.menu().message, QStringLiteral("Loading events"));
        QCOMPARE(f.service->count(QStringLiteral("paths")), 0);  // no event, no request
        f.service->last(QStringLiteral("options"))->fail(APIError::server(500, QStringLiteral("Broken.")));
        QVERIFY(f.until([&] { return f.service->last(QStringLiteral("events")) != nullptr; }));
        // The options have failed, but the fallback is still open, so the menu must not report a
        // failure yet.
        QCOMPARE(model.menu().message, QStringLiteral("Loading events"));
        f.service->last(QStringLiteral("events"))->fail(APIError::server(500, QStringLiteral("Broken.")));
        // Waits for loading to end and not for a value, since a failed request brings none.
        QVERIFY(f.until([&] { return !model.eventList().isLoading(); }));
        AnalyticsPathsTabModel::Menu menu = model.menu();
        QCOMPARE(menu.message, QStringLiteral("Could not load the events"));
        QVERIFY(menu.offersTryAgain);
        // "Try again": the options first; hidden while they load; then no events at all.
        QCoro::Task<void> retry = model.retryNames();
        // The second options request goes out while the task is still unfinished, which lets the
        // menu be checked in the middle of the retry.
        QVERIFY(f.until([&] { return f.service->count(QStringLiteral("options")) == 2; }));
        QVERIFY(!model.menu().offersTryAgain);
        f.service->last(QStringLiteral("options"))->answer(R"({"filters":{},"segment":{"events":[]}})");
        // Runs the task to its end now that its request is answered; a task can be moved but not
        // copied.
        testsupport::run(std::move(retry));
        QCOMPARE(model.menu().message, QStringLiteral("No events yet"));
        QVERIFY(!model.menu().offersTryAgain);
        // An empty list is still an answer, so the fallback is not asked again; the one request
        // counted is from the first round.
        QCOMPARE(f.service->count(QStringLiteral("events")), 1);
        // Choosing an event opens its page, which loads its report.
        model.chooseEvent(QStringLiteral("purchase"));
        // The page changes at once, before the report is requested.
        QCOMPARE(f.store->page(), AnalyticsPage::paths(QStringLiteral("purchase")));
        QVERIFY(f.until([&] { return f.service->last(QStringLiteral("paths")) != nullptr; }));
    }

    // Keeps two requests open and answers them in the order they were sent, so that the refusal
    // for the older choice arrives while the newer one is still waiting.
    void retentionQueriesCarryTheChoiceAndDropOlderAnswers()
    {
        Fixture f(AnalyticsPage::plain(AnalyticsPage::Kind::retention));
        // Options are answered without the test's help, which leaves only the retention requests
        // to steer.
        f.service->automatic.insert(QStringLiteral("options"), kOptions);
        AnalyticsRetentionTabModel model(*f.store);
        model.start();
        QVERIFY(f.until([&] { return f.service->last(QStringLiteral("retention")) != nullptr; }));
        // Kept so that it can still be answered after last() has moved on to the second request.
        const auto first = f.service->last(QStringLiteral("retention"));
        QVERIFY(!first->query.contains(QStringLiteral("start")) && !first->query.contains(QStringLiteral("return")));
        model.setEvents(QStringLiteral(" signup "), std::nullopt);
        QVERIFY(f.until([&] { return f.service->count(QStringLiteral("retention")) == 2; }));
        const auto second = f.service->last(QStringLiteral("retention"));
        // " signup " loses its outer spaces before it is sent, and an event that is not chosen
        // adds no query item.
        QCOMPARE(second->query.value(QStringLiteral("start")), QStringLiteral("signup"));
        QVERIFY(!second->query.contains(QStringLiteral("return")));
        // The same choice again loads nothing.
        model.setEvents(QStringLiteral("signup"), std::nullopt);
        QCOMPARE(f.service->count(QStringLiteral("retention")), 2);
        // The older choice's rejection arrives late: it neither shows nor drops the newer choice.
        first->fail(APIError::validation({{QStringLiteral("start"), {QStringLiteral("Unknown.")}}}, QStringLiteral("Unknown.")));
        testsupport::deliverPostedEvents();
        // The late refusal names start, the very field the newer choice uses, so only the request
        // it belongs to can show that it no longer counts.
        QCOMPARE(model.events().start, QStringLiteral("signup"));
        second->answer(kReportsTabsRetention);
        QVERIFY(f.until([&] { return model.report().value().has_value() && !model.report().isLoading(); }));
        QVERIFY(!model.report().failure());
        // Unlike the paths menu, this list keeps the order of the options and leaves app_open in.
        QCOMPARE(model.eventNames(), (QStringList{QStringLiteral("purchase"), QStringLiteral("app_open"), QStringLiteral("refund")}));
    }
};

QTEST_MAIN(TestReportsTabs)
#include "tst_reports_tabs.moc"
