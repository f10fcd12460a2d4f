// Analytics frame: one tick of the shared one-second clock over 1,000 time texts on a page whose
// words do not change (two-hour-old timestamps), against the 1 ms budget of a tick, and a tick in
// which every text changes (30-second-old timestamps), with the repaint of the window that shows
// them, against a frame.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_analytics_frame
#include "analytics/frame/AnalyticsClock.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QDateTime benchClockNow = QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);

// 1,000 short time texts in a column shown in a scroll area of a window's size (as a page shows
// them: the texts below the window follow the clock but are not painted); `secondsOld` is the age
// of every timestamp.
std::unique_ptr<QScrollArea> makeTexts(int secondsOld)
{
    auto area = std::make_unique<QScrollArea>();
    area->setWidgetResizable(true);
    auto *host = new QWidget;
    auto *column = new QVBoxLayout(host);
    column->setSpacing(0);
    const QString iso = benchClockNow.addSecs(-secondsOld).toString(Qt::ISODate);
    for (int i = 0; i < 1000; ++i)
        column->addWidget(i % 2 ? static_cast<QWidget *>(new AnalyticsTimeAgo(iso))
                                : new AnalyticsAgoText(iso, QStringLiteral("-"), QStringLiteral("Last event "), QString()));
    area->setWidget(host);
    area->resize(400, 800);
    area->show();
    QApplication::processEvents();
    return area;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AnalyticsClock &clock = AnalyticsClock::shared();
    clock.setNowSource([] { return benchClockNow; });

    {
        auto texts = makeTexts(7200);
        std::printf("listeners: %d\n", clock.listenerCount());
        const bench::Stats s = bench::measure(200, [&] {
            benchClockNow = benchClockNow.addSecs(1);
            clock.tickNow();
        });
        bench::report("tick, 1,000 unchanged time texts", s, 1.0);
        QApplication::processEvents();
    }
    {
        benchClockNow = QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);
        auto texts = makeTexts(30);
        const bench::Stats s = bench::measure(20, [&] {
            benchClockNow = benchClockNow.addSecs(1);
            clock.tickNow();
            QApplication::processEvents();
        });
        bench::report("tick, 1,000 changing texts (incl. repaint)", s, bench::kFrameMs);
    }
    return 0;
}
