// A change of appearance with a screen open repaints every text of it in the new appearance. The
// whole application on the stand-in's demo account: each section, research with its results, a
// keyword list, each tab of one tracked app's page and its optimizer, and each page of one
// analytics app (with an event's breakdown sheet), every one built in the light appearance and
// switched to the dark one, and built in the dark one and switched to the light one. After the
// switch, as when built, every shown text reaches its contrast on what it is drawn on, measured on
// the drawn pixels: a colour kept from the other appearance (a palette restored by a style sheet
// set again, a colour written into a style sheet or a rich text when built) reads at 2-4:1 there.
// What tables and lists paint in their rows is measured run by run at one pixel a point, where
// the thin strokes of small text fall short of their colour.
#include "app/AnalyticsPage.h"
#include "app/AppRouter.h"
#include "app/Route.h"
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
#include "support/AppTestSetup.h"
#include "support/DemoAppWindow.h"
#include "support/DrawnContrast.h"
#include "support/QuietNetwork.h"
#include "support/Settle.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <mutex>

// The application's wiring of its sections (src/Sections.cpp, compiled into this area's executable
// by tst_signin_requests.cpp).
void registerAllSections();

namespace {
const QString kThemeSwitchPassword = QStringLiteral("theme-switch-demo-password-1");

QString themeSwitchName(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}
} // namespace

class TestThemeSwitch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.ok());
        testsupport::prepareAppTest(m_dir, QStringLiteral("tst_theme_switch"), m_server.siteAddress());
        kit::installAccessibility();
        registerAllSections();
    }
    void cleanupTestCase() { Theme::shared().setAppearance(Theme::Appearance::light); }

    void everyScreenRepaintsItsTextsInTheNewAppearance()
    {
        Theme::shared().setAppearance(Theme::Appearance::light);
        testsupport::DemoAppWindow root(m_server.server().api(), kThemeSwitchPassword);
        QM_SHOW_SIGNED_IN_DEMO(root);

        QStringList problems;
        int screens = 0;
        // What the shown windows draw and hold, measured at the top of each scrolled page of the
        // screen and at each page further down.
        const auto check = [&](const QString &state, bool dark) {
            QStringList found;
            const auto measure = [&] {
                testsupport::deliverPostedEvents();
                for (const QString &text : testsupport::lowContrastTextsOfShownWindows() + testsupport::otherAppearanceColoursOfShownWindows(dark))
                    if (!found.contains(text))
                        found << text;
                // What the tables and lists paint in their rows, run by run.
                for (QWidget *top : QApplication::topLevelWidgets())
                    for (QAbstractItemView *view : top->findChildren<QAbstractItemView *>()) {
                        if (!view->isVisible())
                            continue;
                        const QString name = view->accessibleName().isEmpty() ? QString::fromLatin1(view->metaObject()->className()) : view->accessibleName();
                        for (const QString &run : testsupport::lowContrastRuns(view->viewport()))
                            if (const QString text = name + QStringLiteral(": ") + run; !found.contains(text))
                                found << text;
                    }
            };
            measure();
            for (QAbstractScrollArea *area : root.findChildren<QAbstractScrollArea *>()) {
                QScrollBar *bar = area->verticalScrollBar();
                if (!area->isVisible() || qobject_cast<QAbstractItemView *>(area) || bar->maximum() <= 0)
                    continue;
                for (int page = 0; page < 8 && bar->value() < bar->maximum(); ++page) {
                    bar->setValue(std::min(bar->maximum(), bar->value() + std::max(1, bar->pageStep())));
                    measure();
                }
                bar->setValue(0);
            }
            for (const QString &text : std::as_const(found))
                problems << state + QStringLiteral(": ") + text;
        };
        // Builds a screen in each appearance in turn and switches it to the other one; what the
        // screen draws is measured as built and after the switch.
        const auto sweep = [&](const QString &screen, const std::function<void()> &open) {
            for (const bool builtDark : {false, true}) {
                Theme::shared().setAppearance(builtDark ? Theme::Appearance::dark : Theme::Appearance::light);
                // Away first, so that the screen is made again in this appearance.
                root.router().show(AppSection::keywords);
                testsupport::deliverPostedEvents();
                open();
                if (!testsupport::waitForQuietNetwork(APIClient::shared(), 30000))
                    problems << screen + QStringLiteral(": the network did not go quiet");
                testsupport::deliverPostedEvents();
                testsupport::waitForQuietNetwork(APIClient::shared(), 30000);
                testsupport::waitForAnimations(&root);
                check(QStringLiteral("%1, built %2").arg(screen, themeSwitchName(builtDark)), builtDark);
                Theme::shared().setAppearance(builtDark ? Theme::Appearance::light : Theme::Appearance::dark);
                testsupport::waitForAnimations(&root);
                check(QStringLiteral("%1, built %2, shown %3").arg(screen, themeSwitchName(builtDark), themeSwitchName(!builtDark)), !builtDark);
            }
            ++screens;
        };

        for (AppSection section : appsection::allCases()) {
            if (!hasSectionScreen(section))
                continue;
            sweep(appsection::rawValue(section), [&] {
                if (section == AppSection::keywords)
                    root.router().show(AppSection::dashboard);
                root.router().show(section);
            });
        }

        // Research with its results, and a keyword list: their tables' storefront codes and figures.
        sweep(QStringLiteral("research results"), [&] {
            root.router().research(QStringLiteral("habit tracker, daily planner, mood journal"), QStringLiteral("us"));
        });
        const std::optional<qint64> list = testsupport::firstListedId(QStringLiteral("keyword-lists"), QStringLiteral("lists"));
        QVERIFY(list);
        sweep(QStringLiteral("keyword list"), [&] {
            root.router().show(AppSection::apps);
            root.router().push(Route::list(*list));
        });

        const std::optional<qint64> app = testsupport::firstListedId(QStringLiteral("apps"), QStringLiteral("apps"));
        QVERIFY(app);
        const QString originalTab = QSettings().value(QStringLiteral("appdetail.tab")).toString();
        for (const char *tab : {"Keywords", "Performance", "Ranking keywords", "Competitors", "Metadata", "Ratings & reviews"}) {
            sweep(QStringLiteral("app page, ") + QString::fromLatin1(tab), [&] {
                QSettings().setValue(QStringLiteral("appdetail.tab"), QString::fromLatin1(tab));
                root.router().openApp(*app);
            });
        }
        QSettings().setValue(QStringLiteral("appdetail.tab"), originalTab);
        sweep(QStringLiteral("optimizer"), [&] {
            root.router().openApp(*app);
            root.router().push(Route::optimize(*app));
        });

        if (hasRouteScreen(Route::Kind::analyticsApp)) {
            const std::optional<qint64> inbox = testsupport::firstListedId(QStringLiteral("analytics/apps"), QStringLiteral("apps"));
            QVERIFY(inbox);
            using K = AnalyticsPage::Kind;
            const std::pair<const char *, AnalyticsPage> pages[] = {
                {"overview", AnalyticsPage::plain(K::overview)},   {"funnel", AnalyticsPage::plain(K::funnel)},
                {"compare", AnalyticsPage::plain(K::compare)},     {"custom funnel", AnalyticsPage::customFunnel(std::nullopt)},
                {"retention", AnalyticsPage::plain(K::retention)}, {"activity", AnalyticsPage::plain(K::activity)},
                {"events", AnalyticsPage::events(std::nullopt)},   {"paths", AnalyticsPage::paths(std::nullopt)},
                {"users", AnalyticsPage::plain(K::users)},         {"revenue", AnalyticsPage::plain(K::revenue)},
                {"live", AnalyticsPage::plain(K::live)},           {"setup", AnalyticsPage::plain(K::setup)},
                // The events page with one event's breakdown sheet over it.
                {"events, breakdown sheet", AnalyticsPage::events(QStringLiteral("share_trail"))},
            };
            for (const auto &[name, page] : pages)
                sweep(QStringLiteral("analytics, ") + QString::fromLatin1(name), [&] { root.router().openAnalytics(*inbox, page); });
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top != &root && top->isVisible())
                    top->close();
        }
        QVERIFY(screens >= 20);
        SyncManager::shared().stop();
        // One line each (a failure message is cut short).
        for (const QString &problem : std::as_const(problems))
            qWarning("%s", qPrintable(problem));
        QVERIFY2(problems.isEmpty(), qPrintable(QString::number(problems.size()) + QStringLiteral(" texts out of their contrast (above)")));
    }

private:
    QTemporaryDir m_dir;
    testsupport::LocalServer m_server;
};

QTEST_MAIN(TestThemeSwitch)
#include "tst_theme_switch.moc"
