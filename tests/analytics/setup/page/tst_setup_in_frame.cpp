// The setup page inside the analytics frame, as the app shows it, at the default and the smallest
// window: its scroll area (which keeps the side list in view beside the sections) reaches the
// window's bottom edge instead of stopping above a blank band, no scroll bar stands inside another,
// and the layout check passes.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsIndexStore.h"
#include "analytics/frame/AnalyticsAppView.h"
#include "analytics/frame/AnalyticsPageRegistry.h"
#include "analytics/setup/page/AnalyticsSetupPage.h"
#include "app/AppRouter.h"
#include "routes/AnalyticsStore.h"
#include "ui/setup/SetupControls.h"

#include "support/LayoutCheck.h"
#include "support/QuietNetwork.h"
#include "support/AnalyticsClientEnv.h"
#include "support/WindowFit.h"

#include <QTest>

void registerAnalyticsSetupPages();

namespace {

struct SetupFrameEnv : AnalyticsClientEnv {
    AppRouter router;
    qint64 inbox = 0;

    SetupFrameEnv()
    {
        std::lock_guard guard(api().lock());
        inbox = api().db().one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = 'Trailhead'"))
                    ->value(QStringLiteral("id")).toLongLong();
    }
};

} // namespace

class TestSetupInFrame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerAnalyticsSetupPages(); }

    void reachesTheWindowsBottom_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default") << QSize(1180, 760);
        QTest::newRow("smallest") << QSize(900, 600);
    }
    void reachesTheWindowsBottom()
    {
        QFETCH(QSize, size);
        SetupFrameEnv env;
        auto store = std::make_unique<AnalyticsAppStore>(env.inbox, AnalyticsPage::plain(AnalyticsPage::Kind::setup), env.service, env.index,
                                                         env.toasts, env.clock, env.session, AnalyticsAppStore::Options{});
        AnalyticsAppView view(std::move(store), env.router);
        view.resize(size);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        AnalyticsSetupPage *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = view.findChild<AnalyticsSetupPage *>()) && page->store().payload(), 15000);
        QVERIFY(testsupport::waitForQuietNetwork(env.client));
        QM_VERIFY_LAYOUT(&view);
        QStringList problems = testsupport::pagesShortOfTheBottom(&view);
        // The page's own scroll area, the one whose sections are cut at its edge.
        const QRect area(page->scroll()->mapTo(&view, QPoint(0, 0)), page->scroll()->size());
        if (area.bottom() + 1 + 2 < view.height())
            problems << QStringLiteral("the setup page's scroll area ends at %1 of the window's %2 px").arg(area.bottom() + 1).arg(view.height());
        problems << testsupport::nestedScrollBars(&view);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestSetupInFrame)
#include "tst_setup_in_frame.moc"
