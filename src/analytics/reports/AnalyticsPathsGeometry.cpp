/*
 * Works out where the boxes and bands of the paths diagram go, from a tree of counted nodes and
 * the keys the user opened. The layout function picks the open nodes with openPath, then takes
 * from fitScale a single scale for the resulting columns. It stacks the boxes from left to right,
 * because each column lines up with the open box before it, and adds the bands once both ends are
 * placed. No state is kept between calls; openedTrail turns a finished layout into the trail for
 * the next one.
 */
#include "analytics/reports/AnalyticsPathsGeometry.h"

#include <algorithm>
#include <cmath>

namespace AnalyticsPathsGeometry {

namespace {

bool pathsNodeLeadsOn(const AnalyticsPathNode &n) { return AnalyticsPathNode::isOpenable(n.kind) && !n.children.isEmpty(); }

// A negative or NaN count gets minNode. At scale 2 and minNode 30, a count of 10 takes 30 points
// and a count of 20 takes 40.
double pathsBoxHeight(double count, double scale, double minNode)
{
    const double h = scale * count;
    return count >= 0 && h >= minNode ? h : minNode;
}

bool pathsScaleFits(const QList<QList<double>> &counts, double scale, double height, double minNode)
{
    for (const QList<double> &column : counts) {
        double need = kGap * double(std::max<qsizetype>(0, column.size() - 1));
        for (double v : column)
            need += pathsBoxHeight(v, scale, minNode);
        if (need > height + kFitTolerance)
            return false;
    }
    return true;
}

} // namespace

std::optional<AnalyticsPathNode> defaultOpen(const QList<AnalyticsPathNode> &nodes)
{
    std::optional<AnalyticsPathNode> best;
    double bestWeight = 0;
    for (const AnalyticsPathNode &n : nodes) {
        if (!pathsNodeLeadsOn(n))
            continue;
        double weight = 0;
        for (const AnalyticsPathNode &c : n.children)
            if (c.kind != AnalyticsPathNode::Kind::left)
                weight += c.count;
        // The first candidate is taken even at weight 0, as when all its children are `left`
        // nodes; later ones must be strictly heavier.
        if (!best || weight > bestWeight) {
            best = n;
            bestWeight = weight;
        }
    }
    return best;
}

QList<AnalyticsPathNode> openPath(const QList<AnalyticsPathNode> &nodes, const QStringList &trail)
{
    QList<AnalyticsPathNode> path;
    QList<AnalyticsPathNode> level = nodes;
    for (qsizetype i = 0;; ++i) {
        std::optional<AnalyticsPathNode> chosen;
        if (i < trail.size()) {
            for (const AnalyticsPathNode &n : level) {
                // A key that is not on this level, or whose node leads nowhere, gives way to the
                // default; the later keys are still tried on the levels below.
                if (n.key() == trail[i] && pathsNodeLeadsOn(n)) {
                    chosen = n;
                    break;
                }
            }
        }
        if (!chosen)
            chosen = defaultOpen(level);
        if (!chosen)
            break;
        path.append(*chosen);
        level = chosen->children;
        if (level.isEmpty())
            break;
    }
    return path;
}

double fitScale(const QList<QList<double>> &counts, double total, double height, double minNode)
{
    if (!(total > 0))
        return 0;
    const double natural = height / total;
    if (counts.isEmpty() || pathsScaleFits(counts, natural, height, minNode))
        return natural;
    // low moves only to scales that fit, and high stays at one that does not. Counts {100} and
    // {60, 40} in 360 points with minNode 30 need 366 at the natural 3.6 because of the gap, so
    // the search ends near 3.54. If the least heights alone overflow, low stays 0.
    double low = 0;
    double high = natural;
    for (int round = 0; round < kBisectionRounds; ++round) {
        const double mid = (low + high) * 0.5;
        if (pathsScaleFits(counts, mid, height, minNode))
            low = mid;
        else
            high = mid;
    }
    return low;
}

Layout layout(const AnalyticsPathNode &root, const QStringList &trail, int depth, double height, double minNode)
{
    QList<AnalyticsPathNode> path = openPath(root.children, trail);
    path = path.mid(0, std::max(0, depth - 1));

    QList<QList<AnalyticsPathNode>> nodeColumns{{root}, root.children};
    for (const AnalyticsPathNode &n : std::as_const(path))
        nodeColumns.append(n.children);
    nodeColumns = nodeColumns.mid(0, depth + 1);
    // Only an empty root.children can be dropped here, since nodes on the path have children. The
    // path is then empty too, so chain[c] still belongs to column c.
    nodeColumns.removeIf([](const QList<AnalyticsPathNode> &c) { return c.isEmpty(); });

    QList<AnalyticsPathNode> chain{root};
    chain.append(path);

    QList<QList<double>> counts;
    for (const auto &column : std::as_const(nodeColumns)) {
        QList<double> cs;
        for (const AnalyticsPathNode &n : column)
            cs.append(n.count);
        counts.append(cs);
    }
    const double scale = fitScale(counts, root.count, height, minNode);

    Layout out;
    const qsizetype lastColumn = nodeColumns.size() - 1;
    for (qsizetype c = 0; c < nodeColumns.size(); ++c) {
        const QList<AnalyticsPathNode> &column = nodeColumns[c];
        double parentTop = 0;
        if (c > 0) {
            for (const PlacedNode &p : std::as_const(out.columns[c - 1]))
                if (p.open) {
                    parentTop = p.y;
                    break;
                }
        }
        QList<double> thickness;
        QList<double> heights;
        double columnHeight = kGap * double(column.size() - 1);
        for (const AnalyticsPathNode &n : column) {
            // Thickness follows the count and sets the width of the band's ends; the box itself is
            // at least minNode tall.
            const double t = std::max(scale * std::max(n.count, 0.0), kLeastThickness);
            thickness.append(t);
            heights.append(std::max(t, minNode));
            columnHeight += heights.last();
        }
        // Level with the open parent, or higher if the column would overrun: parentTop 200 and a
        // 250 point column in 360 give 110. A column taller than the height starts at 0 and runs
        // past the end.
        double y = std::max(0.0, std::min(parentTop, height - columnHeight));
        QList<PlacedNode> placed;
        for (qsizetype i = 0; i < column.size(); ++i) {
            const AnalyticsPathNode &n = column[i];
            PlacedNode p;
            p.key = n.key();
            p.node = n;
            p.y = y;
            p.height = heights[i];
            p.thickness = thickness[i];
            // Nothing follows the last column, so none of its boxes is open, though they can be
            // expandable.
            p.open = c != lastColumn && c < chain.size() && p.key == chain[c].key();
            p.expandable = c > 0 && pathsNodeLeadsOn(n);
            placed.append(p);
            y += heights[i] + kGap;
        }
        out.columns.append(placed);
    }

    for (qsizetype c = 0; c + 1 < out.columns.size(); ++c) {
        QList<Band> bands;
        const auto open = std::find_if(out.columns[c].cbegin(), out.columns[c].cend(), [](const PlacedNode &p) { return p.open; });
        if (open != out.columns[c].cend()) {
            // At the open box the band ends are stacked without gaps, while at the next column
            // they start at each box's top. Thicknesses 212.4 and 141.6 leave from 0 and 212.4 but
            // arrive at 0 and 218.4.
            double cursor = open->y;
            for (const PlacedNode &q : std::as_const(out.columns[c + 1])) {
                bands.append(Band{q.key, q.node.kind, int(c), cursor, cursor + q.thickness, q.y, q.y + q.thickness});
                cursor += q.thickness;
            }
        }
        // Added even when empty, so that bands[c] stays between columns c and c + 1.
        out.bands.append(bands);
    }
    return out;
}

QList<AnalyticsPathNode> collapsedTree(const QList<AnalyticsPathNode> &nodes, int keep)
{
    QList<AnalyticsPathNode> kept;
    QList<AnalyticsPathNode> rest;
    QList<AnalyticsPathNode> others;
    QList<AnalyticsPathNode> left;
    for (const AnalyticsPathNode &n : nodes) {
        if (AnalyticsPathNode::isOpenable(n.kind)) {
            if (kept.size() < keep)
                kept.append(n);
            else
                rest.append(n);
        } else if (n.kind == AnalyticsPathNode::Kind::other) {
            others.append(n);
        } else {
            left.append(n);
        }
    }
    rest.append(others);
    QList<AnalyticsPathNode> out = kept;
    if (!rest.isEmpty()) {
        // The merged node is given no children, so it does not lead on. With keep 4, counts 50,
        // 40, 30, 20, 10, 5 and an `other` of 8 merge into one node of 23.
        AnalyticsPathNode merged;
        merged.label = QStringLiteral("other");
        merged.kind = AnalyticsPathNode::Kind::other;
        for (const AnalyticsPathNode &n : std::as_const(rest)) {
            merged.count += n.count;
            merged.installs += n.installs;
            if (n.share)
                merged.share = merged.share.value_or(0) + *n.share;
        }
        out.append(merged);
    }
    out.append(left);
    return out;
}

QStringList openedTrail(const Layout &shown, int column, const QString &key)
{
    QStringList trail;
    // Column 0 is the root and has no place in a trail. Nodes open by default are written out
    // here, so they stay open, and whatever was open from `column` on is dropped.
    for (int c = 1; c < column && c < shown.columns.size(); ++c) {
        for (const PlacedNode &p : shown.columns[c])
            if (p.open) {
                trail.append(p.key);
                break;
            }
    }
    trail.append(key);
    return trail;
}

} // namespace AnalyticsPathsGeometry
