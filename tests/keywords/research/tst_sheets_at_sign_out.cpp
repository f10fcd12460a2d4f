// A sign-out while one of the research screen's sheets is open (the session's token revoked,
// met by the next request) deletes the screen with its sheet; the window lives on and shows the
// sign-in screen. The sheets are opened the way the screen opens them.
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
#include "keywords/research/KeywordResearchView.h"
#include "keywords/research/KeywordResearchViewModel.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"
#include "support/FakePollClock.h"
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
    QCoro::Task<void> sleep(double, std::shared_ptr<SyncCancelToken> token) override
    {
        if (token->isCancelled())
            co_return;
        co_await qCoro(token.get(), &SyncCancelToken::cancelled);
    }
};

QCoro::Task<QByteArray> noFeed(QUrl)
{
    co_return QByteArray();
}

} // namespace

class TestSheetsAtSignOut : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
        setCacheFolderForTesting(m_dir.filePath(QStringLiteral("cache")));
        kit::setInstantMotionForTesting(true);
    }

    void cleanup()
    {
        shellhooks::clearForTesting();
        clearScreenRegistryForTesting();
    }

    void signOutWithSheetOpen_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("competitors") << QStringLiteral("competitors");
        QTest::newRow("popularity history") << QStringLiteral("trend");
        QTest::newRow("save as list") << QStringLiteral("saveList");
    }
    void signOutWithSheetOpen()
    {
        QFETCH(QString, sheet);
        testsupport::LocalServer server;
        QVERIFY(server.ok());
        InMemoryKeychain keychain;
        APIClient api{server.siteAddress(), &keychain};
        AuthStore auth{api, keychain};
        UpdateGateStore gate{api, QStringLiteral("1.0.0")};
        StillClock syncClock;
        SyncManager sync{api, auth, gate, syncClock, QList<SyncStepEntry>{}};
        UpdaterController updater{QUrl(QStringLiteral("https://quenmoor.example/appcast.xml")), QStringLiteral("1.0.0"), noFeed};
        FakePollClock pollClock;
        KeywordResearchViewModel model(api, auth, pollClock);
        auth.registerReset(AuthStore::ResetOrder::keywordResearch, [&model] { model.reset(); }, &model);
        registerSectionScreen(AppSection::keywords, [&model](AppContext &context, QWidget *parent) -> QWidget * {
            return new KeywordResearchView(model, &context.router, parent);
        });
        qint64 userId = 0;
        {
            std::lock_guard guard(server.server().api().lock());
            userId = standin::createUser(server.server().api(), {.name = QStringLiteral("Ada"), .email = QStringLiteral("ada@example.test"),
                                                                 .password = QStringLiteral("secret-pass-1"), .onboarded = true,
                                                                 .emailVerified = true});
            // New terms answer at once (not pending), so the sheets have a result to show.
            server.server().api().setSetting(QStringLiteral("keywords.pending_ms"), QStringLiteral("0"));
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
        root.router().show(AppSection::keywords);
        QTRY_COMPARE(root.mainView()->currentScreenKey(), QStringLiteral("section:Research"));
        QWidget *screen = root.mainView()->currentScreen();
        QPointer<KeywordResearchView> view = qobject_cast<KeywordResearchView *>(screen);
        if (!view)
            view = screen->findChild<KeywordResearchView *>();
        QVERIFY(view);
        QTRY_VERIFY(!model.storefronts().isEmpty());
        model.setInput(QStringLiteral("photo editor"));
        view->submit();
        QTRY_VERIFY(model.result(QStringLiteral("photo editor")).has_value());

        // The session ends on the server; the next request meets 401 while the sheet is open.
        {
            std::lock_guard guard(server.server().api().lock());
            server.server().api().db().exec("DELETE FROM tokens WHERE user_id = ?", {userId});
        }
        QTimer::singleShot(50, &auth, [&auth] { auth.refreshUser(); });
        if (sheet == QLatin1String("competitors"))
            view->showCompetitors(QStringLiteral("photo editor"));
        else if (sheet == QLatin1String("trend"))
            view->showTrend(QStringLiteral("photo editor"));
        else
            view->beginSaveAsList();
        // The sheet is open and the call has returned: no nested event loop runs inside it.
        QPointer<QDialog> open = view->findChild<QDialog *>();
        QVERIFY(open);
        QVERIFY(open->isVisible());

        QTRY_COMPARE(auth.state(), AuthStore::State::loggedOut());
        QTRY_VERIFY(!root.mainView());
        QVERIFY(!view);
        QVERIFY(!open);
        QCOMPARE(root.shownState(), AuthStore::State::Kind::loggedOut);
        QVERIFY(root.stateContent() && root.stateContent()->isVisible());
    }
};

QTEST_MAIN(TestSheetsAtSignOut)
#include "tst_sheets_at_sign_out.moc"
