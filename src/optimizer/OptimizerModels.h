/*
 * Defines plain value records that the backend's JSON is read into, each pairing wire keys with
 * members in a static jsonFields. Records nest by value, so the answer to a load takes in the app,
 * markets, draft, live copy and analysis in one read, and a required key missing deep inside, such
 * as in a coverage row, fails the outermost answer too. A load and a re-analysis carry the same
 * analysis type, so either result can stand in for the other. The few helper methods turn a record
 * into display text.
 */
#pragma once
// The optimizer's wire records: the saved draft of one market with the backend's analysis of it,
// the backend's copy of the live listing and the markets to switch between (GET apps/{id}/optimize),
// the analysis of an unsaved draft (GET apps/{id}/optimize/analyze) and the answer of a save
// (PUT apps/{id}/optimize). Required fields are plain members; a missing key, a null or a value of
// the wrong type fails the whole answer. Optional members read a missing key or null as absent.
#include "keywords/history/KeywordHistoryModels.h"
#include "service/Json.h"
#include "ui/StorePlatform.h"

#include <QList>
#include <QString>

#include <optional>

// The answer must hold id, name and country, while the store identifiers and the platform may be
// absent, so callers have to handle an app without them. The numeric itunesId and the textual
// storeId are read independently; neither fills in for the other.
struct OptimizeAppInfo {
    qint64 id = 0;
    QString name;
    std::optional<QString> iconUrl;
    QString country;
    std::optional<qint64> itunesId;
    std::optional<StorePlatform> platform;
    std::optional<QString> storeId;
    bool operator==(const OptimizeAppInfo &) const = default;
    // A member added without an entry here would keep its default whatever the answer holds. The
    // return type is deduced from the body, so the body has to stay in the header, visible to the
    // JSON code that uses it.
    static auto jsonFields()
    {
        return std::make_tuple(json::field("id", &OptimizeAppInfo::id), json::field("name", &OptimizeAppInfo::name),
                               json::field("iconUrl", &OptimizeAppInfo::iconUrl), json::field("country", &OptimizeAppInfo::country),
                               json::field("itunesId", &OptimizeAppInfo::itunesId),
                               json::field("platform", &OptimizeAppInfo::platform),
                               json::field("storeId", &OptimizeAppInfo::storeId));
    }
};

struct OptimizeMarket {
    QString code;
    QString name;
    // The defaults here only serve a record made in code. On the wire both keys are required, so a
    // market without hasDraft fails the answer and does not read as false.
    qint64 keywordCount = 0;
    bool hasDraft = false;
    bool operator==(const OptimizeMarket &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("code", &OptimizeMarket::code), json::field("name", &OptimizeMarket::name),
                               json::field("keywordCount", &OptimizeMarket::keywordCount),
                               json::field("hasDraft", &OptimizeMarket::hasDraft));
    }
};

// The texts of a draft. Title, subtitle and keyword field read a missing key or null as the empty
// text; only a value of another type fails.
struct MetadataDraft {
    QString title;
    QString subtitle;  // App Store subtitle; the short description of a Google Play app
    QString keywords;
    // Stays optional, unlike the three texts above, so absent and empty remain different: the
    // comparison below treats a draft without a description and one with an empty description as
    // unequal. Code that compares with a plain QString has to settle first what absent means.
    std::optional<QString> description;
    bool operator==(const MetadataDraft &) const = default;
    static auto jsonFields()
    {
        // With json::orDefault an answer holding only the title "Notes" gives that title, an empty
        // subtitle, empty keywords and no description. Without it the missing subtitle would fail
        // the whole answer.
        return std::make_tuple(json::field("title", &MetadataDraft::title, json::orDefault),
                               json::field("subtitle", &MetadataDraft::subtitle, json::orDefault),
                               json::field("keywords", &MetadataDraft::keywords, json::orDefault),
                               json::field("description", &MetadataDraft::description));
    }
};

// Each enumerator has one wire text, used in both directions by the two functions below, so a new
// enumerator needs its text in both. The match is exact: "Mac_Only" yields no value.
enum class MacListing { macOnly, universal, usesIphoneField };
QString rawValue(MacListing value);
// Exact match of the raw value ("mac_only", "universal", "uses_iphone_field").
std::optional<MacListing> macListingFromRaw(const std::optional<QString> &raw);

// Every member is optional, so even an empty JSON object makes a valid record. That a listing is
// present therefore says nothing about its texts; test each one before use.
struct ServerLiveListing {
    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::optional<QString> keywords;
    // Kept as the text that was sent, so an unreadable date does not fail the answer; whoever
    // needs a point in time has to parse it and handle failure.
    std::optional<QString> syncedAt;
    // Has three states: absent means the backend gave no verdict, which is not the same as false.
    std::optional<bool> stale;
    std::optional<QString> storeTitle;
    std::optional<QString> storeSyncedAt;
    std::optional<QString> description;
    std::optional<QString> source;  // "store": read from the public store page
    bool operator==(const ServerLiveListing &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("title", &ServerLiveListing::title), json::field("subtitle", &ServerLiveListing::subtitle),
                               json::field("keywords", &ServerLiveListing::keywords),
                               json::field("syncedAt", &ServerLiveListing::syncedAt), json::field("stale", &ServerLiveListing::stale),
                               json::field("storeTitle", &ServerLiveListing::storeTitle),
                               json::field("storeSyncedAt", &ServerLiveListing::storeSyncedAt),
                               json::field("description", &ServerLiveListing::description),
                               json::field("source", &ServerLiveListing::source));
    }
};

struct MetadataField {
    QString value;
    qint64 length = 0;
    qint64 limit = 0;
    // Read from its own key and not worked out from length and limit. Code that changes a length,
    // say from 28 to 34 with a limit of 30, has to set this flag itself.
    bool over = false;
    bool operator==(const MetadataField &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("value", &MetadataField::value), json::field("length", &MetadataField::length),
                               json::field("limit", &MetadataField::limit), json::field("over", &MetadataField::over));
    }
};

// Only term, status and missingWords are required. A fully covered keyword still has to send
// missingWords as an empty list, since leaving the key out fails the answer.
struct CoverageRow {
    QString term{};
    QString status{};  // "covered", "partial", "missing" (other texts kept as sent)
    QStringList missingWords{};
    std::optional<qint64> popularity{};
    std::optional<QString> popularitySource{};
    std::optional<qint64> difficulty{};
    std::optional<bool> inListing{};
    std::optional<qint64> position{};
    // Absence has two levels: the whole list may be missing, and so may single entries. The ranks
    // 12, none, 9 stay three entries with an empty middle one; dropping it would shift the later
    // rank by a day.
    std::optional<QList<std::optional<qint64>>> history{};  // recent ranks; a day without one is empty
    std::optional<QString> placement{};
    std::optional<qint64> mentions{};
    // Already a percentage: 2.5 stands for 2.5% and not for the fraction 0.025, so it must not be
    // multiplied by 100 for display.
    std::optional<double> density{};  // percent of the description's words
    std::optional<QString> densityFlag{};
    std::optional<DemandBand> demand{};
    bool operator==(const CoverageRow &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("term", &CoverageRow::term), json::field("status", &CoverageRow::status),
                               json::field("missingWords", &CoverageRow::missingWords),
                               json::field("popularity", &CoverageRow::popularity),
                               json::field("popularitySource", &CoverageRow::popularitySource),
                               json::field("difficulty", &CoverageRow::difficulty), json::field("inListing", &CoverageRow::inListing),
                               json::field("position", &CoverageRow::position), json::field("history", &CoverageRow::history),
                               json::field("placement", &CoverageRow::placement), json::field("mentions", &CoverageRow::mentions),
                               json::field("density", &CoverageRow::density), json::field("densityFlag", &CoverageRow::densityFlag),
                               json::field("demand", &CoverageRow::demand));
    }

    // Where the keyword sits in the listing ("in title · 3 mentions · too often"); none without mentions.
    std::optional<QString> placementSummary() const;
    // "3 mentions in the description, 2.5% of its words"; only with at least one mention.
    std::optional<QString> densityNote() const;
};

struct SuggestionDetail {
    QString word;
    qint64 count = 0;
    std::optional<qint64> popularity;
    std::optional<QString> popularitySource;
    // An absent list and an empty one are different values here, and the comparison below keeps
    // them apart.
    std::optional<QStringList> keywords;
    std::optional<DemandBand> demand;
    bool operator==(const SuggestionDetail &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("word", &SuggestionDetail::word), json::field("count", &SuggestionDetail::count),
                               json::field("popularity", &SuggestionDetail::popularity),
                               json::field("popularitySource", &SuggestionDetail::popularitySource),
                               json::field("keywords", &SuggestionDetail::keywords), json::field("demand", &SuggestionDetail::demand));
    }
};

struct DensityWarning {
    QString term;
    qint64 mentions = 0;
    double density = 0;
    bool operator==(const DensityWarning &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("term", &DensityWarning::term), json::field("mentions", &DensityWarning::mentions),
                               json::field("density", &DensityWarning::density));
    }
};

struct MetadataAnalysis {
    struct Fields {
        MetadataField title;
        MetadataField subtitle;
        // This field and the description may be missing, while title and subtitle must be sent for
        // either store. Test both before reading a length or limit.
        std::optional<MetadataField> keywords;
        std::optional<MetadataField> description;
        bool operator==(const Fields &) const = default;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("title", &Fields::title), json::field("subtitle", &Fields::subtitle),
                                   json::field("keywords", &Fields::keywords), json::field("description", &Fields::description));
        }
    };

    std::optional<QString> store;
    Fields fields;
    QStringList indexedWords;
    QStringList duplicates;
    QStringList ignored;
    QList<CoverageRow> coverage;
    // The three counts come from the answer and are not tallied from the coverage list, so code
    // that filters or edits the rows leaves them unchanged.
    qint64 coveredCount = 0;
    qint64 partialCount = 0;
    qint64 totalCount = 0;
    QStringList suggestions;
    // The plain words above are required but these details are not, so a view of the details needs
    // the words to fall back on. Nothing here ties the two lists by position; each detail names
    // its own word.
    std::optional<QList<SuggestionDetail>> suggestionDetails;
    std::optional<QList<DensityWarning>> densityWarnings;
    std::optional<qint64> descriptionWords;
    bool operator==(const MetadataAnalysis &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("store", &MetadataAnalysis::store), json::field("fields", &MetadataAnalysis::fields),
                               json::field("indexedWords", &MetadataAnalysis::indexedWords),
                               json::field("duplicates", &MetadataAnalysis::duplicates),
                               json::field("ignored", &MetadataAnalysis::ignored), json::field("coverage", &MetadataAnalysis::coverage),
                               json::field("coveredCount", &MetadataAnalysis::coveredCount),
                               json::field("partialCount", &MetadataAnalysis::partialCount),
                               json::field("totalCount", &MetadataAnalysis::totalCount),
                               json::field("suggestions", &MetadataAnalysis::suggestions),
                               json::field("suggestionDetails", &MetadataAnalysis::suggestionDetails),
                               json::field("densityWarnings", &MetadataAnalysis::densityWarnings),
                               json::field("descriptionWords", &MetadataAnalysis::descriptionWords));
    }
};

// Carries no draft texts, so taking this answer over cannot overwrite what the user has typed
// since the request was sent.
struct AnalyzeResponse {
    std::optional<QString> country;
    MetadataAnalysis analysis;
    qint64 targetCount = 0;
    bool operator==(const AnalyzeResponse &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("country", &AnalyzeResponse::country), json::field("analysis", &AnalyzeResponse::analysis),
                               json::field("targetCount", &AnalyzeResponse::targetCount));
    }
};

// Returns the draft texts but no analysis, so a save by itself gives no new lengths, coverage or
// suggestions.
struct SaveMetadataResponse {
    std::optional<QString> country;
    MetadataDraft metadata;
    std::optional<QString> message;
    bool operator==(const SaveMetadataResponse &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("country", &SaveMetadataResponse::country),
                               json::field("metadata", &SaveMetadataResponse::metadata),
                               json::field("message", &SaveMetadataResponse::message));
    }
};

// A draft field longer than its store limit (made here, never sent).
struct OverBudgetField {
    // For the message below, label is "Subtitle", length 34, limit 30 and rejectedBy "App Store
    // Connect". The type has no jsonFields, so it cannot be part of a wire record as it stands.
    QString label;
    qint64 length = 0;
    qint64 limit = 0;
    QString rejectedBy;
    bool operator==(const OverBudgetField &) const = default;
    // "Subtitle is 34 of 30 characters and would be rejected by App Store Connect."
    QString message() const;
};

struct MetadataOptimizeResponse {
    OptimizeAppInfo trackedApp;
    std::optional<QString> country;
    // May be absent, which differs from an empty list; the view model holds a plain list, so the
    // difference is gone once the answer is applied.
    std::optional<QList<OptimizeMarket>> markets;
    MetadataDraft metadata;
    std::optional<ServerLiveListing> live;
    MetadataAnalysis analysis;
    qint64 targetCount = 0;
    std::optional<OptimizerHistory> history;
    // Held as text and not as MacListing, so an unknown word still lets the rest of the answer
    // load and simply converts to no value.
    std::optional<QString> macListing;  // read through macListingFromRaw
    bool operator==(const MetadataOptimizeResponse &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("trackedApp", &MetadataOptimizeResponse::trackedApp),
                               json::field("country", &MetadataOptimizeResponse::country),
                               json::field("markets", &MetadataOptimizeResponse::markets),
                               json::field("metadata", &MetadataOptimizeResponse::metadata),
                               json::field("live", &MetadataOptimizeResponse::live),
                               json::field("analysis", &MetadataOptimizeResponse::analysis),
                               json::field("targetCount", &MetadataOptimizeResponse::targetCount),
                               json::field("history", &MetadataOptimizeResponse::history),
                               json::field("macListing", &MetadataOptimizeResponse::macListing));
    }
};
QM_JSON_EXTERN(MetadataOptimizeResponse)
