/*
 * Turns typed analytics requests into backend calls and their bytes back into values. A typed call
 * prepares its arguments, awaits one of the raw calls and decodes the result, so replacing the raw
 * calls leaves preparation and decoding in force. The live raw calls only build a path, query or
 * body and hand it to the API client.
 */
#include "analytics/data/AnalyticsService.h"

#include "platform/Graphemes.h"

QString AnalyticsService::address(qint64 inboxID, const QString &path)
{
    return QStringLiteral("analytics/") + QString::number(inboxID) + QLatin1Char('/') + path;
}

// Trimming comes before cutting, so leading spaces don't use up the 100 characters. Text of spaces
// alone gives nothing, the same as no text.
std::optional<QString> AnalyticsService::searchText(const std::optional<QString> &q)
{
    if (!q)
        return std::nullopt;
    const QString trimmed = q->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return platform::firstGraphemes(trimmed, 100);
}

QCoro::Task<AnalyticsOptionsResponse> AnalyticsService::options(qint64 inboxID, AnalyticsQuery query, int defaultDays)
{
    // QMap's insert replaces the value of an existing key, so the argument wins over the caller's
    // query.
    query.insert(QStringLiteral("default_days"), QString::number(defaultDays));
    QCoro::Task<AnalyticsOptionsResponse> request = get<AnalyticsOptionsResponse>(inboxID, QStringLiteral("options"), std::move(query));
    AnalyticsOptionsResponse answer = co_await std::move(request);
    co_return answer;
}

QCoro::Task<AnalyticsIndexResponse> AnalyticsService::apps(std::optional<QString> q, std::optional<qint64> offset)
{
    // The search text is normalised here, so the raw call receives it trimmed and shortened, or
    // not at all.
    QCoro::Task<QByteArray> request = appsRaw(searchText(q), offset);
    const QByteArray bytes = co_await std::move(request);
    co_return APIClient::decode<AnalyticsIndexResponse>(bytes);
}

QCoro::Task<AnalyticsEnableResponse> AnalyticsService::enable(qint64 trackedAppId)
{
    QCoro::Task<QByteArray> request = enableRaw(trackedAppId);
    const QByteArray bytes = co_await std::move(request);
    co_return APIClient::decode<AnalyticsEnableResponse>(bytes);
}

QCoro::Task<QByteArray> LiveAnalyticsService::getRaw(qint64 inboxID, QString path, AnalyticsQuery query)
{
    QueryMap items;
    for (auto it = query.constBegin(); it != query.constEnd(); ++it)
        items.insert(it.key(), it.value());
    return m_api.request(address(inboxID, path), HTTPMethod::get, std::move(items));
}

QCoro::Task<QByteArray> LiveAnalyticsService::sendRaw(qint64 inboxID, QString path, HTTPMethod method, std::optional<QByteArray> body)
{
    return m_api.request(address(inboxID, path), method, {}, std::move(body));
}

QCoro::Task<QByteArray> LiveAnalyticsService::appsRaw(std::optional<QString> q, std::optional<qint64> offset)
{
    QueryMap items;
    if (q)
        items.insert(QStringLiteral("q"), *q);
    // Tests whether an offset was given, not its value: an offset of 0 is sent as "0".
    if (offset)
        items.insert(QStringLiteral("offset"), QString::number(*offset));
    return m_api.request(QStringLiteral("analytics/apps"), HTTPMethod::get, std::move(items));
}

QCoro::Task<QByteArray> LiveAnalyticsService::enableRaw(qint64 trackedAppId)
{
    // The body is encoded before the request is made, with the key written in the backend's form.
    return m_api.request(QStringLiteral("analytics/enable"), HTTPMethod::post, {}, json::encode(EnableBody{trackedAppId}, json::Keys::wire));
}
