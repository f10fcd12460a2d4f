#pragma once
// One request awaited and decoded, with its failure kept as a value: the view models branch on
// what happened (answer, offline, unauthorized, any other error) after checking that they still
// exist and that the answer still belongs to the current session.
#include "service/APIClient.h"
#include "service/APIError.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

template <class T>
struct Fetched {
    std::optional<T> value;
    std::optional<APIError> failure;      // what the client reported (decoding failures included)
    std::optional<QString> otherFailure;  // anything else that went wrong

    bool failedWith(APIError::Kind kind) const { return failure && failure->kind() == kind; }
    // The text a screen shows for a failure.
    QString errorText() const { return failure ? failure->errorDescription() : otherFailure.value_or(QString()); }
};

// Awaits a request made by the caller (made before it is awaited, see the coroutine rules) and
// decodes its answer with the backend's keys.
template <class T>
QCoro::Task<Fetched<T>> fetchDecoded(QCoro::Task<QByteArray> request)
{
    Fetched<T> out;
    try {
        const QByteArray bytes = co_await std::move(request);
        out.value = APIClient::decode<T>(bytes);
    } catch (const APIError &e) {
        out.failure = e;
    } catch (const std::exception &e) {
        out.otherFailure = QString::fromLocal8Bit(e.what());
    }
    co_return out;
}
