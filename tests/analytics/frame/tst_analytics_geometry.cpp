// The pure pieces of the shared analytics widgets: the column geometry of the flow diagrams, the
// data of the trend bars and their segments, and the classification, collapsing and props texts
// of event chips.
#include "analytics/frame/AnalyticsEventChips.h"
#include "analytics/frame/AnalyticsFlowGeometry.h"
#include "analytics/frame/AnalyticsTrendBars.h"

#include <QHash>
#include <QTest>

using Rates = QList<std::optional<double>>;
using Nodes = QList<AnalyticsFlowGeometry::Node>;
using Tone = AnalyticsEventChips::Tone;

namespace {
// The report shapes the trend bars read, written as the events area sends them.
struct PropTrendValue {
    // The value's name as reported. The name "__other__" is special: it stands for the remaining
    // values and is shown as "Other".
    QString value;
    double events = 0;
    std::optional<double> share;
};
// One day's counts, keyed by value name. A listed value that is missing from the hash counts as 0
// for that day, and a key that is not among the report's values is ignored.
struct PropTrendDay {
    QString date;
    QHash<QString, double> values;
};
// These local structs are handed straight to fromPropTrend() and fromTrend(), so the conversions
// work by member names. Renaming a field here breaks the build.
struct PropTrend {
    QList<PropTrendValue> values;
    QList<PropTrendDay> daily;
};
// A trend without a split. Its events field is the total by itself and need not match the sum of
// the days.
struct EventTrend {
    double events = 0;
    QList<AnalyticsDailyEvents> daily;
};
// Live props come as a list, so they have an order and a key can occur twice; the timeline form
// below is a hash and has neither.
struct LiveProp {
    QString key;
    AnalyticsJSON value;
};
struct LiveEventStub {
    QList<LiveProp> props;
};
// The props may be missing altogether, which is a different state from an empty hash and must be
// handled as well.
struct TimelineEventStub {
    std::optional<QHash<QString, AnalyticsJSON>> props;
};
AnalyticsJSON geometryStr(const char *s)
{
    return AnalyticsJSON::string(QString::fromUtf8(s));
}
// An absolute tolerance suits the coordinates compared here, which stay in the hundreds. Values
// such as 159.6 come out of floating-point steps and may differ in the last digits.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}
} // namespace

// QTest data columns store their values in QVariant, so these list types have to be declared as
// metatypes before addColumn() and QFETCH use them. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(Rates)
Q_DECLARE_METATYPE(Nodes)

class TestAnalyticsGeometry : public QObject {
    Q_OBJECT
private slots:
    // Each column is 100 units wide. The first stretch starts at 6, later ones 36 units into their
    // column, and the last column ends 6 units short. The height is 6 + (1 - rate) * 192, so 1.0
    // gives 6, 0.5 gives 102 and 0.2 gives 159.6.
    void nodes_data()
    {
        QTest::addColumn<Rates>("rates");
        QTest::addColumn<int>("columns");  // 0: none given
        QTest::addColumn<Nodes>("nodes");
        // The missing rate yields no node but still takes up its column, so the fourth rate starts
        // at 336 and not at 236.
        QTest::newRow("gap and last column short") << Rates{1.0, 0.5, std::nullopt, 0.2} << 0
                                                   << Nodes{{6, 100, 6}, {136, 200, 102}, {336, 394, 159.6}};
        QTest::newRow("single rate") << Rates{0.5} << 0 << Nodes{{6, 94, 102}};
        // With four columns given, the second one is not the last and runs to 200; without the
        // count it would end at 194.
        QTest::newRow("first steps of a wider diagram") << Rates{0.8, 0.4} << 4 << Nodes{{6, 100, 44.4}, {136, 200, 121.2}};
        // Rates are limited to 0 through 1, so 1.7 lands on the top height 6 and -0.2 on the
        // bottom height 198.
        QTest::newRow("clamped") << Rates{1.7, -0.2} << 0 << Nodes{{6, 100, 6}, {136, 194, 198}};
        QTest::newRow("not a number counts as one") << Rates{std::nan("")} << 0 << Nodes{{6, 94, 6}};
        QTest::newRow("no rates") << Rates{} << 0 << Nodes{};
    }
    void nodes()
    {
        QFETCH(Rates, rates);
        QFETCH(int, columns);
        QFETCH(Nodes, nodes);
        const Nodes got = AnalyticsFlowGeometry::makeNodes(rates, columns > 0 ? std::optional<int>(columns) : std::nullopt);
        // QCOMPARE leaves the test on a mismatch, so the loop can index both lists by the same i.
        QCOMPARE(got.size(), nodes.size());
        for (int i = 0; i < got.size(); ++i) {
            QVERIFY2(near(got[i].start, nodes[i].start) && near(got[i].end, nodes[i].end) && near(got[i].y, nodes[i].y),
                     qPrintable(QStringLiteral("node %1: %2 %3 %4").arg(i).arg(got[i].start).arg(got[i].end).arg(got[i].y)));
        }
    }

    void gaps_data()
    {
        QTest::addColumn<Rates>("values");
        QTest::addColumn<bool>("extend");
        QTest::addColumn<Rates>("filled");
        // The leading gap takes the first present value, 2. The two gaps between 2 and 8 are
        // filled in three equal steps of 2, giving 4 and 6. The last gap depends on the extend
        // flag.
        const Rates mixed{std::nullopt, 2.0, std::nullopt, std::nullopt, 8.0, std::nullopt};
        QTest::newRow("interpolated, tail open") << mixed << false << Rates{2.0, 2.0, 4.0, 6.0, 8.0, std::nullopt};
        QTest::newRow("tail extended") << mixed << true << Rates{2.0, 2.0, 4.0, 6.0, 8.0, 8.0};
        // With no value to start from, even extending leaves the gaps empty.
        QTest::newRow("nothing present") << Rates{std::nullopt, std::nullopt} << true << Rates{std::nullopt, std::nullopt};
        QTest::newRow("empty") << Rates{} << true << Rates{};
    }
    void gaps()
    {
        QFETCH(Rates, values);
        QFETCH(bool, extend);
        QFETCH(Rates, filled);
        QCOMPARE(AnalyticsFlowGeometry::fillGaps(values, extend), filled);
    }

    void pathsScaleToTheDrawing()
    {
        const Nodes nodes = AnalyticsFlowGeometry::makeNodes({1.0, 0.5});
        // Two columns: 200 units over 400 points; 200 units of height over 100 points.
        const QPainterPath area = AnalyticsFlowGeometry::areaPath(nodes, 2, 400, 100);
        // The horizontal scale is 400 / 200 = 2 and the vertical one 100 / 200 = 0.5, so the first
        // node's start (6, 6) becomes (12, 3) and its end at 100 becomes 200.
        QCOMPARE(area.elementAt(0).x, 12.0);
        QCOMPARE(area.elementAt(0).y, 3.0);
        QCOMPARE(area.elementAt(1).x, 200.0);
        // The S-curve's controls sit at the midpoint between the stretches, at the two heights.
        QCOMPARE(area.elementAt(2).type, QPainterPath::CurveToElement);
        // The stretches end at 100 and start again at 136; the midpoint 118 doubles to 236. A
        // cubic curve takes three path elements: 2 and 3 are the controls, 4 is the end point at
        // 136 * 2 = 272.
        QCOMPARE(area.elementAt(2).x, 236.0);
        QCOMPARE(area.elementAt(2).y, 3.0);
        QCOMPARE(area.elementAt(3).y, 51.0);
        QCOMPARE(area.elementAt(4).x, 272.0);
        // Down to the bottom edge and back to the start, closed.
        const QRectF bounds = area.boundingRect();
        QCOMPARE(bounds.bottom(), 100.0);
        QCOMPARE(bounds.right(), 388.0);  // the last column stops 6 units short
        QVERIFY(AnalyticsFlowGeometry::areaPath({}, 2, 400, 100).isEmpty());

        // Walking back ends where walking forward began, so a band closes.
        QPainterPath band;
        AnalyticsFlowGeometry::traceForward(nodes, band, true, 2, 400, 100);
        // The backward trace goes on in the same path. It ends at the start of its first node:
        // rate 0.6 has height 6 + 0.4 * 192 = 82.8, which scales to 41.4, at the same x of 12
        // where the forward trace began.
        AnalyticsFlowGeometry::traceBackward(AnalyticsFlowGeometry::makeNodes({0.6, 0.2}), band, 2, 400, 100);
        QVERIFY(near(band.currentPosition().x(), 12) && near(band.currentPosition().y(), 41.4));

        // No columns at all scales by one unit, never divides by zero.
        QPainterPath zero;
        AnalyticsFlowGeometry::traceForward(nodes, zero, true, 0, 100, 200);
        // The width of 100 is divided by 1, so the first start of 6 units lands at 600.
        QCOMPARE(zero.elementAt(0).x, 600.0);
    }

    void dividersAndStops()
    {
        const QPainterPath d = AnalyticsFlowGeometry::dividerPath(3, 300, 50);
        // Three columns have two inner borders, at 100 and 200, and each takes a move and a line
        // over the full height. A single column has no border, hence the empty path below.
        QCOMPARE(d.elementCount(), 4);
        QCOMPARE(d.elementAt(0).x, 100.0);
        QCOMPARE(d.elementAt(1).y, 50.0);
        QCOMPARE(d.elementAt(2).x, 200.0);
        QVERIFY(AnalyticsFlowGeometry::dividerPath(1, 300, 50).isEmpty());
        const QGradientStops stops = AnalyticsFlowGeometry::columnStops({Qt::red, Qt::blue});
        // Each colour gets two stops, so it stays flat across its column. The change between
        // columns is squeezed into 0.005 on either side of the border at 0.5, which gives 0.495
        // and 0.505.
        QCOMPARE(stops.size(), 4);
        QCOMPARE(stops[0].first, 0.0);
        QCOMPARE(stops[1].first, 0.495);
        QCOMPARE(stops[2].first, 0.505);
        QCOMPARE(stops[3].first, 1.0);
        QCOMPARE(stops[2].second, QColor(Qt::blue));
        QVERIFY(AnalyticsFlowGeometry::columnStops({}).isEmpty());
        // The gradient runs level from the left edge to the given width, so it must be built with
        // the width that is painted.
        QCOMPARE(AnalyticsFlowGeometry::columnShading({Qt::red}, 120).finalStop(), QPointF(120, 0));
        AnalyticsColumnTiles tiles(3, 7);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(tiles.tileOpacity(i), 0.025);
        tiles.setActive(1);
        QCOMPARE(tiles.tileOpacity(1), 0.06);
        // The third column spans 200 to 300. Its tile is inset by 2 on both sides, 8 at the top
        // and 4 at the bottom, leaving 96 by 88.
        QCOMPARE(tiles.tileRects(QSizeF(300, 100)).at(2), QRectF(202, 8, 96, 88));
    }

    void trendDataFromProps()
    {
        PropTrend report;
        report.values = {{QStringLiteral("A"), 10, 0.4}, {QStringLiteral("__other__"), 15, std::nullopt}};
        report.daily = {{QStringLiteral("2024-03-01"), {{QStringLiteral("A"), 3}}},
                        {QStringLiteral("2024-03-02"), {{QStringLiteral("A"), 1}, {QStringLiteral("__other__"), 4}, {QStringLiteral("B"), 50}}}};
        const AnalyticsTrendBarsData data = AnalyticsTrendBarsData::fromPropTrend(report);
        // 10 + 15 = 25, whereas the listed values add up to only 3 + 5 = 8 over the two days.
        QCOMPARE(data.total, 25.0);  // the values' events, not the days' sum
        // Segments follow the order of the legend, and a value without events that day keeps its
        // place as 0. Dropping it would shift the later segments to the wrong shade.
        QCOMPARE(data.days[0].segments, (QList<double>{3, 0}));
        QCOMPARE(data.days[1].total, 5.0);  // the unlisted value B counts nowhere
        // The scale comes from the tallest day: the days total 3 and 5. Counting B would have made
        // it 55 and flattened the bars.
        QCOMPARE(data.max, 5.0);
        QCOMPARE(data.legend.size(), 2);
        QCOMPARE(data.legend[1].label, QStringLiteral("Other"));
        QCOMPARE(data.legend[0].share, std::optional<double>(0.4));

        // All days are zero while the report's total is 7, which shows that the total is taken
        // from the report and that a maximum of 0 is a valid result.
        EventTrend trend{7, {{QStringLiteral("2024-03-01"), 0}, {QStringLiteral("2024-03-02"), 0}}};
        const AnalyticsTrendBarsData flat = AnalyticsTrendBarsData::fromTrend(trend);
        QCOMPARE(flat.max, 0.0);
        QCOMPARE(flat.total, 7.0);
        QVERIFY(flat.legend.isEmpty());
        // Without a split a day still has one segment, its own total, so the bars need no separate
        // case for it.
        QCOMPARE(flat.days[1].segments, (QList<double>{0}));
    }

    // One split, two periods that rank its values differently (a card pinned over 14 days, the
    // event's sheet over 30): each value keeps its place, so its shade and its legend swatch.
    void splitValueKeepsItsShade_data()
    {
        QTest::addColumn<QStringList>("shorter");  // values by count in one period
        QTest::addColumn<QStringList>("longer");   // the same values by count in another
        QTest::newRow("two swapped") << QStringList{"messages", "mail"} << QStringList{"mail", "messages"};
        // "__other__" is third in one period and first in the other, yet it must close the legend
        // in both.
        QTest::newRow("three rotated, other last") << QStringList{"link", "Mail", "__other__", "copy"}
                                                    << QStringList{"__other__", "copy", "link", "Mail"};
        // Names that differ only in case are separate values, so their order must be settled
        // without falling back on their rank.
        QTest::newRow("case apart") << QStringList{"mail", "Mail"} << QStringList{"Mail", "mail"};
    }
    void splitValueKeepsItsShade()
    {
        QFETCH(QStringList, shorter);
        QFETCH(QStringList, longer);
        // Builds a report ranked as given and returns the shade of each label plus the last label.
        // The shade depends on the legend position alone, so two equal hashes mean that the values
        // kept their places even though their counts differ.
        const auto shadesOf = [](const QStringList &ranked) {
            PropTrend report;
            double events = double(ranked.size());
            // Counts fall by one along the ranking: four values get 4, 3, 2 and 1. That makes the
            // rank differ between the two periods without any ties.
            for (const QString &v : ranked)
                report.values.append({v, events--, std::nullopt});
            QHash<QString, double> day;
            for (const QString &v : ranked)
                day.insert(v, 1);
            report.daily = {{QStringLiteral("2024-03-01"), day}};
            const AnalyticsTrendBarsData data = AnalyticsTrendBarsData::fromPropTrend(report);
            QHash<QString, double> out;
            for (qsizetype k = 0; k < data.legend.size(); ++k)
                out.insert(data.legend[k].label, AnalyticsTrendBars::shade(int(k), true));
            return std::make_pair(out, data.legend.last().label);
        };
        const auto [a, lastA] = shadesOf(shorter);
        const auto [b, lastB] = shadesOf(longer);
        // The hashes are compared by label, so the order in which the entries were inserted plays
        // no part.
        QCOMPARE(a, b);
        if (shorter.contains(QStringLiteral("__other__"))) {
            QCOMPARE(lastA, QStringLiteral("Other"));
            QCOMPARE(lastB, QStringLiteral("Other"));
        }
    }

    void trendShadesAndSlots()
    {
        QCOMPARE(AnalyticsTrendBars::shade(0, true), 0.8);
        // Index 6 gets the same shade as index 5: later values share the faintest tone instead of
        // fading out completely.
        QCOMPARE(AnalyticsTrendBars::shade(5, true), 0.07);
        QCOMPARE(AnalyticsTrendBars::shade(6, true), 0.07);
        QCOMPARE(AnalyticsTrendBars::shade(0, false), 0.6);
        const auto forty = AnalyticsTrendBarsGeometry::forWidth(100, 40);
        // 100 / 40 leaves 2.5 per day, too narrow for a gap, so the bars touch. With 30 days the
        // slot is about 3.33 and a gap of 1 leaves a bar of about 2.33.
        QCOMPARE(forty.slot, 2.5);
        QCOMPARE(forty.gap, 0.0);
        const auto thirty = AnalyticsTrendBarsGeometry::forWidth(100, 30);
        QCOMPARE(thirty.gap, 1.0);
        QVERIFY(std::abs(thirty.barWidth - (100.0 / 30 - 1)) < 1e-9);
        // Before layout a width can be 0, and the geometry must cope with it.
        QCOMPARE(AnalyticsTrendBarsGeometry::forWidth(0, 5).slot, 0.0);
    }

    void trendSegmentCorners()
    {
        AnalyticsTrendBarsData data;
        // The day's 7 events equal the maximum and fill the height of 70, so one event is 10 high.
        // The first listed value lies lowest: 5 events cover y 20 to 70, and 2 events cover y 0 to
        // 20 on top of them.
        data.days = {{QStringLiteral("2024-03-01"), 7, {0, 5, 0, 2}}};
        data.max = 7;
        data.legend = {{QStringLiteral("a"), {}}, {QStringLiteral("b"), {}}, {QStringLiteral("c"), {}}, {QStringLiteral("d"), {}}};
        AnalyticsTrendBars bars(data, 70);
        const QList<AnalyticsTrendBars::Segment> segs = bars.segmentsOf(0, 100);
        // The two zero segments are left out, but the drawn ones keep their legend positions 1 and
        // 3, from which their shades follow.
        QCOMPARE(segs.size(), 2);
        QCOMPARE(segs[0].position, 1);
        // Rounding goes by what is drawn: the lowest visible segment gets the bottom corners
        // although position 0 exists, and the highest gets the top ones.
        QVERIFY(segs[0].roundBottom && !segs[0].roundTop);
        // The width is the slot of 100 less the gap of 1.
        QCOMPARE(segs[0].rect, QRectF(0, 20, 99, 50));
        QCOMPARE(segs[1].position, 3);
        QVERIFY(segs[1].roundTop && !segs[1].roundBottom);
        QCOMPARE(segs[1].rect, QRectF(0, 0, 99, 20));
    }

    void classification_data()
    {
        QTest::addColumn<QString>("name");  // "<none>" for an event without a name
        QTest::addColumn<QString>("propKey");
        QTest::addColumn<AnalyticsJSON>("propValue");
        QTest::addColumn<QString>("text");
        // The tone travels as an int, so the enum needs no metatype declaration; classification()
        // casts it back.
        QTest::addColumn<int>("tone");
        const AnalyticsJSON noProp;
        QTest::newRow("no name") << "<none>" << "" << noProp << "?" << int(Tone::other);
        QTest::newRow("open") << "app_open" << "" << noProp << "open" << int(Tone::open);
        QTest::newRow("capitals are another event") << "App_Open" << "" << noProp << "App_Open" << int(Tone::other);
        QTest::newRow("screen name") << "screen_view" << "screen" << geometryStr("Paywall") << "Paywall" << int(Tone::screen);
        // A prop that is not text is not used as the label, so the generic word stands in while
        // the tone stays the same.
        QTest::newRow("numeric screen") << "screen_view" << "screen" << AnalyticsJSON::number(3) << "screen" << int(Tone::screen);
        QTest::newRow("step name") << "onboarding_step" << "step" << geometryStr("plan") << "plan" << int(Tone::step);
        QTest::newRow("denied by bool") << "permission_result" << "granted" << AnalyticsJSON::boolean(false) << "denied" << int(Tone::lost);
        QTest::newRow("denied by text") << "permission_result" << "granted" << geometryStr("false") << "denied" << int(Tone::lost);
        // Only the boolean false and the exact text "false" mean denied. Any other answer, or none
        // at all as in the next row, reads as allowed.
        QTest::newRow("False is not false") << "permission_result" << "granted" << geometryStr("False") << "allowed" << int(Tone::step);
        QTest::newRow("no answer") << "permission_result" << "" << noProp << "allowed" << int(Tone::step);
        QTest::newRow("paywall") << "paywall_view" << "" << noProp << "paywall" << int(Tone::money);
        QTest::newRow("trial") << "trial_start" << "" << noProp << "trial" << int(Tone::paid);
        QTest::newRow("skip") << "onboarding_skip" << "" << noProp << "skip" << int(Tone::lost);
    }
    void classification()
    {
        QFETCH(QString, name);
        QFETCH(QString, propKey);
        QFETCH(AnalyticsJSON, propValue);
        QFETCH(QString, text);
        QFETCH(int, tone);
        LiveEventStub live;
        TimelineEventStub timeline;
        if (!propKey.isEmpty()) {
            // The live list holds the key twice, and the first entry must win: "Paywall" is
            // expected, not "second". In the numeric row the first entry is 3, and the lookup must
            // not move on to the text behind it.
            live.props = {{propKey, propValue}, {propKey, geometryStr("second")}};
            // Set only when the row has a key, so rows without one also run with the props missing
            // altogether.
            timeline.props = QHash<QString, AnalyticsJSON>{{propKey, propValue}};
        }
        const std::optional<QString> n = name == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(name);
        const AnalyticsEventChips::Classified expected{text, Tone(tone)};
        QCOMPARE(AnalyticsEventChips::classifyLiveEvent(n, live), expected);
        // Both sources must give the same text and tone for an event, whichever form its props
        // arrive in.
        QCOMPARE(AnalyticsEventChips::classifyTimelineEvent(n, timeline), expected);
    }

    void collapsing()
    {
        using E = AnalyticsEventChips::Entry;
        const QList<E> entries{{1, QStringLiteral("open"), Tone::open},   {2, QStringLiteral("open"), Tone::open},
                               {3, QStringLiteral("open"), Tone::open},   {4, QStringLiteral("open"), Tone::screen},
                               {5, QStringLiteral("open"), Tone::open}};
        const QList<AnalyticsEventChips::Chip> chips = AnalyticsEventChips::collapseRepeats(entries);
        // Entries 1 to 3 merge into one chip that keeps the first id and counts 3. Entry 5 matches
        // them in text and tone but comes after entry 4, so it starts a new chip: only neighbours
        // are merged.
        QCOMPARE(chips.size(), 3);
        QCOMPARE(chips[0], (AnalyticsEventChips::Chip{1, QStringLiteral("open"), Tone::open, 3}));
        QCOMPARE(chips[1].tone, Tone::screen);  // same text, other tone: its own chip
        QCOMPARE(chips[2].id, 5);
    }

    void propsTexts()
    {
        const QString forty = QString(40, QLatin1Char('x'));
        const QString fortyOne = QString(41, QLatin1Char('y'));
        // The limit applies to the value and not to the "k=" before it. Exactly 40 characters pass
        // uncut; 41 become 39 and the ellipsis, so the mark itself counts towards the 40.
        QCOMPARE(AnalyticsEventChips::propsText({{QStringLiteral("k"), AnalyticsJSON::string(forty)}}, 40), QStringLiteral("k=") + forty);
        QCOMPARE(AnalyticsEventChips::propsText({{QStringLiteral("k"), AnalyticsJSON::string(fortyOne)}}, 40),
                 QStringLiteral("k=") + QString(39, QLatin1Char('y')) + QStringLiteral("…"));
        // Cut by user-perceived characters: a flag (two code points) and an accented letter stay whole.
        const QString flags = QString::fromUtf8("🇩🇪🇫🇷e\u0301tude");
        // The text has seven graphemes: two flags, the accented letter and "tude". A limit of 3
        // leaves two plus the ellipsis, and a limit of 7 changes nothing.
        QCOMPARE(AnalyticsEventChips::cutGraphemes(flags, 3), QString::fromUtf8("🇩🇪🇫🇷…"));
        QCOMPARE(AnalyticsEventChips::cutGraphemes(flags, 4), QString::fromUtf8("🇩🇪🇫🇷e\u0301…"));
        QCOMPARE(AnalyticsEventChips::cutGraphemes(flags, 7), flags);
        QCOMPARE(AnalyticsEventChips::valueText(AnalyticsJSON::number(3.0)), QStringLiteral("3"));
        QCOMPARE(AnalyticsEventChips::valueText(AnalyticsJSON::number(-2)), QStringLiteral("-2"));
        QCOMPARE(AnalyticsEventChips::valueText(AnalyticsJSON::number(2.5)), QStringLiteral("2.5"));
        // Whole numbers are written without a decimal point, but one this large takes the exponent
        // form.
        QCOMPARE(AnalyticsEventChips::valueText(AnalyticsJSON::number(1e15)), QStringLiteral("1e+15"));
        QCOMPARE(AnalyticsEventChips::valueText(AnalyticsJSON::null()), QStringLiteral("null"));
        // An object has no short text and yields an empty string, unlike null, which is spelled
        // out.
        QCOMPARE(AnalyticsEventChips::valueText(AnalyticsJSON::object()), QString());

        LiveEventStub live{{{QStringLiteral("b"), AnalyticsJSON::number(1)}, {QStringLiteral("a"), AnalyticsJSON::boolean(true)}}};
        // Live props keep the order of their list.
        QCOMPARE(AnalyticsEventChips::livePropsText(live.props, 40), QStringLiteral("b=1 · a=true"));
        const std::optional<QHash<QString, AnalyticsJSON>> map =
            QHash<QString, AnalyticsJSON>{{QStringLiteral("b"), AnalyticsJSON::number(1)}, {QStringLiteral("a"), AnalyticsJSON::boolean(true)}};
        // The order of a QHash is not defined, so the keys are sorted; without that the text could
        // differ from run to run.
        QCOMPARE(AnalyticsEventChips::timelinePropsText(map, 40), QStringLiteral("a=true · b=1"));
        QCOMPARE(AnalyticsEventChips::timelinePropsText(std::optional<QHash<QString, AnalyticsJSON>>(), 40), QString());
    }
};

QTEST_MAIN(TestAnalyticsGeometry)
#include "tst_analytics_geometry.moc"
