#pragma once
// The bodies of the configuration's writes, exactly as they go on the wire (keys in this order).
#include "analytics/setup/AnalyticsSetupDrafts.h"

#include <QByteArray>
#include <QJsonObject>

#include <optional>
#include <variant>

// PATCH settings: collection on/off, the sample mode (with the fixed mode's share), or the steps.
struct AnalyticsSettingsPatch {
    struct Sampling {
        AnalyticsSampleMode mode = AnalyticsSampleMode::autoMode;
        std::optional<double> rate;
    };
    std::variant<bool, Sampling, AnalyticsStepsDraft> change;

    static AnalyticsSettingsPatch accepting(bool on) { return {on}; }
    static AnalyticsSettingsPatch sampling(AnalyticsSampleMode mode, std::optional<double> rate) { return {Sampling{mode, rate}}; }
    static AnalyticsSettingsPatch steps(AnalyticsStepsDraft draft) { return {std::move(draft)}; }

    QByteArray text() const;
};

// PATCH alerts/<id>: either "enabled" alone, or "kind" with "threshold_percent" (null without one).
struct AnalyticsAlertPatch {
    std::optional<bool> enabled;
    std::optional<AnalyticsAlertKind> kind;
    std::optional<qint64> threshold;

    QByteArray text() const;
};

// DELETE users: whose data goes.
struct AnalyticsEraseBody {
    AnalyticsEraseKind kind = AnalyticsEraseKind::user;
    QString value;

    QByteArray text() const;
};

namespace analyticsSetupJson {
// A body's own text, handed to the service unchanged.
template <class Body>
struct BodyCodec {
    static QJsonValue write(const Body &b, json::Keys) { return json::parse(b.text()); }
    static void writeText(const Body &b, json::Keys, QByteArray &out) { out += b.text(); }
};
} // namespace analyticsSetupJson
template <>
struct json::Codec<AnalyticsSettingsPatch> : analyticsSetupJson::BodyCodec<AnalyticsSettingsPatch> {};
template <>
struct json::Codec<AnalyticsAlertPatch> : analyticsSetupJson::BodyCodec<AnalyticsAlertPatch> {};
template <>
struct json::Codec<AnalyticsEraseBody> : analyticsSetupJson::BodyCodec<AnalyticsEraseBody> {};
