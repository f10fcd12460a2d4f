// The paths diagram, the retention curve and table, and the revenue cards as drawn: what each
// shows for a report, hit testing and hover, the compact forms, the widths at which they switch,
// and the layout of every state (with screenshots in both appearances).
#include "analytics/reports/AnalyticsReportPages.h"

#include "analytics/frame/AnalyticsNotices.h"
#include "support/AppearanceShots.h"
#include "support/DrawnContrast.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {
// Feeds hand-written JSON reports to the paths, retention and revenue widgets, then checks what
// they draw and how they answer clicks, keys, hover and resizing. Most tests decode a constant
// with wire, place the widget in a window with host, and read its accessors, its layout or its
// rendered pixels. The window owns the widget, so the raw pointers in a test hold only while that
// window lives. Expected column counts, line counts, scales and texts follow from the numbers in
// the JSON, so changing a sample means recomputing them. The theme's appearance and the revenue
// view's clock are shared by the whole process.
const QByteArray kPaths = R"({
  "event": "onboarding_complete", "period": {"from": "2024-02-10", "to": "2024-03-10"}, "sampled": true,
  "installs": {"count": 1200, "installs": 300},
  "tree": [
    {"label": "home", "kind": "screen", "count": 640, "share": 0.53, "children": [
      {"label": "paywall_view", "kind": "event", "count": 420, "share": 0.66, "children": [
        {"label": "trial_start", "kind": "event", "count": 120, "share": 0.29},
        {"label": "left", "kind": "left", "count": 300, "share": 0.71}]},
      {"label": "settings_screen", "kind": "screen", "count": 120, "share": 0.19, "children": [
        {"label": "share_trail", "kind": "event", "count": 40, "share": 0.33}]},
      {"label": "left", "kind": "left", "count": 100, "share": 0.16}]},
    {"label": "__other__", "kind": "screen", "count": 200, "share": 0.17, "children": [
      {"label": "purchase", "kind": "event", "count": 20, "share": 0.1}]},
    {"label": "permission_result", "kind": "event", "count": 120, "share": 0.1},
    {"label": "share_trail", "kind": "event", "count": 60, "share": 0.05},
    {"label": "refund", "kind": "event", "count": 30, "share": 0.03},
    {"label": "other", "kind": "other", "count": 50, "share": 0.04},
    {"label": "left", "kind": "left", "count": 100, "share": 0.08}
  ]
})";

// Each gap here has a use. W01 is partial, W10 has no rates at all, and the later weeks lack the
// longer days. The average counts add up only the weeks that have the day: for d1, 310 + 420 + 402
// + 390 + 380 = 1902, without W10's 300; for d30, 310 + 420 + 402 = 1132.
const QByteArray kRetention = R"({
  "filters": {"from": "2024-01-03", "to": "2024-03-10"}, "sampled": false,
  "cohorts": [
    {"week": "2024-W01", "start": "2024-01-01", "end": "2024-01-07", "partial": true, "count": 310, "d1": 0.42, "d3": 0.31, "d7": 0.22, "d14": 0.15, "d30": 0.08},
    {"week": "2024-W02", "start": "2024-01-08", "end": "2024-01-14", "count": 420, "d1": 0.45, "d3": 0.33, "d7": 0.24, "d14": 0.16, "d30": 0.09},
    {"week": "2024-W03", "start": "2024-01-15", "end": "2024-01-21", "count": 402, "d1": 0.40, "d3": 0.30, "d7": 0.21, "d14": 0.14, "d30": 0.07},
    {"week": "2024-W08", "start": "2024-02-19", "end": "2024-02-25", "count": 390, "d1": 0.44, "d3": 0.32, "d7": 0.23, "d14": 0.15},
    {"week": "2024-W09", "start": "2024-02-26", "end": "2024-03-03", "count": 380, "d1": 0.43, "d3": 0.35},
    {"week": "2024-W10", "start": "2024-03-04", "end": "2024-03-10", "count": 300}
  ],
  "average": {"d1": {"rate": 0.43, "count": 1902}, "d3": {"rate": 0.32, "count": 1902}, "d7": {"rate": 0.225, "count": 1522},
              "d14": {"rate": 0.15, "count": 1522}, "d30": {"rate": 0.08, "count": 1132}}
})";

// The three sources add up to the totals: 39990 + 119970 + 31992 = 191952 cents, and 10 + 30 + 8 =
// 48 paid. One source has no entry among the integrations, which gives the disconnected chip. The
// second paywall has equal trials and paid counts, and a long name to strain the column.
const QByteArray kPaywall = R"({
  "filters": {"from": "2024-02-10", "to": "2024-03-10"},
  "totals": {"count": 1000, "installs": 1000, "paywall_viewers": 640, "trials": 120, "paid": 48, "refunds": 2,
             "revenue_usd_cents": 191952, "trial_rate": 0.12, "paid_rate": 0.048},
  "paywalls": [
    {"paywall": "onboarding", "count": 520, "views": 910, "trials": 90, "paid": 36, "refunds": 1, "revenue_usd_cents": 143964, "trial_rate": 0.17, "paid_rate": 0.069},
    {"paywall": "settings_upsell_with_a_rather_long_name_for_the_column", "count": 120, "trials": 30, "paid": 30, "revenue_usd_cents": 0, "trial_rate": 0.25, "paid_rate": 0.25}
  ],
  "views": {"window": {"from": "2024-02-10", "to": "2024-03-10"}, "complete": true, "total": 1400},
  "within_window": {
    "trial": {"days": 3, "eligible": {"count": 900, "installs": 900}, "count": 100, "installs": 100, "rate": 0.111},
    "paid": {"days": 7, "eligible": {"count": 800, "installs": 800}, "count": 40, "installs": 40, "rate": 0.05}
  },
  "revenue_sources": [
    {"source": "client", "count": 10, "installs": 10, "revenue_usd_cents": 39990},
    {"source": "revenuecat", "count": 30, "installs": 30, "revenue_usd_cents": 119970},
    {"source": "stripe", "count": 8, "installs": 8, "revenue_usd_cents": 31992}
  ],
  "integrations": [
    {"provider": "revenuecat", "status": "ok", "last_received_at": "2024-03-10T11:59:30Z", "events_received": 1284, "unmatched_events": 0},
    {"provider": "apple", "status": "error", "events_received": 37, "unmatched_events": 0, "last_error": "The notification signature did not verify."},
    {"provider": "adapty", "status": "waiting", "events_received": 3, "unmatched_events": 1}
  ]
})";

template <class T>
T wire(const QByteArray &text)
{
    // Goes through the same key mapping as a server answer, so a misspelt key in a sample shows up
    // as a default or a decode error rather than as a compile error.
    return json::decode<T>(text, json::Keys::analytics);
}

// A host of a page width on the page background.
std::unique_ptr<QWidget> host(QWidget *child, int width, int height)
{
    // The layout makes the child a child widget of this window, so the tests create widgets with
    // plain new and do not delete them.
    auto w = std::make_unique<QWidget>();
    auto *l = new QVBoxLayout(w.get());
    // The margins take 40 points off both dimensions: a window 1000 wide leaves the child 960.
    // Every width a test aims at has to allow for this.
    l->setContentsMargins(20, 20, 20, 20);
    l->addWidget(child);
    // The stretch absorbs spare height, so a child is not pulled taller merely because the window
    // is.
    l->addStretch(1);
    w->resize(width, height);
    w->setAutoFillBackground(true);
    w->show();
    // Only a warning is given here: the QVERIFY macros return without a value, so they cannot be
    // used in a function that returns the window.
    if (!QTest::qWaitForWindowExposed(w.get()))
        qWarning("the host window was not shown");
    // Showing and resizing post events. They are delivered before the caller measures, or it could
    // read the geometry from before the layout.
    testsupport::deliverPostedEvents();
    return w;
}
} // namespace

// QtTest runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name without that ending.
class TestReportsViews : public QObject {
    Q_OBJECT
private slots:
    // Walks one diagram through its states in order: the default open path, a click on another
    // node, a reload, a changed event, and a narrow window. Later steps rely on the trail left by
    // earlier ones.
    void pathsDiagramOpensNodesAndScrolls()
    {
        auto *flow = new AnalyticsPathsFlow(wire<AnalyticsPathsReport>(kPaths), false);
        auto window = host(flow, 1000, 480);
        QM_VERIFY_LAYOUT(window);
        // Root, the first level, the open node's children and the next open node's.
        const AnalyticsPathsGeometry::Layout l = flow->currentLayout();
        // Before any click the diagram follows home and then paywall_view, the first node at each
        // level, which gives the root plus three levels.
        QCOMPARE(l.columns.size(), 4);
        QCOMPARE(l.columns[1][0].key, QStringLiteral("screen:home"));
        QVERIFY(l.columns[1][0].open);
        const QList<AnalyticsPathsNodeView *> views = flow->nodeViews();
        // One root, seven nodes on the first level, three children of home and two of paywall_view
        // make 13 views.
        QCOMPARE(views.size(), 1 + 7 + 3 + 2);
        AnalyticsPathsNodeView *other = nullptr;
        // A node's key is its kind and its label joined by a colon, so a screen and an event with
        // the same label stay apart.
        for (AnalyticsPathsNodeView *v : views)
            if (v->placed().key == QLatin1String("screen:__other__"))
                other = v;
        QVERIFY(other);
        // The raw label "__other__" is replaced by words, and the share of 0.17 is read out as
        // 17%. The last sentence belongs to nodes that can be opened.
        QCOMPARE(other->accessibleName(), QStringLiteral("Other screens: 200 installs, 17%. Show what came next"));
        QVERIFY(other->focusPolicy() & Qt::TabFocus);
        // A click opens the node: column 2 now shows what those installs did.
        QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
        QCOMPARE(flow->trail(), QStringList{QStringLiteral("screen:__other__")});
        QCOMPARE(flow->currentLayout().columns[2][0].key, QStringLiteral("event:purchase"));
        // The node's one child, purchase, has no children of its own, so the path ends after the
        // root, the first level and that child: three columns instead of four.
        QCOMPARE(flow->currentLayout().columns.size(), 3);
        QM_VERIFY_LAYOUT(window);
        QVERIFY(testsupport::saveInBothAppearances(*window, QStringLiteral("paths-diagram-opened")));
        // A reload of the same event keeps the trail; another event starts over.
        flow->setReport(wire<AnalyticsPathsReport>(kPaths));
        QCOMPARE(flow->trail().size(), 1);
        AnalyticsPathsReport other2 = wire<AnalyticsPathsReport>(kPaths);
        // Only the event name changes and the tree stays the same, so an emptied trail can come
        // only from the new event, not from keys that no longer exist.
        other2.event = QStringLiteral("purchase");
        flow->setReport(other2);
        QVERIFY(flow->trail().isEmpty());

        // Narrower than 176 points per column: it scrolls sideways.
        window->resize(500, 480);
        // The window leaves 460 points, while the four columns of the default path need 4 × 176 =
        // 704. The range of the bar is set by a later layout pass, hence the wait.
        QTRY_VERIFY(flow->scrollArea()->horizontalScrollBar()->maximum() > 0);
        QVERIFY(flow->canvas()->width() >= 4 * 176);
        QM_VERIFY_LAYOUT(window);
    }

    void pathsNodeOpensByKeyboardAndScreenReader_data()
    {
        // Both rows run the same body and must end in the same trail. Only the way of pressing the
        // node differs.
        QTest::addColumn<bool>("accessible");
        QTest::newRow("Return") << false;
        QTest::newRow("default action") << true;
    }

    // A node that shows what came next opens by Return on it and by a screen reader's press, as a
    // click does; it is announced as a button and its focus is drawn. A node with nothing after it
    // is text, with no press.
    void pathsNodeOpensByKeyboardAndScreenReader()
    {
        QFETCH(bool, accessible);
        auto *flow = new AnalyticsPathsFlow(wire<AnalyticsPathsReport>(kPaths), false);
        auto window = host(flow, 1000, 480);
        // A widget gets keyboard focus only in an active window, so the wait below has to succeed
        // before the Return row can mean anything.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        AnalyticsPathsNodeView *other = nullptr;
        AnalyticsPathsNodeView *leaf = nullptr;
        for (AnalyticsPathsNodeView *v : flow->nodeViews()) {
            if (v->placed().key == QLatin1String("screen:__other__"))
                other = v;
            // Any node without a continuation serves, so the loop simply keeps the last one it
            // meets.
            if (!v->placed().expandable)
                leaf = v;
        }
        QVERIFY(other && leaf);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(other);
        QVERIFY(iface && iface->actionInterface());
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
        QAccessibleInterface *text = QAccessible::queryAccessibleInterface(leaf);
        QVERIFY(text->role() != QAccessible::Button);
        // Two outcomes are accepted for the leaf: no action interface at all, or one whose actions
        // do not include a press.
        QVERIFY(!text->actionInterface() || !text->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        if (accessible) {
            iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            // Taken before the focus moves, as the reference for showing that focus changes the
            // drawing. Grabbed any later, both images would contain the focus mark.
            const QImage plain = other->grab().toImage();
            other->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(other->hasFocus());
            QVERIFY(other->grab().toImage() != plain);
            QVERIFY(testsupport::saveInBothAppearances(*window, QStringLiteral("paths-node-focused")));
            QTest::keyClick(other, Qt::Key_Return);
        }
        QTRY_COMPARE(flow->trail(), QStringList{QStringLiteral("screen:__other__")});
    }

    // Asks the node view what fits at a given size without showing it. At 80 × 40 the share gets a
    // line of its own; at 120 × 46 it moves beside the name and the installs line appears.
    void pathsNodeShowsWhatItsBoxHolds()
    {
        AnalyticsPathsGeometry::PlacedNode placed;
        placed.node = wire<AnalyticsPathsReport>(kPaths).tree[0];
        placed.key = placed.node.key();
        placed.height = 40;
        placed.thickness = 30;
        AnalyticsPathsNodeView narrow(placed, false, AnalyticsPathsNodeView::Size::regular());
        narrow.resize(80, 40);
        QVERIFY(narrow.showsShareLine() && !narrow.showsShareInline() && !narrow.showsInstallsLine());
        narrow.resize(120, 46);
        QVERIFY(narrow.showsShareInline() && narrow.showsInstallsLine());
        // The second argument marks the root. Even with more room than the node above, it shows no
        // share, and its summary leaves out both the percentage and the invitation to open it.
        AnalyticsPathsNodeView root(placed, true, AnalyticsPathsNodeView::Size::regular());
        root.resize(120, 80);
        QVERIFY(!root.showsShareInline() && !root.showsShareLine());
        QCOMPARE(root.summary(), QStringLiteral("Home: 640 installs"));
        // Only the kind is changed while the label stays "home", so the red bar is shown to depend
        // on the kind alone.
        placed.node.kind = AnalyticsPathNode::Kind::left;
        AnalyticsPathsNodeView left(placed, false, AnalyticsPathsNodeView::Size::regular());
        QCOMPARE(left.barColor(), Theme::negativeRed());
    }

    // The compact form has no scroll area, so the diagram has to fit the 380 points the window
    // leaves. It does so by showing fewer levels and fewer nodes.
    void compactPathsDiagramMergesTheFirstLevel()
    {
        auto *flow = new AnalyticsPathsFlow(wire<AnalyticsPathsReport>(kPaths), true);
        auto window = host(flow, 420, 240);
        QM_VERIFY_LAYOUT(window);
        QVERIFY(!flow->scrollArea());
        const AnalyticsPathsGeometry::Layout l = flow->currentLayout();
        QCOMPARE(l.columns.size(), 3);  // depth 2
        // The sample has seven nodes on this level. With four kept, plus one merged node and
        // "left", there is no place for refund, the smallest of them.
        QCOMPARE(l.columns[1].size(), 6);  // four, "Something else", left
        QCOMPARE(l.columns[1][4].key, QStringLiteral("other:other"));
        QVERIFY(!l.columns[1][4].expandable);
        QVERIFY(testsupport::saveInBothAppearances(*window, QStringLiteral("paths-compact")));
    }

    // Uses one curve with full data, with an empty report and in a narrow window, then a separate
    // compact one. The plot pointer is read again after setReport, so the curve has to keep the
    // same plot object.
    void retentionCurveDrawsAverageAndWeeks()
    {
        auto *curve = new RetentionCurve(wire<RetentionReport>(kRetention), false);
        auto window = host(curve, 900, 400);
        QM_VERIFY_LAYOUT(window);
        RetentionCurvePlot *plot = curve->plot();
        // Partial weeks and weeks without day 1 draw no line.
        QCOMPARE(plot->weeklyLineCount(), 4);
        QVERIFY(plot->drawsAverage());
        QCOMPARE(curve->legend(), (QStringList{QStringLiteral("Average"), QStringLiteral("Each week")}));
        // Dots on the nodes; hovering the rightmost sixth activates column 5.
        const QPointF dot0 = *plot->dotCentre(0);
        // Column 0 sits 3% of the canvas height below its top. The comparison allows 0.01 of a
        // point for rounding.
        QVERIFY(std::abs(dot0.y() - (plot->canvasTop() + 0.03 * plot->canvasHeight())) < 0.01);
        // The right edge itself is the hard case: with six equal columns, plain division would
        // give index 6, one past the last, and column 5 is expected.
        plot->hover(plot->width());
        QCOMPARE(plot->active(), 5);
        // The scale is animated, so it is polled until it settles. Column 4 is then read at once,
        // as it should not have moved.
        QTRY_COMPARE(plot->dotScale(5), 1.25);
        QCOMPARE(plot->dotScale(4), 1.0);
        plot->hover(std::nullopt);
        QVERIFY(!plot->active());
        QTRY_COMPARE(plot->dotScale(5), 1.0);
        QVERIFY(testsupport::saveInBothAppearances(*window, QStringLiteral("retention-curve")));

        // Without weeks: only "Average", dividers and the dot of column 0.
        curve->setReport(wire<RetentionReport>(R"({"filters":{"from":"2024-03-01","to":"2024-03-10"}})"));
        QCOMPARE(curve->legend(), QStringList{QStringLiteral("Average")});
        QVERIFY(!plot->drawsAverage());
        // Column 0 keeps its dot without any data, while column 1 needs an average and has none.
        QVERIFY(plot->dotCentre(0) && !plot->dotCentre(1));
        QM_VERIFY_LAYOUT(window);

        // Narrow: the plot scrolls at 576 points (336 compact).
        window->resize(420, 400);
        // The window leaves 380 points, less than the 576 the plot holds on to. The empty report
        // is still set here, so the minimum width does not depend on there being weeks.
        QTRY_VERIFY(curve->scrollArea()->horizontalScrollBar()->maximum() > 0);
        QCOMPARE(plot->width(), 576);
        // The bar lies under the plot: the lowest rates and the last dot stay in sight.
        QTRY_VERIFY(curve->scrollArea()->horizontalScrollBar()->isVisible());
        QTRY_VERIFY(curve->scrollArea()->viewport()->height() >= plot->height());
        const QScrollBar *bar = curve->scrollArea()->horizontalScrollBar();
        // Both points are mapped into the scroll area, since the plot and the bar have different
        // parents and their own coordinates cannot be compared.
        QVERIFY(plot->mapTo(curve->scrollArea(), QPoint(0, plot->height())).y() <= bar->mapTo(curve->scrollArea(), QPoint(0, 0)).y());
        QM_VERIFY_LAYOUT(window);
        QVERIFY(testsupport::saveInBothAppearances(*window, QStringLiteral("retention-curve-narrow")));
        auto *compact = new RetentionCurve(wire<RetentionReport>(kRetention), true);
        auto compactWindow = host(compact, 380, 220);
        QM_VERIFY_LAYOUT(compactWindow);
        QVERIFY(compact->legend().isEmpty());
        QVERIFY(testsupport::saveInBothAppearances(*compactWindow, QStringLiteral("retention-compact")));
    }

    // Texts are laid out once and kept: a view that has drawn, then is given another report, node
    // or size, draws exactly as one made that way.
    void laidOutTextsFollowChanges_data()
    {
        // The text steers the test twice: its beginning picks the widget, and an ending of "width"
        // means a resize instead of new data. A new row has to keep to this pattern.
        QTest::addColumn<QString>("change");
        QTest::newRow("curve, another report") << QStringLiteral("curve report");
        QTest::newRow("curve, narrower") << QStringLiteral("curve width");
        QTest::newRow("paths node, another node") << QStringLiteral("node");
        QTest::newRow("paths node, narrower") << QStringLiteral("node width");
    }

    void laidOutTextsFollowChanges()
    {
        QFETCH(QString, change);
        const RetentionReport retention = wire<RetentionReport>(kRetention);
        RetentionReport lower = retention;
        // Halving moves the curve and changes its figures, for example d1 from 0.43 to 0.215, so a
        // plot still using its first texts would differ visibly.
        for (RetentionDay day : allRetentionDays())
            lower.averages[day].rate = lower.averages[day].rate.value_or(0) / 2;
        AnalyticsPathsGeometry::PlacedNode home;
        home.node = wire<AnalyticsPathsReport>(kPaths).tree[0];
        home.key = home.node.key();
        home.height = 46;
        home.thickness = 30;
        AnalyticsPathsGeometry::PlacedNode purchase = home;
        // The first child of home is paywall_view with 420 installs and 66%, so name, count and
        // share all differ from the node drawn first.
        purchase.node = home.node.children[0];
        purchase.key = purchase.node.key();

        std::unique_ptr<QWidget> changed, made;
        if (change.startsWith(QLatin1String("curve"))) {
            const bool narrower = change.endsWith(QLatin1String("width"));
            auto plot = std::make_unique<RetentionCurvePlot>(retention, false);
            plot->resize(900, plot->sizeHint().height());
            // This first drawing makes the plot lay out its texts for the old state. Without it
            // the change would come before anything was kept, and the test would pass without
            // proving anything.
            plot->grab();
            if (narrower)
                plot->resize(600, plot->height());
            else
                plot->setReport(lower);
            auto fresh = std::make_unique<RetentionCurvePlot>(narrower ? retention : lower, false);
            // Takes its size from the changed plot, as images of different sizes would be unequal
            // whatever was drawn.
            fresh->resize(plot->size());
            changed = std::move(plot);
            made = std::move(fresh);
        } else {
            const bool narrower = change.endsWith(QLatin1String("width"));
            auto view = std::make_unique<AnalyticsPathsNodeView>(home, false, AnalyticsPathsNodeView::Size::regular());
            view->resize(220, 46);
            // As with the plot, the view has to draw home at full width before it is changed.
            view->grab();
            if (narrower)
                view->resize(90, 46);
            else
                view->setPlaced(purchase);
            auto fresh = std::make_unique<AnalyticsPathsNodeView>(narrower ? home : purchase, false, AnalyticsPathsNodeView::Size::regular());
            fresh->resize(view->size());
            changed = std::move(view);
            made = std::move(fresh);
        }
        const QImage shown = changed->grab().toImage();
        // Two null images compare equal, so an empty result is ruled out before the comparison.
        QVERIFY(!shown.isNull());
        QCOMPARE(shown, made->grab().toImage());
    }

    // A repaint of part of a diagram or table (a hovered node, a scrolled-in strip) draws there
    // exactly what the whole drawing does.
    void partRepaintedAloneMatchesTheWhole_data()
    {
        QTest::addColumn<QString>("view");
        // Parts are given in the coordinates of the inner canvas or grid, not of the window.
        QTest::addColumn<QRect>("part");
        QTest::newRow("paths, a strip across") << QStringLiteral("paths") << QRect(0, 60, 1000, 24);
        QTest::newRow("paths, between two columns") << QStringLiteral("paths") << QRect(150, 30, 80, 200);
        QTest::newRow("paths, a node's box") << QStringLiteral("paths") << QRect(250, 22, 90, 46);
        QTest::newRow("retention table, across two rows") << QStringLiteral("retention") << QRect(0, 100, 900, 30);
        QTest::newRow("retention table, the header") << QStringLiteral("retention") << QRect(0, 0, 900, 20);
    }

    void partRepaintedAloneMatchesTheWhole()
    {
        QFETCH(QString, view);
        QFETCH(QRect, part);
        // Points into the widget tree and owns nothing; the window declared next keeps it alive
        // until the test ends.
        QWidget *drawn = nullptr;
        std::unique_ptr<QWidget> window;
        if (view == QLatin1String("paths")) {
            auto *flow = new AnalyticsPathsFlow(wire<AnalyticsPathsReport>(kPaths), false);
            window = host(flow, 1000, 480);
            drawn = flow->canvas();
        } else {
            auto *table = new RetentionTable(wire<RetentionReport>(kRetention), QStringLiteral("2024-03-10"));
            window = host(table, 900, 420);
            drawn = table->grid();
        }
        // The rows ask for widths of 1000 and 900, but the margins leave 960 and 860. Cutting the
        // part to the widget keeps the copies below from comparing pixels outside it.
        part &= drawn->rect();
        QVERIFY(!part.isEmpty());
        QImage whole(drawn->size(), QImage::Format_ARGB32_Premultiplied);
        // Both images start transparent, so a pixel that neither drawing touches is equal in the
        // two.
        whole.fill(Qt::transparent);
        drawn->render(&whole);
        QImage alone(drawn->size(), QImage::Format_ARGB32_Premultiplied);
        alone.fill(Qt::transparent);
        // The offset says where the region's top left corner lands in the target. Passing the
        // part's own corner puts it in the same place as in the whole drawing, so the same
        // rectangle can be cut from both.
        drawn->render(&alone, part.topLeft(), QRegion(part));
        QCOMPARE(alone.copy(QRect(part.topLeft(), part.size())), whole.copy(part));
    }

    void retentionTableTintsAndLabels()
    {
        auto *table = new RetentionTable(wire<RetentionReport>(kRetention), QStringLiteral("2024-03-10"));
        auto window = host(table, 900, 420);
        QM_VERIFY_LAYOUT(window);
        RetentionGrid *grid = table->grid();
        // The scale equals the highest weekly rate in the sample, W02's d1.
        QCOMPARE(grid->scale(), 0.45);
        QCOMPARE(grid->rowCount(), 6);
        // Dividers lie between rows, so six rows have five.
        QCOMPARE(grid->dividerCount(), 5);
        QVERIFY(grid->cellRect(0, 0).width() >= 56);
        QVERIFY(testsupport::saveInBothAppearances(*window, QStringLiteral("retention-table")));
        // Narrower than 544 points: the grid scrolls sideways.
        window->resize(480, 420);
        // The window leaves 440 points, so the grid stays at its minimum width and the scroll area
        // takes up the difference.
        QTRY_VERIFY(table->scrollArea()->horizontalScrollBar()->maximum() > 0);
        QVERIFY(grid->width() >= RetentionGrid::kMinWidth);
        QM_VERIFY_LAYOUT(window);
    }

    // The red texts of a "Left the app" node, and the rates over the table's green heat at every
    // level, read at 4.5:1 on what they are drawn on in both appearances, as drawn.
    void reportTextsReachTheirContrast_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void reportTextsReachTheirContrast()
    {
        QFETCH(bool, dark);
        Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
        // A failing QVERIFY returns from the function at once. The guard still runs then, so the
        // dark appearance does not leak into later tests.
        const auto restore = qScopeGuard([] { Theme::shared().setAppearance(Theme::Appearance::light); });

        AnalyticsPathsGeometry::PlacedNode placed;
        placed.node = wire<AnalyticsPathsReport>(kPaths).tree[0];
        placed.node.kind = AnalyticsPathNode::Kind::left;
        placed.key = placed.node.key();
        placed.height = 46;
        placed.thickness = 30;
        AnalyticsPathsNodeView left(placed, false, AnalyticsPathsNodeView::Size::regular());
        left.resize(120, 46);
        QVERIFY(left.showsShareInline());
        // Twice the size with a ratio of 2 gives two pixels per point. From here on, loops over
        // the image count pixels, so 12 points become 12 * 2.
        QImage node(left.size() * 2, QImage::Format_ARGB32_Premultiplied);
        node.setDevicePixelRatio(2);
        node.fill(Theme::pageBackground());
        // Without the window background flag the view does not paint its own backdrop, and the
        // text blends with the page colour filled in above.
        left.render(&node, QPoint(), QRegion(), QWidget::DrawChildren);
        // Past the bar's 4 points: the strongest red stroke (the name and the share; the installs
        // line is grey) against the page.
        const QColor page = Theme::pageBackground();
        const int redHue = Theme::negativeRed().hslHue();
        // 1 is the lowest contrast ratio there is. If no red pixel is found, the value stays there
        // and the check fails.
        qreal redText = 1;
        for (int y = 0; y < node.height(); ++y)
            for (int x = 12 * 2; x < node.width(); ++x) {
                const QColor c = QColor::fromRgb(node.pixel(x, y));
                const int hue = c.hslHue();
                // Hue is a circle, so the shorter way round counts: 355 and 5 are 10 apart, not
                // 350. Grey has the hue -1 and is left out, as are pale mixtures.
                if (c.hslSaturationF() > 0.3f && hue >= 0 && std::min(std::abs(hue - redHue), 360 - std::abs(hue - redHue)) < 20)
                    redText = std::max(redText, Theme::contrastRatio(c, page));
            }
        QVERIFY2(redText >= 4.5, qPrintable(QStringLiteral("Left the app: %1:1").arg(redText, 0, 'f', 2)));

        // Rates from the scale's top down to its lowest steps, one per cell.
        const QByteArray heat = R"({
          "filters": {"from": "2024-01-01", "to": "2024-03-10"}, "sampled": false,
          "cohorts": [
            {"week": "2024-W01", "start": "2024-01-01", "end": "2024-01-07", "count": 300, "d1": 1.0, "d3": 0.95, "d7": 0.9, "d14": 0.85, "d30": 0.8},
            {"week": "2024-W02", "start": "2024-01-08", "end": "2024-01-14", "count": 300, "d1": 0.75, "d3": 0.7, "d7": 0.6, "d14": 0.5, "d30": 0.4},
            {"week": "2024-W03", "start": "2024-01-15", "end": "2024-01-21", "count": 300, "d1": 0.3, "d3": 0.2, "d7": 0.1, "d14": 0.05, "d30": 0.0}
          ],
          "average": {}
        })";
        auto *table = new RetentionTable(wire<RetentionReport>(heat), QStringLiteral("2024-03-10"));
        auto window = host(table, 900, 420);
        window->setPalette(Theme::paletteFor(dark));
        // Colours read in the middle of an animation would be mixtures, so the image is taken only
        // after it has ended.
        QVERIFY(testsupport::waitForAnimations(window.get()));
        RetentionGrid *grid = table->grid();
        QCOMPARE(grid->rowCount(), 3);
        const QImage image = testsupport::renderAtDoubleDensity(grid);
        // Failing cells are collected instead of stopping at the first, so that one run names each
        // of them with its colours.
        QStringList low;
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int d = 0; d < 5; ++d) {
                // Four points are cut from every side so that the sample stays inside the cell's
                // own fill. The rectangle is then doubled, as the image has two pixels per point.
                const QRect cell = grid->cellRect(r, d).toAlignedRect().adjusted(4, 4, -4, -4);
                const testsupport::DrawnContrast drawn = testsupport::drawnContrast(image, QRect(cell.topLeft() * 2, cell.size() * 2));
                if (drawn.ratio < 4.5)
                    low << QStringLiteral("row %1 day %2: %3:1 (%4 on %5)").arg(r).arg(d).arg(drawn.ratio, 0, 'f', 2).arg(drawn.strongest.name(),
                                                                                                                       drawn.background.name());
            }
        QVERIFY2(low.isEmpty(), qPrintable(low.join(QStringLiteral("; "))));
    }

    void revenueCardsShowSourcesAndFailures()
    {
        // Texts such as "just now" depend on the current time. The value is static, so it has to
        // be set before the report is shown.
        AnalyticsRevenueView::fixedNow() = QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);
        // The callback holds a reference to this counter. Declared before the window, it is
        // destroyed after the view that may call it.
        int connects = 0;
        auto *view = new AnalyticsRevenueView([&connects] { ++connects; });
        auto window = host(view, 1100, 900);
        view->setReport(wire<PaywallReport>(kPaywall));
        QTRY_VERIFY(view->headlineInOneRow());
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(window);
        const QList<RevenueHealthChip *> chips = view->health()->chips();
        QCOMPARE(chips.size(), 5);  // three providers, stripe disconnected, in-app events
        QCOMPARE(chips[0]->name(), QStringLiteral("RevenueCat"));
        // 119970 cents are $1,199.70, shown rounded to whole dollars.
        QCOMPARE(chips[0]->value(), QStringLiteral("$1,200 \u00b7 30 payers"));
        // The last event came at 11:59:30, thirty seconds before the fixed time.
        QCOMPARE(chips[0]->tooltip(), QStringLiteral("Working. Last event just now, 1,284 events received."));
        QVERIFY(chips[1]->isTinted() && chips[1]->dot() == RevenueHealthChip::Dot::red);
        QCOMPARE(chips[1]->value(), QStringLiteral("failing"));
        // This source reported revenue but has no integration, so its chip follows those of the
        // three providers.
        QVERIFY(chips[3]->isDashed());
        QCOMPARE(chips[3]->name(), QStringLiteral("Stripe"));  // one name wherever a provider is shown
        QCOMPARE(chips[4]->name(), QStringLiteral("In-app events"));
        QCOMPARE(view->health()->rows().size(), 2);
        QVERIFY(!view->health()->notice());
        QCOMPARE(view->table()->rowViews().size(), 2);
        QCOMPARE(view->table()->ruleCount(), 1);
        QVERIFY(testsupport::saveInBothAppearances(*window, QStringLiteral("revenue-view")));

        // 799 points: the two-column card.
        window->resize(839, 1000);
        QTRY_VERIFY(!view->headlineInOneRow());
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(window);

        // Nothing connected, no installs: the note, the notice and "Connect one".
        PaywallReport none = wire<PaywallReport>(kPaywall);
        // The three changes belong together: leftover sources would still produce chips, and
        // leftover totals would still count as installs.
        none.integrations.clear();
        none.revenueSources.clear();
        none.totals = PaywallTotals{};
        view->setReport(none);
        QTRY_VERIFY(view->note() && !view->table() && !view->headline());
        QVERIFY(view->health()->notice());
        QCOMPARE(view->health()->chips().size(), 0);
        QM_VERIFY_LAYOUT(window);
        QVERIFY(testsupport::saveInBothAppearances(*window, QStringLiteral("revenue-none")));
        view->health()->connectButton()->click();
        QCOMPARE(connects, 1);
    }

    void placeholdersLayOut()
    {
        auto *retention = new RetentionSkeleton();
        auto retentionWindow = host(retention, 1100, 760);
        QM_VERIFY_LAYOUT(retentionWindow);
        QCOMPARE(retention->accessibleName(), QStringLiteral("Loading"));
        auto *paths = new AnalyticsPathsSkeleton();
        auto pathsWindow = host(paths, 1100, 440);
        QM_VERIFY_LAYOUT(pathsWindow);
        // The window leaves 400 points of height, so 360 is the placeholder's own height and not
        // the space it was given.
        QCOMPARE(paths->height(), 360);
        auto *paywall = new PaywallSkeleton();
        auto paywallWindow = host(paywall, 1100, 600);
        QM_VERIFY_LAYOUT(paywallWindow);
        QVERIFY(testsupport::saveInBothAppearances(*retentionWindow, QStringLiteral("retention-loading")));
    }

    // The larger of trial and paid has to be drawn first, or it would cover the smaller one. The
    // sample row has 30 of each, and one more paid turns the order round.
    void paywallRowLayers()
    {
        PaywallRow row = wire<PaywallReport>(kPaywall).paywalls[1];
        PaywallRowView view(row, 520);
        const QList<PaywallRowView::Layer> layers = view.layers();
        QCOMPARE(layers.size(), 2);
        QVERIFY(!layers[0].paid && layers[1].paid);  // equal counts: trial first, paid drawn over it
        row.paid = 31;
        QVERIFY(PaywallRowView(row, 520).layers()[0].paid);
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestReportsViews)
#include "tst_reports_views.moc"
