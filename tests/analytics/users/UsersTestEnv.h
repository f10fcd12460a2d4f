#pragma once
// A signed-in client against the in-process stand-in with the demo account's analytics apps,
// an analytics service that counts (and can hold) its requests, and a store per app.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsIndexStore.h"
#include "routes/AnalyticsStore.h"

#include "support/SignedInEnv.h"
#include "ui/Theme.h"

#include <QHash>
#include <QSet>
#include <QPainter>
#include <QWidget>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <exception>
#include <memory>

// The page background in the current appearance, behind the page under test.
class UsersPageHost : public QWidget {
public:
    UsersPageHost()
    {
        QObject::connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::pageBackground()); }
};

// Forwards to the live service and counts the requests by path. The answer of the next GET of a
// path can be held at the client once it has come back from the network, until released: an
// answer pinned "on its way" while the test starts a newer request.
class CountingAnalyticsService final : public AnalyticsService {
public:
    explicit CountingAnalyticsService(APIClient &api) : m_live(api) {}
    QHash<QString, int> gets;
    QList<AnalyticsQuery> queries;
    int count(const QString &path) const { return gets.value(path); }
    // GETs of the path whose answer (or failure) has come back from the network, held or not.
    int answered(const QString &path) const { return m_holds->answered.value(path); }
    // GETs of the path whose answer has been handed on to the caller.
    int delivered(const QString &path) const { return m_holds->delivered.value(path); }
    void holdNextAnswer(const QString &path) { m_holds->holdNext.insert(path); }
    void releaseAnswers() { ++m_holds->releases; }

    QCoro::Task<QByteArray> getRaw(qint64 inboxID, QString path, AnalyticsQuery query) override
    {
        ++gets[path];
        queries.append(query);
        // Only the shared state is used after the answer: the service may be gone by then.
        std::shared_ptr<Holds> holds = m_holds;
        const bool held = holds->holdNext.remove(path);
        const int releasesAtStart = holds->releases;
        QByteArray bytes;
        std::exception_ptr error;
        try {
            QCoro::Task<QByteArray> request = m_live.getRaw(inboxID, path, query);
            bytes = co_await std::move(request);
        } catch (...) {
            error = std::current_exception();
        }
        ++holds->answered[path];
        while (held && holds->releases == releasesAtStart)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        ++holds->delivered[path];
        if (error)
            std::rethrow_exception(error);
        co_return bytes;
    }
    QCoro::Task<QByteArray> sendRaw(qint64 inboxID, QString path, HTTPMethod method, std::optional<QByteArray> body) override
    {
        return m_live.sendRaw(inboxID, path, method, body);
    }
    QCoro::Task<QByteArray> appsRaw(std::optional<QString> q, std::optional<qint64> offset) override { return m_live.appsRaw(q, offset); }
    QCoro::Task<QByteArray> enableRaw(qint64 trackedAppId) override { return m_live.enableRaw(trackedAppId); }

private:
    struct Holds {
        QSet<QString> holdNext;
        QHash<QString, int> answered;
        QHash<QString, int> delivered;
        int releases = 0;
    };
    LiveAnalyticsService m_live;
    std::shared_ptr<Holds> m_holds = std::make_shared<Holds>();
};

// A poll clock that notes every pause asked of it and hands it on.
class RecordingClock final : public PollClock {
public:
    explicit RecordingClock(FakePollClock &inner) : m_inner(inner) {}
    QList<qint64> pausesMs;
    QDateTime now() const override { return m_inner.now(); }
    qint64 monotonicMs() const override { return m_inner.monotonicMs(); }
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override
    {
        pausesMs.append(duration.count());
        return m_inner.sleep(duration);
    }

private:
    FakePollClock &m_inner;
};

struct UsersEnv : SignedInEnv {
    std::shared_ptr<CountingAnalyticsService> counting = std::make_shared<CountingAnalyticsService>(client);
    int signOuts = 0;
    AnalyticsSession session{[this] { ++signOuts; }, nullptr};
    AnalyticsIndexStore index{counting, QStringLiteral("analytics.index"), session};
    AnalyticsToasts toasts;

    UsersEnv()
    {
        setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
        setSetting(QStringLiteral("clock.now"), QStringLiteral("2024-03-10T23:59:00Z"));
        std::lock_guard guard(api().lock());
        standin::seedAnalyticsDemo(api(), userId);
    }
    qint64 inboxNamed(const QString &name)
    {
        std::lock_guard guard(api().lock());
        return api().db().one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = ?"),
                              {name})->value(QStringLiteral("id")).toLongLong();
    }
    // An app with events whose ids lie above 2^53 (even inbox ids), or below (odd).
    qint64 appWithBigIds(bool big)
    {
        for (const char *name : {"Trailhead", "Tidepool", "Sprout", "Ledger Lite"}) {
            const qint64 inbox = inboxNamed(QString::fromLatin1(name));
            if ((inbox % 2 == 0) == big)
                return inbox;
        }
        return 0;
    }
    std::unique_ptr<AnalyticsAppStore> store(qint64 inbox, PollClock *poll = nullptr)
    {
        return std::make_unique<AnalyticsAppStore>(inbox, std::nullopt, counting, index, toasts, poll ? *poll : clock, session,
                                                   AnalyticsAppStore::Options{});
    }
    QString apiPath(qint64 inbox, const QString &path) const { return QStringLiteral("analytics/%1/%2").arg(inbox).arg(path); }
};
