#pragma once
// The pages of one app's analytics, registered by the areas that build them (src/Sections.cpp
// calls each area's register function at start-up), so that the frame does not depend on them.
// A page without a registered view shows an empty card with the page's title.
#include "app/AnalyticsPage.h"

#include <functional>

class AnalyticsAppStore;
class QWidget;

// Makes the view of a page over the frame's store. The view keeps a reference to the store for
// its own life; the frame deletes the view before the store.
using AnalyticsPageFactory = std::function<QWidget *(AnalyticsAppStore &store, QWidget *parent)>;

// A later registration for the same kind replaces the earlier one.
void registerAnalyticsPage(AnalyticsPage::Kind kind, AnalyticsPageFactory factory);
bool hasAnalyticsPage(AnalyticsPage::Kind kind);

// A fresh view for the store's current page kind: the registered one, else the empty card.
QWidget *makeAnalyticsPage(AnalyticsPage::Kind kind, AnalyticsAppStore &store, QWidget *parent);

// Forgets every registration (tests).
void clearAnalyticsPagesForTesting();
