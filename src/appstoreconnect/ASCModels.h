#pragma once
// The documents of the App Store Connect API (JSON:API, keys exactly as Apple spells them), the
// listing version record forwarded to the backend, and the pure operations on them: assembling
// an app's versions from raw pages, building an owned app's store listings from its latest
// version lookups, Apple's error code of a failure body, and the cap applied before an upload.
//
// Apple's documents are read with json::Keys::plain (field names are the keys); records sent to
// the backend go through its snake_case keys like every other backend body.
#include "service/Json.h"
#include "ui/StorePlatform.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// ---- generic documents ----------------------------------------------------------------------

// Attributes whose content is never read: any value (null included) is accepted.
struct EmptyAttrs {
    bool operator==(const EmptyAttrs &) const = default;
};
template <>
struct json::Codec<EmptyAttrs> {
    static EmptyAttrs read(const QJsonValue &, json::Keys) { return {}; }
    static QJsonValue write(const EmptyAttrs &, json::Keys) { return QJsonObject(); }
};

struct ASCNextLink {
    bool operator==(const ASCNextLink &) const = default;
    std::optional<QString> next;
    static auto jsonFields() { return std::make_tuple(json::field("next", &ASCNextLink::next)); }
};

template <class A>
struct ASCList {
    bool operator==(const ASCList &) const = default;
    struct Row {
        bool operator==(const Row &) const = default;
        QString id;
        A attributes;  // the key must be present
        static auto jsonFields() { return std::make_tuple(json::field("id", &Row::id), json::field("attributes", &Row::attributes)); }
    };
    using Links = ASCNextLink;
    QList<Row> data;
    std::optional<Links> links;
    static auto jsonFields() { return std::make_tuple(json::field("data", &ASCList::data), json::field("links", &ASCList::links)); }
};

template <class A>
struct ASCSingle {
    bool operator==(const ASCSingle &) const = default;
    struct Row {
        bool operator==(const Row &) const = default;
        QString id;
        std::optional<A> attributes;
        static auto jsonFields() { return std::make_tuple(json::field("id", &Row::id), json::field("attributes", &Row::attributes)); }
    };
    Row data;
    static auto jsonFields() { return std::make_tuple(json::field("data", &ASCSingle::data)); }
};

// ---- attributes ----------------------------------------------------------------------------

// The state of an app info or a version, for telling the live record from the one being edited
// when Apple lists both. Any other attribute is ignored; a row without states reads as stateless.
struct ASCStateAttrs {
    std::optional<QString> state;            // app infos: READY_FOR_DISTRIBUTION, PREPARE_FOR_SUBMISSION, ...
    std::optional<QString> appVersionState;  // versions: the same words
    std::optional<QString> appStoreState;    // both, the older field: READY_FOR_SALE, PREPARE_FOR_SUBMISSION, ...
    bool operator==(const ASCStateAttrs &) const = default;
    // On the App Store now.
    bool isLive() const;
};
template <>
struct json::Codec<ASCStateAttrs> {
    static ASCStateAttrs read(const QJsonValue &v, json::Keys);
    static QJsonValue write(const ASCStateAttrs &v, json::Keys);
    static ASCStateAttrs missing() { return {}; }
};

struct ASCAppAttrs {
    bool operator==(const ASCAppAttrs &) const = default;
    std::optional<QString> name;
    std::optional<QString> bundleId;
    std::optional<QString> primaryLocale;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("name", &ASCAppAttrs::name), json::field("bundleId", &ASCAppAttrs::bundleId),
                               json::field("primaryLocale", &ASCAppAttrs::primaryLocale));
    }
};

struct AnalyticsRequestAttrs {
    bool operator==(const AnalyticsRequestAttrs &) const = default;
    std::optional<QString> accessType;
    static auto jsonFields() { return std::make_tuple(json::field("accessType", &AnalyticsRequestAttrs::accessType)); }
};

struct ASCLocalization {
    std::optional<QString> locale;
    std::optional<QString> keywords;
    std::optional<QString> subtitle;
    std::optional<QString> name;
    bool operator==(const ASCLocalization &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("locale", &ASCLocalization::locale), json::field("keywords", &ASCLocalization::keywords),
                               json::field("subtitle", &ASCLocalization::subtitle), json::field("name", &ASCLocalization::name));
    }
};

// One app of the account.
struct ASCApp {
    QString id;
    std::optional<QString> bundleId;
    std::optional<QString> name;
    std::optional<QString> primaryLocale;
    bool operator==(const ASCApp &) const = default;
    static ASCApp fromRow(const ASCList<ASCAppAttrs>::Row &row);
    static auto jsonFields()
    {
        return std::make_tuple(json::field("id", &ASCApp::id), json::field("bundleId", &ASCApp::bundleId),
                               json::field("name", &ASCApp::name), json::field("primaryLocale", &ASCApp::primaryLocale));
    }
};

// The live title, subtitle and keyword field of one storefront.
struct ASCLiveMetadata {
    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::optional<QString> keywords;
    bool operator==(const ASCLiveMetadata &) const = default;
};

enum class ASCVersionPlatform { ios, macOS };
QString rawValue(ASCVersionPlatform platform);  // "IOS", "MAC_OS"
const QList<ASCVersionPlatform> &allVersionPlatforms();

// ---- listing versions ----------------------------------------------------------------------

struct ASCListingVersionsPage {
    bool operator==(const ASCListingVersionsPage &) const = default;
    struct Version {
        bool operator==(const Version &) const = default;
        struct Attrs {
            bool operator==(const Attrs &) const = default;
            std::optional<QString> versionString;
            std::optional<QString> appStoreState;
            std::optional<QString> platform;
            std::optional<QString> createdDate;
            static auto jsonFields()
            {
                return std::make_tuple(json::field("versionString", &Attrs::versionString), json::field("appStoreState", &Attrs::appStoreState),
                                       json::field("platform", &Attrs::platform), json::field("createdDate", &Attrs::createdDate));
            }
        };
        struct Rels {
            bool operator==(const Rels &) const = default;
            struct Localizations {
                bool operator==(const Localizations &) const = default;
                struct Ref {
                    bool operator==(const Ref &) const = default;
                    QString id;
                    static auto jsonFields() { return std::make_tuple(json::field("id", &Ref::id)); }
                };
                std::optional<QList<Ref>> data;
                static auto jsonFields() { return std::make_tuple(json::field("data", &Localizations::data)); }
            };
            std::optional<Localizations> appStoreVersionLocalizations;
            static auto jsonFields() { return std::make_tuple(json::field("appStoreVersionLocalizations", &Rels::appStoreVersionLocalizations)); }
        };
        QString id;
        std::optional<Attrs> attributes;
        std::optional<Rels> relationships;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("id", &Version::id), json::field("attributes", &Version::attributes),
                                   json::field("relationships", &Version::relationships));
        }
    };
    struct Included {
        bool operator==(const Included &) const = default;
        struct Attrs {
            bool operator==(const Attrs &) const = default;
            std::optional<QString> locale;
            std::optional<QString> keywords;
            static auto jsonFields() { return std::make_tuple(json::field("locale", &Attrs::locale), json::field("keywords", &Attrs::keywords)); }
        };
        QString type;
        QString id;
        std::optional<Attrs> attributes;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("type", &Included::type), json::field("id", &Included::id),
                                   json::field("attributes", &Included::attributes));
        }
    };
    using Links = ASCNextLink;
    QList<Version> data;
    std::optional<QList<Included>> included;
    std::optional<Links> links;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("data", &ASCListingVersionsPage::data), json::field("included", &ASCListingVersionsPage::included),
                               json::field("links", &ASCListingVersionsPage::links));
    }
};

// One shipped version with its keyword field per locale, as forwarded to the backend.
struct ASCListingVersion {
    struct Localization {
        QString locale;
        std::optional<QString> keywords;
        bool operator==(const Localization &) const = default;
        static auto jsonFields() { return std::make_tuple(json::field("locale", &Localization::locale), json::field("keywords", &Localization::keywords)); }
    };
    QString id;
    QString version;
    std::optional<QString> state;
    std::optional<QString> platform;
    std::optional<QString> createdAt;
    QList<Localization> localizations;
    bool operator==(const ASCListingVersion &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("id", &ASCListingVersion::id), json::field("version", &ASCListingVersion::version),
                               json::field("state", &ASCListingVersion::state), json::field("platform", &ASCListingVersion::platform),
                               json::field("createdAt", &ASCListingVersion::createdAt),
                               json::field("localizations", &ASCListingVersion::localizations));
    }

    static constexpr int maxLocalizations = 80;
    static constexpr int uploadLimit = 500;

    // The versions of the pages (in fetch order), newest first; never fails.
    static QList<ASCListingVersion> assemble(const QList<ASCListingVersionsPage> &pages);
    // At most 500 versions: small platform groups whole, the largest groups share what is left,
    // the newest of each group win.
    static QList<ASCListingVersion> capForUpload(const QList<ASCListingVersion> &versions);
};

// ---- errors, territories, report requests --------------------------------------------------

struct ASCErrorEnvelope {
    bool operator==(const ASCErrorEnvelope &) const = default;
    struct APIError {
        bool operator==(const APIError &) const = default;
        std::optional<QString> code;
        std::optional<QString> title;   // Apple's short summary ("A required agreement is missing or has expired.")
        std::optional<QString> detail;  // and its explanation of this occurrence
        static auto jsonFields()
        {
            return std::make_tuple(json::field("code", &APIError::code, json::lenient), json::field("title", &APIError::title, json::lenient),
                                   json::field("detail", &APIError::detail, json::lenient));
        }
    };
    std::optional<QList<APIError>> errors;
    static auto jsonFields() { return std::make_tuple(json::field("errors", &ASCErrorEnvelope::errors)); }

    // Apple's code of the first error of a failure body; nothing for any body that doesn't say.
    static std::optional<QString> firstCode(const QByteArray &body);
    // The first error of a failure body; nothing for any body that holds none.
    static std::optional<APIError> firstError(const QByteArray &body);
};

struct TerritoryAvailabilityList {
    bool operator==(const TerritoryAvailabilityList &) const = default;
    struct Row {
        bool operator==(const Row &) const = default;
        struct Attrs {
            bool operator==(const Attrs &) const = default;
            std::optional<bool> available;
            static auto jsonFields() { return std::make_tuple(json::field("available", &Attrs::available)); }
        };
        struct Rels {
            bool operator==(const Rels &) const = default;
            struct Territory {
                bool operator==(const Territory &) const = default;
                struct Ref {
                    bool operator==(const Ref &) const = default;
                    QString id;
                    static auto jsonFields() { return std::make_tuple(json::field("id", &Ref::id)); }
                };
                std::optional<Ref> data;
                static auto jsonFields() { return std::make_tuple(json::field("data", &Territory::data)); }
            };
            std::optional<Territory> territory;
            static auto jsonFields() { return std::make_tuple(json::field("territory", &Rels::territory)); }
        };
        std::optional<Attrs> attributes;
        std::optional<Rels> relationships;
        static auto jsonFields() { return std::make_tuple(json::field("attributes", &Row::attributes), json::field("relationships", &Row::relationships)); }
    };
    using Links = ASCNextLink;
    QList<Row> data;
    std::optional<Links> links;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("data", &TerritoryAvailabilityList::data), json::field("links", &TerritoryAvailabilityList::links));
    }
};

// The answers the client reads have their coding compiled once, in ASCModels.cpp.
QM_JSON_EXTERN(ASCList<ASCAppAttrs>)
QM_JSON_EXTERN(ASCList<AnalyticsRequestAttrs>)
QM_JSON_EXTERN(ASCList<EmptyAttrs>)
QM_JSON_EXTERN(ASCList<ASCStateAttrs>)
QM_JSON_EXTERN(ASCList<ASCLocalization>)
QM_JSON_EXTERN(ASCSingle<EmptyAttrs>)
QM_JSON_EXTERN(ASCSingle<AnalyticsRequestAttrs>)
QM_JSON_EXTERN(ASCListingVersionsPage)
QM_JSON_EXTERN(TerritoryAvailabilityList)

// Asks Apple to prepare an app's analytics reports; encodes as the nested JSON:API document,
// every object's keys in the order of its field list.
struct CreateAnalyticsReportRequestBody {
    QString accessType;
    QString adamId;
    QByteArray encoded() const;
};

// The outcome of a latest-version lookup.
struct VersionLookup {
    enum class Kind { found, none, failed };
    Kind kind = Kind::none;
    QString id;  // found only
    static VersionLookup found(QString id) { return {Kind::found, std::move(id)}; }
    static VersionLookup none() { return {Kind::none, {}}; }
    static VersionLookup failed() { return {Kind::failed, {}}; }
};

// One store listing of an owned app.
struct ASCOwnedListing {
    StorePlatform store = StorePlatform::ios;
    std::optional<QString> versionId;
    bool keywordFieldUnread = false;
    bool operator==(const ASCOwnedListing &) const = default;

    // Never empty: App Store and Mac App Store listings for the versions found, else one App
    // Store listing whose keyword field counts as unread when a lookup failed.
    static QList<ASCOwnedListing> fromLatestVersions(const VersionLookup &ios, const VersionLookup &macOS);
};

// ---- the listing read ----------------------------------------------------------------------

// An app's live listing as read from App Store Connect.
struct ASCListingRead {
    QList<ASCLocalization> info;     // app-info localizations (locale, name, subtitle)
    QList<ASCLocalization> version;  // the chosen version's localizations (locale, keywords)
    bool keywordFieldUnread = false;
    bool operator==(const ASCListingRead &) const = default;

    // The lower-case store code of a locale: a fixed table of 13 locales, else the last "-" part
    // when it is two characters long ("ca" has none).
    static std::optional<QString> storeCode(const std::optional<QString> &locale);
    // Title, subtitle and keyword field per store code; the last localization carrying a field wins.
    QHash<QString, ASCLiveMetadata> liveByStore() const;
    // 1 to 100 seed phrases per store code: keyword field parts, then subtitles; trimmed,
    // case-insensitively de-duplicated (the first spelling wins).
    QHash<QString, QStringList> seedKeywordsByCountry() const;
};
