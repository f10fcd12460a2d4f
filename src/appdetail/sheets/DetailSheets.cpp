/*
 * Opens the dialogs that belong to the keywords tab, each filled from the view model's current
 * detail. connectKeywordSheets() ties the tab's requests to the open functions, which look up the
 * keyword by id, build the dialog with the page as parent and show it without blocking. If the
 * view model, its detail or the keyword is missing, the three keyword dialogs are not opened and
 * null is returned. Opportunities needs just the view model.
 */
#include "appdetail/sheets/DetailSheets.h"

#include "appdetail/AppDetailViewModel.h"
#include "appdetail/keywords/KeywordsTab.h"
#include "appdetail/sheets/OpportunitiesSheet.h"
#include "appdetail/performance/PanelCalculations.h"
#include "appdetail/sheets/RankTrendSheet.h"
#include "appdetail/sheets/RankingAppsSheet.h"
#include "keywords/research/PopularityTrendViews.h"

#include <QPointer>

namespace appdetail {

namespace {
// Returns a copy of the row. A filled result also proves that the model and its detail exist,
// which lets the callers dereference both without another check.
std::optional<TrackedKeywordRow> keywordOf(const AppDetailViewModel *model, qint64 keywordId)
{
    if (!model || !model->detail())
        return std::nullopt;
    for (const TrackedKeywordRow &k : model->detail()->keywords)
        if (k.id == keywordId)
            return k;
    return std::nullopt;
}
} // namespace

// The detail's own events take precedence over those of its appStore part. Presence decides, not
// content: an empty list that is present still wins. With neither, the map is empty.
ChangeMap rankTrendChanges(const AppDetail &detail)
{
    if (detail.changeEvents)
        return changeLabelsByDay(*detail.changeEvents);
    if (detail.appStore.changeEvents)
        return changeLabelsByDay(*detail.appStore.changeEvents);
    return {};
}

// Opens even before a detail has arrived, with no gap rows and iOS as the platform.
OpportunitiesSheet *openOpportunitiesSheet(QWidget *page, AppDetailViewModel *model)
{
    if (!model)
        return nullptr;
    const auto &detail = model->detail();
    auto *sheet = new OpportunitiesSheet(detail ? detail->gap : QList<GapRow>{},
                                         detail ? detail->trackedApp.effectivePlatform() : StorePlatform::ios, model->clock(), page);
    QPointer<AppDetailViewModel> guard(model);
    // The view model is the context object, so adding a term does not depend on the dialog staying
    // open.
    QObject::connect(sheet, &OpportunitiesSheet::termAdded, model, [guard](const QString &term) {
        if (!guard)
            return;
        // addKeywords() takes no argument, so the term has to be placed in the view model before
        // the call.
        guard->setNewKeywords(term);
        QCoro::connect(guard->addKeywords(), guard.data(), [] {});
    });
    sheet->open();
    return sheet;
}

RankingAppsSheet *openRankingAppsSheet(QWidget *page, AppDetailViewModel *model, qint64 keywordId)
{
    const auto row = keywordOf(model, keywordId);
    if (!row)
        return nullptr;
    auto *sheet = new RankingAppsSheet(*row, model->detail()->trackedApp.effectivePlatform(), &model->api(), page);
    sheet->open();
    return sheet;
}

RankTrendSheet *openRankTrendSheet(QWidget *page, AppDetailViewModel *model, qint64 keywordId, HistoryWriter *writer)
{
    const auto row = keywordOf(model, keywordId);
    if (!row)
        return nullptr;
    auto *sheet = new RankTrendSheet(*row, rankTrendChanges(*model->detail()), page);
    sheet->open();
    // The dialog is already visible when the local history starts loading. Without a writer this
    // step is left out and the dialog is still returned.
    if (writer)
        QCoro::connect(sheet->loadLocalHistory(writer), sheet, [] {});
    return sheet;
}

// A keyword without a popularity trend opens the dialog with an empty list of points.
PopularityTrendSheet *openPopularityTrendSheet(QWidget *page, AppDetailViewModel *model, qint64 keywordId)
{
    const auto row = keywordOf(model, keywordId);
    if (!row)
        return nullptr;
    auto *sheet = new PopularityTrendSheet(row->term, row->popularityTrend.value_or(QList<PopularityPoint>{}), page);
    // Deletes the dialog when it closes; otherwise it would stay alive as a child of the page.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

// The page is the context object, so the connections end with it. The guard turns into a null
// pointer once the view model is gone, which the open functions accept. writer is called anew for
// each rank trend request and therefore must hold a callable, though it may return null.
void connectKeywordSheets(QWidget *page, KeywordsTab *tab, AppDetailViewModel *model, std::function<HistoryWriter *()> writer)
{
    QPointer<AppDetailViewModel> guard(model);
    QObject::connect(tab, &KeywordsTab::opportunitiesRequested, page, [page, guard] { openOpportunitiesSheet(page, guard); });
    QObject::connect(tab, &KeywordsTab::rankingAppsRequested, page, [page, guard](qint64 id) { openRankingAppsSheet(page, guard, id); });
    QObject::connect(tab, &KeywordsTab::popularityTrendRequested, page, [page, guard](qint64 id) { openPopularityTrendSheet(page, guard, id); });
    QObject::connect(tab, &KeywordsTab::rankTrendRequested, page,
                     [page, guard, writer = std::move(writer)](qint64 id) { openRankTrendSheet(page, guard, id, writer()); });
}

} // namespace appdetail
