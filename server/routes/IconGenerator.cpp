#include "core/Api.h"
#include "routes/Routes.h"

namespace standin {

void registerIconGeneratorRoutes(Api &api)
{
    (void)api;
}

} // namespace standin
