// The app page's panels at scale: rebuilding the Performance tab of an owned App Store app with
// 400 days of local history and every section shown (tiles, funnel, subscriptions, charts, top
// countries, referrers, analytics, change impact), laid out and painted offscreen, and the same
// for the Ratings & reviews tab with 400 days of rating history.
#include "BenchSupport.h"
#include "appdetail/performance/PerformancePanel.h"
#include "appdetail/performance/StackedSourceChart.h"
#include "appdetail/ratings/RatingsTab.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using bench::measure;
using bench::report;

QList<AppStoreDay> series(int count)
{
    QList<AppStoreDay> out;
    for (int i = 0; i < count; ++i) {
        AppStoreDay d;
        d.date = QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate);
        d.downloads = 100 + (i * 37) % 50;
        d.impressions = 2000 + (i * 53) % 400;
        d.productPageViews = 600 + (i * 17) % 90;
        d.proceeds = 30 + (i * 11) % 20;
        d.inAppPurchases = 5 + i % 4;
        d.activeSubscriptions = 200 + i;
        d.mrr = 900 + i * 2;
        d.subscriptionsStarted = 3;
        d.trialsStarted = 6;
        d.sessions = 1500 + (i * 29) % 300;
        d.conversionRate = 4.5 + (i % 7) * 0.1;
        d.crashes = i % 9 == 0 ? 2 : 0;
        out << d;
    }
    return out;
}

SourceBreakdown breakdown(int sourceCount, int dayCount)
{
    SourceBreakdown b;
    for (int s = 0; s < sourceCount; ++s)
        b.sources << QStringLiteral("Source %1").arg(s + 1);
    for (int d = 0; d < dayCount; ++d) {
        QHash<QString, JSONValue> day{{QStringLiteral("date"), JSONValue::fromString(QDate(2025, 1, 1).addDays(d).toString(Qt::ISODate))}};
        for (int s = 0; s < sourceCount; ++s)
            day.insert(b.sources[s], JSONValue::fromNumber(40 + (d * (s + 3)) % 50 + 10 * s));
        b.series << day;
    }
    return b;
}

AppDetail detail()
{
    AppDetail d;
    d.trackedApp.platform = StorePlatform::ios;
    AppStorePanel &p = d.appStore;
    p.connected = true;
    p.owned = true;
    p.series = series(90);
    p.devices = QStringList{QStringLiteral("mac"), QStringLiteral("mobile")};
    QList<TerritoryRow> territories;
    for (const char *c : {"us", "gb", "de", "fr", "jp", "ca", "au", "br", "it", "es"})
        territories << TerritoryRow{QString::fromLatin1(c), 900, 410, 12000};
    p.territories = territories;
    p.trafficSources = QList<TrafficSourceRow>{{QStringLiteral("example.com"), QStringLiteral("web"), std::nullopt, 300, 40}};
    QList<ChangeEvent> events;
    QList<ChangeImpact> impacts;
    for (int i = 0; i < 12; ++i) {
        MetadataChange c;
        c.field = i % 2 ? QStringLiteral("title") : QStringLiteral("screenshots");
        events << ChangeEvent{QDate(2025, 1, 1).addDays(i * 30).toString(Qt::ISODate), {c}};
        ChangeImpact impact;
        impact.date = events.last().date;
        impact.changes = {c};
        ImpactWindow w;
        w.complete = true;
        w.metrics.insert(QStringLiteral("downloads"), MetricDelta{100, 112, 12.34});
        w.metrics.insert(QStringLiteral("impressions"), MetricDelta{1000, 900, -10});
        impact.windows.insert(QStringLiteral("7"), w);
        impact.windows.insert(QStringLiteral("30"), w);
        impacts << impact;
    }
    p.changeEvents = events;
    p.changeImpacts = impacts;
    p.impressionsBySource = breakdown(4, 90);
    p.downloadsByDevice = breakdown(3, 90);
    p.sessionsByAppVersion = breakdown(5, 90);
    QList<RatingPoint> ratings;
    for (int i = 0; i < 400; ++i)
        ratings << RatingPoint{QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate), 4.0 + (i % 9) * 0.1, 100 + i};
    d.ratingHistory = ratings;
    d.ratingHistogram = QList<int>{10, 20, 30, 400, 900};
    return d;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerAppFonts();
    kit::setInstantMotionForTesting(true);
    const AppDetail d = detail();
    const QList<AppStoreDay> local = series(400);
    QImage canvas(1000, 4000, QImage::Format_ARGB32_Premultiplied);

    std::printf("Performance tab, owned App Store app, 400 local days, every section\n");
    // The page shows the tab in a scroll area (QScrollArea, as AppDetailPage does) of a window's
    // height: a change lays out the whole panel but paints only what is in the window, and the
    // charts further down build their paths when they are scrolled to. The budgeted lines measure
    // that, what a user waits for; the whole 3,000-point panel painted at once (as no window shows
    // it) is printed for reading only.
    appdetail::PerformanceState all;
    all.range = appdetail::PerfRange::all;
    const auto flipRange = [](PerformancePanel *panel) {
        appdetail::PerformanceState s = panel->state();
        s.range = s.range == appdetail::PerfRange::d30 ? appdetail::PerfRange::all : appdetail::PerfRange::d30;
        panel->setState(s);
    };
    const auto nextDay = [](QList<AppStoreDay> &days) {
        AppStoreDay next = days.last();
        next.date = QDate::fromString(next.date, Qt::ISODate).addDays(1).toString(Qt::ISODate);
        days.removeFirst();
        days << next;
    };
    const auto flipImpactWindow = [](PerformancePanel *panel) {
        appdetail::PerformanceState s = panel->state();
        s.impactWindowKey = s.impactWindowKey == QLatin1String("7") ? QStringLiteral("30") : QStringLiteral("7");
        panel->setState(s);
    };
    {
        // The tab opened: the panel made in the page's scroll area, shown, and the event loop run
        // until the window is painted. Cards the window does not reach are made on later turns of
        // the event loop, each turn within a frame (measured below).
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(960, 900);
        area.show();
        QCoreApplication::processEvents();
        QList<QWidget *> used;  // the previous rounds' panels, deleted after the timing
        report("first build in the page's scroll area (what the tab's opening waits for)", measure(15, [&] {
            used << area.takeWidget();
            auto *fresh = new PerformancePanel;
            area.setWidget(fresh);  // shown with the area
            fresh->setState(all);
            fresh->setDetail(d, local);
            QCoreApplication::sendPostedEvents();
            area.viewport()->repaint();
        }), bench::kFrameMs);
        qDeleteAll(used);
        // The rest of the cards, one event-loop turn at a time: the longest turn.
        QList<double> turns;
        for (int round = 0; round < 5; ++round) {
            auto *fresh = new PerformancePanel;
            area.setWidget(fresh);
            fresh->setState(all);
            fresh->setDetail(d, local);
            QCoreApplication::sendPostedEvents();
            area.viewport()->repaint();
            for (int turn = 0; turn < 50 && fresh->hasDeferredCards(); ++turn) {
                QElapsedTimer t;
                t.start();
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
                turns << t.nsecsElapsed() / 1e6;
            }
            if (fresh->hasDeferredCards())
                std::abort();
        }
        std::sort(turns.begin(), turns.end());
        bench::line("  the cards below the window, longest event-loop turn", turns.isEmpty() ? 0 : turns.last(), "ms", bench::kFrameMs);
    }
    {
        QScrollArea area;
        area.setWidgetResizable(true);
        auto *inArea = new PerformancePanel;
        inArea->setState(all);
        inArea->setDetail(d, local);
        area.setWidget(inArea);
        area.resize(960, 900);
        area.show();
        while (inArea->hasDeferredCards())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        report("same detail again in the page's scroll area (what it paints)", measure(15, [&] {
            inArea->setDetail(d, local);
            QCoreApplication::processEvents();
        }), bench::kFrameMs);
        report("range change in the page's scroll area (what it paints)", measure(15, [&] {
            flipRange(inArea);
            QCoreApplication::processEvents();
        }), bench::kFrameMs);
        QList<AppStoreDay> grown = local;
        report("one more day in the page's scroll area (what it paints)", measure(15, [&] {
            nextDay(grown);
            inArea->setDetail(d, grown);
            QCoreApplication::processEvents();
        }), bench::kFrameMs);
        // The impact window pills are at the end of the tab: the reader has scrolled there.
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        report("impact window change in the page's scroll area (what it paints)", measure(15, [&] {
            flipImpactWindow(inArea);
            QCoreApplication::processEvents();
        }), bench::kFrameMs);
    }

    // The whole panel painted at once (for reading: no window shows all of it).
    PerformancePanel panel;
    panel.setState(all);
    panel.resize(960, 3000);
    panel.show();
    bench::detail("  whole panel: first build (every card made, laid out, painted)", measure(15, [&] {
        PerformancePanel fresh;
        fresh.setState(all);
        fresh.resize(960, 3000);
        fresh.setDetail(d, local);
        fresh.finishDeferredCards();
        fresh.resize(960, fresh.sizeHint().height());
        QPainter p(&canvas);
        fresh.render(&p);
    }));
    panel.setDetail(d, local);
    panel.finishDeferredCards();
    panel.resize(960, panel.sizeHint().height());
    QCoreApplication::processEvents();
    bench::detail("  whole panel: same detail again (laid out, painted)", measure(15, [&] {
        panel.setDetail(d, local);
        QCoreApplication::processEvents();
        QPainter p(&canvas);
        panel.render(&p);
    }));
    QList<AppStoreDay> longer = local;
    bench::detail("  whole panel: one more day of history (laid out, painted)", measure(15, [&] {
        nextDay(longer);
        panel.setDetail(d, longer);
        panel.finishDeferredCards();
        QCoreApplication::processEvents();
        QPainter p(&canvas);
        panel.render(&p);
    }));
    bench::detail("  whole panel: range change (30d re-cut, laid out, painted)", measure(15, [&] {
        flipRange(&panel);
        panel.finishDeferredCards();
        QCoreApplication::processEvents();
        QPainter p(&canvas);
        panel.render(&p);
    }));
    bench::detail("  whole panel: impact window change (laid out, painted)", measure(15, [&] {
        flipImpactWindow(&panel);
        QCoreApplication::processEvents();
        QPainter p(&canvas);
        panel.render(&p);
    }));

    std::printf("Stacked source chart, 8 sources x 400 days\n");
    {
        const SourceBreakdown big = breakdown(8, 400);
        ChangeMap changes;
        for (int i = 0; i < 12; ++i)
            changes.insert(QDate(2025, 1, 1).addDays(i * 33).toString(Qt::ISODate), QStringLiteral("Title changed"));
        QImage chartCanvas(900, 220, QImage::Format_ARGB32_Premultiplied);
        report("made and painted", measure(15, [&] {
            StackedSourceChart chart(big, 220, changes, QStringLiteral("Impressions"));
            chart.resize(900, 220);
            QPainter p(&chartCanvas);
            chart.paintContent(p);
        }), bench::kFrameMs);
        StackedSourceChart chart(big, 220, changes, QStringLiteral("Impressions"));
        chart.resize(900, 220);
        report("repainted (hover moving)", measure(15, [&] {
            chart.hoverAt(chart.pointOf(std::rand() % 400, 0));
            QPainter p(&chartCanvas);
            chart.paintContent(p);
        }), bench::kFrameMs);
    }

    std::printf("Ratings & reviews tab, 400 days of rating history\n");
    RatingsTab ratings;
    ratings.resize(960, 1200);
    ratings.show();
    report("rebuild (cards made, laid out, painted)", measure(15, [&] {
        ratings.setDetail(d, {});
        QCoreApplication::processEvents();
        QPainter p(&canvas);
        ratings.render(&p);
    }), bench::kFrameMs);
    return 0;
}
