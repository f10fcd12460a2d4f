// The configuration page offscreen over the in-process stand-in: its loading, normal, narrow and
// off states (each layout-checked and saved in both appearances), a checkbox that shows the saved
// value until the server has the change (pausing asks first), the side list or menu pill by width,
// the get-started checklist until the first event, a privacy address of another scheme left unlinked, and a
// revenue source whose code cannot be sent.
#include "analytics/setup/page/AnalyticsSetupPage.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "routes/AnalyticsStore.h"
#include "analytics/data/AnalyticsMenuPill.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Popover.h"
#include "ui/setup/FeedbackSetupControls.h"

#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "support/SignedInEnv.h"

#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

namespace {

struct PageEnv : SignedInEnv {
    std::shared_ptr<AnalyticsService> service = std::make_shared<LiveAnalyticsService>(client);
    AnalyticsSession session{[] {}, nullptr};
    AnalyticsIndexStore index{service, QStringLiteral("analytics.index"), session};
    AnalyticsToasts toasts;
    qint64 inbox = 0;
    std::unique_ptr<AnalyticsAppStore> app;
    std::unique_ptr<AnalyticsSetupPage> page;

    // `silent`: the app has never sent an event.
    explicit PageEnv(int width = 1180, bool silent = false)
    {
        setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
        {
            std::lock_guard guard(api().lock());
            standin::seedAnalyticsDemo(api(), userId);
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
        QTest::qWait(30);
    }
    void load()
    {
        testsupport::run(page->store().load());
        QTest::qWait(30);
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
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-loading")));
        env.load();
        QCOMPARE(env.page->state(), AnalyticsSetupPage::State::normal);
        for (const auto part : AnalyticsSetupFormat::visibleParts(true))
            QVERIFY2(env.page->section(part), qPrintable(AnalyticsSetupFormat::rawValue(part)));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-normal")));
        // Going to a part scrolls its section to the top.
        env.page->go(AnalyticsSetupFormat::Part::collection);
        QTest::qWait(30);
        QVERIFY(env.page->scroll()->verticalScrollBar()->value() > 0);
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
        QTest::qWait(30);
        QWidget *collection = env.page->section(AnalyticsSetupFormat::Part::collection);
        auto *confirm = collection->findChild<FeedbackInlineConfirm *>(QStringLiteral("pauseConfirm"));
        QVERIFY(confirm && confirm->isVisible());
        QVERIFY(collection->findChild<SetupCheckBox *>()->isChecked());
        QM_VERIFY_LAYOUT(env.page);
        env.page->go(AnalyticsSetupFormat::Part::collection);
        QTest::qWait(30);
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.page, QStringLiteral("analytics-setup-pause-confirm")));
        confirm->cancelButton()->click();
        QTest::qWait(60);
        QVERIFY(!env.page->isConfirmingPause());
        QVERIFY(!env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<FeedbackInlineConfirm *>(QStringLiteral("pauseConfirm")));
        // Nothing reached the server: it still collects.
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
        QTest::qWait(30);
        QCOMPARE(bool(env.page->sideNav()), !side);
        QCOMPARE(bool(env.page->navMenu()), side);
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
        QTest::qWait(30);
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
        const auto rows = menu->findChildren<AnalyticsMenuChoice *>();
        QCOMPARE(rows.size(), AnalyticsSetupFormat::visibleParts(env.page->store().payload()->privacy.has_value()).size());
        AnalyticsMenuChoice *alerts = nullptr;
        for (auto *row : rows)
            if (row->label() == QStringLiteral("Alerts"))
                alerts = row;
        QVERIFY(alerts);
        alerts->choose();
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
        QVERIFY(testsupport::run(env.page->store().saveSampling(AnalyticsSampleMode::off, QString())));
        QTest::qWait(30);
        QCOMPARE(env.page->section(AnalyticsSetupFormat::Part::steps), steps.data());
        QCOMPARE(env.page->section(AnalyticsSetupFormat::Part::code), code.data());
        QVERIFY(!collection);  // built again from the new settings
        auto *mode = env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<QComboBox *>();
        QVERIFY(mode);
        QM_VERIFY_LAYOUT(env.page);
    }

    void unsafeLinksAndCodesStayInert()
    {
        PageEnv env;
        env.setSetting(QStringLiteral("analytics.setup.privacy_url"), QStringLiteral("file:///etc/passwd"));
        env.setSetting(QStringLiteral("analytics.setup.extra_provider"), QStringLiteral("../disable"));
        env.load();
        QVERIFY(!env.page->findChild<SetupRichLabel *>(QStringLiteral("privacyNote")));  // folded at first
        env.page->go(AnalyticsSetupFormat::Part::privacy);
        QTest::qWait(50);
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

    void offAndOnAgain()
    {
        PageEnv env;
        env.load();
        QCOMPARE(testsupport::run(env.page->store().turnOff()), std::optional<bool>(true));
        QTest::qWait(30);
        QCOMPARE(env.page->state(), AnalyticsSetupPage::State::off);
        QVERIFY(env.page->section(AnalyticsSetupFormat::Part::erase));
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
