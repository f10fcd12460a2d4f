#include "keywords/research/KeywordResultsTable.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/table/TableDelegates.h"
#include "ui/table/TableWiring.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
// The row's result, copied out of the model by index (none while the row is pending).
std::optional<KeywordResult> resultOf(const QModelIndex &index)
{
    return tableroles::rowValue<KeywordResult>(index);
}

std::optional<QString> optString(const std::optional<QString> &s)
{
    return s;
}

// x of the trend sparkline inside the popularity cell: its trailing edge.
int sparkX(const QRect &cell)
{
    return cell.right() - 48 + 1;
}
} // namespace

KeywordResultsTable::KeywordResultsTable(KeywordResultsModel &model, QWidget *parent) : DataTableView(parent), m_model(model)
{
    setModel(&m_model);
    setAccessibleName(QStringLiteral("Keyword results"));
    setupColumns();
    dataHeader()->setCheckboxColumn(KeywordResultsModel::selectColumn);
    using F = KeywordResultsModel::ResearchSortField;
    tablewiring::connectSorts(this, {{KeywordResultsModel::keywordColumn, [this] { m_model.sortBy(F::keyword); }},
                                     {KeywordResultsModel::popularityColumn, [this] { m_model.sortBy(F::popularity); }},
                                     {KeywordResultsModel::difficultyColumn, [this] { m_model.sortBy(F::difficulty); }},
                                     {KeywordResultsModel::competitorsColumn, [this] { m_model.sortBy(F::competitors); }}});
    syncHeader();

    connect(dataHeader(), &DataTableHeader::checkboxClicked, &m_model, &KeywordResultsModel::toggleSelectAll);
    connect(&m_model, &KeywordResultsModel::sortChanged, this, &KeywordResultsTable::syncHeader);
    tablewiring::repaintOnSelection(this, &m_model, &KeywordResultsModel::selectionChanged);
    connect(this, &DataTableView::commandClicked, this, [this](int row) { m_model.toggleSelection(m_model.termAt(row)); });
    connect(this, &DataTableView::shiftClicked, this, [this](int row) { m_model.extendSelection(m_model.termAt(row)); });
    connect(this, &DataTableView::escapePressed, &m_model, &KeywordResultsModel::clearSelection);
    connect(this, &DataTableView::hoveredRowChanged, this, [this](int row) {
        if (m_spark)
            m_spark->setHoveredIndex(row >= 0 ? m_model.index(row, KeywordResultsModel::popularityColumn) : QModelIndex());
    });
    connect(&m_model.researchModel(), &KeywordResearchViewModel::platformChanged, this, &KeywordResultsTable::updateColumnWidths);
    setClickableTest([this](const QModelIndex &index, const QPoint &pos) {
        switch (index.column()) {
        case KeywordResultsModel::selectColumn:
        case KeywordResultsModel::removeColumn:
            return true;
        case KeywordResultsModel::competitorsColumn:
            return resultOf(index).has_value();
        case KeywordResultsModel::popularityColumn:
            return !m_compact && m_spark && resultOf(index).has_value()
                && m_spark->hitTest(contentRect(visualRect(index), index.column()), pos, index);
        default:
            return false;
        }
    });
    connect(this, &DataTableView::widthChanged, this, [this](int w) { applyWidth(w); });

    // Competitor icons come from the shared cache's memory; rows repaint as icons arrive.
    m_icons = [](const QString &url, int size) {
        const auto image = IconImageCache::shared().memoryImage(QUrl(url));
        if (!image)
            return QPixmap();
        return QPixmap::fromImage(image->scaled(size * 2, size * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    };
    connect(&IconImageCache::shared(), &IconImageCache::loadFinished, viewport(), qOverload<>(&QWidget::update));
}

QString KeywordResultsTable::termOf(const QModelIndex &index) const
{
    return index.data(KeywordResultsModel::TermRole).toString();
}

void KeywordResultsTable::setupColumns()
{
    // Selection checkbox.
    auto *check = new CheckboxDelegate(this);
    connect(check, &CheckboxDelegate::toggled, this, [this](const QModelIndex &index) { m_model.toggleSelection(termOf(index)); });
    setItemDelegateForColumn(KeywordResultsModel::selectColumn, check);

    // The term; a pending row whose polling gave up carries its note across the value columns.
    auto *keyword = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        p.save();
        const QFont f = appFont(14, 500);
        p.setFont(f);
        p.setPen(Theme::textPrimary());
        const QString term = termOf(index);
        const QString note = index.data(tableroles::RowNoteRole).toString();
        QRect textRect = o.rect;
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetrics(f).elidedText(term, Qt::ElideRight, textRect.width()));
        if (!note.isEmpty()) {
            // From the first value column to the remove column.
            const int firstValue = m_compact ? KeywordResultsModel::popularityColumn : KeywordResultsModel::countryColumn;
            const int left = columnViewportPosition(firstValue);
            const int right = columnViewportPosition(KeywordResultsModel::removeColumn) - gap;
            const QRect noteRect(left, o.rect.top(), right - left, o.rect.height());
            p.setFont(appFont(11, 400));
            p.setPen(Theme::textSecondary());
            p.setClipping(false);
            p.drawText(noteRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                       QFontMetrics(p.font()).elidedText(note, Qt::ElideRight, noteRect.width()));
        }
        p.restore();
    });
    keyword->setHelpText([this](const QModelIndex &index, const QPoint &, const QRect &) {
        return resultOf(index) ? termOf(index) : QString();
    });
    setItemDelegateForColumn(KeywordResultsModel::keywordColumn, keyword);

    // Country.
    auto *country = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &) {
        p.save();
        p.setFont(appFont(11, 400));
        p.setPen(Theme::textSecondary());
        const QString code = m_model.researchModel().country();
        p.drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, QString(flagEmoji(code) + QLatin1Char(' ') + code.toUpper()));
        p.restore();
    });
    setItemDelegateForColumn(KeywordResultsModel::countryColumn, new SkeletonDelegate(country, 30, this, this));

    // Popularity: demand meter on the band stores; score, source tag and trend on the App Store.
    m_spark = new SparklineDelegate(KeywordResultsModel::TrendRole, QStringLiteral("View popularity history"), this);
    m_spark->setXOffset([](const QModelIndex &, const QRect &cell) { return sparkX(cell); });
    auto *popularity = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = resultOf(index);
        if (!r)
            return;
        const StorePlatform platform = r->platform.value_or(StorePlatform::ios);
        if (usesDemandBands(platform)) {
            tablepaint::paintDemandMeter(p, o.rect, o.rect.left(), r->demand ? std::optional<int>(int(r->demand->band)) : std::nullopt,
                                         r->demand ? r->demand->label : QString(), false);
            return;
        }
        tablepaint::paintMetricBadge(p, o.rect, o.rect.left(), r->popularity, tablepaint::MetricKind::popularity, optString(r->popularitySource));
        tablepaint::paintSourceTag(p, o.rect, o.rect.left() + tablepaint::metricBadgeWidth() + 6, r->popularitySource);
        if (!m_compact)
            m_spark->paintAt(p, o.rect, sparkX(o.rect), index, hoveredRow() == index.row());
    });
    popularity->setClickHandler([this](const QModelIndex &index, const QPoint &pos, const QRect &cell) {
        const QPoint viewPos = pos + cell.topLeft();
        if (!m_compact && resultOf(index) && m_spark->hitTest(cell, viewPos, index)) {
            emit trendRequested(termOf(index));
            return true;
        }
        return false;
    });
    popularity->setHelpText([this](const QModelIndex &index, const QPoint &pos, const QRect &cell) -> QString {
        const auto r = resultOf(index);
        if (!r)
            return {};
        const StorePlatform platform = r->platform.value_or(StorePlatform::ios);
        if (usesDemandBands(platform)) {
            const QString note = platform == StorePlatform::android
                ? QStringLiteral("Estimated from Google Play search signals. Google does not publish search volume.")
                : QStringLiteral("Estimated from Mac App Store search signals. Apple does not publish Mac App Store search popularity.");
            return r->demand ? QString(r->demand->label + QStringLiteral(" demand (estimate). ") + note) : note;
        }
        const QPoint viewPos = pos + cell.topLeft();
        if (!m_compact && m_spark->hitTest(cell, viewPos, index))
            return QStringLiteral("View popularity history");
        const int tagX = tablepaint::metricBadgeWidth() + 6;
        if (pos.x() >= tagX && pos.x() < tagX + 38)
            return tablepaint::sourceTagHelp(r->popularitySource);
        if (!r->popularity && r->popularitySource == QStringLiteral("below_floor") && pos.x() < tagX)
            return QStringLiteral("Below measurable demand");
        return {};
    });
    auto *popularitySkeleton = new SkeletonDelegate(popularity, 118, this, this);
    setItemDelegateForColumn(KeywordResultsModel::popularityColumn, popularitySkeleton);

    // Difficulty.
    auto *difficulty = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        if (const auto r = resultOf(index))
            tablepaint::paintMetricBadge(p, o.rect, o.rect.left(), r->difficulty, tablepaint::MetricKind::difficulty, std::nullopt);
    });
    setItemDelegateForColumn(KeywordResultsModel::difficultyColumn, new SkeletonDelegate(difficulty, 78, this, this));

    // Verdict.
    auto *verdict = new BadgeDelegate([](const QModelIndex &index) -> std::optional<tablepaint::CapsuleBadge> {
        const auto r = resultOf(index);
        if (!r)
            return std::nullopt;
        const StorePlatform platform = r->platform.value_or(StorePlatform::ios);
        const auto v = VerdictBadge::verdict(popularityValue(platform, r->popularity, r->demand), r->difficulty,
                                             usesDemandBands(platform) ? std::nullopt : r->popularitySource);
        return tablepaint::CapsuleBadge{v.label, v.symbol, VerdictBadge::toneColor(v.tone)};
    });
    setItemDelegateForColumn(KeywordResultsModel::verdictColumn, new SkeletonDelegate(verdict, 120, this, this));

    // Competitors: the first icons, or "View" when the store listed none.
    auto *competitors = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = resultOf(index);
        if (!r)
            return;
        if (r->competitors.isEmpty()) {
            p.save();
            const QColor accent = Theme::accentBlue();
            paintSymbol(p, QRectF(o.rect.left(), o.rect.center().y() - 5.5 + 0.5, 11, 11), QStringLiteral("square.stack.3d.up.fill"), accent);
            p.setFont(appFont(11, 500));
            p.setPen(accent);
            p.drawText(QRect(o.rect.left() + 15, o.rect.top(), o.rect.width() - 15, o.rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                       QStringLiteral("View"));
            p.restore();
            return;
        }
        QList<QPixmap> icons;
        const int shown = int(std::min<qsizetype>(4, r->competitors.size()));
        for (int i = 0; i < shown; ++i) {
            const auto &url = r->competitors.at(i).iconUrl;
            icons.append(url && m_icons ? m_icons(*url, 22) : QPixmap());
        }
        tablepaint::paintIconStack(p, o.rect, o.rect.left(), icons, int(r->competitors.size()), 22);
    });
    competitors->setClickHandler([this](const QModelIndex &index, const QPoint &, const QRect &) {
        if (!resultOf(index))
            return false;
        emit competitorsRequested(termOf(index));
        return true;
    });
    competitors->setHelpText([this](const QModelIndex &index, const QPoint &, const QRect &) {
        return resultOf(index) ? QString(QStringLiteral("Show apps ranking for “") + termOf(index) + QStringLiteral("”")) : QString();
    });
    setItemDelegateForColumn(KeywordResultsModel::competitorsColumn, new SkeletonDelegate(competitors, 62, this, this));

    // Remove.
    auto *remove = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        QColor c = Theme::negativeRed();
        if (hoveredRow() != index.row())
            c.setAlphaF(0.75);
        paintSymbol(p, QRectF(o.rect.left() + (o.rect.width() - 13) / 2.0, o.rect.center().y() - 6.5 + 0.5, 13, 13), QStringLiteral("xmark"), c);
    });
    remove->setClickHandler([this](const QModelIndex &index, const QPoint &, const QRect &) {
        m_model.researchModel().removeTerm(termOf(index));
        return true;
    });
    remove->setHelpText([](const QModelIndex &, const QPoint &, const QRect &) { return QStringLiteral("Remove keyword"); });
    setItemDelegateForColumn(KeywordResultsModel::removeColumn, remove);

    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(KeywordResultsModel::keywordColumn, QHeaderView::Stretch);
    updateColumnWidths();
}

void KeywordResultsTable::applyWidth(int width)
{
    m_width = width;
    const bool compact = compactFor(width);
    if (compact == m_compact && isColumnHidden(KeywordResultsModel::countryColumn) == compact)
        return;
    m_compact = compact;
    updateColumnWidths();
}

void KeywordResultsTable::updateColumnWidths()
{
    setColumnHidden(KeywordResultsModel::countryColumn, m_compact);
    const int popularity = int(popularityColumnWidth(m_model.researchModel().platform(), m_compact));
    const QList<std::pair<int, int>> widths = {
        {KeywordResultsModel::selectColumn, 26},     {KeywordResultsModel::countryColumn, 60},
        {KeywordResultsModel::popularityColumn, popularity}, {KeywordResultsModel::difficultyColumn, 100},
        // At least 186, and wide enough for the longest verdict, which is never truncated.
        {KeywordResultsModel::verdictColumn,
         std::max(186, tablepaint::capsuleSize({QStringLiteral("Below measurable demand"), QStringLiteral("minus"), QColor()}).width())},   {KeywordResultsModel::competitorsColumn, 104},
        {KeywordResultsModel::removeColumn, 26},
    };
    for (const auto &[column, width] : widths)
        setColumnWidth(column, columnWidthFor(column, width));
    viewport()->update();
}

void KeywordResultsTable::syncHeader()
{
    using F = KeywordResultsModel::ResearchSortField;
    const auto &sort = m_model.sort();
    int column = KeywordResultsModel::keywordColumn;
    switch (sort.field) {
    case F::keyword: column = KeywordResultsModel::keywordColumn; break;
    case F::popularity: column = KeywordResultsModel::popularityColumn; break;
    case F::difficulty: column = KeywordResultsModel::difficultyColumn; break;
    case F::competitors: column = KeywordResultsModel::competitorsColumn; break;
    }
    dataHeader()->setActiveSort(column, sort.ascending);
}
