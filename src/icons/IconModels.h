#pragma once
// The records of the icon generator: one generation (a request for four icons and its outcome),
// the context the screen needs before generating (credits, styles, history) and the envelope that
// carries a generation. The backend writes snake_case keys; the saved copy of the context
// ("icons_context") uses the field names themselves.
#include "service/Json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct IconGeneration {
    qint64 id = 0;
    std::optional<QString> appName;
    std::optional<QString> description;
    std::optional<QString> style;
    QString status;
    std::optional<qint64> creditsSpent;
    QStringList images;
    std::optional<QString> error;
    std::optional<QString> createdAt;

    // "completed" and "failed" end a generation; every other word means it is still running.
    bool isFinished() const;

    bool operator==(const IconGeneration &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("id", &IconGeneration::id), json::field("appName", &IconGeneration::appName),
                               json::field("description", &IconGeneration::description),
                               json::field("style", &IconGeneration::style), json::field("status", &IconGeneration::status),
                               json::field("creditsSpent", &IconGeneration::creditsSpent),
                               json::field("images", &IconGeneration::images), json::field("error", &IconGeneration::error),
                               json::field("createdAt", &IconGeneration::createdAt));
    }
};
size_t qHash(const IconGeneration &generation, size_t seed = 0);

struct IconGeneratorContext {
    qint64 credits = 0;
    qint64 allowance = 0;
    QString resetsOn;
    QStringList styles;
    QList<IconGeneration> history;

    bool operator==(const IconGeneratorContext &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("credits", &IconGeneratorContext::credits),
                               json::field("allowance", &IconGeneratorContext::allowance),
                               json::field("resetsOn", &IconGeneratorContext::resetsOn),
                               json::field("styles", &IconGeneratorContext::styles),
                               json::field("history", &IconGeneratorContext::history));
    }
};
QM_JSON_EXTERN(IconGeneratorContext)

struct IconGenerationEnvelope {
    IconGeneration generation;
    bool operator==(const IconGenerationEnvelope &) const = default;
    static auto jsonFields() { return std::make_tuple(json::field("generation", &IconGenerationEnvelope::generation)); }
};
