// The Overview page against the in-process stand-in: headline figures and their message line,
// the pinned cards with their own loads and states, suggestions and chips in their layouts, what
// a period change reloads, opening a saved view, and the page as drawn (light and dark).
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsPanels.h"
#include "analytics/frame/AnalyticsTrendBars.h"
#include "analytics/overview/ActiveInstallsChart.h"
#include "analytics/overview/AnalyticsOverviewTab.h"
#include "analytics/overview/AnalyticsViewCardView.h"
#include "analytics/overview/OverviewHeadline.h"
#include "routes/AnalyticsStore.h"
#include "ui/controls/AppButton.h"

#include "support/LayoutCheck.h"
#include "support/AnalyticsClientEnv.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTest>

namespace {
// The figures are picked so that the panel texts tell which field was read. The paid step has
// from_start 0.05 but a 7-day window rate of 0.04 (40 of 1000), so "4%" proves the window is shown
// and "5%" would mean the whole-period share. The count 610.4 is fractional on purpose of
// decoding: step counts need not be whole numbers.
const char *kOverviewFunnel = R"({
  "filters": {"from": "2024-02-10", "to": "2024-03-10"},
  "cohort": {"count": 1240, "installs": 1240},
  "steps": [
    {"id": "install", "kind": "install", "count": 1240, "from_start": 1},
    {"id": "done", "kind": "complete", "count": 610.4, "from_start": 0.492},
    {"id": "paid", "kind": "paid", "count": 62, "from_start": 0.05,
     "within_window": {"days": 7, "eligible": {"count": 1000, "installs": 1000}, "count": 40, "installs": 40, "rate": 0.04}}
  ],
  "daily": [{"date": "2024-03-08", "installs": 40, "completed": 20, "completion_rate": 0.5},
            {"date": "2024-03-09", "installs": 44, "completed": 23, "completion_rate": 0.52},
            {"date": "2024-03-10", "installs": 9, "completed": 2, "completion_rate": 0.2}]
})";

struct OverviewTabEnv : AnalyticsClientEnv {
    // nth counts from zero over the enabled inboxes of the test user in id order, so inbox(0) is
    // the one with the lowest id. The row must exist, because at() is not checked here. The
    // database belongs to the test server, hence the query runs under its lock, which is released
    // on return.
    qint64 inbox(int nth)
    {
        std::lock_guard guard(api().lock());
        return api().db().query(QStringLiteral("SELECT id FROM analytics_inboxes WHERE user_id = ? AND enabled = 1 ORDER BY id"), {userId})
            .at(nth).value(QStringLiteral("id")).toLongLong();
    }
    // The caller owns the store. The tests declare the env before it and the widgets after it, so
    // that destruction in reverse order removes the widgets first, then the store, then the env.
    std::unique_ptr<AnalyticsAppStore> store(qint64 inboxId)
    {
        auto s = std::make_unique<AnalyticsAppStore>(inboxId, std::nullopt, service, index, toasts, clock, session, AnalyticsAppStore::Options{});
        // Today is pinned to the last day of the funnel fixture, so periods and day labels do not
        // depend on the date the tests run.
        s->updateToday(QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC));
        return s;
    }
    // The funnel answer of the headline: a fixture, whether or not this server has the route.
    void forceFunnel(qint64 inboxId, int times = 4)
    {
        standin::Reply reply;
        reply.body = kOverviewFunnel;
        {
            // The inner scope limits the lock to the route registration; it is released before
            // force() is called.
            std::lock_guard guard(api().lock());
            // This handler only ever answers 404, so funnel figures on the page can't come from
            // it; they have to come from the forced reply.
            api().get(QStringLiteral("analytics/:id/funnel"), [](const standin::Call &) { return standin::Reply::error(404, QStringLiteral("Not found.")); });
        }
        force(QStringLiteral("GET"), QStringLiteral("analytics/%1/funnel").arg(inboxId), reply, times);
    }
};

// Puts the tab in a scroll area of the given width and a height of 760, and shows it at once. The
// store is used by reference, so it must outlive this object.
struct Shown {
    QScrollArea area;
    // Owned by the scroll area once setWidget() has taken it, so it is deleted together with area
    // and must not be deleted here.
    AnalyticsOverviewTab *tab;
    Shown(AnalyticsAppStore &store, int width)
    {
        // The tab follows the viewport width only with this set; otherwise it would keep its own
        // size and the width argument would not decide the layout. Taking the frame away keeps its
        // border from eating into that width.
        area.setWidgetResizable(true);
        area.setFrameShape(QFrame::NoFrame);
        tab = new AnalyticsOverviewTab(store);
        area.setWidget(tab);
        area.resize(width, 760);
        area.show();
    }
};

// Returns one entry per grid cell, in cell order. A cell that is not yet a panel gives "skeleton"
// instead of being skipped, so an index in the list always means the same cell.
QStringList panelValues(OverviewHeadline *headline)
{
    QStringList out;
    for (QWidget *cell : headline->grid()->cells())
        if (auto *panel = qobject_cast<AnalyticsPanel *>(cell))
            out.append(panel->value());
        else
            out.append(QStringLiteral("skeleton"));
    return out;
}

// The result of save() is not looked at: a picture that can't be written does not fail a test.
void saveShot(QWidget &w, const char *name) { w.grab().save(testsupport::artifactsDir(QStringLiteral("analytics")) + QLatin1Char('/') + QLatin1String(name)); }
} // namespace

class TestOverviewTab : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The appearance is shared by the process
    // and one test leaves it dark, so it has to be set back here.
    void init() { Theme::shared().setAppearance(Theme::Appearance::light); }
    // The chart registry is shared as well. A chart registered by a test captures one of its local
    // variables by reference, so the entry must be gone before another test draws a card.
    void cleanup() { clearViewCardChartsForTesting(); }

    void changeDetails_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("previous");  // NaN for absent
        QTest::addColumn<QString>("detail");   // "" for none
        // Without a day there is no detail at all, even though both figures are present.
        QTest::newRow("no day") << "" << 5.0 << 4.0 << "";
        // A change in percent divides by the previous figure, so with zero there the text stops
        // after the day.
        QTest::newRow("previous zero") << "2024-03-05" << 5.0 << 0.0 << "Mar 5";
        QTest::newRow("previous absent") << "2024-03-05" << 5.0 << qQNaN() << "Mar 5";
        // The change is -0.001 / 1000.001, about -0.0001%. It rounds to zero and must then appear
        // as plain "0%", with neither a plus nor a minus sign.
        QTest::newRow("rounds to zero") << "2024-03-05" << 1000.0 << 1000.001 << "Mar 5 \u00b7 0% vs before";
        // (126 - 100) / 100 is 0.26, and a rise carries an explicit plus sign: "+26%".
        QTest::newRow("up") << "2024-03-05" << 126.0 << 100.0 << "Mar 5 \u00b7 +26% vs before";
    }
    void changeDetails()
    {
        QFETCH(QString, day);
        QFETCH(double, current);
        QFETCH(double, previous);
        QFETCH(QString, detail);
        // The table can't hold empty optionals, so an empty day and a NaN are turned into
        // std::nullopt here.
        const auto got = OverviewHeadline::changeDetail(day.isEmpty() ? std::nullopt : std::optional<QString>(day), current,
                                                        qIsNaN(previous) ? std::nullopt : std::optional<double>(previous));
        // An absent result is compared as an empty string, which is how the table writes "none".
        QCOMPARE(got.value_or(QString()), detail);
    }

    void overviewLoadsHeadlineCardsAndChips()
    {
        OverviewTabEnv env;
        const qint64 inbox = env.inbox(0);
        // The reply has to be in place before the tab exists, or its first funnel request could be
        // answered by the route instead.
        env.forceFunnel(inbox);
        auto store = env.store(inbox);
        Shown shown(*store, 1180);
        AnalyticsOverviewTab *tab = shown.tab;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.area));
        // The activity, the funnel and the saved views are separate loads that may finish in any
        // order, so the wait covers all three. When it times out, the warning below tells which
        // one is missing, and adds the funnel's error text.
        const bool loaded = env.waitUntil([&] { return tab->activity()->value() && tab->funnel()->value() && tab->model()->views()->value(); });
        if (!loaded)
            qWarning() << bool(tab->activity()->value()) << bool(tab->funnel()->value()) << bool(tab->model()->views()->value())
                       << (tab->funnel()->failure() ? tab->funnel()->failure()->text() : QString());
        QVERIFY(loaded);
        // The cards start their own loads after the list of views is there, so this is a second
        // wait. The size is checked first because all_of is true for an empty list.
        QVERIFY(env.waitUntil([&] {
            const auto cards = tab->views()->cards();
            return cards.size() == 2 && std::all_of(cards.begin(), cards.end(), [](auto *c) { return !c->loader()->isLoading() && c->loader()->hasValue(); });
        }));
        // Lets posted layout and update events run, so the checks below see the finished page.
        QCoreApplication::processEvents();
        const QStringList values = panelValues(tab->headline());
        QCOMPARE(values.size(), 6);
        // The last three panels come from the funnel fixture: 1240 gets a thousands separator,
        // 0.492 rounds to 49%, and the window rate 0.04 gives 4%.
        QCOMPARE(values.mid(3), (QStringList{"1,240", "49%", "4%"}));  // the paid panel shows its 7-day window
        // The first figure comes from the activity answer of the test server, not from a fixture,
        // so it is only checked for being a real value.
        QVERIFY(values[0] != QStringLiteral("-") && values[0] != QStringLiteral("skeleton"));
        QCOMPARE(tab->headline()->grid()->columns(), 3);
        QVERIFY(!tab->headline()->messageWidget()->isVisible());

        // The funnel view's card loads its report (drawn by the funnels area's chart where that
        // is registered); the prop trend view draws its bars.
        const auto cards = tab->views()->cards();
        QCOMPARE(cards[0]->view().name, QStringLiteral("Onboarding to paid"));
        QVERIFY(env.waitUntil([&] { return cards[0]->bodyState() == AnalyticsViewCardView::BodyState::chart; }));
        // The failed button may never have been made, so a null pointer passes as well as a hidden
        // button.
        QVERIFY(!cards[0]->failedButton() || !cards[0]->failedButton()->isVisible());
        QCOMPARE(cards[1]->view().name, QStringLiteral("Shares by target"));
        QVERIFY(qobject_cast<AnalyticsTrendBars *>(cards[1]->chart()));
        QCOMPARE(cards[1]->periodLabel()->text(), QStringLiteral("Last 14 days"));
        QCOMPARE(cards[0]->pinToggle()->button()->toolTip().contains(QStringLiteral("Unpin from the Overview")), true);
        QCOMPARE(cards[0]->openButton()->accessibleName(), QStringLiteral("Open Onboarding to paid"));
        // Suggestions belong to an inbox without pinned views; this one has two.
        QVERIFY(!tab->views()->suggestions()->isVisible());
        QCOMPARE(tab->views()->unpinned()->chips().size(), 1);
        // Both cards share a row, so they must be equally wide and equally high although their
        // charts differ.
        QCOMPARE(cards[0]->width(), cards[1]->width());
        QCOMPARE(cards[0]->height(), cards[1]->height());
        QM_VERIFY_LAYOUT(&shown.area);
        saveShot(shown.area, "overview-light.png");
        Theme::shared().setAppearance(Theme::Appearance::dark);
        // The new colours and any relayout they cause have to be applied before the layout is
        // checked and drawn again.
        QCoreApplication::processEvents();
        QM_VERIFY_LAYOUT(&shown.area);
        saveShot(shown.area, "overview-dark.png");

        // A period change reloads the headline, not the saved views.
        const qint64 viewLoads = tab->model()->views()->loads();
        // Both counters are read before the filters change; read later, they might already include
        // the reload.
        const qint64 activityLoads = tab->activity()->loads();
        AnalyticsFilterState f;
        f.period = AnalyticsPeriodChoice::days(7);
        store->setFilters(f);
        // The wait reads value() while the reload is running, so it relies on the earlier answer
        // staying in place until the new one replaces it. Seven daily rows mark the answer for the
        // new period.
        QVERIFY(env.waitUntil([&] { return tab->activity()->value()->daily.size() == 7 && !tab->activity()->isLoading(); }));
        QVERIFY(tab->activity()->loads() > activityLoads);
        QCOMPARE(tab->model()->views()->loads(), viewLoads);

        // Pinning the chip gives three cards: a row of two and one card as wide as a column.
        QWidget *chip = tab->views()->unpinned()->chips().first();
        // chips() returns plain widgets, so the toggle is looked up by type inside the chip.
        auto *pin = chip->findChild<AnalyticsViewPinToggle *>();
        QTest::mouseClick(pin->button(), Qt::LeftButton);
        // The third card alone is not enough: the view must also have left the busy set, which
        // ends the pin write.
        QVERIFY(env.waitUntil([&] { return tab->views()->cards().size() == 3 && tab->model()->busyViews().isEmpty(); }));
        QCoreApplication::processEvents();
        const auto three = tab->views()->cards();
        QCOMPARE(three[2]->width(), three[0]->width());
        // At this width the cards stand in two columns, so the third one starts a second row.
        QVERIFY(three[2]->y() > three[0]->y());
        QCOMPARE(three[0], cards[0]);  // kept by view id
        // The only chip has become a card, which leaves the chip section empty and hidden.
        QVERIFY(!tab->views()->unpinned()->isVisible());
    }

    // A chip is updated in place while its pin is written and after the write failed: the same
    // chip and button, keyboard focus back on the button just pressed, the error under the chips.
    void chipsStayInPlaceAcrossAPin()
    {
        OverviewTabEnv env;
        const qint64 inbox = env.inbox(0);
        env.forceFunnel(inbox);
        auto store = env.store(inbox);
        Shown shown(*store, 1180);
        AnalyticsOverviewTab *tab = shown.tab;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.area));
        // A widget reports keyboard focus only in the active window, so the window is activated
        // before the focus checks, and once more before the focus is set.
        QApplication::setActiveWindow(&shown.area);
        QVERIFY(QTest::qWaitForWindowActive(&shown.area));
        // The chip may only appear after the views have loaded, and the section pointers are
        // tested before they are used. An empty busy set makes sure that the press below is the
        // only write.
        QVERIFY(env.waitUntil([&] {
            return tab->views() && tab->views()->unpinned() && tab->views()->unpinned()->chips().size() == 1 && tab->views()->unpinned()->chips().first()->isVisible()
                   && tab->model()->busyViews().isEmpty();
        }));
        // The chip may lie below the 760 visible points, so it is scrolled into view first.
        shown.area.ensureWidgetVisible(tab->views()->unpinned()->chips().first());
        QWidget *chip = tab->views()->unpinned()->chips().first();
        auto *pin = chip->findChild<AnalyticsViewPinToggle *>();
        const qint64 id = tab->model()->unpinnedViews().first().id;
        // The error must be registered before the key press, since that press sends the request.
        // It is bound to this inbox and this view id.
        env.force(QStringLiteral("POST"), QStringLiteral("analytics/%1/views/%2/pin").arg(inbox).arg(id), standin::Reply::error(500, QStringLiteral("Try again.")));
        QApplication::setActiveWindow(&shown.area);
        pin->button()->setFocus(Qt::TabFocusReason);
        QVERIFY(env.waitUntil([&] { return pin->button()->hasFocus(); }));
        {
            // Holding the server's lock keeps the pin request unanswered, so the busy state lasts
            // as long as the checks need. The scope must end before the next wait: that one needs
            // the answer and would time out with the lock still held.
            std::unique_lock hold(env.api().lock());
            // Space presses the focused button, so this takes the keyboard path, where losing the
            // focus would matter.
            QTest::keyClick(pin->button(), Qt::Key_Space);
            QVERIFY(env.waitUntil([&] { return tab->model()->busyViews().contains(id); }));
            QVERIFY(pin->showsSpinner());
            // The comparison is by pointer: a rebuilt chip with the same text would fail.
            QCOMPARE(tab->views()->unpinned()->chips(), QList<QWidget *>{chip});
            // While the spinner shows, the toggle itself holds the focus in place of its button.
            // Once the write has ended, the button must have it again.
            QVERIFY(pin->hasFocus());
        }
        QVERIFY(env.waitUntil([&] { return tab->model()->busyViews().isEmpty() && tab->views()->unpinned()->errorLine()->isVisible(); }));
        QCoreApplication::processEvents();
        QCOMPARE(tab->views()->unpinned()->chips(), QList<QWidget *>{chip});
        QCOMPARE(chip->findChild<AnalyticsViewPinToggle *>(), pin);
        QVERIFY(pin->button()->hasFocus());
        QM_VERIFY_LAYOUT(&shown.area);
    }

    void narrowAndWideLayouts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("cardColumns");
        QTest::addColumn<int>("suggestionColumns");
        // The two rows sit on either side of the breakpoint. At 719 everything is in one column; a
        // single point more gives two columns of cards and three of suggestions.
        QTest::newRow("719") << 719 << 1 << 1;
        QTest::newRow("720") << 720 << 2 << 3;
    }
    void narrowAndWideLayouts()
    {
        QFETCH(int, width);
        QFETCH(int, cardColumns);
        QFETCH(int, suggestionColumns);
        OverviewTabEnv env;
        // An app without pinned views shows the server's suggestions.
        const qint64 inbox = env.inbox(1);
        env.forceFunnel(inbox);
        auto store = env.store(inbox);
        QWidget host;
        // The tab sits directly in a plain widget, because a scroll bar could take some of the
        // width and push 720 below the breakpoint.
        auto *tab = new AnalyticsOverviewTab(*store, &host);
        tab->resize(width, 900);
        host.resize(width, 900);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The suggestions section is tested for null too, since it need not exist before the views
        // have arrived.
        QVERIFY(env.waitUntil([&] { return tab->model()->views()->value() && tab->views()->suggestions(); }));
        QCoreApplication::processEvents();
        QVERIFY(tab->views()->suggestions()->isVisible());
        QCOMPARE(tab->views()->suggestions()->grid()->columns(), suggestionColumns);
        QCOMPARE(tab->views()->cardGrid()->columns(), cardColumns);
        const auto items = tab->views()->suggestions()->grid()->items();
        QCOMPARE(items.size(), 3);
        // Every card is a column wide (a short last row keeps the column width).
        for (QWidget *card : items)
            QCOMPARE(card->width(), tab->views()->suggestions()->grid()->columnWidth(tab->views()->suggestions()->grid()->width()));
        QM_VERIFY_LAYOUT(&host);
        // Only the wide layout is saved as a picture.
        if (width == 720)
            saveShot(host, "overview-suggestions.png");

        // Adding a suggestion: its button spins, the others wait; then it becomes a card.
        env.setSetting(QStringLiteral("analytics.delay_ms.views"), QStringLiteral("300"));
        // The buttons are collected before the click, so the checks below look at the same three
        // objects in grid order.
        const auto buttons = tab->views()->suggestions()->pinButtons();
        QTest::mouseClick(buttons[1], Qt::LeftButton);
        // No event loop runs between the click and these checks, so the spinner and the disabled
        // neighbours must be set within the click itself.
        QVERIFY(buttons[1]->isLoading());
        QVERIFY(!buttons[0]->isEnabled() && !buttons[2]->isEnabled());
        QVERIFY(env.waitUntil([&] { return tab->views()->cards().size() == 1 && !tab->model()->busySuggestion(); }));
        QVERIFY(env.waitUntil([&] { return !tab->views()->suggestions()->isVisible(); }));
    }

    void cardStatesAndReloadRules()
    {
        OverviewTabEnv env;
        const qint64 inbox = env.inbox(0);
        auto store = env.store(inbox);
        // The card is tested with a model of its own and without the tab, so only this test
        // decides when views are loaded or changed.
        AnalyticsOverviewModel model(*store);
        // Runs the load to its end; pinnedViews() is read right after it.
        testsupport::run(model.loadViews());
        AnalyticsSavedView view = model.pinnedViews().at(1);
        QStringList opened;
        QWidget host;
        // The card gets today's date and the open action as callbacks. The second one writes to
        // opened by reference, which is declared before host and so outlives the card.
        auto *card = new AnalyticsViewCardView(&model, view, [] { return QStringLiteral("2024-03-10"); },
                                               [&opened](const AnalyticsSavedView &v) { opened.append(v.name); }, &host);
        card->resize(540, 260);
        host.resize(560, 280);
        // A failure with nothing saved: the failed button; hovering adds " · Try again".
        env.force(QStringLiteral("GET"), QStringLiteral("analytics/%1/views/%2/card").arg(inbox).arg(view.id), standin::Reply::error(500, QStringLiteral("Busy.")));
        // The event loop has not run since the card was made, so no answer can have arrived yet.
        QCOMPARE(card->bodyState(), AnalyticsViewCardView::BodyState::skeleton);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(env.waitUntil([&] { return card->bodyState() == AnalyticsViewCardView::BodyState::failed; }));
        AnalyticsViewCardFailedButton *failed = card->failedButton();
        QVERIFY(failed && failed->isEnabled());
        QTest::mouseMove(failed, failed->rect().center());
        // The longer label appears some time after the pointer enters, hence a wait of up to two
        // seconds in place of a direct comparison.
        QVERIFY(env.waitUntil([&] { return failed->labelText() == QStringLiteral("Could not load this view \u00b7 Try again"); }, 2000));
        QM_VERIFY_LAYOUT(&host);
        // The click loads again. The forced error was used up by the first load, so this request
        // gets the server's own answer.
        QTest::mouseClick(failed, Qt::LeftButton);
        QVERIFY(env.waitUntil([&] { return card->bodyState() == AnalyticsViewCardView::BodyState::chart && !card->loader()->isLoading(); }));
        // The count after the retry is the base for the next checks: a new name must leave it as
        // it is, a new filter must raise it by exactly one.
        const qint64 loads = card->loader()->loads();

        // A new name redraws the header only; new filters load again.
        view.name = QStringLiteral("Shares by target, renamed");
        card->setView(view);
        QCOMPARE(card->nameLink()->name(), QStringLiteral("Shares by target, renamed"));
        QCOMPARE(card->loader()->loads(), loads);
        view.filters.country = QStringLiteral("de");
        card->setView(view);
        // Checked without waiting, so the load has to start inside setView().
        QCOMPARE(card->loader()->loads(), loads + 1);
        QCOMPARE(card->chartOpacity(), 0.6);  // dimmed while it refreshes over a value
        // ... without an effect of its own: the card lies in a report that dims itself with one
        // while it refreshes, and an effect can't be drawn inside another.
        for (QWidget *w : card->findChildren<QWidget *>())
            QVERIFY2(!w->graphicsEffect() || !w->graphicsEffect()->isEnabled(), w->metaObject()->className());
        // The full opacity comes back only when the refresh has ended.
        QVERIFY(env.waitUntil([&] { return !card->loader()->isLoading(); }));
        QCOMPARE(card->chartOpacity(), 1.0);

        // A failed unpin shows its text on the card.
        standin::Reply refused = standin::Reply::validation(QJsonObject{{"pinned", QJsonArray{"Keep one view pinned."}}}, QStringLiteral("No."));
        env.force(QStringLiteral("DELETE"), QStringLiteral("analytics/%1/views/%2/pin").arg(inbox).arg(view.id), refused);
        QTest::mouseClick(card->pinToggle()->button(), Qt::LeftButton);
        // The spinner must show directly after the click, before any answer can be handled.
        QVERIFY(card->pinToggle()->showsSpinner());
        QVERIFY(env.waitUntil([&] { return !card->pinToggle()->showsSpinner(); }));
        QVERIFY(card->errorLine()->isVisible());
        // The reply carries a general text, "No.", and one for the field pinned. The card has to
        // show the text of the field.
        QCOMPARE(card->errorLine()->text(), QStringLiteral("Keep one view pinned."));
        QM_VERIFY_LAYOUT(&host);
        saveShot(host, "overview-card-unpin-failed.png");
        QTest::mouseClick(card->openButton(), Qt::LeftButton);
        // The open action receives the view last given to setView(), so the new name is expected
        // and not the loaded one.
        QCOMPARE(opened, QStringList{QStringLiteral("Shares by target, renamed")});
    }

    void openingASavedViewSwitchesPageFiltersAndPeriod()
    {
        OverviewTabEnv env;
        auto store = env.store(env.inbox(0));
        AnalyticsOverviewTab tab(*store);
        // Decoding the view from JSON fills it the way a server answer would, including the fields
        // this test does not set.
        AnalyticsSavedView view = AnalyticsService::decodeAnalytics<AnalyticsViewsResponse>(QByteArray(R"({"views": [
            {"id": 9, "kind": "funnel", "name": "Trial funnel", "period_days": 14, "filters": {"country": "de"}, "position": 0}]})")).views.first();
        tab.openView(view);
        // Nothing is waited for: openView() has to change the store before it returns. The funnel
        // kind selects the page and the view id 9 becomes its number.
        QCOMPARE(store->page().kind(), AnalyticsPage::Kind::customFunnel);
        QCOMPARE(store->page().number(), std::optional<qint64>(9));
        QCOMPARE(store->filters().country, std::optional<QString>(QStringLiteral("de")));
        // The view's period_days of 14 becomes the period of the whole page.
        QCOMPARE(store->filters().period, AnalyticsPeriodChoice::days(14));
    }

    void chartsOfLoadedCards()
    {
        // Funnel, retention and paths draw through the registry, or an empty 128-point frame.
        const auto decode = [](const char *text) { return AnalyticsService::decodeAnalytics<AnalyticsViewCard>(QByteArray(text)); };
        // Parent of every chart made below. The owning pointers are declared after it, so each
        // chart is deleted first and detaches from host, which then doesn't delete it a second
        // time.
        QWidget host;
        std::unique_ptr<QWidget> emptyFunnel(AnalyticsViewCardView::makeChart(
            decode(R"({"status": "ok", "kind": "funnel", "report": {"filters": {"from": "a", "to": "b"}, "cohort": {"count": 0, "installs": 0}, "steps": []}})"), QStringLiteral("F"),
            QStringLiteral("2024-03-10"), true, &host));
        // A cohort of zero gives a text instead of a chart.
        QCOMPARE(qobject_cast<QLabel *>(emptyFunnel.get())->text(), QStringLiteral("No install did the first step in this period"));
        QCOMPARE(emptyFunnel->maximumHeight(), 128);
        const AnalyticsViewCard paths = decode(R"({"status": "ok", "kind": "paths", "report": {"event": "paywall_view", "tree": []}})");
        std::unique_ptr<QWidget> emptyPaths(AnalyticsViewCardView::makeChart(paths, QStringLiteral("P"), QString(), true, &host));
        QCOMPARE(qobject_cast<QLabel *>(emptyPaths.get())->text(), QStringLiteral("Nobody did paywall_view in this period"));
        // Ten installs, so there is something to draw, but no funnel chart is registered yet. The
        // result must be the blank frame and not a label with a message.
        const AnalyticsViewCard funnel = decode(R"({"status": "ok", "kind": "funnel", "report": {"filters": {"from": "a", "to": "b"}, "cohort": {"count": 10, "installs": 10}, "steps": []}})");
        std::unique_ptr<QWidget> frame(AnalyticsViewCardView::makeChart(funnel, QStringLiteral("F"), QString(), true, &host));
        QCOMPARE(frame->maximumHeight(), 128);
        QVERIFY(!qobject_cast<QLabel *>(frame.get()));
        QString seen;
        // From here on the same funnel card is drawn by this function. It keeps a reference to
        // seen, so the entry is only usable during this test.
        registerViewCardChart(AnalyticsViewCard::ReportCase::funnel, [&seen](const AnalyticsViewCard &, const QString &name, QWidget *parent) {
            seen = name;
            return new QLabel(QStringLiteral("flow"), parent);
        });
        std::unique_ptr<QWidget> flow(AnalyticsViewCardView::makeChart(funnel, QStringLiteral("Onboarding"), QString(), true, &host));
        QCOMPARE(qobject_cast<QLabel *>(flow.get())->text(), QStringLiteral("flow"));
        QCOMPARE(seen, QStringLiteral("Onboarding"));
        // An activity card: "-" for an absent figure, halves away from zero.
        const AnalyticsViewCard activity = decode(R"({"status": "ok", "kind": "activity", "report": {"filters": {"from": "a", "to": "b"},
            "headline": {"wau": 2.5, "mau": -2.5}, "daily": [{"date": "2024-03-10", "active": 4}]}})");
        // dau is missing and becomes "-". The halves tell the rounding rules apart: 2.5 gives 3
        // and -2.5 gives -3, while rounding to even would give 2 and -2.
        std::unique_ptr<QWidget> card(AnalyticsViewCardView::makeChart(activity, QStringLiteral("A"), QStringLiteral("2024-03-10"), true, &host));
        QStringList texts;
        // The figures are nested inside the card, so all labels below it are collected whatever
        // their depth.
        for (QLabel *l : card->findChildren<QLabel *>())
            texts.append(l->text());
        QVERIFY(texts.contains(QStringLiteral("-")));
        QVERIFY(texts.contains(QStringLiteral("3")));
        QVERIFY(texts.contains(QStringLiteral("-3")));
        auto *chart = card->findChild<ActiveInstallsChart *>();
        QVERIFY(chart && chart->isCompact() && chart->days().isEmpty());  // every day on or after today
        // A card without a report while loading: the failed label without a button.
        std::unique_ptr<QWidget> waiting(AnalyticsViewCardView::makeChart(decode(R"({"status": "failed", "kind": "trend"})"), QStringLiteral("T"), QString(), false, &host));
        QVERIFY(!qobject_cast<AnalyticsViewCardFailedButton *>(waiting.get())->isEnabled());
    }

    void renamingEightCardsRedrawsTheirHeaders()
    {
        OverviewTabEnv env;
        auto store = env.store(env.inbox(0));
        QWidget host;
        host.resize(1180, 760);
        auto *tab = new AnalyticsOverviewTab(*store, &host);
        tab->resize(1180, 760);
        // Eight pinned views whose cards hold a saved value.
        QString views = QStringLiteral("{\"views\": [");
        // Builds ids 100 to 107. For i = 1 the piece starts with a comma and holds id 101, the
        // name "Active 101" and position 101; the first piece has no comma.
        for (int i = 0; i < 8; ++i)
            views += QStringLiteral("%1{\"id\": %2, \"kind\": \"activity\", \"name\": \"Active %2\", \"position\": %2}").arg(i ? "," : "").arg(100 + i);
        views += QStringLiteral("]}");
        const auto response = AnalyticsService::decodeAnalytics<AnalyticsViewsResponse>(views.toUtf8());
        // The answer is put straight into the loader, so the cards exist without waiting for the
        // server.
        tab->model()->views()->setValue(response, QStringLiteral("k"), true);
        QCoreApplication::processEvents();
        QCOMPARE(tab->views()->cards().size(), 8);
        const AnalyticsViewCard cardValue = AnalyticsService::decodeAnalytics<AnalyticsViewCard>(QByteArray(R"({"status": "ok", "kind": "activity",
            "report": {"filters": {"from": "2024-02-10", "to": "2024-03-10"}, "headline": {"dau": 120, "wau": 400, "mau": 900},
            "daily": [{"date": "2024-03-01", "active": 100}, {"date": "2024-03-02", "active": 120}, {"date": "2024-03-03", "active": 90}]}})"));
        // Each card gets a loaded report in the same way, so all of them are in the chart state
        // before the renaming begins.
        for (AnalyticsViewCardView *c : tab->views()->cards())
            c->loader()->setValue(cardValue, QStringLiteral("c"), true);
        // Pointers to the eight cards, compared after each round to show that none was rebuilt.
        const QList<AnalyticsViewCardView *> before = tab->views()->cards();
        QImage image(tab->size(), QImage::Format_ARGB32_Premultiplied);
        for (int r = 0; r < 3; ++r) {
            // Every round starts from a copy of the first answer, so only the names differ between
            // rounds.
            AnalyticsViewsResponse renamed = response;
            for (AnalyticsSavedView &v : renamed.views)
                v.name = QStringLiteral("Active %1 (%2)").arg(v.id).arg(r);
            tab->model()->views()->setValue(renamed, QStringLiteral("k"), true);  // the model reports the change; the section rebuilds
            // Delivers just the pending layout requests, to every object, so the new names are
            // laid out before drawing while other queued events stay queued.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            image.fill(Qt::transparent);
            // The painter is declared inside the loop and ends with each round, so the image is no
            // longer being painted on when the next round fills it.
            QPainter p(&image);
            // The host is never shown; render() draws the tab into the image without a window.
            tab->render(&p);
            // A new name redraws the header of the same card: its loaded chart stays.
            QCOMPARE(tab->views()->cards(), before);
            for (AnalyticsViewCardView *c : tab->views()->cards()) {
                QCOMPARE(c->nameLink()->name(), QStringLiteral("Active %1 (%2)").arg(c->view().id).arg(r));
                QCOMPARE(c->bodyState(), AnalyticsViewCardView::BodyState::chart);
            }
        }
    }
};

QTEST_MAIN(TestOverviewTab)
#include "tst_overview_tab.moc"
