// The dashboard screen, offscreen: the four layouts, the search entry and its hand-over to
// Research, the lists and apps actions, the apps table (order, filter, rows), the movers panel
// and its sheet, the tiles and the reach panel, and screenshots in light and dark.
#include "DashboardTestKit.h"
#include "app/AppRouter.h"
#include "dashboard/DashboardAppsTable.h"
#include "dashboard/DashboardView.h"
#include "dashboard/DashboardWidgets.h"
#include "support/DrawnText.h"
#include "support/Settle.h"
#include "support/LayoutCheck.h"
#include "ui/Theme.h"
#include "ui/charts/AreaTrendChart.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SortLabel.h"
#include "ui/controls/TextFields.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSettings>
#include <QToolTip>
#include <QHelpEvent>
#include <QPointer>
#include <QAccessible>
#include <QTest>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

using namespace dashboardrules;

class TestDashboardScreen : public QObject {
    Q_OBJECT

    struct Screen {
        DashboardEnv env;
        AppRouter router;
        DashboardView view{*env.model, router};
        Screen()
        {
            view.resize(1180, 900);
        }
        // Shows the screen, lets its own load (of the server's empty account) finish, then puts
        // the answer in place: applied before, it would be replaced by that load.
        void show(const DashboardResponse &answer)
        {
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QTRY_VERIFY(!env.model->isLoading());
            env.model->apply(answer);
            QCoreApplication::processEvents();
            QM_VERIFY_LAYOUT(&view);
        }
        // Scrolls the page until the widget is in view, where a click reaches it.
        void reveal(QWidget *widget)
        {
            view.findChild<QScrollArea *>()->ensureWidgetVisible(widget);
            QCoreApplication::processEvents();
        }
        QStringList figureTexts(int row)
        {
            const DashboardApp &app = view.appsModel()->apps().at(row);
            QStringList out;
            for (const auto &f : DashboardRowDelegate::figures(app))
                out.append(f.text);
            return out;
        }
    };

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_dashboard_screen"));
    }
    void init()
    {
        QSettings settings;
        for (const char *key : {appSortSettingKey, reachRangeSettingKey, reachMetricSettingKey, appsTabSettingKey})
            settings.remove(QLatin1String(key));
    }

    void layoutsFollowTheData()
    {
        QCOMPARE(DashboardView::layoutFor(*std::make_unique<DashboardViewModel>(APIClient::shared(), AuthStore::shared())),
                 DashboardView::Layout::gettingStarted);
        Screen s;
        s.show(sampleDashboard(3, true));
        QCOMPARE(s.view.layout(), DashboardView::Layout::portfolio);
        QVERIFY(s.view.portfolioTiles() && s.view.reachPanel() && s.view.moversPanel());
        QCOMPARE(s.view.moversPanel()->width(), 380);
        s.env.model->apply(sampleDashboard(3, false));
        QCOMPARE(s.view.layout(), DashboardView::Layout::search);
        QM_VERIFY_LAYOUT(&s.view);
        QVERIFY(!s.view.portfolioTiles() && !s.view.reachPanel());
        QVERIFY(s.view.moversPanel());
        s.env.model->reset();
        QCOMPARE(s.view.layout(), DashboardView::Layout::gettingStarted);
        QM_VERIFY_LAYOUT(&s.view);
        // The getting-started card offers the example terms twice.
        int chips = 0;
        for (auto *chip : s.view.findChildren<Chip *>())
            chips += chip->isVisibleTo(&s.view) && chip->text() == QStringLiteral("ai chatbot") ? 1 : 0;
        QCOMPARE(chips, 2);
    }

    void loadingWithoutAppsShowsNothing()
    {
        Screen s;
        s.view.show();
        auto loading = s.env.model->load();
        QCOMPARE(s.view.layout(), DashboardView::Layout::loading);
        QM_VERIFY_LAYOUT(&s.view);
        testsupport::run(std::move(loading));
        QCOMPARE(s.view.layout(), DashboardView::Layout::gettingStarted);
        QM_VERIFY_LAYOUT(&s.view);
    }

    // A screen made before it is shown (the main window makes the Overview at launch) builds
    // nothing until then: its first load decides what it shows, so the getting-started card is
    // never built only to be replaced by the loading state.
    void nothingIsBuiltBeforeTheFirstShow()
    {
        {
            Screen s;
            QVERIFY(s.view.findChildren<Chip *>().isEmpty());
            QVERIFY(s.view.findChildren<Card *>().isEmpty());
            s.view.show();
            QCOMPARE(s.view.layout(), DashboardView::Layout::loading);  // the show's load runs
            QVERIFY(QTest::qWaitForWindowExposed(&s.view));
            QTRY_VERIFY(!s.env.model->isLoading());
            QCOMPARE(s.view.layout(), DashboardView::Layout::gettingStarted);  // an empty account
            QVERIFY(!s.view.findChildren<Chip *>().isEmpty());
            QM_VERIFY_LAYOUT(&s.view);
        }
        // A model that holds apps already shows them at the first show, before its load has
        // answered.
        Screen s;
        s.env.model->apply(sampleDashboard(3, true));
        s.view.show();
        QCOMPARE(s.view.layout(), DashboardView::Layout::portfolio);
        QVERIFY(s.view.portfolioTiles() && s.view.moversPanel());
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        QM_VERIFY_LAYOUT(&s.view);
        QTRY_VERIFY(!s.env.model->isLoading());
    }

    void searchHandsTheTextToResearch()
    {
        Screen s;
        s.env.model->apply(sampleDashboard(3, false));
        QCOMPARE(s.view.effectiveResearchCountry(), QStringLiteral("gb"));
        QVERIFY(!s.view.countryPicker());  // no picker before the screen's own load
        s.show(sampleDashboard(3, false));
        // The load filled the research country from its answer; a picked country is handed on.
        QVERIFY(s.view.countryPicker());
        s.view.countryPicker()->pick(QStringLiteral("gb"));
        QCOMPARE(s.view.researchCountry(), QStringLiteral("gb"));
        s.view.setResearchTerm(QStringLiteral("   "));
        QVERIFY(!s.view.searchButtons().first()->isEnabled());
        s.view.submitSearch();
        QVERIFY(!s.router.pendingResearch());
        s.view.setResearchTerm(QStringLiteral("  photo editor, habit tracker\t"));
        QVERIFY(s.view.searchButtons().first()->isEnabled());
        QTest::mouseClick(s.view.searchButtons().first(), Qt::LeftButton);
        QVERIFY(s.router.pendingResearch().has_value());
        QCOMPARE(s.router.pendingResearch()->term, QStringLiteral("photo editor, habit tracker"));
        QCOMPARE(s.router.pendingResearch()->country, QStringLiteral("gb"));
        QVERIFY(!s.router.pendingResearch()->platform);
        QCOMPARE(s.router.section(), AppSection::keywords);
        QVERIFY(s.view.researchTerm().isEmpty());
        // An example term wins over the typed text.
        s.view.setResearchTerm(QStringLiteral("meditation"));
        s.view.researchExample(QStringLiteral("ai chatbot"));
        QCOMPARE(s.router.pendingResearch()->term, QStringLiteral("ai chatbot"));
    }

    // An answer that lands while someone types in the search field rebuilds the screen; the
    // typing goes on in the new field, text and cursor where they were.
    void searchKeepsFocusWhenAnAnswerLands()
    {
        Screen s;
        s.show(sampleDashboard(3, false));
        s.view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.view));
        AppTextField *field = s.view.findChildren<AppTextField *>().first();
        for (AppTextField *f : s.view.findChildren<AppTextField *>())
            if (f->placeholder() == QStringLiteral("Search any keyword\u2026"))
                field = f;
        field->lineEdit()->setFocus();
        QTest::keyClicks(field->lineEdit(), QStringLiteral("pho"));
        QPointer<AppTextField> old(field);
        s.env.model->apply(sampleDashboard(4, true));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);  // the layout changed: the screen was built anew
        auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(edit);
        QCOMPARE(edit->text(), QStringLiteral("pho"));
        QCOMPARE(edit->cursorPosition(), 3);
        QTest::keyClicks(edit, QStringLiteral("to"));
        QCOMPARE(s.view.researchTerm(), QStringLiteral("photo"));
        QM_VERIFY_LAYOUT(&s.view);
    }

    void countryPickerAfterTheScreensLoad()
    {
        Screen s;
        s.view.show();
        testsupport::run(s.view.startUp());
        QCOMPARE(s.view.researchCountry(), QStringLiteral("us"));
        QVERIFY(s.view.countryPicker());
        QCOMPARE(s.view.countryPicker()->selection(), QStringLiteral("us"));
        QM_VERIFY_LAYOUT(&s.view);
    }

    void listsAndAppsActions()
    {
        Screen s;
        s.show(sampleDashboard(3, false));
        s.router.push(Route::app(1));
        s.view.openKeywordLists();
        QCOMPARE(QSettings().value(QLatin1String(appsTabSettingKey)).toString(), QStringLiteral("Lists"));
        QCOMPARE(s.router.section(), AppSection::apps);
        QVERIFY(s.router.path().isEmpty());
        s.router.setSection(AppSection::dashboard);
        s.router.push(Route::app(2));
        s.view.showApps();
        QCOMPARE(s.router.section(), AppSection::apps);
        QCOMPARE(s.router.path().size(), 1);  // showing the apps leaves the path alone
        s.view.connectAppStoreConnect();
        QCOMPARE(s.router.section(), AppSection::settings);
        QVERIFY(!s.router.settingsAnchor());
    }

    void headerClicksOrderTheTable()
    {
        Screen s;
        s.show(sampleDashboard(6, true));
        QList<SortLabel *> headers = s.view.sortHeaders();
        QCOMPARE(headers.size(), 5);
        s.reveal(headers.at(1));
        QTest::mouseClick(headers.at(1), Qt::LeftButton);  // "Impr 30d"
        QCOMPARE(QSettings().value(QLatin1String(appSortSettingKey)).toString(), QStringLiteral("impressions:d"));
        const QList<DashboardApp> rows = s.view.appsModel()->apps();
        QVERIFY(rows.first().impressions.has_value());
        QVERIFY(!rows.last().impressions.has_value());  // apps without impressions go last
        QVERIFY(s.view.sortHeaders().at(1)->isActive());
        QM_VERIFY_LAYOUT(&s.view);
        QTest::mouseClick(s.view.sortHeaders().at(1), Qt::LeftButton);
        QCOMPARE(QSettings().value(QLatin1String(appSortSettingKey)).toString(), QStringLiteral("impressions:a"));
        QVERIFY(!s.view.appsModel()->apps().last().impressions.has_value());
    }

    // The figures of the apps table are drawn centred in their cells: each caption (its title and
    // sort glyph as drawn) stands centred over its column's figures.
    void figureCaptionsStandOverTheirFigures()
    {
        Screen s;
        s.show(sampleDashboard(6, true));
        QWidget *rows = s.view.appsView()->viewport();
        const QList<testsupport::DrawnItem> cells = testsupport::drawnItems(rows);
        const QList<SortLabel *> headers = s.view.sortHeaders();
        QCOMPARE(headers.size(), 5);
        QStringList apart;
        for (qsizetype i = 1; i < headers.size(); ++i) {
            QRectF drawn;
            // The title and the glyph; not a fill or ring round the whole label.
            for (const testsupport::DrawnItem &item : testsupport::drawnItems(headers.at(i)))
                if (item.isText() || item.rect.width() < headers.at(i)->width() - 4)
                    drawn = drawn.united(item.rect);
            QVERIFY(!drawn.isEmpty());
            const qreal caption = rows->mapFromGlobal(headers.at(i)->mapToGlobal(drawn.center())).x();
            // The figures under it: the texts of the rows whose centre falls in its column.
            int figures = 0;
            for (const testsupport::DrawnItem &cell : cells) {
                if (!cell.isText() || std::abs(cell.rect.center().x() - caption) > DashboardRowDelegate::figureWidth / 2)
                    continue;
                ++figures;
                if (std::abs(cell.rect.center().x() - caption) > 2)
                    apart << QStringLiteral("%1: caption centred at %2, \"%3\" at %4")
                                 .arg(headers.at(i)->title())
                                 .arg(caption)
                                 .arg(cell.text)
                                 .arg(cell.rect.center().x());
            }
            QVERIFY2(figures >= 6, qPrintable(headers.at(i)->title() + QStringLiteral(": no figures under it")));
        }
        QVERIFY2(apart.isEmpty(), qPrintable(apart.join(QLatin1Char('\n'))));
    }

    void filterFieldAndNoMatch()
    {
        Screen s;
        s.show(sampleDashboard(3, false));
        QVERIFY(!s.view.filterField());
        s.env.model->apply(sampleDashboard(4, false));
        QVERIFY(s.view.filterField());
        s.view.filterField()->setText(QStringLiteral("  zz  "));
        QCOMPARE(s.view.appsModel()->rowCount(), 0);
        QVERIFY(s.view.noMatchLabel()->isVisibleTo(&s.view));
        QCOMPARE(s.view.noMatchLabel()->text(), QStringLiteral("No apps match \u201Czz\u201D."));
        QM_VERIFY_LAYOUT(&s.view);
        // The filter still applies after a reload that leaves 3 apps (and no field).
        s.env.model->apply(sampleDashboard(3, false));
        QVERIFY(!s.view.filterField());
        QCOMPARE(s.view.appsModel()->rowCount(), 0);
        s.view.setAppFilter(QStringLiteral("photo"));
        QCOMPARE(s.view.appsModel()->rowCount(), 1);
        QM_VERIFY_LAYOUT(&s.view);
    }

    void rowsShowFiguresAndOpenApps()
    {
        Screen s;
        DashboardResponse answer = sampleDashboard(4, true);
        answer.apps[0].impressions = 1234;
        answer.apps[0].inTop10 = 3;
        answer.apps[0].visibilityDelta = 12;
        answer.apps[3].lastCheckedAt = RankCheckState::never();
        answer.apps[3].visibilityDelta = -4;
        s.show(answer);
        QCOMPARE(s.figureTexts(0), (QStringList{"1.2k", "3", "9", "+12"}));
        QCOMPARE(s.figureTexts(3), (QStringList{"2.4k", "-", "-", QStringLiteral("\u22124")}));
        QCOMPARE(DashboardRowDelegate::figures(answer.apps[0]).at(1).color, Theme::positiveGreen());
        QCOMPARE(DashboardRowDelegate::keywordsText(answer.apps[0]), QStringLiteral("\u00B7 100 kw"));
        auto *view = s.view.appsView();
        QTRY_VERIFY(view->isVisible());
        const QRect second = view->visualRect(view->model()->index(1, 0));
        // Anywhere in the row opens the app: near the icon and near the chevron.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, second.center().y()));
        QCOMPARE(s.router.section(), AppSection::apps);
        QCOMPARE(s.router.path().size(), 1);
        QCOMPARE(s.router.path().first(), Route::app(2));
        s.router.setSection(AppSection::dashboard);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(second.right() - 10, second.center().y()));
        QCOMPARE(s.router.path().first(), Route::app(2));

        // The store mark names its store on hover; an app without a platform is on the App Store.
        answer.apps[1].platform = StorePlatform::android;
        answer.apps[2].platform = std::nullopt;
        s.show(answer);
        view = s.view.appsView();  // a new answer builds the table anew
        s.reveal(view);
        QTRY_VERIFY(view->isVisible());
        const auto hoverText = [view](int row, QPoint at) {
            QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        for (const auto &[row, name] : {std::pair{1, "Google Play"}, std::pair{2, "App Store"}}) {
            const QRect rect = view->visualRect(view->model()->index(row, 0));
            const auto mark = DashboardRowDelegate::storeMarkRect(QRectF(rect), answer.apps[row]);
            QVERIFY(mark);
            QCOMPARE(hoverText(row, mark->center().toPoint()), QString::fromLatin1(name));
            // Elsewhere in the row no tooltip shows (hiding takes a short moment).
            hoverText(row, QPoint(rect.left() + 20, rect.center().y()));
            QTRY_VERIFY(!QToolTip::isVisible());
        }
    }

    void moversPanelAndSheet()
    {
        Screen s;
        s.show(sampleDashboard(7, true));  // seven movers
        MoversPanel *panel = s.view.moversPanel();
        QCOMPARE(panel->rows().size(), 5);
        QCOMPARE(static_cast<AppButton *>(panel->seeAllButton())->title(), std::optional<QString>("See all 7"));
        AllMoversSheet *sheet = panel->showAll();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QCOMPARE(sheet->size(), QSize(560, 520));
        QM_VERIFY_LAYOUT(sheet);
        QCOMPARE(sheet->model()->rowCount(), 7);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(sheet->model()->mover(i), DashboardMover::collect(s.view.model().apps()).at(i));
        // The sheet belongs to the screen, not to the window: it goes when the screen goes.
        QCOMPARE(sheet->parentWidget(), static_cast<QWidget *>(&s.view));
        QPointer<AllMoversSheet> guard(sheet);
        // A new answer rebuilds the panel; the open sheet stays and shows the new list.
        s.show(sampleDashboard(9, true));
        QVERIFY(guard);
        QCOMPARE(s.view.moversPanel()->sheet(), sheet);
        QCOMPARE(sheet->model()->rowCount(), 9);
        QM_VERIFY_LAYOUT(sheet);
        // A row of the sheet closes the sheet before the app opens.
        bool sheetOpenAtOpen = true;
        connect(&s.router, &AppRouter::pathChanged, this, [&] { sheetOpenAtOpen = guard && guard->isVisible(); });
        const qint64 appId = sheet->model()->mover(2).appId;
        QTest::mouseClick(sheet->view()->viewport(), Qt::LeftButton, {}, sheet->rowRect(2).center());
        QVERIFY(!sheetOpenAtOpen);
        QCOMPARE(s.router.path().first(), Route::app(appId));
        QTRY_VERIFY(!guard);
        // No movers: the empty text and no see-all button.
        MoversPanel empty({}, {});
        QVERIFY(!empty.seeAllButton());
        QVERIFY(empty.rows().isEmpty());
    }

    void tilesAndReachPanel()
    {
        Screen s;
        DashboardResponse answer = sampleDashboard(3, true);
        s.show(answer);
        QList<MetricTile *> tiles = s.view.portfolioTiles()->tiles();
        QCOMPARE(tiles.size(), 4);
        QCOMPARE(tiles.at(0)->label(), QStringLiteral("Impressions 30 days"));
        QCOMPARE(tiles.at(2)->meta(), std::optional<QString>("61 in top 50"));
        ReachPanel *reach = s.view.reachPanel();
        QCOMPARE(reach->throughText(), QStringLiteral("through Nov 28"));
        QCOMPARE(reach->chart()->values().size(), 30);
        // A range pill changes the setting, the chart and the tiles.
        const QPointer<AreaTrendChart> before = reach->chart();
        QTest::mouseClick(reach->rangePills()->pills().at(0), Qt::LeftButton);
        // The replaced chart stops painting at once, not when it is deleted later.
        QVERIFY(!before || !before->isVisible());
        QCOMPARE(QSettings().value(QLatin1String(reachRangeSettingKey)).toString(), QStringLiteral("7"));
        QCOMPARE(reach->chart()->values().size(), 7);
        const auto shownCharts = [reach] {
            int shown = 0;
            for (AreaTrendChart *chart : reach->findChildren<AreaTrendChart *>())
                shown += chart->isVisible() ? 1 : 0;
            return shown;
        };
        QTRY_COMPARE(shownCharts(), 1);
        QTRY_COMPARE(s.view.portfolioTiles()->tiles().at(0)->label(), QStringLiteral("Impressions 7 days"));
        QM_VERIFY_LAYOUT(&s.view);
        QTest::mouseClick(reach->metricPills()->pills().at(1), Qt::LeftButton);
        QCOMPARE(QSettings().value(QLatin1String(reachMetricSettingKey)).toString(), QStringLiteral("downloads"));
        QCOMPARE(reach->chart()->label(), QStringLiteral("Downloads"));
        QM_VERIFY_LAYOUT(&s.view);
        // Without a series: two tiles and the invitation; never checked hides the counts.
        answer.portfolio->series = std::nullopt;
        answer.portfolio->lastCheckedAt = RankCheckState::never();
        answer.ascConnected = false;
        s.env.model->apply(answer);
        QVERIFY(s.view.portfolioTiles()->showsInvitation());
        tiles = s.view.portfolioTiles()->tiles();
        QCOMPARE(tiles.size(), 2);
        QCOMPARE(tiles.at(0)->value(), QStringLiteral("-"));
        QCOMPARE(tiles.at(0)->meta(), std::optional<QString>("Not checked yet"));
        QVERIFY(!s.view.reachPanel()->chart());
        QM_VERIFY_LAYOUT(&s.view);
        // Both connect actions open Settings.
        auto *connect = s.view.findChild<ConnectAscAction *>();
        QVERIFY(connect);
        QTest::mouseClick(connect->button(), Qt::LeftButton);
        QCOMPARE(s.router.section(), AppSection::settings);
    }

    void connectActionOpensByKeyboard_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("name");
        QTest::newRow("connected") << true << QStringLiteral("View status");
        QTest::newRow("not connected") << false << QStringLiteral("Connect App Store Connect");
    }

    // Either connect action is a named button that Return and a screen reader's press open.
    void connectActionOpensByKeyboard()
    {
        QFETCH(bool, connected);
        QFETCH(QString, name);
        int opened = 0;
        ConnectAscAction action(connected, [&opened] { ++opened; });
        action.show();
        action.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&action));
        QM_VERIFY_LAYOUT(&action);
        QVERIFY(action.grab().save(testsupport::artifactsDir(QStringLiteral("screens")) + QStringLiteral("/dashboard-connect-action-")
                                   + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))
                                   + QStringLiteral(".png")));
        QAbstractButton *button = action.button();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), name);
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(opened, 1);
        // The toolkit's press animates the click first.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(opened, 2);
    }

    void screenshots()
    {
        const QString dir = testsupport::artifactsDir(QStringLiteral("screens"));
        DashboardResponse noReach = sampleDashboard(3, true);
        noReach.portfolio->series = std::nullopt;
        noReach.ascConnected = false;
        const QList<std::pair<QString, DashboardResponse>> states = {{"dashboard-portfolio", sampleDashboard(6, true, 2)},
                                                                     {"dashboard-no-reach", noReach},
                                                                     {"dashboard-search", sampleDashboard(4, false)},
                                                                     {"dashboard-start", DashboardResponse{}}};
        for (const auto &[name, answer] : states) {
            Screen s;
            s.view.resize(1180, 1400);
            DashboardResponse a = answer;
            if (a.defaultCountry.isEmpty())
                a.defaultCountry = QStringLiteral("us");
            s.show(a);
            for (auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
                Theme::shared().setAppearance(appearance);
                QVERIFY(testsupport::waitForAnimations(&s.view));
                const QString suffix = appearance == Theme::Appearance::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
                QM_VERIFY_LAYOUT(&s.view);
                QVERIFY(s.view.grab().save(dir + QLatin1Char('/') + name + suffix));
            }
            Theme::shared().setAppearance(Theme::Appearance::light);
        }
    }
};

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestDashboardScreen)
#include "tst_dashboard_screen.moc"
