// The Compare page inside the analytics frame, opened as a user opens it (the frame first on the
// funnel, then on Compare), at a fixed day: its report arrives and the server's choice of A and B
// shows in the bar, in place of the skeleton and "Choose".
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsIndexStore.h"
#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/frame/AnalyticsAppView.h"
#include "analytics/funnels/ComparePage.h"
#include "analytics/funnels/FunnelPages.h"
#include "app/AppRouter.h"
#include "routes/AnalyticsStore.h"

#include "support/LayoutCheck.h"
#include "support/SignedInEnv.h"

#include <QTest>

class TestCompareInFrame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerAnalyticsFunnelPages(); }

    void compareShowsTheServersChoice_data()
    {
        QTest::addColumn<bool>("fromTheFunnel");
        QTest::newRow("opened on Compare") << false;
        QTest::newRow("from the funnel") << true;
    }
    void compareShowsTheServersChoice()
    {
        QFETCH(bool, fromTheFunnel);
        SignedInEnv env;
        // A day whose last 30 days hold a release of the app (its new installs open the version
        // current on their day: two versions to compare), the app's clock on the same day.
        env.api().setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
        env.clock.shiftWallClock(env.clock.now().msecsTo(QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC)));
        auto service = std::make_shared<LiveAnalyticsService>(env.client);
        AnalyticsSession session{[] {}, nullptr};
        AnalyticsIndexStore index{service, std::nullopt, session};
        AnalyticsToasts toasts;
        AppRouter router;
        qint64 inbox = 0;
        {
            std::lock_guard guard(env.api().lock());
            standin::seedAnalyticsDemo(env.api(), env.userId);
            inbox = env.api().db().one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = 'Trailhead'"))
                        ->value(QStringLiteral("id")).toLongLong();
        }
        const AnalyticsPage first = AnalyticsPage::plain(fromTheFunnel ? AnalyticsPage::Kind::funnel : AnalyticsPage::Kind::compare);
        auto store = std::make_unique<AnalyticsAppStore>(inbox, first, service, index, toasts, env.clock, session, AnalyticsAppStore::Options{});
        AnalyticsAppView view(std::move(store), router);
        view.resize(1180, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (fromTheFunnel) {
            QTest::qWait(300);
            view.store().open(AnalyticsPage::plain(AnalyticsPage::Kind::compare));
        }
        AnalyticsCompareTab *tab = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tab = view.findChild<AnalyticsCompareTab *>()) && tab->view() && !tab->report().isLoading(), 15000);
        QVERIFY(tab->shownSelection().a && tab->shownSelection().b);
        QCOMPARE(tab->bar()->segmentPill(CompareSelectionBar::Side::a)->title(), *tab->shownSelection().a);
        QCOMPARE(view.findChildren<AnalyticsCompareTab *>().size(), 1);  // one page, built once
        QM_VERIFY_LAYOUT(&view);
    }
};

QTEST_MAIN(TestCompareInFrame)
#include "tst_compare_in_frame.moc"
