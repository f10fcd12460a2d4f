/*
 * Supplies what the field lists of the custom funnel records leave to code: read defaults, hashes,
 * and a hand-written encoder for a saved view. The read functions are passed to json::field in the
 * header, so they run while a record is decoded. The hashes nest, with a definition hashing its
 * steps and the options hashing their windows and props. A saved view is encoded twice, once as a
 * QJsonValue and once as text, and the two must be changed together.
 */
#include "analytics/funnels/AnalyticsCustomFunnel.h"

#include "analytics/funnels/FunnelsHashing.h"

QM_JSON_INSTANTIATE(AnalyticsCustomFunnelReport)
QM_JSON_INSTANTIATE(AnalyticsFunnelOptions)
QM_JSON_INSTANTIATE(AnalyticsFunnelDefinition)

QString AnalyticsCustomFunnelReport::readMode(const QJsonValue *v, json::Keys keys)
{
    return v && !v->isNull() ? json::Codec<QString>::read(*v, keys) : QStringLiteral("summary");
}

// Only a missing or null value gives 1; anything else, 0 included, goes through the codec, so no
// range is enforced here.
qint64 AnalyticsCustomFunnelReport::readStride(const QJsonValue *v, json::Keys keys)
{
    return v && !v->isNull() ? json::Codec<qint64>::read(*v, keys) : 1;
}

size_t qHash(const AnalyticsCustomFunnelReport &r, size_t seed) noexcept
{
    using namespace funnels_hashing;
    seed = echo(seed, r.filters);
    // Whether a period exists is hashed before its contents, so an absent period still leaves its
    // mark on the seed.
    seed = qHashMulti(seed, r.ignoredFilters.size(), r.ignoredFilters, r.mode, r.period.has_value());
    if (r.period)
        seed = qHashMulti(seed, r.period->from, r.period->to);
    seed = qHashMulti(seed, r.clamped, r.sampled, r.stride, r.minRate, r.window.has_value());
    if (r.window)
        seed = qHashMulti(seed, r.window->key, r.window->seconds);
    seed = count(seed, r.cohort);
    return qHashMulti(seed, r.medianSample, r.steps.size(), r.steps);
}

QString AnalyticsFunnelWindow::label(const QString &key)
{
    if (key == QLatin1String("1h"))
        return QStringLiteral("within 1 hour");
    if (key == QLatin1String("1d"))
        return QStringLiteral("within 1 day");
    if (key == QLatin1String("7d"))
        return QStringLiteral("within 7 days");
    if (key == QLatin1String("14d"))
        return QStringLiteral("within 14 days");
    if (key == QLatin1String("30d"))
        return QStringLiteral("within 30 days");
    return key;
}

size_t qHash(const AnalyticsFunnelWindow &w, size_t seed) noexcept { return qHashMulti(seed, w.key, w.seconds, w.props); }

size_t qHash(const AnalyticsEventProp::Value &v, size_t seed) noexcept { return qHashMulti(seed, v.value, v.events); }
size_t qHash(const AnalyticsEventProp &p, size_t seed) noexcept { return qHashMulti(seed, p.prop, p.values); }

QMap<QString, QList<AnalyticsEventProp>> AnalyticsFunnelOptions::readProps(const QJsonValue *v, json::Keys keys)
{
    if (!v || v->isNull())
        return {};
    // One event whose props fail to decode empties the whole map, not just its own entry.
    // Exceptions of other types still pass through.
    try {
        return json::Codec<QMap<QString, QList<AnalyticsEventProp>>>::read(*v, keys);
    } catch (const json::DecodeError &) {
        return {};
    }
}

size_t qHash(const AnalyticsFunnelOptions &o, size_t seed) noexcept
{
    seed = qHashMulti(seed, o.windows);
    // QMap iterates in key order, so equal maps feed the seed in the same sequence; chaining like
    // this would not work over an unordered container.
    for (auto it = o.props.constBegin(); it != o.props.constEnd(); ++it)
        seed = qHashMulti(seed, it.key(), it.value());
    return seed;
}

size_t qHash(const AnalyticsFunnelDefinition::Step &s, size_t seed) noexcept
{
    using namespace funnels_hashing;
    // Reads from the inside out: event, then prop, then value, each result seeding the next.
    return optional(optional(qHashMulti(seed, s.event), s.prop), s.value);
}

size_t qHash(const AnalyticsFunnelDefinition &d, size_t seed) noexcept { return qHashMulti(seed, d.steps, d.window); }

QJsonValue json::Codec<AnalyticsViewWrite>::write(const AnalyticsViewWrite &v, json::Keys keys)
{
    QJsonObject o;
    if (v.kind)
        o.insert(QStringLiteral("kind"), *v.kind);
    o.insert(QStringLiteral("name"), v.name);
    o.insert(QStringLiteral("definition"), json::toJson(v.definition, keys));
    o.insert(QStringLiteral("filters"), json::toJson(v.filters, keys));
    // The object is built by hand, so no field list renames its keys. This is the only key whose
    // spelling depends on the key style; the others are single words.
    const QString periodKey = keys == json::Keys::plain ? QStringLiteral("periodDays") : QStringLiteral("period_days");
    o.insert(periodKey, v.periodDays ? QJsonValue(*v.periodDays) : QJsonValue(QJsonValue::Null));
    return o;
}

// Members come out in this fixed order, while QJsonObject sorts its keys, so the text can differ
// from write() in order but not in content.
void json::Codec<AnalyticsViewWrite>::writeText(const AnalyticsViewWrite &v, json::Keys keys, QByteArray &out)
{
    out += '{';
    // The comma belongs to the optional member, so the name can follow either the brace or the
    // kind; later members bring their own leading comma.
    if (v.kind) {
        out += "\"kind\":";
        json::detail::appendString(out, *v.kind);
        out += ',';
    }
    out += "\"name\":";
    json::detail::appendString(out, v.name);
    out += ",\"definition\":";
    json::emitJson(v.definition, keys, out);
    out += ",\"filters\":";
    json::emitJson(v.filters, keys, out);
    out += keys == json::Keys::plain ? ",\"periodDays\":" : ",\"period_days\":";
    out += v.periodDays ? QByteArray::number(*v.periodDays) : QByteArray("null");
    out += '}';
}
