// The Compare page's stages, drawn and in numbers: the flow of both segments stage by stage
// (headers, difference cells and the plot) and the step table behind "All numbers".
#include "analytics/funnels/ComparePage.h"
#include "analytics/funnels/ComparePageParts.h"

#include "analytics/data/AnalyticsFilters.h"
#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsChartWidgets.h"
#include "analytics/frame/AnalyticsEventChips.h"
#include "analytics/frame/AnalyticsFlowGeometry.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "analytics/funnels/FunnelStageNames.h"
#include "analytics/funnels/FunnelsRule.h"
#include "ui/FlowLayout.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/PageScroll.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Draws two segments' funnels against each other and lists the same comparison in numbers.
// CompareFlow turns the report into rows and a direction per row, then builds a grid whose
// headers, difference cells and plot read that data. Mouse moves travel from the grid to hoverAt,
// which stores the active column and sends it back to the tiles and the plot; the plot view calls
// paintPlot on the flow for its drawing. CompareStepTable works apart from this: its constructor
// copies the report, finds one bar scale for the whole table, then builds each row and records its
// texts.
constexpr int kComparePlotHeight = 192;
// Has to hold the pill of CompareDiffCell, which starts 12 below the top and is at most 22 high:
// 12 + 22 = 34. A larger pill or offset needs a larger value here, or the pill is cut off at the
// bottom.
constexpr int kCompareDiffHeight = 34;

// Colours one column of the band between the curves. An empty direction, and any direction other
// than better or worse, gets a faint tint of the text colour, so a column without a clear result
// stays visible but takes no side.
QColor directionColor(std::optional<CompareModel::Direction> d)
{
    if (d == CompareModel::Direction::better)
        return Theme::positiveGreen();
    if (d == CompareModel::Direction::worse)
        return Theme::negativeRed();
    return Theme::opacity(Theme::textPrimary(), 0.12);
}

// "Too new to tell": secondary text over a dotted line in the tertiary colour, which says that
// hovering it explains.
class CompareTooNewLabel : public ThemedLabel {
public:
    explicit CompareTooNewLabel(QWidget *parent)
        : ThemedLabel(QStringLiteral("Too new to tell"), appFont(12), Theme::Role::textSecondary, 1.0, parent)
    {
        setObjectName(QStringLiteral("compareTooNew"));
        // Reserves three pixels below the text for the dotted line that paintEvent draws; without
        // them the line could fall outside the widget.
        setContentsMargins(0, 0, 0, 3);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ThemedLabel::paintEvent(event);
        QPainter p(this);
        p.setPen(QPen(Theme::textTertiary(), 1, Qt::DotLine));
        const QFontMetrics fm(font());
        const QRect box = contentsRect();
        // Measured down from the top of the contents box by the font's ascent, so the line follows
        // the baseline when the font changes. Its length is capped at the box width, so it does
        // not run on past a label narrower than its text.
        const qreal y = box.top() + fm.ascent() + 2.5;
        p.drawLine(QPointF(box.left(), y), QPointF(box.left() + std::min(box.width(), fm.horizontalAdvance(text())), y));
    }
};

} // namespace

// ---- flow -----------------------------------------------------------------------------------

QString CompareFlow::stageName(const AnalyticsCompareStep &step) { return stageDisplayName(step.label, step.key); }

namespace {
// Top part of a column: stage name, B's rate in large type, A's rate in small type below. The name
// comes from the A cell's step and stands for both sides. Text positions in paintEvent are fixed
// offsets that have to add up to heightHint.
class CompareStageHeader : public QWidget {
public:
    CompareStageHeader(const CompareRow &row, QWidget *parent) : QWidget(parent), m_row(row)
    {
        setToolTip(plainToolTip(row.a.step.label));
        setAccessibleName(CompareFlow::stageName(row.a.step));
        setAccessibleDescription(QStringLiteral("B ") + bText() + QStringLiteral(", ") + aText());
        kit::followTheme(this);
    }
    bool isInstall() const { return m_row.a.step.kind == AnalyticsStageKind::install; }
    QString bText() const
    {
        // Installs are the base the other stages are measured against, so this column shows a full
        // 100 percent and does not ask the model for a rate. For other stages a missing rate
        // becomes a dash.
        if (isInstall())
            return formatAnalyticsNumber(100, 0, 0) + QLatin1Char('%');
        const auto r = CompareModel::rate(m_row.b);
        return r ? analyticsPercentText(r) : QStringLiteral("-");
    }
    QString aText() const
    {
        if (isInstall())
            return QStringLiteral(" ");
        const auto r = CompareModel::rate(m_row.a);
        return QStringLiteral("A ") + (r ? analyticsPercentText(r) : QStringLiteral("-"));
    }
    static int heightHint()
    {
        // Mirrors paintEvent from top to bottom: 32 for the name, a gap of 6, the large line, a
        // gap of 6, the small line, and 16 of space before the plot. Change a font or an offset in
        // one place and the other has to follow. It is static because the grid needs the height
        // for its own layout and size hint.
        return 32 + 6 + QFontMetrics(tabularDigits(kit::trackedFont(24, 600, -0.4))).height() + 6 + QFontMetrics(tabularDigits(appFont(12))).height() + 16;
    }
    QSize sizeHint() const override { return {60, heightHint()}; }
    QSize minimumSizeHint() const override { return {0, heightHint()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRectF inner = QRectF(rect()).adjusted(2, 0, -2, 0);
        p.setFont(appFont(12, 500));
        p.setPen(Theme::textSecondary());
        p.drawText(QRectF(inner.left(), 0, inner.width(), 32), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, CompareFlow::stageName(m_row.a.step));
        const QFont big = tabularDigits(kit::trackedFont(24, 600, -0.4));
        const QFontMetrics bm(big);
        // One optional side is enough to mute the large number, since a rate for a step that not
        // every install is meant to see should not read as a drop-off. The install column is
        // exempt.
        const bool muted = !isInstall() && (m_row.a.step.optional || m_row.b.step.optional);
        p.setFont(big);
        p.setPen(muted ? Theme::textSecondary() : Theme::textPrimary());
        const QRectF bBox(inner.left(), 38, inner.width(), bm.height());
        p.drawText(bBox, Qt::AlignCenter, bm.elidedText(bText(), Qt::ElideRight, int(inner.width())));
        const QFont small = tabularDigits(appFont(12));
        p.setFont(small);
        p.setPen(Theme::textSecondary());
        p.drawText(QRectF(inner.left(), bBox.bottom() + 6, inner.width(), QFontMetrics(small).height()), Qt::AlignCenter, aText());
    }

private:
    CompareRow m_row;
};

// B minus A below one column, as a tinted pill for better or worse and as plain text otherwise.
// Without a text it paints nothing and gets no accessible name, but it still takes up its place,
// so the columns stay aligned.
class CompareDiffCell : public QWidget {
public:
    CompareDiffCell(std::optional<QString> text, std::optional<CompareModel::Direction> direction, QWidget *parent)
        : QWidget(parent), m_text(std::move(text)), m_direction(direction)
    {
        if (m_text)
            setAccessibleName(QStringLiteral("B minus A ") + *m_text);
        kit::followTheme(this);
    }
    QSize sizeHint() const override { return {0, kCompareDiffHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_text)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont font = tabularDigits(appFont(12, 500));
        const QFontMetrics fm(font);
        // Adds 8 of padding on each side of the text and caps the pill at the cell. A text 30 wide
        // in a cell 115 wide gives a pill of 46 starting at 34.5.
        const qreal w = std::min<qreal>(fm.horizontalAdvance(*m_text) + 16, width());
        const QRectF pill((width() - w) / 2, 12, w, std::min(fm.height() + 4, 22));
        const bool tinted = m_direction == CompareModel::Direction::better || m_direction == CompareModel::Direction::worse;
        const QColor c = m_direction == CompareModel::Direction::better ? Theme::positiveGreen()
                         : m_direction == CompareModel::Direction::worse ? Theme::negativeRed()
                                                                         : Theme::textSecondary();
        if (tinted) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::opacity(c, 0.15));
            p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        }
        p.setFont(font);
        p.setPen(Theme::textFor(c));
        p.drawText(pill, Qt::AlignCenter, *m_text);
    }

private:
    std::optional<QString> m_text;
    std::optional<CompareModel::Direction> m_direction;
};

class ComparePlotView : public QWidget {
public:
    ComparePlotView(CompareFlow *flow, QWidget *parent) : QWidget(parent), m_flow(flow)
    {
        // Lets mouse events fall through to the grid, which does the hover tracking. If the plot
        // took them itself, the column under the pointer would not light up over the curves.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(kComparePlotHeight);
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_flow->paintPlot(p, size());
    }

private:
    CompareFlow *m_flow;
};
} // namespace

// Lays out the columns by hand instead of with a Qt layout, because tiles, headers, plot and
// difference cells have to share the same column edges. It holds a plain pointer to the flow,
// which is its ancestor and so outlives it.
class CompareFlowGrid : public QWidget {
public:
    explicit CompareFlowGrid(CompareFlow *flow) : QWidget(flow), m_flow(flow)
    {
        setMouseTracking(true);
        const int n = int(flow->m_rows.size());
        // Created before the other children because Qt stacks siblings in order of creation: the
        // tiles have to lie beneath the headers, the cells and the plot.
        m_tiles = new AnalyticsColumnTiles(n, std::nullopt, this);
        for (int i = 0; i < n; ++i) {
            const CompareRow &row = flow->m_rows[i];
            m_headers.append(new CompareStageHeader(row, this));
            m_diffs.append(new CompareDiffCell(CompareModel::differenceText(row.a, row.b, flow->m_directions[i]), flow->m_directions[i], this));
        }
        m_plot = new ComparePlotView(flow, this);
    }
    // The area the columns divide up. Its margins are repeated as numbers in sizeHint (12 + 12 =
    // 24 across, 20 and 16 down), and hoverAt uses its width to find the column, so all three have
    // to agree.
    QRect inner() const { return rect().marginsRemoved(QMargins(12, 20, 12, 16)); }
    QSize sizeHint() const override
    {
        // Five stages ask for max(84 * 5, 576) + 24 = 600 pixels, eight for 672 + 24 = 696. From
        // seven stages on, the 84 per column decides the width.
        return {m_flow->gridWidthNeeded() + 24, 20 + CompareStageHeader::heightHint() + kComparePlotHeight + kCompareDiffHeight + 16};
    }
    // Keeps the resizable scroll area from squeezing the grid below its full width; in a narrower
    // window the grid scrolls sideways instead.
    QSize minimumSizeHint() const override { return sizeHint(); }
    void setActive(std::optional<int> active)
    {
        // Headers and difference cells look the same whether active or not, so the tiles and the
        // plot are all that needs telling. The plot reads the active column from the flow when it
        // repaints.
        m_tiles->setActive(active);
        m_plot->update();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const QRect in = inner();
        const int n = int(m_headers.size());
        const int hh = CompareStageHeader::heightHint();
        m_tiles->setGeometry(in);
        m_plot->setGeometry(in.left(), in.top() + hh, in.width(), kComparePlotHeight);
        for (int i = 0; i < n; ++i) {
            // Rounds both edges from the full width instead of adding up a rounded column width,
            // so neighbours meet without gaps and the last one ends at the inner edge. With 576
            // pixels and five stages the edges are 0, 115, 230, 346, 461 and 576, which makes the
            // middle column one pixel wider.
            const int x0 = in.left() + int(std::round(double(in.width()) * i / n));
            const int x1 = in.left() + int(std::round(double(in.width()) * (i + 1) / n));
            m_headers[i]->setGeometry(x0, in.top(), x1 - x0, hh);
            m_diffs[i]->setGeometry(x0, in.top() + hh + kComparePlotHeight, x1 - x0, kCompareDiffHeight);
        }
    }
    // Takes off the left margin so that hoverAt gets a position measured from the first column's
    // edge, whatever the grid's own padding is.
    void mouseMoveEvent(QMouseEvent *event) override { m_flow->hoverAt(event->position().x() - inner().left()); }
    void leaveEvent(QEvent *) override { m_flow->hoverAt(std::nullopt); }

private:
    CompareFlow *m_flow;
    AnalyticsColumnTiles *m_tiles;
    QList<QWidget *> m_headers;
    QList<QWidget *> m_diffs;
    QWidget *m_plot;
};

CompareFlow::CompareFlow(const AnalyticsCompareReport &report, const QString &a, const QString &b, QWidget *parent) : QWidget(parent), m_report(report)
{
    // Rows and directions have to be complete before the grid is made, since its constructor reads
    // both lists by the same index. They stay parallel from here on: one direction for each row,
    // in row order.
    m_rows = CompareModel::flowRows(report);
    for (const CompareRow &row : m_rows)
        m_directions.append(CompareModel::direction(row.a, row.b, report.tests));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(this);
    auto *flow = new FlowLayout(24, 8, header);
    flow->setContentsMargins(20, 16, 20, 0);
    flow->addWidget(new ThemedLabel(QStringLiteral("Stage by stage"), appFont(14, 600), Theme::Role::textPrimary, 1.0, header));
    auto *legendHost = new QWidget(header);
    auto *legend = new FlowLayout(16, 4, legendHost);
    legend->setContentsMargins(0, 0, 0, 0);
    using Swatch = AnalyticsLegendItem::Swatch;
    const auto sideLabel = [legendHost](const QString &letter, const QString &label) {
        auto *w = new QWidget(legendHost);
        auto *r = new QHBoxLayout(w);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(4);
        r->addWidget(new ThemedLabel(letter, monospacedFont(12), Theme::Role::textSecondary, 1.0, w));
        r->addWidget(new ThemedLabel(label, appFont(12), Theme::Role::textSecondary, 1.0, w));
        return w;
    };
    // The swatches repeat what paintPlot draws: A dashed at 0.45 opacity, B solid, green and red
    // for the band. A change of colour or line style there has to be made here too.
    legend->addWidget(new AnalyticsLegendItem(Swatch::line([] { return Theme::opacity(Theme::textPrimary(), 0.45); }, {3, 2}), sideLabel(QStringLiteral("A"), a),
                                              legendHost));
    legend->addWidget(new AnalyticsLegendItem(Swatch::line([] { return Theme::textPrimary(); }), sideLabel(QStringLiteral("B"), b), legendHost));
    legend->addWidget(new AnalyticsLegendItem(Swatch::square([] { return Theme::positiveGreen(); }), QStringLiteral("B ahead"), legendHost));
    legend->addWidget(new AnalyticsLegendItem(Swatch::square([] { return Theme::negativeRed(); }), QStringLiteral("B behind"), legendHost));
    flow->addWidget(legendHost);
    column->addWidget(header);
    // The scroll area and the grid are created together or not at all. With no rows both stay
    // null, and the methods that use them test for that first.
    if (!m_rows.isEmpty()) {
        m_scroll = new QScrollArea(this);
        kit::makePageScroll(m_scroll);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_grid = new CompareFlowGrid(this);
        m_scroll->setWidget(m_grid);
        m_scroll->setAutoFillBackground(false);
        m_scroll->viewport()->setAutoFillBackground(false);
        // Has to come after setWidget, because QScrollArea switches on background filling for the
        // widget it is given. Left on, it would cover the card that paintEvent draws behind the
        // grid.
        m_grid->setAutoFillBackground(false);
        column->addWidget(m_scroll);
    } else {
        column->addSpacing(16);
    }
    setAccessibleName(QStringLiteral("Every stage, ") + a + QStringLiteral(" against ") + b);
    kit::followTheme(this);
    // Gives the scroll area a height before the first layout. The width is not final yet, so
    // resizeEvent runs the same fit again.
    fitScrollArea();
}

// Turns a position inside the grid into the active column, or clears it when given no position. A
// position left or right of the columns also clears it, while a grid without width or rows leaves
// the current state alone.
void CompareFlow::hoverAt(std::optional<qreal> x)
{
    const int n = int(m_rows.size());
    std::optional<int> next;
    if (x) {
        const int w = m_grid ? static_cast<CompareFlowGrid *>(m_grid)->inner().width() : 0;
        if (w <= 0 || n == 0)
            return;
        // With a width of 600 and four stages each column is 150 wide, so x = 320 gives 2.13 and
        // column 2. The cast cuts towards zero, so x = -10 would also become column 0; the test of
        // x itself below rules that out. At x = 600 the result is 4, which is past the last
        // column.
        const int c = int(*x / (double(w) / n));
        if (*x >= 0 && c >= 0 && c < n)
            next = c;
    }
    // Most moves stay within one column, and stopping here spares a repaint of the tiles and the
    // curves for each of them.
    if (next == m_active)
        return;
    m_active = next;
    if (m_grid)
        static_cast<CompareFlowGrid *>(m_grid)->setActive(m_active);
}

// Reads the real scroll bar, so it reports false until the widget is shown, even if the grid is
// already wider than the card.
bool CompareFlow::scrolls() const { return m_scroll && m_scroll->horizontalScrollBar()->isVisible(); }

// Fixes the scroll area's height to that of the grid, since vertical scrolling is off. The result
// depends on the card's width and not on its height, so the resize that it causes settles at once.
void CompareFlow::fitScrollArea()
{
    if (!m_scroll)
        return;
    // Room for the horizontal scroll bar is added when the grid is wider than the card; otherwise
    // the bar would cover the bottom of the difference cells.
    const bool needs = width() < m_grid->sizeHint().width();
    m_scroll->setFixedHeight(m_grid->sizeHint().height() + (needs ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0));
}

void CompareFlow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitScrollArea();
}

void CompareFlow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, QRectF(rect()), 12, Theme::cardBackground(), Theme::hairline());
}

// Paints from back to front: dividers, band, A's curve, B's curve, then the dots. It works from
// the given size and not from a widget, so it can draw onto any painter; with no rows or an empty
// size it returns before dividing by either.
void CompareFlow::paintPlot(QPainter &painter, const QSizeF &size) const
{
    const int n = int(m_rows.size());
    if (n == 0 || size.isEmpty())
        return;
    const double w = size.width();
    const double h = size.height();
    painter.setRenderHint(QPainter::Antialiasing);
    QList<CompareCell> aCells, bCells;
    for (const CompareRow &r : m_rows) {
        aCells.append(r.a);
        bCells.append(r.b);
    }
    // Plotted values are kept apart from the cells' own rates: the curves and the band use these
    // lists, while a dot further down also requires the cell to have a rate itself.
    const auto A = CompareModel::plotRates(aCells);
    const auto B = CompareModel::plotRates(bCells);
    const auto lastPresent = [](const QList<std::optional<double>> &v) {
        for (qsizetype i = v.size() - 1; i >= 0; --i)
            if (v[i])
                return int(i);
        return -1;
    };
    const int la = lastPresent(A), lb = lastPresent(B);
    // The band can reach only as far as both sides have values. If A's last value is in column 4
    // and B's in column 2, it stops at 2; if one side has none, the result is -1 and no band is
    // drawn. It takes at least two columns to enclose an area, hence the test for 1 below.
    const int sharedEnd = la < 0 || lb < 0 ? -1 : std::min(la, lb);
    QList<QColor> colors;
    for (const auto &d : m_directions)
        colors.append(directionColor(d));
    QPen divider(Theme::opacity(Theme::textPrimary(), 0.10), 1);
    divider.setDashPattern({2, 4});
    painter.strokePath(AnalyticsFlowGeometry::dividerPath(n, w, h), divider);
    if (sharedEnd >= 1) {
        const auto nodesB = AnalyticsFlowGeometry::makeNodes(B.mid(0, sharedEnd + 1), n);
        const auto nodesA = AnalyticsFlowGeometry::makeNodes(A.mid(0, sharedEnd + 1), n);
        QPainterPath band;
        // The outline runs along B from left to right and back along A, then closes. Both traces
        // need nodes cut at the same column, or the closing edge would run slantwise across the
        // plot.
        AnalyticsFlowGeometry::traceForward(nodesB, band, true, n, w, h);
        AnalyticsFlowGeometry::traceBackward(nodesA, band, n, w, h);
        band.closeSubpath();
        painter.save();
        painter.setOpacity(0.45);
        painter.fillPath(band, AnalyticsFlowGeometry::columnShading(colors, w));
        painter.restore();
    }
    QPainterPath curveA;
    AnalyticsFlowGeometry::traceForward(AnalyticsFlowGeometry::makeNodes(A, n), curveA, true, n, w, h);
    QPen penA(Theme::opacity(Theme::textPrimary(), 0.45), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt counts dashes in pen widths, so dividing by the width of 2 gives dashes of 5 pixels with
    // gaps of 4. Flat caps keep them that length; other caps would eat into the gaps.
    penA.setDashPattern({5.0 / 2, 4.0 / 2});
    painter.strokePath(curveA, penA);
    QPainterPath curveB;
    AnalyticsFlowGeometry::traceForward(AnalyticsFlowGeometry::makeNodes(B, n), curveB, true, n, w, h);
    painter.strokePath(curveB, QPen(Theme::textPrimary(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Maps a rate to a height, with a little room at both ends. For a plot 192 high, 0 lies at
    // 190.08, one half at 97.92 and 1 at 5.76. The first branch gives the same 0.03 as the formula
    // does at 1, so there is no jump.
    const auto yOf = [h](double v) { return v >= 1 ? 0.03 * h : (198 - 192 * std::clamp(v, 0.0, 1.0)) / 200 * h; };
    for (int i = 0; i < n; ++i) {
        const double cx = (i + 0.5) * w / n;
        const CompareRow &row = m_rows[i];
        // A dot marks a rate the cell itself has. Optional steps get none, and neither does a
        // column where just the plotted list holds a value.
        if (!row.a.step.optional && CompareModel::rate(row.a) && A[i]) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::opacity(Theme::textPrimary(), 0.45));
            painter.drawEllipse(QPointF(cx, yOf(*A[i])), 4, 4);
        }
        // Drawn after A's dot, so B's ring with its card-coloured centre covers A where the two
        // rates coincide. The active column's ring grows from a diameter of 8 to 10.5.
        if (!row.b.step.optional && CompareModel::rate(row.b) && B[i]) {
            const double d = m_active == i ? 10.5 : 8;
            painter.setPen(QPen(Theme::textPrimary(), 2));
            painter.setBrush(Theme::cardBackground());
            painter.drawEllipse(QPointF(cx, yOf(*B[i])), d / 2, d / 2);
        }
    }
}

// ---- step table -----------------------------------------------------------------------------

namespace {
// One cell's likely range as a bar with a dot at the rate, on the scale shared by the whole table.
// The step has to have both an interval and a rate, and max has to be above zero: paintEvent reads
// them without checking, so the caller tests them first.
class CompareRateBar : public QWidget {
public:
    CompareRateBar(const AnalyticsCompareStep &step, double max, double tone, QWidget *parent) : QWidget(parent), m_step(step), m_max(max), m_tone(tone)
    {
        setFixedHeight(8);
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double W = width();
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::subtleFill());
        p.drawRoundedRect(QRectF(0, 1, W, 6), 3, 3);
        const double low = m_step.interval->low, high = m_step.interval->high;
        p.setBrush(Theme::opacity(Theme::textPrimary(), m_tone));
        // With a scale of 0.4 and a width of 200, a range from 0.10 to 0.15 starts at 50 and is 25
        // wide. A very tight range is widened to one percent of the bar, here 2 pixels, so that it
        // can still be seen.
        p.drawRoundedRect(QRectF(low / m_max * W, 1, std::max((high - low) / m_max * W, 0.01 * W), 6), 3, 3);
        p.setBrush(Theme::textPrimary());
        p.drawEllipse(QPointF(*m_step.rate / m_max * W, 4), 4, 4);
    }

private:
    AnalyticsCompareStep m_step;
    double m_max;
    double m_tone;
};
} // namespace

QString CompareStepTable::daysText(qint64 days) const { return groupedInteger(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days")); }

// Takes the windows from the report's copy, which the constructor's initialiser list sets before
// its body asks for this text. Paywall and trial share one window, the same grouping metricOf uses
// for the tooltips.
QString CompareStepTable::introduction() const
{
    return QStringLiteral("Share of installs reaching each stage within its window: onboarding stages within ") + daysText(m_report.windows.complete)
           + QStringLiteral(", paywall and trial within ") + daysText(m_report.windows.trial) + QStringLiteral(", paid within ") + daysText(m_report.windows.paid)
           + QStringLiteral(" of the first open.");
}

// Day counts and the minimum number of installs are filled in from the report, so the explanation
// keeps to the figures used. The wording around them is fixed, including the "three numbers"
// tested at once, and has to be edited by hand if the set of metrics changes.
QStringList CompareStepTable::methodParagraphs() const
{
    return {QStringLiteral("**Same time to convert.** Each number counts only what happened within a fixed time of the first open (onboarding completion ")
                + daysText(m_report.windows.complete) + QStringLiteral(", trial starts ") + daysText(m_report.windows.trial) + QStringLiteral(", paid ")
                + daysText(m_report.windows.paid)
                + QStringLiteral("), over installs at least that old. Without it, the older segment would always look better, just for having had more time. "
                                 "A segment with no install that old yet is too new to tell."),
            QStringLiteral("**The ranges** are where the real rate is with 95% likelihood, given how many installs each side has."),
            QStringLiteral("**Optional steps** are steps not every install is meant to see (a branch, an experiment arm, another version); their rate is not a "
                           "drop-off."),
            QStringLiteral("**A verdict** needs at least ") + groupedInteger(m_report.minInstalls)
                + QStringLiteral(" installs on each side past the window, and enough conversions on both. Better or worse means a difference this big would "
                                 "very rarely appear by chance. Testing three numbers at once raises the odds of a fluke, so the bar is set higher to make up "
                                 "for it."),
            QStringLiteral("**Treat verdicts as provisional** until both sides are well past the minimum: every visit looks at the data again, and a verdict "
                           "that flips between visits is noise. Inconclusive does not mean the two are the same; the \u201clikely between\u201d range says how "
                           "big a difference is still possible.")};
}

QString CompareStepTable::footer() const
{
    QString s = QStringLiteral("A has ") + compareWhole(m_report.a.cohort.count) + QStringLiteral(" installs, B ") + compareWhole(m_report.b.cohort.count)
                + QStringLiteral(", first opened in the period. Ranges show where each rate most likely is; they narrow as installs come in.");
    // One sampled side is enough for the remark, since the two counts stand next to each other in
    // the sentence before it.
    if (m_report.a.sampled || m_report.b.sampled)
        s += QStringLiteral(" Some installs are sampled and counted as several.");
    return s;
}

CompareStepTable::CompareStepTable(const AnalyticsCompareReport &report, const QString &a, const QString &b, QWidget *parent) : QWidget(parent), m_report(report)
{
    const QList<CompareRow> rows = CompareModel::rows(report);
    // The highest upper bound on either side, over the rows, sets the scale, so bars can be
    // compared down the table and across it. It starts at 0.01: if no range goes above 0.004, a
    // full bar still stands for one percent, and the division in CompareRateBar cannot be by zero.
    for (const CompareRow &r : rows)
        m_max = std::max({m_max, r.a.step.interval ? r.a.step.interval->high : 0.0, r.b.step.interval ? r.b.step.interval->high : 0.0});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *head = new QWidget(this);
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(20, 12, 20, 12);
    headRow->setSpacing(8);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(new ThemedLabel(QStringLiteral("Stage by stage"), appFont(14, 600), Theme::Role::textPrimary, 1.0, head));
    auto *intro = new ThemedLabel(introduction(), appFont(12), Theme::Role::textSecondary, 1.0, head);
    intro->setWordWrap(true);
    titles->addWidget(intro);
    headRow->addLayout(titles, 1);
    headRow->addSpacing(8);
    headRow->addWidget(new AnalyticsMethodNote(QStringLiteral("How this is calculated"), methodParagraphs(), head), 0, Qt::AlignTop);
    column->addWidget(head);
    column->addWidget(new FunnelsRule(this));
    // Title row and data rows are separate layouts, and they line up because they share these
    // fixed widths and the same side margins of 20. The fixed parts take 200 + 200 + 72 + 3 * 16 =
    // 520, plus 40 of margins, so a table 800 wide leaves 240 for the stage name. The returned
    // layout has no owner until the caller passes it to setLayout.
    const auto columnsRow = [](QWidget *stage, QWidget *ca, QWidget *cb, QWidget *diff) {
        auto *r = new QHBoxLayout();
        r->setSpacing(16);
        r->addWidget(stage, 1);
        ca->setFixedWidth(200);
        cb->setFixedWidth(200);
        diff->setFixedWidth(72);
        r->addWidget(ca, 0, Qt::AlignTop);
        r->addWidget(cb, 0, Qt::AlignTop);
        r->addWidget(diff, 0, Qt::AlignTop);
        return r;
    };
    auto *titlesRow = new QWidget(this);
    const QFont caps = kit::trackedFont(11, 500, 0.4);
    auto sideTitle = [&](const QString &letter, const QString &label) {
        auto *l = new ThemedLabel(letter + QLatin1Char(' ') + label, appFont(11, 500), Theme::Role::textSecondary, 1.0, titlesRow);
        l->setElided();
        l->setProperty("qmElides", true);
        return l;
    };
    auto *diffTitle = new ThemedLabel(QStringLiteral("B VS A"), caps, Theme::Role::textSecondary, 1.0, titlesRow);
    diffTitle->setAlignment(Qt::AlignRight);
    auto *tr = columnsRow(new ThemedLabel(QStringLiteral("STAGE"), caps, Theme::Role::textSecondary, 1.0, titlesRow), sideTitle(QStringLiteral("A"), a),
                          sideTitle(QStringLiteral("B"), b), diffTitle);
    tr->setContentsMargins(20, 8, 20, 8);
    titlesRow->setLayout(tr);
    column->addWidget(titlesRow);
    // Finds the window a stage is counted in, for the "too new" tooltip. Paywall goes with trial,
    // paid has its own, and the remaining kinds fall under completion.
    const auto metricOf = [](AnalyticsStageKind k) {
        if (k == AnalyticsStageKind::paywall || k == AnalyticsStageKind::trial)
            return AnalyticsCompareMetric::trial;
        return k == AnalyticsStageKind::paid ? AnalyticsCompareMetric::paid : AnalyticsCompareMetric::complete;
    };
    for (const CompareRow &row : rows) {
        column->addWidget(new FunnelsRule(this));
        auto *w = new QWidget(this);
        // A row is greyed as a whole when neither side has the stage. If just one side lacks it,
        // the row keeps the normal ink, because the other side still has something to show.
        const bool bothMissing = row.a.isMissing() && row.b.isMissing();
        const Theme::Role ink = bothMissing ? Theme::Role::textSecondary : Theme::Role::textPrimary;
        const AnalyticsCompareStep &stage = row.a.step;
        auto *stageCell = new QWidget(w);
        auto *sr = new QHBoxLayout(stageCell);
        // Single steps are indented and set in a lighter weight, so they read as parts of the main
        // stages around them.
        sr->setContentsMargins(stage.kind == AnalyticsStageKind::step ? 12 : 0, 0, 0, 0);
        sr->setSpacing(6);
        auto *name = new ThemedLabel(CompareFlow::stageName(stage), appFont(13, stage.kind == AnalyticsStageKind::step ? 400 : 500), ink, 1.0, stageCell);
        name->setWordWrap(true);
        sr->addWidget(name, 1);
        if (row.a.step.optional || row.b.step.optional)
            sr->addWidget(new AnalyticsBadge(QStringLiteral("Optional"), AnalyticsBadge::Style::quiet,
                                             QStringLiteral("Optional: not every install sees this step (a branch, an experiment arm or another version)."), stageCell));
        QStringList texts;
        // Builds one side's cell and, as a side effect, adds its text to the row's list. The order
        // of the tests matters: installs show a count and no rate, a stage the segment lacks is
        // named as such, and just then comes the question whether any install is old enough. What
        // is left has a rate to show.
        const auto cellFor = [&](const CompareCell &cell, double tone) -> QWidget * {
            auto *c = new QWidget(w);
            auto *cc = new QVBoxLayout(c);
            cc->setContentsMargins(0, 0, 0, 0);
            cc->setSpacing(4);
            if (cell.step.kind == AnalyticsStageKind::install) {
                const QString t = compareWhole(cell.step.count);
                texts.append(t + QStringLiteral(" installs"));
                auto *r = new QHBoxLayout();
                r->setSpacing(4);
                r->addWidget(new ThemedLabel(t, tabularDigits(appFont(13)), ink, 1.0, c));
                r->addWidget(new ThemedLabel(QStringLiteral("installs"), appFont(11), Theme::Role::textSecondary, 1.0, c));
                r->addStretch(1);
                cc->addLayout(r);
            } else if (cell.isMissing()) {
                const QString t = report.dimension == AnalyticsCompareDimension::version   ? QStringLiteral("Not in this version")
                                  : report.dimension == AnalyticsCompareDimension::variant ? QStringLiteral("Not in this arm")
                                                                                            : QStringLiteral("Not seen here");
                texts.append(t);
                cc->addWidget(new ThemedLabel(t, appFont(12), Theme::Role::textSecondary, 1.0, c));
            } else if (!CompareModel::hasEligibleInstalls(cell.segment, cell.step.kind)) {
                texts.append(QStringLiteral("Too new to tell"));
                auto *l = new CompareTooNewLabel(c);
                const AnalyticsCompareMetric m = metricOf(cell.step.kind);
                l->setToolTip(plainToolTip(CompareVerdictCard::metricName(m) + QStringLiteral(" is counted within ") + daysText(report.windows.of(m))
                                           + QStringLiteral(" of the first open, and no install of this segment is that old yet.")));
                cc->addWidget(l);
            } else {
                QString range;
                if (cell.step.interval)
                    range = analyticsPercentText(cell.step.interval->low) + QStringLiteral(" to ") + analyticsPercentText(cell.step.interval->high);
                texts.append(analyticsPercentText(cell.step.rate) + (range.isEmpty() ? QString() : QLatin1Char(' ') + range));
                auto *r = new QHBoxLayout();
                r->addWidget(new ThemedLabel(analyticsPercentText(cell.step.rate), tabularDigits(appFont(13, 500)), ink, 1.0, c));
                r->addStretch(1);
                if (!range.isEmpty()) {
                    auto *rl = new ThemedLabel(range, tabularDigits(appFont(11)), Theme::Role::textSecondary, 1.0, c);
                    // The visible text is a bare pair of percentages; a screen reader gets the
                    // words that say what the pair means.
                    rl->setAccessibleName(QStringLiteral("likely between ") + analyticsPercentText(cell.step.interval->low) + QStringLiteral(" and ")
                                          + analyticsPercentText(cell.step.interval->high));
                    r->addWidget(rl);
                }
                cc->addLayout(r);
                // Guards what CompareRateBar reads unchecked. A cell without a range or a rate
                // keeps its text and goes without a bar.
                if (cell.step.interval && cell.step.rate && m_max > 0)
                    cc->addWidget(new CompareRateBar(cell.step, m_max, tone, c));
            }
            return c;
        };
        // Two separate statements on purpose: each call adds to the row's texts, and C++ does not
        // fix the order in which function arguments are evaluated. Written inside the call to
        // columnsRow, B's text could land before A's. B gets the stronger tone, as in the plot.
        QWidget *ca = cellFor(row.a, 0.3);
        QWidget *cb = cellFor(row.b, 0.6);
        // Left empty for installs, where the cells hold counts and a difference in percentage
        // points has no meaning.
        const QString diff = stage.kind == AnalyticsStageKind::install ? QString() : analyticsPointsChange(CompareModel::pointsDifference(row.a, row.b));
        texts.append(diff);
        // Each entry holds three texts in order: A's cell, B's cell and the difference, which is
        // an empty string in the install row.
        m_cells.append(texts);
        auto *dl = new ThemedLabel(diff, tabularDigits(appFont(13)), ink, 1.0, w);
        dl->setAlignment(Qt::AlignRight);
        auto *rr = columnsRow(stageCell, ca, cb, dl);
        rr->setContentsMargins(20, 10, 20, 10);
        w->setLayout(rr);
        column->addWidget(w);
    }
    column->addWidget(new FunnelsRule(this));
    auto *foot = new ThemedLabel(footer(), appFont(12), Theme::Role::textSecondary, 1.0, this);
    foot->setWordWrap(true);
    foot->setContentsMargins(20, 10, 20, 10);
    column->addWidget(foot);
    kit::followTheme(this);
}

// Draws an outline and no fill, unlike the flow's card, so whatever lies behind the table shows
// through.
void CompareStepTable::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::strokeInside(p, QRectF(rect()), 12, Theme::hairline());
}
