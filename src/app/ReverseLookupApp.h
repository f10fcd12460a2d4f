#pragma once
// The app whose ranking keywords the reverse lookup shows; carried as the optional seed of a
// reverse-lookup request so that its name, icon and ratings show before the answer arrives.
#include "service/Json.h"
#include "ui/StorePlatform.h"

#include <QString>
#include <optional>

struct ReverseLookupApp {
    std::optional<qint64> itunesId;
    std::optional<QString> name;
    std::optional<QString> sellerName;
    std::optional<QString> iconUrl;
    std::optional<double> rating;
    std::optional<qint64> ratingCount;
    std::optional<QString> storeId;
    std::optional<StorePlatform> platform;
    std::optional<qint64> installs;

    bool operator==(const ReverseLookupApp &) const = default;
    // Every key is optional: a missing key or null reads as absent.
    static auto jsonFields()
    {
        using A = ReverseLookupApp;
        return std::make_tuple(json::field("itunesId", &A::itunesId), json::field("name", &A::name),
                               json::field("sellerName", &A::sellerName), json::field("iconUrl", &A::iconUrl),
                               json::field("rating", &A::rating), json::field("ratingCount", &A::ratingCount),
                               json::field("storeId", &A::storeId), json::field("platform", &A::platform),
                               json::field("installs", &A::installs));
    }
};
