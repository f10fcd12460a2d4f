// The stacked source chart: its points (every part on every day, non-numbers as 0), day texts,
// change flags (by the first ten characters of a day), the placeholder without days or parts, the
// hover read-out, and a gallery PNG in light and dark under artifacts/appdetail.
#include "appdetail/performance/StackedSourceChart.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QTest>

namespace {
using Day = QHash<QString, JSONValue>;

// Feeds the stacked chart a breakdown with awkward days and follows it from raw JSON values to
// points, day texts, change flags and the hover read-out. The small helpers here build those JSON
// values and the breakdown around them. The static functions are checked without a widget;
// hovering needs a chart that has been sized and shown, because positions are asked of the chart
// itself. The gallery draws a larger, regular series instead.
JSONValue num(double v) { return JSONValue::fromNumber(v); }
JSONValue str(const QString &v) { return JSONValue::fromString(v); }

SourceBreakdown breakdown(QStringList sources, QList<Day> series)
{
    SourceBreakdown b;
    b.sources = std::move(sources);
    b.series = std::move(series);
    return b;
}

// Four days, each testing something different. Day 0 is plain; day 1 has a full timestamp and a
// text in place of a number; day 2 has a number as its date, a null Search and no Browse; day 3
// has no date at all. The tests refer to these days by index.
SourceBreakdown searchAndBrowse()
{
    return breakdown({QStringLiteral("Search"), QStringLiteral("Browse")},
                     {Day{{QStringLiteral("date"), str(QStringLiteral("2026-12-01"))}, {QStringLiteral("Search"), num(10)},
                          {QStringLiteral("Browse"), num(5)}},
                      Day{{QStringLiteral("date"), str(QStringLiteral("2026-12-02T08:30:00Z"))}, {QStringLiteral("Search"), str(QStringLiteral("n/a"))},
                          {QStringLiteral("Browse"), num(7)}},
                      Day{{QStringLiteral("date"), num(20261203)}, {QStringLiteral("Search"), JSONValue::null()}},
                      Day{{QStringLiteral("Search"), num(4)}, {QStringLiteral("Browse"), num(1)}}});
}
} // namespace

// QTest::addColumn and QFETCH need the type known to Qt's meta-type system. The macro has to stand
// at global scope, outside the namespace above.
Q_DECLARE_METATYPE(SourceBreakdown)

class StackedSourceChartTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    void pointsCoverEveryPartOnEveryDay()
    {
        // Points come day by day, and within a day in the order of the sources: 4 days with 2
        // sources give 8 points.
        const QList<StackedSourceChart::Point> points = StackedSourceChart::points(searchAndBrowse());
        using P = StackedSourceChart::Point;
        // A text, a null or a missing value is drawn as 0, so the stack never has gaps.
        QCOMPARE(points, (QList<P>{{0, "Search", 10}, {0, "Browse", 5}, {1, "Search", 0}, {1, "Browse", 7},
                                   {2, "Search", 0}, {2, "Browse", 0}, {3, "Search", 4}, {3, "Browse", 1}}));
    }

    void placeholderWithoutDaysOrParts_data()
    {
        QTest::addColumn<SourceBreakdown>("breakdown");
        // Either list being empty is enough for the placeholder, so each row empties one and fills
        // the other.
        QTest::newRow("days, no parts") << breakdown({}, searchAndBrowse().series);
        QTest::newRow("parts, no days") << breakdown({QStringLiteral("Search")}, {});
    }

    void placeholderWithoutDaysOrParts()
    {
        QFETCH(SourceBreakdown, breakdown);
        QVERIFY(StackedSourceChart::points(breakdown).isEmpty());
        StackedSourceChart chart(breakdown, 180, {}, QStringLiteral("Impressions"));
        // The height given to the constructor already holds before the chart is resized or shown.
        QCOMPARE(chart.height(), 180);
        QVERIFY(chart.summary().endsWith(QStringLiteral("Not enough data yet")));
        chart.resize(400, 180);
        chart.show();
        QM_VERIFY_LAYOUT(&chart);
        // Painting has to work with no points to scale by.
        QVERIFY(!chart.grab().isNull());
    }

    void dayTextsAndFlags()
    {
        const SourceBreakdown b = searchAndBrowse();
        // A date that is missing or not text gives an empty day, which never carries a flag.
        QCOMPARE(StackedSourceChart::dayStrings(b),
                 (QList<QString>{"2026-12-01", "2026-12-02T08:30:00Z", QString(), QString()}));
        // One change falls on a day of the series, one lies before it, and one has an empty key
        // that would hit days 2 and 3 if undated days were looked up.
        const ChangeMap changes{{QStringLiteral("2026-12-02"), QStringLiteral("Title changed")},
                                {QStringLiteral("2026-11-20"), QStringLiteral("Icon updated")},
                                {QString(), QStringLiteral("never")}};
        StackedSourceChart chart(b, 180, changes, QStringLiteral("Impressions"));
        // A full timestamp is flagged by its day; a change outside the series draws nothing.
        QCOMPARE(chart.flaggedDays(), (QList<ChangeHit>{{1, QStringLiteral("Title changed")}}));
    }

    void hoverShowsTheDayAndItsNote()
    {
        const ChangeMap changes{{QStringLiteral("2026-12-02"), QStringLiteral("Title changed")}};
        StackedSourceChart chart(searchAndBrowse(), 180, changes, QStringLiteral("Impressions"));
        chart.resize(480, 180);
        chart.show();
        // Points at day 1, 30 pixels above the zero line, since y grows downwards. The chart is
        // sized and shown first so that the position belongs to its final layout.
        QVERIFY(!chart.hoverAt(chart.pointOf(1, 0) - QPointF(0, 30)).isEmpty());
        QCOMPARE(chart.selected(), std::optional<int>(1));
        // The title keeps the whole timestamp, while the note is found by its first ten
        // characters, "2026-12-02".
        const ChartTooltip tip = chart.tooltipFor(1);
        QCOMPARE(tip.title, std::optional<QString>(QStringLiteral("2026-12-02T08:30:00Z")));
        QCOMPARE(tip.value, QStringLiteral("Impressions"));
        QCOMPARE(tip.change, std::optional<QString>(QStringLiteral("Title changed")));
        QM_VERIFY_LAYOUT(&chart);
        // A day without a date has an empty title and no note.
        QCOMPARE(chart.tooltipFor(3).title, std::optional<QString>(QString()));
        QCOMPARE(chart.tooltipFor(3).change, std::nullopt);
        // Even a change stored under an empty key must not attach itself to the day without a
        // date.
        StackedSourceChart undated(searchAndBrowse(), 180, {{QString(), QStringLiteral("never")}}, QStringLiteral("Impressions"));
        QCOMPARE(undated.tooltipFor(3).change, std::nullopt);
        chart.clearHover();
        QCOMPARE(chart.selected(), std::nullopt);
    }

    void gallery()
    {
        QStringList sources;
        for (int s = 0; s < 8; ++s)
            sources << QStringLiteral("Source %1").arg(s + 1);
        QList<Day> series;
        // Ninety days from 1 September to 29 November 2026. Index 39 is 10 October, the day of the
        // change below.
        for (int d = 0; d < 90; ++d) {
            Day day{{QStringLiteral("date"), str(QDate(2026, 9, 1).addDays(d).toString(Qt::ISODate))}};
            // Each source repeats at its own pace and sits 10 higher than the one before. On day
            // 39 the first source gets 40 + 117 % 50 + 0 = 57 and the eighth gets 40 + 390 % 50 +
            // 70 = 150.
            for (int s = 0; s < sources.size(); ++s)
                day.insert(sources[s], num(40 + (d * (s + 3)) % 50 + 10 * s));
            series << day;
        }
        const ChangeMap changes{{QStringLiteral("2026-10-10"), QStringLiteral("Screenshots updated")}};
        const QString dir = testsupport::artifactsDir(QStringLiteral("appdetail"));
        for (const bool dark : {false, true}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            // The chart is built anew after the appearance is set, so the card colour put into its
            // palette matches.
            StackedSourceChart chart(breakdown(sources, series), 220, changes, QStringLiteral("Impressions"));
            chart.resize(720, 220);
            chart.setAutoFillBackground(true);
            QPalette pal = chart.palette();
            pal.setColor(QPalette::Window, Theme::cardBackground());
            chart.setPalette(pal);
            chart.show();
            // Hovers the flagged day before the grab, so the picture shows the read-out together
            // with its change note.
            chart.hoverAt(chart.pointOf(39, 0) - QPointF(0, 40));
            const QString path = dir + (dark ? QStringLiteral("/stacked-source-chart-dark.png") : QStringLiteral("/stacked-source-chart-light.png"));
            QM_VERIFY_LAYOUT(&chart);
            QVERIFY2(chart.grab().save(path), qPrintable(path));
        }
        // Puts the shared theme back to light, so that dark does not outlast the gallery.
        Theme::shared().setAppearance(Theme::Appearance::light);
    }
};

QTEST_MAIN(StackedSourceChartTest)
#include "tst_stacked_source_chart.moc"
