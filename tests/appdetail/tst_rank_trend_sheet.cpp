// The rank trend sheet: server history until more than one local point arrives, the 30-day start,
// the range pills re-cutting without a new read, Done closing it; a gallery PNG in light and dark.
#include "appdetail/sheets/RankTrendSheet.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"
#include "ui/charts/RankTrendChart.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SegmentedPills.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTest>

using namespace appdetail;

namespace {
TrackedKeywordRow row()
{
    TrackedKeywordRow r;
    r.id = 7;
    r.term = QStringLiteral("habit tracker");
    const QDate today = QDate::currentDate();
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
        auto *sheet = new RankTrendSheet(row(), {{QDate::currentDate().addDays(-3).toString(Qt::ISODate), QStringLiteral("Title changed")}});
        QPointer<RankTrendSheet> guard(sheet);
        QCOMPARE(sheet->range(), TrendRange::d30);
        QCOMPARE(sheet->chart()->points().size(), 30);
        int ranked = 0;
        for (const RankTrendPoint &p : sheet->chart()->points())
            ranked += p.position.has_value();
        QCOMPARE(ranked, 10);
        sheet->setLocalHistory({{QDate::currentDate().toString(Qt::ISODate), 3}});  // one point: still the server's
        QCOMPARE(sheet->chart()->points().last().position, std::optional<int>(12 - 9 % 4));
        sheet->setLocalHistory({{QDate::currentDate().addDays(-1).toString(Qt::ISODate), 4}, {QDate::currentDate().toString(Qt::ISODate), 3}});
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
};

QTEST_MAIN(RankTrendSheetTest)
#include "tst_rank_trend_sheet.moc"
