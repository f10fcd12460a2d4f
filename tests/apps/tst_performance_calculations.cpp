// The App Store performance panel's calculations: windows, changes, the funnel, hover rows, the
// device picker's choices and the device-split note.
#include "apps/PerformanceCalculations.h"

#include <QTest>

namespace {

// Days 1..count; `reports(i)` says whether day i (from 1) has downloads (value i).
QList<AppStoreDay> days(int count, const std::function<bool(int)> &reports)
{
    QList<AppStoreDay> out;
    for (int i = 1; i <= count; ++i) {
        AppStoreDay d;
        // The date is just the day number as text, which lets dayNumbers() turn it back into an
        // int.
        d.date = QString::number(i);
        // A silent day keeps downloads unset, which is not the same as a day that reports 0.
        if (reports(i))
            d.downloads = i;
        out.append(d);
    }
    return out;
}

// Works only on lists made by days(), since a real date would not convert to a number.
QList<int> dayNumbers(const QList<AppStoreDay> &list)
{
    QList<int> out;
    for (const auto &d : list)
        out.append(d.date.toInt());
    return out;
}

// Both ends are included, so range(14, 20) has seven entries.
QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out.append(i);
    return out;
}

} // namespace

class TestPerformanceCalculations : public QObject {
    Q_OBJECT
private slots:
    void windows_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("firstReporting");
        QTest::addColumn<int>("lastReporting");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("wholeSpan");
        QTest::addColumn<QList<int>>("current");
        QTest::addColumn<bool>("hasPrevious");
        QTest::addColumn<QList<int>>("previous");
        // The current window is the 7 days ending on day 20, so 14 to 20, and the previous one is
        // the 7 days before it, 7 to 13.
        QTest::newRow("20 days, 7") << 20 << 1 << 20 << 7 << false << range(14, 20) << true << range(7, 13);
        // The previous window would again start on day 7, but reports begin on day 9, so there is
        // no previous window. The next row is the boundary: with a first report on day 7 the
        // window is just covered.
        QTest::newRow("first reporting day 9") << 20 << 9 << 20 << 7 << false << range(14, 20) << false << QList<int>{};
        QTest::newRow("first reporting day 7") << 20 << 7 << 20 << 7 << false << range(14, 20) << true << range(7, 13);
        // Windows end on the last day that reports, not the last in the list: 18 - 7 + 1 = 12
        // gives 12 to 18, then 5 to 11.
        QTest::newRow("last two days silent") << 20 << 1 << 18 << 7 << false << range(12, 18) << true << range(5, 11);
        // Asking for 30 days of a 5-day list gives all five and leaves nothing to compare with.
        QTest::newRow("short list") << 5 << 1 << 5 << 30 << false << range(1, 5) << false << QList<int>{};
        // The whole span runs from the first to the last reporting day, so days 1, 7 and 8 are
        // dropped; the day count of 0 plays no part.
        QTest::newRow("whole span") << 8 << 2 << 6 << 0 << true << range(2, 6) << false << QList<int>{};
        QTest::newRow("no day reports") << 10 << 0 << 0 << 7 << false << QList<int>{} << false << QList<int>{};
    }
    void windows()
    {
        QFETCH(int, count);
        QFETCH(int, firstReporting);
        QFETCH(int, lastReporting);
        QFETCH(int, n);
        QFETCH(bool, wholeSpan);
        QFETCH(QList<int>, current);
        QFETCH(bool, hasPrevious);
        QFETCH(QList<int>, previous);
        const auto list = days(count, [&](int i) { return firstReporting > 0 && i >= firstReporting && i <= lastReporting; });
        // The member pointer picks the metric whose reporting days set the windows.
        const MetricWindows w = metricWindows(list, &AppStoreDay::downloads, n, wholeSpan);
        QCOMPARE(dayNumbers(w.current), current);
        // This check returns from the test on a mismatch, so the dereference below cannot meet an
        // empty optional.
        QCOMPARE(w.previous.has_value(), hasPrevious);
        if (hasPrevious)
            QCOMPARE(dayNumbers(*w.previous), previous);
    }

    void changePercent()
    {
        auto withTotal = [](double total) {
            AppStoreDay d;
            d.downloads = total;
            return QList<AppStoreDay>{d};
        };
        // (150 - 100) / 100 gives 50 percent, and on the next line (0 - 80) / 80 gives -100.
        QCOMPARE(metricChangePercent(&AppStoreDay::downloads, withTotal(150), withTotal(100)), std::optional<double>(50));
        QCOMPARE(metricChangePercent(&AppStoreDay::downloads, withTotal(0), withTotal(80)), std::optional<double>(-100));
        // A previous total of zero has nothing to divide by, so there is no percentage. An empty
        // list and a missing window end the same way.
        QCOMPARE(metricChangePercent(&AppStoreDay::downloads, withTotal(5), withTotal(0)), std::nullopt);
        QCOMPARE(metricChangePercent(&AppStoreDay::downloads, withTotal(5), QList<AppStoreDay>{}), std::nullopt);
        QCOMPARE(metricChangePercent(&AppStoreDay::downloads, withTotal(5), std::nullopt), std::nullopt);
    }

    void funnel()
    {
        AppStoreDay a, b, c;
        a.impressions = 100;
        a.productPageViews = 10;
        a.downloads = 5;
        b.productPageViews = 50;
        b.downloads = 50;
        c.impressions = 0;
        c.downloads = 2;
        // Only days with an impressions value count, and the 0 of c is a value. So b is skipped:
        // impressions 100 + 0, page views 10, downloads 5 + 2 = 7, then 10 / 100 = 10% and 7 / 10
        // = 70%.
        QCOMPARE(conversionFunnelTotals({a, b, c}), (ConversionFunnelTotals{100, 10, 7, 10.0, 70.0}));
        // With b alone no day counts, so the totals are 0 and both rates are missing, not 0%.
        QCOMPARE(conversionFunnelTotals({b}), (ConversionFunnelTotals{0, 0, 0, std::nullopt, std::nullopt}));
    }

    void dayRows()
    {
        using Rows = QList<std::pair<QString, QString>>;
        // Missing downloads and impressions get no row, while missing proceeds are still shown as
        // $0.00.
        QCOMPARE(performanceDayRows(std::nullopt, std::nullopt, std::nullopt), (Rows{{QStringLiteral("Proceeds"), QStringLiteral("$0.00")}}));
        // Zero downloads are a value and get a row. The pair of empty strings divides the figures
        // from the ratios, and the proceeds ratio shows $0.00 where it would otherwise divide by
        // zero.
        QCOMPARE(performanceDayRows(0, std::nullopt, 20000),
                 (Rows{{QStringLiteral("Downloads"), QStringLiteral("0")}, {QStringLiteral("Proceeds"), QStringLiteral("$0.00")},
                       {QStringLiteral("Impressions"), QStringLiteral("20,000")}, {QString(), QString()},
                       {QStringLiteral("Proceeds / download"), QStringLiteral("$0.00")}, {QStringLiteral("Conversion"), QStringLiteral("0.00%")}}));
    }

    void deviceOptionsAndNote()
    {
        const QList<PerformanceDevice> all{PerformanceDevice::all, PerformanceDevice::mac, PerformanceDevice::mobile};
        // The result has a fixed order with "all" first, whatever order the names come in;
        // repeated names on the next line add nothing.
        QCOMPARE(performanceDeviceOptions(QList<QString>{QStringLiteral("mobile"), QStringLiteral("mac")}), all);
        QCOMPARE(performanceDeviceOptions(QList<QString>{QStringLiteral("mac"), QStringLiteral("mobile"), QStringLiteral("mac")}), all);
        // One device alone leaves no choice to make, so the list is empty and lacks even "all".
        QVERIFY(performanceDeviceOptions(QList<QString>{QStringLiteral("mac")}).isEmpty());
        QVERIFY(performanceDeviceOptions(std::nullopt).isEmpty());

        // False marks a section without a device split. Only those are named, so traffic sources
        // stay out of this note.
        const QHash<QString, bool> one{{QStringLiteral("territories"), false}, {QStringLiteral("trafficSources"), true}};
        QCOMPARE(deviceSplitNote(QStringLiteral("mac"), one),
                 std::optional<QString>(QStringLiteral("Countries have no device split from App Store Connect, so they show under All devices only.")));
        // A QHash has no dependable order, so the order of the names in the sentence must come
        // from the function, as must the capital on the first one.
        const QHash<QString, bool> three{{QStringLiteral("active_subscriptions"), false}, {QStringLiteral("territories"), false},
                                         {QStringLiteral("trafficSources"), false}};
        QCOMPARE(deviceSplitNote(QStringLiteral("mac"), three),
                 std::optional<QString>(QStringLiteral("Subscriptions, countries and traffic sources have no device split from App Store "
                                                       "Connect, so they show under All devices only.")));
        // Without a chosen device there is no note, even though all three sections lack a split.
        QCOMPARE(deviceSplitNote(std::nullopt, three), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestPerformanceCalculations)
#include "tst_performance_calculations.moc"
