#include "routes/Routes.h"

namespace standin {

void registerAllRoutes(Api &api)
{
    registerHealthRoutes(api);
    registerAuthRoutes(api);
}

} // namespace standin
