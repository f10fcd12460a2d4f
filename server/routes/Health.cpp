#include "core/Api.h"
#include "routes/Routes.h"

namespace standin {

void registerHealthRoutes(Api &api)
{
    // A liveness probe for scripts: GET /api/v1/health.
    api.get(QStringLiteral("health"), [](const Call &) {
        return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
    }, Auth::none);
}

} // namespace standin
