/*
 * Derives display and comparison values from keyword history records without keeping state.
 * Comparison of terms rests on normalizedKeywordTerm(): draftKeywordTerms() applies it to the
 * pieces of a typed field and pastTermsByNormalizedTerm() to stored terms, and usedBeforeTerms()
 * joins the two by that key. The remaining functions pick a locale, apply a saved note to a copy,
 * measure text in Unicode scalars and format days.
 */
#include "keywords/history/KeywordHistoryValues.h"

#include <QDate>
#include <QLocale>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace keywordhistory {

std::optional<QString> resolvedDefaultLocale(const KeywordHistory &history)
{
    if (history.defaultLocale) {
        const QString &wanted = *history.defaultLocale;
        // The stored default counts only if the history has a locale or terms for it. With default
        // "de-DE", a first locale "en-US" and terms for "fr-FR" alone, the result is "en-US".
        const bool inLocales = std::any_of(history.locales.cbegin(), history.locales.cend(),
                                           [&](const KeywordHistoryLocale &l) { return l.locale == wanted; });
        if (inLocales || history.terms.contains(wanted))
            return wanted;
    }
    if (!history.locales.isEmpty())
        return history.locales.first().locale;
    if (history.terms.isEmpty())
        return std::nullopt;
    return history.terms.firstKey();  // QMap keys are in ascending order
}

QList<KeywordHistoryVersion> versionsWithEntries(const KeywordHistory &history, const QString &locale)
{
    QList<KeywordHistoryVersion> out;
    for (const KeywordHistoryVersion &v : history.versions) {
        if (v.locales.contains(locale))
            out.append(v);
    }
    return out;
}

std::optional<QString> sharedKeywordFieldNote(const KeywordHistory &history, StorePlatform listing)
{
    if (listing == StorePlatform::mac && history.sourcePlatform == QStringLiteral("ios"))
        return QStringLiteral("This app uses its iPhone and iPad keyword field on the Mac App Store.");
    return std::nullopt;
}

KeywordHistory applyingNote(KeywordHistory history, const QString &locale, const QString &term,
                            const std::optional<QString> &retest, const std::optional<QString> &note)
{
    // The history is a by-value copy, so the caller's stays untouched. The term must match
    // exactly, without normalization, and an unknown locale or term returns the copy unchanged.
    auto it = history.terms.find(locale);
    if (it == history.terms.end())
        return history;
    for (KeywordHistoryTerm &t : *it) {
        if (t.term == term) {
            t.retest = retest;
            t.note = note;
            break;
        }
    }
    return history;
}

qint64 scalarCount(const QString &text)
{
    qint64 n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A proper pair advances by two units but counts once, so "a" plus an emoji outside the
        // BMP is 3 QChars and 2 scalars. A lone surrogate counts as one.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

QString truncatedToScalars(const QString &text, qint64 limit)
{
    qint64 n = 0;
    qsizetype i = 0;
    // Counts as scalarCount() does, so the result never measures above the limit. With limit 1, an
    // emoji stored as a pair is kept whole as 2 QChars; a limit of 0 or less gives an empty text.
    while (i < text.size() && n < limit) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++i;
        ++n;
    }
    return text.left(i);
}

} // namespace keywordhistory

QString historyDateText(const std::optional<QString> &day)
{
    if (!day || day->isEmpty())
        return {};
    // Parsed and formatted with fixed English rules in UTC, so a day never shifts or translates.
    static const QLocale posix(QLocale::English, QLocale::UnitedStates);
    // "2024-03-05T10:00:00Z" is cut to "2024-03-05" and shown as "Mar 5, 2024". The size check
    // below also turns away shorter strings, and a rejected input comes back whole, not cut.
    const QDate date = QDate::fromString(day->left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || day->left(10).size() != 10)
        return *day;
    return posix.toString(date, QStringLiteral("MMM d, yyyy"));
}

QString normalizedKeywordTerm(const QString &text)
{
    // QChar::isSpace holds for exactly the White_Space characters (all of them in the BMP).
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    bool pendingSpace = false;
    for (const QChar c : lower) {
        if (c.isSpace()) {
            // A space is only remembered here and written before the next visible character, so
            // leading and trailing space vanish and runs shrink to one: "  Photo \t Editor "
            // becomes "photo editor".
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace) {
            out += QLatin1Char(' ');
            pendingSpace = false;
        }
        out += c;
    }
    return out;
}

bool isKeywordFieldSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QChar(0xFF0C) || c == QChar(0x3001);
}

QList<QString> draftKeywordTerms(const QString &field)
{
    QList<QString> out;
    QSet<QString> seen;
    qsizetype start = 0;
    // Runs one step past the end so the last term is taken without a closing separator; the bound
    // is tested before at(i). "Photo, photo ,,edit" gives "photo" and "edit".
    for (qsizetype i = 0; i <= field.size(); ++i) {
        if (i < field.size() && !isKeywordFieldSeparator(field.at(i)))
            continue;
        if (i > start) {
            const QString term = normalizedKeywordTerm(field.mid(start, i - start));
            if (!term.isEmpty() && !seen.contains(term)) {
                seen.insert(term);
                out.append(term);
            }
        }
        start = i + 1;
    }
    return out;
}

QHash<QString, QList<PastKeywordTerm>> pastTermsByNormalizedTerm(const QList<PastKeywordTerm> &pastTerms)
{
    QHash<QString, QList<PastKeywordTerm>> groups;
    for (const PastKeywordTerm &t : pastTerms)
        groups[normalizedKeywordTerm(t.term)].append(t);
    return groups;
}

QList<PastKeywordTerm> usedBeforeTerms(const QString &field, const QList<PastKeywordTerm> &pastTerms)
{
    if (pastTerms.isEmpty())
        return {};
    const QHash<QString, QList<PastKeywordTerm>> groups = pastTermsByNormalizedTerm(pastTerms);
    QList<PastKeywordTerm> out;
    // Draft terms are already unique, so no group is appended twice.
    for (const QString &term : draftKeywordTerms(field)) {
        const auto it = groups.constFind(term);
        if (it != groups.constEnd())
            out.append(*it);
    }
    return out;
}

bool keywordSearchMatches(const QString &normalizedText, const QString &normalizedQuery)
{
    if (normalizedQuery.isEmpty())
        return true;
    // The plain search comes first and spares the conversion when it succeeds. The second lets "e"
    // plus a combining accent match the single character "é".
    if (normalizedText.contains(normalizedQuery))
        return true;
    return normalizedText.normalized(QString::NormalizationForm_C).contains(normalizedQuery.normalized(QString::NormalizationForm_C));
}
