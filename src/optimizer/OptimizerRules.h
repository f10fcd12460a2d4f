#pragma once
// The optimizer's pure text rules: lengths in Unicode scalars, the field budgets of both stores,
// the keyword field's terms, the words of a title, the keyword clean-up and append, and the
// comparison of a live value with the draft.
#include "optimizer/OptimizerModels.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace optimizer {

// Unicode scalars of the text as typed: a flag counts 2, an astral character 1.
qint64 scalarLength(QStringView text);

// App Store and Mac App Store: title, subtitle and keyword field (fallback limit 100).
QList<OverBudgetField> appStoreOverBudget(const QString &title, const QString &subtitle, const QString &keywords,
                                          const MetadataAnalysis::Fields &fields);
// Google Play: title, short description and full description (fallback limit 4000).
QList<OverBudgetField> googlePlayOverBudget(const QString &title, const QString &shortDescription,
                                            const QString &description, const MetadataAnalysis::Fields &fields);

inline constexpr qint64 keywordFieldFallbackLimit = 100;
inline constexpr qint64 descriptionFallbackLimit = 4000;

// The terms of a keyword field: split at commas, trimmed, empties dropped; order, case and
// repeats kept.
QStringList keywordFieldTerms(const std::optional<QString> &text);
// The lower-cased terms as a set, for comparing two keyword fields.
QSet<QString> keywordTermSet(const QString &text);
// A live value against the draft: plain texts trimmed and lower-cased; keyword fields by term set.
bool liveValueMatches(const QString &live, const QString &draft, bool keywordField);

// The words of a title or subtitle: runs of letters and numbers over user-perceived characters.
QStringList listingWords(const QString &text);

// The keyword field without store-ignored terms, repeats and single-word terms that the backend
// lists as duplicates of a title or subtitle word; always normalised ("a,b,c").
QString cleanedKeywords(const QString &keywords, const QString &title, const QString &subtitle,
                        const QStringList &duplicates, const QStringList &ignored);
// The keyword field with the term appended ("," before it unless the field is blank or ends with one).
QString appendedKeyword(const QString &keywords, const QString &term);

// Line breaks (all Unicode kinds) removed: lines joined by one space, empty lines dropped.
QString joinedLines(const QString &text);

} // namespace optimizer
