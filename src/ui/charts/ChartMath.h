#pragma once
// The arithmetic of the chart layer: linear scales, readable tick values for a desired count, automatic
// domains, local-calendar time ticks, the monotone curve shared by every line and area, and nearest-point
// lookup. Pure functions, no painting.
#include <QDateTime>
#include <QList>
#include <QPainterPath>
#include <QPointF>

namespace chart {

struct Range {
    double lower = 0;
    double upper = 1;
    double span() const { return upper - lower; }
    friend bool operator==(const Range &, const Range &) = default;
};

// Maps a domain onto a pixel range; reversed ranges (r0 > r1) are fine.
class LinearScale {
public:
    LinearScale() = default;
    LinearScale(Range domain, double r0, double r1) : m_d(domain), m_r0(r0), m_r1(r1) {}
    double operator()(double v) const
    {
        const double span = m_d.span();
        if (span == 0)
            return (m_r0 + m_r1) / 2;
        return m_r0 + (v - m_d.lower) / span * (m_r1 - m_r0);
    }
    double invert(double px) const
    {
        if (m_r1 == m_r0)
            return m_d.lower;
        return m_d.lower + (px - m_r0) / (m_r1 - m_r0) * m_d.span();
    }
    Range domain() const { return m_d; }

private:
    Range m_d;
    double m_r0 = 0, m_r1 = 1;
};

// The step between readable tick values (1, 2 or 5 times a power of ten) for about `count` ticks.
double tickStep(double start, double stop, int count);
// Readable tick values inside [lower, upper] (either order of the bounds), about `count` of them.
QList<double> tickValues(double lower, double upper, int count);
// The domain widened outward to readable tick values (the automatic value range of a chart).
Range niceRange(double lower, double upper, int count);
// The automatic value range of a series: includes zero, extended to readable ticks; [0, 1] for no data.
Range automaticValueRange(const QList<double> &values, int count);

// Readable tick instants inside [start, stop] in the local calendar: whole days, weeks (Sundays), months
// or years, about `count` of them.
QList<QDateTime> dateTickValues(const QDateTime &start, const QDateTime &stop, int count);

// A smooth curve through points sorted by x that never overshoots the data (monotone cubic in x).
// With two points it is a straight line. Appends to `path`, starting with a move (or a line when
// `connect` is true and the path has a current point).
void appendMonotoneCurve(QPainterPath &path, const QList<QPointF> &points, bool connect = false);
QPainterPath monotoneCurve(const QList<QPointF> &points);
// The closed region between the monotone curve and the horizontal line y = baseY.
QPainterPath monotoneArea(const QList<QPointF> &points, double baseY);

// The index of the element of sorted `xs` nearest to x; on a tie the earlier one. -1 for an empty list.
qsizetype nearestIndex(const QList<double> &xs, double x);

} // namespace chart
