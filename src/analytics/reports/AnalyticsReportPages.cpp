/*
 * Builds the paths, retention and revenue tabs and registers a factory for each. A tab owns a
 * model, and the model's changed signal leads to refresh(), which copies the state into the header
 * controls and the report widget. AnalyticsReportContent is given the model's report and two
 * factories, one for a skeleton and one for the real view, so refresh() has to allow for a view
 * that does not exist yet. Loading begins in showEvent, not in the constructors. Widgets are
 * replaced only when their values change: paths compares keys and texts, while retention and
 * revenue compare a hash stored on the view.
 */
#include "analytics/reports/AnalyticsReportPages.h"

#include "analytics/data/AnalyticsFilterBar.h"
#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "analytics/frame/AnalyticsPageRegistry.h"
#include "analytics/frame/AnalyticsPanels.h"
#include "analytics/frame/AnalyticsPinning.h"
#include "analytics/frame/AnalyticsChartWidgets.h"
#include "analytics/reports/AnalyticsReportRules.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {
const char *const kPathsPageIcon = "point.topleft.down.to.point.bottomright.curvepath";

// Starts a task nobody awaits. The empty callback drops the result, and QCoro ties that callback
// to the owner, so it does not run once the owner is gone.
void startReportsTask(QObject *owner, QCoro::Task<void> task) { QCoro::connect(std::move(task), owner, [] {}); }

// The installs behind the diagram: the count, then "installs" (or "installs · estimate").
class ReportsInstallsPill : public QWidget {
public:
    explicit ReportsInstallsPill(QWidget *parent) : QWidget(parent)
    {
        // With both directions fixed, the layout takes the size from sizeHint() alone.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        kit::followTheme(this);
    }
    void setTexts(const QString &count, const QString &word)
    {
        m_count = count;
        m_word = word;
        setAccessibleName(count + QLatin1Char(' ') + word);
        // The size hint depends on both texts, so the layout must be told; otherwise a count
        // growing from 9 to 12,000 would be drawn into the old width.
        updateGeometry();
        update();
    }
    QString text() const { return m_count + QLatin1Char(' ') + m_word; }
    QSize sizeHint() const override
    {
        // Adds both text widths and a gap of 4, rounds up, then adds 10 of padding on either side.
        // Widths of 20.3 and 41.9 give 66.2, which becomes 67 and then 87. The offsets 10 and 4
        // appear again in paintEvent and must stay equal to these.
        const double w = QFontMetricsF(countFont()).horizontalAdvance(m_count) + 4 + QFontMetricsF(appFont(12)).horizontalAdvance(m_word);
        return QSize(int(std::ceil(w)) + 20, 30);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(kit::roundedRect(QRectF(rect()), 7), Theme::subtleFill());
        const QFontMetricsF cm(countFont());
        // Centres the text between its ascent and descent. At height 30, with an ascent of 12 and
        // a descent of 4, the baseline is 15 + 4 = 19, so the text runs from 7 to 23. The word
        // shares this baseline, though its font differs.
        const double baseline = height() / 2.0 + (cm.ascent() - cm.descent()) / 2;
        p.setFont(countFont());
        p.setPen(Theme::textPrimary());
        p.drawText(QPointF(10, baseline), m_count);
        p.setFont(appFont(12));
        p.setPen(Theme::textSecondary());
        // Measures the count with its own font, not with the one now set on the painter, so the
        // word starts right after the digits.
        p.drawText(QPointF(10 + cm.horizontalAdvance(m_count) + 4, baseline), m_word);
    }

private:
    // Shared by measuring and painting; using different fonts there would make the width and the
    // drawn text disagree.
    static QFont countFont() { return tabularDigits(appFont(12, 500)); }
    QString m_count;
    QString m_word;
};

// A 1-point vertical rule.
class ReportsVerticalRule : public QWidget {
public:
    explicit ReportsVerticalRule(QWidget *parent) : QWidget(parent)
    {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::hairline()); }
};
} // namespace

// ---- paths ----

AnalyticsPathsSkeleton::AnalyticsPathsSkeleton(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Loading"));
    kit::followTheme(this);
}

// The height of 360 is also written into paintEvent as the space a column fills, so the two have
// to change together.
QSize AnalyticsPathsSkeleton::sizeHint() const { return QSize(600, 360); }
QSize AnalyticsPathsSkeleton::minimumSizeHint() const { return QSize(240, 360); }

void AnalyticsPathsSkeleton::paintEvent(QPaintEvent *)
{
    // The fractions of a column add up to 1, for instance 0.42 + 0.26 + 0.14 + 0.1 + 0.08, which
    // makes the columns equally tall once the gaps are taken off.
    static const QList<QList<double>> columns{{1.0}, {0.42, 0.26, 0.14, 0.1, 0.08}, {0.5, 0.3, 0.2}, {0.6, 0.4}};
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Four columns share the width left by three gaps of 24. At 600 wide a column gets (600 - 72)
    // / 4 = 132, so they start at 0, 156, 312 and 468 and the last one ends at 600.
    const double w = (width() - 24.0 * 3) / 4;
    for (int c = 0; c < 4; ++c) {
        const QList<double> &bars = columns[c];
        const double n = double(bars.size());
        double total = 0;
        QList<double> heights;
        for (double f : bars) {
            // Takes the gaps off before dividing the height. Five bars leave 360 - 24 = 336, so
            // 0.42 becomes about 141 and 0.08 about 27. The floor of 12 matters only for fractions
            // smaller than the ones listed now.
            heights.append(std::max(12.0, f * (360 - 6 * (n - 1))));
            total += heights.last();
        }
        total += 6 * (n - 1);
        double y = 0;
        Q_UNUSED(total);
        for (double h : std::as_const(heights)) {
            p.fillPath(kit::roundedRect(QRectF(c * (w + 24), y, w, h), 4), Theme::subtleFill());
            y += h + 6;
        }
    }
}

AnalyticsPathsContent::AnalyticsPathsContent(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

// Shows either the note or the diagram and clears the other, so at most one of m_note and m_flow
// is set afterwards. The tab calls this on each refresh that has a report, so repeating it with
// the same report must stay cheap.
void AnalyticsPathsContent::setReport(const AnalyticsPathsReport &report)
{
    if (report.tree.isEmpty()) {
        kit::retire(std::exchange(m_flow, nullptr));
        m_flow = nullptr;
        const QString text = AnalyticsPathsRules::emptyTreeNote(report);
        // Keeps the present note when its text would be the same, which spares rebuilding it on
        // repeated refreshes.
        if (!m_note || m_note->text() != text) {
            kit::retire(std::exchange(m_note, nullptr));
            m_note = new AnalyticsEmptyNote(text, QString::fromLatin1(kPathsPageIcon), false, this);
            m_layout->addWidget(m_note);
        }
        return;
    }
    kit::retire(std::exchange(m_note, nullptr));
    m_note = nullptr;
    if (m_flow) {
        m_flow->setReport(report);  // the same event keeps its opened nodes
    } else {
        m_flow = new AnalyticsPathsFlow(report, false, this);
        m_layout->addWidget(m_flow);
    }
}

AnalyticsPathsTab::AnalyticsPathsTab(AnalyticsAppStore &store, QWidget *parent)
    : QWidget(parent), m_model(new AnalyticsPathsTabModel(store, this))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(16);

    m_header = new QHBoxLayout();
    m_header->setSpacing(8);
    m_pill = new AnalyticsMenuPill(QStringLiteral("Starting event"), this);
    m_pill->setMonospaced(true);
    m_pill->setMaxWidth(260);
    // The rows are built from the model's state at the moment the pill asks for them, so names
    // that load later show up without setting this again.
    m_pill->items = [this] { return menuItems(); };
    m_header->addWidget(m_pill);

    m_installs = new ReportsInstallsPill(this);
    m_header->addWidget(m_installs);
    m_header->addStretch(1);
    m_pin = new AnalyticsPinButton([this] { return pin(); }, this);
    m_header->addWidget(m_pin);
    v->addLayout(m_header);

    m_body = new QVBoxLayout();
    m_body->setSpacing(16);
    m_pickNote = new AnalyticsEmptyNote(QStringLiteral("Pick an event to see what installs did next"), QString::fromLatin1(kPathsPageIcon), false, this);
    // The address of the model's report is taken once, so the model must keep updating that same
    // object and not swap it for another. The factories make widgets without a parent and leave
    // placing them to the content widget.
    m_content = new AnalyticsReportContent(
        &m_model->report(), [] { return new AnalyticsPathsSkeleton(); }, [] { return new AnalyticsPathsContent(); }, this);
    connect(m_content, &AnalyticsReportContent::retry, this, [this] { m_model->reload(); });
    m_body->addWidget(m_pickNote);
    m_body->addWidget(m_content);
    v->addLayout(m_body);
    v->addStretch(1);

    connect(m_model, &AnalyticsPathsTabModel::changed, this, &AnalyticsPathsTab::refresh);
    kit::followTheme(this);
    // Comes last because refresh() uses the pill, the pin, the note and the content without
    // checking that they exist.
    refresh();
}

void AnalyticsPathsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window,
    // and do not start the model. The application showing the page again does, so start() has to
    // cope with repeated calls.
    if (!event->spontaneous())
        m_model->start();
}

// Gives null while the content is missing or is some other widget; callers must check before using
// it.
AnalyticsPathsContent *AnalyticsPathsTab::pathsContent() const { return qobject_cast<AnalyticsPathsContent *>(m_content->content()); }

// Puts the message first, then "Try again" if offered, then the event names; a message does not
// keep the names out. The widgets have no parent here, so the caller has to take them over.
QList<QWidget *> AnalyticsPathsTab::menuItems()
{
    QList<QWidget *> items;
    const AnalyticsPathsTabModel::Menu menu = m_model->menu();
    if (menu.message) {
        auto *message = new ThemedLabel(*menu.message, appFont(12), Theme::Role::textSecondary);
        message->setContentsMargins(14, 8, 14, 8);
        items.append(message);
        if (menu.offersTryAgain) {
            // The row may outlive the tab, so the action holds a QPointer and does nothing once
            // the tab is gone.
            QPointer<AnalyticsPathsTab> self(this);
            items.append(new AnalyticsMenuChoice(QStringLiteral("Try again"), std::nullopt, false, false, [self] {
                if (self)
                    startReportsTask(self, self->m_model->retryNames());
            }));
        }
    }
    // Comparing a name with an empty optional gives false, so no row counts as current before an
    // event is chosen.
    const std::optional<QString> current = m_model->event();
    for (const QString &name : menu.names) {
        QPointer<AnalyticsPathsTab> self(this);
        items.append(new AnalyticsMenuChoice(name, std::nullopt, true, name == current, [self, name] {
            if (self)
                self->m_model->chooseEvent(name);
        }));
    }
    return items;
}

// Passes on the task from AnalyticsPinning, with a title such as "After purchase" and the event as
// the only parameter. The empty fallback is not expected in use, since refresh() hides the pin
// button until an event is chosen.
QCoro::Task<std::optional<QString>> AnalyticsPathsTab::pin()
{
    const QString event = m_model->event().value_or(QString());
    return AnalyticsPinning::pin(&m_model->store(), AnalyticsViewKind::known(AnalyticsViewKind::Known::paths), QStringLiteral("After ") + event,
                                 AnalyticsJSON::Object{{QStringLiteral("event"), AnalyticsJSON::string(event)}});
}

// Runs for every change the model reports. Simple properties are set each time, while the chip and
// the filter line sit behind comparisons so that they are not rebuilt without need.
void AnalyticsPathsTab::refresh()
{
    const std::optional<QString> event = m_model->event();
    m_pill->setTitle(event.value_or(QStringLiteral("Pick an event")));
    m_pill->setActive(event.has_value());
    m_pin->setVisible(event.has_value());
    m_pickNote->setVisible(!event);
    m_content->setVisible(event.has_value());

    const std::optional<AnalyticsPathsReport> &report = m_model->report().value();
    // Needs the event as well as the report, so a report still held without a chosen event leaves
    // no count, chip or filter line in the header.
    const bool loaded = report && event;
    m_installs->setVisible(loaded);
    if (loaded) {
        // The cast relies on the constructor having put a ReportsInstallsPill here. The count is
        // rounded for display, so 1234.5 reads as 1,235 in whole installs; sampled reports add the
        // word "estimate".
        static_cast<ReportsInstallsPill *>(m_installs)->setTexts(wholeNumber(std::round(report->installs.count)),
                                                                report->sampled ? QStringLiteral("installs \u00b7 estimate") : QStringLiteral("installs"));
    }
    // The period chip and the ignored-filters line change only with their values.
    const QString periodKey = loaded && report->period ? report->period->from + report->period->to + (report->clamped ? QStringLiteral("c") : QString())
                                                       : QString();
    // The key joins both ends of the period with a "c" when it was clamped, so a change in any of
    // the three makes a new chip. An empty key, for no report or no period, only removes the old
    // one.
    if (periodKey != m_periodKey) {
        m_periodKey = periodKey;
        kit::retire(std::exchange(m_period, nullptr));
        m_period = nullptr;
        if (!periodKey.isEmpty()) {
            m_period = new AnalyticsPeriodChip(analyticsRangeLabel(report->period->from, report->period->to), report->clamped,
                                               QStringLiteral("Paths are read from single events, kept 30 days."), this);
            // Position 2 follows the pill at 0 and the installs at 1, and stays left of the
            // stretch and the pin. Adding a header widget before it means changing this number.
            m_header->insertWidget(2, m_period);
        }
    }
    const QStringList ignored = loaded ? report->ignoredFilters : QStringList();
    // The second half covers a non-empty list with no widget on screen, even if the stored list
    // already matches.
    if (ignored != m_ignoredKeys || (!m_ignored && !ignored.isEmpty())) {
        m_ignoredKeys = ignored;
        kit::retire(std::exchange(m_ignored, nullptr));
        m_ignored = nullptr;
        if (!ignored.isEmpty()) {
            m_ignored = new AnalyticsIgnoredFilters(ignored, {}, std::nullopt, this);
            // Index 0 keeps the line above both the pick note and the report.
            m_body->insertWidget(0, m_ignored);
        }
    }
    // Does not ask for an event, because the content is already hidden without one. The view may
    // not exist yet, hence the null check.
    if (AnalyticsPathsContent *content = pathsContent(); content && report)
        content->setReport(*report);
}

void AnalyticsPathsTab::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, QRectF(rect()), 12, Theme::cardBackground(), Theme::hairline());
}

// ---- retention ----

RetentionView::RetentionView(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(20);
}

QString RetentionView::emptyText(const RetentionReport &report) { return RetentionRules::emptyText(report); }

// Switches between an empty note and the curve with its table. The curve is kept and updated,
// while the table is replaced and appended again, which leaves it below the curve.
void RetentionView::setReport(const RetentionReport &report, const QString &today)
{
    // Without cohorts the note is always made anew; the tab calls this only when its hash changes,
    // so that happens seldom.
    if (report.cohorts.isEmpty()) {
        kit::retire(std::exchange(m_curve, nullptr));
        m_curve = nullptr;
        kit::retire(std::exchange(m_table, nullptr));
        m_table = nullptr;
        kit::retire(std::exchange(m_note, nullptr));
        m_note = new AnalyticsEmptyNote(emptyText(report), std::nullopt, false, this);
        m_layout->addWidget(m_note);
        return;
    }
    kit::retire(std::exchange(m_note, nullptr));
    m_note = nullptr;
    if (m_curve) {
        m_curve->setReport(report);
    } else {
        m_curve = new RetentionCurve(report, false, this);
        m_layout->addWidget(m_curve);
    }
    // The table is made again: its rows are the report's.
    kit::retire(std::exchange(m_table, nullptr));
    // The table takes the current day as well as the report, which is why the tab's hash includes
    // today.
    m_table = new RetentionTable(report, today, this);
    // Parented to the table so that it goes away with it; each new table therefore needs its own
    // note.
    m_table->headerRow()->addWidget(new AnalyticsMethodNote(QStringLiteral("How this is calculated"), retentionMethodParagraphs(), m_table));
    m_layout->addWidget(m_table);
}

AnalyticsRetentionTab::AnalyticsRetentionTab(AnalyticsAppStore &store, QWidget *parent)
    : QWidget(parent), m_model(new AnalyticsRetentionTabModel(store, this))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    // Both choices travel together, so changing one passes the other along as it stands.
    m_selects = new RetentionEventSelects([this](std::optional<QString> start, std::optional<QString> back) { m_model->setEvents(start, back); }, this);
    v->addWidget(m_selects);
    m_content = new AnalyticsReportContent(
        &m_model->report(), [] { return new RetentionSkeleton(); }, [] { return new RetentionView(); }, this);
    connect(m_content, &AnalyticsReportContent::retry, this, [this] { m_model->retry(); });
    v->addWidget(m_content);
    v->addStretch(1);
    connect(m_model, &AnalyticsRetentionTabModel::changed, this, &AnalyticsRetentionTab::refresh);
    refresh();
}

void AnalyticsRetentionTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_model->start();
}

RetentionView *AnalyticsRetentionTab::view() const { return qobject_cast<RetentionView *>(m_content->content()); }

void AnalyticsRetentionTab::refresh()
{
    // Set before looking at the report, so the selectors are right even while nothing has loaded.
    m_selects->setValue(m_model->events(), m_model->eventNames());
    const std::optional<RetentionReport> &report = m_model->report().value();
    if (RetentionView *v = view(); v && report) {
        // Redraw only for a new value.
        const size_t hash = qHash(*report) ^ qHash(m_model->store().today());
        // The hash lives on the view and not on the tab, so a newly made view has none and is
        // always filled. The isValid() test is needed because a missing property converts to 0,
        // which could also be a real hash. With today mixed in, the same report is drawn again
        // when the day changes.
        if (v->property("qmReportHash").toULongLong() != hash || !v->property("qmReportHash").isValid()) {
            v->setProperty("qmReportHash", QVariant::fromValue<qulonglong>(hash));
            v->setReport(*report, m_model->store().today());
        }
    }
}

// ---- revenue ----

PaywallHeadline::PaywallHeadline(const PaywallReport &report, bool inOneRow, QWidget *parent) : QWidget(parent), m_oneRow(inOneRow)
{
    // The stacked layout reads indexes 0 to 4, so this list must hold at least five figures; the
    // single row takes however many there are.
    const QList<RevenueRules::Figure> figures = RevenueRules::headlineFigures(report);
    const auto panel = [&](int i, QWidget *owner) {
        const RevenueRules::Figure &f = figures[i];
        // Ties the one-in visual to the third figure by position. Reordering the headline figures
        // means changing this index too.
        QWidget *visual = i == 2 ? new AnalyticsOneIn(RevenueRules::paidOneInRate(report)) : nullptr;
        return new AnalyticsPanel(f.label, f.hint, f.value, f.detail, visual, owner);
    };
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    if (m_oneRow) {
        auto *strip = new AnalyticsPanelStrip(std::nullopt, 960, this);
        for (int i = 0; i < figures.size(); ++i)
            strip->addPanel(panel(i, strip));
        v->addWidget(strip);
    } else {
        v->addWidget(panel(0, this));
        // Pair 0 places figures 1 and 2, pair 1 places 3 and 4, below figure 0 on its own line.
        // Equal stretch gives both halves the same share of the width beside the vertical rule.
        for (int pair = 0; pair < 2; ++pair) {
            v->addWidget(new HairlineDivider(this));
            auto *row = new QHBoxLayout();
            row->setSpacing(0);
            row->addWidget(panel(1 + pair * 2, this), 1, Qt::AlignTop);
            row->addWidget(new ReportsVerticalRule(this));
            row->addWidget(panel(2 + pair * 2, this), 1, Qt::AlignTop);
            v->addLayout(row);
        }
    }
    setAccessibleName(QStringLiteral("Totals"));
    kit::followTheme(this);
}

void PaywallHeadline::paintEvent(QPaintEvent *)
{
    if (m_oneRow)
        return;  // the strip draws its own card
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, QRectF(rect()), 12, Theme::cardBackground(), Theme::hairline());
}

// One value shared by every revenue view, handed out by reference so it can be set from outside.
// It is read when a view rebuilds, so setting it later does not alter what is already shown.
std::optional<QDateTime> &AnalyticsRevenueView::fixedNow()
{
    static std::optional<QDateTime> now;
    return now;
}

AnalyticsRevenueView::AnalyticsRevenueView(std::function<void()> connectAction, QWidget *parent)
    : QWidget(parent), m_connect(std::move(connectAction)), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(20);
}

void AnalyticsRevenueView::setReport(const PaywallReport &report)
{
    // A copy is kept because a later resize rebuilds from it without asking the model.
    m_report = report;
    // A hidden view may not have its real width yet, so it starts with one row. If it is then
    // resized to 640, resizeEvent sees the mismatch and rebuilds it stacked.
    m_oneRow = width() >= 800 || !isVisible();
    rebuild();
}

void AnalyticsRevenueView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool oneRow = width() >= 800;
    // Rebuilds only when the width crosses 800: going from 900 to 850 does nothing, from 810 to
    // 790 it does. Before the first report there is nothing to build, and setReport() works out
    // the layout by itself.
    if (oneRow != m_oneRow && m_report) {
        m_oneRow = oneRow;
        rebuild();
    }
}

// Clears all four parts before making new ones, so that appending to the layout gives the right
// order from top to bottom whichever branch ran last time.
void AnalyticsRevenueView::rebuild()
{
    kit::retire(std::exchange(m_headline, nullptr));
    m_headline = nullptr;
    kit::retire(std::exchange(m_table, nullptr));
    m_table = nullptr;
    kit::retire(std::exchange(m_health, nullptr));
    m_health = nullptr;
    kit::retire(std::exchange(m_note, nullptr));
    m_note = nullptr;
    if (!m_report)
        return;
    // No installs means a note in place of the figures and the table. The source health below is
    // added in both cases, so the connect action stays within reach when there is nothing to
    // report.
    if (m_report->totals.installs == 0) {
        m_note = new AnalyticsEmptyNote(emptyText(*m_report), std::nullopt, false, this);
        m_layout->addWidget(m_note);
    } else {
        m_headline = new PaywallHeadline(*m_report, m_oneRow, this);
        m_layout->addWidget(m_headline);
        m_table = new PaywallTable(*m_report, this);
        m_layout->addWidget(m_table);
    }
    m_health = new RevenueHealth(*m_report, m_connect, fixedNow(), this);
    m_layout->addWidget(m_health);
}

AnalyticsRevenueTab::AnalyticsRevenueTab(AnalyticsAppStore &store, QWidget *parent)
    : QWidget(parent), m_model(new AnalyticsRevenueTabModel(store, this))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // The connect action is stored inside the view, so it holds a guarded pointer and does nothing
    // if the model has been destroyed first.
    QPointer<AnalyticsRevenueTabModel> model(m_model);
    m_content = new AnalyticsReportContent(
        &m_model->report(), [] { return new PaywallSkeleton(); },
        [model] {
            return new AnalyticsRevenueView([model] {
                if (model)
                    model->connectSource();
            });
        },
        this);
    connect(m_content, &AnalyticsReportContent::retry, this, [this] { m_model->retry(); });
    v->addWidget(m_content);
    v->addStretch(1);
    connect(m_model, &AnalyticsRevenueTabModel::changed, this, &AnalyticsRevenueTab::refresh);
    refresh();
}

void AnalyticsRevenueTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_model->start();
}

AnalyticsRevenueView *AnalyticsRevenueTab::view() const { return qobject_cast<AnalyticsRevenueView *>(m_content->content()); }

void AnalyticsRevenueTab::refresh()
{
    const std::optional<PaywallReport> &report = m_model->report().value();
    if (AnalyticsRevenueView *v = view(); v && report) {
        const size_t hash = qHash(*report);
        // Same scheme as the retention tab: a new view has no stored hash and is filled, and an
        // unchanged report is not rebuilt. Here the hash covers the report alone.
        if (!v->property("qmReportHash").isValid() || v->property("qmReportHash").toULongLong() != hash) {
            v->setProperty("qmReportHash", QVariant::fromValue<qulonglong>(hash));
            v->setReport(*report);
        }
    }
}

// ---- registration ----

void registerAnalyticsReportPages()
{
    // The registry gets functions, not widgets, so no tab or model is made until a factory is
    // called. The store is passed by reference and has to outlive the tab built on it.
    registerAnalyticsPage(AnalyticsPage::Kind::paths, [](AnalyticsAppStore &store, QWidget *parent) { return new AnalyticsPathsTab(store, parent); });
    registerAnalyticsPage(AnalyticsPage::Kind::retention,
                          [](AnalyticsAppStore &store, QWidget *parent) { return new AnalyticsRetentionTab(store, parent); });
    registerAnalyticsPage(AnalyticsPage::Kind::revenue, [](AnalyticsAppStore &store, QWidget *parent) { return new AnalyticsRevenueTab(store, parent); });
}

#include "moc_AnalyticsReportPages.cpp"
