#pragma once
// An analytics service whose answers the test gives: each call waits until the test answers it
// (in any order), unless an automatic answer is set for its path.
#include "analytics/data/AnalyticsService.h"
#include "support/Settle.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>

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
        bool reachedWait = false;  // past the first turn of the event loop (it no longer reads the service)
        bool delivered = false;    // the caller has had the answer (or the error) and run on with it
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
        call->reachedWait = true;
        if (automatic.contains(path)) {
            call->answered = true;
            call->reply = automatic.value(path);
        } else {
            while (!call->answered)
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        }
        // The caller resumes right here, within this turn of the event loop: once a test sees the
        // flag (waiting on the loop), the caller has handled the answer up to its next wait.
        call->delivered = true;
        if (auto *e = std::get_if<APIError>(&call->reply))
            throw *e;
        co_return std::get<QByteArray>(call->reply);
    }
};

// Runs the event loop until `done` holds (or 5 s pass).
template <class F>
inline bool settleUntil(F done, int ms = 5000)
{
    return testsupport::processEventsUntil(done, ms);
}
// Runs the event loop until `call`'s caller has had its answer and handled it: an answer the
// caller drops has then been dropped.
inline bool settleDelivered(const std::shared_ptr<FakeAnalyticsService::Call> &call)
{
    const bool delivered = settleUntil([&] { return call->delivered; });
    // Work the caller handed on to worker threads (decoding a large answer) ends and reports back.
    const bool workersDone = QThreadPool::globalInstance()->waitForDone(5000);
    testsupport::deliverPostedEvents();
    return delivered && workersDone;
}
// Runs the event loop until every call made so far has left the service (it reads its automatic
// answers on the first turn after the call), e.g. before the service goes.
inline bool settleCallsStarted(const FakeAnalyticsService &service)
{
    return settleUntil([&] {
        for (const auto &c : service.calls)
            if (!c->reachedWait)
                return false;
        return true;
    });
}
