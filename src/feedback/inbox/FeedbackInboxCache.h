#pragma once
// Saved copies of the feedback inbox in the shared response cache: the inbox list, the first
// page of each filter setting and each conversation. Writes run in the background; a key's
// writes and its removal land in the order they were made.
#include "feedback/inbox/FeedbackRecords.h"

#include <QString>

#include <optional>

class FeedbackInboxCache {
public:
    virtual ~FeedbackInboxCache() = default;
    virtual std::optional<FeedbackInboxesResponse> readInboxes(const QString &key) = 0;
    virtual std::optional<FeedbackThreadsResponse> readThreads(const QString &key) = 0;
    virtual std::optional<FeedbackThreadDetail> readThread(const QString &key) = 0;
    virtual void write(const FeedbackInboxesResponse &value, const QString &key) = 0;
    virtual void write(const FeedbackThreadsResponse &value, const QString &key) = 0;
    virtual void write(const FeedbackThreadDetail &value, const QString &key) = 0;
    virtual void remove(const QString &key) = 0;
};

class DiskFeedbackCache : public FeedbackInboxCache {
public:
    std::optional<FeedbackInboxesResponse> readInboxes(const QString &key) override;
    std::optional<FeedbackThreadsResponse> readThreads(const QString &key) override;
    std::optional<FeedbackThreadDetail> readThread(const QString &key) override;
    void write(const FeedbackInboxesResponse &value, const QString &key) override;
    void write(const FeedbackThreadsResponse &value, const QString &key) override;
    void write(const FeedbackThreadDetail &value, const QString &key) override;
    // Queued behind the key's pending writes, so an earlier write never brings the file back.
    void remove(const QString &key) override;
};
