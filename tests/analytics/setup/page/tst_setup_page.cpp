// The configuration page offscreen over the in-process stand-in: its loading, normal, narrow and
// off states (each layout-checked and saved in both appearances), a checkbox that shows the saved
// value until the server has the change, a privacy address of another scheme left unlinked, and a
// revenue source whose code cannot be sent.
#include "analytics/setup/page/AnalyticsSetupPage.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "routes/AnalyticsStore.h"
#include "ui/controls/AppButton.h"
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

    explicit PageEnv(int width = 1180)
    {
        setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
        {
            std::lock_guard guard(api().lock());
            standin::seedAnalyticsDemo(api(), userId);
            inbox = api().db().one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = 'Trailhead'"))
                        ->value(QStringLiteral("id")).toLongLong();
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
        QVERIFY(box->isChecked());  // the click is reverted; the write is on its way
        QVERIFY(env.waitUntil([&] {
            auto *now = env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<SetupCheckBox *>();
            return now && !now->isChecked();
        }));
        QCOMPARE(env.page->store().payload()->setup.settings.accepting, false);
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
