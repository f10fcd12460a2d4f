// The screenshot captures of the paths, retention and revenue pages: the demo account's first
// analytics apps, each page in a window of the main window's size.
#include "analytics/reports/AnalyticsReportPages.h"

#include "app/shell/ScreenshotMode.h"
#include "service/APIClient.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {

bool reportsCaptureWait(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A window of the main window's size on the page background, scrolling the page.
class ReportsCaptureWindow : public QWidget {
public:
    explicit ReportsCaptureWindow(QWidget *page)
    {
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *inner = new QWidget();
        auto *l = new QVBoxLayout(inner);
        l->setContentsMargins(24, 24, 24, 24);
        l->addWidget(page);
        scroll->setWidget(inner);
        scroll->viewport()->setAutoFillBackground(false);
        inner->setAutoFillBackground(false);
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(scroll);
        resize(1180, 760);
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::pageBackground()); }
};

QList<qint64> reportsCaptureInboxes()
{
    QList<qint64> out;
    try {
        const QByteArray bytes = QCoro::waitFor(APIClient::shared().request(QStringLiteral("analytics/apps")));
        for (const QJsonValue &app : QJsonDocument::fromJson(bytes).object().value(QStringLiteral("apps")).toArray())
            out.append(app.toObject().value(QStringLiteral("id")).toInteger());
    } catch (...) {
    }
    return out;
}

void captureReportPages(const ScreenshotSave &save)
{
    const QList<qint64> inboxes = reportsCaptureInboxes();
    if (inboxes.isEmpty())
        return;
    const qint64 first = inboxes.first();

    {
        auto store = AnalyticsAppStore::forRoute(first, AnalyticsPage::paths(QStringLiteral("onboarding_complete")));
        auto *tab = new AnalyticsPathsTab(*store);
        ReportsCaptureWindow window(tab);
        window.show();
        reportsCaptureWait([&] { return tab->model().report().value() && !tab->model().report().isLoading(); }, 8000);
        save(window, QStringLiteral("analytics-paths"));
        // A node of the first level opened, as a click does.
        if (AnalyticsPathsContent *content = tab->pathsContent(); content && content->flow()) {
            const AnalyticsPathsGeometry::Layout l = content->flow()->currentLayout();
            if (l.columns.size() > 1)
                for (const AnalyticsPathsGeometry::PlacedNode &n : l.columns[1])
                    if (n.expandable && !n.open) {
                        content->flow()->openNode(1, n.key);
                        break;
                    }
            save(window, QStringLiteral("analytics-paths-opened"));
        }
    }
    {
        auto store = AnalyticsAppStore::forRoute(first, AnalyticsPage::plain(AnalyticsPage::Kind::retention));
        auto *tab = new AnalyticsRetentionTab(*store);
        ReportsCaptureWindow window(tab);
        window.show();
        reportsCaptureWait([&] { return tab->model().report().value() && !tab->model().report().isLoading() && tab->model().eventNames(); }, 8000);
        save(window, QStringLiteral("analytics-retention"));
    }
    // Two apps: their revenue sources differ (one with a failing provider, one with none).
    for (int i = 0; i < std::min<qsizetype>(2, inboxes.size()); ++i) {
        auto store = AnalyticsAppStore::forRoute(inboxes[i], AnalyticsPage::plain(AnalyticsPage::Kind::revenue));
        auto *tab = new AnalyticsRevenueTab(*store);
        ReportsCaptureWindow window(tab);
        window.show();
        reportsCaptureWait([&] { return tab->model().report().value() && !tab->model().report().isLoading(); }, 8000);
        save(window, i == 0 ? QStringLiteral("analytics-revenue") : QStringLiteral("analytics-revenue-second-app"));
    }
}

} // namespace

void registerAnalyticsReportScreenshots() { registerScreenshotCapture(&captureReportPages); }
