#include "account/SettingsScreen.h"

#include "account/SettingsViewModel.h"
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

SettingsScreen::SettingsScreen(APIClient &api, SettingsViewModel &model, QWidget *parent) : QWidget(parent), m_model(model)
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
    QPointer<SettingsViewModel> settings(&model);
    m_asc = new ASCConnectView(api, model.integrations(), [self]() -> QCoro::Task<void> { return self ? self->load() : nothing(); }, page);
    m_asc->setDisconnect([settings]() -> QCoro::Task<void> { return settings ? settings->disconnectIntegration() : nothing(); });
    column->addWidget(m_asc);
    column->addStretch(1);
    scroll->setWidget(page);
    connect(&model, &SettingsViewModel::changed, this, [this] {
        if (m_asc->integrations() != m_model.integrations())
            m_asc->setIntegrations(m_model.integrations());
    });
    load();
}

QCoro::Task<void> SettingsScreen::load()
{
    QCoro::Task<void> loading = m_model.load();
    co_await std::move(loading);
}

void registerAccountSettings()
{
    // The Admin key is read from the keychain at start-up, on a worker thread (the secret store
    // may prompt), so that screens find it loaded.
    AdminKeyStore::shared();
    registerSectionScreen(AppSection::settings, [](AppContext &context, QWidget *parent) -> QWidget * {
        return new SettingsScreen(context.api, SettingsViewModel::shared(), parent);
    });
}
