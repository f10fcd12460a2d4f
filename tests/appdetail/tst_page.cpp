// The tracked-app page offscreen against the stand-in server: header and store button, the
// remembered tab, selection with its toolbar, copy, the confirmations, and screenshots.
#include "AppDetailPageFixture.h"
#include "appdetail/AppDetailWidgets.h"
#include "appdetail/keywords/KeywordsTab.h"
#include "appdetail/keywords/TrackedKeywordTable.h"
#include "appdetail/keywords/TrackedKeywordTableModel.h"
#include "keywords/history/KeywordHistoryCard.h"
#include "keywords/history/KeywordHistoryStore.h"
#include "onboarding/StarterKeywords.h"
#include "support/Settle.h"
#include "support/LayoutCheck.h"
#include "support/ConfirmSheetCheck.h"
#include "support/OutlineCheck.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SelectionControls.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <algorithm>

using testsupport::run;

namespace {
// The page's tab chips as drawn, from the first chip's left to the last one's right, without
// their underline.
QRect tabStrip(AppDetailPage &page)
{
    const QList<TabChip *> chips = page.tabChips();
    const QPoint left = chips.first()->mapTo(&page, QPoint(0, 0));
    const QPoint right = chips.last()->mapTo(&page, QPoint(chips.last()->width(), chips.last()->height() - 3));
    return QRect(left, right);
}

// The blank runs between the tabs' drawn titles and badges, in pixels, left to right: the runs
// of page background wider than a word space or the gap before a badge.
QList<int> tabGaps(AppDetailPage &page)
{
    const QRect strip = tabStrip(page);
    const QImage image = page.grab(strip).toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb ground = page.grab(QRect(strip.topRight() + QPoint(40, 0), QSize(1, 1))).toImage().pixel(0, 0);
    const auto inked = [&](int x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb c = image.pixel(x, y);
            if (std::abs(qRed(c) - qRed(ground)) + std::abs(qGreen(c) - qGreen(ground)) + std::abs(qBlue(c) - qBlue(ground)) > 12)
                return true;
        }
        return false;
    };
    QList<int> gaps;
    int lastInk = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (!inked(x))
            continue;
        if (lastInk >= 0 && x - lastInk - 1 > 12)
            gaps << x - lastInk - 1;
        lastInk = x;
    }
    return gaps;
}

QString gapsText(const QList<int> &gaps)
{
    QStringList out;
    for (int g : gaps)
        out << QString::number(g);
    return QStringLiteral("gaps ") + out.join(QLatin1Char(' '));
}

struct Page : ShownAppPage {
    explicit Page(const QStringList &keywords, const QString &storeUrl = {}, const QString &platform = QStringLiteral("ios"))
        : ShownAppPage(keywords, storeUrl, platform)
    {
    }
    TrackedKeywordTableModel &table() { return page->tableModel(); }
};
} // namespace

class PageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_appdetail_page"));
        QSettings().clear();
        kit::setInstantMotionForTesting(true);  // the selection bar is checked where it lands, not half-way in
    }

    void headerAndStoreButton_data()
    {
        QTest::addColumn<QString>("storeUrl");
        QTest::addColumn<bool>("shown");
        QTest::newRow("https store page") << "https://apps.apple.com/us/app/id1" << true;
        QTest::newRow("file address hides the button") << "file:///etc/passwd" << false;
        QTest::newRow("custom scheme hides the button") << "myapp://open" << false;
    }
    void headerAndStoreButton()
    {
        QFETCH(QString, storeUrl);
        QFETCH(bool, shown);
        Page p({QStringLiteral("habit")}, storeUrl);
        QVERIFY(p.page->header()->isVisible());
        QCOMPARE(p.page->storeButton() != nullptr, shown);
    }

    void storedTabThatNamesNoTabShowsKeywords()
    {
        QSettings().setValue(QLatin1String(appdetail::tabSettingKey), QStringLiteral("performance"));
        Page p({QStringLiteral("habit"), QStringLiteral("planner")});
        QCOMPARE(p.page->selectedTab(), appdetail::DetailTab::keywords);
        QVERIFY(p.page->tabChips().first()->isSelected());
        QCOMPARE(p.page->tabChips().first()->badgeText(), QStringLiteral("2"));
        QVERIFY(p.page->tabChips().at(1)->badgeText().isEmpty());  // Performance never has a badge
        // The stored value stays until a tab is picked.
        QCOMPARE(QSettings().value(QLatin1String(appdetail::tabSettingKey)).toString(), QStringLiteral("performance"));
        p.page->selectTab(appdetail::DetailTab::competitors);
        QCOMPARE(QSettings().value(QLatin1String(appdetail::tabSettingKey)).toString(), QStringLiteral("Competitors"));
        QM_VERIFY_LAYOUT(p.page);
        p.page->selectTab(appdetail::DetailTab::keywords);
    }

    // The column keeps one place and width on every tab: the header, icon and tabs never move
    // sideways when a tab (the competitors' wide chip rows, a short tab without a scroll bar) shows.
    void columnKeepsItsPlaceOnEveryTab()
    {
        Page p({QStringLiteral("habit"), QStringLiteral("planner")});
        auto *column = p.page->findChild<QWidget *>(QStringLiteral("pageColumn"));
        QVERIFY(column);
        std::optional<QRect> first;
        std::optional<int> headerX;
        for (const appdetail::DetailTab tab : appdetail::allDetailTabs()) {
            p.page->selectTab(tab);
            QCoreApplication::processEvents();
            QTest::qWait(50);
            const QRect at(column->mapTo(p.page.get(), QPoint(0, 0)), QSize(column->width(), 1));
            const int x = p.page->header()->mapTo(p.page.get(), QPoint(0, 0)).x();
            if (!first) {
                first = at;
                headerX = x;
            }
            QCOMPARE(at, *first);
            QCOMPARE(x, *headerX);
            QM_VERIFY_LAYOUT(p.page);
        }
        // 1080 with its padding, as the sections' pages stand.
        QCOMPARE(first->width(), 1080);
        p.page->selectTab(appdetail::DetailTab::keywords);
    }

    // The keyword history card is configured when the Metadata tab opens, with the tracked app's
    // own App Store id (absent stays absent), and a listing that is not the user's own does not
    // show it while its first load runs.
    void keywordHistoryIsConfiguredWhenTheMetadataTabOpens()
    {
        Page p({QStringLiteral("habit")});
        auto *card = p.page->findChild<KeywordHistoryCard *>();
        QVERIFY(card);
        QVERIFY(!card->store()->appId());
        p.page->selectTab(appdetail::DetailTab::metadata);
        QCOMPARE(card->store()->appId(), std::optional<qint64>(p.appId));
        QCOMPARE(card->store()->itunesId(), p.page->model().detail()->trackedApp.itunesId);
        QM_VERIFY_LAYOUT(p.page);
        QVERIFY(!p.page->model().detail()->appStore.owned.value_or(false));
        if (!card->store()->hasLoaded())
            QVERIFY(!card->shouldShow());
        p.page->selectTab(appdetail::DetailTab::keywords);
    }

    void appWithoutKeywordsOffersStarterKeywords()
    {
        Page p({});
        KeywordsTab *tab = p.page->findChild<KeywordsTab *>();
        QVERIFY(tab);
        QTRY_VERIFY(tab->starterKeywords() && tab->starterKeywords()->isVisible());
        StarterKeywordsView *starter = tab->starterKeywords();
        QTRY_VERIFY_WITH_TIMEOUT(starter->display() == StarterKeywordsView::Display::list
                                     || starter->display() == StarterKeywordsView::Display::empty,
                                 10000);
        QM_VERIFY_LAYOUT(p.page);
        AppButton *track = starter->display() == StarterKeywordsView::Display::list ? starter->trackButton() : starter->ownNameButton();
        QVERIFY(track->isEnabled());
        QTest::mouseClick(track, Qt::LeftButton);
        // The chosen terms are tracked: the table replaces the suggestions.
        QTRY_VERIFY_WITH_TIMEOUT(p.table().rowCount() > 0, 10000);
        QTRY_VERIFY(!tab->starterArea()->isVisible());
        QM_VERIFY_LAYOUT(p.page);
    }

    void selectionToolbarCopyAndEscape()
    {
        QSettings().setValue(QLatin1String(appdetail::tabSettingKey), QStringLiteral("Keywords"));
        Page p({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});
        auto &t = p.table();
        t.setSort(appdetail::KeywordSort{appdetail::KeywordSortField::keyword, true});
        QVERIFY(!p.page->selectionToolbar()->isPresented());
        QVERIFY(t.handleRowClick(0, Qt::ControlModifier));
        QVERIFY(t.handleRowClick(2, Qt::ShiftModifier));
        QCOMPARE(t.selection().count(), 3);
        QVERIFY(p.page->selectionToolbar()->isPresented());
        QCOMPARE(p.page->selectionToolbar()->count(), 3);
        QM_VERIFY_LAYOUT(p.page);

        p.page->copySelectedKeywords();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("alpha, beta, gamma"));

        p.page->selectTab(appdetail::DetailTab::performance);
        QVERIFY(!p.page->selectionToolbar()->isPresented());
        QM_VERIFY_LAYOUT(p.page);
        p.page->selectTab(appdetail::DetailTab::keywords);
        QVERIFY(p.page->selectionToolbar()->isPresented());

        p.page->keywordsTab()->table()->setFocus();
        QTest::keyClick(p.page->keywordsTab()->table(), Qt::Key_Escape);
        QVERIFY(t.selection().isEmpty());
        QVERIFY(!p.page->selectionToolbar()->isPresented());

        // Escape on another control of the page (a button of the tab) empties the selection too.
        QVERIFY(t.handleRowClick(1, Qt::ControlModifier));
        QCOMPARE(t.selection().count(), 1);
        QAbstractButton *button = nullptr;
        for (QAbstractButton *b : p.page->keywordsTab()->findChildren<QAbstractButton *>())
            if (!button && b->isVisible() && b->isEnabled() && b->window() == p.page->window())
                button = b;
        QVERIFY(button);
        QTest::keyClick(button, Qt::Key_Escape);
        QVERIFY(t.selection().isEmpty());
    }

    // With the selection bar floating over the page, the page scrolls far enough to bring its last
    // row whole above the bar (the bar covered the last keyword and the page ended under it); with
    // the bar gone the page ends where its content does.
    void selectionBarLeavesTheLastRowReachable()
    {
        QStringList keywords;
        for (int i = 0; i < 24; ++i)
            keywords << QStringLiteral("keyword %1").arg(i, 2, 10, QLatin1Char('0'));
        Page p(keywords);
        auto &t = p.table();
        t.setSort(appdetail::KeywordSort{appdetail::KeywordSortField::keyword, true});
        auto *scroll = p.page->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QCoreApplication::processEvents();
        const int plainMaximum = scroll->verticalScrollBar()->maximum();
        QVERIFY(plainMaximum > 0);

        QVERIFY(t.handleRowClick(int(keywords.size()) - 1, Qt::ControlModifier));
        SelectionToolbar *bar = p.page->selectionToolbar();
        QVERIFY(bar->isPresented());
        QCoreApplication::processEvents();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        TrackedKeywordTable *view = p.page->keywordsTab()->table();
        const QRect last = view->visualRect(view->model()->index(int(keywords.size()) - 1, 0));
        const int lastBottom = view->viewport()->mapTo(p.page.get(), last.bottomLeft()).y();
        QVERIFY2(lastBottom < bar->geometry().top(),
                 qPrintable(QStringLiteral("last row ends at %1, the bar starts at %2").arg(lastBottom).arg(bar->geometry().top())));
        QM_VERIFY_LAYOUT(p.page);
        const QString dir = testsupport::artifactsDir(QStringLiteral("appdetail"));
        for (const Theme::Appearance appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            QVERIFY(testsupport::waitForAnimations(p.page.get()));
            QVERIFY(p.page->grab().save(dir + (appearance == Theme::Appearance::dark ? QStringLiteral("/selection-bar-end-dark.png")
                                                                                      : QStringLiteral("/selection-bar-end-light.png"))));
        }
        Theme::shared().setAppearance(Theme::Appearance::system);

        t.clearSelection();
        QVERIFY(!bar->isPresented());
        QCoreApplication::processEvents();
        QCOMPARE(scroll->verticalScrollBar()->maximum(), plainMaximum);
    }

    // A row's trash turns red under the pointer only: with the pointer elsewhere on its row it
    // keeps its grey (it turned red wherever the pointer was on the row).
    void trashLightsUnderThePointerOnly()
    {
        Page p({QStringLiteral("alpha"), QStringLiteral("beta")});
        TrackedKeywordTable *view = p.page->keywordsTab()->table();
        const QModelIndex keyword = view->model()->index(0, TrackedKeywordTableModel::keywordColumn);
        const QModelIndex trash = view->model()->index(0, TrackedKeywordTableModel::actionsColumn);
        const auto redPixels = [&] {
            const QImage image = view->viewport()->grab(view->visualRect(trash)).toImage().convertToFormat(QImage::Format_RGB32);
            int red = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb c = image.pixel(x, y);
                    red += qRed(c) - std::max(qGreen(c), qBlue(c)) > 60;
                }
            return red;
        };
        for (const Theme::Appearance appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            QTest::mouseMove(view->viewport(), view->visualRect(keyword).center());
            QCOMPARE(view->hoveredRow(), 0);
            QCOMPARE(redPixels(), 0);
            QTest::mouseMove(view->viewport(), view->visualRect(trash).center());
            QCOMPARE(view->hoveredRow(), 0);
            QVERIFY(redPixels() > 0);
        }
        Theme::shared().setAppearance(Theme::Appearance::system);
    }

    void bulkRemovalEmptiesTheSelectionAtOnce()
    {
        Page p({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        auto &t = p.table();
        t.toggleSelection(t.idAt(0));
        p.page->confirmBulkRemove();
        QVERIFY(p.page->openDialog());
        QCOMPARE(p.page->openDialog()->titleText(), QStringLiteral("Remove 1 keyword?"));
        QM_VERIFY_LAYOUT(p.page->openDialog());
        QCOMPARE(testsupport::returnAtOpenCancels(p.page->openDialog(), QStringLiteral("Remove")), QString());
        QCOMPARE(t.selection().count(), 1);
        p.page->confirmBulkRemove();
        p.page->openDialog()->cancelButton()->click();
        QCOMPARE(t.selection().count(), 1);  // Cancel keeps the selection

        t.toggleSelection(t.idAt(1));
        p.page->confirmBulkRemove();
        QCOMPARE(p.page->openDialog()->titleText(), QStringLiteral("Remove 2 keywords?"));
        QCOMPARE(p.page->openDialog()->messageText(), QStringLiteral("This stops tracking the selected keywords for this app."));
        QM_VERIFY_LAYOUT(p.page->openDialog());
        p.page->openDialog()->confirmButton()->click();
        QVERIFY(t.selection().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(p.page->model().detail()->keywords.size(), 1, 15000);
        QM_VERIFY_LAYOUT(p.page);
    }

    void storefrontChange()
    {
        Page p({QStringLiteral("move")});
        p.page->requestStorefrontChange(QStringLiteral("us"));  // the app's own storefront: nothing
        QVERIFY(!p.page->openDialog());
        p.page->requestStorefrontChange(QStringLiteral("zz"));  // not offered: Cancel alone
        QVERIFY(p.page->openDialog());
        QCOMPARE(p.page->openDialog()->titleText(), QStringLiteral("Change storefront?"));
        QVERIFY(!p.page->openDialog()->confirmButton());
        QM_VERIFY_LAYOUT(p.page->openDialog());
        p.page->openDialog()->cancelButton()->click();
        p.page->requestStorefrontChange(QStringLiteral("de"));
        QCOMPARE(p.page->openDialog()->confirmButton()->title(), std::optional<QString>(QStringLiteral("Move to Germany")));
        QM_VERIFY_LAYOUT(p.page->openDialog());
        p.page->openDialog()->confirmButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(p.page->model().detail()->trackedApp.country, QStringLiteral("de"), 15000);
        QM_VERIFY_LAYOUT(p.page);
    }

    void stopTrackingGoesBack()
    {
        Page p({});
        QCOMPARE(p.router.path().size(), 1);
        p.page->confirmStopTracking();
        QCOMPARE(p.page->openDialog()->titleText(), QStringLiteral("Stop tracking this app?"));
        QM_VERIFY_LAYOUT(p.page->openDialog());
        QCOMPARE(testsupport::returnAtOpenCancels(p.page->openDialog(), QStringLiteral("Stop tracking")), QString());
        QCOMPARE(p.router.path().size(), 1);
        p.page->confirmStopTracking();
        p.page->openDialog()->confirmButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(p.router.path().size(), 0, 15000);
    }

    void keywordRemovalTitle()
    {
        Page p({QStringLiteral("sleep sounds")});
        p.page->confirmKeywordRemoval(p.table().idAt(0));
        QCOMPARE(p.page->openDialog()->titleText(), QStringLiteral("Stop tracking \u201Csleep sounds\u201D?"));
        QCOMPARE(p.page->openDialog()->messageText(), QStringLiteral("This also discards its rank history."));
        QM_VERIFY_LAYOUT(p.page->openDialog());
        QCOMPARE(testsupport::returnAtOpenCancels(p.page->openDialog(), QStringLiteral("Stop tracking")), QString());
        QVERIFY(p.page->model().detail()->keywords.size() == 1);
    }

    // A screen reader reads the painted cells of the tracked keyword table, and its capitalised
    // headers in title case.
    void screenReaderReadsTheKeywordTable()
    {
        Page p({QStringLiteral("sleep sounds")});
        auto *table = p.page->keywordsTab()->table();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(table);
        QVERIFY(iface && iface->tableInterface());
        using Col = TrackedKeywordTableModel;
        for (int column : {Col::selectColumn, Col::keywordColumn, Col::popularityColumn, Col::difficultyColumn, Col::positionColumn,
                           Col::appsColumn, Col::actionsColumn}) {
            QAccessibleInterface *cell = iface->tableInterface()->cellAt(0, column);
            QVERIFY(cell);
            QVERIFY2(!cell->text(QAccessible::Name).isEmpty(), qPrintable(QString::number(column)));
        }
        QStringList headers;
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface *child = iface->child(i);
            if (child && child->role() == QAccessible::ColumnHeader)
                headers << child->text(QAccessible::Name);
        }
        QVERIFY2(headers.contains(QStringLiteral("Apps in ranking")), qPrintable(headers.join(QLatin1Char('|'))));
        // The trash buttons, by their help text, under a named column.
        QCOMPARE(iface->tableInterface()->cellAt(0, Col::actionsColumn)->text(QAccessible::Name), QStringLiteral("Stop tracking keyword"));
        QVERIFY2(headers.contains(QStringLiteral("Stop tracking")), qPrintable(headers.join(QLatin1Char('|'))));
        QVERIFY(!headers.contains(QStringLiteral("APPS IN RANKING")));
    }

    // The Ranking keywords chip counts the ranking's total once it is loaded; until then it shows
    // no count and keeps no room for one (no empty capsule, no blank): the drawn gaps between the
    // tabs are all alike, before the count arrives and after, when the badge widens its tab by
    // its own room, in both appearances.
    void rankingKeywordsChipCountsTheRanking()
    {
        Page p({QStringLiteral("a")});
        TabChip *chip = p.page->tabChips().at(2);
        QCOMPARE(chip->tab(), appdetail::DetailTab::rankingKeywords);
        QVERIFY(chip->awaitsCount());
        QVERIFY(chip->badgeText().isEmpty());
        QList<int> before;
        const auto alike = [](const QList<int> &gaps) { return std::ranges::max(gaps) - std::ranges::min(gaps) <= 4; };
        for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            QVERIFY(testsupport::waitForAnimations(p.page.get()));
            before = tabGaps(*p.page);
            QVERIFY2(before.size() == 5 && alike(before), qPrintable(gapsText(before)));
        }
        const int titleWidth = chip->width();
        {
            // The store app of the catalogue's Habit Forge, which ranks for terms (the fixture's
            // made-up id ranks for none, and its count would be 0).
            std::lock_guard guard(p.env.api().lock());
            p.env.api().db().exec(QStringLiteral("UPDATE tracked_apps SET store_id = '1500007919' WHERE id = ?"), {p.appId});
        }
        p.page->selectTab(appdetail::DetailTab::rankingKeywords);
        QTRY_VERIFY_WITH_TIMEOUT(!chip->badgeText().isEmpty(), 15000);
        QVERIFY(chip->badgeText().toLongLong() > 0);
        QVERIFY(!chip->awaitsCount());
        QM_VERIFY_LAYOUT(p.page);
        p.page->selectTab(appdetail::DetailTab::keywords);  // measured as before, with Keywords selected
        // The badge (6 from the title, its digits and 5 of padding either side) widens its tab by its room.
        const QFontMetrics digits(tabularDigits(appFont(10, 600)));
        const int badgeRoom = 6 + std::max(digits.horizontalAdvance(chip->badgeText()), digits.horizontalAdvance(QStringLiteral("00"))) + 10;
        for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            QVERIFY(testsupport::waitForAnimations(p.page.get()));
            const QList<int> after = tabGaps(*p.page);
            QVERIFY2(after.size() == 5 && std::ranges::max(after) - std::ranges::min(after) <= 4, qPrintable(gapsText(after)));
            QVERIFY2(std::abs(chip->width() - titleWidth - badgeRoom) <= 2,
                     qPrintable(gapsText(before) + QStringLiteral(" before, ") + gapsText(after) + QStringLiteral(", badge %1").arg(badgeRoom)));
            const QString dir = testsupport::artifactsDir(QStringLiteral("appdetail"));
            QVERIFY(p.page->grab(tabStrip(*p.page)).save(dir + (appearance == Theme::Appearance::dark ? QStringLiteral("/tab-row-dark.png") : QStringLiteral("/tab-row-light.png"))));
        }
        Theme::shared().setAppearance(Theme::Appearance::light);
    }

    // The tracked keywords' rounded outline shows all the way round, in both appearances: the
    // header and the rows stay inside it (a filled header hid its top corners), the last row
    // selected too.
    void keywordTableOutlineShowsAllRound()
    {
        Page p({QStringLiteral("alpha"), QStringLiteral("beta")});
        auto *table = p.page->keywordsTab()->table();
        QWidget *frame = table->parentWidget();
        QVERIFY(frame);
        p.table().toggleSelection(p.table().idAt(1));
        for (auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            QVERIFY(testsupport::waitForAnimations(p.page.get()));
            const QStringList gaps =
                testsupport::outlineGaps(frame->grab().toImage(), QRectF(frame->rect()), 10, Theme::hairline(), Theme::cardBackground());
            QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join(QLatin1Char(' '))));
        }
        Theme::shared().setAppearance(Theme::Appearance::light);
    }

    void compactBelow960()
    {
        Page p({QStringLiteral("a")});
        auto *table = p.page->keywordsTab()->table();
        p.page->resize(959, 900);
        table->applyWidth(959);
        QVERIFY(table->isColumnHidden(TrackedKeywordTableModel::trendColumn));
        QM_VERIFY_LAYOUT(p.page);
        table->applyWidth(960);
        QVERIFY(!table->isColumnHidden(TrackedKeywordTableModel::trendColumn));
        table->applyWidth(0);
        QVERIFY(!table->isCompact());
    }

    // A status stays for 4 s after the newest one and then goes.
    void statusClearsAfterFourSeconds()
    {
        FakeTimerClock timers;
        Page p({QStringLiteral("a")});
        p.page->model().showStatus(QStringLiteral("Saved."));
        QCOMPARE(p.page->messageLine()->statusText(), QStringLiteral("Saved."));
        QVERIFY(p.page->messageLine()->isClearPending());
        timers.clock.advance(2000);
        QCOMPARE(p.page->messageLine()->statusText(), QStringLiteral("Saved."));
        p.page->model().showStatus(QStringLiteral("Saved again."));  // a newer status restarts the wait
        QCOMPARE(p.page->messageLine()->statusText(), QStringLiteral("Saved again."));
        timers.clock.advance(MessageLine::statusClearMs - 1);  // the first status's time has run out
        QCOMPARE(p.page->messageLine()->statusText(), QStringLiteral("Saved again."));
        QVERIFY(p.page->model().statusMessage());
        QVERIFY(p.page->messageLine()->isClearPending());
        timers.clock.advance(1);
        QVERIFY(!p.page->model().statusMessage());
        QVERIFY(!p.page->messageLine()->isClearPending());
        QCOMPARE(p.page->messageLine()->statusText(), QString());
    }

    void screenshots()
    {
        Page p({QStringLiteral("habit tracker"), QStringLiteral("daily planner"), QStringLiteral("focus timer"), QStringLiteral("streaks")},
               QStringLiteral("https://apps.apple.com/us/app/id1"));
        p.table().toggleSelection(p.table().idAt(1));
        const QString dir = testsupport::artifactsDir(QStringLiteral("appdetail"));
        for (auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            QVERIFY(testsupport::waitForAnimations(p.page.get()));
            const QString name = appearance == Theme::Appearance::dark ? QStringLiteral("app-detail-dark.png") : QStringLiteral("app-detail-light.png");
            QM_VERIFY_LAYOUT(p.page);
            QVERIFY(p.page->grab().save(dir + QLatin1Char('/') + name));
        }
        Theme::shared().setAppearance(Theme::Appearance::light);
    }
};

QTEST_MAIN(PageTest)
#include "tst_page.moc"
