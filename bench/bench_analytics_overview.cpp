// The Overview page's saved views: eight pinned cards built again (a views answer whose views are
// all new: every card made, filled with its value, laid out and painted), and the same eight cards
// kept and renamed (the views answer after a rename: the cards stay, their titles change).
//   QT_QPA_PLATFORM=offscreen build/bench/bench_analytics_overview
#include "analytics/overview/AnalyticsOverviewTab.h"
#include "analytics/overview/AnalyticsViewCardView.h"
#include "support/FakePollClock.h"
#include "ui/Theme.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

const char *kOverviewBenchCard = R"({"status": "ok", "kind": "activity",
    "report": {"filters": {"from": "2024-02-10", "to": "2024-03-10"}, "headline": {"dau": 120, "wau": 400, "mau": 900},
    "daily": [{"date": "2024-03-01", "active": 100}, {"date": "2024-03-02", "active": 120}, {"date": "2024-03-03", "active": 90}]}})";

// Every card answers at once with the same activity card; anything else with an empty object.
class OverviewBenchService final : public AnalyticsService {
public:
    QCoro::Task<QByteArray> getRaw(qint64, QString path, AnalyticsQuery) override
    {
        co_return path.startsWith(QLatin1String("views/")) ? QByteArray(kOverviewBenchCard) : QByteArray("{}");
    }
    QCoro::Task<QByteArray> sendRaw(qint64, QString, HTTPMethod, std::optional<QByteArray>) override { co_return QByteArray("{}"); }
    QCoro::Task<QByteArray> appsRaw(std::optional<QString>, std::optional<qint64>) override { co_return QByteArray("{}"); }
    QCoro::Task<QByteArray> enableRaw(qint64) override { co_return QByteArray("{}"); }
};

// Eight activity views with ids from `firstId`, named with `suffix`.
AnalyticsViewsResponse overviewBenchViews(qint64 firstId, const QString &suffix)
{
    QString text = QStringLiteral("{\"views\": [");
    for (int i = 0; i < 8; ++i)
        text += QStringLiteral("%1{\"id\": %2, \"kind\": \"activity\", \"name\": \"Active %2%3\", \"position\": %4}")
                    .arg(i ? "," : "")
                    .arg(firstId + i)
                    .arg(suffix)
                    .arg(i);
    text += QStringLiteral("]}");
    return AnalyticsService::decodeAnalytics<AnalyticsViewsResponse>(text.toUtf8());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    registerAppFonts();
    auto service = std::make_shared<OverviewBenchService>();
    AnalyticsSession session{[] {}, nullptr};
    AnalyticsIndexStore index{service, QStringLiteral("bench.overview.index"), session};
    AnalyticsToasts toasts;
    FakePollClock clock;
    AnalyticsAppStore store(1, std::nullopt, service, index, toasts, clock, session, AnalyticsAppStore::Options{});
    store.updateToday(QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC));

    QWidget host;
    host.resize(1180, 760);
    auto *tab = new AnalyticsOverviewTab(store, &host);
    tab->resize(1180, 760);
    const AnalyticsViewCard cardValue = AnalyticsService::decodeAnalytics<AnalyticsViewCard>(QByteArray(kOverviewBenchCard));
    QImage image(tab->size(), QImage::Format_ARGB32_Premultiplied);
    const auto fillLayOutAndPaint = [&] {
        for (AnalyticsViewCardView *c : tab->views()->cards())
            c->loader()->setValue(cardValue, QStringLiteral("c"), true);
        // What the event loop delivers before the frame is painted (polish and layout requests). All
        // of it: a pass that delivers one kind leaves the rest in the queue, which then grows round by
        // round and makes every later post and delete slower, as no app's queue does.
        QCoreApplication::sendPostedEvents();
        image.fill(Qt::transparent);
        QPainter p(&image);
        tab->render(&p);
    };

    // Built again: each round's views are new, so the section deletes the eight cards and makes eight.
    // The old cards go as the event loop would delete them after the change, within the round: a round
    // that left them would pile up cards the app never keeps, each still answering the model.
    qint64 firstId = 100;
    tab->model()->views()->setValue(overviewBenchViews(firstId, QString()), QStringLiteral("k"), true);
    fillLayOutAndPaint();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const bench::Stats rebuilt = bench::measure(15, [&] {
        firstId += 8;
        tab->model()->views()->setValue(overviewBenchViews(firstId, QString()), QStringLiteral("k"), true);
        fillLayOutAndPaint();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    if (tab->views()->cards().size() != 8)
        std::abort();
    bench::report("eight Overview cards rebuilt (made, filled, laid out, painted)", rebuilt, bench::kFrameMs);

    // Kept: the same views renamed.
    int round = 0;
    const bench::Stats renamed = bench::measure(15, [&] {
        tab->model()->views()->setValue(overviewBenchViews(firstId, QStringLiteral(" (%1)").arg(++round)), QStringLiteral("k"), true);
        fillLayOutAndPaint();
    });
    bench::report("eight Overview cards kept and renamed (laid out, painted)", renamed, bench::kFrameMs);
    return 0;
}
