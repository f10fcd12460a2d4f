#include "core/Api.h"
#include "routes/Routes.h"

namespace standin {

void registerDashboardRoutes(Api &api)
{
    (void)api;
}

} // namespace standin
