// The keyboard's path through the sheets, questions and popovers of the stand-in's demo account,
// each opened by the keyboard as a user opens it (Return on its control, its cell or its menu
// item): Tab from its first control walks its whole focus chain, and every stop on it is a control
// a screen reader announces by name that shows, draws its focus and acts by its keys, and every
// control a click works in it is a stop.
#include "FocusWalkDemo.h"

#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/events/AnalyticsAlertPanel.h"
#include "analytics/frame/AnalyticsAppView.h"
#include "app/AppRouter.h"
#include "app/shell/MainView.h"
#include "app/shell/TopNav.h"
#include "appdetail/AppDetailPage.h"
#include "appdetail/competitors/CompetitorsTab.h"
#include "appdetail/keywords/KeywordsTab.h"
#include "appdetail/keywords/TrackedKeywordTable.h"
#include "analytics/events/AnalyticsEventTable.h"
#include "apps/AppsView.h"
#include "feedback/inbox/FeedbackInboxView.h"
#include "feedback/inbox/FeedbackListViews.h"
#include "feedback/inbox/FeedbackThreadView.h"
#include "support/AppearanceShots.h"
#include "support/DemoAppWindow.h"
#include "support/FocusPress.h"
#include "support/FocusWalk.h"
#include "ui/controls/AppButton.h"
#include "support/Settle.h"
#include "support/TestSupport.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/KeywordFilterButton.h"
#include "ui/controls/Popover.h"
#include "ui/table/TableDelegates.h"
#include "ui/table/TablePainters.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHash>
#include <QListView>
#include <QMenu>
#include <QHeaderView>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

namespace {
const QString kFocusChainSheetsPassword = QStringLiteral("focus-chain-sheets-demo-password-1");
} // namespace

class TestFocusChainSheets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_demo.open(QStringLiteral("tst_focus_chain_sheets"), kFocusChainSheetsPassword); }

    void cleanupTestCase() { m_demo.close(); }

    // Escape closes every sheet and popover from any stop inside it: its first stop, and each of its
    // lists and tables, rows and column captions alike (which kept Escape to themselves); the focus
    // then goes back to the control that opened it. It runs before the walk, whose presses change
    // the demo (a feedback filter stays chosen, so the inbox has no conversation to open).
    void escapeClosesFromAnyStop_data() { everyStopIsANamedControlThatDrawsItsFocus_data(); }

    void escapeClosesFromAnyStop()
    {
        QFETCH(QString, sheet);
        QList<QString> stops;  // the stops to press Escape on, by their place: "first" or "view N" / "header N"
        const auto reopen = [this, &sheet]() -> QWidget * {
            FocusWalkDemo::closeOpened();
            m_demo.window()->activateWindow();
            if (!QTest::qWaitForWindowActive(m_demo.window()))
                return nullptr;
            open(sheet);
            QWidget *opened = nullptr;
            if (QTest::currentTestFailed() || !QTest::qWaitFor([&opened] { return (opened = openedOverDemo()) != nullptr; }, 10000) || !settle())
                return nullptr;
            if (!opened->isActiveWindow()) {
                opened->activateWindow();
                if (!QTest::qWaitForWindowActive(opened))
                    return nullptr;
            }
            return opened;
        };
        const auto views = [](QWidget *window) {
            QList<QWidget *> out;
            for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
                if (!view->isVisible() || !(view->focusPolicy() & Qt::TabFocus) || qobject_cast<QHeaderView *>(view))
                    continue;
                out << view;
                if (auto *table = qobject_cast<QTableView *>(view); table && table->horizontalHeader()->isVisible()
                                                                   && (table->horizontalHeader()->focusPolicy() & Qt::TabFocus))
                    out << table->horizontalHeader();
            }
            return out;
        };
        QWidget *window = reopen();
        QVERIFY2(window, qPrintable(sheet));
        const int count = int(views(window).size());
        for (int i = -1; i < count; ++i) {
            if (i >= 0)
                window = reopen();
            QVERIFY2(window, qPrintable(sheet));
            QPointer<QWidget> opener = m_demo.window()->focusWidget();
            QVERIFY2(opener, qPrintable(sheet));
            QWidget *stop = i < 0 ? testsupport::firstFocusStopOf(window) : views(window).value(i);
            QVERIFY2(stop, qPrintable(sheet + QStringLiteral(": stop %1").arg(i)));
            stop->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(stop->hasFocus());
            const QString where = sheet + QStringLiteral(": ") + QString::fromLatin1(stop->metaObject()->className()) + QStringLiteral(" \"")
                                  + stop->accessibleName() + QStringLiteral("\"");
            QPointer<QWidget> guard(window);
            QTest::keyClick(stop, Qt::Key_Escape);
            testsupport::deliverPostedEvents();
            QVERIFY2(QTest::qWaitFor([&guard] { return !guard || !guard->isVisible(); }, 2000), qPrintable(where + QStringLiteral(" kept Escape")));
            QVERIFY2(opener, qPrintable(where));
            // The window's focus is the opener's again (what the window gives back once it is active).
            QTRY_VERIFY2(focusOfDemo() == opener.data(), qPrintable(where + QStringLiteral(": the focus went elsewhere")));
        }
    }

    // The event sheet's alert form, opened by its toggle, stands under it in the keyboard's path
    // too; a rule made by the form's button, and one deleted by its own trash button, leave the
    // focus in the form (the button that now reads "Update", and is named so; the form once no rule
    // is left), never on the sheet's first stop. Before the walk, whose presses make rules.
    void alertFormKeepsTheFocus()
    {
        m_demo.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_demo.window()));
        open(QStringLiteral("Event sheet with its alert form"));
        QWidget *sheet = nullptr;
        QVERIFY(QTest::qWaitFor([&sheet] { return (sheet = openedOverDemo()) != nullptr; }, 10000));
        QVERIFY(settle());
        auto *panel = sheet->findChild<AnalyticsAlertPanel *>();
        QVERIFY(panel && panel->isVisible());
        const QWidget *firstStop = testsupport::firstFocusStopOf(sheet);
        QAbstractButton *toggle = nullptr;
        AppButton *save = nullptr;
        for (QAbstractButton *b : sheet->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->accessibleName() == QLatin1String("Alert me")) {
                if (b->isCheckable())
                    toggle = b;
                else
                    save = qobject_cast<AppButton *>(b);
            }
        QVERIFY(toggle && save && panel->isAncestorOf(save));
        // Tab from the toggle (past what stands beside it) goes into the form before anything below it.
        toggle->setFocus(Qt::TabFocusReason);
        const int formTop = panel->mapTo(sheet, QPoint(0, 0)).y();
        QWidget *next = toggle;
        for (int step = 0; step < 6 && next && !panel->isAncestorOf(next); ++step) {
            QTest::keyClick(next, Qt::Key_Tab);
            next = QApplication::focusWidget();
            QVERIFY2(next && (panel->isAncestorOf(next) || next->mapTo(sheet, QPoint(0, 0)).y() < formTop),
                     qPrintable(QStringLiteral("Tab went from the toggle past the form to ") + testsupport::focusChainDescription(next)));
        }
        QVERIFY2(next && panel->isAncestorOf(next), "Tab from the toggle does not reach the form");
        // The rule made: the form's button stays with the focus, and says what it does now.
        save->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(save->hasFocus());
        QTest::keyClick(save, Qt::Key_Return);
        QVERIFY(settle());
        QTRY_COMPARE(save->title().value_or(QString()), QStringLiteral("Update"));
        QCOMPARE(save->accessibleName(), QStringLiteral("Update"));
        QString fault = testsupport::focusLandingFault(QApplication::focusWidget(), firstStop);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("after the rule was made: ") + fault));
        QVERIFY2(panel->isAncestorOf(QApplication::focusWidget()), qPrintable(testsupport::focusChainDescription(QApplication::focusWidget())));
        // The rule deleted by its trash button: the form takes the focus.
        AppButton *trash = nullptr;
        for (AppButton *b : panel->findChildren<AppButton *>())
            if (b->isVisible() && b->accessibleName().startsWith(QLatin1String("Delete the alert: ")))
                trash = b;
        QVERIFY(trash);
        trash->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(trash->hasFocus());
        QTest::keyClick(trash, Qt::Key_Return);
        QVERIFY(settle());
        QTRY_COMPARE(save->accessibleName(), QStringLiteral("Alert me"));
        fault = testsupport::focusLandingFault(QApplication::focusWidget(), firstStop);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("after the rule was deleted: ") + fault));
        QVERIFY2(panel->isAncestorOf(QApplication::focusWidget()), qPrintable(testsupport::focusChainDescription(QApplication::focusWidget())));
    }

    void everyStopIsANamedControlThatDrawsItsFocus_data()
    {
        QTest::addColumn<QString>("sheet");
        // The questions last: the walk presses their confirmation too, which removes a keyword and
        // stops tracking an app; the inbox's filter menu after the conversation (a pressed filter
        // stays chosen).
        for (const char *sheet : {"New list", "All movers", "Opportunities", "Rank trend", "Ranking apps", "Popularity history", "Add competitor",
                                  "Event sheet", "Event sheet with its alert form", "Analytics period menu", "Keyword filter", "Research storefront picker",
                                  "Conversation details", "Feedback filter menu", "Help and feedback", "Keyword removal question",
                                  "Stop tracking question"})
            QTest::newRow(sheet) << QString::fromLatin1(sheet);
    }

    void everyStopIsANamedControlThatDrawsItsFocus()
    {
        QFETCH(QString, sheet);
        m_demo.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_demo.window()));
        QWidget *window = m_demo.walkOpened(sheet, [this, sheet] { open(sheet); });
        if (!window)
            return;
        // The rows whose focus ring changed, focused from the keyboard as the user sees them.
        static const QHash<QString, QString> focusedShots = {
            {QStringLiteral("Opportunities"), QStringLiteral("Keyword opportunities")},
            {QStringLiteral("Ranking apps"), QStringLiteral("Ranking apps")},
            {QStringLiteral("Event sheet"), QStringLiteral("Values")},
        };
        if (const QString name = focusedShots.value(sheet); !name.isEmpty()) {
            QWidget *stop = nullptr;
            for (QWidget *w : window->findChildren<QWidget *>())
                if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && w->accessibleName() == name)
                    stop = w;
            QVERIFY2(stop, qPrintable(name));
            stop->setFocus(Qt::TabFocusReason);
            QVERIFY(testsupport::saveInBothAppearances(*window, QStringLiteral("focus-chain-") + testsupport::focusShotName(sheet)
                                                                    + QStringLiteral("-focused")));
        }
    }

    // A menu opened by Return opens on its selected choice, so Down and Return act at once: Down
    // goes to the next choice, Return chooses it and closes the menu.
    void menuOpensOnItsSelectedChoice_data()
    {
        QTest::addColumn<QString>("sheet");
        for (const char *sheet : {"Analytics period menu", "Feedback filter menu"})
            QTest::newRow(sheet) << QString::fromLatin1(sheet);
    }

    void menuOpensOnItsSelectedChoice()
    {
        QFETCH(QString, sheet);
        m_demo.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_demo.window()));
        open(sheet);
        QWidget *menu = nullptr;
        QVERIFY(QTest::qWaitFor([&menu] { return (menu = QApplication::activePopupWidget()) != nullptr; }, 10000));
        QVERIFY(settle());
        QPointer<QWidget> guard(menu);
        auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        QVERIFY2(focused && menu->isAncestorOf(focused), "the menu opened with no choice focused");
        const auto selected = [](QAbstractButton *choice) {
            if (auto *row = qobject_cast<AnalyticsMenuChoice *>(choice))
                return row->isSelected();
            if (auto *row = qobject_cast<FeedbackMenuRow *>(choice))
                return row->isChecked();
            return false;
        };
        QVERIFY2(selected(focused), qPrintable(focused->accessibleName()));
        QTest::keyClick(focused, Qt::Key_Down);
        auto *next = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        QVERIFY2(next && next != focused && menu->isAncestorOf(next), "Down did not move to the next choice");
        QSignalSpy clicked(next, &QAbstractButton::clicked);
        QTest::keyClick(next, Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
        QTRY_VERIFY(!guard || !guard->isVisible());
    }

    // Whatever the row opened is closed (as the user closes it, by Escape), also after a failure,
    // and the window has its default size again.
    void cleanup()
    {
        FocusWalkDemo::closeOpened();
        m_demo.window()->resize(1180, 760);
    }

private:
    // The focused widget of the demo window: the application's while the window is active, else the
    // one the window gives the focus back to when it is.
    QWidget *focusOfDemo() const
    {
        return QApplication::activeWindow() == m_demo.window() ? QApplication::focusWidget() : m_demo.window()->focusWidget();
    }

    // Focuses `control` from the keyboard and presses `key` on it.
    static void pressByKeyboard(QWidget *control, Qt::Key key = Qt::Key_Return)
    {
        QVERIFY(control);
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasFocus());
        QTest::keyClick(control, key);
    }

    // The shown button under `area` that a screen reader announces as `name` (or starting so).
    static QWidget *shownButton(QWidget *area, const QString &name)
    {
        for (QAbstractButton *b : area->findChildren<QAbstractButton *>()) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(b);
            if (b->isVisible() && iface && iface->text(QAccessible::Name).startsWith(name))
                return b;
        }
        return nullptr;
    }

    // Opens the cell in `column` of the first row of `table` that `has`, as the keyboard does: the
    // table focused from the keyboard, the cell made current, Return.
    static void openCell(QAbstractItemView *table, int column, const std::function<bool(int row)> &has)
    {
        QVERIFY(table);
        int row = -1;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (int r = 0; r < table->model()->rowCount(); ++r)
                if (has(r)) {
                    row = r;
                    return true;
                }
            return false;
        }(), 30000);
        table->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(table->hasFocus());
        const QModelIndex index = table->model()->index(row, column);
        table->scrollTo(index);
        table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        QTest::keyClick(table, Qt::Key_Return);
    }

    template <class W>
    W *shown()
    {
        W *w = nullptr;
        if (!QTest::qWaitFor([&] { return (w = testsupport::shownChild<W>(m_demo.window())) != nullptr; }, 30000))
            return nullptr;
        return w;
    }

    // The first tracked app's page on its keywords tab.
    AppDetailPage *appPage()
    {
        const std::optional<qint64> app = testsupport::firstListedId(QStringLiteral("apps"), QStringLiteral("apps"));
        if (!app)
            return nullptr;
        m_demo.window()->router().show(AppSection::apps);
        m_demo.window()->router().openApp(*app);
        AppDetailPage *page = nullptr;
        if (!QTest::qWaitFor([&] { return (page = testsupport::shownChild<AppDetailPage>(m_demo.window())) && page->model().detail(); }, 30000))
            return nullptr;
        page->selectTab(appdetail::DetailTab::keywords);
        return settle() ? page : nullptr;
    }

    // Opens `sheet` as a user does.
    void open(const QString &sheet)
    {
        AppRouter &router = m_demo.window()->router();
        const QStringList keywordSheets = {QStringLiteral("Opportunities"), QStringLiteral("Rank trend"), QStringLiteral("Ranking apps"),
                                           QStringLiteral("Popularity history"), QStringLiteral("Keyword removal question")};
        if (sheet.isEmpty()) {
            QFAIL("a sheet without a name");
        } else if (sheet == QLatin1String("New list")) {
            router.show(AppSection::apps);
            QVERIFY(settle());
            AppsView *apps = shown<AppsView>();
            QVERIFY(apps);
            apps->selectTab(AppsTab::lists);
            QVERIFY(settle());
            pressByKeyboard(shownButton(apps, QStringLiteral("New list")));
        } else if (sheet == QLatin1String("All movers")) {
            // The overview's movers, every one.
            router.show(AppSection::dashboard);
            QVERIFY(settle());
            pressByKeyboard(shownButton(m_demo.window(), QStringLiteral("See all")));
        } else if (keywordSheets.contains(sheet)) {
            AppDetailPage *page = appPage();
            QVERIFY(page);
            KeywordsTab *tab = page->keywordsTab();
            if (sheet == QLatin1String("Opportunities")) {
                pressByKeyboard(shownButton(tab, QStringLiteral("Opportunities")));
                return;
            }
            // A keyword's cell that opens the sheet, on the first keyword that has it.
            TrackedKeywordTable *table = tab->table();
            const TrackedKeywordTableModel &model = table->tableModel();
            using M = TrackedKeywordTableModel;
            const auto row = [&model](int r) { return model.rowAt(r); };
            if (sheet == QLatin1String("Rank trend"))
                openCell(table, M::trendColumn, [&](int r) { return row(r) && model.trendPositions(*row(r)).size() >= 2; });
            else if (sheet == QLatin1String("Ranking apps"))
                openCell(table, M::appsColumn, [&](int r) { return row(r) && row(r)->appsInRanking && !row(r)->appsInRanking->isEmpty(); });
            else if (sheet == QLatin1String("Popularity history"))
                openCell(table, M::popularityColumn, [&](int r) {
                    return row(r) && !row(r)->pending && tablepaint::hasTrend(SparklineDelegate::valuesOf(model.index(r, M::popularityColumn).data(M::TrendRole)));
                });
            else
                openCell(table, M::actionsColumn, [&](int r) { return row(r) != nullptr; });
        } else if (sheet == QLatin1String("Stop tracking question")) {
            AppDetailPage *page = appPage();
            QVERIFY(page);
            pressByKeyboard(shownButton(page, QStringLiteral("Stop tracking this app")));
        } else if (sheet == QLatin1String("Add competitor")) {
            AppDetailPage *page = appPage();
            QVERIFY(page);
            page->selectTab(appdetail::DetailTab::competitors);
            QVERIFY(settle());
            CompetitorsTab *competitors = shown<CompetitorsTab>();
            QVERIFY(competitors);
            pressByKeyboard(shownButton(competitors, QStringLiteral("Add")));
        } else if (sheet.startsWith(QLatin1String("Event sheet")) || sheet == QLatin1String("Analytics period menu")) {
            const std::optional<qint64> inbox = testsupport::firstListedId(QStringLiteral("analytics/apps"), QStringLiteral("apps"));
            QVERIFY(inbox);
            if (sheet.startsWith(QLatin1String("Event sheet"))) {
                // The event's row on the events page.
                const AnalyticsPage page = AnalyticsPage::events(std::nullopt);
                router.openAnalytics(*inbox, page);
                // The frame's own links change its page without a route: it is opened as they open it.
                AnalyticsAppView *view = shown<AnalyticsAppView>();
                QVERIFY(view);
                if (!(view->store().page() == page))
                    view->store().open(page);
                AnalyticsEventTable *events = shown<AnalyticsEventTable>();
                QVERIFY(events);
                QVERIFY(settle());
                const QString event = QStringLiteral("share_trail");
                openCell(events->view(), 0, [events, &event](int r) { return r < events->model()->rows().size() && events->model()->rows().at(r).event.name == event; });
                if (sheet == QLatin1String("Event sheet"))
                    return;
                // The alert form, opened by its toggle under the sheet's header.
                QWidget *opened = nullptr;
                QVERIFY(QTest::qWaitFor([&opened] { return (opened = openedOverDemo()) != nullptr; }, 10000));
                QVERIFY(settle());
                QWidget *toggle = nullptr;
                for (QAbstractButton *b : opened->findChildren<QAbstractButton *>())
                    if (b->isVisible() && b->accessibleName() == QLatin1String("Alert me") && b->isCheckable())
                        toggle = b;
                QVERIFY2(toggle, "no alert toggle");
                pressByKeyboard(toggle, Qt::Key_Space);
                QVERIFY(settle());
                return;
            }
            router.openAnalytics(*inbox, AnalyticsPage::plain(AnalyticsPage::Kind::overview));
            QVERIFY(shown<AnalyticsAppView>());
            QVERIFY(settle());
            pressByKeyboard(shown<AnalyticsMenuPill>());
        } else if (sheet == QLatin1String("Keyword filter")) {
            AppDetailPage *page = appPage();
            QVERIFY(page);
            pressByKeyboard(shown<KeywordFilterButton>());
        } else if (sheet == QLatin1String("Research storefront picker")) {
            router.show(AppSection::keywords);
            QVERIFY(settle());
            pressByKeyboard(shown<CountryPicker>());
        } else if (sheet == QLatin1String("Feedback filter menu") || sheet == QLatin1String("Conversation details")) {
            router.show(AppSection::feedback);
            QVERIFY(settle());
            auto *inbox = shown<FeedbackInboxView>();
            QVERIFY(inbox);
            if (sheet == QLatin1String("Feedback filter menu")) {
                pressByKeyboard(shown<FeedbackMenuFace>());
                return;
            }
            QListView *list = inbox->listPane()->listView();
            QTRY_VERIFY_WITH_TIMEOUT(list->model() && list->model()->rowCount() > 0, 30000);
            list->setFocus(Qt::TabFocusReason);
            list->setCurrentIndex(list->model()->index(0, 0));
            QTest::keyClick(list, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(inbox->threadView() && inbox->threadView()->isVisible(), 30000);
            // The details go into a popover where the window is too narrow to show them beside.
            m_demo.window()->resize(900, 600);
            QVERIFY(settle());
            pressByKeyboard(shownButton(inbox->threadView(), QStringLiteral("Details")));
        } else if (sheet == QLatin1String("Help and feedback")) {
            // The account menu's item: the menu opened by Return, Down to the item, Return.
            router.show(AppSection::dashboard);
            QVERIFY(settle());
            TopNav *nav = m_demo.window()->mainView()->topNav();
            QAction *help = nav->menuAction(QStringLiteral("Help & feedback"));
            QVERIFY(help && help->isEnabled());
            pressByKeyboard(nav->accountButton());
            QMenu *menu = nav->accountMenu();
            QTRY_VERIFY(menu->isVisible());
            for (int step = 0; step < 20 && menu->activeAction() != help; ++step)
                QTest::keyClick(menu, Qt::Key_Down);
            QCOMPARE(menu->activeAction(), help);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QFAIL(qPrintable(QStringLiteral("no such sheet: ") + sheet));
        }
    }

    bool settle() { return m_demo.settle(); }

    FocusWalkDemo m_demo;
};

QTEST_MAIN(TestFocusChainSheets)
#include "tst_focus_chain_sheets.moc"
