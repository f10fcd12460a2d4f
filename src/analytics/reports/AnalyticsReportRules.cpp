/*
 * Turns loaded analytics records into the texts, numbers and short lists that three report pages
 * display, with one namespace for each report. Small helpers feed larger ones: a node's display
 * name goes into its summary, and money, percent and day-count texts go into the headline figures
 * and method paragraphs. For the heat table, the largest rate scales each rate to a stepped level,
 * and that level becomes an opacity. A missing value travels as an empty optional and is kept
 * apart from zero, so most of the branches decide which wording or fallback an absent value gets.
 * Nothing is kept between calls except constant lists built on first use.
 */
#include "analytics/reports/AnalyticsReportRules.h"

#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsNames.h"
#include "analytics/data/AnalyticsFormat.h"
#include "analytics/funnels/FunnelStageNames.h"
#include "ui/Formatting.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {
// Halves away from zero, as every whole number on these pages.
double reportsRounded(double v) { return std::round(v); }
QString reportsWhole(double v) { return wholeNumber(reportsRounded(v)); }
} // namespace

// ---- paths ----

namespace AnalyticsPathsRules {

const QStringList &sessionEdges()
{
    // Built once, on the first call, and handed out by reference; the callers only test
    // membership, so the order of the two names carries no meaning.
    static const QStringList edges{QStringLiteral("app_open"), QStringLiteral("app_background")};
    return edges;
}

QStringList knownEventNames(const std::optional<QStringList> &optionEvents, const std::optional<QStringList> &eventListNames)
{
    // Presence decides here, not content: an option list that is present but empty still wins over
    // the events answer.
    if (optionEvents)
        return *optionEvents;
    if (eventListNames)
        return *eventListNames;
    return {};
}

QStringList startEventChoices(const QStringList &names, const std::optional<QString> &current)
{
    // The set drops duplicates but has no order of its own, so the sort below is what keeps the
    // menu stable between calls.
    QSet<QString> set;
    for (const QString &n : names)
        if (!sessionEdges().contains(n))
            set.insert(n);
    // Added after the filter on purpose: a current event that is a session edge, or that is no
    // longer among the names, still gets its row. Names {b, app_open, b} with current app_open
    // give {app_open, b}.
    if (current)
        set.insert(*current);
    QStringList out(set.cbegin(), set.cend());
    // QString's operator< compares UTF-16 units; code points differ only beyond the BMP.
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    return out;
}

QString emptyTreeNote(const AnalyticsPathsReport &report)
{
    // The order of the checks matters. A session edge is explained first, whatever the period;
    // next comes a report without a period; only then does the text say that nobody did the event.
    if (sessionEdges().contains(report.event))
        return report.event + QStringLiteral(" is a session edge: pick an event inside a session");
    if (!report.period)
        return QStringLiteral("Single events are kept for 30 days: this period is older");
    return QStringLiteral("Nobody did ") + report.event + QStringLiteral(" in this period");
}

QString pathsScreenTitle(const QString &label)
{
    // This bucket key has to be caught before the snake-case conversion, which would otherwise
    // title it like an ordinary screen key.
    if (label == QLatin1String("__other__"))
        return QStringLiteral("Other screens");
    return snakeKeyTitle(label);
}

QString nodeDisplayName(const AnalyticsPathNode &node)
{
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added kind. The return after the switch covers a value outside the enumerators with the raw
    // label.
    switch (node.kind) {
    case AnalyticsPathNode::Kind::event:
        return node.label;
    case AnalyticsPathNode::Kind::screen:
        return pathsScreenTitle(node.label);
    case AnalyticsPathNode::Kind::other:
        return QStringLiteral("Something else");
    case AnalyticsPathNode::Kind::left:
        return QStringLiteral("Left the app");
    }
    return node.label;
}

QString nodeSummary(const AnalyticsPathNode &node, bool root)
{
    QString s = nodeDisplayName(node) + QStringLiteral(": ") + reportsWhole(node.count) + QStringLiteral(" installs");
    // The share is added only below the root, so the root's text ends after the install count.
    if (!root)
        s += QStringLiteral(", ") + analyticsPercentText(node.share);
    return s;
}

QJsonObject pinDefinition(const QString &event) { return QJsonObject{{QStringLiteral("event"), event}}; }

} // namespace AnalyticsPathsRules

// ---- retention ----

namespace RetentionRules {

// An empty result means that neither field was named, which lets a caller tell "nothing to drop"
// from a changed choice. When both are named, both events are reset and the result is a choice
// with no events.
std::optional<RetentionEvents> droppingRejected(const QMap<QString, QString> &fieldErrors, const RetentionEvents &current)
{
    const bool start = fieldErrors.contains(QStringLiteral("start"));
    const bool ret = fieldErrors.contains(QStringLiteral("return"));
    if (!start && !ret)
        return std::nullopt;
    RetentionEvents out = current;
    if (start)
        out.start.reset();
    if (ret)
        out.returnEvent.reset();
    return out;
}

QStringList startPillEvents(const QStringList &events)
{
    // Only app_background goes; app_open stays on offer, unlike in the paths menu, which leaves
    // out both session edges.
    QStringList out = events;
    out.removeAll(QStringLiteral("app_background"));
    return out;
}

QList<PillEntry> pillEntries(const QString &defaultLabel, const std::optional<QString> &value, const QStringList &offered)
{
    // The default entry comes first and is selected exactly when no value is set.
    QList<PillEntry> out{PillEntry{std::nullopt, defaultLabel, !value}};
    // A chosen event that is not on offer still gets its own row, so the selection stays visible.
    // Value x with offered {a, b} gives the default, x (selected), a, b.
    if (value && !offered.contains(*value))
        out.append(PillEntry{value, *value, true});
    // Comparing the optional with a name is false when no value is set, so none of these rows is
    // then selected beside the default.
    for (const QString &name : offered)
        out.append(PillEntry{name, name, value == name});
    return out;
}

double tableScale(const RetentionReport &report)
{
    // Starting at zero means absent and negative rates never set the scale; heatLevel treats a
    // scale of zero as "no heat".
    double max = 0;
    for (const RetentionCohort &c : report.cohorts)
        for (RetentionDay d : allRetentionDays())
            if (const auto &r = c.rate(d); r && *r > max)
                max = *r;
    return max;
}

double heatLevel(double rate, double max)
{
    // Written as a negated comparison so that a NaN maximum is caught along with zero and negative
    // ones, before it is used as a divisor.
    if (!(max > 0) || rate / max < 0)
        return 0;
    // The ratio is capped at 1, then snapped to twentieths. A rate of 0.17 against a maximum of
    // 0.5 gives 0.34, times 20 is 6.8, rounded to 7, so the level is 0.35.
    return reportsRounded(std::min(rate / max, 1.0) * 20) / 20;
}

// Level 0.5 gives 0.5 * 52 + 8 = 34 in light and 0.5 * 44 + 8 = 30 in dark. Level 0 still yields
// 8, so a cell without heat has to be told apart before calling this.
int heatOpacityPercent(double level, bool dark) { return int(reportsRounded(level * (dark ? 44 : 52) + 8)); }

// A complete cohort shows its own range without a note. A partial one is cut to the days the
// filters cover and says why it is short.
WeekLabel weekLabel(const RetentionCohort &cohort, const AnalyticsFiltersEcho &filters, const QString &today)
{
    if (!cohort.partial)
        return WeekLabel{analyticsShortRangeLabel(cohort.start, cohort.end), std::nullopt};
    // The dates are compared as strings, which matches time order only while they are written in a
    // form that sorts that way, such as year-month-day with leading zeros.
    const QString from = std::max(cohort.start, filters.from);
    const QString to = std::min(cohort.end, filters.to);
    WeekLabel out;
    out.label = from == to ? analyticsDayLabel(from) : analyticsShortRangeLabel(from, to);
    // "So far" needs the filter range to stop before the week's end and to stop today. With a
    // Monday to Sunday week and filters ending on Wednesday, it reads "(week so far)" on that
    // Wednesday and "(part of the week)" on later days.
    const bool soFar = filters.to != cohort.end && filters.to < cohort.end && filters.to == today;
    out.note = soFar ? QStringLiteral("(week so far)") : QStringLiteral("(part of the week)");
    return out;
}

QString emptyText(const RetentionReport &report)
{
    QString s = QStringLiteral("No installs were first opened in ") + analyticsRangeLabel(report.filters.from, report.filters.to);
    if (report.start)
        s += QStringLiteral(" and did ") + *report.start;
    const AnalyticsFiltersEcho &f = report.filters;
    // The did and didnt filters count here as well as the four that the revenue page's empty text
    // looks at; the start event has its own clause above.
    if (f.version || f.platform || f.country || f.experiment || f.uprop || f.did || f.didnt)
        s += QStringLiteral(" with these filters");
    return s + QLatin1Char('.');
}

Series averageSeries(const RetentionReport &report)
{
    // All slots start empty and only the first is fixed at 1. The retention day at index i lands
    // in slot i + 1, and a day without an average leaves its slot empty instead of reading as
    // zero.
    Series s;
    s[0] = 1.0;
    for (int i = 0; i < 5; ++i) {
        const auto it = report.averages.constFind(allRetentionDays()[i]);
        if (it != report.averages.cend())
            s[size_t(i + 1)] = it->rate;
    }
    return s;
}

QList<RetentionCohort> curveCohorts(const RetentionReport &report)
{
    // Partial weeks and cohorts without a day 1 rate get no curve, although their rates still
    // count towards tableScale.
    QList<RetentionCohort> out;
    for (const RetentionCohort &c : report.cohorts)
        if (!c.partial && c.d1)
            out.append(c);
    return out;
}

Series cohortSeries(const RetentionCohort &cohort)
{
    // The slots must stay in the same day order as averageSeries, since both fill the same series
    // type by position.
    return Series{1.0, cohort.d1, cohort.d3, cohort.d7, cohort.d14, cohort.d30};
}

ColumnCell columnCell(const RetentionReport &report, int column)
{
    // Column 0 is the starting point: the install counts of all cohorts added up, partial ones
    // included, shown at 100%.
    if (column <= 0) {
        double total = 0;
        for (const RetentionCohort &c : report.cohorts)
            total += c.count;
        return ColumnCell{report.start.value_or(QStringLiteral("Installed")), formatAnalyticsNumber(100, 0, 0) + QLatin1Char('%'),
                          reportsWhole(total)};
    }
    static const QStringList labels{QStringLiteral("Day 1"), QStringLiteral("Day 3"), QStringLiteral("Day 7"), QStringLiteral("Day 14"),
                                    QStringLiteral("Day 30")};
    // Columns past the last day are held at it: column 7 becomes index 4, "Day 30". Column 1 is
    // index 0, because column 0 has already returned.
    const int i = std::min(column, 5) - 1;
    const auto it = report.averages.constFind(allRetentionDays()[i]);
    // An average that exists but has no rate is treated like a missing one, and both end in the
    // "too early" cell.
    if (it != report.averages.cend() && it->rate)
        return ColumnCell{labels[i], analyticsPercentText(it->rate), QStringLiteral("of ") + reportsWhole(it->count)};
    return ColumnCell{labels[i], QStringLiteral("-"), QStringLiteral("too early")};
}

std::optional<int> hoveredColumn(double x, double width)
{
    if (!(width > 0))
        return std::nullopt;
    // Six equal columns, with positions outside the plot held at the nearest edge. At width 600, x
    // = 250 gives column 2, x = -150 gives 0, and x = 600 would give 6 but is held at 5.
    return std::clamp(int(std::trunc(x / (width / 6))), 0, 5);
}

// Higher rates give smaller fractions: rate 0 gives 198 / 200 = 0.99, 0.5 gives 102 / 200 = 0.51,
// and 1 gives 0.03. Rates outside 0 to 1 are held at those ends.
double dotFraction(double rate) { return rate >= 1 ? 0.03 : (198 - 192 * std::max(rate, 0.0)) / 200; }

} // namespace RetentionRules

// ---- revenue ----

namespace RevenueRules {

QString providerName(const QString &identifier) { return analyticsProviderName(identifier); }

QString statusWord(RevenueIntegrationHealth::Status status)
{
    // The waiting case leaves the switch, so it shares the final return with any value outside the
    // enumerators.
    switch (status) {
    case RevenueIntegrationHealth::Status::ok:
        return QStringLiteral("working");
    case RevenueIntegrationHealth::Status::error:
        return QStringLiteral("failing");
    case RevenueIntegrationHealth::Status::waiting:
        break;
    }
    return QStringLiteral("waiting");
}

QString dollarText(double cents)
{
    const double dollars = cents / 100;
    const double amount = std::abs(dollars);
    // Cents appear only below 100 dollars, and only when there are some: 1250 cents reads "$12.50"
    // and 1200 reads "$12". From 100 dollars up the amount is shown in whole dollars.
    const bool small = amount < 100;
    const bool whole = amount == std::floor(amount);
    const QString text = formatAnalyticsNumber(amount, small && !whole ? 2 : 0, small ? 2 : 0);
    // The number is formatted from its absolute value so that the minus sign can stand before the
    // dollar sign.
    return (dollars < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + text;
}

QString revenuePayersText(double count, double revenueUsdCents)
{
    const double payers = reportsRounded(count);
    // Converting a double outside the range of qint64 is undefined, so the count is clamped just
    // inside that range and a non-finite one becomes 0. The singular below is tested on this
    // rounded value: 1.4 reads "1 payer".
    const qint64 whole = std::isfinite(payers) ? qint64(std::clamp(payers, -9.2e18, 9.2e18)) : 0;
    return dollarText(revenueUsdCents) + QStringLiteral(" \u00b7 ") + groupedInteger(whole) +
           (whole == 1 ? QStringLiteral(" payer") : QStringLiteral(" payers"));
}

QString healthSummary(const RevenueIntegrationHealth &integration, const QDateTime &now)
{
    QString word = statusWord(integration.status);
    // Indexing the first character relies on statusWord returning a non-empty word for every
    // status.
    word[0] = word[0].toUpper();
    // With no last event there is no time to report, so the text tells the user how to check the
    // URL instead.
    if (!integration.lastReceivedAt)
        return word + QStringLiteral(". Nothing received yet: send a test event from the provider to check the URL.");
    return word + QStringLiteral(". Last event ") + analyticsRelativeTime(integration.lastReceivedAt, now) + QStringLiteral(", ") +
           groupedInteger(integration.eventsReceived) + (integration.eventsReceived == 1 ? QStringLiteral(" event") : QStringLiteral(" events")) +
           QStringLiteral(" received.");
}

QString unmatchedMessage(qint64 unmatchedEvents)
{
    return groupedInteger(unmatchedEvents) + (unmatchedEvents == 1 ? QStringLiteral(" event") : QStringLiteral(" events")) +
           QStringLiteral(" not linked to an install yet. Send the same user id from the app, or the install id to the provider.");
}

std::optional<RevenueSource> sourceNamed(const PaywallReport &report, const QString &source)
{
    for (const RevenueSource &s : report.revenueSources)
        if (s.source == source)
            return s;
    return std::nullopt;
}

QString methodNoteLiteral(const QString &value)
{
    // Asterisks and backticks are the markup used in methodParagraphs, so each is swapped for a
    // look-alike character, one for one. Other characters pass through unchanged.
    QString out = value;
    out.replace(QLatin1Char('*'), QChar(0x2217));
    out.replace(QLatin1Char('`'), QChar(0x02CB));
    return out;
}

QString dayCountText(qint64 days) { return groupedInteger(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days")); }

QString windowRateText(const AnalyticsWindowFigure &figure, std::optional<double> runningRate)
{
    // With no eligible installs the windowed rate has nothing to divide by, so the running rate
    // stands in and is marked "so far" instead of with the number of days.
    if (figure.eligible.installs != 0)
        return analyticsPercentText(figure.rate) + QStringLiteral(" in ") + dayCountText(figure.days);
    return analyticsPercentText(runningRate) + QStringLiteral(" so far");
}

QString emptyText(const PaywallReport &report)
{
    const AnalyticsFiltersEcho &f = report.filters;
    QString s = QStringLiteral("No installs were first opened in ") + analyticsRangeLabel(f.from, f.to);
    if (f.version || f.platform || f.country || f.experiment)
        s += QStringLiteral(" with these filters");
    return s + QLatin1Char('.');
}

namespace {
// Explains the running rate beside the windowed one; headlineFigures uses it for both the trial
// and the paid figure.
QString revenueWindowHint(std::optional<double> rate, qint64 days)
{
    return analyticsPercentText(rate) + QStringLiteral(" of installs so far. The figure below is the fair one: within ") + dayCountText(days) +
           QStringLiteral(" of the first open, over installs at least that old.");
}
} // namespace

QList<Figure> headlineFigures(const PaywallReport &report)
{
    const PaywallTotals &t = report.totals;
    const PaywallWindows &w = report.withinWindow;
    QList<Figure> out;
    // Without installs the share stays empty instead of dividing by zero. 200 viewers of 800
    // installs give 0.25.
    const std::optional<double> seen = t.count != 0 ? std::optional<double>(t.paywallViewers / t.count) : std::nullopt;
    out.append(Figure{QStringLiteral("Saw a paywall"), std::nullopt, reportsWhole(t.paywallViewers),
                      analyticsPercentText(seen) + QStringLiteral(" of ") + reportsWhole(t.count) + QStringLiteral(" installs")});
    out.append(Figure{QStringLiteral("Started a trial"), revenueWindowHint(t.trialRate, w.trial.days), reportsWhole(t.trials),
                      windowRateText(w.trial, t.trialRate)});
    out.append(Figure{QStringLiteral("Paid"), revenueWindowHint(t.paidRate, w.paid.days), reportsWhole(t.paid), windowRateText(w.paid, t.paidRate)});
    // The average is rounded to whole cents before formatting: 10000 cents over 3 payers is 3333,
    // so "$33.33 per payer". Without payers there is no average, and the detail explains the
    // revenue figure instead.
    const QString perPayer = t.paid > 0 ? dollarText(reportsRounded(t.revenueUsdCents / t.paid)) + QStringLiteral(" per payer")
                                        : QStringLiteral("net of refunds");
    out.append(Figure{QStringLiteral("Revenue"), QStringLiteral("In US dollars, after refunds. Test (sandbox) purchases are never counted."),
                      dollarText(t.revenueUsdCents), perPayer});
    QString refunded = QStringLiteral("installs with a refund");
    if (t.paid > 0) {
        // The share of payers in per cent, with one decimal below 10: 3 refunds of 40 payers give
        // "7.5%" and 12 give "30%". One of 2000 is 0.05, which reads "<0.1%" so that it does not
        // look like none.
        const double x = t.refunds * 100 / t.paid;
        refunded = (x > 0 && x < 0.1 ? QStringLiteral("<0.1%") : formatAnalyticsNumber(x, 0, x < 10 ? 1 : 0) + QLatin1Char('%')) +
                   QStringLiteral(" of payers");
    }
    out.append(Figure{QStringLiteral("Refunded"), std::nullopt, reportsWhole(t.refunds), refunded});
    return out;
}

std::optional<double> paidOneInRate(const PaywallReport &report)
{
    // Uses the same test as windowRateText, so this rate and the Paid headline figure switch to
    // the running rate together.
    return report.withinWindow.paid.eligible.installs != 0 ? report.withinWindow.paid.rate : report.totals.paidRate;
}

QStringList methodParagraphs(const PaywallReport &report)
{
    // Tells how far the view counts reach: none when the report has no views window, a start day
    // when the window is incomplete, and nothing extra when it is complete.
    QString suffix;
    if (!report.views.window)
        suffix = QStringLiteral(" (none for this period)");
    else if (!report.views.complete)
        suffix = QStringLiteral(" (here: since ") + methodNoteLiteral(analyticsDayLabel(report.views.window->from)) + QLatin1Char(')');
    // The text carries its own bold and code markers, so a string value inserted here should go
    // through methodNoteLiteral first, as the day label in the suffix does.
    return {
        QStringLiteral("Every install is counted under the **first** paywall it saw (the `paywall` prop of its first `paywall_view`), usually the "
                       "one onboarding shows. Later paywalls of the same install do not move it: **saw it first** counts those installs."),
        QStringLiteral("**Views** is every time the period's installs were shown that paywall, first or not, read from single events. Those are "
                       "kept for 30 days, so for an older period only the recent views are known") +
            suffix + QLatin1Char('.'),
        QStringLiteral("**Trials** and **paid** are the installs that saw the paywall first and started a trial or paid at any time since, with "
                       "their share of those installs. The bars are drawn against the paywall seen first by the most installs."),
        QStringLiteral("At the top, trials and paid are the fair figure: converted within ") + dayCountText(report.withinWindow.trial.days) +
            QStringLiteral(" (trial) or ") + dayCountText(report.withinWindow.paid.days) +
            QStringLiteral(" (paid) of the first open, over installs at least that old. The counts are everything up to today."),
        QStringLiteral("**Revenue** is in US dollars, after refunds; other currencies are converted at the exchange rate of the purchase day. "
                       "Test (sandbox) purchases are never counted."),
    };
}

QString reachText(const PaywallRow &row)
{
    QString s = reportsWhole(row.count) + QStringLiteral(" saw it first");
    // Unknown views are left out, while a known count of zero is still shown as "0 views".
    if (row.views)
        s += QStringLiteral(" \u00b7 ") + reportsWhole(*row.views) + QStringLiteral(" views");
    return s;
}

std::optional<QString> refundsText(const PaywallRow &row)
{
    if (!(row.refunds > 0))
        return std::nullopt;
    // The check above leaves only positive values, so an upper bound is enough to keep the
    // conversion to qint64 in range.
    const qint64 n = qint64(std::min(reportsRounded(row.refunds), 9.2e18));
    return groupedInteger(n) + (n == 1 ? QStringLiteral(" refund") : QStringLiteral(" refunds"));
}

double barScale(const PaywallReport &report)
{
    double max = 0;
    for (const PaywallRow &r : report.paywalls)
        max = std::max(max, r.count);
    // The floor of 1 gives a usable divisor even for an empty table or one with only zero counts.
    // Counts of 40 and 120 give 120.
    return std::max(max, 1.0);
}

} // namespace RevenueRules
