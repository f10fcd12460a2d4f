/*
 * Works out where a chart's ticks fall, how far its value axis reaches and how its smoothed
 * outlines run. tickIncrement picks the step for numbers, and tickStep, tickValues and niceRange
 * build on it; automaticValueRange feeds niceRange, and dateTickValues borrows tickStep once a
 * range needs several years per tick. Curves go through appendMonotoneCurve, which monotoneArea
 * joins to a baseline. No state is kept between calls, and bad input mostly gives an empty result
 * rather than an error.
 */
#include "ui/charts/ChartMath.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace chart {

namespace {

// Signed step of readable ticks: positive is the increment, negative is the inverse of the increment
// for steps below 1 (kept as an integer to avoid binary fractions piling up).
double tickIncrement(double start, double stop, int count)
{
    // A count of zero or less divides by zero, so the step is infinite or NaN and the test below
    // turns it into 0, meaning no usable step.
    const double step = (stop - start) / std::max(0, count);
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    const double power = std::floor(std::log10(step));
    const double error = step / std::pow(10.0, power);
    // The thresholds are the geometric midpoints between 1, 2, 5 and 10, so the raw step goes to
    // the nearest of them by ratio. For 0 to 100 with a count of 4 the raw step is 25, power is 1,
    // error is 2.5, and the result is 20; for 0 to 1 it is 0.25 and the result is -5, a step of
    // 0.2.
    const double factor = error >= std::sqrt(50.0) ? 10 : error >= std::sqrt(10.0) ? 5 : error >= std::sqrt(2.0) ? 2 : 1;
    return power >= 0 ? factor * std::pow(10.0, power) : -std::pow(10.0, -power) / factor;
}

} // namespace

double tickStep(double start, double stop, int count)
{
    const double inc = tickIncrement(std::min(start, stop), std::max(start, stop), count);
    if (inc == 0)
        return 0;
    // Undoes the signed form of tickIncrement: -5 comes back as 0.2.
    return inc > 0 ? inc : -1 / inc;
}

QList<double> tickValues(double lower, double upper, int count)
{
    QList<double> ticks;
    if (!std::isfinite(lower) || !std::isfinite(upper) || count <= 0)
        return ticks;
    double start = std::min(lower, upper), stop = std::max(lower, upper);
    if (start == stop) {
        ticks.append(start);
        return ticks;
    }
    const double inc = tickIncrement(start, stop, count);
    if (inc == 0)
        return ticks;
    if (inc > 0) {
        // Ticks are counted as whole multiples of the step and multiplied out one by one, so
        // rounding errors don't add up. The 1e-9 keeps a bound that lies on a tick but lands a
        // hair beside it after the division.
        const double i0 = std::ceil(start / inc - 1e-9), i1 = std::floor(stop / inc + 1e-9);
        for (double i = i0; i <= i1; ++i)
            ticks.append(i * inc);
    } else {
        // Here the step is 1 / inv, so the multiples are divided: with inv at 5 the third tick is
        // 3 / 5, not three additions of 0.2.
        const double inv = -inc;
        const double i0 = std::ceil(start * inv - 1e-9), i1 = std::floor(stop * inv + 1e-9);
        for (double i = i0; i <= i1; ++i)
            ticks.append(i / inv);
    }
    return ticks;
}

Range niceRange(double lower, double upper, int count)
{
    double start = std::min(lower, upper), stop = std::max(lower, upper);
    if (start == stop || !std::isfinite(start) || !std::isfinite(stop))
        return {start, stop};
    double prev = 0;
    // Widening the range can change its step, so this repeats until the step settles, ten rounds
    // at the most. 3 to 97 with a count of 4 gives step 20 and becomes 0 to 100, whose step is 20
    // again, and the loop ends.
    for (int round = 0; round < 10; ++round) {
        const double inc = tickIncrement(start, stop, count);
        if (inc == prev || inc == 0)
            break;
        if (inc > 0) {
            start = std::floor(start / inc) * inc;
            stop = std::ceil(stop / inc) * inc;
        } else {
            // inc is negative here, which flips the order, so ceil moves the start down and floor
            // moves the stop up. With inc at -5, 0.13 becomes 0 and 0.87 becomes 1.
            start = std::ceil(start * inc) / inc;
            stop = std::floor(stop * inc) / inc;
        }
        prev = inc;
    }
    return {start, stop};
}

Range automaticValueRange(const QList<double> &values, int count)
{
    // Both ends start at zero, which keeps zero in the range; they can only be equal below if no
    // finite value differs from zero.
    double lo = 0, hi = 0;
    for (double v : values) {
        if (!std::isfinite(v))
            continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (lo == hi)
        return {lo, lo + 1};
    return niceRange(lo, hi, count);
}

QList<QDateTime> dateTickValues(const QDateTime &start, const QDateTime &stop, int count)
{
    QList<QDateTime> ticks;
    if (!start.isValid() || !stop.isValid() || count <= 0)
        return ticks;
    const QDateTime a = std::min(start, stop).toLocalTime(), b = std::max(start, stop).toLocalTime();
    const double spanDays = a.msecsTo(b) / 86400000.0;
    // Days each tick should cover. The days in the table are approximate lengths used only for
    // this choice; the ticks themselves are stepped by calendar. 30 days with a count of 4 gives
    // 7.5, which lies between 7 and 14 and is nearer to 7 by ratio, so weekly ticks are used.
    const double target = spanDays / count;

    enum class Unit { day, week, month, year };
    struct Interval { Unit unit; int every; double days; };
    static const Interval intervals[] = {
        {Unit::day, 1, 1},      {Unit::day, 2, 2},     {Unit::week, 1, 7},     {Unit::week, 2, 14},
        {Unit::month, 1, 30},   {Unit::month, 3, 91},  {Unit::month, 6, 182},  {Unit::year, 1, 365},
    };
    const Interval *chosen = &intervals[0];
    if (target > intervals[std::size(intervals) - 1].days) {
        chosen = &intervals[std::size(intervals) - 1];
    } else {
        for (size_t i = 0; i < std::size(intervals); ++i) {
            if (intervals[i].days >= target) {
                // Pick whichever of this and the previous interval is nearer (by ratio) to the target.
                if (i > 0 && target / intervals[i - 1].days < intervals[i].days / target)
                    chosen = &intervals[i - 1];
                else
                    chosen = &intervals[i];
                break;
            }
        }
    }
    if (chosen->unit == Unit::year && spanDays / 365 > count) {
        // Several years: readable multiples of years.
        const int years = std::max(1, int(tickStep(0, spanDays / 365, count)));
        int y = a.date().year();
        // Rounds up to a multiple of the step: with a step of 2, 2017 becomes 2018.
        y = (y + years - 1) / years * years;
        for (; y <= b.date().year(); y += years) {
            const QDateTime t = QDate(y, 1, 1).startOfDay(Qt::LocalTime);
            if (t >= a && t <= b)
                ticks.append(t);
        }
        return ticks;
    }

    QDate d = a.date();
    const QDate last = b.date();
    // Stepping works on whole days, so the first candidate can begin before the range does; this
    // filter drops it. startOfDay gives the first moment of the day even where a clock change
    // skips midnight.
    auto push = [&](const QDate &day) {
        const QDateTime t = day.startOfDay(Qt::LocalTime);
        if (t >= a && t <= b)
            ticks.append(t);
    };
    switch (chosen->unit) {
    case Unit::day:
        for (; d <= last; d = d.addDays(1))
            if ((d.day() - 1) % chosen->every == 0)
                push(d);
        break;
    case Unit::week: {
        // Weeks start on Sunday (US calendar).
        d = d.addDays((7 - d.dayOfWeek() % 7) % 7);
        int n = 0;
        for (; d <= last; d = d.addDays(7), ++n)
            if (n % chosen->every == 0)
                push(d);
        break;
    }
    case Unit::month:
        // Starts from the first of the month so that addMonths stays on it. Counting from January
        // puts quarterly ticks in January, April, July and October.
        for (d = QDate(d.year(), d.month(), 1); d <= last; d = d.addMonths(1))
            if ((d.month() - 1) % chosen->every == 0)
                push(d);
        break;
    case Unit::year:
        for (d = QDate(d.year(), 1, 1); d <= last; d = d.addYears(1))
            push(d);
        break;
    }
    return ticks;
}

namespace {

double sign(double x) { return x < 0 ? -1 : 1; }

} // namespace

void appendMonotoneCurve(QPainterPath &path, const QList<QPointF> &p, bool connect)
{
    const qsizetype n = p.size();
    if (n == 0)
        return;
    if (connect && path.elementCount() > 0)
        path.lineTo(p[0]);
    else
        path.moveTo(p[0]);
    if (n == 1)
        return;
    if (n == 2) {
        path.lineTo(p[1]);
        return;
    }
    // Tangents by the Steffen method: the slope at each interior point is limited so that the cubic
    // between two points stays within their values (no overshoot, monotone where the data is).
    QVarLengthArray<double, 512> m(n);
    // m holds dy/dx at each point. Neighbouring slopes of opposite sign cancel in the sum of
    // signs, which makes a peak or dip flat. For (0,0), (1,1), (2,4) the slopes are 1 and 3, q is
    // 2 and the middle tangent is 2. Points sharing an x count as slope 0 instead of dividing by
    // zero.
    for (qsizetype i = 1; i + 1 < n; ++i) {
        const double h0 = p[i].x() - p[i - 1].x(), h1 = p[i + 1].x() - p[i].x();
        const double s0 = h0 != 0 ? (p[i].y() - p[i - 1].y()) / h0 : 0;
        const double s1 = h1 != 0 ? (p[i + 1].y() - p[i].y()) / h1 : 0;
        const double q = (h0 + h1) != 0 ? (s0 * h1 + s1 * h0) / (h0 + h1) : 0;
        const double t = (sign(s0) + sign(s1)) * std::min({std::abs(s0), std::abs(s1), 0.5 * std::abs(q)});
        m[i] = std::isfinite(t) ? t : 0;
    }
    auto endSlope = [&](qsizetype a, qsizetype b, double other) {
        const double h = p[b].x() - p[a].x();
        return h != 0 ? (3 * (p[b].y() - p[a].y()) / h - other) / 2 : other;
    };
    // The end tangents need their inner neighbours, so they come after the loop; the early returns
    // above ensure at least three points. In the same example they are 0.5 and 3.5.
    m[0] = endSlope(0, 1, m[1]);
    m[n - 1] = endSlope(n - 2, n - 1, m[n - 2]);
    for (qsizetype i = 1; i < n; ++i) {
        const QPointF &a = p[i - 1], &b = p[i];
        // A cubic Bézier has its control points a third of the way in from each end, along the
        // tangents.
        const double dx = (b.x() - a.x()) / 3;
        path.cubicTo(a.x() + dx, a.y() + dx * m[i - 1], b.x() - dx, b.y() - dx * m[i], b.x(), b.y());
    }
}

QPainterPath monotoneCurve(const QList<QPointF> &points)
{
    QPainterPath path;
    appendMonotoneCurve(path, points);
    return path;
}

QPainterPath monotoneArea(const QList<QPointF> &points, double baseY)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    // The move to the baseline gives the path a current point, so the curve is joined by a
    // vertical edge instead of starting a second subpath.
    path.moveTo(points.first().x(), baseY);
    appendMonotoneCurve(path, points, true);
    path.lineTo(points.last().x(), baseY);
    path.closeSubpath();
    return path;
}

qsizetype nearestIndex(const QList<double> &xs, double x)
{
    if (xs.isEmpty())
        return -1;
    // Finds the first element not below x, so the nearest is either that one or the one before it.
    const auto it = std::lower_bound(xs.begin(), xs.end(), x);
    if (it == xs.begin())
        return 0;
    if (it == xs.end())
        return xs.size() - 1;
    const qsizetype hi = it - xs.begin(), lo = hi - 1;
    return (x - xs[lo]) <= (xs[hi] - x) ? lo : hi;
}

} // namespace chart
