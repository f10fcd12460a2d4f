/*
 * Builds the Compare tab: a selection bar, verdict cards, a flow and a table of all numbers. A
 * pick in the bar doesn't change the bar itself. It goes through the callback to the tab, which
 * stores it in m_requested, hides the filter of the compared dimension in the store and loads a
 * report. When the report changes, the tab passes the answer to the comparison view and hands the
 * bar the selection to show. Store changes take the same path through storeChanged, where m_key
 * stops a repeated load for an unchanged request.
 */
#include "analytics/funnels/ComparePage.h"
#include "analytics/funnels/ComparePageParts.h"

#include "analytics/data/AnalyticsFilters.h"
#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsChartWidgets.h"
#include "analytics/frame/AnalyticsEventChips.h"
#include "analytics/frame/AnalyticsFlowGeometry.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "analytics/funnels/FunnelStageNames.h"
#include "analytics/funnels/FunnelsRule.h"
#include "ui/FlowLayout.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Cards, flow and table take their segment names from here, so they read the same as the pills in
// the bar.
QString compareSegmentLabel(AnalyticsCompareDimension d, const QString &value) { return CompareSelectionBar::displayValue(d, value); }

} // namespace

// ---- selection bar --------------------------------------------------------------------------

CompareSelectionBar::CompareSelectionBar(CompareSelection selection, std::optional<AnalyticsFilterOptions> options,
                                         std::function<void(CompareSelection)> change, QWidget *parent)
    : QWidget(parent), m_selection(std::move(selection)), m_options(std::move(options)), m_change(std::move(change))
{
    auto *flow = new FlowLayout(8, 8, this);
    flow->setContentsMargins(8, 8, 8, 8);
    auto *caption = new ThemedLabel(QStringLiteral("Compare"), appFont(12, 500), Theme::Role::textSecondary, 1.0, this);
    caption->setContentsMargins(4, 0, 4, 0);
    caption->setFixedHeight(30);
    flow->addWidget(caption);
    m_dimension = new AnalyticsMenuPill(QStringLiteral("Compare by"), this);
    m_dimension->setMaxWidth(240);
    // The rows are built from m_selection when the callback runs, so setState has no menu to
    // rebuild.
    m_dimension->rows = [this] {
        QList<AnalyticsMenuRow> rows;
        for (AnalyticsCompareDimension d : allAnalyticsCompareDimensions())
            rows.append(AnalyticsMenuRow::choice(analyticsCompareDimensionLabel(d), d == m_selection.dimension, [this, d] { chooseDimension(d); }));
        return rows;
    };
    flow->addWidget(m_dimension);
    m_experiment = new AnalyticsMenuPill(QStringLiteral("Experiment"), this);
    m_experiment->setMaxWidth(224);
    m_experiment->rows = [this] {
        QList<AnalyticsMenuRow> rows;
        // Without options the menu has no rows. Each row's action holds its own copy of the name,
        // because e refers into m_options, which setState may replace.
        if (m_options)
            for (const AnalyticsExperimentOption &e : m_options->experiments)
                rows.append(AnalyticsMenuRow::choice(e.experiment, m_selection.experiment == e.experiment,
                                                     [this, name = e.experiment] { chooseExperiment(name); }));
        return rows;
    };
    flow->addWidget(m_experiment);
    auto *segments = new QWidget(this);
    auto *row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // One loop builds both sides. The side is captured by value, so each pill's callbacks keep
    // addressing their own segment after the loop ends.
    for (Side side : {Side::a, Side::b}) {
        auto *pill = new AnalyticsMenuPill(side == Side::a ? QStringLiteral("Segment A") : QStringLiteral("Segment B"), segments);
        pill->setMaxWidth(208);
        pill->setPrefix(side == Side::a ? QStringLiteral("A") : QStringLiteral("B"));
        pill->rows = [this, side] {
            QList<AnalyticsMenuRow> rows;
            for (const Choice &c : segmentChoices(side)) {
                AnalyticsMenuRow r = AnalyticsMenuRow::choice(c.label, c.selected, [this, side, v = c.value] { choose(side, v); });
                r.enabled = c.enabled;
                rows.append(r);
            }
            return rows;
        };
        (side == Side::a ? m_a : m_b) = pill;
        // The swap button is added in the B pass, ahead of that pass's pill, which gives the order
        // A, swap, B.
        if (side == Side::b) {
            m_swap = new AppButton(std::nullopt, QStringLiteral("arrow.left.arrow.right"), AppButtonVariant::ghost, AppButtonSize::icon, segments);
            m_swap->setAccessibilityLabel(QStringLiteral("Swap A and B"));
            m_swap->setToolTip(plainToolTip(QStringLiteral("Swap A and B")));
            connect(m_swap, &QAbstractButton::clicked, this, &CompareSelectionBar::swap);
            row->addWidget(m_swap);
        }
        row->addWidget(pill);
    }
    flow->addWidget(segments);
    kit::followTheme(this);
    // Must come after all pills and the swap button exist, since refresh dereferences every one of
    // them.
    refresh();
}

// Takes the state the tab wants shown. It does not call m_change, so an update coming from the tab
// can't loop back as a new selection.
void CompareSelectionBar::setState(CompareSelection selection, std::optional<AnalyticsFilterOptions> options)
{
    if (selection == m_selection && options == m_options)
        return;
    m_selection = std::move(selection);
    m_options = std::move(options);
    refresh();
}

// Turns a raw segment value into display text. Only countries and platforms are translated;
// versions and variants appear as they are. The selection itself keeps the raw value.
QString CompareSelectionBar::displayValue(AnalyticsCompareDimension dimension, const QString &value)
{
    if (dimension == AnalyticsCompareDimension::country)
        return analyticsCountryName(value);
    if (dimension == AnalyticsCompareDimension::platform)
        return analyticsPlatformLabel(value);
    return value;
}

// Lists the values one side can take, each with its count, marking the current one and disabling
// the one the other side holds. With A "1.2" and B "1.3", the list for A has "1.2" selected and
// "1.3" disabled.
QList<CompareSelectionBar::Choice> CompareSelectionBar::segmentChoices(Side side) const
{
    if (!m_options)
        return {};
    const std::optional<QString> mine = side == Side::a ? m_selection.a : m_selection.b;
    const std::optional<QString> other = side == Side::a ? m_selection.b : m_selection.a;
    QList<Choice> out;
    for (const AnalyticsFilterOption &o : AnalyticsFilterOption::ensuringSelected(CompareModel::segmentValues(*m_options, m_selection), mine)) {
        // An unset optional equals no value, so with this side unset nothing is selected, and with
        // the other side unset nothing is disabled.
        out.append({o.value, displayValue(m_selection.dimension, o.value) + QStringLiteral(" \u00b7 ") + compareWhole(o.count), mine == o.value,
                    other != o.value});
    }
    return out;
}

void CompareSelectionBar::choose(Side side, const QString &value)
{
    // Edits a copy and leaves m_selection alone; the bar shows the new value once setState brings
    // it back.
    CompareSelection next = m_selection;
    (side == Side::a ? next.a : next.b) = value;
    m_change(next);
}

void CompareSelectionBar::chooseDimension(AnalyticsCompareDimension dimension)
{
    // Picking the current dimension again must do nothing, or the line below would clear both
    // segments.
    if (dimension == m_selection.dimension)
        return;
    // The segments are values of the old dimension and mean nothing in the new one, so both are
    // cleared. The experiment is kept for a later return to variants.
    m_change(CompareSelection{dimension, m_selection.experiment, std::nullopt, std::nullopt});
}

void CompareSelectionBar::chooseExperiment(const QString &experiment)
{
    // Variants belong to their experiment, so a new experiment starts with both sides unset.
    m_change(CompareSelection{m_selection.dimension, experiment, std::nullopt, std::nullopt});
}

void CompareSelectionBar::swap()
{
    // Same condition as the button's enabled state in refresh, so a direct call with one side
    // unset doesn't move the lone value across.
    if (!m_selection.a || !m_selection.b)
        return;
    CompareSelection next = m_selection;
    std::swap(next.a, next.b);
    m_change(next);
}

// Brings titles, placeholders, visibility and enabled states in line with m_selection and
// m_options. It doesn't touch the menu rows, which read the members themselves.
void CompareSelectionBar::refresh()
{
    m_dimension->setTitle(analyticsCompareDimensionLabel(m_selection.dimension));
    // The experiment pill needs both the variant dimension and loaded options, as its menu would
    // be empty without them.
    const bool showsExperiment = m_selection.dimension == AnalyticsCompareDimension::variant && m_options;
    m_experiment->setVisible(showsExperiment);
    m_experiment->setTitle(m_selection.experiment.value_or(QStringLiteral("Experiment")));
    m_experiment->setPlaceholder(!m_selection.experiment);
    for (Side side : {Side::a, Side::b}) {
        AnalyticsMenuPill *pill = segmentPill(side);
        const std::optional<QString> value = side == Side::a ? m_selection.a : m_selection.b;
        pill->setTitle(value ? displayValue(m_selection.dimension, *value) : QStringLiteral("Choose"));
        pill->setPlaceholder(!value);
        // Until the options arrive there is nothing to choose from, though a segment already set
        // still shows its title.
        pill->setEnabled(m_options.has_value());
    }
    m_swap->setEnabled(m_selection.a && m_selection.b);
    // New titles and a shown or hidden experiment pill change the space needed, so the parent
    // layout has to ask again.
    updateGeometry();
}

void CompareSelectionBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, QRectF(rect()), 12, Theme::opacity(Theme::subtleFill(), 0.3), Theme::hairline());
}

// ---- verdict card ---------------------------------------------------------------------------

namespace {
// Rounded label holding a verdict in short form. The longer explanation is both its tooltip and
// its accessible description.
class CompareVerdictBadge : public QWidget {
public:
    CompareVerdictBadge(QString text, AnalyticsCompareVerdict verdict, QString help, QWidget *parent)
        : QWidget(parent), m_text(std::move(text)), m_verdict(verdict)
    {
        setToolTip(plainToolTip(help));
        setAccessibleName(m_text);
        setAccessibleDescription(help);
        kit::followTheme(this);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(appFont(12, 500));
        // Leaves 8 px on the left and right of the text and 2 px above and below, which the
        // centred drawing in paintEvent relies on.
        return {fm.horizontalAdvance(m_text) + 16, fm.height() + 4};
    }
    // Equal to the size hint, so a narrow card takes the width from the wrapping heading rather
    // than cutting the badge text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor base = m_verdict == AnalyticsCompareVerdict::better ? Theme::positiveGreen()
                            : m_verdict == AnalyticsCompareVerdict::worse ? Theme::negativeRed()
                                                                          : Theme::textSecondary();
        // Inconclusive and not enough data share the neutral colour and the slightly fainter fill.
        const bool tinted = m_verdict == AnalyticsCompareVerdict::better || m_verdict == AnalyticsCompareVerdict::worse;
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::opacity(base, tinted ? 0.15 : 0.12));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        p.setFont(appFont(12, 500));
        p.setPen(Theme::textFor(base));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    AnalyticsCompareVerdict m_verdict;
};
} // namespace

// Lays out one tested metric: heading and badge on top, then A's rate, an arrow, B's larger rate
// and the difference at the right edge. The text helpers read the members, so those are set in the
// initializer list before the body calls them.
CompareVerdictCard::CompareVerdictCard(const AnalyticsCompareTest &test, const AnalyticsCompareReport &report, const QString &a, const QString &b,
                                       QWidget *parent)
    : QWidget(parent), m_test(test), m_minInstalls(report.minInstalls), m_a(a), m_b(b)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    auto *top = new QHBoxLayout();
    top->setSpacing(8);
    auto *headingLabel = new ThemedLabel(heading(), appFont(12), Theme::Role::textSecondary, 1.0, this);
    headingLabel->setWordWrap(true);
    top->addWidget(headingLabel, 1);
    top->addSpacing(4);
    top->addWidget(new CompareVerdictBadge(badgeText(), test.verdict, badgeHelp(), this), 0, Qt::AlignVCenter);
    column->addLayout(top);
    auto *bottom = new QHBoxLayout();
    bottom->setSpacing(8);
    bottom->addWidget(new ThemedLabel(rateA(), tabularDigits(appFont(13)), Theme::Role::textSecondary, 1.0, this), 0, Qt::AlignBaseline);
    bottom->addWidget(new ThemedLabel(QStringLiteral("\u2192"), appFont(13), Theme::Role::textSecondary, 1.0, this), 0, Qt::AlignBaseline);
    bottom->addWidget(new ThemedLabel(rateB(), tabularDigits(kit::trackedFont(30, 600, -0.6)), Theme::Role::textPrimary, 1.0, this), 0, Qt::AlignBaseline);
    bottom->addStretch(1);
    const AnalyticsCompareVerdict v = test.verdict;
    // The colour is passed as a function rather than a fixed value, so it can be evaluated again
    // under another theme. It captures a copy of the verdict, because the constructor's test
    // reference may be gone by then.
    auto *diff = new ThemedLabel(difference(), tabularDigits(appFont(18, 600)), [v] {
        switch (v) {
        case AnalyticsCompareVerdict::better: return Theme::positiveGreen();
        case AnalyticsCompareVerdict::worse: return Theme::negativeRed();
        case AnalyticsCompareVerdict::inconclusive: return Theme::textPrimary();
        // Leaves the switch for the muted colour below, which also serves any value outside the
        // enum. An inconclusive result keeps the primary text colour, so the two remain
        // distinguishable.
        case AnalyticsCompareVerdict::notEnoughData: break;
        }
        return Theme::textSecondary();
    }, this);
    bottom->addWidget(diff, 0, Qt::AlignBaseline);
    column->addLayout(bottom);
    setAccessibleName(metricName(test.metric));
    kit::followTheme(this);
}

QString CompareVerdictCard::metricName(AnalyticsCompareMetric metric)
{
    switch (metric) {
    case AnalyticsCompareMetric::complete: return QStringLiteral("Onboarding completion");
    case AnalyticsCompareMetric::trial: return QStringLiteral("Trial starts");
    case AnalyticsCompareMetric::paid: return QStringLiteral("Paid");
    }
    return {};
}

QString CompareVerdictCard::heading() const
{
    // A paid test over 7 days reads "Paid · 7 days"; a window of 1 gives "1 day".
    return metricName(m_test.metric) + QStringLiteral(" \u00b7 ") + groupedInteger(m_test.windowDays) + (m_test.windowDays == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
}

QString CompareVerdictCard::badgeText() const
{
    // Replaces only the badge's wording. badgeHelp still opens with the full title from
    // verdictText.
    return m_test.verdict == AnalyticsCompareVerdict::notEnoughData ? QStringLiteral("Too early") : CompareModel::verdictText(m_test, m_minInstalls, m_a, m_b).first;
}

// Joins title and detail into one sentence and adds the likely range of the difference when the
// test has an interval. The full stops are added here, so the detail text must come without one.
QString CompareVerdictCard::badgeHelp() const
{
    const auto [title, detail] = CompareModel::verdictText(m_test, m_minInstalls, m_a, m_b);
    QString help = title + QStringLiteral(": ") + detail + QLatin1Char('.');
    if (m_test.diffCi)
        help += QStringLiteral(" B vs A is likely between ") + analyticsPointsChange(m_test.diffCi->low) + QStringLiteral(" and ")
                + analyticsPointsChange(m_test.diffCi->high) + QLatin1Char('.');
    return help;
}

// With no eligible installs there is no rate to speak of, so a dash appears instead of a
// percentage that could be taken for a real 0%.
QString CompareVerdictCard::rateA() const { return m_test.eligibleA.installs != 0 ? analyticsPercentText(m_test.rateA) : QStringLiteral("-"); }
QString CompareVerdictCard::rateB() const { return m_test.eligibleB.installs != 0 ? analyticsPercentText(m_test.rateB) : QStringLiteral("-"); }
// A missing difference gives empty text, which is distinct from a measured difference of zero.
QString CompareVerdictCard::difference() const { return m_test.diffPoints ? analyticsPointsChange(m_test.diffPoints) : QString(); }

void CompareVerdictCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The primary test stands out by a stronger border; the fill is the same for all cards.
    kit::paintChrome(p, QRectF(rect()), 12, Theme::cardBackground(), m_test.primary ? Theme::opacity(Theme::textPrimary(), 0.25) : Theme::hairline());
}

// ---- the comparison view ----------------------------------------------------------------------

AnalyticsComparisonView::AnalyticsComparisonView(const AnalyticsComparison &comparison, QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    setComparison(comparison);
}

// Looks the cards up under m_body instead of keeping a list. The result is empty while the view
// shows the empty note or a report without tests.
QList<CompareVerdictCard *> AnalyticsComparisonView::verdictCards() const
{
    return m_body ? m_body->findChildren<CompareVerdictCard *>() : QList<CompareVerdictCard *>{};
}

void AnalyticsComparisonView::setComparison(const AnalyticsComparison &comparison)
{
    if (m_shown == comparison)
        return;  // the same answer again (a reload): the open numbers and the hover stay
    m_shown = comparison;
    // A new answer redraws the comparison; the numbers stay open when they were.
    const bool numbersOpen = m_allNumbers && m_allNumbers->isOpen();
    // The open state had to be read before this point, since the numbers section is a child of the
    // body and goes with it. std::exchange clears the member before the old widget is retired.
    kit::retire(std::exchange(m_body, nullptr));
    kit::retire(std::exchange(m_empty, nullptr));
    m_body = nullptr;
    m_empty = nullptr;
    // Both pointed into the retired body and would dangle if the early return below left them set.
    m_flow = nullptr;
    m_allNumbers = nullptr;
    // Without a report only the note for this dimension is shown. m_allNumbers stays null, so the
    // next answer with a report starts with its numbers closed.
    if (!comparison.report) {
        m_empty = new AnalyticsEmptyNote(CompareModel::emptyMessage(comparison.dimension), std::nullopt, false, this);
        m_layout->addWidget(m_empty);
        return;
    }
    const AnalyticsCompareReport &r = *comparison.report;
    // Labels come from the report's own dimension and values, not from the current selection, so
    // they match the figures beside them.
    const QString a = compareSegmentLabel(r.dimension, r.a.value);
    const QString b = compareSegmentLabel(r.dimension, r.b.value);
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    if (!r.tests.isEmpty()) {
        auto *cards = new QHBoxLayout();
        cards->setSpacing(12);
        for (const AnalyticsCompareTest &t : r.tests)
            cards->addWidget(new CompareVerdictCard(t, r, a, b, m_body), 1, Qt::AlignTop);
        column->addLayout(cards);
    }
    m_flow = new CompareFlow(r, a, b, m_body);
    column->addWidget(m_flow);
    m_allNumbers = new AnalyticsAllNumbers(QStringLiteral("All numbers, with likely ranges"), new CompareStepTable(r, a, b), m_body);
    column->addWidget(m_allNumbers);
    // toggle flips the state, so this counts on a newly built section starting closed.
    if (numbersOpen)
        m_allNumbers->toggle();
    m_layout->addWidget(m_body);
}

// ---- the tab --------------------------------------------------------------------------------

namespace {
// Placeholder shown while loading, shaped like the real view: a row of cards above a flow. The
// cards are plain widgets painted through this class's event filter.
class CompareSkeleton : public QWidget {
public:
    explicit CompareSkeleton(QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(20);
        auto *cards = new QHBoxLayout();
        cards->setSpacing(12);
        for (int i = 0; i < 3; ++i) {
            auto *card = new QWidget(this);
            // Adds up to 94 px, following CompareVerdictCard: 16 margin, 20 top row, 12 spacing,
            // 30 rate line, 16 margin.
            card->setFixedHeight(16 + 20 + 12 + 30 + 16);
            card->installEventFilter(this);
            m_cards.append(card);
            cards->addWidget(card);
        }
        column->addLayout(cards);
        column->addWidget(new AnalyticsFlowSkeleton(10, true, this));
        setAccessibleName(QStringLiteral("Loading"));
        kit::followTheme(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *card = qobject_cast<QWidget *>(watched);
        // The filter sees every event of the cards, so only paint events are taken over. Returning
        // true then keeps the card's own paint handler from running.
        if (event->type() == QEvent::Paint && m_cards.contains(card)) {
            QPainter p(card);
            p.setRenderHint(QPainter::Antialiasing);
            kit::paintChrome(p, QRectF(card->rect()), 12, Theme::cardBackground(), Theme::hairline());
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::opacity(Theme::subtleFill(), 1.0));
            // The heading bar is 10 px high, centred in the 20 px top row: 16 + 5 = 21.
            p.drawRoundedRect(QRectF(20, 21, 128, 10), 4, 4);
            // 84 is the 20 px right margin plus the block's 64 px width, which puts its right edge
            // where the badge ends.
            p.drawRoundedRect(QRectF(card->width() - 84, 16, 64, 20), 4, 4);
            // Starts at 16 + 20 + 12 = 48, the top of the rate line.
            p.drawRoundedRect(QRectF(20, 48, 112, 30), 4, 4);
            // The difference block is 20 px high and ends at 78, level with the bottom of the rate
            // block.
            p.drawRoundedRect(QRectF(card->width() - 84, 58, 64, 20), 4, 4);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QList<QWidget *> m_cards;
};
} // namespace

// Names the store filter that covers the same ground as a dimension; it is hidden while that
// dimension is compared. Variants map to the experiment filter.
AnalyticsFilterKey AnalyticsCompareTab::filterKey(AnalyticsCompareDimension dimension)
{
    switch (dimension) {
    case AnalyticsCompareDimension::version: return AnalyticsFilterKey::version;
    case AnalyticsCompareDimension::variant: return AnalyticsFilterKey::experiment;
    case AnalyticsCompareDimension::platform: return AnalyticsFilterKey::platform;
    case AnalyticsCompareDimension::country: return AnalyticsFilterKey::country;
    }
    return AnalyticsFilterKey::version;
}

AnalyticsCompareTab::AnalyticsCompareTab(AnalyticsAppStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    // Starts by version with both segments unset, but remembers the experiment already filtered
    // on, ready for a switch to variants.
    m_requested = CompareSelection{AnalyticsCompareDimension::version, store.filters().experiment, std::nullopt, std::nullopt};
    m_report = new AnalyticsReport<AnalyticsComparison>(QStringLiteral("compare"), std::nullopt, true, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    m_bar = new CompareSelectionBar(m_requested, std::nullopt, [this](CompareSelection s) { changeSelection(std::move(s)); }, this);
    column->addWidget(m_bar);
    // The first factory builds the loading placeholder, the second the result. The second
    // dereferences the report's value, so it may only run once there is one.
    m_content = new AnalyticsReportContent(
        m_report, [] { return static_cast<QWidget *>(new CompareSkeleton(nullptr)); },
        [this] { return static_cast<QWidget *>(new AnalyticsComparisonView(*m_report->value())); }, this);
    column->addWidget(m_content);
    column->addStretch(1);
    connect(m_content, &AnalyticsReportContent::retry, this, &AnalyticsCompareTab::retry);
    connect(m_report, &AnalyticsReportBase::changed, this, [this] {
        // An existing view is updated in place, which lets setComparison keep the open numbers.
        // With no view yet, the factory above builds it from the value.
        if (auto *v = view(); v && m_report->value())
            v->setComparison(*m_report->value());
        m_bar->setState(shownSelection(), m_store.options() ? std::optional(m_store.options()->filters) : std::nullopt);
    });
    connect(&store, &AnalyticsAppStore::changed, this, &AnalyticsCompareTab::storeChanged);
    // Starts the first load, so it has to follow the creation of the bar, report and content and
    // the connections to them.
    storeChanged();
}

// Null while the content is something other than the comparison, such as the loading placeholder;
// callers must check.
AnalyticsComparisonView *AnalyticsCompareTab::view() const { return qobject_cast<AnalyticsComparisonView *>(m_content->content()); }

// Decides what the bar shows: the selection reported by a current answer, or else the one
// requested.
CompareSelection AnalyticsCompareTab::shownSelection() const
{
    // Only an answer to the selection asked for now: between a change and the start of its load
    // the value on screen still answers the previous one.
    const QString wanted = AnalyticsReportBase::cacheKey(m_store.inboxID(), QStringLiteral("compare"), m_store.reportQuery(m_requested.queryItems(), true));
    // The key covers the inbox and the full query, so an answer for another inbox, filter or
    // selection fails the comparison even when it is neither loading nor stale.
    if (m_report->value() && !m_report->isLoading() && !m_report->isStale() && m_report->valueKey() == wanted) {
        // The answer can name segments the request left open. If neither side was requested and
        // the answer holds "1.2" and "1.3", the bar shows those two while m_requested stays unset.
        const AnalyticsComparison &c = *m_report->value();
        return CompareSelection{c.dimension, c.experiment, c.a, c.b};
    }
    return m_requested;
}

void AnalyticsCompareTab::changeSelection(CompareSelection selection)
{
    // Computed before the selection is moved from on the next line.
    const QSet<AnalyticsFilterKey> hidden{filterKey(selection.dimension)};
    // Set before the store is touched: a change signal from the store runs storeChanged, which
    // would otherwise load the previous selection.
    m_requested = std::move(selection);
    if (m_store.hiddenFilters() != hidden)
        m_store.setHiddenFilters(hidden);
    m_store.applyHiddenFilters();
    // Picking another segment may leave the store unchanged and silent, so the load is started
    // here. If a store signal has already started it, m_key matches and this call only updates the
    // bar.
    storeChanged();
}

void AnalyticsCompareTab::storeChanged()
{
    // Runs even when the key is unchanged, because filter options can arrive without altering the
    // request.
    m_bar->setState(shownSelection(), m_store.options() ? std::optional(m_store.options()->filters) : std::nullopt);
    const std::pair<AnalyticsRequestKey, CompareSelection> key{m_store.requestKey(), m_requested};
    if (m_key == key)
        return;
    // Recorded before loading, since loadRequested can re-enter this method through the store.
    // Recorded afterwards, the older key would overwrite the one from the nested run.
    m_key = key;
    loadRequested();
}

// Makes sure the compared dimension's filter is hidden before the query is built, then loads once.
void AnalyticsCompareTab::loadRequested()
{
    const QSet<AnalyticsFilterKey> hidden{filterKey(m_requested.dimension)};
    if (m_store.hiddenFilters() != hidden) {
        const AnalyticsRequestKey before = m_store.requestKey();
        m_store.setHiddenFilters(hidden);  // a change of the key starts its own run
        // The nested run has already loaded with the new key, so going on would send the request
        // twice. If the key stayed the same, no such run took place and the load below is still
        // needed.
        if (m_store.requestKey() != before)
            return;
    }
    load();
}

// The completion callback is empty because results reach the tab through the report's changed
// signal.
void AnalyticsCompareTab::load() { QCoro::connect(m_report->load(&m_store, m_requested.queryItems(), true), this, [] {}); }

// Goes straight to load, because storeChanged would see an unchanged key and do nothing.
void AnalyticsCompareTab::retry() { load(); }

#include "moc_ComparePage.cpp"
