// One install's timeline against the in-process stand-in: the first page with its header, older
// pages joined across their boundaries until the history ends, exact ids above 2^53, an unknown
// install, one older page at a time, and a failed older page asked for again.
#include "analytics/users/AnalyticsInstallModel.h"
#include "analytics/users/AnalyticsUsersModel.h"
#include "analytics/users/LiveMath.h"

#include "UsersTestEnv.h"
#include "routes/AnalyticsSimulator.h"

#include <QTest>

namespace {
// The member order matters: appStore is built from inbox, so inbox must be declared first. Both
// are set after the UsersEnv constructor has seeded the demo apps that appWithBigIds looks up.
struct TimelineEnv : UsersEnv {
    qint64 inbox = appWithBigIds(true);
    std::unique_ptr<AnalyticsAppStore> appStore = store(inbox);

    // A recently seen install with more than one page of events.
    qint64 busyInstall()
    {
        AnalyticsUsersModel users(*appStore, std::chrono::milliseconds(0));
        testsupport::run(users.load());
        // Rows are tried in list order, and the first with four sessions or more wins. If none has
        // that many, the first row is used, so the list must not be empty.
        for (const auto &row : *users.rows())
            if (row.sessions >= 4)
                return row.id;
        return users.rows()->first().id;
    }
    // The path leaves out the query, so the first page and the older pages of an install share one
    // count.
    int requests(qint64 id) const { return counting->count(QStringLiteral("installs/%1").arg(id)); }
};

// States the join rule apart from the model, so that its result can be checked against it. Both
// sessions need at least one event. Events run newest first, so last() is the newer session's
// opening event and first() the older one's closing event.
bool joinable(const AnalyticsTimelineSession &newer, const AnalyticsTimelineSession &older, qint64 gapMinutes)
{
    const qint64 gap = LiveMath::instantOf(newer.startedAt) - LiveMath::instantOf(older.endedAt);
    // The gap is in milliseconds: a limit of 30 minutes becomes 1,800,000, with both ends
    // included. An event without a name compares unequal to either text and so does not block a
    // join.
    return gap >= 0 && gap <= gapMinutes * 60000 && newer.events.last().name != QStringLiteral("app_open")
           && older.events.first().name != QStringLiteral("app_background");
}
} // namespace

class TestInstallModel : public QObject {
    Q_OBJECT
private slots:
    void loadsEveryPageAndJoinsCutSessions()
    {
        TimelineEnv env;
        AnalyticsUsersModel users(*env.appStore, std::chrono::milliseconds(0));
        testsupport::run(users.load());
        int joinedSomewhere = 0;
        int checked = 0;
        for (const auto &row : *users.rows()) {
            // Up to eight installs are checked, each with at least three sessions, which makes a
            // history of several pages more likely.
            if (row.sessions < 3 || checked >= 8)
                continue;
            ++checked;
            const qint64 id = row.id;
            // Above 2^53 a double can no longer hold every integer, so an id passed through one
            // could change and ask for another install.
            QVERIFY(id > (qint64(1) << 53));
            AnalyticsInstallModel model(*env.appStore, id);
            testsupport::run(model.load());
            QVERIFY(model.timeline());
            QVERIFY(!model.timeline()->header.installId.isEmpty());
            // The first page is asked for without a cursor.
            QVERIFY(env.counting->queries.last().isEmpty());

            // The pages as the service sends them, for comparison.
            int plainSessions = int(model.timeline()->sessions.size());
            std::optional<QString> cursor = model.nextBefore();
            // Walks the same pages straight through the service and adds up their sessions without
            // joining, starting from the model's cursor because its first page is already counted.
            while (cursor) {
                const auto page = testsupport::run(env.counting->get<AnalyticsInstallTimeline>(
                    env.inbox, QStringLiteral("installs/%1").arg(id), {{QStringLiteral("before"), *cursor}}));
                plainSessions += int(page.sessions.size());
                cursor = page.nextBefore;
            }
            // A failed page would leave the cursor in place, so this ends only when the history
            // has been read to its end.
            while (model.nextBefore())
                testsupport::run(model.loadOlder());
            QVERIFY(!model.moreFailure());
            // Adds one for an install whose model holds fewer sessions than its pages did, which
            // means at least one pair was joined.
            joinedSomewhere += int(model.sessions().size()) < plainSessions;
            // No neighbours that still meet the rule may remain, and each session must start no
            // earlier than the next older one ended.
            for (qsizetype i = 1; i < model.sessions().size(); ++i) {
                QVERIFY(!joinable(model.sessions()[i - 1], model.sessions()[i], model.timeline()->sessionGapMinutes));
                QVERIFY(model.sessions()[i - 1].startedAt >= model.sessions()[i].endedAt);
            }
            for (const auto &s : model.sessions())
                for (qsizetype i = 1; i < s.events.size(); ++i)
                    QVERIFY(s.events[i - 1].at >= s.events[i].at);  // newest first inside each session
        }
        // Without this the test would pass with nothing checked if no install had enough sessions.
        QVERIFY(checked > 0);
        QVERIFY2(joinedSomewhere > 0, "a session cut by a page boundary is joined");
    }

    void olderPagesOneAtATimeAndAgainAfterAFailure()
    {
        TimelineEnv env;
        const qint64 id = env.busyInstall();
        AnalyticsInstallModel model(*env.appStore, id);
        testsupport::run(model.load());
        const auto cursor = model.nextBefore();
        const auto sessions = model.sessions();
        QVERIFY(cursor);

        // Set after load(), so that the first page succeeds and the error meets the first request
        // for an older one.
        env.force(QStringLiteral("GET"), env.apiPath(env.inbox, QStringLiteral("installs/%1").arg(id)), standin::Reply::error(500, QStringLiteral("Older events failed.")));
        // A QCoro task starts running when it is called, so the first request is already under way
        // when the second call is made.
        QCoro::Task<void> first = model.loadOlder();
        QCoro::Task<void> second = model.loadOlder();  // ignored while the first runs
        testsupport::run(std::move(first));
        testsupport::run(std::move(second));
        // One request from load() and one from the first loadOlder(); the second call sent none.
        QCOMPARE(env.requests(id), 2);
        QCOMPARE(model.moreFailure()->text(), QStringLiteral("Older events failed."));
        // The cursor and the sessions survive the failure, so the next call can ask for the same
        // page again.
        QCOMPARE(model.nextBefore(), cursor);
        QCOMPARE(model.sessions(), sessions);
        QVERIFY(!model.isLoadingMore());

        testsupport::run(model.loadOlder());
        QCOMPARE(env.counting->queries.last().value(QStringLiteral("before")), *cursor);
        QVERIFY(!model.moreFailure());
        // The count may stay equal: an older page that holds only the rest of a cut session merges
        // into the last one.
        QVERIFY(model.sessions().size() >= sessions.size());
    }

    void anUnknownInstallIsNotFound()
    {
        TimelineEnv env;
        AnalyticsInstallModel model(*env.appStore, 12345);
        // The load itself completes normally; the error is kept in failure() and no timeline is
        // set.
        testsupport::run(model.load());
        QVERIFY(!model.timeline());
        QCOMPARE(model.failure()->kind(), AnalyticsFailure::Kind::notFound);
        QCOMPARE(model.failure()->text(), QStringLiteral("This install is not in the app's analytics."));
    }

    void smallIdsAndTheRetentionNote()
    {
        TimelineEnv env;
        // Moves to an app with ids below 2^53. The store belongs to one inbox, so it is replaced
        // too, before any model takes a reference to it.
        env.inbox = env.appWithBigIds(false);
        env.appStore = env.store(env.inbox);
        AnalyticsUsersModel users(*env.appStore, std::chrono::milliseconds(0));
        testsupport::run(users.load());
        QVERIFY(users.rows()->first().id < (qint64(1) << 53));
        AnalyticsInstallModel recent(*env.appStore, users.rows()->first().id);
        testsupport::run(recent.load());
        QVERIFY(recent.timeline() && !recent.timeline()->retentionNote.historyStartsAt);
        // An install first seen 60 days ago: single events reach back 30 days only.
        standin::analytics::AppShape shape;
        {
            std::lock_guard guard(env.api().lock());
            shape = standin::analyticsShape(*env.api().db().one(QStringLiteral("SELECT * FROM analytics_inboxes WHERE id = ?"), {env.inbox}));
        }
        // Sixty days before 2024-03-10, the day the environment sets as today, is 2024-01-10. That
        // lies well outside the 30 days of single events, so the note must say where the history
        // starts.
        const auto old = standin::analytics::installsOn(shape, QDate(2024, 3, 10).addDays(-60), QDate(2024, 3, 10), 86399);
        QVERIFY(!old.isEmpty());
        struct { qint64 id; } oldest{old.first().id};
        AnalyticsInstallModel model(*env.appStore, oldest.id);
        testsupport::run(model.load());
        QVERIFY(model.timeline());
        QCOMPARE(model.timeline()->retentionNote.days, 30);
        QVERIFY(model.timeline()->retentionNote.historyStartsAt);
    }
};

// The requests and coroutines need an event loop, but no widget is created here, so a core
// application is enough.
QTEST_GUILESS_MAIN(TestInstallModel)
#include "tst_install_model.moc"
