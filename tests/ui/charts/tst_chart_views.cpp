// The chart views: placeholders, hover selection and tooltips, axis rules, date labels centred on
// their grid lines on every chart, bar-list hover, theme repaint.
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/charts/AreaTrendChart.h"
#include "ui/charts/BarListView.h"
#include "ui/charts/ChartLayer.h"
#include "ui/charts/DualTrendChart.h"
#include "ui/charts/RankTrendChart.h"
#include "ui/charts/WebSparkline.h"

#include <QAccessible>
#include <QPainterPathStroker>
#include <QtTest>

#include <cmath>
#include <ctime>

namespace {
// A chart view's chart as it builds it, for the axis test below.
template <class View>
struct ChartProbe : View {
    using View::View;
    chart::Chart built() const
    {
        chart::Chart c;
        this->buildChart(c);
        return c;
    }
};

// The largest distance, in pixels, between a drawn date label's middle and its grid line, over the
// labels the chart does not have to move to keep inside its bounds; -1 when no label was found.
double labelOffFromGridLine(const chart::Chart &c, QSize size)
{
    const chart::Frame frame = c.layout(QRectF(QPointF(0, 0), QSizeF(size)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        c.paintAxes(p, frame);
    }
    const QFontMetricsF fm(c.xAxis.font);
    const int top = int(std::ceil(frame.plot.bottom())) + 2;
    double worst = -1;
    for (const double t : frame.xTicks) {
        const QString text = c.xAxis.label ? c.xAxis.label(t) : QString();
        if (text.isEmpty())
            continue;
        const double x = frame.x(t);
        const double w = fm.horizontalAdvance(text);
        // Labels at the chart's ends are moved inside it: they say nothing of the rule.
        if (x - w - 4 < frame.bounds.left() || x + w + 4 > frame.bounds.right())
            continue;
        // The ink of the label below this grid line: the run of inked columns within a label's
        // width of it.
        int left = -1, right = -1;
        for (int px = int(x - w - 4); px <= int(x + w + 4); ++px)
            for (int py = top; py < size.height(); ++py)
                if (qAlpha(image.pixel(px, py)) > 60) {
                    left = left < 0 ? px : left;
                    right = px;
                    break;
                }
        if (left < 0)
            continue;
        worst = std::max(worst, std::abs((left + right + 1) / 2.0 - x));
    }
    return worst;
}
} // namespace

class TestChartViews : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Tokyo");
        tzset();
        registerAppFonts();
        Theme::shared().setAppearance(Theme::Appearance::light);
    }

    void placeholders_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("no values") << 0;
        QTest::newRow("one value") << 1;
    }
    void placeholders()
    {
        QFETCH(int, count);
        AreaTrendChart chart(QList<double>(count, 5.0));
        chart.setLabel(QStringLiteral("Installs"));
        chart.setChartHeight(120);
        chart.resize(300, 120);
        QCOMPARE(chart.height(), 120);
        QVERIFY(chart.summary().contains(QStringLiteral("Not enough data yet")));
        QVERIFY(chart.hoverAt(QPointF(150, 60)).isEmpty());
        QVERIFY(!chart.selected());

        DualTrendChart dual(QList<double>(count, 1.0), {1, 2, 3, 4});
        QVERIFY(dual.summary().contains(QStringLiteral("Not enough data yet")));
        // A single ranked day among many unranked ones is not enough either.
        const QDateTime d = QDate(2025, 3, 1).startOfDay(Qt::LocalTime);
        RankTrendChart rank({{d, count ? std::optional<int>(3) : std::nullopt}, {d.addDays(1), std::nullopt}}, 100);
        QVERIFY(rank.summary().contains(QStringLiteral("Not enough data yet")));
    }

    void areaHoverAndTooltip()
    {
        AreaTrendChart chart({10, 20, 30, 40});
        chart.setFormat(ChartValueFormat::currency());
        chart.setDates({"2025-03-01", "2025-03-02T22:30:00Z", "2025-03-03", "2025-03-04"});
        chart.setChanges({{"2025-03-02", "Keywords updated"}});
        chart.resize(400, 160);
        // Hovering the second day selects it and shows its title, value and note.
        chart.hoverAt(chart.pointOf(1.2, 20));
        QCOMPARE(chart.selected(), std::optional<int>(1));
        const ChartTooltip tip = chart.tooltipFor(1);
        QCOMPARE(tip.title, std::optional<QString>(QStringLiteral("Mar 2")));
        QCOMPARE(tip.value, QStringLiteral("$20"));
        QCOMPARE(tip.change, std::optional<QString>(QStringLiteral("Keywords updated")));
        QVERIFY(!chart.tooltipFor(2).change);
        // Moving within the same day repaints nothing; leaving clears the selection.
        QVERIFY(chart.hoverAt(chart.pointOf(0.9, 20)).isEmpty());
        QVERIFY(!chart.clearHover().isEmpty());
        QVERIFY(!chart.selected());
        // Over the value labels (left of the plot) there is no selection.
        chart.hoverAt(QPointF(1, 80));
        QVERIFY(!chart.selected());
    }

    void areaDatesRules()
    {
        // Two values and no dates: no title; dates count differing: titles where a date exists.
        AreaTrendChart chart({1, 2, 3});
        QVERIFY(!chart.tooltipFor(0).title);
        chart.setDates({"2025-03-01", "week 12"});
        QCOMPARE(chart.tooltipFor(1).title, std::optional<QString>(QStringLiteral("week 12")));
        QVERIFY(!chart.tooltipFor(2).title);
        QVERIFY(!daychart::datesMatch(chart.dates(), chart.values().size()));
        QVERIFY(daychart::datesMatch({"a", "b", "c"}, 3));
        QVERIFY(!daychart::datesMatch({"a"}, 1));

        chart::Chart c;
        daychart::setUpXAxis(c, {"2025-03-01", "2025-03-02"}, 3);
        QVERIFY(!c.xAxis.visible);
        QCOMPARE(c.xPadding, 0.0);
        daychart::setUpXAxis(c, {"2025-03-01", "2025-03-02", "bad"}, 3);
        QVERIFY(c.xAxis.visible);
        QCOMPARE(c.xPadding, 8.0);
        QCOMPARE(c.xAxis.label(1), QStringLiteral("Mar 2"));
        QCOMPARE(c.xAxis.label(2), QStringLiteral("bad"));
        QCOMPARE(c.xAxis.label(1.5), QString());
        QCOMPARE(c.xAxis.label(7), QString());
    }

    // One rule for date labels on every chart of the layer: each is centred on its grid line (the
    // rank trend started its labels at the line).
    void dateLabelsCentreOnTheirGridLines_data()
    {
        QTest::addColumn<QString>("chart");
        QTest::newRow("rank trend") << QStringLiteral("rank");
        QTest::newRow("area trend") << QStringLiteral("area");
        QTest::newRow("dual trend") << QStringLiteral("dual");
    }
    void dateLabelsCentreOnTheirGridLines()
    {
        QFETCH(QString, chart);
        const QSize size(520, 180);
        const QDate start(2025, 3, 1);
        QList<QString> days;
        QList<double> values;
        QList<RankTrendChart::Point> points;
        for (int i = 0; i < 28; ++i) {
            days << start.addDays(i).toString(Qt::ISODate);
            values << 10 + (i * 7) % 13;
            points.append({start.addDays(i).startOfDay(Qt::LocalTime), std::optional<int>(3 + i % 5)});
        }
        chart::Chart c;
        if (chart == QLatin1String("rank")) {
            ChartProbe<RankTrendChart> view(points, size.height());
            c = view.built();
        } else if (chart == QLatin1String("area")) {
            ChartProbe<AreaTrendChart> view(values);
            view.setDates(days);
            c = view.built();
        } else {
            ChartProbe<DualTrendChart> view(values, values);
            view.setDates(days);
            c = view.built();
        }
        QVERIFY(c.xAxis.visible && c.xAxis.label);
        const double off = labelOffFromGridLine(c, size);
        QVERIFY2(off >= 0, "no date label drawn");
        QVERIFY2(off <= 1.5, qPrintable(QString::number(off)));
    }

    void fixedDomainSetsScaleAndBase()
    {
        AreaTrendChart chart({40, 60});
        chart.setYDomain(chart::Range{20, 80});
        chart.resize(300, 160);
        // The area starts at the lower bound: a value of 20 sits on the plot's bottom edge.
        const QPointF bottom = chart.pointOf(0, 20), top = chart.pointOf(0, 80);
        QVERIFY(bottom.y() > top.y());
        chart::Chart c;
        FixedYDomain{chart::Range{20, 80}}.apply(c);
        QCOMPARE(c.effectiveYDomain(), (chart::Range{20, 80}));
        chart::Chart automatic;
        automatic.line({{0, 5}, {1, 870}}, Qt::black, {});
        FixedYDomain{}.apply(automatic);
        QCOMPARE(automatic.effectiveYDomain(), (chart::Range{0, 1000}));
    }

    void tooltipStaysInside()
    {
        AreaTrendChart chart({10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
        chart.setDates({"2025-03-01", "2025-03-02", "2025-03-03", "2025-03-04", "2025-03-05", "2025-03-06", "2025-03-07",
                        "2025-03-08", "2025-03-09", "2025-03-10"});
        chart.resize(300, 160);
        for (int i : {0, 9}) {
            const QRegion dirty = chart.hoverAt(chart.pointOf(i, 50));
            QCOMPARE(chart.selected(), std::optional<int>(i));
            // The card (with its shadow margin) lies inside the widget.
            QVERIFY2(QRect(-4, -4, 308, 172).contains(dirty.boundingRect()), qPrintable(QStringLiteral("%1: %2,%3 %4x%5").arg(i).arg(dirty.boundingRect().x()).arg(dirty.boundingRect().y()).arg(dirty.boundingRect().width()).arg(dirty.boundingRect().height())));
        }
    }

    void dualSeriesRows()
    {
        DualTrendChart chart({100, 2000, 35000}, {5, 1500});
        chart.setPrimaryLabel(QStringLiteral("Impressions"));
        chart.setSecondaryLabel(QStringLiteral("Downloads"));
        chart.setDates({"2025-03-01", "2025-03-02", "2025-03-03"});
        chart.setChanges({{"2025-03-03", "Released"}});
        SeriesTooltip tip = chart.dualTooltip(2);
        QCOMPARE(tip.title, std::optional<QString>(QStringLiteral("Mar 3")));
        QCOMPARE(tip.rows.size(), 2);
        QCOMPARE(tip.rows[0].label, QStringLiteral("Impressions"));
        QCOMPARE(tip.rows[0].value, QStringLiteral("35k"));
        QCOMPARE(tip.rows[1].value, QStringLiteral("-"));
        QCOMPARE(tip.change, std::optional<QString>(QStringLiteral("Released")));
        chart.resize(400, 160);
        chart.hoverAt(chart.pointOf(1, 0));
        QCOMPARE(chart.selected(), std::optional<int>(1));
        QCOMPARE(chart.dualTooltip(1).rows[1].value, QStringLiteral("1.5k"));

        // Extra secondary bars are drawn but hovering them shows nothing.
        DualTrendChart longer({1, 2}, {1, 2, 3, 4});
        longer.resize(400, 160);
        longer.hoverAt(longer.pointOf(3, 0));
        QCOMPARE(longer.selected(), std::optional<int>(3));
        QVERIFY(longer.hoverAt(longer.pointOf(3.1, 0)).isEmpty());
        // A day without a date: no title and no change row.
        QVERIFY(!longer.dualTooltip(1).title);
        QVERIFY(!longer.dualTooltip(1).change);
    }

    void rankHover()
    {
        const QDate start(2025, 3, 10);
        QList<RankTrendChart::Point> points;
        const QList<std::optional<int>> ranks{4, std::nullopt, std::nullopt, 6, 5};
        for (int i = 0; i < ranks.size(); ++i)
            points.append({start.addDays(i).startOfDay(Qt::LocalTime), ranks[i]});
        RankTrendChart chart(points, 180, {{"2025-03-13", "Title changed"}, {"2025-03-11", "On an unranked day"}});
        chart.resize(500, 180);
        // The pointer to the left of the plot selects the first ranked day.
        chart.hoverAt(QPointF(0, 90));
        QCOMPARE(chart.selected(), std::optional<QDateTime>(points[0].date));
        // Over the second day (unranked) the nearer ranked day wins: the first.
        chart.hoverAt(QPointF(chart.pointOf(double(points[1].date.toMSecsSinceEpoch()), 1).x(), 5));
        QCOMPARE(chart.selected(), std::optional<QDateTime>(points[0].date));
        chart.hoverAt(QPointF(chart.pointOf(double(points[3].date.toMSecsSinceEpoch()), 1).x(), 5));
        QCOMPARE(chart.selected(), std::optional<QDateTime>(points[3].date));
        const ChartTooltip tip = chart.tooltipFor(points[3]);
        QCOMPARE(tip.title, std::optional<QString>(QStringLiteral("Mar 13")));
        QCOMPARE(tip.value, QStringLiteral("#6"));
        QCOMPARE(tip.change, std::optional<QString>(QStringLiteral("Title changed")));
        QVERIFY(!chart.tooltipFor(points[4]).change);
        chart.clearHover();
        QVERIFY(!chart.selected());
        // Rank 1 sits higher than rank 6.
        QVERIFY(chart.pointOf(0, 1).y() < chart.pointOf(0, 6).y());
        QCOMPARE(markersOf(points, chart), 2);
    }

    void barListHover()
    {
        BarListView::Row a, b, plain;
        a.label = QStringLiteral("A");
        a.value = 200;
        a.popout = QList<QPair<QString, QString>>{{QStringLiteral("x"), QStringLiteral("1")}};
        b.label = QStringLiteral("B");
        b.value = 50;
        b.popout = QList<QPair<QString, QString>>{};
        plain.label = QStringLiteral("C");
        plain.value = -5;
        plain.popoutTitle = QStringLiteral("title only");
        BarListView list({a, b, plain}, true, false);
        QCOMPARE(list.height(), 3 * 30 + 2 * 6);
        list.rowEntered(0);
        QCOMPARE(list.hoveredRowId(), std::optional<QString>(QStringLiteral("A")));
        // B's enter comes before A's late leave: B's popout stays.
        list.rowEntered(1);
        list.rowLeft(0);
        QCOMPARE(list.hoveredRowId(), std::optional<QString>(QStringLiteral("B")));
        QVERIFY(list.showsPopout(1));
        QVERIFY(!list.showsPopout(0));
        // A row without a popout ignores the pointer.
        list.rowEntered(2);
        list.rowLeft(2);
        QCOMPARE(list.hoveredRowId(), std::optional<QString>(QStringLiteral("B")));
        QVERIFY(!list.showsPopout(2));
        // Replacing the rows keeps the hovered id.
        list.setRows({b});
        QCOMPARE(list.hoveredRowId(), std::optional<QString>(QStringLiteral("B")));
        list.rowLeft(0);
        QVERIFY(!list.hoveredRowId());
        // Numbers: currency after the sign.
        QCOMPARE(list.valueText(plain), QStringLiteral("-$5"));
        BarListView none({}, false, false);
        QCOMPARE(none.height(), 0);
        QVERIFY(!BarListView::hasTertiaryColumn({a, b}));
        plain.tertiary = QStringLiteral("3%");
        QVERIFY(BarListView::hasTertiaryColumn({a, plain}));
    }

    void popoutSize()
    {
        BarListView::RowPopout popout{QStringLiteral("Title"), {{"Downloads", "12"}, {"", "ignored"}, {"Label only", ""}}};
        QCOMPARE(popout.size().width(), 190.0);
        BarListView::RowPopout smaller{std::nullopt, {{"Downloads", "12"}}};
        QVERIFY(smaller.size().height() < popout.size().height());
    }

    void accessibleSummaries()
    {
        AreaTrendChart chart({1200, 800, 1500});
        chart.setLabel(QStringLiteral("Installs"));
        chart.setDates({"2025-03-01", "2025-03-02", "2025-03-03"});
        QCOMPARE(chart.accessibleName(), QStringLiteral("Installs, 3 days from Mar 1 to Mar 3. Latest 1.5k, low 800, high 1.5k."));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&chart);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Chart);
        QCOMPARE(iface->text(QAccessible::Name), chart.accessibleName());
        WebSparkline spark({30, 12}, false, true, 60, 20);
        QVERIFY(spark.accessibleName().contains(QStringLiteral("improving")));
    }

    void themeChangeRepaints()
    {
        AreaTrendChart chart({});
        chart.setChartHeight(60);
        chart.resize(200, 60);
        Theme::shared().setAppearance(Theme::Appearance::light);
        const QColor light = chart.grab().toImage().pixelColor(20, 30);
        Theme::shared().setAppearance(Theme::Appearance::dark);
        const QColor dark = chart.grab().toImage().pixelColor(20, 30);
        QVERIFY(light.lightness() > dark.lightness());
        Theme::shared().setAppearance(Theme::Appearance::light);
    }

    void paintsAlikeStraightAndFromItsPicture()
    {
        // The first paint after new content goes straight to the window; later ones and the hover
        // read-out come from the chart's picture. Each shows the same pixels as a direct paint.
        QList<double> values;
        for (int i = 0; i < 400; ++i)
            values << 50 + (i * 37) % 40;
        AreaTrendChart chart(values);
        chart.setChanges({{"2025-03-02", "Keywords updated"}});
        chart.resize(420, 160);
        const auto image = [&chart](bool throughPaintEvent) {
            QImage out(chart.size(), QImage::Format_ARGB32_Premultiplied);
            out.fill(Qt::transparent);
            QPainter painter(&out);
            if (throughPaintEvent)
                chart.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            else
                chart.paintContent(painter);
            return out;
        };
        const QImage expected = image(false);
        QCOMPARE(image(true), expected);  // straight
        QCOMPARE(image(true), expected);  // from the picture
        chart.hoverAt(chart.pointOf(200, 60));
        QVERIFY(chart.selected());
        QCOMPARE(image(true), image(false));
        // A new scale after a hover: the picture is made again, not the old one shown.
        chart.setYDomain(chart::Range{0, 400});
        const QImage rescaled = image(false);
        QVERIFY(rescaled != expected);
        QCOMPARE(image(true), rescaled);
    }

    void dashedLinesPaintAsTheStrokerDraws_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<qreal>>("dash");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("looseEdges");  // pixels allowed to differ by more than two levels
        QTest::newRow("level grid line") << QList<QPointF>{{0, 40}, {100, 40}} << 1.0 << QList<qreal>{3, 3} << 1.0 << 0;
        QTest::newRow("level, right to left") << QList<QPointF>{{100, 25}, {0, 25}} << 1.0 << QList<qreal>{6, 3} << 1.0 << 0;
        QTest::newRow("upright, wide pen") << QList<QPointF>{{37, 100}, {37, 0}} << 1.5 << QList<qreal>{2, 3} << 1.0 << 0;
        QTest::newRow("uneven pattern, sharp screen") << QList<QPointF>{{0, 61}, {100, 61}} << 1.0 << QList<qreal>{4, 1, 2, 3} << 2.0 << 0;
        QTest::newRow("slanting: stroked") << QList<QPointF>{{0, 0}, {100, 80}} << 1.0 << QList<qreal>{3, 3} << 1.0 << 0;
        // Lines through many points: the dashes run on across the bends, each bend inside a dash
        // joined as the pen joins it. Where two dashes meet on a bend each is filled on its own (the
        // pen fills their union): a few pixels of their edges differ there.
        QList<QPointF> zigzag;
        for (int i = 0; i <= 100; ++i)
            zigzag.append(QPointF(i, 50 + 30 * std::sin(i / 4.0) + 9 * std::cos(i * 1.3)));
        QList<QPointF> bends{{2, 10}, {20, 90}, {23, 12}, {60, 70}, {61, 20}, {98, 95}};
        QTest::newRow("dense zigzag, wide pen") << zigzag << 1.5 << QList<qreal>{6, 3} << 1.0 << 12;
        QTest::newRow("dense zigzag, short dashes, sharp screen") << zigzag << 1.5 << QList<qreal>{2, 3} << 2.0 << 12;
        QTest::newRow("sharp bends, uneven pattern") << bends << 2.0 << QList<qreal>{7, 2, 1, 2} << 1.0 << 12;
    }

    void dashedLinesPaintAsTheStrokerDraws()
    {
        // A dashed line of a chart shows the pixels of its pen's stroke outline, filled, within two
        // levels of 255 on the dashes' edges (it is drawn dash by dash).
        QFETCH(QList<QPointF>, points);
        QFETCH(double, width);
        QFETCH(QList<qreal>, dash);
        QFETCH(double, scale);
        QFETCH(int, looseEdges);
        chart::Chart c;
        c.xDomain = {0, 100};
        c.yDomain = chart::Range{0, 100};
        c.xAxis.visible = false;
        c.yAxis.visible = false;
        const chart::Stroke stroke(width, Qt::FlatCap, Qt::MiterJoin, dash);
        c.line(points, Qt::black, stroke, chart::Curve::linear);
        const QSize size(317, 143);
        const chart::Frame frame = c.layout(QRectF(QPointF(0, 0), size));
        const auto canvas = [&] {
            QImage out(size * scale, QImage::Format_ARGB32_Premultiplied);
            out.setDevicePixelRatio(scale);
            out.fill(Qt::transparent);
            return out;
        };
        QImage painted = canvas();
        {
            QPainter p(&painted);
            c.paintMarks(p, frame);
        }
        QImage expected = canvas();
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath line;
            line.moveTo(frame.map(points.first()));
            for (qsizetype i = 1; i < points.size(); ++i)
                line.lineTo(frame.map(points[i]));
            QPainterPathStroker stroker(stroke.pen(Qt::black));
            stroker.setCurveThreshold(0.25 / scale);
            p.fillPath(stroker.createStroke(line), Qt::black);
        }
        int differing = 0;
        int loose = 0;
        int most = 0;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                const QRgb got = painted.pixel(x, y), want = expected.pixel(x, y);
                const int d = std::max({std::abs(qAlpha(got) - qAlpha(want)), std::abs(qRed(got) - qRed(want)),
                                        std::abs(qGreen(got) - qGreen(want)), std::abs(qBlue(got) - qBlue(want))});
                differing += d > 0;
                if (d > 2)
                    ++loose;
                else
                    most = std::max(most, d);
            }
        }
        QVERIFY2(loose <= looseEdges, qPrintable(QStringLiteral("%1 pixels differ, %2 by more than 2 levels").arg(differing).arg(loose)));
        QVERIFY(expected != canvas());  // the line was drawn at all
    }

private:
    static int markersOf(const QList<RankTrendChart::Point> &points, const RankTrendChart &chart)
    {
        Q_UNUSED(chart);
        return int(changeMarkers(points, {{"2025-03-13", "x"}, {"2025-03-11", "y"}}).size());
    }
};

QTEST_MAIN(TestChartViews)
#include "tst_chart_views.moc"
