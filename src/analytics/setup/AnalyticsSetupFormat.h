#pragma once
// The one place where an app's analytics configuration gets its part list, its number reading,
// its percent range texts and every other text that depends on its data, so that the
// configuration page and the events page's alert editor word and check things alike. Pure
// functions; invalid input gives no value, never an error.
#include "analytics/setup/AnalyticsSetupModels.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace AnalyticsSetupFormat {

// The parts of the configuration page, in page order; the raw value is the part's anchor.
enum class Part { appKey, aiPrompt, code, events, check, revenue, collection, steps, alerts, privacy, erase, turnOff };
const QList<Part> &allParts();
QString rawValue(Part part);
// Exactly the twelve anchors (case-sensitive); any other text gives no part.
std::optional<Part> partFromRaw(const QString &raw);
QString title(Part part);
// Every part in order; `privacy` only when the app's answers carry privacy labels.
QList<Part> visibleParts(bool hasPrivacyLabels);

// The text trimmed of spaces and tabs at both ends (not line breaks), read as an optional sign
// and ASCII digits into a 64-bit integer; no value for anything else, an overflow, or a number
// outside lower...upper (both included).
std::optional<qint64> wholeNumber(const QString &text, qint64 lower, qint64 upper);
// "From 10% to 100%".
QString percentRangeHint(qint64 lower, qint64 upper);
// "Enter a whole number from 10% to 100%.".
QString percentRangeError(qint64 lower, qint64 upper);

// The sampling rate (a fraction) as whole percent text: "50" without a rate.
QString samplePercentText(std::optional<double> rate);
// The allowed sampling percentages: the minimum rate as whole percent within 1...100, up to 100.
std::pair<qint64, qint64> samplePercentRange(double minRate);
// Whether the collection section's choice differs from the saved settings: another mode, or for
// the fixed mode a typed share (a decimal number) other than the saved rate in whole percent.
bool samplingChanged(AnalyticsSampleMode mode, const QString &percentText, AnalyticsSampleMode savedMode,
                     std::optional<double> savedRate);
// The share of new installs collected now (a fraction) as percent text: "0%", "<0.1%" below a
// tenth of a per cent, one decimal below 10 % ("2.5%"), whole from there ("38%").
QString appliedRateText(double appliedRate);
// The sampling row's hint in Markdown, the applied rate in bold.
QString samplingHint(double appliedRate);
// How long pausing and resuming take to reach the app: "Stopping takes effect ... within 24
// hours; events in between are not collected."
QString recheckText(qint64 recheckHours);

// Alerts. "Drop by 30%", "Spike by 200%" ("-" without a threshold), "Stopped arriving".
QString alertCondition(const AnalyticsAlertRule &rule);
// ("None yet", nothing) without rules; else ("3 rules", "1 firing"), firing counting enabled
// rules in the state "firing" only.
std::pair<QString, std::optional<QString>> alertsSummary(const QList<AnalyticsAlertRule> &rules);

// The Markdown note under the app key, linking "Feedback" to `link`.
QString appKeyNote(qint64 feedbackThreads, const QString &link);
// The erase confirmation, quoting the id trimmed of white space and line breaks.
QString eraseWarning(AnalyticsEraseKind kind, const QString &id);
QString turnOffNote(const AnalyticsSetup &setup);

// Revenue. The provider's name: "RevenueCat", "Adapty", "App Store Server Notifications" for
// "apple", any other code as it is.
QString revenueProviderName(const QString &provider);
// The status badge's text: "Not connected", "Waiting for the first event", "Working", "Failing".
QString revenueStatusText(AnalyticsRevenueStatus status);
// Where the issued address and secret go, in inline Markdown (names in back quotes); empty for
// a provider without instructions.
QString revenueInstructions(const QString &provider);

} // namespace AnalyticsSetupFormat
