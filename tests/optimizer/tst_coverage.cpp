// The keyword coverage card's rows: stable sorting with valueless rows last both ways, the demand
// sort map, the status filter and search text, the counts from the totals, the percentage, the
// trend values and the wide layout, and a model that resets only when its inputs change.
#include "optimizer/CoverageTableModel.h"

#include <QTest>

using namespace coverage;

class TestCoverage : public QObject {
    Q_OBJECT
private slots:
    void demandSortMap_data();
    void demandSortMap();
    void popularityKeepsValuelessRowsLast();
    void bandsBeatPopularity();
    void tiesKeepTheAnalysisOrder();
    void statusSortsMissingFirst();
    void toggleDirections();
    void filterAndSearch();
    void countsAndPercent_data();
    void countsAndPercent();
    void trendAndLayout();
    void modelResetsOnlyOnInputChange();
};

namespace {
CoverageRow row(const char *term, std::optional<qint64> pop = std::nullopt, const char *status = "covered")
{
    CoverageRow r;
    r.term = QString::fromUtf8(term);
    r.status = QString::fromUtf8(status);
    r.popularity = pop;
    return r;
}
QStringList terms(const QList<CoverageRow> &rows)
{
    QStringList out;
    for (const CoverageRow &r : rows)
        out << r.term;
    return out;
}
} // namespace

void TestCoverage::demandSortMap_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<qint64>("value");
    QTest::newRow("0") << 0 << qint64(12);
    QTest::newRow("1") << 1 << qint64(12);
    QTest::newRow("2") << 2 << qint64(22);
    QTest::newRow("3") << 3 << qint64(42);
    QTest::newRow("4") << 4 << qint64(57);
    QTest::newRow("5") << 5 << qint64(75);
    QTest::newRow("9") << 9 << qint64(75);
}

void TestCoverage::demandSortMap()
{
    QFETCH(int, band);
    QFETCH(qint64, value);
    CoverageRow r = row("x", 99);
    r.demand = DemandBand{band, QStringLiteral("L")};
    QCOMPARE(demandSortValue(r), value);
}

void TestCoverage::popularityKeepsValuelessRowsLast()
{
    CoverageRow floor = row("floor");
    floor.popularitySource = QStringLiteral("below_floor");
    const QList<CoverageRow> rows{row("none"), row("low", 20), floor, row("high", 60)};
    QCOMPARE(terms(visibleRows(rows, std::nullopt, {}, {CoverageSortField::popularity, false})), (QStringList{"high", "low", "floor", "none"}));
    QCOMPARE(terms(visibleRows(rows, std::nullopt, {}, {CoverageSortField::popularity, true})), (QStringList{"floor", "low", "high", "none"}));
}

void TestCoverage::bandsBeatPopularity()
{
    CoverageRow two = row("two", 90);
    two.demand = DemandBand{2, QStringLiteral("Low")};
    CoverageRow three = row("three", 1);
    three.demand = DemandBand{3, QStringLiteral("Medium")};
    QCOMPARE(terms(visibleRows({two, three}, std::nullopt, {}, {CoverageSortField::popularity, false})), (QStringList{"three", "two"}));
}

void TestCoverage::tiesKeepTheAnalysisOrder()
{
    const QList<CoverageRow> rows{row("b", 10), row("a", 10), row("c", 10)};
    QCOMPARE(terms(visibleRows(rows, std::nullopt, {}, {CoverageSortField::popularity, false})), (QStringList{"b", "a", "c"}));
    QCOMPARE(terms(visibleRows(rows, std::nullopt, {}, {CoverageSortField::popularity, true})), (QStringList{"b", "a", "c"}));
    QCOMPARE(terms(visibleRows(rows, std::nullopt, {}, {CoverageSortField::keyword, true})), (QStringList{"a", "b", "c"}));
    QCOMPARE(terms(visibleRows(rows, std::nullopt, {}, {CoverageSortField::keyword, false})), (QStringList{"c", "b", "a"}));
}

void TestCoverage::statusSortsMissingFirst()
{
    const QList<CoverageRow> rows{row("c", {}, "covered"), row("x", {}, "odd"), row("p", {}, "partial"), row("m", {}, "missing")};
    const CoverageSort first = toggled({}, CoverageSortField::status);
    QCOMPARE(terms(visibleRows(rows, std::nullopt, {}, first)), (QStringList{"x", "m", "p", "c"}));
}

void TestCoverage::toggleDirections()
{
    const CoverageSort start;  // popularity, descending
    QCOMPARE(toggled(start, CoverageSortField::popularity), (CoverageSort{CoverageSortField::popularity, true}));
    QCOMPARE(toggled(start, CoverageSortField::difficulty), (CoverageSort{CoverageSortField::difficulty, true}));
    QCOMPARE(toggled({CoverageSortField::keyword, true}, CoverageSortField::popularity), (CoverageSort{CoverageSortField::popularity, false}));
    QCOMPARE(toggled({CoverageSortField::position, true}, CoverageSortField::position), (CoverageSort{CoverageSortField::position, false}));
}

void TestCoverage::filterAndSearch()
{
    const QList<CoverageRow> rows{row("grab bag", {}, "missing"), row("a b", {}, "missing"), row("photo", {}, "covered"), row("x", {}, "odd")};
    const CoverageSort sort{CoverageSortField::keyword, true};
    QCOMPARE(terms(visibleRows(rows, std::nullopt, QStringLiteral("   "), sort)).size(), 4);
    QCOMPARE(terms(visibleRows(rows, std::nullopt, QStringLiteral(" AB "), sort)), QStringList{"grab bag"});
    QCOMPARE(terms(visibleRows(rows, QStringLiteral("missing"), {}, sort)), (QStringList{"a b", "grab bag"}));
    QVERIFY(visibleRows(rows, QStringLiteral("covered"), QStringLiteral("bag"), sort).isEmpty());
}

void TestCoverage::countsAndPercent_data()
{
    QTest::addColumn<qint64>("covered");
    QTest::addColumn<qint64>("partial");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("missing");
    QTest::addColumn<std::optional<qint64>>("percent");
    QTest::newRow("7 of 8") << qint64(7) << qint64(0) << qint64(8) << qint64(1) << std::optional<qint64>(88);
    QTest::newRow("1 of 8") << qint64(1) << qint64(2) << qint64(8) << qint64(5) << std::optional<qint64>(13);
    QTest::newRow("1 of 200") << qint64(1) << qint64(0) << qint64(200) << qint64(199) << std::optional<qint64>(1);
    QTest::newRow("none") << qint64(0) << qint64(0) << qint64(0) << qint64(0) << std::optional<qint64>();
}

void TestCoverage::countsAndPercent()
{
    QFETCH(qint64, covered);
    QFETCH(qint64, partial);
    QFETCH(qint64, total);
    QFETCH(qint64, missing);
    QFETCH(std::optional<qint64>, percent);
    MetadataAnalysis a;
    a.coveredCount = covered;
    a.partialCount = partial;
    a.totalCount = total;
    QCOMPARE(statusCounts(a).missing, missing);
    QCOMPARE(coveragePercent(a), percent);
}

void TestCoverage::trendAndLayout()
{
    CoverageRow r = row("x");
    r.history = QList<std::optional<qint64>>{3, std::nullopt, 5};
    QCOMPARE(trendValues(r), (QList<double>{3, 5}));
    QVERIFY(showsTrend(0));
    QVERIFY(showsTrend(460));
    QVERIFY(!showsTrend(459));
    QCOMPARE(statusLabel(QStringLiteral("covered")), QStringLiteral("Covered"));
}

void TestCoverage::modelResetsOnlyOnInputChange()
{
    CoverageTableModel model;
    MetadataAnalysis a;
    a.coverage = {row("a", 1), row("b", 2)};
    QVERIFY(model.setInputs({a, 2, false, StorePlatform::ios}));
    const int resets = model.resetCount();
    QVERIFY(!model.setInputs({a, 2, false, StorePlatform::ios}));
    QCOMPARE(model.resetCount(), resets);
    QCOMPARE(model.rowCount(), 2);
    model.setQuery(QStringLiteral("zz"));
    QCOMPARE(model.rowCount(), 0);
    model.setStatusFilter(QStringLiteral("missing"));
    model.clearFilters();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.sort(), CoverageSort{});  // "Clear" keeps the sort
    QVERIFY(model.setInputs({a, 2, true, StorePlatform::ios}));  // the analysing flag is an input
}

QTEST_GUILESS_MAIN(TestCoverage)
#include "tst_coverage.moc"
