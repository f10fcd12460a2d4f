// The rules of the dashboard screen: the apps order and its stored text, the filter, the
// summary texts, the figures of the view model and the change chips.
#include "dashboard/DashboardRules.h"
#include "dashboard/DashboardViewModel.h"
#include "ui/charts/WebSparkline.h"

#include <QTest>

using namespace dashboardrules;

// The data tables below use optionals as column types, and QTest passes cells around as QMetaType
// values, so both types are declared before the first addColumn. An optional cell keeps "absent"
// apart from 0, which several rules here depend on.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestDashboardRules : public QObject {
    Q_OBJECT
private slots:
    // QTest pairs a slot with the one of the same name ending in _data: that one fills the table,
    // then the test runs once per row. Renaming one of the pair alone breaks the link, and QFETCH
    // then finds no data.
    void parseStoredSort_data();
    void parseStoredSort();
    void headerClicksStoreTheOrder();
    void orderPutsMissingFiguresLast_data();
    void orderPutsMissingFiguresLast();
    void tiesKeepTheAnswerOrder();
    void filterMatchesNameOrCountry();
    void texts();
    void keywordFigures_data();
    void keywordFigures();
    void percentAndConversionChange();
    void deltaChipRounding_data();
    void deltaChipRounding();
    void signedFigures();
    void throughLabel();
};

namespace {
// Builds an app from the few figures a test cares about. The defaults describe a checked app with
// no impressions and a top-10 count of 0, so a test names just what differs.
DashboardApp app(qint64 id, const QString &name, std::optional<qint64> impressions = std::nullopt,
                 RankCheckState checked = RankCheckState::checked("2024-01-01"), qint64 top10 = 0)
{
    DashboardApp a;
    a.id = id;
    a.name = name;
    a.country = QStringLiteral("us");
    a.impressions = impressions;
    // The visibility change mirrors the impressions, so an app without impressions lacks this
    // figure too, and the "vis:d" row expects the same order as "impressions:d".
    a.visibilityDelta = impressions;
    a.lastCheckedAt = checked;
    a.inTop10 = top10;
    a.inTop50 = top10;
    return a;
}

// Reduces a list to its ids, so a test can state an expected order or selection as plain numbers.
QList<qint64> ids(const QList<DashboardApp> &apps)
{
    QList<qint64> out;
    for (const DashboardApp &a : apps)
        out.append(a.id);
    return out;
}
} // namespace

void TestDashboardRules::parseStoredSort_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("ascending");
    // In the invalid rows the field and direction are fillers: the test reads them only when a
    // sort was parsed.
    QTest::newRow("fresh install") << "" << false << 0 << false;
    QTest::newRow("top10 descending") << "top10:d" << true << int(AppSortField::top10) << false;
    QTest::newRow("name ascending") << "name:a" << true << int(AppSortField::name) << true;
    // The direction "x" does not invalidate the text; it reads as descending.
    QTest::newRow("other direction is descending") << "vis:x" << true << int(AppSortField::vis) << false;
    // Splitting at the colons gives "", "impressions", "", "a"; without the empty pieces a valid
    // field and direction remain.
    QTest::newRow("empty pieces dropped") << ":impressions::a" << true << int(AppSortField::impressions) << true;
    QTest::newRow("unknown field") << "rating:a" << false << 0 << false;
    // Three non-empty pieces are refused as a whole, even though "name:a" alone would be valid.
    QTest::newRow("three pieces") << "name:a:d" << false << 0 << false;
}

void TestDashboardRules::parseStoredSort()
{
    QFETCH(QString, raw);
    QFETCH(bool, valid);
    QFETCH(int, field);
    QFETCH(bool, ascending);
    const auto sort = parseAppSort(raw);
    QCOMPARE(sort.has_value(), valid);
    if (sort) {
        QCOMPARE(int(sort->field), field);
        QCOMPARE(sort->ascending, ascending);
    }
}

// Each step is a click on top of the order stored by the one before. A new column starts in its
// own first direction, descending for the two figures and ascending for the name; a second click
// on the same column flips it.
void TestDashboardRules::headerClicksStoreTheOrder()
{
    QString stored;
    const QList<std::pair<AppSortField, QString>> clicks = {{AppSortField::impressions, "impressions:d"},
                                                            {AppSortField::impressions, "impressions:a"},
                                                            {AppSortField::name, "name:a"},
                                                            {AppSortField::name, "name:d"},
                                                            {AppSortField::top50, "top50:d"}};
    for (const auto &[field, expected] : clicks) {
        // The result is fed back in, so reordering the clicks changes the expected texts:
        // "impressions:a" comes second only because "impressions:d" is already stored.
        stored = toggleAppSort(stored, field);
        QCOMPARE(stored, expected);
    }
}

void TestDashboardRules::orderPutsMissingFiguresLast_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QList<qint64>>("order");
    // Apps: 1 (5 impressions), 2 (none), 3 (9), 4 (never checked, top10 7), 5 (top10 2).
    QTest::newRow("impressions descending") << "impressions:d" << QList<qint64>{3, 1, 5, 4, 2};
    // The impressions are 5, none, 9, 1 and 2 for apps 1 to 5. Ascending gives 1, 2, 5, 9 and then
    // the missing one, so app 2 stays last and the order is not the descending one reversed.
    QTest::newRow("impressions ascending") << "impressions:a" << QList<qint64>{4, 5, 1, 3, 2};
    QTest::newRow("visibility descending") << "vis:d" << QList<qint64>{3, 1, 5, 4, 2};
    // App 4 was never checked, so its count of 7 is ignored and it goes last. App 5 has an unknown
    // check state, yet its 2 counts and leads the three zeros.
    QTest::newRow("top10 descending") << "top10:d" << QList<qint64>{5, 1, 2, 3, 4};
    QTest::newRow("top10 ascending") << "top10:a" << QList<qint64>{1, 2, 3, 5, 4};
    // A case-sensitive comparison would put "Beta" and "Delta" before "alpha".
    QTest::newRow("name ascending, case-insensitive") << "name:a" << QList<qint64>{1, 2, 4, 5, 3};
    QTest::newRow("name descending") << "name:d" << QList<qint64>{3, 5, 4, 2, 1};
}

void TestDashboardRules::orderPutsMissingFiguresLast()
{
    QFETCH(QString, sort);
    QFETCH(QList<qint64>, order);
    const QList<DashboardApp> apps = {app(1, "alpha", 5), app(2, "Beta"), app(3, "gamma", 9),
                                      app(4, "Delta", 1, RankCheckState::never(), 7),
                                      app(5, "epsilon", 2, RankCheckState::unknown(), 2)};
    QCOMPARE(ids(filteredApps(apps, QString(), parseAppSort(sort))), order);
}

// Equal figures must keep the incoming order in both directions. Sorting ascending and reversing
// the result would fail here: it would give 4, 3, 2, 1 for the descending order instead of 4, 1,
// 2, 3.
void TestDashboardRules::tiesKeepTheAnswerOrder()
{
    const QList<DashboardApp> apps = {app(1, "a", 5), app(2, "b", 5), app(3, "c", 5), app(4, "d", 6)};
    QCOMPARE(ids(filteredApps(apps, QString(), AppSort{AppSortField::impressions, false})), (QList<qint64>{4, 1, 2, 3}));
    QCOMPARE(ids(filteredApps(apps, QString(), AppSort{AppSortField::impressions, true})), (QList<qint64>{1, 2, 3, 4}));
    // Two never-checked apps keep their order under either top-10 direction.
    const QList<DashboardApp> never = {app(1, "a", 1, RankCheckState::never()), app(2, "b", 1, RankCheckState::never())};
    QCOMPARE(ids(filteredApps(never, QString(), AppSort{AppSortField::top10, true})), (QList<qint64>{1, 2}));
    QCOMPARE(ids(filteredApps(never, QString(), AppSort{AppSortField::top10, false})), (QList<qint64>{1, 2}));
}

void TestDashboardRules::filterMatchesNameOrCountry()
{
    DashboardApp photo = app(1, "Photo Studio");
    DashboardApp other = app(2, "Budget");
    // The helper gives each app the country "us"; without this change the "us" filter would match
    // all three.
    other.country = QStringLiteral("gb");
    DashboardApp us = app(3, "Sleep");
    // The filter text is trimmed and matched without regard to case. With no sort given, the
    // matches stay in the order they came in.
    QCOMPARE(ids(filteredApps({photo, other, us}, QStringLiteral(" photo "), std::nullopt)), QList<qint64>{1});
    QCOMPARE(ids(filteredApps({photo, other, us}, QStringLiteral("us"), std::nullopt)), (QList<qint64>{1, 3}));
    // A filter of spaces alone trims to nothing and keeps the whole list.
    QCOMPARE(ids(filteredApps({photo, other, us}, QStringLiteral("   "), std::nullopt)), (QList<qint64>{1, 2, 3}));
    QVERIFY(filteredApps({photo, other, us}, QStringLiteral("zz"), std::nullopt).isEmpty());
}

void TestDashboardRules::texts()
{
    PortfolioSummary p;
    p.apps = 3;
    p.keywords = 1204;
    p.storefronts = 1;
    QCOMPARE(overviewSummary(p), QStringLiteral("3 apps, 1,204 tracked keywords, 1 storefront."));
    p.apps = 1;
    p.keywords = 0;
    p.storefronts = 2;
    // Zero takes the plural; only 1 takes the singular, decided separately for each of the three
    // counts.
    QCOMPARE(overviewSummary(p), QStringLiteral("1 app, 0 tracked keywords, 2 storefronts."));
    p.keywords = 1;
    p.storefronts = 1;
    QCOMPARE(overviewSummary(p), QStringLiteral("1 app, 1 tracked keyword, 1 storefront."));
    QCOMPARE(listsCountText(0), QStringLiteral("0 lists"));
    QCOMPARE(listsCountText(1), QStringLiteral("1 list"));
    QCOMPARE(listsCountText(12), QStringLiteral("12 lists"));
    QCOMPARE(noMatchText(QStringLiteral("  zz\t")), QStringLiteral("No apps match \u201Czz\u201D."));
    // "14" names no range that the result could stand for literally, so the 30-day range acts as
    // the fallback.
    QCOMPARE(storedReachRange(QStringLiteral("14")), ReachRange::d30);
    QCOMPARE(storedReachRange(QStringLiteral("all")), ReachRange::all);
    QCOMPARE(spanLabel(ReachRange::d30), QStringLiteral("30 days"));
    QCOMPARE(pillLabel(ReachRange::all), QStringLiteral("All"));
}

void TestDashboardRules::keywordFigures_data()
{
    QTest::addColumn<QList<DashboardApp>>("apps");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<std::optional<qint64>>("top10");
    // The check date "x" is no real date: the sums depend on the check state, not on a readable
    // day.
    DashboardApp a = app(1, "a", 0, RankCheckState::checked("x"), 2);
    a.keywordsCount = 400;
    DashboardApp b = app(2, "b", 0, RankCheckState::checked("x"), 0);
    b.keywordsCount = 804;
    DashboardApp c = app(3, "c", 0, RankCheckState::never(), 5);
    DashboardApp u = app(4, "u", 0, RankCheckState::unknown(), 4);
    // No apps gives a known 0, whereas apps that were all never checked give no figure at all.
    QTest::newRow("no apps") << QList<DashboardApp>{} << qint64(0) << std::optional<qint64>(0);
    QTest::newRow("two never checked") << QList<DashboardApp>{c, c} << qint64(0) << std::optional<qint64>();
    // The keywords add up to 400 + 804 = 1204. The top-10 sum is 2 + 0, since the 5 of the
    // never-checked app is left out.
    QTest::newRow("checked and never") << QList<DashboardApp>{a, b, c} << qint64(1204) << std::optional<qint64>(2);
    QTest::newRow("unknown counts") << QList<DashboardApp>{c, u} << qint64(0) << std::optional<qint64>(4);
}

void TestDashboardRules::keywordFigures()
{
    QFETCH(QList<DashboardApp>, apps);
    QFETCH(qint64, total);
    QFETCH(std::optional<qint64>, top10);
    QCOMPARE(DashboardViewModel::totalKeywords(apps), total);
    QCOMPARE(DashboardViewModel::keywordsInTop10(apps), top10);
}

void TestDashboardRules::percentAndConversionChange()
{
    QCOMPARE(percentChange({1200, 1000}), std::optional<double>(20.0));
    QCOMPARE(percentChange({950, 1000}), std::optional<double>(-5.0));
    // A previous value of 0 leaves nothing to divide by, so the change is absent, just as when the
    // previous value is missing.
    QCOMPARE(percentChange({950, 0}), std::nullopt);
    QCOMPARE(percentChange({950, std::nullopt}), std::nullopt);
    ReachWindows w{{0, 0}, {30, 20}, {100, 100}, std::nullopt};
    // The rate is downloads over page views: 30 / 100 is 30% now and 20 / 100 was 20% before. The
    // change is the difference in points, 10, not the relative 50%.
    QCOMPARE(conversionRate(w), std::optional<double>(30.0));
    QCOMPARE(conversionChange(w), std::optional<double>(10.0));
    // Only the earlier rate loses its divisor here, which is enough to leave the change without a
    // value.
    w.pageViews.previous = 0;
    QCOMPARE(conversionChange(w), std::nullopt);
    w.pageViews = {0, 100};
    QCOMPARE(conversionRate(w), std::nullopt);
    QCOMPARE(conversionChange(w), std::nullopt);
    // The downloads of the apps that report page views, where the series tells them apart.
    ReachWindows apart{{0, 0}, {30, 20}, {100, 100}, std::nullopt};
    apart.pageViewDownloads = MetricWindow{25, 10};
    // When present, these downloads replace the overall ones: 25 / 100 gives 25% rather than 30%,
    // and 10 / 100 before makes the change 15 points.
    QCOMPARE(conversionRate(apart), std::optional<double>(25.0));
    QCOMPARE(conversionChange(apart), std::optional<double>(15.0));
}

void TestDashboardRules::deltaChipRounding_data()
{
    QTest::addColumn<std::optional<double>>("value");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sign");
    QTest::newRow("absent") << std::optional<double>() << "%" << 0 << "" << 0;
    QTest::newRow("+20%") << std::optional<double>(20.0) << "%" << 0 << "20%" << 1;
    QTest::newRow("-5%") << std::optional<double>(-5.0) << "%" << 0 << "5%" << -1;
    // The sign comes from the rounded figure, so a chip reading "0%" is neither up nor down.
    QTest::newRow("0.3% rounds to 0") << std::optional<double>(0.3) << "%" << 0 << "0%" << 0;
    // The text carries no minus; the direction is in the sign alone. Rounding half to even would
    // give 2 here.
    QTest::newRow("half away from zero") << std::optional<double>(-2.5) << "%" << 0 << "3%" << -1;
    // A trailing zero decimal is dropped: one digit still gives "0 pt", not "0.0 pt".
    QTest::newRow("0.04 pt is 0 pt") << std::optional<double>(0.04) << " pt" << 1 << "0 pt" << 0;
    QTest::newRow("0.06 pt is 0.1 pt") << std::optional<double>(0.06) << " pt" << 1 << "0.1 pt" << 1;
    QTest::newRow("visibility") << std::optional<double>(12) << " \u00B7 7d" << 0 << "12 \u00B7 7d" << 1;
    QTest::newRow("grouped") << std::optional<double>(1234.0) << "%" << 0 << "1,234%" << 1;
}

void TestDashboardRules::deltaChipRounding()
{
    QFETCH(std::optional<double>, value);
    QFETCH(QString, suffix);
    QFETCH(int, digits);
    QFETCH(QString, text);
    QFETCH(int, sign);
    const auto chip = deltaChip(value, suffix, digits);
    QCOMPARE(chip.has_value(), value.has_value());
    if (chip) {
        QCOMPARE(chip->text, text);
        QCOMPARE(chip->sign, sign);
    }
}

void TestDashboardRules::signedFigures()
{
    QCOMPARE(moveDelta(3), (SignedText{"+3", 1}));
    QCOMPARE(moveDelta(-12), (SignedText{QStringLiteral("\u221212"), -1}));
    QCOMPARE(moveDelta(0), (SignedText{"0", 0}));
    QCOMPARE(visibilityDeltaText(12), (SignedText{"+12", 1}));
    QCOMPARE(visibilityDeltaText(-4), (SignedText{QStringLiteral("\u22124"), -1}));
    // A visibility change of 0 shows a dash like a missing one, unlike a move of 0, which shows
    // "0".
    QCOMPARE(visibilityDeltaText(0), (SignedText{"-", 0}));
    QCOMPARE(visibilityDeltaText(std::nullopt), (SignedText{"-", 0}));
    QCOMPARE(compactOrDash(999), QStringLiteral("999"));
    QCOMPARE(compactOrDash(1234), QStringLiteral("1.2k"));
    QCOMPARE(compactOrDash(std::nullopt), QStringLiteral("-"));
    DashboardApp a;
    a.visibilitySeries = {1, 2, 3, 4, 5, 6, 7};
    QCOMPARE(sparklineValues(a).size(), 7);
    // An empty impressions series counts as none, so the seven visibility values are used; a
    // single value is enough to take over.
    a.impressionsSeries = QList<qint64>{};
    QCOMPARE(sparklineValues(a).size(), 7);
    a.impressionsSeries = QList<qint64>{5};
    QCOMPARE(sparklineValues(a), QList<double>{5.0});
    // The top-10 count it falls back to is drawn as the apps roster draws it: one keyword more is a
    // tenth of the box, not all of it; impressions fill the box with their own range.
    a.impressionsSeries.reset();
    a.visibilitySeries = {3, 4, 3, 4};
    const QSizeF box(84, 26);
    // The values span 1 and the minimum span is 10, so the line takes 1/10 of the 26 high box,
    // 2.6. A span of 12 exceeds that minimum and fills the box.
    QCOMPARE(WebSparkline::linePath(sparklineValues(a), false, box, sparklineMinimumSpan(a)).boundingRect().height(), 2.6);
    a.visibilitySeries = {0, 12};
    QCOMPARE(WebSparkline::linePath(sparklineValues(a), false, box, sparklineMinimumSpan(a)).boundingRect().height(), 26.0);
    a.impressionsSeries = QList<qint64>{1000, 1010};
    QCOMPARE(WebSparkline::linePath(sparklineValues(a), false, box, sparklineMinimumSpan(a)).boundingRect().height(), 26.0);
}

void TestDashboardRules::throughLabel()
{
    // The namespace is spelled out because this slot has the same name and would hide the function
    // inside the class.
    QCOMPARE(dashboardrules::throughLabel("2024-06-02"), QStringLiteral("through Jun 2"));
    // The day is the one written in the text: a shift to local time could turn this into Jun 3
    // east of UTC.
    QCOMPARE(dashboardrules::throughLabel("2024-06-02T23:59:59Z"), QStringLiteral("through Jun 2"));
    // Text that is no date is shown as it came.
    QCOMPARE(dashboardrules::throughLabel("last week"), QStringLiteral("through last week"));
}

// No test here opens a window, so the GUI-less main is enough and no display is needed.
QTEST_GUILESS_MAIN(TestDashboardRules)
#include "tst_dashboard_rules.moc"
