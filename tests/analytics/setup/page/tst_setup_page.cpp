// The configuration page offscreen over the in-process stand-in: its loading, normal, narrow and
// off states (each layout-checked and saved in both appearances), the side list or menu pill by
// width, going to a part, the get-started checklist until the first event, the folded headers,
// and the off and problem notices. The settings sections are in tst_setup_page_settings.cpp, the
// key, code, events and steps sections in tst_setup_page_code.cpp.
#include "SetupPageTestKit.h"

#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "analytics/setup/page/AnalyticsSetupFrameViews.h"
#include "ui/controls/Popover.h"
#include "ui/controls/SmallViews.h"
#include "ui/setup/SetupControls.h"

#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QVBoxLayout>

class TestSetupPage : public QObject {
    Q_OBJECT
private slots:
    void navOffset_data()
    {
        // The rows fit one rule: the offset is 24 minus pageTop, held between 0 and the page
        // height minus the list height, where 0 wins if the two limits cross.
        QTest::addColumn<qreal>("pageTop");
        QTest::addColumn<qreal>("pageHeight");
        QTest::addColumn<qreal>("navHeight");
        QTest::addColumn<qreal>("offset");
        // 24 - 40 is -16, which is raised to 0, so the list is not pushed above its own column.
        QTest::newRow("page well below the top") << qreal(40) << qreal(3000) << qreal(300) << qreal(0);
        QTest::newRow("exactly 24 below") << qreal(24) << qreal(3000) << qreal(300) << qreal(0);
        // 24 + 500 gives 524, well under the limit of 3000 - 300 = 2700.
        QTest::newRow("scrolled: follows") << qreal(-500) << qreal(3000) << qreal(300) << qreal(524);
        // 24 + 2900 would be 2924, so the limit of 2700 applies and the list's end stays on the
        // page's end.
        QTest::newRow("never past the bottom") << qreal(-2900) << qreal(3000) << qreal(300) << qreal(2700);
        // The limit itself is negative here, 200 - 300 = -100. The lower bound has to be applied
        // last, or the list would move up out of the page.
        QTest::newRow("list taller than the page") << qreal(-100) << qreal(200) << qreal(300) << qreal(0);
    }
    void navOffset()
    {
        QFETCH(qreal, pageTop);
        QFETCH(qreal, pageHeight);
        QFETCH(qreal, navHeight);
        QFETCH(qreal, offset);
        QCOMPARE(AnalyticsSetupPage::navOffset(pageTop, pageHeight, navHeight), offset);
    }

    void loadingThenNormal()
    {
        SetupPageEnv env;
        // Nothing has been loaded yet: the page starts in this state by itself, and load() is
        // called only after the placeholder has been checked.
        QCOMPARE(env.page->state(), AnalyticsSetupPage::State::loading);
        // The placeholder: four cards, one element "Loading" for assistive technologies.
        auto *skeleton = env.page->findChild<AnalyticsSetupSkeleton *>();
        QVERIFY(skeleton && skeleton->isVisible());
        QCOMPARE(skeleton->accessibleName(), QStringLiteral("Loading"));
        QCOMPARE(skeleton->findChildren<SkeletonBar *>().size(), 8);
        // It stands where the loaded page will: the left column, beside bars for the side list.
        QVERIFY(env.page->findChild<QWidget *>(QStringLiteral("setupSideNavSkeleton")));
        // Taken before the load, while the placeholder still stands, and compared with the first
        // real section below. Only the left edge and the width have to agree; the heights may
        // differ with the content.
        const QRect placeholder(skeleton->mapTo(env.page.get(), QPoint(0, 0)), skeleton->size());
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-loading")));
        env.load();
        QCOMPARE(env.page->state(), AnalyticsSetupPage::State::normal);
        QWidget *first = env.page->section(AnalyticsSetupFormat::visibleParts(true).first());
        QVERIFY(first);
        QCOMPARE(first->mapTo(env.page.get(), QPoint(0, 0)).x(), placeholder.x());
        QCOMPARE(first->width(), placeholder.width());
        for (const auto part : AnalyticsSetupFormat::visibleParts(true))
            QVERIFY2(env.page->section(part), qPrintable(AnalyticsSetupFormat::rawValue(part)));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-normal")));
        // Going to a part scrolls, eased over a quarter of a second, until its section's top edge
        // is at the top of the visible area.
        QWidget *collection = env.page->section(AnalyticsSetupFormat::Part::collection);
        // The start position is noted before go() is called, because the bar begins to move soon
        // afterwards.
        QScrollBar *bar = env.page->scroll()->verticalScrollBar();
        const int from = bar->value();
        env.page->go(AnalyticsSetupFormat::Part::collection);
        // A QPointer, because the animation is expected to delete itself when it ends. It then
        // turns null, which is how the test learns that the scroll is over; a plain pointer would
        // be left dangling.
        QPointer<QPropertyAnimation> easing;
        // Picks the animation by its target and property, so another animation running somewhere
        // on the page is not mistaken for the scroll.
        const auto scrolling = [&] {
            for (QPropertyAnimation *a : env.page->findChildren<QPropertyAnimation *>())
                if (a->targetObject() == bar && a->propertyName() == "value")
                    easing = a;
            return !easing.isNull();
        };
        QTRY_VERIFY(scrolling());
        QCOMPARE(easing->duration(), AnalyticsSetupPage::kGoDurationMs);
        QCOMPARE(easing->easingCurve().type(), QEasingCurve::OutCubic);
        QCOMPARE(easing->startValue().toInt(), from);
        // The end value is copied while the animation is still alive, since the checks after its
        // end need it.
        const int to = easing->endValue().toInt();
        QVERIFY(to > from);
        QTRY_VERIFY(!easing);  // the animation ends and goes
        QCOMPARE(bar->value(), to);
        // The bar's value alone would not prove that the right part was reached, so the section's
        // own position in the visible area is checked as well.
        QCOMPARE(collection->mapTo(env.page->scroll()->viewport(), QPoint(0, 0)).y(), 0);
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-collection")));
    }

    void narrow()
    {
        SetupPageEnv env(600);
        env.load();
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-narrow")));
    }

    // From 1000 points on, the navigation is a side list; below, a menu pill at the top.
    void navigationFollowsTheWidth_data()
    {
        // The rows at 1000 and 999 pin the limit: 1000 itself still belongs to the side list.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("side");
        QTest::newRow("1180") << 1180 << true;
        QTest::newRow("exactly 1000") << 1000 << true;
        QTest::newRow("999") << 999 << false;
        QTest::newRow("narrow 600") << 600 << false;
    }
    void navigationFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, side);
        SetupPageEnv env(width);
        env.load();
        // Makes sure the page really got the width under test; with a margin or a scroll bar taken
        // off, the row for exactly 1000 would test something else.
        QCOMPARE(env.page->layoutWidth(), width);
        QCOMPARE(bool(env.page->sideNav()), side);
        QCOMPARE(bool(env.page->navMenu()), !side);
        QM_VERIFY_LAYOUT(env.page);
        if (side) {
            auto *list = env.page->sideNav();
            QVERIFY(list->isVisible());
            QCOMPARE(list->accessibleName(), QStringLiteral("On this page"));
            QStringList titles;
            // The titles are collected in the order in which the buttons are found, so the first
            // and the last check the order of the list as well as its length.
            for (auto *b : list->findChildren<QAbstractButton *>())
                titles << b->accessibleName();
            QCOMPARE(titles.size(), 12);
            QCOMPARE(titles.first(), QStringLiteral("App key"));
            QCOMPARE(titles.last(), QStringLiteral("Turn analytics off"));
            // Beside the sections, not above them.
            QWidget *appKey = env.page->section(AnalyticsSetupFormat::Part::appKey);
            // Compares the list's left edge with the section's right edge, both in page
            // coordinates, as the two have different parents.
            QVERIFY(list->mapTo(env.page.get(), QPoint(0, 0)).x() > appKey->mapTo(env.page.get(), QPoint(appKey->width(), 0)).x());
        } else {
            auto *pill = qobject_cast<AnalyticsMenuPill *>(env.page->navMenu());
            QVERIFY(pill);
            QCOMPARE(pill->title(), QStringLiteral("On this page"));
            // At the trailing edge of the main column, above the first section.
            QWidget *appKey = env.page->section(AnalyticsSetupFormat::Part::appKey);
            const QPoint pillEnd = pill->mapTo(env.page.get(), QPoint(pill->width(), pill->height()));
            const QPoint keyEnd = appKey->mapTo(env.page.get(), QPoint(appKey->width(), 0));
            // One point of slack allows for rounding; the vertical check below it needs none,
            // because the pill may end anywhere above the section.
            QVERIFY(qAbs(pillEnd.x() - keyEnd.x()) <= 1);
            QVERIFY(pillEnd.y() <= keyEnd.y());
        }
        // Crossing the threshold switches the layout.
        env.resize(side ? 990 : 1100, 760);
        // Both pointers are polled, since the switch may come after the resize. Exactly one of the
        // two navigations may exist once it is done.
        QTRY_COMPARE(bool(env.page->sideNav()), !side);
        QTRY_COMPARE(bool(env.page->navMenu()), side);
        env.settle();
        QM_VERIFY_LAYOUT(env.page);
    }

    void sideListStaysInViewAndGoesToFoldedParts()
    {
        SetupPageEnv env(1180);
        env.load();
        QWidget *list = env.page->sideNav();
        QVERIFY(list);
        // At rest the list sits 24 points below the top of the visible area, as it does while
        // scrolled (placed once the page's layout has run: awaited, for a busy machine).
        QTRY_COMPARE_WITH_TIMEOUT(list->mapTo(env.page->scroll()->viewport(), QPoint(0, 0)).y(), 24, 10000);
        auto *bar = env.page->scroll()->verticalScrollBar();
        // Far enough down that a list which merely scrolled along with the page would have left
        // the visible area.
        bar->setValue(900);
        // Its top stays 24 points below the top of the visible area.
        QTRY_COMPARE_WITH_TIMEOUT(list->mapTo(env.page->scroll()->viewport(), QPoint(0, 0)).y(), 24, 10000);
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-side-scrolled")));
        // Choosing a folded part opens it and brings it up.
        QAbstractButton *events = nullptr;
        for (auto *b : list->findChildren<QAbstractButton *>())
            if (b->accessibleName() == QStringLiteral("Standard events"))
                events = b;
        QVERIFY(events);
        events->click();
        QTRY_VERIFY(env.page->isOpen(AnalyticsSetupFormat::Part::events));
        // Opening the part changes the page's height while it is being brought up, so anything
        // within 24 points of the top is accepted here rather than an exact 0.
        QTRY_VERIFY(qAbs(env.page->section(AnalyticsSetupFormat::Part::events)->mapTo(env.page->scroll()->viewport(), QPoint(0, 0)).y()) <= 24);
        QVERIFY(env.page->sideNav()->mapTo(env.page->scroll()->viewport(), QPoint(0, 0)).y() >= 0);
        QM_VERIFY_LAYOUT(env.page);
    }

    void menuRowsGoToTheirParts()
    {
        SetupPageEnv env(900);
        env.load();
        auto *pill = qobject_cast<AnalyticsMenuPill *>(env.page->navMenu());
        QVERIFY(pill);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-menu")));
        Popover *menu = pill->openMenu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QM_VERIFY_LAYOUT(menu);
        QVERIFY(testsupport::saveInBothAppearances(*menu, QStringLiteral("analytics-setup-menu-open")));
        const auto rows = menu->findChildren<AnalyticsSetupMenuRow *>();
        // The expected number follows from the loaded answer: whether it has a privacy block
        // decides which parts are visible, so a fixed count would tie the test to one fixture.
        QCOMPARE(rows.size(), AnalyticsSetupFormat::visibleParts(env.page->store().payload()->privacy.has_value()).size());
        AnalyticsSetupMenuRow *alerts = nullptr;
        for (auto *row : rows) {
            // 13-point rows with 12 × 6 of padding.
            QCOMPARE(row->height(), int(std::ceil(QFontMetricsF(appFont(13)).height())) + 12);
            if (row->title() == QStringLiteral("Alerts"))
                alerts = row;
        }
        QVERIFY(alerts);
        // Choosing a row closes the menu at once and goes to its part.
        QPointer<Popover> open(menu);
        alerts->choose();
        QVERIFY(!open || !open->isVisible());
        QTRY_VERIFY(!pill->menu());
        // Alerts is a folded part, so going to it has to open it as well as scroll.
        QTRY_VERIFY(env.page->isOpen(AnalyticsSetupFormat::Part::alerts));
        QTRY_VERIFY(env.page->scroll()->verticalScrollBar()->value() > 0);
    }

    void checklistUntilTheFirstEvent()
    {
        // The second argument asks for an app without any event so far; the next check confirms
        // that the answer really says so, as the checklist depends on it.
        SetupPageEnv env(1180, true);
        env.load();
        QVERIFY(!env.page->store().payload()->app.received);
        QWidget *checklist = env.page->checklist();
        QVERIFY(checklist && checklist->isVisible());
        // Above the first section.
        QVERIFY(checklist->mapTo(env.page.get(), QPoint(0, checklist->height())).y()
                <= env.page->section(AnalyticsSetupFormat::Part::appKey)->mapTo(env.page.get(), QPoint(0, 0)).y());
        QStringList steps;
        // The order matters beyond the comparison of names: the clicks below pick the second and
        // the third cell by index.
        QList<QAbstractButton *> cells = checklist->findChildren<QAbstractButton *>();
        for (auto *cell : cells)
            steps << cell->accessibleName();
        QCOMPARE(steps, (QStringList{QStringLiteral("Your app key is ready"), QStringLiteral("Add it with your AI assistant"),
                                    QStringLiteral("See the first event in Live")}));
        // The cells share the bar's height.
        QCOMPARE(cells[0]->height(), cells[2]->height());
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-get-started")));
        // The second step goes to the AI prompt; the last opens Live.
        cells[1]->click();
        // The checklist stays on the page after this jump, which the next step relies on when it
        // asks for it again.
        QTRY_VERIFY(qAbs(env.page->section(AnalyticsSetupFormat::Part::aiPrompt)->mapTo(env.page->scroll()->viewport(), QPoint(0, 0)).y()) <= 24);
        // The cells are looked up afresh instead of through the list from above, so this click
        // does not depend on the old widgets having outlived the jump.
        env.page->checklist()->findChildren<QAbstractButton *>()[2]->click();
        QTRY_COMPARE(env.app->page().kind(), AnalyticsPage::Kind::live);
    }

    void noChecklistOnceEventsArrive()
    {
        SetupPageEnv env;
        env.load();
        QVERIFY(env.page->store().payload()->app.received);
        QVERIFY(!env.page->checklist());
    }

    void foldedHeadersOpenAndFoldAgain()
    {
        SetupPageEnv env;
        env.load();
        // While a part is folded, section() returns the header itself, so a cast of the result
        // tells the folded state from the open one.
        QWidget *events = env.page->section(AnalyticsSetupFormat::Part::events);
        auto *header = qobject_cast<AnalyticsSetupFoldedHeader *>(events);
        QVERIFY(header);
        QCOMPARE(header->title(), QStringLiteral("Standard events"));
        QCOMPARE(header->summary(), QStringLiteral("The event names and props the reports are built from"));
        QCOMPARE(header->accessibleDescription(), QStringLiteral("Shows the section"));
        QCOMPARE(header->shownSummary(), header->summary());  // room enough at this width
        QM_VERIFY_LAYOUT(env.page);
        header->click();
        QTRY_VERIFY(env.page->isOpen(AnalyticsSetupFormat::Part::events));
        QWidget *opened = nullptr;
        // The assignment sits inside the polled condition because opening swaps the header for
        // another widget. From here on the old events and header pointers must not be used.
        QTRY_VERIFY((opened = env.page->section(AnalyticsSetupFormat::Part::events)) && !qobject_cast<AnalyticsSetupFoldedHeader *>(opened));
        env.settle();
        AnalyticsSetupTextButton *hide = nullptr;
        for (auto *b : opened->findChildren<AnalyticsSetupTextButton *>())
            if (b->title() == QStringLiteral("Hide standard events"))
                hide = b;
        QVERIFY(hide && hide->isVisible());
        // The control sits under the section, at its trailing edge.
        const QRect hideBox(hide->mapTo(opened, QPoint(0, 0)), hide->size());
        QCOMPARE(hideBox.right(), opened->width() - 1);
        QCOMPARE(hideBox.bottom(), opened->height() - 1);
        QM_VERIFY_LAYOUT(env.page);
        // Leaves 40 points above the section in the saved picture.
        env.page->scroll()->verticalScrollBar()->setValue(opened->mapTo(env.page->scroll()->widget(), QPoint(0, 0)).y() - 40);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-events-open")));
        hide->click();
        QTRY_VERIFY(!env.page->isOpen(AnalyticsSetupFormat::Part::events));
        // The open flag and the widget are awaited one after the other, since the flag may change
        // before the section has been built again.
        QTRY_VERIFY(qobject_cast<AnalyticsSetupFoldedHeader *>(env.page->section(AnalyticsSetupFormat::Part::events)));
    }

    void hideTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hide");
        QTest::newRow("alerts") << QStringLiteral("Alerts") << QStringLiteral("Hide alerts");
        QTest::newRow("erase") << QStringLiteral("Delete a user's data") << QStringLiteral("Hide delete a user's data");
        QTest::newRow("events") << QStringLiteral("Standard events") << QStringLiteral("Hide standard events");
        // The whole title is lowered, not just its first letter: the accented capital changes too,
        // and so does the abbreviation at the end.
        QTest::newRow("accented") << QStringLiteral("Étapes AI") << QStringLiteral("Hide étapes ai");
    }
    void hideTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, hide);
        QCOMPARE(AnalyticsSetupFrameText::hideTitle(title), hide);
    }

    // A summary wider than the header is cut to one line; the title, the firing count and the
    // chevron keep their places.
    void aLongSummaryIsCutToOneLine()
    {
        // The header stands alone in a small window, so its width is set by the test and not by
        // the page's layout.
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        auto *header = new AnalyticsSetupFoldedHeader(QStringLiteral("Alerts"),
                                                      QStringLiteral("1,204 rules for every event the app has ever sent and a few more"),
                                                      QStringLiteral("2 firing"));
        column->addWidget(header);
        host.resize(420, 80);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_VERIFY(header->shownSummary().endsWith(QStringLiteral("…")));
        // If the full summary counted towards the minimum width, the layout would force the window
        // wider and the text would never be cut.
        QVERIFY(header->minimumSizeHint().width() < 420);
        QCOMPARE(header->height(), header->sizeHint().height());
        QM_VERIFY_LAYOUT(&host);
        QVERIFY(testsupport::saveInBothAppearances(host, QStringLiteral("analytics-setup-folded-long")));
    }

    void offMessage_data()
    {
        // Two independent flags give four rows. The sentence about kept data follows the first
        // flag, and the advice about the list of apps appears only when the app cannot be turned
        // on from here.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("canTurnOn");
        QTest::addColumn<QString>("message");
        QTest::newRow("no header, kept, nothing to turn on")
            << QStringLiteral("this app") << true << false
            << QStringLiteral("Analytics is off for this app. Its data is kept, so turning it on again shows the same history. "
                              "Turn it on again from the list of your apps.");
        QTest::newRow("can turn on, not kept") << QStringLiteral("Trailhead") << false << true << QStringLiteral("Analytics is off for Trailhead.");
        QTest::newRow("kept, can turn on") << QStringLiteral("Trailhead") << true << true
                                           << QStringLiteral("Analytics is off for Trailhead. Its data is kept, so turning it on again shows the same history.");
        QTest::newRow("neither") << QStringLiteral("Trailhead") << false << false
                                 << QStringLiteral("Analytics is off for Trailhead. Turn it on again from the list of your apps.");
    }
    void offMessage()
    {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        QFETCH(bool, canTurnOn);
        QFETCH(QString, message);
        QCOMPARE(AnalyticsSetupFrameText::offMessage(name, kept, canTurnOn), message);
    }

    // The server refuses the setup with analytics off: the off notice, its buttons and the way
    // back; "Try again" loads the page once the server answers.
    void aLoadRefusedAsOffShowsTheOffNotice()
    {
        SetupPageEnv env;
        // Set before load(), so that the first request already meets the refusal. The retry at the
        // end is expected to get the ordinary answer.
        env.force(QStringLiteral("GET"), QStringLiteral("analytics/%1/setup").arg(env.inbox),
                  standin::Reply::error(409, QStringLiteral("Analytics is off for this app.")));
        bool left = false;
        // Stands in for whatever the surrounding app does to leave the page; the test only needs
        // to know that it was called.
        env.page->leaveAction = [&] { left = true; };
        env.load();
        QCOMPARE(env.page->state(), AnalyticsSetupPage::State::off);
        auto *notice = env.page->findChild<AnalyticsEmptyState *>(QStringLiteral("setupOffNotice"));
        QVERIFY(notice);
        QCOMPARE(notice->title(), QStringLiteral("Analytics is off"));
        // No header loaded and no app to turn on from here.
        QCOMPARE(notice->message(), QStringLiteral("Analytics is off for this app. Turn it on again from the list of your apps."));
        // The app store knows the data is kept: the message says so.
        env.app->setAvailability(AnalyticsAvailability::off(true));
        env.page->rebuild();
        // The rebuild replaces the notice, so the pointer is fetched again on every poll instead
        // of reading the old widget's message.
        QTRY_VERIFY((notice = env.page->findChild<AnalyticsEmptyState *>(QStringLiteral("setupOffNotice")))
                    && notice->message().contains(QStringLiteral(" Its data is kept, so turning it on again shows the same history. ")));
        // The rebuilt notice shows on the event loop's next turn, as a widget added to a shown page does.
        QTRY_VERIFY(setupButtonTitled(env.page.get(), QStringLiteral("All apps")));
        QVERIFY(!setupButtonTitled(env.page.get(), QStringLiteral("Turn on analytics")));
        // The line for store notices exists but stays hidden while there is nothing to report. It
        // is asked relative to the page, so the result does not depend on whether the window
        // itself is shown.
        QVERIFY(!env.page->findChild<AnalyticsSetupNoticeText *>()->isVisibleTo(env.page.get()));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-off-notice")));
        setupButtonTitled(env.page.get(), QStringLiteral("All apps"))->click();
        QVERIFY(left);
        setupButtonTitled(env.page.get(), QStringLiteral("Try again"))->click();
        QVERIFY(env.waitUntil([&] { return env.page->state() == AnalyticsSetupPage::State::normal; }));
        QM_VERIFY_LAYOUT(env.page);
    }

    void noticeLine()
    {
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        // The second member marks a failure and decides the symbol: true gives the exclamation
        // mark, false the check mark.
        auto *failure = new AnalyticsSetupNoticeText(AnalyticsSetupStore::Notice{QStringLiteral("Could not turn analytics on. Try again."), true});
        auto *done = new AnalyticsSetupNoticeText(AnalyticsSetupStore::Notice{QStringLiteral("Analytics is on again."), false});
        auto *none = new AnalyticsSetupNoticeText(std::nullopt);
        column->addWidget(failure);
        column->addWidget(done);
        column->addWidget(none);
        host.resize(360, 120);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(failure->symbolName(), QStringLiteral("exclamationmark.circle"));
        QCOMPARE(done->symbolName(), QStringLiteral("checkmark.circle"));
        // A line without a notice hides itself; being added to a shown layout must not bring it up
        // as an empty row.
        QVERIFY(!none->isVisible());
        QM_VERIFY_LAYOUT(&host);
    }

    // A failed first load shows the problem panel; its retry loads the page.
    void aFailedLoadShowsTheProblemAndRetries()
    {
        SetupPageEnv env;
        // The same request as in the off case, but with status 500 instead of 409, and the page
        // must answer with the problem panel and not the off notice.
        env.force(QStringLiteral("GET"), QStringLiteral("analytics/%1/setup").arg(env.inbox),
                  standin::Reply::error(500, QStringLiteral("The setup could not be read.")));
        env.load();
        QCOMPARE(env.page->state(), AnalyticsSetupPage::State::problem);
        auto *problem = env.page->findChild<AnalyticsProblem *>(QStringLiteral("setupProblem"));
        QVERIFY(problem);
        QM_VERIFY_LAYOUT(env.page);
        // Sends the panel's signal directly, so this covers what the page does on a retry, not the
        // button that triggers it.
        emit problem->retry();
        QVERIFY(env.waitUntil([&] { return env.page->state() == AnalyticsSetupPage::State::normal; }));
    }

    // Turning analytics off when the server keeps no data of the app leaves the page.
    void turningOffWithoutKeptDataLeavesThePage()
    {
        SetupPageEnv env;
        {
            // The braces limit the lock to the change of the row, so it is released before load()
            // begins.
            std::lock_guard guard(env.api().lock());
            env.api().db().exec(QStringLiteral("UPDATE analytics_inboxes SET holds_data = 0 WHERE id = ?"), {env.inbox});
        }
        bool left = false;
        env.page->leaveAction = [&] { left = true; };
        env.load();
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::turnOff));
        // The search is limited to this section, so a button with the same title elsewhere on the
        // page cannot be picked.
        AppButton *off = setupButtonTitled(env.page->section(AnalyticsSetupFormat::Part::turnOff), QStringLiteral("Turn analytics off"));
        QVERIFY(off);
        off->click();
        // The section is built again with its question open.
        auto *confirm = env.page->section(AnalyticsSetupFormat::Part::turnOff)->findChild<FeedbackInlineConfirm *>(QStringLiteral("turnOffConfirm"));
        QVERIFY(confirm);
        confirm->confirmButton()->click();
        // Leaving waits for the server's answer to the confirmed request, so the flag is polled
        // rather than read straight after the click.
        QVERIFY(env.waitUntil([&] { return left; }));
    }

    // On a narrow window the open code panel, the events grid and the steps rows still fit.
    void reworkedSectionsFitANarrowWindow()
    {
        SetupPageEnv env(640);
        env.load();
        env.page->section(AnalyticsSetupFormat::Part::code)->findChild<QAbstractButton *>(QStringLiteral("codeDisclosure"))->click();
        QTRY_VERIFY(env.page->section(AnalyticsSetupFormat::Part::code)->findChild<QWidget *>(QStringLiteral("codePanel")));
        // Opens the part through the page, without a click on its header. The poll below waits
        // until the folded header is gone, as the layout check would otherwise measure the wrong
        // widget.
        env.page->setOpen(AnalyticsSetupFormat::Part::events, true);
        QTRY_VERIFY(!qobject_cast<AnalyticsSetupFoldedHeader *>(env.page->section(AnalyticsSetupFormat::Part::events)));
        // Each part is brought into view before its check, and its raw value goes into the
        // picture's name, so that the four pictures do not overwrite one another.
        for (const auto part : {AnalyticsSetupFormat::Part::appKey, AnalyticsSetupFormat::Part::code, AnalyticsSetupFormat::Part::events,
                                AnalyticsSetupFormat::Part::steps}) {
            QVERIFY(env.goTo(part));
            QM_VERIFY_LAYOUT(env.page);
            QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-narrow-") + AnalyticsSetupFormat::rawValue(part)));
        }
    }

    void offAndOnAgain()
    {
        SetupPageEnv env;
        env.load();
        // Turns analytics off through the store, past the page's own question. The page has to
        // follow the store's change without being told.
        QCOMPARE(testsupport::run(env.page->store().turnOff()), std::optional<bool>(true));
        QTRY_COMPARE(env.page->state(), AnalyticsSetupPage::State::off);
        // The off page is not empty: the part for erasing data is still there, while the app key's
        // section is gone.
        QTRY_VERIFY(env.page->section(AnalyticsSetupFormat::Part::erase));
        QVERIFY(!env.page->section(AnalyticsSetupFormat::Part::appKey));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-off")));
        // This button belongs to the off page reached from a loaded setup. The notice after a
        // refused load words its own differently, "Turn on analytics", so the two titles are not
        // interchangeable in a search.
        AppButton *on = setupButtonTitled(env.page.get(), QStringLiteral("Turn analytics on"));
        QVERIFY(on && on->isEnabled());
        on->click();
        // Turning it on again must end in the normal state within the same page object, without a
        // new load() from the test.
        QVERIFY(env.waitUntil([&] { return env.page->state() == AnalyticsSetupPage::State::normal; }));
    }
};

QTEST_MAIN(TestSetupPage)
#include "tst_setup_page.moc"
