// The stand-in's daily times: the latest instant at a time of day at or before now is that day's
// once the time has passed and the day before's until then (the store's 06:00 rank check before
// six in the morning, the providers' 09:30 delivery before half past nine), never one to come;
// and at a fixed day the store's today, check time and keyword check times are that day's.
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

    // At a fixed day every keyword's check is that day's check, whenever (on the clock) it was
    // tracked or first checked: the store's now is that day's end.
    void aFixedDayHoldsItsOwnCheck()
    {
        testsupport::LocalServer server;
        standin::Api &api = server.server().api();
        api.setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
        const QDateTime check(QDate(2024, 3, 10), QTime(6, 0), Qt::UTC);
        QCOMPARE(standin::storeToday(api), QDate(2024, 3, 10));
        QCOMPARE(standin::storeCheckedAt(api), check);
        const qint64 clock = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(standin::keywordCheckedAt(api, clock - 1000, std::nullopt), std::optional<QDateTime>(check));
        QCOMPARE(standin::keywordCheckedAt(api, clock - 400LL * 86400 * 1000, std::nullopt), std::optional<QDateTime>(check));
        // A first check still to come: none, or the check the keyword had before it.
        QCOMPARE(standin::keywordCheckedAt(api, clock + 60000, std::nullopt), std::nullopt);
        QCOMPARE(standin::keywordCheckedAt(api, clock + 60000, clock - 1000), std::optional<QDateTime>(check));
    }
};

QTEST_GUILESS_MAIN(TestStoreDay)
#include "tst_store_day.moc"
