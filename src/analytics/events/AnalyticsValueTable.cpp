/*
 * Draws the values of one event prop as a three-column table under a caption. A report enters
 * through setReport(), which writes the caption, hands the rows to the model and then fits the
 * view's height to them. The model gives out each row whole under one role, and the delegate
 * paints all three cells from it. The table has no scroll bars, so its height has to be set again
 * after each change of rows.
 */
#include "analytics/events/AnalyticsValueTable.h"

#include "analytics/data/AnalyticsFormat.h"
#include "analytics/frame/AnalyticsChartWidgets.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Theme.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/table/DataTableView.h"
#include "ui/table/RowActivation.h"
#include "ui/table/TableRoles.h"

#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

// Lets a whole row travel in a QVariant, from the model's data() to the delegate's paint().
Q_DECLARE_METATYPE(AnalyticsEventPropValue)

namespace {
constexpr int kValueRowHeight = 44;
constexpr int kValueEventsWidth = 120;
constexpr int kValueInstallsWidth = 72;

QFont valueMonoFont()
{
    QFont f = monospacedFont(12);
    return f;
}

// Cells, caption and accessible text all format their counts here, so the same number reads alike
// in each of them.
QString valueCount(double n)
{
    return wholeNumber(double(analyticsRoundedCount(n)));
}

// Paints the cell contents only, without calling the base class: no row background, selection or
// focus ring is drawn here.
class ValueRowDelegate : public QStyledItemDelegate {
public:
    explicit ValueRowDelegate(QObject *parent) : QStyledItemDelegate(parent)
    {
        // The value's help is answered here, over the value cell only.
        setProperty("qmOwnToolTips", true);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // An index without a row value paints nothing; the return comes before save(), so the
        // painter's state stays balanced.
        const auto v = tableroles::rowValue<AnalyticsEventPropValue>(index);
        if (!v)
            return;
        const auto *view = qobject_cast<const DataTableView *>(option.widget);
        // In a DataTableView the cell's content rectangle is used; in another widget the whole
        // cell.
        const QRectF box = view ? view->contentRect(option.rect, index.column()) : option.rect;
        p->save();
        switch (index.column()) {
        case AnalyticsValueTableModel::value: {
            QFont f = valueMonoFont();
            // A missing value is told apart from a real value that reads "not set" by its italics
            // and secondary colour.
            f.setItalic(!v->value);
            p->setFont(f);
            p->setPen(v->value ? Theme::textPrimary() : Theme::textSecondary());
            const QRectF label(box.left(), box.top() + 7, box.width(), 16);
            const QString text = v->value.value_or(QStringLiteral("not set"));
            p->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(f).elidedText(text, Qt::ElideRight, label.width()));
            // Counted from the top of the box: 7 of space and 16 of text end at 23, the track
            // starts at 28 and ends at 34, which fits the row height of 44.
            const QRectF track(box.left(), label.bottom() + 5, box.width(), 6);
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(Theme::subtleFill());
            p->drawRoundedRect(track, 2, 2);
            // The fill is drawn over the track from its left edge, and left out when the share
            // gives it no width.
            if (const double w = AnalyticsShareBar::fillWidth(v->share, track.width()); w > 0) {
                p->setBrush(Theme::opacity(Theme::textPrimary(), 0.6));
                p->drawRoundedRect(QRectF(track.left(), track.top(), w, track.height()), 2, 2);
            }
            break;
        }
        case AnalyticsValueTableModel::events: {
            const QString share = analyticsPercentText(v->share);
            const QFont shareFont = tabularDigits(appFont(12));
            // The share is measured first because the count stands to its left: a share 30 wide
            // puts the count's right edge 36 from the cell's right edge, the 6 being the gap
            // between them.
            const qreal shareWidth = QFontMetricsF(shareFont).horizontalAdvance(share);
            p->setFont(shareFont);
            p->setPen(Theme::textSecondary());
            const QRectF top(box.left(), box.top() + 7, box.width(), 16);
            p->drawText(top, Qt::AlignRight | Qt::AlignVCenter, share);
            p->setFont(tabularDigits(appFont(13)));
            p->setPen(Theme::textPrimary());
            p->drawText(top.adjusted(0, 0, -(shareWidth + 6), 0), Qt::AlignRight | Qt::AlignVCenter, valueCount(v->events));
            break;
        }
        // Same offset and height as the text in the other two columns, so the row's texts share
        // one line above the bar.
        case AnalyticsValueTableModel::installs:
            p->setFont(tabularDigits(appFont(13)));
            p->setPen(Theme::textPrimary());
            p->drawText(QRectF(box.left(), box.top() + 7, box.width(), 16), Qt::AlignRight | Qt::AlignVCenter, valueCount(v->installs));
            break;
        default:
            break;
        }
        p->restore();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) override
    {
        // Other help events are left unhandled. A tooltip request counts as handled in every
        // column, though the model gives text only for a value that is set.
        if (!event || event->type() != QEvent::ToolTip)
            return false;
        // A prop value is the app's own text: shown plain, in full (the cell cuts it at its tail).
        showPlainToolTip(event->globalPos(), index.data(Qt::ToolTipRole).toString(), view->viewport(), option.rect);
        return true;
    }
};
} // namespace

AnalyticsValueTableModel::AnalyticsValueTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void AnalyticsValueTableModel::setValues(const QList<AnalyticsEventPropValue> &values)
{
    // With an equal number of rows the values are swapped in place, which spares the view a reset
    // and with it the loss of selection and column sizes. Going from 20 rows to 20 sends
    // dataChanged for rows 0 to 19; going from 20 to 7 resets. From empty to empty nothing is
    // sent, as there is no last row to name.
    if (values.size() == m_values.size()) {
        m_values = values;
        if (!m_values.isEmpty())
            emit dataChanged(index(0, 0), index(int(m_values.size()) - 1, columnCount_ - 1));
        return;
    }
    beginResetModel();
    m_values = values;
    endResetModel();
}

// A flat table: an index that is itself a cell has no rows or columns below it.
int AnalyticsValueTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_values.size()); }
int AnalyticsValueTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : columnCount_; }

QVariant AnalyticsValueTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_values.size())
        return {};
    const AnalyticsEventPropValue &v = m_values.at(index.row());
    // The display role is not answered at all; the visible text comes from this role through the
    // delegate.
    if (role == tableroles::RowValueRole)
        return QVariant::fromValue(v);
    if (role == Qt::ToolTipRole)
        return index.column() == value && v.value ? QVariant(*v.value) : QVariant();
    // Each cell of a row reads out the whole row, so the column does not matter to a screen
    // reader.
    if (role == Qt::AccessibleTextRole)
        return QString(v.value.value_or(QStringLiteral("not set")) + QStringLiteral(", ") + valueCount(v.events) + QStringLiteral(" events, ") +
               analyticsPercentText(v.share) + QStringLiteral(", ") + valueCount(v.installs) + QStringLiteral(" installs"));
    return {};
}

QVariant AnalyticsValueTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        // In the order of the Column enum, whose last entry, columnCount_, is the number of
        // columns. A new column needs a caption here and a case in the delegate.
        static const char *captions[] = {"Value", "Events", "Installs"};
        return section >= 0 && section < columnCount_ ? QString::fromLatin1(captions[section]) : QVariant();
    }
    // Headers align as their cells do: the value to the left, both numbers to the right.
    if (role == Qt::TextAlignmentRole)
        return int((section == value ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    return {};
}

// The limit itself falls in the last case: 19 gives "All 19 values", 20 gives "Top 20 values". An
// empty report gives "All 0 values".
QString AnalyticsValueTable::countPhrase(qsizetype values)
{
    if (values == 1)
        return QStringLiteral("The only value");
    if (values < 20)
        return QStringLiteral("All %1 values").arg(values);
    return QStringLiteral("Top 20 values");
}

QString AnalyticsValueTable::captionText(const AnalyticsEventBreakdownReport &report, const AnalyticsDateRange &window)
{
    // The same sentence as the one setReport() builds with markup; a change of wording has to be
    // made in both.
    return countPhrase(report.values.size()) + QStringLiteral(" of ") + report.prop + QStringLiteral(", received ") +
           analyticsRangeLabel(window.from, window.to) + QStringLiteral(" (") + valueCount(report.totalEvents) + QStringLiteral(" events).");
}

AnalyticsValueTable::AnalyticsValueTable(const AnalyticsEventBreakdownReport &report, const AnalyticsDateRange &window, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // In the secondary colour of the appearance in effect (the label's own colour, so a change of
    // appearance recolours it).
    m_caption = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, this);
    m_caption->setWordWrap(true);
    // The caption is always read as markup, so text from the app must be escaped before it is put
    // in.
    m_caption->setTextFormat(Qt::RichText);
    column->addWidget(m_caption);

    m_model = new AnalyticsValueTableModel(this);
    m_view = new DataTableView(this);
    m_view->setAccessibleName(QStringLiteral("Values"));
    // The model is set before the columns are sized, because the header has no sections to size
    // without it.
    m_view->setModel(m_model);
    m_view->setRowHeight(kValueRowHeight);
    m_view->setItemDelegate(new ValueRowDelegate(m_view));
    // Its rows open nothing; the keyboard reads them with the arrows, and the focused row shows the ring.
    rowactivation::install(m_view, {}, {.openable = [](const QModelIndex &) { return false; }});
    m_view->dataHeader()->setPaintsBackground(false);
    // The header forgets its sections' sizes when the rows are replaced: set them again.
    auto sizeColumns = [this] {
        m_view->dataHeader()->setMinimumSectionSize(12);
        m_view->dataHeader()->setSectionResizeMode(AnalyticsValueTableModel::value, QHeaderView::Stretch);
        m_view->dataHeader()->setSectionResizeMode(AnalyticsValueTableModel::events, QHeaderView::Fixed);
        m_view->dataHeader()->setSectionResizeMode(AnalyticsValueTableModel::installs, QHeaderView::Fixed);
        m_view->setColumnWidth(AnalyticsValueTableModel::events, m_view->columnWidthFor(AnalyticsValueTableModel::events, kValueEventsWidth));
        m_view->setColumnWidth(AnalyticsValueTableModel::installs, m_view->columnWidthFor(AnalyticsValueTableModel::installs, kValueInstallsWidth));
    };
    sizeColumns();
    // Only a reset needs this; setValues() with an unchanged number of rows leaves the sizes
    // alone.
    connect(m_model, &QAbstractItemModel::modelReset, this, sizeColumns);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_view);
    // Comes last, as it uses the caption, the model and the view built above.
    setReport(report, window);
}

// Replaces what is shown without rebuilding any widget. All five texts go into one arg() call,
// which fills the places in a single pass: a prop named "%4" stays as it is instead of taking the
// date range.
void AnalyticsValueTable::setReport(const AnalyticsEventBreakdownReport &report, const AnalyticsDateRange &window)
{
    // The prop is the app's own text: escaped, in the embedded monospaced face; the rest is ours.
    m_caption->setText(QStringLiteral("%1 of <span style=\"font-family:'%2'\">%3</span>, received %4 (%5 events).")
                           .arg(countPhrase(report.values.size()), monospacedFont(12).family(), report.prop.toHtmlEscaped(),
                                analyticsRangeLabel(window.from, window.to), valueCount(report.totalEvents)));
    // Screen readers get the plain sentence, without the span and the escapes.
    m_caption->setAccessibleName(captionText(report, window));
    m_model->setValues(report.values);
    // Read after the model has its new rows; taken earlier it would be the height of the old ones,
    // and with the scroll bars off the rows beyond it would be cut off.
    m_view->setFixedHeight(m_view->fullHeight());
}

#include "moc_AnalyticsValueTable.cpp"
