#pragma once
// The account's App Store Connect connection as "settings/integrations" reports it (GET and the
// POST that connects a read-only key), with the values derived from it that several screens use.
// It lives beside the App Store Connect code because the importer and the key screens read it
// as well as Settings and onboarding.
#include "service/Json.h"

#include <QString>

#include <optional>
#include <utility>

struct IntegrationsResponse {
    struct Connection {
        std::optional<QString> name;
        std::optional<QString> status;
        std::optional<QString> keyId;
        std::optional<QString> issuerId;
        std::optional<bool> hasVendorNumber;
        std::optional<QString> vendorError;
        std::optional<bool> analyticsEnabled;
        std::optional<QString> lastSyncedAt;
        std::optional<QString> lastError;
        bool operator==(const Connection &) const = default;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("name", &Connection::name), json::field("status", &Connection::status),
                                   json::field("keyId", &Connection::keyId), json::field("issuerId", &Connection::issuerId),
                                   json::field("hasVendorNumber", &Connection::hasVendorNumber),
                                   json::field("vendorError", &Connection::vendorError),
                                   json::field("analyticsEnabled", &Connection::analyticsEnabled),
                                   json::field("lastSyncedAt", &Connection::lastSyncedAt), json::field("lastError", &Connection::lastError));
        }
    };
    struct Health {
        QString state;
        std::optional<QString> message;
        bool operator==(const Health &) const = default;
        // A state other than "ok" with a message that is present and not empty.
        bool needsAttention() const;
        static auto jsonFields() { return std::make_tuple(json::field("state", &Health::state), json::field("message", &Health::message)); }
    };

    std::optional<Connection> connection;
    std::optional<Health> health;
    qint64 appCount = 0;
    qint64 untrackedOwnedCount = 0;
    QString webIntegrationsUrl;
    std::optional<QString> defaultCountry;
    bool operator==(const IntegrationsResponse &) const = default;

    // The sales-sync problem (code, message) shown by the main window's banner.
    std::optional<std::pair<QString, QString>> syncProblem() const;

    static auto jsonFields()
    {
        return std::make_tuple(json::field("connection", &IntegrationsResponse::connection), json::field("health", &IntegrationsResponse::health),
                               json::field("appCount", &IntegrationsResponse::appCount),
                               json::field("untrackedOwnedCount", &IntegrationsResponse::untrackedOwnedCount),
                               json::field("webIntegrationsUrl", &IntegrationsResponse::webIntegrationsUrl),
                               json::field("defaultCountry", &IntegrationsResponse::defaultCountry));
    }
};
QM_JSON_EXTERN(IntegrationsResponse)

struct ConnectionHealthLabel {
    QString label;
    bool isWarning = false;
};
// "Needs re-key", "Needs new key role", "Agreement needed" (warnings), "Activating", else "Connected".
ConnectionHealthLabel connectionHealthLabel(const QString &state);
