/*
 * Draws two series against one value axis by filling a chart::Chart for the base class, with list
 * positions 0, 1, 2 as x values and the dates used for labels, flags and titles. Each setter
 * stores its value and calls contentChanged(), so the chart and the accessible name are rebuilt
 * together. A pointer move reaches selectAt(), which keeps a day index, and paintHover() turns
 * that index into a rule and a card filled by dualTooltip(). The primary series leads: its length
 * decides whether there is a chart and which indexes can show a read-out.
 */
#include "ui/charts/DualTrendChart.h"

#include "ui/Formatting.h"
#include "ui/charts/AreaTrendChart.h"

#include <QPainter>

DualTrendChart::DualTrendChart(QList<double> primary, QList<double> secondary, QWidget *parent)
    : ChartWidget(parent), m_primary(std::move(primary)), m_secondary(std::move(secondary))
{
    // Has to be called from this constructor: during the base constructor, virtual calls such as
    // summary() and buildChart() would not yet reach this class's overrides.
    contentChanged();
}

void DualTrendChart::setPrimaryColor(ChartColor color)
{
    m_primaryColor = color;
    contentChanged();
}

void DualTrendChart::setSecondaryColor(ChartColor color)
{
    m_secondaryColor = color;
    contentChanged();
}

void DualTrendChart::setPrimaryLabel(const QString &label)
{
    // The label is spoken as well as shown: summary() uses it, so the accessible name has to be
    // refreshed too.
    m_primaryLabel = label;
    contentChanged();
}

void DualTrendChart::setSecondaryLabel(const QString &label)
{
    m_secondaryLabel = label;
    contentChanged();
}

void DualTrendChart::setDates(QList<QString> dates)
{
    m_dates = std::move(dates);
    contentChanged();
}

void DualTrendChart::setChanges(ChangeMap changes)
{
    m_changes = std::move(changes);
    contentChanged();
}

void DualTrendChart::buildChart(chart::Chart &c) const
{
    // Flags sit on the same index scale as the bars and the line, so m_dates has to run parallel
    // to the values.
    for (const ChangeHit &hit : changeHits(m_dates, m_changes))
        c.flag(hit.index, Theme::opacity(Theme::textPrimary(), 0.35), Theme::textSecondary());

    QList<QPointF> bars;
    bars.reserve(m_secondary.size());
    for (qsizetype i = 0; i < m_secondary.size(); ++i)
        bars.append(QPointF(double(i), m_secondary[i]));
    c.bars(bars, 0, Theme::opacity(m_secondaryColor.resolved(), 0.3));

    QList<QPointF> line;
    line.reserve(m_primary.size());
    for (qsizetype i = 0; i < m_primary.size(); ++i)
        line.append(QPointF(double(i), m_primary[i]));
    c.line(line, m_primaryColor.resolved(), chart::Stroke{2, Qt::FlatCap, Qt::MiterJoin, {}});

    // Comes before the upper end is replaced below, so the longer secondary has the last word:
    // with 5 primary and 7 secondary values the domain ends at 6, the index of the last bar.
    daychart::setUpXAxis(c, m_dates, m_primary.size());
    // Extra secondary bars beyond the primary series are drawn too.
    if (m_secondary.size() > m_primary.size())
        c.xDomain.upper = double(m_secondary.size() - 1);
    c.yAxis.desiredCount = 4;
    c.yAxis.grid = Theme::opacity(Theme::hairline(), 0.6);
    c.yAxis.font = appFont(10, 400);
    c.yAxis.labelColor = Theme::textSecondary();
    c.yAxis.label = [](double v) { return compactNumber(v, false); };
}

bool DualTrendChart::selectAt(QPointF pos, const chart::Frame &frame)
{
    const std::optional<int> next = daychart::indexAt(pos, frame);
    // Optionals are compared, so moving from a day to a place without an index is a change too and
    // drops the selection.
    if (next == m_selected)
        return false;
    m_selected = next;
    return true;
}

bool DualTrendChart::clearSelection()
{
    if (!m_selected)
        return false;
    m_selected.reset();
    return true;
}

SeriesTooltip DualTrendChart::dualTooltip(int index) const
{
    // Each list is checked on its own because the lengths may differ: with 5 primary and 3
    // secondary values, index 4 shows the primary's number and "-" for the secondary.
    SeriesTooltip tip;
    if (index >= 0 && index < m_dates.size())
        tip.title = shortDayLabel(m_dates[index]);
    const QString primaryText = index >= 0 && index < m_primary.size() ? compactNumber(m_primary[index], false) : QStringLiteral("-");
    const QString secondaryText =
        index >= 0 && index < m_secondary.size() ? compactNumber(m_secondary[index], false) : QStringLiteral("-");
    tip.rows.append({m_primaryColor.resolved(), m_primaryLabel, primaryText});
    tip.rows.append({m_secondaryColor.resolved(), m_secondaryLabel, secondaryText});
    tip.change = changeNote(m_dates, m_changes, index);
    return tip;
}

QRectF DualTrendChart::paintHover(QPainter *painter, const chart::Frame &frame) const
{
    // An index past the primary's end, possible when the secondary is longer, gets an empty
    // rectangle and no card.
    if (!m_selected || *m_selected < 0 || *m_selected >= m_primary.size() || !frame.valid())
        return {};
    const int i = *m_selected;
    const double x = frame.x(i);
    const SeriesTooltip tip = dualTooltip(i);
    // The card hangs from the top end of the rule.
    const QRectF card = chart::placeAnnotationAbove(QPointF(x, frame.plot.top()), tip.size(), 6, frame.bounds, 0);
    // The card is sized and placed before this test, so a measuring call returns the same
    // rectangle as a painting one.
    if (painter) {
        chart::paintRule(*painter, frame, i, Theme::opacity(Theme::textSecondary(), 0.4), chart::Stroke{});
        tip.paint(*painter, card);
    }
    // The base repaints by this rectangle, so it has to cover all that is drawn above: a strip 4
    // wide around the rule, joined with the card.
    return QRectF(x - 2, frame.plot.top(), 4, frame.plot.height()) | card;
}

QString DualTrendChart::summary() const
{
    // Two labels give "A and B", a single one stands alone, and none gives "Chart".
    QString name = m_primaryLabel;
    if (!m_secondaryLabel.isEmpty())
        name += (name.isEmpty() ? QString() : QStringLiteral(" and ")) + m_secondaryLabel;
    if (name.isEmpty())
        name = QStringLiteral("Chart");
    if (!hasChart())
        return name + QStringLiteral(": ") + chartPlaceholderText();
    QString text = name + QStringLiteral(", ") + countedNoun(m_primary.size(), QStringLiteral("day"));
    if (!m_dates.isEmpty())
        text += QStringLiteral(" from %1 to %2").arg(shortDayLabel(m_dates.first()), shortDayLabel(m_dates.last()));
    // hasChart() has ensured at least two primary values, so last() has an element; the secondary
    // may be empty and is tested separately.
    text += QStringLiteral(". Latest %1 %2").arg(m_primaryLabel, compactNumber(m_primary.last(), false));
    if (!m_secondary.isEmpty())
        text += QStringLiteral(", %1 %2").arg(m_secondaryLabel, compactNumber(m_secondary.last(), false));
    return text + QLatin1Char('.');
}

#include "moc_DualTrendChart.cpp"
