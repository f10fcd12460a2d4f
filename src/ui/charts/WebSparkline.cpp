/*
 * Draws one series as a single stroked path in a fixed box, without axes or a cache. The first and
 * last values decide the colour through trendRole(), and summary() words that same verdict for the
 * accessible name, while linePath() does the scaling. The static functions work on their arguments
 * alone, so paintRankTrend() can draw such a line with a painter supplied by its caller.
 */
#include "ui/charts/WebSparkline.h"

#include "ui/Formatting.h"

#include <QPainter>

#include <cmath>

WebSparkline::WebSparkline(QList<double> values, bool higherIsBetter, bool inverted, qreal width, qreal height,
                           std::optional<QString> placeholder, QWidget *parent)
    : QWidget(parent), m_values(std::move(values)), m_higherIsBetter(higherIsBetter), m_inverted(inverted),
      m_size(width, height), m_placeholder(std::move(placeholder))
{
    // The widget takes whole pixels, rounded up, while m_size keeps the exact box the line is
    // scaled to.
    setFixedSize(int(std::ceil(width)), int(std::ceil(height)));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setAccessibleName(summary());
    // Colours are looked up at each paint, so a theme change needs only a repaint. With `this` as
    // the receiver, the connection ends with the widget.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void WebSparkline::setValues(QList<double> values)
{
    m_values = std::move(values);
    setAccessibleName(summary());
    update();
}

bool WebSparkline::isRising(const QList<double> &values)
{
    return values.size() >= 2 && values.last() - values.first() >= 0;
}

Theme::Role WebSparkline::trendRole(const QList<double> &values, bool higherIsBetter)
{
    // Only the ends count: 5, 9, 5 is flat and so rising, which is green when higher is better and
    // red when lower is.
    return isRising(values) == higherIsBetter ? Theme::Role::positiveGreen : Theme::Role::negativeRed;
}

QPainterPath WebSparkline::linePath(const QList<double> &values, bool inverted, QSizeF size, double minimumSpan)
{
    QPainterPath path;
    const qsizetype n = values.size();
    if (n < 2)
        return path;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    double min = *lo;
    // The floor keeps a flat series from dividing by zero; without a minimum span it then runs
    // along the bottom edge, or the top when inverted.
    double range = std::max(*hi - min, 0.0001);
    // Ranks 4 and 6 over a span of 10 give min = 5 - 5 = 0; in a box 20 high they land at 8 and
    // 12, around the middle.
    if (range < minimumSpan) {
        min = (*lo + *hi) / 2 - minimumSpan / 2;
        range = minimumSpan;
    }
    const double step = size.width() / double(n - 1);
    for (qsizetype i = 0; i < n; ++i) {
        const double t = (values[i] - min) / range * size.height();
        // y grows downwards, so t used as it is puts larger values lower, which is what `inverted`
        // asks for.
        const QPointF p(double(i) * step, inverted ? t : size.height() - t);
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    return path;
}

void WebSparkline::paintRankTrend(QPainter &painter, const QRectF &box, const QList<double> &positions)
{
    if (positions.size() < 2)
        return;
    // The painter belongs to the caller, whose pen, brush and render hints have to come back
    // unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Theme::color(trendRole(positions, false)), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(linePath(positions, true, box.size(), rankMinimumSpan).translated(box.topLeft()));
    painter.restore();
}

QSize WebSparkline::sizeHint() const { return QSize(int(std::ceil(m_size.width())), int(std::ceil(m_size.height()))); }

QString WebSparkline::summary() const
{
    if (m_values.size() < 2)
        return m_placeholder.value_or(QString());
    const bool good = trendRole(m_values, m_higherIsBetter) == Theme::Role::positiveGreen;
    return QStringLiteral("Trend %1, from %2 to %3")
        .arg(good ? QStringLiteral("improving") : QStringLiteral("worsening"),
             compactNumber(m_values.first(), false), compactNumber(m_values.last(), false));
}

void WebSparkline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF box(QPointF(0, 0), m_size);
    if (m_values.size() >= 2) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(Theme::color(trendRole(m_values, m_higherIsBetter)), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // No minimum span is passed, so even 1000 to 1001 uses the full height, unlike in
        // paintRankTrend().
        painter.drawPath(linePath(m_values, m_inverted, m_size));
    } else if (m_placeholder) {
        painter.setFont(appFont(11, 400));
        painter.setPen(Theme::textTertiary());
        painter.drawText(box, Qt::AlignCenter, *m_placeholder);
    }
}

#include "moc_WebSparkline.cpp"
