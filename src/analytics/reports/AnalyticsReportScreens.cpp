// The screenshot captures of the paths, retention and revenue pages: the demo account's first
// analytics apps, each page in the main window's analytics frame.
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

// Runs the event loop in slices of up to 20 ms until done() holds or ms have passed, so network
// answers and repaints go on during the wait. The last call to done() counts an answer that
// arrived in the final slice. The captures below ignore the result and save what the page shows
// even after a timeout.
bool reportsCaptureWait(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The app ids in the order of the answer. QCoro::waitFor blocks here while events keep running; a
// thrown error, or an answer without an "apps" array, ends in an empty list, which makes
// captureReportPages() save nothing.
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

void captureReportPages(const ScreenshotSave &save, const ScreenshotFrame &frame)
{
    const QList<qint64> inboxes = reportsCaptureInboxes();
    if (inboxes.isEmpty())
        return;
    const qint64 first = inboxes.first();

    frame.open(first, AnalyticsPage::paths(QStringLiteral("onboarding_complete")));
    if (auto *tab = frame.shown<AnalyticsPathsTab>()) {
        // A report can hold a value while a newer load runs, so both tests are needed before the
        // picture is taken.
        reportsCaptureWait([&] { return tab->model().report().value() && !tab->model().report().isLoading(); }, 8000);
        save(*frame.window, QStringLiteral("analytics-paths"));
        // A node of the first level opened, as a click does.
        if (AnalyticsPathsContent *content = tab->pathsContent(); content && content->flow()) {
            const AnalyticsPathsGeometry::Layout l = content->flow()->currentLayout();
            if (l.columns.size() > 1)
                for (const AnalyticsPathsGeometry::PlacedNode &n : l.columns[1])
                    if (n.expandable && !n.open) {
                        // One node is enough: the loop stops at the first closed, expandable node
                        // of column 1, the second column. The picture after it is saved even if no
                        // node qualified.
                        content->flow()->openNode(1, n.key);
                        break;
                    }
            save(*frame.window, QStringLiteral("analytics-paths-opened"));
        }
    }
    frame.open(first, AnalyticsPage::plain(AnalyticsPage::Kind::retention));
    if (auto *tab = frame.shown<AnalyticsRetentionTab>()) {
        // The event names count too, because the pills stay placeholders until eventNames() has a
        // value; after failed options it is an empty list, which also ends the wait.
        reportsCaptureWait([&] { return tab->model().report().value() && !tab->model().report().isLoading() && tab->model().eventNames(); }, 8000);
        save(*frame.window, QStringLiteral("analytics-retention"));
    }
    // Two apps: their revenue sources differ (one with a failing provider, one with none).
    for (int i = 0; i < std::min<qsizetype>(2, inboxes.size()); ++i) {
        frame.open(inboxes[i], AnalyticsPage::plain(AnalyticsPage::Kind::revenue));
        if (auto *tab = frame.shown<AnalyticsRevenueTab>()) {
            reportsCaptureWait([&] { return tab->model().report().value() && !tab->model().report().isLoading(); }, 8000);
            save(*frame.window, i == 0 ? QStringLiteral("analytics-revenue") : QStringLiteral("analytics-revenue-second-app"));
        }
    }
}

} // namespace

void registerAnalyticsReportScreenshots() { registerScreenshotCapture(&captureReportPages); }
