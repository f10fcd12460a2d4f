// The Apps & lists screen against the stand-in server: the roster, the stored tab, sorting from
// the header, the import banner's single run, the Lists tab, and screenshots in light and dark.
#include "apps/AppsTestKit.h"
#include "appstoreconnect/AscTestKit.h"
#include "apps/AppsView.h"
#include "apps/NewAppsListSheet.h"
#include "service/KeychainJobs.h"
#include "support/Settle.h"
#include "support/DrawnContrast.h"
#include "support/LayoutCheck.h"
#include "app/AppRouter.h"
#include "support/LayoutCheck.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/TextFields.h"
#include "ui/table/DataTableView.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QSettings>
#include <QTest>
#include "platform/OptionalCopies.h"

// Drives the real AppsView through button clicks, header signals and accessibility actions, then
// checks what it draws, what it stores in QSettings and what it hands to the router. Most tests
// build a Screen, prepare the server, load the model and call settle() before they look at the
// widgets. The Admin key tests put model and view together by hand around AscEnv, because the view
// also has to be given the importer and the key store. QSettings and the shared theme outlive a
// single test: init() removes the stored keys, and a test that turns the theme dark sets it back
// to light at its end.
QM_OPTIONAL_COPIES_BEGIN

class TestAppsScreen : public QObject {
    Q_OBJECT

    struct Screen {
        // The order of these members matters. The view is built from the model and the router, so
        // both come before it, and being destroyed in reverse order they also outlive it.
        AppsEnv env;
        AppRouter router;
        AppsView view{*env.model, &router};
        Screen()
        {
            view.resize(1100, 900);
            view.show();
        }
        // Waits for the model to finish loading, then handles pending events so the view has taken
        // in the result before its layout is checked. A failed check returns from settle() only:
        // the test is marked as failed, but the lines after the call still run.
        void settle()
        {
            QTRY_VERIFY(!env.model->isLoading());
            QCoreApplication::processEvents();
            QM_VERIFY_LAYOUT(&view);
        }
    };

    // The view grown to the height of its page, so the picture holds everything below the fold
    // too; the view gets its size back afterwards.
    static QPixmap wholePage(QScrollArea &view)
    {
        const QSize before = view.size();
        for (int pass = 0; pass < 2; ++pass) {  // the scroll bar leaving widens the page once
            QCoreApplication::processEvents();
            QWidget *page = view.widget();
            // The height the view needs around its viewport. With a view of 900 and a viewport of
            // 898 it is 2, so a page of 1500 needs a view of 1502 to show without scrolling.
            const int chrome = view.height() - view.viewport()->height();
            const int width = view.viewport()->width();
            // A page with wrapping text gets its height from its width, so the plain size hint
            // could be wrong for the width shown here.
            const int content = page->hasHeightForWidth() ? page->heightForWidth(width) : page->sizeHint().height();
            // Never smaller than the size before, so a short page is still pictured at the view's
            // usual height.
            view.resize(before.width(), std::max(before.height(), std::max(content, page->minimumSizeHint().height()) + chrome));
        }
        QCoreApplication::processEvents();
        // The pixmap is a copy of the drawn view, so giving the view its old size back afterwards
        // doesn't change the picture.
        const QPixmap shot = view.grab();
        view.resize(before);
        QCoreApplication::processEvents();
        return shot;
    }

private slots:
    void initTestCase()
    {
        // A QSettings built without arguments takes its place from these two names, so they are
        // set before the first test reads or writes a setting.
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_apps_screen"));
    }
    void init()
    {
        // Runs before each test function. Without it the tab, sort order or country stored by one
        // test would be picked up by the view of the next.
        QSettings s;
        for (const char *key : {appsTabSettingKey, appsSortSettingKey, appsCountrySettingKey, listsCountrySettingKey})
            s.remove(QLatin1String(key));
    }

    void rosterSortsFromTheHeaderAndOpensApps()
    {
        Screen s;
        // Two keywords here against one for the next app, so sorting by the keyword count gives a
        // definite first row in either direction.
        const qint64 a = s.env.trackOnServer(QStringLiteral("1500007919"), QStringLiteral("us"), {QStringLiteral("notes"), QStringLiteral("todo")});
        const qint64 b = s.env.trackOnServer(QStringLiteral("1500015838"), QStringLiteral("us"), {QStringLiteral("notes")});
        testsupport::run(s.env.model->load());
        s.settle();
        QCOMPARE(s.view.rosterModel()->rowCount(), 2);
        QCOMPARE(s.view.selectedTab(), AppsTab::apps);
        // Emitting the header's signal stands for a click on the column. The first one sorts
        // downwards and stores "keywords:d", which puts the app with two keywords first; the
        // second turns the order round, so the app with one keyword leads.
        emit s.view.rosterTable()->dataHeader()->sortClicked(AppsRosterModel::keywordsColumn);
        QCOMPARE(QSettings().value(QLatin1String(appsSortSettingKey)).toString(), QStringLiteral("keywords:d"));
        QCOMPARE(s.view.shownApps().first().id, a);
        emit s.view.rosterTable()->dataHeader()->sortClicked(AppsRosterModel::keywordsColumn);
        QCOMPARE(s.view.shownApps().first().id, b);
        QM_VERIFY_LAYOUT(&s.view);
        // The small captions under the header's figures (KEYWORDS, IN TOP 10) read at 4.5:1 as
        // drawn, in both appearances.
        for (const bool dark : {false, true}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            QCoreApplication::processEvents();
            int captions = 0;
            for (QLabel *label : s.view.findChildren<QLabel *>()) {
                // The captions are found by their text. If one were renamed the loop would just
                // skip it, which is why exactly two must have been counted afterwards.
                if (label->text() != QStringLiteral("KEYWORDS") && label->text() != QStringLiteral("IN TOP 10"))
                    continue;
                ++captions;
                QVERIFY(label->isVisible());
                int measured = 0;
                // An empty list of low runs could also mean that no text was measured, so the
                // number of measured runs has to be 1 as well.
                const QStringList low = testsupport::lowContrastRuns(label, &measured);
                QCOMPARE(measured, 1);
                QVERIFY2(low.isEmpty(), qPrintable((dark ? QStringLiteral("dark: ") : QStringLiteral("light: ")) + low.join(QStringLiteral("; "))));
            }
            QCOMPARE(captions, 2);
        }
        Theme::shared().setAppearance(Theme::Appearance::light);
        // After the second sort row 0 is the app with one keyword. Opening that one shows that a
        // click is resolved in the sorted order. The rectangle is in viewport coordinates, so the
        // click goes to the viewport and not to the table.
        const QRect row = s.view.rosterTable()->visualRect(s.view.rosterModel()->index(0, AppsRosterModel::appColumn));
        QTest::mouseClick(s.view.rosterTable()->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(s.router.path().size(), 1);
        QCOMPARE(s.router.path().first(), Route::app(b));
    }

    void storedTabAndCountryFilter()
    {
        // Both settings are written before the Screen is built, so the new view finds them when it
        // starts.
        QSettings().setValue(QLatin1String(appsTabSettingKey), QStringLiteral("Lists"));
        QSettings().setValue(QLatin1String(appsCountrySettingKey), QStringLiteral("de"));
        Screen s;
        // Tracked in the helper's default country, which the stored "de" filter hides. No app
        // shows at first, and one shows once the filter is cleared.
        s.env.trackOnServer(QStringLiteral("1500007919"));
        testsupport::run(s.env.model->load());
        s.settle();
        QCOMPARE(s.view.selectedTab(), AppsTab::lists);
        QVERIFY(s.view.shownApps().isEmpty());
        s.view.setAppsCountryFilter(QString());
        QCOMPARE(s.view.shownApps().size(), 1);
        QM_VERIFY_LAYOUT(&s.view);
        s.view.selectTab(AppsTab::apps);
        QM_VERIFY_LAYOUT(&s.view);
        // Choosing a tab writes it back at once, over the "Lists" stored at the start.
        QCOMPARE(QSettings().value(QLatin1String(appsTabSettingKey)).toString(), QStringLiteral("Apps"));
    }

    // "Import all" can't start a second import while one runs (the account has App Store Connect
    // connected, through which the service imports).
    void importButtonIsDisabledWhileImporting()
    {
        Screen s;
        s.env.connectAppStoreConnect();
        s.settle();
        // settle() also passes for a model that hasn't begun to load, so the banner gets a wait of
        // its own.
        QTRY_VERIFY(s.view.importBanner()->isVisible());
        QTest::mouseClick(s.view.importButton(), Qt::LeftButton);
        // Checked straight after the click, without waiting: the import has to be marked as
        // running within the click itself, or a quick second click could slip in before the button
        // is disabled.
        QVERIFY(s.env.model->isImporting());
        QVERIFY(!s.view.importButton()->isEnabled());
        QVERIFY(s.view.importButton()->isLoading());
        QM_VERIFY_LAYOUT(&s.view);
        QTest::mouseClick(s.view.importButton(), Qt::LeftButton);  // ignored
        QTRY_VERIFY(!s.env.model->isImporting());
        // Both apps of the account are in the roster after the one run, and with nothing left to
        // import the banner goes away.
        QCOMPARE(s.env.model->apps().size(), 2);
        QTRY_VERIFY(!s.view.importBanner()->isVisible());
        QM_VERIFY_LAYOUT(&s.view);
    }

    // With an Admin key the banner runs the App Store Connect import: its own texts, a progress
    // line while apps are set up, no second start, and the index reloaded when it is done.
    void adminKeyImportShowsItsProgress()
    {
        // Declared first so that it is deleted last, after the view and the model. The wait for
        // cache writes at the end of the test makes sure none is still under way when the folder
        // is removed.
        QTemporaryDir cache;
        setCacheFolderForTesting(cache.filePath(QStringLiteral("cache")));
        AscEnv env(3);
        // The import needs both keys: the read-only key here and the Admin key saved next. With
        // the Admin key alone it is refused, as the test after this one shows.
        env.connectReadOnlyKey();
        testsupport::run(env.keys.save(env.makeKey()));
        AuthStore auth{env.client, env.keychain};
        AppsViewModel model(env.client, auth);
        AppRouter router;
        AppsView view(model, &router, nullptr, env.importer.get(), &env.keys);
        view.resize(1100, 900);
        view.show();
        testsupport::run(model.load());
        QTRY_VERIFY(view.importBanner()->isVisible());
        QStringList texts;
        for (const QLabel *l : view.importBanner()->findChildren<QLabel *>())
            texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("Import them with their keywords and set up analytics - one click.")));
        QVERIFY(!view.importProgressLine()->isVisible());
        QM_VERIFY_LAYOUT(&view);

        QStringList progress;
        bool startableWhileBusy = false;
        // The texts are collected on each phase change because a short phase could come and go
        // between two polls. Qt calls slots in the order they were connected, so whatever the view
        // connected in its constructor has already run when this reads the line.
        connect(env.importer.get(), &OwnedAppsImporter::phaseChanged, this, [&] {
            if (view.importProgressLine()->isVisible())
                progress << view.importProgressLine()->text();
            // Keeps a single bad moment: once true it stays true, whatever the later phases look
            // like.
            startableWhileBusy |= env.importer->phase().isBusy() && view.importButton()->isEnabled();
        });
        QTest::mouseClick(view.importButton(), Qt::LeftButton);
        // Three apps are set up one after another, so this gets more time than the five seconds
        // QTRY_VERIFY allows.
        QTRY_VERIFY_WITH_TIMEOUT(env.importer->phase().kind == OwnedAppsImporter::Phase::Kind::done, 20000);
        QVERIFY2(progress.contains(QStringLiteral("Setting up 1/3\u2026")), qPrintable(progress.join(QLatin1Char('|'))));
        QVERIFY(!startableWhileBusy);
        QTRY_VERIFY(!view.importProgressLine()->isVisible());
        QVERIFY(view.importButton()->isEnabled());
        QM_VERIFY_LAYOUT(&view);
        waitForCacheWritesForTesting();
    }

    void failedAdminKeyImportShowsItsFailure()
    {
        QTemporaryDir cache;
        setCacheFolderForTesting(cache.filePath(QStringLiteral("cache")));
        AscEnv env(1);
        testsupport::run(env.keys.save(env.makeKey()));  // no read-only key: the importer refuses
        AuthStore auth{env.client, env.keychain};
        AppsViewModel model(env.client, auth);
        // The router may be null here, as the test opens no app.
        AppsView view(model, nullptr, nullptr, env.importer.get(), &env.keys);
        view.show();
        testsupport::run(model.load());
        QTRY_VERIFY(view.importBanner()->isVisible());
        QTest::mouseClick(view.importButton(), Qt::LeftButton);
        // The line that shows progress also carries the refusal, and it keeps showing after the
        // run has ended.
        QTRY_COMPARE(view.importProgressLine()->text(), QStringLiteral("Connect a read-only key first, then sync owned apps."));
        QVERIFY(view.importProgressLine()->isVisible());
        QM_VERIFY_LAYOUT(&view);
        QCOMPARE(model.importableCount(), 2);  // the backend's own import was not asked for
        waitForCacheWritesForTesting();
    }

    // An Admin key the keyring couldn't read is an error on the banner, not "no key": the import
    // doesn't fall back to the backend's own import, and pressing it asks the keyring again.
    void unreadableAdminKeyIsAnError()
    {
        QTemporaryDir cache;
        setCacheFolderForTesting(cache.filePath(QStringLiteral("cache")));
        AscEnv env(1);
        // Must be set before the key store loads. The read below never gets an answer, so it is
        // this timeout that ends it and lets load() return with an error.
        keychainjobs::setTimeoutForTesting(200);
        env.keychain.setReadDelay(-1);  // an unlock prompt nobody answers
        testsupport::run(env.keys.load());
        QCOMPARE(env.keys.readError(), std::optional(AdminKeyStore::readErrorMessage()));
        env.keychain.setReadDelay(0);  // the session token reads again
        // AuthStore uses the same keychain as the key store, so reads have to work again before it
        // is built. The key store keeps the error from its earlier read, and that is what the
        // banner shows.
        AuthStore auth{env.client, env.keychain};
        AppsViewModel model(env.client, auth);
        AppsView view(model, nullptr, nullptr, env.importer.get(), &env.keys);
        view.resize(1100, 900);
        view.show();
        testsupport::run(model.load());
        QTRY_VERIFY(view.importBanner()->isVisible());
        QCOMPARE(view.importProgressLine()->text(), AdminKeyStore::readErrorMessage());
        QVERIFY(view.importProgressLine()->isVisible());
        QM_VERIFY_LAYOUT(&view);
        QVERIFY(view.grab().save(testsupport::artifactsDir(QStringLiteral("apps")) + QStringLiteral("/admin-key-unreadable.png")));

        testsupport::run(env.keys.save(env.makeKey()));  // stored while the first read was stuck
        keychainjobs::setTimeoutForTesting(0);
        QTest::mouseClick(view.importButton(), Qt::LeftButton);
        // Nothing but the button press comes between the stored error and this wait, so pressing
        // it is what makes the key store read again and find the key saved above.
        QTRY_VERIFY(!env.keys.readError());
        QVERIFY(env.keys.credentials().has_value());
        QCOMPARE(model.importableCount(), 2);  // the backend's own import was not asked for
        QTRY_VERIFY(!view.importProgressLine()->isVisible());
        QM_VERIFY_LAYOUT(&view);
        waitForCacheWritesForTesting();
    }

    void newListFromTheListsTab()
    {
        Screen s;
        s.settle();
        s.view.selectTab(AppsTab::lists);
        QM_VERIFY_LAYOUT(&s.view);
        NewAppsListSheet *sheet = s.view.openNewListSheet();
        QCOMPARE(sheet->country(), s.env.model->country());
        QTRY_VERIFY(sheet->isVisible());
        QM_VERIFY_LAYOUT(sheet);
        sheet->nameField()->setText(QStringLiteral("Launch"));
        QM_VERIFY_LAYOUT(sheet);
        // The list is created on the server, so it turns up in the model some time after this call
        // and has to be waited for.
        sheet->create();
        QTRY_COMPARE(s.env.model->keywordLists().size(), 1);
        QCOMPARE(s.env.model->keywordLists().first().name, QStringLiteral("Launch"));
        QM_VERIFY_LAYOUT(&s.view);
    }

    // The Apps and Lists tabs read as page tabs: the shown one selected (not both "checked"), and
    // a screen reader's press switches the page.
    void tabsArePageTabsToAScreenReader()
    {
        Screen s;
        s.settle();
        s.view.selectTab(AppsTab::apps);
        // Qt keeps ownership of these interfaces. They are not deleted here and stay valid as long
        // as their buttons do.
        QList<QAccessibleInterface *> tabs;
        QStringList seen;
        for (QAbstractButton *b : s.view.findChildren<QAbstractButton *>()) {
            if (b->accessibleName() == QStringLiteral("Apps") || b->accessibleName() == QStringLiteral("Lists")) {
                QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(b);
                // Only used for the failure message: each tab's name with the number of its role,
                // or -1 as in "Apps:-1" when the button has no interface.
                seen << b->accessibleName() + QLatin1Char(':') + QString::number(iface ? int(iface->role()) : -1);
                if (iface && iface->role() == QAccessible::PageTab)
                    tabs.append(iface);
            }
        }
        QVERIFY2(tabs.size() == 2, qPrintable(seen.join(QLatin1Char(' '))));
        // The names decide which tab is which, so the order in which findChildren returns the
        // buttons doesn't matter.
        QAccessibleInterface *apps = tabs.at(0)->text(QAccessible::Name) == QStringLiteral("Apps") ? tabs.at(0) : tabs.at(1);
        QAccessibleInterface *lists = apps == tabs.at(0) ? tabs.at(1) : tabs.at(0);
        QVERIFY(apps->state().selected);
        QVERIFY(!lists->state().selected);
        QVERIFY(!apps->state().checked && !lists->state().checked);
        QVERIFY(lists->actionInterface());
        // The press goes through the accessibility interface, with no mouse event, and afterwards
        // both tabs have to report their new state.
        lists->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(s.view.selectedTab(), AppsTab::lists);
        QVERIFY(lists->state().selected);
        QVERIFY(!apps->state().selected);
        QM_VERIFY_LAYOUT(&s.view);
    }

    void screenshots()
    {
        Screen s;
        s.env.trackOnServer(QStringLiteral("1500007919"), QStringLiteral("us"), {QStringLiteral("notes"), QStringLiteral("todo"), QStringLiteral("planner")});
        s.env.trackOnServer(QStringLiteral("1500015838"), QStringLiteral("de"), {QStringLiteral("budget")});
        s.env.trackOnServer(QStringLiteral("1500031676"));
        testsupport::run(ReverseLookupActions::createList(QStringLiteral("Launch ideas"), {QStringLiteral("a"), QStringLiteral("b")},
                                                          QStringLiteral("us"), StorePlatform::ios, &s.env.client));
        testsupport::run(s.env.model->load());
        s.env.model->setSearchQuery(QStringLiteral("planner"));  // a term many apps are about: a full page of results
        // Run to its end before settle(), which waits for the loading flag and not for a search.
        testsupport::run(s.env.model->search());
        s.settle();
        const QString dir = testsupport::artifactsDir(QStringLiteral("screens"));
        for (auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            const QString suffix = appearance == Theme::Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
            s.view.selectTab(AppsTab::apps);
            // A picture taken during an animation would show a state halfway between two, and
            // would differ from run to run.
            QVERIFY(testsupport::waitForAnimations(&s.view));
            QM_VERIFY_LAYOUT(&s.view);
            // Without the growing done by wholePage() the picture would be just as high as the
            // view, 900, so the check below also shows that it took in more than the visible part.
            const QPixmap apps = wholePage(s.view);
            // The whole page: the search results and the roster below them.
            QVERIFY(apps.height() > 900);
            QVERIFY(apps.save(dir + QStringLiteral("/apps-") + suffix + QStringLiteral(".png")));
            s.view.selectTab(AppsTab::lists);
            QVERIFY(testsupport::waitForAnimations(&s.view));
            QM_VERIFY_LAYOUT(&s.view);
            QVERIFY(wholePage(s.view).save(dir + QStringLiteral("/lists-") + suffix + QStringLiteral(".png")));
        }
        Theme::shared().setAppearance(Theme::Appearance::light);
    }
};

// Closes the region opened above the class. QTEST_MAIN stays outside it and creates the
// QApplication that the widgets and pixmaps need.
QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestAppsScreen)
#include "tst_apps_screen.moc"
