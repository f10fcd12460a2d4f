// The funnel pages as drawn: the Funnel page against the stand-in (headline, installs panel, flow
// with hover, completion chart, all numbers), the flow's own rules, the Compare page and the
// custom funnel page. Every state shown runs the layout check and is saved as a screenshot.
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/data/AnalyticsService.h"
#include "analytics/frame/AnalyticsChartWidgets.h"
#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/funnels/ComparePage.h"
#include "analytics/funnels/CustomFunnelPage.h"
#include "analytics/funnels/FunnelFlow.h"
#include "analytics/funnels/FunnelPage.h"
#include "routes/AnalyticsStore.h"

#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "support/Settle.h"
#include "support/SignedInEnv.h"

#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ThemedLabel.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

namespace {
struct FunnelsViewsEnv : SignedInEnv {
    std::shared_ptr<AnalyticsService> service = std::make_shared<LiveAnalyticsService>(client);
    AnalyticsSession session{[] {}, nullptr};
    AnalyticsIndexStore index{service, std::nullopt, session};
    AnalyticsToasts toasts;
    std::unique_ptr<AnalyticsAppStore> store;

    explicit FunnelsViewsEnv(const QString &app = QStringLiteral("Trailhead"), AnalyticsPage page = AnalyticsPage::plain(AnalyticsPage::Kind::funnel))
    {
        setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
        // The app's clock and the server agree on the day.
        clock.shiftWallClock(clock.now().msecsTo(QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC)));
        {
            std::lock_guard guard(api().lock());
            standin::seedAnalyticsDemo(api(), userId);
        }
        std::optional<qint64> inbox;
        {
            std::lock_guard guard(api().lock());
            inbox = api().db().one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = ?"),
                                   {app})->value(QStringLiteral("id")).toLongLong();
        }
        store = std::make_unique<AnalyticsAppStore>(*inbox, page, service, index, toasts, clock, session, AnalyticsAppStore::Options{});
        store->updateToday(QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC));
    }
};

// Shows a page in a scrolling window of the app's size, as the frame does.
struct Window {
    QScrollArea area;
    explicit Window(QWidget *page, int width = 1180, int height = 760)
    {
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setWidget(page);
        area.resize(width, height);
        area.show();
        exposed = QTest::qWaitForWindowExposed(&area);
        testsupport::deliverPostedEvents();
    }
    bool exposed = false;
};

AnalyticsFunnelStep flowStep(const QString &id, AnalyticsStageKind kind, double fromStart, std::optional<double> dropOff, bool present = true, bool optional = false)
{
    AnalyticsFunnelStep s;
    s.id = id;
    s.key = id;
    s.label = id;
    s.kind = kind;
    s.fromStart = fromStart;
    s.count = 1000 * fromStart;
    s.installs = qint64(s.count);
    s.dropOff = dropOff;
    s.present = present;
    s.optional = optional;
    if (optional)
        s.fromPrevious = 0.42;
    return s;
}
} // namespace

class TestFunnelsViews : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerAppFonts(); }

    void funnelPageAgainstTheStandIn()
    {
        FunnelsViewsEnv env;
        env.setSetting(QStringLiteral("analytics.funnel.optional"), QStringLiteral("1"));
        env.setSetting(QStringLiteral("analytics.funnel.store_downloads"), QStringLiteral("below"));
        auto *tab = new AnalyticsFunnelTab(*env.store);
        Window window(tab);
        QVERIFY(window.exposed);
        QVERIFY(env.waitUntil([&] { return tab->view() != nullptr; }));
        testsupport::deliverPostedEvents();
        AnalyticsFunnelView *view = tab->view();
        QVERIFY(!view->showsEmptyNote());
        QVERIFY(view->installsPanel()->storeLine().isNote);
        QVERIFY(view->installsPanel()->storeLine().text.endsWith(QStringLiteral("App Store downloads")));
        QVERIFY(view->headline()->completedValue().endsWith(QLatin1Char('%')));
        QVERIFY(!view->chart()->showsEmpty());
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-funnel-page")));

        // Hovering the third column shows its card beside it.
        FunnelFlow *flow = view->flow();
        const int gridWidth = flow->grid()->width() - 24;
        flow->hoverAt(gridWidth * 2.5 / flow->visibleSteps().size());
        QCOMPARE(flow->active(), 2);
        QVERIFY(flow->stageCard()->isVisible());
        QCOMPARE(flow->stageCard()->title(), FunnelFlowModel::stageName(flow->visibleSteps()[2]));
        window.area.ensureWidgetVisible(flow);
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-funnel-hover")));
        flow->hoverAt(std::nullopt);
        QVERIFY(!flow->stageCard()->isVisible());

        // The chart's read-out and every number.
        view->chart()->hoverAt(view->chart()->plotRect().width() / 2.0);
        QVERIFY(view->chart()->selected().has_value());
        QVERIFY(view->chart()->readoutValue().endsWith(QLatin1Char('%')) || view->chart()->readoutValue() == QStringLiteral("No data"));
        window.area.ensureWidgetVisible(view->chart(), 0, 0);
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-funnel-chart")));
        view->allNumbers()->toggle();
        testsupport::deliverPostedEvents();
        window.area.ensureWidgetVisible(view->allNumbers());
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-funnel-numbers")));
    }

    void funnelWithoutInstallsShowsTheNote()
    {
        FunnelsViewsEnv env(QStringLiteral("Quiet Hours"));
        AnalyticsFilterState filters;
        filters.country = QStringLiteral("de");
        env.store->setFilters(filters);
        auto *tab = new AnalyticsFunnelTab(*env.store);
        Window window(tab);
        QVERIFY(window.exposed);
        QVERIFY(env.waitUntil([&] { return tab->view() != nullptr; }));
        QVERIFY(tab->view()->showsEmptyNote());
        QVERIFY(AnalyticsFunnelView::emptyText(*tab->report().value()).endsWith(QStringLiteral(" with these filters.")));
        QM_VERIFY_LAYOUT(&window.area);
    }

    void comparePageVersionsAndCountries()
    {
        FunnelsViewsEnv env(QStringLiteral("Trailhead"), AnalyticsPage::plain(AnalyticsPage::Kind::compare));
        AnalyticsFilterState filters;
        filters.period = AnalyticsPeriodChoice::days(90);
        filters.version = QStringLiteral("2.9.0");
        env.store->setFilters(filters);
        testsupport::run(env.store->loadOptions());
        auto *tab = new AnalyticsCompareTab(*env.store);
        Window window(tab);
        QVERIFY(window.exposed);
        // Comparing versions hides the version filter, which then leaves the query.
        QCOMPARE(env.store->hiddenFilters(), QSet<AnalyticsFilterKey>{AnalyticsFilterKey::version});
        QVERIFY(env.waitUntil([&] { return tab->view() != nullptr && !tab->report().isLoading(); }));
        AnalyticsComparisonView *view = tab->view();
        QCOMPARE(view->verdictCards().size(), 3);
        QVERIFY(tab->shownSelection().a && tab->shownSelection().b);  // the server's choice shows in the bar
        QCOMPARE(tab->bar()->segmentPill(CompareSelectionBar::Side::b)->title(), *tab->shownSelection().b);
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-compare-versions")));

        // Two countries; the value on one side cannot be chosen for the other.
        tab->bar()->chooseDimension(AnalyticsCompareDimension::country);
        QCOMPARE(env.store->hiddenFilters(), QSet<AnalyticsFilterKey>{AnalyticsFilterKey::country});
        QVERIFY(env.waitUntil([&] { return !tab->report().isLoading() && tab->report().value()->dimension == AnalyticsCompareDimension::country; }));
        tab->bar()->choose(CompareSelectionBar::Side::a, QStringLiteral("de"));
        tab->bar()->choose(CompareSelectionBar::Side::b, QStringLiteral("jp"));
        QVERIFY(env.waitUntil([&] { return !tab->report().isLoading() && tab->report().value()->b == QStringLiteral("jp"); }));
        QCOMPARE(tab->requested().a, QStringLiteral("de"));
        testsupport::run(env.store->ensureOptions());
        QVERIFY(env.waitUntil([&] { return env.store->options().has_value() && !tab->bar()->segmentChoices(CompareSelectionBar::Side::b).isEmpty(); }));
        bool sawDisabled = false;
        for (const auto &c : tab->bar()->segmentChoices(CompareSelectionBar::Side::b)) {
            sawDisabled |= c.value == QLatin1String("de") && !c.enabled;
        }
        QVERIFY(sawDisabled);
        QCOMPARE(tab->view()->flow()->accessibleName(), QStringLiteral("Every stage, Germany against Japan"));
        testsupport::deliverPostedEvents();
        CompareFlow *cflow = tab->view()->flow();
        cflow->hoverAt(1.5 * (cflow->grid()->width() - 24) / cflow->rows().size());
        QCOMPARE(tab->view()->flow()->active(), 1);
        tab->view()->allNumbers()->toggle();
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-compare-countries")));
        window.area.ensureWidgetVisible(tab->view()->allNumbers(), 0, 0);
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-compare-numbers")));

        // Another answer keeps the numbers open.
        tab->bar()->choose(CompareSelectionBar::Side::b, QStringLiteral("fr"));
        QVERIFY(env.waitUntil([&] { return !tab->report().isLoading() && tab->report().value()->b == QStringLiteral("fr"); }));
        QVERIFY(tab->view()->allNumbers()->isOpen());

        // Nothing to compare: the note of the dimension.
        tab->bar()->chooseDimension(AnalyticsCompareDimension::variant);
        QVERIFY(env.waitUntil([&] { return !tab->report().isLoading() && tab->report().value()->dimension == AnalyticsCompareDimension::variant; }));
        QVERIFY(tab->view()->verdictCards().size() == 3 || tab->view()->emptyNote());
    }

    void customFunnelBuiltStepByStep()
    {
        FunnelsViewsEnv env(QStringLiteral("Trailhead"), AnalyticsPage::customFunnel(std::nullopt));
        testsupport::run(env.store->loadOptions());
        auto *tab = new AnalyticsCustomFunnelTab(*env.store, std::nullopt);
        Window window(tab);
        QVERIFY(window.exposed);
        CustomFunnelEditor &editor = tab->editor();
        CustomFunnelPage *page = tab->page();
        QVERIFY(env.waitUntil([&] { return editor.preview().kind() == CustomFunnelEditor::Preview::Kind::incomplete; }));
        QCOMPARE(page->rows().size(), 2);
        QCOMPARE(page->rows()[1]->eventPill()->title(), QStringLiteral("Pick an event"));
        QVERIFY(!page->rows()[0]->removeButton()->isEnabled());
        QVERIFY(!page->pinButton()->isVisible());
        QCOMPARE(page->saveButton()->title(), QStringLiteral("Save funnel"));
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-custom-new")));

        // A step with a prop condition: the server answers install by install, over the last days.
        editor.setEvent(QStringLiteral("paywall_view"), 1);
        editor.addStep();
        editor.setEvent(QStringLiteral("trial_start"), 2);
        env.clock.advance(450);
        QVERIFY(env.waitUntil([&] { return editor.propsForEvent(QStringLiteral("trial_start")).has_value(); }));
        editor.setProp(QStringLiteral("plan"), 2);
        editor.setValue(QStringLiteral("annual"), 2);
        env.clock.advance(450);
        QVERIFY(env.waitUntil([&] { return editor.preview().kind() == CustomFunnelEditor::Preview::Kind::ok && !editor.isRefreshing(); }));
        QVERIFY(editor.preview().report()->isExact());
        QVERIFY(page->periodChip());
        QVERIFY(page->flow());
        QCOMPARE(page->rows()[2]->valuePill()->title(), QStringLiteral("annual"));
        page->nameField()->setText(QString(90, QLatin1Char('x')));
        emit page->nameField()->textEdited(page->nameField()->text());
        QCOMPARE(page->nameField()->text().size(), 80);
        page->nameField()->setText(QStringLiteral("Paywall to annual trial"));
        emit page->nameField()->textEdited(page->nameField()->text());
        QVERIFY(page->saveButton()->isEnabled());
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-custom-condition")));
    }

    void savedCustomFunnelRenamedAndDeleted()
    {
        FunnelsViewsEnv env(QStringLiteral("Trailhead"), AnalyticsPage::plain(AnalyticsPage::Kind::overview));
        qint64 viewId = 0;
        {
            std::lock_guard guard(env.api().lock());
            env.api().db().exec(QStringLiteral("INSERT INTO analytics_views(inbox_id, kind, name, definition, filters, period_days, position) VALUES(?, 'funnel',"
                                               " 'Open to trial', '{\"steps\":[{\"event\":\"app_open\"},{\"event\":\"trial_start\"}],\"window\":\"7d\"}',"
                                               " '{\"country\":\"us\"}', 14, 3)"),
                                {env.store->inboxID()});
            viewId = env.api().db().lastInsertId();
        }
        env.store->open(AnalyticsPage::customFunnel(viewId));
        testsupport::run(env.store->loadOptions());
        auto *tab = new AnalyticsCustomFunnelTab(*env.store, viewId);
        Window window(tab);
        QVERIFY(window.exposed);
        CustomFunnelEditor &editor = tab->editor();
        CustomFunnelPage *page = tab->page();
        QVERIFY(env.waitUntil([&] { return editor.preview().kind() == CustomFunnelEditor::Preview::Kind::ok; }));
        QCOMPARE(env.store->filters().country, QStringLiteral("us"));
        QVERIFY(page->pinButton()->isVisible());
        QCOMPARE(page->pinButton()->accessibilityLabel(), QStringLiteral("Unpin Open to trial"));
        QCOMPARE(page->saveButton()->title(), QStringLiteral("Save"));

        page->nameField()->setText(QStringLiteral("Open to a trial"));
        emit page->nameField()->textEdited(page->nameField()->text());
        testsupport::run(page->saveFlow());
        QCOMPARE(editor.view()->name, QStringLiteral("Open to a trial"));
        QCOMPARE(env.store->page(), AnalyticsPage::customFunnel(viewId));  // an existing funnel stays

        // The backend answers that nothing was deleted: the page stays and says so.
        env.setSetting(QStringLiteral("analytics.views.delete_refused"), QStringLiteral("1"));
        page->confirmDelete();
        QVERIFY(page->deleteConfirmation());
        QCOMPARE(page->deleteConfirmation()->windowTitle(), QStringLiteral("Delete the funnel \u201cOpen to a trial\u201d?"));
        page->deleteConfirmation()->close();
        testsupport::run(page->deleteFlow());
        QVERIFY(page->writeErrorLine()->isVisible());
        QCOMPARE(page->writeErrorLine()->text(), QStringLiteral("Could not delete the funnel. Try again."));
        QCOMPARE(env.store->page(), AnalyticsPage::customFunnel(viewId));
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-custom-saved")));

        env.setSetting(QStringLiteral("analytics.views.delete_refused"), QStringLiteral("0"));
        testsupport::run(page->deleteFlow());
        QCOMPARE(env.store->page(), AnalyticsPage::plain(AnalyticsPage::Kind::funnel));
        QCOMPARE(env.store->filters(), AnalyticsFilterState::initial());

        // A funnel that no longer exists.
        auto *gone = new AnalyticsCustomFunnelTab(*env.store, viewId);
        Window goneWindow(gone);
        QVERIFY(goneWindow.exposed);
        QVERIFY(env.waitUntil([&] { return gone->editor().isMissing(); }));
        QTRY_VERIFY(!gone->page()->editorCard()->isVisible());
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&goneWindow.area);
        QVERIFY(testsupport::saveInBothAppearances(goneWindow.area, QStringLiteral("funnels-custom-missing")));
    }

    void flowGeometryAndHover()
    {
        QList<AnalyticsFunnelStep> steps;
        for (int i = 0; i < 5; ++i)
            steps.append(flowStep(QStringLiteral("step_%1").arg(i), i == 0 ? AnalyticsStageKind::install : AnalyticsStageKind::step, 1.0 - i * 0.15,
                                  i ? std::optional<double>(150) : std::nullopt));
        steps.append(flowStep(QStringLiteral("later"), AnalyticsStageKind::step, 0, std::nullopt, false));
        FunnelFlow flow(steps, QStringLiteral("Custom"), false, true, nullptr);
        QCOMPARE(flow.visibleSteps().size(), 6);
        QCOMPARE(flow.gridWidthNeeded(), 576);
        flow.resize(1000, flow.sizeHint().height());
        flow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&flow));
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&flow);
        QVERIFY(!flow.scrolls());
        // The pointer at the right edge of the grid activates the last column.
        const int inner = flow.grid()->width() - 24;
        flow.hoverAt(inner - 0.1);
        QCOMPARE(flow.active(), 5);
        const QRect card = flow.stageCard()->geometry();
        QVERIFY(card.right() < flow.grid()->width());  // in the right half the card sits left of the column
        flow.hoverAt(-1);
        QVERIFY(!flow.active());
        // Narrower than the columns need: the grid scrolls sideways.
        flow.resize(420, flow.height());
        QTRY_VERIFY(flow.scrolls());
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&flow);

        // Compact: no frame, legend or hints, unfocusable headers.
        AnalyticsCustomFunnelReport report;
        report.steps = steps;
        FunnelCompactFlow compact(report);
        QCOMPARE(compact.gridWidthNeeded(), 6 * 56);
        QVERIFY(!compact.hintsRow());
        QCOMPARE(compact.headers().first()->focusPolicy(), Qt::NoFocus);
        compact.resize(400, compact.sizeHint().height());
        compact.show();
        QVERIFY(QTest::qWaitForWindowExposed(&compact));
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&compact);
        QVERIFY(testsupport::saveInBothAppearances(compact, QStringLiteral("funnels-compact-flow")));
    }
};

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestFunnelsViews)
#include "tst_funnels_views.moc"
