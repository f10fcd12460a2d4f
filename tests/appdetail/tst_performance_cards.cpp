// The App Store panel's analytics and card rules as tables: the analytics state, which slots of
// the ready section show (placeholders for parts without a device split), the engagement totals and
// tiles, the crashes tile; and the widgets of the panel: the traffic source rows and bars, the
// subscription tiles in one or two rows, and the engagement card's blocks.
#include "appdetail/performance/AnalyticsCards.h"
#include "appdetail/performance/PerformanceWidgets.h"
#include "support/LayoutCheck.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/StatTiles.h"
#include "ui/controls/ThemedLabel.h"

#include <QTest>

using namespace appdetail;

namespace {
// Tests the App Store panel's cards from day lists down to built widgets: the functions that
// decide state, slots and tile texts, and the cards, bars and grids that show them. A table row
// names the DayValues fields it needs, and a field left out stays nullopt, meaning not reported
// rather than 0. series() turns these into dated days, and filtered() and parts() build the panel
// around them. initTestCase must run first, as it sets up fonts and motion for the widget tests.
struct DayValues {
    std::optional<double> sessions{}, downloads{}, installations{}, deletions{}, impressions{}, conversionRate{}, crashes{};
};

// The index becomes the date, counted from 2026-11-01, so the days are consecutive and oldest
// first. Missing values are copied as missing.
QList<AppStoreDay> series(const QList<DayValues> &values)
{
    QList<AppStoreDay> out;
    for (int i = 0; i < values.size(); ++i) {
        AppStoreDay d;
        d.date = QDate(2026, 11, 1).addDays(i).toString(Qt::ISODate);
        d.sessions = values[i].sessions;
        d.downloads = values[i].downloads;
        d.installations = values[i].installations;
        d.deletions = values[i].deletions;
        d.impressions = values[i].impressions;
        d.conversionRate = values[i].conversionRate;
        d.crashes = values[i].crashes;
        out << d;
    }
    return out;
}

QList<DayValues> repeat(int count, DayValues v) { return QList<DayValues>(count, v); }

// Sets the device along with the map, because a false entry in the map takes effect just when a
// device is chosen. A test of the map alone needs a panel built without this helper.
AppStorePanel filtered(QHash<QString, bool> split)
{
    AppStorePanel p;
    p.device = QStringLiteral("mobile");
    p.deviceSplit = std::move(split);
    return p;
}

SourceBreakdown parts(QStringList sources)
{
    SourceBreakdown b;
    b.sources = std::move(sources);
    return b;
}
} // namespace

// addColumn and QFETCH handle cells by their Qt metatype, which these lines declare. The macro has
// to stand outside namespaces and before the types are first used in a table.
Q_DECLARE_METATYPE(AppStorePanel)
Q_DECLARE_METATYPE(QList<AppStoreDay>)
Q_DECLARE_METATYPE(QList<appdetail::AnalyticsSlot>)
Q_DECLARE_METATYPE(QList<appdetail::EngagementTile>)
Q_DECLARE_METATYPE(appdetail::PerfRange)

class PerformanceCardsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    void analyticsState_data()
    {
        // The column is an optional so that an absent flag can be told from false: absent without
        // analytics days is waiting, while false means not requested even though there are days.
        QTest::addColumn<std::optional<bool>>("requested");
        QTest::addColumn<bool>("analyticsDays");
        QTest::addColumn<int>("state");
        QTest::newRow("absent, no days: waiting") << std::optional<bool>() << false << int(AnalyticsState::waiting);
        QTest::newRow("false, days: not requested") << std::optional<bool>(false) << true << int(AnalyticsState::notRequested);
        QTest::newRow("true, days: ready") << std::optional<bool>(true) << true << int(AnalyticsState::ready);
    }

    void analyticsState()
    {
        QFETCH(std::optional<bool>, requested);
        QFETCH(bool, analyticsDays);
        QFETCH(int, state);
        AppStorePanel p;
        p.analyticsRequested = requested;
        // Days with downloads but no sessions do not count as analytics days, which is what puts
        // the first row in the waiting state.
        const QList<AppStoreDay> chart = series(repeat(5, analyticsDays ? DayValues{.sessions = 3} : DayValues{.downloads = 3}));
        QCOMPARE(int(appdetail::analyticsState(p, chart)), state);
    }

    void readySlots_data()
    {
        using S = AnalyticsSlot;
        QTest::addColumn<AppStorePanel>("panel");
        QTest::addColumn<QList<AppStoreDay>>("chart");
        QTest::addColumn<QList<AnalyticsSlot>>("slotsShown");
        const QList<AppStoreDay> plain = series(repeat(5, {.sessions = 10}));
        // The copies build on each other: oneRate has a rate on one of five days, and twoRates
        // adds a second. The conversion card needs two days with a value, so just the latter gets
        // it.
        QList<DayValues> oneRate = repeat(5, {.sessions = 10});
        oneRate[2].conversionRate = 4;
        QList<DayValues> twoRates = oneRate;
        twoRates[4].conversionRate = 5;
        QList<DayValues> oneCrash = repeat(5, {.sessions = 10, .crashes = 0});
        oneCrash[3].crashes = 1;

        QTest::newRow("one conversion day: no card") << AppStorePanel{} << series(oneRate) << QList<S>{S::engagement};
        QTest::newRow("two conversion days: the card")
            << AppStorePanel{} << series(twoRates) << QList<S>{S::conversionRate, S::engagement};
        QTest::newRow("one crash brings stability") << AppStorePanel{} << series(oneCrash) << QList<S>{S::engagement, S::stability};
        AppStorePanel all;
        all.impressionsBySource = parts({QStringLiteral("Search")});
        all.downloadsByDevice = parts({QStringLiteral("iPhone")});
        all.sessionsByAppVersion = parts({QStringLiteral("4.0")});
        QTest::newRow("every breakdown, fixed order")
            << all << plain << QList<S>{S::impressionsBySource, S::downloadsByDevice, S::sessionsByAppVersion, S::engagement};
        AppStorePanel emptyDevices;
        // The breakdown is present but has no sources, which must count the same as no breakdown.
        emptyDevices.downloadsByDevice = parts({});
        QTest::newRow("downloads by device without parts: nothing") << emptyDevices << plain << QList<S>{S::engagement};
        // Four false entries bring placeholders whether or not data exists: impressionsBySource
        // has data, while app versions, conversion rates and crashes have none.
        AppStorePanel unsplit = filtered({{QStringLiteral("impressionsBySource"), false},
                                          {QStringLiteral("sessionsByAppVersion"), false},
                                          {QStringLiteral("conversion_rate"), false},
                                          {QStringLiteral("crashes"), false}});
        unsplit.impressionsBySource = parts({QStringLiteral("Search")});
        QTest::newRow("no split: placeholders even with data")
            << unsplit << plain
            << QList<S>{S::conversionRateNoSplit, S::impressionsBySourceNoSplit, S::sessionsByAppVersionNoSplit, S::engagement,
                        S::stabilityNoSplit};
        // The same data and map with the device removed: the map loses its effect, so impressions
        // show their chart and the parts without data disappear instead of leaving placeholders.
        AppStorePanel splitWithoutDevice = unsplit;
        splitWithoutDevice.device.reset();
        QTest::newRow("split map without a device: charts")
            << splitWithoutDevice << plain << QList<S>{S::impressionsBySource, S::engagement};
    }

    void readySlots()
    {
        QFETCH(AppStorePanel, panel);
        QFETCH(QList<AppStoreDay>, chart);
        QFETCH(QList<AnalyticsSlot>, slotsShown);
        QCOMPARE(analyticsSlots(panel, chart), slotsShown);
    }

    void engagementTiles_data()
    {
        QTest::addColumn<QList<AppStoreDay>>("full");
        QTest::addColumn<PerfRange>("range");
        QTest::addColumn<AppStorePanel>("panel");
        QTest::addColumn<QList<EngagementTile>>("tiles");
        const auto tile = [](const QString &label, const QString &value) { return EngagementTile{label, value, std::nullopt, std::nullopt}; };
        const auto unsplit = [](const QString &label) {
            return EngagementTile{label, QStringLiteral("-"), QStringLiteral("No device split"),
                                  QStringLiteral("No device split from App Store Connect")};
        };

        // 30 days of 100 sessions; downloads missing on day 5 count 0; day 11 reports downloads but
        // no sessions, so neither counts.
        QList<DayValues> d30 = repeat(30, {.sessions = 100, .downloads = 30, .installations = 1000.0 / 30, .deletions = 25.0 / 30});
        d30[4].downloads.reset();
        d30[10].sessions.reset();
        d30[10].downloads = 500;
        // Sessions are 29 x 100 = 2900. Downloads that count are 28 x 30 = 840, as days 5 and 11
        // add none, and 2900 / 840 = 3.45. Counting the 500 of day 11 would give 2.16. Deletions
        // are 25 on 1000 installations, so 2.5%.
        QTest::newRow("d30, downloads missing on day 5")
            << series(d30) << PerfRange::d30 << AppStorePanel{}
            << QList<EngagementTile>{tile("Sessions · 30d", "2.9k"), tile("Deletions · 30d", "25"), tile("Sessions/DL", "3.45"),
                                     tile("Deletion rate", "2.5%")};
        // 30 sessions over 3 x 4 downloads is 2.5. Unreported deletions add up to 0, but without
        // installations the rate has nothing to divide by and shows a dash.
        QTest::newRow("no installations: rate dash, All with a capital")
            << series(repeat(3, {.sessions = 10, .downloads = 4})) << PerfRange::all << AppStorePanel{}
            << QList<EngagementTile>{tile("Sessions · All", "30"), tile("Deletions · All", "0"), tile("Sessions/DL", "2.5"),
                                     tile("Deletion rate", "-")};
        // The false entry touches just the deletions count: the rate is still worked out as 3 / 30
        // = 10%. The range asks for 7 days and uses the 3 that exist.
        QTest::newRow("device without deletions split")
            << series(repeat(3, {.sessions = 10, .downloads = 4, .installations = 10, .deletions = 1})) << PerfRange::d7
            << filtered({{QStringLiteral("deletions"), false}})
            << QList<EngagementTile>{tile("Sessions · 7d", "30"), unsplit("Deletions · 7d"), tile("Sessions/DL", "2.5"),
                                     tile("Deletion rate", "10%")};
        AppStorePanel splitMapOnly;
        splitMapOnly.deviceSplit = QHash<QString, bool>{{QStringLiteral("sessions_per_download"), false}};
        QTest::newRow("split map without a device keeps the value")
            << series(repeat(3, {.sessions = 10, .downloads = 4})) << PerfRange::d7 << splitMapOnly
            << QList<EngagementTile>{tile("Sessions · 7d", "30"), tile("Deletions · 7d", "0"), tile("Sessions/DL", "2.5"),
                                     tile("Deletion rate", "-")};
    }

    void engagementTiles()
    {
        QFETCH(QList<AppStoreDay>, full);
        QFETCH(PerfRange, range);
        QFETCH(AppStorePanel, panel);
        QFETCH(QList<EngagementTile>, tiles);
        QCOMPARE(appdetail::engagementTiles(full, range, panel), tiles);
    }

    void engagementCardBlocks()
    {
        // Sessions all 0: the tiles stay, the sessions chart goes; deletions without a split show
        // the placeholder even when there are deletion values.
        const QList<AppStoreDay> full = series(repeat(10, {.sessions = 0, .installations = 5, .deletions = 2}));
        QScopedPointer<QWidget> card(perfcards::engagementSection(full, QList<double>(10, 0), full, {},
                                                                  filtered({{QStringLiteral("deletions"), false}}), PerfRange::d7));
        QCOMPARE(card->findChildren<StatTile *>().size(), 4);
        // Blocks are found by object name. A renamed chart would pass these absence checks
        // unnoticed, so the second card below checks that the same chart names do occur.
        QVERIFY(!card->findChild<QWidget *>(QStringLiteral("sessionsChart")));
        QVERIFY(card->findChild<QWidget *>(QStringLiteral("deletionsNoSplit")));
        QVERIFY(!card->findChild<QWidget *>(QStringLiteral("deletionsChart")));
        // The days are the same, with sessions of 0, yet a list of 3s in the second argument
        // brings the sessions chart. A panel without a device brings the deletions chart.
        QScopedPointer<QWidget> split(perfcards::engagementSection(full, QList<double>(10, 3), full, {}, AppStorePanel{}, PerfRange::d7));
        QVERIFY(split->findChild<QWidget *>(QStringLiteral("sessionsChart")));
        QVERIFY(split->findChild<QWidget *>(QStringLiteral("deletionsChart")));
    }

    void crashesTileCountsTheRangeWindow()
    {
        QList<DayValues> v = repeat(40, {.crashes = 1});
        // 40 days with one crash make the window visible in the number: 7 for d7, 40 for all.
        QScopedPointer<QWidget> tile(perfcards::crashesTile(series(v), PerfRange::d7));
        auto *stat = qobject_cast<StatTile *>(tile.data());
        QVERIFY(stat);
        // (tiles show their label in capitals)
        QCOMPARE(stat->labelLabel()->text(), QStringLiteral("Crashes · 7d").toUpper());
        QCOMPARE(stat->valueLabel()->text(), QStringLiteral("7"));
        QCOMPARE(crashesTileValue(series(v), PerfRange::all), QStringLiteral("40"));
    }

    void trafficSourceRows()
    {
        // The last two values of a row are page views and downloads. Missing page views are
        // written as 0 but missing downloads as a dash, see Blog and Reddit.
        const QList<TrafficSourceRow> rows{{QStringLiteral("Reddit"), QStringLiteral("web"), std::nullopt, 1200, std::nullopt},
                                           {QStringLiteral("Mail"), QStringLiteral("app"), std::nullopt, 300, 40},
                                           {QStringLiteral("Blog"), QStringLiteral("App"), std::nullopt, std::nullopt, 10}};
        using T = TrafficSourceBars::RowTexts;
        QCOMPARE(TrafficSourceBars::rowTexts(rows[0]), (T{"Reddit", "Web", "1.2k", "-"}));
        QCOMPARE(TrafficSourceBars::rowTexts(rows[1]), (T{"Mail", "App", "300", "40"}));
        // Only "app" is an app; the comparison is exact.
        QCOMPARE(TrafficSourceBars::rowTexts(rows[2]), (T{"Blog", "Web", "0", "10"}));
        // Page views and downloads each measure against their own largest value.
        using B = TrafficSourceBars::BarShares;
        // Page views divide by 1200, so 300 gives 0.25; downloads divide by 40, so 10 gives 0.25.
        // A missing value gives an empty bar.
        QCOMPARE(TrafficSourceBars::barShares(rows), (QList<B>{{1.0, 0.0}, {0.25, 1.0}, {0.0, 0.25}}));
        // Below 1 the largest value counts as 1, so tiny numbers do not fill the row.
        const QList<TrafficSourceRow> tiny{{QStringLiteral("x"), QStringLiteral("web"), std::nullopt, 0.5, 0}};
        // 0.5 / 1 = 0.5, and downloads of 0 divide by 1 too, which avoids dividing by zero.
        QCOMPARE(TrafficSourceBars::barShares(tiny), (QList<B>{{0.5, 0.0}}));
        TrafficSourceBars bars(rows);
        QCOMPARE(bars.sizeHint().height() > 3 * 32, true);
    }

    void subscriptionTilesOneOrTwoRows()
    {
        const auto make = [] {
            QList<QWidget *> levels, flows;
            for (const char *l : {"Paying", "In trial", "MRR"})
                levels << new StatTile(StatTile::Config{QLatin1String(l), QStringLiteral("1.2K"), std::nullopt, true, false, std::nullopt});
            for (const char *l : {"New paid", "Trials", "Trial to paid", "Cancelled"})
                flows << new StatTile(StatTile::Config{QLatin1String(l), QStringLiteral("35"), std::nullopt, true, false, std::nullopt});
            return new SubscriptionTiles(levels, flows);
        };
        QScopedPointer<SubscriptionTiles> wide(make());
        // Widths are set relative to oneRowWidth(), so the test does not depend on the width of
        // the fonts in use.
        wide->resize(wide->oneRowWidth() + 40, 80);
        wide->show();
        QVERIFY(wide->isOneRow());
        QM_VERIFY_LAYOUT(wide);
        QScopedPointer<SubscriptionTiles> narrow(make());
        narrow->resize(narrow->oneRowWidth() - 40, 160);
        // A hidden widget gets its resize event no later than when it is shown, so the arrangement
        // is checked after show().
        narrow->show();
        QVERIFY(!narrow->isOneRow());
        QM_VERIFY_LAYOUT(narrow);
        // Growing wide enough puts them back in one row.
        narrow->resize(narrow->oneRowWidth() + 10, 80);
        QVERIFY(narrow->isOneRow());
        QM_VERIFY_LAYOUT(narrow);
    }

    // n columns need n x 140 plus n - 1 gaps of 8: two take 288 and three take 436, so 435 still
    // gives two. At 900 six columns take 880, and a seventh would need 1028. There is at least one
    // column, even at 100.
    void impactGridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrower than one column") << 100 << 1;
        QTest::newRow("exactly two") << 288 << 2;
        QTest::newRow("just short of three") << 435 << 2;
        QTest::newRow("three") << 436 << 3;
        QTest::newRow("wide") << 900 << 6;
    }

    void impactGridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(AdaptiveGrid::columnsFor(width, 140, 8), columns);
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(PerformanceCardsTest)
#include "tst_performance_cards.moc"
