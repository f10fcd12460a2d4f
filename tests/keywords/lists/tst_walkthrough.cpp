// The keyword lists walk-through as a person does it, in light and dark, with a screenshot of each
// step under artifacts/lists: the empty Lists screen, the new-list sheet, the created list, its
// screen with rows still being computed, keywords added for a second store, the rows filled in by
// the poll, sorted, filtered, rows selected, the rename alert and the delete confirmation. Each
// step also checks what the screen must show at that point.
#include "keywords/lists/ListsTestKit.h"

#include "app/AppRouter.h"
#include "keywords/lists/KeywordListDetailView.h"
#include "keywords/lists/KeywordListsView.h"
#include "keywords/lists/ListAlerts.h"
#include "keywords/lists/ListKeywordTable.h"
#include "keywords/lists/NewListSheet.h"
#include "support/Settle.h"
#include "support/LayoutCheck.h"
#include "ui/LayoutAudit.h"
#include "ui/IconImageCache.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/DemandViews.h"
#include "ui/controls/KeywordFilterButton.h"
#include "ui/controls/SelectionControls.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>

#include <algorithm>

namespace {

// The screen with a sheet or alert over it, as the window shows it: the screen dimmed and the
// dialog centred near its top.
// Lets pending layout requests land, as the event loop does before a frame is drawn.
void settle(QWidget *widget)
{
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::processEvents();
        layoutaudit::settle(widget);
    }
    QCoreApplication::processEvents();
}

QImage withDialog(QWidget *screen, QWidget *dialog, bool dark)
{
    settle(screen);
    settle(dialog);
    const QStringList problems = testsupport::layoutProblems(screen) + testsupport::layoutProblems(dialog);
    if (!problems.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("layout check:\n  ") + problems.join(QStringLiteral("\n  "))), __FILE__, __LINE__);
    QImage image = screen->grab().toImage();
    const QImage front = dialog->grab().toImage();
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(0, 0, 0, dark ? 110 : 60));
    const qreal dpr = image.devicePixelRatio();
    const QSizeF frontSize = QSizeF(front.size()) / front.devicePixelRatio();
    const QPointF at((image.width() / dpr - frontSize.width()) / 2, 80);
    p.drawImage(QRectF(at, frontSize), front);
    return image;
}

class Shots {
public:
    explicit Shots(bool dark) : m_dir(testsupport::artifactsDir(QStringLiteral("lists"))), m_dark(dark) {}
    bool save(const QString &name, const QImage &image) const
    {
        return image.save(m_dir + QLatin1Char('/') + name + (m_dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
    }
    // The screen is checked as drawn before it is saved; a layout problem is logged and fails the save.
    bool save(const QString &name, QWidget *screen) const
    {
        settle(screen);
        const QStringList problems = testsupport::layoutProblems(screen);
        for (const QString &problem : problems)
            qWarning("layout check, %s: %s", qPrintable(name), qPrintable(problem));
        return save(name, screen->grab().toImage()) && problems.isEmpty();
    }
    bool dark() const { return m_dark; }

private:
    QString m_dir;
    bool m_dark;
};

} // namespace

class TestWalkthrough : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_lists_walkthrough"));
        registerAppFonts();  // as the application does: screenshots in Instrument Sans
    }
    void cleanupTestCase() { Theme::shared().setAppearance(Theme::Appearance::light); }

    void walkthrough_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void walkthrough()
    {
        QFETCH(bool, dark);
        Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
        const Shots shots(dark);
        ListsEnv env(60'000);  // new terms stay pending until the test lets them fill in
        AppRouter router;

        // The Lists screen: empty, then the new-list sheet, then the created list.
        qint64 id = 0;
        {
            KeywordListsView lists(std::make_unique<KeywordListsViewModel>(env.client, env.auth), &router);
            lists.resize(1180, 760);
            lists.show();
            QVERIFY(QTest::qWaitForWindowExposed(&lists));
            QVERIFY(ListsEnv::waitUntil([&] { return !lists.model().storefronts().isEmpty(); }));
            QVERIFY(lists.showsEmptyState());
            QVERIFY(shots.save(QStringLiteral("01-lists-empty"), &lists));

            lists.openNewList();
            QPointer<NewListSheet> sheet = lists.newListSheet();
            QVERIFY(sheet && sheet->isVisible());
            sheet->nameField()->setText(QStringLiteral("Launch keywords"));
            sheet->termsEditor()->setPlainText(QStringLiteral("habit tracker, daily planner\nfocus timer, mood journal"));
            QVERIFY(testsupport::waitForAnimations(sheet));
            QVERIFY(shots.save(QStringLiteral("02-new-list-sheet"), withDialog(&lists, sheet, dark)));
            QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
            QVERIFY(ListsEnv::waitUntil([&] { return !sheet && lists.rows().size() == 1; }));
            QCOMPARE(lists.rows().first()->list().keywordsCount.value_or(-1), 4);
            QVERIFY(shots.save(QStringLiteral("03-lists-created"), &lists));
            id = lists.rows().first()->list().id;
        }

        // The list's screen: the new rows are still being computed.
        KeywordListDetailView screen(env.detailStore(id), &router);
        router.push(Route::list(id));
        screen.resize(1180, 900);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        KeywordListDetailViewModel &store = screen.model();
        ListKeywordTableModel &table = screen.tableModel();
        QVERIFY(ListsEnv::waitUntil([&] { return store.detail() && store.isPolling(); }));
        QVERIFY(store.hasPendingRows());
        QVERIFY(shots.save(QStringLiteral("04-detail-pending"), &screen));

        // Keywords for a second store: Google Play, Germany.
        QTest::mouseClick(screen.platformSwitch()->segments().at(int(PlatformSwitch::segmentOrder().indexOf(StorePlatform::android))),
                          Qt::LeftButton);
        QCOMPARE(store.addPlatform(), StorePlatform::android);
        emit screen.countryPicker()->selectionChanged(QStringLiteral("de"));  // as a pick in its list does
        QCOMPARE(screen.addCountry(), QStringLiteral("de"));
        QTest::keyClicks(screen.addField()->lineEdit(), QStringLiteral("habit app, routine planner"));
        QVERIFY(testsupport::waitForAnimations(&screen));
        QVERIFY(shots.save(QStringLiteral("05-detail-adding-google-play"), &screen));
        screen.add();
        QVERIFY(ListsEnv::waitUntil([&] { return store.detail()->keywords.size() == 6 && !store.isAdding(); }));

        // The poll fills the rows in once the backend has them.
        env.setPendingMs(0);
        env.clock.advance(KeywordListDetailViewModel::pollPauseMs);
        QVERIFY(ListsEnv::waitUntil([&] { return !store.hasPendingRows() && !store.isPolling(); }));
        QVERIFY(table.showsCountryColumn());  // two storefronts and a Google Play row
        const QStringList icons = KeywordListDetailViewModel::iconWarmUpUrls(*store.detail());
        QVERIFY(ListsEnv::waitUntil([&] {
            return std::all_of(icons.cbegin(), icons.cend(), [](const QString &url) { return IconImageCache::shared().memoryImage(QUrl(url)).has_value(); });
        }));
        QVERIFY(shots.save(QStringLiteral("06-detail-filled"), &screen));

        // Sorted by difficulty (its first click is ascending).
        screen.table()->dataHeader()->sortClicked(ListKeywordTableModel::difficultyColumn);
        QCOMPARE(store.sort().field, KeywordListDetailViewModel::SortField::difficulty);
        QVERIFY(store.sort().ascending);
        QCOMPARE(screen.table()->dataHeader()->activeSort(), int(ListKeywordTableModel::difficultyColumn));
        QVERIFY(screen.table()->dataHeader()->isAscending());
        QVERIFY(shots.save(QStringLiteral("07-detail-sorted"), &screen));

        // Filtered to the German storefront.
        KeywordFilterState filter;
        filter.country = QStringLiteral("de");
        screen.filterButton()->setFilter(filter);  // what the button shows; its popover reports the change
        emit screen.filterButton()->filterChanged(filter);
        QCOMPARE(table.rowCount(), 2);
        QVERIFY(shots.save(QStringLiteral("08-detail-filtered"), &screen));
        screen.filterButton()->setFilter({});
        emit screen.filterButton()->filterChanged({});
        QCOMPARE(table.rowCount(), 6);

        // Rows selected: a click, then a Shift-click, brings the selection toolbar.
        auto center = [&](int row) { return screen.table()->visualRect(table.index(row, ListKeywordTableModel::keywordColumn)).center(); };
        QTest::mouseClick(screen.table()->viewport(), Qt::LeftButton, Qt::ControlModifier, center(1));
        QTest::mouseClick(screen.table()->viewport(), Qt::LeftButton, Qt::ShiftModifier, center(3));
        QCOMPARE(table.selectedRows().size(), 3);
        QVERIFY(ListsEnv::waitUntil([&] { return screen.selectionToolbar()->isPresented(); }));
        // The toolbar's entrance has ended once it stands 18 points above the bottom of the screen.
        SelectionToolbar *toolbar = screen.selectionToolbar();
        QTRY_COMPARE(toolbar->geometry().bottom(), toolbar->parentWidget()->height() - 18 - 1);
        QVERIFY(testsupport::waitForAnimations(&screen));
        QVERIFY(shots.save(QStringLiteral("09-detail-selected"), &screen));
        table.clearSelection();
        QVERIFY(ListsEnv::waitUntil([&] { return screen.selectionToolbar()->isHidden(); }));

        // The rename alert and the delete confirmation over the screen.
        screen.beginRename();
        QVERIFY(screen.openAlert() && screen.openAlert()->isVisible());
        QCOMPARE(screen.openAlert()->field()->text(), QStringLiteral("Launch keywords"));
        QVERIFY(shots.save(QStringLiteral("10-rename-alert"), withDialog(&screen, screen.openAlert(), dark)));
        screen.openAlert()->field()->setText(QStringLiteral("Launch keywords (EU)"));
        screen.openAlert()->confirm();
        QVERIFY(ListsEnv::waitUntil([&] { return screen.titleLabel()->text() == QStringLiteral("Launch keywords (EU)"); }));

        screen.beginDelete();
        QPointer<ListAlert> confirmDelete = screen.openAlert();
        QVERIFY(confirmDelete && confirmDelete->options().destructive);
        QVERIFY(shots.save(QStringLiteral("11-delete-confirmation"), withDialog(&screen, confirmDelete, dark)));
        confirmDelete->confirm();
        QVERIFY(ListsEnv::waitUntil([&] { return env.rowCount(id) == 0; }));
    }
};

QTEST_MAIN(TestWalkthrough)
#include "tst_walkthrough.moc"
