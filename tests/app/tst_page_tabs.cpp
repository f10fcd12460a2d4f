// Every tab strip of the signed-in window as a screen reader meets it, with the reader on from the
// start (the tabs' accessible interfaces are then made while the tabs are built, as a running
// screen reader makes them): Apps & lists, one tracked app's page and one app's analytics, on the
// stand-in's demo account. Each tab is a page tab named by its title and the count it draws, the
// tab of the page that shows is the one selected, and the reader's press shows the tab's page; so
// are the tabs of the pages under an analytics tab (the funnels, the events and their paths).
// The Ranking keywords tab's count, which arrives once its tab first shows, moves no other tab.
// A click on a tab, or on another section of the top bar, while the focus is in the page it hides
// leaves the focus unringed in what shows, and the page where it was.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsTabStrips.h"
#include "analytics/frame/AnalyticsAppView.h"
#include "app/AppRouter.h"
#include "app/SectionRegistry.h"
#include "app/SyncManager.h"
#include "app/UpdateGateStore.h"
#include "app/Updater.h"
#include "app/shell/RootView.h"
#include "appdetail/AppDetailPage.h"
#include "apps/AppsView.h"
#include "core/Api.h"
#include "routes/AnalyticsStore.h"
#include "routes/AppDetail.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "support/AppTestSetup.h"
#include "support/DemoAppWindow.h"
#include "support/QuietNetwork.h"
#include "support/Settle.h"
#include "support/StrayFocus.h"
#include "support/TestSupport.h"
#include "ui/Formatting.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/PageStack.h"
#include "ui/controls/PageTabButton.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QScrollArea>
#include <QStackedWidget>
#include <QScrollBar>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <mutex>

// The application's wiring of its sections (src/Sections.cpp, compiled into this area's executable
// by tst_signin_requests.cpp).
void registerAllSections();

namespace {
const QString kPageTabsPassword = QStringLiteral("tabs-demo-password-1");

// Turns the platform's accessibility on, as a screen reader connecting to the bus does.
bool pageTabsReaderOn()
{
    QPlatformAccessibility *accessibility = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (accessibility)
        accessibility->setActive(true);
    return QAccessible::isActive();
}

void pageTabsCollect(QAccessibleInterface *iface, const QString &title, QList<QAccessibleInterface *> &out, int depth)
{
    if (!iface || !iface->isValid() || depth > 80 || iface->state().invisible)
        return;
    static const QRegularExpression count(QStringLiteral("^ [0-9][0-9,]*$"));
    const QString name = iface->text(QAccessible::Name);
    if (qobject_cast<QAbstractButton *>(iface->object()) && (name == title || (name.startsWith(title) && count.match(name.mid(title.size())).hasMatch())))
        out.append(iface);
    for (int i = 0, n = iface->childCount(); i < n; ++i)
        pageTabsCollect(iface->child(i), title, out, depth + 1);
}

// The one shown button under `root` that a reader announces by `title`, with or without a count.
QAccessibleInterface *pageTabsNode(QWidget *root, const QString &title)
{
    QList<QAccessibleInterface *> found;
    pageTabsCollect(QAccessible::queryAccessibleInterface(root), title, found, 0);
    return found.size() == 1 ? found.first() : nullptr;
}

// A tab as the reader announces it: its role, its name and whether it is selected.
QString pageTabsAnnounced(QAccessibleInterface *tab)
{
    if (!tab)
        return QStringLiteral("(none)");
    return QStringLiteral("%1 role 0x%2%3")
        .arg(tab->text(QAccessible::Name), QString::number(int(tab->role()), 16), tab->state().selected ? QStringLiteral(" selected") : QString());
}

QString pageTabsExpected(const QString &name, bool selected)
{
    return QStringLiteral("%1 role 0x%2%3").arg(name, QString::number(int(QAccessible::PageTab), 16), selected ? QStringLiteral(" selected") : QString());
}

QString pageTabsWithCount(const QString &title, qint64 count)
{
    return count >= 1 ? title + QLatin1Char(' ') + groupedInteger(count) : title;
}

int pageTabsCount(const QString &path, const QString &key)
{
    const QByteArray bytes = testsupport::run(APIClient::shared().request(path));
    return int(QJsonDocument::fromJson(bytes).object().value(key).toArray().size());
}

bool pageTabsSettle(QWidget &root)
{
    const bool quiet = testsupport::waitForQuietNetwork(APIClient::shared(), 30000);
    testsupport::deliverPostedEvents();
    return quiet && testsupport::waitForQuietNetwork(APIClient::shared(), 30000) && testsupport::waitForAnimations(&root);
}

void pageTabsPress(QAccessibleInterface *tab)
{
    QVERIFY(tab && tab->actionInterface());
    QVERIFY(tab->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// The first tracked app's page on its Keywords tab, loaded and settled; null if it never shows.
AppDetailPage *pageTabsOpenFirstApp(testsupport::DemoAppWindow &root)
{
    const std::optional<qint64> appId = testsupport::firstListedId(QStringLiteral("apps"), QStringLiteral("apps"));
    if (!appId)
        return nullptr;
    QSettings().setValue(QLatin1String(appdetail::tabSettingKey), QStringLiteral("Keywords"));
    root.router().openApp(*appId);
    const auto shown = [&root] {
        AppDetailPage *page = testsupport::shownChild<AppDetailPage>(&root);
        return page && page->model().detail() ? page : nullptr;
    };
    return QTest::qWaitFor([&] { return shown() != nullptr; }, 30000) && pageTabsSettle(root) ? shown() : nullptr;
}

// The first analytics app's overview, settled; null if it never shows.
AnalyticsAppView *pageTabsOpenFirstAnalytics(testsupport::DemoAppWindow &root)
{
    const std::optional<qint64> inboxId = testsupport::firstListedId(QStringLiteral("analytics/apps"), QStringLiteral("apps"));
    if (!inboxId)
        return nullptr;
    root.router().openAnalytics(*inboxId, AnalyticsPage::plain(AnalyticsPage::Kind::overview));
    const auto shown = [&root] { return testsupport::shownChild<AnalyticsAppView>(&root); };
    return QTest::qWaitFor([&] { return shown() != nullptr; }, 30000) && pageTabsSettle(root) ? shown() : nullptr;
}
} // namespace

class TestPageTabs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.ok());
        testsupport::prepareAppTest(m_dir, QStringLiteral("tst_page_tabs"), m_server.siteAddress());
        QVERIFY(pageTabsReaderOn());
        kit::installAccessibility();
        registerAllSections();
    }

    void everyTabStripIsPageTabs()
    {
        testsupport::DemoAppWindow root(m_server.server().api(), kPageTabsPassword);
        QM_SHOW_SIGNED_IN_DEMO(root);

        // Apps & lists: both tabs with their counts; the reader's press on Lists shows the lists.
        const int apps = pageTabsCount(QStringLiteral("apps"), QStringLiteral("apps"));
        const int lists = pageTabsCount(QStringLiteral("keyword-lists"), QStringLiteral("lists"));
        QVERIFY(apps >= 1 && lists >= 1);
        root.router().show(AppSection::apps);
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::shownChild<AppsView>(&root), 15000);
        AppsView *appsView = testsupport::shownChild<AppsView>(&root);
        appsView->selectTab(AppsTab::apps);
        QVERIFY(pageTabsSettle(root));
        QTRY_COMPARE_WITH_TIMEOUT(pageTabsAnnounced(pageTabsNode(appsView, QStringLiteral("Apps"))),
                                  pageTabsExpected(pageTabsWithCount(QStringLiteral("Apps"), apps), true), 15000);
        QCOMPARE(pageTabsAnnounced(pageTabsNode(appsView, QStringLiteral("Lists"))), pageTabsExpected(pageTabsWithCount(QStringLiteral("Lists"), lists), false));
        pageTabsPress(pageTabsNode(appsView, QStringLiteral("Lists")));
        QCOMPARE(appsView->selectedTab(), AppsTab::lists);
        QCOMPARE(pageTabsAnnounced(pageTabsNode(appsView, QStringLiteral("Lists"))), pageTabsExpected(pageTabsWithCount(QStringLiteral("Lists"), lists), true));
        QCOMPARE(pageTabsAnnounced(pageTabsNode(appsView, QStringLiteral("Apps"))), pageTabsExpected(pageTabsWithCount(QStringLiteral("Apps"), apps), false));
        appsView->selectTab(AppsTab::apps);

        // One tracked app's page: each tab with the count its chip draws, the shown one selected.
        AppDetailPage *page = pageTabsOpenFirstApp(root);
        QVERIFY(page);
        const auto checkChips = [page](appdetail::DetailTab shown) {
            for (TabChip *chip : page->tabChips()) {
                const QString title = appdetail::title(chip->tab());
                const QString name = chip->badgeText().isEmpty() ? title : title + QLatin1Char(' ') + chip->badgeText();
                QCOMPARE(pageTabsAnnounced(pageTabsNode(page, title)), pageTabsExpected(name, chip->tab() == shown));
            }
        };
        checkChips(appdetail::DetailTab::keywords);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(pageTabsNode(page, QStringLiteral("Keywords"))->text(QAccessible::Name),
                 pageTabsWithCount(QStringLiteral("Keywords"), page->model().detail()->keywords.size()));
        pageTabsPress(pageTabsNode(page, QStringLiteral("Competitors")));
        QCOMPARE(page->selectedTab(), appdetail::DetailTab::competitors);
        checkChips(appdetail::DetailTab::competitors);
        if (QTest::currentTestFailed())
            return;

        // The Ranking keywords count arrives with its tab's first load; until then its tab keeps no
        // room for it, and then the tabs after it move by the badge's room alone.
        QAccessibleInterface *ranking = pageTabsNode(page, QStringLiteral("Ranking keywords"));
        QVERIFY(ranking);
        QCOMPARE(ranking->text(QAccessible::Name), QStringLiteral("Ranking keywords"));
        QList<QRect> after;
        for (const char *title : {"Competitors", "Metadata", "Ratings & reviews"})
            after.append(pageTabsNode(page, QString::fromLatin1(title))->rect());
        TabChip *rankingChip = page->tabChips().at(int(appdetail::allDetailTabs().indexOf(appdetail::DetailTab::rankingKeywords)));
        const int titleWidth = rankingChip->width();
        pageTabsPress(ranking);
        QCOMPARE(page->selectedTab(), appdetail::DetailTab::rankingKeywords);
        QTRY_VERIFY_WITH_TIMEOUT(!rankingChip->badgeText().isEmpty(), 30000);
        QVERIFY(pageTabsSettle(root));
        const int badgeRoom = rankingChip->width() - titleWidth;
        QVERIFY(badgeRoom > 0);
        QList<QRect> now;
        for (const char *title : {"Competitors", "Metadata", "Ratings & reviews"})
            now.append(pageTabsNode(page, QString::fromLatin1(title))->rect().translated(-badgeRoom, 0));
        QCOMPARE(now, after);
        checkChips(appdetail::DetailTab::rankingKeywords);
        if (QTest::currentTestFailed())
            return;
        page->selectTab(appdetail::DetailTab::keywords);

        // One app's analytics: the nine tabs, the open page's selected; the press opens a page.
        AnalyticsAppView *analytics = pageTabsOpenFirstAnalytics(root);
        QVERIFY(analytics);
        const auto checkAnalytics = [analytics](AnalyticsTab open) {
            for (AnalyticsTab tab : allAnalyticsTabs())
                QCOMPARE(pageTabsAnnounced(pageTabsNode(analytics, analyticsTabTitle(tab))), pageTabsExpected(analyticsTabTitle(tab), tab == open));
        };
        checkAnalytics(AnalyticsTab::overview);
        if (QTest::currentTestFailed())
            return;
        pageTabsPress(pageTabsNode(analytics, QStringLiteral("Retention")));
        QCOMPARE(analytics->store().page().tab(), AnalyticsTab::retention);
        checkAnalytics(AnalyticsTab::retention);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(pageTabsSettle(root));

        // The pages under a tab (the funnels, the events and their paths) are page tabs too, the
        // one that shows selected, and the press shows its page.
        const auto checkSubTabs = [analytics](const QStringList &titles, const QString &shown) {
            auto *sub = analytics->findChild<AnalyticsSubStrip *>();
            QVERIFY(sub && sub->isVisible());
            for (const QString &title : titles)
                QCOMPARE(pageTabsAnnounced(pageTabsNode(sub, title)), pageTabsExpected(title, title == shown));
        };
        const auto subTab = [analytics](const QString &title) { return pageTabsNode(analytics->findChild<AnalyticsSubStrip *>(), title); };
        pageTabsPress(pageTabsNode(analytics, QStringLiteral("Funnels")));
        QVERIFY(pageTabsSettle(root));
        checkSubTabs({QStringLiteral("Onboarding"), QStringLiteral("Compare")}, QStringLiteral("Onboarding"));
        if (QTest::currentTestFailed())
            return;
        pageTabsPress(subTab(QStringLiteral("Compare")));
        QCOMPARE(analytics->store().page(), AnalyticsPage::plain(AnalyticsPage::Kind::compare));
        checkSubTabs({QStringLiteral("Onboarding"), QStringLiteral("Compare")}, QStringLiteral("Compare"));
        if (QTest::currentTestFailed())
            return;
        pageTabsPress(pageTabsNode(analytics, QStringLiteral("Events")));
        QVERIFY(pageTabsSettle(root));
        checkSubTabs({QStringLiteral("Events"), QStringLiteral("Paths")}, QStringLiteral("Events"));
        if (QTest::currentTestFailed())
            return;
        pageTabsPress(subTab(QStringLiteral("Paths")));
        QVERIFY(analytics->store().page().isPathsPage());
        checkSubTabs({QStringLiteral("Events"), QStringLiteral("Paths")}, QStringLiteral("Paths"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(pageTabsSettle(root));
        SyncManager::shared().stop();
    }

    // The focus on a stop of the shown page (brought there by Tab), then a real click on another
    // tab or section: the focus neither goes, ringed, to another control (the top bar's first
    // section, the app page's store picker) nor scrolls the page away from the tabs clicked.
    void aClickOnATabLeavesTheFocusInThePage()
    {
        testsupport::FocusReasons reasons;
        qApp->installEventFilter(&reasons);
        testsupport::DemoAppWindow root(m_server.server().api(), kPageTabsPassword);
        QM_SHOW_SIGNED_IN_DEMO(root);
        QVERIFY(QTest::qWaitForWindowActive(&root));
        // The shown page's last stop under `from` takes the focus by Tab; `click` is then clicked.
        // A tab strip that shows another part of the same page keeps it scrolled where it was (an
        // analytics tab opens a page of its own, from its top).
        const auto clickAway = [&](QWidget *from, QWidget *click, const QString &what, bool keepsScroll) {
            QWidget *stop = nullptr;
            for (QWidget *w : from->findChildren<QWidget *>())
                if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QScrollArea *>(w))
                    stop = w;
            QVERIFY2(stop, qPrintable(what));
            stop->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(stop->hasFocus());
            // The page that scrolls (unless it goes with what it showed).
            QPointer<QScrollArea> scroll;
            for (QWidget *w = click->parentWidget(); w && !scroll; w = w->parentWidget())
                if (auto *area = qobject_cast<QScrollArea *>(w); area && area->verticalScrollBar()->maximum() > 0)
                    scroll = area;
            const int scrolled = scroll ? scroll->verticalScrollBar()->value() : 0;
            QTest::mouseClick(click, Qt::LeftButton, {}, click->rect().center());
            QVERIFY(pageTabsSettle(root));
            const QString stray = testsupport::strayFocus(reasons, nullptr);
            QVERIFY2(stray.isEmpty(), qPrintable(what + QLatin1String(": ") + stray));
            // Where it was, or as far down as the new tab's content still reaches.
            if (keepsScroll && scroll && scroll->isVisible())
                QVERIFY2(scroll->verticalScrollBar()->value() == std::min(scrolled, scroll->verticalScrollBar()->maximum()),
                         qPrintable(what + QStringLiteral(": the page scrolled from %1 to %2 (%3)").arg(scrolled).arg(scroll->verticalScrollBar()->value()).arg(scroll->metaObject()->className())));
        };

        // Apps & lists: from the apps to the lists.
        root.router().show(AppSection::apps);
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::shownChild<AppsView>(&root), 15000);
        AppsView *appsView = testsupport::shownChild<AppsView>(&root);
        appsView->selectTab(AppsTab::apps);
        QVERIFY(pageTabsSettle(root));
        PageTabButton *listsTab = nullptr;
        for (PageTabButton *tab : appsView->findChildren<PageTabButton *>())
            if (tab->isVisible() && tab->accessibleName().startsWith(QLatin1String("Lists")))
                listsTab = tab;
        QVERIFY(listsTab);
        auto *appsTabs = appsView->findChild<QStackedWidget *>();
        QVERIFY(appsTabs);
        clickAway(appsTabs->currentWidget(), listsTab, QStringLiteral("Apps & lists, Apps to Lists"), true);
        QCOMPARE(appsView->selectedTab(), AppsTab::lists);
        appsView->selectTab(AppsTab::apps);

        // One tracked app's page: from its keywords to Performance, and back.
        AppDetailPage *page = pageTabsOpenFirstApp(root);
        QVERIFY(page);
        const auto chip = [page](appdetail::DetailTab tab) {
            return page->tabChips().at(int(appdetail::allDetailTabs().indexOf(tab)));
        };
        auto *tabs = page->findChild<PageStack *>();
        QVERIFY(tabs);
        clickAway(tabs->currentWidget(), chip(appdetail::DetailTab::performance), QStringLiteral("app page, Keywords to Performance"), true);
        QCOMPARE(page->selectedTab(), appdetail::DetailTab::performance);
        clickAway(tabs->currentWidget(), chip(appdetail::DetailTab::keywords), QStringLiteral("app page, Performance to Keywords"), true);
        QCOMPARE(page->selectedTab(), appdetail::DetailTab::keywords);

        // One app's analytics: from its overview to Retention.
        AnalyticsAppView *analytics = pageTabsOpenFirstAnalytics(root);
        QVERIFY(analytics);
        PageTabButton *retention = nullptr;
        for (PageTabButton *tab : analytics->findChildren<PageTabButton *>())
            if (tab->isVisible() && tab->accessibleName() == analyticsTabTitle(AnalyticsTab::retention))
                retention = tab;
        QVERIFY(retention);
        clickAway(analytics, retention, QStringLiteral("analytics, Overview to Retention"), false);
        QCOMPARE(analytics->store().page().tab(), AnalyticsTab::retention);

        // A section of the top bar.
        TopNav *nav = testsupport::shownChild<TopNav>(&root);
        QVERIFY(nav);
        for (NavItem *item : nav->textItems())
            if (item->section() == AppSection::reverseLookup)
                clickAway(analytics, item, QStringLiteral("analytics, to Reverse Lookup"), false);
        QCOMPARE(root.router().section(), AppSection::reverseLookup);
        QVERIFY(pageTabsSettle(root));
        SyncManager::shared().stop();
    }

private:
    QTemporaryDir m_dir;
    testsupport::LocalServer m_server;
};

QTEST_MAIN(TestPageTabs)
#include "tst_page_tabs.moc"
