// Wires the analytics home, the frame of one app, the banners and the toast overlay into the main
// window.
#include "analytics/data/AnalyticsIndexStore.h"
#include "analytics/data/AnalyticsToasts.h"
#include "analytics/frame/AnalyticsAppView.h"
#include "analytics/frame/AnalyticsIndexView.h"
#include "analytics/frame/AnalyticsPromptBanner.h"
#include "analytics/frame/AnalyticsToastOverlay.h"
#include "app/AppContext.h"
#include "app/SectionRegistry.h"
#include "app/ShellHooks.h"

void registerAnalyticsFrame()
{
    // The calls here hand over factories; a widget is built when its lambda runs, with the parent
    // given to it then. AnalyticsIndexView keeps the store and the router by reference, so both
    // have to outlive the view.
    registerSectionScreen(AppSection::analytics, [](AppContext &context, QWidget *parent) -> QWidget * {
        return new AnalyticsIndexView(AnalyticsIndexStore::shared(), context.router, parent);
    });
    // The id and the page are read from the route passed to that call, so one registration serves
    // the different apps and pages.
    registerRouteScreen(Route::Kind::analyticsApp, [](AppContext &context, const Route &route, QWidget *parent) -> QWidget * {
        return new AnalyticsAppView(route.id(), route.page(), context.router, parent);
    });
    shellhooks::registerBanner(shellhooks::bannerorder::analyticsPrompt, [](AppContext &context, QWidget *parent) -> QWidget * {
        return new AnalyticsPromptBanner(context, AnalyticsPromptStore::shared(), parent);
    });
    shellhooks::registerBanner(shellhooks::bannerorder::analyticsUsage, [](AppContext &context, QWidget *parent) -> QWidget * {
        return new AnalyticsUsageBanner(context, parent);
    });
    // The context is left unused: the overlay needs just the shared toasts and the screen area,
    // which it gets as its parent.
    shellhooks::registerScreenOverlay([](AppContext &, QWidget *screenArea) -> QWidget * {
        return new AnalyticsToastOverlay(AnalyticsToasts::shared(), screenArea);
    });
}
