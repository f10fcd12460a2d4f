#pragma once
// Texts of the feedback screens: timestamps as dates and ages, byte sizes, category and
// platform titles, why a review request is blocked, and the mail link of a reply by e-mail.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

std::optional<QDateTime> parseFeedbackTimestamp(const std::optional<QString> &timestamp);
// Medium date and short time, en_US, local time; "" when it does not parse.
QString feedbackDateTimeText(const std::optional<QString> &timestamp);
// "now", "7m", "5h", "6d", "Mar 5" or "Mar 5, 2024"; "" when it does not parse.
QString feedbackShortTimeText(const std::optional<QString> &timestamp, const QDateTime &now);
// "just now", "7m ago", "on Mar 5"; "" when it does not parse.
QString feedbackRelativeTimeText(const std::optional<QString> &timestamp, const QDateTime &now);
// "512 B", "13 KB", "10.0 MB".
QString feedbackByteSizeText(qint64 bytes);
// "Feedback" for a missing or unknown code.
QString feedbackCategoryLabel(const std::optional<QString> &code);
// Nothing for a missing or empty code; unknown codes unchanged.
std::optional<QString> feedbackPlatformLabel(const std::optional<QString> &code);
QString reviewRequestBlockedText(const QString &reason, qint64 days);
std::optional<QUrl> feedbackReplyMailURL(const QString &address, const QString &appName);

// The fixed (value, title) tables of the category and platform choices.
const QList<std::pair<QString, QString>> &feedbackCategoryOptions();
const QList<std::pair<QString, QString>> &feedbackPlatformOptions();
