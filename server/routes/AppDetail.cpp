#include "core/Api.h"
#include "routes/Routes.h"

namespace standin {

void registerAppDetailRoutes(Api &api)
{
    (void)api;
}

} // namespace standin
