/*
 * Turns fields of the setup records into display strings, and reads a few raw or typed strings
 * back. Each result depends on the arguments alone, which is why deliveryText takes the current
 * time as a parameter. Absent or unknown input ends in a fixed text, an empty string or nullopt,
 * so callers have no error to handle.
 */
#include "feedback/setup/FeedbackSetupFormat.h"

#include "feedback/inbox/FeedbackText.h"
#include "ui/Formatting.h"

#include <QUrl>

#include <cmath>
#include <limits>

namespace FeedbackSetupFormat {

QString rawValue(PromptVariant variant)
{
    return variant == PromptVariant::hosted ? QStringLiteral("hosted") : QStringLiteral("native");
}

// Exact, case-sensitive inverse of rawValue; an unknown string gives nullopt, which leaves the
// default to the caller.
std::optional<PromptVariant> promptVariantFromRaw(const QString &raw)
{
    if (raw == QLatin1String("native"))
        return PromptVariant::native;
    if (raw == QLatin1String("hosted"))
        return PromptVariant::hosted;
    return std::nullopt;
}

QString statusSummary(const FeedbackSetupInbox &inbox)
{
    // Platform is matched in any case, and a value that is neither android nor mac reads as iOS.
    const QString platform = inbox.platform.toLower();
    QStringList parts{platform == QLatin1String("android") ? QStringLiteral("Android")
                      : platform == QLatin1String("mac")   ? QStringLiteral("Mac App Store")
                                                           : QStringLiteral("iOS")};
    if (inbox.mode == QLatin1String("collect"))
        parts << QStringLiteral("Feedback only");
    if (!inbox.verified)
        parts << QStringLiteral("Unverified");
    if (!inbox.accepting)
        parts << QStringLiteral("Paused");
    if (inbox.suspended)
        parts << QStringLiteral("Suspended");
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString verificationSourceText(const std::optional<QString> &source)
{
    // An empty optional equals none of these literals, so a missing source falls through to the
    // empty text.
    if (source == QLatin1String("asc"))
        return QStringLiteral("via App Store Connect");
    if (source == QLatin1String("play"))
        return QStringLiteral("via Play Console");
    if (source == QLatin1String("admin"))
        return QStringLiteral("by Quenmoor support");
    return QString();
}

QString percentText(double ratio)
{
    const double percent = std::round(ratio * 100.0);  // halves away from zero
    // Checked before the cast, because converting NaN, infinity or an out-of-range double to
    // qint64 is undefined. The limit rounds up to 2^63 as a double, hence >= and not >.
    if (!std::isfinite(percent) || std::fabs(percent) >= double(std::numeric_limits<qint64>::max()))
        return QStringLiteral("-");
    return QString::number(qint64(percent)) + QLatin1Char('%');
}

QString ratingText(const std::optional<FeedbackRating> &rating)
{
    if (!rating || !rating->average)
        return QStringLiteral("-");
    // An average without a count still shows, as in "4.50 (0)".
    return fixedDecimal(2, *rating->average) + QStringLiteral(" (") + groupedInteger(rating->count.value_or(0)) + QLatin1Char(')');
}

QString deliveryText(const FeedbackWebhookState &webhook, const QDateTime &now)
{
    if (!webhook.lastDeliveryAt)
        return QStringLiteral("none yet");
    // A stored status of 0 counts as no response, the same as a missing one.
    const QString status = webhook.lastStatus && *webhook.lastStatus != 0 ? QStringLiteral("HTTP ") + QString::number(*webhook.lastStatus)
                                                                          : QStringLiteral("no response");
    return status + QStringLiteral(" \u00B7 ") + feedbackRelativeTimeText(webhook.lastDeliveryAt, now);
}

QString keyGraceText(qint64 days)
{
    const QString span = days == 1 ? QStringLiteral("1 day") : QString::number(days) + QStringLiteral(" days");
    return QStringLiteral("The current key keeps working for ") + span
           + QStringLiteral(", so apps already in your users' hands have time to update. After that, only the new key is accepted.");
}

QString deleteWarningText(const FeedbackSetupInbox &inbox)
{
    // The verb goes with the number: 1 gives "1 conversation is", 0 gives "0 conversations are".
    const QString count = inbox.threadCount == 1 ? QStringLiteral("1 conversation is")
                                                 : groupedInteger(inbox.threadCount) + QStringLiteral(" conversations are");
    return count + QStringLiteral(" deleted for good, with their attachments. This cannot be undone.");
}

namespace {
// Spaces (Unicode space separators) and tabs at both ends; line breaks stay.
QString trimBlanks(const QString &text)
{
    auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    // For text made only of blanks start reaches end, the second loop does nothing and the result
    // is empty.
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}
} // namespace

bool appNameMatches(const QString &typed, const QString &name)
{
    return sameUnicodeText(trimBlanks(typed).toLower(), trimBlanks(name).toLower());
}

QString webSetupPath(const std::optional<QString> &address)
{
    const QString fallback = QStringLiteral("feedback/setup");
    if (!address)
        return fallback;
    // Strict parsing rejects a malformed address where the tolerant mode would repair it, and the
    // fallback is used.
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid())
        return fallback;
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.isEmpty())
        path = fallback;
    // The query stays percent-encoded so that an encoded "&" inside a value is not read as a
    // separator. Path "/feedback/setup" with query "app=7" gives "feedback/setup?app=7".
    const QString query = url.query(QUrl::FullyEncoded);
    return query.isEmpty() ? path : path + QLatin1Char('?') + query;
}

} // namespace FeedbackSetupFormat
