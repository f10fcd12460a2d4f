/*
 * Turns keyword history JSON into records and derives the wording and rank changes shown from
 * them. The read functions are plugged into the records' jsonFields lists and run once per field
 * during decoding, where they supply defaults that differ from a plain empty value. The remaining
 * methods compute from fields already decoded and change nothing, so they can be called in any
 * order afterwards.
 */
#include "keywords/history/KeywordHistoryModels.h"

QM_JSON_INSTANTIATE(KeywordHistoryResponse)

#include "keywords/history/KeywordHistoryValues.h"
#include "ui/Formatting.h"

const QList<KeywordVerdict> &allKeywordVerdicts()
{
    // Static because callers receive a reference to the list.
    static const QList<KeywordVerdict> all{KeywordVerdict::retest, KeywordVerdict::skip};
    return all;
}

QString rawValue(KeywordVerdict verdict)
{
    return verdict == KeywordVerdict::retest ? QStringLiteral("retest") : QStringLiteral("skip");
}

std::optional<KeywordVerdict> keywordVerdictFromRaw(const std::optional<QString> &raw)
{
    if (!raw)
        return std::nullopt;
    if (*raw == QLatin1String("retest"))
        return KeywordVerdict::retest;
    if (*raw == QLatin1String("skip"))
        return KeywordVerdict::skip;
    return std::nullopt;
}

QString verdictLabel(KeywordVerdict verdict)
{
    return verdict == KeywordVerdict::retest ? QStringLiteral("Test again") : QStringLiteral("Don\u2019t retest");
}

namespace keywordhistorydetail {

bool readTrueWhenMissing(const QJsonValue *value, json::Keys keys)
{
    // A null pointer means the key is missing; an explicit JSON null is treated the same. Any
    // other value goes to the strict codec, so a wrong type still fails instead of becoming the
    // default.
    if (!value || value->isNull())
        return true;
    return json::Codec<bool>::read(*value, keys);
}

qint64 readOneWhenMissing(const QJsonValue *value, json::Keys keys)
{
    if (!value || value->isNull())
        return 1;
    return json::Codec<qint64>::read(*value, keys);
}

QString readEmptyWhenMissing(const QJsonValue *value, json::Keys keys)
{
    if (!value || value->isNull())
        return {};
    return json::Codec<QString>::read(*value, keys);
}

qint64 readAffectedTotal(const QJsonValue *value, json::Keys keys)
{
    // This reader sees only its own value, not the affected rows, so it returns a marker that the
    // entry's codec later swaps for the row count.
    if (!value || value->isNull())
        return missingAffectedTotal;
    return json::Codec<qint64>::read(*value, keys);
}

namespace {
// An object, or an empty array standing for an empty object; anything else fails.
template <class Map>
Map readLenientMap(const QJsonValue *value, json::Keys keys)
{
    if (!value || value->isNull())
        return {};
    // A non-empty array falls through to the map codec, which rejects it.
    if (value->isArray() && value->toArray().isEmpty())
        return {};
    return json::Codec<Map>::read(*value, keys);
}
} // namespace

QMap<QString, KeywordHistoryEntry> readEntryMap(const QJsonValue *value, json::Keys keys)
{
    return readLenientMap<QMap<QString, KeywordHistoryEntry>>(value, keys);
}

QMap<QString, QList<KeywordHistoryTerm>> readTermMap(const QJsonValue *value, json::Keys keys)
{
    return readLenientMap<QMap<QString, QList<KeywordHistoryTerm>>>(value, keys);
}

} // namespace keywordhistorydetail

KeywordHistoryAffected::Movement KeywordHistoryAffected::movement() const
{
    using K = Movement::Kind;
    // A missing rank means "not ranked" only if that side was checked; otherwise no movement can
    // be claimed.
    if (!beforeChecked || !afterChecked)
        return {K::none, 0};
    if (!before)
        return {after ? K::entered : K::none, 0};
    if (!after)
        return {K::droppedOut, 0};
    // Both ranks are present from here on, so they can be dereferenced.
    if (*before == *after)
        return {K::unchanged, 0};
    // A smaller rank is better: 12 before and 5 after gives up by 7 places.
    if (*before > *after)
        return {K::up, *before - *after};
    return {K::down, *after - *before};
}

qint64 KeywordHistoryEntry::keywordsLength() const
{
    return keywords ? keywordhistory::scalarCount(*keywords) : 0;
}

QString KeywordHistoryEntry::afterWindowText() const
{
    if (affected.isEmpty())
        return QStringLiteral("14 days after");
    const KeywordHistoryAffected &first = affected.first();
    // Tested before settled, so a window that is both cut short and unsettled reads as cut short.
    if (first.cutShort)
        return QStringLiteral("up to the day before the next version");
    if (!first.settled)
        return QStringLiteral("so far (still inside 14 days)");
    return QStringLiteral("14 days after");
}

QString PastKeywordTerm::runText() const
{
    QStringList parts;
    // Versions 3 and stints 2 give "ran in 3 versions over 2 runs"; a single stint adds no runs
    // text, and without a positive version count stints are ignored.
    if (versions && *versions >= 1) {
        QString text = QStringLiteral("ran in ") + groupedInteger(*versions) + QStringLiteral(" version")
                       + (*versions == 1 ? QString() : QStringLiteral("s"));
        if (stints && *stints > 1)
            text += QStringLiteral(" over ") + groupedInteger(*stints) + QStringLiteral(" runs");
        parts.append(text);
    }
    if (removedIn && !removedIn->isEmpty()) {
        QString text = QStringLiteral("removed in ") + *removedIn;
        const QString day = historyDateText(removedDate);
        if (!day.isEmpty())
            text += QStringLiteral(" on ") + day;
        parts.append(text);
    }
    return parts.join(QStringLiteral(", "));
}

std::optional<QString> PastKeywordTerm::verdictText() const
{
    const std::optional<KeywordVerdict> verdict = keywordVerdictFromRaw(retest);
    if (!verdict)
        return std::nullopt;
    return QStringLiteral("You marked it: ")
           + (*verdict == KeywordVerdict::retest ? QStringLiteral("test again") : QStringLiteral("don\u2019t retest"));
}
