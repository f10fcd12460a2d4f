#include "keywords/lists/ListsSection.h"

#include "app/AppContext.h"
#include "app/SectionRegistry.h"
#include "app/SyncManager.h"
#include "keywords/lists/KeywordListDetailView.h"
#include "keywords/lists/KeywordListsView.h"
#include "service/APIClient.h"
#include "service/Fetched.h"
#include "service/ResponseCache.h"

QCoro::Task<void> syncKeywordLists(std::shared_ptr<SyncPass> pass)
{
    // The request is made before it is awaited: this compiler can destroy the temporaries of a
    // co_await expression twice.
    QCoro::Task<QByteArray> request = pass->api.request(QStringLiteral("keyword-lists"));
    const QByteArray bytes = co_await std::move(request);
    // A pass stopped meanwhile (sign-out) must not write the old account's answer back into the
    // emptied cache.
    if (pass->isCancelled())
        co_return;
    // Decoded off the main thread; the pass may have stopped meanwhile.
    QCoro::Task<KeywordListsResponse> decoding = decodeOnWorker<KeywordListsResponse>(bytes);
    const KeywordListsResponse lists = co_await std::move(decoding);
    if (pass->isCancelled())
        co_return;
    saveCachedResponse(lists, QLatin1String(KeywordListsViewModel::cacheKey));
}

void registerKeywordLists()
{
    registerSectionScreen(AppSection::lists, [](AppContext &context, QWidget *parent) -> QWidget * {
        return new KeywordListsView(std::make_unique<KeywordListsViewModel>(context.api, context.auth), &context.router, parent);
    });
    registerRouteScreen(Route::Kind::list, [](AppContext &context, const Route &route, QWidget *parent) -> QWidget * {
        return new KeywordListDetailView(std::make_unique<KeywordListDetailViewModel>(route.id(), context.api, context.auth),
                                         &context.router, parent);
    });
    registerSyncStep(syncorder::keywordLists, QStringLiteral("keyword lists"), &syncKeywordLists);
}
