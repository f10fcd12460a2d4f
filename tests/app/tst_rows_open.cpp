// Every row that a click opens opens by keyboard and by a screen reader too: the whole application
// on the stand-in's demo account, each such list shown as the user meets it, its row driven with
// Return on the focused row (whose focus is painted; Space too on a row's tick), with the row's
// default accessible action and with a real click, and what the row opens checked. A row that
// opens another page leaves the focus in what shows, never ringed on a control the user did not
// move to (the top bar's first section, as the toolkit passes on the focus of what it hides).
#include "analytics/events/AnalyticsBreakdownSheet.h"
#include "analytics/events/AnalyticsEventTable.h"
#include "analytics/frame/AnalyticsIndexView.h"
#include "analytics/users/AnalyticsUserTab.h"
#include "analytics/users/AnalyticsUsersTab.h"
#include "app/AppRouter.h"
#include "app/SyncManager.h"
#include "app/UpdateGateStore.h"
#include "app/Updater.h"
#include "app/shell/RootView.h"
#include "appdetail/AppDetailPage.h"
#include "appdetail/AppDetailTypes.h"
#include "appdetail/AppDetailWidgets.h"
#include "appdetail/keywords/KeywordsTab.h"
#include "appdetail/keywords/TrackedKeywordTable.h"
#include "appdetail/sheets/RankTrendSheet.h"
#include "appdetail/sheets/RankingAppsSheet.h"
#include "apps/AppPickerSheet.h"
#include "apps/AppsView.h"
#include "core/Api.h"
#include "dashboard/DashboardWidgets.h"
#include "feedback/inbox/FeedbackListViews.h"
#include "keywords/lists/KeywordListsView.h"
#include "keywords/lists/ListKeywordTable.h"
#include "keywords/research/CompetitorsSheet.h"
#include "keywords/research/KeywordResultsTable.h"
#include "keywords/research/PopularityTrendViews.h"
#include "reverselookup/RankingKeywordsTab.h"
#include "reverselookup/ReverseKeywordTable.h"
#include "reverselookup/ReverseLookupView.h"
#include "reverselookup/ReverseResultRow.h"
#include "routes/AnalyticsStore.h"
#include "routes/AppDetail.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "support/AppTestSetup.h"
#include "support/AppearanceShots.h"
#include "support/DemoAppWindow.h"
#include "support/ConfirmSheetCheck.h"
#include "support/QuietNetwork.h"
#include "support/Settle.h"
#include "support/StrayFocus.h"
#include "support/TestSupport.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/TextFields.h"
#include "ui/table/DataTableView.h"
#include "ui/table/RowActivation.h"
#include "ui/table/TableDelegates.h"
#include "ui/table/TablePainters.h"
#include "ui/table/TableRoles.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <mutex>

// The application's wiring of its sections (src/Sections.cpp, compiled into this area's executable
// by tst_signin_requests.cpp).
void registerAllSections();

namespace {
const QString kRowsOpenPassword = QStringLiteral("rows-open-demo-password-1");

// The answer the app picker sheet gets when a row is picked: a task that finishes at once with no
// value. The pick itself is counted by the lambda that calls this, before the task is made.
QCoro::Task<std::optional<QString>> rowsOpenPicked(TrackedAppListItem)
{
    co_return std::nullopt;
}

// Finds the shown list by its accessible name. It gives null while the view is hidden or has no
// rows, so it serves as a condition to poll, and a view it does return has a row 0 to act on.
QAbstractItemView *rowsOpenShownView(QWidget *root, const QString &name)
{
    for (QAbstractItemView *view : root->findChildren<QAbstractItemView *>())
        if (view->isVisible() && view->accessibleName() == name && view->model() && view->model()->rowCount() > 0)
            return view;
    return nullptr;
}

// The column a row is driven through when show() names none. A hidden column has an empty visual
// rectangle, so a click aimed at its middle would miss the row; a list view has one column to
// take, 0.
int rowsOpenFirstColumn(QAbstractItemView *view)
{
    if (auto *table = qobject_cast<QTableView *>(view))
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (!table->isColumnHidden(c))
                return c;
    return 0;
}
} // namespace

// One signed-in window serves all the tests. For each data row, show() navigates to the list,
// leaves in m_row and m_column the cell to act on and returns the view or button; the test acts on
// it, then polls opened() with the same list name. State carries over between rows (the route, the
// chosen lookup app, removed keywords), so show() has to undo whatever would make opened() true
// beforehand. A new list needs a branch in both show() and opened() and an entry in
// rowOpens_data().
class TestRowsOpen : public QObject {
    Q_OBJECT
private slots:
    // The order matters: the server must be up before its address is passed on, and the setup, the
    // event filter and the sections must be in place before the window is built on them. A failed
    // QVERIFY returns from here at once.
    void initTestCase()
    {
        QVERIFY(m_server.ok());
        testsupport::prepareAppTest(m_dir, QStringLiteral("tst_rows_open"), m_server.siteAddress());
        kit::installAccessibility();
        // A filter on the application object sees the events of all widgets in this thread.
        // Installed before the window exists, it misses none of the focus changes that
        // strayFocus() is later asked to judge.
        qApp->installEventFilter(&m_focusReasons);
        registerAllSections();
        m_root = std::make_unique<testsupport::DemoAppWindow>(m_server.server().api(), kRowsOpenPassword);
        m_root->showSignedIn(true);
    }

    // Takes things down while the application object and the server still live: first the sheet,
    // which may be a child of the window, then the syncing, then the window. Deleting a null
    // m_sheet does nothing.
    void cleanupTestCase()
    {
        // The QPointer turns null by itself, so the sheet is not deleted a second time along with
        // its parent.
        delete m_sheet.data();
        SyncManager::shared().stop();
        m_root.reset();
    }

    // Crosses each list with the ways of acting on it. The data rows run in the order they are
    // added, and the two removals that really take a keyword away stand last, so no other list
    // here loses a row to them.
    void rowOpens_data()
    {
        // The names and types of the columns must match the QFETCH lines in rowOpens().
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("by");
        for (const char *list : {"apps roster", "dashboard apps", "dashboard movers", "all movers sheet", "keyword lists", "apps & lists",
                                 "conversations", "analytics home", "analytics users", "analytics events", "reverse lookup results",
                                 "app picker sheet", "research results", "list keywords", "reverse lookup keywords",
                                 "app keywords popularity trend", "app keywords rank trend", "app keywords ranking apps",
                                 "app keywords removal", "app ranking keywords", "research selection", "reverse lookup selection",
                                 "research removal", "list removal"}) {
            // A popularity trend opens from the sparkline drawn in its cell, where the click lands; a
            // removal by click is the mouse's own path, and a third removal would empty the list. A
            // row's tick turns by Space too, from the row's focused cell.
            const QByteArray name(list);
            // The leading space ties the match to the last word of the name. "list removal" gets
            // Return and the default action; "research selection" gets Return, the default action,
            // a click and Space; "apps roster" gets the first three of those.
            const bool clickOpensRow = !name.endsWith(" removal");
            for (const char *by : {"Return", "default action", "click", "Space"})
                if ((clickOpensRow || qstrcmp(by, "click") != 0) && (name.endsWith(" selection") || qstrcmp(by, "Space") != 0))
                    QTest::newRow(QByteArray(list).append(" / ").append(by)) << QString::fromLatin1(list) << QString::fromLatin1(by);
        }
    }

    // Shows the list, makes sure that what its row opens is not open yet, acts on the row in one
    // way and waits until it is open. Two kinds of target are handled: a cell of an item view and
    // a row that is a button of its own.
    void rowOpens()
    {
        QFETCH(QString, list);
        QFETCH(QString, by);
        const bool accessible = by == QLatin1String("default action");
        const bool click = by == QLatin1String("click");
        // Space comes up just for the selection lists; with a click or the default action the key
        // goes unused.
        const Qt::Key key = by == QLatin1String("Space") ? Qt::Key_Space : Qt::Key_Return;
        // Reset before show() hands the counter to the picker sheet, since opened() wants exactly
        // one pick from this run.
        m_picks = 0;
        // A guarded pointer, because the row or its view may be destroyed by what it opens, and it
        // is used again after the action.
        QPointer<QWidget> target = show(list);
        QVERIFY2(target, qPrintable(list));
        // Without this, something left open by an earlier data row would let the wait below pass
        // with no action at all.
        QVERIFY(!opened(list));
        // Read after show() has navigated, so a different route later can come from the action
        // alone.
        const QString routeBefore = router().routeKey();
        if (auto *view = qobject_cast<QAbstractItemView *>(target)) {
            // m_column stays -1 unless show() chose a cell; the row's first visible column then
            // stands for the row.
            const QModelIndex index = view->model()->index(m_row, m_column >= 0 ? m_column : rowsOpenFirstColumn(view));
            // The click is aimed by the cell's rectangle in the viewport, so the cell has to be
            // scrolled into view first.
            view->scrollTo(index);
            if (click) {
                // A real press and release: the view goes on handling the release after its
                // clicked signal, so whatever the click opens must leave the view alive till then.
                QVERIFY(QTest::qWaitForWindowExposed(view->window()));
                // Sent to the viewport, which receives an item view's mouse events and whose
                // coordinates visualRect() uses.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, clickPoint(list, view, index));
            } else if (accessible) {
                QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
                QVERIFY(iface && iface->tableInterface());
                // The accessible table is addressed by the model's row and column here, for a list
                // view too, where the column is 0.
                QAccessibleInterface *cell = iface->tableInterface()->cellAt(index.row(), index.column());
                QVERIFY(cell && cell->actionInterface());
                const QStringList actions = cell->actionInterface()->actionNames();
                // The first action is the one a screen reader takes as the default, so it has to
                // be the press. value(0) gives an empty string for an empty list, which fails the
                // comparison instead of reading out of range.
                QCOMPARE(actions.value(0), QAccessibleActionInterface::pressAction());
                cell->actionInterface()->doAction(actions.value(0));
            } else {
                // Keyboard focus goes to a widget of the active window; in an inactive one,
                // setFocus() would only note the wish and hasFocus() would stay false.
                QVERIFY(QTest::qWaitForWindowActive(view->window()));
                // Focus arrives by Tab (a sheet gave its list the focus as it opened).
                QTRY_COMPARE(QApplication::activeWindow(), view->window());
                // Anything queued when the list was shown, such as a late change of focus, is
                // handled now, so it can't undo the focus set next.
                testsupport::deliverPostedEvents();
                // A view that already has the focus gets no new focus event from setFocus().
                // Clearing it first makes the focus arrive afresh with the Tab reason, on which
                // the painted ring can depend.
                view->clearFocus();
                view->setFocus(Qt::TabFocusReason);
                QTRY_VERIFY(view->hasFocus());
                // Space turns the tick from whichever cell of the row holds the focus.
                const QModelIndex focused = key == Qt::Key_Space ? view->model()->index(m_row, rowsOpenFirstColumn(view) + 1) : index;
                // NoUpdate moves the current cell and leaves the selection as it was, so the key
                // press alone accounts for what changes.
                view->selectionModel()->setCurrentIndex(focused, QItemSelectionModel::NoUpdate);
                // Someone using the keyboard has to see which row Return would open, so the ring
                // must show before the key is pressed.
                QTRY_VERIFY(rowactivation::showsFocusRing(view));
                QTest::keyClick(view, key);
            }
        } else {
            if (click) {
                QVERIFY(QTest::qWaitForWindowExposed(target->window()));
                QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
            } else if (accessible) {
                // A row button is asked directly: it carries the press action itself, with no
                // table or cell in between.
                QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(target);
                QVERIFY(iface && iface->actionInterface());
                const QStringList actions = iface->actionInterface()->actionNames();
                QCOMPARE(actions.value(0), QAccessibleActionInterface::pressAction());
                iface->actionInterface()->doAction(actions.value(0));
            } else {
                QVERIFY(QTest::qWaitForWindowActive(target->window()));
                // The Tab reason makes this focus count as the user's own move.
                target->setFocus(Qt::TabFocusReason);
                QTRY_VERIFY(target->hasFocus());
                QTest::keyClick(target, Qt::Key_Return);
            }
        }
        QTRY_VERIFY2_WITH_TIMEOUT(opened(list), qPrintable(list), 10000);
        // A page of its own, or a list that goes for what its row opens.
        if (router().routeKey() != routeBefore || list == QLatin1String("reverse lookup results") || list == QLatin1String("analytics users")) {
            // The focus may still move while the new page loads and its animations run, so it is
            // judged once all has come to rest.
            QVERIFY(settle());
            // An empty answer means no fault. The target may be null by now, if the list went away
            // with its page.
            const QString stray = testsupport::strayFocus(m_focusReasons, target);
            QVERIFY2(stray.isEmpty(), qPrintable(list + QLatin1String(": ") + stray));
        }
        // The removal only asks: Return there (on Cancel) closes the question and keeps the keyword.
        if (list == QLatin1String("app keywords removal")) {
            auto *table = qobject_cast<TrackedKeywordTable *>(target);
            QVERIFY(table);
            // Counted while the question is open, to be compared after it has been cancelled.
            const qsizetype keywords = table->tableModel().rowCount();
            const QString fault = testsupport::returnAtOpenCancels(testsupport::shownChild<ConfirmationDialog>(m_root.get()), QStringLiteral("Stop tracking"));
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            // Gives a removal sent in spite of Cancel the time to reach the table; counting at
            // once could miss it.
            QVERIFY(settle());
            QCOMPARE(table->tableModel().rowCount(), keywords);
        }
    }

    // The column headers of the real tables sort and select all by keyboard and by a screen
    // reader's action as a click does: the same section acted on twice sorts by it and flips it,
    // a click then flips it back, and the select-all box ticks every row and unticks them. A
    // header with nothing to click (the events) is no stop of the keyboard path.
    void headerActs_data()
    {
        // Two data rows for each list: one acts on the header through its keys, the other through
        // the accessible actions.
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("accessible");
        for (const char *list : {"research results", "list keywords", "app keywords popularity trend", "app ranking keywords",
                                 "reverse lookup keywords", "analytics events"}) {
            QTest::newRow(QByteArray(list).append(" / keys")) << QString::fromLatin1(list) << false;
            QTest::newRow(QByteArray(list).append(" / accessible")) << QString::fromLatin1(list) << true;
        }
    }

    // Acts twice on one unsorted column and clicks it once, comparing the rows after each step,
    // then ticks and unticks the select-all box where there is one. It doesn't assume which
    // direction a column sorts in first.
    void headerActs()
    {
        QFETCH(QString, list);
        QFETCH(bool, accessible);
        // Null both when the list never showed and when what showed is no DataTableView.
        auto *table = qobject_cast<DataTableView *>(show(list));
        QVERIFY2(table, qPrintable(list));
        DataTableHeader *header = table->dataHeader();
        QAbstractItemModel *model = table->model();
        QVERIFY(header->isVisible());
        QAccessibleInterface *headers = QAccessible::queryAccessibleInterface(header);
        QVERIFY(headers && !headers->text(QAccessible::Name).isEmpty());
        // A table with nothing to click in its header is checked for just that, and the test ends
        // there.
        if (header->interactiveSections().isEmpty()) {
            // Captions a click does nothing on (the events): no stop, no action, still headers.
            QCOMPARE(header->focusPolicy(), Qt::NoFocus);
            QVERIFY(headers->childCount() > 0);
            for (int i = 0; i < headers->childCount(); ++i) {
                QCOMPARE(headers->child(i)->role(), QAccessible::ColumnHeader);
                // The action interface must be there even so, and offer an empty list of names.
                QVERIFY(headers->child(i)->actionInterface()->actionNames().isEmpty());
            }
            return;
        }
        QVERIFY(QTest::qWaitForWindowActive(table->window()));
        header->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(header->hasFocus());
        // Finds a section's accessible child by what it says, not by its position, as the two need
        // not line up. The select-all box is known by its role, the others by the caption the
        // model gives. It is called anew for each check instead of keeping the interface.
        auto sectionIface = [&](int section) -> QAccessibleInterface * {
            for (int i = 0; i < headers->childCount(); ++i) {
                QAccessibleInterface *child = headers->child(i);
                const bool box = child->role() == QAccessible::CheckBox;
                if (box ? section == header->checkboxColumn()
                        : child->text(QAccessible::Name) == model->headerData(section, Qt::Horizontal).toString())
                    return child;
            }
            return nullptr;
        };
        // Acts on a section by the way under test and waits for the result. The QVERIFY and
        // QCOMPARE in here return from the lambda alone: the failure is recorded, but the test
        // goes on to its next line.
        auto act = [&](int section) {
            if (accessible) {
                QAccessibleInterface *iface = sectionIface(section);
                QVERIFY(iface && iface->actionInterface());
                iface->actionInterface()->doAction(iface->actionInterface()->actionNames().value(0));
            } else {
                // Home gives the walk a known start, and Right then goes section by section. The
                // limit of 20 steps ends the loop if the section can't be reached, and the
                // comparison after it reports that.
                QTest::keyClick(header, Qt::Key_Home);
                for (int steps = 0; header->currentSection() != section && steps < 20; ++steps)
                    QTest::keyClick(header, Qt::Key_Right);
                QCOMPARE(header->currentSection(), section);
                QVERIFY(header->showsFocusRing());
                QTest::keyClick(header, Qt::Key_Return);
            }
            // The new order may come with a delay, so the rows are not read until everything is
            // quiet.
            QVERIFY(settle());
        };
        // The rows as text, in their present order. Each cell gives its display text and its
        // accessible text, so cells that are drawn without text still count. The bars keep
        // neighbours apart: cells "a" and "bc" don't read the same as "ab" and "c".
        auto order = [&] {
            QStringList rows;
            for (int r = 0; r < model->rowCount(); ++r) {
                QString row;
                for (int c = 0; c < model->columnCount(); ++c)
                    row += model->index(r, c).data().toString() + QLatin1Char('|') + model->index(r, c).data(Qt::AccessibleTextRole).toString() + QLatin1Char('|');
                rows << row;
            }
            return rows;
        };
        // A sortable column that is not the sorted one.
        int section = -1;
        // The test on section < 0 keeps the first match, as the loop runs on to the end. With
        // sections 0 (the box), 1 (sorted now), 2 and 3, it picks 2. Taking the sorted column
        // instead would make the first act flip an order rather than set one.
        for (int s : header->interactiveSections())
            if (s != header->checkboxColumn() && s != header->activeSort() && section < 0)
                section = s;
        QVERIFY2(section >= 0, qPrintable(list));
        // Used below for its number of rows alone: a single row can't change places.
        const QStringList before = order();
        act(section);
        QCOMPARE(header->activeSort(), section);
        if (!accessible) {
            // The sorted caption with the focus ring, in both appearances.
            QString shot = QStringLiteral("header-keys-") + list;
            // "header-keys-list keywords" becomes "header-keys-list-keywords".
            shot.replace(QLatin1Char(' '), QLatin1Char('-'));
            QVERIFY(testsupport::saveInBothAppearances(*table, shot));
            // Taking the pictures must leave the ring in place, or they would not show the state
            // under test.
            QVERIFY(header->showsFocusRing());
        }
        // Remembered instead of assumed: a column may start ascending or descending, and the later
        // steps are compared with this.
        const bool first = header->isAscending();
        const QStringList sorted = order();
        // A screen reader has to hear the same direction that the header reports.
        QCOMPARE(sectionIface(section)->text(QAccessible::Description),
                 first ? QStringLiteral("Sorted ascending") : QStringLiteral("Sorted descending"));
        act(section);
        QCOMPARE(header->activeSort(), section);
        // The second act on the same section reverses the direction and must not move the sort to
        // another column.
        QCOMPARE(header->isAscending(), !first);
        const QStringList flipped = order();
        // Rows that read apart come in another order (rows alike in the sorted column may keep theirs).
        if (QSet<QString>(sorted.cbegin(), sorted.cend()).size() > 1 && before.size() > 1)
            QVERIFY2(sorted != flipped, qPrintable(list));
        // A click flips it back to the first order.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(section) + 20, header->height() / 2));
        QVERIFY(settle());
        QCOMPARE(header->isAscending(), first);
        // The whole order has to come back, rows alike in the sorted column included, so the sort
        // must give the same result each time.
        QCOMPARE(order(), sorted);
        // A negative column means the table has no select-all box, and the test is done.
        if (header->checkboxColumn() < 0)
            return;
        const int box = header->checkboxColumn();
        // Reads the state from the model's header data, which must agree with what the accessible
        // box says below.
        auto checked = [&] { return Qt::CheckState(model->headerData(box, Qt::Horizontal, Qt::CheckStateRole).toInt()); };
        // The steps below count on starting with nothing ticked.
        QCOMPARE(checked(), Qt::Unchecked);
        QCOMPARE(sectionIface(box)->text(QAccessible::Name), QStringLiteral("Select all"));
        act(box);
        QCOMPARE(checked(), Qt::Checked);
        // The accessible state is compared as well, since the model could change without a screen
        // reader being told.
        QVERIFY(sectionIface(box)->state().checked);
        act(box);
        QCOMPARE(checked(), Qt::Unchecked);
    }

private:
    // Valid between initTestCase() and cleanupTestCase(), while the window exists.
    AppRouter &router() { return m_root->router(); }

    // Waits until no request is running and nothing moves. It returns false when the network
    // doesn't come to rest within 30 seconds or the animations don't end. Many calls in show()
    // drop the result, because the search that follows decides whether the list is there.
    bool settle()
    {
        if (!testsupport::waitForQuietNetwork(APIClient::shared(), 30000))
            return false;
        // Handling an answer can post events that start further requests. These are delivered here
        // and the network is waited for a second time; one wait could end in the gap between two
        // requests.
        testsupport::deliverPostedEvents();
        return testsupport::waitForQuietNetwork(APIClient::shared(), 30000) && testsupport::waitForAnimations(m_root.get());
    }

    template <class F>
    bool waitFor(F done)
    {
        // The condition may return a pointer or a bool. It is called again and again while events
        // run, so it must bear being asked before the page is ready.
        return testsupport::processEventsUntil(done, 30000);
    }
    // What `find` finds once it finds something, or once the wait runs out.
    template <class F>
    auto found(F find)
    {
        waitFor(find);
        // Asked once more, so the caller gets what is there now. After a timeout this is normally
        // null, which rowOpens() reports with the list's name.
        return find();
    }

    // False when there is no current route at all.
    bool routeIs(Route::Kind kind) const
    {
        const std::optional<Route> route = m_root->router().currentRoute();
        return route && route->kind() == kind;
    }

    // The first analytics app's inbox (opened once from the analytics home).
    qint64 analyticsInbox()
    {
        // 0 stands for "not known yet", and is also what a failed attempt returns, so the next
        // call tries again.
        if (m_inbox)
            return m_inbox;
        router().show(AppSection::analytics);
        if (!settle() || !waitFor([this] { return testsupport::shownChild<AnalyticsConnectedAppRow>(m_root.get()); }))
            return 0;
        // Opens the app as a user would. This leaves its page showing, so callers navigate once
        // more before they look for their list.
        testsupport::shownChild<AnalyticsConnectedAppRow>(m_root.get())->click();
        if (!waitFor([this] { return routeIs(Route::Kind::analyticsApp); }))
            return 0;
        // The id is taken from the route the click led to, instead of being built in here.
        m_inbox = router().currentRoute()->id();
        return m_inbox;
    }

    // Shows the list named `list` as a user reaches it; the view (m_row the row to open) or the
    // row button to open.
    QWidget *show(const QString &list)
    {
        QWidget *root = m_root.get();
        m_row = 0;
        // Reset for each list, so no cell chosen for the last one carries over. Branches that call
        // show() for another list must set their own column after that call.
        m_column = -1;
        // A sheet kept from the last run would still be found as shown, and opened() or the search
        // for a list could take it for the new one.
        delete m_sheet.data();
        // What the last row opened in a sheet of its own goes, and the window is the active one.
        for (QDialog *dialog : root->findChildren<QDialog *>())
            if (dialog->isVisible())
                dialog->close();
        // The app page's keywords show their trends at a wider window (narrower, the table drops them).
        const bool appPageTable = list.startsWith(QLatin1String("app keywords")) || list == QLatin1String("app ranking keywords");
        const QSize window = appPageTable ? QSize(1440, 900) : QSize(1180, 760);
        // Resizing lays out the pages anew, so it is done, and waited for, just when the size
        // really differs.
        if (m_root->size() != window) {
            m_root->resize(window);
            settle();
        }
        m_root->activateWindow();
        if (list == QLatin1String("apps roster")) {
            router().show(AppSection::apps);
            settle();
            if (auto *apps = testsupport::shownChild<AppsView>(root))
                apps->selectTab(AppsTab::apps);
            // The view is looked for by name instead of by type; null here fails the test with the
            // list's name.
            return found([root] { return rowsOpenShownView(root, QStringLiteral("Tracked apps")); });
        }
        if (list == QLatin1String("dashboard apps")) {
            router().show(AppSection::dashboard);
            settle();
            return found([root] { return rowsOpenShownView(root, QStringLiteral("Your apps")); });
        }
        if (list == QLatin1String("dashboard movers")) {
            router().show(AppSection::dashboard);
            settle();
            return found([root] { return testsupport::shownChild<MoverRow>(root); });
        }
        if (list == QLatin1String("all movers sheet")) {
            router().show(AppSection::dashboard);
            settle();
            AppButton *seeAll = nullptr;
            // The lambda hands back the pointer as its condition. The loop has no early exit, so
            // if several buttons match, the last visible one is taken.
            waitFor([&] {
                for (AppButton *b : root->findChildren<AppButton *>())
                    if (b->isVisible() && b->title().value_or(QString()).startsWith(QStringLiteral("See all")))
                        seeAll = b;
                return seeAll;
            });
            if (!seeAll)
                return nullptr;
            seeAll->click();
            waitFor([root] { return rowsOpenShownView(root, QStringLiteral("Movers since last check")); });
            // Kept so that the next show() deletes the sheet before looking for anything.
            m_sheet = testsupport::shownChild<AllMoversSheet>(root);
            return rowsOpenShownView(root, QStringLiteral("Movers since last check"));
        }
        if (list == QLatin1String("keyword lists")) {
            router().show(AppSection::lists);
            settle();
            return found([root] { return testsupport::shownChild<KeywordListRowButton>(root); });
        }
        if (list == QLatin1String("apps & lists")) {
            router().show(AppSection::apps);
            settle();
            auto *apps = testsupport::shownChild<AppsView>(root);
            if (!apps)
                return nullptr;
            apps->selectTab(AppsTab::lists);
            settle();
            // The return type is spelled out because the lambda returns both a button and nullptr,
            // from which the compiler can't deduce one type.
            auto listRow = [root]() -> QAbstractButton * {
                for (QAbstractButton *row : root->findChildren<QAbstractButton *>(QStringLiteral("listRow")))
                    if (row->isVisible())
                        return row;
                return nullptr;
            };
            return found(listRow);
        }
        if (list == QLatin1String("conversations")) {
            router().show(AppSection::feedback);
            settle();
            waitFor([root] { return rowsOpenShownView(root, QStringLiteral("Conversations")); });
            QAbstractItemView *view = rowsOpenShownView(root, QStringLiteral("Conversations"));
            if (!view)
                return nullptr;
            // A conversation that is not the open one.
            m_row = -1;
            // Stops at the first conversation not marked active. With the open one in row 0, m_row
            // becomes 1. Choosing the open one would make opened() true before anything was done.
            for (int r = 0; r < view->model()->rowCount() && m_row < 0; ++r)
                if (!view->model()->index(r, 0).data(FeedbackThreadListModel::ActiveRole).toBool())
                    m_row = r;
            // opened() reads this same list afterwards, as opening a conversation shows in its
            // active mark and not as a new route.
            m_conversations = view;
            // With every conversation marked active, m_row is still -1 and there is nothing to
            // open.
            return m_row >= 0 ? view : nullptr;
        }
        if (list == QLatin1String("analytics home")) {
            router().show(AppSection::analytics);
            settle();
            return found([root] { return testsupport::shownChild<AnalyticsConnectedAppRow>(root); });
        }
        if (list == QLatin1String("analytics users")) {
            const qint64 inbox = analyticsInbox();
            if (!inbox)
                return nullptr;
            // Goes back to the section first: analyticsInbox() or an earlier data row may have
            // left one of the app's pages showing.
            router().show(AppSection::analytics);
            settle();
            router().openAnalytics(inbox, AnalyticsPage::plain(AnalyticsPage::Kind::users));
            settle();
            auto usersList = [root]() -> QAbstractItemView * {
                AnalyticsUsersTab *tab = testsupport::shownChild<AnalyticsUsersTab>(root);
                // Without the tab the loop runs over an empty list, so the search can be polled
                // while the page is still coming.
                for (QListView *view : tab ? tab->findChildren<QListView *>() : QList<QListView *>())
                    if (view->isVisible() && view->model() && view->model()->rowCount() > 0)
                        return view;
                return nullptr;
            };
            return found(usersList);
        }
        if (list == QLatin1String("analytics events")) {
            const qint64 inbox = analyticsInbox();
            if (!inbox)
                return nullptr;
            router().show(AppSection::analytics);
            settle();
            router().openAnalytics(inbox, AnalyticsPage::events(std::nullopt));
            settle();
            auto eventsTable = [root]() -> QAbstractItemView * {
                AnalyticsEventTable *table = testsupport::shownChild<AnalyticsEventTable>(root);
                // The table's wrapper can show before its rows arrive, so the inner view and its
                // row count are checked too.
                return table && table->view()->isVisible() && table->view()->model()->rowCount() > 0 ? table->view() : nullptr;
            };
            return found(eventsTable);
        }
        if (list == QLatin1String("reverse lookup results")) {
            router().show(AppSection::reverseLookup);
            settle();
            auto *lookup = testsupport::shownChild<ReverseLookupView>(root);
            if (!lookup)
                return nullptr;
            // Kept for opened(), and for "reverse lookup keywords", which goes on from this same
            // view.
            m_lookup = lookup;
            // No app chosen yet (an earlier run chose one).
            for (AppButton *clear : lookup->findChildren<AppButton *>())
                if (clear->isVisible() && clear->accessibleName() == QLatin1String("Clear selection"))
                    clear->click();
            // The keyword table has to be gone before the search starts, as its being visible is
            // what opened() takes for an opened result.
            waitFor([lookup] { return !lookup->table()->isVisible(); });
            lookup->searchField()->setText(QStringLiteral("habit"));
            lookup->searchButton()->click();
            // Takes an enabled row, since a disabled one accepts neither a click nor the focus.
            auto result = [root]() -> ReverseResultRow * {
                for (ReverseResultRow *row : root->findChildren<ReverseResultRow *>())
                    if (row->isVisible() && row->isEnabled())
                        return row;
                return nullptr;
            };
            return found(result);
        }
        if (list == QLatin1String("app picker sheet")) {
            router().show(AppSection::apps);
            settle();
            // The callback holds a pointer to the member, so a pick is still counted however long
            // the sheet keeps its copy of the lambda.
            int *picks = &m_picks;
            auto *sheet = new AppPickerSheet(QStringLiteral("Add keywords to…"), QStringLiteral("Pick an app."), {}, std::nullopt,
                                             [picks](TrackedAppListItem app) {
                                                 ++*picks;
                                                 return rowsOpenPicked(std::move(app));
                                             },
                                             &APIClient::shared(), m_root->mainView());
            m_sheet = sheet;
            sheet->show();
            // Waits for both: an ended load with no rows would leave nothing to pick, and rows may
            // show before the load is over.
            waitFor([sheet] { return !sheet->isLoading() && sheet->listView()->model()->rowCount() > 0; });
            return sheet->listView()->isVisible() ? sheet->listView() : nullptr;
        }
        // Cells that act in place: a researched keyword's row checkbox and its remove mark, the
        // remove mark of a list's keyword (each on the row's keyword, recorded).
        if (list == QLatin1String("reverse lookup selection")) {
            // Builds on the list of another name. That call sets m_row and m_column for its own
            // purpose, so both are set again below.
            auto *view = qobject_cast<QAbstractItemView *>(show(QStringLiteral("reverse lookup keywords")));
            if (!view)
                return nullptr;
            m_row = 0;
            m_column = ReverseKeywordTableModel::selectColumn;
            m_cellTable = view;
            m_cellKeyword = keywordAt(view, m_row);
            // Row, keyword and tick are recorded before the action; opened() looks for the same
            // keyword in the same row with a different tick.
            m_cellChecked = view->model()->index(m_row, m_column).data(Qt::CheckStateRole).toInt();
            // Without a keyword to tell the row by, opened() could not know it again, so the list
            // counts as not shown.
            return m_cellKeyword.trimmed().isEmpty() ? nullptr : view;
        }
        if (list == QLatin1String("research selection") || list == QLatin1String("research removal")
            || list == QLatin1String("list removal")) {
            const bool research = list.startsWith(QLatin1String("research"));
            // "research selection" and "research removal" both work in the results table, "list
            // removal" in the keywords of a list.
            QWidget *table = show(research ? QStringLiteral("research results") : QStringLiteral("list keywords"));
            auto *view = qobject_cast<QAbstractItemView *>(table);
            if (!view)
                return nullptr;
            // The casts bring the enumerators of two models to one type. "research removal" takes
            // the middle branch.
            m_column = list == QLatin1String("research selection") ? int(KeywordResultsModel::selectColumn)
                : research                                         ? int(KeywordResultsModel::removeColumn)
                                                                   : int(ListKeywordTableModel::removeColumn);
            // A table may drop columns it has no room for, and a hidden cell can't be acted on.
            if (auto *columns = qobject_cast<QTableView *>(view); !columns || columns->isColumnHidden(m_column))
                return nullptr;
            m_cellTable = view;
            m_cellKeyword = keywordAt(view, m_row);
            m_cellChecked = view->model()->index(m_row, m_column).data(Qt::CheckStateRole).toInt();
            return m_cellKeyword.trimmed().isEmpty() ? nullptr : view;
        }
        // Tables whose cells open sheets of their own: the competitors of a researched keyword, the
        // apps ranking for a keyword of a list.
        if (list == QLatin1String("research results")) {
            router().show(AppSection::keywords);
            settle();
            router().research(QStringLiteral("photo editor"), QStringLiteral("us"));
            settle();
            // Waits until the first row's competitors cell is no longer pending; before that there
            // would be nothing for its sheet to show.
            auto results = [root]() -> QAbstractItemView * {
                KeywordResultsTable *table = testsupport::shownChild<KeywordResultsTable>(root);
                return table && table->model()->rowCount() > 0
                        && !table->model()->index(0, KeywordResultsModel::competitorsColumn).data(tableroles::RowPendingRole).toBool()
                    ? table
                    : nullptr;
            };
            waitFor(results);
            // Set after the navigation, and read by rowOpens() to aim at this cell instead of the
            // row's first.
            m_column = KeywordResultsModel::competitorsColumn;
            return results();
        }
        if (list == QLatin1String("list keywords")) {
            router().show(AppSection::lists);
            settle();
            waitFor([root] { return testsupport::shownChild<KeywordListRowButton>(root); });
            if (KeywordListRowButton *row = testsupport::shownChild<KeywordListRowButton>(root))
                row->click();
            settle();
            // Three things must hold before the cell can be used: there is a row, its row role
            // carries a value other than 0, and the apps column is not hidden.
            auto keywords = [root]() -> QAbstractItemView * {
                ListKeywordTable *table = testsupport::shownChild<ListKeywordTable>(root);
                return table && table->model()->rowCount() > 0
                        && table->model()->index(0, ListKeywordTableModel::appsColumn).data(ListKeywordTableModel::RowRole).value<quintptr>() != 0
                        && !table->isColumnHidden(ListKeywordTableModel::appsColumn)
                    ? table
                    : nullptr;
            };
            waitFor(keywords);
            m_column = ListKeywordTableModel::appsColumn;
            return keywords();
        }
        if (list == QLatin1String("reverse lookup keywords")) {
            QWidget *first = show(QStringLiteral("reverse lookup results"));
            if (!first || !m_lookup)
                return nullptr;
            // The cast holds because the branch for "reverse lookup results" returns a
            // ReverseResultRow or null, and null has been ruled out.
            static_cast<QAbstractButton *>(first)->click();
            settle();
            // A keyword whose popularity has a trend to open.
            ReverseKeywordTableView *table = m_lookup->table()->view();
            // Finds the row through the accessible cells: the first popularity cell that offers a
            // press is one with something to open. It sets m_row as it succeeds, so the row is
            // settled the moment the wait ends.
            auto withTrend = [this, table] {
                if (!table->isVisible())
                    return false;
                QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(table);
                for (int r = 0; r < table->model()->rowCount(); ++r) {
                    QAccessibleInterface *cell = iface->tableInterface()->cellAt(r, ReverseKeywordTableModel::popularityColumn);
                    if (cell && cell->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction())) {
                        m_row = r;
                        return true;
                    }
                }
                return false;
            };
            if (!waitFor(withTrend))
                return nullptr;
            // Must come after the nested show() call, which put m_column back to -1.
            m_column = ReverseKeywordTableModel::popularityColumn;
            return table;
        }
        // The tracked app's keywords: the popularity trend, the rank trend, the apps ranking and
        // the removal (its question); each on a keyword that has it.
        if (list.startsWith(QLatin1String("app keywords"))) {
            AppDetailPage *page = appPage(appdetail::DetailTab::keywords);
            if (!page)
                return nullptr;
            TrackedKeywordTable *table = page->keywordsTab()->table();
            const TrackedKeywordTableModel &model = table->tableModel();
            using M = TrackedKeywordTableModel;
            // Tells whether a row has what this list opens. The branches below choose the column
            // and this condition together; the last one, for the removal, accepts any keyword.
            std::function<bool(const TrackedKeywordRow &, const QModelIndex &)> has;
            if (list.endsWith(QLatin1String("popularity trend"))) {
                m_column = M::popularityColumn;
                has = [](const TrackedKeywordRow &r, const QModelIndex &index) {
                    return !r.pending && tablepaint::hasTrend(SparklineDelegate::valuesOf(index.data(M::TrendRole)));
                };
            } else if (list.endsWith(QLatin1String("rank trend"))) {
                m_column = M::trendColumn;
                // A line needs two points: a keyword with a single recorded position has no trend
                // to open.
                has = [&model](const TrackedKeywordRow &r, const QModelIndex &) { return model.trendPositions(r).size() >= 2; };
            } else if (list.endsWith(QLatin1String("ranking apps"))) {
                m_column = M::appsColumn;
                has = [](const TrackedKeywordRow &r, const QModelIndex &) { return r.appsInRanking && !r.appsInRanking->isEmpty(); };
            } else {
                m_column = M::actionsColumn;
                has = [](const TrackedKeywordRow &, const QModelIndex &) { return true; };
            }
            // Within this branch the name hides the member found(). It refuses a compact table or
            // a hidden column, then sets m_row to the first row that fits, so m_row is good only
            // if the wait succeeded.
            auto found = [&] {
                if (!table->isVisible() || table->isCompact() || table->isColumnHidden(m_column))
                    return false;
                for (int r = 0; r < model.rowCount(); ++r)
                    if (const TrackedKeywordRow *row = model.rowAt(r); row && has(*row, model.index(r, m_column))) {
                        m_row = r;
                        return true;
                    }
                return false;
            };
            return waitFor(found) ? table : nullptr;
        }
        // The tracked app's Ranking keywords tab: a keyword's popularity trend.
        if (list == QLatin1String("app ranking keywords")) {
            AppDetailPage *page = appPage(appdetail::DetailTab::rankingKeywords);
            if (!page)
                return nullptr;
            ReverseKeywordTableView *table = page->rankingKeywordsTab()->table()->view();
            // Here the trend is judged from the values behind the sparkline, where the reverse
            // lookup branch asks the accessible cell.
            auto withTrend = [this, table] {
                if (!table->isVisible() || table->isCompact())
                    return false;
                for (int r = 0; r < table->model()->rowCount(); ++r)
                    if (tablepaint::hasTrend(SparklineDelegate::valuesOf(
                            table->model()->index(r, ReverseKeywordTableModel::popularityColumn).data(ReverseKeywordTableModel::TrendRole)))) {
                        m_row = r;
                        return true;
                    }
                return false;
            };
            m_column = ReverseKeywordTableModel::popularityColumn;
            return waitFor(withTrend) ? table : nullptr;
        }
        // A name without a branch ends here, and the caller fails with that name in its message.
        return nullptr;
    }

    // The first tracked app's page on its tab `tab`.
    AppDetailPage *appPage(appdetail::DetailTab tab)
    {
        // Asked of the backend once; 0 means it has not been answered yet, and an empty list of
        // apps leaves it 0.
        if (!m_appId) {
            const QByteArray bytes = testsupport::run(APIClient::shared().request(QStringLiteral("apps")));
            const QJsonArray apps = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("apps")).toArray();
            if (apps.isEmpty())
                return nullptr;
            m_appId = apps.first().toObject().value(QStringLiteral("id")).toInteger();
        }
        QWidget *root = m_root.get();
        // An app page that is already open is kept, which saves a reload for each of its lists.
        // The kind is checked first, so the id is read only when there is a current route.
        if (!routeIs(Route::Kind::app) || router().currentRoute()->id() != m_appId) {
            router().show(AppSection::apps);
            settle();
            router().openApp(m_appId);
        }
        // The page appears before its data does, so the wait goes on until the model has its
        // detail.
        waitFor([root] { return testsupport::shownChild<AppDetailPage>(root) && testsupport::shownChild<AppDetailPage>(root)->model().detail(); });
        AppDetailPage *page = testsupport::shownChild<AppDetailPage>(root);
        if (!page)
            return nullptr;
        page->selectTab(tab);
        settle();
        return page;
    }

    // What the row of `list` opens is open.
    bool opened(const QString &list)
    {
        // These rows lead to an app's page and the route alone tells it. No branch has side
        // effects, as this is asked once before the action and then polled.
        if (list == QLatin1String("apps roster") || list == QLatin1String("dashboard apps") || list == QLatin1String("dashboard movers")
            || list == QLatin1String("all movers sheet"))
            return routeIs(Route::Kind::app);
        if (list == QLatin1String("keyword lists") || list == QLatin1String("apps & lists"))
            return routeIs(Route::Kind::list);
        if (list == QLatin1String("conversations"))
            return m_conversations && m_row >= 0 && m_row < m_conversations->model()->rowCount()
                && m_conversations->model()->index(m_row, 0).data(FeedbackThreadListModel::ActiveRole).toBool();
        if (list == QLatin1String("analytics home"))
            return routeIs(Route::Kind::analyticsApp);
        // The install's page; the event's breakdown sheet.
        if (list == QLatin1String("analytics users"))
            return testsupport::shownChild<AnalyticsUserTab>(m_root.get()) && !testsupport::shownChild<AnalyticsUsersTab>(m_root.get());
        if (list == QLatin1String("analytics events"))
            return testsupport::shownChild<AnalyticsBreakdownSheet>(m_root.get());
        if (list == QLatin1String("reverse lookup results"))
            return m_lookup && m_lookup->table() && m_lookup->table()->isVisible();
        // Exactly one: an action that picked twice must not pass.
        if (list == QLatin1String("app picker sheet"))
            return m_picks == 1;
        if (list == QLatin1String("research results") || list == QLatin1String("list keywords"))
            return testsupport::shownChild<CompetitorsSheet>(m_root.get());
        if (list == QLatin1String("reverse lookup keywords") || list == QLatin1String("app keywords popularity trend")
            || list == QLatin1String("app ranking keywords"))
            return testsupport::shownChild<PopularityTrendSheet>(m_root.get());
        if (list == QLatin1String("app keywords rank trend"))
            return testsupport::shownChild<RankTrendSheet>(m_root.get());
        if (list == QLatin1String("app keywords ranking apps"))
            return testsupport::shownChild<RankingAppsSheet>(m_root.get());
        // The keyword's tick turned; the keyword gone from its table.
        if (list == QLatin1String("research selection") || list == QLatin1String("reverse lookup selection"))
            return m_cellTable && m_row < m_cellTable->model()->rowCount() && keywordAt(m_cellTable, m_row) == m_cellKeyword
                && m_cellTable->model()->index(m_row, m_column).data(Qt::CheckStateRole).toInt() != m_cellChecked;
        if (list == QLatin1String("research removal") || list == QLatin1String("list removal")) {
            // A table that has itself gone away proves nothing about the keyword, so that counts
            // as not removed.
            if (!m_cellTable)
                return false;
            // Looks through all rows, because the ones below a removed keyword move up and m_row
            // may now hold another.
            for (int r = 0; r < m_cellTable->model()->rowCount(); ++r)
                if (keywordAt(m_cellTable, r) == m_cellKeyword)
                    return false;
            return true;
        }
        // The question, Cancel its default.
        if (list == QLatin1String("app keywords removal")) {
            // The focus has to be on Cancel when the question appears, or a quick Return would
            // remove the keyword.
            ConfirmationDialog *question = testsupport::shownChild<ConfirmationDialog>(m_root.get());
            return question && question->focusWidget() == question->cancelButton();
        }
        // An unknown name counts as not open, so its wait runs out instead of passing.
        return false;
    }

    // Where a click opens `index`'s row: on a popularity trend, its sparkline; elsewhere the cell's middle.
    static QPoint clickPoint(const QString &list, QAbstractItemView *view, const QModelIndex &index)
    {
        // This table can say where it draws the sparkline, so its middle is used directly.
        if (auto *reverse = qobject_cast<ReverseKeywordTableView *>(view); reverse && index.column() == ReverseKeywordTableModel::popularityColumn)
            return reverse->trendRect(index.row()).center();
        if (list == QLatin1String("app keywords popularity trend")) {
            // The sparkline ends at the cell's trailing edge, 48 wide.
            const QRect cell = static_cast<TrackedKeywordTable *>(view)->contentRect(view->visualRect(index), index.column());
            // 24 is half of the 48. For a cell whose right edge is 299, the sparkline covers 252
            // to 299 and the click lands at 275.
            return QPoint(cell.right() - 24, cell.center().y());
        }
        return view->visualRect(index).center();
    }

    // The keyword and storefront a row of a keyword table shows (as a screen reader reads them).
    static QString keywordAt(QAbstractItemView *view, int row)
    {
        // This table is told apart by the keyword alone, so the storefront is not read.
        if (qobject_cast<ReverseKeywordTableView *>(view))
            return view->model()->index(row, ReverseKeywordTableModel::keywordColumn).data(Qt::DisplayRole).toString();
        // The loop below reads both other tables by the column numbers of one model. If the two
        // models ever number these columns differently, this stops the build instead of letting
        // the wrong cells be compared.
        static_assert(int(KeywordResultsModel::keywordColumn) == int(ListKeywordTableModel::keywordColumn)
                      && int(KeywordResultsModel::countryColumn) == int(ListKeywordTableModel::countryColumn));
        QStringList texts;
        for (int column : {int(KeywordResultsModel::keywordColumn), int(KeywordResultsModel::countryColumn)}) {
            const QModelIndex index = view->model()->index(row, column);
            const QVariant text = index.data(Qt::AccessibleTextRole);
            // The accessible text comes first, for cells that draw a picture or a short form; the
            // display text is used where the model gives none.
            texts << (text.isValid() ? text.toString() : index.data(Qt::DisplayRole).toString());
        }
        return texts.join(QLatin1Char(' '));
    }

    // Members are destroyed from the last to the first, so the folder and the server outlive the
    // window that uses them.
    QTemporaryDir m_dir;
    testsupport::LocalServer m_server;
    std::unique_ptr<testsupport::DemoAppWindow> m_root;
    // Guarded pointers here and below, since sheets and pages may be deleted by the application
    // between two uses.
    QPointer<QWidget> m_sheet;
    QPointer<QAbstractItemView> m_conversations;
    QPointer<ReverseLookupView> m_lookup;
    qint64 m_inbox = 0;
    qint64 m_appId = 0;
    // The cell that a selection or removal acts on, as show() found it: its table, its keyword and
    // its tick. opened() compares the table with these.
    QPointer<QAbstractItemView> m_cellTable;
    QString m_cellKeyword;
    int m_cellChecked = 0;
    int m_row = 0;
    int m_column = -1;  // the cell to open; -1: the row's first
    int m_picks = 0;
    // The filter installed on the application object; Qt drops a filter by itself when it is
    // destroyed.
    testsupport::FocusReasons m_focusReasons;
};

// Creates the QApplication before the test object, which initTestCase() relies on when it installs
// the event filter.
QTEST_MAIN(TestRowsOpen)
#include "tst_rows_open.moc"
