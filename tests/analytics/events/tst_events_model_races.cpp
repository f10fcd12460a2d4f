// The Events page's model with answers given by the test, in any order: what each request
// asks, answers for an event, prop or request that is no longer wanted, the list the breakdown's
// answer carries, and failures of a cancelled load.
#include "EventsTestSupport.h"

#include <QTemporaryDir>
#include <QTest>
#include "platform/OptionalCopies.h"

// The model's requests go to a fake service that holds them as pending calls until the test
// answers or fails them. Each test starts model calls without waiting for their end, picks the
// pending calls by path and query, and settles them in the order under test. settleUntil waits for
// a visible change. settleDelivered waits until one call's answer has been handled, which is
// needed when the right outcome is that nothing changes. The rule behind most checks is that an
// answer counts only while its request is still the wanted one.
QM_OPTIONAL_COPIES_BEGIN

namespace {
struct RaceFixture : EventsFakeStore {
    // The pending calls to a path, oldest first.
    QList<std::shared_ptr<FakeAnalyticsService::Call>> waiting(const QString &path) const
    {
        // Shared pointers keep a call usable by the test after it has been answered and is no
        // longer pending.
        QList<std::shared_ptr<FakeAnalyticsService::Call>> out;
        for (const auto &c : service->pending())
            if (c->path == path)
                out.append(c);
        return out;
    }
    // Waits until a matching call is pending and returns it, or null if none turns up. The list
    // and the breakdown share the path "events", so the event argument is what separates them;
    // left empty, it matches both.
    std::shared_ptr<FakeAnalyticsService::Call> waitFor(const QString &path, const QString &event = {})
    {
        std::shared_ptr<FakeAnalyticsService::Call> found;
        settleUntil([&] {
            for (const auto &c : waiting(path))
                if (event.isEmpty() || c->query.value(QStringLiteral("event")) == event)
                    found = c;
            return found != nullptr;
        });
        return found;
    }
};

// Keeps the result of a write when it arrives.
QCoro::Task<void> keepWriteResult(QCoro::Task<std::optional<QString>> write, std::optional<std::optional<QString>> *out)
{
    // The write is moved into this coroutine so that it lives until it finishes. The outer
    // optional stays empty until then, and the inner one is the write's own result; *out must
    // outlive the write.
    std::optional<QString> result = co_await std::move(write);
    *out = result;
}

// The events list is empty on purpose: an answer without a stat of the event leaves the model's
// list alone, so these tests see only the drawer. The arguments go into the JSON unescaped and
// must be plain words.
QByteArray breakdownAnswer(const char *event, const char *prop)
{
    return QByteArray(R"({"events": [], "breakdown": {"event": ")") + event + R"(", "prop": ")" + prop + R"(", "props": ["plan", "source"]}})";
}
// The trend's answer carries the event as "name", unlike the breakdown's "event".
QByteArray trendAnswer(const char *event, const char *prop)
{
    return QByteArray(R"({"name": ")") + event + R"(", "prop": ")" + prop + R"(", "values": [{"value": "pro", "events": 3}], "daily": []})";
}
} // namespace

class TestEventsModelRaces : public QObject {
    Q_OBJECT
private slots:
    void eachRequestAsksForWhatItNeeds()
    {
        RaceFixture f;
        // A filter that differs from the default, so that its presence can be checked in each of
        // the requests.
        AnalyticsFilterState filters = f.store->filters();
        filters.platform = QStringLiteral("ios");
        f.store->setFilters(filters);
        f.model->load();
        const auto list = f.waitFor(QStringLiteral("events"));
        const auto adoption = f.waitFor(QStringLiteral("events/adoption"));
        const auto alerts = f.waitFor(QStringLiteral("alerts"));
        QVERIFY(list && adoption && alerts);
        // The list asks for no adoption figures because they have a request of their own, sent at
        // the same time.
        QCOMPARE(list->query.value(QStringLiteral("adoption")), QStringLiteral("0"));
        QCOMPARE(list->query.value(QStringLiteral("platform")), QStringLiteral("ios"));
        // Exactly adoption and platform; a further parameter would be noticed here.
        QCOMPARE(list->query.size(), 2);  // the page's default period goes without days
        QVERIFY(!adoption->query.contains(QStringLiteral("adoption")));
        QCOMPARE(adoption->query.value(QStringLiteral("platform")), QStringLiteral("ios"));
        // Rules belong to the whole app, so the page's filters must not be sent with them.
        QVERIFY(alerts->query.isEmpty());
        // No drawer open: no breakdown asked.
        QCOMPARE(f.service->count(QStringLiteral("events")), 1);

        f.model->select(QStringLiteral("purchase"), std::nullopt);
        const auto breakdown = f.waitFor(QStringLiteral("events"), QStringLiteral("purchase"));
        QVERIFY(breakdown);
        QCOMPARE(breakdown->query.value(QStringLiteral("adoption")), QStringLiteral("0"));
        // The key is absent rather than empty, which is how the server is asked to choose.
        QVERIFY(!breakdown->query.contains(QStringLiteral("prop")));
        // The trend request needs a prop, and here the prop is known only from this answer, so the
        // trend cannot be asked for any earlier.
        breakdown->answer(breakdownAnswer("purchase", "plan"));
        const auto trend = f.waitFor(QStringLiteral("events/prop-trend"));
        QVERIFY(trend);
        QCOMPARE(trend->query.value(QStringLiteral("event")), QStringLiteral("purchase"));
        QCOMPARE(trend->query.value(QStringLiteral("prop")), QStringLiteral("plan"));
        QCOMPARE(trend->query.value(QStringLiteral("platform")), QStringLiteral("ios"));
    }

    void eventsAnswersAreDecodedAwayFromTheWindowWithTheSameFailures()
    {
        RaceFixture f;
        f.model->load();
        // The second event has a name and no counts, which is accepted: only the name is required.
        f.waitFor(QStringLiteral("events"))->answer(R"({"events": [{"name": "a", "events": 3}, {"name": "b"}]})");
        QVERIFY(settleUntil([&] { return f.model->list().value().has_value(); }));
        QCOMPARE(f.model->list().value()->events.size(), 2);
        // An event without its name fails the answer as any decoding error does.
        f.model->load();
        f.waitFor(QStringLiteral("events"))->answer(R"({"events": [{}]})");
        // The first answer's value may still be there, so the wait is for the end of loading and
        // not for a value.
        QVERIFY(settleUntil([&] { return !f.model->list().isLoading(); }));
        QVERIFY(f.model->list().failure().has_value());
        QCOMPARE(f.model->list().failure()->kind(), AnalyticsFailure::Kind::message);
        f.model->select(QStringLiteral("a"), std::nullopt);
        // Here events is a string where an array belongs. The breakdown's answer goes through the
        // same decoding, so the drawer has to report an error too.
        f.waitFor(QStringLiteral("events"), QStringLiteral("a"))->answer(R"({"events": "no"})");
        QVERIFY(settleUntil([&] { return f.model->breakdownError().has_value(); }));
    }

    // Switching events does not withdraw the first request; its answer still arrives and must be
    // recognised as old.
    void answerForAnEarlierEventIsDropped()
    {
        RaceFixture f;
        f.model->select(QStringLiteral("a"), std::nullopt);
        const auto forA = f.waitFor(QStringLiteral("events"), QStringLiteral("a"));
        f.model->select(QStringLiteral("b"), std::nullopt);
        const auto forB = f.waitFor(QStringLiteral("events"), QStringLiteral("b"));
        forA->answer(breakdownAnswer("a", "plan"));
        // Dropping an answer leaves no trace to wait for. Without this line the checks below could
        // pass before the answer was even handled.
        QVERIFY(settleDelivered(forA));
        QCOMPARE(f.model->selected(), QStringLiteral("b"));
        QVERIFY(!f.model->breakdown());
        // The drawer still waits for b, so the old answer must not end its loading state either.
        QVERIFY(f.model->isLoadingDrawer());
        forB->answer(breakdownAnswer("b", "source"));
        QVERIFY(settleUntil([&] { return f.model->selectedBreakdown().has_value(); }));
        QCOMPARE(f.model->selectedBreakdown()->prop, QStringLiteral("source"));
        // Closing the drawer drops the trend still on its way.
        const auto lateTrend = f.waitFor(QStringLiteral("events/prop-trend"));
        // Answered before the close but handled after it: the answer is already on its way when
        // the drawer closes.
        lateTrend->answer(trendAnswer("b", "source"));
        f.model->closeDrawer();
        QVERIFY(settleDelivered(lateTrend));
        QCOMPARE(f.model->trend(), AnalyticsEventsModel::Trend::loading());
        QVERIFY(!f.model->selected() && !f.model->breakdown() && !f.model->isLoadingDrawer());
    }

    void anotherPropKeepsTheSplitUntilItsAnswer()
    {
        RaceFixture f;
        f.model->select(QStringLiteral("purchase"), std::nullopt);
        f.waitFor(QStringLiteral("events"), QStringLiteral("purchase"))->answer(breakdownAnswer("purchase", "plan"));
        f.waitFor(QStringLiteral("events/prop-trend"))->answer(trendAnswer("purchase", "plan"));
        QVERIFY(settleUntil([&] { return f.model->trend().kind() == AnalyticsEventsModel::Trend::Kind::value; }));

        // The same prop again: split and trend stay while the new ones load.
        f.model->loadBreakdown(QStringLiteral("purchase"), QStringLiteral("plan"));
        f.waitFor(QStringLiteral("events"), QStringLiteral("purchase"))->answer(breakdownAnswer("purchase", "plan"));
        // The new trend request is left unanswered, so the value checked next can only be the
        // earlier one.
        QVERIFY(f.waitFor(QStringLiteral("events/prop-trend")));
        QCOMPARE(f.model->trend().kind(), AnalyticsEventsModel::Trend::Kind::value);
        // Another prop: the old split stays until its answer; then the trend loads afresh.
        f.model->loadBreakdown(QStringLiteral("purchase"), QStringLiteral("source"));
        const auto source = f.waitFor(QStringLiteral("events"), QStringLiteral("purchase"));
        QCOMPARE(source->query.value(QStringLiteral("prop")), QStringLiteral("source"));
        // The split still names plan although source was requested: the drawer changes only when
        // there is something new to show.
        QCOMPARE(f.model->selectedBreakdown()->prop, QStringLiteral("plan"));
        source->answer(breakdownAnswer("purchase", "source"));
        // Once the split shows source, the plan trend no longer fits it, so it is removed at once
        // instead of staying until the new trend arrives.
        QVERIFY(settleUntil([&] { return f.model->trend() == AnalyticsEventsModel::Trend::loading(); }));
        // The older trend request (plan) answers late: dropped.
        QList<std::shared_ptr<FakeAnalyticsService::Call>> planTrends;
        // Both props use the same path, so the calls are told apart by their query.
        for (const auto &c : f.waiting(QStringLiteral("events/prop-trend")))
            if (c->query.value(QStringLiteral("prop")) == QLatin1String("plan"))
                planTrends.append(c);
        QVERIFY(!planTrends.isEmpty());
        for (const auto &c : planTrends)
            c->answer(trendAnswer("purchase", "plan"));
        // A second loop, so that all the old answers are on their way before the first wait
        // begins.
        for (const auto &c : planTrends)
            QVERIFY(settleDelivered(c));
        QCOMPARE(f.model->trend(), AnalyticsEventsModel::Trend::loading());
        // The trend for source is still outstanding, and the plan answers must not be mistaken for
        // it.
        QVERIFY(f.model->isLoadingDrawer());
    }

    void syncSelectionFollowsThePage()
    {
        RaceFixture f;
        f.model->syncSelection(QStringLiteral("purchase"), QStringLiteral("plan"));
        const auto first = f.waitFor(QStringLiteral("events"), QStringLiteral("purchase"));
        QCOMPARE(first->query.value(QStringLiteral("prop")), QStringLiteral("plan"));
        // The same event with another prop: nothing new.
        f.model->syncSelection(QStringLiteral("purchase"), QStringLiteral("source"));
        // Lets a request that was wrongly started reach the service; otherwise the count below
        // could be read too early.
        testsupport::deliverPostedEvents();
        QCOMPARE(f.service->count(QStringLiteral("events")), 1);
        // No event on the page means a closed drawer.
        f.model->syncSelection(std::nullopt, std::nullopt);
        QVERIFY(!f.model->selected());
        // The retry asks for the prop last requested, even without a split on screen.
        f.model->select(QStringLiteral("purchase"), QStringLiteral("source"));
        // The first load fails, so there is no split to read the prop from and the model has to
        // remember what it asked for.
        f.waitFor(QStringLiteral("events"), QStringLiteral("purchase"))->fail(APIError::server(500, QStringLiteral("Busy")));
        QVERIFY(settleUntil([&] { return f.model->breakdownError().has_value(); }));
        QCOMPARE(*f.model->breakdownError(), QStringLiteral("Busy"));
        f.model->retryDrawer();
        QCOMPARE(f.waitFor(QStringLiteral("events"), QStringLiteral("purchase"))->query.value(QStringLiteral("prop")), QStringLiteral("source"));
    }

    // The breakdown's answer carries the list as the server counts it when the sheet opens: the
    // list takes it, so the sheet's header, its split and the table count to one instant. The list
    // keeps its own answer when another load of it started, or the answer holds no stat of the event.
    void theSheetAndTheListCountToOneInstant()
    {
        RaceFixture f;
        f.model->load();
        // The starting counts; the breakdown's answer below is one higher in each, so the source
        // of a number can be told from its value.
        f.waitFor(QStringLiteral("events"))->answer(R"({"events": [{"name": "screen_view", "events": 30021, "installs": 4082},
                                                                   {"name": "app_open", "events": 9000, "installs": 4082}]})");
        QVERIFY(settleUntil([&] { return f.model->list().value().has_value() && !f.model->list().isLoading(); }));
        f.model->select(QStringLiteral("screen_view"), std::nullopt);
        f.waitFor(QStringLiteral("events"), QStringLiteral("screen_view"))
            ->answer(R"({"events": [{"name": "screen_view", "events": 30022, "installs": 4083},
                                    {"name": "app_open", "events": 9001, "installs": 4083}],
                         "breakdown": {"event": "screen_view", "prop": "screen", "props": ["screen"]}})");
        QVERIFY(settleUntil([&] { return f.model->selectedBreakdown().has_value(); }));
        QVERIFY(f.model->selectedStat());
        QCOMPARE(f.model->selectedStat()->events, 30022.0);
        QCOMPARE(f.model->selectedStat()->installs, 4083.0);
        QCOMPARE(f.model->list().value()->events.size(), 2);
        // The whole list is taken over, not just the opened event: app_open goes from 9000 to 9001
        // although its drawer was never open.
        QCOMPARE(f.model->list().value()->events.at(1).events, 9001.0);
        // The list keeps the events only; the split belongs to the drawer and would go stale
        // inside the list.
        QVERIFY(!f.model->list().value()->breakdown);

        // A breakdown asked before the list's own reload keeps the list's newer answer.
        f.model->loadBreakdown(QStringLiteral("screen_view"), QStringLiteral("screen"));
        const auto late = f.waitFor(QStringLiteral("events"), QStringLiteral("screen_view"));
        // Reloads the list directly, because the model's own load would also ask for the open
        // drawer's breakdown again.
        f.model->list().load(f.store.get(), {{QStringLiteral("adoption"), QStringLiteral("0")}}, true);
        std::shared_ptr<FakeAnalyticsService::Call> reload;
        // waitFor would not do here: without an event it also matches the pending breakdown. The
        // list's request is the one whose query has no event.
        QVERIFY(settleUntil([&] {
            for (const auto &c : f.waiting(QStringLiteral("events")))
                if (!c->query.contains(QStringLiteral("event")))
                    reload = c;
            return reload != nullptr;
        }));
        // The later request is answered first, with 30025.
        reload->answer(R"({"events": [{"name": "screen_view", "events": 30025, "installs": 4085}]})");
        QVERIFY(settleUntil([&] { return !f.model->list().isLoading(); }));
        late->answer(R"({"events": [{"name": "screen_view", "events": 30023, "installs": 4084}],
                         "breakdown": {"event": "screen_view", "prop": "screen", "props": ["screen"]}})");
        QVERIFY(settleDelivered(late));
        // The older breakdown arrives last with 30023. Accepting it would turn the table back from
        // 30025 to an earlier count.
        QCOMPARE(f.model->selectedStat()->events, 30025.0);
    }

    void failuresOfACancelledLoadAreDropped()
    {
        RaceFixture f;
        auto cancel = std::make_shared<AnalyticsEventsCancel>();
        f.model->load(cancel);
        const auto alerts = f.waitFor(QStringLiteral("alerts"));
        // The request is already out and is not called back; the flag only changes how its outcome
        // is treated.
        cancel->cancelled = true;
        alerts->fail(APIError::offline());
        QVERIFY(settleDelivered(alerts));
        // Neither the rules nor the store may react: a failure that nobody waits for must not show
        // an error or mark the app as offline.
        QCOMPARE(f.model->rulesState(), AnalyticsEventsModel::RulesState::loading);
        QVERIFY(!f.store->isOffline());
        // An answer of a cancelled load still counts while it is the newest.
        f.model->loadRules(cancel);
        f.waitFor(QStringLiteral("alerts"))->answer(R"({"alerts": [], "thresholds": {"drop": [20, 80]}})");
        QVERIFY(settleUntil([&] { return f.model->rulesState() == AnalyticsEventsModel::RulesState::loaded; }));
        // The server's range replaces the built-in one.
        QCOMPARE(f.model->thresholds().range(AnalyticsAlertKind::drop), (AnalyticsPercentRange{20, 80}));
    }

    void laterWriteOfARuleSupersedesTheEarlier()
    {
        RaceFixture f;
        f.model->loadRules();
        f.waitFor(QStringLiteral("alerts"))->answer(
            R"({"alerts": [{"id": 3, "event": "e", "kind": "drop", "threshold_percent": 50, "min_daily": 1, "enabled": true, "state": "ok"}]})");
        QVERIFY(settleUntil([&] { return f.model->rules().size() == 1; }));
        const AnalyticsAlertRule rule = f.model->rules()[0];
        // Two levels are needed to tell a write still running (outer empty) from one that ended
        // without a text (inner empty).
        std::optional<std::optional<QString>> saved, deleted;
        keepWriteResult(f.model->saveAlert(QStringLiteral("e"), AnalyticsAlertKind::drop, 60), &saved);
        const auto patch = f.waitFor(QStringLiteral("alerts/3"));
        // A rule for e and drop already exists, so saving changes it by its id and does not create
        // another.
        QCOMPARE(patch->method, QStringLiteral("PATCH"));
        // Compared byte for byte, so the order of the keys and the absence of spaces count too.
        QCOMPARE(*patch->body, QByteArray(R"({"event":"e","kind":"drop","threshold_percent":60,"enabled":true})"));
        keepWriteResult(f.model->deleteAlert(rule), &deleted);
        // Both writes go to the same path, so the test waits for the second to appear; the last
        // one is then the delete.
        QVERIFY(settleUntil([&] { return f.waiting(QStringLiteral("alerts/3")).size() == 2; }));
        const auto remove = f.waiting(QStringLiteral("alerts/3")).last();
        // The delete was sent later but is answered first, so the save's answer finds the rule
        // already gone.
        remove->answer(R"({"deleted": true})");
        QVERIFY(settleUntil([&] { return deleted.has_value(); }));
        // A success that carries the full rule. Applying it would bring the deleted rule back into
        // the list.
        patch->answer(R"({"alert": {"id": 3, "event": "e", "kind": "drop", "threshold_percent": 60, "min_daily": 1, "enabled": true, "state": "ok"}})");
        QVERIFY(settleUntil([&] { return saved.has_value(); }));
        QCOMPARE(*saved, std::nullopt);  // superseded: no text, no change
        QVERIFY(f.model->rules().isEmpty());
    }
};

QM_OPTIONAL_COPIES_END

QTEST_GUILESS_MAIN(TestEventsModelRaces)
#include "tst_events_model_races.moc"
