/*
 * Builds the figure panels, the strip that holds them and the small visuals beside a figure. The
 * strip places its cells without a QLayout: gridFor picks the columns, DividedGrid::rows groups
 * the cell indices, rowHeights measures them and cellRects turns the result into geometry. Both
 * arrange and paintEvent read cellRects, so the painted rules fall exactly in the gaps between the
 * cells. The sparkline and the chip hide themselves when their data gives nothing to draw. A
 * window panel first turns its figures into text and then hands that to the ordinary panel
 * constructor.
 */
#include "analytics/frame/AnalyticsPanels.h"

#include "analytics/data/AnalyticsFormat.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Theme.h"
#include "ui/controls/HoverCheck.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {
void panelsSetColor(QWidget *w, const QColor &c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
}

// The big figure: 28 semibold with tabular digits, shrinking to 0.7 of its size to fit, then cut.
class PanelValueLabel final : public QLabel {
public:
    PanelValueLabel(const QString &text, QWidget *parent) : QLabel(parent)
    {
        // Plain text keeps characters such as < literal; QLabel would otherwise try to detect rich
        // text.
        setTextFormat(Qt::PlainText);
        setText(text);
        setFont(baseFont());
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The figure shrinks and, past 0.7 of its size, is cut on purpose.
        setProperty("qmElides", true);
        kit::followTheme(this, [this] { panelsSetColor(this, Theme::textPrimary()); });
        panelsSetColor(this, Theme::textPrimary());
    }
    static QFont baseFont() { return tabularDigits(kit::trackedFont(28, 600, -0.6)); }
    QSize sizeHint() const override
    {
        // Measured at the full 28 size even when the painted figure is smaller, so the label asks
        // for its full width again as soon as there is room.
        const QFontMetrics fm(baseFont());
        return {fm.horizontalAdvance(text()) + 2, fm.height()};
    }
    // Only the width of an ellipsis is required, which lets the row squeeze the figure; paintEvent
    // deals with the lack of space.
    QSize minimumSizeHint() const override { return {QFontMetrics(baseFont()).horizontalAdvance(QStringLiteral("…")) + 2, QFontMetrics(baseFont()).height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont f = baseFont();
        const double full = QFontMetricsF(f).horizontalAdvance(text());
        if (full > width() && full > 0) {
            // For a figure 200 wide in 160, the scale is 0.8 and the size 22 (22.4 rounded down).
            // In 100 the scale would be 0.5, so it stops at 0.7, giving 19, and the elision below
            // cuts the rest. Rounding down keeps the text from growing past the computed scale.
            const double scale = std::max(0.7, double(width()) / full);
            f.setPixelSize(std::max(1, int(std::floor(28 * scale))));
        }
        p.setFont(f);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics fm(f);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignBottom, fm.elidedText(text(), Qt::ElideRight, width()));
    }
};
} // namespace

// ---- label ------------------------------------------------------------------------------------------------

AnalyticsPanelLabel::AnalyticsPanelLabel(QString label, std::optional<QString> hint, QWidget *parent)
    : QLabel(parent), m_hint(std::move(hint))
{
    setTextFormat(Qt::PlainText);
    setText(label);
    setFont(appFont(12, 500));
    if (m_hint)
        setToolTip(plainToolTip(*m_hint));
    kit::followTheme(this, [this] { panelsSetColor(this, Theme::textSecondary()); });
    panelsSetColor(this, Theme::textSecondary());
}

void AnalyticsPanelLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    m_hovering = true;
    update();
    kit::confirmHoverOncePlaced(this, event);
}

void AnalyticsPanelLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    m_hovering = false;
    update();
}

void AnalyticsPanelLabel::paintEvent(QPaintEvent *event)
{
    // The base class paints the text first; the underline is then added on top, only while hovered
    // and with a hint.
    QLabel::paintEvent(event);
    if (!showsUnderline())
        return;
    QPainter p(this);
    QPen pen(Theme::textSecondary(), 1, Qt::DotLine);
    p.setPen(pen);
    const QFontMetrics fm(font());
    // Counted from the top of the contents rectangle, this lands 2 pixels below the baseline when
    // the label is as tall as its single line of text.
    const int y = contentsRect().top() + fm.ascent() + 2;
    p.drawLine(QPointF(contentsRect().left(), y + 0.5), QPointF(contentsRect().left() + std::min(width(), fm.horizontalAdvance(text())), y + 0.5));
}

// ---- panel -------------------------------------------------------------------------------------------------

AnalyticsPanel::AnalyticsPanel(QString label, std::optional<QString> hint, QString value, std::optional<QString> detail, QWidget *visual,
                               QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    m_label = new AnalyticsPanelLabel(std::move(label), std::move(hint), this);
    column->addWidget(m_label);
    m_figureRow = new QHBoxLayout;
    m_figureRow->setSpacing(12);
    m_value = new PanelValueLabel(value, this);
    m_figureRow->addWidget(m_value, 0, Qt::AlignBottom);
    // The stretch must come before the visual: setVisual appends to this row, so the visual ends
    // up at the right edge.
    m_figureRow->addStretch(1);
    column->addLayout(m_figureRow);
    m_detail = new ThemedLabel(detail.value_or(QString()), appFont(12), Theme::Role::textSecondary, 1.0, this);
    m_detail->setVisible(detail.has_value());
    column->addWidget(m_detail);
    column->addStretch(1);
    setAccessibleName(m_label->text() + QStringLiteral(": ") + value);
    // Has to follow the creation of m_figureRow, which setVisual uses. A null visual returns at
    // once because m_visual starts as null.
    setVisual(visual);
}

void AnalyticsPanel::setVisual(QWidget *visual)
{
    // Passing the current visual again must do nothing, since it would otherwise be retired and
    // then put back into the row.
    if (m_visual == visual)
        return;
    // The member is cleared before the old widget is retired, so visual() does not return it in
    // the meantime.
    kit::retire(std::exchange(m_visual, nullptr));
    m_visual = visual;
    if (m_visual) {
        // From here on the panel owns the visual, which callers may create without a parent.
        m_visual->setParent(this);
        m_figureRow->addWidget(m_visual, 0, Qt::AlignBottom);
    }
}

void AnalyticsPanel::setValue(const QString &value)
{
    m_value->setText(value);
    m_value->updateGeometry();
    // The accessible name contains the figure, so it is rebuilt along with the visible text.
    setAccessibleName(m_label->text() + QStringLiteral(": ") + value);
}

QString AnalyticsPanel::value() const
{
    return m_value->text();
}

void AnalyticsPanel::setDetail(const std::optional<QString> &detail)
{
    m_detail->setText(detail.value_or(QString()));
    // An absent detail removes the line from the column, whereas a present but empty string keeps
    // the label visible.
    m_detail->setVisible(detail.has_value());
}

// ---- strip --------------------------------------------------------------------------------------------------

QList<QList<int>> AnalyticsPanelStrip::DividedGrid::rows(int count) const
{
    QList<QList<int>> out;
    // Five cells in 2 columns give the rows 0 1, 2 3 and 4; without a column count all five share
    // one row.
    int per = columns ? *columns : count;
    // A step of zero would keep the loop below from ever reaching count.
    if (per < 2)
        per = 1;
    for (int i = 0; i < count; i += per) {
        QList<int> row;
        for (int j = i; j < std::min(count, i + per); ++j)
            row.append(j);
        out.append(row);
    }
    return out;
}

AnalyticsPanelStrip::AnalyticsPanelStrip(std::optional<int> narrowColumns, int narrowWidth, QWidget *parent)
    : QWidget(parent), m_narrowColumns(narrowColumns), m_narrowWidth(narrowWidth)
{
    // The height follows from the width: the flag makes an enclosing layout ask heightForWidth,
    // and the fixed vertical policy stops it from stretching the strip.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    kit::followTheme(this);
}

void AnalyticsPanelStrip::addPanel(QWidget *panel)
{
    // The strip takes ownership, and the order of calls is the order of the cells. Nothing takes
    // an entry out of m_cells again, so a panel has to live as long as the strip uses it.
    panel->setParent(this);
    m_cells.append(panel);
    // setParent hides a widget, so the panel has to be shown explicitly.
    panel->show();
    updateGeometry();
    arrange();
}

AnalyticsPanelStrip::DividedGrid AnalyticsPanelStrip::gridFor(int width) const
{
    // A width equal to m_narrowWidth still counts as wide and keeps the single row.
    if (!m_narrowColumns || width >= m_narrowWidth)
        return DividedGrid{std::nullopt};
    return DividedGrid{m_narrowColumns};
}

QList<int> AnalyticsPanelStrip::rowHeights(const QList<QList<int>> &rows, int width) const
{
    QList<int> heights;
    for (const QList<int> &row : rows) {
        const int n = int(row.size());
        // One pixel per rule is taken off first. The division rounds down, so a cell is measured
        // at its final width or one pixel less: 132 for three cells in 400, where cellRects hands
        // out 132 and 133.
        const int cellW = n > 0 ? (width - (n - 1)) / n : width;
        int h = 0;
        for (int i : row) {
            QWidget *c = m_cells[i];
            const int ch = c->hasHeightForWidth() ? c->heightForWidth(cellW) : c->sizeHint().height();
            // The tallest cell sets the height of its row, and no cell gets less than its minimum
            // height.
            h = std::max({h, ch, c->minimumSizeHint().height()});
        }
        heights.append(h);
    }
    return heights;
}

QList<QRect> AnalyticsPanelStrip::cellRects(int width) const
{
    // Indexed by cell and not by row, so each rectangle matches the panel at the same index in
    // m_cells.
    QList<QRect> rects(m_cells.size());
    const QList<QList<int>> rows = gridFor(width).rows(int(m_cells.size()));
    const QList<int> heights = rowHeights(rows, width);
    int y = 0;
    for (int r = 0; r < rows.size(); ++r) {
        if (r > 0)
            y += 1;
        const int n = int(rows[r].size());
        const int avail = width - (n - 1);
        int x = 0;
        for (int j = 0; j < n; ++j) {
            if (j > 0)
                x += 1;
            // Taking the difference of two running shares spreads the rounding remainder over the
            // cells. For a width of 400 and three cells, 398 pixels are available and the widths
            // are 132, 133 and 133; with two rules the row fills exactly 400.
            const int w = avail * (j + 1) / n - avail * j / n;
            rects[rows[r][j]] = QRect(x, y, w, heights[r]);
            x += w;
        }
        y += heights[r];
    }
    return rects;
}

int AnalyticsPanelStrip::heightForWidth(int width) const
{
    const QList<QList<int>> rows = gridFor(width).rows(int(m_cells.size()));
    // One pixel for each rule between rows, as in cellRects, so the height ends where the last row
    // does. The lower bound of 0 covers a strip without panels.
    int h = std::max(0, int(rows.size()) - 1);
    for (int rh : rowHeights(rows, width))
        h += rh;
    return h;
}

QSize AnalyticsPanelStrip::sizeHint() const
{
    // At this width gridFor always returns the single row, so the hint describes the unwrapped
    // strip.
    const int w = std::max(m_narrowWidth, 400);
    return {w, heightForWidth(w)};
}

QSize AnalyticsPanelStrip::minimumSizeHint() const
{
    // Uses the current width because a narrow strip wraps into more rows and needs more height;
    // the hint's width stands in while the width is 0.
    return {120, heightForWidth(width() > 0 ? width() : sizeHint().width())};
}

void AnalyticsPanelStrip::arrange()
{
    const QList<QRect> rects = cellRects(width());
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells[i]->setGeometry(rects[i]);
    update();
}

void AnalyticsPanelStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
    // A new width can change the number of rows and so the height needed. Asking the parent layout
    // again only on a mismatch avoids a fresh layout pass after every resize.
    if (height() != heightForWidth(width()))
        updateGeometry();
}

bool AnalyticsPanelStrip::event(QEvent *event)
{
    // Qt posts this event when a child's size needs change, for instance after a longer detail
    // text. With no QLayout installed here, the strip has to pass the change up and place its
    // cells again itself.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange();
    }
    return QWidget::event(event);
}

void AnalyticsPanelStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    kit::paintChrome(p, r, 12, Theme::cardBackground(), Theme::hairline());
    // Smoothing is wanted for the rounded card only; the rules are filled as exact one-pixel
    // rectangles.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QList<QRect> rects = cellRects(width());
    const QList<QList<int>> rows = gridFor(width()).rows(int(m_cells.size()));
    for (int ri = 0; ri < rows.size(); ++ri) {
        // Safe to take the first index, as DividedGrid::rows never produces an empty row. The
        // rules go into the one-pixel gaps that cellRects leaves above a row and to the left of a
        // cell.
        const QRect first = rects[rows[ri].first()];
        if (ri > 0)
            p.fillRect(QRect(0, first.top() - 1, width(), 1), Theme::hairline());
        for (int j = 1; j < rows[ri].size(); ++j) {
            const QRect c = rects[rows[ri][j]];
            p.fillRect(QRect(c.left() - 1, c.top(), 1, c.height()), Theme::hairline());
        }
    }
}

// ---- sparkline ---------------------------------------------------------------------------------------------

AnalyticsSparkline::AnalyticsSparkline(QList<std::optional<double>> values, std::function<QColor()> color, int width, int height,
                                       QWidget *parent)
    : QWidget(parent), m_color(std::move(color)), m_width(width), m_height(height)
{
    setFixedSize(width, height);
    // Lets the pointer reach the widget underneath, as if the sparkline were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::followTheme(this);
    setValues(std::move(values));
}

void AnalyticsSparkline::setValues(QList<std::optional<double>> values)
{
    m_values = std::move(values);
    // Tested with the stored size, not the widget's own, which is 0 by 0 after a set of values
    // that could not be drawn.
    const bool drawable = !points(m_values, m_width, m_height).isEmpty();
    kit::setShownInPlace(this, drawable);
    // An undrawable sparkline takes no space in its row.
    setFixedSize(drawable ? QSize(m_width, m_height) : QSize(0, 0));
    update();
}

QList<QPointF> AnalyticsSparkline::points(const QList<std::optional<double>> &values, double width, double height)
{
    // The original index is kept with each value, so a missing day leaves its width on the axis
    // and later points do not shift left.
    QList<QPair<int, double>> kept;
    for (int i = 0; i < values.size(); ++i)
        if (values[i] && std::isfinite(*values[i]))
            kept.append({i, *values[i]});
    QList<QPointF> out;
    if (kept.size() < 2)
        return out;
    double max = kept.first().second, min = max;
    for (const auto &k : kept) {
        max = std::max(max, k.second);
        min = std::min(min, k.second);
    }
    // A flat series has no span; dividing by 1 instead puts all its points on the lowest line, at
    // height - 2.
    const double span = max - min == 0 ? 1.0 : max - min;
    const double n = std::max<double>(double(values.size()) - 1, 1);
    for (const auto &k : kept)
        out.append(QPointF(k.first / n * width, (height - 2) - (k.second - min) / span * (height - 4)));
    return out;
}

void AnalyticsSparkline::paintEvent(QPaintEvent *)
{
    const QList<QPointF> pts = points(m_values, m_width, m_height);
    if (pts.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = m_color ? m_color() : Theme::accentBlue();
    QPainterPath line;
    line.moveTo(pts.first());
    for (int i = 1; i < pts.size(); ++i)
        line.lineTo(pts[i]);
    QPainterPath area = line;
    // The line is extended to the bottom edge and back to close the area. The area is filled first
    // so that the line and the dot stay on top of it.
    area.lineTo(pts.last().x(), m_height);
    area.lineTo(pts.first().x(), m_height);
    area.closeSubpath();
    QLinearGradient fill(0, 0, 0, m_height);
    fill.setColorAt(0, Theme::opacity(c, 0.3));
    fill.setColorAt(1, Theme::opacity(c, 0));
    p.fillPath(area, fill);
    p.setPen(QPen(c, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(line);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(pts.last(), 2.5, 2.5);
}

// ---- one in N -------------------------------------------------------------------------------------------------

AnalyticsOneIn::AnalyticsOneIn(std::optional<double> rate, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFont(tabularDigits(appFont(12, 500)));
    // These margins are the chip's padding: QLabel adds them to its size hint, and paintEvent
    // centres the text in what remains.
    setContentsMargins(8, 4, 8, 4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kit::followTheme(this);
    setRate(rate);
}

std::optional<QString> AnalyticsOneIn::text(std::optional<double> rate)
{
    // NaN needs its own test because comparing it with 0 is false and would let it through.
    if (!rate || std::isnan(*rate) || *rate <= 0)
        return std::nullopt;
    return QStringLiteral("1 in ") + wholeNumber(double(analyticsRoundedCount(1.0 / *rate)));
}

void AnalyticsOneIn::setRate(std::optional<double> rate)
{
    const std::optional<QString> t = text(rate);
    setText(t.value_or(QString()));
    // Without a text the chip is hidden, so no empty green box remains beside the figure.
    kit::setShownInPlace(this, t.has_value());
}

void AnalyticsOneIn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::opacity(Theme::positiveGreen(), 0.12));
    p.drawPath(kit::roundedRect(QRectF(rect()), 6));
    p.setFont(font());
    p.setPen(Theme::positiveGreenText());
    // The base class is named because the static text(rate) of this class hides QLabel::text().
    p.drawText(contentsRect(), Qt::AlignCenter, QLabel::text());
}

// ---- window panel ----------------------------------------------------------------------------------------------

QString AnalyticsWindowPanel::dayText(qint64 days)
{
    return groupedInteger(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
}

AnalyticsWindowPanel::Content AnalyticsWindowPanel::content(const QString &label, std::optional<double> fromStart,
                                                            const std::optional<AnalyticsWindowFigure> &window)
{
    // Without a window the caption stays as it is and the rate from the start is shown, with no
    // hint or detail. The values in braces follow the declaration order of Content.
    if (!window)
        return {label, std::nullopt, analyticsPercentText(fromStart), std::nullopt, fromStart};
    const QString days = dayText(window->days);
    Content c;
    c.label = label + QStringLiteral(" in ") + days;
    // With eligible installs the windowed rate is shown, so "Paid" and 7 days give the caption
    // "Paid in 7 days". With none, the rate from the start takes its place and the detail says
    // that it is too early. In each case oneInRate is the rate behind the value, so chip and
    // figure agree.
    if (window->eligible.installs > 0) {
        c.hint = QStringLiteral("Converted within ") + days + QStringLiteral(" of the first open, among installs at least ") + days
            + QStringLiteral(" old, so periods and versions compare fairly.");
        c.value = analyticsPercentText(window->rate);
        c.detail = wholeNumber(double(analyticsRoundedCount(window->count))) + QStringLiteral(" of ")
            + wholeNumber(double(analyticsRoundedCount(window->eligible.count))) + QStringLiteral(" installs");
        c.oneInRate = window->rate;
    } else {
        c.hint = QStringLiteral("No install in this period is ") + days + QStringLiteral(" old yet.");
        c.value = analyticsPercentText(fromStart);
        c.detail = QStringLiteral("So far, too early to compare");
        c.oneInRate = fromStart;
    }
    return c;
}

// Delegates so that content runs once and the private constructor can pass its separate fields on
// to the base class.
AnalyticsWindowPanel::AnalyticsWindowPanel(const QString &label, std::optional<double> fromStart,
                                           const std::optional<AnalyticsWindowFigure> &window, QWidget *parent)
    : AnalyticsWindowPanel(content(label, fromStart, window), parent)
{
}

// The chip is created without a parent; setVisual in the base constructor adopts it.
AnalyticsWindowPanel::AnalyticsWindowPanel(const Content &c, QWidget *parent)
    : AnalyticsPanel(c.label, c.hint, c.value, c.detail, new AnalyticsOneIn(c.oneInRate), parent)
{
}

#include "moc_AnalyticsPanels.cpp"
