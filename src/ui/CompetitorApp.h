#pragma once
// An app as a store lists it in search results and keyword rankings. Every field is optional;
// read from the backend with its snake_case keys, and from the response cache with the field names.
#include "service/Json.h"
#include "ui/StorePlatform.h"

#include <QString>

#include <optional>

struct CompetitorApp {
    std::optional<qint64> itunesId;    // "itunes_id": numeric store id (App Store, Mac App Store)
    std::optional<QString> name;
    std::optional<QString> sellerName; // "seller_name"
    std::optional<QString> iconUrl;    // "icon_url"
    std::optional<double> rating;
    std::optional<qint64> ratingCount; // "rating_count"
    std::optional<QString> storeId;    // "store_id": the package name on Google Play
    std::optional<StorePlatform> platform;
    std::optional<qint64> installs;    // the Google Play install floor

    // The identity of a row: storeId when present (even empty), else itunesId in decimal, else a
    // new random UUID on every call (an app with neither id has no stable identity).
    QString id() const;
    // The key by which lists merge pages: storeId, else itunesId in decimal; nothing without both.
    std::optional<QString> mergeKey() const;

    friend bool operator==(const CompetitorApp &, const CompetitorApp &) = default;

    static auto jsonFields()
    {
        return std::make_tuple(json::field("itunesId", &CompetitorApp::itunesId),
                               json::field("name", &CompetitorApp::name),
                               json::field("sellerName", &CompetitorApp::sellerName),
                               json::field("iconUrl", &CompetitorApp::iconUrl),
                               json::field("rating", &CompetitorApp::rating),
                               json::field("ratingCount", &CompetitorApp::ratingCount),
                               json::field("storeId", &CompetitorApp::storeId),
                               json::field("platform", &CompetitorApp::platform),
                               json::field("installs", &CompetitorApp::installs));
    }
};
QM_JSON_EXTERN(CompetitorApp)
QM_JSON_EXTERN(QList<CompetitorApp>)

size_t qHash(const CompetitorApp &app, size_t seed = 0);
