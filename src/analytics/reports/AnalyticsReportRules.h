#pragma once
// What the paths, revenue and retention pages compute from their records: menu entries, notes,
// labels, heat levels, money texts and the curve's series. Pure functions of their arguments.
#include "analytics/data/AnalyticsLinks.h"
#include "analytics/reports/AnalyticsReportModels.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <optional>

namespace AnalyticsPathsRules {
// The two events that open and close a session; the start-event menu leaves them out.
const QStringList &sessionEdges();
// The app's events from its filter options, else from the events answer, else none.
QStringList knownEventNames(const std::optional<QStringList> &optionEvents, const std::optional<QStringList> &eventListNames);
// Each known name once, without the session edges, plus the current event; in code-point order.
QStringList startEventChoices(const QStringList &names, const std::optional<QString> &current);
// The note of a loaded report whose tree is empty.
QString emptyTreeNote(const AnalyticsPathsReport &report);
// A screen node's name: "Other screens" for "__other__", a snake-case key read as words.
QString pathsScreenTitle(const QString &label);
// "<name>: 1,234 installs, 12%" (the root has no share).
QString nodeSummary(const AnalyticsPathNode &node, bool root);
// A node's display name: the label, the screen title, "Something else" or "Left the app".
QString nodeDisplayName(const AnalyticsPathNode &node);
// The definition of a pinned paths view: {"event": event}.
QJsonObject pinDefinition(const QString &event);
} // namespace AnalyticsPathsRules

namespace RetentionRules {
// The choice without the events the server rejected (field "start" or "return"); nothing when
// neither is named.
std::optional<RetentionEvents> droppingRejected(const QMap<QString, QString> &fieldErrors, const RetentionEvents &current);
// The events the two pills offer.
QStringList startPillEvents(const QStringList &events);
struct PillEntry {
    std::optional<QString> name;  // none: the default entry
    QString label;
    bool selected = false;
    friend bool operator==(const PillEntry &, const PillEntry &) = default;
};
QList<PillEntry> pillEntries(const QString &defaultLabel, const std::optional<QString> &value, const QStringList &offered);

// The largest rate of the table, partial weeks included; 0 without any.
double tableScale(const RetentionReport &report);
// 0 to 1 in steps of 0.05.
double heatLevel(double rate, double max);
// The green's opacity in per cent for a level above 0: 8 to 60 in the light appearance; 8 to 52 in
// the dark one, where the light text over the dark theme's brighter green reads at 4.5:1 only up
// to about 55 %.
int heatOpacityPercent(double level, bool dark = false);
struct WeekLabel {
    QString label;
    std::optional<QString> note;
    friend bool operator==(const WeekLabel &, const WeekLabel &) = default;
};
WeekLabel weekLabel(const RetentionCohort &cohort, const AnalyticsFiltersEcho &filters, const QString &today);
QString emptyText(const RetentionReport &report);

// The curve: six optional rates per series, the first always 1.
using Series = std::array<std::optional<double>, 6>;
Series averageSeries(const RetentionReport &report);
QList<RetentionCohort> curveCohorts(const RetentionReport &report);
Series cohortSeries(const RetentionCohort &cohort);
struct ColumnCell {
    QString label;
    QString value;
    QString caption;
    friend bool operator==(const ColumnCell &, const ColumnCell &) = default;
};
ColumnCell columnCell(const RetentionReport &report, int column);
// The column under the pointer, or none while the plot has no width.
std::optional<int> hoveredColumn(double x, double width);
// The average dot's height as a fraction of the canvas.
double dotFraction(double rate);
} // namespace RetentionRules

namespace RevenueRules {
QString providerName(const QString &identifier);
QString statusWord(RevenueIntegrationHealth::Status status);  // "waiting", "working", "failing"
// "$12.50 · 1 payer".
QString revenuePayersText(double count, double revenueUsdCents);
// The tooltip of a provider chip at `now`.
QString healthSummary(const RevenueIntegrationHealth &integration, const QDateTime &now);
QString unmatchedMessage(qint64 unmatchedEvents);
// The first source of that name.
std::optional<RevenueSource> sourceNamed(const PaywallReport &report, const QString &source);

// "$12.50", "$12", "-$5.50", "$12,346".
QString dollarText(double cents);
QString dayCountText(qint64 days);
QString windowRateText(const AnalyticsWindowFigure &figure, std::optional<double> runningRate);
QString emptyText(const PaywallReport &report);
// A value from the server inside a method note's paragraph: its markers read as plain characters.
QString methodNoteLiteral(const QString &value);

struct Figure {
    QString label;
    std::optional<QString> hint;
    QString value;
    QString detail;
    friend bool operator==(const Figure &, const Figure &) = default;
};
// The five headline figures: saw a paywall, started a trial, paid, revenue, refunded.
QList<Figure> headlineFigures(const PaywallReport &report);
// The rate of the Paid panel's "1 in N".
std::optional<double> paidOneInRate(const PaywallReport &report);
QStringList methodParagraphs(const PaywallReport &report);
QString reachText(const PaywallRow &row);
std::optional<QString> refundsText(const PaywallRow &row);
// The table's bar scale: the largest count, at least 1.
double barScale(const PaywallReport &report);
} // namespace RevenueRules
