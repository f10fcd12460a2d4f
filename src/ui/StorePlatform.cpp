/*
 * Turns a store value into the texts, page addresses, backend query items and keyword numbers that
 * depend on it. The functions keep no state, so they can be called in any order. Text comes in by
 * two readers, a strict one that can answer nothing and a lenient one that settles on ios, which
 * the JSON codec uses. The keyword numbers build on each other: the sort value falls back to the
 * shown value, which in turn maps a demand band to a number.
 */
#include "ui/StorePlatform.h"

#include "ui/Formatting.h"

#include <QUrlQuery>

#include <cmath>
#include <limits>

const char *const appStoreWebBase = "https://apps.apple.com/";
const char *const playDetailsPage = "https://play.google.com/store/apps/details";

// storePlatformFromRaw searches this list, so a store left out here would not be recognised by its
// raw value.
const QList<StorePlatform> &allStorePlatforms()
{
    static const QList<StorePlatform> all{StorePlatform::ios, StorePlatform::android, StorePlatform::mac};
    return all;
}

QString rawValue(StorePlatform platform)
{
    switch (platform) {
    case StorePlatform::ios:
        return QStringLiteral("ios");
    case StorePlatform::android:
        return QStringLiteral("android");
    case StorePlatform::mac:
        return QStringLiteral("mac");
    }
    return QStringLiteral("ios");
}

// The comparison is case-sensitive: "mac" is found, "Mac" gives nothing.
std::optional<StorePlatform> storePlatformFromRaw(const QString &raw)
{
    for (StorePlatform p : allStorePlatforms())
        if (rawValue(p) == raw)
            return p;
    return std::nullopt;
}

// The text is not trimmed, so "Android" gives android but " android" gives ios.
StorePlatform storePlatformFromText(const QString &text)
{
    const QString lower = text.toLower();
    if (lower == QLatin1String("android"))
        return StorePlatform::android;
    if (lower == QLatin1String("mac"))
        return StorePlatform::mac;
    return StorePlatform::ios;
}

QString displayName(StorePlatform platform)
{
    switch (platform) {
    case StorePlatform::ios:
        return QStringLiteral("App Store");
    case StorePlatform::android:
        return QStringLiteral("Google Play");
    case StorePlatform::mac:
        return QStringLiteral("Mac App Store");
    }
    return {};
}

QString shortName(StorePlatform platform)
{
    switch (platform) {
    case StorePlatform::ios:
        return QStringLiteral("App Store");
    case StorePlatform::android:
        return QStringLiteral("Play");
    case StorePlatform::mac:
        return QStringLiteral("Mac");
    }
    return {};
}

bool isApple(StorePlatform platform)
{
    return platform != StorePlatform::android;
}

bool usesDemandBands(StorePlatform platform)
{
    return platform != StorePlatform::ios;
}

// A non-string throws, while an unknown store name decodes as ios and lets the rest of the object
// be read.
StorePlatform json::Codec<StorePlatform>::read(const QJsonValue &v, json::Keys)
{
    if (!v.isString())
        throw json::DecodeError(QStringLiteral("expected a store platform text"));
    return storePlatformFromText(v.toString());
}

std::optional<QUrl> storePageURL(const QString &country, StorePlatform platform, const QString &storeId)
{
    if (platform == StorePlatform::android) {
        QUrl url(QString::fromLatin1(playDetailsPage));
        QUrlQuery query;
        // Values are percent-encoded in full, "+" and "&" included, so they read back unchanged.
        auto encode = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
        // The values are already encoded, so strict mode takes the query as it stands. "us" and
        // "com.a.b" give "id=com.a.b&gl=US".
        url.setQuery(QStringLiteral("id=") + encode(storeId) + QStringLiteral("&gl=") + encode(country.toUpper()),
                     QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt;
        return url;
    }
    QString text = QString::fromLatin1(appStoreWebBase) + country.toLower() + QStringLiteral("/app/id") + storeId;
    if (platform == StorePlatform::mac)
        text += QStringLiteral("?platform=mac");
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<qint64> itunesID(StorePlatform platform, const QString &storeId)
{
    if (!isApple(platform) || storeId.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negative = false;
    if (storeId[0] == QLatin1Char('+') || storeId[0] == QLatin1Char('-')) {
        negative = storeId[0] == QLatin1Char('-');
        i = 1;
    }
    // A sign with no digit after it is not a number.
    if (i >= storeId.size())
        return std::nullopt;
    // Accumulate negatively so the smallest 64-bit value is in range.
    qint64 value = 0;
    for (; i < storeId.size(); ++i) {
        const QChar c = storeId[i];
        // Comparing code units admits ASCII digits alone; digits of other scripts are refused.
        if (c.unicode() < '0' || c.unicode() > '9')
            return std::nullopt;
        const int d = c.unicode() - '0';
        // Tests before multiplying, because signed overflow is undefined. Division truncates
        // towards zero: for d = 8 the limit is -922337203685477580, which still fits and gives
        // exactly the minimum; for d = 9 it is -922337203685477579, so the same value is refused.
        if (value < (std::numeric_limits<qint64>::min() + d) / 10)
            return std::nullopt;
        value = value * 10 - d;
    }
    if (!negative) {
        // The minimum has no positive counterpart: "-9223372036854775808" is accepted, the same
        // digits without the minus are not.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

// An ios query carries no "platform" item; mac shares its "itunes_id" key and is told apart by
// "platform".
QueryMap storeAppQuery(StorePlatform platform, const QString &storeId)
{
    QueryMap q;
    switch (platform) {
    case StorePlatform::ios:
        q.insert(QStringLiteral("itunes_id"), storeId);
        break;
    case StorePlatform::android:
        q.insert(QStringLiteral("platform"), QStringLiteral("android"));
        q.insert(QStringLiteral("store_id"), storeId);
        break;
    case StorePlatform::mac:
        q.insert(QStringLiteral("platform"), QStringLiteral("mac"));
        q.insert(QStringLiteral("itunes_id"), storeId);
        break;
    }
    return q;
}

QString installsLabel(std::optional<qint64> installs)
{
    if (!installs)
        return QStringLiteral("-");
    const double v = double(*installs);
    // Rows run from largest to smallest and the first match wins: 1500000 misses 1e9, meets 1e6
    // and is divided to 1.5. With 1e3 first it would be counted in thousands.
    static const struct { double threshold; char suffix; } rows[] = {{1e9, 'B'}, {1e6, 'M'}, {1e3, 'K'}};
    for (const auto &row : rows)
        if (row.threshold <= v)
            return flexibleDecimal(v / row.threshold, 0, 1) + QLatin1Char(row.suffix) + QLatin1Char('+');
    return QString::number(*installs) + QLatin1Char('+');
}

// Both ends are open, so a band outside 1 to 5 still gets a number, and the numbers never fall as
// the band rises.
int demandBandValue(qint64 band)
{
    if (band <= 1)
        return 12;
    if (band == 2)
        return 22;
    if (band == 3)
        return 42;
    if (band == 4)
        return 57;
    return 75;
}

std::optional<int> popularityValue(StorePlatform platform, std::optional<int> popularity,
                                   const std::optional<DemandBand> &demand)
{
    if (platform == StorePlatform::ios)
        return popularity;
    if (!demand)
        return std::nullopt;
    return demandBandValue(demand->band);
}

std::optional<int> popularitySortValue(StorePlatform platform, std::optional<int> popularity,
                                       const std::optional<QString> &popularitySource,
                                       const std::optional<DemandBand> &demand)
{
    if (platform == StorePlatform::ios) {
        if (popularity)
            return popularity;
        // Such a row has a sort number although popularityValue gives nothing to show for it.
        if (popularitySource && *popularitySource == QLatin1String("below_floor"))
            return 5;
        return std::nullopt;
    }
    return popularityValue(platform, popularity, demand);
}

// The compact flag matters for ios alone.
qreal popularityColumnWidth(StorePlatform platform, bool compact)
{
    if (platform != StorePlatform::ios)
        return 130;
    return compact ? 150 : 200;
}

QM_JSON_INSTANTIATE(DemandBand)
