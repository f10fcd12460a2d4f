#include "core/Api.h"
#include "routes/Routes.h"

namespace standin {

void registerAppsRoutes(Api &api)
{
    (void)api;
}

} // namespace standin
