/*
 * Decides which analytics cards an App Store panel gets and builds them. The first half is free of
 * widgets: it reduces the panel and its days to a state, an ordered list of slots, totals and tile
 * texts. The second half turns a slot into a card, and analyticsSlotCard() relies on
 * analyticsSlots() having checked the same panel. Two day lists run through it all: the full one
 * feeds the totals for a range, the chart one feeds the graphs. When the panel reports a part as
 * having no device split, that takes precedence over data for it.
 */
#include "appdetail/performance/AnalyticsCards.h"

#include "appdetail/performance/PanelCalculations.h"
#include "appdetail/PanelKit.h"
#include "appdetail/performance/StackedSourceChart.h"
#include "ui/Formatting.h"
#include "ui/charts/AreaTrendChart.h"
#include "ui/controls/Cards.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/StatTiles.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace appdetail {

// A missing request flag counts as requested, so only an explicit false leads to notRequested.
// After that, one day with an impressions or sessions value is enough for ready, even if the value
// is 0; days carrying other metrics alone still mean waiting.
AnalyticsState analyticsState(const AppStorePanel &panel, const QList<AppStoreDay> &chart)
{
    if (!panel.analyticsRequested.value_or(true))
        return AnalyticsState::notRequested;
    const bool anyDay = std::any_of(chart.cbegin(), chart.cend(),
                                    [](const AppStoreDay &d) { return d.impressions.has_value() || d.sessions.has_value(); });
    return anyDay ? AnalyticsState::ready : AnalyticsState::waiting;
}

// Makes two passes because sessions and installations each get their own window. A companion
// figure is added only on days that have the main one, so the ratios compare the same days. With
// sessions 30, none, 20 and downloads 10, 50, 10 in the window, the totals are 50 sessions and 20
// downloads, or 2.5 per download; the 50 downloads of the middle day stay out.
EngagementTotals engagementTotals(const QList<AppStoreDay> &full, PerfRange range)
{
    const int n = entryCount(range).value_or(0);
    const bool whole = range == PerfRange::all;
    EngagementTotals t;
    for (const AppStoreDay &d : metricWindows(full, &AppStoreDay::sessions, n, whole).current) {
        if (!d.sessions)
            continue;
        t.sessions += *d.sessions;
        t.downloads += d.downloads.value_or(0);
    }
    for (const AppStoreDay &d : metricWindows(full, &AppStoreDay::installations, n, whole).current) {
        if (!d.installations)
            continue;
        // Deletions follow the same rule as downloads above: they count only on days with an
        // installations value, which keeps the deletion rate on a common base.
        t.installations += *d.installations;
        t.deletions += d.deletions.value_or(0);
    }
    return t;
}

// Builds the four tiles with computed values first, then overwrites those the panel marks as
// unsplit. A ratio whose divisor is 0 shows a dash; 3 deletions for 40 installations show as 7.5%.
QList<EngagementTile> engagementTiles(const QList<AppStoreDay> &full, PerfRange range, const AppStorePanel &panel)
{
    const EngagementTotals t = engagementTotals(full, range);
    const QString rangeLabel = label(range);
    const auto dash = QStringLiteral("-");
    QList<EngagementTile> tiles{
        {QStringLiteral("Sessions · ") + rangeLabel, compactNumber(t.sessions, false), std::nullopt, std::nullopt},
        {QStringLiteral("Deletions · ") + rangeLabel, compactNumber(t.deletions, false), std::nullopt, std::nullopt},
        {QStringLiteral("Sessions/DL"), t.downloads > 0 ? flexibleDecimal(t.sessions / t.downloads, 0, 2) : dash, std::nullopt,
         std::nullopt},
        {QStringLiteral("Deletion rate"),
         t.installations > 0 ? QString(flexibleDecimal(t.deletions / t.installations * 100, 0, 1) + QLatin1Char('%')) : dash,
         std::nullopt, std::nullopt},
    };
    // Runs parallel to the tiles above, so reordering one list means reordering the other. The
    // first key is a placeholder: the loop starts at 1 and the sessions tile keeps its value.
    const QString keys[] = {QString(), QStringLiteral("deletions"), QStringLiteral("sessions_per_download"),
                            QStringLiteral("deletion_rate")};
    for (int i = 1; i < 4; ++i) {
        if (!hasNoDeviceSplit(panel, keys[i]))
            continue;
        // Replaces a number that may already have been computed, so a figure for all devices does
        // not pass for one of the chosen device.
        tiles[i].value = dash;
        tiles[i].note = QStringLiteral("No device split");
        tiles[i].tooltip = QStringLiteral("No device split from App Store Connect");
    }
    return tiles;
}

// Sums the current window only, the same part of metricWindows() that the engagement totals use,
// so the crashes tile covers its range by the same rule.
QString crashesTileValue(const QList<AppStoreDay> &full, PerfRange range)
{
    const MetricWindows w = metricWindows(full, &AppStoreDay::crashes, entryCount(range).value_or(0), range == PerfRange::all);
    return compactNumber(metricTotal(&AppStoreDay::crashes, w.current), false);
}

// Adds the slots in a fixed order. For a part that can be unsplit, the placeholder is checked
// first, then the data, and with neither the slot is left out. Downloads by device has no
// placeholder form, and engagement is added without any condition.
QList<AnalyticsSlot> analyticsSlots(const AppStorePanel &panel, const QList<AppStoreDay> &chart)
{
    QList<AnalyticsSlot> out;
    const auto present = [](const std::optional<SourceBreakdown> &b) { return b && !b->sources.isEmpty(); };
    // Counts the days that carry a rate, zero included. At least two are needed, since one point
    // makes no trend.
    const auto conversionDays =
        std::count_if(chart.cbegin(), chart.cend(), [](const AppStoreDay &d) { return d.conversionRate.has_value(); });
    if (hasNoDeviceSplit(panel, QStringLiteral("conversion_rate")))
        out << AnalyticsSlot::conversionRateNoSplit;
    else if (conversionDays >= 2)
        out << AnalyticsSlot::conversionRate;
    if (hasNoDeviceSplit(panel, QStringLiteral("impressionsBySource")))
        out << AnalyticsSlot::impressionsBySourceNoSplit;
    else if (present(panel.impressionsBySource))
        out << AnalyticsSlot::impressionsBySource;
    if (present(panel.downloadsByDevice))
        out << AnalyticsSlot::downloadsByDevice;
    if (hasNoDeviceSplit(panel, QStringLiteral("sessionsByAppVersion")))
        out << AnalyticsSlot::sessionsByAppVersionNoSplit;
    else if (present(panel.sessionsByAppVersion))
        out << AnalyticsSlot::sessionsByAppVersion;
    out << AnalyticsSlot::engagement;
    // Needs a day with more than 0 crashes, so an app whose days are all at 0 gets no stability
    // card, unlike the engagement card.
    if (hasNoDeviceSplit(panel, QStringLiteral("crashes")))
        out << AnalyticsSlot::stabilityNoSplit;
    else if (anyAbove(chart, {&AppStoreDay::crashes}))
        out << AnalyticsSlot::stability;
    return out;
}

QString slotName(AnalyticsSlot slot)
{
    // There is no default case, which lets compilers warn when a new slot is added without a name.
    // The empty return is reached only by a value outside the enumerators.
    switch (slot) {
    case AnalyticsSlot::conversionRate: return QStringLiteral("conversionRate");
    case AnalyticsSlot::conversionRateNoSplit: return QStringLiteral("conversionRateNoSplit");
    case AnalyticsSlot::impressionsBySource: return QStringLiteral("impressionsBySource");
    case AnalyticsSlot::impressionsBySourceNoSplit: return QStringLiteral("impressionsBySourceNoSplit");
    case AnalyticsSlot::downloadsByDevice: return QStringLiteral("downloadsByDevice");
    case AnalyticsSlot::sessionsByAppVersion: return QStringLiteral("sessionsByAppVersion");
    case AnalyticsSlot::sessionsByAppVersionNoSplit: return QStringLiteral("sessionsByAppVersionNoSplit");
    case AnalyticsSlot::engagement: return QStringLiteral("engagement");
    case AnalyticsSlot::stability: return QStringLiteral("stability");
    case AnalyticsSlot::stabilityNoSplit: return QStringLiteral("stabilityNoSplit");
    }
    return {};
}

// A day without a value becomes 0 rather than being skipped, so positions keep matching
// dayDates(): 4, missing, 6 gives 4, 0, 6. Skipping would shift later values onto earlier dates.
QList<double> dayValues(const QList<AppStoreDay> &days, DayMetric metric)
{
    QList<double> out;
    out.reserve(days.size());
    for (const AppStoreDay &d : days)
        out.append((d.*metric).value_or(0));
    return out;
}

QList<QString> dayDates(const QList<AppStoreDay> &days)
{
    QList<QString> out;
    out.reserve(days.size());
    for (const AppStoreDay &d : days)
        out.append(d.date);
    return out;
}

// Missing values count as 0 and do not pass, so this tells whether a chart would show anything
// above its base line. It stops at the first hit; an empty day list gives false.
bool anyAbove(const QList<AppStoreDay> &days, std::initializer_list<DayMetric> metrics)
{
    for (const AppStoreDay &d : days)
        for (DayMetric m : metrics)
            if ((d.*m).value_or(0) > 0)
                return true;
    return false;
}

} // namespace appdetail

using namespace appdetail;

namespace perfcards {

namespace {

// The dashed box that stands in for a part App Store Connect does not split by device.
class NoSplitBox : public QWidget {
public:
    NoSplitBox()
    {
        setObjectName(QStringLiteral("noDeviceSplitPlaceholder"));
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(16, 12, 16, 12);
        v->setSpacing(4);
        // This stretch and the one after the texts share the spare height, which keeps the two
        // lines in the middle when the box grows past its minimum.
        v->addStretch();
        auto *a = panelkit::label(QStringLiteral("No device split from App Store Connect"), 13, 500, Theme::Role::textPrimary, true);
        auto *b = panelkit::label(QStringLiteral("App Store Connect reports this for all devices together. Switch to All devices to see it."),
                                  11, 400, Theme::Role::textSecondary, true);
        a->setAlignment(Qt::AlignCenter);
        b->setAlignment(Qt::AlignCenter);
        v->addWidget(a);
        v->addWidget(b);
        v->addStretch();
        setMinimumHeight(96);
        // The border colour is read at paint time, so the box has to follow theme changes to be
        // drawn again in the new colour.
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Theme::hairline(), 1, Qt::CustomDashLine);
        // Dash lengths are in units of the pen width; at width 1 this gives 4 on and 4 off.
        pen.setDashPattern({4, 4});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so half of the 1-wide line would fall outside the
        // widget. The 0.5 inset keeps it within: a 200 by 96 box gets a path of 199 by 95.
        p.drawPath(kit::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8));
    }
};

// The common frame of the three breakdown charts. The object name goes to the chart itself, not to
// the wrapper, so a lookup by name finds the chart.
QWidget *stackedSection(const QString &name, const QString &title, const QString &subtitle, const SourceBreakdown &breakdown,
                        const QString &valueName, const ChangeMap &changes)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(new SectionHeader(title, subtitle));
    auto *chart = new StackedSourceChart(breakdown, 180, changes, valueName);
    chart->setObjectName(name);
    v->addWidget(chart);
    return w;
}

QWidget *inCard(QWidget *content, int spacing)
{
    QBoxLayout *stack;
    Card *c = card(&stack, spacing);
    stack->addWidget(content);
    return c;
}

} // namespace

// Hands back the card and, through the out parameter, the layout to fill. The layout belongs to
// the card, so callers add to it but must not delete it. The card has no parent until it is placed
// somewhere.
Card *card(QBoxLayout **stack, int spacing)
{
    auto *c = new Card(18);
    c->contentLayout()->setSpacing(spacing);
    *stack = c->contentLayout();
    return c;
}

// Values and dates are matched by position, so both must come from the same day list, as
// dayValues() and dayDates() provide. They are taken by value and moved on, which spares a second
// copy.
AreaTrendChart *areaChart(QList<double> values, QList<QString> dates, Theme::Role accent, qreal height, ChartValueFormat format,
                          const QString &label, const ChangeMap &changes)
{
    auto *chart = new AreaTrendChart(std::move(values));
    chart->setAccent(accent);
    chart->setChartHeight(height);
    chart->setFormat(format);
    chart->setLabel(label);
    chart->setDates(std::move(dates));
    chart->setChanges(changes);
    return chart;
}

QWidget *symbolLabel(const QString &symbol, const QString &s, qreal size, int weight, Theme::Role role, bool wrap)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("symbolLabel"));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(5);
    auto *glyph = new SymbolView(symbol, size, role);
    glyph->setObjectName(symbol);
    // Wrapped text can run over several lines, so the glyph then sits at the top beside the first
    // one instead of at half height.
    h->addWidget(glyph, 0, wrap ? Qt::AlignTop : Qt::AlignVCenter);
    auto *label = panelkit::label(s, size, weight, role, wrap);
    // The wrapper carries the text as its accessible name, so assistive technology can announce
    // glyph and text as one item.
    w->setAccessibleName(s);
    h->addWidget(label, 1);
    return w;
}

QWidget *noDeviceSplitPlaceholder() { return new NoSplitBox; }

// Keeps the title and subtitle of the section it stands in for, so the reader still sees which
// figure is unavailable for the chosen device.
QWidget *noDeviceSplitSection(const QString &title, const std::optional<QString> &subtitle)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(new SectionHeader(title, subtitle));
    v->addWidget(noDeviceSplitPlaceholder());
    return w;
}

QWidget *noDeviceSplitCard(const QString &title, const std::optional<QString> &subtitle)
{
    return inCard(noDeviceSplitSection(title, subtitle), 12);
}

QWidget *waitingOnAppleNotice()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("waitingOnApple"));
    // The card's content keeps to its hint's width unless something in it expands; the wrapped
    // text then gets the card's width, and the height it needs there.
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(symbolLabel(QStringLiteral("clock"), QStringLiteral("Waiting on Apple"), 13, 500, Theme::Role::textSecondary),
                 0, Qt::AlignLeft);
    v->addWidget(panelkit::label(QStringLiteral("Analytics data will appear here once Apple delivers the first report - usually a day or "
                                     "two after enabling."),
                      11, 400, Theme::Role::textTertiary, true));
    return w;
}

// The rates must have one entry per day of the chart list, since the dates are taken from that
// list. Here they come from dayValues() over the same days.
QWidget *conversionRateChart(const QList<double> &rates, const QList<AppStoreDay> &chart, const ChangeMap &changes)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(new SectionHeader(QStringLiteral("Conversion rate"), QStringLiteral("Downloads / impressions")));
    auto *c = areaChart(rates, dayDates(chart), Theme::Role::accentBlue, 140, ChartValueFormat::percent(),
                        QStringLiteral("Conversion rate"), changes);
    c->setObjectName(QStringLiteral("conversionRateChart"));
    v->addWidget(c);
    return w;
}

QWidget *impressionsBySourceChart(const SourceBreakdown &breakdown, const ChangeMap &changes)
{
    return stackedSection(QStringLiteral("impressionsBySourceChart"), QStringLiteral("Impressions by source"),
                          QStringLiteral("App Store Search vs Browse vs referral"), breakdown, QStringLiteral("Impressions"),
                          changes);
}

QWidget *downloadsByDeviceChart(const SourceBreakdown &breakdown, const ChangeMap &changes)
{
    return stackedSection(QStringLiteral("downloadsByDeviceChart"), QStringLiteral("Downloads by device"),
                          QStringLiteral("First-time downloads split by device type"), breakdown, QStringLiteral("Downloads"),
                          changes);
}

QWidget *sessionsByAppVersionChart(const SourceBreakdown &breakdown, const ChangeMap &changes)
{
    return stackedSection(QStringLiteral("sessionsByAppVersionChart"), QStringLiteral("Sessions by app version"),
                          QStringLiteral("Which app versions your sessions run on - adoption after each release"), breakdown,
                          QStringLiteral("Sessions"), changes);
}

// Stacks up to three parts: the tiles, a sessions chart and a deletions block. The tiles are
// computed from the full list for the range, while both charts draw the chart list. The tiles are
// present in all cases; the other two depend on the data.
QWidget *engagementSection(const QList<AppStoreDay> &full, const QList<double> &sessions, const QList<AppStoreDay> &chart,
                           const ChangeMap &changes, const AppStorePanel &panel, PerfRange range)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);
    v->addWidget(new SectionHeader(QStringLiteral("Engagement"),
                                   QStringLiteral("Did the change attract the right users - not just more of them. Sessions per "
                                                  "download is traffic quality; deletion rate is the fastest negative signal.")));
    auto *strip = new StatStrip;
    strip->setObjectName(QStringLiteral("engagementTiles"));
    for (const EngagementTile &t : engagementTiles(full, range, panel)) {
        auto *tile = new StatTile(StatTile::Config{t.label, t.value, std::nullopt, true, false, t.note});
        if (t.tooltip)
            tile->setToolTip(*t.tooltip);
        strip->addWidget(tile);
    }
    v->addWidget(strip);
    // With all sessions at 0 the chart is left out and the tiles stand alone. The values arrive
    // ready-made, and they must match the chart days by position.
    if (std::any_of(sessions.cbegin(), sessions.cend(), [](double s) { return s > 0; })) {
        auto *c = areaChart(sessions, dayDates(chart), Theme::Role::accentBlue, 120, ChartValueFormat::compact(),
                            QStringLiteral("Value"), changes);
        c->setObjectName(QStringLiteral("sessionsChart"));
        v->addWidget(c);
    }
    // "Deletions" over the placeholder or the chart.
    const auto deletionsBlock = [v](const QString &name, QWidget *content) {
        auto *block = new QWidget;
        block->setObjectName(name);
        auto *b = new QVBoxLayout(block);
        b->setContentsMargins(0, 0, 0, 0);
        b->setSpacing(6);
        b->addWidget(panelkit::label(QStringLiteral("Deletions"), 11, 500, Theme::Role::textSecondary));
        b->addWidget(content);
        v->addWidget(block);
    };
    // The missing split is checked before the data, as in analyticsSlots(). If there is neither a
    // placeholder to show nor a day above 0, the section ends without a deletions block.
    if (hasNoDeviceSplit(panel, QStringLiteral("deletions")))
        deletionsBlock(QStringLiteral("deletionsNoSplit"), noDeviceSplitPlaceholder());
    else if (anyAbove(chart, {&AppStoreDay::deletions}))
        deletionsBlock(QStringLiteral("deletionsChart"),
                       areaChart(dayValues(chart, &AppStoreDay::deletions), dayDates(chart), Theme::Role::warningAmber, 100,
                                 ChartValueFormat::compact(), QStringLiteral("Value"), changes));
    return w;
}

QWidget *crashesTile(const QList<AppStoreDay> &full, PerfRange range)
{
    auto *tile = new StatTile(StatTile::Config{QStringLiteral("Crashes · ") + label(range), crashesTileValue(full, range),
                                               std::nullopt, true, false, std::nullopt});
    tile->setObjectName(QStringLiteral("crashesTile"));
    return tile;
}

// Expects a slot that analyticsSlots() returned for this same panel and chart. The breakdown cases
// dereference their optional without a check, which holds because such a slot is listed only when
// its breakdown is present and has sources.
QWidget *analyticsSlotCard(AnalyticsSlot slot, const AppStorePanel &panel, const QList<AppStoreDay> &chart,
                           const QList<AppStoreDay> &full, const ChangeMap &changes, PerfRange range)
{
    switch (slot) {
    case AnalyticsSlot::conversionRate:
        return inCard(conversionRateChart(dayValues(chart, &AppStoreDay::conversionRate), chart, changes), 12);
    case AnalyticsSlot::conversionRateNoSplit:
        return noDeviceSplitCard(QStringLiteral("Conversion rate"), QStringLiteral("Downloads / impressions"));
    case AnalyticsSlot::impressionsBySource:
        return inCard(impressionsBySourceChart(*panel.impressionsBySource, changes), 12);
    case AnalyticsSlot::impressionsBySourceNoSplit:
        return noDeviceSplitCard(QStringLiteral("Impressions by source"), QStringLiteral("App Store Search vs Browse vs referral"));
    case AnalyticsSlot::downloadsByDevice:
        return inCard(downloadsByDeviceChart(*panel.downloadsByDevice, changes), 12);
    case AnalyticsSlot::sessionsByAppVersion:
        return inCard(sessionsByAppVersionChart(*panel.sessionsByAppVersion, changes), 12);
    case AnalyticsSlot::sessionsByAppVersionNoSplit:
        return noDeviceSplitCard(QStringLiteral("Sessions by app version"),
                                 QStringLiteral("Which app versions your sessions run on - adoption after each release"));
    case AnalyticsSlot::engagement:
        return inCard(engagementSection(full, dayValues(chart, &AppStoreDay::sessions), chart, changes, panel, range), 14);
    // The braces give the case its own scope; without them the later case label would jump past
    // the initialised locals, which C++ does not allow.
    case AnalyticsSlot::stability: {
        QBoxLayout *stack;
        Card *c = card(&stack, 12);
        stack->addWidget(new SectionHeader(QStringLiteral("Stability"), QStringLiteral("Crashes")));
        auto *strip = new StatStrip;
        // The tile totals the full list over the range, while the chart below it draws the chart
        // days.
        strip->addWidget(crashesTile(full, range));
        stack->addWidget(strip);
        stack->addWidget(areaChart(dayValues(chart, &AppStoreDay::crashes), dayDates(chart), Theme::Role::negativeRed, 120,
                                   ChartValueFormat::compact(), QStringLiteral("Value"), changes));
        return c;
    }
    case AnalyticsSlot::stabilityNoSplit:
        return noDeviceSplitCard(QStringLiteral("Stability"), QStringLiteral("Crashes"));
    }
    // Reached only by a value outside the enumerators, as each listed case returns a card.
    return nullptr;
}

QWidget *analyticsNotRequestedCard()
{
    // The card holds a header alone: its subtitle already says what to do, so no further content
    // is added to the stack.
    QBoxLayout *stack;
    Card *c = card(&stack, 12);
    stack->addWidget(new SectionHeader(QStringLiteral("Advanced analytics"),
                                       QStringLiteral("Enable analytics reporting with your Admin key on the web to unlock impressions "
                                                      "by source, conversion, sessions and crashes.")));
    return c;
}

// The counterpart for analytics that were requested but have no data yet; the notice is wrapped in
// the same card frame as the charts.
QWidget *analyticsWaitingCard() { return inCard(waitingOnAppleNotice(), 6); }

} // namespace perfcards
