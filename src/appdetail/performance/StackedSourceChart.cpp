/*
 * Turns a per-day breakdown into stacked areas with a wrapping legend and a hover read-out. The
 * overrides supply the base chart widget with its parts: buildChart makes the running totals,
 * chartBounds keeps the legend's room free, and paintEvent adds the legend after the base has
 * painted. selectAt and clearSelection hold the hovered day in m_selected, which paintHover reads.
 * Flags, read-out and summary share the day texts, worked out once on first use and addressed by
 * the day's position in the series.
 */
#include "appdetail/performance/StackedSourceChart.h"

#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/charts/AreaTrendChart.h"
#include "ui/charts/ChartValueFormat.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLegendSpacing = 8;    // between the plot and the legend
constexpr double kSwatch = 8;
constexpr double kSwatchGap = 4;
constexpr double kItemGap = 12;
constexpr double kLegendLineGap = 4;

QFont sourceLegendFont() { return appFont(11, 400); }

} // namespace

StackedSourceChart::StackedSourceChart(SourceBreakdown breakdown, qreal height, ChangeMap changes, QString valueName,
                                       QWidget *parent)
    : ChartWidget(parent), m_breakdown(std::move(breakdown)), m_changes(std::move(changes)), m_valueName(std::move(valueName))
{
    setChartHeight(height);
    contentChanged();
}

QList<StackedSourceChart::Point> StackedSourceChart::points(const SourceBreakdown &breakdown)
{
    QList<Point> out;
    if (breakdown.sources.isEmpty() || breakdown.series.isEmpty())
        return out;
    out.reserve(breakdown.series.size() * breakdown.sources.size());
    for (qsizetype d = 0; d < breakdown.series.size(); ++d) {
        const QHash<QString, JSONValue> &day = breakdown.series[d];
        // A part missing from a day still gets a point, with value 0, so 30 days of 3 parts make
        // 90 points and day d, part s sits at d * 3 + s.
        for (const QString &source : breakdown.sources)
            out.append(Point{int(d), source, day.value(source).numberOrZero()});
    }
    return out;
}

QList<QString> StackedSourceChart::dayStrings(const SourceBreakdown &breakdown)
{
    QList<QString> out;
    out.reserve(breakdown.series.size());
    for (const QHash<QString, JSONValue> &day : breakdown.series) {
        const JSONValue v = day.value(QStringLiteral("date"));
        // A day without a usable date keeps an empty entry. Dropping it would shift all later days
        // against the series positions that flags and hover use.
        out.append(v.kind() == JSONValue::Kind::string ? v.string() : QString());
    }
    return out;
}

QColor StackedSourceChart::sourceColor(qsizetype position)
{
    // The categorical palette the charts use for series without a colour of their own.
    static const QColor palette[] = {QColor(0x00, 0x7a, 0xff), QColor(0x34, 0xc7, 0x59), QColor(0xff, 0x95, 0x00),
                                     QColor(0xaf, 0x52, 0xde), QColor(0xff, 0x3b, 0x30), QColor(0x32, 0xad, 0xe6),
                                     QColor(0xff, 0xcc, 0x00), QColor(0xa2, 0x84, 0x5e), QColor(0xff, 0x2d, 0x55),
                                     QColor(0x58, 0x56, 0xd6)};
    constexpr qsizetype count = sizeof(palette) / sizeof(palette[0]);
    // Colours repeat after ten: position 12 takes colour 2. The remainder of a negative number is
    // negative in C++, so count is added before the second remainder: -1 becomes 9.
    return palette[((position % count) + count) % count];
}

const QList<QString> &StackedSourceChart::days() const
{
    // Filled from const methods, hence the mutable member. The breakdown is not changed after
    // construction, so the stored list needs no refresh.
    if (!m_days)
        m_days = dayStrings(m_breakdown);
    return *m_days;
}

// Both lists must have entries. summary() relies on this before it takes the first and last day.
bool StackedSourceChart::hasChart() const { return !m_breakdown.sources.isEmpty() && !m_breakdown.series.isEmpty(); }

QList<ChangeHit> StackedSourceChart::flaggedDays() const
{
    // A day without a date text never carries a flag, whatever the change map holds.
    QList<ChangeHit> hits = changeHits(days(), m_changes);
    hits.removeIf([this](const ChangeHit &hit) { return days().at(hit.index).isEmpty(); });
    return hits;
}

void StackedSourceChart::buildChart(chart::Chart &c) const
{
    for (const ChangeHit &hit : flaggedDays())
        c.flag(hit.index, Theme::opacity(Theme::textPrimary(), 0.35), Theme::textSecondary());

    // Standard stacking: each part's band lies on top of the parts before it. The bands are drawn as
    // the running totals from the top one down, each filled opaquely from zero, so every band shows
    // between its own total and the one below it.
    const qsizetype dayCount = m_breakdown.series.size();
    const qsizetype sourceCount = m_breakdown.sources.size();
    // totals[s][d] is the sum of parts 0 to s on day d: values 5, 3 and 2 become 5, 8 and 10.
    QList<QList<QPointF>> totals(sourceCount);
    for (auto &list : totals)
        list.reserve(dayCount);
    for (qsizetype d = 0; d < dayCount; ++d) {
        const QHash<QString, JSONValue> &day = m_breakdown.series[d];
        double running = 0;
        for (qsizetype s = 0; s < sourceCount; ++s) {
            running += day.value(m_breakdown.sources[s]).numberOrZero();
            totals[s].append(QPointF(double(d), running));
        }
    }
    // The largest total goes first and smaller ones cover it: 10, then 8, then 5 leave visible
    // bands of 2, 3 and 5. In ascending order the last area would hide the others. The colour
    // follows the stacking position, not the drawing order, and so matches the legend.
    for (qsizetype s = sourceCount - 1; s >= 0; --s) {
        const QColor color = sourceColor(s);
        c.area(std::move(totals[s]), 0, color, color);
    }

    // Days sit at 0 to dayCount - 1, so 30 days span 0 to 29. A single day would give a domain of
    // no width, so its end is held at 1.
    c.xDomain = {0, double(std::max<qsizetype>(1, dayCount - 1))};
    c.xAxis.visible = false;
    c.yAxis.desiredCount = 4;
    c.yAxis.grid = Theme::opacity(Theme::hairline(), 0.6);
    c.yAxis.font = appFont(10, 400);
    c.yAxis.labelColor = Theme::textSecondary();
    c.yAxis.label = [](double v) { return ChartValueFormat::compact().text(v); };
}

QList<StackedSourceChart::LegendItem> StackedSourceChart::legendItems() const
{
    QList<LegendItem> items;
    const QFontMetricsF fm(sourceLegendFont());
    const double lineHeight = std::max(kSwatch, fm.height());
    // The local name hides the method from here on, hence this->width().
    const double width = std::max(1, this->width());
    double x = 0, y = 0;
    for (qsizetype i = 0; i < m_breakdown.sources.size(); ++i) {
        const QString &name = m_breakdown.sources[i];
        const double itemWidth = kSwatch + kSwatchGap + fm.horizontalAdvance(name);
        // An item moves to a new line when it would pass the right edge, except at x = 0: one
        // wider than the widget stays there instead of leaving an empty line above. At width 200,
        // items 90 wide start at 0 and 102; the third would start at 204 and wraps.
        if (x > 0 && x + itemWidth > width) {
            x = 0;
            y += lineHeight + kLegendLineGap;
        }
        LegendItem item;
        item.swatch = QRectF(x, y + (lineHeight - kSwatch) / 2, kSwatch, kSwatch);
        item.text = QRectF(x + kSwatch + kSwatchGap, y, itemWidth - kSwatch - kSwatchGap, lineHeight);
        item.name = name;
        item.color = sourceColor(i);
        items.append(item);
        x += itemWidth + kItemGap;
    }
    // Lines were laid out from 0 and y is the top of the last one, so this shift puts the block's
    // end at the widget's bottom. Two lines of 14 with a gap of 4 are 32 high; in a widget of 200
    // they start at 168.
    const double top = height() - (y + lineHeight);
    for (LegendItem &item : items) {
        item.swatch.translate(0, top);
        item.text.translate(0, top);
    }
    return items;
}

double StackedSourceChart::legendHeight() const
{
    const QList<LegendItem> items = legendItems();
    if (items.isEmpty())
        return 0;
    // The first text's top is the top of the block; a swatch is centred in its line and may start
    // lower. A block starting at 168 of 200 takes 32 + 8 = 40.
    return height() - items.first().text.top() + kLegendSpacing;
}

QRectF StackedSourceChart::chartBounds() const
{
    QRectF r(rect());
    // The clamp keeps the height from going negative when the legend needs more than the widget
    // has.
    r.setBottom(std::max(r.top(), r.bottom() - legendHeight()));
    return r;
}

void StackedSourceChart::paintEvent(QPaintEvent *event)
{
    ChartWidget::paintEvent(event);
    // With parts but no days the legend would have items, yet there is no plot for them to
    // explain.
    if (!hasChart())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(sourceLegendFont());
    for (const LegendItem &item : legendItems()) {
        if (!event->rect().intersects(item.swatch.united(item.text).toAlignedRect()))
            continue;
        p.setPen(Qt::NoPen);
        p.setBrush(item.color);
        p.drawEllipse(item.swatch);
        p.setPen(Theme::textSecondary());
        p.drawText(item.text, Qt::AlignLeft | Qt::AlignVCenter, item.name);
    }
}

bool StackedSourceChart::selectAt(QPointF pos, const chart::Frame &frame)
{
    std::optional<int> next = daychart::indexAt(pos, frame);
    // An index without a day behind it counts as no selection. With a single day the domain still
    // runs to 1, where no day exists.
    if (next && (*next < 0 || *next >= m_breakdown.series.size()))
        next.reset();
    // The result tells whether the selection changed; moving within one day, or staying off the
    // days, returns false.
    if (next == m_selected)
        return false;
    m_selected = next;
    return true;
}

bool StackedSourceChart::clearSelection()
{
    if (!m_selected)
        return false;
    m_selected.reset();
    return true;
}

ChartTooltip StackedSourceChart::tooltipFor(int index) const
{
    ChartTooltip tip;
    const QList<QString> &d = days();
    // An index outside the series gives an empty title, which also skips the change note below, in
    // line with flaggedDays() ignoring days without a date.
    tip.title = index >= 0 && index < d.size() ? d[index] : QString();
    tip.value = m_valueName;
    if (!tip.title->isEmpty())
        tip.change = changeNote(d, m_changes, index);
    return tip;
}

QRectF StackedSourceChart::paintHover(QPainter *painter, const chart::Frame &frame) const
{
    // Nothing is drawn for an empty or out-of-range selection, or for an invalid frame, and the
    // empty rectangle says so.
    if (!m_selected || *m_selected < 0 || *m_selected >= m_breakdown.series.size() || !frame.valid())
        return {};
    const int i = *m_selected;
    const double x = frame.x(i);
    const ChartTooltip tip = tooltipFor(i);
    // The card's size decides its place: 120 wide at x = 280 in a chart 300 wide would start at
    // 220 and is pulled back to 180. A card wider than the chart starts at 0.
    const QSizeF size = tip.size();
    // Centred on the rule and kept inside the chart sideways; above the plot when there is room,
    // else just inside its top.
    const double left = std::clamp(x - size.width() / 2, 0.0, std::max(0.0, width() - size.width()));
    // With the plot's top at 20 and a card 40 high this is -26, so the card goes to 24, inside the
    // plot.
    double top = frame.plot.top() - 6 - size.height();
    if (top < 0)
        top = frame.plot.top() + 4;
    const QRectF card(QPointF(left, top), size);
    // Without a painter the method just measures, through the same steps, so the returned area
    // fits what would be painted.
    if (painter) {
        chart::paintRule(*painter, frame, i, Theme::opacity(Theme::textSecondary(), 0.4), chart::Stroke{});
        tip.paint(*painter, card);
    }
    // A strip of 2 on either side of the rule, joined with the card.
    return QRectF(x - 2, frame.plot.top(), 4, frame.plot.height()) | card;
}

QString StackedSourceChart::summary() const
{
    const QString name = m_valueName.isEmpty() ? QStringLiteral("Chart") : m_valueName;
    if (!hasChart())
        return name + QStringLiteral(": ") + chartPlaceholderText();
    QString text = name + QStringLiteral(" by ") + m_breakdown.sources.join(QStringLiteral(", "))
                   + QStringLiteral(", ") + countedNoun(m_breakdown.series.size(), QStringLiteral("day"));
    const QList<QString> &d = days();
    // The span is left out when either end has no date text; a single dated day names the same
    // date twice.
    if (!d.first().isEmpty() && !d.last().isEmpty())
        text += QStringLiteral(" from %1 to %2").arg(d.first(), d.last());
    return text + QLatin1Char('.');
}

#include "moc_StackedSourceChart.cpp"
