/*
 * Draws the pooled average return rate and the weekly cohort lines over six columns, and wraps
 * that plot in a scrolling card with a legend. The report is stored only in the plot; the card
 * reads it back from there to build its legend and accessible description. Headings are laid out
 * once and cached until the report or the width changes, while the curve is rebuilt from the
 * report on each paint. Pointer moves pass through hover(), which marks the active column on the
 * tiles and animates the dot scales that paintEvent() reads.
 */
#include "analytics/reports/RetentionCurve.h"

#include "analytics/data/AnalyticsFormat.h"
#include "analytics/frame/AnalyticsChartWidgets.h"
#include "analytics/frame/AnalyticsFlowGeometry.h"
#include "analytics/reports/AnalyticsReportRules.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kCurveColumns = 6;

QList<std::optional<double>> curveRates(const RetentionRules::Series &s) { return QList<std::optional<double>>(s.begin(), s.end()); }

// Runs the same node building as paintEvent(), so the counts reported by weeklyLineCount() and
// drawsAverage() agree with what is stroked. A series needs at least two nodes to make a line.
int curveNodeCount(const RetentionRules::Series &s)
{
    return int(AnalyticsFlowGeometry::makeNodes(curveRates(s), kCurveColumns).size());
}
} // namespace

// ---- the plot ----

RetentionCurvePlot::RetentionCurvePlot(const RetentionReport &report, bool compact, QWidget *parent)
    : QWidget(parent), m_report(report), m_compact(compact), m_tiles(new AnalyticsColumnTiles(kCurveColumns, std::nullopt, this))
{
    setMouseTracking(true);
    // The member starts zeroed, which would give every dot a radius of 0 until the first hover.
    m_dotScales.fill(1.0);
    m_dotAnimation = new QVariantAnimation(this);
    m_dotAnimation->setStartValue(0.0);
    m_dotAnimation->setEndValue(1.0);
    m_dotAnimation->setEasingCurve(kit::easeOut());
    m_tiles->lower();
    // The tiles cover the whole plot, so without this they would receive the mouse moves that
    // hover() depends on.
    m_tiles->setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::followTheme(this);
}

void RetentionCurvePlot::setReport(const RetentionReport &report)
{
    m_report = report;
    // The cached texts belong to the old report; the next paint lays them out again. The hovered
    // column and the dot scales are kept.
    m_headings.reset();
    update();
}

// Adds up the same fonts and 6-pixel gaps that layOutHeadings() steps through, so the two must
// change together or the headings will run into the curve. The sum is rounded up to a whole pixel.
double RetentionCurvePlot::headingsHeight() const
{
    const double label = QFontMetricsF(appFont(12, 500)).height();
    const double value = QFontMetricsF(tabularDigits(appFont(m_compact ? 16 : 24, 600))).height();
    const double caption = m_compact ? 0 : 6 + QFontMetricsF(tabularDigits(appFont(12))).height();
    return std::ceil(label + 6 + value + caption);
}

double RetentionCurvePlot::canvasTop() const { return headingsHeight() + (m_compact ? 8 : 16); }

QSize RetentionCurvePlot::sizeHint() const { return QSize(leastWidth(), int(std::ceil(canvasTop() + canvasHeight()))); }
// The minimum equals the preferred size, so a narrow card makes the scroll area scroll instead of
// squeezing the columns below leastWidth().
QSize RetentionCurvePlot::minimumSizeHint() const { return sizeHint(); }

void RetentionCurvePlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Column boxes, shrunken values and clips all derive from the width.
    m_headings.reset();
    m_tiles->setGeometry(rect());
}

std::optional<QPointF> RetentionCurvePlot::dotCentre(int column) const
{
    // The range test comes before the index, so a column outside 0 to 5 gives no point, as does a
    // column without a rate.
    const RetentionRules::Series s = RetentionRules::averageSeries(m_report);
    if (column < 0 || column >= kCurveColumns || !s[size_t(column)])
        return std::nullopt;
    const double w = width();
    // Dots sit in the middle of their column: at a width of 576 a column is 96 wide, so column 0
    // is centred at 48 and column 2 at 240. The y is in widget coordinates, hence the added
    // canvasTop().
    return QPointF((column + 0.5) * w / kCurveColumns, canvasTop() + RetentionRules::dotFraction(*s[size_t(column)]) * canvasHeight());
}

int RetentionCurvePlot::weeklyLineCount() const
{
    int n = 0;
    for (const RetentionCohort &c : RetentionRules::curveCohorts(m_report))
        n += curveNodeCount(RetentionRules::cohortSeries(c)) > 1;
    return n;
}

bool RetentionCurvePlot::drawsAverage() const { return curveNodeCount(RetentionRules::averageSeries(m_report)) >= 2; }

void RetentionCurvePlot::hover(std::optional<double> x)
{
    const std::optional<int> next = x ? RetentionRules::hoveredColumn(*x, width()) : std::nullopt;
    if (x && !next)
        return;  // no width yet: nothing changes
    // Moves within one column end here, so they do not restart the animation.
    if (next == m_active)
        return;
    m_active = next;
    m_tiles->setActive(m_active);
    // The dots grow to 1.25 and back with a short ease-out.
    std::array<double, 6> from = m_dotScales;
    // `from` holds the scales as drawn at this moment, so a change of column in mid-animation
    // continues from there without a jump. With no active column the comparison below is false for
    // each i, and all dots return to 1.0.
    std::array<double, 6> to;
    for (int i = 0; i < 6; ++i)
        to[size_t(i)] = m_active == i ? 1.25 : 1.0;
    m_dotAnimation->stop();
    m_dotAnimation->setDuration(kit::motionDuration(120));
    // The earlier handler captured its own `from` and `to`; left connected, it would keep writing
    // those scales alongside the new one.
    disconnect(m_dotAnimation, &QVariantAnimation::valueChanged, this, nullptr);
    connect(m_dotAnimation, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant &v) {
        const double t = v.toDouble();
        // Linear between the two captured scales: from 1.0 to 1.25, a t of 0.5 gives 1.125.
        for (size_t i = 0; i < 6; ++i)
            m_dotScales[i] = from[i] + (to[i] - from[i]) * t;
        update();
    });
    // With no duration there is nothing to animate, so the final scales are set at once.
    if (m_dotAnimation->duration() <= 0) {
        m_dotScales = to;
        update();
        return;
    }
    m_dotAnimation->start();
}

void RetentionCurvePlot::mouseMoveEvent(QMouseEvent *event)
{
    hover(event->position().x());
    QWidget::mouseMoveEvent(event);
}

void RetentionCurvePlot::leaveEvent(QEvent *event)
{
    hover(std::nullopt);
    QWidget::leaveEvent(event);
}

// Builds the texts, fonts and positions that paintEvent() caches in m_headings. Colours are not
// part of the result, since paintEvent() picks them when drawing.
RetentionCurvePlot::Headings RetentionCurvePlot::layOutHeadings() const
{
    const double columnWidth = width() / double(kCurveColumns);
    const double height = headingsHeight();
    const QFont labelFont = appFont(12, 500);
    QFont valueFont = tabularDigits(appFont(m_compact ? 16 : 24, 600));
    if (!m_compact)
        valueFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    const QFont captionFont = tabularDigits(appFont(12));
    const QFontMetricsF lm(labelFont), vm(valueFont), cm(captionFont);
    // A text centred at the top of a line of the box; cut to the line when it is wider.
    const auto centred = [](const QString &text, const QFont &font, const QRectF &line) {
        HeadingText out{QStaticText(), font, QPointF(), std::nullopt};
        // Otherwise QStaticText guesses from the content whether a text is rich text.
        out.text.setTextFormat(Qt::PlainText);
        out.text.setPerformanceHint(QStaticText::AggressiveCaching);
        out.text.setText(text);
        out.text.prepare(QTransform(), font);
        const QFontMetricsF fm(font);
        const double w = fm.horizontalAdvance(text);
        // A text wider than its line gets a negative offset and spills equally on both sides: 100
        // in a line of 88 starts 6 to the left, and the clip then trims both ends.
        out.topLeft = QPointF(line.left() + (line.width() - w) / 2, line.top());
        if (w > line.width() || fm.height() > line.height())
            out.clip = line;
        return out;
    };
    Headings out;
    for (int i = 0; i < kCurveColumns; ++i) {
        const RetentionRules::ColumnCell cell = RetentionRules::columnCell(m_report, i);
        // Four pixels are kept free on each side, so a 96-wide column leaves 88 for text.
        const QRectF box(i * columnWidth + 4, 0, columnWidth - 8, height);
        double y = 0;
        // Only the label is elided. A value is shrunk first, and a value or caption that is still
        // too wide is clipped.
        out[size_t(i)][0] = centred(lm.elidedText(cell.label, Qt::ElideMiddle, box.width()), labelFont, QRectF(box.left(), y, box.width(), lm.height()));
        y += lm.height() + 6;
        // Each pass measures before it shrinks: in the full form a value that is too wide is set
        // to 24, then 23 (24 * 0.95 = 22.8), then 22 (21.6), and so on until it fits or the steps
        // run out.
        QFont fitted = valueFont;
        // Shrinks to as little as 70 % to fit.
        for (double scale = 1.0; scale >= 0.7 && QFontMetricsF(fitted).horizontalAdvance(cell.value) > box.width(); scale -= 0.05)
            fitted.setPixelSize(int(std::lround((m_compact ? 16 : 24) * scale)));
        // The line keeps the height of the unshrunk font, so captions stay level across columns
        // even when one value is smaller.
        out[size_t(i)][1] = centred(cell.value, fitted, QRectF(box.left(), y, box.width(), vm.height()));
        y += vm.height() + 6;
        if (!m_compact)
            out[size_t(i)][2] = centred(cell.caption, captionFont, QRectF(box.left(), y, box.width(), cm.height()));
    }
    return out;
}

void RetentionCurvePlot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();

    // Column headings.
    if (!m_headings)
        m_headings = layOutHeadings();
    // Indexed by line: label, value, caption. Read on each paint, so a theme change does not need
    // a new layout.
    const std::array<QColor, 3> headingColors{Theme::textSecondary(), Theme::textPrimary(), Theme::textSecondary()};
    for (const auto &column : *m_headings) {
        for (size_t line = 0; line < column.size(); ++line) {
            const std::optional<HeadingText> &text = column[line];
            if (!text)
                continue;
            p.setFont(text->font);
            p.setPen(headingColors[line]);
            if (text->clip) {
                // The restore ends the clip with this text; otherwise it would also cut the
                // headings and the curve drawn later.
                p.save();
                p.setClipRect(*text->clip, Qt::IntersectClip);
                p.drawStaticText(text->topLeft, text->text);
                p.restore();
            } else {
                p.drawStaticText(text->topLeft, text->text);
            }
        }
    }

    // The curve.
    const double top = canvasTop();
    const double h = canvasHeight();
    p.save();
    // The flow geometry is given only the canvas width and height, so y 0 has to be the canvas top
    // here.
    p.translate(0, top);
    QPen divider(Theme::opacity(Theme::textPrimary(), 0.10), 1);
    divider.setDashPattern({2, 4});
    p.strokePath(AnalyticsFlowGeometry::dividerPath(kCurveColumns, w, h), divider);
    // The weekly lines, in cohort order, each stroked by itself so that it blends over those
    // before it (a path of them all would be filled once where a wide pen strokes it).
    const QPen weeklyPen(Theme::opacity(Theme::textPrimary(), 0.20), 1);
    for (const RetentionCohort &c : RetentionRules::curveCohorts(m_report)) {
        const QList<AnalyticsFlowGeometry::Node> nodes = AnalyticsFlowGeometry::makeNodes(curveRates(RetentionRules::cohortSeries(c)), kCurveColumns);
        if (nodes.size() <= 1)
            continue;
        QPainterPath line;
        AnalyticsFlowGeometry::traceForward(nodes, line, true, kCurveColumns, w, h);
        p.strokePath(line, weeklyPen);
    }
    const RetentionRules::Series averageRates = RetentionRules::averageSeries(m_report);
    const QList<AnalyticsFlowGeometry::Node> average = AnalyticsFlowGeometry::makeNodes(curveRates(averageRates), kCurveColumns);
    if (average.size() >= 2) {
        // The gradient spans the whole canvas, not the curve's own height, so the tint at a given
        // height does not depend on the data.
        QLinearGradient fill(0, 0, 0, h);
        fill.setColorAt(0, Theme::opacity(Theme::positiveGreen(), 0.30));
        fill.setColorAt(1, Theme::opacity(Theme::positiveGreen(), 0.0));
        // Filled after the weekly lines and before the average's stroke, which keeps the bold line
        // on top of the green.
        p.fillPath(AnalyticsFlowGeometry::areaPath(average, kCurveColumns, w, h), fill);
        QPainterPath line;
        AnalyticsFlowGeometry::traceForward(average, line, true, kCurveColumns, w, h);
        p.strokePath(line, QPen(Theme::textPrimary(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    p.restore();

    // The average dots (where dotCentre() puts them).
    p.setPen(Qt::NoPen);
    // A dot needs only its own rate, so it is drawn even when the average has too few nodes for a
    // line. The translation has been undone by now, so `top` is added to the centre.
    for (int i = 0; i < kCurveColumns; ++i) {
        const std::optional<double> &rate = averageRates[size_t(i)];
        if (!rate)
            continue;
        const QPointF c((i + 0.5) * w / kCurveColumns, top + RetentionRules::dotFraction(*rate) * h);
        const double r = 5 * m_dotScales[size_t(i)];
        p.setBrush(Theme::textPrimary());
        p.drawEllipse(c, r, r);
        p.setBrush(Theme::cardBackground());
        // The inner disc leaves a ring that grows with the dot: radius 5 gives an inner radius of
        // 3, and 6.25 when hovered gives 3.75.
        p.drawEllipse(c, r - 2 * (r / 5), r - 2 * (r / 5));
    }
}

// ---- the card ----

RetentionCurve::RetentionCurve(const RetentionReport &report, bool compact, QWidget *parent)
    : QWidget(parent), m_compact(compact), m_plot(new RetentionCurvePlot(report, compact))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    if (!m_compact) {
        auto *header = new QHBoxLayout();
        header->setContentsMargins(20, 16, 20, 0);
        header->setSpacing(16);
        header->addWidget(new ThemedLabel(QStringLiteral("Coming back"), appFont(14, 600), Theme::Role::textPrimary, 1.0, this));
        header->addStretch(1);
        header->addSpacing(12);
        header->addWidget(new AnalyticsLegendItem(AnalyticsLegendItem::Swatch::line([] { return Theme::textPrimary(); }), QStringLiteral("Average"), this));
        m_eachWeek = new AnalyticsLegendItem(AnalyticsLegendItem::Swatch::line([] { return Theme::opacity(Theme::textPrimary(), 0.25); }),
                                             QStringLiteral("Each week"), this);
        header->addWidget(m_eachWeek);
        v->addLayout(header);
    }
    m_scroll = new QScrollArea(this);
    kit::makePageScroll(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the plot widen with the card; below the plot's minimum size the area scrolls instead.
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The plot was created without a parent; the scroll area takes ownership of it here.
    m_scroll->setWidget(m_plot);
    // Must follow setWidget(), which turns the background fill on.
    m_plot->setAutoFillBackground(false);
    const int left = m_compact ? 4 : 12;
    const int topPad = m_compact ? 12 : 20;
    const int bottom = m_compact ? 4 : 16;
    auto *plotRow = new QHBoxLayout();
    plotRow->setContentsMargins(left, topPad, left, bottom);
    plotRow->addWidget(m_scroll);
    // The scroll bar of a narrow plot lies under the plot, never over its lowest rates.
    const auto fitHeight = [this] {
        const QScrollBar *bar = m_scroll->horizontalScrollBar();
        m_scroll->setMinimumHeight(m_plot->sizeHint().height() + (bar->maximum() > 0 ? bar->sizeHint().height() : 0));
    };
    // The range changes when the plot starts or stops fitting, which is when room for the bar must
    // be added or removed.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, fitHeight);
    fitHeight();
    m_scroll->setMinimumWidth(0);
    v->addLayout(plotRow);
    setAccessibleName(QStringLiteral("Share of installs that came back, day 1 to day 30"));
    // Needs both the plot and, in the full form, the "Each week" item to exist already.
    refreshLegend();
    kit::followTheme(this);
}

void RetentionCurve::setReport(const RetentionReport &report)
{
    // The plot goes first, because refreshLegend() reads the report and the line count from it.
    m_plot->setReport(report);
    refreshLegend();
}

void RetentionCurve::refreshLegend()
{
    // Null in the compact form, which has no header.
    if (m_eachWeek)
        m_eachWeek->setVisible(m_plot->weeklyLineCount() > 0);
    QStringList parts;
    for (int i = 0; i < 6; ++i) {
        const RetentionRules::ColumnCell cell = RetentionRules::columnCell(m_plot->report(), i);
        parts.append(cell.label + QLatin1Char(' ') + cell.value + (m_compact ? QString() : QLatin1Char(' ') + cell.caption));
    }
    setAccessibleDescription(parts.join(QStringLiteral(", ")));
}

QStringList RetentionCurve::legend() const
{
    if (m_compact)
        return {};
    QStringList out{QStringLiteral("Average")};
    // isVisibleTo() gives the right answer even before the card itself is on screen, when
    // isVisible() would be false.
    if (m_eachWeek && m_eachWeek->isVisibleTo(this))
        out.append(QStringLiteral("Each week"));
    return out;
}

void RetentionCurve::paintEvent(QPaintEvent *)
{
    if (m_compact)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, QRectF(rect()), 12, Theme::cardBackground(), Theme::hairline());
}

#include "moc_RetentionCurve.cpp"
