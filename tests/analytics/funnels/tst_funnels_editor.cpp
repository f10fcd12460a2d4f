// The custom funnel editor on a fake clock and a fake service: the debounced preview (three
// quick edits, one request), both generation guards, the edit limits and window refit, options,
// a missing view, and saving, pinning and deleting (an answer that deleted nothing fails).
#include "analytics/data/FakeAnalyticsService.h"
#include "analytics/funnels/CustomFunnelEditor.h"
#include "service/ResponseCache.h"
#include "support/FakePollClock.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// The test of the window refit relies on the flags here: 30d is the one window with props false,
// so 14d is the last that accepts a condition on a prop. The props name purchase but not app_open,
// which is why app_open ends up with an empty list once loaded.
const QByteArray kOptions = R"({"windows": [{"key": "1h", "seconds": 3600, "props": true}, {"key": "1d", "seconds": 86400, "props": true},
  {"key": "7d", "seconds": 604800, "props": true}, {"key": "14d", "seconds": 1209600, "props": true}, {"key": "30d", "seconds": 2592000, "props": false}],
  "props": {"purchase": [{"prop": "plan", "values": [{"value": "annual", "events": 40}]}]}})";
// The mode "summary" is the mark that lateAnswersAreDropped looks for to tell this report from a
// later one with another mode.
const QByteArray kReport = R"({"filters": {"from": "2024-02-10", "to": "2024-03-10"}, "mode": "summary", "cohort": {"count": 100},
  "steps": [{"id": "0", "key": "app_open", "count": 100}, {"id": "1", "key": "purchase", "previous": "0", "count": 10}]})";
// The view has both period_days 7 and default_days 30, so a test can see which of them reaches the
// filters. An id other than 7, such as 99, counts as a view that does not exist.
const QByteArray kViews = R"({"views": [{"id": 7, "kind": "funnel", "name": "Checkout", "definition": {"steps": [{"event": "app_open"},
  {"event": "purchase", "prop": "plan", "value": "annual"}], "window": "7d"}, "filters": {"country": "de"}, "period_days": 7, "default_days": 30}]})";

// Members are destroyed in reverse order of declaration, so the store goes first, before the
// clock, toasts, index, session and service it was built with. The folder is declared first and is
// removed last. Keep the store at the end when adding members.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<FakeAnalyticsService> service = std::make_shared<FakeAnalyticsService>();
    AnalyticsSession session{[] {}, nullptr};
    AnalyticsIndexStore index{service, std::nullopt, session};
    AnalyticsToasts toasts;
    FakePollClock clock;
    std::unique_ptr<AnalyticsAppStore> store;

    Fixture()
    {
        // The cache folder must be set before the store is built and the first request is made, so
        // that cached answers land in this fixture's own temporary folder.
        setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
        store = std::make_unique<AnalyticsAppStore>(42, AnalyticsPage::customFunnel(std::nullopt), service, index, toasts, clock, session,
                                                    AnalyticsAppStore::Options{});
        // Today is fixed at 10 March 2024. The expected period_days values in the saving test
        // depend on it, since they turn on whether a range ends today.
        store->updateToday(QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC));
        // Automatic answers are looked up by path. A test changes the outcome of later requests by
        // inserting over one of these, and holds requests open by removing one.
        service->automatic.insert(QStringLiteral("funnel-options"), kOptions);
        service->automatic.insert(QStringLiteral("custom-funnel"), kReport);
        service->automatic.insert(QStringLiteral("views"), kViews);
    }
    // The destructor body runs before the members are destroyed, so pending cache writes finish
    // while the temporary folder still exists.
    ~Fixture() { waitForCacheWritesForTesting(); }
    // Runs a task of the editor to its end.
    template <class T>
    T run(QCoro::Task<T> task)
    {
        // The optional doubles as the flag for completion and spares T a default constructor.
        std::optional<T> out;
        // The callback writes to a local variable through a reference, so the function has to wait
        // for the task here and not return early. The store is the context object that the
        // callback is bound to.
        QCoro::connect(std::move(task), store.get(), [&out](T v) { out = std::move(v); });
        settleUntil([&] { return out.has_value(); });
        return *out;
    }
    void run(QCoro::Task<void> task)
    {
        // A void task hands no value to its callback, so a flag takes the place of the optional
        // used in the other overload.
        bool done = false;
        QCoro::connect(std::move(task), store.get(), [&done] { done = true; });
        settleUntil([&] { return done; });
    }
    // An editor whose draft is runnable (app_open, then purchase) and whose first load is done.
    std::unique_ptr<CustomFunnelEditor> runnableEditor(std::optional<qint64> viewID = std::nullopt)
    {
        // A saved view brings its own steps, and load() then requests the preview itself. A new
        // funnel starts with app_open and an empty second step, so it needs one more edit before
        // it can run.
        auto e = std::make_unique<CustomFunnelEditor>(*store, viewID);
        run(e->load());
        if (!viewID) {
            e->setEvent(QStringLiteral("purchase"), 1);
            // 450 ms is the full debounce after an edit. The clock is fake, so the preview is not
            // requested until the test moves the time.
            clock.advance(450);
            settleUntil([&] { return e->preview().kind() == CustomFunnelEditor::Preview::Kind::ok; });
        }
        return e;
    }
};
} // namespace

// The class has no members: a test that needs a fixture builds its own, so no store, clock or
// recorded call carries over between slots.
class TestFunnelsEditor : public QObject {
    Q_OBJECT
private slots:
    void newEditorLoadsOptionsThenWaitsForAStep()
    {
        Fixture f;
        CustomFunnelEditor e(*f.store, std::nullopt);
        QCOMPARE(e.draft(), FunnelDraft::initial());
        QCOMPARE(e.preview().kind(), CustomFunnelEditor::Preview::Kind::loading);
        QCOMPARE(e.windows(), CustomFunnelEditor::defaultWindows());
        f.run(e.load());
        QCOMPARE(f.service->count(QStringLiteral("funnel-options")), 1);
        // The second step of the initial draft has no event yet, so the query lists app_open
        // alone.
        QCOMPARE(f.service->last(QStringLiteral("funnel-options"))->query, (AnalyticsQuery{{"events[0]", "app_open"}}));
        QCOMPARE(e.preview().kind(), CustomFunnelEditor::Preview::Kind::incomplete);
        // An incomplete draft must not reach the server: loading the options is not enough to
        // start a preview.
        QCOMPARE(f.service->count(QStringLiteral("custom-funnel")), 0);
        QCOMPARE(e.propsForEvent(QStringLiteral("app_open")), QList<AnalyticsEventProp>{});  // loaded, no props
        QVERIFY(!e.propsForEvent(QStringLiteral("trial_start")));                             // not asked yet
        QCOMPARE(e.displayName(), QStringLiteral("New funnel"));
    }

    // The edits fall at 0, 200 and 400 ms, and each restarts the wait, so the preview is due at
    // 850 ms. The check at 849 ms finds no request and the one at 850 ms finds one. Had the first
    // edit's timer kept running, a request would have gone out at 450 ms.
    void threeQuickEditsMakeOnePreview()
    {
        Fixture f;
        AnalyticsFilterState filters;
        filters.country = QStringLiteral("de");
        f.store->setFilters(filters);
        CustomFunnelEditor e(*f.store, std::nullopt);
        f.run(e.load());
        e.setEvent(QStringLiteral("paywall_view"), 1);
        f.clock.advance(200);
        e.addStep();  // incomplete at once
        QCOMPARE(e.preview().kind(), CustomFunnelEditor::Preview::Kind::incomplete);
        f.clock.advance(200);
        e.setEvent(QStringLiteral("purchase"), 2);
        f.clock.advance(449);
        // Posted events are delivered before counting, otherwise a request queued too early could
        // go unnoticed and the zero would prove nothing.
        testsupport::deliverPostedEvents();
        QCOMPARE(f.service->count(QStringLiteral("custom-funnel")), 0);
        f.clock.advance(1);
        QVERIFY(settleUntil([&] { return e.preview().kind() == CustomFunnelEditor::Preview::Kind::ok; }));
        QCOMPARE(f.service->count(QStringLiteral("custom-funnel")), 1);
        const AnalyticsQuery q = f.service->last(QStringLiteral("custom-funnel"))->query;
        QCOMPARE(q.value(QStringLiteral("steps[2][event]")), QStringLiteral("purchase"));
        QCOMPARE(q.value(QStringLiteral("window")), QStringLiteral("7d"));
        QCOMPARE(q.value(QStringLiteral("country")), QStringLiteral("de"));  // the page's filters come along
        // New events asked their options once.
        QCOMPARE(f.service->count(QStringLiteral("funnel-options")), 2);
        QVERIFY(e.propsForEvent(QStringLiteral("purchase")).has_value());
    }

    void editLimitsAndTheWindowRefit()
    {
        Fixture f;
        auto e = f.runnableEditor();
        // The draft starts with two steps and holds at most eight, so six of the ten calls add a
        // step and the last four are ignored.
        for (int i = 0; i < 10; ++i)
            e->addStep();
        QCOMPARE(e->draft().steps.size(), 8);
        // Six removals at index 2 bring eight steps down to two. The other four name an index that
        // no longer exists and must change nothing.
        for (int i = 0; i < 10; ++i)
            e->removeStep(2);
        QCOMPARE(e->draft().steps.size(), 2);
        // The edits above left a preview waiting. It has to run out first, or the checks below on
        // the generation and on the pending preview would pick up its effects.
        f.clock.advance(450);
        settleUntil([&] { return !e->hasPendingPreview() && !e->isRefreshing(); });
        const qint64 before = e->generation();
        // Three edits without effect: the first step cannot move up, the last of two cannot move
        // down, and the event set is the one already there. None may raise the generation or
        // schedule a preview, which would cost a needless request.
        e->moveStepUp(0);
        e->moveStepDown(1);
        e->setEvent(e->draft().steps[0].event, 0);
        QCOMPARE(e->generation(), before);
        QVERIFY(!e->hasPendingPreview());
        // A prop under a window that allows none moves to the last window that does.
        e->setWindow({QStringLiteral("30d"), 2592000, false});
        // No step has a prop yet, so 30d is accepted as chosen.
        QCOMPARE(e->draft().window, QStringLiteral("30d"));
        e->setProp(QStringLiteral("plan"), 1);
        QCOMPARE(e->draft().window, QStringLiteral("14d"));
        QCOMPARE(e->preview().kind(), CustomFunnelEditor::Preview::Kind::incomplete);  // a prop without a value
        // The refit works in both directions: with the prop already set, choosing 30d falls back
        // to 14d again.
        e->setWindow({QStringLiteral("30d"), 2592000, false});
        QCOMPARE(e->draft().window, QStringLiteral("14d"));
        e->setValue(QStringLiteral("annual"), 1);
        e->setEvent(QStringLiteral("purchase"), 1);  // the same event keeps the condition
        QCOMPARE(e->draft().steps[1].value, QStringLiteral("annual"));
        // A different event drops both prop and value, because the condition belonged to purchase.
        e->setEvent(QStringLiteral("trial_start"), 1);
        QVERIFY(!e->draft().steps[1].prop && !e->draft().steps[1].value);
    }

    // Requests are left unanswered here so that the test decides the order in which edits and
    // answers arrive.
    void lateAnswersAreDropped()
    {
        Fixture f;
        auto e = f.runnableEditor();
        QVERIFY(e->preview().report());
        // A refresh whose answer arrives after a newer edit leaves the preview alone.
        f.service->automatic.remove(QStringLiteral("custom-funnel"));
        e->setEvent(QStringLiteral("trial_start"), 1);
        f.clock.advance(450);
        QVERIFY(settleUntil([&] { return !f.service->pending().isEmpty(); }));
        // The handle is kept before the next edit, so this exact request can be answered after it
        // has become outdated.
        auto first = f.service->pending().first();
        QVERIFY(e->isRefreshing());  // the report stays on screen meanwhile
        // This edit makes the request in flight outdated, although its own preview has not been
        // sent yet.
        e->setEvent(QStringLiteral("paywall_view"), 1);
        first->answer(R"({"filters": {"from": "a", "to": "b"}, "mode": "late"})");
        QVERIFY(settleDelivered(first));
        // The late answer was delivered in full and had mode "late". Seeing "summary" still proves
        // it was dropped and not merely slow.
        QCOMPARE(e->preview().report()->mode, QStringLiteral("summary"));
        // Offline while a report is shown keeps it; with another preview it says so.
        f.clock.advance(450);
        QVERIFY(settleUntil([&] { return f.service->pending().size() == 1; }));
        f.service->pending().first()->fail(APIError::offline());
        QVERIFY(settleUntil([&] { return !e->isRefreshing(); }));
        QCOMPARE(e->preview().report()->mode, QStringLiteral("summary"));
        QVERIFY(f.store->isOffline());
        // Clearing the event replaces the report with the incomplete state. With no report left to
        // keep, the next request shows loading and its failure becomes visible, unlike the offline
        // failure above.
        e->setEvent(QString(), 1);
        QCOMPARE(e->preview().kind(), CustomFunnelEditor::Preview::Kind::incomplete);
        e->setEvent(QStringLiteral("purchase"), 1);
        f.clock.advance(450);
        QVERIFY(settleUntil([&] { return f.service->pending().size() == 1; }));
        QCOMPARE(e->preview().kind(), CustomFunnelEditor::Preview::Kind::loading);
        f.service->pending().first()->fail(APIError::offline());
        QVERIFY(settleUntil([&] { return e->preview().kind() == CustomFunnelEditor::Preview::Kind::failed; }));
        QCOMPARE(e->preview().message(), QString::fromUtf8(AnalyticsFailure::offlineText));
        // A draft the server cannot run shows its message as a note.
        f.service->automatic.insert(QStringLiteral("custom-funnel"), APIError::validation({}, QStringLiteral("A funnel needs two steps.")));
        // retry() sends at once, with no debounce to wait for. A validation error becomes the
        // invalid state with the server's own words, distinct from failed.
        f.run(e->retry());
        QCOMPARE(e->preview(), CustomFunnelEditor::Preview::invalid(QStringLiteral("A funnel needs two steps.")));
    }

    void missingViewAndSavedView()
    {
        Fixture f;
        // The store has not loaded its views yet, so the editor cannot tell whether 99 exists and
        // waits. It becomes missing once the list arrives without that id.
        CustomFunnelEditor gone(*f.store, 99);
        QVERIFY(gone.isAwaitingView());
        f.run(gone.load());
        QVERIFY(gone.isMissing());
        QCOMPARE(gone.preview(), CustomFunnelEditor::Preview::failed(QStringLiteral("This funnel no longer exists.")));
        // Missing is final for this editor: a second load asks for neither the views nor the
        // options, so the count of views stays at 1.
        f.run(gone.load());
        QCOMPARE(f.service->count(QStringLiteral("funnel-options")), 0);
        QCOMPARE(f.service->count(QStringLiteral("views")), 1);
        QVERIFY(!gone.canSave());

        CustomFunnelEditor saved(*f.store, 7);  // the store holds the view now
        QVERIFY(!saved.isAwaitingView());
        QCOMPARE(saved.name(), QStringLiteral("Checkout"));
        QCOMPARE(saved.draft().steps[1].prop, QStringLiteral("plan"));
        f.run(saved.load());
        // Loading a saved view writes its filters into the store shared with the page. The period
        // becomes 7 days, from period_days, and not the 30 of default_days.
        QCOMPARE(f.store->filters().country, QStringLiteral("de"));
        QCOMPARE(f.store->filters().period, AnalyticsPeriodChoice::days(7));
        QCOMPARE(f.service->last(QStringLiteral("custom-funnel"))->query.value(QStringLiteral("steps[1][value]")), QStringLiteral("annual"));

        // The saved views failed to load: the next load tries again.
        Fixture g;
        // A second fixture is needed because the first store already holds the views and would not
        // have to fetch them.
        g.service->automatic.insert(QStringLiteral("views"), APIError::server(500, QStringLiteral("Try later.")));
        CustomFunnelEditor retrying(*g.store, 7);
        g.run(retrying.load());
        QCOMPARE(retrying.preview(), CustomFunnelEditor::Preview::failed(QStringLiteral("Try later.")));
        // A failed fetch must not count as started, or the retry below would be skipped as already
        // done. A missing view differs: there the list did arrive.
        QVERIFY(!retrying.started());
        g.service->automatic.insert(QStringLiteral("views"), kViews);
        g.run(retrying.retry());
        QCOMPARE(retrying.preview().kind(), CustomFunnelEditor::Preview::Kind::ok);
    }

    void savingNewAndExisting()
    {
        Fixture f;
        const QByteArray envelope = R"({"view": {"id": 8, "kind": "funnel", "name": "Open to buy", "definition": {}, "filters": {}}})";
        f.service->automatic.insert(QStringLiteral("views"), envelope);  // POST views, then the reload of the list
        auto e = f.runnableEditor();
        // The draft can run but has no name, and saving needs both.
        QVERIFY(!e->canSave());
        e->setName(QStringLiteral(" \n "));
        QVERIFY(!e->canSave());
        QCOMPARE(e->displayName(), QStringLiteral("New funnel"));
        e->setName(QStringLiteral("  Open to buy "));
        QVERIFY(e->canSave());
        const auto view = f.run(e->save());
        QCOMPARE(view->id, 8);
        // save() posts and then reloads the list, so the POST is the last call but one. Asking for
        // the last call to views would give the reload.
        const auto post = f.service->calls[f.service->calls.size() - 2];
        QCOMPARE(post->method, QStringLiteral("POST"));
        // The whole body is compared byte for byte, which fixes the trimmed name, the order of
        // keys, the absence of empty prop and value, and the explicit null for the period.
        QCOMPARE(*post->body, QByteArray(R"({"kind":"funnel","name":"Open to buy","definition":{"steps":[{"event":"app_open"},{"event":"purchase"}],)"
                                         R"("window":"7d"},"filters":{},"period_days":null})"));
        QCOMPARE(f.toasts.current()->message, QStringLiteral("View saved."));
        QVERIFY(!e->isSaving());

        // An existing view: PATCH without a kind; seven days ending today are sent as 7.
        f.service->automatic.insert(QStringLiteral("views/8"), envelope);
        AnalyticsFilterState filters = f.store->filters();
        filters.period = AnalyticsPeriodChoice::days(7);
        f.store->setFilters(filters);
        f.run(e->save());
        const auto patch = f.service->last(QStringLiteral("views/8"));
        QCOMPARE(patch->method, QStringLiteral("PATCH"));
        // The body opening with the name shows that kind, which leads the POST, is not sent ahead
        // of it here.
        QVERIFY(patch->body->startsWith(R"({"name":"Open to buy")"));
        QVERIFY(patch->body->endsWith(R"("period_days":7})"));
        // A custom range that ends before today is sent without a period.
        filters.period = AnalyticsPeriodChoice::custom(QStringLiteral("2024-01-01"), QStringLiteral("2024-01-31"));
        f.store->setFilters(filters);
        f.run(e->save());
        // A range from 1 to 31 January cannot be stored as a number of days back from 10 March, so
        // null is sent in its place.
        QVERIFY(f.service->last(QStringLiteral("views/8"))->body->endsWith(R"("period_days":null})"));

        // A refused save shows the name's error first.
        f.service->automatic.insert(QStringLiteral("views/8"),
                                    APIError::validation({{"definition", {"Add a step."}}, {"name", {"Name taken."}}}, QStringLiteral("Invalid.")));
        // The definition error comes first in the answer, so taking the first entry would show
        // "Add a step." in place of the name's error.
        QVERIFY(!f.run(e->save()));
        QCOMPARE(e->writeError(), QStringLiteral("Name taken."));
        // A refused save leaves the editor attached to the view it had.
        QCOMPARE(e->view()->id, 8);
    }

    void pinningAndDeleting()
    {
        Fixture f;
        CustomFunnelEditor none(*f.store, std::nullopt);
        // Without a saved view there is nothing to delete: the result is false and no request is
        // made.
        QVERIFY(!f.run(none.deleteView()));
        QVERIFY(f.service->calls.empty());

        auto e = f.runnableEditor(7);
        // The position in the answer marks the view as pinned. The second toggle reads that state
        // and sends DELETE, and the answer without a position marks it unpinned again.
        f.service->automatic.insert(QStringLiteral("views/7/pin"),
                                    QByteArray(R"({"view": {"id": 7, "kind": "funnel", "name": "Checkout", "position": 0}})"));
        f.run(e->togglePin());
        QCOMPARE(f.service->last(QStringLiteral("views/7/pin"))->method, QStringLiteral("POST"));
        QCOMPARE(f.toasts.current()->message, QStringLiteral("Pinned to the Overview."));
        f.service->automatic.insert(QStringLiteral("views/7/pin"), QByteArray(R"({"view": {"id": 7, "kind": "funnel", "name": "Checkout"}})"));
        f.run(e->togglePin());
        QCOMPARE(f.service->last(QStringLiteral("views/7/pin"))->method, QStringLiteral("DELETE"));
        QCOMPARE(f.toasts.current()->message, QStringLiteral("Unpinned from the Overview."));
        QVERIFY(!e->isPinning());

        // An answer that deleted nothing is a failure: no toast, the page stays.
        f.toasts.dismiss();
        // The unpin toast was dismissed just before, so the check for no toast cannot trip over
        // the earlier message.
        f.service->automatic.insert(QStringLiteral("views/7"), QByteArray(R"({"deleted": false})"));
        QVERIFY(!f.run(e->deleteView()));
        QCOMPARE(e->writeError(), QStringLiteral("Could not delete the funnel. Try again."));
        QVERIFY(!f.toasts.current());
        QVERIFY(!e->isDeleting());
        f.service->automatic.insert(QStringLiteral("views/7"), QByteArray(R"({"deleted": true})"));
        // A successful delete also clears the error left by the failed attempt.
        QVERIFY(f.run(e->deleteView()));
        QVERIFY(!e->writeError());
        QCOMPARE(f.toasts.current()->message, QStringLiteral("View deleted."));
    }

    void writeErrorTexts()
    {
        // A field the editor knows, here kind, is preferred to an unknown one, whatever order they
        // were given in.
        QCOMPARE(CustomFunnelEditor::writeErrorText(AnalyticsFailure::invalid(QStringLiteral("Bad."), {{"zeta", "Z."}, {"kind", "K."}})), QStringLiteral("K."));
        // With unknown fields alone, a field's message still goes before the general "Bad.", which
        // is the last resort when no field has an error.
        QCOMPARE(CustomFunnelEditor::writeErrorText(AnalyticsFailure::invalid(QStringLiteral("Bad."), {{"zeta", "Z."}})), QStringLiteral("Z."));
        QCOMPARE(CustomFunnelEditor::writeErrorText(AnalyticsFailure::invalid(QStringLiteral("Bad."))), QStringLiteral("Bad."));
        // This failure is built without a message, so the text comes from the editor. A not found
        // failure shows the message it carries.
        QCOMPARE(CustomFunnelEditor::writeErrorText(AnalyticsFailure::disabled()), QStringLiteral("Analytics is off for this app."));
        QCOMPARE(CustomFunnelEditor::writeErrorText(AnalyticsFailure::notFound(QStringLiteral("Gone."))), QStringLiteral("Gone."));
    }
};

// The macro supplies main() with the application object and event loop that the tasks run on. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(TestFunnelsEditor)
#include "tst_funnels_editor.moc"
