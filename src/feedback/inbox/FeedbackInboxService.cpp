/*
 * Makes the inbox's backend calls: each one builds a path, awaits the bytes from the APIClient and
 * decodes them into its response type. The service holds nothing but a reference to the client,
 * which must outlive it and its running calls. Status changes, review requests and replies return
 * the conversation's detail, while spam and deletion return a removal response. A reply takes a
 * longer way, with its body encoded on a worker thread before a prepared request is sent.
 */
#include "feedback/inbox/FeedbackInboxService.h"

#include <QCoro/QCoroFuture>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

QCoro::Task<FeedbackInboxesResponse> LiveFeedbackInboxService::inboxes()
{
    const QByteArray bytes = co_await m_client.request(QStringLiteral("inbox/inboxes"));
    co_return APIClient::decode<FeedbackInboxesResponse>(bytes);
}

QCoro::Task<FeedbackThreadsResponse> LiveFeedbackInboxService::threads(FeedbackFilters filters, qint64 limit, qint64 offset)
{
    const QByteArray bytes =
        co_await m_client.request(QStringLiteral("inbox/threads"), HTTPMethod::get, filters.queryItems(limit, offset));
    co_return APIClient::decode<FeedbackThreadsResponse>(bytes);
}

QCoro::Task<FeedbackThreadDetail> LiveFeedbackInboxService::thread(qint64 id)
{
    const QByteArray bytes = co_await m_client.request(threadPath(id));
    co_return APIClient::decode<FeedbackThreadDetail>(bytes);
}

QCoro::Task<FeedbackThreadDetail> LiveFeedbackInboxService::setStatus(qint64 id, bool resolved)
{
    // Resolving conversation 12 sends PATCH inbox/threads/12 with the status "resolved"; passing
    // false sends "open" and so reopens it.
    const StatusBody body{resolved ? QStringLiteral("resolved") : QStringLiteral("open")};
    const QByteArray bytes =
        co_await m_client.request(threadPath(id), HTTPMethod::patch, {}, json::encode(body, json::Keys::wire));
    co_return APIClient::decode<FeedbackThreadDetail>(bytes);
}

QCoro::Task<FeedbackThreadDetail> LiveFeedbackInboxService::requestReview(qint64 id)
{
    const QByteArray bytes = co_await m_client.request(threadPath(id) + QStringLiteral("/review-request"), HTTPMethod::post);
    co_return APIClient::decode<FeedbackThreadDetail>(bytes);
}

QCoro::Task<FeedbackRemovalResponse> LiveFeedbackInboxService::markSpam(qint64 id)
{
    const QByteArray bytes = co_await m_client.request(threadPath(id) + QStringLiteral("/spam"), HTTPMethod::post);
    co_return APIClient::decode<FeedbackRemovalResponse>(bytes);
}

QCoro::Task<FeedbackRemovalResponse> LiveFeedbackInboxService::deleteThread(qint64 id)
{
    // The same path as thread() reads; only the HTTP method makes it a deletion.
    const QByteArray bytes = co_await m_client.request(threadPath(id), HTTPMethod::delete_);
    co_return APIClient::decode<FeedbackRemovalResponse>(bytes);
}

QString LiveFeedbackInboxService::newBoundary()
{
    // The random part makes it practically impossible for the boundary to turn up inside the
    // message or a file, where it would end a part too early.
    return QStringLiteral("QuenmoorBoundary-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

MultipartForm LiveFeedbackInboxService::replyForm(const QString &message, const QList<FeedbackOutgoingFile> &files,
                                                  bool resolve, const QString &boundary)
{
    MultipartForm form;
    form.boundary = boundary;
    // "resolve" is sent in both cases, as "1" or "0", so the form has the same two fields whether
    // or not the conversation is resolved.
    form.fields = {{QStringLiteral("message"), message}, {QStringLiteral("resolve"), resolve ? QStringLiteral("1") : QStringLiteral("0")}};
    form.files.reserve(files.size());
    // The files share one field name and keep the order of the list.
    for (const FeedbackOutgoingFile &f : files)
        form.files.append(MultipartForm::File{QStringLiteral("attachments[]"), f.name, f.mimeType, f.data});
    return form;
}

QByteArray LiveFeedbackInboxService::replyBody(const QString &message, const QList<FeedbackOutgoingFile> &files, bool resolve,
                                               const QString &boundary)
{
    return replyForm(message, files, resolve, boundary).encoded();
}

QCoro::Task<FeedbackThreadDetail> LiveFeedbackInboxService::reply(qint64 id, QString message, QList<FeedbackOutgoingFile> files,
                                                                  bool resolve)
{
    // With its files the body can be tens of megabytes: it is put together on a worker thread, the
    // window stays responsive meanwhile.
    const QString boundary = newBoundary();
    // QtConcurrent::run stores its own copies of the arguments, so the worker does not depend on
    // this coroutine's variables. The same boundary goes into the body here and into the request
    // below; if they differed, the receiver could not split the parts.
    QFuture<QByteArray> encoding = QtConcurrent::run(&LiveFeedbackInboxService::replyBody, message, files, resolve, boundary);
    QByteArray body = co_await encoding;
    PreparedRequest request =
        m_client.multipartRequest(threadPath(id) + QStringLiteral("/messages"), HTTPMethod::post, boundary, std::move(body));
    const QByteArray bytes = co_await m_client.send(std::move(request));
    co_return APIClient::decode<FeedbackThreadDetail>(bytes);
}
