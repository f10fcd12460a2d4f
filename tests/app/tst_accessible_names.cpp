// Every section of the signed-in window as a screen reader meets it: the whole application (its
// shared stores and every section, wired as the application wires them) on the stand-in's demo
// account (tracked apps, lists, analytics, feedback), each section shown in turn and its
// accessibility tree swept, then one tracked app's page (every tab, and the sheets and questions
// it opens) and one app's analytics (every page tab, and the sheet of an event). Every control a
// person can operate there (an interface that offers an action or takes the focus, table cells
// included) is announced with a name; what a hidden tab holds is not on the screen and is not swept.
#include "analytics/data/AnalyticsTabStrips.h"
#include "analytics/frame/AnalyticsAppView.h"
#include "app/AppRouter.h"
#include "app/SectionRegistry.h"
#include "app/SyncManager.h"
#include "app/UpdateGateStore.h"
#include "app/Updater.h"
#include "app/shell/RootView.h"
#include "appdetail/AppDetailPage.h"
#include "appdetail/competitors/CompetitorsTab.h"
#include "appdetail/keywords/KeywordsTab.h"
#include "appdetail/keywords/TrackedKeywordTable.h"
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
#include "support/DemoAppWindow.h"
#include "support/QuietNetwork.h"
#include "support/Settle.h"
#include "support/TestSupport.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
        testsupport::DemoAppWindow root(m_server.server().api(), kAccessibleNamesPassword);
        QM_SHOW_SIGNED_IN_DEMO(root);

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

        // What is on the screen once its answers (and the icons and pages they lead to) are in.
        const auto settle = [&root] {
            QVERIFY(testsupport::waitForQuietNetwork(APIClient::shared(), 30000));
            testsupport::deliverPostedEvents();
            QVERIFY(testsupport::waitForQuietNetwork(APIClient::shared(), 30000));
            QVERIFY(testsupport::waitForAnimations(&root));
        };
        const auto sweep = [&unnamed](QWidget *widget, const QString &where) {
            int operable = 0;
            for (const QString &control : testsupport::unnamedOperableControls(widget, &operable))
                unnamed << where + QStringLiteral(": ") + control;
            QVERIFY2(operable > 0, qPrintable(where));
        };
        // A sheet or question the screen opened: swept as a window of its own, then closed.
        const auto sweepSheet = [&](const QString &where) {
            QWidget *sheet = nullptr;
            QVERIFY2(QTest::qWaitFor([&sheet] { return (sheet = QApplication::activeModalWidget()) != nullptr; }, 10000), qPrintable(where));
            QPointer<QWidget> guard(sheet);
            settle();
            QVERIFY2(guard, qPrintable(where));
            sweep(guard, where);
            guard->close();
            QTRY_VERIFY(!guard || !guard->isVisible());
            testsupport::deliverPostedEvents();
        };

        // One tracked app's page: every tab, as its tab chip shows it.
        const std::optional<qint64> appId = testsupport::firstListedId(QStringLiteral("apps"), QStringLiteral("apps"));
        QVERIFY(appId);
        root.router().show(AppSection::apps);
        root.router().openApp(*appId);
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::shownChild<AppDetailPage>(&root) && testsupport::shownChild<AppDetailPage>(&root)->model().detail(), 30000);
        AppDetailPage *page = testsupport::shownChild<AppDetailPage>(&root);
        for (const appdetail::DetailTab tab : appdetail::allDetailTabs()) {
            page->selectTab(tab);
            settle();
            if (QTest::currentTestFailed())
                return;
            // The tracked keywords' table is on the screen on its own tab only.
            QAccessibleInterface *table = QAccessible::queryAccessibleInterface(page->keywordsTab()->table());
            QVERIFY(table);
            QCOMPARE(bool(table->state().invisible), tab != appdetail::DetailTab::keywords);
            sweep(&root, QStringLiteral("App page, ") + appdetail::title(tab));
            if (QTest::currentTestFailed())
                return;
        }

        // The sheets and questions of the page, opened as their controls open them.
        page->selectTab(appdetail::DetailTab::keywords);
        settle();
        if (QTest::currentTestFailed())
            return;
        const auto &keywords = page->model().detail()->keywords;
        QVERIFY(!keywords.isEmpty());
        const qint64 keywordId = keywords.first().id;
        KeywordsTab *keywordsTab = page->keywordsTab();
        emit keywordsTab->opportunitiesRequested();
        sweepSheet(QStringLiteral("Opportunities sheet"));
        if (QTest::currentTestFailed())
            return;
        emit keywordsTab->rankTrendRequested(keywordId);
        sweepSheet(QStringLiteral("Rank trend sheet"));
        if (QTest::currentTestFailed())
            return;
        emit keywordsTab->rankingAppsRequested(keywordId);
        sweepSheet(QStringLiteral("Ranking apps sheet"));
        if (QTest::currentTestFailed())
            return;
        emit keywordsTab->popularityTrendRequested(keywordId);
        sweepSheet(QStringLiteral("Popularity history sheet"));
        if (QTest::currentTestFailed())
            return;
        page->confirmKeywordRemoval(keywordId);
        sweepSheet(QStringLiteral("Keyword removal question"));
        if (QTest::currentTestFailed())
            return;
        page->confirmStopTracking();
        sweepSheet(QStringLiteral("Stop tracking question"));
        if (QTest::currentTestFailed())
            return;
        page->selectTab(appdetail::DetailTab::competitors);
        settle();
        if (QTest::currentTestFailed())
            return;
        CompetitorsTab *competitors = testsupport::shownChild<CompetitorsTab>(&root);
        QVERIFY(competitors);
        emit competitors->addRequested();
        sweepSheet(QStringLiteral("Add competitor sheet"));
        if (QTest::currentTestFailed())
            return;
        page->selectTab(appdetail::DetailTab::keywords);

        // One app's analytics: every page tab, the pages under them, and the sheet of an event.
        const std::optional<qint64> inboxId = testsupport::firstListedId(QStringLiteral("analytics/apps"), QStringLiteral("apps"));
        QVERIFY(inboxId);
        QList<std::pair<QString, AnalyticsPage>> pages;
        for (const AnalyticsTab tab : allAnalyticsTabs())
            pages.append({analyticsTabTitle(tab), analyticsTabFirstPage(tab)});
        pages.append({QStringLiteral("Paths"), AnalyticsPage::paths(std::nullopt)});
        pages.append({QStringLiteral("Compare"), AnalyticsPage::plain(AnalyticsPage::Kind::compare)});
        for (const auto &[title, analyticsPage] : pages) {
            root.router().openAnalytics(*inboxId, analyticsPage);
            QTRY_VERIFY_WITH_TIMEOUT(testsupport::shownChild<AnalyticsAppView>(&root), 30000);
            settle();
            if (QTest::currentTestFailed())
                return;
            sweep(&root, QStringLiteral("Analytics, ") + title);
            if (QTest::currentTestFailed())
                return;
        }
        root.router().openAnalytics(*inboxId, AnalyticsPage::events(QStringLiteral("share_trail")));
        sweepSheet(QStringLiteral("Event sheet"));
        if (QTest::currentTestFailed())
            return;

        for (const QString &line : unnamed)
            qWarning("unnamed: %s", qPrintable(line));
        QVERIFY2(unnamed.isEmpty(), qPrintable(QString::number(unnamed.size()) + QStringLiteral(" unnamed operable controls, listed above")));
        SyncManager::shared().stop();
    }

private:
    QTemporaryDir m_dir;
    testsupport::LocalServer m_server;
};

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessible_names.moc"
