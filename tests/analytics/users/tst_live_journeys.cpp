// "Installs right now" as its list changes: a row whose install leaves fades out where it stood,
// rows that change places slide from where they were to where they go, a change that comes
// while one plays goes on from where the rows are drawn, and how long a change takes (shorter
// with reduced motion; none where motion is instant or the card is not shown). The change is
// stopped half-way by its own animation's time and the card is drawn, so what a person sees
// is checked as well as where the card says it draws.
#include "analytics/frame/AnalyticsClock.h"
#include "analytics/users/LiveCards.h"
#include "platform/MotionPreference.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include "support/Settle.h"
#include "support/TestSupport.h"

#include <QAbstractAnimation>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace {

const QDateTime kJourneysNow(QDate(2024, 3, 10), QTime(12, 0, 0), Qt::UTC);

// One event of `install`, `secondsAgo` before kJourneysNow.
LiveEvent journeysEvent(qint64 id, const QString &install, int secondsAgo)
{
    LiveEvent e;
    e.id = id;
    e.at = kJourneysNow.addSecs(-secondsAgo).toString(Qt::ISODate);
    e.name = QStringLiteral("screen_view");
    e.install = install;
    e.installRow = id;
    e.platform = QStringLiteral("ios");
    e.version = QStringLiteral("2.4.1");
    return e;
}

// One event per install, newest first: `installs` in the order given, each older than the last.
QList<LiveEvent> journeysEvents(const QStringList &installs, int firstAge = 30)
{
    QList<LiveEvent> events;
    for (int i = 0; i < installs.size(); ++i)
        events.append(journeysEvent(100 + i, installs[i], firstAge + 10 * i));
    return events;
}

class JourneysTestHost : public QWidget {
public:
    JourneysTestHost()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        card = new LiveJourneysCard(this);
        card->setListHeight(LiveListHeight::natural());
        layout->addWidget(card);
        layout->addStretch(1);
        setAnalyticsFixedNow(this, kJourneysNow);
        resize(520, 560);
    }
    LiveJourneysCard *card;
    int rowOf(const QString &install) const
    {
        const auto &journeys = card->model()->journeys();
        for (int row = 0; row < journeys.size(); ++row)
            if (journeys[row].install == install)
                return row;
        return -1;
    }
    QRect placeOf(const QString &install) const { return card->list()->visualRect(card->model()->index(rowOf(install), 0)); }
    // The whole host drawn now, and a rectangle of the list's viewport in its coordinates.
    QImage drawn() { return grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QRect inHost(const QRect &viewportRect) const
    {
        return QRect(card->list()->viewport()->mapTo(this, viewportRect.topLeft()), viewportRect.size());
    }
    // Stops the running change at `share` of its time.
    void stopChangeAt(qreal share) const
    {
        QAbstractAnimation *change = card->changeAnimation();
        change->pause();
        change->setCurrentTime(int(std::lround(change->duration() * share)));
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::pageBackground()); }
};

// How much is drawn in `area` over the card's own fill: the summed channel distance from it.
qint64 journeysInk(const QImage &image, const QRect &area)
{
    const QColor fill = Theme::cardBackground();
    qint64 ink = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            ink += std::abs(qRed(c) - fill.red()) + std::abs(qGreen(c) - fill.green()) + std::abs(qBlue(c) - fill.blue());
        }
    return ink;
}

// The middle height of the green status dots drawn in the host's column `x` (none: nullopt).
std::optional<qreal> journeysGreenDotY(const QImage &image, int x)
{
    int sum = 0, count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb c = image.pixel(x, y);
        if (qGreen(c) > qRed(c) + 60 && qGreen(c) > qBlue(c) + 30) {
            sum += y;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    return qreal(sum) / count;
}

} // namespace

class TestLiveJourneys : public QObject {
    Q_OBJECT
private slots:
    // The events without an install are one row named for what they are, not as an install: a
    // screen reader heard "Install -" beside "Install a1".
    void eventsWithoutAnInstallAreNoInstallRow()
    {
        JourneysTestHost host;
        QList<LiveEvent> events = journeysEvents({QStringLiteral("a1"), QStringLiteral("b2")});
        for (const qint64 id : {200, 201}) {
            LiveEvent e = journeysEvent(id, QString(), 5);
            e.install.reset();
            e.installRow.reset();
            events.prepend(e);
        }
        host.card->setEvents(events);
        const LiveJourneysModel *model = host.card->model();
        QCOMPARE(model->rowCount(), 3);
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data(Qt::AccessibleTextRole).toString();
        QCOMPARE(names, (QStringList{QStringLiteral("Events without an install"), QStringLiteral("Install a1"), QStringLiteral("Install b2")}));
        QVERIFY(!model->journeys().first().row);  // nothing to open
    }

    void init()
    {
        MotionPreference::instance().setReduceMotion(false);
        kit::setInstantMotionForTesting(false);
    }
    void cleanup()
    {
        MotionPreference::instance().setReduceMotion(false);
        kit::setInstantMotionForTesting(false);
    }

    // "c" comes back with a new event: it slides from the bottom to the top while "a" and "b"
    // slide down a row; half-way each is drawn between its old and its new place, its green dot
    // with it, and at the end each stands at its place.
    void rowsThatMoveSlideToTheirPlace()
    {
        JourneysTestHost host;
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        LiveJourneysCard *card = host.card;
        card->setEvents(journeysEvents({QStringLiteral("aaaa1111"), QStringLiteral("bbbb2222"), QStringLiteral("cccc3333")}));
        QVERIFY(!card->changing());  // the first list is there at once
        testsupport::deliverPostedEvents();
        const QRect wasA = host.placeOf(QStringLiteral("aaaa1111"));
        const QRect wasC = host.placeOf(QStringLiteral("cccc3333"));

        QList<LiveEvent> events = journeysEvents({QStringLiteral("aaaa1111"), QStringLiteral("bbbb2222"), QStringLiteral("cccc3333")});
        events.prepend(journeysEvent(200, QStringLiteral("cccc3333"), 2));  // fresh: its dot is green
        card->setEvents(events);
        QCOMPARE(host.rowOf(QStringLiteral("cccc3333")), 0);
        QVERIFY(card->changing());
        QCOMPARE(card->changeAnimation()->duration(), 300);
        const QRect toA = host.placeOf(QStringLiteral("aaaa1111"));
        const QRect toC = host.placeOf(QStringLiteral("cccc3333"));
        QCOMPARE(toC.top(), wasA.top());

        // At its start every row is still where it was.
        host.stopChangeAt(0);
        QCOMPARE(card->shownRowRect(host.rowOf(QStringLiteral("cccc3333"))).top(), wasC.top());
        QCOMPARE(card->shownRowRect(host.rowOf(QStringLiteral("aaaa1111"))).top(), wasA.top());

        host.stopChangeAt(0.5);
        const qreal done = card->changeProgress();
        QVERIFY2(done > 0.5 && done < 1, "the change eases out");
        const QRect halfC = card->shownRowRect(host.rowOf(QStringLiteral("cccc3333")));
        const QRect halfA = card->shownRowRect(host.rowOf(QStringLiteral("aaaa1111")));
        QVERIFY(halfC.top() > toC.top() && halfC.top() < wasC.top());
        QVERIFY(halfA.top() > wasA.top() && halfA.top() < toA.top());
        QVERIFY(std::abs(halfC.top() - (wasC.top() + (toC.top() - wasC.top()) * done)) <= 1);
        const QImage half = host.drawn();
        half.save(testsupport::artifactsDir(QStringLiteral("screens")) + QStringLiteral("/analytics-live-journeys-reorder-half.png"));

        QVERIFY(card->changeAnimation()->state() == QAbstractAnimation::Paused);
        card->changeAnimation()->setCurrentTime(card->changeAnimation()->duration());
        QVERIFY(!card->changing());
        for (int row = 0; row < card->model()->rowCount(); ++row)
            QCOMPARE(card->shownRowRect(row), card->list()->visualRect(card->model()->index(row, 0)));
        const QImage end = host.drawn();

        // The fresh row's green dot is drawn where the row is: half-way on its way, at the end
        // at the top.
        const int dotX = host.inHost(toC).left() + 16 + 3;
        const std::optional<qreal> endDot = journeysGreenDotY(end, dotX);
        const std::optional<qreal> halfDot = journeysGreenDotY(half, dotX);
        QVERIFY(endDot && halfDot);
        QVERIFY(std::abs(*endDot - host.inHost(toC).top() - (*halfDot - host.inHost(halfC).top())) <= 1);
        QVERIFY(*halfDot > *endDot + 10);
    }

    // "c", the last row, leaves: half-way it is still drawn where it stood, fainter, under a list
    // that shrinks towards two rows; at the end it is gone and the list is two rows tall.
    void aLeavingRowFadesOutWhereItStood()
    {
        JourneysTestHost host;
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        LiveJourneysCard *card = host.card;
        card->setEvents(journeysEvents({QStringLiteral("aaaa1111"), QStringLiteral("bbbb2222"), QStringLiteral("cccc3333")}));
        testsupport::deliverPostedEvents();
        const QRect wasC = host.placeOf(QStringLiteral("cccc3333"));
        const int threeRows = card->list()->height();
        const QImage before = host.drawn();

        card->setEvents(journeysEvents({QStringLiteral("aaaa1111"), QStringLiteral("bbbb2222")}));
        QCOMPARE(card->model()->rowCount(), 2);
        QCOMPARE(card->countText(), QStringLiteral("newest 2"));
        QVERIFY(card->changing());
        QCOMPARE(card->leavingRows().size(), 1);
        QCOMPARE(card->leavingRows().first().journey.install, QStringLiteral("cccc3333"));
        QCOMPARE(card->leavingRect(0), wasC);
        const int twoRows = card->list()->contentHeight();
        QVERIFY(twoRows < threeRows);

        host.stopChangeAt(0.5);
        testsupport::deliverPostedEvents();  // the list's height follows
        const qreal opacity = card->leavingOpacity(0);
        QVERIFY(opacity > 0 && opacity < 1);
        QVERIFY(std::abs(opacity - (1 - card->changeProgress())) < 1e-9);
        QVERIFY(card->list()->height() > twoRows && card->list()->height() < threeRows);
        QCOMPARE(card->leavingRect(0), wasC);
        const QImage half = host.drawn();
        half.save(testsupport::artifactsDir(QStringLiteral("screens")) + QStringLiteral("/analytics-live-journeys-leave-half.png"));
        // The part of the row still inside the list is drawn, fainter than before.
        const QRect stillShown = wasC.intersected(card->list()->viewport()->rect());
        QVERIFY(!stillShown.isEmpty());
        const qint64 fullInk = journeysInk(before, host.inHost(stillShown));
        const qint64 halfInk = journeysInk(half, host.inHost(stillShown));
        QVERIFY(fullInk > 0);
        QVERIFY2(halfInk > fullInk / 10 && halfInk < fullInk * 3 / 4, qPrintable(QStringLiteral("%1 of %2").arg(halfInk).arg(fullInk)));

        card->changeAnimation()->setCurrentTime(card->changeAnimation()->duration());
        QVERIFY(!card->changing());
        QVERIFY(card->leavingRows().isEmpty());
        testsupport::deliverPostedEvents();
        QCOMPARE(card->list()->height(), twoRows);
        QVERIFY(!card->list()->viewport()->rect().intersects(wasC));
    }

    // A poll that lands while a change plays: rows go on from where they are drawn (no jump),
    // a row still fading out goes on fading from its opacity, a row still fading in from its own.
    void aChangeDuringAChangeGoesOnFromWhereRowsAre()
    {
        JourneysTestHost host;
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        LiveJourneysCard *card = host.card;
        const QString a = QStringLiteral("aaaa1111"), b = QStringLiteral("bbbb2222"), c = QStringLiteral("cccc3333"),
                      d = QStringLiteral("dddd4444");
        card->setEvents(journeysEvents({a, b, c}));
        testsupport::deliverPostedEvents();
        // d joins at the top, c leaves.
        card->setEvents(journeysEvents({d, a, b}));
        host.stopChangeAt(0.4);
        QCOMPARE(card->leavingRows().size(), 1);
        const qreal cOpacity = card->leavingOpacity(0);
        const qreal dOpacity = card->model()->entranceOpacity(host.rowOf(d));
        QVERIFY(dOpacity > 0 && dOpacity < 1);
        QHash<QString, QRect> shown;
        for (const QString &install : {a, b, d})
            shown.insert(install, card->shownRowRect(host.rowOf(install)));

        // Then b moves to the top.
        card->setEvents(journeysEvents({b, d, a}));
        QVERIFY(card->changing());
        host.stopChangeAt(0);
        for (const QString &install : {a, b, d})
            QCOMPARE(card->shownRowRect(host.rowOf(install)), shown.value(install));
        QCOMPARE(card->leavingRows().size(), 1);
        QCOMPARE(card->leavingOpacity(0), cOpacity);
        QCOMPARE(card->model()->entranceOpacity(host.rowOf(d)), dOpacity);
        QCOMPARE(card->model()->entranceOpacity(host.rowOf(a)), 1.0);

        card->changeAnimation()->resume();
        QVERIFY(testsupport::waitForAnimations(&host));
        QVERIFY(!card->changing());
        QCOMPARE(card->model()->entranceOpacity(host.rowOf(d)), 1.0);
        for (int row = 0; row < card->model()->rowCount(); ++row)
            QCOMPARE(card->shownRowRect(row), card->list()->visualRect(card->model()->index(row, 0)));
    }

    // How long a change takes: 0.3 s, 0.15 s with reduced motion; where motion is instant (the
    // screenshots) or the card is not on screen, the rows are at their places at once.
    void howLongAChangeTakes_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<bool>("instant");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("duration");  // 0: no animation
        QTest::newRow("motion") << false << false << true << 300;
        QTest::newRow("reduced motion") << true << false << true << 150;
        QTest::newRow("instant motion") << false << true << true << 0;
        QTest::newRow("card not shown") << false << false << false << 0;
    }
    void howLongAChangeTakes()
    {
        QFETCH(bool, reduced);
        QFETCH(bool, instant);
        QFETCH(bool, shown);
        QFETCH(int, duration);
        JourneysTestHost host;
        if (shown) {
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
        }
        LiveJourneysCard *card = host.card;
        const QString a = QStringLiteral("aaaa1111"), b = QStringLiteral("bbbb2222"), c = QStringLiteral("cccc3333");
        card->setEvents(journeysEvents({a, b, c}));
        testsupport::deliverPostedEvents();
        MotionPreference::instance().setReduceMotion(reduced);
        kit::setInstantMotionForTesting(instant);
        card->setEvents(journeysEvents({c, a}));  // c moves up, b leaves
        if (duration > 0) {
            QVERIFY(card->changing());
            QCOMPARE(card->changeAnimation()->duration(), duration);
            QCOMPARE(card->leavingRows().size(), 1);
            QVERIFY(testsupport::waitForAnimations(&host));
        }
        QVERIFY(!card->changing());
        QVERIFY(card->leavingRows().isEmpty());
        QCOMPARE(card->model()->entranceOpacity(0), 1.0);
        for (int row = 0; row < card->model()->rowCount(); ++row)
            QCOMPARE(card->shownRowRect(row), card->list()->visualRect(card->model()->index(row, 0)));
    }
};

QTEST_MAIN(TestLiveJourneys)
#include "tst_live_journeys.moc"
