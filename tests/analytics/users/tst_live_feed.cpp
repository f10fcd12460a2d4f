// The live feed against the in-process stand-in on a fake clock: the first load and the poll
// loop's hand-over, polling only while page and window are visible, the back-off, the stop on a
// missing app and "Try again", kept reports on failure, stale answers, and the store learning
// the newest event time.
#include "analytics/users/LiveFeed.h"

#include "UsersTestEnv.h"

#include <QTest>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

namespace {
constexpr qint64 kSecond = 1000;

struct FeedEnv : UsersEnv {
    RecordingClock recording{clock};
    qint64 inbox = inboxNamed(QStringLiteral("Trailhead"));
    std::unique_ptr<AnalyticsAppStore> appStore = store(inbox);
    std::unique_ptr<LiveFeed> feed = std::make_unique<LiveFeed>(*appStore, recording);

    int requests() const { return counting->count(QStringLiteral("live")); }
    void failNext(int status, int times = 1, const QString &message = QStringLiteral("The live feed broke."))
    {
        force(QStringLiteral("GET"), apiPath(inbox, QStringLiteral("live")), standin::Reply::error(status, message), times);
    }
    bool settleUntil(const std::function<bool()> &done) { return waitUntil(done); }
};
} // namespace

class TestLiveFeed : public QObject {
    Q_OBJECT
private slots:
    void pollsOnlyWhilePageAndWindowAreVisible()
    {
        FeedEnv env;
        env.feed->setVisible(true);
        QVERIFY(env.settleUntil([&] { return env.feed->report().has_value(); }));
        QCOMPARE(env.requests(), 1);
        QVERIFY(!env.feed->isPolling());
        QVERIFY(!env.feed->report()->events.isEmpty());
        env.clock.advance(30 * kSecond);
        QVERIFY(env.waitForQuietNetwork());
        QCOMPARE(env.requests(), 1);  // no window: no polling

        // The window shows up after the first load ended: a request at once, then every 5 s.
        env.feed->setWindowVisible(true);
        QVERIFY(env.feed->isPolling());
        QVERIFY(env.settleUntil([&] { return env.requests() == 2 && !env.feed->isLoading(); }));
        env.clock.advance(5 * kSecond);
        QVERIFY(env.settleUntil([&] { return env.requests() == 3 && !env.feed->isLoading(); }));
        QCOMPARE(env.recording.pausesMs.first(), 5 * kSecond);

        // Hiding the window pauses; the report stays.
        env.feed->setWindowVisible(false);
        QVERIFY(!env.feed->isPolling());
        env.clock.advance(60 * kSecond);
        QVERIFY(env.waitForQuietNetwork());
        QCOMPARE(env.requests(), 3);
        QVERIFY(env.feed->report());
        // Removing the page and showing it again with the window visible: a load at once.
        env.feed->setVisible(false);
        env.feed->setWindowVisible(true);
        QVERIFY(!env.feed->isPolling());
        env.feed->setVisible(true);
        QVERIFY(env.feed->isPolling());
        QVERIFY(env.settleUntil([&] { return env.requests() == 4; }));
    }

    void aLoopStartedDuringTheFirstLoadWaitsForIt()
    {
        FeedEnv env;
        env.setSetting(QStringLiteral("analytics.delay_ms.live"), QStringLiteral("300"));
        env.feed->setVisible(true);
        env.feed->setWindowVisible(true);
        QVERIFY(env.feed->isPolling());
        QVERIFY(env.settleUntil([&] { return env.feed->report().has_value(); }));
        // The loop, once it has the first load's answer, sleeps until its next turn.
        QVERIFY(env.settleUntil([&] { return !env.recording.pausesMs.isEmpty(); }));
        QVERIFY(env.waitForQuietNetwork());
        QCOMPARE(env.requests(), 1);  // the loop took over the first load
        env.setSetting(QStringLiteral("analytics.delay_ms.live"), QStringLiteral("0"));
        env.clock.advance(5 * kSecond);
        QVERIFY(env.settleUntil([&] { return env.requests() == 2; }));
    }

    void backsOffAfterFailuresInARow()
    {
        FeedEnv env;
        env.failNext(500, 4);
        env.feed->setVisible(true);
        env.feed->setWindowVisible(true);
        QVERIFY(env.settleUntil([&] { return env.feed->failuresInRow() == 1 && !env.feed->isLoading(); }));
        QCOMPARE(env.feed->problemText(), std::optional<QString>(QStringLiteral("The live feed broke.")));
        QVERIFY(!env.feed->refreshFailed());  // nothing shown yet
        for (const qint64 pause : {10, 20, 30, 30}) {
            const int before = env.requests();
            env.clock.advance(pause * kSecond - 1);
            QVERIFY(env.waitForQuietNetwork());
            QCOMPARE(env.requests(), before);
            env.clock.advance(1);
            QVERIFY(env.settleUntil([&] { return env.requests() == before + 1 && !env.feed->isLoading(); }));
        }
        QVERIFY(env.feed->report());
        QCOMPARE(env.feed->failuresInRow(), 0);
        QVERIFY(!env.feed->failure());
        QVERIFY(env.feed->isPolling());
        QCOMPARE(env.recording.pausesMs, (QList<qint64>{10 * kSecond, 20 * kSecond, 30 * kSecond, 30 * kSecond, 5 * kSecond}));
    }

    void aFailedRefreshKeepsTheReport()
    {
        FeedEnv env;
        env.feed->setVisible(true);
        env.feed->setWindowVisible(true);
        QVERIFY(env.settleUntil([&] { return env.feed->report().has_value() && !env.feed->isLoading(); }));
        const LiveReport shown = *env.feed->report();
        env.failNext(503);
        env.clock.advance(5 * kSecond);
        QVERIFY(env.settleUntil([&] { return env.feed->refreshFailed(); }));
        QCOMPARE(*env.feed->report(), shown);
        QVERIFY(!env.feed->problemText());  // a report is shown
        env.clock.advance(10 * kSecond);
        QVERIFY(env.settleUntil([&] { return !env.feed->refreshFailed() && !env.feed->failure(); }));
    }

    void aMissingAppStopsPollingUntilRetried()
    {
        FeedEnv env;
        env.failNext(404, 1, QStringLiteral("This app is not in your analytics."));
        env.feed->setVisible(true);
        env.feed->setWindowVisible(true);
        QVERIFY(env.settleUntil([&] { return env.feed->isStopped(); }));
        QVERIFY(env.settleUntil([&] { return !env.feed->isPolling(); }));
        QCOMPARE(env.feed->problemText(), std::optional<QString>(QStringLiteral("This app is not in your analytics.")));
        env.clock.advance(60 * kSecond);
        QVERIFY(env.waitForQuietNetwork());
        QCOMPARE(env.requests(), 1);
        env.feed->setVisible(false);
        env.feed->setVisible(true);
        QVERIFY(!env.feed->isPolling());
        QVERIFY(env.waitUntil([&] { return env.requests() == 2 && !env.feed->isLoading(); }));  // a new visit loads once
        QVERIFY(!env.feed->isPolling());
        env.clock.advance(60 * kSecond);
        QVERIFY(env.waitForQuietNetwork());
        QCOMPARE(env.requests(), 2);

        env.feed->retry();
        QVERIFY(env.settleUntil([&] { return env.feed->report().has_value() && env.feed->isPolling(); }));
        QVERIFY(!env.feed->isStopped());
    }

    void aTurnedOffAppGivesNoProblemText()
    {
        FeedEnv env;
        env.failNext(409, 1, QStringLiteral("Analytics is off for this app."));
        env.feed->setVisible(true);
        QVERIFY(env.settleUntil([&] { return env.feed->isStopped(); }));
        QVERIFY(!env.feed->problemText());
        QCOMPARE(env.appStore->availability().kind(), AnalyticsAvailability::Kind::off);
    }

    void offlineIsShownAsOffline()
    {
        FeedEnv env;
        env.server.stop();
        env.feed->setVisible(true);
        QVERIFY(env.waitUntil([&] { return env.feed->failure().has_value(); }, 15000));
        QCOMPARE(env.feed->problemText(), std::optional<QString>(QStringLiteral("You\u2019re offline. Showing your saved data.")));
        QVERIFY(env.appStore->isOffline());
        QVERIFY(!env.feed->isStopped());
    }

    void staleAnswersAreDropped()
    {
        FeedEnv env;
        // The first load's answer is kept at the client until the newer load has been answered:
        // it arrives after the newer one, whatever the machine's speed.
        env.counting->holdNextAnswer(QStringLiteral("live"));
        env.feed->setVisible(true);  // the slow first load
        QVERIFY(env.settleUntil([&] { return env.counting->answered(QStringLiteral("live")) == 1; }));
        QVERIFY(env.feed->isLoading());
        QVERIFY(!env.feed->report());
        env.force(QStringLiteral("GET"), env.apiPath(env.inbox, QStringLiteral("live")),
                  standin::Reply::json(QJsonObject{{"last_received_at", "2024-03-10T11:00:00Z"}, {"events", QJsonArray{}}}));
        testsupport::run(env.feed->load());  // newer, answered at once
        QCOMPARE(env.counting->delivered(QStringLiteral("live")), 1);
        QCOMPARE(env.feed->report()->lastReceivedAt, std::optional<QString>(QStringLiteral("2024-03-10T11:00:00Z")));
        env.counting->releaseAnswers();  // the slow answer arrives and is dropped
        QVERIFY(env.settleUntil([&] { return env.counting->delivered(QStringLiteral("live")) == 2; }));
        QVERIFY(env.waitForQuietNetwork());
        QCOMPARE(env.feed->report()->lastReceivedAt, std::optional<QString>(QStringLiteral("2024-03-10T11:00:00Z")));
        QVERIFY(env.feed->report()->events.isEmpty());
    }

    void leavingDuringARequestRecordsNothing()
    {
        FeedEnv env;
        env.feed->setVisible(true);
        env.feed->setWindowVisible(true);
        QVERIFY(env.settleUntil([&] { return env.feed->report().has_value() && !env.feed->isLoading(); }));
        // The next answer is a slow failure; the page goes away while it is on its way.
        env.setSetting(QStringLiteral("analytics.delay_ms.live"), QStringLiteral("300"));
        env.setSetting(QStringLiteral("analytics.missing_routes"), QStringLiteral("live"));
        env.clock.advance(5 * kSecond);
        QVERIFY(env.settleUntil([&] { return env.requests() == 2; }));
        env.feed->setVisible(false);
        QVERIFY(!env.feed->isPolling());
        // The slow failure arrives and is handed on: the feed drops it.
        QVERIFY(env.settleUntil([&] { return env.counting->delivered(QStringLiteral("live")) == 2; }));
        QVERIFY(env.waitForQuietNetwork());
        QVERIFY(!env.feed->isLoading());
        QVERIFY(!env.feed->failure());
        QCOMPARE(env.feed->failuresInRow(), 0);
        QVERIFY(!env.feed->refreshFailed());
        env.feed.reset();  // discarding the feed mid-sleep leaves nothing behind
        env.clock.advance(60 * kSecond);
        QVERIFY(env.waitForQuietNetwork());
        QCOMPARE(env.requests(), 2);
    }

    void aReportWithoutLastReceivedReachesTheStore()
    {
        FeedEnv env;
        testsupport::run(env.appStore->refreshHeader());
        QVERIFY(env.appStore->app());
        env.force(QStringLiteral("GET"), env.apiPath(env.inbox, QStringLiteral("live")), standin::Reply::json(QJsonObject{{"events", QJsonArray{}}}));
        testsupport::run(env.feed->load());
        QVERIFY(env.feed->report());
        QVERIFY(!env.appStore->app()->lastReceivedAt);
    }

    void pausesFollowTheFailureCount_data()
    {
        QTest::addColumn<qint64>("failures");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("none") << qint64(0) << qint64(5);
        QTest::newRow("negative") << qint64(-2) << qint64(5);
        QTest::newRow("one") << qint64(1) << qint64(10);
        QTest::newRow("two") << qint64(2) << qint64(20);
        QTest::newRow("three") << qint64(3) << qint64(30);
        QTest::newRow("many") << qint64(60) << qint64(30);
    }
    void pausesFollowTheFailureCount()
    {
        QFETCH(qint64, failures);
        QFETCH(qint64, seconds);
        QCOMPARE(LiveFeed::pauseAfter(failures).count(), seconds * 1000);
    }
};

QM_OPTIONAL_COPIES_END

QTEST_GUILESS_MAIN(TestLiveFeed)
#include "tst_live_feed.moc"
