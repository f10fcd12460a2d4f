// The keyword opportunities table at scale: 2,000 gap rows (some pending, some without a score or a
// popularity, reasons on a third) sorted by each column and filtered by popularity and difficulty,
// both as the bare order and through the table model the sheet shows, and a repaint of the sheet
// after a sort.
#include "BenchSupport.h"
#include "appdetail/AppDetailTypes.h"
#include "appdetail/sheets/OpportunitiesSheet.h"
#include "service/PollClock.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QApplication>
#include <QImage>
#include <QSettings>

namespace {
// The arithmetic on i makes the same rows on every run, with gaps at coprime steps so that they
// fall in different combinations. Row 0 is pending and has neither score nor popularity; row 35
// lacks both but is not pending; row 41 is pending with both set.
QList<GapRow> gapRows(int count)
{
    using namespace appdetail;
    static const char *const words[] = {"habit", "focus", "timer", "planner", "streak", "journal", "mood", "routine", "study", "goal"};
    QList<GapRow> rows;
    for (int i = 0; i < count; ++i) {
        GapRow r;
        // The trailing number keeps terms distinct, since the word pairs repeat after 100 rows:
        // row 123 becomes "planner timer 123".
        r.term = QString::fromLatin1(words[i % 10]) + QLatin1Char(' ') + QString::fromLatin1(words[(i / 10) % 10]) + QLatin1Char(' ') + QString::number(i);
        r.competitorCount = 1 + (i * 7) % 9;
        r.pending = i % 41 == 0;
        if (i % 5)
            r.score = (i * 13) % 100;
        if (i % 7)
            r.popularity = (i * 17) % 100;
        else
            r.popularitySource = QStringLiteral("below_floor");
        r.difficulty = (i * 29) % 100;
        r.demand = DemandBand{1 + i % 5, QStringLiteral("Medium")};
        if (i % 3 == 0)
            r.reason = QStringLiteral("Three competitors rank in the top 10 for it");
        rows << r;
    }
    return rows;
}
} // namespace

int main(int argc, char **argv)
{
    using namespace appdetail;
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // These two names decide which store a default QSettings opens, so the sort key removed below
    // is the benchmark's own.
    QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_opportunities"));
    registerAppFonts();
    kit::setInstantMotionForTesting(true);

    const QList<GapRow> rows = gapRows(2000);
    // Row 1 (popularity 17, difficulty 29) falls under the lower bound, while row 2 (34 and 58)
    // lies within both.
    KeywordFilterState filter;
    filter.popMin = 20;
    filter.diffMax = 80;
    const std::pair<const char *, GapSortField> fields[] = {{"comp.", GapSortField::apps}, {"keyword", GapSortField::term},
                                                           {"score", GapSortField::score}, {"popularity", GapSortField::popularity},
                                                           {"difficulty", GapSortField::difficulty}};
    for (const auto &[name, field] : fields) {
        for (bool filtered : {false, true}) {
            // The flag is true for the keyword column alone.
            const GapSort sort{field, field == GapSortField::term};
            const QByteArray label = QByteArray("opportunities: 2000 rows by ") + name + (filtered ? " + filter" : "");
            bench::report(label.constData(), bench::measure(25, [&] {
                              // The volatile write has to be carried out, so the compiler can't
                              // drop the call whose size it stores.
                              volatile qsizetype n = visibleGapIndexes(rows, filtered ? filter : KeywordFilterState{}, sort, StorePlatform::ios).size();
                              (void)n;
                          }), bench::kFrameMs);
        }
    }
    bench::report("opportunities: 2000 rows by popularity, Google Play", bench::measure(25, [&] {
                      volatile qsizetype n = visibleGapIndexes(rows, filter, GapSort{GapSortField::popularity, false}, StorePlatform::android).size();
                      (void)n;
                  }), bench::kFrameMs);

    // Through the sheet: a column click (sort, store, model reset) and a filter change, then a repaint.
    QSettings().remove(QLatin1String(opportunitiesSortSettingKey));
    // The saved sort is removed before the sheet is built, so nothing an earlier run stored is
    // there at this point.
    OpportunitiesSheet sheet(rows, StorePlatform::ios, PollClock::system());
    sheet.show();
    // Handles the events queued by show() here, outside the timed runs.
    QCoreApplication::processEvents();
    // Allocated once, at the size of the sheet already shown, so the runs below time the drawing
    // and not the image.
    QImage canvas(sheet.size(), QImage::Format_ARGB32_Premultiplied);
    bench::report("opportunities sheet: column click", bench::measure(25, [&] { sheet.tableModel().toggleSort(GapSortField::term); }), bench::kFrameMs);
    bool on = false;
    bench::report("opportunities sheet: filter change", bench::measure(25, [&] {
                      // Flipping the flag gives each run a different filter from the run before.
                      on = !on;
                      sheet.setFilter(on ? filter : KeywordFilterState{});
                  }), bench::kFrameMs);
    bench::report("opportunities sheet: column click + repaint", bench::measure(25, [&] {
                      sheet.tableModel().toggleSort(GapSortField::popularity);
                      // render() paints before it returns, so drawing counts in the figure;
                      // update() would leave it to the event loop.
                      sheet.render(&canvas);
                  }), bench::kFrameMs);
    // The column clicks stored a sort, which is cleared again so that the run leaves none behind.
    QSettings().remove(QLatin1String(opportunitiesSortSettingKey));
    return 0;
}
