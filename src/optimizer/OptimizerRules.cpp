/*
 * Turns listing texts and analysis values into the lists, strings and yes/no answers the optimizer
 * works with, keeping no state between calls. A budget check sends each field through one helper,
 * which measures it and records it when it is over, and that record later words its own message.
 * The keyword functions share one splitter, so comparing and cleaning agree on what a term is.
 * Titles and subtitles go through a separate word splitter, whose output the clean-up compares
 * with whole keyword terms.
 */
#include "optimizer/OptimizerRules.h"

#include "ui/Formatting.h"

#include <QTextBoundaryFinder>

namespace {

// Trims spaces and tabs only (line breaks stay).
QStringView trimmedSpacesAndTabs(QStringView text)
{
    // The result is a view into the caller's characters, so it must not outlive them. Both loops
    // stop where the ends meet, so an all-blank text gives an empty view.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text[from] == u' ' || text[from] == u'\t'))
        ++from;
    while (to > from && (text[to - 1] == u' ' || text[to - 1] == u'\t'))
        --to;
    return text.mid(from, to - from);
}

void addIfOver(QList<OverBudgetField> &out, const char *label, const QString &text, qint64 limit, const char *rejectedBy)
{
    const qint64 length = optimizer::scalarLength(text);
    // A text exactly at its limit fits: with a limit of 30, length 30 adds nothing and 31 adds an
    // entry.
    if (length > limit)
        out.append(OverBudgetField{QLatin1String(label), length, limit, QLatin1String(rejectedBy)});
}

} // namespace

QString rawValue(MacListing value)
{
    switch (value) {
    case MacListing::macOnly: return QStringLiteral("mac_only");
    case MacListing::universal: return QStringLiteral("universal");
    case MacListing::usesIphoneField: break;
    }
    // Stands after the switch rather than in a default case, so compilers that check enum switches
    // can still point out an enumerator added without a case.
    return QStringLiteral("uses_iphone_field");
}

std::optional<MacListing> macListingFromRaw(const std::optional<QString> &raw)
{
    if (!raw)
        return std::nullopt;
    // Searches through rawValue, so the two directions cannot drift apart. A new enumerator must
    // also join this list, or its raw text reads back as nullopt, as unknown or differently cased
    // text does.
    for (MacListing m : {MacListing::macOnly, MacListing::universal, MacListing::usesIphoneField})
        if (rawValue(m) == *raw)
            return m;
    return std::nullopt;
}

QString OverBudgetField::message() const
{
    // For a 34-character title with a limit of 30: "Title is 34 of 30 characters and would be
    // rejected by App Store Connect."
    return label + QStringLiteral(" is ") + QString::number(length) + QStringLiteral(" of ") + QString::number(limit)
        + QStringLiteral(" characters and would be rejected by ") + rejectedBy + QLatin1Char('.');
}

std::optional<QString> CoverageRow::placementSummary() const
{
    if (!mentions)
        return std::nullopt;
    // Must come before the parts are built: zero mentions would otherwise read "only in
    // description · not in description".
    if (placement == QLatin1String("description") && *mentions == 0)
        return QStringLiteral("words only in description · never as a phrase");
    // Joins up to three parts: place, count, warning. A title term with 0 mentions gives "in title
    // · not in description"; a placement outside the three known ones adds no part.
    QStringList parts;
    if (placement == QLatin1String("title"))
        parts << QStringLiteral("in title");
    else if (placement == QLatin1String("short_description"))
        parts << QStringLiteral("in short description");
    else if (placement == QLatin1String("description"))
        parts << QStringLiteral("only in description");
    parts << (*mentions == 0 ? QStringLiteral("not in description") : countedNoun(*mentions, QStringLiteral("mention")));
    if (densityFlag == QLatin1String("high"))
        parts << QStringLiteral("too often");
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> CoverageRow::densityNote() const
{
    if (!mentions || *mentions < 1)
        return std::nullopt;
    return countedNoun(*mentions, QStringLiteral("mention")) + QStringLiteral(" in the description, ") + flexibleDecimal(density.value_or(0), 0, 1)
        + QStringLiteral("% of its words");
}

namespace optimizer {

qint64 scalarLength(QStringView text)
{
    qint64 n = 0;
    // Counting everything but low surrogates makes a surrogate pair count once. A flag is two
    // pairs, so its four UTF-16 units give 2.
    for (QChar c : text)
        if (!c.isLowSurrogate())
            ++n;
    return n;
}

QList<OverBudgetField> appStoreOverBudget(const QString &title, const QString &subtitle, const QString &keywords,
                                          const MetadataAnalysis::Fields &fields)
{
    static const char *const party = "App Store Connect";
    QList<OverBudgetField> out;
    addIfOver(out, "Title", title, fields.title.limit, party);
    addIfOver(out, "Subtitle", subtitle, fields.subtitle.limit, party);
    // The analysis may come without a keyword budget, hence the fallback; title and subtitle
    // budgets are plain members and need none.
    addIfOver(out, "Keyword field", keywords, fields.keywords ? fields.keywords->limit : keywordFieldFallbackLimit, party);
    return out;
}

QList<OverBudgetField> googlePlayOverBudget(const QString &title, const QString &shortDescription, const QString &description,
                                            const MetadataAnalysis::Fields &fields)
{
    static const char *const party = "the Google Play Console";
    QList<OverBudgetField> out;
    addIfOver(out, "Title", title, fields.title.limit, party);
    addIfOver(out, "Short description", shortDescription, fields.subtitle.limit, party);
    addIfOver(out, "Full description", description, fields.description ? fields.description->limit : descriptionFallbackLimit, party);
    return out;
}

QStringList keywordFieldTerms(const std::optional<QString> &text)
{
    QStringList out;
    if (!text)
        return out;
    for (const QString &piece : text->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString t = piece.trimmed();
        // SkipEmptyParts drops the gap in "a,,b", but the blank piece in "a, ,b" becomes empty
        // only after trimming, so it needs this second test.
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

QSet<QString> keywordTermSet(const QString &text)
{
    const QStringList terms = keywordFieldTerms(text.toLower());
    return QSet<QString>(terms.begin(), terms.end());
}

bool liveValueMatches(const QString &live, const QString &draft, bool keywordField)
{
    // As sets, "B,a,a" and "a, b" are equal: order, case, spacing and repeats make no difference.
    // Plain texts still differ by inner spacing.
    if (keywordField)
        return keywordTermSet(live) == keywordTermSet(draft);
    return live.trimmed().toLower() == draft.trimmed().toLower();
}

QStringList listingWords(const QString &text)
{
    QStringList words;
    QString current;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        // Without a usable boundary the rest of the text becomes one cluster, so start moves
        // forward on every pass and the loop ends.
        if (end < 0 || end <= start)
            end = text.size();
        const QStringView cluster = QStringView(text).mid(start, end - start);
        char32_t first = cluster[0].unicode();
        if (cluster.size() > 1 && cluster[0].isHighSurrogate() && cluster[1].isLowSurrogate())
            first = QChar::surrogateToUcs4(cluster[0], cluster[1]);
        // The first code point decides for the whole cluster, so a combining accent stays with its
        // letter. Anything else ends the word: "don't" gives "don" and "t".
        if (QChar::isLetterOrNumber(first)) {
            current += cluster;
        } else if (!current.isEmpty()) {
            words.append(current);
            current.clear();
        }
        start = end;
    }
    if (!current.isEmpty())
        words.append(current);
    return words;
}

QString cleanedKeywords(const QString &keywords, const QString &title, const QString &subtitle, const QStringList &duplicates,
                        const QStringList &ignored)
{
    QSet<QString> ignoredSet;
    for (const QString &w : ignored)
        ignoredSet.insert(w.toLower());
    QSet<QString> duplicateSet;
    for (const QString &w : duplicates)
        duplicateSet.insert(w.toLower());
    QSet<QString> nameWords;
    for (const QString &w : listingWords(title) + listingWords(subtitle))
        nameWords.insert(w.toLower());

    QSet<QString> seen;
    QStringList kept;
    for (const QString &term : keywordFieldTerms(keywords)) {
        const QString lower = term.toLower();
        if (ignoredSet.contains(lower))
            continue;
        if (seen.contains(lower))
            continue;
        // Recorded before the duplicate test, so later repeats of a dropped term stop at the seen
        // test.
        seen.insert(lower);
        // Both sets must hold the term, so a word repeated just within the keyword field keeps its
        // first copy. With title "Photo Lab", duplicates "photo" and ignored "the", the field
        // "Photo, edit,the,EDIT" becomes "edit".
        if (duplicateSet.contains(lower) && nameWords.contains(lower))
            continue;
        kept.append(term);
    }
    return kept.join(QLatin1Char(','));
}

QString appendedKeyword(const QString &keywords, const QString &term)
{
    const QStringView trimmed = trimmedSpacesAndTabs(keywords);
    const bool needsComma = !trimmed.isEmpty() && !trimmed.endsWith(u',');
    // The trimmed view decides on the comma, while the field itself is kept as typed: "a, " plus
    // "b" gives "a, b", and "a" gives "a,b".
    return keywords + (needsComma ? QStringLiteral(",") : QString()) + term;
}

QString joinedLines(const QString &text)
{
    static const QList<QChar> breaks = {QChar(0x0A), QChar(0x0B), QChar(0x0C), QChar(0x0D), QChar(0x85), QChar(0x2028), QChar(0x2029)};
    QStringList lines;
    QString line;
    for (QChar c : text) {
        if (breaks.contains(c)) {
            // The empty line between the two halves of a CR LF is dropped here, so the pair yields
            // one space.
            if (!line.isEmpty())
                lines.append(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines.join(QLatin1Char(' '));
}

} // namespace optimizer
