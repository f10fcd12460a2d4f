#pragma once
// The activity report of one app over one period: installs active per day with their 7- and
// 28-day windows, sessions and time in the app per day, the headline figures of the period and
// of the period before, and the screens seen through screen_view events. The Activity page, the
// Overview's headline and activity cards read it, with the derived values below.
//
// Answers arrive through the analytics keys (json::Keys::analytics); the saved copy is written and
// read with the field names (json::Keys::plain). A present key of the wrong type fails the whole
// report; a missing or null one takes its default.
#include "analytics/data/AnalyticsModels.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct ActivityDay {
    QString date;
    double active = 0;
    double active7d = 0;   // read from "active7d", "active7D" or "active_7d", the first present
    double active28d = 0;  // likewise
    double sessions = 0;
    double seconds = 0;
    friend bool operator==(const ActivityDay &, const ActivityDay &) = default;
};
size_t qHash(const ActivityDay &d, size_t seed = 0) noexcept;
template <>
struct json::Codec<ActivityDay> {
    static ActivityDay read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(const ActivityDay &v, json::Keys keys);
};

// Every figure is absent when its key is missing or null.
struct ActivityFigures {
    std::optional<QString> date;
    std::optional<double> dau, wau, mau, stickiness, sessionsPerActive, meanSessionSeconds;
    std::optional<QString> from, to;
    friend bool operator==(const ActivityFigures &, const ActivityFigures &) = default;
    static auto jsonFields()
    {
        using T = ActivityFigures;
        return std::make_tuple(json::field("date", &T::date), json::field("dau", &T::dau), json::field("wau", &T::wau), json::field("mau", &T::mau),
                               json::field("stickiness", &T::stickiness), json::field("sessionsPerActive", &T::sessionsPerActive),
                               json::field("meanSessionSeconds", &T::meanSessionSeconds), json::field("from", &T::from), json::field("to", &T::to));
    }
};
size_t qHash(const ActivityFigures &f, size_t seed = 0) noexcept;

// On the wire the current figures are the headline object's own keys, the previous ones an object
// under "previous".
struct ActivityHeadline {
    ActivityFigures current;
    ActivityFigures previous;
    friend bool operator==(const ActivityHeadline &, const ActivityHeadline &) = default;
};
size_t qHash(const ActivityHeadline &h, size_t seed = 0) noexcept;
template <>
struct json::Codec<ActivityHeadline> {
    static ActivityHeadline read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(const ActivityHeadline &v, json::Keys keys);
    static ActivityHeadline missing() { return {}; }
};

struct ActivityScreen {
    QString value;  // "__other__" stands for every screen outside the list
    double events = 0;
    std::optional<double> share;
    QList<AnalyticsDailyEvents> daily;
    friend bool operator==(const ActivityScreen &, const ActivityScreen &) = default;
    static auto jsonFields()
    {
        using T = ActivityScreen;
        return std::make_tuple(json::field("value", &T::value), json::field("events", &T::events, json::orDefault), json::field("share", &T::share),
                               json::field("daily", &T::daily, json::orDefault));
    }
};
size_t qHash(const ActivityScreen &s, size_t seed = 0) noexcept;

struct ActivityReport {
    AnalyticsFiltersEcho filters;
    QStringList ignoredFilters;
    bool screensIgnorePlatform = false;
    bool sampled = false;
    QList<ActivityDay> daily;  // oldest first
    ActivityHeadline headline;
    double screenEvents = 0;
    QList<ActivityScreen> screens;
    friend bool operator==(const ActivityReport &, const ActivityReport &) = default;
    static auto jsonFields()
    {
        using T = ActivityReport;
        return std::make_tuple(json::field("filters", &T::filters), json::field("ignoredFilters", &T::ignoredFilters, json::orDefault),
                               json::field("screensIgnorePlatform", &T::screensIgnorePlatform, json::orDefault),
                               json::field("sampled", &T::sampled, json::orDefault), json::field("daily", &T::daily, json::orDefault),
                               json::field("headline", &T::headline), json::field("screenEvents", &T::screenEvents, json::orDefault),
                               json::field("screens", &T::screens, json::orDefault));
    }
};
size_t qHash(const ActivityReport &r, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsFiltersEcho &f, size_t seed = 0) noexcept;

// The days before `today` (compared as "yyyy-MM-dd" text), from the first one on which `active`,
// `active28d` or `sessions` is above 0; empty when none is.
QList<ActivityDay> completedActivityDays(const QList<ActivityDay> &days, const QString &today);
// Per day: active / active28d, sessions / active, seconds / sessions; absent where the divisor
// is not above 0.
QList<std::optional<double>> dailyStickiness(const QList<ActivityDay> &days);
QList<std::optional<double>> dailySessionsPerActive(const QList<ActivityDay> &days);
QList<std::optional<double>> dailySessionLength(const QList<ActivityDay> &days);
// A change (a fraction) as "+13%", "-0.5%", "0%"; "-" when absent.
QString activityChangeText(std::optional<double> change);
// "Other screens" for "__other__"; a snake_case name as words ("home_screen" -> "Home screen");
// anything else as sent.
QString activityScreenLabel(const QString &value);
