/*
 * Builds the opportunities dialog and paints its table. Filter and sort changes go to the model,
 * which rebuilds its rows and signals; the table then sets its row height again and the sheet
 * picks which page of its body to show. A press on "Add" travels from the cell through
 * addRequested to the sheet, which marks the term in the model and reports it to the page once.
 * The delegates keep no row data: they fetch the row from the index each time they paint or handle
 * a click.
 */
#include "appdetail/sheets/OpportunitiesSheet.h"

#include "appdetail/PanelKit.h"
#include "appdetail/sheets/SheetChrome.h"
#include "platform/Desktop.h"
#include "service/PollClock.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/KeywordFilterButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/table/TableDelegates.h"
#include "ui/table/TableWiring.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace appdetail;
using M = OpportunitiesTableModel;

namespace {
constexpr int kOpportunityRowHeight = 44;
// Room for the term and two reason lines: 2 + 2 × 14 = 30 pixels go to the gap and the reason,
// leaving 36 for the term line and the space around it.
constexpr int kRowHeightWithReasons = 66;
constexpr qreal kReasonLine = 14;

// Empty when the index yields no row, so every caller tests the result before reading it.
std::optional<GapRow> gapRow(const QModelIndex &index)
{
    return tableroles::rowValue<GapRow>(index);
}

// Up to two lines of the reason, the second elided.
void paintReason(QPainter &p, const QRectF &box, const QString &reason)
{
    const QFont font = appFont(11, 400);
    QTextLayout layout(reason, font);
    layout.beginLayout();
    QStringList lines;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        // The first line takes just what the layout fitted; the second takes all the remaining
        // text (length -1), so that eliding sees everything left over and can end it with an
        // ellipsis.
        lines.append(reason.mid(line.textStart(), i == 1 ? -1 : line.textLength()));
    }
    layout.endLayout();
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(Theme::textSecondary());
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming removes the space left at the point where the text wrapped, which would
        // otherwise indent the second line or count towards its width.
        const QString text = i == 1 ? fm.elidedText(lines.at(i).trimmed(), Qt::ElideRight, int(box.width())) : lines.at(i).trimmed();
        p.drawText(QRectF(box.left(), box.top() + i * kReasonLine, box.width(), kReasonLine),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
}

// The "Add" button drawn in a cell (secondary, small), flush right; its rectangle.
QRectF addButtonRect(const QRect &cell)
{
    const auto metrics = kit::appButtonMetrics(AppButtonSize::small);
    const qreal w = QFontMetricsF(appFont(metrics.titleSize, 500)).horizontalAdvance(QStringLiteral("Add")) + 2 * metrics.padding;
    // QRect::right() is one less than left + width, hence the + 1: a cell 74 wide starting at 0
    // has right() 73 and its true edge at 74. Painting, the clickable test and the click handler
    // all use this rectangle, so the drawn button and the area that responds stay the same.
    return QRectF(cell.right() + 1 - w, cell.center().y() - metrics.height / 2.0 + 0.5, w, metrics.height);
}

void paintAddButton(QPainter &p, const QRect &cell, bool hovering)
{
    const auto metrics = kit::appButtonMetrics(AppButtonSize::small);
    const auto colors = kit::appButtonColors(AppButtonVariant::secondary, hovering, true, Theme::shared().isDark());
    const QRectF r = addButtonRect(cell);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, r, 6, colors.fill, colors.border);
    p.setFont(appFont(metrics.titleSize, 500));
    p.setPen(Theme::textFor(colors.foreground));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("Add"));
    p.restore();
}

// "Added" with a checkmark in positiveGreen, flush right.
void paintAdded(QPainter &p, const QRect &cell)
{
    const QFont font = appFont(11, 500);
    const QString text = QStringLiteral("Added");
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
    // An 11 pixel checkmark, a 4 pixel gap and the text. The text is drawn at x + 15, the same 11
    // + 4, so these numbers must change together.
    const qreal w = 11 + 4 + textWidth;
    const qreal x = cell.right() + 1 - w;
    p.save();
    kit::paintSymbol(p, QStringLiteral("checkmark"), Theme::positiveGreen(), QRectF(x, cell.top(), 11, cell.height()), 11);
    p.setFont(font);
    p.setPen(Theme::textFor(Theme::positiveGreen()));
    p.drawText(QRectF(x + 15, cell.top(), textWidth + 1, cell.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.restore();
}
} // namespace

// ---- table ------------------------------------------------------------------------------------

OpportunitiesTable::OpportunitiesTable(OpportunitiesTableModel &model, QWidget *parent) : DataTableView(parent), m_model(model)
{
    setModel(&m_model);
    setAccessibleName(QStringLiteral("Keyword opportunities"));
    setupColumns();
    using F = GapSortField;
    // Works in both directions: a header click toggles the model's sort, and the model's
    // sortChanged makes the header read the sort again, so the arrow follows the model rather than
    // the click.
    tablewiring::connectSortHeader<F>(this,
                                      {{M::termColumn, F::term}, {M::appsColumn, F::apps}, {M::scoreColumn, F::score},
                                       {M::popularityColumn, F::popularity}, {M::difficultyColumn, F::difficulty}},
                                      [this](F field) { m_model.toggleSort(field); }, &m_model, &M::sortChanged,
                                      [this] { return m_model.sort(); });
    // Sorting or filtering can change whether a visible row has a reason, and the row height
    // depends on that.
    connect(&m_model, &M::rowsRebuilt, this, &OpportunitiesTable::layoutColumns);
    tablewiring::openCellsByKeyboard(this);
    // Only the button's own area counts as clickable, and only while the term is not added. Here
    // `pos` is in the same coordinates as visualRect, unlike the click handler below, whose `pos`
    // is relative to the cell.
    setClickableTest([this](const QModelIndex &index, const QPoint &pos) {
        const auto r = gapRow(index);
        return r && index.column() == M::addColumn && !m_model.isAdded(r->term)
            && addButtonRect(contentRect(visualRect(index), index.column())).contains(pos);
    });
    // The model filled its rows in its own constructor, before the connection above existed, so
    // the first layout is asked for by hand.
    layoutColumns();
}

void OpportunitiesTable::setupColumns()
{
    auto *term = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = gapRow(index);
        if (!r)
            return;
        const QString reason = r->reason.value_or(QString());
        const QFont font = appFont(14, 500);
        const QFontMetrics fm(font);
        const int termHeight = fm.height();
        const int reasonLines = reason.isEmpty() ? 0 : (QFontMetrics(appFont(11, 400)).horizontalAdvance(reason) > o.rect.width() ? 2 : 1);
        const qreal block = termHeight + (reasonLines ? 2 + reasonLines * kReasonLine : 0);
        const qreal top = o.rect.center().y() - block / 2 + 0.5;
        p.save();
        p.setFont(font);
        p.setPen(Theme::textPrimary());
        p.drawText(QRectF(o.rect.left(), top, o.rect.width(), termHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fm.elidedText(r->term, Qt::ElideRight, o.rect.width()));
        if (!reason.isEmpty())
            paintReason(p, QRectF(o.rect.left(), top + termHeight + 2, o.rect.width(), 2 * kReasonLine), reason);
        p.restore();
    });
    // The painted reason may be cut off after two lines, so the help gives it whole; a row without
    // a reason shows its term, which may be elided too.
    term->setHelpText([](const QModelIndex &index, const QPoint &, const QRect &) {
        const auto r = gapRow(index);
        if (!r)
            return QString();
        const QString reason = r->reason.value_or(QString());
        return reason.isEmpty() ? r->term : reason;
    });
    setItemDelegateForColumn(M::termColumn, term);

    auto *apps = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = gapRow(index);
        if (!r)
            return;
        p.save();
        p.setFont(tabularDigits(appFont(13, 400)));
        p.setPen(Theme::textSecondary());
        p.drawText(o.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QStringLiteral("×") + QString::number(r->competitorCount));
        p.restore();
    });
    setItemDelegateForColumn(M::appsColumn, apps);

    auto *score = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = gapRow(index);
        if (!r)
            return;
        // A missing score stays missing instead of turning into 0, so the chip can tell "no score"
        // from a real zero.
        const std::optional<qint64> value = r->score ? std::optional<qint64>(*r->score) : std::nullopt;
        const QSizeF size = kit::scoreChipSize(value, std::nullopt);
        kit::paintScoreChip(p, QRectF(o.rect.left(), o.rect.center().y() - size.height() / 2 + 0.5, size.width(), size.height()), value,
                            ScoreKind::popularity, std::nullopt);
    });
    setItemDelegateForColumn(M::scoreColumn, new SkeletonDelegate(score, 36, this, this));

    // Popularity: score badge and source tag on the App Store, the demand meter elsewhere.
    auto *popularity = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        if (const auto r = gapRow(index))
            tablepaint::paintPopularity(p, o.rect, m_model.platform(), r->popularity, r->popularitySource, r->demand);
    });
    popularity->setHelpText([this](const QModelIndex &index, const QPoint &pos, const QRect &) -> QString {
        const auto r = gapRow(index);
        return r ? tablepaint::popularityHelp(pos.x(), m_model.platform(), r->popularity, r->popularitySource, r->demand) : QString();
    });
    setItemDelegateForColumn(M::popularityColumn, new SkeletonDelegate(popularity, 100, this, this));

    auto *difficulty = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        if (const auto r = gapRow(index))
            tablepaint::paintMetricBadge(p, o.rect, o.rect.left(), r->difficulty, tablepaint::MetricKind::difficulty, std::nullopt);
    });
    setItemDelegateForColumn(M::difficultyColumn, new SkeletonDelegate(difficulty, 70, this, this));

    // Whether the term is added is asked from the model at each paint, so the dataChanged that
    // markAdded emits for this cell is enough to turn "Add" into "Added".
    auto *add = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = gapRow(index);
        if (!r)
            return;
        if (m_model.isAdded(r->term))
            paintAdded(p, o.rect);
        else
            paintAddButton(p, o.rect, hoveredRow() == index.row());
    });
    add->setClickHandler([this](const QModelIndex &index, const QPoint &pos, const QRect &cell) {
        const auto r = gapRow(index);
        // `pos` is relative to the cell while addButtonRect returns view coordinates, so the
        // cell's corner is added before the test. Returning false leaves a click beside the
        // button, or on "Added", unhandled.
        if (!r || m_model.isAdded(r->term) || !addButtonRect(cell).contains(pos + cell.topLeft()))
            return false;
        emit addRequested(r->term);
        return true;
    });
    // Return on the cell and a screen reader's press add the term as a click on "Add" does.
    add->setOpenHandler(
        [this](const QModelIndex &index) {
            const auto r = gapRow(index);
            return r && !m_model.isAdded(r->term);
        },
        [this](const QModelIndex &index) {
            if (const auto r = gapRow(index))
                emit addRequested(r->term);
        });
    setItemDelegateForColumn(M::addColumn, add);
}

void OpportunitiesTable::layoutColumns()
{
    // All rows share one height: a single visible reason makes every row 66 high, and when
    // filtering hides the last one they return to 44.
    setRowHeight(m_model.showsReasons() ? kRowHeightWithReasons : kOpportunityRowHeight);
    // The term column takes whatever the others leave. Their content widths add up to 48 + 54 +
    // 150 + 110 + 74 = 436, so in a sheet 880 wide the term gets at most 444.
    tablewiring::stretchOneColumn(this, M::termColumn);
    tablewiring::setContentWidths(
        this, {{M::appsColumn, 48}, {M::scoreColumn, 54}, {M::popularityColumn, 150}, {M::difficultyColumn, 110}, {M::addColumn, 74}});
    viewport()->update();
}

// ---- sheet ------------------------------------------------------------------------------------

OpportunitiesSheet::OpportunitiesSheet(QList<GapRow> gap, StorePlatform platform, PollClock &clock, QWidget *parent)
    : QDialog(parent), m_model(new OpportunitiesTableModel(std::move(gap), platform, this)), m_clock(clock)
{
    setUpSheet(this, QStringLiteral("Keyword opportunities"), QSize(880, 560));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->setSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(panelkit::label(QStringLiteral("Keyword opportunities"), 15, 600, Theme::Role::textPrimary));
    titles->addWidget(panelkit::label(QStringLiteral("Terms competitors rank for that you don’t track yet"), 11, 400,
                                      Theme::Role::textSecondary));
    header->addLayout(titles);
    header->addStretch(1);
    // Asks the model, because `gap` was moved into it and must not be read here. With nothing to
    // filter or copy neither button is made, so m_filter and m_copyAll stay null and later code
    // has to test them.
    if (!m_model->gap().isEmpty()) {
        m_filter = new KeywordFilterButton;
        m_filter->setShowListingScope(false);
        // Platforms that show demand bands instead of a popularity score need the filter to offer
        // the matching choice.
        m_filter->setDemandMode(usesDemandBands(platform));
        connect(m_filter, &KeywordFilterButton::filterChanged, this, &OpportunitiesSheet::setFilter);
        header->addWidget(m_filter);
        m_copyAll = new AppButton(QStringLiteral("Copy all"), QStringLiteral("doc.on.doc"), AppButtonVariant::ghost, AppButtonSize::small);
        connect(m_copyAll, &QAbstractButton::clicked, this, &OpportunitiesSheet::copyAll);
        header->addWidget(m_copyAll);
    }
    header->addWidget(doneButton(this));
    v->addLayout(header);
    v->addWidget(panelkit::hairline());

    // The order in which pages are added is fixed: refreshBody selects them by index, 0 for no
    // gaps, 1 for no match and 2 for the table. bodyState reports the current page's object name,
    // so each page needs one.
    m_body = new QStackedWidget;
    m_body->addWidget(unavailableView(QStringLiteral("sparkles"), QStringLiteral("No gaps found"), QStringLiteral("empty")));
    auto *noMatch = panelkit::label(QStringLiteral("No keywords match the filter."), 13, 400, Theme::Role::textSecondary);
    noMatch->setObjectName(QStringLiteral("noMatch"));
    noMatch->setAlignment(Qt::AlignCenter);
    m_body->addWidget(noMatch);
    m_table = new OpportunitiesTable(*m_model);
    m_table->setObjectName(QStringLiteral("table"));
    // The table only asks; the sheet decides whether the term is new before anything reaches the
    // page.
    connect(m_table, &OpportunitiesTable::addRequested, this, &OpportunitiesSheet::addTerm);
    m_body->addWidget(m_table);
    v->addWidget(m_body, 1);
    connect(m_model, &M::rowsRebuilt, this, &OpportunitiesSheet::refreshBody);
    // The model does not signal for the rows it built at construction, so the first page is chosen
    // here.
    refreshBody();
    // The table, not the first header button, takes the keyboard when the sheet opens.
    m_table->setFocus();
}

QString OpportunitiesSheet::bodyState() const
{
    return m_body->currentWidget()->objectName();
}

void OpportunitiesSheet::refreshBody()
{
    // The empty gap is tested first, since it also has no rows and would otherwise read as a
    // filter without matches. With no active filter every gap row is shown, so zero rows beside a
    // non-empty gap means that the filter hid them all.
    if (m_model->gap().isEmpty())
        m_body->setCurrentIndex(0);
    else if (m_model->filter().activeCount() >= 1 && m_model->rowCount() == 0)
        m_body->setCurrentIndex(1);
    else
        m_body->setCurrentIndex(2);
}

// Reached both from the button's filterChanged and from callers outside. The button is updated
// only when it differs, so its own change is not sent back to it; should the update make it
// signal, the second pass finds equal filters and the model returns early.
void OpportunitiesSheet::setFilter(const KeywordFilterState &filter)
{
    if (m_filter && m_filter->filter() != filter)
        m_filter->setFilter(filter);
    m_model->setFilter(filter);
}

void OpportunitiesSheet::copyAll()
{
    // Takes the model's visible rows, so the text follows the current filter and sort and leaves
    // out hidden terms.
    copyToPasteboard(joinedTerms(m_model->visibleRows()), false);
    // Pressed at 0 and again at 1.5 seconds, the button reads "Copied" until the first wait ends
    // at 2 seconds.
    setCopiedAll(true);
    // Each press waits on its own; the first wait to end shows "Copy all" again.
    QCoro::connect(clearCopiedAfterDelay(QPointer<OpportunitiesSheet>(this), &m_clock), this, [] {});
}

// Static, with its arguments taken by value, because the sheet is deleted on close and may be gone
// before the wait ends: the coroutine keeps its own QPointer, which turns null then, where a
// captured `this` would dangle. The clock is a plain pointer and must outlive the wait.
QCoro::Task<void> OpportunitiesSheet::clearCopiedAfterDelay(QPointer<OpportunitiesSheet> sheet, PollClock *clock)
{
    co_await clock->sleep(std::chrono::milliseconds(copiedMs));
    // Must be tested after the wait, not before it, as the sheet can close during those two
    // seconds.
    if (sheet)
        sheet->setCopiedAll(false);
}

void OpportunitiesSheet::setCopiedAll(bool copied)
{
    // The flag is kept even without a button, which exists only when the gap had rows.
    m_copiedAll = copied;
    if (m_copyAll)
        m_copyAll->setTitle(copied ? QStringLiteral("Copied") : QStringLiteral("Copy all"));
}

void OpportunitiesSheet::addTerm(const QString &term)
{
    // markAdded is true only the first time for a term, so repeated presses, or two rows with the
    // same term, do not make the page track it twice.
    if (m_model->markAdded(term))
        emit termAdded(term);
}

#include "moc_OpportunitiesSheet.cpp"
