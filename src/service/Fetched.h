#pragma once
// One request awaited and decoded, with its failure kept as a value: the view models branch on
// what happened (answer, offline, unauthorized, any other error) after checking that they still
// exist and that the answer still belongs to the current session.
#include "service/APIClient.h"
#include "service/APIError.h"

#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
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

// A failure (the exception passed in) kept as a value.
template <class T>
Fetched<T> failedFetch(const std::exception_ptr &error)
{
    Fetched<T> out;
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        out.failure = e;
    } catch (const std::exception &e) {
        out.otherFailure = QString::fromLocal8Bit(e.what());
    }
    return out;
}

// An answer decoded with the backend's keys, or the decoding failure.
template <class T>
Fetched<T> decodeFetched(QByteArray bytes)
{
    try {
        Fetched<T> out;
        out.value = APIClient::decode<T>(bytes);
        return out;
    } catch (const std::exception &) {
        return failedFetch<T>(std::current_exception());
    }
}

// Awaits a request made by the caller (made before it is awaited, see the coroutine rules): its
// answer's bytes as they came, or its failure.
inline QCoro::Task<Fetched<QByteArray>> fetchBytes(QCoro::Task<QByteArray> request)
{
    std::exception_ptr error;
    Fetched<QByteArray> out;
    try {
        out.value = co_await std::move(request);
    } catch (const std::exception &) {
        error = std::current_exception();
    }
    if (error)
        co_return failedFetch<QByteArray>(error);
    co_return out;
}

// Where an answer is decoded: large answers go to a worker thread so the main thread stays free
// while they decode (the caller still resumes on its own thread).
enum class DecodeOn { callerThread, workerThread };

// Awaits a request made by the caller and decodes its answer with the backend's keys.
template <class T>
QCoro::Task<Fetched<T>> fetchDecoded(QCoro::Task<QByteArray> request, DecodeOn where = DecodeOn::callerThread)
{
    QCoro::Task<Fetched<QByteArray>> fetching = fetchBytes(std::move(request));
    Fetched<QByteArray> raw = co_await std::move(fetching);
    if (!raw.value)
        co_return Fetched<T>{std::nullopt, std::move(raw.failure), std::move(raw.otherFailure)};
    if (where == DecodeOn::callerThread)
        co_return decodeFetched<T>(std::move(*raw.value));
    QFuture<Fetched<T>> decoding = QtConcurrent::run(&decodeFetched<T>, std::move(*raw.value));
    Fetched<T> out = co_await decoding;
    co_return out;
}

// Decodes an answer with the backend's keys on a worker thread and hands the value back on the
// caller's thread; a decoding failure is thrown there as APIError::decoding, as decode<T> does.
template <class T>
QCoro::Task<T> decodeOnWorker(QByteArray bytes)
{
    QFuture<Fetched<T>> decoding = QtConcurrent::run(&decodeFetched<T>, std::move(bytes));
    Fetched<T> out = co_await decoding;
    if (out.failure)
        throw *out.failure;
    if (!out.value)
        throw APIError::decoding(out.otherFailure.value_or(QString()));
    co_return std::move(*out.value);
}
