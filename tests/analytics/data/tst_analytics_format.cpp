// The fixed English texts of the analytics pages: numbers, shares, durations, relative times,
// ranges and point changes, each checked against the exact text a page shows.
#include "analytics/data/AnalyticsFormat.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {
// Fixed noon in UTC, passed to the formatters as the current time, so the relative texts don't
// depend on the clock of the machine running the test.
const QDateTime kFormatNow(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);
// Turns an age in seconds into timestamp text: 90 becomes 2024-03-10T11:58:30Z, and a negative age
// lies in the future. Qt::ISODate writes no milliseconds, so ages should be whole seconds. The Z
// comes from kFormatNow being UTC; text without a zone would not be read as an instant.
QString agoIso(double seconds)
{
    return kFormatNow.addMSecs(qint64(std::llround(-seconds * 1000))).toString(Qt::ISODate);
}
// Test rows are checked against the exact column type, so a bare std::nullopt would not fit a
// std::optional<double> column.
std::optional<double> none()
{
    return std::nullopt;
}
} // namespace

// Lets addColumn and QFETCH carry this type through Qt's meta-type system. It has to stand outside
// any namespace and before the first use.
Q_DECLARE_METATYPE(std::optional<double>)

class TestAnalyticsFormat : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs numbers() once for each row here. Values are streamed in column order and must
    // match the column types, hence 5.0 rather than 5. lo and hi are the fewest and the most
    // decimals shown.
    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("lo");
        QTest::addColumn<int>("hi");
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped, one digit") << 12345.67 << 0 << 1 << "12,345.7";
        QTest::newRow("trailing zero dropped") << 5.0 << 0 << 1 << "5";
        QTest::newRow("minimum digits kept") << 5.0 << 2 << 2 << "5.00";
        // Rounding half to even would give 2 here, and -2 in the next row.
        QTest::newRow("half away from zero") << 2.5 << 0 << 0 << "3";
        QTest::newRow("negative half away") << -2.5 << 0 << 0 << "-3";
        // The double nearest to 1.005 lies slightly below it, so rounding the binary value would
        // give 1.00. The expected 1.01 needs rounding on the decimal digits.
        QTest::newRow("decimal half, not binary") << 1.005 << 0 << 2 << "1.01";
        // Rounding has to come before grouping: 999.96 becomes 1000.0, which then needs its comma
        // and loses its zero decimal.
        QTest::newRow("carry into thousands") << 999.96 << 0 << 1 << "1,000";
        // The sign has to follow the rounded value, or this would read "-0".
        QTest::newRow("negative rounding to zero") << -0.04 << 0 << 1 << "0";
        QTest::newRow("millions") << 1234567.0 << 0 << 0 << "1,234,567";
    }
    void numbers()
    {
        QFETCH(double, value);
        QFETCH(int, lo);
        QFETCH(int, hi);
        QFETCH(QString, text);
        QCOMPARE(formatAnalyticsNumber(value, lo, hi), text);
    }

    // The input is a fraction, so 0.0523 means 5.23%. Below ten percent one decimal is kept, and
    // from ten on there is none.
    void percents_data()
    {
        QTest::addColumn<std::optional<double>>("fraction");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << none() << "-";
        // 0.0004 is 0.04%, which would round to a misleading zero. Exactly 0.001 already prints as
        // "0.1%", and a true zero stays "0%".
        QTest::newRow("tiny") << std::optional<double>(0.0004) << "<0.1%";
        QTest::newRow("one tenth exactly") << std::optional<double>(0.001) << "0.1%";
        QTest::newRow("one decimal below ten") << std::optional<double>(0.0523) << "5.2%";
        // 9.99% rounds to 10.0 at one decimal and must then look like the values from ten up,
        // without the decimal.
        QTest::newRow("rounds up to ten") << std::optional<double>(0.0999) << "10%";
        QTest::newRow("whole from ten") << std::optional<double>(0.1234) << "12%";
        QTest::newRow("zero") << std::optional<double>(0.0) << "0%";
        QTest::newRow("negative") << std::optional<double>(-0.05) << "-5%";
    }
    void percents()
    {
        QFETCH(std::optional<double>, fraction);
        QFETCH(QString, text);
        QCOMPARE(analyticsPercentText(fraction), text);
    }

    // At most the two largest units are shown and the rest is cut off, not rounded. A second unit
    // of zero is left out: 3659 s is 1 h 0 min 59 s, so it reads "1h".
    void durations_data()
    {
        QTest::addColumn<std::optional<double>>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << none() << "-";
        QTest::newRow("negative") << std::optional<double>(-3) << "0s";
        QTest::newRow("45") << std::optional<double>(45) << "45s";
        // Rounding to whole seconds happens before the split into units. Done afterwards, this row
        // could read "60s".
        QTest::newRow("59.5 rounds to a minute") << std::optional<double>(59.5) << "1m";
        QTest::newRow("61") << std::optional<double>(61) << "1m 1s";
        QTest::newRow("hour and 59 s") << std::optional<double>(3659) << "1h";
        QTest::newRow("hour and a minute") << std::optional<double>(3660) << "1h 1m";
        QTest::newRow("last second of a day") << std::optional<double>(86399) << "23h 59m";
        // The hours are zero here, so the 59 minutes are dropped instead of moving up to second
        // place.
        QTest::newRow("day and 59 min") << std::optional<double>(86400 + 59 * 60) << "1d";
        QTest::newRow("25 hours") << std::optional<double>(25 * 3600) << "1d 1h";
    }
    void durations()
    {
        QFETCH(std::optional<double>, seconds);
        QFETCH(QString, text);
        QCOMPARE(analyticsDurationText(seconds), text);
    }

    // The two texts treat the same age differently: the long one rounds to the nearest unit, the
    // short one cuts off. 5400 s is 1.5 hours, giving "2 hours ago" but "1h ago".
    void relativeTimes_data()
    {
        QTest::addColumn<double>("ago");
        QTest::addColumn<QString>("longText");
        QTest::addColumn<QString>("shortText");
        QTest::newRow("59 s") << 59.0 << "just now" << "59s ago";
        QTest::newRow("89 s") << 89.0 << "just now" << "1m ago";
        QTest::newRow("90 s") << 90.0 << "2 min ago" << "1m ago";
        // The unit is chosen from the unrounded age: 3599 s is still under an hour, so the long
        // text says "60 min ago". The 86399 s row does the same with 24 hours.
        QTest::newRow("3599 s") << 3599.0 << "60 min ago" << "59m ago";
        QTest::newRow("hour and a half") << 5400.0 << "2 hours ago" << "1h ago";
        QTest::newRow("86399 s") << 86399.0 << "24 hours ago" << "23h ago";
        QTest::newRow("86400 s") << 86400.0 << "1 day ago" << "1d ago";
        // A time ten minutes ahead counts as age zero in both texts, so no negative number
        // appears.
        QTest::newRow("future") << -600.0 << "just now" << "0s ago";
    }
    void relativeTimes()
    {
        QFETCH(double, ago);
        QFETCH(QString, longText);
        QFETCH(QString, shortText);
        QCOMPARE(analyticsRelativeTime(std::optional<QString>(agoIso(ago)), kFormatNow), longText);
        QCOMPARE(analyticsShortRelativeTime(agoIso(ago), kFormatNow), shortText);
    }

    // A missing or unreadable time gives "never" in the long text and "-" in the short one.
    // Neither may fall back to an age counted from some default date.
    void relativeTimeFallbacks()
    {
        QCOMPARE(analyticsRelativeTime(std::optional<QString>(), kFormatNow), QStringLiteral("never"));
        QCOMPARE(analyticsRelativeTime(std::optional<QString>(QStringLiteral("yesterday")), kFormatNow), QStringLiteral("never"));
        // A bare day or a local time without zone is not an instant.
        QCOMPARE(analyticsRelativeTime(std::optional<QString>(QStringLiteral("2024-03-10")), kFormatNow), QStringLiteral("never"));
        QCOMPARE(analyticsShortRelativeTime(QString(), kFormatNow), QStringLiteral("-"));
        QCOMPARE(analyticsShortRelativeTime(QStringLiteral("2024-03-10T11:00:00"), kFormatNow), QStringLiteral("-"));
    }

    void timestamps()
    {
        const QDateTime at(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
        QCOMPARE(parseAnalyticsTimestamp(QStringLiteral("2024-03-05T10:00:00Z")), std::optional<QDateTime>(at));
        QCOMPARE(parseAnalyticsTimestamp(QStringLiteral("2024-03-05T10:00:00.250Z")), std::optional<QDateTime>(at.addMSecs(250)));
        // 11:30 at an offset of +01:30 is 10:00 UTC. QDateTime compares instants, so the result
        // may keep its own offset and still be equal.
        QCOMPARE(parseAnalyticsTimestamp(QStringLiteral("2024-03-05T11:30:00+01:30")), std::optional<QDateTime>(at));
        // Month 13 must be refused, not carried over into the next year.
        QVERIFY(!parseAnalyticsTimestamp(QStringLiteral("2024-13-05T10:00:00Z")));
        QVERIFY(!parseAnalyticsTimestamp(QStringLiteral("not a time")));
    }

    // The full label writes the year once when both ends share it and twice when they don't. The
    // short label leaves it out even across New Year, and drops the second month name when the
    // month stays the same.
    void ranges_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("shortLabel");
        QTest::newRow("same year") << "2024-03-05" << "2024-04-02" << "Mar 5 - Apr 2, 2024" << "Mar 5 - Apr 2";
        QTest::newRow("across years") << "2023-12-20" << "2024-01-05" << "Dec 20, 2023 - Jan 5, 2024" << "Dec 20 - Jan 5";
        QTest::newRow("same month") << "2024-03-05" << "2024-03-12" << "Mar 5 - Mar 12, 2024" << "Mar 5 - 12";
        QTest::newRow("month change") << "2024-03-28" << "2024-04-03" << "Mar 28 - Apr 3, 2024" << "Mar 28 - Apr 3";
    }
    void ranges()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, full);
        QFETCH(QString, shortLabel);
        QCOMPARE(analyticsRangeLabel(from, to), full);
        QCOMPARE(analyticsShortRangeLabel(from, to), shortLabel);
    }

    void dayTexts()
    {
        QCOMPARE(analyticsDayLabel(QStringLiteral("2024-03-05")), QStringLiteral("Mar 5"));
        QCOMPARE(analyticsDayLabel(QStringLiteral("2024-03-05T10:00:00Z")), QStringLiteral("Mar 5"));
        // Text that is not a valid day comes back unchanged, so the page still shows what was
        // sent.
        QCOMPARE(analyticsDayLabel(QStringLiteral("2024-13-05")), QStringLiteral("2024-13-05"));
        QCOMPARE(analyticsDayLabel(QStringLiteral("2024-03")), QStringLiteral("2024-03"));
        QCOMPARE(analyticsWeekdayLabel(QStringLiteral("2024-03-05")), QStringLiteral("Tue, Mar 5"));
        QCOMPARE(analyticsWeekdayLabel(QStringLiteral("soon")), QStringLiteral("soon"));
        QCOMPARE(analyticsMonthAbbreviation(12), QStringLiteral("Dec"));
        QCOMPARE(analyticsMonthAbbreviation(13), QString());
        QCOMPARE(shiftAnalyticsDay(QStringLiteral("2024-02-28"), 1), QStringLiteral("2024-02-29"));
        QCOMPARE(shiftAnalyticsDay(QStringLiteral("2024-03-01"), -1), QStringLiteral("2024-02-29"));
        // A span of 0 marks an unreadable day; a real span counts both ends and is at least 1.
        QCOMPARE(analyticsDaySpan(QStringLiteral("x"), QStringLiteral("2024-03-01")), 0);
    }

    // The server's day is kept with the instant it belongs to. Two minutes after 23:59 the day has
    // moved on to March 6, while a clock reading earlier than that instant must not move it back.
    void serverDayAcrossMidnight()
    {
        const AnalyticsServerDay day{QStringLiteral("2024-03-05"), QDateTime(QDate(2024, 3, 5), QTime(23, 59), Qt::UTC)};
        QCOMPARE(day.currentDay(QDateTime(QDate(2024, 3, 6), QTime(0, 1), Qt::UTC)), QStringLiteral("2024-03-06"));
        QCOMPARE(day.currentDay(QDateTime(QDate(2024, 3, 4), QTime(12, 0), Qt::UTC)), QStringLiteral("2024-03-05"));
    }

    // Halves go up here, towards positive infinity, unlike in formatAnalyticsNumber: -0.25 becomes
    // -0.2, where rounding away from zero would give -0.3.
    void pointChanges_data()
    {
        QTest::addColumn<std::optional<double>>("points");
        QTest::addColumn<QString>("text");
        QTest::newRow("up") << std::optional<double>(2.35) << "+2.4 pts";
        // Singular or plural is chosen after rounding, so 1.04 and 0.95 both read as one point.
        QTest::newRow("one point") << std::optional<double>(1.04) << "+1 pt";
        QTest::newRow("rounds to one") << std::optional<double>(0.95) << "+1 pt";
        QTest::newRow("halves up") << std::optional<double>(-0.25) << "-0.2 pts";
        QTest::newRow("tiny down has no sign") << std::optional<double>(-0.04) << "0 pts";
        // -0.05 rounds up to zero and then has neither a plus nor a minus, since the sign is taken
        // from the rounded value.
        QTest::newRow("half up to zero") << std::optional<double>(-0.05) << "0 pts";
        QTest::newRow("none") << none() << "-";
    }
    void pointChanges()
    {
        QFETCH(std::optional<double>, points);
        QFETCH(QString, text);
        QCOMPARE(analyticsPointsChange(points), text);
    }

    // A platform without a label of its own, such as tvos, is shown as it came; no platform at all
    // gives an empty text.
    void platforms()
    {
        QCOMPARE(analyticsPlatformLabel(QStringLiteral("macos")), QStringLiteral("macOS"));
        QCOMPARE(analyticsPlatformLabel(QStringLiteral("iOS")), QStringLiteral("iOS"));
        QCOMPARE(analyticsPlatformLabel(QStringLiteral("tvos")), QStringLiteral("tvos"));
        QCOMPARE(analyticsPlatformLabel(std::nullopt), QString());
    }

    // Converting infinity or NaN to an integer is undefined in C++, so the duration has to be
    // limited first. Infinity ends up with the same text as 9.2e18, a value close to the largest
    // qint64.
    void notFiniteValuesStayReadable()
    {
        // Not expected from the server; nothing crashes and no digits are made up.
        QCOMPARE(analyticsDurationText(std::numeric_limits<double>::infinity()), analyticsDurationText(9.2e18));
        QCOMPARE(analyticsDurationText(std::nan("")), QStringLiteral("0s"));
        QCOMPARE(analyticsPercentText(std::nan("")), QStringLiteral("NaN%"));
    }
};

// Supplies main() for this test. The moc include below has to follow the class, because Q_OBJECT
// in a .cpp file needs its generated code compiled here.
QTEST_MAIN(TestAnalyticsFormat)
#include "tst_analytics_format.moc"
