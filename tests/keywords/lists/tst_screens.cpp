// The Lists screen, the new-list sheet and a list's screen against the in-process server: empty
// state, rows and dividers, opening and deleting lists, creating (and a refused create keeping the
// sheet open), the detail header, adding through the debounced field, Copy all, renaming (a
// refused rename shows the backend's message and keeps the old name), deleting, bulk removal,
// Escape, and the ranking apps sheet. The screenshots come from tst_walkthrough.
#include "keywords/lists/ListsTestKit.h"

#include "app/AppRouter.h"
#include "keywords/lists/KeywordListDetailView.h"
#include "keywords/lists/KeywordListsView.h"
#include "keywords/lists/ListAlerts.h"
#include "keywords/lists/ListKeywordTable.h"
#include "keywords/lists/ListKeywordTableModel.h"
#include "keywords/lists/NewListSheet.h"
#include "support/Settle.h"
#include "support/LayoutCheck.h"
#include "support/ConfirmSheetCheck.h"
#include "support/DrawnContrast.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SelectionControls.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

namespace {
// The view owns its view model but holds a pointer to the router, so the router is declared first:
// it is built before the view takes its address and destroyed after the view is gone. The
// environment is held by reference and must outlive the screen, which is why tests declare env
// before s.
struct ListsScreen {
    ListsEnv &env;
    AppRouter router;
    KeywordListsView view;
    explicit ListsScreen(ListsEnv &e)
        : env(e), view(std::make_unique<KeywordListsViewModel>(e.client, e.auth), &router)
    {
        // The size is set before show, so the first layout and the pixels sampled later belong to
        // a 1180 by 760 window.
        view.resize(1180, 760);
        view.show();
        testsupport::expectExposed(&view);
    }
};

// Opens one list the way the router would and returns once its detail has arrived, so a test can
// read the title, the rows and the model straight away. The member order matters for the same
// reason as in ListsScreen: the router has to outlive the view.
struct DetailScreen {
    ListsEnv &env;
    AppRouter router;
    KeywordListDetailView view;
    DetailScreen(ListsEnv &e, qint64 id) : env(e), view(e.detailStore(id), &router)
    {
        // The path starts with this one entry, which gives the delete test something to measure: a
        // size of 1 means the screen stayed, an empty path means it left.
        router.push(Route::list(id));
        view.resize(1180, 760);
        view.show();
        testsupport::expectExposed(&view);
        // The detail comes from a real request to the in-process server, so the event loop has to
        // turn until the model has it; the default limit is 5000 ms.
        ListsEnv::waitUntil([this] { return view.model().detail().has_value(); });
        // One more turn of the event loop lets posted work, such as layout requests caused by the
        // new detail, run before the layout is checked.
        QCoreApplication::processEvents();
        testsupport::verifyLayout(&view, __FILE__, __LINE__);  // the list as first shown
    }
};
} // namespace

// QTest runs the private slots in the order they are declared, initTestCase first. Each test
// builds its own ListsEnv, with its own server, account and cache folder, so lists made in one
// test don't show up in another. Process-wide state such as the theme and the clipboard is shared
// between them.
class TestScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSettings and QStandardPaths derive their locations from these two names. The
        // application name differs from the one in the stores test, so the two programs don't
        // share those places.
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_lists_screens"));
        kit::setInstantMotionForTesting(true);  // the selection bar is checked where it lands, not half-way in
    }

    // ---- the Lists screen -------------------------------------------------------------------

    void emptyStateThenRowsWithDividers()
    {
        ListsEnv env;
        {
            // This screen lives in its own block, so it is destroyed before the lists are made and
            // the second screen has to load both of them from scratch.
            ListsScreen s(env);
            // An account without lists has no row to wait for, so the arrival of the storefronts
            // is taken as the sign that loading has finished and the empty state is a real answer.
            QVERIFY(ListsEnv::waitUntil([&] { return !s.view.model().storefronts().isEmpty(); }));
            QVERIFY(s.view.showsEmptyState());
            QM_VERIFY_LAYOUT(&s.view);
        }
        env.makeList(QStringLiteral("First"), QStringLiteral("a"));
        env.makeList(QStringLiteral("Second"), QString());
        ListsScreen s(env);
        QVERIFY(ListsEnv::waitUntil([&] { return s.view.rows().size() == 2; }));
        QVERIFY(!s.view.showsEmptyState());
        // Lists are shown newest first, so the one made last is on top.
        QCOMPARE(s.view.rows().first()->list().name, QStringLiteral("Second"));
        // One divider between the two rows.
        QCOMPARE(s.view.rows().first()->parentWidget()->findChildren<HairlineDivider *>().size(), 1);
        QM_VERIFY_LAYOUT(&s.view);
        // The row's chevron, a symbol that says the row opens, reads at 3:1 on the page in both
        // appearances (faded to half, it fell to 2.3-2.6:1).
        for (const bool dark : {false, true}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            QCoreApplication::processEvents();
            // The image has two pixels for each logical pixel, so positions taken from widgets are
            // doubled before they are used on it.
            const QImage image = testsupport::renderAtDoubleDensity(&s.view);
            for (KeywordListRowButton *row : s.view.rows()) {
                // The sampled square starts 30 px from the row's right edge and 8 px above its
                // middle. Its 32 image pixels are 16 logical ones, so it covers width - 30 to
                // width - 14 across and 8 px on either side of the middle. Moving the chevron in
                // the row means moving this square too.
                const QPoint at = row->mapTo(&s.view, QPoint(row->width() - 30, row->height() / 2 - 8));
                const auto chevron = testsupport::drawnContrast(image, QRect(at * 2, QSize(32, 32)));
                QVERIFY2(chevron.ratio >= 3.0, qPrintable(QStringLiteral("%1: chevron %2:1 (%3 on %4)")
                                                              .arg(dark ? "dark" : "light").arg(chevron.ratio)
                                                              .arg(chevron.strongest.name(), chevron.background.name())));
            }
        }
        // The theme is shared by the whole process and the loop ends in dark, so without this the
        // rest of this test and the tests after it would run in the dark appearance.
        Theme::shared().setAppearance(Theme::Appearance::light);
        QCoreApplication::processEvents();
        // The count gets a thousands separator and the word stays plural, even for 1. An unknown
        // count gives an empty text, which keeps it apart from a count of 0.
        QCOMPARE(KeywordListRowButton::countText(1204), QStringLiteral("1,204 keywords"));
        QCOMPARE(KeywordListRowButton::countText(1), QStringLiteral("1 keywords"));
        QCOMPARE(KeywordListRowButton::countText(std::nullopt), QString());
        // A two-letter code becomes its flag, a space and the code in capitals. A code of another
        // length, such as the three letters here, gets no flag but keeps the space, hence the
        // leading blank in the expected text.
        QCOMPARE(KeywordListRowButton::storefrontText(QStringLiteral("gb")), QStringLiteral("🇬🇧 GB"));
        QCOMPARE(KeywordListRowButton::storefrontText(QStringLiteral("usa")), QStringLiteral(" USA"));

        // A click opens the list's route; Delete in the context menu removes the list.
        QTest::mouseClick(s.view.rows().first(), Qt::LeftButton);
        // The whole path is compared, not just its last entry, so a click that pushed the route
        // twice would fail here.
        QCOMPARE(s.router.path(), QList<Route>{Route::list(s.view.rows().first()->list().id)});
        // The menu is opened by a direct call and its action triggered in code, so no pointer
        // position is involved. rows() is read again at each step, because the first row is a
        // different list after a delete.
        s.view.rows().first()->showContextMenu(QPoint(10, 10));
        QMenu *menu = s.view.rows().first()->contextMenu();
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Delete"));
        menu->actions().first()->trigger();
        QVERIFY(ListsEnv::waitUntil([&] { return s.view.rows().size() == 1; }));
        QM_VERIFY_LAYOUT(&s.view);
        s.view.rows().first()->showContextMenu(QPoint(10, 10));
        s.view.rows().first()->contextMenu()->actions().first()->trigger();
        QVERIFY(ListsEnv::waitUntil([&] { return s.view.showsEmptyState(); }));
        QM_VERIFY_LAYOUT(&s.view);
    }

    // Follows a create that succeeds: the sheet's defaults, the rule that enables Create, then the
    // click, the closing sheet and the new row. Create needs a name or some terms, and either is
    // enough on its own.
    void newListSheet()
    {
        ListsEnv env;
        ListsScreen s(env);
        QVERIFY(ListsEnv::waitUntil([&] { return !s.view.model().storefronts().isEmpty(); }));
        s.view.openNewList();
        NewListSheet *sheet = s.view.newListSheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->country(), QStringLiteral("us"));
        QCOMPARE(sheet->platform(), StorePlatform::ios);
        QVERIFY(!sheet->createButton()->isEnabled());
        QM_VERIFY_LAYOUT(sheet);
        // The name is not trimmed for this check, so two spaces count as a name.
        sheet->nameField()->setText(QStringLiteral("  "));
        QVERIFY(sheet->createButton()->isEnabled());
        sheet->nameField()->setText(QString());
        sheet->termsEditor()->setPlainText(QStringLiteral("a, b"));
        QVERIFY(sheet->createButton()->isEnabled());
        QM_VERIFY_LAYOUT(sheet);
        // A QPointer turns null when its object is destroyed, so waiting for that proves the sheet
        // was deleted and not merely hidden.
        QPointer<NewListSheet> guard(sheet);
        QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
        QVERIFY(ListsEnv::waitUntil([&] { return !guard; }));
        // There is no further wait here: by the time the sheet is gone, the new list must already
        // be among the rows.
        QCOMPARE(s.view.rows().size(), 1);
        // The name was left empty, so the sheet supplies this one. The store itself sends an empty
        // name as it is, and the backend refuses that.
        QCOMPARE(s.view.rows().first()->list().name, QStringLiteral("Untitled list"));
        QCOMPARE(s.view.rows().first()->list().keywordsCount.value_or(-1), 2);
        QM_VERIFY_LAYOUT(&s.view);
    }

    void refusedCreateKeepsTheSheetOpen()
    {
        ListsEnv env;
        ListsScreen s(env);
        s.view.openNewList();
        QPointer<NewListSheet> sheet = s.view.newListSheet();
        // 130 characters is over the backend's limit of 120, and the sheet lets them through, so
        // the refusal comes from the server.
        sheet->nameField()->setText(QString(130, QLatin1Char('n')));
        // Running create() to its end means the answer has been handled before the checks. After a
        // mere click, an open sheet could just as well mean that the request was still under way.
        testsupport::run(sheet->create());
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->errorLabel()->text(), QStringLiteral("The name may not be greater than 120 characters."));
        QVERIFY(s.view.rows().isEmpty());
        // The refusal is shown in both places, in the sheet and on the screen behind it.
        QCOMPARE(s.view.errorLabel()->text(), sheet->errorLabel()->text());
        QM_VERIFY_LAYOUT(sheet.data());
        QM_VERIFY_LAYOUT(&s.view);
        QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
        QVERIFY(ListsEnv::waitUntil([&] { return !sheet; }));
    }

    // ---- a list's screen --------------------------------------------------------------------

    void headerAddAndCopy()
    {
        ListsEnv env;
        // The terms are given out of alphabetical order on purpose of the copy check below: sorted
        // output would begin with alpha, while the backend's order begins with zeta.
        const qint64 id = env.makeList(QStringLiteral("Launch"), QStringLiteral("zeta, alpha"), QStringLiteral("gb"));
        DetailScreen s(env, id);
        QCOMPARE(s.view.titleLabel()->text(), QStringLiteral("Launch"));
        QVERIFY(s.view.subtitleLabel()->text().contains(QStringLiteral("GB")));
        QVERIFY(s.view.subtitleLabel()->text().endsWith(QStringLiteral("2 keywords")));
        QVERIFY(s.view.copyAllButton()->isVisible());
        // The country for new terms starts as the list's own, gb here, and not as the us that a
        // new list starts with.
        QCOMPARE(s.view.addCountry(), QStringLiteral("gb"));

        // Typing enables Add once the field commits; Add flushes a pending edit first.
        QVERIFY(!s.view.addButton()->isEnabled());
        // The keystrokes reach the line edit at once, but the model gets the text only after the
        // field's delay. add() is called while that commit is still pending. If it didn't flush
        // the field first, the model's text would be empty and nothing would be sent.
        QTest::keyClicks(s.view.addField()->lineEdit(), QStringLiteral("beta"));
        QVERIFY(DebouncedTextField::hasPendingCommit());
        testsupport::run(s.view.model().add(s.view.addCountry()));
        QVERIFY(ListsEnv::waitUntil([&] { return s.view.model().detail()->keywords.size() == 3; }));
        QCOMPARE(s.view.addField()->text(), QString());
        QM_VERIFY_LAYOUT(&s.view);

        // Copy all: every term in the backend's order, whatever the table shows.
        KeywordFilterState filter;
        // No row here reaches a popularity of 101, so the filter empties the table while the
        // detail still holds its three terms. That separates what is copied from what is shown.
        filter.popMin = 101;
        s.view.tableModel().setFilter(filter);
        QVERIFY(s.view.noMatchLabel()->isVisible());
        QM_VERIFY_LAYOUT(&s.view);
        s.view.copyAll();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("zeta, alpha, beta"));
        QCOMPARE(s.view.copyAllButton()->title().value_or(QString()), QStringLiteral("Copied"));
    }

    // beginRename only opens the alert, filled with the current name; the request goes out on
    // confirm. The title must change on the backend's yes, not on the confirm.
    void refusedRenameShowsTheMessageAndKeepsTheName()
    {
        ListsEnv env;
        const qint64 id = env.makeList(QStringLiteral("Old name"), QStringLiteral("a"));
        DetailScreen s(env, id);
        QVERIFY(!s.view.errorLabel()->isVisible());
        s.view.beginRename();
        ListAlert *alert = s.view.openAlert();
        QVERIFY(alert && alert->isVisible());
        QCOMPARE(alert->field()->text(), QStringLiteral("Old name"));
        // The name is typed in the kit's field (rounded, ringed), not a square framed line edit.
        QVERIFY(qobject_cast<KitTextFieldBase *>(alert->field()->parentWidget()));
        QVERIFY(!alert->field()->hasFrame());
        QM_VERIFY_LAYOUT(alert);
        // One character over the limit of 120.
        alert->field()->setText(QString(121, QLatin1Char('x')));
        alert->confirm();
        // The message appears when the refusal has been handled, so the title compared next is the
        // one that remains after the answer, not the one from before it.
        QVERIFY(ListsEnv::waitUntil([&] { return s.view.errorLabel()->isVisible(); }));
        QCOMPARE(s.view.errorLabel()->text(), QStringLiteral("The name may not be greater than 120 characters."));
        QCOMPARE(s.view.titleLabel()->text(), QStringLiteral("Old name"));
        QM_VERIFY_LAYOUT(&s.view);

        // The next success takes the message away.
        s.view.beginRename();
        s.view.openAlert()->field()->setText(QStringLiteral("New name"));
        s.view.openAlert()->confirm();
        // The wait is on the title, because the message label says nothing about whether the new
        // name has arrived.
        QVERIFY(ListsEnv::waitUntil([&] { return s.view.titleLabel()->text() == QStringLiteral("New name"); }));
        QVERIFY(!s.view.errorLabel()->isVisible());
        QM_VERIFY_LAYOUT(&s.view);
    }

    void deleteLeavesOnlyWhenTheBackendDeleted()
    {
        ListsEnv env;
        const qint64 id = env.makeList(QStringLiteral("Doomed"), QStringLiteral("a"));
        DetailScreen s(env, id);
        {
            // The list is removed behind the client's back, so the open screen still shows a list
            // the server no longer has and its delete is refused. The block gives the lock back
            // before the screen sends its request.
            std::lock_guard guard(env.api().lock());
            env.api().db().exec(QStringLiteral("DELETE FROM keyword_lists WHERE id = ?"), {id});
        }
        s.view.beginDelete();
        QCOMPARE(s.view.openAlert()->options().confirmTitle, QStringLiteral("Delete list"));
        QM_VERIFY_LAYOUT(s.view.openAlert());
        // The helper returns an empty text when Return, pressed as the alert opens, cancels
        // instead of deleting. The alert has then been dismissed, so the next line opens a new
        // one.
        QCOMPARE(testsupport::returnAtOpenCancels(s.view.openAlert(), QStringLiteral("Delete list")), QString());
        s.view.beginDelete();
        s.view.openAlert()->confirm();
        QVERIFY(ListsEnv::waitUntil([&] { return s.view.errorLabel()->isVisible(); }));
        // The refused delete leaves the route in place, so the user stays on the list and can read
        // the message.
        QCOMPARE(s.router.path().size(), 1);
        QCOMPARE(s.view.errorLabel()->text(), QStringLiteral("Keyword list not found."));
        QM_VERIFY_LAYOUT(&s.view);

        const qint64 other = env.makeList(QStringLiteral("Other"), QStringLiteral("b"));
        // A second screen with its own router, for a list the server does have. Its path also
        // starts with one entry, and the successful delete takes it away.
        DetailScreen t(env, other);
        t.view.beginDelete();
        t.view.openAlert()->confirm();
        QVERIFY(ListsEnv::waitUntil([&] { return t.router.path().isEmpty(); }));
    }

    void bulkRemovalAndEscape()
    {
        ListsEnv env;
        const qint64 id = env.makeList(QStringLiteral("Bulk"), QStringLiteral("a, b, c, d"));
        DetailScreen s(env, id);
        auto &model = s.view.tableModel();
        QCOMPARE(KeywordListDetailView::bulkRemoveTitle(1), QStringLiteral("Remove 1 keyword from this list?"));
        QCOMPARE(KeywordListDetailView::bulkRemoveTitle(3), QStringLiteral("Remove 3 keywords from this list?"));

        // Ctrl-click and Shift-click on the table.
        auto *table = s.view.table();
        // visualRect answers in the viewport's coordinates, so the clicks go to the viewport and
        // not to the table. The point is worked out at each call, so it follows the layout of the
        // moment.
        auto center = [&](int row) { return table->visualRect(model.index(row, ListKeywordTableModel::keywordColumn)).center(); };
        // The Ctrl-click selects row 0 and makes it the anchor; the Shift-click then takes the
        // range from 0 to 2, three rows.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, center(0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, center(2));
        QCOMPARE(model.selectedRows().size(), 3);
        QVERIFY(s.view.selectionToolbar()->isPresented());
        QM_VERIFY_LAYOUT(&s.view);
        QTest::keyClick(table, Qt::Key_Escape);
        QVERIFY(model.selectedRows().isEmpty());
        QVERIFY(!s.view.selectionToolbar()->isPresented());
        // Escape cleared the selection but not the anchor, so this Shift-click selects rows 0 to
        // 1.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, center(1));
        QCOMPARE(model.selectedRows().size(), 2);  // from the old anchor

        s.view.beginBulkRemove();
        QCOMPARE(s.view.openAlert()->options().title, QStringLiteral("Remove 2 keywords from this list?"));
        QM_VERIFY_LAYOUT(s.view.openAlert());
        s.view.openAlert()->confirm();
        // Checked without a wait: the selection goes as soon as the removal is confirmed, before
        // the server has answered.
        QVERIFY(model.selectedRows().isEmpty());
        QVERIFY(ListsEnv::waitUntil([&] { return s.view.model().detail()->keywords.size() == 2; }));
        // Counts the rows in the server's own table, 4 less the 2 removed, so a removal made just
        // in the client would not pass.
        QCOMPARE(env.rowCount(id), 2);
        QM_VERIFY_LAYOUT(&s.view);
    }

    void rankingAppsSheetIsKeyedByTermCountryAndStore()
    {
        ListsEnv env;
        const qint64 id = env.makeList(QStringLiteral("Apps"), QStringLiteral("habit tracker"));
        DetailScreen s(env, id);
        // This is a copy, so the changes to its store and country below don't touch the model.
        KeywordListRow row = s.view.model().detail()->keywords.first();
        // With no store in the row, the sheet's id falls back to ios. The us comes from makeList's
        // default country.
        row.platform.reset();
        s.view.showRankingApps(row);
        QPointer<ListCompetitorsSheet> first = s.view.competitorsSheet();
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->context().id(), QStringLiteral("habit tracker|us|ios"));
        QM_VERIFY_LAYOUT(first.data());
        s.view.showRankingApps(row);
        QCOMPARE(s.view.competitorsSheet(), first.data());  // same id keeps the sheet
        row.country = QStringLiteral("gb");
        s.view.showRankingApps(row);
        // A new country gives a new id, so the open sheet is destroyed and another takes its
        // place.
        QVERIFY(ListsEnv::waitUntil([&] { return !first; }));
        QCOMPARE(s.view.competitorsSheet()->context().country, QStringLiteral("gb"));
    }

    // A screen reader reaches what the list's table paints: every cell reads its text, not only
    // the term; and text an assistive tool puts into the add field enables "Add".
    void screenReaderReadsTheListTable()
    {
        ListsEnv env;
        const qint64 id = env.makeList(QStringLiteral("Read"), QStringLiteral("photo editor"));
        DetailScreen s(env, id);
        auto *table = s.view.findChild<ListKeywordTable *>();
        QVERIFY(table);
        // The table has its own model, so the test waits for the row to appear there before asking
        // for cells.
        QVERIFY(ListsEnv::waitUntil([&] { return table->model()->rowCount() == 1; }));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(table);
        QVERIFY(iface && iface->tableInterface());
        using Col = ListKeywordTableModel;
        for (int column : {Col::keywordColumn, Col::popularityColumn, Col::difficultyColumn, Col::verdictColumn, Col::appsColumn}) {
            // A hidden column paints nothing, so it has no text to read out.
            if (table->isColumnHidden(column))
                continue;
            QAccessibleInterface *cell = iface->tableInterface()->cellAt(0, column);
            QVERIFY(cell);
            QVERIFY2(!cell->text(QAccessible::Name).isEmpty(), qPrintable(QString::number(column)));
        }
        QCOMPARE(iface->tableInterface()->cellAt(0, Col::keywordColumn)->text(QAccessible::Name), QStringLiteral("photo editor"));

        QVERIFY(!s.view.addButton()->isEnabled());
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(s.view.addField()->lineEdit());
        // The text is set through the accessibility interface, with no key events. It still passes
        // through the field's delay, hence the retrying check on the next line.
        field->setText(QAccessible::Value, QStringLiteral("camera"));
        QTRY_VERIFY(s.view.addButton()->isEnabled());
    }
};

// The screens are widgets, so this main function creates a QApplication.
QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
