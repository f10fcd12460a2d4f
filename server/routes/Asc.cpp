#include "core/Api.h"
#include "routes/Routes.h"

namespace standin {

void registerAscRoutes(Api &api)
{
    (void)api;
}

} // namespace standin
