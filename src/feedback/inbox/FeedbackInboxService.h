#pragma once
// The feedback inbox endpoints of the backend: inboxes, conversation pages, one conversation,
// status, review request, spam, delete and the multipart reply. Errors are the client's
// APIError, passed on unchanged; an answer that does not decode is APIError::decoding.
#include "feedback/inbox/FeedbackAttachments.h"
#include "feedback/inbox/FeedbackFilters.h"
#include "feedback/inbox/FeedbackRecords.h"
#include "service/APIClient.h"

#include <QCoro/QCoroTask>

class FeedbackInboxService {
public:
    virtual ~FeedbackInboxService() = default;
    virtual QCoro::Task<FeedbackInboxesResponse> inboxes() = 0;
    virtual QCoro::Task<FeedbackThreadsResponse> threads(FeedbackFilters filters, qint64 limit, qint64 offset) = 0;
    virtual QCoro::Task<FeedbackThreadDetail> thread(qint64 id) = 0;
    virtual QCoro::Task<FeedbackThreadDetail> setStatus(qint64 id, bool resolved) = 0;
    virtual QCoro::Task<FeedbackThreadDetail> requestReview(qint64 id) = 0;
    virtual QCoro::Task<FeedbackRemovalResponse> markSpam(qint64 id) = 0;
    virtual QCoro::Task<FeedbackRemovalResponse> deleteThread(qint64 id) = 0;
    virtual QCoro::Task<FeedbackThreadDetail> reply(qint64 id, QString message, QList<FeedbackOutgoingFile> files, bool resolve) = 0;
};

class LiveFeedbackInboxService : public FeedbackInboxService {
public:
    struct StatusBody {
        QString status;
        static auto jsonFields() { return std::make_tuple(json::field("status", &StatusBody::status)); }
    };

    explicit LiveFeedbackInboxService(APIClient &client = APIClient::shared()) : m_client(client) {}

    QCoro::Task<FeedbackInboxesResponse> inboxes() override;
    QCoro::Task<FeedbackThreadsResponse> threads(FeedbackFilters filters, qint64 limit, qint64 offset) override;
    QCoro::Task<FeedbackThreadDetail> thread(qint64 id) override;
    QCoro::Task<FeedbackThreadDetail> setStatus(qint64 id, bool resolved) override;
    QCoro::Task<FeedbackThreadDetail> requestReview(qint64 id) override;
    QCoro::Task<FeedbackRemovalResponse> markSpam(qint64 id) override;
    QCoro::Task<FeedbackRemovalResponse> deleteThread(qint64 id) override;
    QCoro::Task<FeedbackThreadDetail> reply(qint64 id, QString message, QList<FeedbackOutgoingFile> files, bool resolve) override;

    // The multipart form of a reply: "message", "resolve", then one "attachments[]" per file.
    static MultipartForm replyForm(const QString &message, const QList<FeedbackOutgoingFile> &files, bool resolve,
                                   const QString &boundary);
    // "QuenmoorBoundary-" and a new upper-case UUID.
    static QString newBoundary();
    // The encoded body of replyForm (run on a worker thread).
    static QByteArray replyBody(const QString &message, const QList<FeedbackOutgoingFile> &files, bool resolve,
                                const QString &boundary);

private:
    static QString threadPath(qint64 id) { return QStringLiteral("inbox/threads/") + QString::number(id); }
    APIClient &m_client;
};
