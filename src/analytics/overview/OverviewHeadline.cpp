/*
 * Shows two reports, activity and funnel, as one grid of six panels, with a message line above and
 * a note on ignored filters below. A change of either report runs refresh, which picks the
 * message, builds all six cells anew and hands them to the grid. Each report fills its own three
 * slots with panels, dimmed when stale, or with placeholders while it has no value, so one can
 * appear before the other. The grid owns the cells it is given, sizes rows by their tallest cell
 * and reports width changes, which the headline answers with two or three columns.
 */
#include "analytics/overview/OverviewHeadline.h"

#include "analytics/data/AnalyticsFilterBar.h"
#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsPanels.h"
#include "analytics/funnels/FunnelReportFigures.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/Retire.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {
// From this width on the grid has three columns, below it two: 760 gives three, 759 gives two.
constexpr int kHeadlineWideWidth = 760;

QColor headlineAccent() { return Theme::accentBlue(); }
QString headlineCount(double v) { return wholeNumber(double(analyticsRoundedCount(v))); }

// The effect belongs to the widget and goes with it. Cells are built anew on each refresh, so a
// dimmed one does not have to be cleared later.
QWidget *headlineDimmed(QWidget *w, bool stale)
{
    if (stale) {
        auto *effect = new QGraphicsOpacityEffect(w);
        effect->setOpacity(0.6);
        w->setGraphicsEffect(effect);
    }
    return w;
}
} // namespace

// ---- grid ------------------------------------------------------------------------------------------

OverviewPanelGrid::OverviewPanelGrid(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth, without which the grid would be given the height worked
    // out for the 600 pixels of sizeHint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Takes over the new cells and retires the old ones first, so a widget already in the grid must
// not be passed in again.
void OverviewPanelGrid::setCells(QList<QWidget *> cells)
{
    for (QWidget *w : std::as_const(m_cells))
        kit::retire(w);
    m_cells = std::move(cells);
    for (QWidget *c : m_cells) {
        c->setParent(this);
        // setParent leaves a widget hidden, so each cell has to be shown explicitly.
        c->show();
    }
    arrange();
    updateGeometry();
}

void OverviewPanelGrid::setColumns(int columns)
{
    // The column count is a divisor in rowHeights and arrange, so it must not fall below 1.
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    arrange();
    updateGeometry();
}

// Gives one height per row, that of its tallest cell, and is the common base for measuring,
// placing and painting. Five cells in three columns make two rows, starting at cells 0 and 3.
QList<int> OverviewPanelGrid::rowHeights(int width) const
{
    QList<int> out;
    // One pixel is kept free between columns. A width of 760 with three columns gives (760 - 2) /
    // 3 = 252. The lower bound of 1 covers a grid that has no width yet.
    const int cellWidth = std::max(1, (width - (m_columns - 1)) / m_columns);
    for (int start = 0; start < m_cells.size(); start += m_columns) {
        int h = 0;
        for (int i = start; i < std::min<int>(start + m_columns, int(m_cells.size())); ++i) {
            QWidget *c = m_cells[i];
            // Cells that wrap their text are asked for their height at the real cell width; the
            // others give their fixed hint.
            h = std::max(h, c->hasHeightForWidth() ? c->heightForWidth(cellWidth) : c->sizeHint().height());
        }
        out.append(h);
    }
    return out;
}

int OverviewPanelGrid::heightForWidth(int width) const
{
    const QList<int> rows = rowHeights(width);
    // Counts the one-pixel lines between the rows: heights of 120 and 100 make 221. Without cells,
    // 0 - 1 is raised to 0.
    int h = std::max<int>(0, int(rows.size()) - 1);
    for (int r : rows)
        h += r;
    return h;
}

QSize OverviewPanelGrid::sizeHint() const { return QSize(600, heightForWidth(600)); }
QSize OverviewPanelGrid::minimumSizeHint() const { return QSize(200, 0); }

void OverviewPanelGrid::arrange()
{
    const int w = width();
    const QList<int> rows = rowHeights(w);
    int y = 0;
    for (int r = 0; r < rows.size(); ++r) {
        int x = 0;
        for (int col = 0; col < m_columns; ++col) {
            const int i = r * m_columns + col;
            // The last column takes what whole-number division leaves over, so the row ends at the
            // right edge. At 760 the cells start at 0, 253 and 506 and are 252, 252 and 254 wide.
            const int cw = (col == m_columns - 1) ? w - x : (w - (m_columns - 1)) / m_columns;
            if (i < m_cells.size())
                m_cells[i]->setGeometry(x, y, cw, rows[r]);
            x += cw + 1;
        }
        y += rows[r] + 1;
    }
    // The background is painted from the cells' geometry, so it has to be redrawn when they move.
    update();
}

void OverviewPanelGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Cells are placed with the present column count first. The signal may then lead to
    // setColumns, which places them again if the count changes. A change of height alone sends no
    // signal.
    arrange();
    if (event->size().width() != event->oldSize().width())
        emit widthChanged(event->size().width());
}

void OverviewPanelGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // Keeps the fills below inside the rounded corners.
    p.setClipPath(shape);
    // Hairlines are the border colour showing between the slots.
    p.fillRect(rect(), Theme::hairline());
    // Covers the area of each cell with the card colour, which leaves the one-pixel gaps from
    // arrange visible as lines.
    for (QWidget *c : m_cells)
        p.fillRect(c->geometry(), Theme::cardBackground());
    const QList<int> rows = rowHeights(width());
    // Empty slots of a short last row stay clear (the card colour).
    if (!rows.isEmpty() && m_cells.size() % m_columns != 0) {
        const QRect last = m_cells.last()->geometry();
        // QRect::right() is the last pixel inside, so the fill starts one further on and also
        // covers the gap beside the last cell. With five cells at 760 wide, that cell ends at 504
        // and the fill runs from 505 for 255 pixels.
        p.fillRect(QRect(last.right() + 1, last.top(), width() - last.right() - 1, last.height()), Theme::cardBackground());
    }
    // The outline is drawn unclipped, as the clip follows the middle of the line and would cut off
    // its outer half.
    p.setClipping(false);
    p.setPen(QPen(Theme::hairline(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

OverviewPanelSkeleton::OverviewPanelSkeleton(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Loading"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    column->addWidget(new SkeletonBar(96, 12, this));
    column->addWidget(new SkeletonBar(80, 30, this));
    column->addWidget(new SkeletonBar(112, 12, this));
    column->addStretch(1);
}

// ---- rules -----------------------------------------------------------------------------------------

QList<OverviewHeadline::ActivePanel> OverviewHeadline::activePanels(const ActivityReport &report, const QString &today)
{
    const QList<ActivityDay> days = completedActivityDays(report.daily, today);
    const ActivityFigures &cur = report.headline.current;
    const ActivityFigures &prev = report.headline.previous;
    struct WindowFigure {
        const char *label;
        const char *hint;
        std::optional<double> current, previous;
        // Picks the day's number that belongs to the row, so one loop serves all three panels.
        double (*day)(const ActivityDay &);
    };
    const WindowFigure windows[] = {
        {"Daily active", "Installs that sent anything on the day (DAU), on the last full day.", cur.dau, prev.dau, [](const ActivityDay &d) { return d.active; }},
        {"Weekly active", "Installs active in the 7 days up to that day (WAU).", cur.wau, prev.wau, [](const ActivityDay &d) { return d.active7d; }},
        {"Monthly active", "Installs active in the 28 days up to that day (MAU).", cur.mau, prev.mau, [](const ActivityDay &d) { return d.active28d; }},
    };
    QList<ActivePanel> out;
    for (const WindowFigure &s : windows) {
        ActivePanel p;
        p.label = QString::fromUtf8(s.label);
        p.hint = QString::fromUtf8(s.hint);
        p.value = s.current ? headlineCount(*s.current) : QStringLiteral("-");
        p.detail = changeDetail(cur.date, s.current, s.previous);
        for (const ActivityDay &d : days) {
            const double v = s.day(d);
            // A day without activity becomes a gap in the line, not a point at zero.
            p.line.append(v > 0 ? std::optional<double>(v) : std::nullopt);
        }
        out.append(p);
    }
    return out;
}

// Gives the day's label, with the relative change added where it can be worked out. 120 after 100
// gives (120 - 100) / 100 = 0.2. If either figure is missing or the earlier one is zero, the label
// stands alone, which also avoids dividing by zero; without a day there is no text.
std::optional<QString> OverviewHeadline::changeDetail(const std::optional<QString> &day, std::optional<double> current, std::optional<double> previous)
{
    if (!day)
        return std::nullopt;
    const QString label = analyticsDayLabel(*day);
    if (!current || !previous || *previous == 0)
        return label;
    return label + QStringLiteral(" \u00b7 ") + activityChangeText((*current - *previous) / *previous) + QStringLiteral(" vs before");
}

std::optional<QString> OverviewHeadline::loadFailureText(const AnalyticsReportBase &report)
{
    if (!report.failure())
        return std::nullopt;
    switch (report.failure()->kind()) {
    case AnalyticsFailure::Kind::notFound:
    case AnalyticsFailure::Kind::invalid:
    case AnalyticsFailure::Kind::message: return report.failure()->payload();
    case AnalyticsFailure::Kind::offline: return QString::fromUtf8(AnalyticsFailure::offlineText);
    // Gives no text, so messageLine passes over a report that failed this way.
    case AnalyticsFailure::Kind::disabled: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> OverviewHeadline::staleText(const AnalyticsReportBase &report)
{
    // Both are needed: a report that is stale without a failure says nothing here and is merely
    // dimmed in the grid.
    if (!report.isStale() || !report.failure())
        return std::nullopt;
    // Numbers from the saved copy are announced as such, together with the failure. For others the
    // failure supplies its own wording.
    if (report.showsSavedCopy())
        return QStringLiteral("Could not update: ") + report.failure()->text() + QStringLiteral(" These are the last numbers saved on this computer.");
    return report.failure()->beforeLastChangeMessage();
}

// Picks one line for both reports. A report with nothing to show comes before one that is merely
// out of date, so if activity is stale and funnel did not load, the funnel's failure is shown.
// Within each group activity goes first.
std::optional<QString> OverviewHeadline::messageLine(const AnalyticsReportBase &activity, const AnalyticsReportBase &funnel)
{
    for (const AnalyticsReportBase *r : {&activity, &funnel})
        if (!r->hasValue() && !r->isLoading())
            if (const auto text = loadFailureText(*r))
                return QStringLiteral("Could not load: ") + *text;
    if (const auto text = staleText(activity))
        return text;
    return staleText(funnel);
}

// ---- the headline ----------------------------------------------------------------------------------

OverviewHeadline::OverviewHeadline(AnalyticsReport<ActivityReport> *activity, AnalyticsReport<AnalyticsFunnelReport> *funnel,
                                   std::function<QString()> today, std::function<void()> retry, QWidget *parent)
    : QWidget(parent), m_activity(activity), m_funnel(funnel), m_today(std::move(today)), m_retry(std::move(retry))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    m_message = new AnalyticsStaleLine(QString(), false, this);
    m_message->hide();
    connect(m_message, &AnalyticsStaleLine::retry, this, [this] {
        if (m_retry)
            m_retry();
    });
    m_column->addWidget(m_message);
    m_grid = new OverviewPanelGrid(this);
    m_column->addWidget(m_grid);
    // The grid only reports its width; the choice of columns is made here. setColumns returns
    // early if the count stays the same, so most resizing stops there.
    connect(m_grid, &OverviewPanelGrid::widthChanged, this, [this](int w) { m_grid->setColumns(w >= kHeadlineWideWidth ? 3 : 2); });
    connect(activity, &AnalyticsReportBase::changed, this, &OverviewHeadline::refresh);
    connect(funnel, &AnalyticsReportBase::changed, this, &OverviewHeadline::refresh);
    refresh();
}

// Returns one cell per label, so the grid keeps its slots before a report arrives. A failed report
// shows the labels with dashes, one that is still awaited shows skeletons. The widgets have no
// parent until setCells adopts them.
QList<QWidget *> OverviewHeadline::placeholderCells(const QStringList &labels, bool failed)
{
    QList<QWidget *> out;
    for (const QString &label : labels)
        out.append(failed ? static_cast<QWidget *>(new AnalyticsPanel(label, std::nullopt, QStringLiteral("-"))) : new OverviewPanelSkeleton);
    return out;
}

QList<QWidget *> OverviewHeadline::activityCells()
{
    // Only a missing value leads to placeholders. A report that failed to refresh keeps its old
    // numbers, dimmed as stale.
    if (!m_activity->value())
        return placeholderCells({QStringLiteral("Daily active"), QStringLiteral("Weekly active"), QStringLiteral("Monthly active")},
                                !m_activity->isLoading() && loadFailureText(*m_activity));
    QList<QWidget *> out;
    for (const ActivePanel &p : activePanels(*m_activity->value(), m_today()))
        out.append(headlineDimmed(new AnalyticsPanel(p.label, p.hint, p.value, p.detail, new AnalyticsSparkline(p.line, &headlineAccent, 96, 32)),
                                  m_activity->isStale()));
    return out;
}

QList<QWidget *> OverviewHeadline::funnelCells()
{
    if (!m_funnel->value())
        return placeholderCells({QStringLiteral("New installs"), QStringLiteral("Completed onboarding"), QStringLiteral("Paid")},
                                !m_funnel->isLoading() && loadFailureText(*m_funnel));
    const AnalyticsFunnelReport &r = *m_funnel->value();
    const QString today = m_today();
    QList<AnalyticsFunnelDay> days;
    for (const AnalyticsFunnelDay &d : r.daily)
        if (d.date < today)
            days.append(d);
    QList<std::optional<double>> installs;
    for (const AnalyticsFunnelDay &d : days)
        installs.append(d.installs);
    const bool stale = m_funnel->isStale();
    QList<QWidget *> out;
    // 300 installs over 30 daily entries give 10 a day. The lower bound of 1 keeps a report
    // without daily entries from dividing by zero.
    const double perDay = r.cohort.count / double(std::max<qsizetype>(1, r.daily.size()));
    out.append(headlineDimmed(new AnalyticsPanel(QStringLiteral("New installs"), QStringLiteral("First tracked opens in the period."), headlineCount(r.cohort.count),
                                                 headlineCount(perDay) + QStringLiteral(" a day"), new AnalyticsSparkline(installs, &headlineAccent, 96, 32)),
                              stale));
    // The step may be absent from the report. The panel then keeps its slot and shows dashes for
    // both rate and count.
    const std::optional<AnalyticsFunnelStep> complete = r.stepOfKind(AnalyticsStageKind::complete);
    out.append(headlineDimmed(
        new AnalyticsPanel(QStringLiteral("Completed onboarding"), QStringLiteral("New installs that finished onboarding at any time since their first open."),
                           complete ? analyticsPercentText(complete->fromStart) : QStringLiteral("-"),
                           (complete ? headlineCount(complete->count) : QStringLiteral("-")) + QStringLiteral(" installs"),
                           new AnalyticsSparkline(completionRateSeries(days), &headlineAccent, 96, 32)),
        stale));
    const std::optional<AnalyticsFunnelStep> paid = r.stepOfKind(AnalyticsStageKind::paid);
    out.append(headlineDimmed(new AnalyticsWindowPanel(QStringLiteral("Paid"), paid ? paid->fromStart : std::nullopt,
                                                       paid ? paid->withinWindow : std::nullopt),
                              stale));
    return out;
}

// Rebuilds everything from the current state of both reports, whichever of them changed, so it can
// be called at any time and in any order.
void OverviewHeadline::refresh()
{
    if (!m_activity || !m_funnel)
        return;
    const std::optional<QString> message = messageLine(*m_activity, *m_funnel);
    // One report failing offline is enough to mark the line as offline, even if the message shown
    // comes from the other.
    const bool offline = (m_activity->failure() && m_activity->failure()->kind() == AnalyticsFailure::Kind::offline)
                         || (m_funnel->failure() && m_funnel->failure()->kind() == AnalyticsFailure::Kind::offline);
    m_message->setMessage(message.value_or(QString()), offline);
    m_message->setVisible(message.has_value());
    // The order sets the slots: in three columns activity fills the first row and funnel the
    // second.
    m_grid->setCells(activityCells() + funnelCells());

    kit::retire(std::exchange(m_ignored, nullptr));
    m_ignored = nullptr;
    // The text is worked out first, so the note is made only if it has something to say. It is
    // added at the end of the column, below the grid, and the previous one has already been
    // retired above.
    if (m_activity->value() && !AnalyticsIgnoredFilters::text(m_activity->value()->ignoredFilters, {}, QStringLiteral("Active installs")).isEmpty()) {
        m_ignored = new AnalyticsIgnoredFilters(m_activity->value()->ignoredFilters, {}, QStringLiteral("Active installs"), this);
        m_column->addWidget(m_ignored);
    }
}

#include "moc_OverviewHeadline.cpp"
