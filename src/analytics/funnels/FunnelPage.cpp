/*
 * Builds the funnel tab: headline panels, flow diagram, completion chart and step table, all fed
 * from one loaded report. A change of the store's request key starts a load; when the report
 * changes, the tab hands it to the view, which passes it on to each section through setReport. The
 * view switches between an empty note and the full page, and updates an existing full page in
 * place so that its widgets survive a reload. The installs panel is shared: the view updates it
 * and the headline places it in its strip. In the chart, painting, hovering and pointX build the
 * same chart and layout, so pixels and days agree.
 */
#include "analytics/funnels/FunnelPage.h"

#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsChartWidgets.h"
#include "analytics/frame/AnalyticsEventChips.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "analytics/frame/AnalyticsPanels.h"
#include "analytics/funnels/FunnelFlow.h"
#include "analytics/funnels/FunnelFlowModel.h"
#include "analytics/funnels/FunnelStageNames.h"
#include "analytics/funnels/FunnelsRule.h"
#include "app/AppRouter.h"
#include "app/WebHandoff.h"
#include "service/AuthStore.h"
#include "ui/CaptionText.h"
#include "ui/FlowLayout.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Theme.h"
#include "ui/charts/ChartLayer.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Counts are doubles, since a sampled install can stand for several, so they are rounded before
// they become text.
QString funnelWhole(double v) { return wholeNumber(std::round(v)); }


// A plain-looking link button ("Connect App Store reports"): underlined, the pointing hand.
class FunnelLinkButton : public PlainButton {
public:
    FunnelLinkButton(QString text, QWidget *parent) : PlainButton(parent), m_text(std::move(text))
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_text);
    }
    void setText(const QString &text)
    {
        m_text = text;
        setAccessibleName(text);
        // The size hint is measured from the text, so the layout has to be told to ask for it
        // again; update() alone would repaint within the old width.
        updateGeometry();
        update();
    }
    QString linkText() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(linkFont());
        return {fm.horizontalAdvance(m_text) + 2, fm.height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(linkFont());
        p.setPen(Theme::textSecondary());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
        paintFocusRing(p, QRectF(rect()), 3);
    }

private:
    // Measuring and painting both take the font from here. If they differed, the text could
    // outgrow the size hint.
    QFont linkFont() const
    {
        QFont f = appFont(12);
        f.setUnderline(true);
        return f;
    }
    QString m_text;
};

// Climbs from the widget through its parents and looks at each one's direct children, so the
// router nearest to the widget wins. The result is null when no ancestor holds one, and the caller
// has to check for that.
AppRouter *funnelRouterOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *router = w->findChild<AppRouter *>(QString(), Qt::FindDirectChildrenOnly))
            return router;
    return nullptr;
}

// Midnight UTC of the day, in milliseconds. The chart places points and marker rules by this
// value, and the axis labels and the pointer are read back in UTC too; a local zone at one end
// would shift days.
qint64 funnelDayMs(const QDate &date) { return QDateTime(date, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch(); }

} // namespace

// ---- headline -------------------------------------------------------------------------------

FunnelHeadline::FunnelHeadline(const AnalyticsFunnelReport &funnel, const QString &today, FunnelInstallsPanel *installs, QWidget *parent)
    : QWidget(parent), m_installs(installs)
{
    // The layout has to exist before setReport, which adds the strip to it.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    setReport(funnel, today);
}

void FunnelHeadline::setReport(const AnalyticsFunnelReport &funnel, const QString &today)
{
    // The installs panel is kept (it is updated in place); the strip around it is made anew.
    if (m_installs)
        m_installs->setParent(this);
    // The installs panel must be out of the strip by now, because a Qt parent takes its children
    // along when it is destroyed. The exchange clears m_strip in the same step, so the member does
    // not keep pointing at the old strip.
    kit::retire(std::exchange(m_strip, nullptr));
    auto *strip = new AnalyticsPanelStrip(2, 960, this);
    m_strip = strip;
    if (m_installs)
        strip->addPanel(m_installs);
    // A report without a complete stage passes on no share and shows "-" as its count; the panel
    // is still added, as are the trial and paid ones below, so the strip keeps its shape.
    const auto complete = funnel.stepOfKind(AnalyticsStageKind::complete);
    m_value = analyticsPercentText(complete ? complete->fromStart : std::nullopt);
    m_detail = (complete ? funnelWhole(complete->count) : QStringLiteral("-")) + QStringLiteral(" installs");
    // The days pass through funnelDaysBefore with the same today as the installs sparkline's, so
    // both small charts start from the same list of days.
    auto *spark = new AnalyticsSparkline(completionRateSeries(funnelDaysBefore(funnel.daily, today)), [] { return Theme::accentBlue(); }, 96, 32);
    strip->addPanel(new AnalyticsPanel(QStringLiteral("Completed onboarding"),
                                       QStringLiteral("Installs that finished onboarding at any time since their first open."), m_value, m_detail, spark));
    const auto trial = funnel.stepOfKind(AnalyticsStageKind::trial);
    strip->addPanel(new AnalyticsWindowPanel(QStringLiteral("Started a trial"), trial ? trial->fromStart : std::nullopt,
                                             trial ? trial->withinWindow : std::nullopt));
    const auto paid = funnel.stepOfKind(AnalyticsStageKind::paid);
    strip->addPanel(new AnalyticsWindowPanel(QStringLiteral("Paid"), paid ? paid->fromStart : std::nullopt, paid ? paid->withinWindow : std::nullopt));
    m_layout->addWidget(strip);
}

QString FunnelHeadline::completedValue() const { return m_value; }
QString FunnelHeadline::completedDetail() const { return m_detail; }

// ---- installs panel ---------------------------------------------------------------------------

FunnelInstallsPanel::FunnelInstallsPanel(const AnalyticsFunnelReport &funnel, QList<std::optional<double>> installs, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    // Just holds the first place in the column: setReport, called at the end of the constructor,
    // replaces it with a label that carries the report's hint.
    m_label = new AnalyticsPanelLabel(QStringLiteral("Installs"), QString(), this);
    column->addWidget(m_label, 0, Qt::AlignLeft);
    auto *row = new QHBoxLayout();
    row->setSpacing(12);
    m_figure = new ThemedLabel(QString(), tabularDigits(kit::trackedFont(28, 600, -0.6)), Theme::Role::textPrimary, 1.0, this);
    row->addWidget(m_figure, 0, Qt::AlignBottom);
    m_sparkline = new AnalyticsSparkline({}, [] { return Theme::accentBlue(); }, 96, 32, this);
    row->addWidget(m_sparkline, 0, Qt::AlignBottom);
    row->addStretch(1);
    column->addLayout(row);
    m_note = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, this);
    m_note->setWordWrap(true);
    column->addWidget(m_note);
    // The button starts without text; setReport fills it in. setReport also casts m_link back to
    // FunnelLinkButton, so no other kind of button may be put there.
    auto *link = new FunnelLinkButton(QString(), this);
    connect(link, &QAbstractButton::clicked, this, &FunnelInstallsPanel::connectStore);
    m_link = link;
    column->addWidget(m_link, 0, Qt::AlignLeft);
    column->addStretch(1);
    kit::followTheme(this);
    // Comes last, because setReport uses the column layout and each child made above.
    setReport(funnel, std::move(installs));
}

void FunnelInstallsPanel::setReport(const AnalyticsFunnelReport &funnel, QList<std::optional<double>> installs)
{
    m_funnel = funnel;
    m_line = FunnelInstallsFigures::storeNote(funnel);
    // The label is made anew for each report, as its hint is given to the constructor. Inserting
    // at index 0 keeps it above the figure.
    kit::retire(std::exchange(m_label, nullptr));
    m_label = new AnalyticsPanelLabel(QStringLiteral("Installs"), FunnelInstallsFigures::installsHint(funnel), this);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_label, 0, Qt::AlignLeft);
    m_figure->setText(funnelWhole(funnel.cohort.count));
    m_sparkline->setValues(std::move(installs));
    // The store line is either a note or the name to put into the link, and isNote decides which.
    // Exactly one of m_note and m_link is visible: with isNote false and the text "App Store", the
    // link reads "Connect App Store reports".
    m_note->setVisible(m_line.isNote);
    m_note->setText(m_line.isNote ? captionWithoutOrphan(m_line.text) : QString());
    m_link->setVisible(!m_line.isNote);
    static_cast<FunnelLinkButton *>(m_link)->setText(QStringLiteral("Connect ") + m_line.text + QStringLiteral(" reports"));
}

QString FunnelInstallsPanel::figureText() const { return m_figure->text(); }

// Takes the first route that applies: a connectAction, if one is set, replaces the built-in
// behaviour and learns whether the app is on Google Play. Otherwise a Google Play app is handed to
// the web settings, and another app goes to the App Store Connect anchor of the settings here.
void FunnelInstallsPanel::connectStore()
{
    const bool googlePlay = m_funnel.isGooglePlay();
    if (connectAction) {
        connectAction(googlePlay);
        return;
    }
    if (googlePlay) {
        // The application is the context and the callback is empty, so the handoff does not depend
        // on this panel still being there when it finishes.
        QCoro::connect(WebHandoff::open(QStringLiteral("settings/integrations"), &AuthStore::shared()), qApp, [] {});
    } else if (AppRouter *router = funnelRouterOf(this)) {
        router->show(AppSection::settings, SettingsAnchor::appStoreConnect);
    }
}

// ---- completion chart -----------------------------------------------------------------------

namespace {
// The surface the curve is painted on. It keeps no data: painting and pointer positions go to the
// chart, which holds the points and the selected day. Its own rect is what hoverAt and pointX lay
// out against, so an x of the pointer can be passed on unchanged.
class FunnelChartPlotArea : public QWidget {
public:
    explicit FunnelChartPlotArea(FunnelCompletionChart *chart) : QWidget(chart), m_chart(chart)
    {
        setFixedHeight(220);
        // Without tracking, Qt reports moves just while a mouse button is held, and the readout
        // would not follow a plain hover.
        setMouseTracking(true);
        setAccessibleName(QStringLiteral("Completed onboarding, by day of install"));
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_chart->paintPlot(p, QRectF(rect()));
    }
    void mouseMoveEvent(QMouseEvent *event) override { m_chart->hoverAt(event->position().x()); }
    void leaveEvent(QEvent *) override { m_chart->hoverAt(std::nullopt); }

private:
    FunnelCompletionChart *m_chart;
};
} // namespace

FunnelCompletionChart::FunnelCompletionChart(const AnalyticsFunnelReport &funnel, const QString &today, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(this);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 16, 20, 0);
    headerColumn->setSpacing(2);
    headerColumn->addWidget(new ThemedLabel(QStringLiteral("Completed onboarding, by day of install"), appFont(14, 600), Theme::Role::textPrimary, 1.0, header));
    auto *sub = new QHBoxLayout();
    sub->setSpacing(6);
    sub->addWidget(new ThemedLabel(QStringLiteral("Share of each day's new installs that finished it."), appFont(12), Theme::Role::textSecondary, 1.0, header));
    auto *info = new SymbolView(QStringLiteral("info.circle"), 12, Theme::Role::textSecondary, 1.0, header);
    info->setToolTip(plainToolTip(QStringLiteral("Today and days with fewer than 20 new installs are left out; the last days can read low while those "
                                                 "installs are still going through it.")));
    info->setAccessibleName(QStringLiteral("Which days are shown"));
    sub->addWidget(info);
    sub->addStretch(1);
    headerColumn->addLayout(sub);
    column->addWidget(header);
    auto *body = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(12, 16, 12, 8);
    // The layout of body takes the plot area over as a child of body. It still reaches the chart,
    // because it keeps its own pointer and does not go through its parent.
    m_plotArea = new FunnelChartPlotArea(this);
    bodyColumn->addWidget(m_plotArea);
    // Shares its place with the plot area; rebuild shows one of the two and hides the other.
    m_empty = new ThemedLabel(QStringLiteral("No data yet"), appFont(13), Theme::Role::textSecondary, 1.0, body);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFixedHeight(200);
    bodyColumn->addWidget(m_empty);
    column->addWidget(body);
    m_legend = new QWidget(this);
    auto *legendColumn = new QVBoxLayout(m_legend);
    legendColumn->setContentsMargins(0, 0, 0, 0);
    legendColumn->setSpacing(0);
    column->addWidget(m_legend);
    kit::followTheme(this);
    setReport(funnel, today);
}

void FunnelCompletionChart::setReport(const AnalyticsFunnelReport &funnel, const QString &today)
{
    m_funnel = funnel;
    m_today = today;
    rebuild();
}

// Derives the points, the marker notes and the legend from the stored report. The selection has to
// go with them, since m_selected is an index into m_points: index 25 kept from a month of days
// would read past the end of a week.
void FunnelCompletionChart::rebuild()
{
    using namespace FunnelCompletionFigures;
    m_points = FunnelCompletionFigures::points(m_funnel.daily, m_today);
    m_notes = markerNotes(m_funnel.markers);
    m_selected.reset();
    const bool empty = showsEmpty();
    m_plotArea->setVisible(!empty);
    m_empty->setVisible(empty);
    QLayout *legend = m_legend->layout();
    // The legend's old content is retired for each report, also when the new one has no markers
    // and the legend is hidden.
    kit::retireAll(legend);
    m_legend->setVisible(!m_funnel.markers.isEmpty());
    if (!m_funnel.markers.isEmpty()) {
        legend->addWidget(new FunnelsRule(m_legend));
        auto *host = new QWidget(m_legend);
        auto *flow = new FlowLayout(20, 4, host);
        flow->setContentsMargins(20, 10, 20, 10);
        QList<AnalyticsFunnelMarker> releases, listings;
        // Each marker goes to exactly one list, and a list that stays empty gets no label.
        for (const AnalyticsFunnelMarker &m : m_funnel.markers)
            (m.isRelease() ? releases : listings).append(m);
        if (!releases.isEmpty()) {
            auto *l = new ThemedLabel(QStringLiteral("Releases: ") + markerList(releases), appFont(12), Theme::Role::textSecondary, 1.0, host);
            flow->addWidget(l);
        }
        if (!listings.isEmpty()) {
            auto *l = new ThemedLabel(QStringLiteral("Listing changes: ") + markerList(listings), appFont(12), Theme::Role::textSecondary, 1.0, host);
            flow->addWidget(l);
        }
        legend->addWidget(host);
    }
    update();
    m_plotArea->update();
}

bool FunnelCompletionChart::showsEmpty() const
{
    // none_of is true for an empty list, so a report without days and one whose days all lack a
    // value both show the empty text.
    return std::none_of(m_points.cbegin(), m_points.cend(), [](const auto &p) { return p.value.has_value(); });
}

QRect FunnelCompletionChart::plotRect() const { return m_plotArea->rect(); }

namespace {
// Describes the chart in data units, days as UTC milliseconds against percent; sizes in pixels
// come later from layout(). Painting, hovering and pointX each call it with the same points and
// notes, and that keeps the curve and the pointer in step.
chart::Chart funnelCompletionChart(const QList<FunnelCompletionFigures::Point> &points, const QList<std::pair<QString, QString>> &notes)
{
    chart::Chart c;
    double lo = 0, hi = 1;
    bool first = true;
    for (const auto &p : points) {
        const double x = double(funnelDayMs(p.date));
        // The first point sets both ends. Starting from the default 0 would stretch the axis back
        // to 1970.
        lo = first ? x : std::min(lo, x);
        hi = first ? x : std::max(hi, x);
        first = false;
    }
    for (const auto &[date, text] : notes) {
        // Only the first ten characters are read, so a date with a time after it still counts as
        // its day. Text that does not parse gives an invalid date and the note is passed over.
        const QDate d = QDate::fromString(date.left(10), QStringLiteral("yyyy-MM-dd"));
        // Markers can widen the range set by the points, so that a rule just outside it is still
        // drawn. Without a point there is no range to widen, and the defaults stay.
        if (d.isValid() && !first) {
            lo = std::min(lo, double(funnelDayMs(d)));
            hi = std::max(hi, double(funnelDayMs(d)));
        }
    }
    // A single day gives lo equal to hi, a range of no width. It is widened to one day, 86,400,000
    // milliseconds, so that x can be mapped.
    if (hi <= lo)
        hi = lo + 86400000.0;
    c.xDomain = {lo, hi};
    c.xPadding = 6;
    c.xAxis.dates = true;
    c.xAxis.desiredCount = 5;
    c.xAxis.font = appFont(10);
    c.xAxis.labelColor = Theme::textTertiary();
    // An axis across a new year says the year.
    const bool withYear = axisShowsYear(QDateTime::fromMSecsSinceEpoch(qint64(lo), QTimeZone::utc()).date(),
                                        QDateTime::fromMSecsSinceEpoch(qint64(hi), QTimeZone::utc()).date());
    // withYear is captured by value, because the label function travels with the returned chart
    // and is called after this function has ended.
    c.xAxis.label = [withYear](double ms) {
        return axisDayText(QDateTime::fromMSecsSinceEpoch(qint64(ms), QTimeZone::utc()).date(), withYear);
    };
    c.yAxis.desiredCount = 4;
    c.yAxis.font = appFont(10);
    c.yAxis.labelColor = Theme::textSecondary();
    c.yAxis.grid = Theme::hairline();
    c.yAxis.label = [](double v) -> QString { return wholeNumber(std::round(v)) + QLatin1Char('%'); };
    const QColor blue = Theme::accentBlue();
    // Each run becomes an area and a line of its own, so the curve breaks between runs and does
    // not bridge them. The values are dereferenced unchecked below: runs must hold just points
    // that have one.
    for (const QList<FunnelCompletionFigures::Point> &run : FunnelCompletionFigures::runs(points)) {
        QList<QPointF> pts;
        for (const auto &p : run)
            pts.append({double(funnelDayMs(p.date)), *p.value});
        c.area(pts, 0, Theme::opacity(blue, 0.28), Theme::opacity(blue, 0.0));
        c.line(pts, blue, chart::Stroke{2, Qt::RoundCap, Qt::RoundJoin});
        // One point has no length for a line to show, so a day standing alone gets a dot.
        if (pts.size() == 1)
            c.points(pts, blue, 16);
    }
    for (const auto &[date, text] : notes) {
        const QDate d = QDate::fromString(date.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            c.rule(double(funnelDayMs(d)), Theme::opacity(Theme::textPrimary(), 0.35), chart::Stroke{1, Qt::FlatCap, Qt::MiterJoin, {3, 3}});
    }
    return c;
}
} // namespace

// Draws in layers, from the back: the chart with its marker rules, the marker dots, then the
// readout of the hovered day, so that the card covers what lies under it. A layout that gives no
// valid frame paints nothing.
void FunnelCompletionChart::paintPlot(QPainter &painter, const QRectF &rect) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const chart::Chart c = funnelCompletionChart(m_points, m_notes);
    // The 10 points at the top leave room for the marker dots, which reach 8 above the plot: their
    // centre is 4 above it and their radius is 4. hoverAt and pointX take off the same 10; change
    // them together.
    const chart::Frame frame = c.layout(rect.adjusted(0, 10, 0, 0));
    if (!frame.valid())
        return;
    c.paint(painter, frame);
    // A dot over each marker rule.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::textPrimary());
    for (const auto &[date, text] : m_notes) {
        const QDate d = QDate::fromString(date.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            painter.drawEllipse(QPointF(frame.x(double(funnelDayMs(d))), frame.plot.top() - 4), 4, 4);
    }
    if (!m_selected)
        return;
    // The index is in range because rebuild clears the selection whenever it replaces the points.
    const auto &point = m_points[*m_selected];
    const double x = frame.x(double(funnelDayMs(point.date)));
    chart::paintRule(painter, frame, double(funnelDayMs(point.date)), Theme::opacity(Theme::textSecondary(), 0.4), chart::Stroke{1});
    // A day without a value still gets its rule and card, which then reads "No data", but there is
    // no height at which to put a dot.
    if (point.value)
        chart::paintPoint(painter, frame.map(double(funnelDayMs(point.date)), *point.value), Theme::accentBlue(), 60);
    const QList<AnalyticsChartTooltip::Row> rows{{QStringLiteral("Completed"), readoutValue()}};
    const QSizeF size = AnalyticsChartTooltip::cardSize(readoutTitle(), rows, readoutChange());
    const QRectF card = chart::placeAnnotationAbove(QPointF(x, frame.plot.top()), size, 6, rect);
    AnalyticsChartTooltip::paintCard(painter, card, readoutTitle(), rows, readoutChange());
}

// Maps the pointer back to a time through the same layout that painted the chart, then takes the
// nearest point. No x, no points or no valid frame leaves next empty, which clears the readout.
void FunnelCompletionChart::hoverAt(std::optional<qreal> x)
{
    std::optional<qsizetype> next;
    if (x && !m_points.isEmpty()) {
        const chart::Chart c = funnelCompletionChart(m_points, m_notes);
        const chart::Frame frame = c.layout(QRectF(m_plotArea->rect()).adjusted(0, 10, 0, 0));
        if (frame.valid()) {
            const double ms = frame.x.invert(*x);
            next = FunnelCompletionFigures::nearestPoint(m_points, QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), QTimeZone::utc()));
        }
    }
    // Many moves stay nearest to the same day; those cause no repaint.
    if (next != m_selected) {
        m_selected = next;
        m_plotArea->update();
    }
}

// The way back from hoverAt: the x of a point within the plot area. An index outside the list, or
// a layout without a valid frame, gives none.
std::optional<qreal> FunnelCompletionChart::pointX(qsizetype index) const
{
    if (index < 0 || index >= m_points.size())
        return std::nullopt;
    const chart::Chart c = funnelCompletionChart(m_points, m_notes);
    const chart::Frame frame = c.layout(QRectF(m_plotArea->rect()).adjusted(0, 10, 0, 0));
    if (!frame.valid())
        return std::nullopt;
    return frame.x(double(funnelDayMs(m_points[index].date)));
}

QString FunnelCompletionChart::readoutTitle() const
{
    if (!m_selected)
        return {};
    const auto &p = m_points[*m_selected];
    // A day whose date could not be read is shown by its raw text, so the card still has a title.
    return p.date.isValid() ? formatUTC(QDateTime(p.date, QTime(0, 0), QTimeZone::utc()), QStringLiteral("ddd, MMM d")) : p.day;
}

QString FunnelCompletionChart::readoutValue() const
{
    if (!m_selected)
        return {};
    const auto &p = m_points[*m_selected];
    // A missing value is spelled out, since 0% would claim that nobody finished.
    return p.value ? formatAnalyticsNumber(*p.value, 1, 1) + QLatin1Char('%') : QStringLiteral("No data");
}

std::optional<QString> FunnelCompletionChart::readoutChange() const
{
    if (!m_selected)
        return std::nullopt;
    // The card gets a change line just when a note carries the selected day; the first match in
    // the order of the notes is used.
    for (const auto &[date, text] : m_notes)
        if (date == m_points[*m_selected].day)
            return text;
    return std::nullopt;
}

void FunnelCompletionChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Paints the card's background and border alone. The curve and the readout belong to the plot
    // area, a child that Qt paints after its parent.
    kit::paintChrome(p, QRectF(rect()), 12, Theme::cardBackground(), Theme::hairline());
}

void FunnelCompletionChart::mouseMoveEvent(QMouseEvent *event) { QWidget::mouseMoveEvent(event); }
void FunnelCompletionChart::leaveEvent(QEvent *event) { QWidget::leaveEvent(event); }
void FunnelCompletionChart::resizeEvent(QResizeEvent *event) { QWidget::resizeEvent(event); }

// ---- table ----------------------------------------------------------------------------------

namespace {
// In the order of the titles in setReport: Installs, % of installs, From previous, Dropped, Median
// time. The cells of a row follow the same order, so a new column means a change in all three
// places.
constexpr int kFunnelTableWidths[] = {88, 76, 92, 76, 84};

// The bar of one stage in the table: a full-width track with a darker part as long as the share of
// installs that got there. A stage nobody reached keeps the bare track. The width follows the row,
// so a resize needs no new data.
class FunnelTableBar : public QWidget {
public:
    FunnelTableBar(const AnalyticsFunnelStep &step, QWidget *parent) : QWidget(parent), m_step(step)
    {
        setObjectName(QStringLiteral("funnelTableBar"));
        setFixedHeight(20);
        setMinimumWidth(60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::subtleFill());
        p.drawRoundedRect(QRectF(rect()), 3, 3);
        if (!m_step.present)
            return;
        // A missing share counts as 0, and one above 1 fills the track without running past it. A
        // share of 0.4 on a bar 200 wide paints 80.
        const double share = std::clamp(m_step.fromStart.value_or(0), 0.0, 1.0);
        double opacity = 0.7;
        // The order matters: an optional stage is the faintest whatever its kind, because this
        // test comes first.
        if (m_step.optional)
            opacity = 0.25;
        else if (m_step.kind == AnalyticsStageKind::install)
            opacity = 0.85;
        else if (isMonetization(m_step.kind))
            opacity = 0.55;
        p.setBrush(Theme::opacity(Theme::textPrimary(), opacity));
        p.drawRoundedRect(QRectF(0, 0, width() * share, height()), 3, 3);
    }

private:
    AnalyticsFunnelStep m_step;
};

// The six columns: the stage cell takes the rest, the others their fixed widths.
QHBoxLayout *funnelTableColumns(QWidget *owner, QWidget *first, const QList<QWidget *> &rest)
{
    // The titles and each row are built here with the same spacing, and both sit inside side
    // margins of 20; that is what lines the columns up. The returned layout has no parent yet, so
    // the caller must put it on a widget or into another layout.
    auto *row = new QHBoxLayout();
    row->setSpacing(16);
    row->addWidget(first, 1);
    for (int i = 0; i < rest.size(); ++i) {
        // The index stops at 4, the last width, so a sixth cell would reuse it and not read past
        // the array.
        rest[i]->setFixedWidth(kFunnelTableWidths[std::min(i, 4)]);
        row->addWidget(rest[i], 0, Qt::AlignVCenter);
    }
    Q_UNUSED(owner);
    return row;
}

ThemedLabel *funnelCell(const QString &text, const QFont &font, Theme::Role role, QWidget *parent, Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter)
{
    auto *l = new ThemedLabel(text, font, role, 1.0, parent);
    l->setAlignment(align);
    return l;
}
} // namespace

FunnelTable::FunnelTable(const AnalyticsFunnelReport &funnel, QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    kit::followTheme(this);
    setReport(funnel);
}

std::optional<QString> FunnelTable::eventCaption(const AnalyticsFunnelStep &step)
{
    // The fixed stages name the event that counts them. A plain step leaves the switch and shows
    // its key, but just when that differs from the label, so the same word does not stand twice.
    // There is no default case, so a compiler that checks switches can point out a new kind.
    switch (step.kind) {
    case AnalyticsStageKind::install: return QStringLiteral("first app_open");
    case AnalyticsStageKind::start: return QStringLiteral("onboarding_start");
    case AnalyticsStageKind::complete: return QStringLiteral("onboarding_complete");
    case AnalyticsStageKind::paywall: return QStringLiteral("paywall_view");
    case AnalyticsStageKind::trial: return QStringLiteral("trial_start");
    case AnalyticsStageKind::paid: return QStringLiteral("purchase");
    case AnalyticsStageKind::step: break;
    }
    return step.key != step.label ? std::optional<QString>(step.key) : std::nullopt;
}

QString FunnelTable::fairFigureText(const AnalyticsWindowFigure &f)
{
    // Without an eligible install there is no rate to show, so the text says why. The test looks
    // at eligible.installs, while the sentence prints the rounded eligible.count.
    if (f.eligible.installs != 0)
        return QStringLiteral("Within ") + groupedInteger(f.days) + (f.days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"))
               + QStringLiteral(" of the first open: ") + analyticsPercentText(f.rate) + QStringLiteral(" of the ") + funnelWhole(f.eligible.count)
               + QStringLiteral(" installs at least that old.");
    const QString days = QString::number(f.days);
    return QStringLiteral("No install in this period is ") + days + QStringLiteral(" days old yet, so there is no fair ") + days + QStringLiteral("-day figure.");
}

QString FunnelTable::subtitle() const
{
    QString s = QStringLiteral("Installs first opened ") + analyticsRangeLabel(m_funnel.filters.from, m_funnel.filters.to) + QStringLiteral(", followed to today.");
    if (m_funnel.sampled) {
        const double pct = m_funnel.minRate * 100;
        // A rate above zero but under 0.1% would round to nothing, so it gets a fixed text: a
        // minRate of 0.0005 is 0.05 percent and reads "<0.1%". From 10 percent on, the last
        // argument drops from 1 to 0.
        const QString rate = pct > 0 && pct < 0.1 ? QStringLiteral("<0.1%") : formatAnalyticsNumber(pct, 0, pct < 10 ? 1 : 0) + QLatin1Char('%');
        s += QStringLiteral(" Sampled data, scaled up from as low as ") + rate + QStringLiteral(" of installs.");
    }
    return s;
}

QStringList FunnelTable::methodParagraphs() const
{
    // The median paragraph changes with the report: with 5,000 installs and a median sample of
    // 2,000 it adds how many installs the median comes from; if the sample is as large as the
    // cohort, the bracket is left out.
    QStringList out{
        QStringLiteral("**Installs** are first tracked opens: every install whose first open falls in the period (debug builds never count). Each stage "
                       "counts the installs that reached it at any time since, so a young cohort has had less time to convert."),
        QStringLiteral("**From previous** is the share of the installs at the stage above that also reached this one. **Dropped** is the rest of them."),
        QStringLiteral("**Optional steps** are steps not every install is meant to see: a later step holds clearly more installs, so the rest went past it "
                       "by design (a branch, an experiment arm, a step of another version). They lose nobody, show the share of the stage above that saw "
                       "them, and the next step is compared with the stage above them. When the period mixes versions whose steps differ, more installs "
                       "can complete onboarding than reach any single step; then every step shows as optional (filter by version to see one version's "
                       "path)."),
        QStringLiteral("**Median time** is, per install, the time since the last earlier stage it reached, and the middle value over installs")
            + (double(m_funnel.cohort.installs) > m_funnel.medianSample
                   ? QStringLiteral(" (from ") + funnelWhole(m_funnel.medianSample) + QStringLiteral(" installs spread over the period)")
                   : QString())
            + QLatin1Char('.'),
        QStringLiteral("**Trial and paid** also show a fair figure: the share that converted within a fixed number of days of the first open, among "
                       "installs at least that old. That one compares across periods and versions; the bars do not."),
        QStringLiteral("**Store downloads** are every download the store reported for the same days. Filters other than country do not apply to them."),
    };
    // Follows the same sampled flag as the sentence in subtitle, so the explanation is there
    // whenever the subtitle speaks of sampling.
    if (m_funnel.sampled)
        out.append(QStringLiteral("**Sampling.** When an account is on course to pass its monthly allowance, only a share of new installs is collected. Each "
                                  "collected install counts as several (1 / its rate), so totals estimate all installs."));
    return out;
}

std::optional<QString> FunnelTable::greyedNote() const
{
    // all_of is true for an empty list, so a funnel without stages gets no note.
    if (std::all_of(m_funnel.steps.cbegin(), m_funnel.steps.cend(), [](const AnalyticsFunnelStep &s) { return s.present; }))
        return std::nullopt;
    return QStringLiteral("Greyed stages were not reached by any install in this period")
           + (m_funnel.filters.version ? QStringLiteral(", for example steps that version ") + *m_funnel.filters.version + QStringLiteral(" does not have")
                                       : QString())
           + QLatin1Char('.');
}

// Builds the whole table again from the report: header, column titles, one row per stage, then the
// common width of the names and the closing note. The old widgets are retired and m_cells emptied
// first, so nothing of the last report is left among the new rows.
void FunnelTable::setReport(const AnalyticsFunnelReport &funnel)
{
    m_funnel = funnel;
    m_cells.clear();
    kit::retireAll(m_layout);
    // Header.
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 12, 20, 12);
    headerRow->setSpacing(8);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(new ThemedLabel(QStringLiteral("Funnel"), appFont(14, 600), Theme::Role::textPrimary, 1.0, header));
    auto *sub = new ThemedLabel(subtitle(), appFont(12), Theme::Role::textSecondary, 1.0, header);
    sub->setWordWrap(true);
    titles->addWidget(sub);
    headerRow->addLayout(titles, 1);
    headerRow->addSpacing(8);
    headerRow->addWidget(new AnalyticsMethodNote(QStringLiteral("How this is calculated"), methodParagraphs(), header), 0, Qt::AlignTop);
    m_layout->addWidget(header);
    m_layout->addWidget(new FunnelsRule(this));
    // Column titles.
    auto *columns = new QWidget(this);
    const QFont titleFont = kit::trackedFont(11, 500, 0.4);
    // Appended in column order, as the position in this list picks the fixed width.
    QList<QWidget *> rest;
    for (const char *t : {"Installs", "% of installs", "From previous", "Dropped", "Median time"}) {
        auto *l = funnelCell(QString::fromLatin1(t).toUpper(), titleFont, Theme::Role::textSecondary, columns);
        l->setWordWrap(true);
        rest.append(l);
    }
    auto *columnRow = funnelTableColumns(columns, funnelCell(QStringLiteral("STAGE"), titleFont, Theme::Role::textSecondary, columns, Qt::AlignLeft | Qt::AlignVCenter), rest);
    columnRow->setContentsMargins(20, 8, 20, 8);
    columns->setLayout(columnRow);
    m_layout->addWidget(columns);
    // Rows.
    QList<QWidget *> nameColumns;
    for (qsizetype i = 0; i < funnel.steps.size(); ++i) {
        const AnalyticsFunnelStep &s = funnel.steps[i];
        const bool money = isMonetization(s.kind);
        // The thick rule goes above the first monetization stage that follows another kind, or
        // that opens the list. For a plain step and then two monetization stages, just the first
        // of those two has it.
        const bool bandAbove = money && (i == 0 || !isMonetization(funnel.steps[i - 1].kind));
        m_layout->addWidget(new FunnelsRule(this, bandAbove ? 4 : 1, bandAbove));
        auto *row = new QWidget(this);
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(20, 10, 20, 10);
        rowColumn->setSpacing(6);
        const Theme::Role ink = s.present ? Theme::Role::textPrimary : Theme::Role::textSecondary;
        // Stage cell.
        auto *stage = new QWidget(row);
        auto *stageRow = new QHBoxLayout(stage);
        stageRow->setContentsMargins(0, 0, 0, 0);
        stageRow->setSpacing(16);
        auto *names = new QWidget(stage);
        // Collected for the pass after the loop, which gives all of them one width.
        nameColumns.append(names);
        auto *nameColumn = new QVBoxLayout(names);
        // Plain steps are set in by 12, so they read as parts of the onboarding between the fixed
        // stages.
        nameColumn->setContentsMargins(s.kind == AnalyticsStageKind::step ? 12 : 0, 0, 0, 0);
        nameColumn->setSpacing(2);
        auto *nameRow = new QHBoxLayout();
        nameRow->setSpacing(6);
        // The stage goes by the one name the diagram above gives it ("sign_up" reads "Sign up").
        const QString stageName = stageDisplayName(s.label, s.key);
        auto *name = new ThemedLabel(stageName, appFont(13, s.kind == AnalyticsStageKind::step ? 400 : 500), ink, 1.0, names);
        name->setElided();
        nameRow->addWidget(name);
        if (s.optional)
            nameRow->addWidget(new AnalyticsBadge(QStringLiteral("Optional"), AnalyticsBadge::Style::quiet,
                                                  QStringLiteral("Optional: not every install sees this step (a branch, an experiment arm or another version)."),
                                                  names));
        nameRow->addStretch(1);
        nameColumn->addLayout(nameRow);
        if (const auto caption = eventCaption(s)) {
            auto *c = new ThemedLabel(*caption, monospacedFont(11), Theme::Role::textSecondary, 1.0, names);
            c->setElided();
            nameColumn->addWidget(c);
        }
        stageRow->addWidget(names);
        stageRow->addWidget(new FunnelTableBar(s, stage), 1);
        // One text per column after the stage. Unlike the first two, the last three do not look at
        // present: each shows "-" when its own value is missing.
        const QStringList texts{
            s.present ? funnelWhole(s.count) : QStringLiteral("Not reached"),
            s.present ? analyticsPercentText(s.fromStart) : QStringLiteral("-"),
            !s.fromPrevious ? QStringLiteral("-") : analyticsPercentText(s.fromPrevious) + (s.optional ? QStringLiteral(" saw it") : QString()),
            s.dropOff ? funnelWhole(*s.dropOff) : QStringLiteral("-"),
            s.medianSeconds ? analyticsDurationText(s.medianSeconds) : QStringLiteral("-"),
        };
        // Keeps the stage name and the same five texts the labels below show, so m_cells matches
        // the screen row by row.
        m_cells.append(QStringList{stageName} + texts);
        QList<QWidget *> cells;
        for (int c = 0; c < texts.size(); ++c)
            cells.append(funnelCell(texts[c], tabularDigits(appFont(13, c == 0 ? 500 : 400)), ink, row));
        rowColumn->addLayout(funnelTableColumns(row, stage, cells));
        // The sentence needs a window figure and a stage that was reached; it goes under the cells
        // and can wrap over the full width of the row.
        if (s.withinWindow && s.present) {
            auto *fair = new ThemedLabel(fairFigureText(*s.withinWindow), appFont(12), Theme::Role::textSecondary, 1.0, row);
            fair->setWordWrap(true);
            rowColumn->addWidget(fair);
        }
        m_layout->addWidget(row);
    }
    // One names column for every row, as wide as its widest name with its badge (120 to 240
    // points; a longer name is cut at its end), so that every bar starts at the same x.
    int namesWidth = 120;
    // Needs a pass of its own after the rows, since the widest name is not known until the last of
    // them is built.
    for (QWidget *names : std::as_const(nameColumns))
        namesWidth = std::max(namesWidth, names->sizeHint().width());
    // Names of 90, 150 and 310 give 310, cut to 240; names of 90 and 100 stay at the starting 120.
    namesWidth = std::min(namesWidth, 240);
    for (QWidget *names : std::as_const(nameColumns))
        names->setFixedWidth(namesWidth);
    if (const auto note = greyedNote()) {
        m_layout->addWidget(new FunnelsRule(this));
        auto *l = new ThemedLabel(*note, appFont(12), Theme::Role::textSecondary, 1.0, this);
        l->setWordWrap(true);
        l->setContentsMargins(20, 10, 20, 10);
        m_layout->addWidget(l);
    }
}

void FunnelTable::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Strokes the border and fills nothing, so whatever lies behind the table shows through.
    kit::strokeInside(p, QRectF(rect()), 12, Theme::hairline());
}

// ---- the loaded report ----------------------------------------------------------------------

AnalyticsFunnelView::AnalyticsFunnelView(const AnalyticsFunnelReport &funnel, const QString &today, QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setReport(funnel, today);
}

QString AnalyticsFunnelView::emptyText(const AnalyticsFunnelReport &funnel)
{
    const AnalyticsFiltersEcho &f = funnel.filters;
    // One filter set is enough for the sentence to mention filters, so that an empty result is not
    // taken for an app without installs.
    const bool filtered = f.version || f.platform || f.country || f.experiment || f.uprop || f.did || f.didnt;
    return QStringLiteral("No installs were first opened in ") + analyticsRangeLabel(f.from, f.to) + (filtered ? QStringLiteral(" with these filters") : QString())
           + QLatin1Char('.');
}

// m_empty doubles as the state of the view: it is set exactly while the note is shown, so
// setReport has to null it on the way back to the full page.
bool AnalyticsFunnelView::showsEmptyNote() const { return m_empty != nullptr; }

// The view is in one of two states, the empty note or the full page, and each report decides which
// by whether the cohort holds an install. Going from one to the other retires the old side; a
// further report for a full page goes to the existing sections.
void AnalyticsFunnelView::setReport(const AnalyticsFunnelReport &funnel, const QString &today)
{
    const bool empty = funnel.cohort.installs == 0;
    if (empty) {
        // The sections live inside m_full and go with it, so each pointer to them is cleared here.
        // m_full itself decides below whether to update or to build.
        kit::retire(std::exchange(m_full, nullptr));
        m_full = nullptr;
        m_installs = nullptr;
        m_headline = nullptr;
        m_flow = nullptr;
        m_chart = nullptr;
        m_table = nullptr;
        m_allNumbers = nullptr;
        // The note is made again for each empty report, because its text names the period and
        // mentions filters.
        kit::retire(std::exchange(m_empty, nullptr));
        m_empty = new AnalyticsEmptyNote(emptyText(funnel), std::nullopt, false, this);
        m_layout->addWidget(m_empty);
        return;
    }
    kit::retire(std::exchange(m_empty, nullptr));
    m_empty = nullptr;
    QList<std::optional<double>> installs;
    // One entry per day in the order given, as the sparkline draws them.
    for (const AnalyticsFunnelDay &d : funnelDaysBefore(funnel.daily, today))
        installs.append(d.installs);
    if (m_full) {
        // Updated in place: the hover, the open numbers and the scroll position stay.
        m_installs->setReport(funnel, installs);
        // Runs after the installs panel has its new figures; the headline then moves that same
        // panel into a new strip.
        m_headline->setReport(funnel, today);
        m_flow->setSteps(funnel.steps);
        m_chart->setReport(funnel, today);
        m_table->setReport(funnel);
        return;
    }
    m_full = new QWidget(this);
    auto *column = new QVBoxLayout(m_full);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    // Has to come before the headline, whose constructor already places this panel in its strip.
    m_installs = new FunnelInstallsPanel(funnel, installs, m_full);
    m_headline = new FunnelHeadline(funnel, today, m_installs, m_full);
    column->addWidget(m_headline);
    // The two false values ask for the full form and leave out stages nobody reached. The table
    // below still lists those, greyed.
    m_flow = new FunnelFlow(funnel.steps, QStringLiteral("Install to paid"), false, false, m_full);
    column->addWidget(m_flow);
    m_chart = new FunnelCompletionChart(funnel, today, m_full);
    column->addWidget(m_chart);
    m_table = new FunnelTable(funnel);
    m_allNumbers = new AnalyticsAllNumbers(QStringLiteral("All numbers, step by step"), m_table, m_full);
    column->addWidget(m_allNumbers);
    m_layout->addWidget(m_full);
}

// ---- the tab --------------------------------------------------------------------------------

namespace {
// Stands in for the page while the report loads, with blocks for the panels, the flow and the
// chart at the spacing of 20 that the real page uses.
class FunnelSkeleton : public QWidget {
public:
    explicit FunnelSkeleton(QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(20);
        column->addWidget(new AnalyticsPanelsSkeleton(4, this));
        column->addWidget(new AnalyticsFlowSkeleton(10, true, this));
        auto *block = new QWidget(this);
        block->setFixedHeight(256);
        block->installEventFilter(this);
        m_block = block;
        column->addWidget(block);
        setAccessibleName(QStringLiteral("Loading"));
        kit::followTheme(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The block is a plain widget, painted from here by filtering its paint event. Returning
        // true ends the event, so the widget's own handling does not follow; other events take the
        // usual way.
        if (watched == m_block && event->type() == QEvent::Paint) {
            QPainter p(m_block);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::opacity(Theme::subtleFill(), 0.6));
            p.drawRoundedRect(QRectF(m_block->rect()), 12, 12);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QWidget *m_block;
};
} // namespace

AnalyticsFunnelTab::AnalyticsFunnelTab(AnalyticsAppStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    m_report = new AnalyticsReport<AnalyticsFunnelReport>(QStringLiteral("funnel"), std::nullopt, true, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QPointer<AnalyticsFunnelTab> self(this);
    // The first function makes the placeholder and the second makes the view. The second
    // dereferences the report's value, so it may be called just when one is there.
    m_content = new AnalyticsReportContent(
        m_report, [this] { return static_cast<QWidget *>(new FunnelSkeleton(nullptr)); },
        [this] { return static_cast<QWidget *>(new AnalyticsFunnelView(*m_report->value(), m_store.today())); }, this);
    column->addWidget(m_content);
    connect(m_content, &AnalyticsReportContent::retry, this, &AnalyticsFunnelTab::load);
    // The signal can arrive while the placeholder is shown or while there is no value. Both are
    // checked, so just an existing view is updated here; a first one comes from the function given
    // above.
    connect(m_report, &AnalyticsReportBase::changed, this, [this] {
        if (auto *v = view(); v && m_report->value())
            v->setReport(*m_report->value(), m_store.today());
    });
    connect(&store, &AnalyticsAppStore::changed, this, &AnalyticsFunnelTab::storeChanged);
    // Starts the first load. It runs after the connections are made, so no signal of that load is
    // missed.
    storeChanged();
}

// The content may be another widget, such as the placeholder; the cast then gives null, and
// callers have to expect it.
AnalyticsFunnelView *AnalyticsFunnelTab::view() const { return qobject_cast<AnalyticsFunnelView *>(m_content->content()); }

// The callback is empty because the result arrives through the report's changed signal. Retry
// calls this directly, without the key check of storeChanged, so the same request can be sent
// again.
void AnalyticsFunnelTab::load() { QCoro::connect(m_report->load(&m_store, {}, true), this, [] {}); }

void AnalyticsFunnelTab::storeChanged()
{
    const AnalyticsRequestKey key = m_store.requestKey();
    // The store reports more changes than those that matter here; an unchanged key means the same
    // request, and nothing is loaded. The key is kept before load() runs, so a further change
    // signal during the load does not start a second one.
    if (m_key == key)
        return;
    m_key = key;
    load();
}

#include "moc_FunnelPage.cpp"
