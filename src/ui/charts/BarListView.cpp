/*
 * Draws a ranked list of bars with its text columns and manages the floating card for the hovered
 * row. Mouse moves become a row index, which rowLeft and rowEntered turn into a hovered label;
 * syncPopout then shows, places or hides the card to match that label. Hover is remembered by
 * label and not by index, so it can outlive a replacement of the rows. The card is a child of the
 * window, so the list must itself hide, move, repaint and delete it. Row geometry comes from
 * rowRect, which painting, hit testing and card placement share.
 */
#include "ui/charts/BarListView.h"

#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/charts/ChartTooltip.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kBarListPadding = 10;
constexpr double kBarListSpacing = 8;
constexpr double kTertiaryWidth = 44;

// The popout card floats over whatever is above the row, so it lives in the window rather than in
// the list. It takes no pointer input.
class PopoutOverlay : public QWidget {
public:
    // Mouse events pass through to the widgets below; otherwise a card covering the rows above
    // would take the pointer from the list and end the hover that opened it.
    explicit PopoutOverlay(QWidget *host) : QWidget(host)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        setAttribute(Qt::WA_NoSystemBackground, true);
        setFocusPolicy(Qt::NoFocus);
    }
    BarListView::RowPopout card;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The widget keeps 4 points around the card for its shadow.
        card.paint(painter, QRectF(rect()).adjusted(4, 4, -4, -4));
    }
};

QFont popoutTitleFont() { return appFont(11, 600); }
QFont popoutLabelFont() { return appFont(10, 400); }
QFont popoutValueFont() { return tabularDigits(appFont(10, 500)); }

double lineHeightOf(const QFont &font) { return std::ceil(QFontMetricsF(font).height()); }

double popoutLineHeight(const QPair<QString, QString> &line)
{
    // A divider is one point high. size() and paint() both take line heights from here, which
    // keeps the measured card and the drawn one in step.
    if (line.first.isEmpty())
        return 1;
    return std::max(lineHeightOf(popoutLabelFont()), lineHeightOf(popoutValueFont()));
}

} // namespace

// Adds up the item heights, 3 points between neighbours and 6 points of padding above and below. A
// title of 14, a divider of 1 and a line of 13 give 28 + 2 * 3 + 12 = 46. The max keeps the gap
// count at zero for a card without title or lines.
QSizeF BarListView::RowPopout::size() const
{
    double h = 0;
    int items = 0;
    if (title) {
        h += lineHeightOf(popoutTitleFont());
        ++items;
    }
    for (const auto &line : lines) {
        h += popoutLineHeight(line);
        ++items;
    }
    h += std::max(0, items - 1) * 3;
    return {width, h + 12};
}

// Walks down the card with the same 6-point inset and 3-point gaps that size() counts; change them
// in both places or the last line leaves the card.
void BarListView::RowPopout::paint(QPainter &painter, const QRectF &rect) const
{
    paintCardChrome(painter, rect);
    painter.save();
    const double x = rect.left() + 9, w = rect.width() - 18;
    double y = rect.top() + 6;
    if (title) {
        const QFont font = popoutTitleFont();
        painter.setFont(font);
        painter.setPen(Theme::textPrimary());
        const double lh = lineHeightOf(font);
        painter.drawText(QRectF(x, y, w, lh), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(*title, Qt::ElideRight, w));
        y += lh + 3;
    }
    for (const auto &line : lines) {
        const double lh = popoutLineHeight(line);
        if (line.first.isEmpty()) {
            painter.fillRect(QRectF(x, y, w, 1), Theme::hairline());
        } else {
            const QFontMetricsF valueMetrics(popoutValueFont());
            // The value is measured first and keeps its full width. In a 190-point card the inner
            // width is 172, so a value 40 wide leaves the label 172 - 40 - 8 = 124 points before
            // it is elided.
            const double valueWidth = std::ceil(valueMetrics.horizontalAdvance(line.second));
            // The label gives way to the value: at least 8 points stay between them.
            const double labelWidth = std::max(0.0, w - valueWidth - (line.second.isEmpty() ? 0 : 8));
            painter.setFont(popoutLabelFont());
            painter.setPen(Theme::textSecondary());
            painter.drawText(QRectF(x, y, labelWidth, lh), Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(popoutLabelFont()).elidedText(line.first, Qt::ElideRight, labelWidth));
            if (!line.second.isEmpty()) {
                painter.setFont(popoutValueFont());
                painter.setPen(Theme::textPrimary());
                painter.drawText(QRectF(x + w - valueWidth - 1, y, valueWidth + 1, lh), Qt::AlignRight | Qt::AlignVCenter,
                                 line.second);
            }
        }
        y += lh + 3;
    }
    painter.restore();
}

BarListView::BarListView(QList<Row> rows, bool currency, bool secondaryCurrency, QWidget *parent)
    : QWidget(parent), m_rows(std::move(rows)), m_currency(currency), m_secondaryCurrency(secondaryCurrency)
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would open
    // no card.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The card is a separate widget in the window, so repainting the list doesn't repaint it.
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        update();
        if (m_popout)
            m_popout->update();
    });
    // Passes a copy of the list, so the height, accessible name and card are set up by the same
    // path as later changes. The currency flags must already be set, as the accessible name
    // formats the values.
    setRows(m_rows);
}

BarListView::~BarListView()
{
    // The window owns the card and would keep it after the list is gone. If the window deleted it
    // first, the QPointer is null and the delete does nothing.
    delete m_popout.data();
}

void BarListView::setRows(QList<Row> rows)
{
    m_rows = std::move(rows);
    const int n = int(m_rows.size());
    // Spacing lies only between rows: three rows take 3 * 30 + 2 * 6 = 102 points, and an empty
    // list takes none.
    setFixedHeight(n == 0 ? 0 : n * rowHeight + (n - 1) * rowSpacing);
    setAccessibleName(summary());
    // The hovered label may now belong to a row with other contents, to one without a card, or to
    // no row, so the card is refilled or hidden here.
    syncPopout();
    update();
}

double BarListView::scaleMaximum(const QList<Row> &rows)
{
    // Starting at 1 gives empty, all-zero and negative lists a usable divisor, and keeps values
    // below 1 from filling the row.
    double max = 1;
    for (const Row &row : rows)
        max = std::max(max, row.value);
    return max;
}

double BarListView::barWidth(double value, double scaleMaximum, double rowWidth)
{
    // With a maximum of 200 and a row of 360, a value of 50 gives 90 points; a value of 1 gives
    // 1.8 and is raised to 6. Negative and non-finite results also end at 6.
    const double w = rowWidth * value / std::max(1.0, scaleMaximum);
    return std::max(6.0, std::isfinite(w) ? w : 6.0);
}

bool BarListView::hasTertiaryColumn(const QList<Row> &rows)
{
    return std::any_of(rows.begin(), rows.end(), [](const Row &r) { return r.tertiary.has_value(); });
}

QString BarListView::valueText(const Row &row) const { return compactNumber(row.value, m_currency); }

std::optional<QString> BarListView::secondaryText(const Row &row) const
{
    if (!row.secondary)
        return std::nullopt;
    return compactNumber(*row.secondary, m_secondaryCurrency);
}

void BarListView::rowEntered(qsizetype index)
{
    // The range check also takes the -1 that stands for no row.
    if (index < 0 || index >= m_rows.size() || !m_rows[index].popout)
        return;
    m_hoveredRowId = m_rows[index].label;
    syncPopout();
}

void BarListView::rowLeft(qsizetype index)
{
    if (index < 0 || index >= m_rows.size() || !m_rows[index].popout)
        return;
    // A late leave of one row must not close the popout the next row has just opened.
    if (m_hoveredRowId == m_rows[index].label) {
        m_hoveredRowId.reset();
        syncPopout();
    }
}

bool BarListView::showsPopout(qsizetype index) const
{
    // A row whose label matches still needs card lines, so syncPopout can dereference them for the
    // row it finds here.
    return index >= 0 && index < m_rows.size() && m_rows[index].popout && m_hoveredRowId == m_rows[index].label;
}

QRectF BarListView::rowRect(qsizetype index) const
{
    return QRectF(0, double(index) * (rowHeight + rowSpacing), width(), rowHeight);
}

QSize BarListView::sizeHint() const { return QSize(360, height()); }
QSize BarListView::minimumSizeHint() const { return QSize(120, height()); }

// One text for the whole list, rows separated by semicolons; setRows uses it as the accessible
// name.
QString BarListView::summary() const
{
    QStringList parts;
    for (const Row &row : m_rows) {
        QString text = row.label + QLatin1Char(' ') + valueText(row);
        if (const auto s = secondaryText(row))
            text += QStringLiteral(", ") + *s;
        if (row.tertiary && !row.tertiary->isEmpty())
            text += QStringLiteral(", ") + *row.tertiary;
        parts.append(text);
    }
    return parts.join(QStringLiteral("; "));
}

qsizetype BarListView::rowAt(QPointF pos) const
{
    if (pos.x() < 0 || pos.x() >= width() || pos.y() < 0)
        return -1;
    // A row and the gap below it make a step of 36 points. At y = 40 the index is 1, whose
    // rectangle spans 36 to 66; at y = 32 the index is 0 but the point lies in the gap, so the
    // containment test below gives -1.
    const qsizetype index = qsizetype(pos.y() / (rowHeight + rowSpacing));
    if (index >= m_rows.size())
        return -1;
    return rowRect(index).contains(pos) ? index : -1;
}

void BarListView::mouseMoveEvent(QMouseEvent *event)
{
    const qsizetype index = rowAt(event->position());
    // Acts only when the row changes, so moves within a row don't rebuild the card. The old row is
    // left before the new one is entered, and -1 on either side is ignored.
    if (index != m_pointerRow) {
        const qsizetype previous = m_pointerRow;
        m_pointerRow = index;
        rowLeft(previous);
        rowEntered(index);
    }
    QWidget::mouseMoveEvent(event);
}

void BarListView::leaveEvent(QEvent *event)
{
    const qsizetype previous = m_pointerRow;
    m_pointerRow = -1;
    rowLeft(previous);
    QWidget::leaveEvent(event);
}

void BarListView::hideEvent(QHideEvent *event)
{
    // Hiding the list does not hide the card, which is the window's child.
    if (m_popout)
        m_popout->hide();
    QWidget::hideEvent(event);
}

void BarListView::moveEvent(QMoveEvent *event)
{
    // The card's position is in window coordinates and must be worked out again when the list
    // moves.
    syncPopout();
    QWidget::moveEvent(event);
}

// Brings the card in line with the hovered label and can be called at any time. If several rows
// share the label, the first one with card lines gets the card.
void BarListView::syncPopout()
{
    qsizetype shown = -1;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (showsPopout(i)) {
            shown = i;
            break;
        }
    if (shown < 0 || !isVisible()) {
        if (m_popout)
            m_popout->hide();
        return;
    }
    QWidget *host = window();
    // The list may have been moved to another window since the card was made; a card belongs to
    // one host, so it is then rebuilt there.
    if (!m_popout || m_popout->parentWidget() != host) {
        delete m_popout.data();
        m_popout = new PopoutOverlay(host);
    }
    // The cast holds because m_popout is only ever given a PopoutOverlay, just above.
    auto *overlay = static_cast<PopoutOverlay *>(m_popout.data());
    const Row &row = m_rows[shown];
    overlay->card = RowPopout{row.popoutTitle, *row.popout};
    const QSizeF size = overlay->card.size();
    const QRectF r = rowRect(shown);
    // Centred on the row, its bottom edge 4 points above the row's top edge.
    const QPointF topLeft = mapTo(host, QPointF(r.center().x() - size.width() / 2, r.top() - 4 - size.height()));
    // Grows the widget by the 4-point shadow margin that its paintEvent takes off again; the two
    // must agree. Rounding outwards to whole pixels avoids cutting the edges.
    overlay->setGeometry(QRectF(topLeft - QPointF(4, 4), size + QSizeF(8, 8)).toAlignedRect());
    overlay->show();
    overlay->raise();
    overlay->update();
}

void BarListView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const double scaleMax = scaleMaximum(m_rows);
    const bool tertiaryColumn = hasTertiaryColumn(m_rows);
    const QFont labelFont = appFont(13, 400);
    // The secondary figures in grey at 500: at 400 their thin digits fall short of 4.5:1 on the bar.
    const QFont secondaryFont = tabularDigits(appFont(11, 500));
    const QFont valueFont = tabularDigits(appFont(13, 500));
    const QFont emojiFont = font();
    const QFontMetricsF labelMetrics(labelFont), secondaryMetrics(secondaryFont), valueMetrics(valueFont),
        emojiMetrics(emojiFont);
    const QColor barColor = Theme::opacity(Theme::accentBlue(), 0.14);

    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        const QRectF r = rowRect(i);
        // The bar.
        painter.setPen(Qt::NoPen);
        painter.setBrush(barColor);
        // The 6-point minimum could exceed a very narrow row, so the bar is capped at the row's
        // width.
        painter.drawRoundedRect(QRectF(r.left(), r.top(), std::min(r.width(), barWidth(row.value, scaleMax, r.width())),
                                       r.height()),
                                6, 6);
        // The text line, laid out from the trailing edge inwards.
        double right = r.right() - kBarListPadding;
        // If one row has a third text, the column is reserved in all of them, which keeps the main
        // values aligned. In a 360-point list the column spans 306 to 350, and the value then ends
        // at 298.
        if (tertiaryColumn) {
            painter.setFont(secondaryFont);
            painter.setPen(Theme::textSecondary());
            painter.drawText(QRectF(right - kTertiaryWidth, r.top(), kTertiaryWidth, r.height()),
                             Qt::AlignRight | Qt::AlignVCenter,
                             secondaryMetrics.elidedText(row.tertiary.value_or(QString()), Qt::ElideRight, kTertiaryWidth));
            right -= kTertiaryWidth + kBarListSpacing;
        }
        const QString value = valueText(row);
        const double valueWidth = std::ceil(valueMetrics.horizontalAdvance(value));
        painter.setFont(valueFont);
        painter.setPen(Theme::textPrimary());
        painter.drawText(QRectF(right - valueWidth - 1, r.top(), valueWidth + 1, r.height()), Qt::AlignRight | Qt::AlignVCenter, value);
        right -= valueWidth + kBarListSpacing;
        if (const auto secondary = secondaryText(row)) {
            const double w = std::ceil(secondaryMetrics.horizontalAdvance(*secondary));
            painter.setFont(secondaryFont);
            painter.setPen(Theme::textSecondary());
            painter.drawText(QRectF(right - w - 1, r.top(), w + 1, r.height()), Qt::AlignRight | Qt::AlignVCenter, *secondary);
            right -= w + kBarListSpacing;
        }
        double left = r.left() + kBarListPadding;
        if (row.leadingEmoji) {
            const double w = std::ceil(emojiMetrics.horizontalAdvance(*row.leadingEmoji));
            painter.setFont(emojiFont);
            painter.setPen(Theme::textPrimary());
            painter.drawText(QRectF(left, r.top(), w + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, *row.leadingEmoji);
            left += w + kBarListSpacing;
        }
        // The label gets what the numbers and emoji leave over, and is the part that shortens; the
        // max avoids a negative width in a narrow list.
        const double labelWidth = std::max(0.0, right - left);
        painter.setFont(labelFont);
        painter.setPen(Theme::textPrimary());
        painter.drawText(QRectF(left, r.top(), labelWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         labelMetrics.elidedText(row.label, Qt::ElideRight, labelWidth));
    }
}

#include "moc_BarListView.cpp"
