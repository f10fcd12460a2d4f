// The keyboard's path through the signed-in window: on every screen of the stand-in's demo account
// (each section, both tabs of Apps & lists, a keyword list, every tab of an app's page, the
// optimizer, the feedback inbox with a conversation open, feedback setup, the analytics home),
// Tab from the account button walks the window's whole focus chain (on the onboarding wizard, and
// signed out on the sign-in and the registration screens, from their first control), and every
// stop on it is a control a screen reader announces by name (never a container or a covering
// filler) that draws its focus (a text field by its ring or frame, not by its caret), so a
// keyboard user sees where they are, and acts by its keys; whatever a click works on the screen is
// a stop. The top
// bar's appearance button says which appearance is on, and follows a switch. One app's analytics
// in all its states: tst_focus_chain_analytics.cpp; the sheets and popovers:
// tst_focus_chain_sheets.cpp.
#include "FocusWalkDemo.h"

#include "app/AppRouter.h"
#include "app/shell/MainView.h"
#include "app/shell/TopNav.h"
#include "appdetail/AppDetailPage.h"
#include "dashboard/DashboardView.h"
#include "apps/AppsView.h"
#include "feedback/inbox/FeedbackInboxView.h"
#include "feedback/inbox/FeedbackListViews.h"
#include "feedback/inbox/FeedbackThreadView.h"
#include "onboarding/OnboardingAccess.h"
#include "service/AuthStore.h"
#include "support/AppearanceShots.h"
#include "support/DemoAppWindow.h"
#include "support/FocusPress.h"
#include "support/FocusWalk.h"
#include "support/Settle.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {
const QString kFocusChainPassword = QStringLiteral("focus-chain-demo-password-1");
} // namespace

class TestFocusChain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_demo.open(QStringLiteral("tst_focus_chain"), kFocusChainPassword); }

    void cleanupTestCase() { m_demo.close(); }

    // A conversation holds no control of its own: its column is the stop, named, drawn focused,
    // and the arrows and Page Down scroll it as a reader expects (before the walks: their presses
    // resolve and archive conversations).
    void conversationScrollsByKeyboard()
    {
        RootView *root = m_demo.window();
        const QSize before = root->size();
        root->resize(900, 600);
        openScreen(QStringLiteral("Feedback inbox"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(settle());
        auto *inbox = testsupport::shownChild<FeedbackInboxView>(root);
        QVERIFY(inbox && inbox->threadView());
        QScrollArea *column = nullptr;
        for (QScrollArea *scroll : inbox->threadView()->findChildren<QScrollArea *>())
            if (scroll->accessibleName() == QLatin1String("Conversation"))
                column = scroll;
        QVERIFY(column);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(column);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Document);
        // Reached by Tab from the conversation list.
        QWidget *at = inbox->listPane()->listView();
        at->setFocus(Qt::TabFocusReason);
        for (int step = 0; step < 40 && QApplication::focusWidget() != column; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            testsupport::deliverPostedEvents();
        }
        QCOMPARE(QApplication::focusWidget(), column);
        QCOMPARE(testsupport::focusStopFault(root, column), QString());
        QVERIFY(testsupport::saveInBothAppearances(*root, QStringLiteral("focus-chain-conversation")));
        // A conversation longer than its column.
        column->widget()->setMinimumHeight(column->viewport()->height() * 3);
        testsupport::deliverPostedEvents();
        QScrollBar *bar = column->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(0);
        QTest::keyClick(column, Qt::Key_PageDown);
        QVERIFY(bar->value() > 0);
        const int paged = bar->value();
        QTest::keyClick(column, Qt::Key_Up);
        QVERIFY(bar->value() < paged);
        root->resize(before);
    }

    // A press that opens another screen or another conversation, or that puts new content where
    // the pressed control stood, leaves the focus where a keyboard user and a screen reader find
    // it: on what replaced the control, or on what it opened (a named control, or the screen by
    // its title), never on a filler, a container or the window's first stop (before the walks:
    // their presses resolve conversations).
    void aPressLeavesTheFocusOnWhatItOpened_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("key");
        // The top bar's sections, pressed by a screen reader (or a click: the focus stays in the
        // screen that goes), from a control of the overview.
        for (const char *section : {"Apps & lists", "Reverse Lookup", "Feedback", "Analytics"})
            QTest::newRow(section) << QString::fromLatin1(section) << 0;
        QTest::newRow("Research, from an example term") << QStringLiteral("Example term") << int(Qt::Key_Return);
        QTest::newRow("Feedback setup") << QStringLiteral("Feedback setup") << int(Qt::Key_Return);
        QTest::newRow("An analytics app") << QStringLiteral("An analytics app") << int(Qt::Key_Return);
        QTest::newRow("Other conversations, Return") << QStringLiteral("Other conversations") << int(Qt::Key_Return);
        QTest::newRow("Other conversations, Space") << QStringLiteral("Other conversations") << int(Qt::Key_Space);
    }

    void aPressLeavesTheFocusOnWhatItOpened()
    {
        QFETCH(QString, press);
        QFETCH(int, key);
        RootView *root = m_demo.window();
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root));
        AppRouter &router = root->router();
        QWidget *control = nullptr;
        QWidget *focused = nullptr;
        const auto shownButton = [](QWidget *area, const QString &name) -> QWidget * {
            for (QAbstractButton *b : area->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->accessibleName().startsWith(name))
                    return b;
            return nullptr;
        };
        if (press == QLatin1String("Other conversations")) {
            openScreen(QStringLiteral("Feedback inbox"));
            QVERIFY(settle());
            control = relatedConversation();
        } else if (press == QLatin1String("Example term")) {
            router.show(AppSection::dashboard);
            QVERIFY(settle());
            control = shownButton(root->mainView()->currentScreen(), DashboardView::exampleKeywords.first());
        } else if (press == QLatin1String("Feedback setup")) {
            router.show(AppSection::feedback);
            QVERIFY(settle());
            control = shownButton(root->findChild<QWidget *>(QStringLiteral("screenArea")), QStringLiteral("Setup"));
        } else if (press == QLatin1String("An analytics app")) {
            router.show(AppSection::analytics);
            QVERIFY(settle());
            // The first app's row ("Trailhead, 2,918 installs").
            for (QWidget *row : root->findChild<QWidget *>(QStringLiteral("screenArea"))->findChildren<QWidget *>())
                if (!control && row->isVisible() && (row->focusPolicy() & Qt::TabFocus) && row->accessibleName().endsWith(QStringLiteral(" installs")))
                    control = row;
        } else {
            router.show(AppSection::dashboard);
            QVERIFY(settle());
            focused = testsupport::firstFocusStopOf(root->mainView()->currentScreen());
            QVERIFY(focused);
            for (QAbstractButton *item : root->mainView()->topNav()->findChildren<QAbstractButton *>())
                if (item->isVisible() && item->accessibleName().startsWith(press))
                    control = item;
        }
        QVERIFY2(control, qPrintable(press));
        const QString name = control->accessibleName();
        const QWidget *firstStop = testsupport::firstFocusStopOf(root);
        if (focused) {
            focused->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(focused->hasFocus());
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
            QVERIFY(iface && iface->actionInterface());
            iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            control->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(control->hasFocus());
            QTest::keyClick(control, Qt::Key(key));
        }
        QVERIFY(settle());
        const QString fault = testsupport::focusLandingFault(QApplication::focusWidget(), firstStop);
        QVERIFY2(fault.isEmpty(), qPrintable(press + QStringLiteral(" (\"") + name + QStringLiteral("\"): ") + fault));
        // It stays there once what the press started has come in.
        QTest::qWait(200);
        QVERIFY(settle());
        QVERIFY2(testsupport::focusLandingFault(QApplication::focusWidget(), firstStop).isEmpty(), qPrintable(press));
    }

    void everyStopIsANamedControlThatDrawsItsFocus_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char *screen : {"Overview", "Apps & lists", "Apps & lists, apps", "Analytics home", "Research", "Reverse Lookup", "Keyword list", "App page, Keywords",
                                   "App page, Ranking keywords", "App page, Performance", "App page, Competitors", "App page, Metadata",
                                   "App page, Ratings & reviews", "Optimizer", "Icons", "Settings", "Feedback inbox", "Feedback setup",
                                   "Onboarding wizard"})
            QTest::newRow(screen) << QString::fromLatin1(screen);
    }

    void everyStopIsANamedControlThatDrawsItsFocus()
    {
        QFETCH(QString, screen);
        RootView *root = m_demo.window();
        openScreen(screen);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(settle());
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root));

        // The wizard covers the window: its path starts at its first control.
        const bool wizard = screen == QLatin1String("Onboarding wizard");
        const auto startOf = [root, wizard]() -> QWidget * {
            if (wizard)
                return root->onboardingWizard() ? testsupport::firstFocusStopOf(root->onboardingWizard()) : nullptr;
            return root->mainView() ? root->mainView()->topNav()->accountButton() : nullptr;
        };
        QWidget *start = startOf();
        QVERIFY(start);
        // A press that left the screen (another section, a step of the wizard) is undone by
        // showing it again as the user reaches it.
        const auto showAgain = [this, root, wizard, screen] {
            if (wizard && root->onboardingWizard()) {
                onboardingAccess()->setForced(false);
                QTRY_VERIFY(!root->onboardingWizard());
            }
            openScreen(screen);
        };
        testsupport::walkFocusChain(screen, start, wizard ? root->onboardingWizard() : root->findChild<QWidget *>(QStringLiteral("screenArea")), 4,
                                    m_demo.screenHooks(showAgain, startOf));
        if (screen == QLatin1String("Onboarding wizard")) {
            onboardingAccess()->setForced(false);
            QTRY_VERIFY(!root->onboardingWizard());
        }
    }

    // The button says the appearance that is on, in its name (which a screen reader announces)
    // and its value, and follows a switch: its own and one made elsewhere.
    void appearanceButtonSaysWhichIsOn()
    {
        AppearanceButton *button = m_demo.window()->mainView()->topNav()->appearanceButton();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
        QVERIFY(iface);
        const auto says = [iface](const QString &look) {
            return iface->text(QAccessible::Name) == QStringLiteral("Appearance, ") + look && iface->text(QAccessible::Value) == look;
        };
        QSettings().setValue("appearance", "light");
        Theme::shared().setAppearance(Theme::Appearance::light);
        QVERIFY(says(QStringLiteral("Light")));
        QVERIFY(iface->actionInterface());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(Theme::shared().isDark());
        QVERIFY(says(QStringLiteral("Dark")));
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        QTRY_VERIFY(!Theme::shared().isDark());
        QVERIFY(says(QStringLiteral("Light")));
        // Switched in Settings (stored, then applied).
        QSettings().setValue("appearance", "dark");
        Theme::shared().setAppearance(Theme::Appearance::dark);
        QVERIFY(says(QStringLiteral("Dark")));
        QSettings().setValue("appearance", "light");
        Theme::shared().setAppearance(Theme::Appearance::light);
        QVERIFY(says(QStringLiteral("Light")));
    }

    // The signed-out window: the sign-in and the registration screens (run last: it signs out).
    void signedOutScreensStopsAreNamedControls_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("Sign in") << QStringLiteral("Sign in");
        QTest::newRow("Registration") << QStringLiteral("Registration");
    }

    void signedOutScreensStopsAreNamedControls()
    {
        QFETCH(QString, screen);
        QWidget *start = showSignedOut(screen);
        QVERIFY(start);
        // The screen a press left (the other screen, the main view signed in) is shown again.
        testsupport::FocusPressHooks hooks = m_demo.pressHooks();
        hooks.reshow = [this, screen] {
            FocusWalkDemo::closeOpened();
            return showSignedOut(screen);
        };
        testsupport::walkFocusChain(screen, start, m_demo.window(), 4, hooks);
    }

private:
    // One of the open conversation's sender's other conversations, in the panel beside it, of the
    // first conversation of the list that has any (opened from the list as the user opens it).
    QWidget *relatedConversation()
    {
        auto *inbox = testsupport::shownChild<FeedbackInboxView>(m_demo.window());
        if (!inbox)
            return nullptr;
        QListView *list = inbox->listPane()->listView();
        for (int row = 0; list->model() && row < list->model()->rowCount(); ++row) {
            list->setFocus(Qt::TabFocusReason);
            list->setCurrentIndex(list->model()->index(row, 0));
            QTest::keyClick(list, Qt::Key_Return);
            if (!QTest::qWaitFor([inbox] { return inbox->threadView() && inbox->threadView()->isVisible(); }, 30000) || !settle())
                return nullptr;
            // The panel's rows: its buttons that hold the conversation's preview.
            for (QAbstractButton *b : inbox->threadView()->sidePanel()->findChildren<QAbstractButton *>())
                if (b->isVisible() && !b->accessibleName().isEmpty() && b->findChildren<QWidget *>().size() >= 2)
                    return b;
        }
        return nullptr;
    }

    // Signs out and shows the sign-in or the registration screen, active; returns its first stop
    // (null where it does not show).
    QWidget *showSignedOut(const QString &screen)
    {
        RootView *root = m_demo.window();
        if (root->mainView())
            testsupport::run(AuthStore::shared().logout());
        if (screen == QLatin1String("Registration"))
            AuthStore::shared().showRegister();
        else
            AuthStore::shared().showLogin();
        if (!QTest::qWaitFor([root] { return !root->mainView(); }, 10000) || !testsupport::waitForQuietNetwork(APIClient::shared(), 30000)
            || !testsupport::waitForAnimations(root))
            return nullptr;
        root->activateWindow();
        return QTest::qWaitForWindowActive(root) ? testsupport::firstFocusStopOf(root) : nullptr;
    }

    // Shows `screen` as a user reaches it.
    void openScreen(const QString &screen)
    {
        RootView *root = m_demo.window();
        AppRouter &router = root->router();
        const QString appPage = QStringLiteral("App page, ");
        if (screen == QLatin1String("Overview")) {
            router.show(AppSection::dashboard);
        } else if (screen.startsWith(QLatin1String("Apps & lists"))) {
            router.show(AppSection::apps);
            QVERIFY(settle());
            AppsView *apps = testsupport::shownChild<AppsView>(root);
            QVERIFY(apps);
            apps->selectTab(screen.endsWith(QLatin1String(", apps")) ? AppsTab::apps : AppsTab::lists);
        } else if (screen == QLatin1String("Analytics home")) {
            router.show(AppSection::analytics);
        } else if (screen == QLatin1String("Research")) {
            router.show(AppSection::keywords);
        } else if (screen == QLatin1String("Reverse Lookup")) {
            router.show(AppSection::reverseLookup);
        } else if (screen == QLatin1String("Keyword list")) {
            const std::optional<qint64> list = testsupport::firstListedId(QStringLiteral("keyword-lists"), QStringLiteral("lists"));
            QVERIFY(list);
            router.show(AppSection::apps);
            router.push(Route::list(*list));
        } else if (screen.startsWith(appPage) || screen == QLatin1String("Optimizer")) {
            const std::optional<qint64> app = testsupport::firstListedId(QStringLiteral("apps"), QStringLiteral("apps"));
            QVERIFY(app);
            router.show(AppSection::apps);
            router.openApp(*app);
            QTRY_VERIFY_WITH_TIMEOUT(testsupport::shownChild<AppDetailPage>(root) && testsupport::shownChild<AppDetailPage>(root)->model().detail(), 30000);
            if (screen == QLatin1String("Optimizer")) {
                router.push(Route::optimize(*app));
            } else {
                const QString title = screen.mid(appPage.size());
                AppDetailPage *page = testsupport::shownChild<AppDetailPage>(root);
                const auto &tabs = appdetail::allDetailTabs();
                const auto tab = std::find_if(tabs.cbegin(), tabs.cend(), [&title](appdetail::DetailTab t) { return appdetail::title(t) == title; });
                QVERIFY2(tab != tabs.cend(), qPrintable(title));
                QVERIFY(settle());
                page->selectTab(*tab);
            }
        } else if (screen == QLatin1String("Icons")) {
            router.show(AppSection::icons);
        } else if (screen == QLatin1String("Settings")) {
            router.show(AppSection::settings);
        } else if (screen == QLatin1String("Feedback inbox")) {
            // The list with one conversation open, and its details beside it.
            router.show(AppSection::feedback);
            QVERIFY(settle());
            auto *inbox = testsupport::shownChild<FeedbackInboxView>(root);
            QVERIFY(inbox);
            // Every conversation, whichever state an earlier press chose.
            for (QAbstractButton *state : inbox->listPane()->findChildren<QAbstractButton *>())
                if (state->isVisible() && state->accessibleName() == QLatin1String("All")) {
                    state->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(state, Qt::Key_Return);
                    QVERIFY(settle());
                }
            QListView *list = inbox->listPane()->listView();
            QTRY_VERIFY_WITH_TIMEOUT(list->model() && list->model()->rowCount() > 0, 30000);
            list->setFocus(Qt::TabFocusReason);
            list->setCurrentIndex(list->model()->index(0, 0));
            QTest::keyClick(list, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(inbox->threadView() && inbox->threadView()->isVisible(), 30000);
        } else if (screen == QLatin1String("Feedback setup")) {
            router.openFeedbackSetup();
        } else if (screen == QLatin1String("Onboarding wizard")) {
            // As the guided setup in Settings opens it.
            router.show(AppSection::dashboard);
            QVERIFY(onboardingAccess());
            onboardingAccess()->setForced(true);
            QTRY_VERIFY_WITH_TIMEOUT(root->onboardingWizard() && root->onboardingWizard()->isVisible(), 30000);
        } else {
            QFAIL(qPrintable(QStringLiteral("no such screen: ") + screen));
        }
    }

    bool settle() { return m_demo.settle(); }

    FocusWalkDemo m_demo;
};

QTEST_MAIN(TestFocusChain)
#include "tst_focus_chain.moc"
