// The Events page's model against the in-process stand-in: the four loads, the drawer with the
// server's choice of prop, alert saves, updates and deletes (with the server's refusals, a
// delete it did not carry out, and a rule already gone), and failures while offline.
#include "EventsTestSupport.h"

#include <QJsonDocument>
#include <QTest>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

namespace {
// The model lives in the derived struct because it uses the base's store: the base is built before
// it and destroyed after it.
struct EventsEnv : EventsServerStore {
    std::unique_ptr<AnalyticsEventsModel> model;
    // Messages in the order they appeared. The toasts object only offers the current one, so a
    // test checking two toasts in a row needs this record.
    QStringList toastsShown;

    explicit EventsEnv(const char *app = "Trailhead") : EventsServerStore(app)
    {
        model = std::make_unique<AnalyticsEventsModel>(*store);
        // The signal is used without arguments, so the handler asks for the current toast itself.
        // When there is none, nothing is recorded.
        QObject::connect(&toasts, &AnalyticsToasts::changed, [this] {
            if (toasts.current())
                toastsShown << toasts.current()->message;
        });
    }
    // Counts this inbox's rules in the database rather than in the model, so a test can tell an
    // update from an insert and a real delete from one that only changed the model.
    qint64 rulesOnServer()
    {
        // The guard lasts until the return, so the query and the reading of its row both happen
        // under the lock.
        std::lock_guard guard(api().lock());
        return api().db().one(QStringLiteral("SELECT COUNT(*) AS n FROM analytics_alerts WHERE inbox_id = ?"), {inbox})->value(QStringLiteral("n")).toLongLong();
    }
};

// Returns a pointer into the report's own list, so it is valid only while that report exists
// unchanged.
const AnalyticsEventStat *eventNamed(const AnalyticsEventsReport &r, const QString &name)
{
    for (const AnalyticsEventStat &s : r.events)
        if (s.name == name)
            return &s;
    // A null result means the event is not in the report; callers check it before reading fields.
    return nullptr;
}
} // namespace

class TestEventsModel : public QObject {
    Q_OBJECT
private slots:
    // Nothing is requested here: these are the values the page can rely on before any answer.
    void startsWithTheDefaults()
    {
        EventsEnv env;
        QCOMPARE(env.model->thresholds(), AnalyticsAlertThresholds{});
        // A spike may exceed 100%, so its built-in range runs to 1000.
        QCOMPARE(env.model->thresholds().range(AnalyticsAlertKind::spike), (AnalyticsPercentRange{10, 1000}));
        // Loading is the state even before a request starts, so the page need not show an empty
        // rule list first.
        QCOMPARE(env.model->rulesState(), AnalyticsEventsModel::RulesState::loading);
        QCOMPARE(env.model->trend(), AnalyticsEventsModel::Trend::loading());
        QVERIFY(!env.model->selected() && !env.model->isLoadingDrawer());
    }

    void loadFillsListAdoptionAndRules()
    {
        EventsEnv env;
        testsupport::run(env.model->load());
        const auto &list = env.model->list().value();
        // QVERIFY leaves the test on failure, which protects the dereferences below from an empty
        // optional.
        QVERIFY(list);
        QCOMPARE(list->filters->to, QStringLiteral("2024-03-10"));
        QVERIFY(list->installsWindow);
        const AnalyticsEventStat *open = eventNamed(*list, QStringLiteral("app_open"));
        const AnalyticsEventStat *share = eventNamed(*list, QStringLiteral("share_trail"));
        QVERIFY(open && share);
        QVERIFY(open->standard);
        QVERIFY(!share->standard);
        // One entry for each day of the default period.
        QCOMPARE(open->daily.size(), 30);
        QVERIFY(open->installs && *open->installs > 0);
        // Adoption of the period's new installs, looked up by name.
        const auto adoption = env.model->adoption().value()->adoptionByName();
        QVERIFY(adoption.value(QStringLiteral("app_open")));
        // The rate is a fraction, not a percentage: 1.0 means that all the new installs sent
        // app_open.
        QCOMPARE(*adoption.value(QStringLiteral("app_open"))->rate, 1.0);
        // The demo's rule with the server's thresholds.
        QCOMPARE(env.model->rulesState(), AnalyticsEventsModel::RulesState::loaded);
        QCOMPARE(env.model->rules().size(), 1);
        QCOMPARE(env.model->rules()[0].label(), QStringLiteral("Drop by 40%"));
        // A count cannot fall by more than 100%, so the drop range ends there while the spike
        // range goes on to 1000.
        QCOMPARE(env.model->thresholds().range(AnalyticsAlertKind::drop), (AnalyticsPercentRange{10, 100}));
        // Only purchase has a rule in the demo data; an event without one must give no state at
        // all.
        QVERIFY(env.model->alertState(QStringLiteral("purchase")));
        QVERIFY(!env.model->alertState(QStringLiteral("app_open")));
    }

    void drawerTakesTheServersPropThenTheUsers()
    {
        EventsEnv env;
        testsupport::run(env.model->load());
        // Passing no prop leaves the choice to the server. The model then has to read the prop
        // from the answer before it can ask for the trend.
        testsupport::run(env.model->select(QStringLiteral("share_trail"), std::nullopt));
        auto b = env.model->selectedBreakdown();
        QVERIFY(b);
        QVERIFY(b->prop);  // chosen by the server
        QVERIFY(b->props.contains(QStringLiteral("trail")) && b->props.contains(QStringLiteral("target")));
        QCOMPARE(env.model->trend().kind(), AnalyticsEventsModel::Trend::Kind::value);
        // Split and trend must be about the same prop, or the drawer would show two different
        // breakdowns together.
        QCOMPARE(env.model->trend().report()->prop, *b->prop);
        QVERIFY(!env.model->isLoadingDrawer());

        testsupport::run(env.model->loadBreakdown(QStringLiteral("share_trail"), QStringLiteral("trail")));
        b = env.model->selectedBreakdown();
        QCOMPARE(b->prop, QStringLiteral("trail"));
        // Over 20 values: the top 20, one of them the shares without a trail.
        QCOMPARE(b->report->values.size(), 20);
        // An event sent without the prop is counted under an entry whose value is empty. The loop
        // looks for that entry anywhere, since its rank depends on the data.
        bool unset = false;
        for (const auto &v : b->report->values)
            unset |= !v.value;
        QVERIFY(unset);
        QCOMPARE(env.model->requestedProp(), QStringLiteral("trail"));
        const auto &trend = *env.model->trend().report();
        // The trend gathers the values it does not list under one reserved value, placed last, and
        // the other flag says that this entry is present.
        QCOMPARE(trend.values.last().value, QString::fromLatin1(AnalyticsPropTrendReport::otherValue));
        QVERIFY(trend.other);
        QCOMPARE(trend.daily.size(), 30);

        // An event without props: an empty split and no trend.
        testsupport::run(env.model->select(QStringLiteral("app_background"), std::nullopt));
        // Written out in full so that a leftover prop, prop list or report from share_trail would
        // fail the comparison.
        QCOMPARE(*env.model->selectedBreakdown(), (AnalyticsEventBreakdown{QStringLiteral("app_background"), std::nullopt, {}, std::nullopt}));
        // None is distinct from loading: no request is outstanding, so the drawer must not wait
        // for a trend.
        QCOMPARE(env.model->trend(), AnalyticsEventsModel::Trend::none());
    }

    // With this setting the days arrive as lists, and the model keys each number by its position
    // in trend.values, so "0" is the first value.
    void propTrendDaysAsListsReadByPosition()
    {
        EventsEnv env;
        env.setSetting(QStringLiteral("analytics.prop_trend_lists"), QStringLiteral("1"));
        // The drawer opens without an earlier load, so it does not depend on the list being there.
        testsupport::run(env.model->select(QStringLiteral("permission_result"), QStringLiteral("result")));
        const auto &trend = *env.model->trend().report();
        QVERIFY(!trend.values.isEmpty());
        // Adds up the first value's days. Daily counts of 2, 0 and 3 under "0", for example, must
        // give the 5 events stated for values[0]; a shifted position would break the sum.
        double first = 0;
        for (const auto &day : trend.daily)
            first += day.values.value(QStringLiteral("0"));
        QCOMPARE(first, trend.values[0].events);
    }

    void alertsSaveUpdateAndDelete()
    {
        EventsEnv env;
        testsupport::run(env.model->load());
        // Taken after the load, so later counts are relative to the demo's own rules.
        const qint64 before = env.rulesOnServer();

        // A new rule is appended with a toast.
        QCOMPARE(testsupport::run(env.model->saveAlert(QStringLiteral("app_open"), AnalyticsAlertKind::spike, 200)), std::nullopt);
        QCOMPARE(env.model->rules().size(), 2);
        QCOMPARE(env.model->rules().last().label(), QStringLiteral("Spike by 200%"));
        QCOMPARE(env.toastsShown, QStringList{"Alert saved."});
        // The same event and kind again updates that rule in place.
        const qint64 id = env.model->rules().last().id;
        QCOMPARE(testsupport::run(env.model->saveAlert(QStringLiteral("app_open"), AnalyticsAlertKind::spike, 500)), std::nullopt);
        QCOMPARE(env.model->rules().size(), 2);
        QCOMPARE(env.model->rules().last().id, id);
        QCOMPARE(env.model->rules().last().thresholdPercent, 500);
        // Two saves, one insert: the second one only changed the threshold from 200 to 500.
        QCOMPARE(env.rulesOnServer(), before + 1);
        // A stopped rule goes without its threshold, whatever was typed.
        QCOMPARE(testsupport::run(env.model->saveAlert(QStringLiteral("app_open"), AnalyticsAlertKind::stopped, 70)), std::nullopt);
        QVERIFY(!env.model->rules().last().thresholdPercent);
        QCOMPARE(env.model->rules().last().kind, AnalyticsAlertKind::stopped);

        // Deleting removes it with a toast.
        const AnalyticsAlertRule stopped = env.model->rules().last();
        QCOMPARE(testsupport::run(env.model->deleteAlert(stopped)), std::nullopt);
        QCOMPARE(env.model->rules().size(), 2);
        QCOMPARE(env.toastsShown.last(), QStringLiteral("Alert deleted."));
        // The model went from three rules to two, and the server from before + 2 to before + 1, so
        // both sides lost the same one.
        QCOMPARE(env.rulesOnServer(), before + 1);
    }

    void disabledRuleIsSwitchedOnBySavingIt()
    {
        EventsEnv env;
        {
            // The inner block releases the lock before the load below, which needs the server to
            // answer.
            std::lock_guard guard(env.api().lock());
            env.api().db().exec(QStringLiteral("UPDATE analytics_alerts SET enabled = 0 WHERE inbox_id = ?"), {env.inbox});
        }
        testsupport::run(env.model->load());
        QVERIFY(!env.model->rules()[0].enabled);
        // A disabled rule stays in the list but gives its event no alert state.
        QVERIFY(!env.model->alertState(QStringLiteral("purchase")));
        // Saving sends the rule as enabled, so a save of the same event and kind is also the way
        // to switch it back on.
        QCOMPARE(testsupport::run(env.model->saveAlert(QStringLiteral("purchase"), AnalyticsAlertKind::drop, 25)), std::nullopt);
        QCOMPARE(env.model->rules().size(), 1);
        QVERIFY(env.model->rules()[0].enabled);
        QCOMPARE(env.model->rules()[0].thresholdPercent, 25);
    }

    // The status column selects the kind of refusal: 0 lets the server reject a bad threshold
    // itself, a positive number is forced as the HTTP status, and -1 stops the server.
    void refusedWritesReturnTheirTextAndChangeNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // The limits in the text are those of the drop kind, which the test below saves.
        QTest::newRow("422 outside the range") << 0 << "Enter a whole number from 10% to 100%.";
        // The forced reply says only "Analytics is off", so this row also proves that the model
        // replaces the server's wording with its own.
        QTest::newRow("409 analytics off") << 409 << "Analytics is off for this app.";
        QTest::newRow("offline") << -1 << "You\u2019re offline. Showing your saved data.";
    }
    void refusedWritesReturnTheirTextAndChangeNothing()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        EventsEnv env;
        testsupport::run(env.model->load());
        const auto rules = env.model->rules();
        // 50 lies inside the drop range, so in the other two rows the threshold cannot be the
        // reason for the refusal.
        std::optional<qint64> threshold = 50;
        if (status == 0)
            threshold = 5;  // the server refuses it
        else if (status > 0)
            env.force(QStringLiteral("POST"), env.path(QStringLiteral("alerts")), standin::Reply::error(status, QStringLiteral("Analytics is off")));
        else
            env.server.stop();
        QCOMPARE(testsupport::run(env.model->saveAlert(QStringLiteral("app_open"), AnalyticsAlertKind::drop, threshold)), text);
        // Compares whole rules, so a rule added or altered before the server agreed would show up
        // here.
        QCOMPARE(env.model->rules(), rules);
        QVERIFY(env.toastsShown.isEmpty());
    }

    void deleteTheServerDidNotCarryOutKeepsTheRule()
    {
        EventsEnv env;
        testsupport::run(env.model->load());
        const AnalyticsAlertRule rule = env.model->rules()[0];
        // The request succeeds and only the body says that nothing was deleted. A model looking at
        // the status alone would remove the rule.
        env.force(QStringLiteral("DELETE"), env.path(QStringLiteral("alerts/%1").arg(rule.id)), standin::Reply::json(QJsonObject{{"deleted", false}}));
        QCOMPARE(testsupport::run(env.model->deleteAlert(rule)), QStringLiteral("Could not delete the alert. Try again."));
        QCOMPARE(env.model->rules(), QList<AnalyticsAlertRule>{rule});
        QVERIFY(env.toastsShown.isEmpty());
    }

    // A 404 can mean a server without this endpoint or a rule that no longer exists. The model
    // tells them apart by fetching the rules again.
    void deleteAnsweredNotFoundAsksTheServerAgain()
    {
        EventsEnv env;
        testsupport::run(env.model->load());
        const AnalyticsAlertRule rule = env.model->rules()[0];
        // Still listed by the server: the older-server text, the rule stays.
        env.force(QStringLiteral("DELETE"), env.path(QStringLiteral("alerts/%1").arg(rule.id)),
                  standin::Reply::error(404, QStringLiteral("That endpoint does not exist.")));
        QCOMPARE(testsupport::run(env.model->deleteAlert(rule)), QString::fromUtf8(AnalyticsFailure::latestServerText));
        QCOMPARE(env.model->rules().size(), 1);
        // Gone on the server (deleted elsewhere): it leaves quietly.
        {
            // Removes the row behind the model's back, so its list still holds the rule when the
            // second delete is sent.
            std::lock_guard guard(env.api().lock());
            env.api().db().exec(QStringLiteral("DELETE FROM analytics_alerts WHERE id = ?"), {rule.id});
        }
        // The forced reply was used up by the first delete, so this one reaches the real handler.
        // The rule is gone as wanted, hence neither an error nor a toast.
        QCOMPARE(testsupport::run(env.model->deleteAlert(rule)), std::nullopt);
        QVERIFY(env.model->rules().isEmpty());
        QVERIFY(env.toastsShown.isEmpty());
    }

    void failuresWhileOffline()
    {
        EventsEnv env;
        testsupport::run(env.model->load());
        testsupport::run(env.model->select(QStringLiteral("share_trail"), QStringLiteral("target")));
        QVERIFY(env.model->selectedBreakdown());
        // Stopped only after list, rules and split have arrived, so there is something to keep.
        env.server.stop();
        // A refresh over the shown split keeps it with the stale line; the rules stay loaded.
        testsupport::run(env.model->load());
        QVERIFY(env.model->selectedBreakdown());
        // The failure and the kept split exist side by side: the drawer shows the old numbers and
        // says that they are old.
        QCOMPARE(env.model->drawerFailure(), AnalyticsFailure::offline());
        QCOMPARE(env.model->drawerNotice(), QStringLiteral("Offline - these numbers are from before your last change."));
        QCOMPARE(env.model->rulesState(), AnalyticsEventsModel::RulesState::loaded);
        QCOMPARE(env.model->rules().size(), 1);
        QVERIFY(env.store->isOffline());
        // A first split that fails says why.
        testsupport::run(env.model->select(QStringLiteral("app_open"), std::nullopt));
        QVERIFY(!env.model->selectedBreakdown());
        QCOMPARE(env.model->breakdownError(), QString::fromUtf8(AnalyticsFailure::offlineText));
        QVERIFY(!env.model->drawerNotice());
    }

    void lateTrendOfAClosedDrawerIsDropped()
    {
        EventsEnv env;
        // Delays only the trend, which leaves a gap between the split's arrival and the trend's in
        // which the drawer can be closed.
        env.setSetting(QStringLiteral("analytics.delay_ms.events/prop-trend"), QStringLiteral("400"));
        // Not run to its end: the task continues by itself while the test waits for the split
        // alone.
        env.model->select(QStringLiteral("share_trail"), QStringLiteral("target"));
        QVERIFY(env.waitUntil([&] { return env.model->selectedBreakdown().has_value(); }));
        QCOMPARE(env.model->trend(), AnalyticsEventsModel::Trend::loading());
        QVERIFY(env.model->isLoadingDrawer());
        env.model->closeDrawer();
        QVERIFY(env.waitForQuietNetwork());  // the delayed trend has arrived and been handled
        QVERIFY(!env.model->selected() && !env.model->breakdown() && !env.model->isLoadingDrawer());
        // Closing resets the trend to its starting state, and the late answer must not overwrite
        // that.
        QCOMPARE(env.model->trend(), AnalyticsEventsModel::Trend::loading());
    }

    void firstRulesLoadThatFailsShowsFailed()
    {
        EventsEnv env;
        // The forced reply serves one request, so the second loadRules below gets the real answer.
        env.force(QStringLiteral("GET"), env.path(QStringLiteral("alerts")), standin::Reply::error(500, QStringLiteral("Busy")));
        testsupport::run(env.model->loadRules());
        // Failed is for a load with no earlier rules to fall back on; once rules are loaded, a
        // later failure leaves the state as it was.
        QCOMPARE(env.model->rulesState(), AnalyticsEventsModel::RulesState::failed);
        testsupport::run(env.model->loadRules());
        QCOMPARE(env.model->rulesState(), AnalyticsEventsModel::RulesState::loaded);
    }

    void analyticsOffGivesItsText()
    {
        EventsEnv env("Lantern");  // turned off with its data kept
        testsupport::run(env.model->select(QStringLiteral("app_open"), std::nullopt));
        QCOMPARE(env.model->breakdownError(), QString::fromUtf8(AnalyticsFailure::disabledText));
    }

    void pinnedTrendsAreNamedAfterEventAndProp()
    {
        EventsEnv env;
        QCOMPARE(testsupport::run(env.model->pinTrend(QStringLiteral("share_trail"), QStringLiteral("target"))), std::nullopt);
        QCOMPARE(testsupport::run(env.model->pinTrend(QStringLiteral("purchase"), std::nullopt)), std::nullopt);
        QCOMPARE(env.toastsShown, (QStringList{"Pinned to the Overview.", "Pinned to the Overview."}));
        // Held to the end of the test, which is fine because no further server call follows.
        std::lock_guard guard(env.api().lock());
        // Newest first, so views[1] is the first pin and views[0] the second.
        const auto views = env.api().db().query(QStringLiteral("SELECT name, definition, position FROM analytics_views WHERE inbox_id = ? AND kind = 'trend'"
                                                               " ORDER BY id DESC LIMIT 2"), {env.inbox});
        QCOMPARE(views.size(), 2);
        QCOMPARE(views[1].value(QStringLiteral("name")).toString(), QStringLiteral("share_trail by target"));
        QCOMPARE(QJsonDocument::fromJson(views[1].value(QStringLiteral("definition")).toByteArray()).object(),
                 (QJsonObject{{"event", "share_trail"}, {"prop", "target"}}));
        QCOMPARE(views[0].value(QStringLiteral("name")).toString(), QStringLiteral("purchase"));
        // Without a prop the key is left out of the definition; an explicit null would fail this
        // comparison.
        QCOMPARE(QJsonDocument::fromJson(views[0].value(QStringLiteral("definition")).toByteArray()).object(), (QJsonObject{{"event", "purchase"}}));
        QVERIFY(!views[0].value(QStringLiteral("position")).isNull());
    }

    void oldPeriodsHaveNoInstallsWindow()
    {
        EventsEnv env;
        AnalyticsFilterState f = env.store->filters();
        // This period ends 70 days before the data's last day, 2024-03-10.
        f.period = AnalyticsPeriodChoice::custom(QStringLiteral("2023-12-01"), QStringLiteral("2023-12-31"));
        env.store->setFilters(f);
        testsupport::run(env.model->load());
        QVERIFY(!env.model->list().value()->installsWindow);
        QVERIFY(!env.model->list().value()->events.isEmpty());
        // The events are still counted; only the figures that need the installs window are absent,
        // and absent is not the same as zero.
        QVERIFY(!env.model->list().value()->events[0].installs);
        testsupport::run(env.model->select(QStringLiteral("share_trail"), QStringLiteral("target")));
        // The drawer still has its breakdown, but without a report of values for such a period.
        QVERIFY(!env.model->selectedBreakdown()->report);
    }
};

QM_OPTIONAL_COPIES_END

QTEST_GUILESS_MAIN(TestEventsModel)
#include "tst_events_model.moc"
