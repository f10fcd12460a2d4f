#pragma once
// Temporary: the retention and paths report records until the reports library lands; only what a
// view card reads. Removed when the real records are merged.
#include "analytics/data/AnalyticsJSON.h"
#include "service/Json.h"

#include <QHashFunctions>
#include <QList>

struct RetentionReport {
    QList<AnalyticsJSON> cohorts;
    AnalyticsJSON averages;
    friend bool operator==(const RetentionReport &, const RetentionReport &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("cohorts", &RetentionReport::cohorts, json::orDefault), json::field("averages", &RetentionReport::averages));
    }
};
inline size_t qHash(const RetentionReport &r, size_t seed = 0) noexcept { return qHashMulti(seed, r.cohorts, r.averages); }

struct AnalyticsPathsReport {
    QString event;
    double installs = 0;
    QList<AnalyticsJSON> tree;
    friend bool operator==(const AnalyticsPathsReport &, const AnalyticsPathsReport &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("event", &AnalyticsPathsReport::event), json::field("installs", &AnalyticsPathsReport::installs, json::orDefault),
                               json::field("tree", &AnalyticsPathsReport::tree, json::orDefault));
    }
};
inline size_t qHash(const AnalyticsPathsReport &r, size_t seed = 0) noexcept { return qHashMulti(seed, r.event, r.installs, r.tree); }
