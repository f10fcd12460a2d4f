// The filter bar, the report state views and the tab strips as drawn: every state runs the
// layout check and is saved in both appearances under artifacts/screens.
#include "analytics/data/AnalyticsFilterBar.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/data/AnalyticsTabStrips.h"

#include "FakeAnalyticsService.h"
#include "support/AppearanceShots.h"
#include "support/FakePollClock.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/PageBackground.h"
#include "ui/controls/KitPaint.h"
#include "platform/MotionPreference.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGraphicsEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {
// The answer given to the "options" request. The pill titles and menu counts checked further down
// are copied from here: 700 for ios, 120 for de, 90 for pro, 470 for control. What it leaves out
// matters as much: version 1.9.0 and the arm "retired" are absent, so they can stand for filters
// that outlived their option. Change a number or a value here and the expectations in
// filterBarWithEveryPill must change with it.
const char *kOptions =
    "{\"filters\":{\"versions\":[{\"value\":\"2.4.0\",\"count\":812},{\"value\":\"2.3.0\",\"count\":140.5}],"
    "\"platforms\":[{\"value\":\"ios\",\"count\":700},{\"value\":\"android\",\"count\":250}],"
    "\"countries\":[{\"value\":\"us\",\"count\":400},{\"value\":\"de\",\"count\":120}],"
    "\"experiments\":[{\"experiment\":\"paywall_copy\",\"variants\":[{\"value\":\"control\",\"count\":470},{\"value\":\"benefits\",\"count\":482}]}]},"
    "\"segment\":{\"user_props\":[{\"key\":\"plan\",\"values\":[{\"value\":\"pro\",\"installs\":90},{\"value\":\"free\",\"installs\":700}]}],"
    "\"events\":[\"app_open\",\"purchase\",\"trial_start\"]},\"today\":\"2024-03-10\"}";

// Everything a test needs to show store-backed widgets. The member order is part of how it works:
// the service, index, toasts, clock and session are passed to the store, so they are built before
// it and destroyed after it. The host comes after the store, so the widgets it owns are deleted
// while the store they point to is still there. The folder is declared first and goes last.
struct AnalyticsViewsFixture {
    QTemporaryDir dir;
    std::shared_ptr<FakeAnalyticsService> service = std::make_shared<FakeAnalyticsService>();
    AnalyticsSession session{[] {}, nullptr};
    AnalyticsIndexStore index{service, std::nullopt, session};
    AnalyticsToasts toasts;
    FakePollClock clock;
    AnalyticsAppStore store{42, std::nullopt, service, index, toasts, clock, session, AnalyticsAppStore::Options{}};
    QWidget host;
    // Owned by the host, which takes it as its layout; widgets added to it become children of the
    // host and are deleted with it, so the tests never delete them.
    QVBoxLayout *column;

    AnalyticsViewsFixture()
    {
        // Points the cache into this fixture's own temporary folder, so saved copies from one test
        // can't turn up in the next. It runs in the constructor body, after the members have been
        // built.
        setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
        host.setAutoFillBackground(true);
        QPalette pal = host.palette();
        pal.setColor(QPalette::Window, Theme::pageBackground());
        host.setPalette(pal);
        // The palette holds a copy of the colour, not a link to the theme, so it has to be set
        // again when the theme changes; otherwise a shot in the second appearance would keep the
        // first one's background. The host is the connection's context, which ends the connection
        // when the host goes.
        QObject::connect(&Theme::shared(), &Theme::changed, &host, [this] {
            QPalette p = host.palette();
            p.setColor(QPalette::Window, Theme::pageBackground());
            host.setPalette(p);
        });
        column = new QVBoxLayout(&host);
        column->setContentsMargins(24, 20, 24, 20);
        column->setSpacing(12);
    }
    // A destructor's body runs before its members are destroyed, so pending cache writes finish
    // while the temporary folder still exists. Without the wait a write could land in a folder
    // that is being removed.
    ~AnalyticsViewsFixture() { waitForCacheWritesForTesting(); }
    void show(int width, int height)
    {
        // The stretch takes the spare height and keeps the widgets at the top at their own size.
        // It is added here, so show() belongs after the last addWidget(): a widget added later
        // would end up below the stretch.
        column->addStretch(1);
        host.resize(width, height);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Layout requests are posted events; delivering them now gives the widgets their final
        // geometry before a test measures or draws them.
        testsupport::deliverPostedEvents();
    }
    // Leaves the answer registered with the service, then runs the store's load to its end, so a
    // test can go on with the options in place. A test that wants to hold a later request open has
    // to remove the entry first.
    void loadOptions(const char *json)
    {
        service->automatic.insert(QStringLiteral("options"), QByteArray(json));
        testsupport::run(store.loadOptions());
    }
};

// Reduces menu rows to their labels, with a dash for a divider, so one list comparison checks the
// order and the place of the dividers together.
QStringList titles(const QList<AnalyticsMenuRow> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << (r.kind == AnalyticsMenuRow::Kind::divider ? QStringLiteral("—") : r.label);
    return out;
}
// Finds the first row with this label, or returns null if there is none. The pointer leads into
// the list passed in: for a list returned as a temporary it is good until the end of that
// statement, which is why the tests call action() in the same expression.
const AnalyticsMenuRow *row(const QList<AnalyticsMenuRow> &rows, const QString &label)
{
    for (const auto &r : rows)
        if (r.label == label)
            return &r;
    return nullptr;
}
} // namespace

// Qt Test runs the private slots as separate tests, in the order they are declared. Each one that
// needs widgets builds its own fixture, so filters, pages and answers don't carry over. The motion
// settings are the exception: they belong to the process, and the last test puts them back.
class TestAnalyticsViews : public QObject {
    Q_OBJECT
private slots:
    // Takes one bar through four stages in order: options not loaded, load failed, retry under
    // way, options answered. Each stage starts from the state the one before left behind.
    void filterBarWhileLoadingAndAfterAFailure()
    {
        AnalyticsViewsFixture f;
        AnalyticsFilterState filters;
        // Set before any options arrive, so the clear button has something to clear while the bar
        // still shows placeholders. With nothing but a period chosen the button is hidden, as
        // filterBarWithEveryPill checks.
        filters.country = QStringLiteral("de");
        f.store.setFilters(filters);
        auto *bar = new AnalyticsFilterBar(&f.store);
        f.column->addWidget(bar);
        f.show(1180, 160);
        QVERIFY(bar->showsPlaceholders());
        QCOMPARE(bar->visiblePills().size(), 1);
        QVERIFY(bar->clearButton()->isVisible());
        QM_VERIFY_LAYOUT(&f.host);
        QVERIFY(testsupport::saveInBothAppearances(f.host, QStringLiteral("analytics-filter-bar-loading")));

        // The same map takes an error in place of an answer, so this load fails without the test
        // having to catch the request. The bar must then swap its placeholders for the retry row
        // and still offer the period.
        f.service->automatic.insert(QStringLiteral("options"), APIError::server(500));
        testsupport::run(f.store.loadOptions());
        QVERIFY(!bar->showsPlaceholders());
        QVERIFY(bar->retryRow()->isVisible());
        QCOMPARE(bar->pill(QStringLiteral("Period"))->title(), QStringLiteral("Last 30 days"));
        QM_VERIFY_LAYOUT(&f.host);
        QVERIFY(testsupport::saveInBothAppearances(f.host, QStringLiteral("analytics-filter-bar-failed")));
        // "Try again" loads again and shows its progress meanwhile.
        f.service->automatic.remove(QStringLiteral("options"));
        // With the automatic entry gone, the next request stays open until the test answers it,
        // which is what makes the loading state visible. The count is read before the click, so
        // the wait looks for exactly one more request whatever came before.
        const int optionCalls = f.service->count(QStringLiteral("options"));
        bar->retryRow()->button()->click();
        QVERIFY(settleUntil([&] { return f.service->count(QStringLiteral("options")) == optionCalls + 1; }, 20000));
        QVERIFY(bar->retryRow()->button()->isLoading());
        // Ends the request held open above; once the store has its options the retry row has to
        // disappear.
        f.service->last(QStringLiteral("options"))->answer(kOptions);
        QVERIFY(settleUntil([&] { return f.store.options().has_value(); }));
        QVERIFY(!bar->retryRow()->isVisible());
    }

    // Sets a filter of each kind at once, some with values the options list and some without, then
    // checks the titles, the menus and what choosing a row does to the store.
    void filterBarWithEveryPill()
    {
        AnalyticsViewsFixture f;
        f.loadOptions(kOptions);
        AnalyticsFilterState filters;
        // Not one of the menu's fixed periods (7, 14, 30, 90, 180, 365), so the pill shows a date
        // range instead of "Last 45 days", and the period menu ends with an extra row for it.
        filters.period = AnalyticsPeriodChoice::days(45);
        filters.version = QStringLiteral("1.9.0");  // not among the options
        filters.platform = QStringLiteral("ios");
        filters.country = QStringLiteral("de");
        filters.experiment = QStringLiteral("paywall_copy");
        filters.variant = QStringLiteral("retired");  // an arm the server no longer lists
        // The property and its value are two fields but share one pill: plan and pro give "plan =
        // pro · 90", with 90 taken from the installs of pro.
        filters.uprop = QStringLiteral("plan");
        filters.uval = QStringLiteral("pro");
        // One field feeds two pills: that didnt is the one set gives "Did not", and its value
        // gives "purchase".
        filters.didnt = QStringLiteral("purchase");
        f.store.setFilters(filters);
        auto *bar = new AnalyticsFilterBar(&f.store);
        f.column->addWidget(bar);
        f.show(1180, 160);
        // Period, Version, Platform, Country, Experiment, User property, the did or did not mode,
        // and its event.
        QCOMPARE(bar->visiblePills().size(), 8);
        // A title is the value's label and its count. A chosen version missing from the options is
        // still shown, with 0, so the user can see which filter empties the numbers.
        QCOMPARE(bar->pill(QStringLiteral("Version"))->title(), QStringLiteral("1.9.0 · 0"));
        QCOMPARE(bar->pill(QStringLiteral("Platform"))->title(), QStringLiteral("iOS · 700"));
        QCOMPARE(bar->pill(QStringLiteral("Country"))->title(), QStringLiteral("Germany · 120"));
        // An arm the options don't list gets no count at all, unlike the missing version above,
        // which gets 0.
        QCOMPARE(bar->pill(QStringLiteral("Experiment"))->title(), QStringLiteral("paywall_copy: retired"));
        QCOMPARE(bar->pill(QStringLiteral("User property"))->title(), QStringLiteral("plan = pro · 90"));
        QCOMPARE(bar->pill(QStringLiteral("Did or did not"))->title(), QStringLiteral("Did not"));
        QCOMPARE(bar->pill(QStringLiteral("Event the users did or did not do"))->title(), QStringLiteral("purchase"));
        const QString range = bar->pill(QStringLiteral("Period"))->title();
        // Checks that the title is a range by its separator and leaves the dates themselves open.
        QVERIFY(range.contains(QStringLiteral(" - ")));
        QM_VERIFY_LAYOUT(&f.host);
        QVERIFY(testsupport::saveInBothAppearances(f.host, QStringLiteral("analytics-filter-bar-pills")));

        // Menus: the period's range row, the version listed first with 0, the retired arm without count.
        const auto period = bar->menuRows(QStringLiteral("Period"));
        // The first seven rows are the six fixed periods and the divider. What follows is for the
        // 45-day choice and is read through last(): it is selected to show the current state, but
        // disabled because there is nothing to choose.
        QCOMPARE(titles(period).mid(0, 7), (QStringList{"Last 7 days", "Last 14 days", "Last 30 days", "Last 90 days", "Last 180 days", "Last 365 days", "—"}));
        QVERIFY(period.last().selected && !period.last().enabled);
        const auto versions = bar->menuRows(QStringLiteral("Version"));
        QCOMPARE(versions[2].label, QStringLiteral("1.9.0"));
        QCOMPARE(versions[2].count, 0.0);
        QVERIFY(versions[2].selected);
        const auto experiments = bar->menuRows(QStringLiteral("Experiment"));
        QCOMPARE(titles(experiments), (QStringList{"All experiments", "paywall_copy", "paywall_copy: any arm", "paywall_copy: retired",
                                                   "paywall_copy: control", "paywall_copy: benefits"}));
        // The count is optional: empty for the retired arm, 470 for control. A test for 0 would
        // not tell the two cases apart.
        QVERIFY(!row(experiments, QStringLiteral("paywall_copy: retired"))->count);
        QCOMPARE(row(experiments, QStringLiteral("paywall_copy: control"))->count, 470.0);

        // Choosing: "Did" moves the event to did; another event keeps the mode; Clear keeps the period.
        row(bar->menuRows(QStringLiteral("Did or did not")), QStringLiteral("Did"))->action();
        // The event sits in did or in didnt, not in both: choosing the mode moves "purchase"
        // across and empties the other field. The rows are fetched anew for each choice, so they
        // match the filters as they are then.
        QCOMPARE(f.store.filters().did, QStringLiteral("purchase"));
        QVERIFY(!f.store.filters().didnt);
        row(bar->menuRows(QStringLiteral("Did or did not")), QStringLiteral("Did not"))->action();
        // The event menu writes to the field of the current mode. The mode was just set back to
        // "Did not", so trial_start goes to didnt.
        row(bar->menuRows(QStringLiteral("Event the users did or did not do")), QStringLiteral("trial_start"))->action();
        QCOMPARE(f.store.filters().didnt, QStringLiteral("trial_start"));
        row(bar->menuRows(QStringLiteral("Period")), QStringLiteral("Last 7 days"))->action();
        QCOMPARE(f.store.filters().period, AnalyticsPeriodChoice::days(7));
        bar->clearButton()->click();
        // Compares the whole state rather than single fields, so a filter that Clear forgets makes
        // this fail, even one added later.
        QCOMPARE(f.store.filters(), [] {
            AnalyticsFilterState s;
            s.period = AnalyticsPeriodChoice::days(7);
            return s;
        }());
        QVERIFY(!bar->clearButton()->isVisible());
        QCOMPARE(bar->pill(QStringLiteral("Platform"))->isVisible(), true);  // two platforms listed
        // The retention page's default is 90 days.
        f.store.setFilters(AnalyticsFilterState{});
        // The filters were reset just before, so no period is chosen and the title comes from the
        // page's default: 90 days here, against the 30 days the first test sees on the starting
        // page.
        f.store.open(AnalyticsPage::plain(AnalyticsPage::Kind::retention));
        QCOMPARE(bar->pill(QStringLiteral("Period"))->title(), QStringLiteral("Last 90 days"));
        // A hidden experiment filter removes its pill.
        f.store.open(AnalyticsPage::plain(AnalyticsPage::Kind::compare));
        f.store.setHiddenFilters({AnalyticsFilterKey::experiment});
        QVERIFY(!bar->pill(QStringLiteral("Experiment"))->isVisible());
        QM_VERIFY_LAYOUT(&f.host);
        // The menu opens as a popover owned by its pill.
        auto *menu = bar->pill(QStringLiteral("Version"))->openMenu();
        QVERIFY(menu);
        QCOMPARE(menu->anchor(), bar->pill(QStringLiteral("Version")));
        menu->close();
    }

    // The text is built without a widget first, then the chips and the line are drawn together.
    void periodChipAndIgnoredFilters()
    {
        // Keys are turned into words and repeats are merged: uprop and did both become "segment",
        // variant becomes "experiment", so three keys give two words.
        QCOMPARE(AnalyticsIgnoredFilters::text({"uprop", "did", "variant"}, {}, std::nullopt), QStringLiteral("Not filtered by segment, experiment"));
        QVERIFY(AnalyticsIgnoredFilters::text({"uprop"}, {}, QStringLiteral("Revenue")).startsWith(QStringLiteral("Revenue not")));
        QCOMPARE(AnalyticsIgnoredFilters::text({}, {}, std::nullopt), QString());
        // A key without a word of its own is shown as it stands, and the second list follows the
        // first.
        QCOMPARE(AnalyticsIgnoredFilters::text({"odd"}, {"store"}, std::nullopt), QStringLiteral("Not filtered by odd, store"));
        AnalyticsViewsFixture f;
        auto *chips = new QWidget;
        // This local hides the row() helper for the rest of the test.
        auto *row = new QHBoxLayout(chips);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new AnalyticsPeriodChip(QStringLiteral("Mar 1 - Mar 10, 2024"), false, QString()));
        // March 4 to March 10 is seven days with both ends counted, which matches the limit named
        // in the chip's explanation.
        row->addWidget(new AnalyticsPeriodChip(QStringLiteral("Mar 4 - Mar 10, 2024"), true, QStringLiteral("Paths look at 7 days at most.")));
        row->addStretch(1);
        f.column->addWidget(chips);
        f.column->addWidget(new AnalyticsIgnoredFilters({"uprop", "did", "variant"}, {}, std::nullopt));
        f.show(700, 140);
        QM_VERIFY_LAYOUT(&f.host);
        QVERIFY(testsupport::saveInBothAppearances(f.host, QStringLiteral("analytics-period-chip")));
    }

    // Takes one report through placeholder, problem, placeholder, content, stale content and
    // content again. No automatic answer is set for "views", so each request waits for the test;
    // the expected request count rises from 1 to 4 and shows which load is being handled.
    void reportStates()
    {
        AnalyticsViewsFixture f;
        AnalyticsReport<AnalyticsViewsResponse> report(QStringLiteral("views"), std::nullopt, true);
        auto *label = new QLabel(QStringLiteral("Saved views: the report's own view"));
        auto *content = new AnalyticsReportContent(&report, [] { return new AnalyticsReportSkeleton; }, [label] { return label; });
        f.column->addWidget(content);
        f.show(1180, 520);
        // Nothing has been asked for yet, and the view already shows its placeholder rather than
        // an empty area.
        QCOMPARE(content->showing(), AnalyticsReportContent::Showing::placeholder);
        QM_VERIFY_LAYOUT(&f.host);
        QVERIFY(testsupport::saveInBothAppearances(f.host, QStringLiteral("analytics-report-placeholder")));

        // Each load reads the saved copy on a worker thread before it asks the service: the
        // request is awaited, not a fixed time (a busy machine can take longer than any).
        report.load(&f.store, {}, false);
        QVERIFY(settleUntil([&] { return f.service->count(QStringLiteral("views")) == 1; }, 20000));
        // Offline with no earlier numbers to fall back on, so the problem takes the place of the
        // content. The same error further down, after an answer has been shown, keeps the content
        // and adds a line instead.
        f.service->last(QStringLiteral("views"))->fail(APIError::offline());
        QVERIFY(settleUntil([&] { return !report.isLoading(); }));
        QCOMPARE(content->showing(), AnalyticsReportContent::Showing::problem);
        QCOMPARE(content->problem()->message(), QStringLiteral("You\u2019re offline. Showing your saved data."));
        QM_VERIFY_LAYOUT(&f.host);
        QVERIFY(testsupport::saveInBothAppearances(f.host, QStringLiteral("analytics-report-problem")));

        // Loading again with the failure still set shows the placeholder.
        bool retried = false;
        // The view just reports the press: loading again is up to whoever listens to retry, so the
        // test calls load() itself below.
        connect(content, &AnalyticsReportContent::retry, this, [&] { retried = true; });
        content->problem()->findChild<AppButton *>()->click();
        QVERIFY(retried);
        report.load(&f.store, {}, false);
        QVERIFY(settleUntil([&] { return f.service->count(QStringLiteral("views")) == 2; }, 20000));
        QCOMPARE(content->showing(), AnalyticsReportContent::Showing::placeholder);
        // An empty object is a valid answer: the view moves on to its content, since the state
        // depends on having an answer and not on what is in it.
        f.service->last(QStringLiteral("views"))->answer("{}");
        QVERIFY(settleUntil([&] { return !report.isLoading(); }));
        QCOMPARE(content->showing(), AnalyticsReportContent::Showing::content);
        QCOMPARE(content->contentOpacity(), 1.0);
        // Undimmed content is drawn directly: a part with an effect of its own (a saved view's
        // chart dimmed while it refreshes) can't be drawn inside another effect.
        auto contentEffects = [content] {
            // Counts the widgets below the content view that have an effect switched on. An effect
            // that is attached but disabled doesn't count, so the view may keep its dimming effect
            // and merely turn it off.
            int on = 0;
            for (QWidget *w : content->findChildren<QWidget *>())
                on += w->graphicsEffect() && w->graphicsEffect()->isEnabled() ? 1 : 0;
            return on;
        };
        // A fade that is still running can hold an effect, so the count is taken once the
        // animations have ended.
        QVERIFY(testsupport::waitForAnimations(&f.host));
        QCOMPARE(contentEffects(), 0);

        // A filter change that fails offline: stale, dimmed, under the offline line.
        f.store.open(AnalyticsPage::plain(AnalyticsPage::Kind::activity));
        AnalyticsFilterState filters;
        filters.country = QStringLiteral("de");
        f.store.setFilters(filters);
        report.load(&f.store, {}, true);
        QVERIFY(settleUntil([&] { return f.service->count(QStringLiteral("views")) == 3; }, 20000));
        // The earlier answer stays on screen while the third request is open, dimmed to 0.6 by a
        // single effect over the content rather than one for each part.
        QCOMPARE(content->contentOpacity(), 0.6);  // refreshing
        QCOMPARE(contentEffects(), 1);
        f.service->last(QStringLiteral("views"))->fail(APIError::offline());
        QVERIFY(settleUntil([&] { return !report.isLoading(); }));
        // The failed refresh doesn't throw the old numbers away: they stay dimmed, and the line
        // above tells that they don't match the filter just chosen.
        QVERIFY(content->staleLine()->isVisible());
        QCOMPARE(content->staleLine()->message(), QStringLiteral("Offline - these numbers are from before your last change."));
        QCOMPARE(content->staleLine()->symbolName(), QStringLiteral("wifi.slash"));
        QCOMPARE(content->contentOpacity(), 0.6);
        QVERIFY(testsupport::waitForAnimations(&f.host));
        QM_VERIFY_LAYOUT(&f.host);
        QVERIFY(testsupport::saveInBothAppearances(f.host, QStringLiteral("analytics-report-stale")));

        // Answered again: the dim fades out and goes off.
        report.load(&f.store, {}, true);
        QVERIFY(settleUntil([&] { return f.service->count(QStringLiteral("views")) == 4; }, 20000));
        f.service->last(QStringLiteral("views"))->answer("{}");
        QVERIFY(settleUntil([&] { return !report.isLoading(); }));
        // Read before the animations are awaited, while the effect count below is read after them:
        // the effect has to last until the fade is over.
        QCOMPARE(content->contentOpacity(), 1.0);
        QVERIFY(testsupport::waitForAnimations(&f.host));
        QCOMPARE(contentEffects(), 0);
    }

    void skeletons()
    {
        AnalyticsViewsFixture f;
        auto *four = new AnalyticsPanelsSkeleton(4);
        f.column->addWidget(four);
        f.column->addWidget(new AnalyticsFlowSkeleton(5, true));
        f.column->addWidget(new AnalyticsFlowSkeleton(0, false));
        f.show(1180, 760);
        // 1132 is the width the panels get here: 1180 less the margins of 24 on both sides. Four
        // panels fit side by side there and drop to two at 900, skipping three, which would leave
        // one panel alone in the second row. Three panels stay in one row even at 500, so the
        // result depends on the number of panels as well as the width.
        QCOMPARE(four->columnsFor(1132), 4);
        QCOMPARE(four->columnsFor(900), 2);
        QCOMPARE(AnalyticsPanelsSkeleton(3).columnsFor(500), 3);
        QM_VERIFY_LAYOUT(&f.host);
        QVERIFY(testsupport::saveInBothAppearances(f.host, QStringLiteral("analytics-skeletons")));
    }

    void tabStrips()
    {
        AnalyticsViewsFixture f;
        auto *tabs = new AnalyticsTabStrip(&f.store);
        auto *sub = new AnalyticsSubStrip(&f.store);
        f.column->addWidget(tabs, 0, Qt::AlignLeft);
        f.column->addWidget(sub);
        f.show(1180, 140);
        // The starting page's tab has no sub-pages, so the second strip hides itself instead of
        // leaving an empty band.
        QVERIFY(!sub->isVisible());
        QVERIFY(f.store.page() == AnalyticsPage());
        // Choosing a tab opens its first sub-page: Funnels leads to the funnel page, and the
        // second strip fills to match.
        tabs->select(AnalyticsTab::funnels);
        QCOMPARE(f.store.page(), AnalyticsPage::plain(AnalyticsPage::Kind::funnel));
        QStringList labels;
        for (const auto &e : sub->shownEntries())
            labels << e.label;
        // No saved funnels have been loaded, so these are just the fixed entries.
        QCOMPARE(labels, (QStringList{"Onboarding", "Compare", "New funnel"}));

        AnalyticsSavedView a, b;
        a.id = 12;
        a.kind = b.kind = AnalyticsViewKind::fromRaw(QStringLiteral("funnel"));
        // Long enough to run past the width limit for a link, which is checked once the strip has
        // loaded it.
        a.name = QStringLiteral("Onboarding to a paid plan after a trial that started from the welcome paywall");
        b.id = 5;
        b.name = QStringLiteral("Trial to paid");
        // Saved views go between the fixed entries: 0 is Onboarding, 1 is Compare, 2 and 3 are the
        // saved ones, and the last is New funnel. They keep the order they are given in, so id 12
        // stays ahead of id 5.
        const auto entries = AnalyticsSubStrip::entries(AnalyticsTab::funnels, {a, b});
        QCOMPARE(entries[2].id, QStringLiteral("view-12"));
        QCOMPARE(entries[3].id, QStringLiteral("view-5"));
        QCOMPARE(entries.last().systemImage, QStringLiteral("plus"));
        // The same two funnels as the service would list them, plus a trend view that must not
        // appear among funnels. That gives three fixed links and two saved ones, the 5 expected
        // below.
        f.service->automatic.insert(QStringLiteral("views"), QByteArray("{\"views\":[{\"id\":12,\"kind\":\"funnel\",\"name\":\"") + a.name.toUtf8() +
                                                                 "\"},{\"id\":5,\"kind\":\"funnel\",\"name\":\"Trial to paid\"},{\"id\":7,\"kind\":\"trend\",\"name\":\"T\"}]}");
        testsupport::run(f.store.loadFunnelViews());
        QCOMPARE(sub->linkWidgets().size(), 5);
        QVERIFY(sub->linkWidgets()[2]->width() <= 180);
        f.store.open(AnalyticsPage::customFunnel(12));
        // The page for custom funnel 12 matches the entry "view-12" and not New funnel, although
        // both lie under the same tab.
        QVERIFY(AnalyticsSubStrip::isCurrent(entries[2], f.store.page()));
        QVERIFY(!AnalyticsSubStrip::isCurrent(entries.last(), f.store.page()));
        QM_VERIFY_LAYOUT(&f.host);
        QVERIFY(testsupport::saveInBothAppearances(f.host, QStringLiteral("analytics-strips-funnels")));

        // A page for one event still counts as the first sub-page. Choosing that link therefore
        // changes nothing, while choosing the Events tab above it goes back to the list without an
        // event.
        f.store.open(AnalyticsPage::events(QStringLiteral("purchase")));
        sub->select(sub->shownEntries().first());
        QCOMPARE(f.store.page(), AnalyticsPage::events(QStringLiteral("purchase")));  // the current link does nothing
        tabs->select(AnalyticsTab::events);
        QCOMPARE(f.store.page(), AnalyticsPage::events(std::nullopt));  // the tab leaves the event
        f.store.open(AnalyticsPage::paths(QStringLiteral("app_open")));
        // The paths page matches its entry even with a starting event set, so the strip keeps a
        // current link as the user moves within paths.
        QVERIFY(AnalyticsSubStrip::isCurrent(sub->shownEntries()[1], f.store.page()));
        QM_VERIFY_LAYOUT(&f.host);
        QVERIFY(testsupport::saveInBothAppearances(f.host, QStringLiteral("analytics-strips-events")));
        tabs->select(AnalyticsTab::live);
        QCOMPARE(f.store.page(), AnalyticsPage::plain(AnalyticsPage::Kind::live));
        QVERIFY(!sub->isVisible());
        f.store.open(AnalyticsPage::user(3));
        // A single user's page has no tab of its own and belongs to Users.
        QCOMPARE(f.store.page().tab(), AnalyticsTab::users);
    }

    // Through the accessibility tree, as a screen reader reads it: the tabs are page tabs, the
    // open one selected; the sub-pages' tabs are page tabs too, the current one selected; both
    // follow the page.
    void stripsTellWhichPageIsOpen()
    {
        AnalyticsViewsFixture f;
        auto *tabs = new AnalyticsTabStrip(&f.store);
        auto *sub = new AnalyticsSubStrip(&f.store);
        f.column->addWidget(tabs, 0, Qt::AlignLeft);
        f.column->addWidget(sub);
        f.show(1180, 140);
        // Returns the names of the selected tabs and the number of buttons with the given role.
        // The number matters as well: a tab with the wrong role is skipped by the loop, and the
        // total then comes out too small.
        const auto selectedOf = [](QWidget *strip, QAccessible::Role role) {
            QStringList selected, all;
            for (QAbstractButton *b : strip->findChildren<QAbstractButton *>()) {
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(b);
                if (!a || a->role() != role)
                    continue;
                all << a->text(QAccessible::Name);
                if (a->state().selected)
                    selected << a->text(QAccessible::Name);
            }
            return std::make_pair(selected, all.size());
        };
        f.store.open(AnalyticsPage::plain(AnalyticsPage::Kind::compare));
        // Compare is a sub-page, so the main strip marks its parent tab, Funnels. The cast gives
        // both pairs the same type, which QCOMPARE needs, as size() on a Qt list is a qsizetype.
        QCOMPARE(selectedOf(tabs, QAccessible::PageTab), std::make_pair(QStringList{"Funnels"}, qsizetype(allAnalyticsTabs().size())));
        QCOMPARE(selectedOf(sub, QAccessible::PageTab), std::make_pair(QStringList{"Compare"}, qsizetype(3)));
        // Presses the tab through its accessibility action instead of click(), the way a screen
        // reader would, so the action itself is tested along with the names and states.
        for (QAbstractButton *b : tabs->findChildren<QAbstractButton *>())
            if (b->accessibleName() == QStringLiteral("Events"))
                QAccessible::queryAccessibleInterface(b)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f.store.page(), AnalyticsPage::events(std::nullopt));
        QCOMPARE(selectedOf(tabs, QAccessible::PageTab).first, QStringList{"Events"});
        QCOMPARE(selectedOf(sub, QAccessible::PageTab).first, QStringList{"Events"});
        f.store.open(AnalyticsPage::paths(std::nullopt));
        QCOMPARE(selectedOf(sub, QAccessible::PageTab).first, QStringList{"Paths"});
    }

    // A strip narrower than its tabs: shown, the open tab is in the middle at once; another tab
    // opened eases there over 0.2 s; with reduced motion it jumps.
    void tabStripCentresTheOpenTab()
    {
        // Kept so the end of the test can put it back. Animations have to be on here, with reduced
        // motion off, or there would be no easing to observe.
        const bool instant = kit::instantMotion();
        kit::setInstantMotionForTesting(false);
        MotionPreference::instance().setReduceMotion(false);
        AnalyticsViewsFixture f;
        // Opened before the strip exists, so the strip has to find its position when it is first
        // shown and can't rely on a page change to scroll it.
        f.store.open(AnalyticsPage::plain(AnalyticsPage::Kind::revenue));
        auto *tabs = new AnalyticsTabStrip(&f.store);
        tabs->setFixedWidth(260);
        f.column->addWidget(tabs, 0, Qt::AlignLeft);
        f.show(600, 120);
        QScrollBar *bar = tabs->horizontalScrollBar();
        // Makes sure 260 is really too narrow. If all tabs fitted, the bar would have no range,
        // each expected position would be 0 and the comparisons below would prove nothing.
        QVERIFY(bar->maximum() > 0);
        // The scroll value that puts a tab's centre in the middle of the view, kept within the
        // bar's range. With a view 260 wide, a tab centred at 40 would need 40 - 130 = -90 and
        // gets 0, so tabs near the ends sit off centre. An unknown name gives -1, which the bar
        // can't have, so a misspelt name fails.
        const auto middleOf = [&](const QString &name) {
            for (QAbstractButton *b : tabs->findChildren<QAbstractButton *>())
                if (b->accessibleName() == name)
                    return std::clamp(b->geometry().center().x() - tabs->viewport()->width() / 2, bar->minimum(), bar->maximum());
            return -1;
        };
        QCOMPARE(bar->value(), middleOf(QStringLiteral("Revenue")));
        QVERIFY(!tabs->scrollAnimation());

        f.store.open(AnalyticsPage::plain(AnalyticsPage::Kind::overview));
        // Read straight after open(), before events are processed again: the animation starts
        // within the page change itself.
        QVERIFY(tabs->scrollAnimation());
        QCOMPARE(tabs->scrollAnimation()->duration(), 200);
        // A static_cast checks nothing at run time, so this line counts on the strip scrolling
        // with a QPropertyAnimation.
        QCOMPARE(static_cast<QPropertyAnimation *>(tabs->scrollAnimation())->easingCurve(), kit::easeOut());
        // Keeps events running until the animation is gone. The strip gives up its pointer at the
        // end, so null means finished, and the position can be compared.
        QTRY_VERIFY(!tabs->scrollAnimation());
        QCOMPARE(bar->value(), middleOf(QStringLiteral("Overview")));

        // From here the same page change must arrive at once: no animation is created and the bar
        // already has its final value when open() returns.
        MotionPreference::instance().setReduceMotion(true);
        f.store.open(AnalyticsPage::plain(AnalyticsPage::Kind::setup));
        QVERIFY(!tabs->scrollAnimation());
        QCOMPARE(bar->value(), middleOf(QStringLiteral("Setup")));
        // An empty value takes back the forced setting instead of leaving it at true or false.
        // Both motion settings outlive the fixture, so they are restored by hand.
        MotionPreference::instance().setReduceMotion(std::nullopt);
        kit::setInstantMotionForTesting(instant);
    }
};

// Supplies main() with an application object, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAnalyticsViews)
#include "tst_analytics_views.moc"
