/*
 * Chooses the state a Google Play panel shows and turns the device filter into its raw text, its
 * label and back. performanceDeviceFromRaw has no table of its own: it tries the devices of
 * allPerformanceDevices through rawValue, so a new device must be added to both.
 */
#include "apps/PerformanceModels.h"

PlayConsoleDisplayState PlayConsolePanel::displayState() const
{
    if (!available)
        return PlayConsoleDisplayState::unavailable;
    if (!connected)
        return PlayConsoleDisplayState::notConnected;
    // Tested before ownership: a pending link with owned still false shows pending, not notOwned.
    if (status && *status == QLatin1String("pending"))
        return PlayConsoleDisplayState::pending;
    if (status && *status == QLatin1String("invalid"))
        return PlayConsoleDisplayState::invalid;
    if (!owned)
        return PlayConsoleDisplayState::notOwned;
    // An empty list counts as syncing too, so ready guarantees at least one day and a summary.
    if (!series || series->isEmpty())
        return PlayConsoleDisplayState::syncing;
    if (!summary)
        return PlayConsoleDisplayState::syncing;
    return PlayConsoleDisplayState::ready;
}

const QList<PerformanceDevice> &allPerformanceDevices()
{
    static const QList<PerformanceDevice> all{PerformanceDevice::all, PerformanceDevice::mac, PerformanceDevice::mobile};
    return all;
}

QString rawValue(PerformanceDevice device)
{
    switch (device) {
    case PerformanceDevice::all: return QStringLiteral("all");
    case PerformanceDevice::mac: return QStringLiteral("mac");
    // Leaves the switch so that the function ends in a return on every path.
    case PerformanceDevice::mobile: break;
    }
    return QStringLiteral("mobile");
}

std::optional<PerformanceDevice> performanceDeviceFromRaw(const QString &raw)
{
    for (PerformanceDevice d : allPerformanceDevices())
        if (rawValue(d) == raw)
            return d;
    return std::nullopt;
}

QString deviceLabel(PerformanceDevice device)
{
    switch (device) {
    case PerformanceDevice::all: return QStringLiteral("All devices");
    case PerformanceDevice::mac: return QStringLiteral("Mac");
    case PerformanceDevice::mobile: break;
    }
    return QStringLiteral("iPhone and iPad");
}

QM_JSON_INSTANTIATE(PlayConsolePanel)
QM_JSON_INSTANTIATE(AppStorePanel)
