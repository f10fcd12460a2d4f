// Joining the halves of a session cut by a page boundary: the gap limits (both ends included),
// the events that end or start a session, instants that do not parse, and what the joined
// session carries.
#include "analytics/users/AnalyticsInstallModel.h"

#include <QTest>

namespace {
// Only the id and the name are set. The other fields keep their defaults, so these tests say
// nothing about event times.
AnalyticsTimelineEvent timelineEvent(qint64 id, std::optional<QString> name)
{
    AnalyticsTimelineEvent e;
    e.id = id;
    e.name = std::move(name);
    return e;
}
// A session from `start` to `end`, its events newest first: `latest` then `earliest`.
AnalyticsTimelineSession session(const QString &start, const QString &end, double seconds, std::optional<QString> latest,
                                 std::optional<QString> earliest, std::optional<QString> version = QStringLiteral("2.0"), qint64 firstId = 1)
{
    AnalyticsTimelineSession s;
    s.startedAt = start;
    s.endedAt = end;
    s.seconds = seconds;
    s.appVersion = std::move(version);
    // The latest event gets firstId and the earliest firstId + 1, so a firstId of 10 gives 10 and
    // 11. The ids later show which half an event came from.
    s.events = {timelineEvent(firstId, std::move(latest)), timelineEvent(firstId + 1, std::move(earliest))};
    return s;
}
// Characters 11 to 15 of the ISO text are hours and minutes: "2024-03-05T14:00:00Z" gives "14:00".
QStringList starts(const QList<AnalyticsTimelineSession> &list)
{
    QStringList out;
    for (const auto &s : list)
        out << s.startedAt.mid(11, 5);
    return out;
}
using Opt = std::optional<QString>;
} // namespace

class TestInstallJoin : public QObject {
    Q_OBJECT
private slots:
    // Each row varies only the two sessions that meet at the boundary. The Opt(...) wrappers are
    // needed because a bare literal would be streamed as a QString, which does not match the
    // column type.
    void joinsAcrossTheBoundary_data()
    {
        QTest::addColumn<QString>("olderEnd");        // S0's end; S1 starts at 12:00:00
        QTest::addColumn<Opt>("newerEarliest");       // S1's earliest event
        QTest::addColumn<Opt>("olderLatest");         // S0's latest event
        QTest::addColumn<bool>("joined");
        QTest::newRow("10 minutes apart") << "2024-03-05T11:50:00Z" << Opt("screen_view") << Opt("purchase") << true;
        // 11:30:00 to 12:00:00 is 1800 seconds, just the 30 minutes passed to joinSessions, and
        // still joins. One second more, in the next row, does not.
        QTest::newRow("exactly the gap") << "2024-03-05T11:30:00Z" << Opt("screen_view") << Opt("purchase") << true;
        QTest::newRow("the gap and a second") << "2024-03-05T11:29:59Z" << Opt("screen_view") << Opt("purchase") << false;
        // A gap of zero is the lower end and joins. In the next row the older half ends a second
        // after the newer one starts, and the two stay apart.
        QTest::newRow("touching") << "2024-03-05T12:00:00Z" << Opt("screen_view") << Opt("purchase") << true;
        QTest::newRow("overlapping") << "2024-03-05T12:00:01Z" << Opt("screen_view") << Opt("purchase") << false;
        QTest::newRow("newer half opens the app") << "2024-03-05T11:50:00Z" << Opt("app_open") << Opt("purchase") << false;
        QTest::newRow("older half went to background") << "2024-03-05T11:50:00Z" << Opt("screen_view") << Opt("app_background") << false;
        QTest::newRow("unnamed events never block") << "2024-03-05T11:50:00Z" << Opt() << Opt() << true;
        // Without a readable end there is no gap to measure, so the sessions stay separate.
        QTest::newRow("end does not parse") << "soon" << Opt("screen_view") << Opt("purchase") << false;
    }
    void joinsAcrossTheBoundary()
    {
        QFETCH(QString, olderEnd);
        QFETCH(Opt, newerEarliest);
        QFETCH(Opt, olderLatest);
        QFETCH(bool, joined);
        // Newest first, so the boundary pair is the last entry here and the first of the older
        // list. The other neighbours lie 40 minutes or more apart, beyond the limit.
        const QList<AnalyticsTimelineSession> loaded{
            session("2024-03-05T14:00:00Z", "2024-03-05T14:10:00Z", 600, Opt("x"), Opt("y")),
            session("2024-03-05T13:00:00Z", "2024-03-05T13:10:00Z", 600, Opt("x"), Opt("y")),
            session("2024-03-05T12:00:00Z", "2024-03-05T12:20:00Z", 1200, Opt("screen_view"), newerEarliest, QStringLiteral("2.1"), 10)};
        const QList<AnalyticsTimelineSession> older{session("2024-03-05T11:40:00Z", olderEnd, 300, olderLatest, Opt("app_open"), std::nullopt, 20),
                                                    session("2024-03-05T10:00:00Z", "2024-03-05T10:05:00Z", 300, Opt("x"), Opt("y"))};
        const auto result = AnalyticsInstallModel::joinSessions(loaded, older, 30);
        if (!joined) {
            QCOMPARE(starts(result), (QStringList{"14:00", "13:00", "12:00", "11:40", "10:00"}));
            return;
        }
        // The joined session starts where the older half did, so 11:40 stands in place of both
        // 12:00 and 11:40.
        QCOMPARE(starts(result), (QStringList{"14:00", "13:00", "11:40", "10:00"}));
        const AnalyticsTimelineSession &j = result[2];
        QCOMPARE(j.endedAt, QStringLiteral("2024-03-05T12:20:00Z"));
        // The idle time between the halves counts towards the length. With an older end of
        // 11:50:00 it is 600 seconds, so the joined session lasts 1200 + 300 + 600 = 2100.
        const qint64 between = QDateTime::fromString(olderEnd, Qt::ISODate).secsTo(QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC));
        QCOMPARE(j.seconds, 1200.0 + 300.0 + double(between));
        QCOMPARE(j.appVersion, Opt("2.1"));  // the older half has none
        QCOMPARE(j.events.size(), 4);
        QCOMPARE(j.events[0].id, 10);  // the newer half's events first
        QCOMPARE(j.events[2].id, 20);
    }

    // Here both halves carry a version, and the older one's 1.9 wins over the newer one's 2.0. The
    // raw gap is 300.2 seconds, of which 300 are added.
    void joinedSessionTakesTheOlderVersionAndWholeSeconds()
    {
        const QList<AnalyticsTimelineSession> loaded{session("2024-03-05T12:00:00.900Z", "2024-03-05T12:10:00Z", 600, Opt("a"), Opt("b"))};
        const QList<AnalyticsTimelineSession> older{session("2024-03-05T11:50:00Z", "2024-03-05T11:55:00.700Z", 300, Opt("c"), Opt("d"), QStringLiteral("1.9"))};
        const auto result = AnalyticsInstallModel::joinSessions(loaded, older, 30);
        QCOMPARE(result.size(), 1);
        QCOMPARE(result[0].appVersion, Opt("1.9"));
        QCOMPARE(result[0].seconds, 600.0 + 300.0 + 300.0);  // 12:00:00 - 11:55:00, each rounded down
        QCOMPARE(result[0].startedAt, QStringLiteral("2024-03-05T11:50:00Z"));
    }

    // With nothing on one side there is no boundary pair, and the other list must come back
    // unchanged.
    void emptySidesConcatenate()
    {
        const QList<AnalyticsTimelineSession> one{session("2024-03-05T12:00:00Z", "2024-03-05T12:10:00Z", 600, Opt("a"), Opt("b"))};
        QCOMPARE(AnalyticsInstallModel::joinSessions(one, {}, 30), one);
        QCOMPARE(AnalyticsInstallModel::joinSessions({}, one, 30), one);
    }
};

// No application object is created: the tests only call a static function on values and need no
// event loop.
QTEST_APPLESS_MAIN(TestInstallJoin)
#include "tst_install_join.moc"
