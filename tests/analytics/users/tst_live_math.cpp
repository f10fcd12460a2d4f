// The live cards' computations: journeys of the most recently active installs, the pulse window
// and slots (with times that do not parse), reason texts, rejection identities and positions.
#include "analytics/users/LiveMath.h"

#include <QTest>

namespace {
// Every event's age is measured back from this fixed UTC instant and the same value is passed to
// LiveMath::pulse, so no result depends on the machine's clock or time zone.
const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);

// The age is turned into whole milliseconds, so fractions survive: isoAgo(7.6) gives 09:59:52.400.
// A negative age gives an instant after kNow, which the future event row of pulse_data uses.
QString isoAgo(double seconds)
{
    return kNow.addMSecs(qint64(-seconds * 1000)).toString(Qt::ISODateWithMs);
}
// installRow is left unset here; a test that needs it sets it on the returned event. Without a
// name or an install those fields stay empty rather than becoming empty strings.
LiveEvent liveEvent(qint64 id, const QString &at, std::optional<QString> install = std::nullopt, std::optional<QString> name = std::nullopt,
                    bool debug = false)
{
    LiveEvent e;
    e.id = id;
    e.at = at;
    e.install = std::move(install);
    e.name = std::move(name);
    e.debug = debug;
    return e;
}
// Every rejection gets the same time, so two of them differ only by index, reason and prop. The
// braces fill the members in declaration order, with the third always left empty.
LiveRejection rejection(QString reason, std::optional<QString> prop = std::nullopt, qint64 index = 0)
{
    return LiveRejection{QStringLiteral("2024-03-05T10:00:00Z"), index, std::nullopt, std::move(reason), std::move(prop)};
}
} // namespace

// QTest runs each slot once, or once per row where a slot of the same name ending in _data fills a
// table. The slots share only the constant kNow, so they may run alone or in any order.
class TestLiveMath : public QObject {
    Q_OBJECT
private slots:
    void journeysKeepTheEightNewestInstalls()
    {
        // The list is built newest first with ids counting down from 100, so inst-0 to inst-9 get
        // ids 100 to 91 and the three older events 90, 89 and 88.
        QList<LiveEvent> events;
        qint64 id = 100;
        // Ten installs, newest first; then older events of the first and of the tenth install.
        for (int i = 0; i < 10; ++i)
            events << liveEvent(id--, isoAgo(i), QStringLiteral("inst-%1").arg(i));
        events << liveEvent(id--, isoAgo(20), QStringLiteral("inst-0"), QStringLiteral("app_open"), true);
        // inst-9 is tenth by its newest event, and a second, older event must not lift it into the
        // eight.
        events << liveEvent(id--, isoAgo(21), QStringLiteral("inst-9"));
        // With no install this event would make an eleventh journey, older than all the others, so
        // it is cut off too.
        events << liveEvent(id--, isoAgo(22));
        const QList<LiveMath::Journey> js = LiveMath::journeys(events);
        QCOMPARE(js.size(), 8);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(js[i].install, QStringLiteral("inst-%1").arg(i));
        // inst-0 has events 100 and 90; the newer one is its last.
        QCOMPARE(js[0].last.id, 100);
        QVERIFY(js[0].debug);  // one debug event among others marks the install
        QVERIFY(!js[1].debug);
        // One of the two events has no name and the other is app_open, so they do not collapse
        // into one chip.
        QCOMPARE(js[0].chips.size(), 2);
        QCOMPARE(js[0].chips.first().id, events[10].id);  // oldest first

        // Events without an install form one journey "-".
        const auto anonymous = LiveMath::journeys({liveEvent(2, isoAgo(1)), liveEvent(1, isoAgo(2))});
        QCOMPARE(anonymous.size(), 1);
        QCOMPARE(anonymous.first().install, QStringLiteral("-"));
        // Neither event carries an installRow, so the journey has no row either.
        QVERIFY(!anonymous.first().row);
    }

    void chipsCollapseRepeatsOldestFirst()
    {
        LiveEvent purchase = liveEvent(4, isoAgo(1), QStringLiteral("i"), QStringLiteral("purchase"));
        // Only the newest event carries the row, and that is enough for the whole journey to have
        // it.
        purchase.installRow = 77;
        const QList<LiveEvent> events{purchase, liveEvent(3, isoAgo(2), QStringLiteral("i"), QStringLiteral("paywall_view")),
                                      liveEvent(2, isoAgo(3), QStringLiteral("i"), QStringLiteral("paywall_view")),
                                      liveEvent(1, isoAgo(4), QStringLiteral("i"), QStringLiteral("app_open"))};
        const LiveMath::Journey j = LiveMath::journeys(events).first();
        QCOMPARE(j.row, std::optional<qint64>(77));
        QCOMPARE(j.last.id, 4);
        QCOMPARE(j.chips.size(), 3);
        QCOMPARE(j.chips[0].id, 1);
        // Events 3 and 2 are neighbours with the same name and become one chip with a count of 2.
        // It carries the id of the older one, 2, not of the newest repeat.
        QCOMPARE(j.chips[1].id, 2);
        QCOMPARE(j.chips[1].count, 2);
        QCOMPARE(j.chips[2].id, 4);
    }

    // Each row gives the expected window in seconds, the rate, the number of events inside the
    // window and the content of the newest slot; a lastSlot of -1 leaves that slot unchecked.
    void pulse_data()
    {
        QTest::addColumn<QList<LiveEvent>>("events");
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("perMinute");
        QTest::addColumn<int>("counted");
        QTest::addColumn<int>("lastSlot");

        // The ages run from 0 to about 9.9 s. A 300 s window in 40 slots makes each 7.5 s wide,
        // and 10 * i / 99 stays below that for i up to 74, hence 75 events in the last slot. The
        // rate is 99 / 5 = 19.8.
        QList<LiveEvent> recent99;
        for (int i = 0; i < 99; ++i)
            recent99 << liveEvent(i, isoAgo(10.0 * i / 99));
        QTest::newRow("99 events in 10 s: 5 minutes") << recent99 << 300.0 << 19.8 << 99 << 75;

        // One event more than in the row above, and the window is a minute although the oldest
        // event is only 19.8 s old.
        QList<LiveEvent> even100;
        for (int i = 0; i < 100; ++i)
            even100 << liveEvent(i, isoAgo(20.0 * i / 100));
        QTest::newRow("100 events over 20 s: 1 minute") << even100 << 60.0 << 100.0 << 100 << -1;

        // 90 % of 150 is 135, and the 135th newest, i = 134, is 2400 s old. The window still stops
        // at 300 s, which leaves the 134 events aged 0 to 133 s.
        QList<LiveEvent> old150;
        for (int i = 0; i < 150; ++i)
            old150 << liveEvent(i, isoAgo(i < 134 ? i : 2400));
        QTest::newRow("the 135th newest 40 minutes old") << old150 << 300.0 << 134.0 / 5 << 134 << -1;

        // The eleven older events are exactly as old as the 120 s window is long and are still
        // counted, so the far edge belongs to the window.
        QList<LiveEvent> mid;
        for (int i = 0; i < 100; ++i)
            mid << liveEvent(i, isoAgo(i < 89 ? 1 : 120));  // position 89 of the newest-first order is 2 minutes old
        QTest::newRow("window follows the 90 % event") << mid << 120.0 << 100.0 / 2 << 100 << -1;

        // Position 89 falls among the twenty unreadable times, so the window is the full 300 s.
        // Those twenty are then left out of the count and of the slots.
        QList<LiveEvent> unparsed;
        for (int i = 0; i < 100; ++i)
            unparsed << liveEvent(i, i < 80 ? isoAgo(1) : QStringLiteral("yesterday"));
        QTest::newRow("times that do not parse count as the oldest") << unparsed << 300.0 << 80.0 / 5 << 80 << 80;

        QTest::newRow("future event lands in the last slot") << QList<LiveEvent>{liveEvent(1, isoAgo(-30))} << 300.0 << 0.2 << 1 << 1;
        // An empty list still gets the five minute window, with a rate of zero.
        QTest::newRow("no events") << QList<LiveEvent>{} << 300.0 << 0.0 << 0 << 0;
    }
    void pulse()
    {
        QFETCH(QList<LiveEvent>, events);
        QFETCH(double, window);
        QFETCH(double, perMinute);
        QFETCH(int, counted);
        QFETCH(int, lastSlot);
        const LiveMath::Pulse p = LiveMath::pulse(events, kNow);
        QCOMPARE(p.windowSeconds, window);
        // Rates such as 134 / 5 have no exact binary form, so they are compared with a small
        // absolute tolerance.
        QVERIFY2(qAbs(p.perMinute - perMinute) < 1e-9, qPrintable(QString::number(p.perMinute)));
        // The slots together must hold exactly the counted events: none lost at an edge, none in
        // two slots.
        int total = 0;
        for (int c : p.buckets)
            total += c;
        QCOMPARE(total, counted);
        if (lastSlot >= 0)
            QCOMPARE(p.buckets[39], lastSlot);
    }

    void pulseCountsInstallsAndDebugInTheWindow()
    {
        const QList<LiveEvent> events{liveEvent(1, isoAgo(1), QStringLiteral("a"), std::nullopt, true),
                                      liveEvent(2, isoAgo(2), QStringLiteral("a")), liveEvent(3, isoAgo(3), QStringLiteral("b"), std::nullopt, true),
                                      liveEvent(4, isoAgo(4)), liveEvent(5, isoAgo(400), QStringLiteral("c"), std::nullopt, true)};
        const LiveMath::Pulse p = LiveMath::pulse(events, kNow);
        // Installs a and b count once each. The event without an install adds none, and c is 400 s
        // old, outside the 300 s window.
        QCOMPARE(p.installs, 2);
        // These are the debug events of a and b; the one of c is outside the window.
        QCOMPARE(p.debugEvents, 2);
        QCOMPARE(p.buckets[39], 4);  // 7.5 s slots: the four events of the last 4 s
        // 7.5 s ago falls into the slot before the last.
        QCOMPARE(LiveMath::pulse({liveEvent(1, isoAgo(7.6))}, kNow).buckets[38], 1);
    }

    void instantsOfBothForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");
        const qint64 base = kNow.toMSecsSinceEpoch();
        QTest::newRow("seconds") << QStringLiteral("2024-03-05T10:00:00Z") << base;
        // The digits are a fraction of a second, so .25 means 250 ms and not 25.
        QTest::newRow("fraction") << QStringLiteral("2024-03-05T10:00:00.25Z") << base + 250;
        // Noon at two hours ahead of UTC is the same instant as 10:00 UTC.
        QTest::newRow("offset") << QStringLiteral("2024-03-05T12:00:00+02:00") << base;
        // The text has the right form, but February has no 30th day, so it gives kUnparsedInstant
        // instead of rolling over into March.
        QTest::newRow("not a date") << QStringLiteral("2024-02-30T10:00:00Z") << LiveMath::kUnparsedInstant;
        QTest::newRow("empty") << QString() << LiveMath::kUnparsedInstant;
    }
    void instantsOfBothForms()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        QCOMPARE(LiveMath::instantOf(text), ms);
    }

    void reasonTexts_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<std::optional<QString>>("prop");
        QTest::addColumn<QString>("title");
        // Only the beginning of the detail is compared, so the rest of a sentence can be reworded
        // without touching this table.
        QTest::addColumn<QString>("detailStart");
        QTest::addColumn<bool>("dropped");
        using P = std::optional<QString>;
        // QTest checks each value's type against its column: plain literals are stored as QString,
        // while an absent prop has to be written P(), since a bare std::nullopt has another type.
        QTest::newRow("invalid_event") << "invalid_event" << P() << "Not an event" << "This entry of the events list" << true;
        QTest::newRow("invalid_name") << "invalid_name" << P() << "Bad event name" << "Names are lower case letters, digits and \"_\"" << true;
        QTest::newRow("invalid_props") << "invalid_props" << P() << "Bad props" << "props must be an object" << true;
        QTest::newRow("missing_step") << "missing_step" << P() << "Step missing" << "onboarding_step needs a \"step\" prop" << true;
        QTest::newRow("missing_screen") << "missing_screen" << P() << "Screen missing" << "screen_view needs a \"screen\" prop" << true;
        QTest::newRow("name_limit") << "name_limit" << P() << "Too many event names" << "The app already sends the most" << true;
        // Where a reason has two rows, the one with a prop expects it quoted in the detail and the
        // other expects a general wording.
        QTest::newRow("step_limit with prop") << "step_limit" << P("goals") << "Too many onboarding steps" << "The step \"goals\" was stored but has no funnel column" << false;
        QTest::newRow("step_limit") << "step_limit" << P() << "Too many onboarding steps" << "A step was stored but" << false;
        QTest::newRow("debug_limit") << "debug_limit" << P() << "Debug limit reached" << "Today's debug events" << true;
        QTest::newRow("prop_dropped with prop") << "prop_dropped" << P("email") << "Prop dropped" << "\"email\" was left out and the event kept" << false;
        QTest::newRow("prop_dropped") << "prop_dropped" << P() << "Prop dropped" << "A prop was left out" << false;
        QTest::newRow("user_id_dropped") << "user_id_dropped" << P() << "User id dropped" << "The user_id looked like an email" << false;
        QTest::newRow("user_prop_dropped with prop") << "user_prop_dropped" << P("name") << "User property dropped" << "\"name\" was not stored and the events were kept" << false;
        QTest::newRow("user_prop_dropped") << "user_prop_dropped" << P() << "User property dropped" << "A user property was not stored" << false;
        QTest::newRow("user_props_dropped") << "user_props_dropped" << P() << "User properties dropped" << "user_props must be an object" << false;
        // Reasons are matched by exact case. One that is not recognised becomes the title as it
        // came, and its event is reported as not stored.
        QTest::newRow("other letter case") << "Name_Limit" << P() << "Name_Limit" << "The event was not stored." << true;
        QTest::newRow("unknown") << "quota" << P("x") << "quota" << "The event was not stored." << true;
    }
    void reasonTexts()
    {
        QFETCH(QString, reason);
        QFETCH(std::optional<QString>, prop);
        QFETCH(QString, title);
        QFETCH(QString, detailStart);
        QFETCH(bool, dropped);
        const LiveMath::ReasonText t = LiveMath::reasonText(rejection(reason, prop));
        QCOMPARE(t.title, title);
        QVERIFY2(t.detail.startsWith(detailStart), qPrintable(t.detail));
        QCOMPARE(t.eventDropped, dropped);
    }

    void rejectionIdentitiesStayWhenNewerArrive()
    {
        const LiveRejection same = rejection(QStringLiteral("invalid_name"), QStringLiteral("p"), 2);
        const QString key = QStringLiteral("2024-03-05T10:00:00Z|2|invalid_name||p");
        // Equal rejections are numbered from the end of the list, the oldest keeping the bare key.
        // Numbering from the top would rename every older row whenever a duplicate arrived.
        QCOMPARE(LiveMath::rejectionIDs({same, same, same}), (QStringList{key + "#2", key + "#1", key}));
        // A newer duplicate on top: the rows below keep their identities.
        LiveRejection other = same;
        other.index = -1;
        // The rejection in between has another index and so another key; it does not add to the
        // numbering of the two equal ones.
        QCOMPARE(LiveMath::rejectionIDs({same, other, same}), (QStringList{key + "#1", "2024-03-05T10:00:00Z|-1|invalid_name||p", key}));
        QCOMPARE(LiveMath::batchPosition(other), QStringLiteral("whole batch"));
        // The index counts from 0 and the text from 1, while -1 stands for the batch as a whole.
        QCOMPARE(LiveMath::batchPosition(rejection(QStringLiteral("x"), std::nullopt, 0)), QStringLiteral("event #1 of its batch"));
        QCOMPARE(LiveMath::batchPosition(rejection(QStringLiteral("x"), std::nullopt, 4)), QStringLiteral("event #5 of its batch"));
    }

    void rateTexts_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("one digit") << 3.46 << "3.5";
        // The number of decimals follows the rate before rounding: 9.96 is below ten, so it keeps
        // its one decimal and reads 10.0, not 10.
        QTest::newRow("rounds up to ten") << 9.96 << "10.0";
        // Rounding half to even would give 12 here.
        QTest::newRow("half away from zero") << 12.5 << "13";
        QTest::newRow("grouped") << 1234.4 << "1,234";
    }
    void rateTexts()
    {
        QFETCH(double, rate);
        QFETCH(QString, text);
        QCOMPARE(LiveMath::rateText(rate), text);
    }
};

// This main creates no application object, so a test added here cannot rely on an event loop or on
// widgets.
QTEST_APPLESS_MAIN(TestLiveMath)
#include "tst_live_math.moc"
