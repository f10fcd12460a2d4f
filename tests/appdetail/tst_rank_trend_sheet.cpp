// The rank trend sheet: server history until more than one local point arrives, the 30-day start,
// the range pills re-cutting without a new read, Done closing it; a gallery PNG in light and dark;
// today's point, at the plot's right end, drawn whole, hovered too.
#include "appdetail/sheets/RankTrendSheet.h"
#include "history/HistoryWriter.h"
#include "platform/Clock.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/charts/RankTrendChart.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SegmentedPills.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <time.h>

using namespace appdetail;

namespace {
TrackedKeywordRow row()
{
    TrackedKeywordRow r;
    r.id = 7;
    r.term = QStringLiteral("habit tracker");
    const QDate today = platform::localToday();
    for (int i = 0; i < 10; ++i)
        r.history << RankPoint{12 - i % 4, today.addDays(-9 + i).toString(Qt::ISODate) + QStringLiteral("T07:00:00Z")};
    return r;
}
} // namespace

class RankTrendSheetTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    void serverThenLocalHistory()
    {
        auto *sheet = new RankTrendSheet(row(), {{platform::localToday().addDays(-3).toString(Qt::ISODate), QStringLiteral("Title changed")}});
        QPointer<RankTrendSheet> guard(sheet);
        QCOMPARE(sheet->range(), TrendRange::d30);
        QCOMPARE(sheet->chart()->points().size(), 30);
        int ranked = 0;
        for (const RankTrendPoint &p : sheet->chart()->points())
            ranked += p.position.has_value();
        QCOMPARE(ranked, 10);
        sheet->setLocalHistory({{platform::localToday().toString(Qt::ISODate), 3}});  // one point: still the server's
        QCOMPARE(sheet->chart()->points().last().position, std::optional<int>(12 - 9 % 4));
        sheet->setLocalHistory({{platform::localToday().addDays(-1).toString(Qt::ISODate), 4}, {platform::localToday().toString(Qt::ISODate), 3}});
        QCOMPARE(sheet->chart()->points().last().position, std::optional<int>(3));
        sheet->rangePills()->pills().at(0)->click();
        QCOMPARE(sheet->range(), TrendRange::d7);
        QCOMPARE(sheet->chart()->points().size(), 7);
        sheet->rangePills()->pills().at(3)->click();
        QCOMPARE(sheet->chart()->points().size(), 2);  // All starts at the first local day

        const QString dir = testsupport::artifactsDir(QStringLiteral("appdetail"));
        sheet->setLocalHistory({});
        sheet->setRange(TrendRange::d30);
        sheet->open();
        for (const bool dark : {false, true}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            QCoreApplication::processEvents();
            QM_VERIFY_LAYOUT(sheet);
            QVERIFY(sheet->grab().save(dir + (dark ? QStringLiteral("/rank-trend-sheet-dark.png") : QStringLiteral("/rank-trend-sheet-light.png"))));
        }
        Theme::shared().setAppearance(Theme::Appearance::light);
        sheet->accept();
        QTRY_VERIFY(!guard);
    }

    // Today's point is the last of every range, at the right end of the plot: its dot and the
    // hovered day's larger dot show whole (they were cut in half at the widget's edge), and the
    // line's fill stops short of the edge, in both appearances.
    // Positions kept on this computer after today (a clock set ahead wrote them) are never drawn:
    // the store's reads and the chart both stop at today of the screens' clock, on every range.
    void keptDaysAfterTodayAreNotDrawn()
    {
        const QByteArray zoneBefore = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
        const QDate today(2031, 5, 14);
        setDisplayClockForTesting([today] { return QDateTime(today, QTime(12, 0), QTimeZone::utc()); });
        const auto restore = qScopeGuard([zoneBefore] {
            setDisplayClockForTesting({});
            qputenv("TZ", zoneBefore);
            tzset();
        });
        QTemporaryDir dir;
        HistoryWriter writer(HistoryStore::Options{dir.filePath(QStringLiteral("data")), QString(), {}});
        TrackedKeywordRow r = row();
        r.history.clear();
        AppDetail kept;
        kept.trackedApp.id = 3;
        TrackedKeywordRow stored = r;
        for (const auto &[offset, position] : {std::pair{-2, 9}, {-1, 9}, {0, 9}, {1, 10}, {300, 3}})
            stored.history << RankPoint{position, today.addDays(offset).toString(Qt::ISODate) + QStringLiteral("T07:00:00Z")};
        kept.keywords = {stored};
        testsupport::run(writer.save(kept));
        auto *sheet = new RankTrendSheet(r, {});
        const QPointer<RankTrendSheet> guard(sheet);
        testsupport::run(sheet->loadLocalHistory(&writer));
        for (QAbstractButton *pill : sheet->rangePills()->pills()) {
            pill->click();
            const QList<RankTrendPoint> points = sheet->chart()->points();
            QVERIFY(!points.isEmpty());
            QCOMPARE(points.last().date.date(), today);
            QCOMPARE(points.last().position, std::optional<int>(9));
            for (const RankTrendPoint &p : points)
                QVERIFY2(p.date.date() <= today, qPrintable(p.date.date().toString(Qt::ISODate)));
        }
        delete sheet;
    }

    void todaysPointShowsWhole()
    {
        auto *sheet = new RankTrendSheet(row(), {});
        QPointer<RankTrendSheet> guard(sheet);
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        RankTrendChart *chart = sheet->chart();
        const RankTrendPoint today = chart->points().last();
        QCOMPARE(today.date.date(), platform::localToday());
        QVERIFY(today.position);
        const QPointF dot = chart->pointOf(double(today.date.toMSecsSinceEpoch()), *today.position);
        const double radius = chart::symbolDiameter(70) / 2;
        QVERIFY2(dot.x() + radius < chart->width(), qPrintable(QStringLiteral("today's dot at x %1 in a chart %2 wide").arg(dot.x()).arg(chart->width())));
        for (const bool dark : {false, true}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            QCoreApplication::processEvents();
            QM_VERIFY_LAYOUT(sheet);
            chart->clearHover();
            const QColor green = Theme::positiveGreen();
            const auto greenish = [&green](QRgb c) {
                return std::abs(qRed(c) - green.red()) + std::abs(qGreen(c) - green.green()) + std::abs(qBlue(c) - green.blue()) < 60;
            };
            // The green of the line, its dots and its fill (the grid lines are grey).
            const auto tinted = [](QRgb c, QRgb ground) { return (qGreen(c) - qRed(c)) - (qGreen(ground) - qRed(ground)) > 4; };
            QImage rest = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const int edge = rest.width() - 1;
            const QRgb ground = rest.pixel(edge, 0);
            for (int y = 0; y < rest.height(); ++y)
                QVERIFY2(!tinted(rest.pixel(edge, y), ground), qPrintable(QStringLiteral("the chart's green reaches its last column at y %1").arg(y)));
            // Hovered: the read-out's dot is as wide as it is tall, inside the chart.
            chart->hoverAt(dot);
            QImage hovered = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QRect box;
            const int reach = int(std::ceil(radius)) + 3;
            for (int y = int(dot.y()) - reach; y <= int(dot.y()) + reach; ++y)
                for (int x = int(dot.x()) - reach; x <= int(dot.x()) + reach; ++x)
                    if (hovered.rect().contains(x, y) && greenish(hovered.pixel(x, y)))
                        box |= QRect(x, y, 1, 1);
            QVERIFY(!box.isEmpty());
            QVERIFY2(std::abs(box.width() - box.height()) <= 1 && box.right() < edge,
                     qPrintable(QStringLiteral("the hovered dot drawn %1x%2 up to x %3 of %4").arg(box.width()).arg(box.height()).arg(box.right()).arg(edge)));
            const QString dir = testsupport::artifactsDir(QStringLiteral("appdetail"));
            QVERIFY(sheet->grab().save(dir + (dark ? QStringLiteral("/rank-trend-sheet-today-dark.png") : QStringLiteral("/rank-trend-sheet-today-light.png"))));
        }
        Theme::shared().setAppearance(Theme::Appearance::light);
        sheet->accept();
        QTRY_VERIFY(!guard);
    }
};

QTEST_MAIN(RankTrendSheetTest)
#include "tst_rank_trend_sheet.moc"
