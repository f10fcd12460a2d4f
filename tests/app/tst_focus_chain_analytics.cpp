// The keyboard's path through one app's analytics on the stand-in's demo account: every page of
// the tab strip (and the pages under its tabs: the comparison, a new funnel, the paths, an
// install's page, the users searched), and every state the demo's apps show (no events yet and Live waiting for the
// first one, analytics off, stopped, paused and sampled, an app a day old). Tab from the account
// button walks the window's whole focus chain, and every stop on it is a control a screen reader
// announces by name that shows, draws its focus and acts by its keys.
#include "FocusWalkDemo.h"

#include "analytics/frame/AnalyticsAppView.h"
#include "analytics/users/AnalyticsUsersTab.h"
#include "app/AppRouter.h"
#include "app/shell/MainView.h"
#include "app/shell/TopNav.h"
#include "support/AppearanceShots.h"
#include "support/DemoAppWindow.h"
#include "support/FocusPress.h"
#include "support/FocusWalk.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <memory>
#include <mutex>

namespace {
const QString kFocusChainAnalyticsPassword = QStringLiteral("focus-chain-analytics-demo-password-1");

// One screen of the walk: the demo app it shows and its page; `install` opens the page of the
// first install in the users' list, as Return on its row does; `focused`, the start of the
// accessible name of a stop also saved focused, as the user sees it; `search`, what is typed into
// the users' search (its clear button shows then).
struct AnalyticsScreen {
    const char *screen;
    const char *app;
    AnalyticsPage page;
    bool install = false;
    const char *focused = nullptr;
    const char *search = nullptr;
};

const QList<AnalyticsScreen> &analyticsScreens()
{
    using K = AnalyticsPage::Kind;
    static const QList<AnalyticsScreen> screens = {
        {"Analytics, overview", "Trailhead", AnalyticsPage::plain(K::overview)},
        {"Analytics, funnel", "Trailhead", AnalyticsPage::plain(K::funnel)},
        {"Analytics, compare", "Trailhead", AnalyticsPage::plain(K::compare)},
        {"Analytics, new funnel", "Trailhead", AnalyticsPage::customFunnel(std::nullopt)},
        {"Analytics, retention", "Trailhead", AnalyticsPage::plain(K::retention)},
        {"Analytics, activity", "Trailhead", AnalyticsPage::plain(K::activity), false, "WAU"},
        {"Analytics, events", "Trailhead", AnalyticsPage::events(std::nullopt)},
        {"Analytics, paths", "Trailhead", AnalyticsPage::paths(std::nullopt)},
        {"Analytics, users", "Trailhead", AnalyticsPage::plain(K::users)},
        {"Analytics, install", "Trailhead", AnalyticsPage::plain(K::users), true, "Copy the install id"},
        // After the install's page: the typed search stays, and the list shows what it finds.
        {"Analytics, users searched", "Trailhead", AnalyticsPage::plain(K::users), false, "Clear the search", "a1"},
        {"Analytics, revenue", "Trailhead", AnalyticsPage::plain(K::revenue)},
        {"Analytics, live", "Trailhead", AnalyticsPage::plain(K::live)},
        {"Analytics, setup", "Trailhead", AnalyticsPage::plain(K::setup), false, "The same key as Feedback"},
        {"No events yet, overview", "Quiet Hours", AnalyticsPage::plain(K::overview)},
        {"No events yet, live", "Quiet Hours", AnalyticsPage::plain(K::live), false, "Set up the app"},
        {"No events yet, setup", "Quiet Hours", AnalyticsPage::plain(K::setup), false, "Your app key is ready"},
        {"Sampled, overview", "Tidepool", AnalyticsPage::plain(K::overview)},
        {"Paused, overview", "Ledger Lite", AnalyticsPage::plain(K::overview)},
        {"Stopped, overview", "Nightjar", AnalyticsPage::plain(K::overview)},
        {"A day old, activity", "Sprout", AnalyticsPage::plain(K::activity)},
        {"Analytics off", "Lantern", AnalyticsPage::plain(K::overview)},
    };
    return screens;
}
} // namespace

class TestFocusChainAnalytics : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_demo.open(QStringLiteral("tst_focus_chain_analytics"), kFocusChainAnalyticsPassword); }

    void cleanupTestCase() { m_demo.close(); }

    void everyStopIsANamedControlThatDrawsItsFocus_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < analyticsScreens().size(); ++i)
            QTest::newRow(analyticsScreens().at(i).screen) << i;
    }

    void everyStopIsANamedControlThatDrawsItsFocus()
    {
        QFETCH(int, index);
        const AnalyticsScreen &screen = analyticsScreens().at(index);
        RootView *root = m_demo.window();
        const std::optional<qint64> inbox = inboxOf(QString::fromLatin1(screen.app));
        QVERIFY2(inbox, screen.app);
        const auto show = [this, root, &screen, &inbox] { showScreen(root, screen, *inbox); };
        show();
        if (QTest::currentTestFailed())
            return;
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root));
        QWidget *area = root->findChild<QWidget *>(QStringLiteral("screenArea"));
        const auto start = [root]() -> QWidget * { return root->mainView() ? root->mainView()->topNav()->accountButton() : nullptr; };
        testsupport::walkFocusChain(QString::fromLatin1(screen.screen), start(), area, 4, m_demo.screenHooks(show, start));
        if (QTest::currentTestFailed() || !screen.focused)
            return;
        QWidget *stop = nullptr;
        for (QWidget *w : area->findChildren<QWidget *>())
            if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && w->accessibleName().startsWith(QLatin1String(screen.focused)))
                stop = w;
        QVERIFY2(stop, screen.focused);
        stop->setFocus(Qt::TabFocusReason);
        QVERIFY(testsupport::saveInBothAppearances(*root, QStringLiteral("focus-chain-") + testsupport::focusShotName(QString::fromLatin1(screen.screen))
                                                              + QStringLiteral("-focused")));
    }

    // A view unpinned by its card's button, and pinned again by its chip's, leaves the focus on
    // the view's button in its new place ("Unpin" turned "Pin" and back), never on the container
    // the card or the chip stood in.
    void pinKeepsTheFocusOnTheView()
    {
        RootView *root = m_demo.window();
        const std::optional<qint64> inbox = inboxOf(QStringLiteral("Trailhead"));
        QVERIFY(inbox);
        showScreen(root, analyticsScreens().at(0), *inbox);
        if (QTest::currentTestFailed())
            return;
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root));
        QWidget *area = root->findChild<QWidget *>(QStringLiteral("screenArea"));
        const auto button = [area](const QString &name) -> QWidget * {
            for (QAbstractButton *b : area->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->accessibleName() == name)
                    return b;
            return nullptr;
        };
        // Every pinned view, each unpinned and pinned again.
        QStringList views;
        for (QAbstractButton *b : area->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->accessibleName().startsWith(QLatin1String("Unpin ")))
                views << b->accessibleName().mid(6);
        QVERIFY2(!views.isEmpty(), "no pinned view");
        for (const QString &view : std::as_const(views)) {
            for (const QString &from : {QStringLiteral("Unpin "), QStringLiteral("Pin ")}) {
                QWidget *pressed = button(from + view);
                QVERIFY2(pressed, qPrintable(from + view));
                const QWidget *firstStop = testsupport::firstFocusStopOf(root);
                pressed->setFocus(Qt::TabFocusReason);
                QTRY_VERIFY(pressed->hasFocus());
                QTest::keyClick(pressed, Qt::Key_Return);
                QVERIFY(settle());
                const QString to = (from == QLatin1String("Pin ") ? QStringLiteral("Unpin ") : QStringLiteral("Pin ")) + view;
                QTRY_VERIFY2(QApplication::focusWidget() && QApplication::focusWidget()->accessibleName() == to,
                             qPrintable(from + view + QStringLiteral(": the focus is on ") + testsupport::focusChainDescription(QApplication::focusWidget())));
                QCOMPARE(testsupport::focusLandingFault(QApplication::focusWidget(), firstStop), QString());
            }
        }
    }

private:
    // Shows `screen` of the app's analytics `inbox`, as a user reaches it.
    void showScreen(RootView *root, const AnalyticsScreen &screen, qint64 inbox)
    {
        root->router().openAnalytics(inbox, screen.page);
        AnalyticsAppView *view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(view = testsupport::shownChild<AnalyticsAppView>(root), 30000);
        // The frame's own tabs change its page without a route: the same route again leaves it
        // where a pressed tab took it, so the page is opened as a tab opens it.
        if (!(view->store().page() == screen.page))
            view->store().open(screen.page);
        QVERIFY(settle());
        if (screen.search) {
            AnalyticsUsersTab *users = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(users = testsupport::shownChild<AnalyticsUsersTab>(root), 30000);
            QLineEdit *search = users->searchField();
            search->setFocus(Qt::TabFocusReason);
            search->selectAll();
            QTest::keyClicks(search, QString::fromLatin1(screen.search));
            QVERIFY(settle());
        }
        if (!screen.install)
            return;
        AnalyticsUsersTab *users = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((users = testsupport::shownChild<AnalyticsUsersTab>(root)) && users->list()->model()
                                     && users->list()->model()->rowCount() > 0,
                                 30000);
        QListView *list = users->list();
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!testsupport::shownChild<AnalyticsUsersTab>(root), 30000);
        QVERIFY(settle());
    }

    // The analytics inbox of the demo app named `name`.
    std::optional<qint64> inboxOf(const QString &name)
    {
        standin::Api &api = m_demo.api();
        std::lock_guard guard(api.lock());
        const auto row = api.db().one(QStringLiteral("SELECT analytics_inboxes.id AS id FROM analytics_inboxes JOIN tracked_apps"
                                                     " ON tracked_apps.id = analytics_inboxes.tracked_app_id WHERE tracked_apps.name = ?"),
                                      {name});
        if (!row)
            return std::nullopt;
        return row->value(QStringLiteral("id")).toLongLong();
    }

    bool settle() { return m_demo.settle(); }

    FocusWalkDemo m_demo;
};

QTEST_MAIN(TestFocusChainAnalytics)
#include "tst_focus_chain_analytics.moc"
