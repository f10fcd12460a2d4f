#pragma once
// An analytics service whose answers the test gives: each call waits until the test answers it
// (in any order), unless an automatic answer is set for its path.
#include "analytics/data/AnalyticsService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <QCoro/QCoroTimer>

#include <memory>
#include <variant>

class FakeAnalyticsService final : public AnalyticsService {
public:
    struct Call {
        QString method;  // "GET", "POST", ...
        QString path;    // below "analytics/<inbox>/", or "apps" / "enable" for the home's calls
        AnalyticsQuery query;
        std::optional<QByteArray> body;
        bool answered = false;
        std::variant<QByteArray, APIError> reply = QByteArray();
        void answer(QByteArray bytes)
        {
            reply = std::move(bytes);
            answered = true;
        }
        void fail(APIError error)
        {
            reply = std::move(error);
            answered = true;
        }
    };

    std::vector<std::shared_ptr<Call>> calls;
    QHash<QString, std::variant<QByteArray, APIError>> automatic;  // by path

    QList<std::shared_ptr<Call>> pending() const
    {
        QList<std::shared_ptr<Call>> out;
        for (const auto &c : calls)
            if (!c->answered)
                out.append(c);
        return out;
    }
    int count(const QString &path) const
    {
        int n = 0;
        for (const auto &c : calls)
            n += c->path == path;
        return n;
    }
    std::shared_ptr<Call> last(const QString &path) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if ((*it)->path == path)
                return *it;
        return nullptr;
    }

    QCoro::Task<QByteArray> getRaw(qint64, QString path, AnalyticsQuery query) override { return run(QStringLiteral("GET"), path, query, {}); }
    QCoro::Task<QByteArray> sendRaw(qint64, QString path, HTTPMethod method, std::optional<QByteArray> body) override
    {
        return run(QString::fromLatin1(httpMethodText(method)), path, {}, body);
    }
    QCoro::Task<QByteArray> appsRaw(std::optional<QString> q, std::optional<qint64> offset) override
    {
        AnalyticsQuery query;
        if (q)
            query.insert(QStringLiteral("q"), *q);
        if (offset)
            query.insert(QStringLiteral("offset"), QString::number(*offset));
        return run(QStringLiteral("GET"), QStringLiteral("apps"), query, {});
    }
    QCoro::Task<QByteArray> enableRaw(qint64 trackedAppId) override
    {
        return run(QStringLiteral("POST"), QStringLiteral("enable"), {}, QByteArray::number(trackedAppId));
    }

private:
    QCoro::Task<QByteArray> run(QString method, QString path, AnalyticsQuery query, std::optional<QByteArray> body)
    {
        auto call = std::make_shared<Call>();
        call->method = method;
        call->path = path;
        call->query = query;
        call->body = body;
        calls.push_back(call);
        // Answers always arrive later, as from a network.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (automatic.contains(path)) {
            call->answered = true;
            call->reply = automatic.value(path);
        } else {
            while (!call->answered)
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        }
        if (auto *e = std::get_if<APIError>(&call->reply))
            throw *e;
        co_return std::get<QByteArray>(call->reply);
    }
};

// Runs the event loop until `done` holds (or 5 s pass).
template <class F>
inline bool settleUntil(F done, int ms = 5000)
{
    const QDeadlineTimer watchdog(ms);
    while (!done() && !watchdog.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}
inline void settle(int ms = 20)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
