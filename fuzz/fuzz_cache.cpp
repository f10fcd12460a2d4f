// The saved copies: the file of a cache key is read back as the screens read it, and what
// reads back must survive the round trip in the saved-copy form.
#include "FuzzKit.h"
#include "appstoreconnect/IntegrationsResponse.h"
#include "apps/AppDetailModels.h"
#include "apps/TrackedAppModels.h"
#include "dashboard/DashboardModels.h"
#include "icons/IconModels.h"
#include "keywords/history/KeywordHistoryModels.h"
#include "keywords/lists/KeywordListModels.h"
#include "keywords/research/KeywordModels.h"
#include "service/ResponseCache.h"

using fuzzkit::cached;

QM_FUZZ_DECODERS(cached<QList<TrackedAppListItem>>, cached<AppDetail>, cached<DashboardResponse>, cached<IconGeneratorContext>,
                 cached<KeywordHistoryResponse>, cached<KeywordListDetail>, cached<KeywordListsResponse>, cached<KeywordResearchContext>,
                 cached<std::optional<IntegrationsResponse>>)
