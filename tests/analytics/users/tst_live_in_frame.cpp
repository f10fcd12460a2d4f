// The Live page inside the analytics frame, as the app shows it: the panel of an app that has
// sent no event yet is as tall in one appearance as in the other, whichever the frame was built
// in, and fits the default window without the page scrolling; the frame's header and page tabs
// stand still between a page that scrolls and Live, which does not; at the smallest window the
// stacked cards scroll with the page alone; a click on an install's link opens its page.
#include "analytics/data/AnalyticsTabStrips.h"
#include "analytics/frame/AnalyticsAppView.h"
#include "analytics/frame/AnalyticsClock.h"
#include "analytics/users/AnalyticsLiveTab.h"
#include "analytics/users/AnalyticsUserPages.h"
#include "analytics/users/AnalyticsUserTab.h"
#include "analytics/users/LiveCards.h"
#include "app/AppRouter.h"

#include "UsersTestEnv.h"
#include "support/LayoutCheck.h"
#include "support/Settle.h"
#include "support/WindowFit.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {
// The analytics frame of a demo app on a page, at the frame's part of the default window.
std::unique_ptr<AnalyticsAppView> liveInFrameView(UsersEnv &env, AppRouter &router, const QString &app, AnalyticsPage::Kind page,
                                                  AnalyticsAppStore *&store)
{
    auto owned = std::make_unique<AnalyticsAppStore>(env.inboxNamed(app), AnalyticsPage::plain(page), env.counting, env.index, env.toasts,
                                                     env.clock, env.session, AnalyticsAppStore::Options{});
    store = owned.get();
    auto view = std::make_unique<AnalyticsAppView>(std::move(owned), router);
    view->resize(1180, 640);
    view->show();
    return view;
}
} // namespace

class TestLiveInFrame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerAnalyticsUserPages(); }
    void cleanup() { Theme::shared().setAppearance(Theme::Appearance::system); }

    void firstEventPanelIsTheSameInBothAppearances_data()
    {
        QTest::addColumn<bool>("builtDark");
        QTest::newRow("built light") << false;
        QTest::newRow("built dark") << true;
    }
    void firstEventPanelIsTheSameInBothAppearances()
    {
        QFETCH(bool, builtDark);
        UsersEnv env;
        AppRouter router;
        AnalyticsClock::shared().setNowSource([] { return QDateTime(QDate(2024, 3, 10), QTime(23, 59, 5), Qt::UTC); });
        Theme::shared().setAppearance(builtDark ? Theme::Appearance::dark : Theme::Appearance::light);
        auto store = std::make_unique<AnalyticsAppStore>(env.inboxNamed(QStringLiteral("Quiet Hours")), AnalyticsPage::plain(AnalyticsPage::Kind::live),
                                                         env.counting, env.index, env.toasts, env.clock, env.session, AnalyticsAppStore::Options{});
        AnalyticsAppView view(std::move(store), router);
        view.resize(1180, 640);  // the frame's part of the default window, under the bar and a banner
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        AnalyticsLiveTab *live = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((live = view.findChild<AnalyticsLiveTab *>()) && live->shows() == AnalyticsLiveTab::Shows::firstEvent, 15000);
        auto *scroll = view.findChild<QScrollArea *>();
        QVERIFY(scroll);
        QList<int> heights;
        for (const bool dark : {builtDark, !builtDark}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            testsupport::deliverPostedEvents();
            QM_VERIFY_LAYOUT(&view);
            heights << live->firstEvent()->height();
            QVERIFY2(scroll->verticalScrollBar()->maximum() == 0,
                     qPrintable(QStringLiteral("the page scrolls by %1 px in the %2 appearance (the panel %3 px tall)")
                                    .arg(scroll->verticalScrollBar()->maximum())
                                    .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                    .arg(live->firstEvent()->height())));
        }
        QCOMPARE(heights.at(1), heights.at(0));
        AnalyticsClock::shared().setNowSource({});
    }

    // The installs list scrolls the frame's page, Live fits it: the header's tab strip ends at the
    // same x on both (it moved by the scroll bar's width, 1142 or 1156 in the default window).
    void headerStandsStillBetweenPagesThatScrollAndNot()
    {
        UsersEnv env;
        AppRouter router;
        AnalyticsAppStore *store = nullptr;
        const auto frame = liveInFrameView(env, router, QStringLiteral("Trailhead"), AnalyticsPage::Kind::users, store);
        AnalyticsAppView &view = *frame;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *scroll = view.findChild<QScrollArea *>();
        QVERIFY(scroll);
        const auto tabsEnd = [&] {
            QWidget *tabs = view.headerBar()->tabStrip();
            return tabs->mapTo(&view, QPoint(tabs->width(), 0)).x();
        };
        const QString dir = testsupport::artifactsDir(QStringLiteral("screens"));
        const auto shoot = [&](const QString &name) {
            for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
                Theme::shared().setAppearance(appearance);
                QVERIFY(testsupport::waitForAnimations(&view));
                QM_VERIFY_LAYOUT(&view);
                QVERIFY(view.grab().save(dir + QStringLiteral("/analytics-header-%1-%2.png")
                                                   .arg(name, appearance == Theme::Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
        };
        QTRY_VERIFY_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum() > 0, 15000);
        testsupport::deliverPostedEvents();
        shoot(QStringLiteral("users"));
        const int scrolling = tabsEnd();
        store->open(AnalyticsPage::plain(AnalyticsPage::Kind::live));
        AnalyticsLiveTab *live = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((live = view.findChild<AnalyticsLiveTab *>()) && live->shows() == AnalyticsLiveTab::Shows::cards, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum(), 0, 15000);
        testsupport::deliverPostedEvents();
        shoot(QStringLiteral("live"));
        QCOMPARE(tabsEnd(), scrolling);
    }

    // A click on an install's link under "Installs right now" opens its page in the frame: the
    // Live page, list and all, is replaced while the list's viewport is still handling the click.
    void installLinkOpensItsPageByAClick()
    {
        UsersEnv env;
        AppRouter router;
        AnalyticsAppStore *store = nullptr;
        const auto frame = liveInFrameView(env, router, QStringLiteral("Trailhead"), AnalyticsPage::Kind::live, store);
        AnalyticsAppView &view = *frame;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        AnalyticsLiveTab *live = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((live = view.findChild<AnalyticsLiveTab *>()) && live->shows() == AnalyticsLiveTab::Shows::cards, 15000);
        LiveJourneysCard *card = live->cards()->journeys();
        int row = -1;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (int r = 0; r < card->model()->rowCount(); ++r)
                if (!card->installButtonRect(r).isNull())
                    return (row = r) >= 0;
            return false;
        }(), 15000);
        QVERIFY(testsupport::waitForAnimations(&view));
        const QRect link = card->installButtonRect(row);
        QVERIFY(!link.isNull());
        QTest::mouseClick(card->list()->viewport(), Qt::LeftButton, {}, link.center());
        QTRY_COMPARE_WITH_TIMEOUT(store->page().kind(), AnalyticsPage::Kind::user, 5000);
        QTRY_VERIFY(view.findChild<AnalyticsUserTab *>());
    }

    // At the smallest window Live's cards stack; the page scrolls them, no list scrolls inside it
    // (two scroll bars stood side by side), in both appearances.
    void narrowLiveScrollsWithThePageAlone()
    {
        UsersEnv env;
        AppRouter router;
        auto store = std::make_unique<AnalyticsAppStore>(env.inboxNamed(QStringLiteral("Trailhead")), AnalyticsPage::plain(AnalyticsPage::Kind::live),
                                                         env.counting, env.index, env.toasts, env.clock, env.session, AnalyticsAppStore::Options{});
        AnalyticsAppView view(std::move(store), router);
        view.resize(900, 480);  // the frame's part of the smallest window
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        AnalyticsLiveTab *live = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((live = view.findChild<AnalyticsLiveTab *>()) && live->shows() == AnalyticsLiveTab::Shows::cards, 15000);
        auto *cards = view.findChild<LiveView *>();
        QVERIFY(cards && !cards->isWide());
        for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            QVERIFY(testsupport::waitForAnimations(&view));
            QM_VERIFY_LAYOUT(&view);
            const QStringList nested = testsupport::nestedScrollBars(&view);
            QVERIFY2(nested.isEmpty(), qPrintable(nested.join(QLatin1Char('\n'))));
            const QStringList cut = testsupport::cutSideways(&view);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
            const QString dir = testsupport::artifactsDir(QStringLiteral("screens"));
            QVERIFY(view.grab().save(dir + (appearance == Theme::Appearance::dark ? QStringLiteral("/analytics-live-smallest-dark.png")
                                                                                  : QStringLiteral("/analytics-live-smallest-light.png"))));
        }
    }
};

QTEST_MAIN(TestLiveInFrame)
#include "tst_live_in_frame.moc"
