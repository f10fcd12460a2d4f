/*
 * Draws daily totals as bars, stacked when a day holds several segments, under a headline total
 * and above a legend. New data enters through the constructor or setData, and rebuild then
 * refreshes the headline, the empty text, the legend and the hover card. The hovered day is kept
 * in the chart widget; the inner area reports pointer moves to it and reads the day back for
 * dimming and for the card. Painting, hit testing and card placement all take their slots from
 * forWidth, so they must be given the same width and day count to agree.
 */
#include "analytics/frame/AnalyticsTrendBars.h"

#include "analytics/data/AnalyticsFormat.h"
#include "analytics/frame/AnalyticsChartWidgets.h"
#include "ui/FlowLayout.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

// Starts from 0, so an empty list gives 0, which the chart takes as having no bars to draw.
double AnalyticsTrendBarsData::maxOfDays(const QList<Day> &days)
{
    double max = 0;
    for (const Day &d : days)
        max = std::max(max, d.total);
    return max;
}

// No days or no width gives an all-zero geometry, which avoids a division by zero and lets callers
// test slot > 0. For example, 300 wide with 30 days gives slot 10, gap 1, bar 9 and radius 1; 60
// wide gives slot 2, no gap, bar 2 and radius 1.
AnalyticsTrendBarsGeometry AnalyticsTrendBarsGeometry::forWidth(double width, int days)
{
    AnalyticsTrendBarsGeometry g;
    if (days <= 0 || width <= 0)
        return g;
    g.slot = width / days;
    g.gap = g.slot - 1 >= 2 ? 1 : 0;
    g.barWidth = g.slot - g.gap;
    g.radius = std::min(g.barWidth / 2, 1.0);
    return g;
}

namespace {
// A rectangle whose top and/or bottom corners are rounded.
QPainterPath trendSegmentPath(const QRectF &r, double radius, bool top, bool bottom)
{
    // Half the height is the limit, so the top and bottom curves of a low segment cannot overlap:
    // height 1 with radius 1 rounds by 0.5. The width needs no such limit here because forWidth
    // already keeps the radius within half a bar.
    const double rt = top ? std::min(radius, r.height() / 2) : 0;
    const double rb = bottom ? std::min(radius, r.height() / 2) : 0;
    QPainterPath path;
    path.moveTo(r.left(), r.top() + rt);
    if (rt > 0)
        path.quadTo(r.left(), r.top(), r.left() + rt, r.top());
    path.lineTo(r.right() - rt, r.top());
    if (rt > 0)
        path.quadTo(r.right(), r.top(), r.right(), r.top() + rt);
    path.lineTo(r.right(), r.bottom() - rb);
    if (rb > 0)
        path.quadTo(r.right(), r.bottom(), r.right() - rb, r.bottom());
    path.lineTo(r.left() + rb, r.bottom());
    if (rb > 0)
        path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - rb);
    path.closeSubpath();
    return path;
}
} // namespace

// The bar area: every bar of every day in one paint pass, hover by pointer position.
class AnalyticsTrendBarsArea final : public QWidget {
public:
    AnalyticsTrendBarsArea(AnalyticsTrendBars *owner, int height) : QWidget(owner), m_owner(owner)
    {
        setFixedHeight(height);
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Without tracking, Qt sends move events only while a button is held, and hovering would
        // do nothing.
        setMouseTracking(true);
        kit::setAccessibleRole(this, QAccessible::Graphic);
        kit::followTheme(this);
        // The card is a child of the chart and not of this area, because Qt clips a child to its
        // parent and the card reaches above the area's top edge.
        m_tooltip = new AnalyticsChartTooltip(QString(), {}, std::nullopt, owner);
        m_tooltip->hide();
        m_tooltip->setProperty("qmLayoutCheckSkip", true);  // a hover card laid over the bars
    }
    AnalyticsChartTooltip *tooltip() const { return m_tooltip; }

    // Fills, places and shows the card for the hovered day, or hides it. It runs again after a
    // change of hover, data, size or position, since each of these can move the card or make it
    // wrong.
    void placeTooltip()
    {
        const std::optional<int> h = m_owner->hovered();
        const auto &days = m_owner->data().days;
        // The range check matters after setData: the hovered index is kept there, and the new data
        // may have fewer days.
        if (!h || *h < 0 || *h >= days.size()) {
            m_tooltip->hide();
            return;
        }
        const AnalyticsTrendBarsData::Day &day = days[*h];
        // The content must be set before tooltipLeft is called, because that method centres the
        // card by its size hint, which depends on this text.
        m_tooltip->setContent(analyticsDayLabel(day.date),
                              {{QStringLiteral("Events"), wholeNumber(double(analyticsRoundedCount(day.total)))}});
        const double left = m_owner->tooltipLeft().value_or(0);
        // tooltipLeft measures the card without its shadow, so the margin is taken off again to
        // place the whole widget. Adding pos() turns area coordinates into those of the chart, the
        // card's parent.
        const int m = AnalyticsChartTooltip::shadowMargin;
        // The card's top edge sits 8 points above the area.
        m_tooltip->move(pos() + QPoint(int(std::round(left)) - m, -8 - m));
        m_tooltip->show();
        m_tooltip->raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const auto &data = m_owner->data();
        // Written as a negation so that a NaN maximum is refused along with 0.
        if (!(data.max > 0))
            return;
        const bool legend = !data.legend.isEmpty();
        const AnalyticsTrendBarsGeometry g = AnalyticsTrendBarsGeometry::forWidth(width(), int(data.days.size()));
        const QColor ink = Theme::textPrimary();
        const std::optional<int> hovered = m_owner->hovered();
        for (int i = 0; i < data.days.size(); ++i) {
            // While a day is hovered the others fade: a segment of shade 0.8 is painted at 0.48.
            const double dim = hovered && *hovered != i ? 0.6 : 1.0;
            for (const AnalyticsTrendBars::Segment &s : m_owner->segmentsOf(i, width())) {
                p.setBrush(Theme::opacity(ink, AnalyticsTrendBars::shade(s.position, legend) * dim));
                p.drawPath(trendSegmentPath(s.rect, g.radius, s.roundTop, s.roundBottom));
            }
        }
    }
    // Divides the pointer's x by the slot, so the gap beside a bar counts as part of its day and
    // hovering does not flicker between bars. With slot 10, x = 47 gives day 4. A position outside
    // the days clears the hover.
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const AnalyticsTrendBarsGeometry g = AnalyticsTrendBarsGeometry::forWidth(width(), int(m_owner->data().days.size()));
        std::optional<int> index;
        if (g.slot > 0) {
            const int i = int(std::floor(event->position().x() / g.slot));
            if (i >= 0 && i < m_owner->data().days.size())
                index = i;
        }
        m_owner->setHovered(index);
    }
    void leaveEvent(QEvent *) override { m_owner->setHovered(std::nullopt); }
    void resizeEvent(QResizeEvent *) override { placeTooltip(); }
    void moveEvent(QMoveEvent *) override { placeTooltip(); }

private:
    AnalyticsTrendBars *m_owner;
    AnalyticsChartTooltip *m_tooltip;
};

// Builds the fixed widgets once; whatever depends on the data is filled in by rebuild, which must
// come last because it uses all of them. Widgets made without a parent get one when their layout
// is joined to the chart's.
AnalyticsTrendBars::AnalyticsTrendBars(AnalyticsTrendBarsData data, int height, QWidget *parent)
    : QWidget(parent), m_data(std::move(data)), m_height(height)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *headline = new QHBoxLayout;
    headline->setSpacing(6);
    m_total = new ThemedLabel(QString(), kit::trackedFont(24, 600, -0.5), Theme::Role::textPrimary);
    m_total->setFont(tabularDigits(m_total->font()));
    headline->addWidget(m_total, 0, Qt::AlignBaseline);
    headline->addWidget(new ThemedLabel(QStringLiteral("events"), appFont(12), Theme::Role::textSecondary), 0, Qt::AlignBaseline);
    headline->addStretch(1);
    column->addLayout(headline);
    auto *empty = new ThemedLabel(QStringLiteral("No events in this period"), appFont(13), Theme::Role::textSecondary);
    empty->setAlignment(Qt::AlignCenter);
    // The empty text is as tall as the bar area, so swapping one for the other keeps the chart's
    // height.
    empty->setFixedHeight(height);
    m_empty = empty;
    column->addWidget(m_empty);
    m_area = new AnalyticsTrendBarsArea(this, height);
    column->addWidget(m_area);
    m_legend = new QWidget(this);
    new FlowLayout(12, 4, m_legend);
    column->addWidget(m_legend);
    rebuild();
}

// Equal data returns early, which spares rebuilding the legend widgets on a refresh that changed
// nothing.
void AnalyticsTrendBars::setData(AnalyticsTrendBarsData data)
{
    if (data == m_data)
        return;
    m_data = std::move(data);
    rebuild();
}

// Brings every data-dependent widget in line with m_data. The legend entries are made anew, while
// the headline, empty text and bar area are reused.
void AnalyticsTrendBars::rebuild()
{
    const QString total = wholeNumber(double(analyticsRoundedCount(m_data.total)));
    m_total->setText(total);
    const bool bars = m_data.max > 0;
    m_empty->setVisible(!bars);
    m_area->setVisible(bars);
    m_area->setAccessibleName(total + QStringLiteral(" events by day"));
    QLayout *flow = m_legend->layout();
    kit::retireAll(flow);
    const bool hasLegend = !m_data.legend.isEmpty();
    for (int k = 0; k < m_data.legend.size(); ++k) {
        const AnalyticsTrendBarsData::LegendEntry &entry = m_data.legend[k];
        auto *label = new QWidget;
        auto *row = new QHBoxLayout(label);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto *name = new ThemedLabel(entry.label, appFont(12), Theme::Role::textSecondary);
        name->setElided(Qt::ElideRight);
        name->setMaximumWidth(128);
        row->addWidget(name);
        auto *share = new ThemedLabel(analyticsPercentText(entry.share), tabularDigits(appFont(12)), Theme::Role::textSecondary);
        row->addWidget(share);
        // The legend index serves as the segment position, so legend and bars match only while
        // both lists are in the same order, as fromPropTrend builds them.
        const double opacity = shade(k, true);
        // The colour is worked out when the swatch asks for it, so it uses the theme of that
        // moment. The opacity is captured by value because the local variable is gone by then.
        auto *item = new AnalyticsLegendItem(AnalyticsLegendItem::Swatch::square([opacity] { return Theme::opacity(Theme::textPrimary(), opacity); }),
                                             label);
        item->setAccessibleName(entry.label + QStringLiteral(", ") + share->text());
        flow->addWidget(item);
    }
    m_legend->setVisible(hasLegend);
    // The hovered day may now have another count or no longer exist, so the card is refreshed too.
    static_cast<AnalyticsTrendBarsArea *>(m_area)->placeTooltip();
    m_area->update();
}

QStringList AnalyticsTrendBarsData::splitValueOrder(QStringList values)
{
    values.removeDuplicates();
    std::sort(values.begin(), values.end(), [](const QString &a, const QString &b) {
        const bool otherA = a == QLatin1String("__other__");
        const bool otherB = b == QLatin1String("__other__");
        // When just one of the two is "__other__", a comes first exactly if b is that one.
        if (otherA != otherB)
            return otherB;
        // The exact comparison settles texts that differ only in case, so the result does not
        // depend on the input order: b, __other__, B, a becomes a, B, b, __other__.
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return values;
}

// Positions from 5 on, and negative ones, share the faintest shade.
double AnalyticsTrendBars::shade(int k, bool hasLegend)
{
    if (!hasLegend)
        return 0.6;
    static const double shades[] = {0.8, 0.55, 0.35, 0.2, 0.12};
    return k >= 0 && k < 5 ? shades[k] : 0.07;
}

// Stacks upwards from the area's bottom edge, as y grows downwards. With height 96, max 8 and
// segments 2, 0, 6, the first covers y 72 to 96 and the third 0 to 72.
QList<AnalyticsTrendBars::Segment> AnalyticsTrendBars::segmentsOf(int index, double width) const
{
    QList<Segment> out;
    if (index < 0 || index >= m_data.days.size() || !(m_data.max > 0))
        return out;
    const AnalyticsTrendBarsGeometry g = AnalyticsTrendBarsGeometry::forWidth(width, int(m_data.days.size()));
    const AnalyticsTrendBarsData::Day &day = m_data.days[index];
    const double x = index * g.slot;
    double bottom = m_height;
    for (int k = 0; k < day.segments.size(); ++k) {
        const double v = day.segments[k];
        // An empty value adds no rectangle, but later ones keep their own k as position, so their
        // shades still match the legend.
        if (!(v > 0))
            continue;
        const double h = v / m_data.max * m_height;
        Segment s;
        s.position = k;
        s.rect = QRectF(x, bottom - h, g.barWidth, h);
        bottom -= h;
        out.append(s);
    }
    // Only the outer ends of the stack are rounded; a lone segment is both first and last and gets
    // both.
    if (!out.isEmpty()) {
        out.first().roundBottom = true;
        out.last().roundTop = true;
    }
    return out;
}

void AnalyticsTrendBars::setHovered(std::optional<int> index)
{
    // Pointer moves within one slot stop here, without a repaint.
    if (index == m_hovered)
        return;
    m_hovered = index;
    static_cast<AnalyticsTrendBarsArea *>(m_area)->placeTooltip();
    m_area->update();
}

std::optional<double> AnalyticsTrendBars::tooltipLeft() const
{
    if (!m_hovered || *m_hovered < 0 || *m_hovered >= m_data.days.size())
        return std::nullopt;
    const double w = m_area->width();
    const AnalyticsTrendBarsGeometry g = AnalyticsTrendBarsGeometry::forWidth(w, int(m_data.days.size()));
    auto *tip = static_cast<AnalyticsTrendBarsArea *>(m_area)->tooltip();
    const double tipW = tip->sizeHint().width() - 2 * AnalyticsChartTooltip::shadowMargin;
    const double centre = *m_hovered * g.slot + g.barWidth / 2;
    // Keeps the centred card inside the area: with width 300, 30 days and a card of 100, day 0
    // gives -45.5 and becomes 0, day 29 gives 244.5 and becomes 200. The inner max covers a card
    // wider than the area, where the upper bound would fall below the lower one and std::clamp
    // would be undefined.
    return std::clamp(centre - tipW / 2, 0.0, std::max(0.0, w - tipW));
}

QWidget *AnalyticsTrendBars::tooltip() const
{
    return static_cast<AnalyticsTrendBarsArea *>(m_area)->tooltip();
}

#include "moc_AnalyticsTrendBars.cpp"
