#pragma once
// The screens of the main window's sections and pushed routes, registered by the areas that
// build them (src/Sections.cpp calls each area's register function at start-up), so that the
// shell does not depend on them. A section without a registered screen shows an empty page with
// the section's title; a route without one shows an empty page too.
#include "app/AppSection.h"
#include "app/Route.h"

#include <functional>

class QWidget;
struct AppContext;

using SectionScreenFactory = std::function<QWidget *(AppContext &, QWidget *parent)>;
using RouteScreenFactory = std::function<QWidget *(AppContext &, const Route &, QWidget *parent)>;

// A later registration for the same section or route case replaces the earlier one.
void registerSectionScreen(AppSection section, SectionScreenFactory factory);
void registerRouteScreen(Route::Kind kind, RouteScreenFactory factory);
bool hasSectionScreen(AppSection section);
bool hasRouteScreen(Route::Kind kind);

// A fresh screen for the section or route: the registered one, else the empty page.
QWidget *makeSectionScreen(AppSection section, AppContext &context, QWidget *parent);
QWidget *makeRouteScreen(const Route &route, AppContext &context, QWidget *parent);

// Forgets every registration (tests).
void clearScreenRegistryForTesting();
