// The Events page against the in-process stand-in, as a person uses it: the list loads, a row
// opens the event's sheet through the page, the prop changes, an alert is set, updated and
// deleted with the marker following, "What happens next" leaves for the paths page, and the
// sheet closes back to the list without reloading it. Every state shown runs the layout check.
#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/events/AnalyticsAlertPanel.h"
#include "analytics/events/AnalyticsBreakdownSheet.h"
#include "analytics/events/AnalyticsEventTable.h"
#include "analytics/events/AnalyticsEventsTab.h"
#include "analytics/events/AnalyticsValueTable.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsPageRegistry.h"
#include "analytics/frame/AnalyticsTrendBars.h"

#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "EventsTestSupport.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ThemedLabel.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "ui/table/DataTableView.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Builds the Events tab inside a shown, scrolling host window, on the server and store that the
// base class provides. Each test makes its own, then waits with listed() or drawn() before it
// reads the tab. The tab, the scroll area and everything in them are children of `host`, so the
// raw pointers dangle once `host` is reset.
struct PageEnv : EventsServerStore {
    std::unique_ptr<QWidget> host;
    QScrollArea *scroll = nullptr;
    AnalyticsEventsTab *tab = nullptr;

    explicit PageEnv(const char *app = "Trailhead") : EventsServerStore(app)
    {
        host = std::make_unique<QWidget>();
        host->setAutoFillBackground(true);
        // The connection below uses the host as its context object, so it ends when the host is
        // deleted and the lambda never touches a dead widget.
        auto paint = [this] {
            QPalette p = host->palette();
            p.setColor(QPalette::Window, Theme::pageBackground());
            host->setPalette(p);
        };
        // Called once by hand because the signal only reports later theme changes.
        paint();
        QObject::connect(&Theme::shared(), &Theme::changed, host.get(), paint);
        // The page sits in a scrolling column, as in the analytics frame.
        auto *outer = new QVBoxLayout(host.get());
        outer->setContentsMargins(0, 0, 0, 0);
        scroll = new QScrollArea;
        // Lets the inner widget follow the viewport's width and grow to the height its content
        // needs, which is what makes the page scroll when the list is tall.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->viewport()->setAutoFillBackground(false);
        outer->addWidget(scroll);
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        column->setContentsMargins(24, 20, 24, 20);
        // Must come before makeAnalyticsPage(): cleanup() clears the registered pages after every
        // test, so each environment registers them again.
        registerAnalyticsEventsPages();
        tab = qobject_cast<AnalyticsEventsTab *>(makeAnalyticsPage(AnalyticsPage::Kind::events, *store, inner));
        column->addWidget(tab);
        // Takes the spare height when the window is taller than the list, so the tab is not
        // stretched.
        column->addStretch(1);
        // Set once the inner widget has its layout, as QScrollArea requires; the scroll area owns
        // the widget from here.
        scroll->setWidget(inner);
        host->resize(1180, 760);
        host->show();
        testsupport::expectExposed(host.get());
    }
    // The widgets go first, while the store in the base class still exists, and only then are the
    // cache writes waited for. The reset does nothing if a test has already reset the host.
    ~PageEnv()
    {
        host.reset();
        waitForCacheWritesForTesting();
    }
    // True once the list, the adoption figures and the alert rules are all in and the list widget
    // exists. Waiting for the list alone would let a test read markers or open the alert panel
    // before the rules arrive.
    bool listed()
    {
        return waitUntil([&] {
            return tab->model().list().value() && tab->model().adoption().value() && tab->model().rulesState() == AnalyticsEventsModel::RulesState::loaded &&
                   !tab->model().list().isLoading() && tab->list();
        });
    }
    // True once a sheet is open with a breakdown and neither the drawer nor the trend is loading.
    // The trend may have ended in any other state, so a test that needs its bars checks for them
    // itself.
    bool drawn()
    {
        return waitUntil([&] {
            return tab->sheet() && tab->model().selectedBreakdown() && !tab->model().isLoadingDrawer() &&
                   tab->model().trend().kind() != AnalyticsEventsModel::Trend::Kind::loading;
        });
    }
    // Row number in the table's present order, or -1 when the event is not listed. Take it again
    // if the order may have changed.
    int rowOf(const QString &event)
    {
        const auto &rows = tab->list()->table()->model()->rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].event.name == event)
                return i;
        return -1;
    }
    // The event must be in the list. The row is scrolled into view before its rectangle is read,
    // because visualRect() answers in viewport coordinates that move with scrolling.
    void clickRow(const QString &event)
    {
        auto *view = tab->list()->table()->view();
        const int row = rowOf(event);
        view->scrollTo(view->model()->index(row, 0));
        const QRect cell = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
};
} // namespace

// Drives the whole page over a server. Every test builds its own PageEnv, so only the page
// registry outlives a test.
class TestEventsPage : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function, also when a check failed and returned early; the
    // test's PageEnv is already destroyed by then.
    void cleanup() { clearAnalyticsPagesForTesting(); }

    // In the frame's scrolling page the list is as tall as its rows: no scroll area of its own
    // stops it at a fixed height with the last rows cut off above the window's bottom.
    void listScrollsWithThePage()
    {
        PageEnv env;
        QVERIFY(env.listed());
        // A window lower than the list: the page scrolls, the list keeps every row.
        env.host->resize(1180, 420);
        // The resize only takes full effect once the posted layout events have run; the geometry
        // below would otherwise be the old one.
        testsupport::deliverPostedEvents();
        // The table view does not count here: item views derive from QAbstractScrollArea, not from
        // QScrollArea.
        QVERIFY(env.tab->findChildren<QScrollArea *>().isEmpty());
        DataTableView *view = env.tab->list()->table()->view();
        const int rows = view->model()->rowCount();
        // Makes sure the list is long enough for the low window to matter.
        QVERIFY(rows > 8);
        const QRect last = view->visualRect(view->model()->index(rows - 1, 0));
        QVERIFY2(last.bottom() <= view->viewport()->height(), qPrintable(QStringLiteral("%1 > %2").arg(last.bottom()).arg(view->viewport()->height())));
        // The page, not the list, scrolls: it is taller than the window.
        QVERIFY(env.scroll->widget()->height() > env.scroll->viewport()->height());
        QM_VERIFY_LAYOUT(env.host);
    }

    void listOpensTheSheetThroughThePage()
    {
        PageEnv env;
        QVERIFY(env.tab);
        QVERIFY(env.listed());
        // The baseline for the last check of this test: opening and closing a sheet must leave the
        // count at 1.
        QCOMPARE(env.tab->loadsStarted(), 1);
        QVERIFY(env.rowOf(QStringLiteral("share_trail")) >= 0);
        QVERIFY(env.tab->list()->table()->isVisible());
        QM_VERIFY_LAYOUT(env.host);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-events-page")));

        // A row changes the page; the model follows and the sheet opens over the list.
        env.clickRow(QStringLiteral("share_trail"));
        // The page changes within the click itself, so it is compared without waiting; the sheet
        // needs drawn() because its data is loaded.
        QCOMPARE(env.store->page(), AnalyticsPage::events(QStringLiteral("share_trail")));
        QVERIFY(env.drawn());
        AnalyticsBreakdownSheet *sheet = env.tab->sheet();
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->width(), AnalyticsBreakdownSheet::sheetWidth);
        QVERIFY(sheet->height() >= AnalyticsBreakdownSheet::minHeight && sheet->height() <= AnalyticsBreakdownSheet::maxHeight);
        QVERIFY(sheet->whatHappensNextButton());
        QVERIFY(sheet->body()->trendBars() && sheet->body()->trendBars()->isVisible());
        QVERIFY(sheet->subtitleLabel()->text().endsWith(QStringLiteral(" installs in this period.")));
        QM_VERIFY_LAYOUT(sheet);
        QVERIFY(testsupport::saveInBothAppearances(*sheet, QStringLiteral("analytics-events-sheet")));

        // Another prop from the menu: over 20 values, the top 20 listed.
        AnalyticsMenuPill *pill = sheet->body()->propPill();
        // `rows` is a callable that yields the menu's entries, so it must be set before it is
        // called. Running an entry's action picks the prop without opening the menu.
        QVERIFY(pill->rows);
        const auto rows = pill->rows();
        bool picked = false;
        for (const auto &row : rows)
            if (row.label == QLatin1String("trail")) {
                row.action();
                picked = true;
            }
        // Without this, a menu that lacks the prop would only show up as a timeout in the wait
        // below.
        QVERIFY(picked);
        // Both conditions are needed: the prop shows that the choice was taken up, the loading
        // flag that its values have arrived.
        QVERIFY(env.waitUntil([&] { return env.tab->model().selectedBreakdown()->prop == QStringLiteral("trail") && !env.tab->model().isLoadingDrawer(); }));
        QCOMPARE(pill->title(), QStringLiteral("trail"));
        QVERIFY(sheet->body()->valueTable());
        QVERIFY(sheet->body()->valueTable()->caption()->accessibleName().startsWith(QStringLiteral("Top 20 values of trail, received ")));
        QCOMPARE(sheet->body()->valueTable()->model()->rowCount(), 20);
        QM_VERIFY_LAYOUT(sheet);
        QVERIFY(testsupport::saveInBothAppearances(*sheet, QStringLiteral("analytics-events-sheet-trail")));

        // Escape closes it: the model first, then the page; the list is not loaded again.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(env.waitUntil([&] { return !env.tab->sheet(); }));
        QVERIFY(!env.tab->model().selected());
        QCOMPARE(env.store->page(), AnalyticsPage::events(std::nullopt));
        // Runs whatever the page change has queued, to show that it does not open the sheet again.
        testsupport::deliverPostedEvents();
        QVERIFY(!env.tab->sheet());
        QCOMPARE(env.tab->loadsStarted(), 1);
    }

    void alertsSetUpdateAndDeleteWithTheMarkerFollowing()
    {
        PageEnv env;
        QVERIFY(env.listed());
        env.clickRow(QStringLiteral("app_open"));
        QVERIFY(env.drawn());
        AnalyticsBreakdownSheet *sheet = env.tab->sheet();
        // app_open is one of the events that offer no next step, unlike share_trail above.
        QVERIFY(!sheet->whatHappensNextButton());
        sheet->alertToggle()->click();
        AnalyticsAlertPanel *panel = sheet->alertPanel();
        QVERIFY(panel && panel->isVisible());
        QVERIFY(sheet->alertToggle()->isChecked());
        // app_open has no rule yet, so the field holds the default of 50.
        QCOMPARE(panel->threshold(), QStringLiteral("50"));
        QM_VERIFY_LAYOUT(sheet);
        QVERIFY(testsupport::saveInBothAppearances(*sheet, QStringLiteral("analytics-events-sheet-alert")));

        // Set: the row gets its marker.
        panel->save();
        // Saving is asynchronous. The panel stays busy until the answer is handled, so the error,
        // the rule rows and the marker are read only afterwards.
        QVERIFY(env.waitUntil([&] { return !panel->isBusy(); }));
        QVERIFY(!panel->error());
        QCOMPARE(panel->ruleRows().size(), 1);
        QCOMPARE(panel->saveButton()->title(), QStringLiteral("Update"));
        // Kept to look at the same row again after the rule is deleted.
        const int row = env.rowOf(QStringLiteral("app_open"));
        QVERIFY(env.tab->list()->table()->model()->rows()[row].alert.has_value());
        QCOMPARE(env.toasts.current()->message, QStringLiteral("Alert saved."));
        // Update: a spike that fires at once on the simulator's days makes the marker a dot.
        panel->pickKind(AnalyticsAlertKind::drop);
        // The kind is picked first because a change of kind throws typed text away. 10 is the
        // lowest threshold the panel accepts.
        panel->editThreshold(QStringLiteral("10"));
        panel->save();
        QVERIFY(env.waitUntil([&] { return !panel->isBusy(); }));
        QCOMPARE(env.tab->model().rules().last().thresholdPercent, 10);
        // Still one row: the second save changed the existing rule and did not add another.
        QCOMPARE(panel->ruleRows().size(), 1);
        QM_VERIFY_LAYOUT(sheet);
        // Delete: the marker goes.
        panel->deleteRule(env.tab->model().rules().last());
        QVERIFY(env.waitUntil([&] { return !panel->isBusy(); }));
        QVERIFY(panel->ruleRows().isEmpty());
        QVERIFY(!env.tab->list()->table()->model()->rows()[row].alert.has_value());
        QCOMPARE(env.toasts.current()->message, QStringLiteral("Alert deleted."));
        // The server refuses a threshold outside its range.
        env.force(QStringLiteral("POST"), env.path(QStringLiteral("alerts")),
                  standin::Reply::validation(QJsonObject{{"threshold_percent", QJsonArray{"Enter a whole number from 10% to 100%."}}},
                                             QStringLiteral("Enter a whole number from 10% to 100%.")));
        // With the rule deleted, this save creates one with a POST to alerts, the request the
        // forced reply answers. Saving over an existing rule would go to that rule's own path.
        panel->save();
        QVERIFY(env.waitUntil([&] { return !panel->isBusy(); }));
        QCOMPARE(panel->error(), QStringLiteral("Enter a whole number from 10% to 100%."));
        QM_VERIFY_LAYOUT(sheet);
        QVERIFY(testsupport::saveInBothAppearances(*sheet, QStringLiteral("analytics-events-sheet-alert-error")));
    }

    void sheetWhileOffline()
    {
        PageEnv env;
        QVERIFY(env.listed());
        env.clickRow(QStringLiteral("share_trail"));
        QVERIFY(env.drawn());
        AnalyticsBreakdownSheet *sheet = env.tab->sheet();
        // A refresh that fails keeps the split, dimmed under the stale line.
        env.server.stop();
        // The server is already stopped, so this load fails while the sheet still holds the
        // earlier breakdown.
        testsupport::run(env.tab->model().load());
        QVERIFY(sheet->body()->staleLine()->isVisible());
        QCOMPARE(sheet->body()->staleLine()->message(), QStringLiteral("Offline - these numbers are from before your last change."));
        // Waits for any value under 0.7, so the check does not hang on the exact strength of the
        // dimming.
        QVERIFY(env.waitUntil([&] { return sheet->body()->dataOpacity() < 0.7; }));
        QM_VERIFY_LAYOUT(sheet);
        QVERIFY(testsupport::saveInBothAppearances(*sheet, QStringLiteral("analytics-events-sheet-stale")));
        // Another event opened while offline: the problem with its retry.
        env.store->replaceEventsPage(AnalyticsPage::events(QStringLiteral("purchase")));
        // The sheet is asked for anew on every poll; the earlier pointer is not used once the
        // event has changed.
        QVERIFY(env.waitUntil([&] { return env.tab->sheet() && env.tab->sheet()->problem() && env.tab->sheet()->problem()->isVisible(); }));
        QCOMPARE(env.tab->sheet()->problem()->message(), QString::fromUtf8(AnalyticsFailure::offlineText));
        QM_VERIFY_LAYOUT(env.tab->sheet());
        QVERIFY(testsupport::saveInBothAppearances(*env.tab->sheet(), QStringLiteral("analytics-events-sheet-problem")));
    }

    void whatHappensNextLeavesForThePathsPage()
    {
        PageEnv env;
        QVERIFY(env.listed());
        env.clickRow(QStringLiteral("share_trail"));
        QVERIFY(env.drawn());
        env.tab->sheet()->whatHappensNextButton()->click();
        QVERIFY(env.waitUntil([&] { return !env.tab->sheet(); }));
        QCOMPARE(env.store->page(), AnalyticsPage::paths(QStringLiteral("share_trail")));
        // Leaving through the button must also clear the selection, or the model would still hold
        // an event whose sheet is gone.
        QVERIFY(!env.tab->model().selected());
    }

    void periodChangeReloadsButOpeningAnEventDoesNot()
    {
        PageEnv env;
        QVERIFY(env.listed());
        // Opens the event through the store, without a click on its row.
        env.store->replaceEventsPage(AnalyticsPage::events(QStringLiteral("purchase")));
        QVERIFY(env.drawn());
        QCOMPARE(env.tab->loadsStarted(), 1);
        AnalyticsFilterState f = env.store->filters();
        f.period = AnalyticsPeriodChoice::days(7);
        env.store->setFilters(f);
        // Compared without waiting: setFilters() has started the second load by the time it
        // returns.
        QCOMPARE(env.tab->loadsStarted(), 2);
        // Seven daily figures identify the new period's answer. value(0) gives an empty default
        // when there are no events, so the poll goes on instead of reading out of range.
        QVERIFY(env.waitUntil([&] { return env.tab->model().list().value()->events.value(0).daily.size() == 7 && !env.tab->model().isLoadingDrawer(); }));
        QVERIFY(env.tab->sheet());  // the drawer reloaded in place
        QCOMPARE(env.tab->model().selected(), QStringLiteral("purchase"));
    }

    void linkedTrendChoosesTheFirstProp()
    {
        PageEnv env;
        // Set before the page changes, so it is in place when the event opens and its prop is
        // chosen.
        env.store->linkedTrend = AnalyticsLinkedTrend{QStringLiteral("permission_result"), QStringLiteral("result")};
        env.store->replaceEventsPage(AnalyticsPage::events(QStringLiteral("permission_result")));
        QVERIFY(env.drawn());
        QCOMPARE(env.tab->model().selectedBreakdown()->prop, QStringLiteral("result"));
    }

    void appWithoutEventsAndSignOutWithTheSheetOpen()
    {
        {
            // An app whose list is empty. listed() still succeeds, since an empty report is a
            // value too. The inner scope ends this environment before the next one is built.
            PageEnv env("Quiet Hours");
            QVERIFY(env.listed());
            QVERIFY(env.tab->list()->emptyNote() && env.tab->list()->emptyNote()->isVisible());
            QM_VERIFY_LAYOUT(env.host);
            QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-events-page-empty")));
        }
        PageEnv env;
        QVERIFY(env.listed());
        env.clickRow(QStringLiteral("purchase"));
        // Waits only for the sheet, not for drawn(), so its requests can still be under way when
        // the host goes.
        QVERIFY(env.waitUntil([&] { return env.tab->sheet() != nullptr; }));
        // Signing out deletes the screens at once, the sheet's requests still on their way.
        QPointer<AnalyticsBreakdownSheet> sheet = env.tab->sheet();
        env.host.reset();
        // The QPointer turned null, so the sheet was deleted along with the host and not left for
        // later.
        QVERIFY(!sheet);
        testsupport::deliverPostedEvents();
    }
};

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is declared in this source file.
QTEST_MAIN(TestEventsPage)
#include "tst_events_page.moc"
