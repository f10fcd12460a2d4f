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

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

template <class T>
void cached(const QByteArray &bytes)
{
    static const QString key = [] {
        setCacheFolderForTesting(QDir::tempPath() + QStringLiteral("/quenmoor-fuzz-cache-%1").arg(QCoreApplication::applicationPid()));
        return QStringLiteral("fuzz_copy");
    }();
    QFile file(cacheFileURL(key));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(bytes);
    file.close();
    const std::optional<T> value = readCachedResponse<T>(key);
    if (!value)
        return;
    fuzzkit::roundTrip<T>(json::encode(*value, json::Keys::plain), json::Keys::plain, false, __PRETTY_FUNCTION__);
}

} // namespace

QM_FUZZ_DECODERS(cached<QList<TrackedAppListItem>>, cached<AppDetail>, cached<DashboardResponse>, cached<IconGeneratorContext>,
                 cached<KeywordHistoryResponse>, cached<KeywordListDetail>, cached<KeywordListsResponse>, cached<KeywordResearchContext>,
                 cached<std::optional<IntegrationsResponse>>)
