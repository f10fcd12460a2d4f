#include "routes/Routes.h"

namespace standin {

void registerAllRoutes(Api &api)
{
    registerHealthRoutes(api);
    registerEchoRoutes(api);
    registerKeywordRoutes(api);
    registerSignInRoutes(api);
    registerAuthRoutes(api);
    registerShellRoutes(api);
    registerCompetitorRoutes(api);
}

} // namespace standin
