// The pure parts of the charts: value formats, change hits and markers, tick values, the curve,
// nearest-point lookup, and the sparkline and bar-list rules.
#include "ui/charts/BarListView.h"
#include "ui/charts/ChangeMarkers.h"
#include "ui/charts/ChartMath.h"
#include "ui/charts/ChartValueFormat.h"
#include "ui/charts/RankTrendChart.h"
#include "ui/charts/WebSparkline.h"

#include <QtTest>

#include <ctime>

using chart::Range;

// Lets the type travel in a QVariant, which addColumn and QFETCH use to carry a row's values. It
// has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(ChartValueFormat)

class TestChartValues : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Day markers are local days: run in a zone with daylight saving and a non-zero offset.
        qputenv("TZ", "America/New_York");
        // Makes the C library read TZ again; setting the variable alone may leave an earlier zone
        // in force. The tests below count on New York, where the clocks go forward on 2025-03-09.
        tzset();
    }

    // One decimal is kept after k and M, so 1234 reads 1.2k. A minus sign goes ahead of the dollar
    // sign, and a percent value is taken as it is: 0.5 means half a percent, not fifty.
    void valueFormat_data()
    {
        QTest::addColumn<ChartValueFormat>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("compact small") << ChartValueFormat::compact() << 842.0 << "842";
        QTest::newRow("compact k") << ChartValueFormat::compact() << 1234.0 << "1.2k";
        QTest::newRow("compact negative") << ChartValueFormat::compact() << -1234.0 << "-1.2k";
        QTest::newRow("compact M") << ChartValueFormat::compact() << 1234567.0 << "1.2M";
        QTest::newRow("currency k") << ChartValueFormat::currency() << 1234.0 << "$1.2k";
        QTest::newRow("currency negative") << ChartValueFormat::currency() << -850.0 << "-$850";
        QTest::newRow("currency M") << ChartValueFormat::currency() << 1500000.0 << "$1.5M";
        QTest::newRow("decimal 2") << ChartValueFormat::decimal(2) << 3.14159 << "3.14";
        // Rounding to no decimals still leaves the thousands comma in place.
        QTest::newRow("decimal 0 no separator") << ChartValueFormat::decimal(0) << 1234.4 << "1,234";
        QTest::newRow("decimal grouped") << ChartValueFormat::decimal(1) << 1234.5 << "1,234.5";
        QTest::newRow("percent not scaled") << ChartValueFormat::percent() << 12.345 << "12.3%";
        QTest::newRow("percent small") << ChartValueFormat::percent() << 0.5 << "0.5%";
        // Rounding may carry up to 100, and the decimal stays.
        QTest::newRow("percent rounds up") << ChartValueFormat::percent() << 99.96 << "100.0%";
    }
    void valueFormat()
    {
        QFETCH(ChartValueFormat, format);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(format.text(value), text);
    }

    // A date is cut to its day before it is looked up, while a change's key is taken as written.
    // "2025-03-14T00:00:00Z" therefore finds the key "2025-03-14" when it is a date, and finds
    // nothing when it is the key.
    void changeHits_data()
    {
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QStringList>("changeKeys");
        QTest::addColumn<QList<int>>("indexes");
        const QStringList days{"2025-03-13", "2025-03-14", "2025-03-15"};
        QTest::newRow("empty map") << days << QStringList{} << QList<int>{};
        QTest::newRow("plain day key") << days << QStringList{"2025-03-14"} << QList<int>{1};
        QTest::newRow("timestamp date matches day key")
            << QStringList{"2025-03-13T00:00:00Z", "2025-03-14T00:00:00Z"} << QStringList{"2025-03-14"} << QList<int>{1};
        QTest::newRow("timestamp key matches nothing") << days << QStringList{"2025-03-14T00:00:00Z"} << QList<int>{};
        // Too short to be cut to a day, this text is compared whole. It doesn't equal
        // "2025-03-04", though both mean the same day.
        QTest::newRow("short date used whole") << QStringList{"2025-3-4", "2025-03-04"} << QStringList{"2025-3-4"} << QList<int>{0};
        // Hits follow the order of the dates, not of the keys: index 0 is 15 March here and index
        // 2 is 13 March.
        QTest::newRow("reverse order gives falling indexes")
            << QStringList{"2025-03-15", "2025-03-14", "2025-03-13"} << QStringList{"2025-03-13", "2025-03-15"} << QList<int>{0, 2};
        // One change gives a hit for each date that falls on its day.
        QTest::newRow("same day twice") << QStringList{"2025-03-14T01:00:00Z", "2025-03-14T02:00:00Z"} << QStringList{"2025-03-14"}
                                        << QList<int>{0, 1};
        QTest::newRow("no dates") << QStringList{} << QStringList{"2025-03-14"} << QList<int>{};
    }
    void changeHits()
    {
        QFETCH(QStringList, dates);
        QFETCH(QStringList, changeKeys);
        QFETCH(QList<int>, indexes);
        ChangeMap changes;
        for (const QString &key : changeKeys)
            changes.insert(key, QStringLiteral("note ") + key);
        // The leading :: reaches the free function; the bare name would find this slot.
        const QList<ChangeHit> hits = ::changeHits(dates, changes);
        QList<int> got;
        for (const ChangeHit &hit : hits) {
            got.append(hit.index);
            // Each note holds its own key, so a hit that took its index from one date and its
            // label from another shows up here.
            QCOMPARE(hit.label, QStringLiteral("note ") + dayKeyOf(dates[hit.index]));
        }
        QCOMPARE(got, indexes);
    }

    // The points these rows are held against run from 10 to 20 March 2025. A change on either end
    // counts, and one a day outside does not.
    void changeMarkers_data()
    {
        QTest::addColumn<QStringList>("changeKeys");
        QTest::addColumn<QStringList>("expectedDays");
        QTest::newRow("inside, ends included, sorted")
            << QStringList{"2025-03-20", "2025-03-10", "2025-03-14"} << QStringList{"2025-03-10", "2025-03-14", "2025-03-20"};
        QTest::newRow("a day before the first and after the last")
            << QStringList{"2025-03-09", "2025-03-21"} << QStringList{};
        // Only the last key is a real day in the yyyy-MM-dd form. The others have another order,
        // lack a leading zero, name a day February doesn't have, or carry a time.
        QTest::newRow("unparseable keys skipped")
            << QStringList{"14/03/2025", "2025-3-14", "2025-02-30", "2025-03-14T00:00:00Z", "2025-03-12"} << QStringList{"2025-03-12"};
        // This day is only 23 hours long in New York and ends at the moment the first point
        // begins, so it has to stay outside.
        QTest::newRow("across the daylight saving change")
            << QStringList{"2025-03-09"} << QStringList{};
    }
    // Builds one point a day, turns the row's keys into changes and compares the days of the
    // markers in the order they come back.
    void changeMarkers()
    {
        QFETCH(QStringList, changeKeys);
        QFETCH(QStringList, expectedDays);
        QList<RankTrendPoint> points;
        // Days divisible by three, the 12th, 15th and 18th, have no rank. The 12th is expected as
        // a marker above, so the span is taken from the points' dates whether or not they are
        // ranked.
        for (QDate d(2025, 3, 10); d <= QDate(2025, 3, 20); d = d.addDays(1))
            points.append({d.startOfDay(Qt::LocalTime), d.day() % 3 ? std::optional<int>(d.day()) : std::nullopt});
        ChangeMap changes;
        // The key serves as its own note, so label and day can be checked against each other
        // below.
        for (const QString &key : changeKeys)
            changes.insert(key, key);
        const QList<DatedChangeMarker> markers = ::changeMarkers(points, changes);
        QStringList days;
        for (const auto &m : markers) {
            days.append(localDayKey(m.date));
            QCOMPARE(m.label, localDayKey(m.date));
            QCOMPARE(m.date.toLocalTime().time(), QTime(0, 0));  // start of the local day
        }
        QCOMPARE(days, expectedDays);
    }

    // Without points there is no span for a change to fall in.
    void changeMarkersWithoutPoints()
    {
        QVERIFY(::changeMarkers({}, ChangeMap{{"2025-03-14", "x"}}).isEmpty());
    }

    void localDayStartIsLocalMidnight()
    {
        const auto day = localDayStart("2025-07-04");
        QVERIFY(day);
        // Compared in UTC to pin the moment itself: midnight in New York in July is 04:00 UTC,
        // where a winter day would give 05:00.
        QCOMPARE(day->toUTC(), QDateTime(QDate(2025, 7, 4), QTime(4, 0), Qt::UTC));  // EDT is UTC-4
    }

    // The ticks are the multiples of a round step that lie within the bounds. Four is a wish, not
    // a promise: 0 to 29 asks for steps of 7.25 and gets 10, which makes three ticks, while 1 to 3
    // gets steps of a half and five ticks.
    void tickValues_data()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<QList<double>>("ticks");
        QTest::newRow("0..399") << 0.0 << 399.0 << QList<double>{0, 100, 200, 300};
        QTest::newRow("0..29") << 0.0 << 29.0 << QList<double>{0, 10, 20};
        QTest::newRow("1..9") << 1.0 << 9.0 << QList<double>{2, 4, 6, 8};
        QTest::newRow("1..3 halves") << 1.0 << 3.0 << QList<double>{1, 1.5, 2, 2.5, 3};
        // The bounds may come in either order; the ticks still rise.
        QTest::newRow("reversed bounds") << 9.0 << 1.0 << QList<double>{2, 4, 6, 8};
        QTest::newRow("negative") << -1200.0 << 800.0 << QList<double>{-1000, -500, 0, 500};
        QTest::newRow("small fractions") << 0.0 << 0.3 << QList<double>{0, 0.1, 0.2, 0.3};
        // A span of nothing gives the value itself as the one tick.
        QTest::newRow("single value") << 5.0 << 5.0 << QList<double>{5};
    }
    void tickValues()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(QList<double>, ticks);
        const QList<double> got = chart::tickValues(lower, upper, 4);
        // Checked ahead of the loop, which reads both lists by the same index.
        QCOMPARE(got.size(), ticks.size());
        // qFuzzyCompare is of no use when one side is zero, so both are moved up by one; 0 is
        // among the ticks in several rows.
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(qFuzzyCompare(1 + got[i], 1 + ticks[i]), qPrintable(QString::number(got[i])));
    }

    // The range takes in zero and opens outwards to a round step: in steps of 200, 870 goes up to
    // 1000, and in steps of 20, -30 goes down to -40 and 45 up to 60. Data that is empty or all
    // zero gets 0 to 1, so the range always has a height.
    void automaticValueRange_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::newRow("includes zero, nice top") << QList<double>{120, 870, 430} << 0.0 << 1000.0;
        QTest::newRow("negatives") << QList<double>{-30, 45} << -40.0 << 60.0;
        QTest::newRow("all zero") << QList<double>{0, 0} << 0.0 << 1.0;
        QTest::newRow("no data") << QList<double>{} << 0.0 << 1.0;
    }
    void automaticValueRange()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, lower);
        QFETCH(double, upper);
        // The parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(chart::automaticValueRange(values, 4), (Range{lower, upper}));
    }

    // The month crosses the change of clocks on 9 March. Ticks spaced by a fixed 24 hours would
    // stand at 01:00 after that day instead of at midnight.
    void dateTicksAreLocalDays()
    {
        const QDateTime a = QDate(2025, 3, 1).startOfDay(Qt::LocalTime);
        const QDateTime b = QDate(2025, 3, 29).startOfDay(Qt::LocalTime);
        const QList<QDateTime> ticks = chart::dateTickValues(a, b, 4);
        // The number of ticks is left open within limits, since it depends on which whole-day step
        // fits the span.
        QVERIFY(ticks.size() >= 3 && ticks.size() <= 6);
        for (const QDateTime &t : ticks) {
            QCOMPARE(t.toLocalTime().time(), QTime(0, 0));
            QVERIFY(t >= a && t <= b);
        }
        // A span of a week gives (about) daily or two-daily ticks.
        const QList<QDateTime> week = chart::dateTickValues(a, a.addDays(7), 4);
        QVERIFY(week.size() >= 3 && week.size() <= 8);
    }

    // Between two neighbouring points the curve must stay within their two heights. The points are
    // chosen to tempt it out: a level stretch after a climb, another after a fall, and a leap from
    // 5 to 100 that then nearly stops.
    void monotoneCurveDoesNotOvershoot()
    {
        const QList<QPointF> points{{0, 0}, {1, 10}, {2, 10}, {3, 0}, {4, 0}, {5, 5}, {6, 100}, {7, 101}};
        const QPainterPath path = chart::monotoneCurve(points);
        for (qsizetype i = 1; i < points.size(); ++i) {
            const double lo = std::min(points[i - 1].y(), points[i].y()), hi = std::max(points[i - 1].y(), points[i].y());
            // Nineteen positions in each segment, from 0.05 to 0.95 of its width; the ends are the
            // points themselves.
            for (int s = 1; s < 20; ++s) {
                // Sample the curve at x positions inside the segment.
                const double x = points[i - 1].x() + s / 20.0;
                double y = 0;
                bool found = false;
                // A path can be asked for a point by its share of the length but not by x, so this
                // steps along it until a sample comes within 0.002 of the wanted x.
                for (double t = 0; t <= 1.0; t += 0.0005) {
                    const QPointF p = path.pointAtPercent(t);
                    if (std::abs(p.x() - x) < 0.002) {
                        y = p.y();
                        found = true;
                        break;
                    }
                }
                // A position that no sample comes close to is passed over.
                if (found)
                    QVERIFY2(y >= lo - 1e-6 && y <= hi + 1e-6, qPrintable(QStringLiteral("x=%1 y=%2").arg(x).arg(y)));
            }
        }
        // Passes through every point.
        QCOMPARE(path.currentPosition(), points.last());
        // A move and a line make two elements. A cubic segment counts as three, so a curve here
        // would give four.
        QCOMPARE(chart::monotoneCurve({{0, 0}, {1, 1}}).elementCount(), 2);  // two points: a straight line
    }

    // The candidates are 0, 10, 20 and 30. At 15 two are equally near and the earlier wins; at
    // 15.1 the later is nearer, by 4.9 to 5.1. Positions beyond either end go to the end itself.
    void nearestIndex_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("index");
        QTest::newRow("left of first") << -5.0 << 0;
        QTest::newRow("exact") << 10.0 << 1;
        QTest::newRow("tie picks earlier") << 15.0 << 1;
        QTest::newRow("nearer later") << 15.1 << 2;
        QTest::newRow("past last") << 99.0 << 3;
    }
    void nearestIndex()
    {
        QFETCH(double, x);
        QFETCH(int, index);
        QCOMPARE(chart::nearestIndex({0, 10, 20, 30}, x), qsizetype(index));
        // An empty list has no nearest entry and answers -1, which a caller has to check before
        // using it as an index.
        QCOMPARE(chart::nearestIndex({}, x), qsizetype(-1));
    }

    void nearestRankedDate_data()
    {
        QTest::addColumn<double>("dayOffset");
        QTest::addColumn<int>("expectedDay");
        // Days 0..4 with ranks 4, none, none, 6, 5.
        QTest::newRow("left of first") << -3.0 << 0;
        // The pointer is right on day 1, but that day has no rank: day 0 is one day off and day 3
        // two.
        QTest::newRow("unranked day nearer the first") << 1.0 << 0;
        // Day 0 and day 3 are both 1.5 days away. At 1.6 in the next row day 3 is 1.4 away and
        // takes over.
        QTest::newRow("halfway picks earlier") << 1.5 << 0;
        QTest::newRow("past halfway") << 1.6 << 3;
        QTest::newRow("last") << 9.0 << 4;
    }
    void nearestRankedDate()
    {
        QFETCH(double, dayOffset);
        QFETCH(int, expectedDay);
        // In UTC each of these days has 24 hours, so an offset times 86,400,000 ms lands where the
        // row says, whatever zone the test runs in.
        const QDateTime start(QDate(2025, 1, 6), QTime(0, 0), Qt::UTC);
        QList<RankTrendPoint> points;
        const QList<std::optional<int>> ranks{4, std::nullopt, std::nullopt, 6, 5};
        for (int i = 0; i < ranks.size(); ++i)
            points.append({start.addDays(i), ranks[i]});
        const auto got = RankTrendChart::nearestRankedDate(points, start.addMSecs(qint64(dayOffset * 86400000)));
        QVERIFY(got);
        QCOMPARE(*got, start.addDays(expectedDay));
        // With no ranked day at all there is nothing to select.
        QVERIFY(!RankTrendChart::nearestRankedDate({{start, std::nullopt}}, start));
    }

    // The small rules behind the rank chart's axes, each tried on a few points.
    void rankScales()
    {
        const QDateTime d(QDate(2025, 1, 6), QTime(0, 0), Qt::UTC);
        // The base lies two places below the worst rank: 7 gives 9 here and 1 gives 3 in the next
        // line. The day without a rank is left out.
        QCOMPARE(RankTrendChart::base({{d, 3}, {d.addDays(1), 7}, {d.addDays(2), std::nullopt}}), 9);
        QCOMPARE(RankTrendChart::base({{d, 1}, {d.addDays(1), 1}}), 3);
        // A tick halfway between two ranks is labelled with the larger number.
        QCOMPARE(RankTrendChart::rankLabel(2.5), QStringLiteral("#3"));
        QCOMPARE(RankTrendChart::rankLabel(2.0), QStringLiteral("#2"));
        const auto single = RankTrendChart::xDomain({{d, 1}});
        // A single point has no span, so the domain is widened to one day and keeps a width to
        // scale by.
        QCOMPARE(single.second, d.addSecs(86400));
        const auto span = RankTrendChart::xDomain({{d, 1}, {d.addDays(4), 2}});
        QCOMPARE(span.second, d.addDays(4));
    }

    // Only the first and last values decide: a series rises if it ends no lower than it began. It
    // is green when rising is what is wanted, so a flat series is green where higher is better and
    // not where lower is.
    void sparklineTrend_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<bool>("higherIsBetter");
        QTest::addColumn<bool>("green");
        QTest::newRow("rising, higher better") << QList<double>{1, 3} << true << true;
        QTest::newRow("flat counts as rising, higher better") << QList<double>{5, 5, 5} << true << true;
        QTest::newRow("flat rank series is red") << QList<double>{5, 5} << false << false;
        QTest::newRow("rank 30 to 12 is green") << QList<double>{30, 20, 12} << false << true;
        QTest::newRow("rank 12 to 30 is red") << QList<double>{12, 30} << false << false;
    }
    void sparklineTrend()
    {
        QFETCH(QList<double>, values);
        QFETCH(bool, higherIsBetter);
        QFETCH(bool, green);
        // Checks only whether the role is the green one; the role given otherwise is not looked
        // at.
        QCOMPARE(WebSparkline::trendRole(values, higherIsBetter) == Theme::Role::positiveGreen, green);
    }

    void sparklineGeometry()
    {
        const QSizeF box(60, 20);
        // A constant series lies along the bottom edge, or the top edge when inverted.
        QPainterPath flat = WebSparkline::linePath({4, 4, 4}, false, box);
        // y grows downwards, so 20 is the bottom of this box and 0 its top.
        QCOMPARE(flat.elementAt(0).y, 20.0);
        QCOMPARE(flat.elementAt(2).y, 20.0);
        flat = WebSparkline::linePath({4, 4, 4}, true, box);
        QCOMPARE(flat.elementAt(1).y, 0.0);
        // Two values: one segment from edge to edge.
        const QPainterPath two = WebSparkline::linePath({1, 2}, false, box);
        QCOMPARE(two.elementCount(), 2);
        // The smaller value starts at the bottom left and the larger ends at the top right, so the
        // line uses the box's full width and height.
        QCOMPARE(QPointF(two.elementAt(0)), QPointF(0, 20));
        QCOMPARE(QPointF(two.elementAt(1)), QPointF(60, 0));
        // Ranks 30 -> 12 inverted: the line goes upwards (smaller y at the end).
        const QPainterPath ranks = WebSparkline::linePath({30, 12}, true, box);
        QVERIFY(ranks.elementAt(1).y < ranks.elementAt(0).y);
        // One value gives an empty path, not a dot.
        QVERIFY(WebSparkline::linePath({1}, false, box).isEmpty());
    }

    // A rank trend shows how far it moved: a wobble of a place or two draws a small step in the
    // middle of the box, a move of ten places or more fills it; the best rank stands highest.
    void rankTrendScale_data()
    {
        QTest::addColumn<QList<double>>("positions");
        QTest::addColumn<double>("height");  // the line's extent in a box 22 high
        // Multiplying by 7 jumbles the days but still visits every remainder, since 7 shares no
        // factor with 3 or 11. The first series thus covers exactly two places and the second
        // exactly ten.
        QList<double> wobble, climb;
        for (int day = 0; day < 400; ++day) {
            wobble << 9 + (day * 7) % 3;       // #9 to #11 for 400 days
            climb << 1 + (day * 7) % 11;       // #1 to #11
        }
        // Two places out of a span of ten take up two tenths of the box: 4.4 of its 22.
        QTest::newRow("two places over 400 days") << wobble << 22 * 2 / 10.0;
        QTest::newRow("ten places over 400 days") << climb << 22.0;
        QTest::newRow("one place") << QList<double>{30, 31} << 22 / 10.0;
        QTest::newRow("a hundred places") << QList<double>{120, 20, 60} << 22.0;
        QTest::newRow("unchanged") << QList<double>{7, 7, 7} << 0.0;
    }

    // Checks the scale twice, first on the path as worked out and then on the pixels it leaves
    // when painted.
    void rankTrendScale()
    {
        QFETCH(QList<double>, positions);
        QFETCH(double, height);
        const QSizeF box(66, 22);
        // The last argument is the least span the heights are scaled to, which keeps a small
        // wobble from being stretched to the full box.
        const QRectF line = WebSparkline::linePath(positions, true, box, WebSparkline::rankMinimumSpan).boundingRect();
        QVERIFY2(std::abs(line.height() - height) < 0.01, qPrintable(QStringLiteral("%1 high").arg(line.height())));
        // Centred in the box when it moved less than the span.
        if (height < 22)
            QVERIFY2(std::abs(line.center().y() - 11) < 0.01, qPrintable(QStringLiteral("centred at %1").arg(line.center().y())));
        // As drawn: the rows of the box the line inks.
        QImage image(box.toSize(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds whatever was in memory, so it has to be cleared before pixels are
        // counted.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is read.
            QPainter p(&image);
            WebSparkline::paintRankTrend(p, QRectF(QPointF(0, 0), box), positions);
        }
        // Starting values that cross over: if no pixel is inked, bottom stays above top and the
        // check after the loop fails. Pixels with an alpha of 64 or less are the faint edge of the
        // smoothing and don't count.
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 64) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        QVERIFY(bottom >= top);
        // For a height of 4.4 this allows 4 to 8 rows, and for a line that fills the box exactly
        // 22. The level line, of height 0, may ink up to 3.
        const int inked = bottom - top + 1;
        // The 1.5-wide pen adds about a pixel and a half to the line's extent (cut at the box).
        QVERIFY2(inked >= std::floor(height) && inked <= std::min(22.0, std::ceil(height) + 3), qPrintable(QStringLiteral("%1 rows inked").arg(inked)));
        // The best rank stands highest: the first point of a series that worsened lies above its last.
        const QPainterPath path = WebSparkline::linePath({10, 12}, true, box, WebSparkline::rankMinimumSpan);
        // From 10th to 12th is a decline, so the first point has the smaller y.
        QVERIFY(path.elementAt(0).y < path.elementAt(1).y);
    }

    // Widths are shares of 400 px measured against the largest value: 50 beside 200 gets 100. Zero
    // and negative values get a stub of 6 px, so their rows still show a bar.
    void barScale_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<double>>("widths");
        QTest::newRow("200 and 50") << QList<double>{200, 50} << QList<double>{400, 100};
        QTest::newRow("all zero are stubs") << QList<double>{0, 0} << QList<double>{6, 6};
        // The scale never goes below one, so 0.5 fills half the width although it is the largest
        // value here.
        QTest::newRow("below one drawn against one") << QList<double>{0.25, 0.5} << QList<double>{100, 200};
        QTest::newRow("negative is a stub") << QList<double>{-20, 10} << QList<double>{6, 400};
    }
    void barScale()
    {
        QFETCH(QList<double>, values);
        QFETCH(QList<double>, widths);
        QList<BarListView::Row> rows;
        for (double v : values)
            {
            BarListView::Row row;
            row.label = QString::number(v);
            row.value = v;
            rows.append(row);
        }
        // One maximum is worked out for all rows, as the bars can only be compared when drawn to
        // the same scale.
        const double max = BarListView::scaleMaximum(rows);
        for (qsizetype i = 0; i < values.size(); ++i)
            QCOMPARE(BarListView::barWidth(values[i], max, 400), widths[i]);
        // An empty list also gets one, so a width is never divided by zero.
        QCOMPARE(BarListView::scaleMaximum({}), 1.0);
    }
};

QTEST_MAIN(TestChartValues)
#include "tst_chart_values.moc"
