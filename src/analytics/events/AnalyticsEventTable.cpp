/*
 * Draws the events list as a card: a header with a method note, a table with one row per event,
 * and a footnote shown when installs cover other days than the period. The card's setInputs passes
 * the report, adoption, alert rules and selection to the model, which joins them into one
 * AnalyticsEventRow per event; the delegate reads that whole row through RowValueRole and picks
 * what to paint by column. A click and a keyboard activation both end in opened, carrying the
 * event's name. Column sizes and the card's height follow the model's reset signal, so a refresh
 * that keeps the same events in the same order updates the cells without a new layout. A separate
 * skeleton widget paints grey bars in the same kind of card.
 */
#include "analytics/events/AnalyticsEventTable.h"

#include "analytics/data/AnalyticsFormat.h"
#include "analytics/frame/AnalyticsChartWidgets.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPainters.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/table/DataTableView.h"
#include "ui/table/TableRoles.h"
#include "ui/table/RowActivation.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kEventsRowHeight = 42;
// Indexed by the model's column, so the order and number of entries must match the captions in
// headerData. Column 0 stretches, so its 140 counts only towards the card's minimum width.
const int kEventsColumnWidths[] = {140, 80, 80, 112, 112, 72, 12};

// Layout, painting and the tooltip test all measure names in this font; a different font or size
// in one of them would cut names in the wrong place or offer help for names that fit.
QFont eventsMonoFont(qreal size)
{
    QFont f = monospacedFont(size);
    return f;
}

// Counts arrive as doubles, so they are rounded to a whole count before formatting. Cells and the
// accessible summary both go through here and therefore show the same figure.
QString eventsCount(double value)
{
    return wholeNumber(double(analyticsRoundedCount(value)));
}

// muted is a filled box without a border, used for standard events; outline is a border without
// fill, used for custom ones.
enum class EventsBadgeStyle { muted, outline };

// The font must be the one paintEventsBadge draws with. The width is rounded up and given 6 px on
// either side: a text of 41.3 px makes a badge of 42 + 12 = 54.
QSizeF eventsBadgeSize(const QString &text)
{
    const QFontMetricsF fm(appFont(11));
    return {std::ceil(fm.horizontalAdvance(text)) + 12, 20};
}

void paintEventsBadge(QPainter &p, const QRectF &box, const QString &text, EventsBadgeStyle style)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole stroke inside the
    // box and sharp on the pixel grid.
    const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
    if (style == EventsBadgeStyle::muted) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::subtleFill());
    } else {
        p.setPen(QPen(Theme::hairline(), 1));
        p.setBrush(Qt::NoBrush);
    }
    p.drawRoundedRect(r, 4, 4);
    p.setFont(appFont(11));
    p.setPen(style == EventsBadgeStyle::muted ? Theme::textSecondary() : Theme::textPrimary());
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
}

void paintEventsShareBar(QPainter &p, const QRectF &track, std::optional<double> share)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::subtleFill());
    p.drawRoundedRect(track, 2, 2);
    // The empty track is already drawn at this point, so a fill width of 0 leaves just the track
    // visible.
    if (const double width = AnalyticsShareBar::fillWidth(share, track.width()); width > 0) {
        QRectF fill = track;
        fill.setWidth(width);
        p.setBrush(Theme::opacity(Theme::textPrimary(), 0.6));
        p.drawRoundedRect(fill, 2, 2);
    }
    p.restore();
}

void paintEventsDailyBars(QPainter &p, const QRectF &box, const QList<AnalyticsDailyEvents> &daily)
{
    // Without a busiest day there is nothing to scale bars against, so a dash is drawn. This
    // branch changes font and pen without saving them and relies on the save and restore in the
    // delegate's paint.
    if (!AnalyticsDailyBars::busiestDay(daily)) {
        p.setFont(appFont(12));
        p.setPen(Theme::textSecondary());
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("-"));
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::opacity(Theme::textPrimary(), 0.6));
    // barRects gets just a width and a height, so its rectangles start at the origin and have to
    // be moved to the box. Empty ones are skipped.
    for (const QRectF &bar : AnalyticsDailyBars::barRects(daily, box.width(), box.height()))
        if (!bar.isEmpty())
            p.drawRoundedRect(bar.translated(box.topLeft()), 0.5, 0.5);
    p.restore();
}

// The parts of the name cell, left to right: name, marker, badge.
struct EventsNameLayout {
    QRectF name;
    std::optional<QRectF> marker;
    QRectF badge;
};

// Shared by paintCell and helpEvent, so the areas that react to the pointer are the ones that were
// painted. The marker and badge get their space first and the name takes what is left, directly
// followed by them rather than pushing them to the right edge.
EventsNameLayout eventsNameLayout(const QRect &content, const AnalyticsEventRow &row)
{
    EventsNameLayout l;
    const QString badge = row.event.standard ? QStringLiteral("standard") : QStringLiteral("custom");
    const QSizeF badgeSize = eventsBadgeSize(badge);
    // A firing alert is an 8 px dot, any other alert state a 12 px bell; without an alert the
    // marker takes neither width nor gap.
    const qreal markerWidth = row.alert ? (row.alert == AnalyticsEventsModel::AlertState::firing ? 8 : 12) : 0;
    const QFontMetricsF fm(eventsMonoFont(13));
    const qreal fixed = badgeSize.width() + 8 + (row.alert ? markerWidth + 8 : 0);
    // Example: content 200 wide, badge 54, firing dot 8, so fixed is 54 + 8 + 8 + 8 = 78 and the
    // name gets at most 122. A 90 px name puts the dot at 98 and the badge at 114; a 130 px name
    // is held to 122, and the badge then ends exactly at 200. When the fixed parts alone exceed
    // the content, the name's width is 0, not negative.
    const qreal nameWidth = std::max<qreal>(0, std::min<qreal>(std::ceil(fm.horizontalAdvance(row.event.name)), content.width() - fixed));
    // QRect's centre is a whole pixel, as its bottom is top + height - 1: top 0 and height 42 give
    // 20. The added half aims at the middle of that pixel, 20.5.
    const qreal cy = content.center().y() + 0.5;
    l.name = QRectF(content.left(), content.top(), nameWidth, content.height());
    qreal x = content.left() + nameWidth + 8;
    if (row.alert) {
        l.marker = QRectF(x, cy - markerWidth / 2, markerWidth, markerWidth);
        x += markerWidth + 8;
    }
    l.badge = QRectF(QPointF(x, cy - badgeSize.height() / 2), badgeSize);
    return l;
}
} // namespace

// ---- the row ----

QString AnalyticsEventRow::accessibilitySummary() const
{
    // Builds one spoken line for the whole row, for example "signup, 40 events, installs not
    // known, opens the event's details". Only a firing alert is mentioned; other alert states are
    // left out.
    QStringList parts{event.name};
    if (alert == AnalyticsEventsModel::AlertState::firing)
        parts << QStringLiteral("alert firing");
    parts << eventsCount(event.events) + QStringLiteral(" events");
    parts << (event.installs ? eventsCount(*event.installs) + QStringLiteral(" installs") : QStringLiteral("installs not known"));
    // Two levels of optional: the outer one is empty until adoption has arrived, the inner one
    // when the event has no adoption. Both must hold a value before the rate can be read.
    if (adoption && *adoption)
        parts << analyticsPercentText((*adoption)->rate) + QStringLiteral(" of new installs");
    parts << QStringLiteral("opens the event's details");
    return parts.join(QStringLiteral(", "));
}

// ---- the model ----

AnalyticsEventTableModel::AnalyticsEventTableModel(QObject *parent) : QAbstractTableModel(parent) {}

// Builds all rows anew, then chooses how to tell the view. A reset makes views drop their current
// index and, in this card, sizes columns and height again, so it is kept for a changed list of
// events; adoption arriving later or a new selection goes out as dataChanged.
void AnalyticsEventTableModel::setInputs(const AnalyticsEventsReport &report,
                                         const std::optional<QHash<QString, std::optional<AnalyticsEventAdoption>>> &adoption,
                                         const QList<AnalyticsAlertRule> &rules, const std::optional<QString> &selected)
{
    QList<AnalyticsEventRow> rows;
    rows.reserve(report.events.size());
    for (const AnalyticsEventStat &e : report.events) {
        AnalyticsEventRow row;
        row.event = e;
        // No map at all means adoption is still on its way. Once there is a map, a name it lacks
        // yields an empty inner value, which shows as unknown rather than as loading.
        row.adoptionLoading = !adoption.has_value();
        if (adoption)
            row.adoption = adoption->value(e.name);
        row.alert = AnalyticsEventsModel::alertStateOf(rules, e.name);
        // An empty optional equals no string, so without a selection no row is marked, not even
        // one with an empty name.
        row.isSelected = selected == e.name;
        rows.append(std::move(row));
    }
    // Names are compared position by position, so a new order counts as a change: a, b turning
    // into b, a resets, while a, b with new counts does not. The size is compared first, which
    // keeps the index into m_rows in range.
    bool sameEvents = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameEvents && i < rows.size(); ++i)
        sameEvents = rows[i].event.name == m_rows[i].event.name;
    if (!sameEvents) {
        // The rows must be swapped between the begin and end calls; handlers of modelReset read
        // the new row count.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    m_rows = std::move(rows);
    // An empty list has no last row to name: the range would end at row -1. Otherwise every cell
    // is announced, since any field of a row may have changed.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount_ - 1));
}

// A flat table: a valid parent is a cell, and cells have no children.
int AnalyticsEventTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int AnalyticsEventTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : columnCount_; }

QVariant AnalyticsEventTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const AnalyticsEventRow &row = m_rows.at(index.row());
    switch (role) {
    case tableroles::RowValueRole:
        // The same complete row is returned for every column; the delegate, its tooltips and the
        // keyboard activation depend on this.
        return QVariant::fromValue(row);
    case tableroles::RowPendingRole:
        // Here adoption and firstUse are the model's column numbers, not fields of the row. The
        // other columns come from the events report and do not wait.
        return row.adoptionLoading && (index.column() == adoption || index.column() == firstUse);
    case Qt::DisplayRole:
        // Only the name is offered as text. The other cells are painted from the row value, so
        // they return nothing here.
        return index.column() == name ? row.event.name : QVariant();
    case Qt::AccessibleTextRole:
        return row.accessibilitySummary();
    default:
        return {};
    }
}

QVariant AnalyticsEventTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        // One caption per column in column order; the chevron's is empty. A section out of range
        // gives an empty variant instead of reading past the array.
        static const char *captions[] = {"Event", "Events", "Installs", "Per day", "Adoption", "First use", ""};
        return section >= 0 && section < columnCount_ ? QString::fromLatin1(captions[section]) : QVariant();
    }
    if (role == Qt::ToolTipRole) {
        if (section == adoption)
            return QStringLiteral("Of the installs first seen in the period, how many ever did it");
        if (section == firstUse)
            return QStringLiteral("Median time from the first open to the first time");
    }
    // Matches the cells: numbers and durations are drawn to the right, while the name and the two
    // columns with bars start at the left.
    if (role == Qt::TextAlignmentRole)
        return int((section == events || section == installs || section == firstUse ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

// ---- the delegate ----

AnalyticsEventRowDelegate::AnalyticsEventRowDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    setProperty("qmOwnToolTips", true);
}

// Turns an empty tooltip text into no value, so that callers can tell a day worth naming from
// nothing to show.
std::optional<QString> AnalyticsEventRowDelegate::busiestDayHelp(const QList<AnalyticsDailyEvents> &daily)
{
    const QString text = AnalyticsDailyBars::tooltipText(daily);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The selection fill covers the whole cell, while everything else stays within content. The last
// parameter, the hover state, is not used. Font and pen are left changed for the caller to
// restore.
void AnalyticsEventRowDelegate::paintCell(QPainter &p, const QRect &cell, const QRect &content, int column, const AnalyticsEventRow &row, bool)
{
    if (row.isSelected)
        p.fillRect(cell, Theme::subtleFill());
    const QRectF box(content);
    switch (column) {
    case AnalyticsEventTableModel::name: {
        const EventsNameLayout l = eventsNameLayout(content, row);
        p.setFont(eventsMonoFont(13));
        // Events that did not occur in the period are written in the secondary colour.
        p.setPen(row.event.events == 0 ? Theme::textSecondary() : Theme::textPrimary());
        // The layout gives a name that fits its full rounded-up width, so an ellipsis appears only
        // when the name was narrowed for the marker and badge.
        p.drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(p.font()).elidedText(row.event.name, Qt::ElideRight, l.name.width()));
        if (l.marker) {
            if (row.alert == AnalyticsEventsModel::AlertState::firing) {
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(Theme::negativeRed());
                p.drawEllipse(*l.marker);
                p.restore();
            } else {
                paintSymbol(p, *l.marker, QStringLiteral("bell"), Theme::textSecondary());
            }
        }
        paintEventsBadge(p, l.badge, row.event.standard ? QStringLiteral("standard") : QStringLiteral("custom"),
                         row.event.standard ? EventsBadgeStyle::muted : EventsBadgeStyle::outline);
        break;
    }
    case AnalyticsEventTableModel::events:
        // Digits of equal width keep right-aligned numbers in line from row to row.
        p.setFont(tabularDigits(appFont(13, 500)));
        p.setPen(Theme::textPrimary());
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, eventsCount(row.event.events));
        break;
    case AnalyticsEventTableModel::installs:
        p.setFont(tabularDigits(appFont(13)));
        p.setPen(Theme::textPrimary());
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, row.event.installs ? eventsCount(*row.event.installs) : QStringLiteral("-"));
        break;
    case AnalyticsEventTableModel::perDay:
        paintEventsDailyBars(p, QRectF(box.left(), box.center().y() - 12, std::min<qreal>(112, box.width()), 24), row.event.daily);
        break;
    case AnalyticsEventTableModel::adoption: {
        const qreal cy = box.center().y();
        // Placeholder for the share bar and its percentage: 64 px, a gap of 8, then 30 px. Checked
        // before the value, because an empty adoption would otherwise be drawn as a dash while it
        // is still loading.
        if (row.adoptionLoading) {
            kit::paintSkeletonBar(p, QRectF(box.left(), cy - 3, 64, 6), 0.9);
            kit::paintSkeletonBar(p, QRectF(box.left() + 72, cy - 6, 30, 12), 0.9);
            break;
        }
        // Folds both levels of optional into one: from here on, not loaded and no adoption for
        // this event look the same, an empty track and a dash.
        const std::optional<AnalyticsEventAdoption> a = row.adoption ? *row.adoption : std::nullopt;
        // Keeps 38 px at the right for the percentage and 8 px between: content 112 wide leaves a
        // bar of 66. Narrow cells stop at 0.
        const qreal barWidth = std::max<qreal>(0, box.width() - 8 - 38);
        paintEventsShareBar(p, QRectF(box.left(), cy - 3, barWidth, 6), a ? a->rate : std::nullopt);
        p.setFont(tabularDigits(appFont(12)));
        p.setPen(Theme::textPrimary());
        p.drawText(QRectF(box.right() - 38, box.top(), 38, box.height()), Qt::AlignRight | Qt::AlignVCenter,
                   a ? analyticsPercentText(a->rate) : QStringLiteral("-"));
        break;
    }
    case AnalyticsEventTableModel::firstUse:
        if (row.adoptionLoading) {
            kit::paintSkeletonBar(p, QRectF(box.right() - 40, box.center().y() - 6, 40, 12), 0.9);
            break;
        }
        p.setFont(tabularDigits(appFont(13)));
        p.setPen(Theme::textPrimary());
        // A missing median is passed on as no value, and analyticsDurationText decides how that
        // reads.
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
                   analyticsDurationText(row.adoption && *row.adoption ? (*row.adoption)->medianSeconds : std::nullopt));
        break;
    case AnalyticsEventTableModel::chevron:
        paintSymbol(p, QRectF(box.center().x() - 5.5, box.center().y() - 5.5, 11, 11), QStringLiteral("chevron.right"), Theme::textSecondary());
        break;
    default:
        break;
    }
}

void AnalyticsEventRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto row = tableroles::rowValue<AnalyticsEventRow>(index);
    if (!row)
        return;
    const auto *view = qobject_cast<const DataTableView *>(option.widget);
    // In any other kind of view the content is the whole cell. helpEvent works out the same
    // rectangle, and the two must stay alike for its hit tests to match the painting.
    const QRect content = view ? view->contentRect(option.rect, index.column()) : option.rect;
    // paintCell sets pen, brush and font freely; without the save and restore they would carry
    // over into what the view paints next.
    painter->save();
    paintCell(*painter, option.rect, content, index.column(), *row, option.state & QStyle::State_MouseOver);
    painter->restore();
}

bool AnalyticsEventRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &index)
{
    // The row opens when the left button is released, in whichever column. A press is reported as
    // handled but opens nothing, and a release of another button is left to the view.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (const auto row = tableroles::rowValue<AnalyticsEventRow>(index)) {
            emit opened(row->event.name);
            return true;
        }
    }
    return event->type() == QEvent::MouseButtonPress;
}

bool AnalyticsEventRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto row = tableroles::rowValue<AnalyticsEventRow>(index);
    // Other help events, such as What's This, are left unhandled.
    if (!row || !event || event->type() != QEvent::ToolTip)
        return false;
    const auto *table = qobject_cast<const DataTableView *>(view);
    const QRect content = table ? table->contentRect(option.rect, index.column()) : option.rect;
    std::optional<QString> help;
    // Only two columns have help: the busiest day for the daily bars, and either the firing alert
    // or the full name in the name cell.
    if (index.column() == AnalyticsEventTableModel::perDay) {
        help = busiestDayHelp(row->event.daily);
    } else if (index.column() == AnalyticsEventTableModel::name) {
        const EventsNameLayout l = eventsNameLayout(content, *row);
        // The 8 px dot is a small target, so 3 px are added on each side, making it 14 by 14. The
        // bell of an alert that is not firing has no help.
        if (l.marker && row->alert == AnalyticsEventsModel::AlertState::firing && l.marker->adjusted(-3, -3, 3, 3).contains(event->pos()))
            help = QStringLiteral("An alert on this event is firing");
        else if (l.name.contains(event->pos()) && QFontMetricsF(eventsMonoFont(13)).horizontalAdvance(row->event.name) > l.name.width())
            help = row->event.name;  // the whole of a cut name
    }
    // Names are the app's own text: shown plain.
    showPlainToolTip(event->globalPos(), help.value_or(QString()), view->viewport(), option.rect);
    // Reported as handled even when there was no help to show for this spot.
    return true;
}

// ---- the card ----

AnalyticsEventTable::AnalyticsEventTable(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    // The 1 px margin keeps the children off the border that paintEvent draws around the card.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 12, 20, 12);
    headerRow->setSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new ThemedLabel(QStringLiteral("Events"), appFont(14, 600), Theme::Role::textPrimary, 1.0, header));
    m_sampled = new ThemedLabel(QStringLiteral("Sampled data, scaled up to all installs."), appFont(12), Theme::Role::textSecondary, 1.0, header);
    titles->addWidget(m_sampled);
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    headerRow->addSpacing(8);
    m_methodNote = new AnalyticsMethodNote(
        QStringLiteral("How this is calculated"),
        {QStringLiteral("**Events** is how many times the event arrived in the period, counted by the day our server received it. **Installs** is "
                        "how many different installs sent it at least once."),
         QStringLiteral("The version filter uses the version that sent each event, the platform filter the install's platform. **Country, "
                        "experiment and segment filters do not apply to the counts.**"),
         QStringLiteral("**Adoption** is of the installs first seen in the period: how many ever did the event, and the median time from their "
                        "first open to the first time (**First use**). Every filter applies to it, the segment too."),
         QStringLiteral("Daily counts are kept for good. Single events (needed for installs and for the values of a prop) are kept for 30 days, so "
                        "for older days only the event counts are known."),
         QStringLiteral("**Standard** events have a fixed meaning and feed the Funnel; **custom** ones are your own names. Debug builds are never "
                        "counted here: see Live.")},
        header);
    headerRow->addWidget(m_methodNote, 0, Qt::AlignVCenter);
    column->addWidget(header);
    column->addWidget(new HairlineDivider(this));

    m_model = new AnalyticsEventTableModel(this);
    m_view = new DataTableView(this);
    m_view->setAccessibleName(QStringLiteral("Events"));
    m_view->setModel(m_model);
    m_view->setRowHeight(kEventsRowHeight);
    // setItemDelegate does not take ownership, so the view is made the delegate's parent to delete
    // it.
    auto *delegate = new AnalyticsEventRowDelegate(m_view);
    m_view->setItemDelegate(delegate);
    m_view->dataHeader()->setPaintsBackground(false);
    // The header forgets its sections' sizes when the rows are replaced: set them again.
    auto sizeColumns = [this] {
        // Must come before the widths are set: a header raises sections to its minimum size, which
        // would widen the 12 px chevron column.
        m_view->dataHeader()->setMinimumSectionSize(12);
        for (int c = 1; c < AnalyticsEventTableModel::columnCount_; ++c) {
            m_view->dataHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
            m_view->setColumnWidth(c, m_view->columnWidthFor(c, kEventsColumnWidths[c]));
        }
        // The name column takes whatever width the fixed ones leave.
        m_view->dataHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    };
    // Called once for the model's initial state; the connection repeats it after each reset.
    sizeColumns();
    connect(m_model, &QAbstractItemModel::modelReset, this, sizeColumns);
    // Two pixels of border plus all columns at their listed widths. If columnWidthFor returned
    // those unchanged, the result would be 2 + 140 + 468 = 610.
    setMinimumWidth(2 + m_view->columnWidthFor(0, kEventsColumnWidths[0]) + [this] {
        int w = 0;
        for (int c = 1; c < AnalyticsEventTableModel::columnCount_; ++c)
            w += m_view->columnWidthFor(c, kEventsColumnWidths[c]);
        return w;
    }());
    // The whole of a valid cell counts as clickable, whatever the position in it, in line with
    // editorEvent.
    m_view->setClickableTest([](const QModelIndex &index, const QPoint &) { return index.isValid(); });
    connect(delegate, &AnalyticsEventRowDelegate::opened, this, &AnalyticsEventTable::opened);
    // Return and a screen reader's press open the event as a click does (Qt's activated would
    // also fire on a double click, after the click opened it).
    rowactivation::install(m_view, [this](const QModelIndex &index) {
        if (const auto row = tableroles::rowValue<AnalyticsEventRow>(index))
            emit opened(row->event.name);
    });
    // The card is as tall as its rows; the page scrolls (the view paints only the rows on screen).
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto fitRows = [this] { m_view->setFixedHeight(m_view->fullHeight()); };
    fitRows();
    // Listening to the reset alone is enough, because the number of rows changes only there: the
    // dataChanged path requires an equal count.
    connect(m_model, &QAbstractItemModel::modelReset, this, fitRows);
    column->addWidget(m_view);

    m_footnoteRule = new HairlineDivider(this);
    column->addWidget(m_footnoteRule);
    m_footnote = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, this);
    m_footnote->setWordWrap(true);
    m_footnote->setContentsMargins(20, 10, 20, 10);
    column->addWidget(m_footnote);
    // Repaints the card's own background and border, which paintEvent takes from the theme's
    // current colours.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // As tall as its rows, never taller.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

std::optional<QString> AnalyticsEventTable::installsWindowNote(const std::optional<AnalyticsDateRange> &window, const AnalyticsDateRange &period)
{
    // Three cases: no window means installs are unknown for the whole period; a window equal to
    // the period needs no note; anything else names the first day covered. For a period of 60 days
    // with a window over the last 30, the note names day 31.
    if (!window)
        return QStringLiteral("Installs and values are only known for the last 30 days (single events are kept that long), so they are not shown "
                              "for this period.");
    // Both ends must match. A window that starts with the period but ends on another day still
    // gets the note.
    if (window->from == period.from && window->to == period.to)
        return std::nullopt;
    return QStringLiteral("Installs count the days since ") + analyticsDayLabel(window->from) + QStringLiteral(": single events are kept for 30 days.");
}

void AnalyticsEventTable::setInputs(const AnalyticsEventsReport &report, const AnalyticsDateRange &period,
                                    const std::optional<QHash<QString, std::optional<AnalyticsEventAdoption>>> &adoption,
                                    const QList<AnalyticsAlertRule> &rules, const std::optional<QString> &selected)
{
    // The model only receives what its rows need; the period is used solely for the footnote.
    m_model->setInputs(report, adoption, rules, selected);
    m_sampled->setVisible(report.sampled);
    const std::optional<QString> note = installsWindowNote(report.installsWindow, period);
    // The rule and the footnote are shown and hidden together, so no divider is left under the
    // table without text. Hidden widgets take no space in the layout.
    m_footnoteRule->setVisible(note.has_value());
    m_footnote->setVisible(note.has_value());
    m_footnote->setText(note.value_or(QString()));
}

void AnalyticsEventTable::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::hairline(), 1));
    p.setBrush(Theme::cardBackground());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- the placeholder ----

AnalyticsEventsSkeleton::AnalyticsEventsSkeleton(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Loading"));
    // Top padding, title bar, ten rows of 22 each with a gap of 14 before it, bottom padding: 16 +
    // 14 + 360 + 16 = 406. These numbers repeat those in paintEvent and have to change with them.
    setMinimumHeight(16 + 14 + 10 * (22 + 14) + 16);
}

void AnalyticsEventsSkeleton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::hairline(), 1));
    p.setBrush(Theme::cardBackground());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QRectF inner = QRectF(rect()).adjusted(16, 16, -16, -16);
    kit::paintSkeletonBar(p, QRectF(inner.left(), inner.top(), 120, 14), 0.9);
    qreal y = inner.top() + 14 + 14;
    // At the minimum height of 406, the tenth row starts at 44 + 9 * 36 = 368 and ends at 390,
    // exactly the inner bottom. In a lower widget, rows that would not fit whole are left out; the
    // extra pixel is slack.
    for (int i = 0; i < 10 && y + 22 <= inner.bottom() + 1; ++i) {
        const qreal cy = y + 11;
        kit::paintSkeletonBar(p, QRectF(inner.left(), cy - 7, 180, 14), 0.9);
        // The columns are placed from the right edge inwards: a 112 px block for the daily bars'
        // width, then two of 56 px, each after a gap of 16, so they start 112, 184 and 256 px from
        // the inner right edge.
        qreal x = inner.right() - 112;
        kit::paintSkeletonBar(p, QRectF(x, cy - 11, 112, 22), 0.9);
        x -= 16 + 56;
        kit::paintSkeletonBar(p, QRectF(x, cy - 7, 56, 14), 0.9);
        x -= 16 + 56;
        kit::paintSkeletonBar(p, QRectF(x, cy - 7, 56, 14), 0.9);
        y += 22 + 14;
    }
}

#include "moc_AnalyticsEventTable.cpp"
