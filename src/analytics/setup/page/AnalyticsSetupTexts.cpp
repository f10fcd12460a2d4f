/*
 * Builds the sentences and short labels of the analytics setup page and decides whether the
 * sampling form differs from what is saved. The functions keep no state: each result depends on
 * the arguments alone, so they can be called in any order. Where a summary has an optional second
 * part, an empty optional means there is nothing to show there.
 */
#include "analytics/setup/page/AnalyticsSetupTexts.h"

#include "ui/Formatting.h"

#include <cmath>

namespace AnalyticsSetupFormat {

namespace {
// Spaces and tabs only; line breaks stay.
QString trimmedOfSetupSpaces(const QString &text)
{
    // Separator_Space also covers the no-break space, which pasted text can contain.
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype from = 0, to = text.size();
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}
// Halves move away from zero: 12.5 gives 13 and -12.5 gives -13.
qint64 setupRoundedHalfAway(double x) { return qint64(x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5)); }
} // namespace

QString alertCondition(const AnalyticsAlertRule &rule)
{
    // A rule without a threshold shows "-" in place of the number. With 30, a drop rule reads
    // "Drop by 30%", as only "%1" is replaced and the last "%" stays.
    const QString threshold = rule.thresholdPercent ? QString::number(*rule.thresholdPercent) : QStringLiteral("-");
    switch (rule.kind) {
    case AnalyticsAlertKind::drop:
        return QStringLiteral("Drop by %1%").arg(threshold);
    case AnalyticsAlertKind::spike:
        return QStringLiteral("Spike by %1%").arg(threshold);
    case AnalyticsAlertKind::stopped:
        break;
    }
    return QStringLiteral("Stopped arriving");
}

std::pair<QString, std::optional<QString>> alertsSummary(const QList<AnalyticsAlertRule> &rules)
{
    if (rules.isEmpty())
        return {QStringLiteral("None yet"), std::nullopt};
    const QString summary = groupedInteger(rules.size()) + (rules.size() == 1 ? QStringLiteral(" rule") : QStringLiteral(" rules"));
    // A disabled rule is left out even if its state still says firing. Three rules with two in
    // that state, one of them disabled, give "3 rules" and "1 firing".
    const auto firing = std::count_if(rules.begin(), rules.end(),
                                      [](const AnalyticsAlertRule &r) { return r.enabled && r.state == QLatin1String("firing"); });
    if (firing == 0)
        return {summary, std::nullopt};
    return {summary, QString::number(firing) + QStringLiteral(" firing")};
}

QString appKeyNote(qint64 feedbackThreads, const QString &link)
{
    return QStringLiteral("The same key as [Feedback](") + link + QStringLiteral(") for this app")
           + (feedbackThreads > 0 ? QStringLiteral(", which already uses it.")
                                  : QStringLiteral(". Feedback stays idle until the app sends some."))
           + QStringLiteral(" If the app uses both, feedback sends the analytics install id as its install_id, so a "
                            "conversation shows the sender's onboarding path.");
}

QString eraseWarning(AnalyticsEraseKind kind, const QString &id)
{
    // The id is joined with + and not through arg(), so a "%1" inside an id stays as typed.
    const QString bare = id.trimmed();
    if (kind == AnalyticsEraseKind::user)
        return QStringLiteral("Every install that sent the user id ") + bare
               + QStringLiteral(" goes at once, with its events and path, and the user's purchases are unlinked from them. "
                                "This cannot be undone.");
    return QStringLiteral("Every event and the onboarding path of install ") + bare
           + QStringLiteral(" go at once, including events still on their way. This cannot be undone.");
}

QString turnOffNote(const AnalyticsSetup &setup)
{
    // Only the recheck hours come from the setup; the 30 days are fixed text and must be edited
    // here if that period changes.
    return QStringLiteral("Stopping takes effect at the app's next send. Resuming reaches apps when they check back, within ")
           + QString::number(setup.recheckHours)
           + QStringLiteral(" hours; events in between are not collected. Your data is kept, so turning it back on shows the "
                            "same history; raw events still age out after 30 days. While it is off, revenue webhooks are "
                            "acknowledged but not recorded, and this Setup tab stays open to delete a user's data. Feedback "
                            "for this app is not affected.");
}

bool samplingChanged(AnalyticsSampleMode mode, const QString &percentText, AnalyticsSampleMode savedMode,
                     std::optional<double> savedRate)
{
    if (mode != savedMode)
        return true;
    // The percent text counts only in fixed mode, so leftover text in another mode is no change.
    if (mode != AnalyticsSampleMode::fixed)
        return false;
    bool ok = false;
    const QString trimmed = trimmedOfSetupSpaces(percentText);
    const double typed = trimmed.toDouble(&ok);
    const bool reads = ok && !trimmed.isEmpty() && std::isfinite(typed);
    // With no saved rate, unreadable text is no change; with one, it is.
    if (!savedRate)
        return reads;
    if (!reads)
        return true;
    // The saved rate is a fraction and the text a percentage. Rounding removes floating point
    // noise: 0.07 * 100 is slightly above 7, yet typing "7" must compare equal. The typed value is
    // not rounded, so "7.5" differs from it.
    return typed != double(setupRoundedHalfAway(*savedRate * 100));
}

} // namespace AnalyticsSetupFormat
