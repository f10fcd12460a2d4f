/*
 * Turns a cell rectangle and a row's values into paint calls, and answers the hover and
 * screen-reader texts that go with them. Badges, meters, checkboxes and skeleton bars go to the
 * kit painters after a change of types and, for the badge and meter, a cut to the cell's right
 * edge; the source tag, icon stack and fixed-scale sparkline are drawn here. paintPopularity and
 * popularityHelp share one layout through metricBadgeWidth(), so a change to one needs the other.
 * No state is kept between calls, and code that sets pens, fonts or clips here restores the
 * painter afterwards.
 */
#include "ui/table/TablePainters.h"

#include "ui/StorePlatform.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/charts/WebSparkline.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/KitPainters.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace tablepaint {

namespace {
// Multiplies the colour's own alpha instead of replacing it: an opaque colour at 0.15 ends at
// 0.15, one already at 0.5 ends at 0.075.
QColor withAlpha(QColor c, qreal a)
{
    c.setAlphaF(c.alphaF() * a);
    return c;
}
} // namespace

QSize capsuleSize(const CapsuleBadge &badge)
{
    return kit::capsuleBadgeSize(badge).toSize();
}

QRect paintCapsule(QPainter &p, const QRect &cell, int x, const CapsuleBadge &badge)
{
    // Rounds outwards, so the returned rectangle covers every pixel the fractional one touches.
    // capsuleSize rounds to the nearest whole size instead, so the two can differ by a pixel.
    return kit::paintCapsuleBadge(p, QRectF(cell), x, badge).toAlignedRect();
}

QColor scoreBandColor(int value, MetricKind kind)
{
    return Theme::color(kit::scoreBandRole(value, kind == MetricKind::popularity ? ScoreKind::popularity : ScoreKind::difficulty));
}

void paintMetricBadge(QPainter &p, const QRect &cell, int x, std::optional<int> value, MetricKind kind,
                      const std::optional<QString> &source, int numberWidth, int barWidth)
{
    // QRect::right() is the last column inside the cell, hence the + 1: a cell at 100, 120 wide,
    // has right() 219, so x = 110 leaves 110. An x beyond the edge gives width 0, not a negative
    // one.
    const QRectF box(x, cell.top(), std::max(cell.right() + 1 - x, 0), cell.height());
    kit::paintMetricBadge(p, box, value ? std::optional<qint64>(*value) : std::nullopt,
                          kind == MetricKind::popularity ? ScoreKind::popularity : ScoreKind::difficulty, source, numberWidth, barWidth);
}

void paintSourceTag(QPainter &p, const QRect &cell, int x, const std::optional<QString> &source)
{
    if (!source)
        return;
    QString text;
    QColor fg;
    QColor bg;
    // Both of these sources share one tag. sourceTagHelp tests the same strings, so a new source
    // has to be added in both places.
    if (*source == QLatin1String("asa") || *source == QLatin1String("dictionary")) {
        text = QStringLiteral("APPLE");
        fg = Theme::positiveGreen();
        bg = withAlpha(fg, 0.15);
    } else if (*source == QLatin1String("estimate")) {
        text = QStringLiteral("EST.");
        fg = Theme::textSecondary();
        bg = Theme::subtleFill();
    } else {
        return;
    }
    QFont f = appFont(8, 700);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    const int h = QFontMetrics(f).height() + 2;
    // QRect::center() works in whole pixels and h / 2.0 must not truncate. In a cell 41 high from
    // 0, with h = 13, the top is 20 - 6.5 + 0.5 = 14, which leaves 14 above and 14 below.
    const QRectF r(x, cell.center().y() - h / 2.0 + 0.5, 38, h);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(r, 4, 4);
    p.setFont(f);
    p.setPen(Theme::textFor(fg));
    p.drawText(r, Qt::AlignCenter, text);
    p.restore();
}

QString sourceTagHelp(const std::optional<QString> &source)
{
    if (source && (*source == QLatin1String("asa") || *source == QLatin1String("dictionary")))
        return QStringLiteral("Verified Apple search data");
    if (source && *source == QLatin1String("estimate"))
        return QStringLiteral("Our calibrated estimate - upgrades automatically when verified data lands");
    return {};
}

void paintDemandMeter(QPainter &p, const QRect &cell, int x, std::optional<int> band, const QString &label, bool compact)
{
    const QRectF box(x, cell.top(), std::max(cell.right() + 1 - x, 0), cell.height());
    kit::paintDemandMeter(p, box, band ? std::optional<qint64>(*band) : std::nullopt, label, compact);
}

void paintPopularity(QPainter &p, const QRect &cell, StorePlatform platform, std::optional<int> popularity,
                     const std::optional<QString> &source, const std::optional<DemandBand> &demand)
{
    // On these stores popularity and source are ignored. A missing demand still paints the meter,
    // with no band and an empty label.
    if (usesDemandBands(platform)) {
        paintDemandMeter(p, cell, cell.left(), demand ? std::optional<int>(int(demand->band)) : std::nullopt, demand ? demand->label : QString(), false);
        return;
    }
    paintMetricBadge(p, cell, cell.left(), popularity, MetricKind::popularity, source);
    paintSourceTag(p, cell, cell.left() + metricBadgeWidth() + 6, source);
}

QString popularityHelp(int x, StorePlatform platform, std::optional<int> popularity, const std::optional<QString> &source,
                       const std::optional<DemandBand> &demand)
{
    if (usesDemandBands(platform))
        return demand ? demand->label : QString();
    // Here x counts from the cell's left edge, while the painters take x in the painter's
    // coordinates. With the default widths the badge ends at 26 + 8 + 68 = 102, so the tag covers
    // 108 to 145.
    const int tagX = metricBadgeWidth() + 6;
    if (x >= tagX && x < tagX + 38)
        return sourceTagHelp(source);
    // An empty `source` compares unequal to the text, so it needs no separate test. The 6-point
    // gap before the tag counts as part of the badge.
    if (!popularity && source == QStringLiteral("below_floor") && x < tagX)
        return QStringLiteral("Below measurable demand");
    return {};
}

bool hasTrend(const QList<std::optional<int>> &values)
{
    int n = 0;
    for (const auto &v : values)
        if (v && ++n >= 2)
            return true;
    return false;
}

QString popularityTrendWindow(const QList<std::optional<int>> &values)
{
    // Counts the weeks without a value too, because the sparkline leaves room for them: {5, none,
    // 7} reads "last 3 weeks".
    return values.size() == 1 ? QStringLiteral("last week") : QStringLiteral("last %1 weeks").arg(values.size());
}

QString popularityTrendHelp(const QList<std::optional<int>> &values)
{
    return QStringLiteral("View popularity history (") + popularityTrendWindow(values) + QLatin1Char(')');
}

QString popularityTrendSpoken(const QList<std::optional<int>> &values)
{
    // Guarantees that `first` and `last` are set when they are dereferenced below.
    if (!hasTrend(values))
        return {};
    std::optional<int> first, last;
    for (const auto &v : values)
        if (v) {
            if (!first)
                first = v;
            last = v;
        }
    const QString direction = *last < *first ? QStringLiteral("falling") : *last > *first ? QStringLiteral("rising") : QStringLiteral("level");
    return direction + QStringLiteral(" over the ") + popularityTrendWindow(values);
}

// The dash a trend cell shows when there are too few values to draw a line.
static void paintNoTrend(QPainter &p, const QRectF &rect)
{
    p.save();
    p.setFont(appFont(11, 400));
    p.setPen(Theme::textTertiary());
    p.drawText(rect, Qt::AlignCenter, QStringLiteral("-"));
    p.restore();
}
bool paintSparkline(QPainter &p, const QRectF &rect, const QList<std::optional<int>> &values, qreal opacity)
{
    std::optional<int> first;
    std::optional<int> last;
    for (const auto &v : values) {
        if (!v)
            continue;
        if (!first)
            first = v;
        last = v;
    }
    if (!hasTrend(values)) {
        paintNoTrend(p, rect);
        return false;
    }
    // Only the two end values decide, whatever lies between: 40, 70, 38 is red.
    // popularityTrendSpoken follows the same comparison, so change both together.
    QColor color = *last < *first ? Theme::negativeRed() : Theme::positiveGreen();
    color.setAlphaF(opacity);
    const qreal w = rect.width();
    const qreal h = rect.height();
    // The 3 taken off leaves 1.5 at both ends, room for the radius of a dot. Eleven values in a
    // width of 103 stand 10 apart, from 1.5 to 101.5.
    const qreal step = (w - 3) / std::max<qsizetype>(values.size() - 1, 1);
    auto px = [&](qsizetype i) { return rect.left() + i * step + 1.5; };
    // Turns the scale over, since y grows downwards: at height 23, 100 lies at 1.5, 50 at 11.5 and
    // 0 at 21.5. Values outside 0 to 100 are held at the edge.
    auto py = [&](int v) { return rect.top() + (1 - std::clamp(v / 100.0, 0.0, 1.0)) * (h - 3) + 1.5; };

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    QList<QPointF> run;
    // Draws the points gathered so far and empties the list. An empty run draws nothing, so
    // several missing weeks in a row or a leading gap do no harm.
    auto closeRun = [&] {
        if (run.size() == 1) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QRectF(run.first().x() - 1.5, run.first().y() - 1.5, 3, 3));
        } else if (run.size() > 1) {
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(run.constData(), int(run.size()));
        }
        run.clear();
    };
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values.at(i))
            run.append(QPointF(px(i), py(*values.at(i))));
        else
            closeRun();
    }
    // A run that reaches the last week has no gap after it to close it, so without this call it
    // would not be drawn.
    closeRun();
    p.restore();
    return true;
}

bool paintFittedSparkline(QPainter &p, const QRectF &rect, const QList<std::optional<int>> &values, qreal opacity, double minimumSpan)
{
    // Gaps close up here instead of splitting the line: {40, none, 55} goes on as 40, 55.
    QList<double> numbers;
    for (const auto &v : values)
        if (v)
            numbers.append(*v);
    if (numbers.size() < 2) {
        paintNoTrend(p, rect);
        return false;
    }
    QColor color = Theme::color(WebSparkline::trendRole(numbers, true));
    color.setAlphaF(opacity);
    // Inset by half the pen so the extremes are not cut.
    const QRectF box = rect.adjusted(0.75, 0.75, -0.75, -0.75);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The path is built from the box's size alone, so it has to be moved to the box's corner.
    p.drawPath(WebSparkline::linePath(numbers, false, box.size(), minimumSpan).translated(box.topLeft()));
    p.restore();
    return true;
}

void paintSkeletonBar(QPainter &p, const QRectF &rect, qreal opacity)
{
    kit::paintSkeletonBar(p, rect, opacity);
}

void paintCheckbox(QPainter &p, const QRect &cell, Qt::CheckState state, bool)
{
    kit::paintSelectionCheckbox(p, QRectF(cell), state == Qt::Checked, state == Qt::PartiallyChecked);
}

void paintIconStack(QPainter &p, const QRect &cell, int x, const QList<QPixmap> &icons, int total, int iconSize)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int top = cell.top() + (cell.height() - iconSize) / 2;
    int cx = x;
    // All pixmaps passed in are drawn, so the caller limits how many fit; `total` only affects the
    // "+n" text.
    for (const QPixmap &icon : icons) {
        const QRectF r(cx, top, iconSize, iconSize);
        QPainterPath path;
        path.addRoundedRect(r, 5, 5);
        if (icon.isNull()) {
            p.fillPath(path, Theme::subtleFill().darker(110));
        } else {
            // The clip must end with this icon, or the ring and the count after it would be cut to
            // the icon's shape.
            p.save();
            p.setClipPath(path);
            p.drawPixmap(r.toRect(), icon);
            p.restore();
        }
        // The ring in the card's colour is painted after the icon, so it separates this icon from
        // the one it overlaps.
        kit::strokeInside(p, r, 5, Theme::cardBackground(), 1.5);
        cx += iconSize - 7;
    }
    const QString more = kit::competitorOverflowText(total, int(icons.size()));
    if (!more.isEmpty()) {
        p.setFont(appFont(10, 600));
        p.setPen(Theme::textSecondary());
        // After the loop `cx` is 7 short of the last icon's right edge. Three icons of 20 from 0
        // leave cx at 39 and end at 46, so the text starts at 50, a gap of 4.
        const int tx = cx + 7 + 4;
        p.drawText(QRect(tx, cell.top(), 40, cell.height()), Qt::AlignVCenter | Qt::AlignLeft, more);
    }
    p.restore();
}

} // namespace tablepaint
