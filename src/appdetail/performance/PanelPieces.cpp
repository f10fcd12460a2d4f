/*
 * Prepares and paints the rows of a Google Play breakdown table, and holds the small state changes
 * behind the metadata filters and the listing toggle. A row turns its data into finished texts
 * once, in its constructor, and painting then reads just those texts. The listing toggle lives in
 * QSettings rather than in a member, so its reader and its flipper agree through the stored value.
 */
#include "appdetail/performance/PanelPieces.h"

#include "appdetail/AppDetailTypes.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSettings>

namespace appdetail {

BreakdownCells breakdownCells(const PlayBreakdownRow &row, const std::function<QString(const QString &)> &name, bool showInstalls)
{
    BreakdownCells c;
    c.name = name ? name(row.value) : row.value;
    // Stays unset when the column is hidden, which paintEvent takes as "skip the cell". With the
    // column on, a row without installs gets the text for 0, so the columns still line up.
    if (showInstalls)
        c.installs = compactNumber(row.installs.value_or(0), false);
    c.visitors = compactNumber(row.visitors, false);
    c.acquisitions = compactNumber(row.acquisitions, false);
    c.conversion = row.conversionRate ? fixedDecimal(1, *row.conversionRate) + QLatin1Char('%') : QStringLiteral("-");
    return c;
}

void MetadataFilters::toggleField(const QString &field)
{
    // QSet::remove answers false when nothing was there, so one lookup decides between taking out
    // and putting in.
    if (!fields.remove(field))
        fields.insert(field);
}

void MetadataFilters::clear()
{
    scope = MetadataTimelineFilter::Scope::all;
    market = QStringLiteral("all");
    fields.clear();
}

QString listingToggleTitle(bool open)
{
    return open ? QStringLiteral("Hide listing") : QStringLiteral("Show listing");
}

QString listingToggleSymbol(bool open)
{
    return open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
}

bool listingOpen()
{
    return QSettings().value(QLatin1String(listingOpenSettingKey), false).toBool();
}

bool toggleListingOpen()
{
    const bool next = !listingOpen();
    // A value never stored reads as closed, so the first flip stores and returns true.
    QSettings().setValue(QLatin1String(listingOpenSettingKey), next);
    return next;
}

} // namespace appdetail

BreakdownRowView::BreakdownRowView(const PlayBreakdownRow &row, const std::function<QString(const QString &)> &name, bool showInstalls,
                                   QWidget *parent)
    : QWidget(parent), m_cells(appdetail::breakdownCells(row, name, showInstalls))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    kit::followTheme(this);
    setAccessibleName(m_cells.name);
}

QSize BreakdownRowView::sizeHint() const
{
    return QSize(360, 1 + 7 + QFontMetrics(appFont(13, 400)).height() + 7);
}

void BreakdownRowView::paintEvent(QPaintEvent *)
{
    using namespace appdetail;
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), Theme::hairline());
    const QRect line(0, 1, width(), height() - 1);
    const QFont digits = tabularDigits(appFont(13, 400));
    // Cells are laid from the right edge inwards: each one moves `right` left by its width and a
    // gap of 10. The name, drawn last, gets what remains.
    int right = width();
    auto cell = [&](int w, const QString &text, const QColor &color) {
        const QRect r(right - w, line.top(), w, line.height());
        p.setFont(digits);
        p.setPen(Theme::textFor(color));
        p.drawText(r, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, text);
        right -= w + 10;
    };
    cell(breakdownConversionWidth, m_cells.conversion, Theme::textSecondary());
    cell(breakdownAcquisitionsWidth, m_cells.acquisitions, Theme::textPrimary());
    cell(breakdownVisitorsWidth, m_cells.visitors, Theme::textPrimary());
    if (m_cells.installs)
        cell(breakdownInstallsWidth, *m_cells.installs, Theme::textPrimary());
    const QFont nameFont = appFont(13, 500);
    p.setFont(nameFont);
    p.setPen(Theme::textPrimary());
    // In a very narrow row `right` can fall below 0; the name then gets an empty rectangle instead
    // of a negative width.
    const QRect nameRect(0, line.top(), std::max(0, right), line.height());
    p.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QFontMetrics(nameFont).elidedText(m_cells.name, Qt::ElideRight, nameRect.width()));
}


#include "moc_PanelPieces.cpp"
