// The Users page and one install's page against the in-process stand-in: the installs table with
// search, "Show more", failures and the skeleton; opening an install and coming back to the same
// rows; the install's header, sessions, "Older events" and its failure; the back link.
#include "analytics/users/AnalyticsInstallModel.h"
#include "analytics/users/AnalyticsUserPages.h"
#include "analytics/users/AnalyticsUserTab.h"
#include "analytics/users/AnalyticsUsersModel.h"
#include "analytics/users/AnalyticsUsersTab.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsClock.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/PageBackground.h"
#include "ui/Theme.h"
#include "ui/controls/SmallViews.h"

#include "UsersTestEnv.h"
#include "support/AppearanceShots.h"
#include "support/DrawnContrast.h"
#include "support/DrawnText.h"
#include "support/Settle.h"
#include "support/LayoutCheck.h"
#include "support/ShownDeletions.h"
#include "support/WindowFit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QScrollBar>
#include <QListView>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

namespace {
struct PagesEnv : UsersEnv {
    qint64 inbox = appWithBigIds(true);
    std::unique_ptr<AnalyticsAppStore> appStore = store(inbox);
    std::unique_ptr<QWidget> host = std::make_unique<UsersPageHost>();
    QVBoxLayout *layout = new QVBoxLayout(host.get());

    PagesEnv()
    {
        registerAnalyticsUserPages();
        AnalyticsClock::shared().setNowSource([] { return QDateTime(QDate(2024, 3, 10), QTime(23, 59, 5), Qt::UTC); });
        layout->setContentsMargins(24, 24, 24, 24);
        host->resize(1180, 760);
    }
    ~PagesEnv() { AnalyticsClock::shared().setNowSource({}); }
    AnalyticsUsersModel &model() { return *qobject_cast<AnalyticsUsersModel *>(appStore->users()); }
    template <class W>
    W *place(W *page)
    {
        layout->addWidget(page);
        host->show();
        return page;
    }
};

// Counts the spontaneous show events a widget receives (a window restored from minimised).
struct UsersSpontaneousShows : QObject {
    int count = 0;
    explicit UsersSpontaneousShows(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show && event->spontaneous())
            ++count;
        return false;
    }
};
} // namespace

class TestUsersPages : public QObject {
    Q_OBJECT
private slots:
    void usersTableSearchAndPaging()
    {
        PagesEnv env;
        auto *page = env.place(new AnalyticsUsersTab(*env.appStore, env.model(), env.host.get()));
        QCOMPARE(page->content(), AnalyticsUsersTab::Content::skeleton);
        QM_VERIFY_LAYOUT(env.host);
        QVERIFY(env.waitUntil([&] { return page->content() == AnalyticsUsersTab::Content::rows; }));
        QCOMPARE(page->titleText(), QStringLiteral("Recently seen"));
        QVERIFY(page->footerShown());
        QVERIFY(!page->bannerShown());
        QCOMPARE(page->cardOpacity(), 1.0);
        QVERIFY(testsupport::waitForAnimations(env.host.get()));
        QM_VERIFY_LAYOUT(env.host);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-users")));

        page->showMore()->click();
        QVERIFY(env.waitUntil([&] { return env.model().rows()->size() == 80 && !env.model().isLoadingMore(); }));
        QCOMPARE(page->list()->model()->rowCount(), 80);

        // Minimised and restored, the window keeps the rows "Show more" added: no reload.
        {
            const int requests = env.counting->count(QStringLiteral("installs"));
            UsersSpontaneousShows shows(page);
            env.host->showMinimized();
            env.host->showNormal();
            QTRY_VERIFY(shows.count > 0);
            QVERIFY(!env.model().isLoading());
            QCOMPARE(env.counting->count(QStringLiteral("installs")), requests);
            QCOMPARE(page->list()->model()->rowCount(), 80);
        }

        // The search's placeholder is words, in the app's face; what is typed is an id, set
        // monospaced.
        const auto drawnFamily = [&](const QString &text) {
            for (const testsupport::DrawnItem &item : testsupport::drawnItems(page->searchField()))
                if (item.text == text)
                    return item.font.family();
            return QStringLiteral("(not drawn)");
        };
        QCOMPARE(drawnFamily(QStringLiteral("Install id or user id")), appFont(13).family());

        // A search that finds nothing.
        QTest::keyClicks(page->searchField(), QStringLiteral("zzzzzz"));
        QCOMPARE(drawnFamily(QStringLiteral("zzzzzz")), monospacedFont(13).family());
        QVERIFY(env.waitUntil([&] { return page->content() == AnalyticsUsersTab::Content::empty; }));
        QCOMPARE(page->titleText(), QStringLiteral("Found"));
        QVERIFY(!page->footerShown());
        QM_VERIFY_LAYOUT(env.host);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-users-found-nothing")));

        // A failed reload over shown rows: the banner above them.
        page->searchField()->clear();
        env.model().updateTyped(QString());
        QVERIFY(env.waitUntil([&] { return page->content() == AnalyticsUsersTab::Content::rows && !env.model().isLoading(); }));
        env.force(QStringLiteral("GET"), env.apiPath(env.inbox, QStringLiteral("installs")), standin::Reply::error(500, QStringLiteral("The installs could not be read.")));
        testsupport::run(env.model().load());
        QVERIFY(page->bannerShown());
        QCOMPARE(page->content(), AnalyticsUsersTab::Content::rows);
        QM_VERIFY_LAYOUT(env.host);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-users-problem")));
    }

    // In a scrolling page, as in the analytics frame, at the default and the smallest window: the
    // list is as tall as its rows (no row cut at its bottom, no scroll bar of its own beside the
    // page's), "Show more" makes it taller, and coming back from an install scrolls the page to
    // the opened row.
    void rowsStandInTheScrollingPage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default") << QSize(1180, 760);
        QTest::newRow("smallest") << QSize(900, 600);
    }
    void rowsStandInTheScrollingPage()
    {
        QFETCH(QSize, size);
        PagesEnv env;
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        env.layout->setContentsMargins(0, 0, 0, 0);
        env.layout->addWidget(scroll);
        const auto placeInPage = [&](QWidget *page) {
            auto *inner = new QWidget;
            auto *column = new QVBoxLayout(inner);
            column->setContentsMargins(24, 24, 24, 24);
            page->setParent(inner);
            column->addWidget(page);
            column->addStretch(1);
            delete scroll->takeWidget();
            scroll->setWidget(inner);
        };
        env.host->resize(size);
        auto *page = new AnalyticsUsersTab(*env.appStore, env.model());
        placeInPage(page);
        env.host->show();
        QVERIFY(env.waitUntil([&] { return page->content() == AnalyticsUsersTab::Content::rows; }));
        QVERIFY(testsupport::waitForAnimations(env.host.get()));
        QM_VERIFY_LAYOUT(env.host);
        const auto allRowsShow = [&](AnalyticsUsersTab *tab) {
            testsupport::deliverPostedEvents();
            QListView *list = tab->list();
            const int rows = list->model()->rowCount();
            QVERIFY(rows > 0);
            QCOMPARE(list->verticalScrollBar()->maximum(), 0);
            const QRect last = list->visualRect(list->model()->index(rows - 1, 0));
            QVERIFY2(list->viewport()->rect().contains(last), qPrintable(QStringLiteral("the last row at %1-%2 of the list's %3 px").arg(last.top()).arg(last.bottom() + 1).arg(list->viewport()->height())));
            const QStringList nested = testsupport::nestedScrollBars(env.host.get());
            QVERIFY2(nested.isEmpty(), qPrintable(nested.join(QLatin1Char('\n'))));
        };
        allRowsShow(page);
        if (QTest::currentTestFailed())
            return;
        const int before = page->list()->height();
        page->showMore()->click();
        QVERIFY(env.waitUntil([&] { return env.model().rows()->size() == 80 && !env.model().isLoadingMore(); }));
        allRowsShow(page);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(page->list()->height() > before);
        QM_VERIFY_LAYOUT(env.host);

        const qint64 id = env.model().rows()->at(60).id;
        page->openInstall(id);
        auto *again = new AnalyticsUsersTab(*env.appStore, env.model());
        again->hide();
        placeInPage(again);  // the old page goes with the old column
        env.appStore->open(AnalyticsPage::plain(AnalyticsPage::Kind::users));
        again->show();
        QTRY_VERIFY(scroll->verticalScrollBar()->value() > 0);
        testsupport::deliverPostedEvents();
        QListView *list = again->list();
        const QRect row = list->visualRect(list->model()->index(60, 0));
        const QRect inViewport(list->viewport()->mapTo(scroll->viewport(), row.topLeft()), row.size());
        QVERIFY2(scroll->viewport()->rect().contains(inViewport), qPrintable(QStringLiteral("row 60 at %1 of the page's %2 visible px").arg(inViewport.top()).arg(scroll->viewport()->height())));
    }

    // The search row's symbols, the glass and the clear mark, are tinted in the appearance shown:
    // built in one appearance and switched to the other, each draws in the new one's colour (a
    // symbol tinted once as it was built kept the old one).
    void searchSymbolsFollowTheAppearance_data()
    {
        QTest::addColumn<bool>("builtDark");
        QTest::newRow("built light, shown dark") << false;
        QTest::newRow("built dark, shown light") << true;
    }
    void searchSymbolsFollowTheAppearance()
    {
        QFETCH(bool, builtDark);
        Theme::shared().setAppearance(builtDark ? Theme::Appearance::dark : Theme::Appearance::light);
        PagesEnv env;
        auto *page = env.place(new AnalyticsUsersTab(*env.appStore, env.model(), env.host.get()));
        QVERIFY(QTest::qWaitForWindowExposed(env.host.get()));
        QVERIFY(env.waitUntil([&] { return page->content() == AnalyticsUsersTab::Content::rows; }));
        auto *field = page->findChild<QWidget *>(QStringLiteral("usersSearchField"));
        QVERIFY(field && field->layout());
        QWidget *glass = field->layout()->itemAt(0)->widget();
        auto *clear = field->findChild<QToolButton *>();
        QVERIFY(glass && clear);
        // The clear mark shows once something is typed.
        QTest::keyClicks(page->searchField(), QStringLiteral("a"));
        QTRY_VERIFY(clear->isVisible());
        const bool dark = !builtDark;
        Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
        testsupport::deliverPostedEvents();
        const QImage image = testsupport::renderAtDoubleDensity(env.host.get());
        // What the field is filled with (most of its pixels).
        const QColor fill = testsupport::drawnContrast(image, QRect(field->mapTo(env.host.get(), QPoint()) * 2, field->size() * 2)).background;
        const std::pair<QWidget *, Theme::Role> symbols[] = {{glass, Theme::Role::textSecondary}, {clear, Theme::Role::textTertiary}};
        for (const auto &[symbol, role] : symbols) {
            const QRect pixels = QRect(symbol->mapTo(env.host.get(), QPoint()) * 2, symbol->size() * 2).intersected(image.rect());
            // The symbol's strongest stroke against the field: as far from it as only the new
            // tint draws (the old one, laid over the field at any coverage, stays nearer), and no
            // farther.
            qreal reached = 1;
            QColor strongest = fill;
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                for (int x = pixels.left(); x <= pixels.right(); ++x)
                    if (const QColor c(image.pixel(x, y)); Theme::contrastRatio(c, fill) > reached) {
                        reached = Theme::contrastRatio(c, fill);
                        strongest = c;
                    }
            const qreal shown = Theme::contrastRatio(Theme::color(role, dark), fill);
            const qreal old = Theme::contrastRatio(Theme::color(role, !dark), fill);
            QVERIFY2(reached > old + 0.05 && reached <= shown + 0.05,
                     qPrintable(QStringLiteral("%1: %2 on %3 (%4:1; the tint %5:1, the other appearance's %6:1)")
                                    .arg(QString::fromLatin1(symbol->metaObject()->className()), strongest.name(), fill.name())
                                    .arg(reached, 0, 'f', 2)
                                    .arg(shown, 0, 'f', 2)
                                    .arg(old, 0, 'f', 2)));
        }
        Theme::shared().setAppearance(Theme::Appearance::light);
    }

    void firstPageFailureShowsTheProblem()
    {
        PagesEnv env;
        env.force(QStringLiteral("GET"), env.apiPath(env.inbox, QStringLiteral("installs")), standin::Reply::error(409, QStringLiteral("off")));
        auto *page = env.place(new AnalyticsUsersTab(*env.appStore, env.model(), env.host.get()));
        QVERIFY(env.waitUntil([&] { return page->content() == AnalyticsUsersTab::Content::problem; }));
        QVERIFY(page->findChild<AnalyticsProblem *>()->message() == QStringLiteral("Analytics is off for this app."));
        QM_VERIFY_LAYOUT(env.host);
    }

    void openingAnInstallAndComingBack()
    {
        PagesEnv env;
        auto *page = env.place(new AnalyticsUsersTab(*env.appStore, env.model(), env.host.get()));
        QVERIFY(env.waitUntil([&] { return page->content() == AnalyticsUsersTab::Content::rows; }));
        const qint64 id = env.model().rows()->at(30).id;
        page->openInstall(id);
        QCOMPARE(env.appStore->page(), AnalyticsPage::user(id));
        QCOMPARE(env.appStore->scrollAnchors.value(AnalyticsPage::plain(AnalyticsPage::Kind::users)).installId, id);
        const int requests = env.counting->count(QStringLiteral("installs"));
        testsupport::deleteShown(page);

        // The install's page.
        auto *install = env.place(new AnalyticsUserTab(*env.appStore, id, env.host.get()));
        QCOMPARE(install->backTitle(), QStringLiteral("Users"));
        QVERIFY(env.waitUntil([&] { return install->shows() == AnalyticsUserTab::Shows::timeline; }));
        QVERIFY(testsupport::waitForAnimations(env.host.get()));
        QM_VERIFY_LAYOUT(env.host);
        // The sessions card is as tall as its rows (its 1-point edge round the list), not as the
        // page, which has room left under it.
        AnalyticsInstallSessions *sessions = install->sessions();
        QVERIFY(!sessions->showsEmptyNote());
        QCOMPARE(sessions->card()->height(), sessions->list()->height() + 2);
        QVERIFY(sessions->card()->mapTo(env.host.get(), QPoint(0, sessions->card()->height())).y() < env.host->height() - 100);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-user")));
        install->header()->copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), install->model().timeline()->header.installId);
        QCOMPARE(install->header()->copyButton()->toolTip(), QStringLiteral("Copied"));
        install->backButton()->click();
        QCOMPARE(env.appStore->page(), AnalyticsPage::plain(AnalyticsPage::Kind::users));
        testsupport::deleteShown(install);

        // Back on the Users page: the same rows, no request, scrolled to the opened row.
        auto *again = env.place(new AnalyticsUsersTab(*env.appStore, env.model(), env.host.get()));
        testsupport::deliverPostedEvents();
        QCOMPARE(env.counting->count(QStringLiteral("installs")), requests);
        QCOMPARE(again->content(), AnalyticsUsersTab::Content::rows);
        QVERIFY(again->list()->visualRect(again->list()->model()->index(30, 0)).intersects(again->list()->viewport()->rect()));
        QVERIFY(!env.appStore->scrollAnchors.contains(AnalyticsPage::plain(AnalyticsPage::Kind::users)));
    }

    void olderEventsAndItsFailure()
    {
        PagesEnv env;
        AnalyticsUsersModel &users = env.model();
        testsupport::run(users.load());
        qint64 id = 0;
        for (const auto &row : *users.rows())
            if (row.sessions >= 4) {
                id = row.id;
                break;
            }
        QVERIFY(id);
        env.appStore->open(AnalyticsPage::plain(AnalyticsPage::Kind::live));
        env.appStore->open(AnalyticsPage::user(id));
        auto *install = env.place(new AnalyticsUserTab(*env.appStore, id, env.host.get()));
        QCOMPARE(install->backTitle(), QStringLiteral("Live"));
        QCOMPARE(install->shows(), AnalyticsUserTab::Shows::skeleton);
        QM_VERIFY_LAYOUT(env.host);
        QVERIFY(env.waitUntil([&] { return install->shows() == AnalyticsUserTab::Shows::timeline; }));
        QVERIFY(install->olderShown());
        env.force(QStringLiteral("GET"), env.apiPath(env.inbox, QStringLiteral("installs/%1").arg(id)), standin::Reply::error(500, QStringLiteral("Older events failed.")));
        install->olderButton()->click();
        QVERIFY(env.waitUntil([&] { return !install->olderFailureText().isEmpty(); }));
        QCOMPARE(install->olderFailureText(), QStringLiteral("Older events failed."));
        QVERIFY(install->olderButton()->isEnabled());
        QVERIFY(testsupport::waitForAnimations(env.host.get()));
        QM_VERIFY_LAYOUT(env.host);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-user-older-failed")));
        while (install->model().nextBefore()) {
            install->olderButton()->click();
            QVERIFY(env.waitUntil([&] { return !install->model().isLoadingMore(); }));
            QVERIFY(!install->model().moreFailure());
        }
        QVERIFY(!install->olderShown());
        QCOMPARE(install->sessions()->list()->model()->rowCount(), install->model().sessions().size());
        // The list is as tall as its rows: the page scrolls, the list never does.
        QListView *list = install->sessions()->list();
        QTRY_VERIFY([&] {
            int rows = 0;
            for (int r = 0; r < list->model()->rowCount(); ++r)
                rows += list->visualRect(list->model()->index(r, 0)).height();
            return rows > 0 && list->viewport()->height() == rows;
        }());
        QCOMPARE(list->verticalScrollBar()->maximum(), 0);
        install->backButton()->click();
        QCOMPARE(env.appStore->page(), AnalyticsPage::plain(AnalyticsPage::Kind::live));
    }

    // An install the app does not have: a titled empty state with the way back and no retry (asking
    // again cannot find it). A failure that can pass (the server's) keeps "Try again", which loads
    // again; both stand at the top of the page with their button beside their text.
    void firstPageFailures_data()
    {
        QTest::addColumn<bool>("missing");
        QTest::newRow("not found") << true;
        QTest::newRow("server error") << false;
    }
    void firstPageFailures()
    {
        QFETCH(bool, missing);
        PagesEnv env;
        qint64 id = 777;
        if (!missing) {
            testsupport::run(env.model().load());
            id = env.model().rows()->first().id;
            env.force(QStringLiteral("GET"), env.apiPath(env.inbox, QStringLiteral("installs/%1").arg(id)),
                      standin::Reply::error(500, QStringLiteral("The install could not be read.")));
        }
        auto *install = env.place(new AnalyticsUserTab(*env.appStore, id, env.host.get()));
        const AnalyticsUserTab::Shows expected = missing ? AnalyticsUserTab::Shows::notFound : AnalyticsUserTab::Shows::problem;
        QVERIFY(env.waitUntil([&] { return install->shows() == expected; }));
        QVERIFY(testsupport::waitForAnimations(env.host.get()));
        QM_VERIFY_LAYOUT(env.host);
        QStringList buttons;
        for (AppButton *button : install->findChildren<AppButton *>())
            if (button->isVisible() && button->title())
                buttons << *button->title();
        QWidget *shown = missing ? static_cast<QWidget *>(install->notFound()) : install->problem();
        QVERIFY(shown->isVisible());
        // As tall as its content, right under the back link (not spread over the page's height).
        QVERIFY2(shown->height() < 320, qPrintable(QString::number(shown->height())));
        QVERIFY(shown->mapTo(install, QPoint(0, 0)).y() < install->backButton()->geometry().bottom() + 40);
        if (missing) {
            QCOMPARE(install->notFound()->title(), QStringLiteral("Install not found"));
            QCOMPARE(install->notFound()->message(), QStringLiteral("This install is not in the app's analytics."));
            QCOMPARE(buttons, QStringList{QStringLiteral("Back to Users")});
            QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-user-not-found")));
            install->notFoundBackButton()->click();
            QCOMPARE(env.appStore->page(), AnalyticsPage::plain(AnalyticsPage::Kind::users));
        } else {
            QCOMPARE(install->problem()->message(), QStringLiteral("The install could not be read."));
            QCOMPARE(buttons, QStringList{QStringLiteral("Try again")});
            QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-user-failed")));
            // The failure was forced once: asked again, the install loads.
            for (AppButton *button : install->problem()->findChildren<AppButton *>())
                button->click();
            QVERIFY(env.waitUntil([&] { return install->shows() == AnalyticsUserTab::Shows::timeline; }));
        }
    }
};

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestUsersPages)
#include "tst_users_pages.moc"
