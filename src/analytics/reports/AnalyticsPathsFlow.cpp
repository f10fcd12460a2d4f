/*
 * Draws what installs did after an event as columns of nodes joined by curved bands. The flow
 * widget holds the report and the trail of opened nodes, and works out a layout from them; the
 * canvas keeps that layout, places one child widget per node and paints the bands itself. Opening
 * a node goes from its view through the canvas to the flow, which changes the trail, has the
 * canvas lay out again and then signals. Nodes and bands share one horizontal scale of 100 units
 * per column, so their offsets in relayout and paintEvent must agree.
 */
#include "analytics/reports/AnalyticsPathsFlow.h"

#include "analytics/data/AnalyticsFormat.h"
#include "analytics/reports/AnalyticsReportRules.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Theme.h"
#include "ui/controls/HoverCheck.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/Retire.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr double kPathsHeadingHeight = 14;
constexpr double kPathsHeadingGap = 8;

// Fonts of the node views, made once per size and weight (a diagram draws many nodes).
const QFont &pathsNodeFont(int kind, double size, int weight)
{
    static QHash<QString, QFont> fonts;
    const QString key = QStringLiteral("%1/%2/%3").arg(kind).arg(size).arg(weight);
    auto it = fonts.constFind(key);
    if (it != fonts.cend())
        return *it;
    QFont f;
    if (kind == 0) {
        // Monospaced text uses two weights only: a request for 600 gives 500, one for 300 gives
        // 400.
        f = monospacedFont(size, weight >= 500 ? 500 : 400);
    } else if (kind == 1) {
        f = appFont(size, weight);
    } else {
        f = tabularDigits(appFont(size, weight));
    }
    return *fonts.insert(key, f);
}
// The band's edge from (x0, y0) to (x1, y1): an S-curve whose control points sit half-way across.
// Returned as the curve's four points, cut where it passes `limit` when it does.
struct PathsBandEdge {
    QPointF p0, c1, c2, p1;
    bool cut = false;
};
PathsBandEdge pathsBandEdge(double x0, double y0, double x1, double y1, double limit)
{
    const double xm = (x0 + x1) / 2;
    PathsBandEdge e{{x0, y0}, {xm, y0}, {xm, y1}, {x1, y1}};
    // Only an edge that starts above the limit and ends below it is cut. Others come back whole,
    // which also guarantees the search below a crossing to find.
    if (y1 <= limit || y0 >= limit)
        return e;
    // y grows monotonically along the curve: find where it reaches the limit, keep what comes before.
    const auto yAt = [&](double t) { return y0 + (y1 - y0) * (3 * t * t - 2 * t * t * t); };
    // Bisection: yAt(lo) stays below the limit value and yAt(hi) at or past it, so thirty halvings
    // close in on the crossing. From y 0 to 100 with the limit at 50, t ends at 0.5.
    double lo = 0, hi = 1;
    for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2;
        (yAt(mid) < limit ? lo : hi) = mid;
    }
    const double t = hi;
    // De Casteljau's split: repeated interpolation at t gives the control points of the part
    // before t, which follows the original curve exactly. From (0, 0) to (40, 100) with t = 0.5,
    // `a` is (10, 0), `ab` is (15, 25) and `end` is (20, 50), on the limit.
    const QPointF a = e.p0 + (e.c1 - e.p0) * t, bq = e.c1 + (e.c2 - e.c1) * t, c = e.c2 + (e.p1 - e.c2) * t;
    const QPointF ab = a + (bq - a) * t, bc = bq + (c - bq) * t;
    const QPointF end = ab + (bc - ab) * t;
    return PathsBandEdge{e.p0, a, ab, end, true};
}

// The shape of a band, cut at `limit` (below the diagram nothing is seen, and a tall band drawn
// whole costs far more than its visible part).
QPainterPath pathsBandShape(double x0, double x1, double fromTop, double fromBottom, double toTop, double toBottom, double limit)
{
    QPainterPath path;
    const PathsBandEdge upper = pathsBandEdge(x0, fromTop, x1, toTop, limit);
    const PathsBandEdge lower = pathsBandEdge(x0, fromBottom, x1, toBottom, limit);
    path.moveTo(upper.p0);
    path.cubicTo(upper.c1, upper.c2, upper.p1);
    path.lineTo(lower.p1);  // down the far end, or along the limit when cut
    // Back along the lower edge, from its end to its start.
    path.cubicTo(lower.c2, lower.c1, lower.p0);
    path.closeSubpath();
    return path;
}

} // namespace

// ---- one node ----

AnalyticsPathsNodeView::AnalyticsPathsNodeView(const AnalyticsPathsGeometry::PlacedNode &placed, bool first, Size size, QWidget *parent)
    : QWidget(parent), m_placed(placed), m_first(first), m_size(size)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    updateAccessibility();
}

void AnalyticsPathsNodeView::accessibleAction(const QString &name)
{
    // A screen reader's press sends the same signal as a click or a key, and does nothing on a
    // node that can't be expanded.
    if (name == QAccessibleActionInterface::pressAction() && m_placed.expandable)
        emit open();
}

void AnalyticsPathsNodeView::focusInEvent(QFocusEvent *event)
{
    m_focusRing = kit::focusRingVisible(event->reason(), m_focusRing);
    QWidget::focusInEvent(event);
    update();
}

void AnalyticsPathsNodeView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void AnalyticsPathsNodeView::setPlaced(const AnalyticsPathsGeometry::PlacedNode &placed)
{
    // Every relayout calls this for each node that stays, so an unchanged one returns here and
    // keeps its laid-out texts without a repaint.
    if (placed == m_placed)
        return;
    m_placed = placed;
    m_texts.reset();
    // enterEvent sets the hover only on expandable nodes, so one that stops being expandable under
    // the pointer must drop it here.
    if (!m_placed.expandable)
        m_hovering = false;
    updateAccessibility();
    update();
}

void AnalyticsPathsNodeView::updateAccessibility()
{
    // Reachable with Tab but not focused by a click. Role, actions, cursor and name below all
    // follow the same flag, so a change to what `expandable` means has to reach each of them.
    setFocusPolicy(m_placed.expandable ? Qt::TabFocus : Qt::NoFocus);
    // A node that shows what came next is a button a screen reader presses; an interface made for
    // the other role goes, and the next one asked for has the new role.
    if (m_pressable && *m_pressable != m_placed.expandable)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(this)));
    m_pressable = m_placed.expandable;
    kit::setAccessibleRole(this, m_placed.expandable ? QAccessible::Button : QAccessible::StaticText);
    kit::setAccessibleActions(this, m_placed.expandable ? QStringList{QAccessibleActionInterface::pressAction()} : QStringList());
    setCursor(m_placed.expandable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(m_placed.expandable ? summary() + QStringLiteral(". Show what came next") : summary());
    setAccessibleDescription(m_placed.open && m_placed.expandable ? QStringLiteral("selected") : QString());
}

QString AnalyticsPathsNodeView::summary() const { return AnalyticsPathsRules::nodeSummary(m_placed.node, m_first); }

QColor AnalyticsPathsNodeView::barColor() const
{
    using K = AnalyticsPathNode::Kind;
    // Tested first, so a "left" node stays red even when it is open.
    if (m_placed.node.kind == K::left)
        return Theme::negativeRed();
    const bool strong = m_placed.open || m_first;
    if (strong)
        return Theme::textPrimary();
    return Theme::opacity(Theme::textPrimary(), m_placed.node.kind == K::other ? 0.15 : 0.45);
}

// The share has two places: beside the name from 100 points of width, or on its own line in a
// narrower node that is tall enough. The two conditions exclude each other, and the first column
// shows no share at all.
bool AnalyticsPathsNodeView::showsShareInline() const { return !m_first && width() >= 100; }
// Room for two lines of text: with a font size of 12 the node must be at least 34 points high.
bool AnalyticsPathsNodeView::showsShareLine() const { return !m_first && width() < 100 && height() >= 2 * m_size.font + 10; }
// A narrow node needs 14 points more, since its share may already take up a line.
bool AnalyticsPathsNodeView::showsInstallsLine() const { return height() >= (width() >= 100 ? m_size.tall : m_size.tall + 14); }

namespace {
// The fonts of a node's texts: its name (monospaced for an event, medium once opened), its share
// and its installs.
const QFont &pathsNameFont(const AnalyticsPathNode &node, double size, bool open)
{
    // Monospaced names are set one point smaller than the others.
    const bool mono = node.kind == AnalyticsPathNode::Kind::event;
    return pathsNodeFont(mono ? 0 : 1, mono ? size - 1 : size, open ? 500 : 400);
}
const QFont &pathsShareFont(double size) { return pathsNodeFont(2, size, 400); }
const QFont &pathsInstallsFont() { return pathsNodeFont(2, 11, 400); }

QStaticText pathsStaticText(const QString &text, const QFont &font)
{
    QStaticText out;
    // Event names are data: without this, QStaticText could read one that contains markup as rich
    // text.
    out.setTextFormat(Qt::PlainText);
    out.setPerformanceHint(QStaticText::AggressiveCaching);
    out.setText(text);
    // Lays the text out now, for this font. paintEvent has to set the same font before drawing, or
    // the text is laid out again.
    out.prepare(QTransform(), font);
    return out;
}
} // namespace

AnalyticsPathsNodeView::Texts AnalyticsPathsNodeView::layOutTexts() const
{
    const QFont &nameFont = pathsNameFont(m_placed.node, m_size.font, m_placed.open);
    const QFont &shareFont = pathsShareFont(m_size.font);
    const QString name = AnalyticsPathsRules::nodeDisplayName(m_placed.node);
    const QString share = analyticsPercentText(m_placed.node.share);
    const double left = 10;
    const double right = width() - 6;
    double y = 2;
    const QFontMetricsF nm(nameFont);
    const QFontMetricsF sm(shareFont);
    double nameRoom = right - left;
    const bool inlineShare = showsShareInline();
    // The share and a gap of 6 are taken off the name's room. At a width of 160 the room is 154 -
    // 10 = 144, and a share 30 wide leaves 108 for the name.
    if (inlineShare)
        nameRoom = std::max(0.0, nameRoom - sm.horizontalAdvance(share) - 6);
    // The name keeps its room before the share does.
    const QString shownName = nm.elidedText(name, Qt::ElideRight, nameRoom);
    Texts t;
    t.name = pathsStaticText(shownName, nameFont);
    t.namePos = QPointF(left, y);
    const double baseline = y + nm.ascent();
    if (inlineShare) {
        // The share follows the name as shown, after eliding, and isn't aligned to the right edge.
        const double x = left + nm.horizontalAdvance(shownName) + 6;
        t.share = pathsStaticText(sm.elidedText(share, Qt::ElideRight, std::max(0.0, right - x)), shareFont);
        // Lined up by baseline, because the name and share fonts can have different ascents.
        t.sharePos = QPointF(x, baseline - sm.ascent());
    }
    // From here `y` is the top of the next free line; the installs move up when there is no share
    // line.
    y += nm.height() + 1;
    if (showsShareLine()) {
        t.share = pathsStaticText(sm.elidedText(share, Qt::ElideRight, right - left), shareFont);
        t.sharePos = QPointF(left, y);
        y += sm.height() + 1;
    }
    if (showsInstallsLine()) {
        const QFontMetricsF fm(pathsInstallsFont());
        t.installs = pathsStaticText(fm.elidedText(wholeNumber(std::round(m_placed.node.count)) + QStringLiteral(" installs"), Qt::ElideRight, right - left),
                                     pathsInstallsFont());
        t.installsPos = QPointF(left, y);
    }
    return t;
}

void AnalyticsPathsNodeView::paintEvent(QPaintEvent *)
{
    using K = AnalyticsPathNode::Kind;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    std::optional<QColor> fill;
    // The open fill comes before the hover fill, so an open node looks the same under the pointer.
    if (m_placed.open && m_placed.expandable)
        fill = Theme::opacity(Theme::subtleFill(), 0.8);
    else if (m_hovering)
        fill = Theme::opacity(Theme::subtleFill(), 0.9);
    p.setPen(Qt::NoPen);
    if (fill) {
        p.setBrush(*fill);
        p.drawRoundedRect(box, 6, 6);
    }
    p.setBrush(barColor());
    // The bar is as tall as the node's thickness but stays inside the box: a thickness of 3 in a
    // box of 18 draws 3 points, one of 200 in a box of 120 draws 120.
    p.drawRoundedRect(QRectF(0, 0, 4, std::min(m_placed.thickness, box.height())), 2, 2);

    // Laid out at the first paint after a reset, so several changes in a row cost one layout.
    if (!m_texts)
        m_texts = layOutTexts();
    const K kind = m_placed.node.kind;
    p.setFont(pathsNameFont(m_placed.node, m_size.font, m_placed.open));
    // "Left the app" in the red's text variant, which reads on the page as the node's other texts do.
    p.setPen(kind == K::other ? Theme::textSecondary() : kind == K::left ? Theme::negativeRedText() : Theme::textPrimary());
    p.drawStaticText(m_texts->namePos, m_texts->name);
    if (m_texts->share) {
        p.setFont(pathsShareFont(m_size.font));
        p.setPen(kind == K::left ? Theme::negativeRedText() : Theme::textSecondary());
        p.drawStaticText(m_texts->sharePos, *m_texts->share);
    }
    if (m_texts->installs) {
        p.setFont(pathsInstallsFont());
        p.setPen(Theme::textSecondary());
        p.drawStaticText(m_texts->installsPos, *m_texts->installs);
    }
    // All three are needed: a node may still have the focus after it stops being expandable.
    if (m_placed.expandable && hasFocus() && m_focusRing)
        kit::strokeInside(p, box.adjusted(1, 1, -1, -1), 6, Theme::opacity(Theme::accentBlue(), 0.6), 2);
}

void AnalyticsPathsNodeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Eliding and the choice of lines depend on both width and height.
    m_texts.reset();
}

void AnalyticsPathsNodeView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_placed.expandable) {
        m_hovering = true;
        update();
    }
    kit::confirmHoverOncePlaced(this, event);
}

void AnalyticsPathsNodeView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovering = false;
    update();
}

void AnalyticsPathsNodeView::mouseReleaseEvent(QMouseEvent *event)
{
    // Opens on release, so moving off the node before letting go gives up the click. Nothing may
    // touch this view after the signal: it leads straight into a relayout, which can retire node
    // views.
    if (m_placed.expandable && rect().contains(event->position().toPoint()) && event->button() == Qt::LeftButton)
        emit open();
    else
        QWidget::mouseReleaseEvent(event);
}

void AnalyticsPathsNodeView::keyPressEvent(QKeyEvent *event)
{
    // Other keys go to the base class, which leaves them for the parent widgets.
    if (m_placed.expandable && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        emit open();
    else
        QWidget::keyPressEvent(event);
}

bool AnalyticsPathsNodeView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The text is made when the tooltip is asked for, so setPlaced has no tooltip to keep up
        // to date.
        showPlainToolTip(help->globalPos(), summary(), this, rect());
        return true;
    }
    return QWidget::event(event);
}

// ---- the canvas ----

AnalyticsPathsCanvas::AnalyticsPathsCanvas(AnalyticsPathsFlow *flow) : QWidget(flow), m_flow(flow)
{
    setAccessibleName(QStringLiteral("Paths"));
}

// The headings take 14 + 8 = 22 points above the diagram; compact has none. Layout positions start
// at 0, so everything placed or painted from them adds this.
double AnalyticsPathsCanvas::diagramTop() const { return m_flow->isCompact() ? 0 : kPathsHeadingHeight + kPathsHeadingGap; }

// Points per unit, with 100 units to a column. At a width of 900 with three columns a unit is 3
// points: the first node spans 18 to 192 and its bands run from there to 318.
double AnalyticsPathsCanvas::unit() const { return width() / (std::max(1, m_columns) * 100.0); }

QSize AnalyticsPathsCanvas::sizeHint() const
{
    const AnalyticsPathsFlow::Size s = m_flow->sizes();
    // Compact asks for a fixed width whatever the number of columns; the minimum below still grows
    // with them.
    const int w = m_flow->isCompact() ? 320 : int(std::ceil(m_columns * s.minColumnWidth));
    return QSize(w, int(std::ceil(diagramTop() + s.height)));
}

QSize AnalyticsPathsCanvas::minimumSizeHint() const
{
    const AnalyticsPathsFlow::Size s = m_flow->sizes();
    // The scroll area won't make the canvas narrower than this, so a small window scrolls sideways
    // instead of squeezing the columns: five columns of at least 160 need 800.
    return QSize(int(std::ceil(m_columns * s.minColumnWidth)), int(std::ceil(diagramTop() + s.height)));
}

void AnalyticsPathsCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Node positions are fractions of the width, so a new width moves all of them.
    relayout();
}

void AnalyticsPathsCanvas::relayout()
{
    m_layout = m_flow->currentLayout();
    const AnalyticsPathsGeometry::Layout &l = m_layout;
    const int columns = int(std::max<qsizetype>(1, l.columns.size()));
    // Both size hints multiply by the column count, so the parent layout must be told when it
    // changes. It is set before unit() is read below, or the nodes would be placed on the old
    // scale.
    if (columns != m_columns) {
        m_columns = columns;
        updateGeometry();
    }
    const double u = unit();
    const double top = diagramTop();
    QSet<QString> seen;
    for (int c = 0; c < l.columns.size(); ++c) {
        const bool last = c == l.columns.size() - 1;
        for (const AnalyticsPathsGeometry::PlacedNode &placed : l.columns[c]) {
            // The column is part of the identity, so a key found in two columns gets two views. It
            // also keeps the column and key captured in the connection below right for as long as
            // the view lives.
            const QString id = QString::number(c) + QLatin1Char('|') + placed.key;
            seen.insert(id);
            AnalyticsPathsNodeView *view = m_views.value(id);
            if (!view) {
                view = new AnalyticsPathsNodeView(placed, c == 0, m_flow->sizes(), this);
                const QString key = placed.key;
                connect(view, &AnalyticsPathsNodeView::open, this, [this, c, key] { m_flow->openNode(c, key); });
                m_views.insert(id, view);
                // A child added to a parent that is already visible stays hidden until it is
                // shown.
                view->show();
            } else {
                view->setPlaced(placed);
            }
            const double x0 = (c * 100 + 6) * u;
            // The last column has no bands after it, so its nodes widen from 64 to 94 units.
            const double x1 = (c * 100 + (last ? 94 : 64)) * u;
            view->setGeometry(QRectF(x0, top + placed.y, x1 - x0, placed.height).toRect());
        }
    }
    // Views whose node is gone leave the map as well, so the same node coming back later gets a
    // new view, not a retired one.
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (!seen.contains(it.key())) {
            kit::retire(it.value());
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    // The bands are painted by the canvas itself, and moving the child widgets alone wouldn't
    // redraw all of them.
    update();
}

void AnalyticsPathsCanvas::paintEvent(QPaintEvent *event)
{
    using K = AnalyticsPathNode::Kind;
    // A node's hover repaints only its box: the headings and bands outside the exposed part are
    // left alone.
    const QRectF exposed = event->rect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AnalyticsPathsGeometry::Layout &l = m_layout;
    const double u = unit();
    if (!m_flow->isCompact() && exposed.top() < kPathsHeadingHeight) {
        QFont f = appFont(11, 500);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        p.setFont(f);
        p.setPen(Theme::textSecondary());
        const QFontMetricsF fm(f);
        for (int n = 0; n < l.columns.size(); ++n) {
            const QString heading = n == 0 ? QStringLiteral("DID") : n == 1 ? QStringLiteral("NEXT") : QStringLiteral("THEN");
            // Starts at the same 6 units as the nodes below it; drawText takes the baseline, hence
            // the ascent.
            p.drawText(QPointF((n * 100 + 6) * u, fm.ascent()), heading);
        }
    }
    const double top = diagramTop();
    // Two points past the widget's edge, so the flat end of a cut band isn't seen.
    const double bottom = height() + 2.0;
    const QColor leftFill = Theme::opacity(Theme::negativeRed(), 0.20);
    const QColor otherFill = Theme::opacity(Theme::textPrimary(), 0.04);
    const QColor eventFill = Theme::opacity(Theme::textPrimary(), 0.09);
    for (const QList<AnalyticsPathsGeometry::Band> &bands : l.bands) {
        if (bands.isEmpty())
            continue;
        // The bands of one list share a column, so the first one's column gives the horizontal
        // span for all, and the whole list can be skipped when that span isn't exposed.
        const int column = bands.first().column;
        // From the right edge of this column's nodes to the left edge of the next column's, 64 to
        // 106 units, as relayout places them.
        const double x0 = (column * 100 + 64) * u;
        const double x1 = ((column + 1) * 100 + 6) * u;
        if (x1 < exposed.left() || x0 > exposed.right())
            continue;
        // A column of many bands draws its thin, faint ones without antialiasing: smoothing
        // edges that are a point or two apart costs most of the drawing and shows little.
        const bool crowded = bands.size() > 20;
        for (const AnalyticsPathsGeometry::Band &b : bands) {
            const double bandTop = top + std::min(b.fromTop, b.toTop);
            const double bandBottom = std::min(bottom, top + std::max(b.fromBottom, b.toBottom));
            // The extra point keeps bands whose smoothed edge just reaches into the exposed part.
            if (bandBottom < exposed.top() - 1 || bandTop > exposed.bottom() + 1)
                continue;
            // Set for each band, since the one before may have switched it off. Among 30 bands,
            // one 2 points thick at both ends is drawn without smoothing; one that grows from 2 to
            // 6 keeps it.
            p.setRenderHint(QPainter::Antialiasing, !crowded || b.fromBottom - b.fromTop >= 4 || b.toBottom - b.toTop >= 4);
            const QColor &fill = b.kind == K::left ? leftFill : b.kind == K::other ? otherFill : eventFill;
            p.fillPath(pathsBandShape(x0, x1, top + b.fromTop, top + b.fromBottom, top + b.toTop, top + b.toBottom, bottom), fill);
        }
    }
}

// ---- the diagram ----

AnalyticsPathsFlow::AnalyticsPathsFlow(AnalyticsPathsReport report, bool compact, QWidget *parent)
    : QWidget(parent), m_report(std::move(report)), m_compact(compact), m_canvas(new AnalyticsPathsCanvas(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_compact) {
        layout->addWidget(m_canvas);
        setAccessibleName(QStringLiteral("Paths"));
    } else {
        m_scroll = new QScrollArea(this);
        kit::makePageScroll(m_scroll);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_scroll->setWidget(m_canvas);
        m_scroll->viewport()->setAutoFillBackground(false);
        // Has to come after setWidget, which turns the automatic background on for the widget it
        // takes.
        m_canvas->setAutoFillBackground(false);
        layout->addWidget(m_scroll);
    }
    // The first layout waits until here because the canvas is created in the initializer list,
    // before this object is fully set up.
    m_canvas->relayout();
    // The height of the horizontal scroll bar is reserved even while it is hidden. The vertical
    // bar is switched off, so otherwise the bar would take its space from the bottom of the
    // diagram.
    const int h = m_canvas->sizeHint().height() + (m_scroll ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0);
    setMinimumHeight(h);
    if (m_scroll)
        m_scroll->setMinimumHeight(h);
}

void AnalyticsPathsFlow::setReport(AnalyticsPathsReport report)
{
    // A trail belongs to one event's tree: new figures for the same event keep the opened nodes,
    // another event starts afresh. The comparison must come before the move replaces the old
    // report.
    if (report.event != m_report.event)
        m_trail.clear();
    m_report = std::move(report);
    m_canvas->relayout();
}

AnalyticsPathNode AnalyticsPathsFlow::root() const
{
    // The report holds the event and its tree separately; this joins them into one node with the
    // whole share, 1.0, for the layout to start from. In compact form the first level is collapsed
    // before any layout is made.
    AnalyticsPathNode r;
    r.label = m_report.event;
    r.kind = AnalyticsPathNode::Kind::event;
    r.count = m_report.installs.count;
    r.installs = m_report.installs.installs;
    r.share = 1.0;
    r.children = m_compact ? AnalyticsPathsGeometry::collapsedTree(m_report.tree, AnalyticsPathsGeometry::kCompactFirstLevel) : m_report.tree;
    return r;
}

AnalyticsPathsGeometry::Layout AnalyticsPathsFlow::currentLayout() const
{
    const Size s = sizes();
    // Worked out anew on each call from the report and the trail. The canvas paints from its own
    // copy, so any change to either must be followed by its relayout().
    return AnalyticsPathsGeometry::layout(root(), m_trail, s.depth, s.height, s.minNode);
}

void AnalyticsPathsFlow::openNode(int column, const QString &key)
{
    // Nodes in the first column, headed "DID", don't change the trail.
    if (column < 1)
        return;
    // The new trail is derived from the layout of the old one, the one in which the column and key
    // were pressed. The relayout comes before the signal, so listeners find the node views already
    // up to date.
    m_trail = AnalyticsPathsGeometry::openedTrail(currentLayout(), column, key);
    m_canvas->relayout();
    emit trailChanged();
}

QList<AnalyticsPathsNodeView *> AnalyticsPathsFlow::nodeViews() const { return m_canvas->findChildren<AnalyticsPathsNodeView *>(); }

#include "moc_AnalyticsPathsFlow.cpp"
