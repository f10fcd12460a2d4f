#pragma once
// The period and filters of an app's analytics reports, and how they become query items.
#include "analytics/data/AnalyticsModels.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// The period of the reports: the page's default, the last N days (today included), or custom days.
class AnalyticsPeriodChoice {
public:
    enum class Kind { tabDefault, days, custom };
    AnalyticsPeriodChoice() = default;  // tabDefault
    static AnalyticsPeriodChoice tabDefault() { return {}; }
    static AnalyticsPeriodChoice days(qint64 n);
    static AnalyticsPeriodChoice custom(QString from, QString to);

    Kind kind() const { return m_kind; }
    qint64 dayCount() const { return m_days; }  // days
    const QString &from() const { return m_from; }  // custom
    const QString &to() const { return m_to; }      // custom

    // The preset offered by the period menu, when the period matches one (see the source).
    std::optional<qint64> presetDays(int defaultDays, const QString &today) const;
    static const QList<qint64> &presets();  // 7, 14, 30, 90, 180, 365

    bool operator==(const AnalyticsPeriodChoice &) const = default;

private:
    Kind m_kind = Kind::tabDefault;
    qint64 m_days = 0;
    QString m_from, m_to;
};
size_t qHash(const AnalyticsPeriodChoice &p, size_t seed = 0) noexcept;

// The filters a page can hide; hiding `experiment` hides `variant` too.
enum class AnalyticsFilterKey { version, platform, country, experiment };
const QList<AnalyticsFilterKey> &allAnalyticsFilterKeys();
QString rawValue(AnalyticsFilterKey key);
std::optional<AnalyticsFilterKey> analyticsFilterKeyFromRaw(const QString &raw);
inline size_t qHash(AnalyticsFilterKey k, size_t seed = 0) noexcept { return ::qHash(int(k), seed); }

struct AnalyticsFilterState {
    AnalyticsPeriodChoice period;
    std::optional<QString> version, platform, country, experiment, variant, uprop, uval, did, didnt;

    static AnalyticsFilterState initial() { return {}; }
    // The state of a saved view: its filters one to one, the period `days(periodDays)` or the
    // page default.
    static AnalyticsFilterState fromView(const AnalyticsViewFilters &filters, std::optional<qint64> periodDays);

    // The query items of a report request (only present, non-empty values; see the source).
    QMap<QString, QString> queryItems(int defaultDays, const QString &today) const;
    // A copy without the hidden filters.
    AnalyticsFilterState removing(const QSet<AnalyticsFilterKey> &keys) const;
    // Any of version, platform, country, experiment, uprop, did, didnt holds a value.
    bool hasFilterValues() const;

    friend bool operator==(const AnalyticsFilterState &, const AnalyticsFilterState &) = default;
};
size_t qHash(const AnalyticsFilterState &f, size_t seed = 0) noexcept;

// The English name of a country code ("us" -> "United States"); the code itself for "ZZ" and
// unknown codes.
QString analyticsCountryName(const QString &code);
