/*
 * Draws a keyword's weekly popularity and lets the user explore it. The cell wraps a sparkline and
 * only signals that the history was asked for. The sheet keeps the full list of points, filters it
 * for the chosen range and hands the result to the chart, which derives its runs from it in
 * setPoints and draws them in buildChart. Hovering works on an index into the chart's current
 * points, weeks without a value included, so that index is cleared whenever the points are
 * replaced.
 */
#include "keywords/research/PopularityTrendViews.h"

#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/HoverCheck.h"
#include "ui/controls/KitPaint.h"
#include "ui/charts/ChartTooltip.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/table/TablePainters.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

// ---- sparkline and cell -----------------------------------------------------------------------

PopularityTrendSparkline::PopularityTrendSparkline(QList<PopularityPoint> points, int width, int height, QWidget *parent)
    : QWidget(parent), m_points(std::move(points))
{
    // The fixed size is also what sizeHint reports, since it returns the current size.
    setFixedSize(width, height);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PopularityTrendSparkline::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void PopularityTrendSparkline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    tablepaint::paintSparkline(p, QRectF(rect()), populartrend::values(m_points), m_opacity);
}

// Clickability is settled in the initializer list, before the body moves the points into the
// sparkline; after that they are read back through the sparkline.
PopularityTrendCell::PopularityTrendCell(QList<PopularityPoint> points, QWidget *parent)
    : QWidget(parent), m_clickable(populartrend::hasTrend(points))
{
    setFixedSize(48, 18);
    m_spark = new PopularityTrendSparkline(std::move(points), 48, 18, this);
    // The sparkline covers the whole cell, so it lets the mouse through and leaves hover and
    // clicks to the cell.
    m_spark->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_clickable) {
        setCursor(Qt::PointingHandCursor);
        const QString help = tablepaint::popularityTrendHelp(populartrend::values(m_spark->points()));
        setToolTip(help);
        setAccessibleName(help);
        setFocusPolicy(Qt::TabFocus);
    }
}

void PopularityTrendCell::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    if (m_clickable)
        m_spark->setOpacity(0.7);
    kit::confirmHoverOncePlaced(this, event);
}

void PopularityTrendCell::leaveEvent(QEvent *)
{
    m_hovering = false;
    m_spark->setOpacity(1);
}

void PopularityTrendCell::mouseReleaseEvent(QMouseEvent *event)
{
    // Acting on release inside the cell lets the user cancel a click by dragging off before
    // letting go.
    if (m_clickable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit open();
}

void PopularityTrendCell::keyPressEvent(QKeyEvent *event)
{
    // Return, Enter (the keypad's too) and Space open the history, as a click does.
    if (m_clickable && ((event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) || kit::isReturnKey(event))) {
        emit open();
        return;
    }
    // Other keys go to the base class, which ignores them so that a parent can handle them.
    QWidget::keyPressEvent(event);
}

// ---- chart ------------------------------------------------------------------------------------

PopularityHistoryChart::PopularityHistoryChart(QList<PopularityPoint> points, qreal height, QWidget *parent) : ChartWidget(parent)
{
    setChartHeight(height);
    setPoints(std::move(points));
}

// Replaces the content and everything derived from it. The runs are rebuilt and the selection
// dropped before contentChanged, so nothing refers to an index of the old points.
void PopularityHistoryChart::setPoints(QList<PopularityPoint> points, bool animated)
{
    m_points = std::move(points);
    m_data = populartrend::chartData(m_points);
    m_selected.reset();
    contentChanged();
    // An animation stopped before its end does not emit finished, so the cleanup below would not
    // run for it and it has to be deleted here.
    if (m_transition) {
        m_transition->stop();
        m_transition->deleteLater();
    }
    const int duration = kit::motionDuration(350);
    if (!animated || duration == 0) {
        // An interrupted fade may have left its effect installed; without removing it the new
        // content would stay partly transparent.
        if (graphicsEffect())
            setGraphicsEffect(nullptr);
        return;
    }
    // The new content fades in from a faint start on the ease-in-out curve.
    auto *fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0.2);
    // Installing an effect deletes the one before it, so a fade still in place from an interrupted
    // change goes away here.
    setGraphicsEffect(fade);
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(duration);
    animation->setEasingCurve(kit::easeInOut());
    animation->setStartValue(0.2);
    animation->setEndValue(1.0);
    // The fade is the connection's context object, so the connection ends with it and the lambda
    // cannot reach a deleted effect.
    connect(animation, &QVariantAnimation::valueChanged, fade, [fade](const QVariant &v) { fade->setOpacity(v.toReal()); });
    connect(animation, &QAbstractAnimation::finished, this, [this, animation] {
        if (graphicsEffect())
            setGraphicsEffect(nullptr);  // deletes the fade
        animation->deleteLater();
    });
    m_transition = animation;
    animation->start();
}

bool PopularityHistoryChart::hasChart() const
{
    // Counts reported weeks, not all weeks: ten points with a single value still show the
    // placeholder.
    return m_data.size() >= 2;
}

void PopularityHistoryChart::paintEvent(QPaintEvent *event)
{
    if (!hasChart()) {
        QPainter p(this);
        paintChartPlaceholder(p, QRectF(0, 0, width(), chartHeight()));
        return;
    }
    ChartWidget::paintEvent(event);
}

void PopularityHistoryChart::buildChart(chart::Chart &c) const
{
    const double n = double(m_points.size());
    // Weeks are placed by position, so 13 points span 0 to 12. The lower bound of 1 keeps the
    // domain from collapsing to zero width for a single point.
    c.xDomain = {0, std::max(n - 1, 1.0)};
    c.xPadding = 16;
    c.yDomain = chart::Range{0, 100};
    const QColor accent = Theme::accentBlue();

    c.xAxis.desiredCount = 4;
    // The weeks at 10: at 9 their strokes fall short of 4.5:1.
    c.xAxis.font = appFont(10, 400);
    c.xAxis.labelColor = Theme::textSecondary();
    c.xAxis.grid = Theme::opacity(Theme::hairline(), 0.4);
    // The label function below captures this copy, so it does not depend on the chart's member
    // staying unchanged. Copying a QList is cheap because the data is shared.
    const QList<PopularityPoint> points = m_points;
    // Weeks across a new year say the year.
    const auto firstWeek = points.isEmpty() ? std::nullopt : parseDayKey(points.first().week);
    const auto lastWeek = points.isEmpty() ? std::nullopt : parseDayKey(points.last().week);
    const QString format = firstWeek && lastWeek && axisShowsYear(*firstWeek, *lastWeek) ? QStringLiteral("MMM d, yyyy") : QStringLiteral("MMM d");
    c.xAxis.label = [points, format](double v) -> QString {
        const double r = std::round(v);
        // Only ticks on a whole week get a label: 3 names the fourth point, while 2.5 or a tick
        // beyond the last point stays blank.
        if (std::abs(v - r) > 1e-9 || r < 0 || r >= points.size())
            return {};
        return populartrend::weekLabel(points.at(int(r)).week, format);
    };
    c.yAxis.desiredCount = 4;
    c.yAxis.font = appFont(10, 400);
    c.yAxis.labelColor = Theme::textSecondary();
    c.yAxis.grid = Theme::opacity(Theme::hairline(), 0.6);
    c.yAxis.label = [](double v) { return QString::number(std::lround(v)); };

    // One series per run, so weeks without a value leave a gap.
    QList<QPointF> run;
    // Runs are numbered from 1, so -1 matches none; the first datum triggers a flush that finds
    // nothing to draw.
    int current = -1;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        c.area(run, 0, Theme::opacity(accent, 0.26), Theme::opacity(accent, 0.0));
        c.line(run, accent, chart::Stroke{2, Qt::RoundCap, Qt::RoundJoin});
        run.clear();
    };
    for (const populartrend::Datum &d : m_data) {
        if (d.run != current) {
            flush();
            current = d.run;
        }
        run.append(QPointF(d.index, d.value));
    }
    // A run is otherwise drawn only when the next one begins, so the last run needs its own flush.
    flush();
    QList<QPointF> dots;
    // A run of one week has no length to draw as a line, so it gets a dot instead.
    for (const populartrend::Datum &d : populartrend::isolated(m_data))
        dots.append(QPointF(d.index, d.value));
    if (!dots.isEmpty())
        c.points(dots, accent, 24);
}

bool PopularityHistoryChart::selectAt(QPointF pos, const chart::Frame &frame)
{
    std::optional<int> next;
    // The 16 points of slack on each side let a pointer just outside the plot still pick the first
    // or last week.
    if (frame.plot.adjusted(-16, 0, 16, 0).contains(pos)) {
        const int i = int(std::lround(frame.x.invert(pos.x())));
        if (i >= 0 && i < m_points.size())
            next = i;
    }
    // The result tells the caller whether the selection changed; moving within the same week gives
    // false.
    if (next == m_selected)
        return false;
    m_selected = next;
    return true;
}

bool PopularityHistoryChart::clearSelection()
{
    if (!m_selected)
        return false;
    m_selected.reset();
    return true;
}

// Works out the hover's geometry and paints only when given a painter. With a null painter it
// still returns the area the hover covers, so measuring and painting share one calculation.
QRectF PopularityHistoryChart::paintHover(QPainter *painter, const chart::Frame &frame) const
{
    if (!m_selected || *m_selected < 0 || *m_selected >= m_points.size() || !frame.valid())
        return {};
    const int i = *m_selected;
    const PopularityPoint &point = m_points.at(i);
    ChartTooltip tip;
    tip.title = populartrend::weekLabel(point.week, QStringLiteral("MMM d, yyyy"));
    // A week without a value can still be selected: it gets the rule and this text, but no dot.
    tip.value = point.value ? QString::number(*point.value) : QStringLiteral("Below Apple's threshold");
    const double x = frame.x(i);
    constexpr double symbolSize = 70;
    const double d = chart::symbolDiameter(symbolSize);
    const QRectF card = chart::placeAnnotationAbove(QPointF(x, frame.plot.top()), tip.size(), 6, frame.bounds);
    if (painter) {
        chart::paintRule(*painter, frame, i, Theme::opacity(Theme::textSecondary(), 0.4), chart::Stroke{});
        if (point.value)
            chart::paintPoint(*painter, frame.map(i, *point.value), Theme::accentBlue(), symbolSize);
        tip.paint(*painter, card);
    }
    // The area joins a strip 4 wide around the rule, the tooltip card and, below, a square twice
    // the dot's diameter, which leaves room around its edge.
    QRectF covered = QRectF(x - 2, frame.plot.top(), 4, frame.plot.height()) | card;
    if (point.value) {
        const QPointF dot = frame.map(i, *point.value);
        covered |= QRectF(dot.x() - d, dot.y() - d, 2 * d, 2 * d);
    }
    return covered;
}

QString PopularityHistoryChart::summary() const
{
    if (!hasChart())
        return QStringLiteral("Popularity history: not enough data yet");
    // The count includes weeks without a value, while the latest figure is the last reported one
    // and may belong to an earlier week than the last.
    return QStringLiteral("Popularity history, ") + countedNoun(m_points.size(), QStringLiteral("week")) + QStringLiteral(", latest %1").arg(m_data.last().value);
}

// ---- sheet ------------------------------------------------------------------------------------

PopularityTrendSheet::PopularityTrendSheet(QString term, QList<PopularityPoint> points, QWidget *parent)
    : QDialog(parent), m_term(std::move(term)), m_points(std::move(points))
{
    setWindowTitle(QStringLiteral("Popularity history"));
    setModal(true);
    setFixedSize(580, 340);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto *title = new ThemedLabel(QStringLiteral("Popularity history"), appFont(14, 600), Theme::Role::textPrimary);
    auto *subtitle = new ThemedLabel(QStringLiteral("Weekly search popularity for “") + m_term
                                         + QStringLiteral("” as reported by Apple. Higher is more searched."),
                                     appFont(11, 400), Theme::Role::textSecondary);
    // The term is inserted as it is; plain text keeps a label from reading tags in it as
    // formatting.
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    // Caps the subtitle at two lines so a long term cannot push the chart out of the fixed-size
    // sheet.
    subtitle->setMaximumHeight(QFontMetrics(appFont(11, 400)).lineSpacing() * 2 + 2);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    header->setAlignment(Qt::AlignTop);

    QList<SegmentedPills::Option> options;
    // The range travels through the pills as an int and is cast back in the selectionChanged
    // handler.
    for (PopularityTrendRange r : populartrend::allRanges())
        options.append({populartrend::rawValue(r), QVariant::fromValue(int(r))});
    m_pills = new SegmentedPills(options, QVariant::fromValue(int(m_range)));
    m_pills->setAccessibleName(QStringLiteral("Range"));
    connect(m_pills, &SegmentedPills::selectionChanged, this, [this](const QVariant &v) { setRange(PopularityTrendRange(v.toInt())); });
    header->addWidget(m_pills, 0, Qt::AlignTop);
    auto *done = new AppButton(QStringLiteral("Done"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small);
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    header->addWidget(done, 0, Qt::AlignTop);
    layout->addLayout(header);

    m_chart = new PopularityHistoryChart(populartrend::visiblePoints(m_points, m_range), 200);
    layout->addWidget(m_chart);
    // The note is taken from the full history, not the visible range, so changing the range leaves
    // it as it is.
    if (const auto note = populartrend::seasonalityNote(m_points)) {
        auto *noteLabel = new ThemedLabel(*note, appFont(11, 400), Theme::Role::textSecondary);
        noteLabel->setTextFormat(Qt::PlainText);
        noteLabel->setWordWrap(true);
        layout->addWidget(noteLabel);
    }
    layout->addStretch(1);
    applyTheme();
    connect(&Theme::shared(), &Theme::changed, this, &PopularityTrendSheet::applyTheme);
}

void PopularityTrendSheet::setRange(PopularityTrendRange range)
{
    // Also ends the loop if the pills signal the selection set below: m_range is already updated
    // by then, so the second call returns here.
    if (range == m_range)
        return;
    m_range = range;
    m_pills->setSelection(QVariant::fromValue(int(range)));
    // Filtering starts from the full list each time, so going from 30d back to All brings the
    // older weeks back.
    m_chart->setPoints(populartrend::visiblePoints(m_points, m_range), true);
}

void PopularityTrendSheet::applyTheme()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::cardBackground());
    setPalette(pal);
    setAutoFillBackground(true);
}

#include "moc_PopularityTrendViews.cpp"
