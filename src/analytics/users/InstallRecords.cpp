/*
 * Holds the parts of decoding that need more than a field list, plus the device line and the
 * hashes. The readers supply a default where the service sends nothing, and the session codec
 * fills in an end. They run while a record is being decoded, so callers see only finished values.
 */
#include "analytics/users/InstallRecords.h"

#include "analytics/data/AnalyticsFilters.h"
#include "analytics/data/AnalyticsFormat.h"

#include <QJsonObject>

QM_JSON_INSTANTIATE(AnalyticsInstallSearchResult)
QM_JSON_INSTANTIATE(AnalyticsInstallTimeline)

AnalyticsInstallStage AnalyticsInstallRow::readFurthest(const QJsonValue *value, json::Keys keys)
{
    // A null pointer stands for a missing key and is handled like a JSON null. Any other value
    // goes to the stage's own codec.
    if (!value || value->isNull())
        return AnalyticsInstallStage::firstOpen();
    return json::Codec<AnalyticsInstallStage>::read(*value, keys);
}

AnalyticsInstallTimeline::RetentionNote AnalyticsInstallTimeline::readRetentionNote(const QJsonValue *value, json::Keys keys)
{
    if (!value || value->isNull())
        return RetentionNote{};
    return json::Codec<RetentionNote>::read(*value, keys);
}

qint64 AnalyticsInstallTimeline::readSessionGap(const QJsonValue *value, json::Keys keys)
{
    if (!value || value->isNull())
        return 30;
    return json::Codec<qint64>::read(*value, keys);
}

namespace {
// A session's end alone, read by the same rule as the session (so under whichever spelling the key
// mode takes for it), to tell an end sent as "" from none.
struct InstallRecordsSessionEnd {
    std::optional<QString> endedAt;
    static auto jsonFields() { return std::make_tuple(json::field("endedAt", &InstallRecordsSessionEnd::endedAt)); }
};
} // namespace

AnalyticsTimelineSession json::Codec<AnalyticsTimelineSession>::read(const QJsonValue &v, json::Keys keys)
{
    AnalyticsTimelineSession session = detail::readRecord<AnalyticsTimelineSession>(v, keys);
    // A session without an end (missing or null) ends when it starts.
    if (session.endedAt.isEmpty() && !detail::readRecord<InstallRecordsSessionEnd>(v, keys).endedAt)
        session.endedAt = session.startedAt;
    return session;
}

QString AnalyticsInstallHeader::deviceLine() const
{
    QStringList parts;
    auto add = [&parts](const QString &text) {
        if (!text.isEmpty())
            parts.append(text);
    };
    add(analyticsPlatformLabel(platform));
    add(appVersion.value_or(QString()));
    add(deviceModel.value_or(QString()));
    add(osVersion.value_or(QString()));
    // Checked before the lookup, so analyticsCountryName is not asked about an empty code.
    if (country && !country->isEmpty())
        add(analyticsCountryName(*country));
    add(locale.value_or(QString()));
    return parts.join(QStringLiteral(" \u00b7 "));
}

size_t qHash(const AnalyticsInstallStage &s, size_t seed) noexcept
{
    // Hashing has_value() too keeps a stage without an instant apart from one whose instant is "".
    return qHashMulti(seed, int(s.kind), s.label, s.at.has_value(), s.at.value_or(QString()));
}

size_t qHash(const AnalyticsInstallRow &r, size_t seed) noexcept
{
    // An absent optional and an empty one hash alike here. That is allowed, because operator==
    // still tells them apart and equal rows still get equal hashes.
    return qHashMulti(seed, r.id, r.installIdShort, r.platform.value_or(QString()), r.appVersion.value_or(QString()),
                      r.country.value_or(QString()), r.firstSeenAt.value_or(QString()), r.lastSeenAt, r.sessions, r.debug,
                      r.externalUserIdPresent, r.furthest);
}
