/*
 * Each public method packs its arguments into a job, hands it to run(), and suspends until the
 * job's future is done. The jobs queue on a pool limited to one thread and share a single store,
 * so a read asked for after a save sees its result. Callers never touch the store themselves.
 */
#include "history/HistoryWriter.h"

#include <QCoro/QCoroFuture>

namespace {

// The jobs are plain functions of their inputs, so no coroutine frame is captured.
void saveJob(HistoryStore &store, const AppDetail &detail) { store.save(detail); }

} // namespace

HistoryWriter::HistoryWriter(HistoryStore::Options options, QObject *parent)
    : QObject(parent), m_store(std::make_shared<HistoryStore>(std::move(options)))
{
    // One thread, kept for the whole run: operations never overlap and run in order.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

HistoryWriter::~HistoryWriter()
{
    // Queued jobs finish here, before the pool and this object's reference to the store are
    // destroyed.
    m_pool.waitForDone();
}

HistoryWriter &HistoryWriter::shared()
{
    // Held by a plain pointer and never deleted, so no destructor waits for the queue at exit; a
    // shutdown that needs queued saves finished calls waitForIdle().
    static HistoryWriter *writer = new HistoryWriter(HistoryStore::defaultOptions());
    return *writer;
}

void HistoryWriter::waitForIdle()
{
    m_pool.waitForDone();
}

QCoro::Task<void> HistoryWriter::save(AppDetail detail)
{
    // The job owns the detail, so it stays valid on the writer thread whatever becomes of the
    // caller's object.
    auto job = [detail = std::move(detail)](HistoryStore &store) { saveJob(store, detail); };
    QFuture<void> done = run(std::move(job));
    co_await done;
}

QCoro::Task<QHash<qint64, QList<int>>> HistoryWriter::rankHistory(qint64 appId)
{
    auto job = [appId](HistoryStore &store) { return store.rankHistory(appId); };
    QFuture<QHash<qint64, QList<int>>> result = run(std::move(job));
    co_return co_await result;
}

QCoro::Task<QList<AppStoreDay>> HistoryWriter::metricSeries(qint64 appId)
{
    auto job = [appId](HistoryStore &store) { return store.metricSeries(appId); };
    QFuture<QList<AppStoreDay>> result = run(std::move(job));
    co_return co_await result;
}

QCoro::Task<QList<RatingPoint>> HistoryWriter::ratingSeries(qint64 appId)
{
    auto job = [appId](HistoryStore &store) { return store.ratingSeries(appId); };
    QFuture<QList<RatingPoint>> result = run(std::move(job));
    co_return co_await result;
}

QCoro::Task<QList<KeywordRankDay>> HistoryWriter::keywordRankHistory(qint64 keywordId)
{
    auto job = [keywordId](HistoryStore &store) { return store.keywordRankHistory(keywordId); };
    QFuture<QList<KeywordRankDay>> result = run(std::move(job));
    co_return co_await result;
}

QCoro::Task<HistoryWriter::AppSeries> HistoryWriter::appSeries(qint64 appId)
{
    auto job = [appId](HistoryStore &store) {
        // One job makes all three reads, so no save can fall between them, as it could between
        // three separate calls.
        return AppSeries{store.rankHistory(appId), store.metricSeries(appId), store.ratingSeries(appId)};
    };
    QFuture<AppSeries> result = run(std::move(job));
    co_return co_await result;
}

#include "moc_HistoryWriter.cpp"
