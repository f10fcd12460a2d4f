/*
 * Keeps one factory per section and one per route kind in a process-wide registry, and builds
 * screens from them on request. Registration has to come before the first request for a screen, or
 * that request gets the empty page. Both make functions take the same path: look up the factory,
 * call it, fall back to emptyPage when there is no result, and pass the widget through
 * namedScreen.
 */
#include "app/SectionRegistry.h"

#include "app/AppContext.h"
#include "app/AppRouter.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/Retire.h"

#include <QHash>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace {

struct Registry {
    QHash<AppSection, SectionScreenFactory> sections;
    QHash<int, RouteScreenFactory> routes;
};
Registry &registry()
{
    // Made on the first call, so a registration works however early it comes.
    static Registry r;
    return r;
}

QString routeTitle(const Route &route)
{
    switch (route.kind()) {
    case Route::Kind::app: return QStringLiteral("App");
    case Route::Kind::list: return QStringLiteral("Keyword List");
    case Route::Kind::optimize: return QStringLiteral("Metadata Optimizer");
    case Route::Kind::feedbackSetup: return QStringLiteral("Feedback Setup");
    case Route::Kind::analyticsApp: return appsection::title(AppSection::analytics);
    }
    return {};
}

// The page of a section (or route) whose screen is not part of this build yet: its title on
// the page background.
QWidget *emptyPage(const QString &title, AppRouter *backRouter, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("emptySectionPage"));
    page->setAccessibleName(title);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(14);
    // Only a route page gets a router and with it a Back button; a section is not pushed on the
    // path, so makeSectionScreen passes null.
    if (backRouter) {
        auto *back = new AppButton(QStringLiteral("Back"), QStringLiteral("chevron.left"), AppButtonVariant::ghost,
                                   AppButtonSize::small, page);
        // The router is the receiver, so Qt drops the connection if either the button or the
        // router goes away.
        QObject::connect(back, &AppButton::clicked, backRouter, &AppRouter::back);
        auto *row = new QHBoxLayout;
        row->addWidget(back);
        row->addStretch(1);
        layout->addLayout(row);
    }
    layout->addWidget(new PageTitle(title, std::nullopt, page));
    layout->addStretch(1);
    return page;
}

// A screen is named by its title where it has no name of its own: it takes the focus of the press
// that opened it (a row, a link, a section's button), and a screen reader says where the user is.
QWidget *namedScreen(QWidget *screen, const QString &title)
{
    // A name the factory has already set wins over the title.
    kit::namePage(screen, screen->accessibleName().isEmpty() ? title : screen->accessibleName());
    return screen;
}

} // namespace

void registerSectionScreen(AppSection section, SectionScreenFactory factory)
{
    registry().sections.insert(section, std::move(factory));
}

void registerRouteScreen(Route::Kind kind, RouteScreenFactory factory)
{
    registry().routes.insert(int(kind), std::move(factory));
}

bool hasSectionScreen(AppSection section)
{
    // Tells only that an entry exists. An empty factory counts here, although makeSectionScreen
    // would still show the empty page for it.
    return registry().sections.contains(section);
}

bool hasRouteScreen(Route::Kind kind)
{
    return registry().routes.contains(int(kind));
}

QWidget *makeSectionScreen(AppSection section, AppContext &context, QWidget *parent)
{
    const auto it = registry().sections.constFind(section);
    // Three cases end at the empty page: no entry, an empty std::function, which would throw if
    // called, and a factory that returns null. The factory runs while it sits in the hash, so it
    // must not register or clear screens itself.
    if (it != registry().sections.constEnd() && *it) {
        if (QWidget *screen = (*it)(context, parent))
            return namedScreen(screen, appsection::title(section));
    }
    return namedScreen(emptyPage(appsection::title(section), nullptr, parent), appsection::title(section));
}

QWidget *makeRouteScreen(const Route &route, AppContext &context, QWidget *parent)
{
    const auto it = registry().routes.constFind(int(route.kind()));
    if (it != registry().routes.constEnd() && *it) {
        // Unlike a section's factory, this one also receives the route, because the registry is
        // keyed by kind alone and the id or page has to come from the route itself.
        if (QWidget *screen = (*it)(context, route, parent))
            return namedScreen(screen, routeTitle(route));
    }
    return namedScreen(emptyPage(routeTitle(route), &context.router, parent), routeTitle(route));
}

void clearScreenRegistryForTesting()
{
    // Drops the factories only; widgets they have already made are not touched.
    registry() = Registry{};
}
