#include "keywords/research/ResearchSection.h"

#include "app/AppContext.h"
#include "app/SectionRegistry.h"
#include "app/SyncManager.h"
#include "keywords/research/KeywordResearchView.h"
#include "keywords/research/KeywordResearchViewModel.h"
#include "service/APIClient.h"
#include "service/ResponseCache.h"

QCoro::Task<void> syncKeywordContext(std::shared_ptr<SyncPass> pass)
{
    const QByteArray bytes = co_await pass->api.request(QStringLiteral("keywords"));
    const auto context = APIClient::decode<KeywordResearchContext>(bytes);
    saveCachedResponse(context, QLatin1String(KeywordResearchViewModel::contextCacheKey));
}

void registerKeywordResearch()
{
    registerSectionScreen(AppSection::keywords, [](AppContext &context, QWidget *parent) -> QWidget * {
        return new KeywordResearchView(KeywordResearchViewModel::shared(), &context.router, parent);
    });
    registerSyncStep(syncorder::keywordsContext, QStringLiteral("keywords context"), &syncKeywordContext);
}
