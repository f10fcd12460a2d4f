/*
 * Hooks three funnel pages into the analytics frame as factories, and adds a capture routine that
 * drives the same pages for screenshots. A factory builds its tab when called with the app's store
 * and a parent widget. The capture routine fetches the account's apps, opens the three pages for
 * the first one in turn, and runs the event loop until the tab has its data before the picture is
 * taken. Its waits are synchronous, so the ready checks use their tab before the next page is
 * opened.
 */
#include "analytics/funnels/FunnelPages.h"

#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/frame/AnalyticsPageRegistry.h"
#include "analytics/funnels/ComparePage.h"
#include "analytics/funnels/CustomFunnelPage.h"
#include "analytics/funnels/FunnelPage.h"
#include "app/shell/ScreenshotMode.h"
#include "service/APIClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>

#include <QCoro/QCoroTask>

namespace {

// Polls the condition between event loop slices of at most 20 ms, so replies and timers go on
// working during the wait. The condition is asked again for the return value, so it must bear
// repeated calls.
bool funnelCaptureWait(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The three pages of the first analytics app of the signed-in account, in the main window's
// analytics frame, as the demo shows them.
void captureFunnelPages(const ScreenshotBoth &both, const ScreenshotFrame &frame)
{
    std::optional<qint64> inbox;
    // A failed request ends the capture quietly, as does an empty app list: no id, no pictures.
    try {
        const QByteArray bytes = QCoro::waitFor(APIClient::shared().request(QStringLiteral("analytics/apps")));
        const QJsonArray apps = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("apps")).toArray();
        if (!apps.isEmpty())
            inbox = apps.first().toObject().value(QStringLiteral("id")).toInteger();
    } catch (...) {
    }
    if (!inbox)
        return;
    // The result of the 8 second wait is ignored, so a page that is still loading is shot as it
    // stands.
    const auto shoot = [&both, &frame](const QString &name, const std::function<bool()> &ready) {
        funnelCaptureWait(ready, 8000);
        // A condition that stays false makes this a plain 300 ms pause with events running.
        funnelCaptureWait([] { return false; }, 300);
        both(*frame.window, name);
    };
    frame.open(*inbox, AnalyticsPage::plain(AnalyticsPage::Kind::funnel));
    if (auto *tab = frame.shown<AnalyticsFunnelTab>())
        shoot(QStringLiteral("analytics-funnel"), [tab] { return tab->view() != nullptr && !tab->report().isLoading(); });
    frame.open(*inbox, AnalyticsPage::plain(AnalyticsPage::Kind::compare));
    if (auto *tab = frame.shown<AnalyticsCompareTab>())
        shoot(QStringLiteral("analytics-compare"), [tab] { return tab->view() != nullptr && !tab->report().isLoading(); });
    frame.open(*inbox, AnalyticsPage::customFunnel(std::nullopt));
    if (auto *tab = frame.shown<AnalyticsCustomFunnelTab>()) {
        CustomFunnelEditor &editor = tab->editor();
        editor.setName(QStringLiteral("Paywall to annual trial"));
        editor.setEvent(QStringLiteral("paywall_view"), 1);
        // The second step must be added before its event, property and value are set under number
        // 2.
        editor.addStep();
        editor.setEvent(QStringLiteral("trial_start"), 2);
        editor.setProp(QStringLiteral("plan"), 2);
        editor.setValue(QStringLiteral("annual"), 2);
        shoot(QStringLiteral("analytics-custom-funnel"), [&editor] {
            return editor.preview().kind() == CustomFunnelEditor::Preview::Kind::ok && !editor.isRefreshing() && !editor.hasPendingPreview();
        });
    }
}

} // namespace

void registerAnalyticsFunnelPages()
{
    registerAnalyticsPage(AnalyticsPage::Kind::funnel, [](AnalyticsAppStore &store, QWidget *parent) -> QWidget * {
        return new AnalyticsFunnelTab(store, parent);
    });
    registerAnalyticsPage(AnalyticsPage::Kind::compare, [](AnalyticsAppStore &store, QWidget *parent) -> QWidget * {
        return new AnalyticsCompareTab(store, parent);
    });
    registerAnalyticsPage(AnalyticsPage::Kind::customFunnel, [](AnalyticsAppStore &store, QWidget *parent) -> QWidget * {
        return new AnalyticsCustomFunnelTab(store, store.page().number(), parent);
    });
    registerScreenshotCapture(&captureFunnelPages);
}
