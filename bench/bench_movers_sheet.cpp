// The sheet of all movers at scale: 25,000 movements (500 apps with 50 moves each) opened from
// the dashboard's panel, from the click to the first frame drawn, and a scroll to the end.
// Prints the median and the worst of several runs; the sheet must open within 100 ms.
#include "BenchSupport.h"

#include "dashboard/DashboardWidgets.h"
#include "ui/Theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QTest>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerAppFonts();
    QList<DashboardMover> movers;
    movers.reserve(25000);
    for (int i = 0; i < 25000; ++i) {
        movers.append(DashboardMover{i / 50 + 1, QStringLiteral("App %1").arg(i / 50), i % 3 ? QStringLiteral("us") : QStringLiteral("gb"),
                                     QStringLiteral("keyword %1").arg(i), 10 + i % 90, 5 + i % 40, (i % 21) - 10});
    }
    QWidget screen;
    screen.resize(1180, 760);
    MoversPanel panel(movers, [](qint64) {}, &screen);
    panel.setSheetOwner(&screen);
    screen.show();
    if (!QTest::qWaitForWindowExposed(&screen)) {
        std::printf("the window was never shown\n");
        return 1;
    }

    const bench::Stats open = bench::measure(9, [&] {
        AllMoversSheet *sheet = panel.showAll();
        if (!QTest::qWaitForWindowExposed(sheet))
            std::abort();  // the sheet never showed: no figure to give
        sheet->repaint();
        QCoreApplication::processEvents();
        sheet->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    bench::report("open the sheet, 25,000 movers", open, 100);

    AllMoversSheet *sheet = panel.showAll();
    if (!QTest::qWaitForWindowExposed(sheet)) {
        std::printf("the sheet was never shown\n");
        return 1;
    }
    const bench::Stats scroll = bench::measure(9, [&] {
        QScrollBar *bar = sheet->view()->verticalScrollBar();
        bar->setValue(bar->value() == bar->maximum() ? 0 : bar->maximum());
        sheet->view()->viewport()->repaint();
    });
    bench::report("scroll the sheet end to end", scroll, bench::kFrameMs);
    std::printf("widgets under the sheet: %lld\n", (long long)sheet->findChildren<QWidget *>().size());
    return 0;
}
