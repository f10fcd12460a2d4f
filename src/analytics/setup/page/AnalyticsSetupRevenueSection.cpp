// The revenue section: one row per purchase source, its status, webhook address and secret.
#include "analytics/setup/page/AnalyticsSetupPage.h"

#include "analytics/setup/page/AnalyticsSetupPageParts.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "ui/Theme.h"
#include "ui/setup/FeedbackSetupControls.h"

#include <QVBoxLayout>

namespace {

QString revenueStatusText(AnalyticsRevenueStatus status)
{
    switch (status) {
    case AnalyticsRevenueStatus::off:
        return QStringLiteral("Not connected");
    case AnalyticsRevenueStatus::waiting:
        return QStringLiteral("Waiting for the first event");
    case AnalyticsRevenueStatus::ok:
        return QStringLiteral("Receiving");
    case AnalyticsRevenueStatus::error:
        return QStringLiteral("Problem");
    }
    return {};
}

QString providerTitle(const QString &code)
{
    if (code == QLatin1String("apple"))
        return QStringLiteral("App Store");
    if (code == QLatin1String("revenuecat"))
        return QStringLiteral("RevenueCat");
    if (code == QLatin1String("adapty"))
        return QStringLiteral("Adapty");
    return code;
}

} // namespace

QWidget *AnalyticsSetupPage::revenueSection()
{
    const AnalyticsSetup &setup = m_store->payload()->setup;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::revenue),
                                             QStringLiteral("Connect where purchases are reported, so the reports show money."), false);
    if (const auto &secret = m_store->revenueSecret()) {
        auto *box = new FeedbackSecretBox(QStringLiteral("Webhook secret for %1").arg(providerTitle(secret->provider)), secret->secret);
        // The secret is copied concealed and lives only in the store.
        connect(box, &FeedbackSecretBox::copyRequested, this, [this](const QString &s) { m_store->copySecret(s); });
        connect(box, &FeedbackSecretBox::dismissed, this, [this] { m_store->dismissRevenueSecret(); });
        section->content()->addWidget(box);
    }
    if (setup.moneyProviders >= 2)
        section->content()->addWidget(setupText(QStringLiteral("Several sources report money: an install counts the money of the first one only.")));
    for (const AnalyticsRevenueRow &row : setup.revenue) {
        auto *content = new QWidget;
        auto *box = new QVBoxLayout(content);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(6);
        box->addWidget(setupText(revenueStatusText(row.status) + (row.eventsReceived > 0 ? QStringLiteral(" · %1 events").arg(row.eventsReceived) : QString()),
                                 12, row.status == AnalyticsRevenueStatus::error ? Theme::Role::negativeRed : Theme::Role::textSecondary));
        if (row.lastError)
            box->addWidget(setupText(*row.lastError, 12, Theme::Role::negativeRed));
        if (row.connected) {
            auto *url = new FeedbackCopyField(row.url, QStringLiteral("Webhook address"));
            connect(url, &FeedbackCopyField::copyRequested, this, [this](const QString &v) { m_store->copy(v); });
            box->addWidget(url);
        }
        // A provider code that is not plain never reaches a request path: its buttons stay off.
        const bool sendable = AnalyticsSetupStore::isSendableProvider(row.provider);
        const bool busy = m_store->isBusy(AnalyticsSetupStore::Busy::revenue(row.provider));
        auto *buttons = new FeedbackSetupActions(nullptr);
        auto *connectButton = setupButton(row.connected ? QStringLiteral("New secret") : QStringLiteral("Connect"),
                                          row.connected ? AppButtonVariant::outline : AppButtonVariant::primary);
        connectButton->setEnabled(sendable && !busy);
        const QString provider = row.provider;
        connect(connectButton, &AppButton::clicked, this, [this, provider] { startSetupAction(m_store->connectRevenue(provider)); });
        buttons->add(connectButton);
        if (row.connected) {
            auto *disconnect = setupButton(QStringLiteral("Disconnect"), AppButtonVariant::ghost);
            disconnect->setEnabled(sendable && !busy);
            connect(disconnect, &AppButton::clicked, this, [this, provider] { startSetupAction(m_store->disconnectRevenue(provider)); });
            buttons->add(disconnect);
        }
        box->addWidget(buttons);
        section->content()->addWidget(new FeedbackSetupRow(providerTitle(row.provider), std::nullopt, content, m_scroll->layoutContext()));
    }
    if (QWidget *n = noticeFor(int(SetupSectionKind::revenue)))
        section->content()->addWidget(n);
    return section;
}
