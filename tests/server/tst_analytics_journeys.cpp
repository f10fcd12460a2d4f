// The analytics stand-in's journeys counted as the events are made: the events handed to a visitor
// are eventsOf()'s, in its order, and the journeys counted from them (an install's, and every
// install's of a period) are those journeyOf() counts from the list, for apps that send every
// day, sampled, stopped, started late or with installs erased, at a fixed day, just after its
// midnight and at the real today; and a day's journeys kept for the next route read as they
// would be worked out again, later the same day, earlier, at another today (a kept day read again
// at a later today, within the seconds it holds for at its own) and for another shape of the same
// app.
#include "routes/AnalyticsModel.h"

#include <QDateTime>
#include <QTest>

#include <limits>

namespace {

namespace journeysSim = standin::analytics;

struct JourneyCase {
    journeysSim::AppShape app;
    QDate today;
    int now = 86399;
};

} // namespace

Q_DECLARE_METATYPE(JourneyCase)

namespace {

// Every field of a journey, as text (so that a difference shows which one).
QString journeyText(const journeysSim::Journey &j)
{
    const auto at = [](const std::optional<double> &v) { return v ? QString::number(*v, 'f', 0) : QStringLiteral("-"); };
    QStringList steps;
    for (auto it = j.stepAt.constBegin(); it != j.stepAt.constEnd(); ++it)
        steps << it.key() + '=' + QString::number(it.value(), 'f', 0);
    steps.sort();
    return QStringLiteral("started %1 completed %2 paywall %3 trial %4 paid %5 refunded %6 steps [%7] first paywall %8 sessions %9 cents %10")
        .arg(at(j.startedAt), at(j.completedAt), at(j.paywallAt), at(j.trialAt), at(j.paidAt), at(j.refundedAt), steps.join(','),
             j.firstPaywall)
        .arg(j.sessions)
        .arg(j.cents);
}

QString eventText(const QString &name, int dayOffset, int second, const QHash<QString, QString> &props, std::optional<qint64> cents)
{
    QStringList p;
    for (auto it = props.constBegin(); it != props.constEnd(); ++it)
        p << it.key() + '=' + it.value();
    p.sort();
    return QStringLiteral("%1 +%2d %3s {%4} %5").arg(name).arg(dayOffset).arg(second).arg(p.join(',')).arg(cents ? QString::number(*cents) : "-");
}

// A day's journeys as worked out afresh from its installs and their arrived milestone events, and
// as dayJourneys() reads them (kept or not), one line an install.
QStringList workedOutDay(const journeysSim::AppShape &app, const QDate &day, const QDate &today, int now)
{
    QStringList out;
    for (const journeysSim::Install &in : journeysSim::installsOn(app, day, today, now))
        out << QString::number(in.id) + ' ' + journeyText(journeysSim::journeyOf(in, journeysSim::eventsOf(in, today, now, journeysSim::EventSet::milestones)));
    return out;
}

QStringList keptDayText(const journeysSim::DayJourneys &ofDay)
{
    QStringList out;
    for (qsizetype i = 0; i < ofDay.installs.size(); ++i)
        out << QString::number(ofDay.installs[i].id) + ' ' + journeyText(ofDay.journeys[i]);
    return out;
}

} // namespace

class TestAnalyticsJourneys : public QObject {
    Q_OBJECT
private slots:
    void countedAsMadeAreTheListsJourneys_data();
    void countedAsMadeAreTheListsJourneys();
    void periodJourneysAreThePeriodInstalls_data() { countedAsMadeAreTheListsJourneys_data(); }
    void periodJourneysAreThePeriodInstalls();
    void keptDaysReadAsWorkedOutAgain();
    void keptDayReadAtAnotherTodayIsThatTodays();
};

void TestAnalyticsJourneys::countedAsMadeAreTheListsJourneys_data()
{
    QTest::addColumn<JourneyCase>("c");
    const QDate fixed(2024, 3, 10);
    const QDateTime clock = QDateTime::currentDateTimeUtc();
    const journeysSim::AppShape full{7, 1.0, {}, false, {}, {}, {}};
    QTest::newRow("every day, end of the day") << JourneyCase{full, fixed};
    QTest::newRow("every day, just after midnight") << JourneyCase{full, fixed, 60};
    QTest::newRow("every day, the real today") << JourneyCase{full, clock.date(), clock.time().msecsSinceStartOfDay() / 1000};
    journeysSim::AppShape sampled = full;
    sampled.inboxId = 12;
    sampled.sampleRate = 0.25;
    sampled.platform = QStringLiteral("android");
    QTest::newRow("sampled") << JourneyCase{sampled, fixed, 43200};
    journeysSim::AppShape stopped = full;
    stopped.inboxId = 31;
    stopped.collection = journeysSim::collectionOfDays(std::nullopt, fixed.addDays(-12));
    QTest::newRow("stopped 12 days ago") << JourneyCase{stopped, fixed};
    // Turned off one afternoon, on again a fortnight later one morning.
    journeysSim::AppShape offAndOn = full;
    offAndOn.inboxId = 38;
    offAndOn.collection = {{std::numeric_limits<qint64>::min(), journeysSim::firstSecondOf(fixed.addDays(-20)) + 14 * 3600},
                           {journeysSim::firstSecondOf(fixed.addDays(-6)) + 9 * 3600 + 1800, std::nullopt}};
    QTest::newRow("off 14 days, on again") << JourneyCase{offAndOn, fixed, 61000};
    journeysSim::AppShape late = full;
    late.inboxId = 44;
    late.collection = journeysSim::collectionOfDays(fixed.addDays(-12), std::nullopt);
    late.platform = QStringLiteral("mac");
    QTest::newRow("started twelve days ago") << JourneyCase{late, fixed, 50000};
    journeysSim::AppShape erased = full;
    for (const journeysSim::Install &in : journeysSim::installsOn(full, fixed.addDays(-5), fixed, 86399).mid(0, 6))
        erased.erased.insert(journeysSim::installIdText(in));
    QTest::newRow("installs erased") << JourneyCase{erased, fixed};
}

void TestAnalyticsJourneys::countedAsMadeAreTheListsJourneys()
{
    QFETCH(JourneyCase, c);
    int installs = 0, withSteps = 0, paid = 0;
    for (QDate day = c.today.addDays(-50); day <= c.today; day = day.addDays(1)) {
        for (const journeysSim::Install &in : journeysSim::installsOn(c.app, day, c.today, c.now)) {
            ++installs;
            for (const journeysSim::EventSet set : {journeysSim::EventSet::all, journeysSim::EventSet::milestones}) {
                const QList<journeysSim::Event> listed = journeysSim::eventsOf(in, c.today, c.now, set);
                QStringList expected, visited;
                for (const journeysSim::Event &e : listed)
                    expected << eventText(e.name, e.dayOffset, e.secondOfDay, e.props, e.cents);
                journeysSim::visitEventsOf(in, c.today, c.now, set,
                              [&](const QString &name, int dayOffset, int second, const QHash<QString, QString> &props, std::optional<qint64> cents) {
                                  visited << eventText(name, dayOffset, second, props, cents);
                              });
                QCOMPARE(visited, expected);
                const journeysSim::Journey fromList = journeysSim::journeyOf(in, listed);
                QCOMPARE(journeyText(journeysSim::journeyOf(in, c.today, c.now, set)), journeyText(fromList));
                withSteps += !fromList.stepAt.isEmpty();
                paid += fromList.reached(journeysSim::Milestone::paid);
            }
        }
    }
    // The journeys compared hold what every field can: steps, purchases.
    QVERIFY(installs > 0);
    QVERIFY(withSteps > 0);
    QVERIFY(paid > 0);
}

void TestAnalyticsJourneys::periodJourneysAreThePeriodInstalls()
{
    QFETCH(JourneyCase, c);
    for (const journeysSim::Filter &f : {journeysSim::Filter::fromQuery({}, c.today, 30), journeysSim::Filter::fromQuery({{"platform", "ios"}, {"did", "purchase"}}, c.today, 20),
                            journeysSim::Filter::fromQuery({{"variant", "benefits"}, {"experiment", "paywall_copy"}}, c.today, 45)}) {
        QStringList expected, counted;
        QHash<qint64, QList<journeysSim::Install>> expectedDays, countedDays;
        journeysSim::forEachPeriodInstall(
            c.app, f, c.today, c.now,
            [&](const journeysSim::Install &in, const QList<journeysSim::Event> &, const journeysSim::Journey &j) { expected << QString::number(in.id) + ' ' + journeyText(j); },
            &expectedDays, journeysSim::EventSet::milestones);
        journeysSim::forEachPeriodJourney(
            c.app, f, c.today, c.now, [&](const journeysSim::Install &in, const journeysSim::Journey &j) { counted << QString::number(in.id) + ' ' + journeyText(j); },
            &countedDays);
        QCOMPARE(counted, expected);
        QStringList fromList;
        for (const journeysSim::CountedInstall &in : journeysSim::periodInstalls(c.app, f, c.today, c.now))
            fromList << QString::number(in.install.id) + ' ' + journeyText(in.journey);
        QCOMPARE(fromList, expected);
        QCOMPARE(countedDays.keys().size(), expectedDays.keys().size());
        for (auto it = expectedDays.constBegin(); it != expectedDays.constEnd(); ++it) {
            QList<qint64> ids, countedIds;
            for (const journeysSim::Install &in : it.value())
                ids << in.id;
            for (const journeysSim::Install &in : countedDays.value(it.key()))
                countedIds << in.id;
            QCOMPARE(countedIds, ids);
        }
    }
}

void TestAnalyticsJourneys::keptDaysReadAsWorkedOutAgain()
{
    // One app three ways (as it is, with installs erased, paused since yesterday), read in turns at
    // times of the day going forward and back, on two todays.
    const QDate fixed(2024, 3, 10);
    const journeysSim::AppShape full{9, 1.0, {}, false, {}, QStringLiteral("ios"), {}};
    journeysSim::AppShape erased = full;
    for (const journeysSim::Install &in : journeysSim::installsOn(full, fixed.addDays(-2), fixed, 86399).mid(2, 5))
        erased.erased.insert(journeysSim::installIdText(in));
    journeysSim::AppShape paused = full;
    paused.collection = journeysSim::collectionOfDays(std::nullopt, fixed.addDays(-1));
    const QList<int> nows = {60, 3600, 3601, 29000, 52000, 52001, 86399, 40000, 61};
    int changed = 0, days = 0;
    for (const QDate &today : {fixed, fixed.addDays(1)}) {
        for (const int now : nows) {
            for (const journeysSim::AppShape &app : {full, erased, paused}) {
                for (QDate day = today.addDays(-16); day <= today; day = day.addDays(1)) {
                    const auto ofDay = journeysSim::dayJourneys(app, day, today, now);
                    QCOMPARE(ofDay->journeys.size(), ofDay->installs.size());
                    QCOMPARE(keptDayText(*ofDay), workedOutDay(app, day, today, now));
                    ++days;
                    changed += journeysSim::dayJourneys(app, day, today, 86399)->journeys.size() != ofDay->journeys.size();
                }
            }
        }
    }
    // Some days read differently later that day: the kept ones had to be let go.
    QVERIFY(days > 0);
    QVERIFY(changed > 0);
}

void TestAnalyticsJourneys::keptDayReadAtAnotherTodayIsThatTodays()
{
    // Each day of the last three weeks kept at a today and a time of day (read twice: the second
    // read is the kept one), then read at later todays at the same time and an hour later, which
    // lie within the seconds the kept day reads the same for at its own today: each read is what
    // its own today works out, not the day kept for another.
    const QDate fixed(2024, 3, 10);
    const journeysSim::AppShape app{77, 1.0, {}, false, {}, QStringLiteral("ios"), {}};
    int reads = 0, otherThanKept = 0;
    for (const int now : {86399 - 3600, 43200}) {
        for (QDate day = fixed.addDays(-20); day <= fixed; day = day.addDays(1)) {
            const auto kept = journeysSim::dayJourneys(app, day, fixed, now);
            QVERIFY(journeysSim::dayJourneys(app, day, fixed, now) == kept);
            const QStringList keptText = keptDayText(*kept);
            QCOMPARE(keptText, workedOutDay(app, day, fixed, now));
            for (const QDate &today : {fixed.addDays(1), fixed.addDays(3)}) {
                for (const int later : {now, now + 3600}) {
                    const QStringList expected = workedOutDay(app, day, today, later);
                    QCOMPARE(keptDayText(*journeysSim::dayJourneys(app, day, today, later)), expected);
                    ++reads;
                    otherThanKept += expected != keptText;
                }
            }
        }
    }
    // The later todays add milestones to some of the days: a kept day read for them would show.
    QVERIFY(reads > 0);
    QVERIFY(otherThanKept > 0);
}

QTEST_APPLESS_MAIN(TestAnalyticsJourneys)
#include "tst_analytics_journeys.moc"
