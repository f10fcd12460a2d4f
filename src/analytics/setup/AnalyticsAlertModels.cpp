/*
 * Gives the alert models their raw strings, labels, hashes, threshold ranges and the JSON of a
 * save. Reading and writing a kind both rest on rawValue(), so its strings are the single source
 * for the two directions. Threshold lists that are missing or null are replaced by the defaults of
 * AnalyticsAlertThresholds, from which range() then takes its limits.
 */
#include "analytics/setup/AnalyticsAlertModels.h"

#include <QJsonObject>

// analyticsAlertKindFromRaw() searches this list, so a kind left out of it could be written but
// not read back.
const QList<AnalyticsAlertKind> &allAnalyticsAlertKinds()
{
    static const QList<AnalyticsAlertKind> all{AnalyticsAlertKind::drop, AnalyticsAlertKind::spike, AnalyticsAlertKind::stopped};
    return all;
}

QString rawValue(AnalyticsAlertKind kind)
{
    switch (kind) {
    case AnalyticsAlertKind::drop:
        return QStringLiteral("drop");
    case AnalyticsAlertKind::spike:
        return QStringLiteral("spike");
    case AnalyticsAlertKind::stopped:
        break;
    }
    return QStringLiteral("stopped");
}

// The inverse of rawValue(), found by comparing with each kind's string; the match is exact and
// case-sensitive.
std::optional<AnalyticsAlertKind> analyticsAlertKindFromRaw(const QString &raw)
{
    for (AnalyticsAlertKind k : allAnalyticsAlertKinds())
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

QString AnalyticsAlertRule::label() const
{
    const QString percent = QString::number(thresholdPercent.value_or(0)) + QLatin1Char('%');
    switch (kind) {
    case AnalyticsAlertKind::drop:
        return QStringLiteral("Drop by ") + percent;
    case AnalyticsAlertKind::spike:
        return QStringLiteral("Spike by ") + percent;
    case AnalyticsAlertKind::stopped:
        break;
    }
    return QStringLiteral("Stopped arriving");
}

namespace {
// An optional as a presence marker followed by its value when present.
template <class T>
size_t alertHashOptional(const std::optional<T> &v, size_t seed)
{
    // The marker is hashed too, so an absent value and a present zero take different paths.
    return v ? qHashMulti(seed, true, *v) : qHash(false, seed);
}
} // namespace

size_t qHash(const AnalyticsAlertRule &r, size_t seed) noexcept
{
    // Each result seeds the next step. The fields are those that operator== compares, so equal
    // rules hash alike.
    seed = qHashMulti(seed, r.id, r.event, r.kind);
    seed = alertHashOptional(r.thresholdPercent, seed);
    seed = qHashMulti(seed, r.minDaily, r.enabled, r.state);
    return alertHashOptional(r.lastFiredAt, seed);
}

std::optional<AnalyticsPercentRange> AnalyticsAlertThresholds::range(AnalyticsAlertKind kind) const
{
    if (kind == AnalyticsAlertKind::stopped)
        return std::nullopt;
    const QList<qint64> &list = kind == AnalyticsAlertKind::drop ? drop : spike;
    // Emptiness is tested first because first() and last() need an element. The default drop list
    // gives 10 to 100, a single entry of 25 gives 25 to 25, and {50, 10} gives no range.
    if (list.isEmpty() || list.last() < list.first())
        return std::nullopt;
    return AnalyticsPercentRange{list.first(), list.last()};
}

QList<qint64> AnalyticsAlertThresholds::readDrop(const QJsonValue *v, json::Keys keys)
{
    // A default-constructed object supplies the fallback, so the default numbers live only in the
    // struct.
    return !v || v->isNull() ? AnalyticsAlertThresholds{}.drop : json::Codec<QList<qint64>>::read(*v, keys);
}

QList<qint64> AnalyticsAlertThresholds::readSpike(const QJsonValue *v, json::Keys keys)
{
    return !v || v->isNull() ? AnalyticsAlertThresholds{}.spike : json::Codec<QList<qint64>>::read(*v, keys);
}

size_t qHash(const AnalyticsAlertThresholds &t, size_t seed) noexcept
{
    return qHashMulti(seed, qHashRange(t.drop.begin(), t.drop.end()), qHashRange(t.spike.begin(), t.spike.end()));
}

AnalyticsAlertThresholds AnalyticsAlertsResponse::readThresholds(const QJsonValue *v, json::Keys keys)
{
    return !v || v->isNull() ? AnalyticsAlertThresholds{} : json::Codec<AnalyticsAlertThresholds>::read(*v, keys);
}

size_t qHash(const AnalyticsAlertsResponse &r, size_t seed) noexcept
{
    return qHashMulti(seed, qHashRange(r.alerts.begin(), r.alerts.end()), r.thresholds);
}

QJsonValue json::Codec<AnalyticsEventAlertBody>::write(const AnalyticsEventAlertBody &v, json::Keys keys)
{
    // Parses the output of writeText(), so the value and the text forms cannot drift apart.
    QByteArray text;
    writeText(v, keys, text);
    return json::parse(text);
}

// Builds the object by hand in a fixed key order, for example
// {"event":"open","kind":"drop","threshold_percent":50,"enabled":true} with wire keys. Of the four
// names only the threshold's depends on `keys`.
void json::Codec<AnalyticsEventAlertBody>::writeText(const AnalyticsEventAlertBody &v, json::Keys keys, QByteArray &out)
{
    const bool wire = keys == json::Keys::wire;
    out += "{\"event\":";
    json::detail::appendString(out, v.event);
    out += ",\"kind\":";
    json::detail::appendString(out, rawValue(v.kind));
    out += wire ? ",\"threshold_percent\":" : ",\"thresholdPercent\":";
    // An absent threshold is written as null, not left out.
    out += v.thresholdPercent ? QByteArray::number(*v.thresholdPercent) : QByteArray("null");
    out += ",\"enabled\":";
    out += v.enabled ? "true" : "false";
    out += '}';
}

QM_JSON_INSTANTIATE(AnalyticsAlertRule)
QM_JSON_INSTANTIATE(AnalyticsAlertsResponse)
QM_JSON_INSTANTIATE(AnalyticsAlertEnvelope)
