#pragma once
// Values derived from the keyword history records: pure functions, safe on any thread.
#include "keywords/history/KeywordHistoryModels.h"
#include "ui/StorePlatform.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace keywordhistory {

// The localization to show first: the default when the history knows it, else the first locale,
// else the smallest terms key.
std::optional<QString> resolvedDefaultLocale(const KeywordHistory &history);
// The versions, in order, that carry an entry for the locale.
QList<KeywordHistoryVersion> versionsWithEntries(const KeywordHistory &history, const QString &locale);
// The note of a Mac listing that reuses the iPhone and iPad keyword field.
std::optional<QString> sharedKeywordFieldNote(const KeywordHistory &history, StorePlatform listing);
// A copy with the first matching term of the locale given this verdict and note (absent clears).
KeywordHistory applyingNote(KeywordHistory history, const QString &locale, const QString &term,
                            const std::optional<QString> &retest, const std::optional<QString> &note);

// Unicode scalars of a text (a surrogate pair counts once).
qint64 scalarCount(const QString &text);
// The text cut to at most `limit` Unicode scalars (never inside a surrogate pair).
QString truncatedToScalars(const QString &text, qint64 limit);

} // namespace keywordhistory

// "Mar 5, 2024" of a day string or timestamp (its first ten characters); the input unchanged when
// it is no day; "" when absent or empty.
QString historyDateText(const std::optional<QString> &day);
// Lower-cased with the default case mapping, split at White_Space, joined with single spaces.
QString normalizedKeywordTerm(const QString &text);
// Whether the character separates terms in a keyword field: ",", U+FF0C, U+3001.
bool isKeywordFieldSeparator(QChar c);
// The normalized terms of a keyword field, first occurrences in field order.
QList<QString> draftKeywordTerms(const QString &field);
// Past terms grouped by their normalized term, list order kept within a group.
QHash<QString, QList<PastKeywordTerm>> pastTermsByNormalizedTerm(const QList<PastKeywordTerm> &pastTerms);
// The past terms that the draft repeats: by draft order, then by the order of `pastTerms`.
QList<PastKeywordTerm> usedBeforeTerms(const QString &field, const QList<PastKeywordTerm> &pastTerms);
// Whether a normalized query is found in a normalized text, comparing canonically equivalent
// forms as equal (both sides in Normalization Form C). An empty query matches everything.
bool keywordSearchMatches(const QString &normalizedText, const QString &normalizedQuery);
