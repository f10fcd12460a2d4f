#pragma once
// What the funnel flow diagram computes from its stages: which stages are drawn, their names,
// the biggest drop and slowest step, the hint texts, the band heights, the column tones and the
// detail rows of one stage. Pure functions; every one accepts an empty list.
#include "analytics/funnels/AnalyticsFunnelReport.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

class FunnelStageTone {
public:
    enum class Kind { loss, neutral, money };
    static FunnelStageTone loss(double ratio) { return FunnelStageTone(Kind::loss, ratio); }
    static FunnelStageTone neutral() { return FunnelStageTone(Kind::neutral, 0); }
    static FunnelStageTone money() { return FunnelStageTone(Kind::money, 0); }
    Kind kind() const { return m_kind; }
    double ratio() const { return m_ratio; }  // 0.25 ... 1 for a loss
    bool operator==(const FunnelStageTone &o) const { return m_kind == o.m_kind && (m_kind != Kind::loss || m_ratio == o.m_ratio); }

private:
    FunnelStageTone(Kind k, double r) : m_kind(k), m_ratio(r) {}
    Kind m_kind;
    double m_ratio;
};

namespace FunnelFlowModel {

struct Hints {
    std::optional<QString> biggestDrop;
    std::optional<QString> slowest;
    QMap<QString, QString> transitions;  // transition text -> percent text
    QStringList transitionOrder;
    bool isEmpty() const { return !biggestDrop && !slowest && transitionOrder.isEmpty(); }
    friend bool operator==(const Hints &, const Hints &) = default;
};

struct StageRow {
    QString title;
    QString value;
    friend bool operator==(const StageRow &, const StageRow &) = default;
};

QList<AnalyticsFunnelStep> visibleSteps(const QList<AnalyticsFunnelStep> &steps, bool unreached);
QString stageName(const AnalyticsFunnelStep &step);
QString shortName(const AnalyticsFunnelStep &step);
std::optional<AnalyticsFunnelStep> biggestDropStep(const QList<AnalyticsFunnelStep> &steps);
std::optional<AnalyticsFunnelStep> slowestStep(const QList<AnalyticsFunnelStep> &steps);
std::optional<std::pair<QString, double>> transition(const QList<AnalyticsFunnelStep> &steps, const std::optional<AnalyticsFunnelStep> &step);
Hints hints(const QList<AnalyticsFunnelStep> &steps, const std::optional<AnalyticsFunnelStep> &biggestDrop);
QList<double> shares(const QList<AnalyticsFunnelStep> &steps);
QList<FunnelStageTone> tones(const QList<AnalyticsFunnelStep> &steps, const std::optional<AnalyticsFunnelStep> &biggestDrop);
std::optional<qsizetype> leakIndex(const QList<AnalyticsFunnelStep> &steps, const std::optional<AnalyticsFunnelStep> &biggestDrop);
QList<StageRow> stageRows(const AnalyticsFunnelStep &step);

} // namespace FunnelFlowModel
