#pragma once
// The geometry of the paths diagram: which node of each column is open (the user's trail of
// node keys, else the heaviest node that leads on), one vertical scale that fits every column in
// the diagram's height, the stacked boxes of each column level with the node they came from,
// and the bands from each open node to the next column. Also the shrunk first level of the
// compact diagram and the trail after a click. Pure functions; vertical units are points.
#include "analytics/reports/AnalyticsReportModels.h"

#include <QList>
#include <QString>

#include <optional>

namespace AnalyticsPathsGeometry {

inline constexpr double kGap = 6;
inline constexpr double kLeastThickness = 1.5;
inline constexpr double kFitTolerance = 0.01;
inline constexpr int kBisectionRounds = 40;
inline constexpr int kCompactFirstLevel = 4;

struct PlacedNode {
    QString key;
    AnalyticsPathNode node;
    double y = 0;
    double height = 0;
    double thickness = 0;
    bool open = false;
    bool expandable = false;
    friend bool operator==(const PlacedNode &, const PlacedNode &) = default;
};

struct Band {
    QString key;
    AnalyticsPathNode::Kind kind = AnalyticsPathNode::Kind::other;
    int column = 0;
    double fromTop = 0;
    double fromBottom = 0;
    double toTop = 0;
    double toBottom = 0;
    friend bool operator==(const Band &, const Band &) = default;
};

struct Layout {
    QList<QList<PlacedNode>> columns;
    QList<QList<Band>> bands;  // one list fewer than columns
};

Layout layout(const AnalyticsPathNode &root, const QStringList &trail, int depth, double height, double minNode);
// The node opened at each level, from the level of `nodes` on.
QList<AnalyticsPathNode> openPath(const QList<AnalyticsPathNode> &nodes, const QStringList &trail);
// The event or screen node with children whose children (less those that left) weigh most; the
// earlier one on a tie.
std::optional<AnalyticsPathNode> defaultOpen(const QList<AnalyticsPathNode> &nodes);
// Points per install that let every column of counts fit `height`; 0 when none does.
double fitScale(const QList<QList<double>> &counts, double total, double height, double minNode);
// The first `keep` event or screen nodes, one "other" node for the rest, then the `left` nodes.
QList<AnalyticsPathNode> collapsedTree(const QList<AnalyticsPathNode> &nodes, int keep);
// The trail after the node `key` of `column` (at least 1) of the shown layout is opened.
QStringList openedTrail(const Layout &shown, int column, const QString &key);

} // namespace AnalyticsPathsGeometry
