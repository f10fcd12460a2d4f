/*
 * Decodes backend answers about the keywords an app ranks for, and holds the rules for ordering
 * and describing them. Two answer shapes arrive through private wire structs that mirror the JSON;
 * the codecs settle their optional fields into plain responses, and the ReverseRanking
 * constructors bring both into one form without repeated keyword ids. Tables then order the rows
 * with areInIncreasingOrder, which relies on sortValue for the numeric columns.
 */
#include "reverselookup/ReverseLookupModels.h"

#include "ui/Countries.h"

#include <QSet>

QString rawValue(ReverseLookupAppStatus status)
{
    switch (status) {
    case ReverseLookupAppStatus::found:
        return QStringLiteral("found");
    case ReverseLookupAppStatus::notFound:
        return QStringLiteral("not_found");
    case ReverseLookupAppStatus::unavailable:
        return QStringLiteral("unavailable");
    }
    return {};
}

// Searches the texts of rawValue, so the two directions cannot drift apart in spelling. A new
// status must join this list too, or its text reads as unknown. The match is exact, including
// case.
std::optional<ReverseLookupAppStatus> reverseLookupAppStatusFromRaw(const QString &raw)
{
    for (ReverseLookupAppStatus s : {ReverseLookupAppStatus::found, ReverseLookupAppStatus::notFound, ReverseLookupAppStatus::unavailable}) {
        if (rawValue(s) == raw)
            return s;
    }
    return std::nullopt;
}

// Strict on purpose of decoding a lone status: a value that is not text, or an unknown text,
// throws. The lookup answer below reads its status as plain text instead and tolerates an unknown
// one.
ReverseLookupAppStatus json::Codec<ReverseLookupAppStatus>::read(const QJsonValue &v, json::Keys)
{
    if (!v.isString())
        throw json::DecodeError(QStringLiteral("expected a lookup status text"));
    if (const auto s = reverseLookupAppStatusFromRaw(v.toString()))
        return *s;
    throw json::DecodeError(QStringLiteral("unknown lookup status"));
}

std::optional<StoreAppRef> storeAppRef(const ReverseLookupApp &app)
{
    const StorePlatform platform = app.platform.value_or(StorePlatform::ios);
    // A non-empty store id wins on any platform. Without one, an iTunes id of 123 gives "123" on
    // an Apple platform and no reference elsewhere; a missing platform counts as iOS.
    if (app.storeId && !app.storeId->isEmpty())
        return StoreAppRef{platform, *app.storeId};
    if (isApple(platform) && app.itunesId)
        return StoreAppRef{platform, QString::number(*app.itunesId)};
    return std::nullopt;
}

std::optional<QString> ReverseKeywordRow::positionSourceNote(StorePlatform platform) const
{
    // Handles rows without a position outside iOS: Android gets no note, other platforms a fixed
    // one. An iOS row without a position goes on to the source texts below.
    if (!position && platform != StorePlatform::ios) {
        if (platform == StorePlatform::android)
            return std::nullopt;
        return QStringLiteral("This app was not among the results we check for this search.");
    }
    // An absent source compares unequal to the text, so it ends at the index snapshot note, as
    // does any source other than rank_check.
    if (positionSource == QStringLiteral("rank_check")) {
        return position ? QStringLiteral("From a rank check of your tracked keyword")
                        : QStringLiteral("A rank check of your tracked keyword did not find the app in the search results");
    }
    return QStringLiteral("From our index snapshot of the search results");
}

const QList<ReverseKeywordSortField> &allReverseKeywordSortFields()
{
    static const QList<ReverseKeywordSortField> all{ReverseKeywordSortField::term, ReverseKeywordSortField::position,
                                                    ReverseKeywordSortField::popularity, ReverseKeywordSortField::difficulty};
    return all;
}

QString rawValue(ReverseKeywordSortField field)
{
    switch (field) {
    case ReverseKeywordSortField::term:
        return QStringLiteral("term");
    case ReverseKeywordSortField::position:
        return QStringLiteral("position");
    case ReverseKeywordSortField::popularity:
        return QStringLiteral("popularity");
    case ReverseKeywordSortField::difficulty:
        return QStringLiteral("difficulty");
    }
    return {};
}

std::optional<ReverseKeywordSortField> reverseKeywordSortFieldFromRaw(const QString &raw)
{
    // Depends on allReverseKeywordSortFields being complete: a field left out of that list can be
    // written by rawValue but not read back.
    for (ReverseKeywordSortField f : allReverseKeywordSortFields()) {
        if (rawValue(f) == raw)
            return f;
    }
    return std::nullopt;
}

std::optional<qint64> sortValue(const ReverseKeywordRow &row, ReverseKeywordSortField field)
{
    switch (field) {
    case ReverseKeywordSortField::term:
        return std::nullopt;
    case ReverseKeywordSortField::position:
        return row.position;
    case ReverseKeywordSortField::popularity:
        // The demand band takes precedence, so a row with both a band and a popularity sorts by
        // the band's value.
        if (row.demand)
            return demandBandValue(row.demand->band);
        if (row.popularity)
            return *row.popularity;
        // A popularity below the floor has no number of its own but is still known to be low.
        // Standing in as 5, it sorts among the rows with 5 and ahead of rows with no value, which
        // come last.
        if (row.popularitySource == QStringLiteral("below_floor"))
            return 5;
        return std::nullopt;
    case ReverseKeywordSortField::difficulty:
        if (row.difficulty)
            return *row.difficulty;
        return std::nullopt;
    }
    return std::nullopt;
}

// Gives the strict order that std::stable_sort needs. Difficulties 30, none and 70 become 30, 70,
// none when ascending and 70, 30, none when descending; reversing the ascending result instead
// would put the missing value first.
bool areInIncreasingOrder(ReverseKeywordSortField field, const ReverseKeywordRow &lhs, const ReverseKeywordRow &rhs,
                          bool ascending)
{
    if (field == ReverseKeywordSortField::term)
        return localizedOrder(lhs.term, rhs.term, ascending);
    const std::optional<qint64> a = sortValue(lhs, field);
    const std::optional<qint64> b = sortValue(rhs, field);
    if (a && !b)
        return true;
    if (!a && b)
        return false;
    // Both values are missing or both are present by now, so testing a alone is enough before
    // reading them. Ties use ascending terms in either direction, so equal numbers keep their
    // order when the sort flips.
    if (!a || *a == *b)
        return localizedOrder(lhs.term, rhs.term, true);
    return ascending ? *a < *b : *a > *b;
}

namespace {

// The answers as they arrive, before the status is derived and the rows are de-duplicated.
struct LookupWire {
    std::optional<ReverseLookupApp> selectedApp;
    std::optional<QString> selectedAppStatus;  // present but not text fails the answer
    QList<ReverseKeywordRow> rows;
    qint64 total = 0;
    QString country;
    ReverseLookupResponse::Deepen deepen;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("selectedApp", &LookupWire::selectedApp),
                               json::field("selectedAppStatus", &LookupWire::selectedAppStatus),
                               json::field("rows", &LookupWire::rows), json::field("total", &LookupWire::total),
                               json::field("country", &LookupWire::country), json::field("deepen", &LookupWire::deepen));
    }
};

struct RankingWire {
    QList<ReverseKeywordRow> rows;
    qint64 total = 0;
    QString country;
    // The deepening state may come as this nested object or as the two flat fields after it; the
    // codec decides between them.
    std::optional<ReverseLookupResponse::Deepen> deepen;
    std::optional<bool> deepenPending;
    std::optional<qint64> deepenThreshold;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("rows", &RankingWire::rows), json::field("total", &RankingWire::total),
                               json::field("country", &RankingWire::country), json::field("deepen", &RankingWire::deepen),
                               json::field("deepenPending", &RankingWire::deepenPending),
                               json::field("deepenThreshold", &RankingWire::deepenThreshold));
    }
};

// Keeps the first row of each id and the order of arrival: ids 7, 9, 7 become 7, 9. The table
// selects by keyword id, so a repeated id would make two rows tick together.
QList<ReverseKeywordRow> uniqueRows(const QList<ReverseKeywordRow> &rows)
{
    QList<ReverseKeywordRow> out;
    out.reserve(rows.size());
    QSet<qint64> taken;
    for (const ReverseKeywordRow &row : rows) {
        if (taken.contains(row.keywordId))
            continue;
        taken.insert(row.keywordId);
        out.append(row);
    }
    return out;
}

} // namespace

ReverseLookupResponse json::Codec<ReverseLookupResponse>::read(const QJsonValue &v, json::Keys keys)
{
    LookupWire wire = json::Codec<LookupWire>::read(v, keys);
    ReverseLookupResponse out;
    out.selectedApp = std::move(wire.selectedApp);
    // An unknown status text is treated like a missing one, and the status then follows from
    // whether an app was sent. A recognised text wins even if it disagrees with the app's
    // presence.
    const std::optional<ReverseLookupAppStatus> sent =
        wire.selectedAppStatus ? reverseLookupAppStatusFromRaw(*wire.selectedAppStatus) : std::nullopt;
    out.selectedAppStatus = sent ? *sent : (out.selectedApp ? ReverseLookupAppStatus::found : ReverseLookupAppStatus::notFound);
    out.rows = std::move(wire.rows);
    out.total = wire.total;
    out.country = std::move(wire.country);
    out.deepen = wire.deepen;
    return out;
}

RankingKeywordsResponse json::Codec<RankingKeywordsResponse>::read(const QJsonValue &v, json::Keys keys)
{
    RankingWire wire = json::Codec<RankingWire>::read(v, keys);
    RankingKeywordsResponse out;
    out.rows = std::move(wire.rows);
    out.total = wire.total;
    out.country = std::move(wire.country);
    // The nested object wins as a whole and the flat fields are then ignored, not merged. With
    // neither form present, nothing is pending and the threshold is 0.
    if (wire.deepen) {
        out.deepenPending = wire.deepen->pending;
        out.deepenThreshold = wire.deepen->threshold;
    } else {
        out.deepenPending = wire.deepenPending.value_or(false);
        out.deepenThreshold = wire.deepenThreshold.value_or(0);
    }
    return out;
}

// Repeated ids are dropped here, not in the codec, so a response still holds the rows as sent. The
// total is the backend's own figure and is not recounted from the rows.
ReverseRanking::ReverseRanking(const ReverseLookupResponse &response)
    : rows(uniqueRows(response.rows)), total(response.total), country(response.country),
      deepenPending(response.deepen.pending), deepenThreshold(response.deepen.threshold)
{
}

ReverseRanking::ReverseRanking(const RankingKeywordsResponse &response)
    : rows(uniqueRows(response.rows)), total(response.total), country(response.country),
      deepenPending(response.deepenPending), deepenThreshold(response.deepenThreshold)
{
}

QString ReverseRanking::coverageSummary() const
{
    // Rows without a position are left out of the count: three rows, one of them unplaced, with a
    // total of 12 read "Showing 2 of 12 ranking keywords". A total of 1 takes the singular, 0 the
    // plural.
    const qint64 ranked = std::count_if(rows.cbegin(), rows.cend(), [](const ReverseKeywordRow &r) { return r.position.has_value(); });
    return QStringLiteral("Showing ") + QString::number(ranked) + QStringLiteral(" of ") + QString::number(total)
           + QStringLiteral(" ranking keyword") + (total == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(". Coverage grows as our index deepens.");
}
