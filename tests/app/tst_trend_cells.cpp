// The keyword tables' trend cells on the stand-in's demo account, as drawn and as read. A tracked
// keyword's rank trend is drawn as tall as it moved: a wobble of a place or two is a small step,
// a move of ten places or more fills the cell; so is the apps roster's trend of each app's
// keywords in the top 10 (one keyword more is a small step, ten or more fill the cell). A term's
// popularity sparkline draws one window wherever it shows (research and a tracked app's keywords
// draw the same weeks, with the same colour), and says which weeks it draws in its help text and
// in what a screen reader hears, with the direction of its colour.
#include "app/AppRouter.h"
#include "appdetail/AppDetailPage.h"
#include "appdetail/AppDetailTypes.h"
#include "appdetail/keywords/KeywordsTab.h"
#include "appdetail/keywords/TrackedKeywordTable.h"
#include "appdetail/keywords/TrackedKeywordTableModel.h"
#include "apps/AppsRoster.h"
#include "apps/AppsView.h"
#include "keywords/research/KeywordResultsModel.h"
#include "keywords/research/KeywordResultsTable.h"
#include "support/AppTestSetup.h"
#include "support/DemoAppWindow.h"
#include "support/DrawnText.h"
#include "support/QuietNetwork.h"
#include "support/Settle.h"
#include "support/ShownToolTips.h"
#include "support/TestSupport.h"
#include "ui/table/DataTableView.h"
#include "ui/table/TableDelegates.h"

#include <QHelpEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <memory>

// The application's wiring of its sections (src/Sections.cpp, compiled into this area's executable
// by tst_signin_requests.cpp).
void registerAllSections();

namespace {
const QString kTrendCellsPassword = QStringLiteral("trend-cells-demo-password-1");

// The tooltips a cell shows along its middle line, left to right, each once.
QStringList trendCellsToolTips(DataTableView *table, const QModelIndex &index)
{
    QStringList tips;
    const QRect cell = table->visualRect(index);
    for (int x = cell.left(); x <= cell.right(); x += 2) {
        QToolTip::hideText();
        const QPoint at(x, cell.center().y());
        QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(table->viewport(), &help);
        const QString tip = QToolTip::isVisible() ? testsupport::shownToolTip(QToolTip::text()) : QString();
        if (!tip.isEmpty() && !tips.contains(tip))
            tips << tip;
    }
    QToolTip::hideText();
    return tips;
}

// What a popularity cell says of its sparkline: the window its help names and the direction a
// screen reader hears, against the colour rule of its values (red when the last is below the first).
struct TrendWords {
    QString help;
    QString spoken;
    QString window;  // "last N weeks" as the values count their weeks
    bool falling = false;
};

TrendWords trendCellsWords(DataTableView *table, const QModelIndex &index, int trendRole)
{
    TrendWords out;
    const QList<std::optional<int>> values = SparklineDelegate::valuesOf(index.data(trendRole));
    std::optional<int> first, last;
    for (const auto &v : values)
        if (v) {
            first = first ? first : v;
            last = v;
        }
    out.falling = first && last && *last < *first;
    out.window = QStringLiteral("last %1 weeks").arg(values.size());
    for (const QString &tip : trendCellsToolTips(table, index))
        if (tip.startsWith(QLatin1String("View popularity history")))
            out.help = tip;
    out.spoken = index.data(Qt::AccessibleTextRole).toString();
    return out;
}
} // namespace

class TestTrendCells : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.ok());
        testsupport::prepareAppTest(m_dir, QStringLiteral("tst_trend_cells"), m_server.siteAddress());
        registerAllSections();
        m_root = std::make_unique<testsupport::DemoAppWindow>(m_server.server().api(), kTrendCellsPassword);
        m_root->showSignedIn(true);
        m_root->resize(1180, 760);
    }

    void cleanupTestCase() { m_root.reset(); }

    // Each tracked keyword's rank trend, as the table paints it, is as tall as it moved: a
    // fraction of the cell's 22 for a move of fewer than ten places, all of it for ten or more.
    void rankTrendIsAsTallAsItMoved()
    {
        TrackedKeywordTable *table = openAppKeywords();
        QVERIFY(table);
        QVERIFY(!table->isColumnHidden(TrackedKeywordTableModel::trendColumn));
        const QList<testsupport::DrawnItem> drawn = testsupport::drawnItems(table->viewport());
        int judged = 0, small = 0;
        QStringList wrong;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QModelIndex index = table->model()->index(row, TrackedKeywordTableModel::trendColumn);
            const QRect cell = table->visualRect(index);
            if (!cell.isValid() || !table->viewport()->rect().contains(cell))
                continue;
            const QString term = table->model()->index(row, TrackedKeywordTableModel::keywordColumn).data().toString();
            const auto *r = reinterpret_cast<const TrackedKeywordRow *>(index.data(TrackedKeywordTableModel::RowPointerRole).value<quintptr>());
            QVERIFY(r);
            const QList<int> positions = table->tableModel().trendPositions(*r);
            if (positions.size() < 2)
                continue;
            // The line: the marks drawn inside the cell (the row's fill and dividers are wider).
            std::optional<QRectF> line;
            for (const testsupport::DrawnItem &item : drawn)
                if (!item.isText() && cell.contains(item.rect.center().toPoint()) && item.rect.width() < cell.width() - 1)
                    line = line ? line->united(item.rect) : item.rect;
            QVERIFY2(line, qPrintable(term + QStringLiteral(": no trend line drawn")));
            const auto [lo, hi] = std::minmax_element(positions.cbegin(), positions.cend());
            const int moved = *hi - *lo;
            const double expected = 22.0 * std::min(moved, 10) / 10.0;
            qInfo("%s: #%d-#%d over %lld checks, drawn %.1f high (%.1f expected)", qPrintable(term), *lo, *hi, qlonglong(positions.size()),
                  line->height(), expected);
            ++judged;
            small += moved < 10 ? 1 : 0;
            // The path's bounds, without the pen.
            if (std::abs(line->height() - expected) > 0.5)
                wrong << QStringLiteral("%1 (#%2-#%3) drawn %4 high, %5 expected").arg(term).arg(*lo).arg(*hi).arg(line->height(), 0, 'f', 1).arg(expected, 0, 'f', 1);
        }
        QVERIFY2(judged >= 2, "fewer than two rank trends drawn");
        QVERIFY2(small >= 1, "no rank trend that moved fewer than ten places");
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // Each app's trend in the apps roster, as painted, is as tall as its count of keywords in the
    // top 10 moved: a fraction of the cell's line box for fewer than ten keywords, all of it for ten
    // or more.
    void appsTrendIsAsTallAsItMoved()
    {
        QWidget *root = m_root.get();
        m_root->router().show(AppSection::apps);
        QVERIFY(testsupport::processEventsUntil([root] {
            AppsView *apps = testsupport::shownChild<AppsView>(root);
            return apps && apps->rosterTable()->isVisible() && apps->rosterTable()->model()->rowCount() > 0;
        }, 30000));
        QVERIFY(testsupport::settleDemoWindow(root));
        DataTableView *table = testsupport::shownChild<AppsView>(root)->rosterTable();
        const QList<testsupport::DrawnItem> drawn = testsupport::drawnItems(table->viewport());
        int judged = 0, small = 0;
        QStringList wrong;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QModelIndex index = table->model()->index(row, AppsRosterModel::trendColumn);
            const QRect cell = table->visualRect(index);
            if (!cell.isValid() || !table->viewport()->rect().contains(cell))
                continue;
            QList<int> counts;
            for (const auto &v : SparklineDelegate::valuesOf(index.data(AppsRosterModel::VisibilityRole)))
                if (v)
                    counts << *v;
            if (counts.size() < 2)
                continue;
            const QString name = table->model()->index(row, 0).data().toString();
            std::optional<QRectF> line;
            for (const testsupport::DrawnItem &item : drawn)
                if (!item.isText() && cell.contains(item.rect.center().toPoint()) && item.rect.width() < cell.width() - 1)
                    line = line ? line->united(item.rect) : item.rect;
            QVERIFY2(line, qPrintable(name + QStringLiteral(": no trend line drawn")));
            const auto [lo, hi] = std::minmax_element(counts.cbegin(), counts.cend());
            const int moved = *hi - *lo;
            // The 26-high box inset by half the 1.5 pen.
            const double expected = 24.5 * std::min(moved, 10) / 10.0;
            qInfo("%s: %d-%d in the top 10 over %lld days, drawn %.1f high (%.1f expected)", qPrintable(name), *lo, *hi, qlonglong(counts.size()),
                  line->height(), expected);
            ++judged;
            small += moved > 0 && moved < 10 ? 1 : 0;
            if (std::abs(line->height() - expected) > 0.5)
                wrong << QStringLiteral("%1 (%2-%3) drawn %4 high, %5 expected").arg(name).arg(*lo).arg(*hi).arg(line->height(), 0, 'f', 1).arg(expected, 0, 'f', 1);
        }
        QVERIFY2(judged >= 2, "fewer than two app trends drawn");
        QVERIFY2(small >= 1, "no app trend that moved by fewer than ten keywords");
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // The same term's sparkline on research and on the app page: one window, the same weeks with
    // the same values (so the same colour), each naming the weeks it draws in its help text and in
    // what a screen reader hears, with the direction of its colour.
    void popularitySparklineDrawsOneWindow()
    {
        QStringList windows;
        QList<QList<std::optional<int>>> drawnWeeks;
        QStringList wrong;
        const auto judge = [&](const QString &where, const TrendWords &words) {
            qInfo("%s: help \"%s\", read \"%s\"", qPrintable(where), qPrintable(words.help), qPrintable(words.spoken));
            const QString direction = words.falling ? QStringLiteral("falling") : QString();
            if (words.help != QStringLiteral("View popularity history (%1)").arg(words.window))
                wrong << where + QStringLiteral(": help \"") + words.help + QStringLiteral("\", not naming the ") + words.window;
            if (!words.spoken.endsWith(QStringLiteral(" over the ") + words.window))
                wrong << where + QStringLiteral(": read \"") + words.spoken + QStringLiteral("\", not naming the ") + words.window;
            if (words.spoken.contains(QLatin1String("falling")) != words.falling)
                wrong << where + QStringLiteral(": read \"") + words.spoken + QStringLiteral("\" against its colour");
            windows << words.window;
        };

        TrackedKeywordTable *tracked = openAppKeywords();
        QVERIFY(tracked);
        QString term;
        for (int row = 0; row < tracked->model()->rowCount() && term.isEmpty(); ++row) {
            const QModelIndex index = tracked->model()->index(row, TrackedKeywordTableModel::popularityColumn);
            if (tablepaint::hasTrend(SparklineDelegate::valuesOf(index.data(TrackedKeywordTableModel::TrendRole)))) {
                term = tracked->model()->index(row, TrackedKeywordTableModel::keywordColumn).data().toString();
                judge(QStringLiteral("app page, ") + term, trendCellsWords(tracked, index, TrackedKeywordTableModel::TrendRole));
                drawnWeeks << SparklineDelegate::valuesOf(index.data(TrackedKeywordTableModel::TrendRole));
            }
        }
        QVERIFY2(!term.isEmpty(), "no tracked keyword with a popularity trend");

        m_root->router().research(term, QStringLiteral("us"));
        QWidget *root = m_root.get();
        QVERIFY(testsupport::processEventsUntil([root] {
            KeywordResultsTable *table = testsupport::shownChild<KeywordResultsTable>(root);
            return table && table->model()->rowCount() > 0
                && !table->model()->index(0, KeywordResultsModel::popularityColumn).data(tableroles::RowPendingRole).toBool();
        }, 30000));
        QVERIFY(testsupport::settleDemoWindow(root));
        KeywordResultsTable *results = testsupport::shownChild<KeywordResultsTable>(root);
        bool found = false;
        for (int row = 0; row < results->model()->rowCount(); ++row) {
            if (results->model()->index(row, KeywordResultsModel::keywordColumn).data().toString() != term)
                continue;
            found = true;
            const QModelIndex index = results->model()->index(row, KeywordResultsModel::popularityColumn);
            judge(QStringLiteral("research, ") + term, trendCellsWords(results, index, KeywordResultsModel::TrendRole));
            drawnWeeks << SparklineDelegate::valuesOf(index.data(KeywordResultsModel::TrendRole));
        }
        QVERIFY2(found, qPrintable(term + QStringLiteral(" not among the research results")));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        // The two tables draw one window of the one history.
        QCOMPARE(windows.size(), 2);
        QVERIFY2(windows.first() == windows.last(), qPrintable(term + QStringLiteral(": ") + windows.join(QStringLiteral(" on the app page, ")) + QStringLiteral(" on research")));
        QCOMPARE(drawnWeeks.first(), drawnWeeks.last());
    }

private:
    // The first tracked app's Keywords tab, its table loaded.
    TrackedKeywordTable *openAppKeywords()
    {
        QWidget *root = m_root.get();
        const std::optional<qint64> app = testsupport::firstListedId(QStringLiteral("apps"), QStringLiteral("apps"));
        if (!app)
            return nullptr;
        m_root->router().show(AppSection::apps);
        m_root->router().openApp(*app);
        if (!testsupport::processEventsUntil([root] {
                AppDetailPage *page = testsupport::shownChild<AppDetailPage>(root);
                return page && page->model().detail();
            }, 30000))
            return nullptr;
        AppDetailPage *page = testsupport::shownChild<AppDetailPage>(root);
        page->selectTab(appdetail::DetailTab::keywords);
        if (!testsupport::settleDemoWindow(root))
            return nullptr;
        TrackedKeywordTable *table = page->keywordsTab()->table();
        return table->isVisible() && table->model()->rowCount() > 0 ? table : nullptr;
    }

    QTemporaryDir m_dir;
    testsupport::LocalServer m_server;
    std::unique_ptr<testsupport::DemoAppWindow> m_root;
};

QTEST_MAIN(TestTrendCells)
#include "tst_trend_cells.moc"
