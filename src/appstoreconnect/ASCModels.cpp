/*
 * Reduces decoded App Store Connect documents to flat records, and builds the one request body
 * sent as a nested document. Version pages become one list, newest first, and the upload cap
 * depends on that order because it keeps the first entries of each platform group. Both views of a
 * listing read go through the same locale-to-store mapping, so localizations that share a store
 * are merged under one code. The functions share no changing state, only constant tables.
 */
#include "appstoreconnect/ASCModels.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <limits>
#include <map>

// These lines match the QM_JSON_EXTERN list at the end of the header one for one; keep the two
// lists in step.
QM_JSON_INSTANTIATE(ASCList<ASCAppAttrs>)
QM_JSON_INSTANTIATE(ASCList<AnalyticsRequestAttrs>)
QM_JSON_INSTANTIATE(ASCList<EmptyAttrs>)
QM_JSON_INSTANTIATE(ASCList<ASCStateAttrs>)
QM_JSON_INSTANTIATE(ASCList<ASCLocalization>)
QM_JSON_INSTANTIATE(ASCSingle<EmptyAttrs>)
QM_JSON_INSTANTIATE(ASCSingle<AnalyticsRequestAttrs>)
QM_JSON_INSTANTIATE(ASCListingVersionsPage)
QM_JSON_INSTANTIATE(TerritoryAvailabilityList)

ASCApp ASCApp::fromRow(const ASCList<ASCAppAttrs>::Row &row)
{
    return ASCApp{row.id, row.attributes.bundleId, row.attributes.name, row.attributes.primaryLocale};
}

ASCStateAttrs json::Codec<ASCStateAttrs>::read(const QJsonValue &v, json::Keys)
{
    // toObject() gives an empty object for null or any other non-object value, so such attributes
    // read as stateless instead of failing.
    const QJsonObject o = v.toObject();
    // A value that is not a string counts as absent, so one odd field does not cost the rest of
    // the document.
    const auto text = [&](const char *key) -> std::optional<QString> {
        const QJsonValue value = o.value(QLatin1String(key));
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    return ASCStateAttrs{text("state"), text("appVersionState"), text("appStoreState")};
}

QJsonValue json::Codec<ASCStateAttrs>::write(const ASCStateAttrs &v, json::Keys)
{
    // Absent states are left out rather than written as null; reading the result back gives an
    // equal value.
    QJsonObject o;
    if (v.state)
        o.insert(QStringLiteral("state"), *v.state);
    if (v.appVersionState)
        o.insert(QStringLiteral("appVersionState"), *v.appVersionState);
    if (v.appStoreState)
        o.insert(QStringLiteral("appStoreState"), *v.appStoreState);
    return o;
}

bool ASCStateAttrs::isLive() const
{
    static const QStringList liveStates{QStringLiteral("READY_FOR_DISTRIBUTION"), QStringLiteral("READY_FOR_SALE"),
                                        QStringLiteral("PREORDER_READY_FOR_SALE")};
    // The first field present decides alone. With appVersionState PREPARE_FOR_SUBMISSION and
    // appStoreState READY_FOR_SALE the answer is false, because the older field is not consulted.
    for (const std::optional<QString> &s : {state, appVersionState, appStoreState})
        if (s)
            return liveStates.contains(*s);  // the newer field speaks first
    return false;
}

QString rawValue(ASCVersionPlatform platform)
{
    return platform == ASCVersionPlatform::ios ? QStringLiteral("IOS") : QStringLiteral("MAC_OS");
}

const QList<ASCVersionPlatform> &allVersionPlatforms()
{
    static const QList<ASCVersionPlatform> all{ASCVersionPlatform::ios, ASCVersionPlatform::macOS};
    return all;
}

QList<ASCListingVersion> ASCListingVersion::assemble(const QList<ASCListingVersionsPage> &pages)
{
    // Localization id -> attributes; a later item with the same id replaces the earlier one.
    QHash<QString, ASCListingVersionsPage::Included::Attrs> index;
    // All pages are indexed before any version is read, so a version can refer to a localization
    // that arrived on another page.
    for (const ASCListingVersionsPage &page : pages) {
        if (!page.included)
            continue;
        for (const auto &item : *page.included) {
            // JSON:API ids are unique only together with their type, so items of other types must
            // stay out of an index keyed by id alone.
            if (item.type == QLatin1String("appStoreVersionLocalizations") && item.attributes)
                index.insert(item.id, *item.attributes);
        }
    }

    QList<ASCListingVersion> out;
    QSet<QString> taken;
    for (const ASCListingVersionsPage &page : pages) {
        for (const auto &v : page.data) {
            const QString versionString = (v.attributes ? v.attributes->versionString.value_or(QString()) : QString()).trimmed();
            if (v.id.isEmpty() || versionString.isEmpty())
                continue;  // does not claim its id
            // The first usable row of an id wins, so a version repeated across pages appears once.
            if (taken.contains(v.id))
                continue;
            taken.insert(v.id);
            ASCListingVersion version;
            version.id = v.id;
            version.version = versionString;
            if (v.attributes) {
                version.state = v.attributes->appStoreState;
                version.platform = v.attributes->platform;
                version.createdAt = v.attributes->createdDate;
            }
            if (v.relationships && v.relationships->appStoreVersionLocalizations && v.relationships->appStoreVersionLocalizations->data) {
                for (const auto &ref : *v.relationships->appStoreVersionLocalizations->data) {
                    // A reference without an indexed localization, or one whose locale is blank,
                    // is dropped while the version itself stays.
                    const auto it = index.constFind(ref.id);
                    if (it == index.constEnd())
                        continue;
                    const QString locale = it->locale.value_or(QString()).trimmed();
                    if (locale.isEmpty())
                        continue;
                    const QString keywords = it->keywords.value_or(QString()).trimmed();
                    // A blank keyword field keeps its locale but carries no value, so the locale
                    // still counts towards the limit below.
                    version.localizations.append({locale, keywords.isEmpty() ? std::nullopt : std::optional<QString>(keywords)});
                }
            }
            if (version.localizations.size() > maxLocalizations)
                version.localizations.resize(maxLocalizations);
            out.append(std::move(version));
        }
    }
    // Newest first, by the instant each was created: Apple's dates carry their own offsets
    // (-07:00 in summer, -08:00 in winter), so their text does not sort as time does. A date
    // that can't be read sorts by its text after every dated version, like a missing one.
    std::vector<std::pair<qint64, qsizetype>> keys;  // (creation in ms since the epoch, index)
    keys.reserve(size_t(out.size()));
    // The smallest possible key puts undated versions last in a descending sort, and also marks
    // them for the comparison by text.
    constexpr qint64 undated = std::numeric_limits<qint64>::min();
    for (qsizetype i = 0; i < out.size(); ++i) {
        QDateTime created;
        if (out[i].createdAt)
            created = QDateTime::fromString(out[i].createdAt->trimmed(), Qt::ISODateWithMs);
        // For example, 2024-07-01T01:00:00-07:00 is 08:00 UTC and so sorts ahead of
        // 2024-07-01T02:00:00+00:00, although its text is the smaller one.
        keys.emplace_back(created.isValid() ? created.toMSecsSinceEpoch() : undated, i);
    }
    std::stable_sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        // Equal instants compare as equal, and the stable sort then leaves them in fetch order.
        if (a.first != undated)
            return false;
        return out[a.second].createdAt.value_or(QString()) > out[b.second].createdAt.value_or(QString());
    });
    QList<ASCListingVersion> sorted;
    sorted.reserve(out.size());
    // The comparator reads createdAt from the unsorted list, so records may be moved out only once
    // sorting is done. Each index occurs once in the keys, so no record is moved twice.
    for (const auto &key : keys)
        sorted.append(std::move(out[key.second]));
    return sorted;
}

QList<ASCListingVersion> ASCListingVersion::capForUpload(const QList<ASCListingVersion> &versions)
{
    // Up to the limit the list goes back untouched, other platforms included; the platform filter
    // below applies only to longer lists.
    if (versions.size() <= uploadLimit)
        return versions;
    const auto group = [](const ASCListingVersion &v) { return v.platform.value_or(QString()).toUpper(); };
    QList<ASCListingVersion> candidates;
    for (const auto &v : versions) {
        const QString g = group(v);
        if (g == QLatin1String("IOS") || g == QLatin1String("MAC_OS"))
            candidates.append(v);
    }
    // With no iOS or macOS version at all, every version stays a candidate, grouped by its own
    // platform text or by the empty text when it has none.
    if (candidates.isEmpty())
        candidates = versions;

    std::map<QString, int> counts;  // ordered by platform text for the tie-break
    for (const auto &v : candidates)
        ++counts[group(v)];
    std::vector<std::pair<QString, int>> groups(counts.begin(), counts.end());
    // Smallest groups are served first, so whatever they don't use passes on to the larger ones.
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) { return a.second < b.second; });

    QHash<QString, int> places;
    int remaining = uploadLimit;
    int unserved = int(groups.size());
    for (const auto &[name, count] : groups) {
        // Each group gets at most an even part of what is left. With 600 IOS and 100 MAC_OS
        // versions, MAC_OS takes min(100, 500 / 2) = 100 and IOS then takes min(600, 400 / 1) =
        // 400. The divisor starts at the number of groups and drops after each, so it is at least
        // 1 here.
        const int share = std::min(count, remaining / unserved);
        places.insert(name, share);
        remaining -= share;
        --unserved;
    }
    QList<ASCListingVersion> out;
    // Walks the candidates in their given order and takes each group's first entries. The newest
    // survive only if the input is sorted newest first, and the result keeps that order.
    for (const auto &v : candidates) {
        int &left = places[group(v)];
        if (left > 0) {
            --left;
            out.append(v);
        }
    }
    return out;
}

std::optional<QString> ASCErrorEnvelope::firstCode(const QByteArray &body)
{
    // Nothing comes back both when no error can be read and when the first error has no code;
    // firstError tells the two apart.
    const std::optional<APIError> first = firstError(body);
    return first ? first->code : std::nullopt;
}

std::optional<ASCErrorEnvelope::APIError> ASCErrorEnvelope::firstError(const QByteArray &body)
{
    try {
        const auto envelope = json::decode<ASCErrorEnvelope>(body, json::Keys::plain);
        if (!envelope.errors || envelope.errors->isEmpty())
            return std::nullopt;
        return envelope.errors->first();
    } catch (const json::DecodeError &) {
        // A body that does not decode, such as an HTML error page, counts as having no error to
        // report, so callers can pass any failure body.
        return std::nullopt;
    }
}

namespace {

// The JSON:API document of a report request, declared in the order its keys are sent.
struct ReportRequestAppRef {
    QString type;
    QString id;
    static auto jsonFields() { return std::make_tuple(json::field("type", &ReportRequestAppRef::type), json::field("id", &ReportRequestAppRef::id)); }
};
struct ReportRequestAppLink {
    ReportRequestAppRef data;
    static auto jsonFields() { return std::make_tuple(json::field("data", &ReportRequestAppLink::data)); }
};
struct ReportRequestRelationships {
    ReportRequestAppLink app;
    static auto jsonFields() { return std::make_tuple(json::field("app", &ReportRequestRelationships::app)); }
};
struct ReportRequestAttributes {
    QString accessType;
    static auto jsonFields() { return std::make_tuple(json::field("accessType", &ReportRequestAttributes::accessType)); }
};
struct ReportRequestData {
    QString type;
    ReportRequestAttributes attributes;
    ReportRequestRelationships relationships;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("type", &ReportRequestData::type), json::field("attributes", &ReportRequestData::attributes),
                               json::field("relationships", &ReportRequestData::relationships));
    }
};
struct ReportRequestDocument {
    ReportRequestData data;
    static auto jsonFields() { return std::make_tuple(json::field("data", &ReportRequestDocument::data)); }
};

} // namespace

QByteArray CreateAnalyticsReportRequestBody::encoded() const
{
    // The braces fill the nested structs by position, so the order of their members matters here
    // as well as in the output. The result has the form {"data": {"type", "attributes":
    // {"accessType"}, "relationships": {"app": {"data": {"type", "id"}}}}}.
    const ReportRequestDocument document{{QStringLiteral("analyticsReportRequests"), {accessType}, {{{QStringLiteral("apps"), adamId}}}}};
    return json::encode(document, json::Keys::plain);
}

QList<ASCOwnedListing> ASCOwnedListing::fromLatestVersions(const VersionLookup &ios, const VersionLookup &macOS)
{
    QList<ASCOwnedListing> out;
    if (ios.kind == VersionLookup::Kind::found)
        out.append({StorePlatform::ios, ios.id, false});
    if (macOS.kind == VersionLookup::Kind::found)
        out.append({StorePlatform::mac, macOS.id, false});
    // With no version found, the flag separates an app that has none from one whose lookup failed:
    // none and none give false, none and failed give true.
    if (out.isEmpty()) {
        const bool failed = ios.kind == VersionLookup::Kind::failed || macOS.kind == VersionLookup::Kind::failed;
        out.append({StorePlatform::ios, std::nullopt, failed});
    }
    return out;
}

std::optional<QString> ASCListingRead::storeCode(const std::optional<QString> &locale)
{
    if (!locale)
        return std::nullopt;
    // Locales whose own code would not lead to the store's code, such as "ja" for "jp". Keys are
    // lower case because the lookup uses the lowered locale.
    static const QHash<QString, QString> table{
        {QStringLiteral("cs"), QStringLiteral("cz")},      {QStringLiteral("da"), QStringLiteral("dk")},
        {QStringLiteral("el"), QStringLiteral("gr")},      {QStringLiteral("he"), QStringLiteral("il")},
        {QStringLiteral("hi"), QStringLiteral("in")},      {QStringLiteral("ja"), QStringLiteral("jp")},
        {QStringLiteral("ko"), QStringLiteral("kr")},      {QStringLiteral("ms"), QStringLiteral("my")},
        {QStringLiteral("sv"), QStringLiteral("se")},      {QStringLiteral("uk"), QStringLiteral("ua")},
        {QStringLiteral("vi"), QStringLiteral("vn")},      {QStringLiteral("zh-hans"), QStringLiteral("cn")},
        {QStringLiteral("zh-hant"), QStringLiteral("tw")},
    };
    const QString lower = locale->toLower();
    if (const auto it = table.constFind(lower); it != table.constEnd())
        return *it;
    // "ca" is Catalan here; without this check the two-character rule below would return it as the
    // code of Canada.
    if (lower == QLatin1String("ca"))
        return std::nullopt;
    const QStringList parts = lower.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    // "en-US" gives "us" and "fr" gives "fr", while "es-419" gives nothing because its last part
    // has three characters. The empty check must come first, since last() needs a non-empty list.
    if (parts.isEmpty() || parts.last().size() != 2)
        return std::nullopt;
    return parts.last();
}

QHash<QString, ASCLiveMetadata> ASCListingRead::liveByStore() const
{
    QHash<QString, ASCLiveMetadata> out;
    for (const ASCLocalization &l : info) {
        const auto code = storeCode(l.locale);
        if (!code)
            continue;
        // Starts from what the store already has, so a later localization replaces just the fields
        // it carries and an absent field erases nothing.
        ASCLiveMetadata record = out.value(*code);
        if (l.name)
            record.title = l.name;
        if (l.subtitle)
            record.subtitle = l.subtitle;
        out.insert(*code, record);
    }
    // This pass adds keywords to the records of the first one, or starts a record for a store that
    // had no app info.
    for (const ASCLocalization &l : version) {
        const auto code = storeCode(l.locale);
        if (!code)
            continue;
        ASCLiveMetadata record = out.value(*code);
        if (l.keywords)
            record.keywords = l.keywords;
        out.insert(*code, record);
    }
    return out;
}

QHash<QString, QStringList> ASCListingRead::seedKeywordsByCountry() const
{
    QHash<QString, QStringList> raw;
    QStringList order;  // codes in first-seen order, so the walk below is deterministic
    const auto add = [&](const QString &code, const QString &item) {
        if (!raw.contains(code))
            order.append(code);
        raw[code].append(item);
    };
    // Keyword parts are added before subtitles, so when a store reaches the cap of 100 it is the
    // subtitles that fall away first.
    for (const ASCLocalization &l : version) {
        const QStringList parts = l.keywords.value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (const auto code = storeCode(l.locale))
            for (const QString &p : parts)
                add(*code, p);
    }
    for (const ASCLocalization &l : info) {
        const auto code = storeCode(l.locale);
        if (code && l.subtitle && !l.subtitle->isEmpty())
            add(*code, *l.subtitle);
    }
    QHash<QString, QStringList> out;
    for (const QString &code : order) {
        QStringList kept;
        QSet<QString> seen;
        for (const QString &item : raw.value(code)) {
            const QString trimmed = item.trimmed();
            if (trimmed.isEmpty())
                continue;
            // Lower case is used for the comparison only: "Photo, photo ,Editor" yields "Photo"
            // and "Editor".
            const QString folded = trimmed.toLower();
            if (seen.contains(folded))
                continue;
            seen.insert(folded);
            kept.append(trimmed);
            // Counts kept phrases, so blanks and duplicates do not use up the 100 places.
            if (kept.size() == 100)
                break;
        }
        // A store whose items were all blank gets no entry, so a list found in the result is never
        // empty.
        if (!kept.isEmpty())
            out.insert(code, kept);
    }
    return out;
}
