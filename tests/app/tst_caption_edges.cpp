// Every table of the signed-in window, on the stand-in's demo account, sets its captions at the
// edge its cells are drawn to: a column of trailing figures has its caption trailing with them,
// a column of leading texts its caption leading; a dash that stands for a missing figure stands
// where the column's figures do. Each screen and sheet that shows a table, as a user reaches it,
// at the default window and at the smallest, in both appearances.
#include "analytics/events/AnalyticsBreakdownSheet.h"
#include "analytics/events/AnalyticsEventTable.h"
#include "analytics/frame/AnalyticsAppView.h"
#include "analytics/users/AnalyticsUserTab.h"
#include "analytics/users/AnalyticsUsersTab.h"
#include "app/AnalyticsPage.h"
#include "app/AppRouter.h"
#include "appdetail/AppDetailPage.h"
#include "appdetail/AppDetailTypes.h"
#include "appdetail/keywords/KeywordsTab.h"
#include "appdetail/sheets/OpportunitiesSheet.h"
#include "app/Route.h"
#include "optimizer/CoverageCard.h"
#include "keywords/research/KeywordResultsModel.h"
#include "keywords/research/KeywordResultsTable.h"
#include "apps/AppsView.h"
#include "reverselookup/ReverseKeywordTable.h"
#include "reverselookup/ReverseLookupView.h"
#include "reverselookup/ReverseResultRow.h"
#include "service/APIClient.h"
#include "support/AppTestSetup.h"
#include "support/CaptionEdges.h"
#include "support/DemoAppWindow.h"
#include "support/QuietNetwork.h"
#include "support/Settle.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/TextFields.h"
#include "ui/table/DataTableView.h"
#include "ui/table/TableRoles.h"

#include <QDialog>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The application's wiring of its sections (src/Sections.cpp, compiled into this area's executable
// by tst_signin_requests.cpp).
void registerAllSections();

namespace {
const QString kCaptionEdgesPassword = QStringLiteral("caption-edges-demo-password-1");

// `name` is both the row's label and the key that `open()` compares against, so a new screen needs
// a branch there or a name that `analyticsTabFromRaw` accepts after "Analytics ".
struct CaptionScreen {
    const char *name;
    // False drops just the demand that some column was judged; captions and placeholders found on
    // such a screen are still checked.
    bool hasTable;  // a table whose columns are judged shows there
};
} // namespace

// The rows share one signed-in window, so whatever a row leaves behind (a section, a tab, an open
// sheet) is there for the next. The test closes sheets and `open()` goes back to the dashboard
// first to make up for that.
class TestCaptionEdges : public QObject {
    Q_OBJECT
private slots:
    // A failure here keeps Qt Test from running the rows, so they can use `m_root` without a null
    // check.
    void initTestCase()
    {
        QVERIFY(m_server.ok());
        testsupport::prepareAppTest(m_dir, QStringLiteral("tst_caption_edges"), m_server.siteAddress());
        registerAllSections();
        m_root = std::make_unique<testsupport::DemoAppWindow>(m_server.server().api(), kCaptionEdgesPassword);
        m_root->showSignedIn(true);
    }

    // The theme is shared state, and a row that fails in its dark pass returns before putting
    // light back, so it is put back here as well. Resetting `m_root` is harmless when the setup
    // failed before creating it.
    void cleanupTestCase()
    {
        Theme::shared().setAppearance(Theme::Appearance::light);
        m_root.reset();
    }

    // Makes 28 screens times 2 window sizes, 56 rows, tagged like "Apps 1180x760". The appearance
    // is not a column: both are judged inside a row, without opening the screen again.
    void captionsStandAtTheirCellsEdge_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("hasTable");
        QTest::addColumn<QSize>("window");
        const CaptionScreen screens[] = {
            {"Overview", false},          {"Research", true},           {"Reverse Lookup", true},     {"Apps", true},
            {"Lists", false},             {"Keyword list", true},       {"App keywords", true},       {"App ranking keywords", true},
            {"Analytics home", true},     {"Analytics overview", false}, {"Analytics funnels", false}, {"Analytics retention", false},
            {"Analytics activity", false}, {"Analytics events", true},  {"Event sheet", true},        {"Analytics users", false},
            {"Analytics revenue", false}, {"Analytics live", false},
            {"Opportunities sheet", true}, {"Optimizer", true},   {"App performance", false},   {"App competitors", false},
            {"App metadata", false},      {"App ratings", false},       {"Analytics paths", false},  {"Analytics compare", false},
            {"Analytics user", false},    {"Analytics setup", false},
        };
        // The size is the outer loop, so the whole list runs at 1180x760 before it starts again at
        // 900x600; by then a screen may still hold what its first visit left.
        for (const QSize window : {QSize(1180, 760), QSize(900, 600)})
            for (const CaptionScreen &s : screens)
                QTest::addRow("%s %dx%d", s.name, window.width(), window.height()) << QString::fromLatin1(s.name) << s.hasTable << window;
    }

    // Opens the screen once, then judges it in light and in dark. The checks return at the first
    // failure, so a fault in light hides the dark result of that row.
    void captionsStandAtTheirCellsEdge()
    {
        QFETCH(QString, screen);
        QFETCH(bool, hasTable);
        QFETCH(QSize, window);
        // A previous row that failed returned before its own closing at the end, and its sheet
        // would otherwise be judged along with this screen.
        closeSheets();
        m_root->resize(window);
        QVERIFY(settle());
        // A QVERIFY that fails inside `open()` returns from `open()` alone, so the test has to ask
        // whether it failed before going on.
        open(screen);
        if (QTest::currentTestFailed())
            return;
        // Several branches of `open()`, such as "Lists", "Keyword list" and "Analytics home",
        // return right after navigating; their content is waited for here.
        QVERIFY(settle());
        for (const bool dark : {false, true}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            // Judging waits until what the change of appearance set moving has come to rest.
            QVERIFY(testsupport::waitForAnimations(m_root.get()));
            const testsupport::CaptionEdges edges = testsupport::captionEdgesOfShownWindows();
            const QString where = screen + (dark ? QStringLiteral(" (dark)") : QStringLiteral(" (light)"));
            // Logged ahead of the checks, so the judged columns can be read in the output of a
            // failing row as well as a passing one.
            qInfo("%s: %s", qPrintable(where), qPrintable(edges.judged.join(QStringLiteral("; "))));
            QVERIFY2(edges.apart.isEmpty(), qPrintable(where + QStringLiteral(": ") + edges.apart.join(QStringLiteral("; "))));
            QVERIFY2(edges.strayPlaceholders.isEmpty(), qPrintable(where + QStringLiteral(": ") + edges.strayPlaceholders.join(QStringLiteral("; "))));
            // With no table on the screen the two lists above are empty and their checks pass;
            // this keeps a table that never appeared from counting as a success.
            if (hasTable)
                QVERIFY2(!edges.judged.isEmpty(), qPrintable(where + QStringLiteral(": no column judged")));
        }
        Theme::shared().setAppearance(Theme::Appearance::light);
        closeSheets();
    }

private:
    AppRouter &router() { return m_root->router(); }

    // `open()` ignores the result in its intermediate steps; the test verifies it before and after
    // calling `open()`.
    bool settle() { return testsupport::settleDemoWindow(m_root.get()); }

    // `done` is called repeatedly, so the callers' predicates look their widget up again on each
    // call and must cope with it not being there yet.
    template <class F>
    bool waitFor(F done)
    {
        return testsupport::processEventsUntil(done, 30000);
    }

    // Finds dialogs that are children of the window, and skips the hidden ones. The list holds
    // plain pointers taken before the loop, so settling waits until the loop is over: events
    // handled between two closes could delete a dialog still in the list.
    void closeSheets()
    {
        for (QDialog *dialog : m_root->findChildren<QDialog *>())
            if (dialog->isVisible())
                dialog->close();
        settle();
    }

    // Shows `screen` as a user reaches it.
    void open(const QString &screen)
    {
        QWidget *root = m_root.get();
        // Starts from the same section whatever the previous row showed. The dashboard is itself
        // the "Overview" screen, hence the early return.
        router().show(AppSection::dashboard);
        settle();
        if (screen == QLatin1String("Overview"))
            return;
        if (screen == QLatin1String("Research")) {
            router().show(AppSection::keywords);
            settle();
            router().research(QStringLiteral("photo editor, habit tracker, budget, mood journal"), QStringLiteral("us"));
            // More than one row must be there before index 0 is read, and the first row's
            // competitors cell must no longer be pending, so that a figure or its placeholder can
            // be judged.
            QVERIFY(waitFor([root] {
                KeywordResultsTable *table = testsupport::shownChild<KeywordResultsTable>(root);
                return table && table->model()->rowCount() > 1
                    && !table->model()->index(0, KeywordResultsModel::competitorsColumn).data(tableroles::RowPendingRole).toBool();
            }));
            return;
        }
        if (screen == QLatin1String("Reverse Lookup")) {
            router().show(AppSection::reverseLookup);
            settle();
            auto *lookup = testsupport::shownChild<ReverseLookupView>(root);
            QVERIFY(lookup);
            // The table may already be showing from an earlier visit, as at the second window
            // size; then the search and the click on a result are skipped.
            if (!lookup->table()->isVisible()) {
                lookup->searchField()->setText(QStringLiteral("habit"));
                lookup->searchButton()->click();
                QVERIFY(waitFor([root] { return testsupport::shownChild<ReverseResultRow>(root); }));
                testsupport::shownChild<ReverseResultRow>(root)->click();
            }
            QVERIFY(waitFor([lookup] { return lookup->table()->isVisible(); }));
            return;
        }
        if (screen == QLatin1String("Apps") || screen == QLatin1String("Lists")) {
            router().show(AppSection::apps);
            settle();
            auto *apps = testsupport::shownChild<AppsView>(root);
            QVERIFY(apps);
            // The tab is chosen explicitly for both names, since the view may still be on the one
            // an earlier row selected.
            apps->selectTab(screen == QLatin1String("Apps") ? AppsTab::apps : AppsTab::lists);
            return;
        }
        if (screen == QLatin1String("Keyword list")) {
            const std::optional<qint64> list = testsupport::firstListedId(QStringLiteral("keyword-lists"), QStringLiteral("lists"));
            QVERIFY(list);
            router().show(AppSection::apps);
            router().push(Route::list(*list));
            return;
        }
        if (screen == QLatin1String("Optimizer")) {
            const std::optional<qint64> app = testsupport::firstListedId(QStringLiteral("apps"), QStringLiteral("apps"));
            QVERIFY(app);
            router().show(AppSection::apps);
            router().push(Route::optimize(*app));
            QVERIFY(waitFor([root] {
                CoverageCard *coverage = testsupport::shownChild<CoverageCard>(root);
                return coverage && coverage->table()->isVisible() && coverage->table()->model()->rowCount() > 1;
            }));
            return;
        }
        // The space in "App " matters: "App keywords" matches and "Apps" does not. The
        // opportunities sheet shares this path because it opens from the keywords tab.
        if (screen.startsWith(QLatin1String("App ")) || screen == QLatin1String("Opportunities sheet")) {
            const QHash<QString, appdetail::DetailTab> tabs = {
                {QStringLiteral("App keywords"), appdetail::DetailTab::keywords},
                {QStringLiteral("Opportunities sheet"), appdetail::DetailTab::keywords},
                {QStringLiteral("App ranking keywords"), appdetail::DetailTab::rankingKeywords},
                {QStringLiteral("App performance"), appdetail::DetailTab::performance},
                {QStringLiteral("App competitors"), appdetail::DetailTab::competitors},
                {QStringLiteral("App metadata"), appdetail::DetailTab::metadata},
                {QStringLiteral("App ratings"), appdetail::DetailTab::ratings},
            };
            // `QHash::value` gives a default tab for an unknown key, so without this check a
            // misspelt name would quietly judge the wrong tab.
            QVERIFY2(tabs.contains(screen), qPrintable(screen));
            const std::optional<qint64> app = testsupport::firstListedId(QStringLiteral("apps"), QStringLiteral("apps"));
            QVERIFY(app);
            router().show(AppSection::apps);
            router().openApp(*app);
            // Waits for the model's detail as well as the page, before a tab is selected.
            QVERIFY(waitFor([root] { return testsupport::shownChild<AppDetailPage>(root) && testsupport::shownChild<AppDetailPage>(root)->model().detail(); }));
            AppDetailPage *page = testsupport::shownChild<AppDetailPage>(root);
            page->selectTab(tabs.value(screen));
            if (screen == QLatin1String("Opportunities sheet")) {
                QVERIFY(settle());
                AppButton *opportunities = page->keywordsTab()->opportunitiesButton();
                // Reports a hidden or disabled button here, rather than as a wait below that runs
                // out.
                QVERIFY(opportunities && opportunities->isVisible() && opportunities->isEnabled());
                opportunities->click();
                QVERIFY(waitFor([root] {
                    OpportunitiesSheet *sheet = testsupport::shownChild<OpportunitiesSheet>(root);
                    return sheet && sheet->table()->isVisible() && sheet->table()->model()->rowCount() > 1;
                }));
            }
            return;
        }
        // Comes before the lookup of an app, since this screen needs no id.
        if (screen == QLatin1String("Analytics home")) {
            router().show(AppSection::analytics);
            return;
        }
        const std::optional<qint64> inbox = testsupport::firstListedId(QStringLiteral("analytics/apps"), QStringLiteral("apps"));
        QVERIFY(inbox);
        router().show(AppSection::analytics);
        settle();
        if (screen == QLatin1String("Event sheet")) {
            // No event is named, so the table shows and the sheet is opened by a click on its
            // first row.
            router().openAnalytics(*inbox, AnalyticsPage::events(std::nullopt));
            QVERIFY(waitFor([root] {
                AnalyticsEventTable *table = testsupport::shownChild<AnalyticsEventTable>(root);
                return table && table->view()->model()->rowCount() > 0;
            }));
            DataTableView *events = testsupport::shownChild<AnalyticsEventTable>(root)->view();
            QVERIFY(QTest::qWaitForWindowExposed(events->window()));
            // The click goes to the viewport because `visualRect` is in viewport coordinates. The
            // wait above ensures row 0 exists; an invalid index would give an empty rectangle.
            QTest::mouseClick(events->viewport(), Qt::LeftButton, {}, events->visualRect(events->model()->index(0, 0)).center());
            QVERIFY(waitFor([root] { return testsupport::shownChild<AnalyticsBreakdownSheet>(root); }));
            return;
        }
        if (screen == QLatin1String("Analytics paths") || screen == QLatin1String("Analytics compare")) {
            router().openAnalytics(*inbox, screen == QLatin1String("Analytics paths") ? AnalyticsPage::paths(std::nullopt)
                                                                                      : AnalyticsPage::plain(AnalyticsPage::Kind::compare));
            QVERIFY(waitFor([root] { return testsupport::shownChild<AnalyticsAppView>(root); }));
            return;
        }
        // Compared whole, so "Analytics users" passes by and is handled as a tab below.
        if (screen == QLatin1String("Analytics user")) {
            // One install, as a click on the first row of the users page opens it.
            router().openAnalytics(*inbox, analyticsTabFirstPage(AnalyticsTab::users));
            QVERIFY(waitFor([root] {
                AnalyticsUsersTab *users = testsupport::shownChild<AnalyticsUsersTab>(root);
                return users && users->list()->isVisible() && users->list()->model()->rowCount() > 0;
            }));
            QListView *installs = testsupport::shownChild<AnalyticsUsersTab>(root)->list();
            QVERIFY(QTest::qWaitForWindowExposed(installs->window()));
            QTest::mouseClick(installs->viewport(), Qt::LeftButton, {}, installs->visualRect(installs->model()->index(0, 0)).center());
            QVERIFY(waitFor([root] { return testsupport::shownChild<AnalyticsUserTab>(root); }));
            return;
        }
        // What remains must be a tab: "Analytics funnels" without its first 10 characters is
        // "funnels". A name that no branch handles also ends here and fails with its text.
        const std::optional<AnalyticsTab> tab = analyticsTabFromRaw(screen.mid(QStringLiteral("Analytics ").size()));
        QVERIFY2(tab, qPrintable(screen));
        router().openAnalytics(*inbox, analyticsTabFirstPage(*tab));
        // The view may already be showing from an earlier row, so this does not prove the new tab
        // has its figures; the caller's settle covers that.
        QVERIFY(waitFor([root] { return testsupport::shownChild<AnalyticsAppView>(root); }));
    }

    // Members are destroyed in reverse order: the window goes before the server whose API it was
    // given, and the folder is removed last.
    QTemporaryDir m_dir;
    testsupport::LocalServer m_server;
    std::unique_ptr<testsupport::DemoAppWindow> m_root;
};

QTEST_MAIN(TestCaptionEdges)
#include "tst_caption_edges.moc"
