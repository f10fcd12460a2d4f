#include "keywords/research/ResearchSection.h"

#include "app/AppContext.h"
#include "app/SectionRegistry.h"
#include "app/SyncManager.h"
#include "keywords/research/KeywordResearchView.h"
#include "keywords/research/KeywordResearchViewModel.h"
#include "service/APIClient.h"
#include "service/Fetched.h"
#include "service/ResponseCache.h"

QCoro::Task<void> syncKeywordContext(std::shared_ptr<SyncPass> pass)
{
    // The request is made before it is awaited: this compiler can destroy the temporaries of a
    // co_await expression twice.
    QCoro::Task<QByteArray> request = pass->api.request(QStringLiteral("keywords"));
    const QByteArray bytes = co_await std::move(request);
    // A pass stopped meanwhile (sign-out) must not write the old account's answer back into the
    // emptied cache.
    if (pass->isCancelled())
        co_return;
    // Decoded off the main thread; the pass may have stopped meanwhile.
    QCoro::Task<KeywordResearchContext> decoding = decodeOnWorker<KeywordResearchContext>(bytes);
    const KeywordResearchContext context = co_await std::move(decoding);
    if (pass->isCancelled())
        co_return;
    saveCachedResponse(context, QLatin1String(KeywordResearchViewModel::contextCacheKey));
}

void registerKeywordResearch()
{
    registerSectionScreen(AppSection::keywords, [](AppContext &context, QWidget *parent) -> QWidget * {
        return new KeywordResearchView(KeywordResearchViewModel::shared(), &context.router, parent);
    });
    registerSyncStep(syncorder::keywordsContext, QStringLiteral("keywords context"), &syncKeywordContext);
}
