#include "keywords/lists/ListKeywordTable.h"

#include "keywords/research/VerdictBadge.h"
#include "ui/Countries.h"
#include "ui/Formatting.h"
#include "ui/IconImageCache.h"
#include "ui/StoreMarks.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/table/TableDelegates.h"
#include "ui/table/TableWiring.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
using Col = ListKeywordTableModel::Column;

const KeywordListRow *rowOf(const QModelIndex &index)
{
    return reinterpret_cast<const KeywordListRow *>(index.data(ListKeywordTableModel::RowRole).value<quintptr>());
}

std::optional<int> optInt(const std::optional<qint64> &v)
{
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

QString termHelp(const KeywordListRow &row)
{
    return QStringLiteral("Show apps ranking for “") + row.keyword.term + QStringLiteral("”");
}
} // namespace

ListKeywordTable::ListKeywordTable(ListKeywordTableModel &model, QWidget *parent) : DataTableView(parent), m_model(model)
{
    setModel(&m_model);
    setAccessibleName(QStringLiteral("Keywords"));
    setupColumns();
    dataHeader()->setCheckboxColumn(Col::selectColumn);
    QHash<int, std::function<void()>> sorts;
    for (int column : {Col::keywordColumn, Col::popularityColumn, Col::difficultyColumn, Col::resultsColumn})
        sorts.insert(column, [this, column] { m_model.sortBy(fieldOf(column)); });
    tablewiring::connectSorts(this, std::move(sorts));
    syncHeader();

    connect(dataHeader(), &DataTableHeader::checkboxClicked, &m_model, &ListKeywordTableModel::toggleSelectAll);
    connect(&m_model.store(), &KeywordListDetailViewModel::sortChanged, this, &ListKeywordTable::syncHeader);
    tablewiring::repaintOnSelection(this, &m_model, &ListKeywordTableModel::selectionChanged);
    connect(&m_model, &ListKeywordTableModel::columnsChanged, this, &ListKeywordTable::applyColumns);
    connect(this, &DataTableView::commandClicked, this, [this](int row) {
        if (const KeywordListRow *r = m_model.rowAt(row))
            m_model.toggleSelection(r->id());
    });
    connect(this, &DataTableView::shiftClicked, this, [this](int row) {
        if (const KeywordListRow *r = m_model.rowAt(row))
            m_model.extendSelection(r->id());
    });
    connect(this, &DataTableView::widthChanged, &m_model, &ListKeywordTableModel::setTableWidth);
    setClickableTest([](const QModelIndex &index, const QPoint &) {
        return index.column() == Col::selectColumn || index.column() == Col::appsColumn || index.column() == Col::removeColumn;
    });

    m_icons = [](const QString &url, int size) {
        const auto image = IconImageCache::shared().memoryImage(QUrl(url));
        if (!image)
            return QPixmap();
        return QPixmap::fromImage(image->scaled(size * 2, size * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    };
    connect(&IconImageCache::shared(), &IconImageCache::loadFinished, viewport(), qOverload<>(&QWidget::update));
}

KeywordListDetailViewModel::SortField ListKeywordTable::fieldOf(int column)
{
    using F = KeywordListDetailViewModel::SortField;
    switch (column) {
    case Col::popularityColumn: return F::popularity;
    case Col::difficultyColumn: return F::difficulty;
    case Col::resultsColumn: return F::results;
    default: return F::keyword;
    }
}

void ListKeywordTable::setupColumns()
{
    auto *check = new CheckboxDelegate(this);
    connect(check, &CheckboxDelegate::toggled, this, [this](const QModelIndex &index) {
        if (const KeywordListRow *r = rowOf(index))
            m_model.toggleSelection(r->id());
    });
    setItemDelegateForColumn(Col::selectColumn, check);

    auto *keyword = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const KeywordListRow *r = rowOf(index);
        if (!r)
            return;
        p.save();
        const QFont f = appFont(14, 500);
        p.setFont(f);
        p.setPen(Theme::textPrimary());
        p.drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetrics(f).elidedText(r->keyword.term, Qt::ElideRight, o.rect.width()));
        p.restore();
    });
    keyword->setHelpText([](const QModelIndex &index, const QPoint &, const QRect &) {
        const KeywordListRow *r = rowOf(index);
        return r ? r->keyword.term : QString();
    });
    setItemDelegateForColumn(Col::keywordColumn, keyword);

    auto *country = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const KeywordListRow *r = rowOf(index);
        if (!r)
            return;
        p.save();
        const QFont f = appFont(11, 400);
        p.setFont(f);
        p.setPen(Theme::textSecondary());
        const QString text = flagEmoji(r->country) + QLatin1Char(' ') + r->country.toUpper();
        p.drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
        const StorePlatform platform = r->effectivePlatform();
        if (usesDemandBands(platform)) {
            const int x = o.rect.left() + QFontMetrics(f).horizontalAdvance(text) + 4;
            StoreIcon::paintMark(p, QRectF(x, o.rect.center().y() - 5 + 0.5, 10, 10), platform, Theme::textSecondary());
        }
        p.restore();
    });
    country->setHelpText([](const QModelIndex &index, const QPoint &, const QRect &) {
        const KeywordListRow *r = rowOf(index);
        return r && usesDemandBands(r->effectivePlatform()) ? displayName(r->effectivePlatform()) : QString();
    });
    setItemDelegateForColumn(Col::countryColumn, country);

    auto *popularity = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const KeywordListRow *r = rowOf(index);
        if (!r)
            return;
        if (r->pending) {
            p.save();
            p.setFont(appFont(11, 400));
            p.setPen(Theme::textTertiary());
            p.drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("analyzing…"));
            p.restore();
            return;
        }
        if (usesDemandBands(r->effectivePlatform())) {
            tablepaint::paintDemandMeter(p, o.rect, o.rect.left(), r->demand ? std::optional<int>(int(r->demand->band)) : std::nullopt,
                                         r->demand ? r->demand->label : QString(), true);
            return;
        }
        tablepaint::paintMetricBadge(p, o.rect, o.rect.left(), optInt(r->popularity), tablepaint::MetricKind::popularity,
                                     r->popularitySource, 26, 68);
        tablepaint::paintSourceTag(p, o.rect, o.rect.left() + tablepaint::metricBadgeWidth(26, 68) + 6, r->popularitySource);
    });
    popularity->setHelpText([](const QModelIndex &index, const QPoint &pos, const QRect &) -> QString {
        const KeywordListRow *r = rowOf(index);
        if (!r || r->pending)
            return {};
        if (usesDemandBands(r->effectivePlatform()))
            return r->demand ? r->demand->label + QStringLiteral(" demand (estimate)") : QString();
        const int tagX = tablepaint::metricBadgeWidth(26, 68) + 6;
        if (pos.x() >= tagX && pos.x() < tagX + 38)
            return tablepaint::sourceTagHelp(r->popularitySource);
        return {};
    });
    setItemDelegateForColumn(Col::popularityColumn, popularity);

    auto *difficulty = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        if (const KeywordListRow *r = rowOf(index))
            tablepaint::paintMetricBadge(p, o.rect, o.rect.left(), optInt(r->difficulty), tablepaint::MetricKind::difficulty, std::nullopt, 26, 68);
    });
    setItemDelegateForColumn(Col::difficultyColumn, difficulty);

    auto *verdict = new BadgeDelegate([](const QModelIndex &index) -> std::optional<tablepaint::CapsuleBadge> {
        const KeywordListRow *r = rowOf(index);
        if (!r)
            return std::nullopt;
        const StorePlatform platform = r->effectivePlatform();
        const auto v = VerdictBadge::verdict(popularityValue(platform, optInt(r->popularity), r->demand), optInt(r->difficulty),
                                             usesDemandBands(platform) ? std::nullopt : r->popularitySource);
        return tablepaint::CapsuleBadge{v.label, v.symbol, VerdictBadge::toneColor(v.tone)};
    });
    setItemDelegateForColumn(Col::verdictColumn, verdict);

    auto *results = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const KeywordListRow *r = rowOf(index);
        if (!r)
            return;
        p.save();
        p.setFont(tabularDigits(appFont(12, 400)));
        p.setPen(Theme::textSecondary());
        p.drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft, groupedInteger(r->resultsCount));
        p.restore();
    });
    setItemDelegateForColumn(Col::resultsColumn, results);

    auto *apps = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const KeywordListRow *r = rowOf(index);
        if (!r)
            return;
        const QList<CompetitorApp> ranking = r->appsInRanking.value_or(QList<CompetitorApp>());
        if (ranking.isEmpty()) {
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
        const int shown = int(std::min<qsizetype>(4, ranking.size()));
        for (int i = 0; i < shown; ++i) {
            const auto &url = ranking.at(i).iconUrl;
            icons.append(url && m_icons ? m_icons(*url, 22) : QPixmap());
        }
        tablepaint::paintIconStack(p, o.rect, o.rect.left(), icons, int(ranking.size()), 22);
    });
    apps->setClickHandler([this](const QModelIndex &index, const QPoint &, const QRect &) {
        const KeywordListRow *r = rowOf(index);
        if (!r)
            return false;
        emit rankingAppsRequested(*r);
        return true;
    });
    apps->setHelpText([](const QModelIndex &index, const QPoint &, const QRect &) {
        const KeywordListRow *r = rowOf(index);
        return r ? termHelp(*r) : QString();
    });
    setItemDelegateForColumn(Col::appsColumn, apps);

    auto *remove = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        QColor c = Theme::negativeRed();
        if (hoveredRow() != index.row())
            c.setAlphaF(0.75);
        paintSymbol(p, QRectF(o.rect.left() + (o.rect.width() - 13) / 2.0, o.rect.center().y() - 6.5 + 0.5, 13, 13), QStringLiteral("xmark"), c);
    });
    remove->setClickHandler([this](const QModelIndex &index, const QPoint &, const QRect &) {
        const KeywordListRow *r = rowOf(index);
        if (!r)
            return false;
        emit removeRequested(*r);
        return true;
    });
    remove->setHelpText([](const QModelIndex &, const QPoint &, const QRect &) { return QStringLiteral("Remove from list"); });
    setItemDelegateForColumn(Col::removeColumn, remove);

    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(Col::keywordColumn, QHeaderView::Stretch);
    const int verdictWidth =
        std::max(186, tablepaint::capsuleSize({QStringLiteral("Below measurable demand"), QStringLiteral("minus"), QColor()}).width());
    const QList<std::pair<int, int>> widths = {
        {Col::selectColumn, 26},     {Col::countryColumn, 60}, {Col::popularityColumn, 150}, {Col::difficultyColumn, 100},
        {Col::verdictColumn, verdictWidth}, {Col::resultsColumn, 64}, {Col::appsColumn, 96}, {Col::removeColumn, 26},
    };
    for (const auto &[column, width] : widths)
        setColumnWidth(column, columnWidthFor(column, width));
    applyColumns();
}

void ListKeywordTable::applyColumns()
{
    setColumnHidden(Col::countryColumn, !m_model.showsCountryColumn());
    setColumnHidden(Col::resultsColumn, !m_model.showsResultsColumn());
    viewport()->update();
}

void ListKeywordTable::syncHeader()
{
    using F = KeywordListDetailViewModel::SortField;
    const auto &sort = m_model.store().sort();
    int column = Col::keywordColumn;
    switch (sort.field) {
    case F::keyword: column = Col::keywordColumn; break;
    case F::popularity: column = Col::popularityColumn; break;
    case F::difficulty: column = Col::difficultyColumn; break;
    case F::results: column = Col::resultsColumn; break;
    }
    dataHeader()->setActiveSort(column, sort.ascending);
}
