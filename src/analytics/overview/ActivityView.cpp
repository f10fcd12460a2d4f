/*
 * Builds the Activity page from one report and the text of today's date: an active-installs chart
 * beside or above a stickiness card, a strip of four figure panels, and a list of screens with
 * bars. The constructor makes the lasting widgets empty, then refresh() fills them from the stored
 * report and arrange() sets the layout for a width. setReport() stores new data and runs refresh()
 * again, while resizing runs only arrange(). The small canvases paint from values held by their
 * owning widgets, so an owner has to call update() on them after a change. A separate skeleton
 * stands in for the page while it loads.
 */
#include "analytics/overview/ActivityView.h"

#include "analytics/data/AnalyticsFilterBar.h"
#include "analytics/data/AnalyticsFormat.h"
#include "analytics/frame/AnalyticsChartWidgets.h"
#include "analytics/frame/AnalyticsPanels.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Theme.h"
#include "ui/controls/Cards.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace {

// The width from which the page counts as wide. It decides how the two cards are arranged and is
// also handed to the panel strip.
constexpr int kActivityWideWidth = 960;

Card *activityCard(QWidget *parent)
{
    auto *card = new Card(16, nullptr, parent);
    card->contentLayout()->setContentsMargins(20, 16, 20, 16);
    return card;
}

// A function, not a constant, because the sparklines are given a pointer to it.
QColor activityAccent() { return Theme::accentBlue(); }

QString activityCount(double v) { return wholeNumber(double(analyticsRoundedCount(v))); }

// The change is relative to the earlier value: 3 after 2 gives 0.5, so "+50% vs before". An
// earlier value of 0 has no relative change and would divide by zero, so there is no text then.
std::optional<QString> activityVersusBefore(std::optional<double> current, std::optional<double> previous)
{
    if (!current || !previous || *previous == 0)
        return std::nullopt;
    return activityChangeText((*current - *previous) / *previous) + QStringLiteral(" vs before");
}

// A day without sessions becomes an absent value instead of a 0, and the list keeps one entry per
// day.
QList<std::optional<double>> activitySessionLine(const QList<ActivityDay> &days)
{
    QList<std::optional<double>> out;
    for (const ActivityDay &d : days)
        out.append(d.sessions > 0 ? std::optional<double>(d.sessions) : std::nullopt);
    return out;
}

// A screen's name over its bar: the bar (primary text at 7 %) spans the share of the padded area.
class ActivityScreenName : public QLabel {
public:
    ActivityScreenName(const QString &text, double fraction, QWidget *parent) : QLabel(text, parent), m_fraction(fraction)
    {
        // Without this, QLabel would guess the format and could measure a name that looks like
        // markup as rich text.
        setTextFormat(Qt::PlainText);
        setFont(appFont(13));
        setContentsMargins(10, 6, 10, 6);
        // The Ignored width keeps a long name from widening its row; the name takes the space left
        // over and is shortened when painted.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setProperty("qmElides", true);
    }
    double fraction() const { return m_fraction; }

protected:
    // Replaces QLabel's own painting, so the text has to be drawn here too. The bar comes first to
    // lie behind it, and it runs over the full widget width, margins included: 200 pixels at a
    // fraction of 0.5 give a bar of 100.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_fraction > 0) {
            QPainterPath bar;
            bar.addRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 6, 6);
            p.fillPath(bar, Theme::opacity(Theme::textPrimary(), 0.07));
        }
        p.setPen(Theme::textPrimary());
        p.setFont(font());
        const QRect area = contentsRect();
        p.drawText(area, Qt::AlignLeading | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
    // Without this the minimum would be that of the whole text; at 40 pixels a name can shrink and
    // be elided instead.
    QSize minimumSizeHint() const override { return QSize(40, QLabel::sizeHint().height()); }

private:
    double m_fraction;
};

} // namespace

// ---- share line ------------------------------------------------------------------------------------

class ActivityShareLine::Canvas : public QWidget {
public:
    // Runs while the owner is still being constructed, so it may only store the pointer and not
    // read the owner's values.
    explicit Canvas(ActivityShareLine *owner) : QWidget(owner), m_owner(owner)
    {
        setMinimumHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A single point makes no line, so nothing is drawn below two.
        const QList<QPointF> pts = m_owner->points();
        if (pts.size() < 2)
            return;
        double top = 0;
        for (const QPointF &p : pts)
            top = std::max(top, p.y());
        // Leaves headroom: the highest value reaches 1 / 1.25, or 80 percent, of the height. When
        // no value is above 0 there is no scale to divide by, and painting stops.
        top *= 1.25;
        if (top <= 0)
            return;
        const double w = width(), h = height();
        // The horizontal scale covers all days, absent ones included, so a point keeps its day's
        // place. With 5 values on 200 pixels, index 1 lies at 1 / 4 of the width, at 50. Absent
        // days between two points are bridged by a straight line.
        const double n = double(std::max<qsizetype>(m_owner->m_values.size() - 1, 1));
        QPainterPath line;
        for (int i = 0; i < pts.size(); ++i) {
            const QPointF at(pts[i].x() / n * w, h - pts[i].y() / top * h);
            if (i == 0)
                line.moveTo(at);
            else
                line.lineTo(at);
        }
        // The fill copies the line before it is closed, then drops to the bottom edge under the
        // last point and returns under the first. The line itself stays open, so no stroke runs
        // along the bottom.
        QPainterPath area = line;
        area.lineTo(pts.last().x() / n * w, h);
        area.lineTo(pts.first().x() / n * w, h);
        area.closeSubpath();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(area, Theme::opacity(Theme::textPrimary(), 0.06));
        p.setPen(QPen(Theme::textPrimary(), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.drawPath(line);
    }

private:
    ActivityShareLine *m_owner;
};

ActivityShareLine::ActivityShareLine(QList<std::optional<double>> values, QWidget *parent) : QWidget(parent), m_canvas(new Canvas(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(m_canvas, 1);
    column->addWidget(new ThemedLabel(QStringLiteral("By day"), appFont(11), Theme::Role::textSecondary, 1.0, this));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setValues(std::move(values));
}

// Takes the place of the old values and decides anew whether the widget is visible, so it can
// vanish and return as reports change.
void ActivityShareLine::setValues(QList<std::optional<double>> values)
{
    m_values = std::move(values);
    setVisible(showsLine());
    m_canvas->update();
}

// The x of a point is its index among all values, not among the points: 0.2, absent, 0.3 give (0,
// 0.2) and (2, 0.3). The canvas scales by that index.
QList<QPointF> ActivityShareLine::points() const
{
    QList<QPointF> out;
    for (int i = 0; i < m_values.size(); ++i)
        if (m_values[i])
            out.append(QPointF(i, *m_values[i]));
    return out;
}

// ---- screens ---------------------------------------------------------------------------------------

QList<double> ActivityScreenBars::barFractions(const QList<ActivityScreen> &screens)
{
    // Bars are measured against the busiest screen, not against the total, so their length differs
    // from the percentage printed beside them. Events of 200 and 50 give 1.0 and 0.25. If no
    // screen has events above 0, every fraction is 0 and nothing is divided.
    double largest = 0;
    for (const ActivityScreen &s : screens)
        largest = std::max(largest, s.events);
    QList<double> out;
    for (const ActivityScreen &s : screens)
        out.append(largest > 0 ? std::clamp(s.events / largest, 0.0, 1.0) : 0.0);
    return out;
}

// The rows are built once, here; ActivityView::refresh makes a new widget when the screens change.
ActivityScreenBars::ActivityScreenBars(QList<ActivityScreen> screens, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const QList<double> fractions = barFractions(screens);
    for (int i = 0; i < screens.size(); ++i) {
        const ActivityScreen &s = screens[i];
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *name = new ActivityScreenName(activityScreenLabel(s.value), fractions[i], this);
        // The tooltip carries the name as sent, since the label may have been reworded and cut
        // short.
        name->setToolTip(plainToolTip(s.value));
        name->setAccessibleName(activityScreenLabel(s.value));
        m_names.append(name);
        row->addWidget(name, 1);
        auto *figures = new QHBoxLayout;
        figures->setSpacing(8);
        auto *views = new ThemedLabel(activityCount(s.events), tabularDigits(appFont(13, 500)), Theme::Role::textPrimary, 1.0, this);
        views->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *share = new ThemedLabel(analyticsPercentText(s.share), tabularDigits(appFont(12)), Theme::Role::textSecondary, 1.0, this);
        // Every row is a layout of its own, so columns do not align by themselves. The minimum
        // width keeps short and long percentages from shifting the view counts.
        share->setMinimumWidth(40);
        share->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        figures->addWidget(views);
        figures->addWidget(share);
        row->addLayout(figures);
        row->addWidget(new AnalyticsDailyBars(s.daily, 112, 24, this));
        column->addLayout(row);
    }
}

// ---- stickiness ------------------------------------------------------------------------------------

class ActivityStickinessCard::Gauge : public QWidget {
public:
    explicit Gauge(ActivityStickinessCard *owner) : QWidget(owner), m_owner(owner)
    {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::opacity(Theme::textPrimary(), 0.08));
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        // The fraction is read from the owner at paint time and already lies between 0 and 1, so
        // the fill cannot run past the track: 0.25 of 400 pixels gives 100. At 0 only the track is
        // seen.
        const double w = width() * m_owner->m_fraction;
        if (w > 0) {
            p.setBrush(Theme::textPrimary());
            p.drawRoundedRect(QRectF(0, 0, w, height()), 4, 4);
        }
    }

private:
    ActivityStickinessCard *m_owner;
};

ActivityStickinessCard::ActivityStickinessCard(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 16);
    outer->setSpacing(16);
    auto *head = new QVBoxLayout;
    head->setSpacing(4);
    head->addWidget(new AnalyticsPanelLabel(QStringLiteral("Stickiness \u00b7 DAU / MAU"),
                                            QStringLiteral("Mean daily active installs over mean monthly active installs: how many of the "
                                                           "month's users come on a given day."),
                                            this));
    QFont big = tabularDigits(appFont(36, 600));
    big.setLetterSpacing(QFont::AbsoluteSpacing, -0.8);
    m_value = new ThemedLabel(QStringLiteral("-"), big, Theme::Role::textPrimary, 1.0, this);
    m_previous = new ThemedLabel(QStringLiteral("-"), appFont(12), Theme::Role::textSecondary, 1.0, this);
    head->addWidget(m_value);
    head->addWidget(m_previous);
    outer->addLayout(head);
    auto *gaugeColumn = new QVBoxLayout;
    gaugeColumn->setSpacing(6);
    m_gauge = new Gauge(this);
    gaugeColumn->addWidget(m_gauge);
    auto *ends = new QHBoxLayout;
    ends->addWidget(new ThemedLabel(QStringLiteral("Daily"), appFont(11), Theme::Role::textSecondary, 1.0, this));
    ends->addStretch(1);
    ends->addWidget(new ThemedLabel(QStringLiteral("Monthly"), appFont(11), Theme::Role::textSecondary, 1.0, this));
    gaugeColumn->addLayout(ends);
    outer->addLayout(gaugeColumn);
    // Starts without values; setContent supplies them.
    m_line = new ActivityShareLine({}, this);
    outer->addWidget(m_line, 1);
    // With a factor of 0 this takes no height while the line, with its factor of 1, is visible.
    // When the line is hidden, it takes up the spare height and keeps the figures at the top.
    outer->addStretch(0);
}

// The large figure, the earlier one and the gauge come from the report's headline; only the line
// is worked out from `days`. The two are therefore separate sources, and the headline is not
// recomputed from the days.
void ActivityStickinessCard::setContent(const ActivityReport &report, const QList<ActivityDay> &days)
{
    const std::optional<double> current = report.headline.current.stickiness;
    m_value->setText(analyticsPercentText(current));
    const std::optional<double> previous = report.headline.previous.stickiness;
    m_previous->setText(previous ? analyticsPercentText(previous) + QStringLiteral(" before") : QStringLiteral("-"));
    // An absent, zero or negative figure empties the gauge, and one above 1 fills it, while the
    // text above still shows the figure as reported.
    m_fraction = current && *current > 0 ? std::clamp(*current, 0.0, 1.0) : 0.0;
    m_line->setValues(dailyStickiness(days));
    m_gauge->update();
}

QString ActivityStickinessCard::valueText() const { return m_value->text(); }
QString ActivityStickinessCard::previousText() const { return m_previous->text(); }

void ActivityStickinessCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide is centred on its path, so moving the edge in by half a pixel puts the
    // outline on whole pixels and inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Theme::hairline(), 1));
    p.setBrush(Theme::cardBackground());
    p.drawRoundedRect(r, 12, 12);
}

// ---- the view --------------------------------------------------------------------------------------

QList<ActivityView::PanelTexts> ActivityView::panelTexts(const ActivityReport &report, const QString &today)
{
    const QList<ActivityDay> completed = completedActivityDays(report.daily, today);
    double sessions = 0;
    for (const ActivityDay &d : report.daily)
        sessions += d.sessions;
    const ActivityFigures &cur = report.headline.current;
    const ActivityFigures &prev = report.headline.previous;
    QList<PanelTexts> out;
    // The daily mean is the sum over the number of reported days: 300 sessions in 30 days give 10.
    // The completed days are a part of report.daily, so when there are any, the divisor is at
    // least 1.
    out.append({activityCount(sessions), completed.isEmpty() ? std::nullopt
                                                             : std::optional<QString>(activityCount(sessions / double(report.daily.size())) + QStringLiteral(" a day"))});
    out.append({cur.sessionsPerActive ? formatAnalyticsNumber(*cur.sessionsPerActive, 0, 1) : QStringLiteral("-"),
                activityVersusBefore(cur.sessionsPerActive, prev.sessionsPerActive)});
    out.append({analyticsDurationText(cur.meanSessionSeconds), activityVersusBefore(cur.meanSessionSeconds, prev.meanSessionSeconds)});
    out.append({activityCount(report.screenEvents), groupedInteger(report.screens.size()) + QStringLiteral(" screens")});
    return out;
}

ActivityView::ActivityView(ActivityReport report, QString today, QWidget *parent)
    : QWidget(parent), m_report(std::move(report)), m_today(std::move(today))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(20);

    // The active-installs card beside (or above) the stickiness card.
    auto *cards = new QWidget(this);
    m_cardsRow = new QBoxLayout(QBoxLayout::LeftToRight, cards);
    m_cardsRow->setContentsMargins(0, 0, 0, 0);
    m_cardsRow->setSpacing(20);
    Card *installs = activityCard(cards);
    m_installsCard = installs;
    installs->contentLayout()->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new ThemedLabel(QStringLiteral("Active installs"), appFont(14, 600), Theme::Role::textPrimary, 1.0, installs));
    titleRow->addStretch(1);
    titleRow->addSpacing(12);
    m_dayLabel = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, installs);
    titleRow->addWidget(m_dayLabel);
    installs->contentLayout()->addLayout(titleRow);
    // Created without days or figures and with the daily line alone switched on; refresh() hands
    // it the content. Later reports go to the same chart, which keeps the user's choice of lines.
    m_chart = new ActiveInstallsChart({}, {}, false, {ActiveInstallsSeries::active}, installs);
    installs->contentLayout()->addWidget(m_chart);
    installs->contentLayout()->addStretch(1);
    m_stickiness = new ActivityStickinessCard(cards);
    m_cardsRow->addWidget(installs, 1);
    m_cardsRow->addWidget(m_stickiness);
    m_column->addWidget(cards);

    m_strip = new AnalyticsPanelStrip(2, kActivityWideWidth, this);
    // The order is fixed: panelTexts() and the sparkline values set in refresh() rely on these
    // positions.
    const struct {
        const char *label;
        const char *hint;
    } panels[] = {
        {"Sessions", "Sessions started in the period. A session ends after 30 minutes without events or when the app goes to the background."},
        {"Sessions per active install", "Sessions a day per install active that day."},
        {"Session length", "Mean time in the app per session."},
        {"Screen views", "screen_view events in the period."},
    };
    for (int i = 0; i < 4; ++i) {
        // The last panel has no sparkline. Its null is still appended, so that m_sparks and
        // m_panels share their indexes, and m_sparks[3] must not be used.
        AnalyticsSparkline *spark = i < 3 ? new AnalyticsSparkline({}, &activityAccent, 96, 32) : nullptr;
        auto *panel = new AnalyticsPanel(QString::fromUtf8(panels[i].label), QString::fromUtf8(panels[i].hint), QStringLiteral("-"), std::nullopt, spark);
        m_panels.append(panel);
        m_sparks.append(spark);
        m_strip->addPanel(panel);
    }
    m_column->addWidget(m_strip);

    Card *screens = activityCard(this);
    m_screensCard = screens;
    m_screensLayout = screens->contentLayout();
    m_screensLayout->setSpacing(12);
    m_screensLayout->addWidget(new ThemedLabel(QStringLiteral("Screens"), appFont(14, 600), Theme::Role::textPrimary, 1.0, screens));
    m_column->addWidget(screens);
    m_column->addStretch(1);

    // Needs all the lasting widgets made above, as it writes to them without checking for null.
    refresh();
    // Gives the cards a layout before the first resize event. 1000 counts as wide and makes the
    // stickiness card (1000 - 40) / 3 = 320 pixels wide.
    arrange(1000);
}

void ActivityView::setReport(ActivityReport report, QString today)
{
    // An equal report on the same day changes nothing, so the screen rows are not rebuilt. The day
    // is compared too, because it decides which days count as completed.
    if (report == m_report && today == m_today)
        return;
    m_report = std::move(report);
    m_today = std::move(today);
    refresh();
}

void ActivityView::refresh()
{
    // The ignored-filters note, made anew (it is a line of text).
    kit::retire(std::exchange(m_ignored, nullptr));
    m_ignored = nullptr;
    const QStringList extra = m_report.screensIgnorePlatform ? QStringList{QStringLiteral("platform (screens)")} : QStringList{};
    if (!AnalyticsIgnoredFilters::text(m_report.ignoredFilters, extra, std::nullopt).isEmpty()) {
        m_ignored = new AnalyticsIgnoredFilters(m_report.ignoredFilters, extra, std::nullopt, this);
        // Index 0 puts the note above the cards, although it is created after them.
        m_column->insertWidget(0, m_ignored);
    }

    // The chart, the stickiness line and the sparklines share this one list, so they cover the
    // same days and leave out today.
    const QList<ActivityDay> completed = completedActivityDays(m_report.daily, m_today);
    const ActivityFigures &cur = m_report.headline.current;
    if (cur.date)
        m_dayLabel->setText(analyticsDayLabel(*cur.date) + (m_report.sampled ? QStringLiteral(" \u00b7 sampled, scaled up") : QString()));
    // Without a date the label is hidden and its old text is left in place unseen.
    m_dayLabel->setVisible(cur.date.has_value());
    // An absent figure gets no entry at all, so the chart can tell it from a reported 0.
    ActiveInstallsChart::Figures figures;
    if (cur.dau)
        figures.insert(ActiveInstallsSeries::active, *cur.dau);
    if (cur.wau)
        figures.insert(ActiveInstallsSeries::active7d, *cur.wau);
    if (cur.mau)
        figures.insert(ActiveInstallsSeries::active28d, *cur.mau);
    m_chart->setContent(completed, figures);
    m_stickiness->setContent(m_report, completed);

    const QList<PanelTexts> texts = panelTexts(m_report, m_today);
    for (int i = 0; i < 4; ++i) {
        m_panels[i]->setValue(texts[i].value);
        m_panels[i]->setDetail(texts[i].detail);
    }
    m_sparks[0]->setValues(activitySessionLine(completed));
    m_sparks[1]->setValues(dailySessionsPerActive(completed));
    m_sparks[2]->setValues(dailySessionLength(completed));

    // Both possible contents of the card are removed first, and then one of them is made: the bars
    // if there are screens, else the note. After each refresh exactly one of the two members is
    // set.
    kit::retire(std::exchange(m_screenBars, nullptr));
    m_screenBars = nullptr;
    kit::retire(std::exchange(m_noScreens, nullptr));
    m_noScreens = nullptr;
    if (!m_report.screens.isEmpty()) {
        m_screenBars = new ActivityScreenBars(m_report.screens, m_screensCard);
        m_screensLayout->addWidget(m_screenBars);
    } else {
        m_noScreens = new ThemedLabel(QStringLiteral("No screen_view events in this period."), appFont(13), Theme::Role::textSecondary, 1.0, m_screensCard);
        m_noScreens->setAlignment(Qt::AlignCenter);
        m_noScreens->setContentsMargins(0, 24, 0, 24);
        m_screensLayout->addWidget(m_noScreens);
    }
}

// Depends on the width alone, so a new report does not need it. It is called with the starting
// width by the constructor and after that by each resize.
void ActivityView::arrange(int width)
{
    m_wide = width >= kActivityWideWidth;
    m_cardsRow->setDirection(m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Treats the page as three columns with two gaps of 20. The stickiness card gets one column
    // and the chart card the rest: at 1000 pixels 320 and, after the gap, 660, which is two
    // columns and a gap.
    if (m_wide)
        m_stickiness->setFixedWidth(std::max(0, (width - 40) / 3));
    else {
        // setFixedWidth set both the minimum and the maximum, so both have to be released, or the
        // stacked card would keep its narrow width.
        m_stickiness->setMinimumWidth(0);
        m_stickiness->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void ActivityView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Takes the width from the event, which carries the new size.
    arrange(event->size().width());
}

// ---- skeleton --------------------------------------------------------------------------------------

namespace {
class ActivitySkeletonBlock : public QWidget {
public:
    // A width or height of 0 means not fixed. With height 0 the block grows to the height of its
    // row; with width 0 the caller has to choose how it spreads.
    ActivitySkeletonBlock(double opacity, int width, int height, int radius, QWidget *parent)
        : QWidget(parent), m_opacity(opacity), m_radius(radius)
    {
        if (width > 0)
            setFixedWidth(width);
        if (height > 0)
            setFixedHeight(height);
        else
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::opacity(Theme::subtleFill(), m_opacity));
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    double m_opacity;
    int m_radius;
};
} // namespace

// Copies the outline of the page's first row, with the same margins and gaps, so that little moves
// when the real cards appear: a title bar, three tiles in the place of the line toggles, the plot,
// and a block for the stickiness card.
ActivitySkeleton::ActivitySkeleton(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Loading"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    Card *card = activityCard(this);
    card->contentLayout()->setSpacing(12);
    card->contentLayout()->addWidget(new SkeletonBar(128, 14, card));
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    for (int i = 0; i < 3; ++i)
        tiles->addWidget(new SkeletonBar(96, 34, card));
    tiles->addStretch(1);
    card->contentLayout()->addLayout(tiles);
    auto *plot = new ActivitySkeletonBlock(1.0, 0, 240, 6, card);
    // The plot was made without a width, so it is told to fill the card; its height stays fixed at
    // 240.
    plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    card->contentLayout()->addWidget(plot);
    row->addWidget(card, 1);
    // The height of 0 lets this block stretch to match the card beside it, while its width stays
    // at 260.
    row->addWidget(new ActivitySkeletonBlock(0.6, 260, 0, 12, this));
    column->addLayout(row);
    column->addStretch(1);
}

#include "moc_ActivityView.cpp"
