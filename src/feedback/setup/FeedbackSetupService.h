#pragma once
// The one gateway to the backend for everything that configures a feedback inbox: the setup
// overview, enabling feedback for a tracked app, key rotation, verification, settings changes,
// integration prompts, the identity secret, the webhook test and deletion. The live service is
// stateless; each call returns the decoded answer and throws APIError.
#include "feedback/setup/FeedbackSetupRecords.h"

#include <QCoro/QCoroTask>

class APIClient;

class FeedbackSetupService {
public:
    virtual ~FeedbackSetupService() = default;
    virtual QCoro::Task<FeedbackSetupResponse> setup() = 0;
    virtual QCoro::Task<FeedbackEnableResponse> enable(qint64 trackedAppId) = 0;
    virtual QCoro::Task<FeedbackRotateKeyResponse> rotateKey(qint64 inboxId) = 0;
    virtual QCoro::Task<FeedbackVerifyResponse> verify(qint64 inboxId) = 0;
    virtual QCoro::Task<FeedbackInboxUpdateResponse> update(qint64 inboxId, FeedbackInboxPatch patch) = 0;
    virtual QCoro::Task<FeedbackIntegrationPromptsResponse> integrationPrompts(qint64 inboxId) = 0;
    virtual QCoro::Task<FeedbackIdentitySecretResponse> createIdentitySecret(qint64 inboxId) = 0;
    virtual QCoro::Task<FeedbackIdentitySecretResponse> removeIdentitySecret(qint64 inboxId) = 0;
    virtual QCoro::Task<FeedbackWebhookTestResponse> testWebhook(qint64 inboxId) = 0;
    virtual QCoro::Task<FeedbackInboxDeleteResponse> deleteInbox(qint64 inboxId, QString confirm) = 0;
};

class LiveFeedbackSetupService final : public FeedbackSetupService {
public:
    struct EnableBody {
        qint64 trackedAppId = 0;
        static auto jsonFields() { return std::make_tuple(json::field("trackedAppId", &EnableBody::trackedAppId)); }
    };
    struct DeleteBody {
        QString confirm;
        static auto jsonFields() { return std::make_tuple(json::field("confirm", &DeleteBody::confirm)); }
    };

    explicit LiveFeedbackSetupService(APIClient &api) : m_api(api) {}

    // "inbox/inboxes/<id>" and the suffix.
    static QString inboxPath(qint64 inboxId, const QString &suffix = {});

    QCoro::Task<FeedbackSetupResponse> setup() override;
    QCoro::Task<FeedbackEnableResponse> enable(qint64 trackedAppId) override;
    QCoro::Task<FeedbackRotateKeyResponse> rotateKey(qint64 inboxId) override;
    QCoro::Task<FeedbackVerifyResponse> verify(qint64 inboxId) override;
    QCoro::Task<FeedbackInboxUpdateResponse> update(qint64 inboxId, FeedbackInboxPatch patch) override;
    QCoro::Task<FeedbackIntegrationPromptsResponse> integrationPrompts(qint64 inboxId) override;
    QCoro::Task<FeedbackIdentitySecretResponse> createIdentitySecret(qint64 inboxId) override;
    QCoro::Task<FeedbackIdentitySecretResponse> removeIdentitySecret(qint64 inboxId) override;
    QCoro::Task<FeedbackWebhookTestResponse> testWebhook(qint64 inboxId) override;
    QCoro::Task<FeedbackInboxDeleteResponse> deleteInbox(qint64 inboxId, QString confirm) override;

private:
    template <class T>
    QCoro::Task<T> call(QString path, int method, std::optional<QByteArray> body);

    APIClient &m_api;
};
