#include "core/Api.h"
#include "routes/Routes.h"

namespace standin {

void registerReverseLookupRoutes(Api &api)
{
    (void)api;
}

} // namespace standin
