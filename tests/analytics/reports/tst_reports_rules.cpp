// What the paths, retention and revenue pages compute: the paths layout (open nodes, the fitted
// scale, stacked columns, bands, the compact first level, the trail after a click), the
// start-event menu and notes, the retention choice after a rejection, heat levels, week labels
// and curve series, and the revenue texts.
#include "analytics/reports/AnalyticsPathsGeometry.h"
#include "analytics/reports/AnalyticsReportRules.h"

#include "support/TestSupport.h"

#include <QTest>

namespace G = AnalyticsPathsGeometry;
using Kind = AnalyticsPathNode::Kind;

namespace {
// Builds a tree node. Installs are the count rounded with halves away from zero, so 1234.5 gives
// 1235. A share left out stays unknown, which is not the same as 0. The layout finds nodes by a
// key made of kind and label, such as "event:C".
AnalyticsPathNode node(const QString &label, Kind kind, double count, QList<AnalyticsPathNode> children = {}, std::optional<double> share = {})
{
    AnalyticsPathNode n;
    n.label = label;
    n.kind = kind;
    n.count = count;
    n.installs = qint64(std::round(count));
    n.share = share;
    n.children = std::move(children);
    return n;
}

// The worked example: root 100 over A (event 50: C event 30, left 20), B (screen 30), L (left 20).
AnalyticsPathNode workedRoot()
{
    // The children add up exactly to their parent, 50 + 30 + 20 = 100 and 30 + 20 = 50, so the
    // bands fill the whole side of the box they leave.
    return node(QStringLiteral("start"), Kind::event, 100,
                {node(QStringLiteral("A"), Kind::event, 50, {node(QStringLiteral("C"), Kind::event, 30), node(QStringLiteral("gone"), Kind::left, 20)}),
                 node(QStringLiteral("B"), Kind::screen, 30), node(QStringLiteral("L"), Kind::left, 20)});
}

// Builds one week's cohort; its count is left at the default and set by the tests that need it.
// The rates stand in the order day 1, 3, 7, 14, 30.
RetentionCohort cohort(const QString &start, const QString &end, bool partial, QList<std::optional<double>> rates = {})
{
    RetentionCohort c;
    c.week = start;
    c.start = start;
    c.end = end;
    c.partial = partial;
    // Pads a short list with unknown rates, so the indexing below stays in range: {0.4, nullopt,
    // 0.2} gives day 1 and day 7, and leaves days 3, 14 and 30 unknown.
    rates.resize(5);
    c.d1 = rates[0];
    c.d3 = rates[1];
    c.d7 = rates[2];
    c.d14 = rates[3];
    c.d30 = rates[4];
    return c;
}
} // namespace

// Calls the rule functions directly on reports built by hand, without store, service or widgets.
// Several tests change one report step by step and check after each step, so their lines depend on
// what was set above them and cannot be reordered freely.
class TestReportsRules : public QObject {
    Q_OBJECT
private slots:
    void pathsLayoutFollowsTheWorkedExample()
    {
        // Arguments after the tree: an empty trail, so the defaults decide what is open, then
        // depth 3, height 360 and a least node height of 30. The tree has just three levels, so it
        // gives three columns though the depth would allow four.
        const G::Layout l = G::layout(workedRoot(), {}, 3, 360, 30);
        QCOMPARE(l.columns.size(), 3);
        QCOMPARE(l.bands.size(), 2);
        // The fullest column has three boxes and two gaps of 6, which leaves 348.01 for a count of
        // 100: 3.4801 per install. The smallest box, 20 installs, is about 69.6 high, so the least
        // height plays no part here.
        const double s = (360.01 - 12) / 100;
        const auto near = [](double a, double b) { return std::abs(a - b) < 0.01; };
        const G::PlacedNode &root = l.columns[0][0];
        QVERIFY(near(root.height, 100 * s));
        // The root is open because it has children, but it is not expandable: there is nothing a
        // click on it could change.
        QVERIFY(root.open && !root.expandable);
        QCOMPARE(l.columns[1].size(), 3);
        const G::PlacedNode &a = l.columns[1][0], &b = l.columns[1][1], &left = l.columns[1][2];
        // A has children and is the one opened by default. B has none, so it can neither be open
        // nor be opened.
        QVERIFY(a.open && a.expandable && !b.open && !b.expandable && !left.expandable);
        // In numbers: A runs from 0 to about 174.0, B starts 6 lower at 180.0 and is 104.4 high,
        // and L starts at 290.4 and ends at the bottom, 360.01.
        QVERIFY(near(a.y, 0) && near(a.height, 50 * s));
        QVERIFY(near(b.y, 50 * s + 6) && near(b.height, 30 * s));
        QVERIFY(near(left.y, 80 * s + 12) && near(left.y + left.height, 360.01));
        // Column 2 starts level with A; nothing in the last column is open.
        QCOMPARE(l.columns[2][0].key, QStringLiteral("event:C"));
        // C takes 30 of A's 50, about 104.4, and the next box follows after the gap at 110.4.
        QVERIFY(near(l.columns[2][0].y, 0) && near(l.columns[2][1].y, 30 * s + 6));
        QVERIFY(!l.columns[2][0].open && !l.columns[2][0].expandable);
        // Bands leave the open node stacked and reach each box's top.
        QCOMPARE(l.bands[0].size(), 3);
        // On the side it leaves, a band has no gaps: B's band runs from 174.0 to 278.4 on the
        // root, yet arrives at B's top at 180.0, one gap lower.
        QVERIFY(near(l.bands[0][1].fromTop, 50 * s) && near(l.bands[0][1].fromBottom, 80 * s) && near(l.bands[0][1].toTop, b.y));
        QCOMPARE(l.bands[0][2].kind, Kind::left);
        // A band carries the index of the column it leaves, so the second set has 1.
        QCOMPARE(l.bands[1][1].column, 1);
        // This band ends at 50 * s, the bottom edge of A, because A's children account for all of
        // its count.
        QVERIFY(near(l.bands[1][1].fromTop, 30 * s) && near(l.bands[1][1].fromBottom, 50 * s));
    }

    void pathsLayoutEdges()
    {
        // An empty tree: the root alone, no bands, neither open nor expandable.
        const G::Layout alone = G::layout(node(QStringLiteral("e"), Kind::event, 10), {}, 3, 360, 30);
        QCOMPARE(alone.columns.size(), 1);
        QVERIFY(alone.bands.isEmpty());
        QVERIFY(!alone.columns[0][0].open && !alone.columns[0][0].expandable);
        // A root count of 0: every band 1.5 thick, every box minNode high.
        const G::Layout zero = G::layout(node(QStringLiteral("e"), Kind::event, 0, {node(QStringLiteral("x"), Kind::event, 5)}), {}, 3, 360, 30);
        // With scale 0 a count of 5 would come out at thickness 0 and the band would vanish; 1.5
        // is the floor that keeps it drawn.
        QCOMPARE(zero.columns[1][0].thickness, 1.5);
        QCOMPARE(zero.columns[1][0].height, 30.0);
        // Twelve nodes of least height cannot fit 360: scale 0, the column runs past the bottom from 0.
        QList<AnalyticsPathNode> twelve;
        // Twelve boxes of 30 with eleven gaps of 6 need 426, more than the 360 there is.
        for (int i = 0; i < 12; ++i)
            twelve.append(node(QStringLiteral("n%1").arg(i), Kind::event, 8));
        // One list of counts for each column: the root alone, then the twelve nodes.
        QList<QList<double>> counts{{100}, QList<double>(12, 8)};
        QCOMPARE(G::fitScale(counts, 100, 360, 30), 0.0);
        const G::Layout tall = G::layout(node(QStringLiteral("e"), Kind::event, 100, twelve), {}, 3, 360, 30);
        QCOMPARE(tall.columns[1][0].y, 0.0);
        // Each step is 30 + 6 = 36, so the last box starts at 396 and ends at 426.
        QCOMPARE(tall.columns[1][11].y, 11 * 36.0);
        // No columns and a root of 0 give scale 0 instead of a division by zero.
        QCOMPARE(G::fitScale({}, 0, 360, 30), 0.0);
        // A single node has no gaps to take off: 360 / 10 = 36.
        QCOMPARE(G::fitScale({{10}}, 10, 360, 30), 36.0);
        // Depth bounds the columns: depth 2 shows at most three.
        AnalyticsPathNode deep = node(QStringLiteral("e"), Kind::event, 10,
                                      {node(QStringLiteral("a"), Kind::event, 10, {node(QStringLiteral("b"), Kind::event, 10, {node(QStringLiteral("c"), Kind::event, 10, {node(QStringLiteral("d"), Kind::event, 10)})})})});
        // The chain has five levels, e to d. The root's column comes on top of the depth: depth 2
        // stops at b, depth 3 at c.
        QCOMPARE(G::layout(deep, {}, 2, 360, 30).columns.size(), 3);
        QCOMPARE(G::layout(deep, {}, 3, 360, 30).columns.size(), 4);
    }

    void openNodesFollowTheTrailThenTheWeight()
    {
        // The three nodes have the same count, 10, so only their children can decide. The weights
        // are 5 for x, 5 for y once its "left" 90 is ignored, and 7 for z.
        const AnalyticsPathNode x = node(QStringLiteral("x"), Kind::event, 10, {node(QStringLiteral("x1"), Kind::event, 5)});
        const AnalyticsPathNode y = node(QStringLiteral("y"), Kind::screen, 10, {node(QStringLiteral("y1"), Kind::event, 5), node(QStringLiteral("yl"), Kind::left, 90)});
        const AnalyticsPathNode z = node(QStringLiteral("z"), Kind::event, 10, {node(QStringLiteral("z1"), Kind::event, 7, {node(QStringLiteral("z2"), Kind::event, 1)})});
        const AnalyticsPathNode other = node(QStringLiteral("o"), Kind::other, 50, {node(QStringLiteral("o1"), Kind::event, 50)});
        // Equal weights keep the earlier; "left" children do not weigh; other nodes never open.
        QCOMPARE(G::defaultOpen({x, y})->label, QStringLiteral("x"));
        // The `other` node would win with 50 if it could open; among the rest z's 7 beats 5.
        QCOMPARE(G::defaultOpen({other, x, y, z})->label, QStringLiteral("z"));
        // With only an `other` node and a childless one there is nothing to open, and the result
        // is empty.
        QVERIFY(!G::defaultOpen({other, node(QStringLiteral("bare"), Kind::event, 3)}));
        QCOMPARE(G::openPath({x, z}, {}).size(), 2);  // z, z1; z2 has no children to open
        // A trail entry naming an `other` node or a childless node is passed over; later entries still count.
        const QList<AnalyticsPathNode> path = G::openPath({other, x, z}, {QStringLiteral("other:o"), QStringLiteral("event:z1")});
        QCOMPARE(path.size(), 2);
        QCOMPARE(path[0].label, QStringLiteral("z"));
        QCOMPARE(path[1].label, QStringLiteral("z1"));
        // The trail goes before the weight: y is opened although z is heavier. The key starts with
        // the node's kind, hence "screen:" here.
        QCOMPARE(G::openPath({x, y, z}, {QStringLiteral("screen:y")})[0].label, QStringLiteral("y"));
    }

    void compactFirstLevelMergesTheRest()
    {
        // Seven events with counts 10 to 16 and share 0.1, two `other` nodes, one of them without
        // a share, and a "left" node.
        QList<AnalyticsPathNode> nodes;
        for (int i = 0; i < 7; ++i)
            nodes.append(node(QStringLiteral("e%1").arg(i), Kind::event, 10 + i, {}, 0.1));
        // Placed among the first events to show that an `other` node is merged wherever it stands
        // and does not use up one of the kept places.
        nodes.insert(2, node(QStringLiteral("o1"), Kind::other, 5));
        nodes.append(node(QStringLiteral("o2"), Kind::other, 6, {}, 0.05));
        nodes.append(node(QStringLiteral("l"), Kind::left, 30));
        const QList<AnalyticsPathNode> c = G::collapsedTree(nodes, G::kCompactFirstLevel);
        // Four kept events, the merged node and the "left" node make six.
        QCOMPARE(c.size(), 6);
        // e3 is at index 3 only because o1, which stood before it, was taken out.
        QCOMPARE(c[3].label, QStringLiteral("e3"));
        QCOMPARE(c[4].key(), QStringLiteral("other:other"));
        // Merged are e4, e5 and e6 with 14, 15 and 16, plus the two `other` nodes with 5 and 6: 56
        // in all.
        QCOMPARE(c[4].count, 14.0 + 15 + 16 + 5 + 6);
        QCOMPARE(c[4].installs, qint64(14 + 15 + 16 + 5 + 6));
        // Three shares of 0.1 and one of 0.05; the unknown share of o1 adds nothing and does not
        // make the sum unknown. The tolerance is there because these decimals do not add up
        // exactly in binary.
        QVERIFY(std::abs(*c[4].share - 0.35) < 1e-9);
        QVERIFY(c[4].children.isEmpty());
        // "Left" is not merged, however long the list is, and comes after the merged node.
        QCOMPARE(c[5].kind, Kind::left);
        // Nothing to merge: no merged node, and no shares gives none.
        QCOMPARE(G::collapsedTree(nodes.mid(0, 2), 4).size(), 2);
        // A sum over no known shares stays unknown; 0 would claim that nobody went there.
        QVERIFY(!G::collapsedTree({node(QStringLiteral("a"), Kind::other, 1)}, 4)[0].share);
    }

    void trailAfterAClickKeepsEarlierColumns()
    {
        const AnalyticsPathNode root = node(QStringLiteral("r"), Kind::event, 100,
                                            {node(QStringLiteral("a"), Kind::event, 60, {node(QStringLiteral("a1"), Kind::event, 30, {node(QStringLiteral("a2"), Kind::event, 10)}),
                                                                                         node(QStringLiteral("a3"), Kind::screen, 20, {node(QStringLiteral("a4"), Kind::event, 10)})}),
                                             node(QStringLiteral("b"), Kind::event, 40, {node(QStringLiteral("b1"), Kind::event, 5)})});
        // By default a opens, weight 30 + 20 = 50 against b's 5. Below it a1 and a3 both weigh 10,
        // so the earlier a1 opens and the last column shows a2.
        const G::Layout shown = G::layout(root, {}, 3, 360, 30);
        // A click in column 2 keeps what was open in column 1, here a, even though that was a
        // default and had not been clicked.
        QCOMPARE(G::openedTrail(shown, 2, QStringLiteral("screen:a3")), (QStringList{QStringLiteral("event:a"), QStringLiteral("screen:a3")}));
        // A click in column 1 leaves just that node: what was open further right falls back to the
        // defaults.
        QCOMPARE(G::openedTrail(shown, 1, QStringLiteral("event:a")), QStringList{QStringLiteral("event:a")});
        // The new trail goes back into the layout, as after a real click. The last column now
        // shows a3's child a4 in place of a2.
        const G::Layout opened = G::layout(root, G::openedTrail(shown, 2, QStringLiteral("screen:a3")), 3, 360, 30);
        QCOMPARE(opened.columns[3][0].key, QStringLiteral("event:a4"));
        QVERIFY(opened.columns[1][0].open);
    }

    void startEventChoicesAndNotes()
    {
        // Holds a duplicate and both session edges, and mixes upper case, a digit and an
        // underscore to pin down the order.
        const QStringList names{QStringLiteral("purchase"), QStringLiteral("app_open"), QStringLiteral("Zeta"), QStringLiteral("_x"),
                                QStringLiteral("9lives"), QStringLiteral("purchase"), QStringLiteral("app_background")};
        // Duplicates and session edges go, and the event in use is added though the list lacks it.
        // The order is by character code: digits, upper case, underscore, lower case.
        QCOMPARE(AnalyticsPathsRules::startEventChoices(names, QStringLiteral("onboarding")),
                 (QStringList{QStringLiteral("9lives"), QStringLiteral("Zeta"), QStringLiteral("_x"), QStringLiteral("onboarding"), QStringLiteral("purchase")}));
        // An event in use stays in the menu even if it is a session edge, and appears once.
        QCOMPARE(AnalyticsPathsRules::startEventChoices(names, QStringLiteral("app_open")).count(QStringLiteral("app_open")), 1);
        QVERIFY(AnalyticsPathsRules::startEventChoices({}, std::nullopt).isEmpty());
        // The second list steps in only when the first is missing. An empty first list counts as
        // an answer and stays empty, as the next check shows.
        QCOMPARE(AnalyticsPathsRules::knownEventNames(std::nullopt, QStringList{QStringLiteral("b")}), QStringList{QStringLiteral("b")});
        QCOMPARE(AnalyticsPathsRules::knownEventNames(QStringList{}, QStringList{QStringLiteral("b")}), QStringList{});

        // The same report is changed step by step to walk through the order of the notes: session
        // edge first, then a missing period, then a period in which nothing happened.
        AnalyticsPathsReport r;
        r.event = QStringLiteral("app_background");
        // The report has no period yet either, so this also shows that the session edge goes
        // before the note on old periods.
        QCOMPARE(AnalyticsPathsRules::emptyTreeNote(r), QStringLiteral("app_background is a session edge: pick an event inside a session"));
        r.event = QStringLiteral("purchase");
        QCOMPARE(AnalyticsPathsRules::emptyTreeNote(r), QStringLiteral("Single events are kept for 30 days: this period is older"));
        r.period = AnalyticsDateRange{QStringLiteral("2024-03-01"), QStringLiteral("2024-03-10")};
        QCOMPARE(AnalyticsPathsRules::emptyTreeNote(r), QStringLiteral("Nobody did purchase in this period"));

        // Passing true leaves the share out altogether. Passing false prints it, with "-" when it
        // is unknown, as in the last check of this test. Fractional counts are rounded for
        // display.
        QCOMPARE(AnalyticsPathsRules::nodeSummary(node(QStringLiteral("e"), Kind::event, 1234.5), true), QStringLiteral("e: 1,235 installs"));
        // "__other__" as a screen's label reads "Other screens", whereas a node of kind `other`
        // reads "Something else". For kinds `left` and `other` the label is not shown.
        QCOMPARE(AnalyticsPathsRules::nodeSummary(node(QStringLiteral("__other__"), Kind::screen, 3, {}, 0.25), false),
                 QStringLiteral("Other screens: 3 installs, 25%"));
        QCOMPARE(AnalyticsPathsRules::nodeSummary(node(QStringLiteral("x"), Kind::left, 2, {}, 0.5), false), QStringLiteral("Left the app: 2 installs, 50%"));
        QCOMPARE(AnalyticsPathsRules::nodeSummary(node(QStringLiteral("x"), Kind::other, 2), false), QStringLiteral("Something else: 2 installs, -"));
    }

    void screenTitles_data()
    {
        // A label made of lower-case letters, digits and underscores gets spaces and a capital
        // first letter. One with an upper-case letter, hyphen or space is taken as a written name
        // and returned unchanged.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("title");
        QTest::newRow("other screens") << "__other__" << "Other screens";
        QTest::newRow("snake case") << "paywall_settings" << "Paywall settings";
        QTest::newRow("digits") << "step_2" << "Step 2";
        QTest::newRow("upper case") << "Home_Screen" << "Home_Screen";
        QTest::newRow("hyphen") << "home-screen" << "home-screen";
        QTest::newRow("space") << "home screen" << "home screen";
        QTest::newRow("empty") << "" << "";
        // A screen is not an event: one named like a standard event keeps the key rule.
        QTest::newRow("screen named like an event") << "purchase" << "Purchase";
    }
    void screenTitles()
    {
        QFETCH(QString, label);
        QFETCH(QString, title);
        QCOMPARE(AnalyticsPathsRules::pathsScreenTitle(label), title);
        // Each label also runs as an event, so even "__other__" and the empty label must come back
        // as they are.
        AnalyticsPathNode event = node(label, Kind::event, 1);
        QCOMPARE(AnalyticsPathsRules::nodeDisplayName(event), label);  // event names stay as sent
    }

    void retentionChoiceDropsOnlyRejectedNames_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<bool>("keepsStart");
        QTest::addColumn<bool>("keepsReturn");
        QTest::newRow("start") << QStringList{QStringLiteral("start")} << true << false << true;
        QTest::newRow("return") << QStringList{QStringLiteral("return")} << true << true << false;
        // The additional "country" checks that a rejected field other than the two names does not
        // get in the way.
        QTest::newRow("both") << QStringList{QStringLiteral("start"), QStringLiteral("return"), QStringLiteral("country")} << true << false << false;
        QTest::newRow("other field") << QStringList{QStringLiteral("country")} << false << true << true;
        QTest::newRow("none") << QStringList{} << false << true << true;
    }
    void retentionChoiceDropsOnlyRejectedNames()
    {
        QFETCH(QStringList, fields);
        QFETCH(bool, changes);
        QFETCH(bool, keepsStart);
        QFETCH(bool, keepsReturn);
        QMap<QString, QString> errors;
        // Only the field names matter; the message is the same for each.
        for (const QString &f : fields)
            errors.insert(f, QStringLiteral("Unknown event."));
        const RetentionEvents current(QStringLiteral("signup"), QStringLiteral("purchase"));
        const std::optional<RetentionEvents> out = RetentionRules::droppingRejected(errors, current);
        // No value means that nothing was dropped. That differs from a value with both names
        // empty, which is what the "both" row gets.
        QCOMPARE(out.has_value(), changes);
        if (out) {
            QCOMPARE(out->start.has_value(), keepsStart);
            QCOMPARE(out->returnEvent.has_value(), keepsReturn);
        }
    }

    void retentionNamesAreChecked_data()
    {
        // An empty "kept" stands for a name that was refused; the test maps a missing start to an
        // empty string to compare the two.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kept");
        QTest::newRow("trimmed") << "  signup\n" << "signup";
        QTest::newRow("upper case") << "SignUp" << "";
        QTest::newRow("digit first") << "1signup" << "";
        QTest::newRow("underscore first") << "_signup" << "";
        QTest::newRow("hyphen") << "sign-up" << "";
        QTest::newRow("space inside") << "sign up" << "";
        QTest::newRow("blank") << "   " << "";
        // One letter and 63 more make 64, the longest name kept. One character more and the name
        // is dropped whole, not cut. The explicit QString keeps the value of the column's type
        // even where + yields a string builder.
        QTest::newRow("64 characters") << QString(QStringLiteral("a") + QString(63, QLatin1Char('b'))) << QString(QStringLiteral("a") + QString(63, QLatin1Char('b')));
        QTest::newRow("65 characters") << QString(65, QLatin1Char('a')) << "";
    }
    void retentionNamesAreChecked()
    {
        QFETCH(QString, name);
        QFETCH(QString, kept);
        // The check happens in the constructor, so a RetentionEvents built from two names cannot
        // hold a badly formed one.
        const RetentionEvents e(name, QStringLiteral("purchase"));
        QCOMPARE(e.start.value_or(QString()), kept);
        QCOMPARE(e.returnEvent, QStringLiteral("purchase"));  // each name stands alone
    }

    void retentionPillsOfferTheirLists()
    {
        const QStringList events{QStringLiteral("app_open"), QStringLiteral("app_background"), QStringLiteral("purchase")};
        // Only app_background is taken out for the start; app_open remains, unlike in the paths
        // menu.
        QCOMPARE(RetentionRules::startPillEvents(events), (QStringList{QStringLiteral("app_open"), QStringLiteral("purchase")}));
        using E = RetentionRules::PillEntry;
        // The event in use is one that the start list leaves out, so it has to be added for the
        // pill to show its own selection.
        const auto start = RetentionRules::pillEntries(QStringLiteral("First open"), QStringLiteral("app_background"), RetentionRules::startPillEvents(events));
        // The order is the entry without an event, then the added current event, then the list.
        // Only the current one is marked.
        QCOMPARE(start, (QList<E>{{std::nullopt, QStringLiteral("First open"), false}, {QStringLiteral("app_background"), QStringLiteral("app_background"), true},
                                  {QStringLiteral("app_open"), QStringLiteral("app_open"), false}, {QStringLiteral("purchase"), QStringLiteral("purchase"), false}}));
        // Without a choice the mark is on the first entry, which is there even when the list is
        // empty.
        QCOMPARE(RetentionRules::pillEntries(QStringLiteral("Any event"), std::nullopt, {}), (QList<E>{{std::nullopt, QStringLiteral("Any event"), true}}));
    }

    void heatLevels_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("level");
        QTest::addColumn<int>("opacity");
        // The level is the rate over the best rate, in steps of 0.05 and kept within 0 and 1. The
        // opacities fit 8 + 52 * level: 0.75 gives 47, and 0.05 gives 10.6, shown as 11.
        QTest::newRow("best") << 0.4 << 0.4 << 1.0 << 60;
        QTest::newRow("three quarters") << 0.3 << 0.4 << 0.75 << 47;
        QTest::newRow("half") << 0.2 << 0.4 << 0.5 << 34;
        // 0.012 / 0.4 = 0.03, which goes to the nearer step 0.05. In the next row 0.01 is nearer
        // to 0.
        QTest::newRow("smallest step") << 0.012 << 0.4 << 0.05 << 11;
        QTest::newRow("below a step") << 0.004 << 0.4 << 0.0 << 8;
        // A best rate of 0 gives level 0 instead of dividing by zero.
        QTest::newRow("no scale") << 0.0 << 0.0 << 0.0 << 8;
        QTest::newRow("negative") << -0.1 << 0.4 << 0.0 << 8;
        QTest::newRow("above the best") << 0.9 << 0.4 << 1.0 << 60;
    }
    void heatLevels()
    {
        QFETCH(double, rate);
        QFETCH(double, max);
        QFETCH(double, level);
        QFETCH(int, opacity);
        QCOMPARE(RetentionRules::heatLevel(rate, max), level);
        // Takes the expected level and not the computed one, so an error in heatLevel does not
        // show up as a second failure here.
        QCOMPARE(RetentionRules::heatOpacityPercent(level), opacity);
    }

    void weekLabels_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("note");
        // The filters below run from Mar 6 to Mar 20. This week starts on Mar 4, so its label is
        // cut to begin on Mar 6.
        QTest::newRow("cut at the start") << "2024-03-04" << "2024-03-10" << true << "2024-03-20" << "Mar 6 - 10" << "(part of the week)";
        // The week is cut at the period's end, Mar 20. As that is also today, the note says the
        // week is still running; a day later, in the next row, the same cut is just a part of the
        // week.
        QTest::newRow("so far") << "2024-03-18" << "2024-03-24" << true << "2024-03-20" << "Mar 18 - 20" << "(week so far)";
        QTest::newRow("a day later") << "2024-03-18" << "2024-03-24" << true << "2024-03-21" << "Mar 18 - 20" << "(part of the week)";
        QTest::newRow("whole week") << "2024-03-11" << "2024-03-17" << false << "2024-03-20" << "Mar 11 - 17" << "";
        // Starts before Mar 6 but is not marked partial, so it keeps its full dates: the flag
        // decides on cutting, not the dates alone. The month is repeated only when it changes.
        QTest::newRow("across months") << "2024-02-26" << "2024-03-03" << false << "2024-03-20" << "Feb 26 - Mar 3" << "";
    }
    void weekLabels()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, partial);
        QFETCH(QString, today);
        QFETCH(QString, label);
        QFETCH(QString, note);
        AnalyticsFiltersEcho f;
        f.from = QStringLiteral("2024-03-06");
        f.to = QStringLiteral("2024-03-20");
        const RetentionRules::WeekLabel w = RetentionRules::weekLabel(cohort(start, end, partial), f, today);
        QCOMPARE(w.label, label);
        QCOMPARE(w.note.value_or(QString()), note);
        // A partial week of one day is that day.
        f.from = QStringLiteral("2024-03-10");
        // With the period now starting on Mar 10, the week of Mar 4 to 10 has a single day left,
        // and the label shows no range.
        QCOMPARE(RetentionRules::weekLabel(cohort(QStringLiteral("2024-03-04"), QStringLiteral("2024-03-10"), true), f, today).label, QStringLiteral("Mar 10"));
    }

    void retentionTextsAndSeries()
    {
        RetentionReport r;
        r.filters.from = QStringLiteral("2024-03-01");
        r.filters.to = QStringLiteral("2024-05-29");
        // No start event and no filters: the sentence has neither addition, and the year stands
        // once, after the last date.
        QCOMPARE(RetentionRules::emptyText(r), QStringLiteral("No installs were first opened in Mar 1 - May 29, 2024."));
        r.start = QStringLiteral("signup");
        // Neither the variant nor a uval without a uprop counts as a filter in this text; the
        // country set below does.
        r.filters.variant = QStringLiteral("b");
        r.filters.uval = QStringLiteral("pro");
        QCOMPARE(RetentionRules::emptyText(r), QStringLiteral("No installs were first opened in Mar 1 - May 29, 2024 and did signup."));
        r.filters.country = QStringLiteral("DE");
        QCOMPARE(RetentionRules::emptyText(r), QStringLiteral("No installs were first opened in Mar 1 - May 29, 2024 and did signup with these filters."));

        // No cohorts: 100% over 0, then "-" over "too early".
        RetentionReport empty;
        // Column 0 is the starting group and 1 to 5 are days 1, 3, 7, 14 and 30. The first stays
        // at 100% even over nobody, while a day without an average says it is too early.
        QCOMPARE(RetentionRules::columnCell(empty, 0), (RetentionRules::ColumnCell{QStringLiteral("Installed"), QStringLiteral("100%"), QStringLiteral("0")}));
        QCOMPARE(RetentionRules::columnCell(empty, 5), (RetentionRules::ColumnCell{QStringLiteral("Day 30"), QStringLiteral("-"), QStringLiteral("too early")}));
        QCOMPARE(RetentionRules::tableScale(empty), 0.0);

        // Three weeks that differ in what they lack: the first is partial, the second is whole,
        // and the third has no day-1 rate.
        r.cohorts = {cohort(QStringLiteral("2024-02-26"), QStringLiteral("2024-03-03"), true, {0.5}),
                     cohort(QStringLiteral("2024-03-04"), QStringLiteral("2024-03-10"), false, {0.4, std::nullopt, 0.2}),
                     cohort(QStringLiteral("2024-03-11"), QStringLiteral("2024-03-17"), false, {std::nullopt, 0.3})};
        // Counts can be fractions. 2.5 + 10 = 12.5 appears as 13 in the first column.
        r.cohorts[0].count = 2.5;
        r.cohorts[1].count = 10;
        r.averages.insert(RetentionDay::d1, RetentionAverage{1.2, 12.5, 13});
        // An average can exist without a rate; that must read the same as having none.
        r.averages.insert(RetentionDay::d7, RetentionAverage{std::nullopt, 3, 3});
        // The best single rate, 0.5, comes from the partial week, so such weeks do count for the
        // heat scale. The average of 1.2 does not.
        QCOMPARE(RetentionRules::tableScale(r), 0.5);
        QCOMPARE(RetentionRules::columnCell(r, 0), (RetentionRules::ColumnCell{QStringLiteral("signup"), QStringLiteral("100%"), QStringLiteral("13")}));
        // Rates above 1 are printed as they are, 120%, not held at 100%.
        QCOMPARE(RetentionRules::columnCell(r, 1), (RetentionRules::ColumnCell{QStringLiteral("Day 1"), QStringLiteral("120%"), QStringLiteral("of 13")}));
        QCOMPARE(RetentionRules::columnCell(r, 3).value, QStringLiteral("-"));
        const RetentionRules::Series avg = RetentionRules::averageSeries(r);
        // The line starts at 1 for the install day. Day 3 has no average and day 7 has one without
        // a rate, and both leave a gap in the series instead of a 0.
        QCOMPARE(avg[0], 1.0);
        QCOMPARE(avg[1], 1.2);
        QVERIFY(!avg[2] && !avg[3]);
        // Only whole weeks with a day-1 rate draw a line.
        const QList<RetentionCohort> lines = RetentionRules::curveCohorts(r);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].start, QStringLiteral("2024-03-04"));
        // The fraction shrinks as the rate grows, so it measures down from the top. Rates outside
        // 0 to 1 are held at 0.03 and 0.99, which keeps the dot inside the plot.
        QCOMPARE(RetentionRules::dotFraction(1.2), 0.03);
        QCOMPARE(RetentionRules::dotFraction(-0.1), 0.99);
        QCOMPARE(RetentionRules::hoveredColumn(0, 600), 0);
        // The far right edge belongs to the last column, 5, and does not run on to a sixth index.
        QCOMPARE(RetentionRules::hoveredColumn(600, 600), 5);
        QCOMPARE(RetentionRules::hoveredColumn(250, 600), 2);
        // With a width of 0 there is no column to name, and the result is empty.
        QVERIFY(!RetentionRules::hoveredColumn(10, 0));
    }

    void moneyTexts_data()
    {
        QTest::addColumn<double>("cents");
        QTest::addColumn<QString>("dollars");
        QTest::newRow("cents") << 1250.0 << "$12.50";
        QTest::newRow("whole") << 1200.0 << "$12";
        QTest::newRow("negative") << -550.0 << "-$5.50";
        QTest::newRow("negative whole") << -500.0 << "-$5";
        // From 100 dollars up the cents are rounded away: 12,345.60 becomes 12,346 and, in the
        // next row, 250.40 becomes 250. Below that, cents appear unless they are zero. A minus
        // goes before the dollar sign.
        QTest::newRow("large") << 1234560.0 << "$12,346";
        QTest::newRow("hundred up") << 25040.0 << "$250";
        QTest::newRow("zero") << 0.0 << "$0";
    }
    void moneyTexts()
    {
        QFETCH(double, cents);
        QFETCH(QString, dollars);
        QCOMPARE(RevenueRules::dollarText(cents), dollars);
    }

    void revenueHealthTexts()
    {
        // Payers come first, then revenue in cents, though the text shows them the other way
        // round. Payers may be fractional and are rounded: 2.5 reads 3.
        QCOMPARE(RevenueRules::revenuePayersText(1, 1250), QStringLiteral("$12.50 \u00b7 1 payer"));
        QCOMPARE(RevenueRules::revenuePayersText(2.5, 25040), QStringLiteral("$250 \u00b7 3 payers"));
        QCOMPARE(RevenueRules::revenuePayersText(1200, -500), QStringLiteral("-$5 \u00b7 1,200 payers"));
        QCOMPARE(RevenueRules::providerName(QStringLiteral("RevenueCat")), QStringLiteral("RevenueCat"));
        QCOMPARE(RevenueRules::providerName(QStringLiteral("revenuecat")), QStringLiteral("RevenueCat"));
        // The lookup is case-sensitive: "revenuecat" is a known key, "Revenuecat" is not. A name
        // without an entry is returned as it came.
        QCOMPARE(RevenueRules::providerName(QStringLiteral("Revenuecat")), QStringLiteral("Revenuecat"));
        QCOMPARE(RevenueRules::providerName(QStringLiteral("apple")), QStringLiteral("App Store Server Notifications"));
        QCOMPARE(RevenueRules::providerName(QStringLiteral("stripe")), QStringLiteral("Stripe"));
        QCOMPARE(RevenueRules::providerName(QStringLiteral("paddle")), QStringLiteral("paddle"));

        // A fixed time passed in, so that "just now" below, 30 seconds earlier, does not depend on
        // when the test runs.
        const QDateTime now = QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);
        RevenueIntegrationHealth h{QStringLiteral("revenuecat"), RevenueIntegrationHealth::Status::ok};
        QCOMPARE(RevenueRules::healthSummary(h, now), QStringLiteral("Working. Nothing received yet: send a test event from the provider to check the URL."));
        h.lastReceivedAt = QStringLiteral("2024-03-10T11:59:30Z");
        h.eventsReceived = 1;
        QCOMPARE(RevenueRules::healthSummary(h, now), QStringLiteral("Working. Last event just now, 1 event received."));
        // Text that is not a date reads as "never" instead of breaking the sentence, even though
        // events were counted.
        h.lastReceivedAt = QStringLiteral("yesterday");
        h.eventsReceived = 1200;
        h.status = RevenueIntegrationHealth::Status::error;
        QCOMPARE(RevenueRules::healthSummary(h, now), QStringLiteral("Failing. Last event never, 1,200 events received."));
        QCOMPARE(RevenueRules::unmatchedMessage(1), QStringLiteral("1 event not linked to an install yet. Send the same user id from the app, or the install id to the provider."));
        QVERIFY(RevenueRules::unmatchedMessage(1200).startsWith(QStringLiteral("1,200 events not linked")));
    }

    void paywallHeadlineAndRows()
    {
        // Starts with rates but no installs, payers or revenue, to get the fallback texts first;
        // the numbers are filled in below.
        PaywallReport r;
        r.filters.from = QStringLiteral("2024-03-01");
        r.filters.to = QStringLiteral("2024-03-31");
        r.withinWindow.trial.days = 1;
        r.withinWindow.paid.days = 7;
        r.totals.trialRate = 0.25;
        r.totals.paidRate = 0.05;
        QList<RevenueRules::Figure> f = RevenueRules::headlineFigures(r);
        // The figures come in the order viewers, trials, paid, revenue, refunds. With no installs
        // the viewers' share is "-", not 0%.
        QCOMPARE(f[0].detail, QStringLiteral("- of 0 installs"));
        // No install is old enough for the window yet, so the rate over all installs stands in,
        // marked "so far".
        QCOMPARE(f[1].detail, QStringLiteral("25% so far"));
        QCOMPARE(*f[1].hint, QStringLiteral("25% of installs so far. The figure below is the fair one: within 1 day of the first open, over installs at least that old."));
        QCOMPARE(f[3].detail, QStringLiteral("net of refunds"));
        QCOMPARE(f[4].detail, QStringLiteral("installs with a refund"));
        // The same fallback: without eligible installs it is the total 0.05. Once ten are
        // eligible, below, it is the window's 0.1.
        QCOMPARE(RevenueRules::paidOneInRate(r), 0.05);

        r.totals.count = 1000;
        r.totals.paywallViewers = 640;
        r.totals.paid = 2000;
        r.totals.refunds = 1;
        // 10,000.50 dollars, shown as $10,001. Over 2,000 payers that is 500.025 cents each, which
        // reads "$5": a fraction of a cent does not bring back the decimals.
        r.totals.revenueUsdCents = 1000050;
        r.withinWindow.paid.eligible.installs = 10;
        r.withinWindow.paid.rate = 0.1;
        f = RevenueRules::headlineFigures(r);
        QCOMPARE(f[0].detail, QStringLiteral("64% of 1,000 installs"));
        QCOMPARE(f[2].detail, QStringLiteral("10% in 7 days"));
        QCOMPARE(f[3].value, QStringLiteral("$10,001"));
        QCOMPARE(f[3].detail, QStringLiteral("$5 per payer"));
        // 1 of 2,000 is 0.05%, which would round to a misleading figure, so a small share that is
        // not 0 is given as below 0.1%. A true 0 reads "0%", as checked last.
        QCOMPARE(f[4].detail, QStringLiteral("<0.1% of payers"));
        QCOMPARE(RevenueRules::paidOneInRate(r), 0.1);
        r.totals.refunds = 145;
        // 145 / 2000 = 7.25%, shown with one decimal as 7.3%. From 10% up the decimal goes: 250 /
        // 2000 = 12.5% reads 13%.
        QCOMPARE(RevenueRules::headlineFigures(r)[4].detail, QStringLiteral("7.3% of payers"));
        r.totals.refunds = 250;
        QCOMPARE(RevenueRules::headlineFigures(r)[4].detail, QStringLiteral("13% of payers"));
        r.totals.refunds = 0;
        QCOMPARE(RevenueRules::headlineFigures(r)[4].detail, QStringLiteral("0% of payers"));

        // The views paragraph's three endings.
        QVERIFY(RevenueRules::methodParagraphs(r)[1].endsWith(QStringLiteral("are known (none for this period).")));
        // A known window with complete views needs no addition. Only when the views are marked
        // incomplete does the paragraph name the day they start.
        r.views.window = AnalyticsDateRange{QStringLiteral("2024-03-05"), QStringLiteral("2024-03-31")};
        QVERIFY(RevenueRules::methodParagraphs(r)[1].endsWith(QStringLiteral("are known.")));
        r.views.complete = false;
        QVERIFY(RevenueRules::methodParagraphs(r)[1].endsWith(QStringLiteral("are known (here: since Mar 5).")));
        // A server value cannot style the note.
        r.views.window->from = QStringLiteral("**x** `y`");
        QVERIFY(RevenueRules::methodParagraphs(r)[1].endsWith(QStringLiteral("(here: since \u2217\u2217x\u2217\u2217 \u02CBy\u02CB).")));
        // Both numbers come from the report's windows set at the top, each with its own singular
        // or plural.
        QVERIFY(RevenueRules::methodParagraphs(r)[3].contains(QStringLiteral("within 1 day (trial) or 7 days (paid)")));

        PaywallRow row;
        // The row has no views yet, so only the first half of the text appears; the views are
        // added once they are set.
        row.count = 1234.5;
        QCOMPARE(RevenueRules::reachText(row), QStringLiteral("1,235 saw it first"));
        row.views = 3000;
        QCOMPARE(RevenueRules::reachText(row), QStringLiteral("1,235 saw it first \u00b7 3,000 views"));
        // No refunds gives no text at all, so a row does not say "0 refunds".
        QVERIFY(!RevenueRules::refundsText(row));
        row.refunds = 1;
        QCOMPARE(RevenueRules::refundsText(row), QStringLiteral("1 refund"));
        // The word follows the rounded number: 1.5 is shown as 2 and takes the plural.
        row.refunds = 1.5;
        QCOMPARE(RevenueRules::refundsText(row), QStringLiteral("2 refunds"));
        // The report has no rows. The scale is then 1, which can still be divided by, and not 0.
        QCOMPARE(RevenueRules::barScale(r), 1.0);

        QCOMPARE(RevenueRules::emptyText(r), QStringLiteral("No installs were first opened in Mar 1 - Mar 31, 2024."));
        // A uprop without a uval does not count as a filter, just as a uval alone does not in the
        // retention text.
        r.filters.uprop = QStringLiteral("plan");
        QCOMPARE(RevenueRules::emptyText(r), QStringLiteral("No installs were first opened in Mar 1 - Mar 31, 2024."));
        r.filters.platform = QStringLiteral("ios");
        QCOMPARE(RevenueRules::emptyText(r), QStringLiteral("No installs were first opened in Mar 1 - Mar 31, 2024 with these filters."));
    }
};

// Runs with a QCoreApplication, without a GUI, so nothing in these tests may create a widget.
QTEST_GUILESS_MAIN(TestReportsRules)
#include "tst_reports_rules.moc"
