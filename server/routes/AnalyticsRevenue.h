#pragma once
// The revenue sources of an analytics app, as its Setup page's revenue section and its Revenue
// page's health card both show them: one list of providers with their connection state, the
// events each received and when the last one came.
//
// A provider's state is the user's own row in analytics_revenue once they connected or
// disconnected it (its events those its webhook delivered since), else the one the app's revenue
// variant seeds: the demo's providers were connected kRevenueConnectedDays days before today and
// have received since then the revenue events (trial starts, purchases, refunds) of the installs
// whose revenue they report, as those events arrived. A waiting provider's events are seeded ones
// it could not link to an install yet.
//
// The variant ("analytics.paywall_variant", else chosen by the inbox id; AnalyticsReports.h)
// also says which source reports each install's revenue: "client" (the app's own purchase
// events) or a provider.
#include "core/Api.h"
#include "routes/AnalyticsSimulator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace standin {

inline constexpr int kRevenueConnectedDays = 30;

struct RevenueProvider {
    QString provider;
    QString status;  // "off", "waiting", "ok" or "error"
    qint64 eventsReceived = 0;
    qint64 unmatchedEvents = 0;
    std::optional<QString> lastReceivedAt;
    std::optional<QString> lastError;
    std::optional<QString> lastErrorAt;
    bool connected() const { return status != QLatin1String("off"); }
};

void ensureAnalyticsRevenueSchema(Api &api);
// The provider codes the Setup page lists, in its order.
QStringList analyticsRevenueProviderCodes(Api &api);
// The app's revenue variant: "mixed", "single", "none" or "disconnected".
QString analyticsRevenueVariant(Api &api, qint64 inboxId);
// The source that reports an install's revenue under the variant.
QString analyticsRevenueSourceOf(const QString &variant, const analytics::Install &install);
// The sources of the variant's revenue, in the order the Revenue page lists them.
QStringList analyticsRevenueSources(const QString &variant);

// The inbox row with the user's provider rows added (under "revenue_rows"), read under the
// handler lock, for analyticsRevenueProviders() to run without the database.
Row analyticsWithRevenueRows(Api &api, Row inbox);
// Every provider of `codes` in that order, from the inbox row analyticsWithRevenueRows() made.
// Reads no database.
QList<RevenueProvider> analyticsRevenueProviders(Api &api, const Row &inbox, const QStringList &codes);
// Adds the provider's last event and error, those it has, to its JSON.
void analyticsRevenueInsertTimes(const RevenueProvider &provider, QJsonObject &o);
// The Revenue page's "integrations": the connected providers.
QJsonArray analyticsRevenueIntegrationsJson(const QList<RevenueProvider> &providers);

} // namespace standin
