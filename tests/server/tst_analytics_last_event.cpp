// The analytics stand-in's last event: found from the newest day back, it is the last of every
// event of the whole history, at a fixed day and at the real today, for apps that send every day,
// stopped, started yesterday, turned off and on again, sampled or with installs erased; and for an app whose installs all
// came on one day, on each of the days after it.
#include "routes/AnalyticsSimulator.h"

#include <QDateTime>
#include <QTest>

namespace {

using standin::analytics::AppShape;

// The last of all the events of the history, every install's looked at.
std::optional<QDateTime> lastEventEverSent(const AppShape &app, const QDate &today, int now)
{
    std::optional<QDateTime> last;
    for (QDate day = today.addDays(1 - standin::analytics::kHistoryDays); day <= today; day = day.addDays(1))
        for (const auto &install : standin::analytics::installsOn(app, day, today, now))
            for (const auto &event : standin::analytics::eventsOf(install, today, now)) {
                const QDateTime at(install.day.addDays(event.dayOffset), QTime(0, 0).addSecs(event.secondOfDay), Qt::UTC);
                if (!last || at > *last)
                    last = at;
            }
    return last;
}

QString lastEventText(const std::optional<QDateTime> &at)
{
    return at ? at->toString(Qt::ISODate) : QStringLiteral("none");
}

} // namespace

class TestAnalyticsLastEvent : public QObject {
    Q_OBJECT
private slots:
    void isTheLastOfTheWholeHistory_data();
    void isTheLastOfTheWholeHistory();
    void isFoundOnEveryDayAnythingArrives();
};

void TestAnalyticsLastEvent::isTheLastOfTheWholeHistory_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("now");
    QTest::addColumn<double>("sampleRate");
    QTest::addColumn<int>("stoppedDaysAgo");  // -1: still sending
    QTest::addColumn<int>("startedDaysAgo");  // -1: the whole history
    QTest::addColumn<int>("erased");          // how many of today's last installs were erased
    QTest::addColumn<int>("resumedDaysAgo");  // -1: not on again since it stopped
    const QDate fixed(2024, 3, 10);
    const QDateTime clock = QDateTime::currentDateTimeUtc();
    const QDate real = clock.date();
    const int second = clock.time().msecsSinceStartOfDay() / 1000;
    QTest::newRow("sending, end of the day") << fixed << 86399 << 1.0 << -1 << -1 << 0 << -1;
    QTest::newRow("sending, just after midnight") << fixed << 60 << 1.0 << -1 << -1 << 0 << -1;
    QTest::newRow("sending, the real today") << real << second << 1.0 << -1 << -1 << 0 << -1;
    QTest::newRow("sampled") << fixed << 43200 << 0.25 << -1 << -1 << 0 << -1;
    QTest::newRow("stopped 20 days ago") << fixed << 86399 << 1.0 << 20 << -1 << 0 << -1;
    QTest::newRow("stopped 40 days ago, the real today") << real << second << 1.0 << 40 << -1 << 0 << -1;
    QTest::newRow("started yesterday") << fixed << 3600 << 1.0 << -1 << 1 << 0 << -1;
    QTest::newRow("today's last installs erased") << fixed << 86399 << 1.0 << -1 << -1 << 3 << -1;
    // Turned off at 14:00 of a day, on again at 09:30 of a later one: the last event is the last
    // that came within either stretch.
    QTest::newRow("off a fortnight, on again three days ago") << fixed << 86399 << 1.0 << 17 << -1 << 0 << 3;
    QTest::newRow("off since yesterday, on again this morning") << fixed << 43200 << 1.0 << 1 << -1 << 0 << 0;
    QTest::newRow("off a week, on again, the real today") << real << second << 1.0 << 9 << -1 << 0 << 2;
    QTest::newRow("started, off, on again, sampled") << fixed << 86399 << 0.25 << 20 << 30 << 0 << 10;
}

void TestAnalyticsLastEvent::isTheLastOfTheWholeHistory()
{
    QFETCH(QDate, today);
    QFETCH(int, now);
    QFETCH(double, sampleRate);
    QFETCH(int, stoppedDaysAgo);
    QFETCH(int, startedDaysAgo);
    QFETCH(int, erased);
    QFETCH(int, resumedDaysAgo);
    for (const qint64 inbox : {qint64(1), qint64(5001)}) {
        AppShape app{inbox, sampleRate, {}, false, {}, {}, {}};
        app.collection = standin::analytics::collectionOfDays(startedDaysAgo >= 0 ? std::optional<QDate>(today.addDays(-startedDaysAgo)) : std::nullopt,
                                                              stoppedDaysAgo >= 0 ? std::optional<QDate>(today.addDays(-stoppedDaysAgo)) : std::nullopt);
        if (resumedDaysAgo >= 0) {
            app.collection.last().until = standin::analytics::firstSecondOf(today.addDays(-stoppedDaysAgo)) + 14 * 3600;
            app.collection.append({standin::analytics::firstSecondOf(today.addDays(-resumedDaysAgo)) + 9 * 3600 + 1800, std::nullopt});
        }
        const auto ofToday = standin::analytics::installsOn(app, today, today, now);
        for (int i = 0; i < erased && i < ofToday.size(); ++i)
            app.erased.insert(standin::analytics::installIdText(ofToday[ofToday.size() - 1 - i]));
        const auto expected = lastEventEverSent(app, today, now);
        QVERIFY(expected);
        QCOMPARE(lastEventText(standin::analytics::lastEventAt(app, today, now)), lastEventText(expected));
    }
    // An app that never sent anything has no last event.
    QVERIFY(!standin::analytics::lastEventAt(AppShape{7, 1.0, {}, true, {}, {}, {}}, today, now));
}

void TestAnalyticsLastEvent::isFoundOnEveryDayAnythingArrives()
{
    // Apps whose installs all came on one day: each later day's last event is the last event of
    // those installs up to that day, whatever distance from the install day it lies at.
    int looked = 0;
    for (qint64 inbox = 1; inbox <= 10; ++inbox)
        for (int d = 0; d < 30; ++d) {
            const QDate day = QDate(2024, 1, 10).addDays(d);
            const AppShape app{inbox, 1.0, standin::analytics::collectionOfDays(day, std::nullopt), false, {}, {}, {}};
            QMap<int, int> lastSecondAt;  // days after the install day -> the last second an event came then
            for (const auto &install : standin::analytics::installsOn(app, day, day.addDays(60), 86399))
                for (const auto &event : standin::analytics::eventsOf(install, day.addDays(60), 86399))
                    lastSecondAt[event.dayOffset] = std::max(lastSecondAt.value(event.dayOffset, -1), event.secondOfDay);
            for (auto it = lastSecondAt.constBegin(); it != lastSecondAt.constEnd(); ++it) {
                const QDate today = day.addDays(it.key());
                const QDateTime expected(today, QTime(0, 0).addSecs(it.value()), Qt::UTC);
                // The installs of that one day alone (the app's later ones left out).
                const auto installsOfDay = [&](const QDate &of) {
                    return of == day ? standin::analytics::installsOn(app, day, today, 86399) : QList<standin::analytics::Install>();
                };
                QCOMPARE(lastEventText(standin::analytics::lastEventAt(app, today, 86399, installsOfDay)), lastEventText(expected));
                ++looked;
            }
        }
    QVERIFY(looked > 1000);
}

QTEST_APPLESS_MAIN(TestAnalyticsLastEvent)
#include "tst_analytics_last_event.moc"
