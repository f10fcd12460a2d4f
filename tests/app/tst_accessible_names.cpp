// Every section of the signed-in window as a screen reader meets it: the whole application (its
// shared stores and every section, wired as the application wires them) on the stand-in's demo
// account (tracked apps, lists, analytics, feedback), each section shown in turn and its
// accessibility tree swept. Every control a person can operate there (an interface that offers an
// action or takes the focus, table cells included) is announced with a name.
#include "app/AppRouter.h"
#include "app/SectionRegistry.h"
#include "app/SyncManager.h"
#include "app/UpdateGateStore.h"
#include "app/Updater.h"
#include "app/shell/RootView.h"
#include "core/Api.h"
#include "routes/AnalyticsStore.h"
#include "routes/AppDetail.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"
#include "service/SharedClientForTesting.h"
#include "support/AccessibleNames.h"
#include "support/AppTestSetup.h"
#include "support/QuietNetwork.h"
#include "support/Settle.h"
#include "support/TestSupport.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"

#include <QAbstractItemView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

// The application's wiring of its sections (src/Sections.cpp, compiled into this area's executable
// by tst_signin_requests.cpp).
void registerAllSections();

namespace {
const QString kAccessibleNamesPassword = QStringLiteral("names-demo-password-1");

// The rows of the shown "Tracked apps" table.
int trackedAppsRows(QWidget &root)
{
    for (QAbstractItemView *view : root.findChildren<QAbstractItemView *>())
        if (view->isVisible() && view->accessibleName() == QLatin1String("Tracked apps") && view->model())
            return view->model()->rowCount();
    return 0;
}

QCoro::Task<QByteArray> accessibleNamesNoFeed(QUrl)
{
    co_return QByteArray();
}
} // namespace

class TestAccessibleNames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.ok());
        testsupport::prepareAppTest(m_dir, QStringLiteral("tst_accessible_names"), m_server.siteAddress());
        kit::installAccessibility();
        registerAllSections();
    }

    void everySectionNamesItsOperableControls()
    {
        standin::Api &api = m_server.server().api();
        {
            std::lock_guard guard(api.lock());
            api.setSetting(QStringLiteral("demo_password"), kAccessibleNamesPassword);
            standin::ensureDemoAccount(api);
            standin::ensureDemoTrackedApps(api);
            standin::ensureDemoAnalytics(api);
        }
        UpdaterController updater(QUrl(QStringLiteral("https://quenmoor.example/appcast.xml")), QStringLiteral("1.0.0"), accessibleNamesNoFeed);
        RootView root(AuthStore::shared(), UpdateGateStore::shared(), SyncManager::shared(), updater);
        root.resize(1180, 760);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QTRY_VERIFY_WITH_TIMEOUT(root.launched(), 15000);
        AuthStore::shared().setPendingEmail(QString::fromLatin1(standin::demoEmail));
        AuthStore::shared().setPendingPassword(kAccessibleNamesPassword);
        testsupport::run(AuthStore::shared().login());
        QTRY_VERIFY_WITH_TIMEOUT(root.mainView(), 15000);

        QStringList unnamed;
        int swept = 0;
        for (AppSection section : appsection::allCases()) {
            if (!hasSectionScreen(section))
                continue;
            root.router().show(section);
            // The section's answers, and what they lead to (icons, second pages), have arrived.
            QVERIFY(testsupport::waitForQuietNetwork(APIClient::shared(), 30000));
            testsupport::deliverPostedEvents();
            QVERIFY(testsupport::waitForQuietNetwork(APIClient::shared(), 30000));
            if (section == AppSection::apps) {
                // The tracked apps' table with its rows (from the sign-in's sync pass).
                QTRY_VERIFY_WITH_TIMEOUT(trackedAppsRows(root) >= 5, 30000);
            }
            QVERIFY(testsupport::waitForAnimations(&root));
            int operable = 0;
            for (const QString &control : testsupport::unnamedOperableControls(&root, &operable))
                unnamed << appsection::rawValue(section) + QStringLiteral(": ") + control;
            QVERIFY2(operable > 0, qPrintable(appsection::rawValue(section)));
            ++swept;
        }
        QVERIFY(swept >= 6);
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("\n") + unnamed.join(QLatin1Char('\n'))));
        SyncManager::shared().stop();
    }

private:
    QTemporaryDir m_dir;
    testsupport::LocalServer m_server;
};

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessible_names.moc"
