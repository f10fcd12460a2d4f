#include "core/Api.h"
#include "routes/Routes.h"

namespace standin {

void registerKeywordListRoutes(Api &api)
{
    (void)api;
}

} // namespace standin
