#pragma once
// The one place history operations run: a thread of its own that takes them one at a time, in
// the order they were asked for, so a read never sees half of a save. Callers await the results
// on their own thread (the main thread for screens); only plain values cross.
#include "history/HistoryStore.h"

#include <QFuture>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroTask>

#include <memory>

class HistoryWriter : public QObject {
    Q_OBJECT
public:
    explicit HistoryWriter(HistoryStore::Options options, QObject *parent = nullptr);
    ~HistoryWriter() override;

    // The writer of the application's history store, made on first use.
    static HistoryWriter &shared();

    QCoro::Task<void> save(AppDetail detail);
    QCoro::Task<QHash<qint64, QList<int>>> rankHistory(qint64 appId);
    QCoro::Task<QList<AppStoreDay>> metricSeries(qint64 appId);
    QCoro::Task<QList<RatingPoint>> ratingSeries(qint64 appId);
    QCoro::Task<QList<KeywordRankDay>> keywordRankHistory(qint64 keywordId);

    // The three series of the app page, read one after the other in one turn of the writer.
    struct AppSeries {
        QHash<qint64, QList<int>> ranks;
        QList<AppStoreDay> metrics;
        QList<RatingPoint> ratings;
    };
    QCoro::Task<AppSeries> appSeries(qint64 appId);

    // Runs `fn(store)` on the writer thread after every operation asked for before it.
    template <class Fn>
    auto run(Fn fn) -> QFuture<decltype(fn(std::declval<HistoryStore &>()))>;

    // Waits until every operation asked for so far has run (tests, shutdown).
    void waitForIdle();

private:
    std::shared_ptr<HistoryStore> m_store;
    QThreadPool m_pool;
};

template <class Fn>
auto HistoryWriter::run(Fn fn) -> QFuture<decltype(fn(std::declval<HistoryStore &>()))>
{
    std::shared_ptr<HistoryStore> store = m_store;
    return QtConcurrent::run(&m_pool, [store, fn = std::move(fn)]() { return fn(*store); });
}
