#include "account/SettingsViewModel.h"

#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/AuthStore.h"
#include "service/ResponseCache.h"

#include <QPointer>

namespace {
SettingsViewModel *&sharedSlot()
{
    static SettingsViewModel *slot = nullptr;
    return slot;
}
} // namespace

SettingsViewModel::SettingsViewModel(APIClient &api, AuthStore *auth, QObject *parent) : QObject(parent), m_api(api)
{
    if (auth)
        auth->registerReset(AuthStore::ResetOrder::settings, [this] { reset(); }, this);
}

SettingsViewModel &SettingsViewModel::shared()
{
    if (SettingsViewModel *slot = sharedSlot())
        return *slot;
    static SettingsViewModel *instance = new SettingsViewModel(APIClient::shared(), &AuthStore::shared());
    return *instance;
}

void SettingsViewModel::setSharedForTesting(SettingsViewModel *model)
{
    sharedSlot() = model;
}

void SettingsViewModel::reset()
{
    ++m_generation;
    m_integrations.reset();
    m_errorMessage.reset();
    m_loading = false;
    m_offline = false;
    emit changed();
}

QCoro::Task<void> SettingsViewModel::load()
{
    QPointer<SettingsViewModel> self(this);
    const quint64 generation = m_generation;
    m_loading = true;
    emit changed();
    std::optional<IntegrationsResponse> answer;
    bool answered = false;
    std::optional<APIError> failure;
    std::optional<QString> otherFailure;
    try {
        QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("settings/integrations"));
        const QByteArray body = co_await std::move(request);
        answer = APIClient::decode<std::optional<IntegrationsResponse>>(body);
        answered = true;
    } catch (const APIError &e) {
        failure = e;
    } catch (const std::exception &e) {
        otherFailure = QString::fromLocal8Bit(e.what());
    }
    // An answer that began before a sign-out belongs to the old account.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (answered) {
        m_integrations = answer;
        m_errorMessage.reset();
        m_offline = false;
        saveCachedResponse(m_integrations, QLatin1String(integrationsCacheKey));
    } else if (failure && failure->kind() == APIError::Kind::offline) {
        m_offline = true;
        if (!m_integrations)
            m_integrations = readCachedResponse<std::optional<IntegrationsResponse>>(QLatin1String(integrationsCacheKey)).value_or(std::nullopt);
    } else {
        m_errorMessage = failure ? failure->errorDescription() : otherFailure;
    }
    emit changed();
}

QCoro::Task<void> SettingsViewModel::disconnectIntegration()
{
    QPointer<SettingsViewModel> self(this);
    QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("settings/integrations"), HTTPMethod::delete_);
    const QByteArray answer = co_await std::move(request);
    if (!answer.trimmed().isEmpty())
        APIClient::decode<EmptyResponse>(answer);
    if (!self)
        co_return;
    m_integrations.reset();
    saveCachedResponse(m_integrations, QLatin1String(integrationsCacheKey));
    emit changed();
}
