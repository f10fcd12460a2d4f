// The setup page inside the analytics frame, as the app shows it, at the default and the smallest
// window: it scrolls in the frame's scroll area with the frame's header, as every analytics page
// does (its scroll bar starts where theirs does and its column stands at the header's x, so that
// switching pages moves neither), its side list stays in view while that area scrolls, the area
// reaches the window's bottom edge, no scroll bar stands inside another, and the layout check
// passes. The frame's buttons that change what it shows (the no-events
// notice's "Set up the app", the off notice's "Open Setup", Setup's "Alert me from Events" in an
// app without events) outlive their own press, however it came. An app set up a moment ago shows
// nothing received, in the header and on the page.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsIndexStore.h"
#include "analytics/frame/AnalyticsAppView.h"
#include "analytics/frame/AnalyticsPageRegistry.h"
#include "analytics/setup/page/AnalyticsSetupPage.h"
#include "app/AppRouter.h"
#include "routes/AnalyticsStore.h"
#include "ui/setup/SetupControls.h"

#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "support/QuietNetwork.h"
#include "support/Settle.h"
#include "support/AnalyticsClientEnv.h"
#include "support/WindowFit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

void registerAnalyticsSetupPages();

namespace {

struct SetupFrameEnv : AnalyticsClientEnv {
    AppRouter router;
    qint64 inbox = 0;

    explicit SetupFrameEnv(const QString &app = QStringLiteral("Trailhead"))
    {
        std::lock_guard guard(api().lock());
        inbox = api().db().one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = ?"), {app})
                    ->value(QStringLiteral("id")).toLongLong();
    }
    // The app's store, opened on `page`.
    std::unique_ptr<AnalyticsAppStore> store(AnalyticsPage::Kind page)
    {
        return std::make_unique<AnalyticsAppStore>(inbox, AnalyticsPage::plain(page), service, index, toasts, clock, session, AnalyticsAppStore::Options{});
    }
};

// The default window and the smallest.
void addWindowSizes()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("default") << QSize(1180, 760);
    QTest::newRow("smallest") << QSize(900, 600);
}

// The shown button of the frame that reads `label`.
QAbstractButton *shownButton(QWidget *root, const QString &label)
{
    for (auto *button : root->findChildren<QAbstractButton *>())
        if ((button->text() == label || button->accessibleName() == label) && button->isVisibleTo(root))
            return button;
    return nullptr;
}

enum class Press { click, returnKey, enterKey, space, screenReader };

void pressButton(QAbstractButton *button, Press how)
{
    switch (how) {
    case Press::click:
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        break;
    case Press::returnKey:
    case Press::enterKey:
    case Press::space:
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, how == Press::returnKey ? Qt::Key_Return : how == Press::enterKey ? Qt::Key_Enter : Qt::Key_Space);
        break;
    case Press::screenReader:
        if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(button); a && a->actionInterface())
            a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        break;
    }
}

} // namespace

class TestSetupInFrame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerAnalyticsSetupPages(); }

    void reachesTheWindowsBottom_data() { addWindowSizes(); }
    void reachesTheWindowsBottom()
    {
        QFETCH(QSize, size);
        SetupFrameEnv env;
        AnalyticsAppView view(env.store(AnalyticsPage::Kind::setup), env.router);
        view.resize(size);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        AnalyticsSetupPage *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = view.findChild<AnalyticsSetupPage *>()) && page->store().payload(), 15000);
        QVERIFY(testsupport::waitForQuietNetwork(env.client));
        QM_VERIFY_LAYOUT(&view);
        QStringList problems = testsupport::pagesShortOfTheBottom(&view);
        // The scroll area the page scrolls in, the one whose sections are cut at its edge.
        const QRect area(page->scroll()->mapTo(&view, QPoint(0, 0)), page->scroll()->size());
        if (area.bottom() + 1 + 2 < view.height())
            problems << QStringLiteral("the setup page's scroll area ends at %1 of the window's %2 px").arg(area.bottom() + 1).arg(view.height());
        problems << testsupport::nestedScrollBars(&view);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Switching between Setup and another analytics page moves neither the scroll bar nor the
    // column: the page that scrolls is the frame's, its bar starts at the same y, and the page's
    // first content stands at the frame header's x. Setup's side list stays 24 below the top of
    // the visible area once the page has scrolled, and going to a part brings its top there.
    void scrollsWithTheOtherPages_data() { addWindowSizes(); }
    void scrollsWithTheOtherPages()
    {
        QFETCH(QSize, size);
        SetupFrameEnv env;
        auto owned = env.store(AnalyticsPage::Kind::overview);
        AnalyticsAppStore *store = owned.get();
        AnalyticsAppView view(std::move(owned), env.router);
        view.resize(size);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        struct Where {
            QScrollArea *scroll = nullptr;
            int barTop = 0;
            int columnX = 0;
            QString text() const { return QStringLiteral("bar from y %1, column at x %2").arg(barTop).arg(columnX); }
        };
        // The widest shown area that scrolls up and down, where its bar starts, and where the page's
        // column (the other page's view, Setup's first section) stands.
        const auto measure = [&](QWidget *column) {
            Where at;
            for (QScrollArea *scroll : view.findChildren<QScrollArea *>())
                if (scroll->isVisible() && scroll->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && scroll->widget()
                    && (!at.scroll || scroll->width() > at.scroll->width()))
                    at.scroll = scroll;
            if (!at.scroll)
                return at;
            at.barTop = at.scroll->mapTo(&view, at.scroll->viewport()->geometry().topLeft()).y();
            at.columnX = column->mapTo(&view, QPoint(0, 0)).x();
            return at;
        };
        QTRY_VERIFY_WITH_TIMEOUT(view.pageContent() && view.pageContent()->pageView(), 15000);
        QVERIFY(testsupport::waitForQuietNetwork(env.client));
        testsupport::deliverPostedEvents();
        const Where overview = measure(view.pageContent()->pageView());
        QVERIFY(overview.scroll);
        const int headerX = view.headerBar()->mapTo(&view, QPoint(0, 0)).x();
        QCOMPARE(overview.columnX, headerX);

        store->open(AnalyticsPage::plain(AnalyticsPage::Kind::setup));
        AnalyticsSetupPage *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = view.findChild<AnalyticsSetupPage *>()) && page->store().payload(), 15000);
        QVERIFY(testsupport::waitForQuietNetwork(env.client));
        testsupport::deliverPostedEvents();
        const Where setup = measure(page->section(AnalyticsSetupFormat::Part::appKey));
        QVERIFY(setup.scroll);
        const QString where = QStringLiteral("setup: %1; overview: %2").arg(setup.text(), overview.text());
        QVERIFY2(setup.scroll == overview.scroll, qPrintable(where));
        QVERIFY2(setup.barTop == overview.barTop, qPrintable(where));
        QVERIFY2(setup.columnX == overview.columnX, qPrintable(where));
        QCOMPARE(page->scroll(), overview.scroll);

        QScrollBar *bar = overview.scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 300);
        if (QWidget *list = page->sideNav()) {
            // Beside the first section at rest, then 24 below the top of the visible area.
            QWidget *first = page->section(AnalyticsSetupFormat::Part::appKey);
            QCOMPARE(list->mapTo(&view, QPoint(0, 0)).y(), first->mapTo(&view, QPoint(0, 0)).y());
            bar->setValue(600);
            QTRY_COMPARE(list->mapTo(overview.scroll->viewport(), QPoint(0, 0)).y(), 24);
        } else {
            QVERIFY(page->navMenu());
        }
        page->go(AnalyticsSetupFormat::Part::collection);
        QTRY_COMPARE_WITH_TIMEOUT(page->section(AnalyticsSetupFormat::Part::collection)->mapTo(overview.scroll->viewport(), QPoint(0, 0)).y(), 0, 10000);
        // A field the keyboard reaches far below is brought into the frame's visible area, whole.
        QList<QLineEdit *> fields;
        for (QLineEdit *field : page->findChildren<QLineEdit *>())
            if (field->isVisibleTo(page) && field->isEnabled())
                fields << field;
        QVERIFY(!fields.isEmpty());
        QLineEdit *last = fields.last();
        bar->setValue(0);
        const auto inView = [&] {
            const QRect at(last->mapTo(overview.scroll->viewport(), QPoint(0, 0)), last->size());
            return overview.scroll->viewport()->rect().contains(at);
        };
        QVERIFY(!inView());
        last->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(inView());
        QM_VERIFY_LAYOUT(&view);
        QVERIFY(testsupport::saveInBothAppearances(view, QStringLiteral("analytics-setup-in-frame-%1").arg(size.width())));
    }

    // An app whose analytics was turned on a moment ago has sent nothing yet: the frame's header
    // names its platform alone, and its Setup page says nothing was received and shows the
    // get-started checklist.
    void anAppSetUpJustNowHasSentNothing()
    {
        SetupFrameEnv env;
        // Mid-morning: the day holds installs before the moment it is turned on and after it.
        env.setSetting(QStringLiteral("clock.now"), QStringLiteral("2024-03-10T10:00:00Z"));
        testsupport::run(env.index.load());
        QVERIFY(env.index.index());
        std::optional<AnalyticsAvailableApp> fresh;
        for (const AnalyticsAvailableApp &a : env.index.index()->available)
            if (!a.inboxId && !a.keptData && !fresh)
                fresh = a;
        QVERIFY(fresh);
        const std::optional<qint64> inbox = testsupport::run(env.index.enable(*fresh));
        QVERIFY(inbox);
        env.inbox = *inbox;
        AnalyticsAppView view(env.store(AnalyticsPage::Kind::setup), env.router);
        view.resize(1180, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        AnalyticsSetupPage *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = view.findChild<AnalyticsSetupPage *>()) && page->store().payload(), 15000);
        QVERIFY(testsupport::waitForQuietNetwork(env.client));
        testsupport::deliverPostedEvents();
        const QString about = fresh->name + QStringLiteral(", turned on at 10:00: ");
        QVERIFY2(!page->store().payload()->app.lastReceivedAt,
                 qPrintable(about + QStringLiteral("its setup's last event is ") + page->store().payload()->app.lastReceivedAt.value_or(QString())));
        QVERIFY2(!view.headerBar()->detailText().contains(QStringLiteral("last event")), qPrintable(about + view.headerBar()->detailText()));
        auto *status = page->findChild<QLabel *>(QStringLiteral("checkStatus"));
        QVERIFY(status);
        QCOMPARE(status->text(), QStringLiteral("Nothing received yet."));
        QVERIFY2(page->checklist() && page->checklist()->isVisibleTo(&view), qPrintable(about + QStringLiteral("no get-started checklist")));
        QM_VERIFY_LAYOUT(&view);
    }

    // A press that changes what the frame shows comes from a control of what it showed: that
    // control is still there when its press returns (off the screen, no longer reached by Tab), and
    // goes once the event loop has it back; the new page shows.
    void aPressThatReplacesTheFrameOutlivesItsButton_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("unfold");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("opens");
        QTest::addColumn<QString>("showing");
        QTest::addColumn<int>("how");
        using K = AnalyticsPage::Kind;
        const struct {
            const char *name, *app;
            K start;
            const char *unfold, *label;
            K opens;
            const char *showing;
        } buttons[] = {
            {"no events", "Quiet Hours", K::overview, "", "Set up the app", K::setup, "page"},
            {"off", "Lantern", K::overview, "", "Open Setup", K::setup, "page"},
            {"setup without events", "Quiet Hours", K::setup, "Alerts", "Alert me from Events", K::events, "noEvents"},
        };
        const struct {
            const char *name;
            Press how;
        } presses[] = {{"click", Press::click},     {"Return", Press::returnKey},          {"Enter", Press::enterKey},
                       {"Space", Press::space},     {"screen reader", Press::screenReader}};
        for (const auto &b : buttons)
            for (const auto &p : presses)
                QTest::addRow("%s, %s", b.name, p.name) << QString::fromLatin1(b.app) << int(b.start) << QString::fromLatin1(b.unfold) << QString::fromLatin1(b.label)
                                                        << int(b.opens) << QString::fromLatin1(b.showing) << int(p.how);
    }
    void aPressThatReplacesTheFrameOutlivesItsButton()
    {
        QFETCH(QString, app);
        QFETCH(int, start);
        QFETCH(QString, unfold);
        QFETCH(QString, label);
        QFETCH(int, opens);
        QFETCH(QString, showing);
        QFETCH(int, how);
        SetupFrameEnv env(app);
        QVERIFY(env.inbox > 0);
        auto owned = env.store(AnalyticsPage::Kind(start));
        AnalyticsAppStore *store = owned.get();
        AnalyticsAppView view(std::move(owned), env.router);
        view.resize(1180, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QAbstractButton *button = nullptr;
        if (!unfold.isEmpty()) {
            // A folded section opens first, as a user opens it.
            QAbstractButton *header = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((header = shownButton(&view, unfold)), 15000);
            header->click();
        }
        QTRY_VERIFY_WITH_TIMEOUT((button = shownButton(&view, label)), 15000);
        QVERIFY(testsupport::waitForQuietNetwork(env.client));
        testsupport::deliverPostedEvents();
        button = shownButton(&view, label);
        QVERIFY(button);
        const QPointer<QAbstractButton> pressed(button);
        pressButton(button, Press(how));
        if (Press(how) == Press::screenReader) {
            // The press action clicks on the button's own timer, from the event loop: what it opens
            // shows, and the button is gone with what it stood in.
            QTRY_COMPARE(int(store->page().kind()), opens);
            QCOMPARE(view.showing(), showing);
            testsupport::deliverPostedEvents();
            QVERIFY(!pressed);
            return;
        }
        QVERIFY2(pressed, "the button was deleted inside its own press");
        QCOMPARE(int(store->page().kind()), opens);
        QCOMPARE(view.showing(), showing);
        QVERIFY(!pressed->isVisibleTo(&view));
        testsupport::deliverPostedEvents();
        QVERIFY(!pressed);
    }
};

QTEST_MAIN(TestSetupInFrame)
#include "tst_setup_in_frame.moc"
