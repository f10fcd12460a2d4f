/*
 * Connects the inbox's cache interface to the functions of the shared response cache. Reads and
 * writes pass on the value type and the key unchanged, while remove() deletes the file both at
 * once and through the key's write queue.
 */
#include "feedback/inbox/FeedbackInboxCache.h"

#include "service/ResponseCache.h"

std::optional<FeedbackInboxesResponse> DiskFeedbackCache::readInboxes(const QString &key)
{
    return readCachedResponse<FeedbackInboxesResponse>(key);
}

std::optional<FeedbackThreadsResponse> DiskFeedbackCache::readThreads(const QString &key)
{
    return readCachedResponse<FeedbackThreadsResponse>(key);
}

std::optional<FeedbackThreadDetail> DiskFeedbackCache::readThread(const QString &key)
{
    return readCachedResponse<FeedbackThreadDetail>(key);
}

void DiskFeedbackCache::write(const FeedbackInboxesResponse &value, const QString &key)
{
    saveCachedResponse(value, key);
}

void DiskFeedbackCache::write(const FeedbackThreadsResponse &value, const QString &key)
{
    saveCachedResponse(value, key);
}

void DiskFeedbackCache::write(const FeedbackThreadDetail &value, const QString &key)
{
    saveCachedResponse(value, key);
}

void DiskFeedbackCache::remove(const QString &key)
{
    // Deleting here takes effect without waiting for the queue; the queued removal below covers
    // writes that were still pending.
    removeCacheFile(key);
    // The removal also joins the key's write queue: it runs after the writes made before it, and an
    // empty result writes nothing.
    cachedetail::scheduleWrite(cacheFileURL(key), [key]() {
        removeCacheFile(key);
        return QByteArray();
    });
}
