/*
 * Turns analytics setup data into the texts of the configuration page and reads typed numbers
 * back. The part functions draw on one table, kSetupParts, which holds the page order, the anchors
 * and the titles together. Typed text goes through setupTrimmedOfSpaces before wholeNumber or
 * samplingChanged reads it. Sampling rates are held as fractions and become whole percents through
 * setupRoundHalfAway, so the share shown in the field and the later comparison with it round
 * alike. The only state is the constant table and the list that allParts() fills from it on first
 * use.
 */
#include "analytics/setup/AnalyticsSetupFormat.h"

#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsNames.h"
#include "ui/Formatting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace AnalyticsSetupFormat {

namespace {
struct SetupPartInfo {
    Part part;
    const char *raw;
    const char *title;
};
// Row order is page order, because allParts() copies the rows as they stand. A new Part needs a
// row here, since setupPartInfo() answers with the first row for a value it does not find.
constexpr SetupPartInfo kSetupParts[] = {
    {Part::appKey, "app-key", "App key"},
    {Part::aiPrompt, "ai-prompt", "AI prompt"},
    {Part::code, "code", "Code"},
    {Part::events, "events", "Standard events"},
    {Part::check, "check", "Check it works"},
    {Part::revenue, "revenue", "Revenue"},
    {Part::collection, "collection", "Collection"},
    {Part::steps, "steps", "Onboarding steps"},
    {Part::alerts, "alerts", "Alerts"},
    {Part::privacy, "privacy", "Privacy labels"},
    {Part::erase, "erase", "Delete a user's data"},
    {Part::turnOff, "turn-off", "Turn analytics off"},
};

const SetupPartInfo &setupPartInfo(Part part)
{
    for (const SetupPartInfo &info : kSetupParts)
        if (info.part == part)
            return info;
    // Reached only by a Part value without a row. rawValue() and title() use the returned
    // reference unchecked, so there must be something to return.
    return kSetupParts[0];
}

// Spaces (every Unicode space separator) and the horizontal tab; line breaks stay.
bool isSetupTrimmedChar(QChar c)
{
    // The tab needs its own test because Unicode files it under control characters. A no-break
    // space is a space separator and is trimmed; a line feed is a control character and stays.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

qint64 setupRoundHalfAway(double x)
{
    // Adding a half and cutting off the fraction moves ties away from zero: 2.5 gives 3 and -2.5
    // gives -3. It also absorbs floating-point error: 0.29 * 100 comes out slightly below 29, and
    // a plain cast would make it 28.
    return qint64(x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
}

// The text without the spaces and tabs at its ends.
QString setupTrimmedOfSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSetupTrimmedChar(text.at(begin)))
        ++begin;
    // For text made only of spaces, begin has already reached end, so this loop does not run and
    // mid() returns an empty string.
    while (end > begin && isSetupTrimmedChar(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}
} // namespace

const QList<Part> &allParts()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const QList<Part> all = [] {
        QList<Part> out;
        for (const SetupPartInfo &info : kSetupParts)
            out.append(info.part);
        return out;
    }();
    return all;
}

QString rawValue(Part part) { return QString::fromLatin1(setupPartInfo(part).raw); }
QString title(Part part) { return QString::fromLatin1(setupPartInfo(part).title); }

std::optional<Part> partFromRaw(const QString &raw)
{
    for (const SetupPartInfo &info : kSetupParts)
        if (raw == QLatin1String(info.raw))
            return info.part;
    return std::nullopt;
}

QList<Part> visibleParts(bool hasPrivacyLabels)
{
    QList<Part> out;
    for (Part p : allParts())
        if (p != Part::privacy || hasPrivacyLabels)
            out.append(p);
    return out;
}

std::optional<qint64> wholeNumber(const QString &raw, qint64 lower, qint64 upper)
{
    const QString text = setupTrimmedOfSpaces(raw);
    qsizetype begin = 0;
    const qsizetype end = text.size();
    if (begin == end)
        return std::nullopt;
    bool negative = false;
    if (text.at(begin) == QLatin1Char('+') || text.at(begin) == QLatin1Char('-')) {
        negative = text.at(begin) == QLatin1Char('-');
        ++begin;
        if (begin == end)
            return std::nullopt;
    }
    // Accumulated as a negative number, so that the most negative value itself is read.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        // Only ASCII digits pass. Digits of other scripts, group separators, a decimal point or a
        // second sign all end in no value.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = int(c - u'0');
        // Overflow has to be caught before the multiplication. Division cuts towards zero, so the
        // bound is the lowest value that still has room for the digit. For digit 8 it is
        // -922337203685477580, and that value goes on to become the lowest qint64; for digit 9 it
        // is -922337203685477579, so the same value is refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The positive range ends one short of the negative one: 9223372036854775808 without a
        // minus sign has no qint64 form, and negating the stored value would overflow.
        if (value == lowest)
            return std::nullopt;
        value = -value;
    }
    if (value < lower || value > upper)
        return std::nullopt;
    return value;
}

QString percentRangeHint(qint64 lower, qint64 upper)
{
    return QStringLiteral("From %1% to %2%").arg(lower).arg(upper);
}

QString percentRangeError(qint64 lower, qint64 upper)
{
    return QStringLiteral("Enter a whole number from %1% to %2%.").arg(lower).arg(upper);
}

QString samplePercentText(std::optional<double> rate)
{
    if (!rate)
        return QStringLiteral("50");
    return QString::number(setupRoundHalfAway(*rate * 100));
}

std::pair<qint64, qint64> samplePercentRange(double minRate)
{
    // A minimum of 0.05 gives 5 to 100; 0.004 rounds to 0 and is raised to 1. The clamp also keeps
    // the low end from passing the fixed high end.
    const qint64 lo = std::clamp<qint64>(setupRoundHalfAway(minRate * 100), 1, 100);
    return {lo, 100};
}

bool samplingChanged(AnalyticsSampleMode mode, const QString &percentText, AnalyticsSampleMode savedMode,
                     std::optional<double> savedRate)
{
    if (mode != savedMode)
        return true;
    // Only the fixed mode uses the share, so text left in the field is no change under the other
    // modes.
    if (mode != AnalyticsSampleMode::fixed)
        return false;
    bool ok = false;
    const QString trimmed = setupTrimmedOfSpaces(percentText);
    const double typed = trimmed.toDouble(&ok);
    const bool reads = ok && !trimmed.isEmpty() && std::isfinite(typed);
    // With no saved rate there is nothing to compare with: a readable number is a change, empty or
    // unreadable text is not. With a saved rate it is the other way round for unreadable text,
    // which then counts as a change.
    if (!savedRate)
        return reads;
    if (!reads)
        return true;
    // The saved rate is rounded just as samplePercentText() shows it, so an untouched field is no
    // change. A saved 0.254 shows as "25"; typing 25 or 25.0 matches it, typing 25.5 does not.
    return typed != double(setupRoundHalfAway(*savedRate * 100));
}

QString appliedRateText(double appliedRate)
{
    const double x = appliedRate * 100;
    // A tiny share such as 0.0004, which is 0.04 percent, would otherwise round to zero and read
    // as no collection at all. An exact zero fails the first test and is formatted as a number.
    if (x > 0 && x < 0.1)
        return QStringLiteral("<0.1%");
    return formatAnalyticsNumber(x, 0, x < 10 ? 1 : 0) + QLatin1Char('%');
}

QString samplingHint(double appliedRate)
{
    return QStringLiteral("New installs are collected at **") + appliedRateText(appliedRate)
           + QStringLiteral("** right now. Installs already collected stay collected.");
}

QString recheckText(qint64 recheckHours)
{
    return QStringLiteral("Stopping takes effect at the app's next send. Resuming reaches apps when they check back, within ")
           + QString::number(recheckHours) + QStringLiteral(" hours; events in between are not collected.");
}

QString alertCondition(const AnalyticsAlertRule &rule)
{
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
    // Both conditions are needed, as a disabled rule is not counted even when its state says
    // "firing". Three rules in that state, two of them disabled, give "3 rules" and "1 firing".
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
    // trimmed() removes line breaks too, unlike setupTrimmedOfSpaces(), so the id sits within the
    // sentence.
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
    // Only recheckHours comes from the setup; the 30 days are fixed in the text.
    return recheckText(setup.recheckHours)
           + QStringLiteral(" Your data is kept, so turning it back on shows the same history; raw events still age out after 30 "
                            "days. While it is off, revenue webhooks are acknowledged but not recorded, and this Setup tab stays "
                            "open to delete a user's data. Feedback for this app is not affected.");
}

QString revenueProviderName(const QString &provider) { return analyticsProviderName(provider); }

QString revenueStatusText(AnalyticsRevenueStatus status)
{
    // There is no default label, so a compiler can warn about a status added to the enumeration
    // but not listed here. The error case leaves the switch for the last return.
    switch (status) {
    case AnalyticsRevenueStatus::off:
        return QStringLiteral("Not connected");
    case AnalyticsRevenueStatus::waiting:
        return QStringLiteral("Waiting for the first event");
    case AnalyticsRevenueStatus::ok:
        return QStringLiteral("Working");
    case AnalyticsRevenueStatus::error:
        break;
    }
    return QStringLiteral("Failing");
}

QString revenueInstructions(const QString &provider)
{
    // Provider codes are compared exactly, case included; a code matching none of the three gets
    // the empty string at the end.
    if (provider == QLatin1String("revenuecat"))
        return QStringLiteral("In RevenueCat: Project settings, Integrations, Webhooks, add a webhook. Paste the URL, and the secret as "
                              "the Authorization header value. In the app, set the subscriber attribute `quenmoor_install_id` to the "
                              "install id.");
    if (provider == QLatin1String("adapty"))
        return QStringLiteral("In Adapty: App settings, Integrations, Webhook. Paste the URL as the production and the sandbox "
                              "endpoint, and the secret as the Authorization header value in both. Turn on sending user attributes, "
                              "and in the app set the custom attribute `quenmoor_install_id` to the install id. Keep Adapty's default "
                              "event names.");
    if (provider == QLatin1String("apple"))
        return QStringLiteral("In App Store Connect: your app, App Information, App Store Server Notifications. Paste the URL as the "
                              "Production and the Sandbox Server URL, Version 2. The secret is part of the URL (Apple cannot send "
                              "headers). Purchases link to installs through `appAccountToken` = the install id. If RevenueCat "
                              "already owns this URL, use its notification forwarding instead.");
    return {};
}

} // namespace AnalyticsSetupFormat
