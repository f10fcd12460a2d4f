/*
 * Registers the factories that build the live, users and single-install pages and the installs
 * list model, and adds a screenshot capture of those pages. The factories only run when a page or
 * the model is asked for. The capture searches the service for one app with live events and one
 * that never received any, then opens the pages that suit each. A failed request leaves out the
 * pictures that depend on it and does not stop the program.
 */
#include "analytics/users/AnalyticsUserPages.h"

void registerAnalyticsUserScreenshots();

#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/frame/AnalyticsPageRegistry.h"
#include "analytics/users/AnalyticsLiveTab.h"
#include "analytics/users/AnalyticsUserTab.h"
#include "analytics/users/AnalyticsUsersTab.h"
#include "analytics/users/AnalyticsUsersModel.h"
#include "app/shell/ScreenshotMode.h"
#include "service/APIClient.h"
#include "ui/Theme.h"
#include "analytics/users/LiveRecords.h"

#include <QPainter>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

void registerAnalyticsUserPages()
{
    registerAnalyticsUserScreenshots();
    // usersFactory() gives a reference to the stored function, so this assignment installs the
    // factory. The model is a child of the store and is destroyed with it.
    AnalyticsAppStore::usersFactory() = [](AnalyticsAppStore &store) -> QObject * {
        return new AnalyticsUsersModel(store, std::chrono::milliseconds(350), &store);
    };
    registerAnalyticsPage(AnalyticsPage::Kind::live, [](AnalyticsAppStore &store, QWidget *parent) -> QWidget * {
        return new AnalyticsLiveTab(store, PollClock::system(), parent);
    });
    registerAnalyticsPage(AnalyticsPage::Kind::users, [](AnalyticsAppStore &store, QWidget *parent) -> QWidget * {
        // The store hands its model out as a plain QObject; if it is absent or of another type, no
        // page is made.
        auto *model = qobject_cast<AnalyticsUsersModel *>(store.users());
        if (!model)
            return nullptr;
        return new AnalyticsUsersTab(store, *model, parent);
    });
    registerAnalyticsPage(AnalyticsPage::Kind::user, [](AnalyticsAppStore &store, QWidget *parent) -> QWidget * {
        // The install's row number is read from the store's current page at the moment the factory
        // runs; a page without a number gives 0.
        return new AnalyticsUserTab(store, store.page().number().value_or(0), parent);
    });
}

namespace {

// One page of an app in the main window's analytics frame, once its first answers are in.
void captureUsersPage(const ScreenshotBoth &save, const ScreenshotFrame &frame, qint64 inbox, const AnalyticsPage &page, const QString &name,
                      int settleMs)
{
    frame.open(inbox, page);
    // Gives the page's requests time to be answered; a picture taken at once could show the
    // loading state.
    settleScreenshot(settleMs);
    save(*frame.window, name);
}

void captureUsersPages(const ScreenshotBoth &save, const ScreenshotFrame &frame)
{
    LiveAnalyticsService service(APIClient::shared());
    std::optional<AnalyticsIndexResponse> index;
    try {
        // waitFor() runs a nested event loop until the answer is in, so the capture can be written
        // as a plain sequence.
        index = QCoro::waitFor(service.apps(std::nullopt, std::nullopt));
    } catch (...) {
        return;
    }
    // An app whose live report has events, and one that never sent any.
    std::optional<qint64> busy, silent;
    // The first match is kept for each kind. An app with no events now but with a lastReceivedAt
    // fits neither, and a failed request skips just that app.
    for (const AnalyticsIndexApp &app : index->apps) {
        try {
            const LiveReport live = QCoro::waitFor(service.get<LiveReport>(app.header.id, QStringLiteral("live"), {}));
            if (!busy && !live.events.isEmpty())
                busy = app.header.id;
            if (!silent && !live.lastReceivedAt)
                silent = app.header.id;
        } catch (...) {
        }
    }
    if (busy) {
        captureUsersPage(save, frame, *busy, AnalyticsPage::plain(AnalyticsPage::Kind::live), QStringLiteral("analytics-live"), 2000);
        captureUsersPage(save, frame, *busy, AnalyticsPage::plain(AnalyticsPage::Kind::users), QStringLiteral("analytics-users"), 2000);
        // The most recently seen install's page, and the page of an install the app does not have.
        std::unique_ptr<AnalyticsAppStore> store = AnalyticsAppStore::forRoute(*busy, std::nullopt);
        try {
            const auto page = QCoro::waitFor(store->service().get<AnalyticsInstallSearchResult>(*busy, QStringLiteral("installs"), {}));
            if (!page.installs.isEmpty())
                captureUsersPage(save, frame, *busy, AnalyticsPage::user(page.installs.first().id), QStringLiteral("analytics-user"), 2000);
        } catch (...) {
        }
        captureUsersPage(save, frame, *busy, AnalyticsPage::user(1), QStringLiteral("analytics-user-problem"), 1500);
    }
    if (silent)
        captureUsersPage(save, frame, *silent, AnalyticsPage::plain(AnalyticsPage::Kind::live), QStringLiteral("analytics-live-first-event"), 1500);
}

} // namespace

void registerAnalyticsUserScreenshots()
{
    // Keeps the capture registered once, however often this is called.
    static bool registered = false;
    if (!registered)
        registerScreenshotCapture(&captureUsersPages);
    registered = true;
}
