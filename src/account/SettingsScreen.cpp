#include "account/SettingsScreen.h"

#include "app/AppContext.h"
#include "app/SectionRegistry.h"
#include "appstoreconnect/ASCConnectView.h"
#include "appstoreconnect/AdminKeyStore.h"
#include "service/APIClient.h"
#include "ui/controls/Cards.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QCoro::Task<void> nothing()
{
    co_return;
}
} // namespace

SettingsScreen::SettingsScreen(APIClient &api, QWidget *parent) : QWidget(parent), m_api(api)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(28, 24, 28, 28);
    column->setSpacing(18);
    column->addWidget(new PageTitle(QStringLiteral("Settings"), std::nullopt, page));
    QPointer<SettingsScreen> self(this);
    m_asc = new ASCConnectView(api, std::nullopt, [self]() -> QCoro::Task<void> { return self ? self->load() : nothing(); }, page);
    column->addWidget(m_asc);
    column->addStretch(1);
    scroll->setWidget(page);
    load();
}

QCoro::Task<void> SettingsScreen::load()
{
    QPointer<SettingsScreen> self(this);
    std::optional<IntegrationsResponse> integrations;
    try {
        QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("settings/integrations"));
        const QByteArray body = co_await std::move(request);
        integrations = APIClient::decode<std::optional<IntegrationsResponse>>(body);
    } catch (const std::exception &) {
        co_return;
    }
    if (self)
        m_asc->setIntegrations(integrations);
}

void registerAccountSettings()
{
    // The Admin key is read from the keychain at start-up, on a worker thread (the secret store
    // may prompt), so that screens find it loaded.
    AdminKeyStore::shared();
    registerSectionScreen(AppSection::settings, [](AppContext &context, QWidget *parent) -> QWidget * { return new SettingsScreen(context.api, parent); });
}
