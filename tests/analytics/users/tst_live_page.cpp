// The Live page against the in-process stand-in: the cards of a busy app side by side and one
// above the other, the rejections opened, the first-event panel of an app that never sent
// anything, the problem view and "Try again", and opening an install from the journeys card and
// the rejections by click, keyboard and screen reader.
#include "analytics/users/AnalyticsLiveTab.h"
#include "analytics/users/LiveCards.h"
#include "analytics/users/LiveFeed.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsClock.h"
#include "platform/MotionPreference.h"
#include "ui/controls/PageBackground.h"

#include "UsersTestEnv.h"
#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "support/WindowFit.h"
#include "ui/table/RowActivation.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

namespace {
struct PageEnv : UsersEnv {
    qint64 inbox;
    std::unique_ptr<AnalyticsAppStore> appStore;
    std::unique_ptr<QWidget> host = std::make_unique<UsersPageHost>();
    QScrollArea *scroll = nullptr;
    AnalyticsLiveTab *page = nullptr;

    explicit PageEnv(const QString &app = QStringLiteral("Trailhead"), int width = 1180)
        : inbox(inboxNamed(app)), appStore(store(inbox))
    {
        AnalyticsClock::shared().setNowSource([] { return QDateTime(QDate(2024, 3, 10), QTime(23, 59, 5), Qt::UTC); });
        testsupport::run(appStore->refreshHeader());
        // The page sits in a scrolling column, as in the analytics frame.
        auto *outer = new QVBoxLayout(host.get());
        outer->setContentsMargins(0, 0, 0, 0);
        scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->viewport()->setAutoFillBackground(false);
        outer->addWidget(scroll);
        auto *inner = new QWidget;
        auto *layout = new QVBoxLayout(inner);
        layout->setContentsMargins(24, 24, 24, 24);
        page = new AnalyticsLiveTab(*appStore, clock, inner);
        layout->addWidget(page);
        layout->addStretch(1);
        scroll->setWidget(inner);
        host->resize(width, 760);
    }
    ~PageEnv() { AnalyticsClock::shared().setNowSource({}); }
    bool showAndLoad()
    {
        host->show();
        return waitUntil([&] { return page->feed().report().has_value() || page->feed().failure().has_value(); }) && QTest::qWaitForWindowExposed(host.get());
    }
};
} // namespace

class TestLivePage : public QObject {
    Q_OBJECT
private slots:
    void init() { MotionPreference::instance().setReduceMotion(false); }

    void cardsSideBySideAndStacked()
    {
        PageEnv env;
        QCOMPARE(env.page->shows(), AnalyticsLiveTab::Shows::skeleton);
        QVERIFY(env.showAndLoad());
        QCOMPARE(env.page->shows(), AnalyticsLiveTab::Shows::cards);
        LiveView *cards = env.page->cards();
        QVERIFY(cards->isWide());
        QVERIFY(env.page->feed().isPolling());  // page and window visible
        QCOMPARE(cards->pulse()->statusText(), QStringLiteral("Live"));
        const LiveReport &report = *env.page->feed().report();
        QCOMPARE(cards->events()->countText(), QStringLiteral("newest ") + QString::number(report.events.size()));
        QCOMPARE(cards->journeys()->model()->rowCount(), 8);
        QCOMPARE(cards->journeys()->width(), qRound((cards->width() - 16) * 5.0 / 11.0));
        // The row of lists ends at the page's visible bottom, so that only the lists scroll (the
        // page's scroll bar beside the events list's was two side by side); 608 where there is room.
        testsupport::deliverPostedEvents();
        QCOMPARE(cards->journeys()->height(), cards->rowHeight());
        QCOMPARE(cards->events()->height(), cards->rowHeight());
        QVERIFY(cards->rowHeight() < 608);
        QCOMPARE(cards->journeys()->mapTo(env.scroll->viewport(), QPoint(0, cards->rowHeight())).y() + 24, env.scroll->viewport()->height());
        QCOMPARE(env.scroll->verticalScrollBar()->maximum(), 0);
        QVERIFY2(testsupport::nestedScrollBars(env.host.get()).isEmpty(), qPrintable(testsupport::nestedScrollBars(env.host.get()).join(QLatin1Char('\n'))));
        QVERIFY(cards->pulse()->currentPulse().perMinute > 0);
        QM_VERIFY_LAYOUT(env.host);
        // One scroll bar, the page's: the cards have no scroll area of their own.
        QVERIFY(env.page->findChildren<QScrollArea *>().isEmpty());
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-live")));

        // The rejections opened.
        QVERIFY(cards->rejections()->isVisible());
        QVERIFY(cards->rejections()->rejectedCount() + cards->rejections()->trimmedCount() > 0);
        // "Why" unfolds the list over 0.15 s, easing out.
        cards->rejections()->setOpen(true);
        QVERIFY(cards->rejections()->openAnimation());
        QCOMPARE(cards->rejections()->openAnimation()->duration(), 150);
        QVERIFY(cards->rejections()->openProgress() < 1);
        QTRY_COMPARE(cards->rejections()->openProgress(), 1.0);
        QTRY_VERIFY(!cards->rejections()->openAnimation());
        QTRY_VERIFY(cards->rejections()->list()->isVisible());
        QVERIFY(cards->rejections()->height() <= 38 + 1 + 320 + 1);
        QM_VERIFY_LAYOUT(env.host);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-live-rejections")));
        // With reduced motion it folds at once.
        MotionPreference::instance().setReduceMotion(true);
        cards->rejections()->setOpen(false);
        QVERIFY(!cards->rejections()->openAnimation());
        QCOMPARE(cards->rejections()->openProgress(), 0.0);
        MotionPreference::instance().setReduceMotion(false);

        // In a taller window the row is 608 points tall.
        env.host->resize(1180, 1100);
        QTRY_COMPARE(cards->journeys()->height(), 608);
        QCOMPARE(cards->rowHeight(), 608);
        env.host->resize(1180, 760);
        QTRY_VERIFY(cards->rowHeight() < 608);

        // Below 1000 points the lists stack, each at the height of its rows: only the page scrolls.
        env.host->resize(980, 760);
        QTRY_VERIFY(!cards->isWide());
        testsupport::deliverPostedEvents();
        QCOMPARE(cards->journeys()->listHeight(), LiveListHeight::natural());
        QCOMPARE(cards->events()->listHeight(), LiveListHeight::natural());
        QVERIFY(!cards->events()->list()->verticalScrollBar()->isVisible());
        QM_VERIFY_LAYOUT(env.host);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-live-narrow")));
    }

    void opensAnInstallFromTheJourneys()
    {
        PageEnv env;
        QVERIFY(env.showAndLoad());
        LiveJourneysCard *journeys = env.page->cards()->journeys();
        testsupport::deliverPostedEvents();
        int row = -1;
        for (int r = 0; r < journeys->model()->rowCount() && row < 0; ++r)
            if (journeys->model()->journeys()[r].row)
                row = r;
        QVERIFY(row >= 0);
        const QRect button = journeys->installButtonRect(row);
        QVERIFY(!button.isEmpty());
        QTest::mouseClick(journeys->list()->viewport(), Qt::LeftButton, {}, button.center());
        QCOMPARE(env.appStore->page(), AnalyticsPage::user(*journeys->model()->journeys()[row].row));
        QVERIFY(*journeys->model()->journeys()[row].row > 0);
    }

    // The latest events are read, not operated: their list is named by its card's title, is no
    // stop of the keyboard's path, and a click on one of its rows leaves no row a screen reader
    // hears as holding the focus (the keyboard's focus is elsewhere).
    void theLatestEventsAreReadNotOperated()
    {
        PageEnv env;
        QVERIFY(env.showAndLoad());
        testsupport::deliverPostedEvents();
        LiveListView *list = env.page->cards()->events()->list();
        QVERIFY(list->model()->rowCount() > 1);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Latest events"));
        QCOMPARE(list->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        testsupport::deliverPostedEvents();
        QVERIFY(!list->hasFocus());
        QVERIFY(!iface->focusChild());
        for (int i = 0; i < iface->childCount(); ++i)
            if (QAccessibleInterface *row = iface->child(i))
                QVERIFY2(!row->state().focused, qPrintable(row->text(QAccessible::Name)));
    }

    void clickActionsByKeyboardAndScreenReader_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("accessible");
        for (const char *action : {"install link", "Why"}) {
            QTest::newRow(QByteArray(action).append(" / Return")) << QString::fromLatin1(action) << false;
            QTest::newRow(QByteArray(action).append(" / default action")) << QString::fromLatin1(action) << true;
        }
    }

    // What a click does on the cards' painted parts, Return on the focused part and a screen
    // reader's default action do too: an install of "Installs right now" opens its page, the
    // rejections' "Why" opens the list and "Hide" closes it. The focused part is painted.
    void clickActionsByKeyboardAndScreenReader()
    {
        QFETCH(QString, action);
        QFETCH(bool, accessible);
        PageEnv env;
        QVERIFY(env.showAndLoad());
        env.host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(env.host.get()));
        testsupport::deliverPostedEvents();
        LiveView *cards = env.page->cards();
        if (action == QLatin1String("install link")) {
            LiveJourneysCard *journeys = cards->journeys();
            QAbstractItemView *list = journeys->list();
            QCOMPARE(list->accessibleName(), QStringLiteral("Installs right now"));
            int row = -1;
            for (int r = journeys->model()->rowCount() - 1; r >= 0 && row < 0; --r)
                if (journeys->model()->journeys()[r].row)
                    row = r;
            QVERIFY(row > 0);
            const QModelIndex index = journeys->model()->index(row, 0);
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list);
            QVERIFY(iface && iface->tableInterface());
            QAccessibleInterface *cell = iface->tableInterface()->cellAt(row, 0);
            QVERIFY(cell && cell->actionInterface());
            QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Install ") + journeys->model()->journeys()[row].install);
            QCOMPARE(cell->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
            if (accessible) {
                cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            } else {
                list->setFocus(Qt::TabFocusReason);
                QTRY_VERIFY(list->hasFocus());
                list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                QTRY_VERIFY(rowactivation::showsFocusRing(list));
                QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-live-install-focused")));
                QTest::keyClick(list, Qt::Key_Return);
            }
            QTRY_COMPARE(env.appStore->page(), AnalyticsPage::user(*journeys->model()->journeys()[row].row));
            return;
        }
        LiveRejectionsCard *rejections = cards->rejections();
        QAbstractButton *why = rejections->toggle();
        QVERIFY(why->isVisible());
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(why);
        QVERIFY(iface && iface->actionInterface());
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Why"));
        QVERIFY(iface->text(QAccessible::Description).startsWith(QStringLiteral("Rejected events: ")));
        QCOMPARE(iface->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
        const auto press = [&] {
            if (accessible)
                iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            else
                QTest::keyClick(why, Qt::Key_Return);
        };
        if (!accessible) {
            // Its focus from the keyboard is drawn (the ring stands round the line, just outside it).
            QWidget *window = rejections->window();
            const QRect around = QRect(rejections->mapTo(window, QPoint(0, 0)), rejections->size()).adjusted(-4, -4, 4, 4);
            const QImage plain = window->grab(around).toImage();
            why->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(why->hasFocus());
            QVERIFY(window->grab(around).toImage() != plain);
            QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-live-why-focused")));
        }
        press();
        QTRY_VERIFY(rejections->isOpen());
        QTRY_COMPARE(rejections->openProgress(), 1.0);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Hide"));
        QVERIFY(iface->text(QAccessible::Description).endsWith(QStringLiteral("expanded")));
        QM_VERIFY_LAYOUT(env.host);
        press();
        QTRY_VERIFY(!rejections->isOpen());
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Why"));
    }

    void firstEventPanelOfAnAppWithoutEvents_data()
    {
        QTest::addColumn<QString>("how");
        for (const char *how : {"click", "Return", "Space", "accessible press"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

    // "Set up the app" opens the setup page by a click, by Return or Space on it (a stop of the
    // keyboard's path) and by a screen reader's press.
    void firstEventPanelOfAnAppWithoutEvents()
    {
        QFETCH(QString, how);
        PageEnv env(QStringLiteral("Quiet Hours"));
        QVERIFY(env.showAndLoad());
        QCOMPARE(env.page->shows(), AnalyticsLiveTab::Shows::firstEvent);
        QVERIFY(env.page->firstEvent()->paragraphText().startsWith(QStringLiteral("Run a development build of Quiet Hours with the analytics calls")));
        QVERIFY(env.page->firstEvent()->paragraphText().contains(QStringLiteral("debug:\u00a0true")));
        QVERIFY(env.page->feed().isPolling());  // polling goes on behind the panel
        QM_VERIFY_LAYOUT(env.host);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-live-first-event")));
        QAbstractButton *setUp = nullptr;
        for (QAbstractButton *b : env.page->firstEvent()->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->accessibleName() == QLatin1String("Set up the app"))
                setUp = b;
        QVERIFY(setUp);
        QVERIFY(setUp->focusPolicy() & Qt::TabFocus);
        if (how == QLatin1String("click")) {
            QTest::mouseClick(setUp, Qt::LeftButton);
        } else if (how == QLatin1String("accessible press")) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(setUp);
            QVERIFY(iface && iface->actionInterface());
            QCOMPARE(iface->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
            iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            setUp->setFocus(Qt::TabFocusReason);
            QTest::keyClick(setUp, how == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Space);
        }
        QTRY_COMPARE(env.appStore->page(), AnalyticsPage::plain(AnalyticsPage::Kind::setup));
    }

    void problemThenTryAgain()
    {
        PageEnv env;
        env.force(QStringLiteral("GET"), env.apiPath(env.inbox, QStringLiteral("live")), standin::Reply::error(500, QStringLiteral("The live feed is resting.")));
        QVERIFY(env.showAndLoad());
        QCOMPARE(env.page->shows(), AnalyticsLiveTab::Shows::problem);
        QCOMPARE(env.page->problem()->message(), QStringLiteral("The live feed is resting."));
        QM_VERIFY_LAYOUT(env.host);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-live-problem")));
        emit env.page->problem()->retry();
        QVERIFY(env.waitUntil([&] { return env.page->shows() == AnalyticsLiveTab::Shows::cards; }));
    }

    void aFailedRefreshKeepsTheCards()
    {
        PageEnv env;
        QVERIFY(env.showAndLoad());
        env.force(QStringLiteral("GET"), env.apiPath(env.inbox, QStringLiteral("live")), standin::Reply::error(502, QStringLiteral("Bad gateway")));
        env.clock.advance(5000);
        QVERIFY(env.waitUntil([&] { return env.page->feed().refreshFailed(); }));
        QCOMPARE(env.page->shows(), AnalyticsLiveTab::Shows::cards);
        QCOMPARE(env.page->cards()->pulse()->statusText(), QStringLiteral("Could not refresh"));
        QM_VERIFY_LAYOUT(env.host);
    }

    // New counts: the activity bars ease to their heights over 0.5 s; with reduced motion they
    // stand there at once.
    void pulseBarsEaseToNewCounts()
    {
        PageEnv env;
        QVERIFY(env.showAndLoad());
        LivePulseCard *pulse = env.page->cards()->pulse();
        const QList<LiveEvent> events = env.page->feed().report()->events;
        QVERIFY(events.size() > 4);
        pulse->repaint();
        QTRY_VERIFY(!pulse->barsEasing());
        QList<qreal> before;
        for (int i = 0; i < LiveMath::kPulseSlots; ++i)
            before << pulse->shownBarFraction(i);
        pulse->setEvents(events.mid(0, 1));
        pulse->repaint();
        QVERIFY(pulse->barsEasing());
        QTRY_VERIFY(!pulse->barsEasing());
        QList<qreal> after;
        for (int i = 0; i < LiveMath::kPulseSlots; ++i)
            after << pulse->shownBarFraction(i);
        QVERIFY(before != after);

        MotionPreference::instance().setReduceMotion(true);
        pulse->setEvents(events);
        pulse->repaint();
        QVERIFY(!pulse->barsEasing());
        MotionPreference::instance().setReduceMotion(false);
    }

    // An install that joins "Installs right now" fades in at the top while the rows below slide
    // down a row and the eighth, pushed out, fades away; the list draws frames while it does
    // (and while a fresh install's dot breathes), then stops.
    void newJourneyFadesIn()
    {
        PageEnv env;
        QVERIFY(env.showAndLoad());
        LiveJourneysCard *journeys = env.page->cards()->journeys();
        for (int r = 0; r < journeys->model()->rowCount(); ++r)
            QCOMPARE(journeys->model()->entranceOpacity(r), 1.0);  // the first answer is there at once
        QCOMPARE(journeys->model()->rowCount(), LiveMath::kMaxJourneys);
        const QString second = journeys->model()->journeys()[1].install;
        const QString eighth = journeys->model()->journeys().last().install;
        const QRect secondWas = journeys->shownRowRect(1);
        QList<LiveEvent> events = env.page->feed().report()->events;
        QVERIFY(!events.isEmpty());
        LiveEvent joined = events.first();
        joined.id = 987654321;
        joined.install = QStringLiteral("zz-joined-install");
        joined.installRow = std::nullopt;
        joined.at = QDateTime::fromString(events.first().at, Qt::ISODateWithMs).addSecs(1).toString(Qt::ISODate);
        events.prepend(joined);
        journeys->setEvents(events);
        int row = -1;
        for (int r = 0; r < journeys->model()->rowCount(); ++r)
            if (journeys->model()->journeys()[r].install.startsWith(QStringLiteral("zz")))
                row = r;
        QVERIFY(row >= 0);
        QVERIFY(journeys->model()->entranceOpacity(row) < 1);
        QVERIFY(journeys->animatesFrames());
        QCOMPARE(journeys->leavingRows().size(), 1);
        QCOMPARE(journeys->leavingRows().first().journey.install, eighth);
        // Half-way: the second row is on its way down to the third place.
        journeys->changeAnimation()->pause();
        journeys->changeAnimation()->setCurrentTime(journeys->changeAnimation()->duration() / 2);
        QCOMPARE(journeys->model()->journeys()[2].install, second);
        const QRect secondHalf = journeys->shownRowRect(2);
        QVERIFY(secondHalf.top() > secondWas.top() && secondHalf.top() < journeys->list()->visualRect(journeys->model()->index(2, 0)).top());
        QVERIFY(journeys->leavingOpacity(0) > 0 && journeys->leavingOpacity(0) < 1);
        QVERIFY(env.host->grab().save(testsupport::artifactsDir(QStringLiteral("screens")) + QStringLiteral("/analytics-live-journeys-join-half.png")));
        journeys->changeAnimation()->resume();
        QTRY_COMPARE(journeys->model()->entranceOpacity(row), 1.0);
        for (int r = 0; r < journeys->model()->rowCount(); ++r)
            if (r != row)
                QCOMPARE(journeys->model()->entranceOpacity(r), 1.0);  // rows already shown stay
    }

    void reduceMotionShortensChanges()
    {
        QCOMPARE(LiveMotion::changeMs(), 300);
        MotionPreference::instance().setReduceMotion(true);
        QCOMPARE(LiveMotion::changeMs(), 150);
        MotionPreference::instance().setReduceMotion(false);
    }

    void leavingThePageStopsPolling()
    {
        PageEnv env;
        QVERIFY(env.showAndLoad());
        QVERIFY(env.page->feed().isPolling());
        env.page->hide();
        QVERIFY(!env.page->feed().isPolling());
        const int requests = env.counting->count(QStringLiteral("live"));
        env.clock.advance(30000);
        QVERIFY(env.waitForQuietNetwork());
        QCOMPARE(env.counting->count(QStringLiteral("live")), requests);
    }
};

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestLivePage)
#include "tst_live_page.moc"
