// The paths, retention and revenue pages' loading against the in-process stand-in: what each
// page asks for and when, the answers of the stand-in's reports (trees, weeks, paywalls and the
// revenue sources' health), rejected retention events, 409 and offline.
#include "analytics/reports/AnalyticsReportTabs.h"
#include "routes/AnalyticsReports.h"
#include "routes/AnalyticsStore.h"
#include "support/Settle.h"

#include "ReportsServerEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include "platform/OptionalCopies.h"

// Drives the report page models against an in-process server and checks the parsed reports, the
// number of loads and the failures. A test gets a store for one inbox and page from its Env,
// builds the tab model on that store, calls start() and waits until the report has settled before
// reading it. Filters are changed on the store and events on the model, and either change leads to
// a new request. Forced replies stand in for refusals, and one test calls the server's report
// function directly to compare what it echoes. The store is declared before its model, so the
// model goes first.
QM_OPTIONAL_COPIES_BEGIN

namespace {
using Env = ReportsServerEnv;

// Searches depth first, a node before its children, and gives the first match or null. The pointer
// leads into the given list, so it is good only while that report is kept unchanged.
const AnalyticsPathNode *findNode(const QList<AnalyticsPathNode> &nodes, AnalyticsPathNode::Kind kind)
{
    // Taken by reference because the address of n is returned; a copy would be gone by then.
    for (const AnalyticsPathNode &n : nodes) {
        if (n.kind == kind)
            return &n;
        if (const AnalyticsPathNode *deeper = findNode(n.children, kind))
            return deeper;
    }
    return nullptr;
}
} // namespace

class TestReportsServer : public QObject {
    Q_OBJECT
private slots:
    // Walks one model through its states in order: no event, an event with a tree, an unchanged
    // key, an event without a tree, a period that is too old, a period that is cut, and at last a
    // second store for a sampled app. Each wait relies on the state the step before it left
    // behind.
    void pathsPageLoadsTheTreeOfItsEvent()
    {
        Env env;
        const qint64 inbox = env.inboxNamed(QStringLiteral("Trailhead"));
        auto store = env.store(inbox, AnalyticsPage::paths(std::nullopt));
        AnalyticsPathsTabModel model(*store);
        model.start();
        // No event: no paths request, but the options (and with them the names) load.
        QVERIFY(env.waitUntil([&] { return store->options().has_value(); }));
        QCOMPARE(model.report().loads(), 0);
        // The menu leaves app_open out, yet the page can still be opened for it, as chooseEvent
        // does further down.
        const AnalyticsPathsTabModel::Menu menu = model.menu();
        QVERIFY(menu.names.contains(QStringLiteral("onboarding_start")));
        QVERIFY(!menu.names.contains(QStringLiteral("app_open")));
        QVERIFY(!menu.message);

        model.chooseEvent(QStringLiteral("onboarding_complete"));
        // Both halves are needed: a report that is not loading may simply not have started, and a
        // value alone may be there while a newer load runs.
        QVERIFY(env.waitUntil([&] { return model.report().value() && !model.report().isLoading(); }));
        const AnalyticsPathsReport &r = *model.report().value();
        QCOMPARE(r.event, QStringLiteral("onboarding_complete"));
        QVERIFY(r.period && !r.clamped && !r.sampled);
        QVERIFY(r.installs.installs > 0);
        QVERIFY(!r.tree.isEmpty());
        // Several levels, with screens ("__other__" too), lumped and leaving installs.
        QVERIFY(findNode(r.tree, AnalyticsPathNode::Kind::screen));
        QVERIFY(findNode(r.tree, AnalyticsPathNode::Kind::left));
        // Asks for three levels along the first branch. The checks run left to right, so
        // children[0] is read only once that list is known to have an entry.
        QVERIFY(!r.tree[0].children.isEmpty() && !r.tree[0].children[0].children.isEmpty());
        const qint64 loads = model.report().loads();
        // The same key does not load again; the options are not asked for again this visit.
        emit store->changed();
        QCOMPARE(model.report().loads(), loads);

        // A session edge and a period older than 30 days have empty trees; the older one has no period.
        model.chooseEvent(QStringLiteral("app_open"));
        // The report for onboarding_complete can still be held here, so the event name is what
        // tells the new answer from the old one. The value is read without a check because the
        // earlier load left one.
        QVERIFY(env.waitUntil([&] { return model.report().value()->event == QLatin1String("app_open") && !model.report().isLoading(); }));
        QVERIFY(model.report().value()->tree.isEmpty() && model.report().value()->period);
        AnalyticsFilterState old;
        // This range ends on 2024-01-15, before the 30 days up to 2024-03-10 begin, so no part of
        // it can be shown.
        old.period = AnalyticsPeriodChoice::custom(QStringLiteral("2023-12-01"), QStringLiteral("2024-01-15"));
        store->setFilters(old);
        QVERIFY(env.waitUntil([&] { return model.report().valueIsLive() && !model.report().isLoading() && !model.report().value()->period; }));
        QVERIFY(model.report().value()->tree.isEmpty());
        // This range begins too early but reaches today, so it is cut to its recent part instead
        // of being refused.
        old.period = AnalyticsPeriodChoice::custom(QStringLiteral("2024-01-15"), QStringLiteral("2024-03-10"));
        store->setFilters(old);
        model.chooseEvent(QStringLiteral("paywall_view"));
        // The filters changed while app_open was still chosen, so waiting for paywall_view keeps
        // an answer for the older event from passing.
        QVERIFY(env.waitUntil([&] { return model.report().value()->event == QLatin1String("paywall_view") && !model.report().isLoading(); }));
        QVERIFY(model.report().value()->clamped);
        // The 30 days count both ends: 20 days from 10 to 29 February 2024, a leap year, and 10
        // days in March.
        QCOMPARE(model.report().value()->period->from, QStringLiteral("2024-02-10"));

        // The sampled app's figures are estimates.
        auto tidepool = env.store(env.inboxNamed(QStringLiteral("Tidepool")), AnalyticsPage::paths(QStringLiteral("onboarding_start")));
        AnalyticsPathsTabModel sampled(*tidepool);
        sampled.start();
        QVERIFY(env.waitUntil([&] { return sampled.report().value() && !sampled.report().isLoading(); }));
        QVERIFY(sampled.report().value()->sampled);
        // The estimate has to come out above the number of installs it rests on; the cast compares
        // the two as doubles.
        QVERIFY(sampled.report().value()->installs.count > double(sampled.report().value()->installs.installs));
    }

    // Covers who gives way when events are refused. A refused event that the answer names is
    // dropped and the page loads again; a refusal with nothing to drop, or about another field,
    // stays visible as a failure. Only a retry after the latter clears the choice.
    void retentionDropsARejectedEventAndReloads()
    {
        Env env;
        const qint64 inbox = env.inboxNamed(QStringLiteral("Trailhead"));
        // The linked events are put on the store before the model is made, because the model takes
        // them up in its constructor.
        auto store = env.store(inbox, AnalyticsPage::plain(AnalyticsPage::Kind::retention));
        // A linked start name that fails the name rule is dropped when the page is made.
        store->linkedRetention = RetentionEvents();
        store->linkedRetention->start = QStringLiteral("Signup");
        store->linkedRetention->returnEvent = QStringLiteral("app_open");
        AnalyticsRetentionTabModel model(*store);
        // Checked before start(), so the name is dropped without asking the server. The return
        // event passes the rule and stays.
        QCOMPARE(model.events(), RetentionEvents(std::nullopt, QStringLiteral("app_open")));
        model.start();
        QVERIFY(env.waitUntil([&] { return model.report().value() && !model.report().isLoading(); }));
        const RetentionReport first = *model.report().value();
        QCOMPARE(first.returnEvent, QStringLiteral("app_open"));
        QVERIFY(!first.start);
        QVERIFY(!first.cohorts.isEmpty());
        // dayOfWeek() gives 1 for Monday. The period's first day, Tuesday 2023-12-12, falls in the
        // week of Monday 2023-12-11, and its last day in the week of 2024-03-04.
        for (const RetentionCohort &c : first.cohorts)
            QCOMPARE(QDate::fromString(c.start, Qt::ISODate).dayOfWeek(), 1);
        // The period starts on a Tuesday and ends today, a Sunday: its first week is cut, and the
        // week that ends today is not over yet; the weeks between are whole.
        QVERIFY(first.cohorts.first().partial && first.cohorts.last().partial);
        QVERIFY(!first.cohorts.at(first.cohorts.size() - 2).partial);
        // An install from Monday 2024-03-04 reaches its day 30 on 2024-04-03, well after today, so
        // the value must be absent rather than zero.
        QVERIFY(!first.cohorts.last().d30);  // too early for the newest week
        QVERIFY(first.averages.value(RetentionDay::d1).rate);

        // The server rejects the start event: it is dropped, the return event stays, and it loads again.
        model.setEvents(QStringLiteral("never_sent"), QStringLiteral("app_open"));
        // The earlier report may still be held as the value, so the cleared start event is the
        // sign that the refusal has been handled.
        QVERIFY(env.waitUntil([&] { return !model.events().start && model.report().value() && !model.report().isLoading(); }));
        QCOMPARE(model.events().returnEvent, QStringLiteral("app_open"));
        // A refusal that the model settles by dropping the event must not remain as a failure.
        QVERIFY(!model.report().failure());

        // A server that keeps rejecting while nothing is chosen cannot cause a reload loop.
        model.setEvents(std::nullopt, std::nullopt);
        QVERIFY(env.waitUntil([&] { return !model.report().isLoading(); }));
        // The comparison below expects the same number again, so neither retry() nor the refusal
        // may add to this count.
        const qint64 runs = model.runs();
        // The refusal names start while no start event is chosen. There is nothing to drop, so it
        // has to surface as a failure.
        env.force(QStringLiteral("GET"), QStringLiteral("analytics/%1/retention").arg(inbox),
                  standin::Reply::validation(QJsonObject{{"start", QJsonArray{QStringLiteral("Unknown.")}}}), 1);
        model.retry();
        QVERIFY(env.waitUntil([&] { return model.report().failure().has_value() && !model.report().isLoading(); }));
        testsupport::deliverPostedEvents();  // a run started now would count at once
        QCOMPARE(model.runs(), runs);
        QCOMPARE(model.report().failure()->kind(), AnalyticsFailure::Kind::invalid);
        // A rejection that names neither field keeps the choice; the retry then clears both.
        env.force(QStringLiteral("GET"), QStringLiteral("analytics/%1/retention").arg(inbox),
                  standin::Reply::validation(QJsonObject{{"country", QJsonArray{QStringLiteral("Unknown.")}}}), 1);
        model.setEvents(QStringLiteral("onboarding_start"), QStringLiteral("purchase"));
        // The new choice is asked for after a short pause: wait for its own refusal.
        QVERIFY(env.waitUntil([&] {
            // Until the new answer comes, failure() may still hold the refusal about start, which
            // does not contain country.
            return model.report().failure() && model.report().failure()->fields().contains(QStringLiteral("country")) &&
                   !model.report().isLoading();
        }));
        QCOMPARE(model.events(), RetentionEvents(QStringLiteral("onboarding_start"), QStringLiteral("purchase")));
        // The choice is compared before and after this call, since a drop could also arrive
        // through a posted event.
        testsupport::deliverPostedEvents();
        QCOMPARE(model.events(), RetentionEvents(QStringLiteral("onboarding_start"), QStringLiteral("purchase")));
        model.retry();
        // Read straight after retry(), so the choice is cleared at the call and not by the answer
        // to it.
        QCOMPARE(model.events(), RetentionEvents());
        // The retry's own answer: a report without a failure.
        QVERIFY(env.waitUntil([&] { return model.report().value() && !model.report().isLoading() && !model.report().failure(); }));
        QVERIFY(!model.report().value()->start);
    }

    // Checks the echo from both sides: the server's report function called directly with one item
    // at a time, then the model with nothing chosen, whose report must name neither event.
    void retentionRequestsCarryOnlyChosenEvents()
    {
        Env env;
        const qint64 inbox = env.inboxNamed(QStringLiteral("Trailhead"));
        const standin::Row row = env.inboxRow(inbox);
        QJsonObject errors;
        // The lambda runs at once, so the lock is held only for this call and is free again before
        // the model sends its requests.
        const QJsonObject body = [&] {
            std::lock_guard guard(env.api().lock());
            return standin::analyticsRetentionReportJson(env.api(), row, {{QStringLiteral("start"), QStringLiteral("onboarding_start")}}, &errors);
        }();
        QVERIFY(errors.isEmpty());
        QCOMPARE(body.value(QStringLiteral("start")).toString(), QStringLiteral("onboarding_start"));
        // An item that was not asked for is left out of the answer altogether.
        QVERIFY(!body.contains(QStringLiteral("return")));
        {
            std::lock_guard guard(env.api().lock());
            standin::analyticsRetentionReportJson(env.api(), row, {{QStringLiteral("return"), QStringLiteral("nope")}}, &errors);
        }
        // errors was empty after the first call, so the single key comes from the unknown return
        // event.
        QCOMPARE(errors.keys(), QStringList{QStringLiteral("return")});

        auto store = env.store(inbox, AnalyticsPage::plain(AnalyticsPage::Kind::retention));
        AnalyticsRetentionTabModel model(*store);
        model.start();
        QVERIFY(env.waitUntil([&] { return model.report().value() && !model.report().isLoading(); }));
        // The period defaults to 90 days on this page; neither item is sent.
        QCOMPARE(model.report().value()->filters.from, QStringLiteral("2023-12-12"));
        QVERIFY(!model.report().value()->start && !model.report().value()->returnEvent);
        // The event names do not come with the report, so they get a wait of their own.
        QVERIFY(env.waitUntil([&] { return model.eventNames().has_value(); }));
        QVERIFY(model.eventNames()->contains(QStringLiteral("purchase")));
    }

    // Each row names a server setting and the sizes expected of the four source lists. Qt Test
    // calls this first and then runs the test below once per row.
    void revenueShowsTheSourcesOfEachVariant_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("integrations");
        QTest::addColumn<int>("failing");
        QTest::addColumn<int>("unmatched");
        QTest::addColumn<int>("disconnected");
        // Disconnected sources are counted apart from integrations: this row has 3 integrations
        // plus 1 disconnected source, and the last row has 0 integrations and still 1
        // disconnected.
        QTest::newRow("mixed") << "mixed" << 3 << 1 << 1 << 1;
        QTest::newRow("none") << "none" << 0 << 0 << 0 << 0;
        QTest::newRow("single") << "single" << 1 << 0 << 0 << 0;
        QTest::newRow("disconnected") << "disconnected" << 0 << 0 << 0 << 1;
    }
    void revenueShowsTheSourcesOfEachVariant()
    {
        // QFETCH finds a column by the variable's name and needs the type given to addColumn, so a
        // renamed column has to change in both functions.
        QFETCH(QString, variant);
        QFETCH(int, integrations);
        QFETCH(int, failing);
        QFETCH(int, unmatched);
        QFETCH(int, disconnected);
        Env env;
        // Set before the page loads, so that its first answer already follows the variant.
        env.setSetting(QStringLiteral("analytics.paywall_variant"), variant);
        auto store = env.store(env.inboxNamed(QStringLiteral("Trailhead")), AnalyticsPage::plain(AnalyticsPage::Kind::revenue));
        AnalyticsRevenueTabModel model(*store);
        model.start();
        QVERIFY(env.waitUntil([&] { return model.report().value() && !model.report().isLoading(); }));
        const PaywallReport &r = *model.report().value();
        QCOMPARE(r.integrations.size(), integrations);
        QCOMPARE(r.failingIntegrations().size(), failing);
        QCOMPARE(r.unmatchedIntegrations().size(), unmatched);
        QCOMPARE(r.disconnectedSources().size(), disconnected);
        // These hold in each row, "none" included: the paywall figures do not hang on a connected
        // source.
        QVERIFY(r.paywalls.size() >= 2);
        QVERIFY(r.totals.installs > 0 && r.totals.paid > 0);
        QVERIFY(r.views.complete && r.views.window);
    }

    // Follows one model through a period change, a country without installs and a refusal, then
    // leaves the page. Filter changes reload by themselves; the refusal needs retry(), because the
    // key stays the same.
    void revenueReloadsOnAKeyChangeAndFailsAsTheServerSays()
    {
        Env env;
        const qint64 inbox = env.inboxNamed(QStringLiteral("Trailhead"));
        auto store = env.store(inbox, AnalyticsPage::plain(AnalyticsPage::Kind::revenue));
        AnalyticsRevenueTabModel model(*store);
        model.start();
        QVERIFY(env.waitUntil([&] { return model.report().value() && !model.report().isLoading(); }));
        QCOMPARE(model.report().loads(), 1);
        // An older period: views only partly known; a period without installs has none.
        AnalyticsFilterState f;
        f.period = AnalyticsPeriodChoice::custom(QStringLiteral("2024-01-20"), QStringLiteral("2024-03-10"));
        store->setFilters(f);
        // The from date tells this answer from the first report, which covered the default period.
        QVERIFY(env.waitUntil([&] { return model.report().valueIsLive() && model.report().value()->filters.from == QLatin1String("2024-01-20"); }));
        QVERIFY(!model.report().value()->views.complete);
        // The period begins on 2024-01-20, but views are known only for the 30 days up to
        // 2024-03-10, so their window starts later than the period does.
        QCOMPARE(model.report().value()->views.window->from, QStringLiteral("2024-02-10"));
        f.country = QStringLiteral("aq");  // a country no install comes from
        store->setFilters(f);
        // Only the new answer carries a country, so its presence ends the wait.
        QVERIFY(env.waitUntil([&] { return model.report().valueIsLive() && model.report().value()->filters.country; }));
        QCOMPARE(model.report().value()->totals.installs, 0);
        // 409 while analytics is off.
        env.force(QStringLiteral("GET"), QStringLiteral("analytics/%1/paywall").arg(inbox), standin::Reply::error(409, QStringLiteral("Analytics is off.")));
        model.retry();
        QVERIFY(env.waitUntil([&] { return model.report().failure().has_value() && !model.report().isLoading(); }));
        QCOMPARE(model.report().failure()->kind(), AnalyticsFailure::Kind::disabled);
        // Connecting a source leaves for the Setup page.
        model.connectSource();
        // The page changes within the call, so there is nothing to wait for.
        QCOMPARE(store->page().kind(), AnalyticsPage::Kind::setup);
    }

    // Stores views straight in the server's database and asks for their cards, to show that a
    // card's report parses into the same types the pages use.
    void overviewCardsCarryTheSameReports()
    {
        Env env;
        const qint64 inbox = env.inboxNamed(QStringLiteral("Trailhead"));
        // Adds one view with the given kind and definition and returns its card as an object with
        // a status and, when it worked, a report.
        const auto card = [&](const QString &kind, const QJsonObject &definition) {
            qint64 id = 0;
            {
                // lastInsertId() is read under the same lock as the insert, before another insert
                // can change it. The scope then ends the lock, so it is not held while the request
                // waits for its answer.
                std::lock_guard guard(env.api().lock());
                env.api().db().exec(QStringLiteral("INSERT INTO analytics_views(inbox_id, kind, name, definition, filters, default_days) VALUES(?, ?, ?, ?, '{}', 30)"),
                                    {inbox, kind, QStringLiteral("A card"), QString::fromUtf8(QJsonDocument(definition).toJson(QJsonDocument::Compact))});
                id = env.api().db().lastInsertId();
            }
            const QByteArray bytes = testsupport::run(env.client.request(QStringLiteral("analytics/%1/views/%2/card").arg(inbox).arg(id)));
            return QJsonDocument::fromJson(bytes).object();
        };
        const QJsonObject paths = card(QStringLiteral("paths"), QJsonObject{{"event", "onboarding_complete"}});
        QCOMPARE(paths.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
        const AnalyticsPathsReport pathsReport = json::fromJson<AnalyticsPathsReport>(paths.value(QStringLiteral("report")), json::Keys::analytics);
        QCOMPARE(pathsReport.event, QStringLiteral("onboarding_complete"));
        QVERIFY(!pathsReport.tree.isEmpty());
        const QJsonObject retention = card(QStringLiteral("retention"), QJsonObject{{"return", "app_open"}});
        QCOMPARE(retention.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
        QCOMPARE(json::fromJson<RetentionReport>(retention.value(QStringLiteral("report")), json::Keys::analytics).returnEvent, QStringLiteral("app_open"));
        // An unknown event or a paths view without one: "failed".
        QCOMPARE(card(QStringLiteral("retention"), QJsonObject{{"start", "never_sent"}}).value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
        // An empty definition is stored without complaint; the missing event shows only when the
        // card is worked out.
        QCOMPARE(card(QStringLiteral("paths"), QJsonObject{}).value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
    }

    // Loads the page once online to fill the cache, then opens it again through a client that
    // cannot connect. The inner scope ends the first store and model, so the second pair can get
    // its report only from the saved copy.
    void offlineShowsTheSavedCopy()
    {
        Env env;
        const qint64 inbox = env.inboxNamed(QStringLiteral("Trailhead"));
        {
            auto store = env.store(inbox, AnalyticsPage::plain(AnalyticsPage::Kind::revenue));
            AnalyticsRevenueTabModel model(*store);
            model.start();
            QVERIFY(env.waitUntil([&] { return model.report().value() && !model.report().isLoading(); }));
            // The write to the cache may still be under way when the report has settled; without
            // this wait the second half could find no copy.
            waitForCacheWritesForTesting();
        }
        // No server is expected at this address, so requests fail as offline. Declared before the
        // service, store and model that use it, the client is destroyed after them.
        APIClient offlineClient(QStringLiteral("http://127.0.0.1:9"), &env.keychain);
        auto offlineService = std::make_shared<LiveAnalyticsService>(offlineClient);
        auto store = env.store(inbox, AnalyticsPage::plain(AnalyticsPage::Kind::revenue), offlineService);
        AnalyticsRevenueTabModel model(*store);
        model.start();
        QVERIFY(env.waitUntil([&] { return model.report().failure().has_value() && !model.report().isLoading(); }));
        QCOMPARE(model.report().failure()->kind(), AnalyticsFailure::Kind::offline);
        // The failure and the value are held side by side: being offline does not remove the saved
        // report.
        QVERIFY(model.report().value().has_value());
        QVERIFY(model.report().isOffline());
    }
};

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestReportsServer)
#include "tst_reports_server.moc"
