#include "routes/Routes.h"

namespace standin {

void registerAllRoutes(Api &api)
{
    registerHealthRoutes(api);
}

} // namespace standin
