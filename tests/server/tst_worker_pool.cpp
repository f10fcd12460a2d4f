// The stand-in's request workers: a job goes to the worker that became idle last, jobs beyond the
// threads wait in order without more threads being made, and waiting for the pool waits for the
// queued jobs too.
#include "core/WorkerPool.h"

#include <QSemaphore>
#include <QTest>

#include <mutex>
#include <thread>
#include <vector>

class TestWorkerPool : public QObject {
    Q_OBJECT
private slots:
    void theWorkerIdleLastTakesTheNextJob();
    void jobsBeyondTheThreadsWaitInOrder();
};

void TestWorkerPool::theWorkerIdleLastTakesTheNextJob()
{
    standin::WorkerPool pool(4);
    QSemaphore releaseFirst, releaseSecond, started;
    std::thread::id first, second, next;
    pool.start([&] {
        first = std::this_thread::get_id();
        started.release();
        releaseFirst.acquire();
    });
    pool.start([&] {
        second = std::this_thread::get_id();
        started.release();
        releaseSecond.acquire();
    });
    QVERIFY(started.tryAcquire(2, 10000));
    QCOMPARE(pool.threadCount(), 2);
    QVERIFY(first != second);
    // The second job's worker becomes idle first, then the first job's.
    releaseSecond.release();
    QTRY_COMPARE_WITH_TIMEOUT(pool.idleCount(), 1, 10000);
    releaseFirst.release();
    pool.waitForDone();
    QCOMPARE(pool.idleCount(), 2);
    pool.start([&] { next = std::this_thread::get_id(); });
    pool.waitForDone();
    QVERIFY(next == first);  // not the one that has waited longer
    QCOMPARE(pool.threadCount(), 2);
}

void TestWorkerPool::jobsBeyondTheThreadsWaitInOrder()
{
    std::vector<int> ran;
    std::mutex lock;
    QSemaphore release, started;
    {
        standin::WorkerPool pool(1);
        pool.start([&] {
            started.release();
            release.acquire();
        });
        QVERIFY(started.tryAcquire(1, 10000));
        for (int i = 1; i <= 3; ++i)
            pool.start([&, i] {
                std::lock_guard guard(lock);
                ran.push_back(i);
            });
        QCOMPARE(pool.threadCount(), 1);
        QVERIFY(ran.empty());
        release.release();
        pool.waitForDone();
        QCOMPARE(ran, (std::vector<int>{1, 2, 3}));
        QCOMPARE(pool.idleCount(), 1);

        // Going, the pool still runs what was queued.
        pool.start([&] { release.acquire(); });
        pool.start([&] {
            std::lock_guard guard(lock);
            ran.push_back(4);
        });
        release.release();
    }
    QCOMPARE(ran, (std::vector<int>{1, 2, 3, 4}));
}

QTEST_GUILESS_MAIN(TestWorkerPool)
#include "tst_worker_pool.moc"
