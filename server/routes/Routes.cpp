#include "routes/Routes.h"

namespace standin {

void registerAllRoutes(Api &api)
{
    registerHealthRoutes(api);
    registerKeywordRoutes(api);
    registerSignInRoutes(api);
    registerAuthRoutes(api);
}

} // namespace standin
