#pragma once
// The one place where an app's analytics configuration gets its part list, its number reading
// and its percent range texts, so that the configuration page and the events page's alert
// editor word and check things alike. Pure functions; invalid input gives no value, never an
// error.
#include <QList>
#include <QString>

#include <optional>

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

} // namespace AnalyticsSetupFormat
