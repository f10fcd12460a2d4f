// The verdict rule table, and what the popularity history views compute from weekly points.
#include "keywords/research/PopularityTrend.h"
#include "keywords/research/VerdictBadge.h"
#include "ui/table/TablePainters.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {
// Builds one point per value, seven days apart from start: with the default start, index 2 is
// dated 2024-01-15. An empty value still takes up its week, so gaps keep their place and later
// dates do not shift.
QList<PopularityPoint> weeks(const QList<std::optional<int>> &values, const QDate &start = QDate(2024, 1, 1))
{
    QList<PopularityPoint> out;
    for (int i = 0; i < values.size(); ++i)
        out.append({start.addDays(7 * i).toString(QStringLiteral("yyyy-MM-dd")), values[i]});
    return out;
}
using V = std::optional<int>;
} // namespace

// The slots feed literal values to functions that take all their input as arguments and compare
// the returned value, text or pixels. They share no state, so a row or slot can be added or moved
// without affecting the others.
class TestVerdictAndTrend : public QObject {
    Q_OBJECT

private slots:
    // The rows sit on both sides of each limit: popularity 25 and 55, difficulty 45, 55 and 65.
    // Moving a limit in the rule by one flips at least one row.
    void verdict_data()
    {
        QTest::addColumn<V>("popularity");
        QTest::addColumn<V>("difficulty");
        QTest::addColumn<std::optional<QString>>("source");
        QTest::addColumn<QString>("label");
        // Tones are stored as int, and verdict() casts the returned tone the same way before
        // comparing.
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("symbol");
        using T = VerdictBadge::Tone;
        // QTest needs each streamed value to have exactly the type of its column, so the source is
        // wrapped as an optional string even where it is empty.
        const std::optional<QString> none;
        const auto below = std::optional<QString>(QStringLiteral("below_floor"));
        QTest::newRow("24/10 low") << V(24) << V(10) << none << "Low demand" << int(T::muted) << "minus";
        QTest::newRow("25/10 worth") << V(25) << V(10) << none << "Worth targeting" << int(T::good) << "target";
        QTest::newRow("25/none worth") << V(25) << V() << none << "Worth targeting" << int(T::good) << "target";
        // Strong needs both numbers: popularity of at least 55 and difficulty under 45. The next
        // two rows miss by one on one side each, 55/45 and 54/0, and drop to worth targeting.
        QTest::newRow("55/44 strong") << V(55) << V(44) << none << "Strong opportunity" << int(T::good) << "chart.line.uptrend.xyaxis";
        QTest::newRow("55/45 worth") << V(55) << V(45) << none << "Worth targeting" << int(T::good) << "target";
        QTest::newRow("54/0 worth") << V(54) << V(0) << none << "Worth targeting" << int(T::good) << "target";
        // From difficulty 65 the term is hard even at the highest popularity here. One less, 64,
        // is competitive, which reaches down to 55; 54 is worth targeting again.
        QTest::newRow("100/65 hard") << V(100) << V(65) << none << "Hard to rank" << int(T::bad) << "exclamationmark.triangle.fill";
        QTest::newRow("30/64 competitive") << V(30) << V(64) << none << "Competitive" << int(T::caution) << "target";
        QTest::newRow("30/55 competitive") << V(30) << V(55) << none << "Competitive" << int(T::caution) << "target";
        QTest::newRow("30/54 worth") << V(30) << V(54) << none << "Worth targeting" << int(T::good) << "target";
        // Low popularity is decided before difficulty: 90 alone would mean hard to rank, but
        // popularity 10 settles it first.
        QTest::newRow("10/90 low wins") << V(10) << V(90) << none << "Low demand" << int(T::muted) << "minus";
        // Without a popularity the difficulty plays no part, and only the exact source text
        // below_floor changes the label from not enough data.
        QTest::newRow("none below floor") << V() << V(90) << below << "Below measurable demand" << int(T::muted) << "minus";
        QTest::newRow("none estimate") << V() << V(90) << std::optional<QString>(QStringLiteral("estimate")) << "Not enough data" << int(T::muted) << "minus";
        QTest::newRow("none no source") << V() << V() << none << "Not enough data" << int(T::muted) << "minus";
        QTest::newRow("case sensitive") << V() << V() << std::optional<QString>(QStringLiteral("Below_Floor")) << "Not enough data" << int(T::muted) << "minus";
        // Zero is a measured value and must not be treated like a missing one, which would give
        // not enough data.
        QTest::newRow("zero is low") << V(0) << V(5) << none << "Low demand" << int(T::muted) << "minus";
        QTest::newRow("band 2 value") << V(22) << V(5) << none << "Low demand" << int(T::muted) << "minus";
    }
    void verdict()
    {
        QFETCH(V, popularity);
        QFETCH(V, difficulty);
        QFETCH(std::optional<QString>, source);
        QFETCH(QString, label);
        QFETCH(int, tone);
        QFETCH(QString, symbol);
        const auto v = VerdictBadge::verdict(popularity, difficulty, source);
        QCOMPARE(v.label, label);
        QCOMPARE(int(v.tone), tone);
        QCOMPARE(v.symbol, symbol);
    }

    void rangeRawValues()
    {
        QCOMPARE(populartrend::rawValue(PopularityTrendRange::d30), QStringLiteral("30d"));
        QCOMPARE(populartrend::rangeFromRaw(QStringLiteral("All")), PopularityTrendRange::all);
        // The lookup is case sensitive, and an unknown text gives an empty optional instead of a
        // default range.
        QVERIFY(!populartrend::rangeFromRaw(QStringLiteral("all")));
    }

    void visiblePointsKeepTheWindow()
    {
        // Twenty weeks from 2024-01-01 to 2024-05-13. The window counts back from the latest week,
        // not from today: 0 to 28 days back gives 5 points for 30 days, and 0 to 84 days back
        // gives 13 for 90.
        const auto points = weeks(QList<V>(20, V(50)));
        QCOMPARE(populartrend::visiblePoints(points, PopularityTrendRange::d30).size(), 5);
        QCOMPARE(populartrend::visiblePoints(points, PopularityTrendRange::d90).size(), 13);
        QCOMPARE(populartrend::visiblePoints(points, PopularityTrendRange::all).size(), 20);
        // Unreadable weeks drop out, unless no week reads.
        auto mixed = points;
        // The unreadable week comes last, so the window must still end at the last week with a
        // real date. Keeping it would give 6 points.
        mixed.append({QStringLiteral("week 12"), 3});
        QCOMPARE(populartrend::visiblePoints(mixed, PopularityTrendRange::d30).size(), 5);
        const QList<PopularityPoint> unreadable = {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}};
        QCOMPARE(populartrend::visiblePoints(unreadable, PopularityTrendRange::d30).size(), 2);
        // A full timestamp is accepted as well as a plain date, and text that is no date comes
        // back unchanged.
        QCOMPARE(populartrend::weekLabel(QStringLiteral("2025-03-03T00:00:00Z"), QStringLiteral("MMM d, yyyy")), QStringLiteral("Mar 3, 2025"));
        QCOMPARE(populartrend::weekLabel(QStringLiteral("week 12"), QStringLiteral("d MMM")), QStringLiteral("week 12"));
    }

    void seasonalityNotes()
    {
        QVERIFY(!populartrend::seasonalityNote(weeks(QList<V>(25, V(50)))));
        // 52 weeks, 20 with values, highest 64 first in the week of 2025-03-03.
        QList<V> seasonal(52, V());
        // Weeks 10 to 29 get 30 to 49. The two 64s overwrite weeks in that span, so the count
        // stays 20, and of the tied peaks the earlier one is named.
        for (int i = 0; i < 20; ++i)
            seasonal[10 + i] = V(30 + i);
        seasonal[20] = V(64);
        seasonal[25] = V(64);
        // Starting 20 weeks before 2025-03-03 puts index 20, the first 64, exactly on that date.
        const auto points = weeks(seasonal, QDate(2025, 3, 3).addDays(-7 * 20));
        QCOMPARE(*populartrend::seasonalityNote(points),
                 QStringLiteral("Seasonal: only reported by Apple in 20 of the last 52 weeks, peaking the week of Mar 3, 2025"));
        // 26 weeks with exactly 13 values: not seasonal; the peak rule decides.
        QList<V> half(26, V());
        for (int i = 0; i < 13; ++i)
            half[i] = V(41);
        // The typical value stays 41 with one 51 among twelve 41s, where a rounded mean (543 / 13)
        // would say 42.
        half[3] = V(51);
        QVERIFY(populartrend::seasonalityNote(weeks(half))->startsWith(QStringLiteral("Peak demand: week of")));
        QVERIFY(populartrend::seasonalityNote(weeks(half))->endsWith(QStringLiteral("(51 vs 41 typical)")));
        // A peak 9 above the typical 41 gives no note, while 10 above it did.
        half[3] = V(50);
        QVERIFY(!populartrend::seasonalityNote(weeks(half)));
    }

    void chartRuns()
    {
        // Weeks without a value are left out and split the line, so 1 2 3, 5 6 and 8 become runs
        // 1, 2 and 3.
        const auto data = populartrend::chartData(weeks({V(), V(1), V(2), V(3), V(), V(5), V(6), V(), V(8)}));
        QList<int> runs;
        for (const auto &d : data)
            runs.append(d.run);
        QCOMPARE(runs, QList<int>({1, 1, 1, 2, 2, 3}));
        const auto dots = populartrend::isolated(data);
        QCOMPARE(dots.size(), 1);
        // The index is the position among all weeks, gaps included. Counting only the weeks with
        // values would put this point at 5.
        QCOMPARE(dots[0].index, 8);
    }

    void sparkline()
    {
        QVERIFY(!tablepaint::hasTrend({}));
        // Two values are needed for a trend, and a gap between them does not matter.
        QVERIFY(!tablepaint::hasTrend({V(40)}));
        QVERIFY(tablepaint::hasTrend({V(40), V(), V(60)}));
        // 0 sits on the bottom line and 100 on the top: paint and look at the pixels.
        QImage image(48, 18, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is cleared first; after that, alpha above
        // zero means something was painted there.
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter p(&image);
            QVERIFY(tablepaint::paintSparkline(p, QRectF(0, 0, 48, 18), {V(0), V(), V(100)}));
        }
        QVERIFY(qAlpha(image.pixel(1, 16)) > 0);    // the dot at (1.5, 16.5)
        QVERIFY(qAlpha(image.pixel(46, 1)) > 0);    // the dot at (46.5, 1.5)
        // A line joining the two dots would cross the centre of the image, so a clear pixel here
        // shows that the missing week is not bridged.
        QCOMPARE(qAlpha(image.pixel(24, 9)), 0);    // a gap between the two runs
    }

    // A sparkline says the weeks it draws, and what a screen reader hears follows its colour
    // (red when the last value is below the first, whatever lies between).
    void sparklineSaysItsWindow_data()
    {
        QTest::addColumn<QList<std::optional<int>>>("values");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("spoken");
        // The week count includes the missing week, while the direction compares only the first
        // and last values, 40 and 46.
        QTest::newRow("eight weeks up") << QList<std::optional<int>>{V(40), V(45), V(), V(38), V(41), V(42), V(44), V(46)}
                                        << "View popularity history (last 8 weeks)" << "rising over the last 8 weeks";
        QTest::newRow("falling though the last step rises") << QList<std::optional<int>>{V(80), V(70), V(50), V(60)}
                                                            << "View popularity history (last 4 weeks)" << "falling over the last 4 weeks";
        // Gaps at the ends are skipped to find the values to compare, 30 and 30, yet still count
        // towards the 5 weeks.
        QTest::newRow("level, missing weeks around") << QList<std::optional<int>>{V(), V(30), V(), V(30), V()}
                                                     << "View popularity history (last 5 weeks)" << "level over the last 5 weeks";
        QTest::newRow("one week: no trend to hear") << QList<std::optional<int>>{V(50)} << "View popularity history (last week)" << "";
    }

    void sparklineSaysItsWindow()
    {
        QFETCH(QList<std::optional<int>>, values);
        QFETCH(QString, help);
        QFETCH(QString, spoken);
        QCOMPARE(tablepaint::popularityTrendHelp(values), help);
        QCOMPARE(tablepaint::popularityTrendSpoken(values), spoken);
    }
};

QTEST_MAIN(TestVerdictAndTrend)
#include "tst_verdict_and_trend.moc"
