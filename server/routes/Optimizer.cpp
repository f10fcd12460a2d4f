#include "core/Api.h"
#include "routes/Routes.h"

namespace standin {

void registerOptimizerRoutes(Api &api)
{
    (void)api;
}

} // namespace standin
