#pragma once
// The analytics side's only road to the backend: reads and writes below "analytics/<inbox id>/",
// the analytics home's list of apps and turning analytics on. The four raw calls are virtual (a
// test double replaces them); the typed calls decode on top of them: per-app answers with the
// analytics keys, the home's answers with the backend client's own keys.
#include "analytics/data/AnalyticsModels.h"
#include "service/APIClient.h"
#include "service/APIError.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

using AnalyticsQuery = QMap<QString, QString>;

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;

    // ---- raw calls: the answer's bytes; failures throw APIError ----
    // GET "analytics/<inboxID>/<path>" with the query.
    virtual QCoro::Task<QByteArray> getRaw(qint64 inboxID, QString path, AnalyticsQuery query) = 0;
    // `method` on the same address, no query; the body is JSON text already encoded.
    virtual QCoro::Task<QByteArray> sendRaw(qint64 inboxID, QString path, HTTPMethod method, std::optional<QByteArray> body) = 0;
    // GET "analytics/apps" with "q" and "offset" when given.
    virtual QCoro::Task<QByteArray> appsRaw(std::optional<QString> q, std::optional<qint64> offset) = 0;
    // POST "analytics/enable" with {"tracked_app_id": ...}.
    virtual QCoro::Task<QByteArray> enableRaw(qint64 trackedAppId) = 0;

    // ---- typed calls ----
    template <class Value>
    QCoro::Task<Value> get(qint64 inboxID, QString path, AnalyticsQuery query)
    {
        QCoro::Task<QByteArray> request = getRaw(inboxID, std::move(path), std::move(query));
        const QByteArray bytes = co_await std::move(request);
        co_return decodeAnalytics<Value>(bytes);
    }
    // The body (when given) is encoded with the backend's snake_case keys before anything is sent.
    template <class Value>
    QCoro::Task<Value> send(qint64 inboxID, QString path, HTTPMethod method, std::optional<AnyEncodable> body = std::nullopt)
    {
        std::optional<QByteArray> text;
        if (body) {
            text.emplace();
            body->emitTo(json::Keys::wire, *text);
        }
        QCoro::Task<QByteArray> request = sendRaw(inboxID, std::move(path), method, std::move(text));
        const QByteArray bytes = co_await std::move(request);
        co_return decodeAnalytics<Value>(bytes);
    }
    // The filter options; "default_days" overrides a query item of that name.
    QCoro::Task<AnalyticsOptionsResponse> options(qint64 inboxID, AnalyticsQuery query, int defaultDays);
    QCoro::Task<AnalyticsIndexResponse> apps(std::optional<QString> q, std::optional<qint64> offset);
    QCoro::Task<AnalyticsEnableResponse> enable(qint64 trackedAppId);

    // Decodes an analytics answer (json::Keys::analytics); throws APIError::decoding.
    template <class Value>
    static Value decodeAnalytics(const QByteArray &bytes)
    {
        try {
            return json::decode<Value>(bytes, json::Keys::analytics);
        } catch (const json::DecodeError &e) {
            throw APIError::decoding(QString::fromUtf8(e.what()));
        }
    }

    // "analytics/" + inbox id + "/" + path.
    static QString address(qint64 inboxID, const QString &path);
    // The search text as sent: trimmed, cut to its first 100 characters (user-perceived
    // characters, so an emoji is never split); nothing when empty.
    static std::optional<QString> searchText(const std::optional<QString> &q);
};

class LiveAnalyticsService final : public AnalyticsService {
public:
    struct EnableBody {
        qint64 trackedAppId = 0;
        static auto jsonFields() { return std::make_tuple(json::field("trackedAppId", &EnableBody::trackedAppId)); }
    };

    explicit LiveAnalyticsService(APIClient &api) : m_api(api) {}

    QCoro::Task<QByteArray> getRaw(qint64 inboxID, QString path, AnalyticsQuery query) override;
    QCoro::Task<QByteArray> sendRaw(qint64 inboxID, QString path, HTTPMethod method, std::optional<QByteArray> body) override;
    QCoro::Task<QByteArray> appsRaw(std::optional<QString> q, std::optional<qint64> offset) override;
    QCoro::Task<QByteArray> enableRaw(qint64 trackedAppId) override;

private:
    APIClient &m_api;
};
