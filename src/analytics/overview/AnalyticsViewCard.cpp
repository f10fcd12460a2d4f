/*
 * Converts one pinned view card between JSON and AnalyticsViewCard, hashes it, and supplies the
 * icon and words shown for a view's kind and period. Reading goes from the required kind to the
 * optional view, and decodes the report last, because the kind decides which report type to build.
 * A malformed report throws, while a card whose status is not "ok" comes back without one. The
 * functions share no state and depend only on their arguments.
 */
#include "analytics/overview/AnalyticsViewCard.h"

namespace {

// Only an absent member gives nullopt. A JSON null is returned as a value, so callers that accept
// null must test for it themselves.
std::optional<QJsonValue> viewCardMember(const QJsonObject &o, const char *key)
{
    const auto it = o.constFind(QLatin1String(key));
    if (it == o.constEnd() || it.value().isUndefined())
        return std::nullopt;
    return it.value();
}

// Errors from the nested codec are rethrown with their path placed under the card: a failure at
// "a.b" inside the report surfaces as "report.a.b".
template <class T>
T viewCardReport(const QJsonValue &v, json::Keys keys)
{
    if (!v.isObject())
        throw json::DecodeError(QStringLiteral("expected an object"), QStringLiteral("report"));
    try {
        return json::Codec<T>::read(v, keys);
    } catch (const json::DecodeError &e) {
        throw json::DecodeError(e.reason, QStringLiteral("report.") + e.path);
    }
}

} // namespace

AnalyticsViewCard json::Codec<AnalyticsViewCard>::read(const QJsonValue &v, json::Keys keys)
{
    if (!v.isObject())
        throw json::DecodeError(QStringLiteral("expected an object"));
    const QJsonObject o = v.toObject();
    AnalyticsViewCard card;
    // The kind is required even on a card without a report; a missing or non-string one fails the
    // whole card.
    const std::optional<QJsonValue> kind = viewCardMember(o, "kind");
    if (!kind || !kind->isString())
        throw json::DecodeError(QStringLiteral("missing or not a string"), QStringLiteral("kind"));
    card.kind = AnalyticsViewKind::fromRaw(kind->toString());
    if (const std::optional<QJsonValue> view = viewCardMember(o, "view"); view && !view->isNull())
        card.view = json::Codec<AnalyticsSavedView>::read(*view, keys);
    const std::optional<QJsonValue> status = viewCardMember(o, "status");
    // A missing or non-string status counts as not ok. The card then returns early with its kind
    // and view, and a report sent beside such a status is never decoded.
    const bool ok = status && status->isString() && status->toString() == QLatin1String("ok");
    const std::optional<QJsonValue> report = viewCardMember(o, "report");
    if (!ok || !report)
        return card;
    using K = AnalyticsViewKind::Known;
    switch (card.kind.known()) {
    case K::funnel: card.report = viewCardReport<AnalyticsCustomFunnelReport>(*report, keys); break;
    case K::trend: {
        // A string "prop" makes it a prop trend; anything else there (or nothing) an event trend.
        const bool split = report->isObject() && report->toObject().value(QStringLiteral("prop")).isString();
        if (split)
            card.report = viewCardReport<AnalyticsPropTrendReport>(*report, keys);
        else
            card.report = viewCardReport<AnalyticsEventTrendReport>(*report, keys);
        break;
    }
    case K::retention: card.report = viewCardReport<RetentionReport>(*report, keys); break;
    case K::paths: card.report = viewCardReport<AnalyticsPathsReport>(*report, keys); break;
    case K::activity: card.report = viewCardReport<ActivityReport>(*report, keys); break;
    // There is no codec to choose for an unknown kind, so its report is dropped without an error.
    case K::other: break;
    }
    return card;
}

QJsonValue json::Codec<AnalyticsViewCard>::write(const AnalyticsViewCard &v, json::Keys keys)
{
    QJsonObject o;
    // The status is derived from the report, since the card does not store the one it was read
    // with.
    o.insert(QStringLiteral("status"), v.report ? QStringLiteral("ok") : QStringLiteral("failed"));
    o.insert(QStringLiteral("kind"), v.kind.rawValue());
    if (v.view)
        o.insert(QStringLiteral("view"), json::Codec<AnalyticsSavedView>::write(*v.view, keys));
    // The codec follows the type held in the variant, not the kind, so the two must agree for the
    // output to be read back.
    if (v.report)
        o.insert(QStringLiteral("report"), std::visit([keys](const auto &r) { return json::Codec<std::decay_t<decltype(r)>>::write(r, keys); }, *v.report));
    return o;
}

size_t qHash(const AnalyticsViewCard &card, size_t seed) noexcept
{
    seed = qHash(card.kind, seed);
    seed = qHashMulti(seed, card.report.has_value());
    if (card.report) {
        // Mixing in the index separates different report types whose contents happen to hash
        // alike.
        seed = qHashMulti(seed, card.report->index());
        seed = std::visit([seed](const auto &r) { return qHash(r, seed); }, *card.report);
    }
    seed = qHashMulti(seed, card.view.has_value());
    return card.view ? qHash(*card.view, seed) : seed;
}

QString analyticsViewKindIcon(const AnalyticsViewKind &kind)
{
    switch (kind.known()) {
    case AnalyticsViewKind::Known::funnel: return QStringLiteral("line.3.horizontal.decrease");
    case AnalyticsViewKind::Known::trend: return QStringLiteral("chart.bar");
    case AnalyticsViewKind::Known::retention: return QStringLiteral("repeat");
    case AnalyticsViewKind::Known::paths: return QStringLiteral("arrow.triangle.branch");
    case AnalyticsViewKind::Known::activity: return QStringLiteral("waveform.path.ecg");
    case AnalyticsViewKind::Known::other: return QStringLiteral("square.grid.2x2");
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new kind is not handled above.
    return QStringLiteral("square.grid.2x2");
}

QString analyticsViewKindLabel(const AnalyticsViewKind &kind)
{
    switch (kind.known()) {
    case AnalyticsViewKind::Known::funnel: return QStringLiteral("Funnel");
    case AnalyticsViewKind::Known::trend: return QStringLiteral("Daily events");
    case AnalyticsViewKind::Known::retention: return QStringLiteral("Retention curve");
    case AnalyticsViewKind::Known::paths: return QStringLiteral("Paths");
    case AnalyticsViewKind::Known::activity: return QStringLiteral("DAU, WAU and MAU");
    case AnalyticsViewKind::Known::other: return kind.rawValue();
    }
    return kind.rawValue();
}

QString analyticsViewPeriodLabel(const AnalyticsSavedView &view)
{
    // With a saved period of 7 and a default of 30 this gives "Last 7 days"; with no saved period,
    // "Last 30 days".
    const qint64 n = view.periodDays.value_or(view.defaultDays);
    return n == 1 ? QStringLiteral("Today") : QStringLiteral("Last %1 days").arg(n);
}
