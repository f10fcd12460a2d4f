// A sign-out while a sheet of a screen is open (the session's token revoked, met by the next
// request) deletes the screen with its sheet; the window lives on and shows the sign-in screen.
// A table of openers covers the sheets of every screen, each opened the way the screen opens it.
#include "app/AppRouter.h"
#include "app/SectionRegistry.h"
#include "app/ShellHooks.h"
#include "app/SyncClock.h"
#include "app/SyncManager.h"
#include "app/UpdateGateStore.h"
#include "app/Updater.h"
#include "app/shell/MainView.h"
#include "app/shell/RootView.h"
#include "core/Api.h"
#include "dashboard/DashboardView.h"
#include "dashboard/DashboardViewModel.h"
#include "dashboard/DashboardWidgets.h"
#include "icons/IconGeneratorView.h"
#include "icons/IconGeneratorViewModel.h"
#include "keywords/lists/KeywordListsView.h"
#include "keywords/lists/KeywordListsViewModel.h"
#include "keywords/research/KeywordResearchView.h"
#include "keywords/research/KeywordResearchViewModel.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"
#include "support/AppTestSetup.h"
#include "support/FakePollClock.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "ui/controls/KitPaint.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A sync clock whose sleeps end only when the loop stops.
class StillClock : public SyncClock {
public:
    // The duration is ignored, so timed rounds of the sync loop never come due during a test. The
    // token is taken by value: the coroutine's frame then owns a share of it and keeps it alive
    // while suspended.
    QCoro::Task<void> sleep(double, std::shared_ptr<SyncCancelToken> token) override
    {
        // A token cancelled earlier has already sent its signal, and waiting for it again would
        // never end.
        if (token->isCancelled())
            co_return;
        co_await qCoro(token.get(), &SyncCancelToken::cancelled);
    }
};

// Answers with empty bytes without using the network. The co_return makes this a coroutine, which
// the updater can await like a real download.
QCoro::Task<QByteArray> noFeed(QUrl)
{
    co_return QByteArray();
}

} // namespace

// Each data row builds the window with its stores and a local server, signs in, shows one section,
// revokes the token, opens one sheet and then lets the next request fail. What must hold is the
// same for the six rows, so a new sheet needs a row in the table and a branch that opens it.
class TestSheetsAtSignOut : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Settings and cache both go under the temporary folder, before a store or a view is
        // built. The folder disappears with this object.
        testsupport::keepSettingsIn(m_dir);
        setCacheFolderForTesting(m_dir.filePath(QStringLiteral("cache")));
        kit::setInstantMotionForTesting(true);
    }

    // Runs after each data row, when the locals of the test are already gone. The registered
    // screen factories capture those locals by reference, so they must not remain for the next
    // row.
    void cleanup()
    {
        shellhooks::clearForTesting();
        clearScreenRegistryForTesting();
    }

    // The sheet text is a key that the test body compares. "saveList" is not compared: it is the
    // remaining case of the research branch, so a new research key without a branch of its own
    // would open that sheet.
    void signOutWithSheetOpen_data()
    {
        QTest::addColumn<AppSection>("section");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("research: competitors") << AppSection::keywords << QStringLiteral("competitors");
        QTest::newRow("research: popularity history") << AppSection::keywords << QStringLiteral("trend");
        QTest::newRow("research: save as list") << AppSection::keywords << QStringLiteral("saveList");
        QTest::newRow("dashboard: all movers") << AppSection::dashboard << QStringLiteral("movers");
        QTest::newRow("lists: new list") << AppSection::lists << QStringLiteral("newList");
        QTest::newRow("icons: save image") << AppSection::icons << QStringLiteral("saveImage");
    }
    void signOutWithSheetOpen()
    {
        QFETCH(AppSection, section);
        QFETCH(QString, sheet);
        // The order of these declarations is an order of lifetime: later objects hold references
        // to earlier ones, and the window, declared after the stores and models, is destroyed
        // before them.
        testsupport::LocalServer server;
        QVERIFY(server.ok());
        InMemoryKeychain keychain;
        APIClient api{server.siteAddress(), &keychain};
        AuthStore auth{api, keychain};
        UpdateGateStore gate{api, QStringLiteral("1.0.0")};
        StillClock syncClock;
        // The list of steps is empty and the clock never ticks, which keeps sync work from adding
        // requests that could meet the 401 first.
        SyncManager sync{api, auth, gate, syncClock, QList<SyncStepEntry>{}};
        UpdaterController updater{QUrl(QStringLiteral("https://quenmoor.example/appcast.xml")), QStringLiteral("1.0.0"), noFeed};
        FakePollClock pollClock;
        KeywordResearchViewModel model(api, auth, pollClock);
        auth.registerReset(AuthStore::ResetOrder::keywordResearch, [&model] { model.reset(); }, &model);
        // The screen refers to a model that lives in this function, so deleting the screen at
        // sign-out leaves the model in place.
        registerSectionScreen(AppSection::keywords, [&model](AppContext &context, QWidget *parent) -> QWidget * {
            return new KeywordResearchView(model, &context.router, parent);
        });
        DashboardViewModel dashboardModel(api, auth);
        registerSectionScreen(AppSection::dashboard, [&dashboardModel](AppContext &context, QWidget *parent) -> QWidget * {
            return new DashboardView(dashboardModel, context.router, parent);
        });
        // This screen owns its view model through the unique_ptr, so the model is made anew with
        // the screen and goes with it.
        registerSectionScreen(AppSection::lists, [&api, &auth](AppContext &context, QWidget *parent) -> QWidget * {
            return new KeywordListsView(std::make_unique<KeywordListsViewModel>(api, auth), &context.router, parent);
        });
        IconGeneratorViewModel iconsModel(api, auth, pollClock);
        registerSectionScreen(AppSection::icons, [&iconsModel](AppContext &, QWidget *parent) -> QWidget * {
            return new IconGeneratorView(iconsModel, parent);
        });
        qint64 userId = 0;
        {
            // The server's data is changed under its lock. The block ends the lock before the
            // client signs in, since a request that needs it would otherwise wait.
            std::lock_guard guard(server.server().api().lock());
            // The account is onboarded and verified so that signing in leads to the main view,
            // which is awaited below.
            userId = standin::createUser(server.server().api(), {.name = QStringLiteral("Ada"), .email = QStringLiteral("ada@example.test"),
                                                                 .password = QStringLiteral("secret-pass-1"), .onboarded = true,
                                                                 .emailVerified = true});
            // New terms answer at once (not pending), so the sheets have a result to show.
            server.server().api().setSetting(QStringLiteral("keywords.pending_ms"), QStringLiteral("0"));
            // A tracked app, so that the dashboard shows its movers panel.
            server.server().api().db().exec(
                QStringLiteral("INSERT INTO tracked_apps(user_id, name, platform, store_id, country, owned) VALUES(?, 'Notes', 'ios', '1500007919', 'us', 0)"),
                {userId});
        }

        RootView root(auth, gate, sync, updater);
        root.resize(1180, 760);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QTRY_VERIFY(root.launched());
        auth.setPendingEmail(QStringLiteral("ada@example.test"));
        auth.setPendingPassword(QStringLiteral("secret-pass-1"));
        testsupport::run(auth.login());
        QTRY_VERIFY(root.mainView());
        root.router().show(section);
        // The current screen is read after the key has changed; before that it could still be the
        // section shown first.
        QTRY_COMPARE(root.mainView()->currentScreenKey(), QStringLiteral("section:") + appsection::rawValue(section));
        QWidget *screen = root.mainView()->currentScreen();
        QPointer<QWidget> screenGuard(screen);
        if (section == AppSection::keywords) {
            // The current screen may be the research view or a widget that contains it, so both
            // are tried. The guard then moves to the view itself.
            QPointer<KeywordResearchView> view = qobject_cast<KeywordResearchView *>(screen);
            if (!view)
                view = screen->findChild<KeywordResearchView *>();
            QVERIFY(view);
            screenGuard = view.data();
            QTRY_VERIFY(!model.storefronts().isEmpty());
            model.setInput(QStringLiteral("photo editor"));
            view->submit();
            // The competitors and trend sheets are opened for this term, so its result has to be
            // in first.
            QTRY_VERIFY(model.result(QStringLiteral("photo editor")).has_value());
        } else if (section == AppSection::dashboard) {
            // The dashboard's first answer (with the tracked app) is in before the session ends.
            auto *view = qobject_cast<DashboardView *>(screen) ? qobject_cast<DashboardView *>(screen) : screen->findChild<DashboardView *>();
            QVERIFY(view);
            // Given 15 seconds in place of Qt's default of 5, since the panel needs the
            // dashboard's first answer.
            QTRY_VERIFY_WITH_TIMEOUT(view->moversPanel(), 15000);
        }

        // The session ends on the server; the next request meets 401 while the sheet is open.
        {
            std::lock_guard guard(server.server().api().lock());
            // Removes the token on the server alone. The client still holds its copy and counts as
            // signed in until a request is refused.
            server.server().api().db().exec("DELETE FROM tokens WHERE user_id = ?", {userId});
        }
        // The timer is set before the sheet opens but can fire only inside an event loop. With
        // openers that return at once, that is the polling below; one that ran a nested loop would
        // have the screen deleted under its own call.
        QTimer::singleShot(50, &auth, [&auth] { auth.refreshUser(); });
        // Declared outside the branch so that the unfinished task lives on while the screen and
        // its dialog are deleted.
        std::optional<QCoro::Task<std::optional<QString>>> choosing;  // the save dialog's pending answer
        if (section == AppSection::keywords) {
            // The static cast holds because the guard was set to a KeywordResearchView under the
            // same section check above.
            auto *view = static_cast<KeywordResearchView *>(screenGuard.data());
            if (sheet == QLatin1String("competitors"))
                view->showCompetitors(QStringLiteral("photo editor"));
            else if (sheet == QLatin1String("trend"))
                view->showTrend(QStringLiteral("photo editor"));
            else
                view->beginSaveAsList();
        } else if (sheet == QLatin1String("movers")) {
            auto *view = qobject_cast<DashboardView *>(screen) ? qobject_cast<DashboardView *>(screen) : screen->findChild<DashboardView *>();
            view->moversPanel()->showAll();
        } else if (sheet == QLatin1String("newList")) {
            auto *view = qobject_cast<KeywordListsView *>(screen) ? qobject_cast<KeywordListsView *>(screen) : screen->findChild<KeywordListsView *>();
            QVERIFY(view);
            view->openNewList();
        } else if (sheet == QLatin1String("saveImage")) {
            auto *chooser = screen->findChild<DialogSaveFileChooser *>();
            QVERIFY(chooser);
            // A QCoro task runs at once up to its first suspension, so the dialog is already open
            // when the call returns and the checks below can find it.
            choosing.emplace(chooser->chooseSaveFile(QStringLiteral("icon.png")));
        }
        // The sheet is open, belongs to the screen (found among its children), and the call has returned: no nested event
        // loop runs inside it.
        QPointer<QDialog> open = screen->findChild<QDialog *>();
        QVERIFY(open);
        QVERIFY(open->isVisible());

        QTRY_COMPARE(auth.state(), AuthStore::State::loggedOut());
        QTRY_VERIFY(!root.mainView());
        // The guards turn null when their objects are destroyed, so this proves deletion and not
        // mere hiding. The plain screen pointer dangles from here on and must not be used.
        QVERIFY(!screenGuard);
        QVERIFY(!open);
        // The root window has outlived the screen and the sheet, and it now shows visible content
        // for the signed-out state.
        QCOMPARE(root.shownState(), AuthStore::State::Kind::loggedOut);
        QVERIFY(root.stateContent() && root.stateContent()->isVisible());
    }
};

QTEST_MAIN(TestSheetsAtSignOut)
#include "tst_sheets_at_sign_out.moc"
