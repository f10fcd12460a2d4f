#include "core/Api.h"
#include "routes/Routes.h"

namespace standin {

void registerKeywordHistoryRoutes(Api &api)
{
    (void)api;
}

} // namespace standin
