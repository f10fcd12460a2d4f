#include "apps/AppDetailModels.h"

// The decoding of an app's page, compiled once here; its encoding is in AppDetailEncoding.cpp
// (together they made the slowest unit of the build). The header declares both extern.
template AppDetail json::fromJson<AppDetail>(const QJsonValue &, json::Keys);
template AppDetail json::decode<AppDetail>(const QByteArray &, json::Keys);

std::optional<StoreAppRef> storeRefOf(std::optional<StorePlatform> platform, const std::optional<QString> &storeId,
                                      std::optional<qint64> itunesId)
{
    const StorePlatform p = platform.value_or(StorePlatform::ios);
    if (storeId && !storeId->isEmpty())
        return StoreAppRef{p, *storeId};
    if (itunesId && isApple(p))
        return StoreAppRef{p, QString::number(*itunesId)};
    return std::nullopt;
}

std::optional<TrackedAppInfo::MacCounterpart> TrackedAppInfo::macCounterpart() const
{
    if (effectivePlatform() != StorePlatform::ios)
        return std::nullopt;
    if (macTrackedAppId)
        return MacCounterpart::tracked(*macTrackedAppId);
    if (alsoOnMac.value_or(false)) {
        const auto ref = storeRef();
        if (!ref)
            return std::nullopt;
        // The store id must read as a number; its decimal text drops leading zeros.
        if (const auto number = itunesID(StorePlatform::mac, ref->storeId))
            return MacCounterpart::store(StoreAppRef{StorePlatform::mac, QString::number(*number)});
    }
    return std::nullopt;
}

QString appDetailCacheKey(qint64 appId)
{
    return QStringLiteral("app_detail_") + QString::number(appId);
}
