#include "core/Api.h"
#include "routes/Routes.h"

namespace standin {

void registerIntegrationRoutes(Api &api)
{
    (void)api;
}

} // namespace standin
