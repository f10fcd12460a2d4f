#pragma once
// Keyword history records as the backend sends them (snake_case keys, json::Keys::wire) and as the
// response cache keeps them (field names, json::Keys::plain). Decoding is strict: a required field
// that is missing or any value of the wrong JSON type fails the whole answer.
//
// Two members are objects that the backend may send as an empty array when they have no members
// (`KeywordHistory::terms`, `KeywordHistoryVersion::locales`): an empty array reads as the empty
// map, any other array fails.
#include "service/Json.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <limits>
#include <optional>

// The user's verdict on a term, stored as its raw value in `retest`.
enum class KeywordVerdict { retest, skip };
// Both cases, in the order they are offered.
const QList<KeywordVerdict> &allKeywordVerdicts();
QString rawValue(KeywordVerdict verdict);  // "retest", "skip"
// Exactly one of the raw values, else nothing (so "RETEST" is no verdict).
std::optional<KeywordVerdict> keywordVerdictFromRaw(const std::optional<QString> &raw);
// "Test again", "Don’t retest".
QString verdictLabel(KeywordVerdict verdict);

struct KeywordHistoryLocale {
    QString locale;
    std::optional<QString> country;
    std::optional<QString> market;

    bool operator==(const KeywordHistoryLocale &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("locale", &KeywordHistoryLocale::locale),
                               json::field("country", &KeywordHistoryLocale::country),
                               json::field("market", &KeywordHistoryLocale::market));
    }
};

struct KeywordHistoryAffected {
    // The rank change after the release; computed, never coded.
    struct Movement {
        enum class Kind { up, down, none, unchanged, entered, droppedOut };
        Kind kind = Kind::none;
        qint64 places = 0;  // for up and down: a positive count
        bool operator==(const Movement &) const = default;
    };

    QString term;
    QString country;  // missing: ""
    std::optional<QString> change;
    std::optional<qint64> before;
    bool beforeChecked = false;
    std::optional<qint64> after;
    bool afterChecked = false;
    bool settled = true;  // missing: true
    bool cutShort = false;

    // The country, ":", the term.
    QString id() const { return country + QLatin1Char(':') + term; }
    Movement movement() const;

    bool operator==(const KeywordHistoryAffected &) const = default;
    static auto jsonFields();
};

struct KeywordHistoryEntry {
    std::optional<QString> keywords;
    bool baseline = false;
    QList<QString> added;
    QList<QString> removed;
    QList<QString> readded;
    QList<KeywordHistoryAffected> affected;
    qint64 affectedTotal = 0;  // missing: the number of rows in `affected`

    // Unicode scalars of the keyword field; 0 when absent.
    qint64 keywordsLength() const;
    // The measuring window after the release, from the first affected row.
    QString afterWindowText() const;

    bool operator==(const KeywordHistoryEntry &) const = default;
    static auto jsonFields();
};

struct KeywordHistoryVersion {
    QString id;
    QString version;
    bool pending = false;
    bool live = false;
    std::optional<QString> date;
    bool dateExact = false;
    QMap<QString, KeywordHistoryEntry> locales;

    bool operator==(const KeywordHistoryVersion &) const = default;
    static auto jsonFields();
};

struct KeywordHistoryTerm {
    QString term;
    bool live = false;
    std::optional<QString> firstVersion;
    std::optional<QString> firstDate;
    std::optional<QString> lastVersion;
    std::optional<QString> removedIn;
    std::optional<QString> removedDate;
    qint64 stints = 1;
    qint64 versions = 1;
    std::optional<QString> retest;
    std::optional<QString> note;

    bool operator==(const KeywordHistoryTerm &) const = default;
    static auto jsonFields();
};

struct KeywordHistory {
    QString status;
    std::optional<QString> access;
    std::optional<QString> error;
    std::optional<QString> settingsUrl;
    std::optional<QString> syncedAt;
    QList<KeywordHistoryLocale> locales;
    std::optional<QString> defaultLocale;
    bool truncated = false;
    QList<KeywordHistoryVersion> versions;
    QMap<QString, QList<KeywordHistoryTerm>> terms;
    std::optional<QString> sourcePlatform;

    bool isReady() const { return status == QLatin1String("ready"); }
    bool isPending() const { return status == QLatin1String("pending"); }

    bool operator==(const KeywordHistory &) const = default;
    static auto jsonFields();
};

// The optimizer's form of a term used before, across localizations.
struct PastKeywordTerm {
    QString term{};
    std::optional<QString> locale{};
    std::optional<QString> firstVersion{};
    std::optional<QString> firstDate{};
    std::optional<QString> lastVersion{};
    std::optional<QString> removedIn{};
    std::optional<QString> removedDate{};
    std::optional<qint64> stints{};
    std::optional<qint64> versions{};
    std::optional<QString> retest{};
    std::optional<QString> note{};

    // The locale ("" when absent), "|", the term.
    QString id() const { return locale.value_or(QString()) + QLatin1Char('|') + term; }
    // "ran in 3 versions over 2 runs, removed in 2.4 on Mar 5, 2024"; empty when nothing to say.
    QString runText() const;
    // "You marked it: test again" / "You marked it: don’t retest"; nothing otherwise.
    std::optional<QString> verdictText() const;

    bool operator==(const PastKeywordTerm &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("term", &PastKeywordTerm::term),
                               json::field("locale", &PastKeywordTerm::locale),
                               json::field("firstVersion", &PastKeywordTerm::firstVersion),
                               json::field("firstDate", &PastKeywordTerm::firstDate),
                               json::field("lastVersion", &PastKeywordTerm::lastVersion),
                               json::field("removedIn", &PastKeywordTerm::removedIn),
                               json::field("removedDate", &PastKeywordTerm::removedDate),
                               json::field("stints", &PastKeywordTerm::stints),
                               json::field("versions", &PastKeywordTerm::versions),
                               json::field("retest", &PastKeywordTerm::retest),
                               json::field("note", &PastKeywordTerm::note));
    }
};

// The keyword-history part of the metadata optimizer's answer (its key "history").
struct OptimizerHistory {
    QString status = QStringLiteral("off");  // missing: "off"
    std::optional<QString> access;
    std::optional<QString> settingsUrl;
    QList<PastKeywordTerm> pastTerms;

    bool operator==(const OptimizerHistory &) const = default;
    static auto jsonFields();
};

// The body of the history answer and of its cache file ("{}" when the app has no history).
struct KeywordHistoryResponse {
    std::optional<KeywordHistory> history;

    bool operator==(const KeywordHistoryResponse &) const = default;
    static auto jsonFields() { return std::make_tuple(json::field("history", &KeywordHistoryResponse::history)); }
};
QM_JSON_EXTERN(KeywordHistoryResponse)

// The body of saving a term's verdict and note.
struct KeywordNoteBody {
    QString locale;
    QString term;
    std::optional<QString> retest;
    std::optional<QString> note;

    bool operator==(const KeywordNoteBody &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("locale", &KeywordNoteBody::locale), json::field("term", &KeywordNoteBody::term),
                               json::field("retest", &KeywordNoteBody::retest), json::field("note", &KeywordNoteBody::note));
    }
};

// The answer of saving a note.
struct KeywordNoteResponse {
    struct Note {
        QString term;
        std::optional<QString> locale;
        std::optional<QString> retest;
        std::optional<QString> note;
        bool operator==(const Note &) const = default;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("term", &Note::term), json::field("locale", &Note::locale),
                                   json::field("retest", &Note::retest), json::field("note", &Note::note));
        }
    };
    std::optional<Note> note;

    bool operator==(const KeywordNoteResponse &) const = default;
    static auto jsonFields() { return std::make_tuple(json::field("note", &KeywordNoteResponse::note)); }
};

// ---- field lists with defaults of their own ------------------------------------------------

namespace keywordhistorydetail {
bool readTrueWhenMissing(const QJsonValue *value, json::Keys keys);
qint64 readOneWhenMissing(const QJsonValue *value, json::Keys keys);
QString readEmptyWhenMissing(const QJsonValue *value, json::Keys keys);
// Marks a missing "affectedTotal"; the entry's codec replaces it with the row count.
inline constexpr qint64 missingAffectedTotal = std::numeric_limits<qint64>::min();
qint64 readAffectedTotal(const QJsonValue *value, json::Keys keys);
QMap<QString, KeywordHistoryEntry> readEntryMap(const QJsonValue *value, json::Keys keys);
QMap<QString, QList<KeywordHistoryTerm>> readTermMap(const QJsonValue *value, json::Keys keys);
} // namespace keywordhistorydetail

inline auto KeywordHistoryAffected::jsonFields()
{
    using namespace keywordhistorydetail;
    using A = KeywordHistoryAffected;
    return std::make_tuple(json::field("term", &A::term), json::field("country", &A::country, json::reader(&readEmptyWhenMissing)),
                           json::field("change", &A::change), json::field("before", &A::before),
                           json::field("beforeChecked", &A::beforeChecked, json::orDefault), json::field("after", &A::after),
                           json::field("afterChecked", &A::afterChecked, json::orDefault),
                           json::field("settled", &A::settled, json::reader(&readTrueWhenMissing)),
                           json::field("cutShort", &A::cutShort, json::orDefault));
}

inline auto KeywordHistoryEntry::jsonFields()
{
    using namespace keywordhistorydetail;
    using E = KeywordHistoryEntry;
    return std::make_tuple(json::field("keywords", &E::keywords), json::field("baseline", &E::baseline, json::orDefault),
                           json::field("added", &E::added, json::orDefault), json::field("removed", &E::removed, json::orDefault),
                           json::field("readded", &E::readded, json::orDefault),
                           json::field("affected", &E::affected, json::orDefault),
                           json::field("affectedTotal", &E::affectedTotal, json::reader(&readAffectedTotal)));
}

inline auto KeywordHistoryVersion::jsonFields()
{
    using namespace keywordhistorydetail;
    using V = KeywordHistoryVersion;
    return std::make_tuple(json::field("id", &V::id), json::field("version", &V::version),
                           json::field("pending", &V::pending, json::orDefault), json::field("live", &V::live, json::orDefault),
                           json::field("date", &V::date), json::field("dateExact", &V::dateExact, json::orDefault),
                           json::field("locales", &V::locales, json::reader(&readEntryMap)));
}

inline auto KeywordHistoryTerm::jsonFields()
{
    using namespace keywordhistorydetail;
    using T = KeywordHistoryTerm;
    return std::make_tuple(json::field("term", &T::term), json::field("live", &T::live, json::orDefault),
                           json::field("firstVersion", &T::firstVersion), json::field("firstDate", &T::firstDate),
                           json::field("lastVersion", &T::lastVersion), json::field("removedIn", &T::removedIn),
                           json::field("removedDate", &T::removedDate),
                           json::field("stints", &T::stints, json::reader(&readOneWhenMissing)),
                           json::field("versions", &T::versions, json::reader(&readOneWhenMissing)),
                           json::field("retest", &T::retest), json::field("note", &T::note));
}

inline auto KeywordHistory::jsonFields()
{
    using namespace keywordhistorydetail;
    using H = KeywordHistory;
    return std::make_tuple(json::field("status", &H::status), json::field("access", &H::access), json::field("error", &H::error),
                           json::field("settingsUrl", &H::settingsUrl), json::field("syncedAt", &H::syncedAt),
                           json::field("locales", &H::locales, json::orDefault), json::field("defaultLocale", &H::defaultLocale),
                           json::field("truncated", &H::truncated, json::orDefault),
                           json::field("versions", &H::versions, json::orDefault),
                           json::field("terms", &H::terms, json::reader(&readTermMap)),
                           json::field("sourcePlatform", &H::sourcePlatform));
}

inline auto OptimizerHistory::jsonFields()
{
    using O = OptimizerHistory;
    return std::make_tuple(json::field("status", &O::status, json::reader(+[](const QJsonValue *v, json::Keys k) {
                               return (!v || v->isNull()) ? QStringLiteral("off") : json::Codec<QString>::read(*v, k);
                           })),
                           json::field("access", &O::access), json::field("settingsUrl", &O::settingsUrl),
                           json::field("pastTerms", &O::pastTerms, json::orDefault));
}

// An entry whose "affectedTotal" was missing counts its own rows: fix the marker up after reading.
template <>
struct json::Codec<KeywordHistoryEntry> {
    static KeywordHistoryEntry read(const QJsonValue &v, json::Keys keys)
    {
        KeywordHistoryEntry e = json::detail::readRecord<KeywordHistoryEntry>(v, keys);
        if (e.affectedTotal == keywordhistorydetail::missingAffectedTotal)
            e.affectedTotal = e.affected.size();
        return e;
    }
    static QJsonValue write(const KeywordHistoryEntry &e, json::Keys keys) { return json::detail::writeRecord(e, keys); }
    static void writeText(const KeywordHistoryEntry &e, json::Keys keys, QByteArray &out) { json::detail::emitRecord(e, keys, out); }
};
