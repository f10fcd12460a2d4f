// The keyword opportunities sheet: the stored sort and its column clicks, the order with its ties
// and missing values, the popularity value per store, the filter (pending rows always pass), and
// offscreen the sheet's bodies, Copy all with its two-second "Copied", adding terms by clicking the
// table's Add button and by keyboard and screen reader, and gallery PNGs in light and dark.
#include "appdetail/AppDetailTypes.h"
#include "appdetail/sheets/OpportunitiesSheet.h"
#include "support/FakePollClock.h"
#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KeywordFilterButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/table/RowActivation.h"
#include "ui/table/TableRoles.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace appdetail;

namespace {
// Runs small hand-made row lists through the sort, filter and popularity functions, then through
// the table model, and then through the whole sheet. Rows are told apart by their term, so
// expected orders are plain term lists. The chosen sort is kept in QSettings and read by a newly
// built model, which is why it is removed before each test. Sheets run on a fake clock that the
// tests advance by hand, and each test deletes its sheets while that clock still exists. The last
// test saves pictures in both appearances and puts the shared theme back to light.
GapRow gap(const QString &term, qint64 count, std::optional<int> score = std::nullopt, std::optional<int> popularity = std::nullopt,
           std::optional<int> difficulty = std::nullopt)
{
    GapRow r;
    r.term = term;
    r.competitorCount = count;
    r.score = score;
    r.popularity = popularity;
    r.difficulty = difficulty;
    return r;
}

// Has a count but no score, popularity or difficulty, so it would fail a popularity or difficulty
// bound on its values; only the pending flag gets it through.
GapRow pendingGap(const QString &term)
{
    GapRow r = gap(term, 1);
    r.pending = true;
    return r;
}

QStringList terms(const QList<GapRow> &rows)
{
    QStringList out;
    for (const GapRow &r : rows)
        out << r.term;
    return out;
}

// visibleGapIndexes gives positions in rows, already filtered and sorted, and this reads the terms
// out in that order. The rows themselves stay where they are.
QStringList order(const QList<GapRow> &rows, GapSort sort, StorePlatform platform = StorePlatform::ios, KeywordFilterState filter = {})
{
    QStringList out;
    for (qsizetype i : visibleGapIndexes(rows, filter, sort, platform))
        out << rows.at(i).term;
    return out;
}

// A bound left out leaves that side open: (nullopt, 5) accepts everything up to 5, and (90,
// nullopt) everything from 90.
KeywordFilterState popularityBounds(std::optional<int> lo, std::optional<int> hi)
{
    KeywordFilterState f;
    f.popMin = lo;
    f.popMax = hi;
    return f;
}

} // namespace

class OpportunitiesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }
    // Qt Test calls this before each test and each data row. Without it the "score:d" left by
    // columnClicksStoreTheSort would become the starting sort of models built in later tests.
    void init() { QSettings().remove(QLatin1String(opportunitiesSortSettingKey)); }

    void storedSortReadsBack_data()
    {
        QTest::addColumn<QString>("stored");
        // The enum travels through the data table as an int and is cast back before the
        // comparison.
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("ascending");
        // Nothing stored gives the default, competitor count descending. The rows below that
        // expect apps and false fall back to the same default.
        QTest::newRow("empty") << QString() << int(GapSortField::apps) << false;
        QTest::newRow("term ascending") << QStringLiteral("term:a") << int(GapSortField::term) << true;
        QTest::newRow("popularity descending") << QStringLiteral("popularity:d") << int(GapSortField::popularity) << false;
        // Only "a" means ascending; another second piece still keeps the field and reads as
        // descending.
        QTest::newRow("other second piece") << QStringLiteral("score:x") << int(GapSortField::score) << false;
        // Splitting at the colons gives five pieces, three of them empty. Without those,
        // "difficulty" and "a" remain, which is a valid pair.
        QTest::newRow("empty pieces dropped") << QStringLiteral(":difficulty::a:") << int(GapSortField::difficulty) << true;
        // An unknown field discards the direction too: the "a" does not turn the default into
        // ascending.
        QTest::newRow("unknown field") << QStringLiteral("rank:a") << int(GapSortField::apps) << false;
        // Exactly two pieces are needed, so a known field alone falls back to the default, and so
        // does one with a third piece.
        QTest::newRow("one piece") << QStringLiteral("term") << int(GapSortField::apps) << false;
        QTest::newRow("three pieces") << QStringLiteral("term:a:d") << int(GapSortField::apps) << false;
        QTest::newRow("case matters") << QStringLiteral("Term:a") << int(GapSortField::apps) << false;
    }
    void storedSortReadsBack()
    {
        QFETCH(QString, stored);
        QFETCH(int, field);
        QFETCH(bool, ascending);
        QCOMPARE(gapSortState(stored), (GapSort{GapSortField(field), ascending}));
    }

    void columnClicksStoreTheSort()
    {
        OpportunitiesTableModel model({gap(QStringLiteral("b"), 1), gap(QStringLiteral("a"), 2)}, StorePlatform::ios);
        // init() removed the setting, so the model starts with the default sort.
        QCOMPARE(model.sort(), (GapSort{GapSortField::apps, false}));
        // The term column starts ascending on its first toggle; toggling the same column again
        // flips the direction.
        model.toggleSort(GapSortField::term);
        QCOMPARE(QSettings().value(QLatin1String(opportunitiesSortSettingKey)).toString(), QStringLiteral("term:a"));
        QCOMPARE(terms(model.visibleRows()), (QStringList{"a", "b"}));
        model.toggleSort(GapSortField::term);
        QCOMPARE(QSettings().value(QLatin1String(opportunitiesSortSettingKey)).toString(), QStringLiteral("term:d"));
        model.toggleSort(GapSortField::score);  // a new column other than the term starts descending
        QCOMPARE(QSettings().value(QLatin1String(opportunitiesSortSettingKey)).toString(), QStringLiteral("score:d"));
        // Every sheet opened later reads the stored sort.
        OpportunitiesTableModel later({}, StorePlatform::ios);
        // This model has no rows and was never toggled, so its sort can only come from the setting
        // written above.
        QCOMPARE(later.sort(), (GapSort{GapSortField::score, false}));
    }

    void orderTiesAndMissingValues()
    {
        // Three rows tie at two competitors and two of those also at score 50, while Alpha and
        // echo have no score. The input order matches none of the expected ones.
        const QList<GapRow> rows = {gap(QStringLiteral("delta"), 2, 50), gap(QStringLiteral("Alpha"), 2), gap(QStringLiteral("charlie"), 5, 70),
                                    gap(QStringLiteral("bravo"), 2, 50), gap(QStringLiteral("echo"), 1)};
        // Most competitors first, equal counts A to Z (case-insensitive).
        QCOMPARE(order(rows, defaultGapSort), (QStringList{"charlie", "Alpha", "bravo", "delta", "echo"}));
        // The direction turns the counts around but not the ties: Alpha, bravo and delta stay A to
        // Z between echo with 1 and charlie with 5.
        QCOMPARE(order(rows, GapSort{GapSortField::apps, true}), (QStringList{"echo", "Alpha", "bravo", "delta", "charlie"}));
        // Rows without a score go last both ways, among themselves A to Z; equal scores A to Z.
        QCOMPARE(order(rows, GapSort{GapSortField::score, false}), (QStringList{"charlie", "bravo", "delta", "Alpha", "echo"}));
        // Ascending gives 50, 50, 70 and then the rows without a score; treating a missing score
        // as the lowest would wrongly put Alpha and echo first.
        QCOMPARE(order(rows, GapSort{GapSortField::score, true}), (QStringList{"bravo", "delta", "charlie", "Alpha", "echo"}));
        // For the term column the direction applies to the names themselves, so descending is the
        // full reverse of A to Z.
        QCOMPARE(order(rows, GapSort{GapSortField::term, false}), (QStringList{"echo", "delta", "charlie", "bravo", "Alpha"}));
        // The single comparison agrees with the sort.
        QVERIFY(gapOrder(GapSort{GapSortField::score, true}, StorePlatform::ios, rows.at(0), rows.at(1)));
        // rows.at(1) is Alpha without a score and rows.at(0) is delta with 50. Alpha may not come
        // before delta even in ascending order.
        QVERIFY(!gapOrder(GapSort{GapSortField::score, true}, StorePlatform::ios, rows.at(1), rows.at(0)));
    }

    void popularityPerStore()
    {
        // Popularity 10 and band 4 lead to clearly different values, 10 or 57, so the result shows
        // which of the two was read.
        GapRow banded = gap(QStringLiteral("banded"), 1, std::nullopt, 10);
        banded.demand = DemandBand{4, QStringLiteral("High")};
        const GapRow unbanded = gap(QStringLiteral("unbanded"), 1, std::nullopt, 80);
        GapRow floor = gap(QStringLiteral("floor"), 1);
        floor.popularitySource = QStringLiteral("below_floor");

        // Google Play reads the band (4 → 57) and ignores the row's popularity.
        QCOMPARE(gapPopularityValue(StorePlatform::android, banded), std::optional<int>(57));
        // The row's popularity of 80 does not stand in for a missing band; on Google Play the row
        // has no value at all.
        QCOMPARE(gapPopularityValue(StorePlatform::android, unbanded), std::optional<int>());
        // Ascending order still puts the row without a value last, as with missing scores.
        QCOMPARE(order({unbanded, banded}, GapSort{GapSortField::popularity, true}, StorePlatform::android), (QStringList{"banded", "unbanded"}));
        // Bounds of 0 to 100 look as if they let everything through, but an active filter needs a
        // value to test, so the unbanded row is dropped.
        QCOMPARE(order({unbanded, banded}, defaultGapSort, StorePlatform::android, popularityBounds(0, 100)), QStringList{"banded"});
        // On the App Store a row below the floor counts as 5.
        QCOMPARE(gapPopularityValue(StorePlatform::ios, floor), std::optional<int>(5));
        // The row has no popularity number, only its source says "below_floor". Its value of 5
        // just meets an inclusive maximum of 5 and fails the minimum of 6 below.
        QVERIFY(gapPassesFilter(popularityBounds(std::nullopt, 5), StorePlatform::ios, floor));
        QVERIFY(!gapPassesFilter(popularityBounds(6, std::nullopt), StorePlatform::ios, floor));
    }

    void filterBoundsAndPendingRows_data()
    {
        QTest::addColumn<KeywordFilterState>("filter");
        QTest::addColumn<QStringList>("shown");
        KeywordFilterState none;
        KeywordFilterState pop = popularityBounds(30, 60);
        KeywordFilterState diff;
        diff.diffMax = 40;
        KeywordFilterState countryOnly;  // counts as active but tests no row
        countryOnly.country = QStringLiteral("de");
        // These bounds lie above the highest popularity in the rows, 61, so no ordinary row can
        // pass.
        KeywordFilterState nothing = popularityBounds(99, 100);
        QTest::newRow("inactive") << none << QStringList{"a", "b", "c", "d", "p"};
        // Row a with 30 and row b with 60 sit exactly on the bounds, c with 61 is just outside,
        // and d has no popularity.
        QTest::newRow("popularity, bounds inclusive") << pop << QStringList{"a", "b", "p"};
        // A maximum of 40 keeps a with 40 and d with 10, drops b with 41, and drops c because it
        // has no difficulty.
        QTest::newRow("difficulty, missing fails") << diff << QStringList{"a", "d", "p"};
        QTest::newRow("country alone") << countryOnly << QStringList{"a", "b", "c", "d", "p"};
        QTest::newRow("only the pending row") << nothing << QStringList{"p"};
    }
    void filterBoundsAndPendingRows()
    {
        QFETCH(KeywordFilterState, filter);
        QFETCH(QStringList, shown);
        // The competitor counts fall from 5 to 1 in this order, so the default sort keeps a, b, c,
        // d, p and a difference in the result comes from the filter alone.
        const QList<GapRow> rows = {gap(QStringLiteral("a"), 5, 1, 30, 40), gap(QStringLiteral("b"), 4, 1, 60, 41), gap(QStringLiteral("c"), 3, 1, 61),
                                    gap(QStringLiteral("d"), 2, 1, std::nullopt, 10), pendingGap(QStringLiteral("p"))};
        QCOMPARE(order(rows, defaultGapSort, StorePlatform::ios, filter), shown);
    }

    void bodies()
    {
        // Declared before the sheets that are given it, so it still exists when each of them is
        // deleted.
        FakePollClock clock;
        {
            auto *sheet = new OpportunitiesSheet({}, StorePlatform::ios, clock);
            sheet->show();
            QCOMPARE(sheet->bodyState(), QStringLiteral("empty"));
            QM_VERIFY_LAYOUT(sheet);
            // A sheet without rows has neither button and these accessors return null, so callers
            // must check before using them.
            QVERIFY(!sheet->filterButton() && !sheet->copyAllButton());
            delete sheet;
        }
        auto *sheet = new OpportunitiesSheet({gap(QStringLiteral("a"), 1, 1, 20), gap(QStringLiteral("b"), 1, 1, 30)}, StorePlatform::ios, clock);
        sheet->show();
        QCOMPARE(sheet->bodyState(), QStringLiteral("table"));
        QM_VERIFY_LAYOUT(sheet);
        // The rows have popularity 20 and 30, so a minimum of 90 hides both. The body then says
        // "noMatch" rather than "empty", because rows exist but none is shown.
        sheet->setFilter(popularityBounds(90, std::nullopt));
        QCOMPARE(sheet->bodyState(), QStringLiteral("noMatch"));
        QM_VERIFY_LAYOUT(sheet);
        // The filter button stays while nothing matches and still holds the bounds, which leaves a
        // way to loosen them.
        QCOMPARE(sheet->filterButton()->filter(), popularityBounds(90, std::nullopt));
        sheet->setFilter({});
        QCOMPARE(sheet->bodyState(), QStringLiteral("table"));
        // A pending row keeps the table up under any filter.
        delete sheet;
        sheet = new OpportunitiesSheet({gap(QStringLiteral("a"), 1, 1, 20), pendingGap(QStringLiteral("p"))}, StorePlatform::ios, clock);
        sheet->show();
        sheet->setFilter(popularityBounds(90, std::nullopt));
        QCOMPARE(sheet->bodyState(), QStringLiteral("table"));
        QM_VERIFY_LAYOUT(sheet);
        // Row a with popularity 20 is filtered out, so the one row left, at index 0, has to be the
        // pending one.
        QCOMPARE(sheet->tableModel().rowCount(), 1);
        QVERIFY(sheet->tableModel().index(0, 0).data(tableroles::RowPendingRole).toBool());
        delete sheet;
    }

    void copyAllCopiesTheShownRowsForTwoSeconds()
    {
        FakePollClock clock;
        auto *sheet = new OpportunitiesSheet({gap(QStringLiteral("low"), 1, 1, 10), gap(QStringLiteral("zeta"), 3, 1, 50), gap(QStringLiteral("alpha"), 3, 1, 70)},
                                             StorePlatform::ios, clock);
        sheet->setFilter(popularityBounds(40, std::nullopt));
        sheet->copyAllButton()->click();
        // The minimum of 40 drops "low" with 10. The other two tie at three competitors and come
        // out A to Z, though zeta was given first.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("alpha, zeta"));
        QCOMPARE(sheet->copyAllButton()->title(), std::optional<QString>(QStringLiteral("Copied")));
        sheet->show();
        QM_VERIFY_LAYOUT(sheet);
        clock.advance(1500);
        sheet->copyAllButton()->click();  // does not restart the first wait
        // Together 2000 ms since the first click. Had the second click restarted the wait,
        // "Copied" would stay until 3500 ms and the next check would fail.
        clock.advance(500);
        QVERIFY(!sheet->copiedAll());
        QCOMPARE(sheet->copyAllButton()->title(), std::optional<QString>(QStringLiteral("Copy all")));
        QM_VERIFY_LAYOUT(sheet);
        sheet->setFilter(popularityBounds(60, std::nullopt));
        // Copies under the narrower filter, where only alpha with 70 is left, and begins a new
        // wait that is still running when the sheet is deleted.
        sheet->copyAll();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("alpha"));
        delete sheet;
        // Reaches the end of that last wait after its sheet is gone; a callback that still used
        // the sheet would fail here.
        clock.advance(2000);  // the wait of a closed sheet ends quietly
    }

    void addButtonsTrackTermsOnce()
    {
        FakePollClock clock;
        // With three competitors against one, "first" is row 0 and the pending row is row 1 under
        // the default sort.
        auto *sheet = new OpportunitiesSheet({gap(QStringLiteral("first"), 3, 1, 10), pendingGap(QStringLiteral("second"))}, StorePlatform::ios, clock);
        QSignalSpy added(sheet, &OpportunitiesSheet::termAdded);
        sheet->show();
        // The clicks below are aimed at cell positions, so the window has to be on screen and laid
        // out first.
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QM_VERIFY_LAYOUT(sheet);
        OpportunitiesTable *table = sheet->table();
        // Sends a real mouse click to the viewport, 8 pixels in from the right edge of the cell's
        // content and at mid-height, so the table's own handling of the position is tested and not
        // just the model.
        const auto clickAdd = [table](int row) {
            const QModelIndex index = table->model()->index(row, OpportunitiesTableModel::addColumn);
            const QRect cell = table->contentRect(table->visualRect(index), index.column());
            // The button sits flush right in its cell.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 8, cell.center().y()));
        };
        clickAdd(0);
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toString(), QStringLiteral("first"));
        // The row stays at index 0 after the add; it is marked in place and not removed from the
        // table.
        QCOMPARE(table->model()->index(0, OpportunitiesTableModel::addColumn).data().toString(), QStringLiteral("Added"));
        clickAdd(0);  // "Added" is no button
        QCOMPARE(added.count(), 1);
        clickAdd(1);  // a pending row can be added too
        QCOMPARE(added.count(), 2);
        QVERIFY(sheet->tableModel().isAdded(QStringLiteral("first")));
        QM_VERIFY_LAYOUT(sheet);
        delete sheet;
    }

    void addByKeyboardAndScreenReader_data()
    {
        QTest::addColumn<bool>("accessible");
        QTest::newRow("Return") << false;
        QTest::newRow("default action") << true;
    }

    // The "Add" cell adds its term by Return on the focused cell and by a screen reader's default
    // action, as a click does; an added row's cell offers nothing more, and its focus is painted.
    void addByKeyboardAndScreenReader()
    {
        QFETCH(bool, accessible);
        FakePollClock clock;
        auto *sheet = new OpportunitiesSheet({gap(QStringLiteral("first"), 3, 1, 10), gap(QStringLiteral("second"), 2, 1, 20)}, StorePlatform::ios, clock);
        QSignalSpy added(sheet, &OpportunitiesSheet::termAdded);
        sheet->show();
        sheet->activateWindow();
        // Key presses need an active window; one that is merely exposed may not have the keyboard
        // focus.
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        OpportunitiesTable *table = sheet->table();
        // This index is used again after the add. That works only because adding neither moves the
        // row nor resets the model.
        const QModelIndex cell = table->model()->index(0, OpportunitiesTableModel::addColumn);
        // Read from the row instead of written out, so the check holds whichever row is sorted to
        // the top.
        const QString term = tableroles::rowValue<GapRow>(cell)->term;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(table);
        QVERIFY(iface && iface->tableInterface());
        // Fetches the cell anew on each call, because its actions change once the term is added. A
        // missing cell or action interface gives an empty list.
        const auto actionsOf = [iface](const QModelIndex &index) {
            QAccessibleInterface *c = iface->tableInterface()->cellAt(index.row(), index.column());
            return c && c->actionInterface() ? c->actionInterface()->actionNames() : QStringList();
        };
        QCOMPARE(iface->tableInterface()->cellAt(cell.row(), cell.column())->text(QAccessible::Name), QStringLiteral("Add"));
        if (accessible) {
            QCOMPARE(actionsOf(cell).value(0), QAccessibleActionInterface::pressAction());
            iface->tableInterface()->cellAt(cell.row(), cell.column())->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            table->setFocus(Qt::TabFocusReason);
            // NoUpdate moves the current cell without selecting anything, so Return is tested on
            // focus alone.
            table->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
            // The ring is awaited before the picture is taken, so the saved image shows the
            // focused cell.
            QTRY_VERIFY(rowactivation::showsFocusRing(table));
            QVERIFY(testsupport::saveInBothAppearances(*sheet, QStringLiteral("opportunities-add-focused")));
            QTest::keyClick(table, Qt::Key_Return);
        }
        // Polls for the signal, so the add need not have finished when the key press or the action
        // returns.
        QTRY_COMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toString(), term);
        QCOMPARE(cell.data().toString(), QStringLiteral("Added"));
        // Added: no press, and Return adds nothing more.
        QVERIFY(!actionsOf(cell).contains(QAccessibleActionInterface::pressAction()));
        // The screen reader path has not focused the table yet, so the focus is set here for both
        // ways before Return is tried again.
        table->setFocus(Qt::TabFocusReason);
        table->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
        QTest::keyClick(table, Qt::Key_Return);
        // Lets queued events run before the count is read; a second add that was still waiting
        // would otherwise go unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(added.count(), 1);
        QM_VERIFY_LAYOUT(sheet);
        delete sheet;
    }

    void gallery()
    {
        FakePollClock clock;
        QList<GapRow> rows;
        GapRow reasoned = gap(QStringLiteral("habit tracker"), 4, 82, 64, 38);
        reasoned.reason = QStringLiteral("Rising searches this month and only a few strong apps ranking for it, so a new listing can reach the first page quickly");
        reasoned.popularitySource = QStringLiteral("asa");
        rows << reasoned << gap(QStringLiteral("streak counter"), 3, 55, 41, 71) << pendingGap(QStringLiteral("morning routine"));
        GapRow floor = gap(QStringLiteral("tiny habits"), 2, std::nullopt, std::nullopt, 12);
        floor.popularitySource = QStringLiteral("below_floor");
        rows << floor;
        // A separate copy, so the bands set in the loop below do not reach the App Store rows.
        QList<GapRow> play = rows;
        // The band is the competitor count plus one: counts 4, 3, 1 and 2 give bands 5, 4, 2 and
        // 3. The pending row gets one too.
        for (GapRow &r : play)
            r.demand = DemandBand{r.competitorCount + 1, QStringLiteral("Medium")};
        const QString dir = testsupport::artifactsDir(QStringLiteral("appdetail"));
        for (bool dark : {false, true}) {
            // Set before the sheets are built, so each sheet is created in the appearance it is
            // pictured in.
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
            const QList<std::tuple<QString, QList<GapRow>, StorePlatform>> shots = {
                {QStringLiteral("opportunities-sheet"), rows, StorePlatform::ios},
                {QStringLiteral("opportunities-sheet-play"), play, StorePlatform::android},
                {QStringLiteral("opportunities-sheet-empty"), QList<GapRow>{}, StorePlatform::ios}};
            for (const auto &[name, gapRows, platform] : shots) {
                auto *sheet = new OpportunitiesSheet(gapRows, platform, clock);
                // Marks "streak counter" as added, so the picture shows both states of the last
                // column. The empty list has no second row, and at(1) needs one.
                if (!gapRows.isEmpty())
                    sheet->addTerm(gapRows.at(1).term);
                sheet->show();
                QVERIFY(QTest::qWaitForWindowExposed(sheet));
                QM_VERIFY_LAYOUT(sheet);
                QVERIFY(sheet->grab().save(dir + QLatin1Char('/') + name + suffix));
                delete sheet;
            }
        }
        // The theme is shared by the whole process, so it is set back to light after the dark
        // pictures.
        Theme::shared().setAppearance(Theme::Appearance::light);
    }
};

QTEST_MAIN(OpportunitiesTest)
#include "tst_opportunities.moc"
