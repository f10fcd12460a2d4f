#include "keywords/lists/ListErrors.h"

#include "service/APIClient.h"
#include "service/APIError.h"

namespace listerrors {

Failure Failure::from(const std::exception &error)
{
    Failure f;
    if (const auto *api = dynamic_cast<const APIError *>(&error)) {
        f.message = api->errorDescription();
        f.offline = api->kind() == APIError::Kind::offline;
        f.unauthorized = api->kind() == APIError::Kind::unauthorized;
    } else {
        f.message = QString::fromLocal8Bit(error.what());
    }
    return f;
}

void validateEmptyAnswer(const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        APIClient::decode<EmptyResponse>(bytes);
}

} // namespace listerrors
