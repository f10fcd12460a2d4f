// The Paths, Retention and Revenue pages at the window's size against the in-process stand-in:
// picking a starting event, opening a node, pinning, the retention pills with a rejected event,
// the revenue page of an app with a failing provider and of one with none, and the layout of
// every state shown.
#include "analytics/frame/AnalyticsNotices.h"
#include "analytics/frame/AnalyticsPageRegistry.h"
#include "analytics/frame/AnalyticsPinning.h"
#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/reports/AnalyticsReportPages.h"
#include "routes/AnalyticsStore.h"
#include "ui/controls/AppButton.h"

#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "ReportsServerEnv.h"

#include <QAbstractButton>
#include <QTest>
#include "platform/OptionalCopies.h"

// Drives the three report pages as real widgets over a store that asks the in-process service for
// its data. A test builds the Env first, then a store on the "Trailhead" inbox, then a tab on that
// store, and hands the tab to a window; locals die in reverse order, so the window and its tab are
// gone before the store they read from. Answers arrive through the event loop, so checks follow a
// fixed path: wait for the model's data, retry until the widgets show it, deliver posted events,
// then check the layout and save the pictures.
QM_OPTIONAL_COPIES_BEGIN

namespace {
using Env = ReportsServerEnv;

// The page in a window of the main window's size.
std::unique_ptr<QWidget> windowFor(QWidget *page)
{
    // Adding the page to the layout makes the window its parent, so the returned pointer owns both
    // and the raw tab pointers in the tests stay valid only as long as it does. The window has to
    // be shown, as isVisible() is false for children of a hidden window.
    auto w = std::make_unique<QWidget>();
    auto *l = new QVBoxLayout(w.get());
    l->setContentsMargins(24, 24, 24, 24);
    l->addWidget(page);
    // With margins of 24 on each side the page itself gets 1132 by 712.
    w->resize(1180, 760);
    w->setAutoFillBackground(true);
    w->show();
    return w;
}

template <class T>
T *findWidget(QWidget *root, const std::function<bool(T *)> &match)
{
    for (T *w : root->findChildren<T *>())
        if (match(w))
            return w;
    return nullptr;
}
} // namespace

class TestReportsPages : public QObject {
    Q_OBJECT
private slots:
    void registeredPagesAreTheReportTabs()
    {
        Env env;
        // Cleared first so that the pages found below come from the registration on the next line
        // and not from an earlier one.
        clearAnalyticsPagesForTesting();
        registerAnalyticsReportPages();
        // The store stands on the revenue page while all three pages are made from it: the kind
        // passed to makeAnalyticsPage picks the class, not the page the store is on.
        auto store = env.store(env.inboxNamed(QStringLiteral("Trailhead")), AnalyticsPage::plain(AnalyticsPage::Kind::revenue));
        std::unique_ptr<QWidget> paths(makeAnalyticsPage(AnalyticsPage::Kind::paths, *store, nullptr));
        std::unique_ptr<QWidget> retention(makeAnalyticsPage(AnalyticsPage::Kind::retention, *store, nullptr));
        std::unique_ptr<QWidget> revenue(makeAnalyticsPage(AnalyticsPage::Kind::revenue, *store, nullptr));
        // The cast gives null both for a missing page and for a page of another class, so one
        // check covers both.
        QVERIFY(qobject_cast<AnalyticsPathsTab *>(paths.get()));
        QVERIFY(qobject_cast<AnalyticsRetentionTab *>(retention.get()));
        QVERIFY(qobject_cast<AnalyticsRevenueTab *>(revenue.get()));
        // A failed QVERIFY returns before this line, which is why the test also clears at its
        // start.
        clearAnalyticsPagesForTesting();
    }

    void pathsPagePicksAnEventOpensANodeAndPins()
    {
        Env env;
        auto store = env.store(env.inboxNamed(QStringLiteral("Trailhead")), AnalyticsPage::paths(std::nullopt));
        auto *tab = new AnalyticsPathsTab(*store);
        auto window = windowFor(tab);
        // The menu read further down needs the app's event names, so the options must have
        // arrived, not just the page.
        QVERIFY(env.waitUntil([&] { return store->options().has_value(); }));
        // No event yet: the pick note, no installs pill, no pin button.
        QVERIFY(tab->pickNote()->isVisible());
        QVERIFY(!tab->installsPill()->isVisible() && !tab->pinButton()->isVisible());
        QCOMPARE(tab->eventPill()->title(), QStringLiteral("Pick an event"));
        QM_VERIFY_LAYOUT(window);
        QVERIFY(testsupport::saveInBothAppearances(*window, QStringLiteral("paths-page-pick")));

        // The menu lists the app's events; choosing one loads its paths.
        const QList<QWidget *> items = tab->menuItems();
        AnalyticsMenuChoice *choice = nullptr;
        // The menu may hold widgets that are not choices; the cast skips those, and the label
        // picks the event.
        for (QWidget *w : items)
            if (auto *c = qobject_cast<AnalyticsMenuChoice *>(w); c && c->label() == QLatin1String("onboarding_complete"))
                choice = c;
        QVERIFY(choice);
        // The choice is one of the items, so it has to be used before they are deleted below. The
        // caller deletes the items that menuItems() returned.
        choice->choose();
        qDeleteAll(items);
        // A value alone could belong to a load still being replaced, hence the second condition.
        // The pill's title is retried separately because the widgets may follow the model a little
        // later.
        QVERIFY(env.waitUntil([&] { return tab->model().report().value() && !tab->model().report().isLoading(); }));
        QTRY_COMPARE(tab->eventPill()->title(), QStringLiteral("onboarding_complete"));
        testsupport::deliverPostedEvents();
        QVERIFY(tab->installsPill()->isVisible() && tab->periodChip() && tab->pinButton()->isVisible());
        AnalyticsPathsContent *content = tab->pathsContent();
        QVERIFY(content && content->flow());
        QM_VERIFY_LAYOUT(window);
        QVERIFY(testsupport::saveInBothAppearances(*window, QStringLiteral("paths-page")));

        // Opening a node of the first level that is not open yet.
        AnalyticsPathsFlow *flow = content->flow();
        // A copy, so the click below cannot change it. Column 0 holds the root, column 1 the first
        // level.
        const AnalyticsPathsGeometry::Layout before = flow->currentLayout();
        QString key;
        for (const AnalyticsPathsGeometry::PlacedNode &n : before.columns[1])
            if (n.expandable && !n.open)
                key = n.key;
        QVERIFY(!key.isEmpty());
        AnalyticsPathsNodeView *node = nullptr;
        // The same event can stand in several columns under the same key. The left half of the
        // canvas narrows the search to the first level.
        for (AnalyticsPathsNodeView *v : flow->nodeViews())
            if (v->placed().key == key && v->geometry().x() < flow->canvas()->width() / 2)
                node = v;
        QVERIFY(node);
        // Clicks at most 10 below the node's top edge, or at its middle when it is lower than 20:
        // a height of 12 gives 6.
        QTest::mouseClick(node, Qt::LeftButton, {}, QPoint(node->width() / 2, std::min(node->height() / 2, 10)));
        // A first-level node has no opened node before it other than the root, so the trail is its
        // key alone.
        QCOMPARE(flow->trail(), QStringList{key});
        QM_VERIFY_LAYOUT(window);

        // Pinning: "After <event>" becomes a paths view pinned to the Overview.
        tab->pinButton()->button()->click();
        // Busy ends on success and on failure alike, so the error is checked separately.
        QVERIFY(env.waitUntil([&] { return !tab->pinButton()->isBusy(); }));
        QVERIFY(!tab->pinButton()->error());
        {
            // The database is shared with the service, so it is read under its lock; the block
            // lets go of the lock before the waits that follow.
            std::lock_guard guard(env.api().lock());
            const auto view = env.api().db().one(QStringLiteral("SELECT kind, name FROM analytics_views WHERE name = ?"),
                                                  {QStringLiteral("After onboarding_complete")});
            QVERIFY(view);
            QCOMPARE(view->value(QStringLiteral("kind")).toString(), QStringLiteral("paths"));
        }

        // A session edge: the note instead of the diagram.
        store->open(AnalyticsPage::paths(QStringLiteral("app_open")));
        // Without comparing the event, the onboarding_complete report still on show would end the
        // wait at once.
        QVERIFY(env.waitUntil([&] { return tab->model().report().value()->event == QLatin1String("app_open") && !tab->model().report().isLoading(); }));
        QTRY_VERIFY(tab->pathsContent()->note());
        testsupport::deliverPostedEvents();
        QCOMPARE(tab->pathsContent()->note()->text(), QStringLiteral("app_open is a session edge: pick an event inside a session"));
        QM_VERIFY_LAYOUT(window);
    }

    void retentionPageDropsARejectedEvent()
    {
        Env env;
        auto store = env.store(env.inboxNamed(QStringLiteral("Trailhead")), AnalyticsPage::plain(AnalyticsPage::Kind::retention));
        auto *tab = new AnalyticsRetentionTab(*store);
        auto window = windowFor(tab);
        // The pills take their lists from the options and the table takes its numbers from the
        // report, two separate answers.
        QVERIFY(env.waitUntil([&] { return tab->model().report().value() && !tab->model().report().isLoading() && store->options(); }));
        QTRY_VERIFY(!tab->selects()->showsPlaceholders());
        testsupport::deliverPostedEvents();
        QCOMPARE(tab->selects()->startPill()->title(), QStringLiteral("First open"));
        QVERIFY(tab->view() && tab->view()->curve() && tab->view()->table());
        QM_VERIFY_LAYOUT(window);
        QVERIFY(testsupport::saveInBothAppearances(*window, QStringLiteral("retention-page")));

        // The service refuses never_sent as a start. The model has to drop that name alone and
        // load again with purchase kept.
        tab->model().setEvents(QStringLiteral("never_sent"), QStringLiteral("purchase"));
        // The start is empty again only after the refusal was handled, so this does not stop at
        // the report loaded before.
        QVERIFY(env.waitUntil([&] { return !tab->model().events().start && tab->model().report().value() && !tab->model().report().isLoading(); }));
        QTRY_COMPARE(tab->selects()->returnPill()->title(), QStringLiteral("purchase"));
        testsupport::deliverPostedEvents();
        QCOMPARE(tab->selects()->startPill()->title(), QStringLiteral("First open"));
        QVERIFY(tab->selects()->returnPill()->isActive());
        QM_VERIFY_LAYOUT(window);

        // A period without installs: the note.
        AnalyticsFilterState f;
        f.country = QStringLiteral("aq");  // a country no install comes from
        store->setFilters(f);
        QVERIFY(env.waitUntil([&] { return tab->view() && tab->view()->note(); }));
        // Only the two ends are compared; the date range between them is left open.
        QVERIFY(tab->view()->note()->text().startsWith(QStringLiteral("No installs were first opened in ")));
        QVERIFY(tab->view()->note()->text().endsWith(QStringLiteral(" with these filters.")));
        QM_VERIFY_LAYOUT(window);
    }

    void revenuePageShowsFailingAndMissingProviders_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::newRow("mixed") << "mixed";
        QTest::newRow("none") << "none";
    }
    void revenuePageShowsFailingAndMissingProviders()
    {
        QFETCH(QString, variant);
        Env env;
        // Set before the store exists, so that its first load already gets this variant.
        env.setSetting(QStringLiteral("analytics.paywall_variant"), variant);
        auto store = env.store(env.inboxNamed(QStringLiteral("Trailhead")), AnalyticsPage::plain(AnalyticsPage::Kind::revenue));
        auto *tab = new AnalyticsRevenueTab(*store);
        auto window = windowFor(tab);
        // The placeholder while it loads.
        QCOMPARE(tab->reportContent()->showing(), AnalyticsReportContent::Showing::placeholder);
        // No wait has run yet, so the page is still in its loading state here.
        QM_VERIFY_LAYOUT(window);
        QVERIFY(env.waitUntil([&] { return tab->view() && tab->view()->health(); }));
        QTRY_VERIFY(tab->view()->headlineInOneRow());
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(window);
        // The variant in the name keeps the second row from overwriting the first row's pictures.
        QVERIFY(testsupport::saveInBothAppearances(*window, QStringLiteral("revenue-page-") + variant));
        if (variant == QLatin1String("mixed")) {
            QCOMPARE(tab->view()->health()->rows().size(), 2);
        } else {
            QVERIFY(tab->view()->health()->connectButton());
            tab->view()->health()->connectButton()->click();
            // Checked without a wait: the click has to move the store to the setup page directly.
            QCOMPARE(store->page().kind(), AnalyticsPage::Kind::setup);
        }
    }
};

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestReportsPages)
#include "tst_reports_pages.moc"
