// The stand-in's daily times: the latest instant at a time of day at or before now is that day's
// once the time has passed and the day before's until then (the store's 06:00 rank check before
// six in the morning, the providers' 09:30 delivery before half past nine), never one to come;
// and at a fixed day the store's today, check time and keyword check times are that day's.
#include "routes/AnalyticsStore.h"
#include "routes/StoreDay.h"
#include "support/TestSupport.h"

#include <QTest>

class TestStoreDay : public QObject {
    Q_OBJECT
private slots:
    void latestDailyAtIsNeverToCome_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QDateTime>("expected");
        const QDate day(2024, 3, 10);
        const auto at = [](const QDate &d, int h, int m, int s = 0) { return QDateTime(d, QTime(h, m, s), Qt::UTC); };
        QTest::newRow("just after midnight") << at(day, 0, 0, 1) << QTime(6, 0) << at(day.addDays(-1), 6, 0);
        QTest::newRow("a second before the check") << at(day, 5, 59, 59) << QTime(6, 0) << at(day.addDays(-1), 6, 0);
        QTest::newRow("at the check") << at(day, 6, 0) << QTime(6, 0) << at(day, 6, 0);
        QTest::newRow("the end of the day") << at(day, 23, 59, 59) << QTime(6, 0) << at(day, 6, 0);
        QTest::newRow("before the providers' delivery") << at(day, 9, 29) << QTime(9, 30) << at(day.addDays(-1), 9, 30);
        QTest::newRow("after the providers' delivery") << at(day, 9, 31) << QTime(9, 30) << at(day, 9, 30);
        QTest::newRow("the first of a month, early") << at(QDate(2024, 3, 1), 2, 0) << QTime(6, 0) << at(QDate(2024, 2, 29), 6, 0);
    }
    void latestDailyAtIsNeverToCome()
    {
        QFETCH(QDateTime, now);
        QFETCH(QTime, time);
        QFETCH(QDateTime, expected);
        const QDateTime got = standin::latestDailyAt(now, time);
        QCOMPARE(got, expected);
        QVERIFY(got <= now);
        QVERIFY(got.secsTo(now) < 24 * 3600);
    }

    // At a fixed day the store's now is that day's end, for every keyword: one first checked
    // before that day's check has that check, one first checked later that day its own check, and
    // one whose first check is still to come none (or the check it had before).
    void aFixedDayHoldsItsOwnCheck_data()
    {
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<QDateTime>("lastChecked");  // invalid: none
        QTest::addColumn<QDateTime>("expected");     // invalid: none
        const QDateTime check(QDate(2024, 3, 10), QTime(6, 0), Qt::UTC);
        const QDateTime end(QDate(2024, 3, 10), QTime(23, 59, 59), Qt::UTC);
        QTest::newRow("a second before the check") << check.addSecs(-1) << QDateTime() << check;
        QTest::newRow("400 days before") << check.addDays(-400) << QDateTime() << check;
        QTest::newRow("after the check, that day") << check.addSecs(6 * 3600) << QDateTime() << check.addSecs(6 * 3600);
        QTest::newRow("at the day's end") << end << QDateTime() << end;
        QTest::newRow("still to come") << end.addSecs(60) << QDateTime() << QDateTime();
        QTest::newRow("still to come, checked before") << end.addSecs(60) << check.addDays(-2) << check;
    }
    void aFixedDayHoldsItsOwnCheck()
    {
        QFETCH(QDateTime, due);
        QFETCH(QDateTime, lastChecked);
        QFETCH(QDateTime, expected);
        testsupport::LocalServer server;
        standin::Api &api = server.server().api();
        api.setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
        QCOMPARE(api.now(), QDateTime(QDate(2024, 3, 10), QTime(23, 59, 59), Qt::UTC));
        QCOMPARE(standin::storeToday(api), QDate(2024, 3, 10));
        QCOMPARE(standin::storeCheckedAt(api), QDateTime(QDate(2024, 3, 10), QTime(6, 0), Qt::UTC));
        const std::optional<qint64> before = lastChecked.isValid() ? std::optional<qint64>(lastChecked.toMSecsSinceEpoch()) : std::nullopt;
        QCOMPARE(standin::keywordCheckedAt(api, due.toMSecsSinceEpoch(), before),
                 expected.isValid() ? std::optional<QDateTime>(expected) : std::nullopt);
    }

    // "clock.now" fixes the stand-in's now to an instant, ahead of a fixed day; the store's day
    // turns at its check.
    void anInstantFixesTheClock_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("storeDay");
        QTest::newRow("before the check") << QStringLiteral("2028-02-29T05:59:00Z") << QDateTime(QDate(2028, 2, 29), QTime(5, 59), Qt::UTC) << QDate(2028, 2, 28);
        QTest::newRow("after the check") << QStringLiteral("2028-02-29T06:01:00Z") << QDateTime(QDate(2028, 2, 29), QTime(6, 1), Qt::UTC) << QDate(2028, 2, 29);
        QTest::newRow("in another zone") << QStringLiteral("2027-01-01T03:00:00+14:00") << QDateTime(QDate(2026, 12, 31), QTime(13, 0), Qt::UTC) << QDate(2026, 12, 31);
    }
    void anInstantFixesTheClock()
    {
        QFETCH(QString, instant);
        QFETCH(QDateTime, now);
        QFETCH(QDate, storeDay);
        testsupport::LocalServer server;
        standin::Api &api = server.server().api();
        api.setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
        api.setSetting(QStringLiteral("clock.now"), instant);
        QCOMPARE(api.now(), now);
        QCOMPARE(standin::storeToday(api), storeDay);
        QCOMPARE(standin::analyticsToday(api), now.date());
        QCOMPARE(standin::analyticsNowSecond(api), now.time().msecsSinceStartOfDay() / 1000);
        QCOMPARE(standin::isoNow(api), now.toString(Qt::ISODate));
    }
};

QTEST_GUILESS_MAIN(TestStoreDay)
#include "tst_store_day.moc"
