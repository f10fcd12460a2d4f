// The configuration page offscreen over the in-process stand-in: its loading, normal, narrow and
// off states (each layout-checked and saved in both appearances), a checkbox that shows the saved
// value until the server has the change (pausing asks first), the side list or menu pill by width,
// the get-started checklist until the first event, a privacy address of another scheme left unlinked, and a
// revenue source whose code cannot be sent.
#include "analytics/setup/page/AnalyticsSetupFrameViews.h"
#include "analytics/setup/page/AnalyticsSetupPage.h"
#include "analytics/setup/page/AnalyticsSetupSourceBox.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "analytics/setup/page/AnalyticsSetupSectionWidgets.h"
#include "feedback/setup/FeedbackSetupService.h"
#include "ui/controls/SymbolView.h"
#include "routes/AnalyticsStore.h"
#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/RadioCard.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Popover.h"
#include "ui/controls/SmallViews.h"
#include "ui/setup/SetupControls.h"

#include "support/AppearanceShots.h"
#include "support/FakePollClock.h"
#include "support/LayoutCheck.h"
#include "support/QuietNetwork.h"
#include "support/Settle.h"
#include "support/AnalyticsClientEnv.h"

#include <QAccessible>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QDeadlineTimer>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

Q_DECLARE_METATYPE(QList<AnalyticsAlertRule>)

namespace {

struct PageEnv : AnalyticsClientEnv {
    qint64 inbox = 0;
    std::unique_ptr<AnalyticsAppStore> app;
    std::unique_ptr<AnalyticsSetupPage> page;
    bool exposed = false;

    // `silent`: the app has never sent an event.
    explicit PageEnv(int width = 1180, bool silent = false)
    {
        {
            std::lock_guard guard(api().lock());
            inbox = api().db().one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = 'Trailhead'"))
                        ->value(QStringLiteral("id")).toLongLong();
            if (silent)
                api().db().exec(QStringLiteral("UPDATE analytics_inboxes SET no_events = 1 WHERE id = ?"), {inbox});
        }
        app = std::make_unique<AnalyticsAppStore>(inbox, AnalyticsPage::plain(AnalyticsPage::Kind::setup), service, index, toasts, clock, session,
                                                  AnalyticsAppStore::Options{});
        page = std::make_unique<AnalyticsSetupPage>(*app, nullptr, false);
        page->store().service = service;
        page->store().refreshUser = []() -> QCoro::Task<void> { co_return; };
        page->store().copy = [](const QString &) {};
        page->store().copySecret = [](const QString &) {};
        page->resize(width, 760);
        page->show();
        exposed = QTest::qWaitForWindowExposed(page.get());
    }
    void load()
    {
        QVERIFY(exposed);
        testsupport::run(page->store().load());
        settle();
    }
    // Goes to a part and waits until the page has scrolled there and stopped.
    bool goTo(AnalyticsSetupFormat::Part part)
    {
        page->go(part);
        QScrollBar *bar = page->scroll()->verticalScrollBar();
        const bool there = QTest::qWaitFor([&] {
            QWidget *target = page->section(part);
            if (!target || !page->scroll()->widget())
                return false;
            for (const QPropertyAnimation *a : page->findChildren<QPropertyAnimation *>())
                if (a->targetObject() == bar && a->state() == QAbstractAnimation::Running)
                    return false;
            return bar->value() == std::clamp(target->mapTo(page->scroll()->widget(), QPoint(0, 0)).y(), bar->minimum(), bar->maximum());
        }, 10000);
        settle();
        return there;
    }
    // The page lays its sections out over several event passes (layout requests posted in turn,
    // zero-time timers, the animations a rebuild starts). Delivers them until no widget of the
    // page moves or resizes between two looks.
    void settle()
    {
        const auto shape = [this] {
            QList<QRect> boxes;
            for (const QWidget *w : page->findChildren<QWidget *>())
                boxes.append(w->isVisible() ? w->geometry() : QRect());
            return boxes;
        };
        auto before = shape();
        for (int pass = 0; pass < 100; ++pass) {
            QTest::qVerify(testsupport::waitForAnimations(page.get()), "waitForAnimations", "an animation of the page never ended", __FILE__, __LINE__);
            auto now = shape();
            if (now == before)
                return;
            before = std::move(now);
        }
        QTest::qVerify(false, "settle()", "the page never stopped moving", __FILE__, __LINE__);
    }
    template <class W>
    W *find(const QString &name) { return page->findChild<W *>(name); }
};

AppButton *buttonTitled(QWidget *root, const QString &title)
{
    for (AppButton *b : root->findChildren<AppButton *>())
        if (b->title() == title && b->isVisibleTo(root))
            return b;
    return nullptr;
}

} // namespace

class TestSetupPage : public QObject {
    Q_OBJECT
private slots:
    void navOffset_data()
    {
        QTest::addColumn<qreal>("pageTop");
        QTest::addColumn<qreal>("pageHeight");
        QTest::addColumn<qreal>("navHeight");
        QTest::addColumn<qreal>("offset");
        QTest::newRow("page well below the top") << qreal(40) << qreal(3000) << qreal(300) << qreal(0);
        QTest::newRow("exactly 24 below") << qreal(24) << qreal(3000) << qreal(300) << qreal(0);
        QTest::newRow("scrolled: follows") << qreal(-500) << qreal(3000) << qreal(300) << qreal(524);
        QTest::newRow("never past the bottom") << qreal(-2900) << qreal(3000) << qreal(300) << qreal(2700);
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
        PageEnv env;
        QCOMPARE(env.page->state(), AnalyticsSetupPage::State::loading);
        // The placeholder: four cards, one element "Loading" for assistive technologies.
        auto *skeleton = env.page->findChild<AnalyticsSetupSkeleton *>();
        QVERIFY(skeleton && skeleton->isVisible());
        QCOMPARE(skeleton->accessibleName(), QStringLiteral("Loading"));
        QCOMPARE(skeleton->findChildren<SkeletonBar *>().size(), 8);
        // It stands where the loaded page will: the left column, beside bars for the side list.
        QVERIFY(env.page->findChild<QWidget *>(QStringLiteral("setupSideNavSkeleton")));
        const QRect placeholder(skeleton->mapTo(env.page.get(), QPoint(0, 0)), skeleton->size());
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-loading")));
        env.load();
        QCOMPARE(env.page->state(), AnalyticsSetupPage::State::normal);
        QWidget *first = env.page->section(AnalyticsSetupFormat::visibleParts(true).first());
        QVERIFY(first);
        QCOMPARE(first->mapTo(env.page.get(), QPoint(0, 0)).x(), placeholder.x());
        QCOMPARE(first->width(), placeholder.width());
        for (const auto part : AnalyticsSetupFormat::visibleParts(true))
            QVERIFY2(env.page->section(part), qPrintable(AnalyticsSetupFormat::rawValue(part)));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-normal")));
        // Going to a part scrolls, eased over a quarter of a second, until its section's top edge
        // is at the top of the visible area.
        QWidget *collection = env.page->section(AnalyticsSetupFormat::Part::collection);
        QScrollBar *bar = env.page->scroll()->verticalScrollBar();
        const int from = bar->value();
        env.page->go(AnalyticsSetupFormat::Part::collection);
        QPointer<QPropertyAnimation> easing;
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
        const int to = easing->endValue().toInt();
        QVERIFY(to > from);
        QTRY_VERIFY(!easing);  // the animation ends and goes
        QCOMPARE(bar->value(), to);
        QCOMPARE(collection->mapTo(env.page->scroll()->viewport(), QPoint(0, 0)).y(), 0);
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-collection")));
    }

    void narrow()
    {
        PageEnv env(600);
        env.load();
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-narrow")));
    }

    void collectionBoxShowsTheSavedValueUntilTheServerHasIt()
    {
        PageEnv env;
        env.load();
        auto *box = env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<SetupCheckBox *>();
        QVERIFY(box && box->isChecked());
        box->click();
        QVERIFY(box->isChecked());  // the click is reverted; pausing asks first
        QVERIFY(env.page->isConfirmingPause());
        auto *confirm = env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<FeedbackInlineConfirm *>(QStringLiteral("pauseConfirm"));
        QVERIFY(confirm);
        confirm->confirmButton()->click();
        QVERIFY(env.waitUntil([&] {
            auto *now = env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<SetupCheckBox *>();
            return now && !now->isChecked();
        }));
        QCOMPARE(env.page->store().payload()->setup.settings.accepting, false);
        QTRY_VERIFY(!env.page->isConfirmingPause());
        // Ticking it again resumes at once, without a question.
        auto *paused = env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<SetupCheckBox *>();
        paused->click();
        QVERIFY(!env.page->isConfirmingPause());
        QVERIFY(env.waitUntil([&] { return env.page->store().payload()->setup.settings.accepting; }));
    }

    void pausingAsksFirstAndCancelSendsNothing()
    {
        PageEnv env;
        env.load();
        auto *box = env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<SetupCheckBox *>();
        box->click();
        QWidget *collection = nullptr;
        FeedbackInlineConfirm *confirm = nullptr;
        QTRY_VERIFY((collection = env.page->section(AnalyticsSetupFormat::Part::collection))
                    && (confirm = collection->findChild<FeedbackInlineConfirm *>(QStringLiteral("pauseConfirm"))));
        QVERIFY(confirm && confirm->isVisible());
        QVERIFY(collection->findChild<SetupCheckBox *>()->isChecked());
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::collection));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-pause-confirm")));
        confirm->cancelButton()->click();
        QTRY_VERIFY(!env.page->isConfirmingPause());
        QTRY_VERIFY(!env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<FeedbackInlineConfirm *>(QStringLiteral("pauseConfirm")));
        // Nothing reached the server: it still collects. Read once the client has nothing on its
        // way (a pause sent by the Cancel would still be in flight otherwise).
        QVERIFY(testsupport::waitForQuietNetwork(env.client));
        {
            std::lock_guard guard(env.api().lock());
            QCOMPARE(env.api().db().one(QStringLiteral("SELECT accepting FROM analytics_inboxes WHERE id = ?"), {env.inbox})
                         ->value(QStringLiteral("accepting")).toInt(), 1);
        }
    }

    // From 1000 points on, the navigation is a side list; below, a menu pill at the top.
    void navigationFollowsTheWidth_data()
    {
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
        PageEnv env(width);
        env.load();
        QCOMPARE(env.page->layoutWidth(), width);
        QCOMPARE(bool(env.page->sideNav()), side);
        QCOMPARE(bool(env.page->navMenu()), !side);
        QM_VERIFY_LAYOUT(env.page);
        if (side) {
            auto *list = env.page->sideNav();
            QVERIFY(list->isVisible());
            QCOMPARE(list->accessibleName(), QStringLiteral("On this page"));
            QStringList titles;
            for (auto *b : list->findChildren<QAbstractButton *>())
                titles << b->accessibleName();
            QCOMPARE(titles.size(), 12);
            QCOMPARE(titles.first(), QStringLiteral("App key"));
            QCOMPARE(titles.last(), QStringLiteral("Turn analytics off"));
            // Beside the sections, not above them.
            QWidget *appKey = env.page->section(AnalyticsSetupFormat::Part::appKey);
            QVERIFY(list->mapTo(env.page.get(), QPoint(0, 0)).x() > appKey->mapTo(env.page.get(), QPoint(appKey->width(), 0)).x());
        } else {
            auto *pill = qobject_cast<AnalyticsMenuPill *>(env.page->navMenu());
            QVERIFY(pill);
            QCOMPARE(pill->title(), QStringLiteral("On this page"));
            // At the trailing edge of the main column, above the first section.
            QWidget *appKey = env.page->section(AnalyticsSetupFormat::Part::appKey);
            const QPoint pillEnd = pill->mapTo(env.page.get(), QPoint(pill->width(), pill->height()));
            const QPoint keyEnd = appKey->mapTo(env.page.get(), QPoint(appKey->width(), 0));
            QVERIFY(qAbs(pillEnd.x() - keyEnd.x()) <= 1);
            QVERIFY(pillEnd.y() <= keyEnd.y());
        }
        // Crossing the threshold switches the layout.
        env.page->resize(side ? 990 : 1100, 760);
        QTRY_COMPARE(bool(env.page->sideNav()), !side);
        QTRY_COMPARE(bool(env.page->navMenu()), side);
        env.settle();
        QM_VERIFY_LAYOUT(env.page);
    }

    void sideListStaysInViewAndGoesToFoldedParts()
    {
        PageEnv env(1180);
        env.load();
        QWidget *list = env.page->sideNav();
        QVERIFY(list);
        // At rest the list sits 24 points below the top of the visible area, as it does while
        // scrolled (placed once the page's layout has run: awaited, for a busy machine).
        QTRY_COMPARE_WITH_TIMEOUT(list->mapTo(env.page->scroll()->viewport(), QPoint(0, 0)).y(), 24, 10000);
        auto *bar = env.page->scroll()->verticalScrollBar();
        bar->setValue(900);
        // Its top stays 24 points below the top of the visible area.
        QTRY_COMPARE_WITH_TIMEOUT(list->mapTo(env.page->scroll()->viewport(), QPoint(0, 0)).y(), 24, 10000);
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-side-scrolled")));
        // Choosing a folded part opens it and brings it up.
        QAbstractButton *events = nullptr;
        for (auto *b : list->findChildren<QAbstractButton *>())
            if (b->accessibleName() == QStringLiteral("Standard events"))
                events = b;
        QVERIFY(events);
        events->click();
        QTRY_VERIFY(env.page->isOpen(AnalyticsSetupFormat::Part::events));
        QTRY_VERIFY(qAbs(env.page->section(AnalyticsSetupFormat::Part::events)->mapTo(env.page->scroll()->viewport(), QPoint(0, 0)).y()) <= 24);
        QVERIFY(env.page->sideNav()->mapTo(env.page->scroll()->viewport(), QPoint(0, 0)).y() >= 0);
        QM_VERIFY_LAYOUT(env.page);
    }

    void menuRowsGoToTheirParts()
    {
        PageEnv env(900);
        env.load();
        auto *pill = qobject_cast<AnalyticsMenuPill *>(env.page->navMenu());
        QVERIFY(pill);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-menu")));
        Popover *menu = pill->openMenu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QM_VERIFY_LAYOUT(menu);
        QVERIFY(testsupport::saveInBothAppearances(*menu, QStringLiteral("analytics-setup-menu-open")));
        const auto rows = menu->findChildren<AnalyticsSetupMenuRow *>();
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
        QTRY_VERIFY(env.page->isOpen(AnalyticsSetupFormat::Part::alerts));
        QTRY_VERIFY(env.page->scroll()->verticalScrollBar()->value() > 0);
    }

    void checklistUntilTheFirstEvent()
    {
        PageEnv env(1180, true);
        env.load();
        QVERIFY(!env.page->store().payload()->app.received);
        QWidget *checklist = env.page->checklist();
        QVERIFY(checklist && checklist->isVisible());
        // Above the first section.
        QVERIFY(checklist->mapTo(env.page.get(), QPoint(0, checklist->height())).y()
                <= env.page->section(AnalyticsSetupFormat::Part::appKey)->mapTo(env.page.get(), QPoint(0, 0)).y());
        QStringList steps;
        QList<QAbstractButton *> cells = checklist->findChildren<QAbstractButton *>();
        for (auto *cell : cells)
            steps << cell->accessibleName();
        QCOMPARE(steps, (QStringList{QStringLiteral("Your app key is ready"), QStringLiteral("Add it with your AI assistant"),
                                    QStringLiteral("See the first event in Live")}));
        // The cells share the bar's height.
        QCOMPARE(cells[0]->height(), cells[2]->height());
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-get-started")));
        // The second step goes to the AI prompt; the last opens Live.
        cells[1]->click();
        QTRY_VERIFY(qAbs(env.page->section(AnalyticsSetupFormat::Part::aiPrompt)->mapTo(env.page->scroll()->viewport(), QPoint(0, 0)).y()) <= 24);
        env.page->checklist()->findChildren<QAbstractButton *>()[2]->click();
        QTRY_COMPARE(env.app->page().kind(), AnalyticsPage::Kind::live);
    }

    void noChecklistOnceEventsArrive()
    {
        PageEnv env;
        env.load();
        QVERIFY(env.page->store().payload()->app.received);
        QVERIFY(!env.page->checklist());
    }

    void aSettingsAnswerRebuildsOnlyWhatChanged()
    {
        PageEnv env;
        env.load();
        QPointer<QWidget> steps = env.page->section(AnalyticsSetupFormat::Part::steps);
        QPointer<QWidget> code = env.page->section(AnalyticsSetupFormat::Part::code);
        QPointer<QWidget> collection = env.page->section(AnalyticsSetupFormat::Part::collection);
        QPointer<QWidget> column = steps->parentWidget();
        const QRect stepsBox = steps->geometry();
        QVERIFY(testsupport::run(env.page->store().saveSampling(AnalyticsSampleMode::off, QString())));
        env.settle();
        QCOMPARE(env.page->section(AnalyticsSetupFormat::Part::steps), steps.data());
        QCOMPARE(env.page->section(AnalyticsSetupFormat::Part::code), code.data());
        // Applied in place: the page keeps its column, the new section takes the old one's place.
        QCOMPARE(steps->parentWidget(), column.data());
        QCOMPARE(env.page->section(AnalyticsSetupFormat::Part::collection)->parentWidget(), column.data());
        QCOMPARE(steps->geometry().width(), stepsBox.width());
        QVERIFY(env.page->section(AnalyticsSetupFormat::Part::collection)->geometry().bottom() < steps->geometry().top());
        // A reload that brings the same snippets keeps the code section as well.
        env.load();
        QCOMPARE(env.page->section(AnalyticsSetupFormat::Part::code), code.data());
        QVERIFY(!collection);  // built again from the new settings
        // The saved mode's card is the chosen one.
        auto *off = env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<QAbstractButton *>(QStringLiteral("sampleMode:off"));
        QVERIFY(off && off->isChecked());
        // The kit's one radio card, as on the feedback setup page: a radio button checked when chosen.
        for (const char *mode : {"auto", "fixed", "off"}) {
            auto *card = qobject_cast<RadioCard *>(env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<QAbstractButton *>(
                QStringLiteral("sampleMode:") + QLatin1String(mode)));
            QVERIFY2(card, mode);
            QCOMPARE(QAccessible::queryAccessibleInterface(card)->role(), QAccessible::RadioButton);
            QCOMPARE(QAccessible::queryAccessibleInterface(card)->state().checked, card == off);
        }
        QM_VERIFY_LAYOUT(env.page);
    }

    // The alert rows edit in place: a firing rule's marks, the threshold checked against its
    // range as one types, Save only for a real change, and an inline question before deleting.
    void alertRowsEditInPlace()
    {
        PageEnv env;
        {
            std::lock_guard guard(env.api().lock());
            // A "stopped" rule besides the demo's purchase drop, which is switched off.
            env.api().db().exec(QStringLiteral("INSERT INTO analytics_alerts(inbox_id, event, direction, threshold) VALUES(?, 'app_open', 'stopped', 0)"),
                                {env.inbox});
            env.api().db().exec(QStringLiteral("UPDATE analytics_alerts SET enabled = 0 WHERE inbox_id = ? AND event = 'purchase'"), {env.inbox});
        }
        // Both rules fire in the answer: the one that is off shows no firing marks.
        QJsonObject answer = QJsonDocument::fromJson(testsupport::run(env.service->getRaw(env.inbox, QStringLiteral("setup"), AnalyticsQuery{}))).object();
        QJsonArray firingAlerts;
        for (const QJsonValue &v : answer.value(QStringLiteral("alerts")).toArray()) {
            QJsonObject o = v.toObject();
            o.insert(QStringLiteral("state"), QStringLiteral("firing"));
            o.insert(QStringLiteral("last_fired_at"), QStringLiteral("2024-03-10T06:00:00Z"));
            firingAlerts.append(o);
        }
        answer.insert(QStringLiteral("alerts"), firingAlerts);
        env.force(QStringLiteral("GET"), QStringLiteral("analytics/%1/setup").arg(env.inbox), standin::Reply::json(answer));
        env.load();
        const auto &rules = env.page->store().payload()->alerts;
        QCOMPARE(rules.size(), 2);
        QStringList states;
        for (const AnalyticsAlertRule &r : rules)
            states << r.event + QLatin1Char('=') + r.state;
        QVERIFY2(std::all_of(rules.begin(), rules.end(), [](const AnalyticsAlertRule &r) { return r.state == QLatin1String("firing"); }),
                 qPrintable(states.join(QLatin1Char(' '))));
        QCOMPARE(AnalyticsSetupFormat::alertsSummary(rules).second, QStringLiteral("1 firing"));
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::alerts));
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::alerts);
        QVERIFY(section);
        QStringList eventNames;
        for (auto *b : section->findChildren<QAbstractButton *>())
            if (b->accessibleName().endsWith(QStringLiteral(", open in Events")))
                eventNames << b->accessibleName();
        QVERIFY2(eventNames.contains(QStringLiteral("app_open, alert firing, open in Events")), qPrintable(eventNames.join(QLatin1Char('|'))));
        QVERIFY(eventNames.contains(QStringLiteral("purchase, open in Events")));

        // The purchase rule: drop by 40 within 10...100.
        const AnalyticsAlertRule purchase = *std::find_if(rules.begin(), rules.end(), [](const AnalyticsAlertRule &r) { return r.event == QLatin1String("purchase"); });
        QWidget *row = section->findChild<QWidget *>(QStringLiteral("alertRow:%1:drop:40").arg(purchase.id));
        QVERIFY(row);
        auto *field = row->findChild<QLineEdit *>(QStringLiteral("alertThreshold"));
        auto *save = row->findChild<AppButton *>(QStringLiteral("alertSave"));
        auto *error = row->findChild<FeedbackSetupFieldError *>(QStringLiteral("alertRangeError"));
        QVERIFY(field && save && error);
        QCOMPARE(field->text(), QStringLiteral("40"));
        QVERIFY(!save->isVisibleTo(row) && !error->isVisibleTo(row));
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("5"));
        QVERIFY(save->isVisibleTo(row) && !save->isEnabled());
        QVERIFY(error->isVisibleTo(row));
        QCOMPARE(error->message(), QStringLiteral("Enter a whole number from 10% to 100%."));
        QVERIFY(field->hasFocus());
        QM_VERIFY_LAYOUT(env.page);
        QTest::keyClick(field, Qt::Key_Return);  // not allowed: nothing is sent
        testsupport::deliverPostedEvents();
        QCOMPARE(env.page->store().payload()->alerts.size(), 2);
        QTest::keyClicks(field, QStringLiteral("0"));  // "50"
        QVERIFY(save->isEnabled() && !error->isVisibleTo(row));

        // The trash asks first; the question and the draft survive the rebuild it causes.
        auto *trash = row->findChildren<AppButton *>().first();
        for (AppButton *b : row->findChildren<AppButton *>())
            if (b->toolTip() == QStringLiteral("Delete"))
                trash = b;
        trash->click();
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::alerts))
                    && (row = section->findChild<QWidget *>(QStringLiteral("alertRow:%1:drop:40").arg(purchase.id)))
                    && row->findChild<FeedbackInlineConfirm *>(QStringLiteral("alertDeleteConfirm")));
        env.settle();
        QCOMPARE(row->findChild<QLineEdit *>(QStringLiteral("alertThreshold"))->text(), QStringLiteral("50"));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-alerts")));
        row->findChild<FeedbackInlineConfirm *>(QStringLiteral("alertDeleteConfirm"))->cancelButton()->click();
        QTRY_VERIFY(!env.page->findChild<FeedbackInlineConfirm *>(QStringLiteral("alertDeleteConfirm")));

        // Save: the saved rule is a new row, with a fresh draft.
        row = env.page->section(AnalyticsSetupFormat::Part::alerts)->findChild<QWidget *>(QStringLiteral("alertRow:%1:drop:40").arg(purchase.id));
        QVERIFY(!row->findChild<FeedbackInlineConfirm *>(QStringLiteral("alertDeleteConfirm")));
        row->findChild<AppButton *>(QStringLiteral("alertSave"))->click();
        QVERIFY(env.waitUntil([&] {
            return env.page->section(AnalyticsSetupFormat::Part::alerts)
                       ->findChild<QWidget *>(QStringLiteral("alertRow:%1:drop:50").arg(purchase.id)) != nullptr;
        }));
        row = env.page->section(AnalyticsSetupFormat::Part::alerts)->findChild<QWidget *>(QStringLiteral("alertRow:%1:drop:50").arg(purchase.id));
        QVERIFY(!row->findChild<AppButton *>(QStringLiteral("alertSave"))->isVisibleTo(row));

        // Choosing "Stopped" hides the threshold and offers Save.
        auto *pills = row->findChild<SegmentedPills *>();
        QVERIFY(pills);
        pills->pills().last()->click();
        QTRY_VERIFY((row = env.page->section(AnalyticsSetupFormat::Part::alerts)->findChild<QWidget *>(QStringLiteral("alertRow:%1:drop:50").arg(purchase.id))));
        QVERIFY(!row->findChild<QLineEdit *>(QStringLiteral("alertThreshold")));
        QVERIFY(row->findChild<AppButton *>(QStringLiteral("alertSave"))->isVisibleTo(row));
        QM_VERIFY_LAYOUT(env.page);
    }

    void alertsSummaryMarksFiringRules_data()
    {
        QTest::addColumn<QList<AnalyticsAlertRule>>("rules");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("firing");  // empty: no firing mark
        const auto rule = [](bool enabled, const char *state) {
            AnalyticsAlertRule r;
            r.event = QStringLiteral("purchase");
            r.enabled = enabled;
            r.state = QString::fromLatin1(state);
            return r;
        };
        QTest::newRow("none") << QList<AnalyticsAlertRule>{} << QStringLiteral("None yet") << QString();
        QTest::newRow("one firing") << QList<AnalyticsAlertRule>{rule(true, "firing")} << QStringLiteral("1 rule") << QStringLiteral("1 firing");
        QTest::newRow("off rules do not count") << QList<AnalyticsAlertRule>{rule(true, "firing"), rule(false, "firing"), rule(true, "ok")}
                                                << QStringLiteral("3 rules") << QStringLiteral("1 firing");
        QTest::newRow("quiet") << QList<AnalyticsAlertRule>{rule(true, "ok"), rule(false, "firing")} << QStringLiteral("2 rules") << QString();
    }
    void alertsSummaryMarksFiringRules()
    {
        QFETCH(QList<AnalyticsAlertRule>, rules);
        QFETCH(QString, summary);
        QFETCH(QString, firing);
        // The folded alerts header draws the summary, then the red dot and the firing count.
        const auto [text, firingText] = AnalyticsSetupFormat::alertsSummary(rules);
        AnalyticsSetupFoldedHeader view(QStringLiteral("Alerts"), text, firingText);
        view.resize(view.sizeHint().expandedTo(QSize(420, 0)));
        view.show();
        QCOMPARE(view.summary(), summary);
        QCOMPARE(view.firing().value_or(QString()), firing);
        QCOMPARE(view.shownSummary(), summary);
        QM_VERIFY_LAYOUT(&view);
        if (QByteArray(QTest::currentDataTag()) == "off rules do not count")
            QVERIFY(testsupport::saveInBothAppearances(view, QStringLiteral("analytics-setup-alerts-summary")));
    }

    // A connected provider's secret is shown once, with where to paste it, then only its address.
    void revenueSecretOnceWithTheProvidersInstructions()
    {
        PageEnv env;
        env.load();
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::revenue);
        QWidget *row = section->findChild<QWidget *>(QStringLiteral("revenueRow:revenuecat"));
        QVERIFY(row);
        buttonTitled(row, QStringLiteral("Connect"))->click();
        QVERIFY(env.waitUntil([&] { return env.page->findChild<QWidget *>(QStringLiteral("revenueSecretBox")) != nullptr; }));
        env.settle();
        auto *box = env.page->findChild<QWidget *>(QStringLiteral("revenueSecretBox"));
        auto *help = box->findChild<SetupRichLabel *>(QStringLiteral("revenueInstructions"));
        QVERIFY(help);
        QVERIFY(help->text().contains(QStringLiteral("In RevenueCat: Project settings")));
        QVERIFY(!help->text().contains(QLatin1Char('`')));  // the attribute's name shows as code
        QCOMPARE(box->findChild<FeedbackCopyField *>(QStringLiteral("revenueSecretValue"))->value(), env.page->store().revenueSecret()->secret);
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::revenue));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-revenue-secret")));

        // "I saved it": the address alone, and a new secret only after a question.
        for (auto *b : box->findChildren<SetupLinkButton *>())
            b->click();
        QTRY_VERIFY(!env.page->findChild<QWidget *>(QStringLiteral("revenueSecretBox")));
        QTRY_VERIFY((row = env.page->section(AnalyticsSetupFormat::Part::revenue)->findChild<QWidget *>(QStringLiteral("revenueRow:revenuecat"))));
        QVERIFY(row->findChild<FeedbackCopyField *>());
        buttonTitled(row, QStringLiteral("New secret"))->click();
        FeedbackInlineConfirm *confirm = nullptr;
        QTRY_VERIFY((row = env.page->section(AnalyticsSetupFormat::Part::revenue)->findChild<QWidget *>(QStringLiteral("revenueRow:revenuecat")))
                    && (confirm = row->findChild<FeedbackInlineConfirm *>(QStringLiteral("revenueConfirm"))));
        QVERIFY(confirm);
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-revenue-confirm")));
        const QString before = env.page->store().revenueSecret() ? env.page->store().revenueSecret()->secret : QString();
        confirm->confirmButton()->click();
        QVERIFY(env.waitUntil([&] { return env.page->store().revenueSecret() && env.page->store().revenueSecret()->secret != before; }));
        QTRY_VERIFY(!env.page->findChild<FeedbackInlineConfirm *>(QStringLiteral("revenueConfirm")));

        // Apple: the address carries the secret, so no header value, and afterwards a masked address.
        row = env.page->section(AnalyticsSetupFormat::Part::revenue)->findChild<QWidget *>(QStringLiteral("revenueRow:apple"));
        buttonTitled(row, QStringLiteral("Connect"))->click();
        QVERIFY(env.waitUntil([&] { return env.page->store().revenueSecret() && env.page->store().revenueSecret()->provider == QLatin1String("apple"); }));
        QTRY_VERIFY((box = env.page->findChild<QWidget *>(QStringLiteral("revenueSecretBox"))));
        QVERIFY(!box->findChild<FeedbackCopyField *>(QStringLiteral("revenueSecretValue")));
        const QString appleSecret = env.page->store().revenueSecret()->secret;
        QVERIFY(env.page->store().revenueSecret()->url.endsWith(appleSecret));
        env.page->store().dismissRevenueSecret();
        QLabel *masked = nullptr;
        QTRY_VERIFY((masked = env.page->findChild<QLabel *>(QStringLiteral("revenueMaskedAddress"))));
        QVERIFY(masked && masked->text().endsWith(QStringLiteral("/whsec_...")));
        QVERIFY(!masked->text().contains(appleSecret.mid(6)));
        QM_VERIFY_LAYOUT(env.page);
    }

    // The sampling row: the applied rate in bold, the mode cards, the share checked as typed.
    void samplingCardsAndShare()
    {
        PageEnv env;
        env.load();
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::collection);
        auto *samplingRow = section->findChild<FeedbackSetupRow *>(QStringLiteral("samplingRow"));
        QVERIFY(samplingRow && samplingRow->hintLabel());
        QVERIFY2(samplingRow->hintLabel()->text().contains(QStringLiteral("<b>100%</b>")), qPrintable(samplingRow->hintLabel()->text()));
        auto *save = section->findChild<AppButton *>(QStringLiteral("saveSampling"));
        QVERIFY(save && !save->isEnabled());  // nothing changed yet
        section->findChild<QAbstractButton *>(QStringLiteral("sampleMode:fixed"))->click();
        QLineEdit *percent = nullptr;
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::collection))
                    && (percent = section->findChild<QLineEdit *>(QStringLiteral("samplePercent"))));
        QVERIFY(percent);
        save = section->findChild<AppButton *>(QStringLiteral("saveSampling"));
        QVERIFY(save->isEnabled());  // fixed at 50 differs from the saved automatic mode
        percent->setFocus();
        percent->selectAll();
        QTest::keyClicks(percent, QStringLiteral("2"));
        auto *error = section->findChild<FeedbackSetupFieldError *>(QStringLiteral("samplePercentError"));
        QCOMPARE(error->message(), QStringLiteral("Enter a whole number from 5% to 100%."));
        QVERIFY(error->isVisibleTo(section) && !save->isEnabled() && percent->hasFocus());
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::collection));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-sampling")));
        QTest::keyClicks(percent, QStringLiteral("5"));
        QVERIFY(!error->isVisibleTo(section) && save->isEnabled());
        save->click();
        QVERIFY(env.waitUntil([&] { return env.page->store().payload()->setup.settings.sampleRate == 0.25; }));
    }

    // Erasing asks first, with the warning of the chosen kind; a success empties the field. Turning
    // off asks with the turn-off note.
    void eraseAndTurnOffAskFirst()
    {
        PageEnv env;
        env.load();
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::erase));
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::erase);
        auto *button = section->findChild<AppButton *>(QStringLiteral("eraseButton"));
        QVERIFY(button && !button->isEnabled());
        section->findChild<SegmentedPills *>()->pills().last()->click();  // install id
        QLineEdit *value = nullptr;
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::erase))
                    && (value = section->findChild<QLineEdit *>(QStringLiteral("eraseValue")))
                    && value->placeholderText() == QStringLiteral("8f3c2b7e-0d3a-4f7b-9a51-2c8e5d4b1a90"));
        value->setFocus();
        QTest::keyClicks(value, QStringLiteral("   "));
        QTest::keyClick(value, Qt::Key_Return);  // spaces only: nothing to ask about
        testsupport::deliverPostedEvents();
        QVERIFY(!env.page->findChild<FeedbackInlineConfirm *>(QStringLiteral("eraseConfirm")));
        QTest::keyClicks(value, QStringLiteral("ab12cd34"));
        section->findChild<AppButton *>(QStringLiteral("eraseButton"))->click();
        FeedbackInlineConfirm *confirm = nullptr;
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::erase))
                    && (confirm = section->findChild<FeedbackInlineConfirm *>(QStringLiteral("eraseConfirm"))));
        QVERIFY(confirm);
        QVERIFY(!section->findChild<AppButton *>(QStringLiteral("eraseButton"))->isEnabled());
        const auto labels = confirm->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *l) { return l->text() == QStringLiteral("Delete everything for this install?"); }));
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *l) {
            return l->text() == AnalyticsSetupFormat::eraseWarning(AnalyticsEraseKind::install, QStringLiteral("ab12cd34"));
        }));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-erase-confirm")));
        confirm->confirmButton()->click();
        QVERIFY(env.waitUntil([&] { return !env.page->findChild<FeedbackInlineConfirm *>(QStringLiteral("eraseConfirm")); }));
        QTRY_COMPARE(env.page->section(AnalyticsSetupFormat::Part::erase)->findChild<QLineEdit *>(QStringLiteral("eraseValue"))->text(), QString());

        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::turnOff));
        buttonTitled(env.page->section(AnalyticsSetupFormat::Part::turnOff), QStringLiteral("Turn analytics off"))->click();
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::turnOff))
                    && (confirm = section->findChild<FeedbackInlineConfirm *>(QStringLiteral("turnOffConfirm"))));
        QVERIFY(confirm);
        QVERIFY(!buttonTitled(section, QStringLiteral("Turn analytics off"))->isEnabled());
        const auto offLabels = confirm->findChildren<QLabel *>();
        QVERIFY(std::any_of(offLabels.begin(), offLabels.end(), [](QLabel *l) { return l->text() == QStringLiteral("Turn analytics off for Trailhead?"); }));
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::turnOff));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-turn-off-confirm")));
        confirm->cancelButton()->click();
        QTRY_VERIFY(!env.page->findChild<FeedbackInlineConfirm *>(QStringLiteral("turnOffConfirm")));
        QCOMPARE(env.page->state(), AnalyticsSetupPage::State::normal);
    }

    // The id keeps its first 128 characters as a person counts them: an emoji is one, never halved.
    void eraseIdIsCutByCharacters()
    {
        PageEnv env;
        env.load();
        env.page->go(AnalyticsSetupFormat::Part::erase);
        auto *value = env.page->section(AnalyticsSetupFormat::Part::erase)->findChild<QLineEdit *>(QStringLiteral("eraseValue"));
        QString pasted;
        for (int i = 0; i < 200; ++i)
            pasted += QStringLiteral("\U0001F600");
        value->insert(pasted);
        QString kept;
        for (int i = 0; i < 128; ++i)
            kept += QStringLiteral("\U0001F600");
        QCOMPARE(value->text(), kept);
        QCOMPARE(env.page->section(AnalyticsSetupFormat::Part::erase)->findChild<QLineEdit *>(QStringLiteral("eraseValue"))->text(), kept);
    }

    // A server that deleted nothing and queued nothing: the section's error notice, no toast, and
    // the id stays in its field to try again.
    void eraseTheServerRefusedKeepsTheId()
    {
        PageEnv env;
        env.load();
        env.setSetting(QStringLiteral("analytics.erase_refused"), QStringLiteral("1"));
        QStringList toasts;
        QObject::connect(&env.toasts, &AnalyticsToasts::changed, &env.toasts, [&] {
            if (env.toasts.current())
                toasts << env.toasts.current()->message;
        });
        env.page->go(AnalyticsSetupFormat::Part::erase);
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::erase);
        auto *value = section->findChild<QLineEdit *>(QStringLiteral("eraseValue"));
        value->setFocus();
        QTest::keyClicks(value, QStringLiteral("u-77"));
        section->findChild<AppButton *>(QStringLiteral("eraseButton"))->click();
        FeedbackInlineConfirm *confirm = nullptr;
        QVERIFY(env.waitUntil([&] {
            confirm = env.page->findChild<FeedbackInlineConfirm *>(QStringLiteral("eraseConfirm"));
            return confirm != nullptr;
        }));
        confirm->confirmButton()->click();
        const QString refused = QString::fromUtf8(AnalyticsSetupStore::eraseNotConfirmedText);
        AnalyticsSetupNoticeText *notice = nullptr;
        QVERIFY(env.waitUntil([&] {
            notice = env.page->section(AnalyticsSetupFormat::Part::erase)->findChild<AnalyticsSetupNoticeText *>();
            return notice && notice->text() == refused;
        }));
        QCOMPARE(notice->symbolName(), QStringLiteral("exclamationmark.circle"));
        QVERIFY(notice->isVisibleTo(env.page.get()));
        QCOMPARE(env.page->section(AnalyticsSetupFormat::Part::erase)->findChild<QLineEdit *>(QStringLiteral("eraseValue"))->text(), QStringLiteral("u-77"));
        QVERIFY(toasts.isEmpty());
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-erase-refused")));
    }

    // The privacy answers as cards, the store's "app_store_if" ones last; a card's copy button
    // copies its text (not its title) and says so for a moment.
    void privacyCardsCopyTheirText()
    {
        PageEnv env;
        QStringList copied;
        env.page->store().copy = [&copied](const QString &text) { copied << text; };
        env.load();
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::privacy));
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::privacy);
        const auto &labels = env.page->store().payload()->privacy->labels;
        QVERIFY(labels.size() >= 2);
        QStringList shown;
        for (QWidget *w : section->findChildren<QWidget *>())
            if (w->objectName().startsWith(QStringLiteral("privacyLabel:")))
                shown << w->objectName().mid(13);
        QCOMPARE(shown.size(), labels.size());
        QVERIFY(shown.contains(QStringLiteral("app_store_if")));
        QCOMPARE(shown.last(), QStringLiteral("app_store_if"));
        QWidget *card = section->findChild<QWidget *>(QStringLiteral("privacyLabel:") + labels.first().id);
        auto *copy = card->findChild<AppButton *>();
        QCOMPARE(copy->title(), QStringLiteral("Copy"));
        QCOMPARE(copy->accessibilityLabel(), QStringLiteral("Copy ") + labels.first().title);
        copy->click();
        QCOMPARE(copied, QStringList{labels.first().text});
        QCOMPARE(copy->title(), QStringLiteral("Copied"));
        QCOMPARE(copy->systemImage(), QStringLiteral("checkmark"));
        QM_VERIFY_LAYOUT(env.page);
        QTRY_COMPARE_WITH_TIMEOUT(copy->title(), std::optional<QString>(QStringLiteral("Copy")), 4000);
    }

    void unsafeLinksAndCodesStayInert()
    {
        PageEnv env;
        env.setSetting(QStringLiteral("analytics.setup.privacy_url"), QStringLiteral("file:///etc/passwd"));
        env.setSetting(QStringLiteral("analytics.setup.extra_provider"), QStringLiteral("../disable"));
        env.load();
        QVERIFY(!env.page->findChild<SetupRichLabel *>(QStringLiteral("privacyNote")));  // folded at first
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::privacy));
        QVERIFY(env.page->isOpen(AnalyticsSetupFormat::Part::privacy));
        auto *note = env.page->findChild<SetupRichLabel *>(QStringLiteral("privacyNote"));
        QVERIFY(note);
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-privacy-open")));
        QVERIFY(!note->text().contains(QStringLiteral("href")));
        // The row of the unknown source shows, but its button does nothing.
        QWidget *revenue = env.page->section(AnalyticsSetupFormat::Part::revenue);
        int connectButtons = 0, enabled = 0;
        for (AppButton *b : revenue->findChildren<AppButton *>())
            if (b->title() == QStringLiteral("Connect")) {
                ++connectButtons;
                enabled += b->isEnabled() ? 1 : 0;
            }
        QCOMPARE(connectButtons, 4);
        QCOMPARE(enabled, 3);
    }

    void foldedHeadersOpenAndFoldAgain()
    {
        PageEnv env;
        env.load();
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
        env.page->scroll()->verticalScrollBar()->setValue(opened->mapTo(env.page->scroll()->widget(), QPoint(0, 0)).y() - 40);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-events-open")));
        hide->click();
        QTRY_VERIFY(!env.page->isOpen(AnalyticsSetupFormat::Part::events));
        QTRY_VERIFY(qobject_cast<AnalyticsSetupFoldedHeader *>(env.page->section(AnalyticsSetupFormat::Part::events)));
    }

    void hideTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hide");
        QTest::newRow("alerts") << QStringLiteral("Alerts") << QStringLiteral("Hide alerts");
        QTest::newRow("erase") << QStringLiteral("Delete a user's data") << QStringLiteral("Hide delete a user's data");
        QTest::newRow("events") << QStringLiteral("Standard events") << QStringLiteral("Hide standard events");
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
        QVERIFY(header->minimumSizeHint().width() < 420);
        QCOMPARE(header->height(), header->sizeHint().height());
        QM_VERIFY_LAYOUT(&host);
        QVERIFY(testsupport::saveInBothAppearances(host, QStringLiteral("analytics-setup-folded-long")));
    }

    void offMessage_data()
    {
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
        PageEnv env;
        env.force(QStringLiteral("GET"), QStringLiteral("analytics/%1/setup").arg(env.inbox),
                  standin::Reply::error(409, QStringLiteral("Analytics is off for this app.")));
        bool left = false;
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
        QTRY_VERIFY((notice = env.page->findChild<AnalyticsEmptyState *>(QStringLiteral("setupOffNotice")))
                    && notice->message().contains(QStringLiteral(" Its data is kept, so turning it on again shows the same history. ")));
        QVERIFY(!buttonTitled(env.page.get(), QStringLiteral("Turn on analytics")));
        QVERIFY(buttonTitled(env.page.get(), QStringLiteral("All apps")));
        QVERIFY(!env.page->findChild<AnalyticsSetupNoticeText *>()->isVisibleTo(env.page.get()));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-off-notice")));
        buttonTitled(env.page.get(), QStringLiteral("All apps"))->click();
        QVERIFY(left);
        buttonTitled(env.page.get(), QStringLiteral("Try again"))->click();
        QVERIFY(env.waitUntil([&] { return env.page->state() == AnalyticsSetupPage::State::normal; }));
        QM_VERIFY_LAYOUT(env.page);
    }

    void noticeLine()
    {
        QWidget host;
        auto *column = new QVBoxLayout(&host);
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
        QVERIFY(!none->isVisible());
        QM_VERIFY_LAYOUT(&host);
    }

    // A failed first load shows the problem panel; its retry loads the page.
    void aFailedLoadShowsTheProblemAndRetries()
    {
        PageEnv env;
        env.force(QStringLiteral("GET"), QStringLiteral("analytics/%1/setup").arg(env.inbox),
                  standin::Reply::error(500, QStringLiteral("The setup could not be read.")));
        env.load();
        QCOMPARE(env.page->state(), AnalyticsSetupPage::State::problem);
        auto *problem = env.page->findChild<AnalyticsProblem *>(QStringLiteral("setupProblem"));
        QVERIFY(problem);
        QM_VERIFY_LAYOUT(env.page);
        emit problem->retry();
        QVERIFY(env.waitUntil([&] { return env.page->state() == AnalyticsSetupPage::State::normal; }));
    }

    // Turning analytics off when the server keeps no data of the app leaves the page.
    void turningOffWithoutKeptDataLeavesThePage()
    {
        PageEnv env;
        {
            std::lock_guard guard(env.api().lock());
            env.api().db().exec(QStringLiteral("UPDATE analytics_inboxes SET holds_data = 0 WHERE id = ?"), {env.inbox});
        }
        bool left = false;
        env.page->leaveAction = [&] { left = true; };
        env.load();
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::turnOff));
        AppButton *off = buttonTitled(env.page->section(AnalyticsSetupFormat::Part::turnOff), QStringLiteral("Turn analytics off"));
        QVERIFY(off);
        off->click();
        // The section is built again with its question open.
        auto *confirm = env.page->section(AnalyticsSetupFormat::Part::turnOff)->findChild<FeedbackInlineConfirm *>(QStringLiteral("turnOffConfirm"));
        QVERIFY(confirm);
        confirm->confirmButton()->click();
        QVERIFY(env.waitUntil([&] { return left; }));
    }

    void sourceLines_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("marked");
        QTest::newRow("final line feed and an empty line") << QStringLiteral("a\n\nb\n") << QStringList{"a", " ", "b", " "} << QList<int>{};
        QTest::newRow("marker needs its colon and its case")
            << QStringLiteral("// EDIT: your key\n// EDIT your key\n// edit: your key\nlet x = 1 // EDIT:")
            << QStringList{"// EDIT: your key", "// EDIT your key", "// edit: your key", "let x = 1 // EDIT:"} << QList<int>{0, 3};
        QTest::newRow("carriage returns stay") << QStringLiteral("a\r\nb") << QStringList{"a\r", "b"} << QList<int>{};
        QTest::newRow("empty") << QString() << QStringList{" "} << QList<int>{};
    }
    void sourceLines()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, marked);
        const auto lines = AnalyticsSetupSourceBox::lines(code);
        QStringList gotTexts;
        QList<int> gotMarked;
        for (int i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].id, i);
            gotTexts << lines[i].text;
            if (lines[i].marked)
                gotMarked << i;
        }
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotMarked, marked);
    }

    // The code section's source box: the snippet as it came, its "EDIT:" lines tinted, long lines
    // scrolled sideways rather than wrapped, and a 3,000-line snippet opened quickly.
    void theSourceBoxShowsTheSnippet()
    {
        PageEnv env;
        env.load();
        env.page->section(AnalyticsSetupFormat::Part::code)->findChild<QAbstractButton *>(QStringLiteral("codeDisclosure"))->click();
        AnalyticsSetupSourceBox *box = nullptr;
        QTRY_VERIFY((box = env.page->section(AnalyticsSetupFormat::Part::code)->findChild<AnalyticsSetupSourceBox *>()));
        env.settle();
        QCOMPARE(box->height(), 380);
        QCOMPARE(box->accessibleName(), env.page->store().payload()->snippets.first().label + QStringLiteral(" code"));
        QCOMPARE(box->editor()->toPlainText(), env.page->store().payload()->snippets.first().code);
        QVERIFY(!box->markedLines().isEmpty());
        QCOMPARE(box->editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
        env.page->scroll()->verticalScrollBar()->setValue(box->mapTo(env.page->scroll()->widget(), QPoint(0, 0)).y() - 120);
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-code")));

        QStringList longCode;
        for (int i = 0; i < 3000; ++i)
            longCode << (i % 50 == 0 ? QStringLiteral("// EDIT: value %1").arg(i) : QStringLiteral("Quenmoor.track(\"event_%1\") // a line long enough to scroll sideways in the box").arg(i));
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        host.resize(600, 420);
        host.show();
        auto *big = new AnalyticsSetupSourceBox(longCode.join(QLatin1Char('\n')), 380, QStringLiteral("Swift code"));
        column->addWidget(big);
        QCoreApplication::processEvents();
        host.repaint();
        QCOMPARE(big->markedLines().size(), 60);
        QVERIFY(big->editor()->horizontalScrollBar()->maximum() > 0);
        QM_VERIFY_LAYOUT(&host);
    }

    // The previous key's line: its first 10 characters as code, then the date (left out when absent
    // or unreadable, so the full stop follows at once).
    void previousKeyLine_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expires");  // empty: absent
        QTest::addColumn<QString>("line");
        QTest::newRow("long key, no date") << QStringLiteral("qm_pub_1234567890abc") << QString()
                                           << QStringLiteral("The previous key `qm_pub_123...` keeps working until .");
        QTest::newRow("short key whole") << QStringLiteral("abc") << QStringLiteral("not a time")
                                         << QStringLiteral("The previous key `abc...` keeps working until .");
        QTest::newRow("a back-quote cannot end the code")  << QStringLiteral("ab`c") << QString() << QStringLiteral("The previous key `abc...` keeps working until .");
        QTest::newRow("code kept as it stands") << QStringLiteral("a*b_c") << QString() << QStringLiteral("The previous key `a*b_c...` keeps working until .");
    }
    void previousKeyLine()
    {
        QFETCH(QString, key);
        QFETCH(QString, expires);
        QFETCH(QString, line);
        QCOMPARE(AnalyticsSetupPage::previousKeyLine(key, expires.isEmpty() ? std::nullopt : std::optional<QString>(expires)), line);
        const QString dated = AnalyticsSetupPage::previousKeyLine(key, QStringLiteral("2024-03-17T10:00:00Z"));
        QVERIFY(dated.contains(QStringLiteral("2024")));
        QVERIFY(dated.endsWith(QLatin1Char('.')) && !dated.endsWith(QStringLiteral("until .")));
    }

    // "Rotate" opens the question and is off while it is open; cancelling sends nothing; issuing
    // closes it and shows the new key and the previous one. The "Feedback" link opens the feedback
    // setup of this inbox, whatever its host.
    void appKeyRotatesAfterAsking()
    {
        PageEnv env;
        env.page->store().rotate = [&env](qint64 id) -> QCoro::Task<AnalyticsKeyRotation> {
            LiveFeedbackSetupService feedback(env.client);
            QCoro::Task<FeedbackRotateKeyResponse> t = feedback.rotateKey(id);
            const FeedbackRotateKeyResponse r = co_await std::move(t);
            co_return AnalyticsKeyRotation{r.keyGraceDays, r.inbox.publicKey, r.inbox.previousPublicKey, r.inbox.previousKeyExpiresAt};
        };
        env.load();
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::appKey);
        const QString oldKey = env.page->store().payload()->setup.appKey;
        QCOMPARE(section->findChild<FeedbackCopyField *>(QStringLiteral("appKeyField"))->value(), oldKey);
        QCOMPARE(section->findChild<FeedbackCopyField *>(QStringLiteral("apiBaseField"))->value(), env.page->store().payload()->setup.apiBase);
        QVERIFY(buttonTitled(section, QStringLiteral("Rotate"))->isEnabled());
        QVERIFY(!section->findChild<QWidget *>(QStringLiteral("appKeyPrevious")));
        buttonTitled(section, QStringLiteral("Rotate"))->click();
        FeedbackInlineConfirm *confirm = nullptr;
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::appKey))
                    && (confirm = section->findChild<FeedbackInlineConfirm *>(QStringLiteral("appKeyConfirm"))));
        QVERIFY(!buttonTitled(section, QStringLiteral("Rotate"))->isEnabled());
        const auto labels = confirm->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *l) { return l->text() == QStringLiteral("Issue a new App key?"); }));
        QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel *l) {
            return l->text().startsWith(QStringLiteral("The current key keeps working for %1 days,").arg(env.page->store().payload()->setup.keyGraceDays));
        }));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-app-key-confirm")));
        confirm->cancelButton()->click();
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::appKey))
                    && !section->findChild<FeedbackInlineConfirm *>(QStringLiteral("appKeyConfirm")));
        QCOMPARE(env.page->store().payload()->setup.appKey, oldKey);
        buttonTitled(section, QStringLiteral("Rotate"))->click();
        QTRY_VERIFY(env.page->section(AnalyticsSetupFormat::Part::appKey)->findChild<FeedbackInlineConfirm *>(QStringLiteral("appKeyConfirm")));
        env.settle();  // the section is rebuilt around the question
        confirm = env.page->section(AnalyticsSetupFormat::Part::appKey)->findChild<FeedbackInlineConfirm *>(QStringLiteral("appKeyConfirm"));
        QVERIFY(confirm);
        confirm->confirmButton()->click();
        QVERIFY(env.waitUntil([&] {
            return env.page->store().payload()->setup.appKey != oldKey
                   && !env.page->findChild<FeedbackInlineConfirm *>(QStringLiteral("appKeyConfirm"));
        }));
        QLabel *previous = nullptr;
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::appKey))
                    && (previous = section->findChild<QLabel *>(QStringLiteral("appKeyPrevious"))));
        QVERIFY(previous->text().contains(oldKey.left(10).toHtmlEscaped() + QStringLiteral("...")));
        QVERIFY(buttonTitled(section, QStringLiteral("Rotate"))->isEnabled());
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-app-key-rotated")));

        QList<qint64> opened;
        env.page->feedbackSetupAction = [&](qint64 inbox) { opened.append(inbox); };
        auto *note = section->findChild<QLabel *>(QStringLiteral("appKeyNote"));
        QVERIFY(note && note->text().contains(QStringLiteral("quenmoor-setup://feedback")));
        emit note->linkActivated(QStringLiteral("quenmoor-setup://feedback"));
        env.page->openAppKeyLink(QStringLiteral("quenmoor-setup://anything/else"));
        env.page->openAppKeyLink(QStringLiteral("file:///etc/passwd"));
        QCOMPARE(opened, (QList<qint64>{env.inbox, env.inbox}));
    }

    // The prompt wraps in its box and its copy button says "Copied" for 2 seconds.
    void promptWrapsAndCopies()
    {
        PageEnv env;
        QStringList copied;
        env.page->store().copy = [&](const QString &text) { copied.append(text); };
        env.load();
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::aiPrompt);
        auto *box = section->findChild<AnalyticsSetupCodeBox *>();
        QVERIFY(box);
        QCOMPARE(box->accessibleName(), QStringLiteral("AI prompt preview"));
        QCOMPARE(box->height(), 290);
        QCOMPARE(box->editor()->lineWrapMode(), QTextEdit::WidgetWidth);
        QCOMPARE(box->editor()->toPlainText(), env.page->store().payload()->prompt);
        QVERIFY(box->editor()->horizontalScrollBar()->maximum() == 0);
        const auto features = section->findChild<QWidget *>(QStringLiteral("promptFeatures"))->findChildren<SymbolLabel *>();
        QCOMPARE(features.size(), 3);
        QCOMPARE(features.last()->label()->text(), QStringLiteral("Offline queue, retries and \"delete my data\""));
        auto *copy = section->findChild<AppButton *>(QStringLiteral("promptCopy"));
        QCOMPARE(copy->title(), QStringLiteral("Copy prompt"));
        QVERIFY(copy->isEnabled());
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::aiPrompt));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-prompt")));
        copy->click();
        QCOMPARE(copied, QStringList{env.page->store().payload()->prompt});
        QCOMPARE(copy->title(), QStringLiteral("Copied"));
        QCOMPARE(copy->systemImage(), QStringLiteral("checkmark"));
        QTRY_COMPARE_WITH_TIMEOUT(copy->title(), std::optional<QString>(QStringLiteral("Copy prompt")), 3000);
        QCOMPARE(copy->systemImage(), QStringLiteral("doc.on.doc"));
    }

    void currentSnippet()
    {
        QList<AnalyticsSnippet> snippets(2);
        snippets[0].id = QStringLiteral("swift");
        snippets[1].id = QStringLiteral("kotlin");
        QCOMPARE(AnalyticsSetupPage::currentSnippet({}, QStringLiteral("swift")), nullptr);
        QCOMPARE(AnalyticsSetupPage::currentSnippet(snippets, std::nullopt), &snippets[0]);
        QCOMPARE(AnalyticsSetupPage::currentSnippet(snippets, QStringLiteral("kotlin")), &snippets[1]);
        QCOMPARE(AnalyticsSetupPage::currentSnippet(snippets, QStringLiteral("gone")), &snippets[0]);
    }

    // The code starts folded behind "Show the code"; open, the pills choose a snippet (a fresh box),
    // the file name and copy button stand at the right, "Copied" carries over to another snippet,
    // and folding and opening again keeps the choice.
    void codeDisclosureAndPills()
    {
        PageEnv env;
        QStringList copied;
        env.page->store().copy = [&](const QString &text) { copied.append(text); };
        env.load();
        const auto snippets = env.page->store().payload()->snippets;
        QVERIFY(snippets.size() >= 2);
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::code);
        auto *disclosure = section->findChild<QAbstractButton *>(QStringLiteral("codeDisclosure"));
        QCOMPARE(disclosure->accessibleName(), QStringLiteral("Show the code"));
        QVERIFY(!section->findChild<QWidget *>(QStringLiteral("codePanel")));
        disclosure->click();
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::code))
                    && section->findChild<QAbstractButton *>(QStringLiteral("codeDisclosure"))->accessibleName() == QStringLiteral("Hide the code"));
        auto *pills = section->findChild<SegmentedPills *>(QStringLiteral("codePills"));
        QCOMPARE(pills->pills().size(), snippets.size());
        QCOMPARE(pills->selection().toString(), snippets[0].id);
        QCOMPARE(section->findChild<QLabel *>(QStringLiteral("codeFile"))->text(), snippets[0].file);
        QCOMPARE(section->findChild<AnalyticsSetupSourceBox *>()->accessibleName(), snippets[0].label + QStringLiteral(" code"));
        auto *copy = section->findChild<AppButton *>(QStringLiteral("codeCopy"));
        QCOMPARE(copy->accessibilityLabel(), QStringLiteral("Copy the ") + snippets[0].label + QStringLiteral(" code"));
        // The file name and the copy button stand at the right end of the bar.
        QVERIFY(copy->mapTo(section, QPoint(copy->width(), 0)).x() > section->width() - 40);
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::code));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-code-open")));
        copy->click();
        QCOMPARE(copied, QStringList{snippets[0].code});
        pills->pills()[1]->click();
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::code))
                    && section->findChild<AnalyticsSetupSourceBox *>()->accessibleName() == snippets[1].label + QStringLiteral(" code"));
        QCOMPARE(section->findChild<AnalyticsSetupSourceBox *>()->editor()->verticalScrollBar()->value(), 0);
        copy = section->findChild<AppButton *>(QStringLiteral("codeCopy"));
        QCOMPARE(copy->title(), QStringLiteral("Copied"));
        QTRY_COMPARE_WITH_TIMEOUT(copy->title(), std::optional<QString>(QStringLiteral("Copy")), 3000);
        section->findChild<QAbstractButton *>(QStringLiteral("codeDisclosure"))->click();
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::code)) && !section->findChild<QWidget *>(QStringLiteral("codePanel")));
        section->findChild<QAbstractButton *>(QStringLiteral("codeDisclosure"))->click();
        SegmentedPills *shown = nullptr;
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::code))
                    && (shown = section->findChild<SegmentedPills *>(QStringLiteral("codePills"))));
        QCOMPARE(shown->selection().toString(), snippets[1].id);
    }

    // The standard events as a grid (name, when, props with "required"), the note, and the check
    // line: "Nothing received yet." for a silent app, the time of the last event otherwise.
    void standardEventsAndCheck()
    {
        PageEnv env;
        env.load();
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::events));
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::events);
        const auto events = env.page->store().payload()->setup.standardEvents;
        QVERIFY(!events.isEmpty());
        for (const auto &e : events) {
            QVERIFY2(section->findChild<QLabel *>(QStringLiteral("standardEvent:") + e.name), qPrintable(e.name));
            for (const auto &prop : e.props) {
                auto *line = section->findChild<QLabel *>(QStringLiteral("standardEventProp:") + prop.key);
                QVERIFY(line);
                if (prop.required)
                    QVERIFY(line->text().contains(QStringLiteral("required")));
            }
        }
        const bool anyWithout = std::any_of(events.begin(), events.end(), [](const auto &e) { return e.props.isEmpty(); });
        const auto labels = section->findChildren<QLabel *>();
        QCOMPARE(std::any_of(labels.begin(), labels.end(), [](QLabel *l) { return l->text() == QStringLiteral("none"); }), anyWithout);
        QVERIFY(section->findChild<QLabel *>(QStringLiteral("standardEventsNote"))->text().contains(QStringLiteral("app_background")));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-events")));

        QWidget *check = env.page->section(AnalyticsSetupFormat::Part::check);
        auto *status = check->findChild<QLabel *>(QStringLiteral("checkStatus"));
        QVERIFY(status->text().startsWith(QStringLiteral("Last event ")) && status->text().endsWith(QLatin1Char('.')));
        buttonTitled(check, QStringLiteral("Open Live"))->click();
        QCOMPARE(env.app->page().kind(), AnalyticsPage::Kind::live);

        PageEnv silent(1180, true);
        silent.load();
        QCOMPARE(silent.page->section(AnalyticsSetupFormat::Part::check)->findChild<QLabel *>(QStringLiteral("checkStatus"))->text(),
                 QStringLiteral("Nothing received yet."));
        QVERIFY(silent.goTo(AnalyticsSetupFormat::Part::check));
        QM_VERIFY_LAYOUT(silent.page);
        QVERIFY(testsupport::saveInBothAppearances(*silent.page, QStringLiteral("analytics-setup-check-silent")));
    }

    // Steps: a name is cut to the longest label, "Save steps" only while the draft differs, moving
    // gives "Your order." and "Use the app's order", which brings the saved order back; hiding
    // tints the row. A silent app shows the dashed empty box and no footer.
    void stepsEditMoveAndHide()
    {
        PageEnv env;
        env.load();
        const auto saved = env.page->store().payload()->setup.steps;
        QVERIFY(saved.size() >= 2);
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::steps));
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::steps);
        auto *save = section->findChild<AppButton *>(QStringLiteral("stepsSave"));
        QVERIFY(!save->isEnabled());
        QVERIFY(!section->findChild<AppButton *>(QStringLiteral("stepUp:") + saved[0].key)->isEnabled());
        QVERIFY(!section->findChild<AppButton *>(QStringLiteral("stepDown:") + saved.last().key)->isEnabled());
        QCOMPARE(section->findChild<AppButton *>(QStringLiteral("stepUp:") + saved[0].key)->accessibilityLabel(),
                 QStringLiteral("Move ") + saved[0].key + QStringLiteral(" up"));
        auto *label = section->findChild<QLineEdit *>(QStringLiteral("stepLabel:") + saved[0].key);
        QCOMPARE(label->accessibleName(), QStringLiteral("Name for ") + saved[0].key);
        label->setFocus();
        label->selectAll();
        const qint64 max = env.page->store().payload()->setup.stepLabelMax;
        QTest::keyClicks(label, QString(int(max) + 5, QLatin1Char('x')));
        QCOMPARE(label->text().size(), max);
        QVERIFY(save->isEnabled());
        QVERIFY(label->hasFocus());
        section->findChild<AppButton *>(QStringLiteral("stepDown:") + saved[0].key)->click();
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::steps))
                    && section->findChild<QLabel *>(QStringLiteral("stepsOrderNote"))->text()
                           == QStringLiteral("Your order. A hidden step is only left out of the funnel; its data stays."));
        QVERIFY(buttonTitled(section, QStringLiteral("Use the app's order")));
        // Rebuilding the section keeps the page where it was and the focus on the control.
        const int scrolled = env.page->scroll()->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        auto *hideBox = section->findChild<SetupCheckBox *>(QStringLiteral("stepHide:") + saved[0].key);
        hideBox->setFocus();
        hideBox->click();
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::steps))
                    && section->findChild<SetupCheckBox *>(QStringLiteral("stepHide:") + saved[0].key)->isChecked());
        env.settle();
        QCOMPARE(env.page->scroll()->verticalScrollBar()->value(), scrolled);
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), QStringLiteral("stepHide:") + saved[0].key);
        section = env.page->section(AnalyticsSetupFormat::Part::steps);
        QVERIFY(section->findChild<SetupCheckBox *>(QStringLiteral("stepHide:") + saved[0].key)->isChecked());
        QCOMPARE(section->findChild<QLineEdit *>(QStringLiteral("stepLabel:") + saved[0].key)->text().size(), max);
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-steps-edited")));
        buttonTitled(section, QStringLiteral("Use the app's order"))->click();
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::steps)) && !buttonTitled(section, QStringLiteral("Use the app's order")));
        QCOMPARE(section->findChild<QLabel *>(QStringLiteral("stepsOrderNote"))->text(),
                 QStringLiteral("Ordered by the index your app sends. A hidden step is only left out of the funnel; its data stays."));

        PageEnv silent(1180, true);
        silent.load();
        QVERIFY(silent.page->store().payload()->setup.steps.isEmpty());
        QVERIFY(silent.goTo(AnalyticsSetupFormat::Part::steps));
        QWidget *empty = silent.page->section(AnalyticsSetupFormat::Part::steps);
        QVERIFY(empty->findChild<QWidget *>(QStringLiteral("stepsEmpty")));
        QVERIFY(!empty->findChild<AppButton *>(QStringLiteral("stepsSave")));
        QM_VERIFY_LAYOUT(silent.page);
        QVERIFY(testsupport::saveInBothAppearances(*silent.page, QStringLiteral("analytics-setup-steps-empty")));
    }

    // The copy button goes back to "Copy" 2 seconds after the first of two presses; its accessible
    // label stays. A badge keeps its one line.
    void copyButtonAndBadge()
    {
        FakeTimerClock timers;
        AnalyticsSetupCopyButton button(QStringLiteral("Data collected"));
        int copies = 0;
        connect(&button, &AppButton::clicked, [&] { ++copies; });
        button.show();
        button.click();
        QCOMPARE(button.title(), QStringLiteral("Copied"));
        QCOMPARE(button.systemImage(), QStringLiteral("checkmark"));
        timers.clock.advance(1000);
        button.click();
        QCOMPARE(copies, 2);
        timers.clock.advance(999);
        QCOMPARE(button.title(), std::optional<QString>(QStringLiteral("Copied")));
        timers.clock.advance(1);  // two seconds after the first press
        QCOMPARE(button.title(), std::optional<QString>(QStringLiteral("Copy")));
        QCOMPARE(button.systemImage(), QStringLiteral("doc.on.doc"));
        QCOMPARE(button.accessibilityLabel(), QStringLiteral("Copy Data collected"));
        AnalyticsSetupStatusBadge badge(QStringLiteral("Waiting for the first event"), false);
        badge.show();
        QCOMPARE(badge.height(), badge.sizeHint().height());
        QVERIFY(badge.width() >= QFontMetricsF(appFont(11.5, 500)).horizontalAdvance(badge.text()) + 14);
        QM_VERIFY_LAYOUT(&badge);
    }

    // Each provider row's buttons stand at its right end, 12 in from the edge, wide or narrow.
    void revenueButtonsStandAtTheRightEnd_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1180;
        QTest::newRow("narrow") << 640;
    }
    void revenueButtonsStandAtTheRightEnd()
    {
        QFETCH(int, width);
        PageEnv env(width);
        env.load();
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::revenue));
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::revenue);
        const auto rows = section->findChild<QWidget *>(QStringLiteral("revenueProviders"))->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^revenueRow:")));
        QVERIFY(!rows.isEmpty());
        for (QWidget *row : rows) {
            AppButton *last = nullptr;
            for (AppButton *b : row->findChildren<AppButton *>())
                if (b->parentWidget() == row && b->isVisibleTo(row) && (!last || b->x() > last->x()))
                    last = b;
            QVERIFY2(last, qPrintable(row->objectName()));
            QCOMPARE(last->geometry().right(), row->width() - 12 - 1);
        }
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-revenue-") + QString::fromLatin1(QTest::currentDataTag())));
    }

    // The server refuses the third row's name: its message stands under that row only, at the
    // name field's edge, which turns red; the section shows no notice and the draft stays.
    void aRefusedStepNameStandsUnderItsRow()
    {
        PageEnv env;
        env.load();
        const auto saved = env.page->store().payload()->setup.steps;
        QVERIFY(saved.size() >= 3);
        env.setSetting(QStringLiteral("analytics.setup.step_label_max"), QStringLiteral("4"));
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::steps));
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::steps);
        auto *label = section->findChild<QLineEdit *>(QStringLiteral("stepLabel:") + saved[2].key);
        label->setFocus();
        QTest::keyClicks(label, QStringLiteral("Choose a plan"));
        const int scrolled = env.page->scroll()->verticalScrollBar()->value();
        section->findChild<AppButton *>(QStringLiteral("stepsSave"))->setFocus();
        section->findChild<AppButton *>(QStringLiteral("stepsSave"))->click();
        QVERIFY(env.waitUntil([&] { return env.page->store().fieldError(QStringLiteral("steps.2.label")).has_value(); }));
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::steps)) && section->findChild<FeedbackSetupFieldError *>());
        env.settle();
        // The sections the answer rebuilt leave the page where it was.
        QCOMPARE(env.page->scroll()->verticalScrollBar()->value(), scrolled);
        section = env.page->section(AnalyticsSetupFormat::Part::steps);
        const auto errors = section->findChildren<FeedbackSetupFieldError *>();
        QCOMPARE(errors.size(), 1);
        QWidget *row = section->findChild<QWidget *>(QStringLiteral("stepRow:") + saved[2].key);
        QVERIFY(row->isAncestorOf(errors.first()));
        QCOMPARE(errors.first()->mapTo(row, QPoint(0, 0)).x() + errors.first()->contentsMargins().left(), 12 + 188);
        QCOMPARE(section->findChild<QLineEdit *>(QStringLiteral("stepLabel:") + saved[2].key)->text(), QStringLiteral("Choose a plan"));
        QVERIFY(!env.page->store().notice(AnalyticsSetupStore::Section::of(AnalyticsSetupStore::Section::Kind::steps)));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-steps-refused")));
    }

    // On a narrow window the open code panel, the events grid and the steps rows still fit.
    void reworkedSectionsFitANarrowWindow()
    {
        PageEnv env(640);
        env.load();
        env.page->section(AnalyticsSetupFormat::Part::code)->findChild<QAbstractButton *>(QStringLiteral("codeDisclosure"))->click();
        QTRY_VERIFY(env.page->section(AnalyticsSetupFormat::Part::code)->findChild<QWidget *>(QStringLiteral("codePanel")));
        env.page->setOpen(AnalyticsSetupFormat::Part::events, true);
        QTRY_VERIFY(!qobject_cast<AnalyticsSetupFoldedHeader *>(env.page->section(AnalyticsSetupFormat::Part::events)));
        for (const auto part : {AnalyticsSetupFormat::Part::appKey, AnalyticsSetupFormat::Part::code, AnalyticsSetupFormat::Part::events,
                                AnalyticsSetupFormat::Part::steps}) {
            QVERIFY(env.goTo(part));
            QM_VERIFY_LAYOUT(env.page);
            QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-narrow-") + AnalyticsSetupFormat::rawValue(part)));
        }
    }

    void offAndOnAgain()
    {
        PageEnv env;
        env.load();
        QCOMPARE(testsupport::run(env.page->store().turnOff()), std::optional<bool>(true));
        QTRY_COMPARE(env.page->state(), AnalyticsSetupPage::State::off);
        QTRY_VERIFY(env.page->section(AnalyticsSetupFormat::Part::erase));
        QVERIFY(!env.page->section(AnalyticsSetupFormat::Part::appKey));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-off")));
        AppButton *on = buttonTitled(env.page.get(), QStringLiteral("Turn analytics on"));
        QVERIFY(on && on->isEnabled());
        on->click();
        QVERIFY(env.waitUntil([&] { return env.page->state() == AnalyticsSetupPage::State::normal; }));
    }
};

QTEST_MAIN(TestSetupPage)
#include "tst_setup_page.moc"
