#include "routes/StoreDays.h"

#include "core/Api.h"
#include "routes/TrackedApps.h"

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

// Draws of one app, day and device: the hash of the three, stepped on for every figure.
class StoreDaysDraws {
public:
    explicit StoreDaysDraws(quint64 seed) : m_state(seed) {}
    int between(int lo, int hi)
    {
        m_state += 0x9e3779b97f4a7c15ull;
        quint64 z = m_state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return hi <= lo ? lo : lo + int(z % quint64(hi - lo + 1));
    }

private:
    quint64 m_state;
};

// Subscriptions and active devices grow from a base of the app's own at a pace of its own, day by
// day since this day.
const QDate kStoreDaysGrowthFrom(2022, 1, 1);

qint64 storeDaysSince(const QDate &day)
{
    return std::max<qint64>(0, kStoreDaysGrowthFrom.daysTo(day));
}

} // namespace

StoreDayCounts storeDeviceDay(const QString &seed, const QDate &day, StoreDevice device)
{
    const bool mac = device == StoreDevice::mac;
    const QString deviceName = mac ? QStringLiteral("mac") : QStringLiteral("mobile");
    const QString dayName = dayText(day);
    StoreDaysDraws draw(stableHash({seed, dayName, deviceName}));
    // The app's own pace, the same on every day.
    StoreDaysDraws app(stableHash({seed, deviceName}));
    // The Mac family sees about a third of what iPhone and iPad see.
    const double scale = mac ? 1.0 : 3.0;
    StoreDayCounts c;
    auto &v = c.v;
    v[smImpressionsSearch] = std::llround(draw.between(300, 700) * scale);
    v[smImpressionsBrowse] = std::llround(draw.between(150, 420) * scale);
    v[smImpressionsAppReferrer] = std::llround(draw.between(30, 120) * scale);
    v[smImpressionsWebReferrer] = std::llround(draw.between(10, 70) * scale);
    const qint64 impressions = c.impressions();
    // A share of the impressions open the product page, and a share of those download; some
    // download straight from the search results.
    v[smProductPageViews] = std::llround(double(impressions) * draw.between(18, 42) / 100.0);
    v[smDownloads] = std::llround(double(impressions) * draw.between(35, 120) / 1000.0);
    v[smIPadDownloads] = mac ? 0 : std::llround(double(v[smDownloads]) * draw.between(15, 35) / 100.0);
    v[smRedownloads] = std::llround(double(v[smDownloads]) * draw.between(4, 18) / 100.0);
    v[smInstallations] = v[smDownloads] + v[smRedownloads];
    v[smProceedsCents] = v[smDownloads] * draw.between(20, 60);
    v[smInAppPurchases] = v[smDownloads] / draw.between(8, 20);
    v[smSessions] = v[smInstallations] * draw.between(6, 12);
    v[smDeletions] = std::llround(draw.between(1, 5) * scale);
    v[smCrashes] = draw.between(0, 9) > 7 ? (mac ? 1 : 2) : 0;
    const qint64 subscribersFrom = std::llround(app.between(40, 210) * scale);
    const qint64 subscribersPerTenDays = std::llround(app.between(2, 12) * scale);
    const int pricePerSubscriber = StoreDaysDraws(stableHash({seed, QStringLiteral("price")})).between(4, 9);
    const auto subscribersOn = [&](const QDate &d) { return subscribersFrom + storeDaysSince(d) * subscribersPerTenDays / 10; };
    v[smActiveSubscriptions] = subscribersOn(day);
    v[smMrr] = v[smActiveSubscriptions] * pricePerSubscriber;
    v[smActiveTrials] = std::llround(draw.between(10, 16) * scale);
    // The paying subscribers of a day are those of the day before, with the day's new paid
    // subscriptions and without its cancelled ones; new paid counts direct purchases and the trials
    // that converted, so no more trials convert than subscriptions start.
    v[smSubscriptionsCancelled] = std::llround(draw.between(0, 2) * scale);
    v[smTrialsStarted] = std::llround(draw.between(1, 6) * scale);
    const qint64 converted = std::llround(draw.between(0, 2) * scale);
    v[smSubscriptionsStarted] = subscribersOn(day) - subscribersOn(day.addDays(-1)) + v[smSubscriptionsCancelled];
    v[smTrialConversions] = std::min(converted, v[smSubscriptionsStarted]);
    return c;
}

QList<qint64> sessionsByRelease(qint64 sessions, const QDate &day, const QList<AppRelease> &releases)
{
    // A release is taken up over two weeks by all but a tenth of the sessions, who stay on the
    // version before; the oldest release out keeps what the newer ones left.
    QList<double> shares(releases.size(), 0.0);
    double left = 1.0;
    for (qsizetype i = 0; i < releases.size() && left > 0; ++i) {
        if (releases[i].day > day)
            continue;
        const double adoption = i + 1 == releases.size() ? 1.0 : std::clamp(releases[i].day.daysTo(day) / 14.0, 0.0, 1.0) * 0.9;
        shares[i] = left * adoption;
        left -= shares[i];
    }
    return splitByWeights(sessions, shares);
}

PlayDayCounts playDayCounts(const QString &seed, const QDate &day)
{
    StoreDaysDraws draw(stableHash({seed, dayText(day), QStringLiteral("play")}));
    StoreDaysDraws app(stableHash({seed, QStringLiteral("play")}));
    PlayDayCounts d;
    d.visitors = draw.between(300, 900);
    d.acquisitions = std::llround(double(d.visitors) * draw.between(8, 22) / 100.0);
    // Installs made elsewhere (search results, the web) come on top of the listing's.
    d.installs = d.acquisitions + draw.between(5, 40);
    d.uninstalls = std::llround(double(d.installs) * draw.between(4, 20) / 100.0);
    d.crashes = draw.between(0, 9) > 6 ? draw.between(1, 3) : 0;
    d.anrs = draw.between(0, 9) > 7 ? 1 : 0;
    const int devicesFrom = app.between(2000, 9000);
    const int devicesPerTenDays = app.between(5, 40);
    d.activeDevices = devicesFrom + storeDaysSince(day) * devicesPerTenDays / 10;
    return d;
}

QList<qint64> splitByWeights(qint64 total, const QList<double> &weights)
{
    double sum = 0;
    for (double w : weights)
        sum += w;
    QList<qint64> parts(weights.size(), 0);
    if (weights.isEmpty() || sum <= 0)
        return parts;
    QList<double> left(weights.size(), 0);
    qint64 given = 0;
    for (qsizetype i = 0; i < weights.size(); ++i) {
        const double exact = double(total) * weights[i] / sum;
        parts[i] = qint64(std::floor(exact));
        left[i] = exact - double(parts[i]);
        given += parts[i];
    }
    for (; given < total; ++given) {
        const auto most = std::max_element(left.begin(), left.end());
        ++parts[most - left.begin()];
        *most = -1;
    }
    return parts;
}

std::optional<double> percentChange(double before, double after)
{
    if (!(before > 0))
        return std::nullopt;
    return std::round((after - before) / before * 1000) / 10;
}

} // namespace standin
