#pragma once
// The configuration page's texts that read its records (the record-free ones are in
// analytics/setup/AnalyticsSetupFormat.h, in the same namespace).
#include "analytics/setup/AnalyticsSetupFormat.h"
#include "analytics/setup/page/AnalyticsSetupModels.h"

#include <QString>

#include <optional>
#include <utility>

namespace AnalyticsSetupFormat {

// "Drop by 30%", "Spike by 200%" ("-" without a threshold), "Stopped arriving".
QString alertCondition(const AnalyticsAlertRule &rule);
// ("None yet", nothing) without rules; else ("3 rules", "1 firing"), firing counting enabled rules only.
std::pair<QString, std::optional<QString>> alertsSummary(const QList<AnalyticsAlertRule> &rules);
// The Markdown note under the app key, linking "Feedback" to `link`.
QString appKeyNote(qint64 feedbackThreads, const QString &link);
// The erase confirmation, quoting the id trimmed of white space and line breaks.
QString eraseWarning(AnalyticsEraseKind kind, const QString &id);
QString turnOffNote(const AnalyticsSetup &setup);
// Whether the collection section's choice differs from the saved settings.
bool samplingChanged(AnalyticsSampleMode mode, const QString &percentText, AnalyticsSampleMode savedMode,
                     std::optional<double> savedRate);

} // namespace AnalyticsSetupFormat
