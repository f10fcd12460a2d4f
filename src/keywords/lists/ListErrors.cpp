/*
 * Sends a change and reduces its answer to success or failure, and holds the sign-out call out of
 * the header so that AuthStore can stay forward-declared there.
 */
#include "keywords/lists/ListErrors.h"

#include "service/AuthStore.h"

namespace listerrors {

QCoro::Task<Fetched<EmptyResponse>> sendChange(QCoro::Task<QByteArray> request)
{
    QCoro::Task<Fetched<QByteArray>> sending = fetchBytes(std::move(request));
    Fetched<QByteArray> raw = co_await std::move(sending);
    if (!raw.value)
        co_return Fetched<EmptyResponse>{std::nullopt, std::move(raw.failure), std::move(raw.otherFailure)};
    // Must come before decoding, because zero bytes are not valid JSON.
    if (raw.value->isEmpty())
        co_return Fetched<EmptyResponse>{EmptyResponse{}, std::nullopt, std::nullopt};
    co_return decodeFetched<EmptyResponse>(std::move(*raw.value));
}

void Status::signOut(AuthStore &auth)
{
    auth.signOut();
}

} // namespace listerrors
