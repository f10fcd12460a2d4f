#pragma once
// The sheets the app page opens from its Keywords tab: keyword opportunities (its "Add" tracks the
// term through the page's view model), the apps ranking for a keyword, and a keyword's rank
// history with the app's listing changes marked. Each is a heap dialog opened with open() and
// deleted on close.
#include "apps/AppDetailModels.h"
#include "ui/charts/ChangeMarkers.h"

#include <functional>

class AppDetailViewModel;
class HistoryWriter;
class KeywordsTab;
class OpportunitiesSheet;
class QWidget;
class RankTrendSheet;
class PopularityTrendSheet;
class RankingAppsSheet;

namespace appdetail {
// The listing changes a rank trend marks: the detail's own change events, else the App Store
// panel's, else none.
ChangeMap rankTrendChanges(const AppDetail &detail);

// Each returns the opened sheet, or null when the page has no detail (or no such keyword).
OpportunitiesSheet *openOpportunitiesSheet(QWidget *page, AppDetailViewModel *model);
RankingAppsSheet *openRankingAppsSheet(QWidget *page, AppDetailViewModel *model, qint64 keywordId);
// Starts the read of the keyword's positions kept on this computer from `writer`.
RankTrendSheet *openRankTrendSheet(QWidget *page, AppDetailViewModel *model, qint64 keywordId, HistoryWriter *writer);
// The keyword's weekly popularity history (deleted on close); null for a keyword the page lacks.
PopularityTrendSheet *openPopularityTrendSheet(QWidget *page, AppDetailViewModel *model, qint64 keywordId);

// Opens the sheets when the tab asks for them; `writer` gives the history writer when a rank trend
// opens (the application's own is made on first use).
void connectKeywordSheets(QWidget *page, KeywordsTab *tab, AppDetailViewModel *model, std::function<HistoryWriter *()> writer);
} // namespace appdetail
