/*
 * Turns each feedback setup operation into one HTTP request through APIClient and one decoded
 * record. The public methods only choose path, verb and optional JSON body, then hand back the
 * task made by call(), which does the awaiting and decoding. No result is kept between calls and
 * nothing is caught here, so a failure reaches whoever awaits the task.
 */
#include "feedback/setup/FeedbackSetupService.h"

#include "service/APIClient.h"

QString LiveFeedbackSetupService::inboxPath(qint64 inboxId, const QString &suffix)
{
    // With inboxId 7 and "/verify" this gives "inbox/inboxes/7/verify"; with the default suffix it
    // gives "inbox/inboxes/7", the path that update() and deleteInbox() share and tell apart by
    // verb.
    return QStringLiteral("inbox/inboxes/") + QString::number(inboxId) + suffix;
}

// The template body lives in this source file, so it can only be instantiated by the methods
// below; a use from another source file would not link. The verb travels as an int and is cast
// back to HTTPMethod, so callers must pass a value of that enum.
template <class T>
QCoro::Task<T> LiveFeedbackSetupService::call(QString path, int method, std::optional<QByteArray> body)
{
    QCoro::Task<QByteArray> requesting = m_api.request(std::move(path), HTTPMethod(method), {}, std::move(body));
    const QByteArray bytes = co_await std::move(requesting);
    co_return APIClient::decode<T>(bytes);
}

QCoro::Task<FeedbackSetupResponse> LiveFeedbackSetupService::setup()
{
    return call<FeedbackSetupResponse>(QStringLiteral("inbox/setup"), int(HTTPMethod::get), std::nullopt);
}

QCoro::Task<FeedbackEnableResponse> LiveFeedbackSetupService::enable(qint64 trackedAppId)
{
    // The body is encoded before call() starts, so the temporary EnableBody need not outlive this
    // statement.
    return call<FeedbackEnableResponse>(QStringLiteral("inbox/inboxes"), int(HTTPMethod::post),
                                        json::encode(EnableBody{trackedAppId}, json::Keys::wire));
}

QCoro::Task<FeedbackRotateKeyResponse> LiveFeedbackSetupService::rotateKey(qint64 inboxId)
{
    return call<FeedbackRotateKeyResponse>(inboxPath(inboxId, QStringLiteral("/rotate-key")), int(HTTPMethod::post), std::nullopt);
}

QCoro::Task<FeedbackVerifyResponse> LiveFeedbackSetupService::verify(qint64 inboxId)
{
    return call<FeedbackVerifyResponse>(inboxPath(inboxId, QStringLiteral("/verify")), int(HTTPMethod::post), std::nullopt);
}

QCoro::Task<FeedbackInboxUpdateResponse> LiveFeedbackSetupService::update(qint64 inboxId, FeedbackInboxPatch patch)
{
    return call<FeedbackInboxUpdateResponse>(inboxPath(inboxId), int(HTTPMethod::patch), json::encode(patch, json::Keys::wire));
}

QCoro::Task<FeedbackIntegrationPromptsResponse> LiveFeedbackSetupService::integrationPrompts(qint64 inboxId)
{
    return call<FeedbackIntegrationPromptsResponse>(inboxPath(inboxId, QStringLiteral("/integration-prompts")), int(HTTPMethod::get), std::nullopt);
}

QCoro::Task<FeedbackIdentitySecretResponse> LiveFeedbackSetupService::createIdentitySecret(qint64 inboxId)
{
    return call<FeedbackIdentitySecretResponse>(inboxPath(inboxId, QStringLiteral("/identity-secret")), int(HTTPMethod::post), std::nullopt);
}

QCoro::Task<FeedbackIdentitySecretResponse> LiveFeedbackSetupService::removeIdentitySecret(qint64 inboxId)
{
    return call<FeedbackIdentitySecretResponse>(inboxPath(inboxId, QStringLiteral("/identity-secret")), int(HTTPMethod::delete_), std::nullopt);
}

QCoro::Task<FeedbackWebhookTestResponse> LiveFeedbackSetupService::testWebhook(qint64 inboxId)
{
    return call<FeedbackWebhookTestResponse>(inboxPath(inboxId, QStringLiteral("/webhook-test")), int(HTTPMethod::post), std::nullopt);
}

QCoro::Task<FeedbackInboxDeleteResponse> LiveFeedbackSetupService::deleteInbox(qint64 inboxId, QString confirm)
{
    return call<FeedbackInboxDeleteResponse>(inboxPath(inboxId), int(HTTPMethod::delete_), json::encode(DeleteBody{std::move(confirm)}, json::Keys::wire));
}
