// The list table's rules without a screen: visible rows under the filter, the column set by
// width, the header's first sort directions, and selection (toggle and anchor, Shift ranges over
// the visible rows, the header box over the whole list, clearing keeps the anchor), and how a
// reload reaches views (a reset only when the set of rows changes).
#include "keywords/lists/ListKeywordTableModel.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"

#include <QSignalSpy>
#include <QTest>

// Runs ListKeywordTableModel over a real KeywordListDetailViewModel with no view attached. Each
// test builds a Fixture, which feeds rows to the store through apply(), then drives the model by
// its own calls or by another apply() and compares rows, columns, selection or signals. Expected
// orders depend on the sort the store holds at that moment, so setup order matters. The declared
// metatypes let filters and edit functions travel through the QVariant-based test data tables,
// where column names and types must match what the test fetches.
Q_DECLARE_METATYPE(KeywordFilterState)
Q_DECLARE_METATYPE(std::function<void(QList<KeywordListRow> &)>)

namespace {
using Field = KeywordListDetailViewModel::SortField;

// Leaves popularity, platform, demand and source unset unless given, so a test can build a row
// with no value to compare.
KeywordListRow row(qint64 id, const QString &term, const QString &country, std::optional<qint64> pop,
                   std::optional<StorePlatform> platform = std::nullopt, std::optional<DemandBand> demand = std::nullopt,
                   std::optional<QString> source = std::nullopt)
{
    KeywordListRow r;
    r.keyword = {id, term};
    r.country = country;
    r.popularity = pop;
    r.platform = platform;
    r.demand = std::move(demand);
    r.popularitySource = std::move(source);
    // Difficulty follows from the id, and several filter tests rely on it: ids 1 to 6 give 10 to
    // 60, so a minimum of 30 drops ids 1 and 2.
    r.difficulty = 10 * id;
    return r;
}

// Members are built in declaration order and each uses the ones before it: the client takes the
// keychain, the store takes the client and auth, the model takes the store. Reordering them would
// pass along objects that do not exist yet.
struct Fixture {
    InMemoryKeychain keychain;
    // Rows come in through apply(), and no test here waits for a reply from this address.
    APIClient client{QStringLiteral("http://127.0.0.1:9"), &keychain};
    AuthStore auth{client, keychain};
    KeywordListDetailViewModel store{1, client, auth};
    ListKeywordTableModel model{store};

    explicit Fixture(QList<KeywordListRow> rows)
    {
        KeywordListDetail detail;
        detail.list = {1, QStringLiteral("L"), QStringLiteral("us")};
        detail.keywords = std::move(rows);
        store.apply(detail);
        // Fixes ascending keyword order as the starting point, so expected lists do not depend on
        // the order in which rows were passed in.
        store.setSort({Field::keyword, true});
    }
    // Searches the store's whole list, not the visible rows, so it also finds rows a filter hides.
    // An unknown term gives an empty string, which the reload test uses to notice a renamed row.
    QString idOf(const QString &term) const
    {
        for (const auto &r : store.detail()->keywords)
            if (r.keyword.term == term)
                return r.id();
        return {};
    }
    // Keeps the model's row order, so comparing the result checks the sort as well as the filter.
    QStringList visible() const
    {
        QStringList out;
        for (const auto &r : model.visibleRows())
            out.append(r.keyword.term);
        return out;
    }
    QStringList selectedTerms() const
    {
        QStringList out;
        for (const auto &r : model.selectedRowsInOrder())
            out.append(r.keyword.term);
        return out;
    }
};

// Six App Store rows a..f in one country.
QList<KeywordListRow> sixRows()
{
    QList<KeywordListRow> rows;
    int id = 1;
    for (const char *t : {"a", "b", "c", "d", "e", "f"}) {
        // Popularity and difficulty are equal here: "a" has 10 for both and "f" has 60. The
        // platform stays unset.
        rows.append(row(id, QString::fromLatin1(t), QStringLiteral("us"), 10 * id));
        ++id;
    }
    return rows;
}
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data runs first and fills the table
// for its namesake, which is then called once per table row.
class TestTableModel : public QObject {
    Q_OBJECT
private slots:
    void filterRules_data()
    {
        QTest::addColumn<KeywordFilterState>("filter");
        QTest::addColumn<QStringList>("visible");
        KeywordFilterState none;
        QTest::newRow("no filter") << none << QStringList{"app store 40", "below floor", "mac no band", "play band 3"};
        KeywordFilterState low;
        low.popMax = 5;
        QTest::newRow("popularity bound counts below floor as 5") << low << QStringList{"below floor"};
        KeywordFilterState mid;
        // The Play row has no popularity, only band 3, yet must pass a minimum of 30 and is absent
        // from the maximum of 5 above, so the band is not compared as a bare 3. The below-floor
        // row fails as 5, and the Mac row has nothing to compare.
        mid.popMin = 30;
        QTest::newRow("bands count by their number; no value fails") << mid << QStringList{"app store 40", "play band 3"};
        KeywordFilterState gb;
        gb.country = QStringLiteral("gb");
        QTest::newRow("country ignores letter case") << gb << QStringList{"play band 3"};
        KeywordFilterState hard;
        hard.diffMin = 25;
        // The four rows have difficulties 10, 20, 30 and 40, so the only match sits exactly on the
        // upper bound.
        hard.diffMax = 30;
        QTest::newRow("difficulty bounds inclusive") << hard << QStringList{"play band 3"};
    }
    void filterRules()
    {
        QFETCH(KeywordFilterState, filter);
        QFETCH(QStringList, visible);
        Fixture f({row(1, QStringLiteral("app store 40"), QStringLiteral("us"), 40),
                   row(2, QStringLiteral("below floor"), QStringLiteral("us"), std::nullopt, std::nullopt, std::nullopt, QStringLiteral("below_floor")),
                   row(3, QStringLiteral("play band 3"), QStringLiteral("GB"), std::nullopt, StorePlatform::android, DemandBand{3, QStringLiteral("M")}),
                   row(4, QStringLiteral("mac no band"), QStringLiteral("us"), std::nullopt, StorePlatform::mac)});
        f.model.setFilter(filter);
        QCOMPARE(f.visible(), visible);
    }

    void columnSet_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("secondCountry");
        QTest::addColumn<int>("platform");
        QTest::addColumn<bool>("country");
        QTest::addColumn<bool>("results");
        // Width 0 shows both optional columns. Otherwise 950 is the first width with the results
        // column, and below it the country column stays only if the list mixes countries or has a
        // Play row.
        QTest::newRow("unmeasured") << 0 << "us" << int(StorePlatform::ios) << true << true;
        QTest::newRow("949, one country") << 949 << "us" << int(StorePlatform::ios) << false << false;
        QTest::newRow("949, two countries") << 949 << "gb" << int(StorePlatform::ios) << true << false;
        QTest::newRow("949, a Play row") << 949 << "us" << int(StorePlatform::android) << true << false;
        QTest::newRow("950") << 950 << "us" << int(StorePlatform::ios) << true << true;
    }
    void columnSet()
    {
        QFETCH(int, width);
        QFETCH(QString, secondCountry);
        QFETCH(int, platform);
        QFETCH(bool, country);
        QFETCH(bool, results);
        Fixture f({row(1, QStringLiteral("a"), QStringLiteral("us"), 1),
                   row(2, QStringLiteral("b"), secondCountry, 1, StorePlatform(platform))});
        // A filter hiding the second row changes nothing: the whole list decides.
        KeywordFilterState filter;
        filter.country = QStringLiteral("us");
        // The country alone would let a second "us" row through, as in the Play case. Both rows
        // have popularity 1, which is above this bound.
        filter.popMax = 0;
        f.model.setFilter(filter);
        f.model.setTableWidth(width);
        QCOMPARE(f.model.showsCountryColumn(), country);
        QCOMPARE(f.model.showsResultsColumn(), results);
    }

    void headerClicksStartWithTheColumnsFirstDirection_data()
    {
        QTest::addColumn<int>("field");
        // Holds the ascending flag expected after the first click: true for keyword and
        // difficulty, false for popularity and results.
        QTest::addColumn<bool>("first");
        QTest::newRow("keyword") << int(Field::keyword) << true;
        QTest::newRow("popularity") << int(Field::popularity) << false;
        QTest::newRow("difficulty") << int(Field::difficulty) << true;
        QTest::newRow("results") << int(Field::results) << false;
    }
    void headerClicksStartWithTheColumnsFirstDirection()
    {
        QFETCH(int, field);
        QFETCH(bool, first);
        Fixture f(sixRows());
        // Starts on a different column from the one tested, so the first sortBy() is a change of
        // column and not a reversal. The keyword case therefore starts from results.
        f.store.setSort({field == int(Field::keyword) ? Field::results : Field::keyword, true});
        f.model.sortBy(Field(field));
        QCOMPARE(f.store.sort(), (KeywordListDetailViewModel::Sort{Field(field), first}));
        f.model.sortBy(Field(field));
        QCOMPARE(f.store.sort(), (KeywordListDetailViewModel::Sort{Field(field), !first}));
    }

    void shiftClickRanges()
    {
        Fixture f(sixRows());
        // Empty selection: a Shift-click toggles the row and anchors there.
        f.model.extendSelection(f.idOf("b"));
        QCOMPARE(f.selectedTerms(), QStringList{"b"});
        // A missing anchor reads as an empty string and fails the comparison.
        QCOMPARE(f.model.selectionAnchor().value_or(QString()), f.idOf("b"));
        // Three rows below: the four rows between them.
        f.model.extendSelection(f.idOf("e"));
        QCOMPARE(f.selectedTerms(), (QStringList{"b", "c", "d", "e"}));
        // Upwards from the same anchor, nothing removed.
        f.model.extendSelection(f.idOf("a"));
        QCOMPARE(f.selectedTerms(), (QStringList{"a", "b", "c", "d", "e"}));
        // Shift-clicks leave the anchor where it was, so the next range would again start at "b"
        // and not at the last row clicked.
        QCOMPARE(f.model.selectionAnchor().value_or(QString()), f.idOf("b"));
    }

    void anchorSurvivesDeselectAndClear()
    {
        Fixture f(sixRows());
        f.model.toggleSelection(f.idOf("c"));
        f.model.toggleSelection(f.idOf("c"));  // Ctrl-click off again: still the anchor
        QVERIFY(f.model.selectedRows().isEmpty());
        // The selection is empty, as in the first step of shiftClickRanges, but here an anchor
        // exists, so the call selects a range instead of toggling one row.
        f.model.extendSelection(f.idOf("e"));
        QCOMPARE(f.selectedTerms(), (QStringList{"c", "d", "e"}));
        f.model.clearSelection();  // Escape
        // The range runs from "c", the anchor, and not from "e", the last row clicked before the
        // clear.
        f.model.extendSelection(f.idOf("a"));
        QCOMPARE(f.selectedTerms(), (QStringList{"a", "b", "c"}));
    }

    void anchorHiddenByTheFilterTogglesOnly()
    {
        Fixture f(sixRows());
        f.model.toggleSelection(f.idOf("a"));
        KeywordFilterState filter;
        filter.diffMin = 30;  // hides a and b
        f.model.setFilter(filter);
        f.model.extendSelection(f.idOf("e"));
        // With no visible anchor there is no range to take, so "c" and "d" stay unselected. "a"
        // remains selected although the filter hides it.
        QCOMPARE(f.selectedTerms(), (QStringList{"a", "e"}));
    }

    void headerBoxCountsTheWholeList()
    {
        Fixture f(sixRows());
        KeywordFilterState filter;
        filter.diffMax = 20;  // only a and b visible
        f.model.setFilter(filter);
        QCOMPARE(f.model.headerCheckState(), Qt::Unchecked);
        f.model.toggleSelection(f.idOf("a"));
        f.model.toggleSelection(f.idOf("b"));
        QCOMPARE(f.model.headerCheckState(), Qt::PartiallyChecked);  // every visible row, not the list
        // From the partial state the toggle selects everything; only from the fully checked state
        // does it clear.
        f.model.toggleSelectAll();
        QCOMPARE(f.model.selectedRows().size(), 6);  // hidden rows included
        QCOMPARE(f.model.headerCheckState(), Qt::Checked);
        f.model.toggleSelectAll();
        QVERIFY(f.model.selectedRows().isEmpty());
    }

    void selectionKeepsTheSortOrderForCopying()
    {
        Fixture f(sixRows());
        f.model.toggleSelection(f.idOf("a"));
        f.model.toggleSelection(f.idOf("f"));
        // The fixture already sorts by keyword ascending, so this call reverses the direction.
        f.model.sortBy(Field::keyword);  // now descending
        QCOMPARE(f.selectedTerms(), (QStringList{"f", "a"}));
    }

    // A poll reload mostly brings the same rows: views keep their scroll and state unless the
    // rows themselves come or go. Sorted by keyword a..f.
    void reloadsResetOnlyWhenTheRowsChange_data()
    {
        using Edit = std::function<void(QList<KeywordListRow> &)>;
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("resets");
        QTest::addColumn<int>("moves");
        QTest::addColumn<QList<int>>("changedRows");  // first and last row of each dataChanged
        QTest::newRow("same answer") << Edit([](QList<KeywordListRow> &) {}) << 0 << 0 << QList<int>{};
        // Rows 1 and 4 do not touch, so two signals are expected, flattened to the pairs 1,1 and
        // 4,4.
        QTest::newRow("values of two rows filled in") << Edit([](QList<KeywordListRow> &rows) {
            rows[1].difficulty = 99;
            rows[4].pending = true;
        }) << 0 << 0 << QList<int>{1, 1, 4, 4};
        // Adjacent changed rows share one signal, from row 2 to row 3.
        QTest::newRow("neighbouring rows changed") << Edit([](QList<KeywordListRow> &rows) {
            rows[2].resultsCount = 7;
            rows[3].resultsCount = 8;
        }) << 0 << 0 << QList<int>{2, 3};
        // Renaming "a" to "z" moves it from first to last. Its id is unchanged, so it counts as
        // the same row: one layout change, no reset and no dataChanged.
        QTest::newRow("same rows in another order") << Edit([](QList<KeywordListRow> &rows) {
            rows[0].keyword.term = QStringLiteral("z");
        }) << 0 << 1 << QList<int>{};
        QTest::newRow("a row added") << Edit([](QList<KeywordListRow> &rows) {
            rows.append(row(7, QStringLiteral("g"), QStringLiteral("us"), 5));
        }) << 1 << 0 << QList<int>{};
        QTest::newRow("a row removed") << Edit([](QList<KeywordListRow> &rows) { rows.removeAt(2); }) << 1 << 0 << QList<int>{};
    }

    void reloadsResetOnlyWhenTheRowsChange()
    {
        // The type is spelled out because the Edit alias is local to the data function; it must be
        // the same type as the column's.
        QFETCH(std::function<void(QList<KeywordListRow> &)>, edit);
        QFETCH(int, resets);
        QFETCH(int, moves);
        QFETCH(QList<int>, changedRows);
        Fixture f(sixRows());
        f.model.toggleSelection(f.idOf(QStringLiteral("a")));
        const QPersistentModelIndex tracked = f.model.index(0, ListKeywordTableModel::keywordColumn);
        // The spies are attached after the setup, so signals from the fixture's own apply() and
        // sort are not counted.
        QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
        QSignalSpy moved(&f.model, &QAbstractItemModel::layoutChanged);
        QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);

        // Edits a copy, so the store keeps the old rows until apply() receives the new ones.
        KeywordListDetail detail = *f.store.detail();
        edit(detail.keywords);
        f.store.apply(detail);

        QCOMPARE(int(reset.size()), resets);
        QCOMPARE(int(moved.size()), moves);
        QList<int> ranges;
        for (const auto &args : changed) {
            ranges << args.at(0).toModelIndex().row() << args.at(1).toModelIndex().row();
            // A change has to reach the last column.
            QCOMPARE(args.at(1).toModelIndex().column(), ListKeywordTableModel::columnCount_ - 1);
        }
        QCOMPARE(ranges, changedRows);
        QCOMPARE(f.model.rowCount(), int(detail.keywords.size()));
        QCOMPARE(f.model.visibleRows(), KeywordListDetailViewModel::sortRows(detail.keywords, f.store.sort()));
        // In the rename case no row is called "a" any more, so the lookup falls back to "z".
        // Either way the row selected before the reload must still be selected.
        QVERIFY(f.model.selectedRows().contains(f.idOf(QStringLiteral("a")).isEmpty() ? f.idOf(QStringLiteral("z")) : f.idOf(QStringLiteral("a"))));
        // A model reset invalidates persistent indexes, so the tracked one is checked only when
        // none is expected. In the rename case it must move from row 0 to row 5 and still give id
        // 1.
        if (!resets) {
            // A view's index follows its row when rows move.
            QVERIFY(tracked.isValid());
            QCOMPARE(f.model.rowAt(tracked.row())->keyword.id, qint64(1));
        }
    }

    void demandModeNeedsEveryRowOnABandStore_data()
    {
        QTest::addColumn<bool>("withAppStoreRow");
        QTest::newRow("all band stores") << false;
        QTest::newRow("one row without a store") << true;
    }
    void demandModeNeedsEveryRowOnABandStore()
    {
        QFETCH(bool, withAppStoreRow);
        // Neither row carries a demand value, so the mode has to follow from the platforms alone.
        QList<KeywordListRow> rows{row(1, QStringLiteral("p"), QStringLiteral("us"), std::nullopt, StorePlatform::android),
                                   row(2, QStringLiteral("m"), QStringLiteral("us"), std::nullopt, StorePlatform::mac)};
        // One row with no platform is enough to turn the mode off for the whole list.
        if (withAppStoreRow)
            rows.append(row(3, QStringLiteral("i"), QStringLiteral("us"), 1));
        Fixture f(rows);
        QCOMPARE(f.model.demandMode(), !withAppStoreRow);
    }
};

// Starts a QCoreApplication without GUI support, so tests added here cannot create widgets.
QTEST_GUILESS_MAIN(TestTableModel)
#include "tst_table_model.moc"
