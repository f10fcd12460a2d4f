#pragma once
// Saved copies of backend answers, one JSON file per key under the application's data folder
// ("<data>/Quenmoor/cache"), encoded with the models' own field names. Saves run on a worker
// thread and replace files atomically; reads run on the caller's thread. Nothing here reports
// a failure: a file that can't be written, read or decoded is simply no saved copy.
#include "service/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>

#include <functional>
#include <optional>

// The cache folder (worked out and created on first use).
QString cacheFolderURL();
// The file of a key: "/", ":", "?", "=" and "&" replaced by "_", then ".json", in the cache folder.
QString cacheFileURL(const QString &key);
// The file's modification date (when the last save wrote it, by the app's clock); nothing when missing.
std::optional<QDateTime> cacheModificationDate(const QString &key);
void removeCacheFile(const QString &key);
// Deletes the cache folder with everything in it; saves that started before it never land.
void removeAllCacheFiles();

// Tests: use another folder; wait for the pending background saves; wait (at most `ms`) for
// the saved copies being read on the cache's own threads, and what their readers do with them
// there: true when none is left.
void setCacheFolderForTesting(const QString &folder);
void waitForCacheWritesForTesting();
bool waitForCacheReadsForTesting(int ms);

namespace cachedetail {
// Schedules the background write: `encodeValue` runs on the worker; a failure (exception) or
// an empty result writes nothing.
void scheduleWrite(const QString &file, std::function<QByteArray()> encodeValue);
std::optional<QByteArray> readFile(const QString &file);
// Runs `work` on a worker thread; the future carries its result.
QFuture<std::optional<QByteArray>> readFileAsync(const QString &file);
} // namespace cachedetail

// Saves a copy of the value under the key in the background and returns at once.
template <class T>
void saveCachedResponse(const T &value, const QString &key)
{
    cachedetail::scheduleWrite(cacheFileURL(key), [copy = value]() { return json::encode(copy, json::Keys::plain); });
}

// The saved copy of the key, or nothing when missing or when it doesn't decode as T.
template <class T>
std::optional<T> readCachedResponse(const QString &key)
{
    const std::optional<QByteArray> bytes = cachedetail::readFile(cacheFileURL(key));
    if (!bytes)
        return std::nullopt;
    try {
        return json::decode<T>(*bytes, json::Keys::plain);
    } catch (const json::DecodeError &) {
        return std::nullopt;
    }
}

// The saved copy read and decoded on a worker thread; for files large enough to hold up the
// window (the research results at start-up).
template <class T>
QCoro::Task<std::optional<T>> readCachedResponseAsync(QString key)
{
    const QString file = cacheFileURL(key);
    QFuture<std::optional<QByteArray>> reading = cachedetail::readFileAsync(file);
    const auto decoded = reading.then([](const std::optional<QByteArray> &bytes) -> std::optional<T> {
        if (!bytes)
            return std::nullopt;
        try {
            return json::decode<T>(*bytes, json::Keys::plain);
        } catch (const json::DecodeError &) {
            return std::nullopt;
        }
    });
    std::optional<T> value = co_await decoded;
    co_return value;
}
