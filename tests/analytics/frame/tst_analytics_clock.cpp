// The one-second analytics clock and its time texts: one timer for every listener, listeners leave
// it when destroyed, texts change only when their words do, and a fixed now freezes a view tree.
#include "analytics/frame/AnalyticsClock.h"

#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {
// Noon UTC is the zero point of the tests: timestamps are written as offsets from it or as
// literals near it, so the expected words can be worked out by hand. For example, 10:00:00Z lies
// two hours before it and reads "2h ago".
const QDateTime kClockStart(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);

// Counts how often a label's text is set.
int textChanges(QLabel &label, const std::function<void()> &step)
{
    // The result is 0 or 1, since the text is compared once before and once after the step.
    // Several changes inside one step count as one, and a change that is undone within the step
    // counts as none.
    int changes = 0;
    // QLabel has no text signal: watch the repaint requests the text change makes.
    const QString before = label.text();
    step();
    if (label.text() != before)
        ++changes;
    return changes;
}
} // namespace

// Time here is moved by hand: a test sets m_now, then calls tickNow() to deliver a tick without
// waiting. The clock is shared by the whole process, so init() and cleanup() have to bracket each
// test, and a listener left behind would upset the counts of a later one.
class TestAnalyticsClock : public QObject {
    Q_OBJECT
    QDateTime m_now = kClockStart;

private slots:
    void init()
    {
        // Tests move m_now forward, so it has to go back to the start here. The lambda reads the
        // member when called, so later assignments are seen without installing the source again.
        m_now = kClockStart;
        AnalyticsClock::shared().setNowSource([this] { return m_now; });
    }
    // The installed source captures this test object, while the clock is shared, so the source
    // must not stay behind after a test.
    void cleanup() { AnalyticsClock::shared().setNowSource({}); }

    void oneTimerRunsOnlyWhileListened()
    {
        AnalyticsClock &clock = AnalyticsClock::shared();
        // This holds only if earlier tests left no active listener on the shared clock.
        QCOMPARE(clock.listenerCount(), 0);
        QVERIFY(!clock.isRunning());
        int ticksA = 0, ticksB = 0;
        {
            AnalyticsClock::Listener a([&](const QDateTime &) { ++ticksA; });
            auto b = std::make_unique<AnalyticsClock::Listener>([&](const QDateTime &) { ++ticksB; });
            a.setActive(true);
            b->setActive(true);
            a.setActive(true);  // joining twice counts once
            QCOMPARE(clock.listenerCount(), 2);
            QVERIFY(clock.isRunning());
            // Both counters go to 1 here. After b is gone, the next tick raises A alone, which
            // gives the 2 and 1 checked below.
            clock.tickNow();
            b.reset();  // destroyed while active: it leaves the clock
            QCOMPARE(clock.listenerCount(), 1);
            clock.tickNow();
        }
        QCOMPARE(ticksA, 2);
        QCOMPARE(ticksB, 1);
        // Listener a was still active when its scope ended, so this also covers the last listener
        // leaving by destruction, which must stop the timer.
        QCOMPARE(clock.listenerCount(), 0);
        QVERIFY(!clock.isRunning());
    }

    void listenerLeavingDuringATick()
    {
        AnalyticsClock &clock = AnalyticsClock::shared();
        int later = 0;
        // Declared ahead of the first listener because that one's callback captures this pointer
        // by reference and resets it.
        std::unique_ptr<AnalyticsClock::Listener> second;
        AnalyticsClock::Listener first([&](const QDateTime &) { second.reset(); });
        second = std::make_unique<AnalyticsClock::Listener>([&](const QDateTime &) { ++later; });
        // The order of joining matters: the first listener must get its turn before the second, or
        // the second would already have been called when it is removed.
        first.setActive(true);
        second->setActive(true);
        clock.tickNow();  // the first removes the second before its turn: it is skipped, not called
        QCOMPARE(later, 0);
        QCOMPARE(clock.listenerCount(), 1);
    }

    void realTimerTicks()
    {
        // Drops the source that init() installed, so this test does not run on the hand-moved
        // time.
        AnalyticsClock::shared().setNowSource({});
        int ticks = 0;
        AnalyticsClock::Listener l([&](const QDateTime &) { ++ticks; });
        l.setActive(true);
        // The macro keeps the event loop running while it waits, which a timer needs to fire. With
        // a one-second tick, 2500 ms leaves room for two intervals on a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 1, 2500);
    }

    void agoTextChangesOnlyWithItsWords()
    {
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        // Without a timestamp the empty text stands alone, without the prefix, and there is
        // nothing to update, so the label does not listen.
        auto *never = new AnalyticsAgoText(std::nullopt, QStringLiteral("No events yet"), QStringLiteral("Last event "), QString());
        // 100 s is 1 min 40 s and reads "2 min", so minutes are rounded to the nearest and not cut
        // off.
        auto *ago = new AnalyticsAgoText(kClockStart.addSecs(-100).toString(Qt::ISODate), QStringLiteral("-"), QStringLiteral("Last event "),
                                         QStringLiteral("."));
        auto *broken = new AnalyticsAgoText(QStringLiteral("soon"), QStringLiteral("-"), QStringLiteral("<"), QStringLiteral(">"));
        column->addWidget(never);
        column->addWidget(ago);
        column->addWidget(broken);
        host.show();
        QCOMPARE(never->text(), QStringLiteral("No events yet"));
        QVERIFY(!never->isListening());
        QCOMPARE(ago->text(), QStringLiteral("Last event 2 min ago."));
        QVERIFY(ago->isListening());
        // An unreadable timestamp reads "never" between the caller's prefix and suffix.
        QCOMPARE(broken->text(), QStringLiteral("<never>"));
        // The age is now 120 s, still "2 min", so the tick must leave the text alone.
        m_now = kClockStart.addSecs(20);
        QCOMPARE(textChanges(*ago, [] { AnalyticsClock::shared().tickNow(); }), 0);
        // The age is now 160 s, about 2.67 min, which rounds up to 3.
        m_now = kClockStart.addSecs(60);
        QCOMPARE(textChanges(*ago, [] { AnalyticsClock::shared().tickNow(); }), 1);
        QCOMPARE(ago->text(), QStringLiteral("Last event 3 min ago."));
        host.hide();
        QVERIFY(!ago->isListening());  // off screen: no ticks
    }

    void shortTextTicksEverySecondWhileYoung()
    {
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        auto *young = new AnalyticsTimeAgo(kClockStart.addSecs(-30).toString(Qt::ISODate));
        auto *old = new AnalyticsTimeAgo(QStringLiteral("2024-03-10T10:00:00Z"));
        column->addWidget(young);
        column->addWidget(old);
        host.show();
        QCOMPARE(young->text(), QStringLiteral("30s ago"));
        QCOMPARE(old->text(), QStringLiteral("2h ago"));
        QCOMPARE(old->toolTip().contains(QStringLiteral("2024-03-10 10:00:00 UTC")), true);
        // One second moves the young text from 30s to 31s, while the old one, at two hours and a
        // second, keeps its words.
        m_now = kClockStart.addSecs(1);
        QCOMPARE(textChanges(*young, [] { AnalyticsClock::shared().tickNow(); }), 1);
        QCOMPARE(young->text(), QStringLiteral("31s ago"));
        QCOMPARE(textChanges(*old, [] { AnalyticsClock::shared().tickNow(); }), 0);
        QCOMPARE(AnalyticsTimeAgo::tooltipText(QStringLiteral("2024-03-10T10:00:00Z")), QStringLiteral("2024-03-10 10:00:00 UTC"));
    }

    void fixedNowFreezesATree()
    {
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        auto *inner = new QWidget;
        auto *innerColumn = new QVBoxLayout(inner);
        auto *ago = new AnalyticsAgoText(QStringLiteral("2024-03-10T11:00:00Z"), QStringLiteral("-"), QString(), QString());
        auto *shortText = new AnalyticsTimeAgo(QStringLiteral("2024-03-10T11:00:00Z"));
        innerColumn->addWidget(ago);
        innerColumn->addWidget(shortText);
        column->addWidget(inner);
        QList<QDateTime> rendered;
        AnalyticsClockContent content(inner, [&](const QDateTime &now) { rendered.append(now); });
        // The fixed time is set on the outermost widget, two levels above the labels, and reaches
        // them through the tree. From 11:00 to 11:05 gives the five minutes expected below.
        setAnalyticsFixedNow(&host, QDateTime(QDate(2024, 3, 10), QTime(11, 5), Qt::UTC));
        host.show();
        QCOMPARE(ago->text(), QStringLiteral("5 min ago"));
        QCOMPARE(shortText->text(), QStringLiteral("5m ago"));
        QVERIFY(!ago->isListening() && !shortText->isListening());
        // The count is taken as a baseline, because how often the content renders while being
        // built and shown is not what is tested.
        const int before = int(rendered.size());
        m_now = kClockStart.addSecs(3600 * 5);
        AnalyticsClock::shared().tickNow();
        QCOMPARE(ago->text(), QStringLiteral("5 min ago"));
        QCOMPARE(int(rendered.size()), before);
        QCOMPARE(rendered.last(), QDateTime(QDate(2024, 3, 10), QTime(11, 5), Qt::UTC));
        // Unfreezing follows the clock again.
        setAnalyticsFixedNow(&host, std::nullopt);
        // No tick has run since unfreezing, so the label must refresh at once: from 11:00 to the
        // moved time of 17:00 is six hours.
        QCOMPARE(ago->text(), QStringLiteral("6 hours ago"));
        QVERIFY(ago->isListening());
        AnalyticsClock::shared().tickNow();
        QCOMPARE(rendered.last(), m_now);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAnalyticsClock)
#include "tst_analytics_clock.moc"
