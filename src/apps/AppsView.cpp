/*
 * Builds and updates the page of tracked apps and keyword lists: header statistics, tab strip,
 * import banner, store search, and the sortable roster. The constructor builds each widget once,
 * and the refresh methods then fill them from the view model and the stored settings whenever the
 * model reports a change. Tab, sort and country filters live only in the settings, so an action
 * writes there first and then refreshes the part that reads it back. Loads, searches, removals and
 * imports run as coroutines started from the view, and their results come back through the model's
 * change signal.
 */
#include "apps/AppsView.h"

#include "app/AppContext.h"
#include "app/AppRouter.h"
#include "app/SectionRegistry.h"
#include "apps/AppsViewParts.h"
#include "apps/NewAppsListSheet.h"
#include "appstoreconnect/AdminKeyStore.h"
#include "appstoreconnect/OwnedAppsImporter.h"
#include "platform/Desktop.h"
#include "ui/AppIconView.h"
#include "ui/Countries.h"
#include "ui/Formatting.h"
#include "ui/IconImageCache.h"
#include "ui/StoreMarks.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/charts/WebSparkline.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/DemandViews.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/PageTabButton.h"
#include "ui/controls/Retire.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/table/DataTableView.h"
#include "ui/table/RowActivation.h"
#include "ui/table/TableDelegates.h"
#include "ui/table/TableRoles.h"
#include "ui/controls/HairlineDivider.h"

#include <QHBoxLayout>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

using appsview::label;
using appsview::OutlinedCard;
using appsview::appCellMarkRect;
using appsview::paintAppCell;
using appsview::paintNumberCell;

namespace {

// Each call opens the application's default settings. QSettings objects for the same location in
// one process see each other's writes at once, so a value set through one call can be read through
// the next.
QSettings settings() { return QSettings(); }


// The import banner's tinted container.
class BannerBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the centre of the one-pixel border on pixel centres, so it is
        // drawn sharp and isn't cut off at the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(path, Theme::opacity(Theme::accentBlue(), 0.08));
        p.setPen(QPen(Theme::opacity(Theme::accentBlue(), 0.25), 1));
        p.drawPath(path);
    }
};

// A tab of the strip: the title, a count badge from 1, and a bar under the selected tab.
class TabButton : public PageTabButton {
public:
    TabButton(const QString &title, QWidget *parent) : PageTabButton(title, parent) { setCursor(Qt::PointingHandCursor); }
    QSize sizeHint() const override
    {
        // The width is measured in the selected weight even for an unselected tab, so selecting a
        // tab doesn't shift its neighbours. The 20 covers 10 pixels on each side of the title; a
        // badge adds a gap of 6 and 10 of its own padding, the same numbers paintEvent uses, so
        // the two must change together.
        const QFontMetrics fm(appFont(13, 600));
        int w = fm.horizontalAdvance(title()) + 20;
        if (count())
            w += 6 + QFontMetrics(appFont(10, 600)).horizontalAdvance(countText()) + 10;
        return QSize(w, fm.height() + 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool selected = isSelected();
        const QFont font = appFont(13, selected ? 600 : 400);
        p.setFont(font);
        p.setPen(selected ? Theme::textPrimary() : Theme::textSecondary());
        const QFontMetrics fm(font);
        const int textWidth = fm.horizontalAdvance(title());
        // Title and badge are centred in the height less 2, because the bottom two pixels belong
        // to the selected tab's bar.
        p.drawText(QRect(10, 0, textWidth, height() - 2), Qt::AlignVCenter | Qt::AlignLeft, title());
        if (count()) {
            const QString text = countText();
            const QFont badgeFont = appFont(10, 600);
            const int bw = QFontMetrics(badgeFont).horizontalAdvance(text) + 10;
            const int bh = QFontMetrics(badgeFont).height() + 2;
            // The badge starts 6 pixels after the title as measured in the font now in use, and
            // its corner radius of half its height makes the ends round.
            const QRectF badge(10 + textWidth + 6, (height() - 2 - bh) / 2.0, bw, bh);
            QPainterPath path;
            path.addRoundedRect(badge, bh / 2.0, bh / 2.0);
            p.fillPath(path, Theme::subtleFill());
            p.setFont(badgeFont);
            p.setPen(Theme::textSecondary());
            p.drawText(badge, Qt::AlignCenter, text);
        }
        if (selected)
            p.fillRect(QRect(0, height() - 2, width(), 2), Theme::textPrimary());
        // The ring goes round the whole tab, its underline too (which runs to its corners).
        paintFocusRing(p, QRectF(rect()), 1);
    }
};

QString placeholderFor(StorePlatform platform)
{
    switch (platform) {
    case StorePlatform::android: return QStringLiteral("Search by name, package name or Play link…");
    case StorePlatform::mac: return QStringLiteral("Search the Mac App Store to track an app…");
    case StorePlatform::ios: break;
    }
    // The iOS case breaks out of the switch to this text, which also covers a value outside the
    // enum.
    return QStringLiteral("Search the App Store to track an app…");
}


// A statistic of the header: the value above the upper-case label, trailing-aligned.
QWidget *statEntry(const QString &title, QLabel **value, QWidget *parent)
{
    // The value label is handed back through the pointer so that refreshHeader can update it
    // later; the returned box owns both labels. The value starts as a dash until the first
    // refresh.
    auto *box = new QWidget(parent);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    *value = label(QStringLiteral("-"), 24, 600, Theme::Role::textPrimary, box);
    (*value)->setAlignment(Qt::AlignRight);
    auto *caption = label(title.toUpper(), 10, 500, Theme::Role::textSecondary, box);
    caption->setAlignment(Qt::AlignRight);
    l->addWidget(*value);
    l->addWidget(caption);
    return box;
}

class VerticalRule : public QWidget {
public:
    explicit VerticalRule(QWidget *parent) : QWidget(parent) { setFixedSize(1, 34); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::hairline()); }
};


} // namespace

// The model is kept by reference and must outlive the view. The router, importer and key store may
// be null: opening a row then does nothing, and the import uses the model's own path. All widgets
// have to exist before the final refresh, which writes to them without checking for null.
AppsView::AppsView(AppsViewModel &model, AppRouter *router, QWidget *parent, OwnedAppsImporter *importer,
                   AdminKeyStore *adminKeys)
    : QScrollArea(parent), m_model(model), m_router(router), m_importer(importer), m_adminKeys(adminKeys)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::makePageScroll(this);
    // The sections' one column (1080 with its padding): switching sections keeps the page's edges.
    const kit::PageColumn column = kit::makePageColumn(this, 1080);
    column.page->setAutoFillBackground(false);
    QWidget *content = column.column;
    QVBoxLayout *layout = column.layout;
    layout->setSpacing(22);

    m_offline = new OfflineBanner(content);
    layout->addWidget(m_offline);
    layout->addWidget(buildHeader());
    layout->addWidget(buildTabStrip());
    m_tabs = new QStackedWidget(content);
    // The page order is fixed: refreshTabs selects index 0 for the apps and index 1 for the lists.
    m_tabs->addWidget(buildAppsTab());
    m_tabs->addWidget(buildListsTab());
    layout->addWidget(m_tabs);
    layout->addStretch(1);

    // The palette goes to the scroll area, its viewport and the page widget, so no part of the
    // page keeps the old colour. It holds a resolved colour, not a theme role, and so has to be
    // set again at each theme change.
    auto applyBackground = [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Theme::pageBackground());
        setPalette(pal);
        viewport()->setPalette(pal);
        viewport()->setAutoFillBackground(true);
        widget()->setPalette(pal);
    };
    applyBackground();
    connect(&Theme::shared(), &Theme::changed, this, applyBackground);
    connect(&m_model, &AppsViewModel::changed, this, &AppsView::refresh);
    // Import progress and key changes touch only the banner and search area, so these signals skip
    // the roster and the lists.
    if (m_importer)
        connect(m_importer, &OwnedAppsImporter::phaseChanged, this, &AppsView::refreshSearch);
    if (m_adminKeys) {
        connect(m_adminKeys, &AdminKeyStore::credentialsChanged, this, &AppsView::refreshSearch);
        connect(m_adminKeys, &AdminKeyStore::readErrorChanged, this, &AppsView::refreshSearch);
    }
    // Icons are fetched in the background after refreshRoster asks for them. The rows themselves
    // don't change when one arrives, so the table has to be told to repaint.
    connect(&IconImageCache::shared(), &IconImageCache::loadFinished, this, [this] { m_rosterTable->viewport()->update(); });
    refresh();
}

void AppsView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show made by the application itself reloads the apps.
    if (!event->spontaneous())
        QCoro::connect(m_model.load(), this, [] {});
}

// ---- settings-backed state ---------------------------------------------------------------

AppsTab AppsView::selectedTab() const
{
    return appsTabFromStored(settings().value(QLatin1String(appsTabSettingKey), QStringLiteral("Apps")).toString());
}

void AppsView::selectTab(AppsTab tab)
{
    // The setting must be written before refreshTabs, which takes the selected tab from the
    // settings and not from an argument.
    settings().setValue(QLatin1String(appsTabSettingKey), rawValue(tab));
    refreshTabs();
    emit tabChanged();
}

std::optional<AppSortState> AppsView::sortState() const
{
    // A missing setting gives an empty text, which parses to no sort, and the apps then stay in
    // the model's order.
    return parseAppSort(settings().value(QLatin1String(appsSortSettingKey)).toString());
}

void AppsView::toggleSort(AppSortField field)
{
    // The new direction is derived from the stored sort, so it has to be read before it is
    // overwritten. The arguments are evaluated before setValue runs, which gives that order.
    settings().setValue(QLatin1String(appsSortSettingKey), toggledAppSort(sortState(), field));
    refreshRoster();
}

QString AppsView::appsCountryFilter() const
{
    return settings().value(QLatin1String(appsCountrySettingKey)).toString();
}

void AppsView::setAppsCountryFilter(const QString &code)
{
    // The code is matched against lower-cased countries, so it must be lower case or empty. Only
    // the roster is redrawn, as the lists keep a filter of their own.
    settings().setValue(QLatin1String(appsCountrySettingKey), code);
    refreshRoster();
}

QString AppsView::listsCountryFilter() const
{
    return settings().value(QLatin1String(listsCountrySettingKey)).toString();
}

void AppsView::setListsCountryFilter(const QString &code)
{
    settings().setValue(QLatin1String(listsCountrySettingKey), code);
    rebuildLists();
}

QList<TrackedAppListItem> AppsView::shownApps() const
{
    // Uses the same three inputs as refreshRoster, so after a refresh this list matches the
    // table's rows.
    return sortedApps(m_model.apps(), appsCountryFilter(), sortState());
}

// ---- building ------------------------------------------------------------------------------

QWidget *AppsView::buildHeader()
{
    // The row is made without a parent; adding it to the page's layout in the constructor gives it
    // one, and with it an owner.
    auto *row = new QWidget;
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(20);
    auto *titles = new QWidget(row);
    auto *tl = new QVBoxLayout(titles);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(4);
    auto *title = label(QStringLiteral("Apps & lists"), 26, 600, Theme::Role::textPrimary, titles);
    QFont f = title->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    title->setFont(f);
    tl->addWidget(title);
    tl->addWidget(label(QStringLiteral("Your tracked portfolio and keyword lists across storefronts"), 13, 400,
                        Theme::Role::textSecondary, titles));
    l->addWidget(titles, 0, Qt::AlignTop);
    l->addStretch(1);

    m_stats = new QWidget(row);
    auto *sl = new QHBoxLayout(m_stats);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(22);
    sl->addWidget(statEntry(QStringLiteral("Apps"), &m_statApps, m_stats));
    sl->addWidget(new VerticalRule(m_stats));
    sl->addWidget(statEntry(QStringLiteral("Keywords"), &m_statKeywords, m_stats));
    sl->addWidget(new VerticalRule(m_stats));
    sl->addWidget(statEntry(QStringLiteral("In top 10"), &m_statTop10, m_stats));
    // The lists statistic sits in a box together with the rule before it, so hiding the box when
    // there are no lists leaves no stray rule at the end.
    m_statListsBox = new QWidget(m_stats);
    auto *ll = new QHBoxLayout(m_statListsBox);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(22);
    ll->addWidget(new VerticalRule(m_statListsBox));
    ll->addWidget(statEntry(QStringLiteral("Lists"), &m_statLists, m_statListsBox));
    sl->addWidget(m_statListsBox);
    l->addWidget(m_stats, 0, Qt::AlignTop);

    m_refreshButton = new AppButton(std::nullopt, QStringLiteral("arrow.clockwise"), AppButtonVariant::secondary, AppButtonSize::icon, row);
    m_refreshButton->setAccessibilityLabel(QStringLiteral("Refresh"));
    m_refreshButton->setToolTip(QStringLiteral("Refresh"));
    // The load runs as a coroutine and the click returns at once. Nothing is left to do in the
    // callback, because the model's change signal redraws the page. refreshHeader disables the
    // button while a load runs.
    connect(m_refreshButton, &QAbstractButton::clicked, this, [this] { QCoro::connect(m_model.load(), this, [] {}); });
    l->addWidget(m_refreshButton, 0, Qt::AlignTop);
    return row;
}

QWidget *AppsView::buildTabStrip()
{
    class Strip : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        // Draws the hairline along the bottom of the whole strip. Child widgets paint over their
        // parent, so the selected tab's bar lies on top of the line.
        void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(0, height() - 1, width(), 1), Theme::hairline()); }
    };
    auto *strip = new Strip;
    auto *l = new QHBoxLayout(strip);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    // The buttons are appended in this order and refreshTabs addresses them by position, with the
    // apps at 0 and the lists at 1. The tab is captured by value, so each button keeps its own.
    for (AppsTab tab : {AppsTab::apps, AppsTab::lists}) {
        auto *b = new TabButton(rawValue(tab), strip);
        connect(b, &QAbstractButton::clicked, this, [this, tab] { selectTab(tab); });
        m_tabButtons.append(b);
        l->addWidget(b);
    }
    l->addStretch(1);
    return strip;
}

QWidget *AppsView::buildAppsTab()
{
    auto *tab = new QWidget;
    auto *l = new QVBoxLayout(tab);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(14);

    // Owned-apps banner.
    m_banner = new BannerBox(tab);
    auto *bl = new QHBoxLayout(m_banner);
    bl->setContentsMargins(12, 12, 12, 12);
    bl->setSpacing(12);
    bl->addWidget(new SymbolView(QStringLiteral("square.and.arrow.down.on.square"), 16, Theme::Role::accentBlue, 1.0, m_banner));
    auto *texts = new QWidget(m_banner);
    auto *txl = new QVBoxLayout(texts);
    txl->setContentsMargins(0, 0, 0, 0);
    txl->setSpacing(1);
    // The banner's texts start empty; refreshSearch fills them and decides whether the banner
    // shows at all.
    m_bannerTitle = label(QString(), 13, 500, Theme::Role::textPrimary, texts);
    m_bannerSubtitle = label(QString(), 12, 400, Theme::Role::textSecondary, texts);
    // While the App Store Connect import runs: "Setting up 2/5…", or its failure in red.
    m_bannerProgress = label(QString(), 12, 400, Theme::Role::textSecondary, texts);
    m_bannerProgress->setTextFormat(Qt::PlainText);
    m_bannerProgress->setWordWrap(true);
    m_bannerProgress->hide();
    txl->addWidget(m_bannerTitle);
    txl->addWidget(m_bannerSubtitle);
    txl->addWidget(m_bannerProgress);
    bl->addWidget(texts, 1);
    m_importButton = new AppButton(QStringLiteral("Import all"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small, m_banner);
    m_importButton->setToolTip(QStringLiteral("Track every app of your App Store Connect account"));
    connect(m_importButton, &QAbstractButton::clicked, this, &AppsView::importAll);
    bl->addWidget(m_importButton);
    l->addWidget(m_banner);

    // Store search.
    auto *bar = new QWidget(tab);
    auto *sb = new QHBoxLayout(bar);
    sb->setContentsMargins(0, 0, 0, 0);
    sb->setSpacing(8);
    m_platformSwitch = new PlatformSwitch(m_model.searchPlatform(), 36, bar);
    connect(m_platformSwitch, &PlatformSwitch::selectionChanged, this, [this](StorePlatform p) {
        // The comparison has to come before the setter, since afterwards both sides would be
        // equal. Choosing the platform that is already selected therefore starts no new search.
        const bool changed = p != m_model.searchPlatform();
        m_model.setSearchPlatform(p);
        if (changed)
            runSearch();
    });
    sb->addWidget(m_platformSwitch);
    m_searchField = new DebouncedTextField(placeholderFor(m_model.searchPlatform()), std::nullopt, 250, bar);
    // The restored query is set before textChanged is connected, so filling the field here isn't
    // reported back to the model as typing.
    m_searchField->setText(m_model.searchQuery());
    m_searchField->setFixedHeight(36);
    // Typing only stores the query in the model. The search itself starts on submit, with the
    // button, or when the platform changes.
    connect(m_searchField, &DebouncedTextField::textChanged, this, [this](const QString &t) { m_model.setSearchQuery(t); });
    connect(m_searchField, &DebouncedTextField::submitted, this, [this] { QCoro::connect(m_model.search(), this, [] {}); });
    sb->addWidget(m_searchField, 1);
    m_countryPicker = new CountryPicker(m_model.storefronts(), m_model.country(), bar);
    m_countryPicker->setFixedSize(170, 36);
    connect(m_countryPicker, &CountryPicker::selectionChanged, this, [this](const QString &code) { m_model.setCountry(code); });
    sb->addWidget(m_countryPicker);
    m_searchButton = new AppButton(QStringLiteral("Search"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::regular, bar);
    m_searchButton->setToolTip(QStringLiteral("Search the store"));
    connect(m_searchButton, &QAbstractButton::clicked, this, [this] { QCoro::connect(m_model.search(), this, [] {}); });
    sb->addWidget(m_searchButton);
    l->addWidget(bar);

    m_errorLine = label(QString(), 11, 400, Theme::Role::negativeRed, tab);
    m_errorLine->setWordWrap(true);
    l->addWidget(m_errorLine);

    m_resultsCard = new Card(0, nullptr, tab);
    m_resultsLayout = m_resultsCard->findChild<QVBoxLayout *>();
    if (auto *card = dynamic_cast<Card *>(m_resultsCard))
        m_resultsLayout = card->contentLayout();
    m_resultsLayout->setSpacing(0);
    l->addWidget(m_resultsCard);

    // Roster.
    m_rosterBox = new QWidget(tab);
    auto *rl = new QVBoxLayout(m_rosterBox);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(10);
    auto *countRow = new QWidget(m_rosterBox);
    auto *cl = new QHBoxLayout(countRow);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(10);
    m_rosterCount = label(QString(), 12, 400, Theme::Role::textSecondary, countRow);
    cl->addWidget(m_rosterCount);
    cl->addStretch(1);
    m_appsFilter = new CountryFilterButton({}, {}, appsCountryFilter(), countRow);
    connect(m_appsFilter, &CountryFilterButton::selectionChanged, this, &AppsView::setAppsCountryFilter);
    cl->addWidget(m_appsFilter);
    rl->addWidget(countRow);

    m_rosterModel = new AppsRosterModel(this);
    m_rosterTable = new DataTableView(m_rosterBox);
    m_rosterTable->setModel(m_rosterModel);
    m_rosterTable->setRowHeight(60);
    // The table doesn't scroll by itself: refreshRoster fixes its height to that of all rows, and
    // the page around it scrolls.
    m_rosterTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rosterTable->setContextMenuPolicy(Qt::CustomContextMenu);
    m_rosterTable->setAccessibleName(QStringLiteral("Tracked apps"));
    auto *header = m_rosterTable->dataHeader();
    // The trend and chevron columns stay out of this list. The columns named here, the cases of
    // the sortClicked handler and the mapping back in refreshRoster have to agree, or a click
    // would sort by one column and mark another.
    header->setSortableColumns({AppsRosterModel::appColumn, AppsRosterModel::top10Column, AppsRosterModel::top50Column,
                                AppsRosterModel::keywordsColumn});
    // The app column takes whatever width the fixed columns leave.
    header->setSectionResizeMode(AppsRosterModel::appColumn, QHeaderView::Stretch);
    for (int c : {int(AppsRosterModel::top10Column), int(AppsRosterModel::top50Column), int(AppsRosterModel::keywordsColumn)})
        m_rosterTable->setColumnWidth(c, m_rosterTable->columnWidthFor(c, 62));
    // The 84-point trend and 8 points of padding after it.
    m_rosterTable->setColumnWidth(AppsRosterModel::trendColumn, m_rosterTable->columnWidthFor(AppsRosterModel::trendColumn, 84 + 8));
    m_rosterTable->setColumnWidth(AppsRosterModel::chevronColumn, m_rosterTable->columnWidthFor(AppsRosterModel::chevronColumn, 14));
    connect(header, &DataTableHeader::sortClicked, this, [this](int column) {
        switch (column) {
        case AppsRosterModel::appColumn: toggleSort(AppSortField::name); break;
        case AppsRosterModel::top10Column: toggleSort(AppSortField::top10); break;
        case AppsRosterModel::top50Column: toggleSort(AppSortField::top50); break;
        case AppsRosterModel::keywordsColumn: toggleSort(AppSortField::keywords); break;
        default: break;
        }
    });

    // The delegate fetches the whole app from the model's row value, so one cell can draw more
    // than its display text. An index that yields no app paints nothing.
    auto *appDelegate = new FunctionDelegate(
        [this](QPainter &p, const QStyleOptionViewItem &option, const QModelIndex &index) {
            // The delegate is handed the cell's content already (inside the table's padding), where
            // the column's caption starts.
            if (const auto app = tableroles::rowValue<TrackedAppListItem>(index))
                paintAppCell(p, option.rect, *app);
        },
        this);
    appDelegate->setHelpText([this](const QModelIndex &index, const QPoint &pos, const QRect &cell) -> QString {
        const auto app = tableroles::rowValue<TrackedAppListItem>(index);
        if (!app)
            return {};
        // The store mark's rectangle is widened by 3 pixels on each side to make it easier to hit.
        // The position is relative to the cell, so the cell's corner is added before comparing: a
        // pointer at (5, 8) in a cell at (0, 120) is tested as (5, 128). Elsewhere in the cell the
        // help text is empty.
        const QRectF mark = appCellMarkRect(cell, *app).adjusted(-3, -3, 3, 3);
        return mark.contains(QPointF(pos + cell.topLeft())) ? displayName(app->platform.value_or(StorePlatform::ios)) : QString();
    });
    m_rosterTable->setItemDelegateForColumn(AppsRosterModel::appColumn, appDelegate);
    auto *trend = new SparklineDelegate(AppsRosterModel::VisibilityRole, QStringLiteral("Top-10 visibility over the last 7 days"), this);
    // A count of keywords: the line spans the series' own range, over at least ten keywords.
    trend->setFitted(QSize(84, 26), WebSparkline::keywordCountMinimumSpan);
    m_rosterTable->setItemDelegateForColumn(AppsRosterModel::trendColumn, trend);
    auto *numbers = new FunctionDelegate(
        [](QPainter &p, const QStyleOptionViewItem &option, const QModelIndex &index) {
            const auto app = tableroles::rowValue<TrackedAppListItem>(index);
            if (!app)
                return;
            QColor color = Theme::textPrimary();
            // Green marks a checked app with at least one keyword in the top 10. An app never
            // checked shows a dash from the model and keeps the normal colour whatever its stored
            // count is.
            if (index.column() == AppsRosterModel::top10Column && !app->lastCheckedAt.isNever() && app->inTop10 > 0)
                color = Theme::positiveGreen();
            paintNumberCell(p, option.rect, index.data().toString(), color);
        },
        this);
    for (int c : {int(AppsRosterModel::top10Column), int(AppsRosterModel::top50Column), int(AppsRosterModel::keywordsColumn)})
        m_rosterTable->setItemDelegateForColumn(c, numbers);
    auto *chevron = new FunctionDelegate(
        [](QPainter &p, const QStyleOptionViewItem &option, const QModelIndex &) {
            const QRect r = option.rect;
            // The painter is shared with the cells drawn after this one, so its pen and
            // antialiasing are put back at the end.
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Theme::opacity(Theme::textSecondary(), 0.5), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The arrow is 4 wide and 8 high around the cell's centre: from upper left to the
            // point at the right and back to lower left.
            const QPointF c = QRectF(r).center();
            p.drawPolyline(QPolygonF({c + QPointF(-2, -4), c + QPointF(2, 0), c + QPointF(-2, 4)}));
            p.restore();
        },
        this);
    m_rosterTable->setItemDelegateForColumn(AppsRosterModel::chevronColumn, chevron);
    // The whole row opens the app, its trend included; so do Return and a screen reader's press.
    auto openApp = [this](const QModelIndex &index) {
        if (const auto app = tableroles::rowValue<TrackedAppListItem>(index); app && m_router)
            m_router->push(Route::app(app->id));
    };
    connect(m_rosterTable, &QAbstractItemView::clicked, this, openApp);
    rowactivation::install(m_rosterTable, openApp);
    connect(m_rosterTable, &QWidget::customContextMenuRequested, this, &AppsView::showRosterMenu);
    rl->addWidget(m_rosterTable);

    m_rosterFilteredEmpty = new OutlinedCard(150, 24, m_rosterBox);
    {
        // The member is held as a plain widget, so the cast recovers the card type it was created
        // with; it holds only while the line above creates an OutlinedCard.
        auto *box = static_cast<OutlinedCard *>(m_rosterFilteredEmpty)->box();
        box->addWidget(new SymbolView(QStringLiteral("line.3.horizontal.decrease.circle"), 24, Theme::Role::textSecondary), 0, Qt::AlignHCenter);
        m_rosterFilteredEmptyText = label(QString(), 13, 400, Theme::Role::textSecondary);
        box->addWidget(m_rosterFilteredEmptyText, 0, Qt::AlignHCenter);
        auto *all = new AppButton(QStringLiteral("Show all countries"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small);
        // An empty code is the filter that lets every app pass, and setting it also refreshes the
        // roster, which hides this card.
        connect(all, &QAbstractButton::clicked, this, [this] { setAppsCountryFilter(QString()); });
        box->addWidget(all, 0, Qt::AlignHCenter);
    }
    rl->addWidget(m_rosterFilteredEmpty);
    l->addWidget(m_rosterBox);

    m_emptyApps = new OutlinedCard(200, 30, tab);
    {
        auto *box = static_cast<OutlinedCard *>(m_emptyApps)->box();
        box->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), 28, Theme::Role::textSecondary), 0, Qt::AlignHCenter);
        box->addWidget(label(QStringLiteral("No apps tracked yet"), 15, 600, Theme::Role::textPrimary), 0, Qt::AlignHCenter);
        auto *hint = label(QStringLiteral("Search the App Store, Mac App Store or Google Play above to add your first app."), 13, 400,
                           Theme::Role::textSecondary);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        box->addWidget(hint);
    }
    l->addWidget(m_emptyApps);
    return tab;
}

// ---- rendering -----------------------------------------------------------------------------

void AppsView::refresh()
{
    // Every part is brought up to date from the current model and settings and nothing is tracked
    // between calls, so this can run at any time and as often as the model changes.
    m_offline->setVisible(m_model.isOffline());
    refreshHeader();
    refreshTabs();
    refreshSearch();
    refreshRoster();
    rebuildLists();
}

void AppsView::refreshHeader()
{
    // The numbers are set even while the statistics are hidden, so they are right as soon as the
    // first app makes them visible.
    m_stats->setVisible(!m_model.apps().isEmpty());
    m_statApps->setText(groupedInteger(m_model.apps().size()));
    m_statKeywords->setText(groupedInteger(m_model.totalKeywords()));
    // No value and zero are different here: without a total the label shows a dash, and a real
    // zero shows as 0. Only a total above zero turns green.
    const auto top10 = m_model.totalTop10();
    m_statTop10->setText(top10 ? groupedInteger(*top10) : QStringLiteral("-"));
    static_cast<ThemedLabel *>(m_statTop10)->setColorRole(top10 && *top10 > 0 ? Theme::Role::positiveGreen : Theme::Role::textPrimary);
    m_statListsBox->setVisible(!m_model.keywordLists().isEmpty());
    m_statLists->setText(groupedInteger(m_model.keywordLists().size()));
    m_refreshButton->setEnabled(!m_model.isLoading());
}

void AppsView::refreshTabs()
{
    // The tab is read once from the settings, so the buttons and the shown page agree within one
    // pass.
    const AppsTab tab = selectedTab();
    m_tabButtons.at(0)->setCount(m_model.apps().size());
    m_tabButtons.at(1)->setCount(m_model.keywordLists().size());
    m_tabButtons.at(0)->setSelected(tab == AppsTab::apps);
    m_tabButtons.at(1)->setSelected(tab == AppsTab::lists);
    m_tabs->setCurrentIndex(tab == AppsTab::lists ? 1 : 0);
    // Only the shown tab counts for the page's height, so a short tab scrolls no further than it needs.
    for (int i = 0; i < m_tabs->count(); ++i) {
        const auto policy = i == m_tabs->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        m_tabs->widget(i)->setSizePolicy(policy, policy);
    }
    m_tabs->adjustSize();
}

void AppsView::refreshSearch()
{
    // The focus is held before the banner is hidden, because Qt moves the focus away from a widget
    // as it hides, and it could then no longer be told that the banner had it.
    const bool banner = m_model.importableCount() >= 1;
    // Every owned app imported by the banner's own button: the banner goes, and the focus it held
    // goes to the apps it added.
    if (!banner && kit::holdFocusOf(m_banner, m_banner->parentWidget()))
        kit::takeHeldFocusUnlessNamed(m_rosterTable, m_banner->parentWidget());
    m_banner->setVisible(banner);
    // A key the keyring couldn't read is still the user's key: the banner doesn't ask to connect one.
    const bool keyUnreadable = m_adminKeys && m_adminKeys->readError();
    const auto texts = ownedAppsBannerText(m_model.importableCount(), hasAdminKey() || keyUnreadable);
    m_bannerTitle->setText(texts.title);
    m_bannerSubtitle->setText(texts.subtitle);
    QString progress;
    bool failed = false;
    // Only a running or failed import has something to say; any other phase leaves the text empty
    // and the line hidden.
    if (m_importer) {
        const OwnedAppsImporter::Phase &phase = m_importer->phase();
        if (phase.kind == OwnedAppsImporter::Phase::Kind::processing) {
            progress = QStringLiteral("Setting up %1/%2\u2026").arg(phase.done).arg(phase.total);
        } else if (phase.kind == OwnedAppsImporter::Phase::Kind::failed) {
            progress = phase.message;
            failed = true;
        }
    }
    // A key that couldn't be read is said so: the import then waits for it instead of running
    // the import that does without a key.
    if (progress.isEmpty() && m_adminKeys && m_adminKeys->readError()) {
        progress = *m_adminKeys->readError();
        failed = true;
    }
    m_bannerProgress->setText(progress);
    static_cast<ThemedLabel *>(m_bannerProgress)->setColorRole(failed ? Theme::Role::negativeRed : Theme::Role::textSecondary);
    m_bannerProgress->setVisible(!progress.isEmpty());
    // The button names the storefront used for the import, for example "Import all (US)" when the
    // model's country is "us".
    m_importButton->setTitle(QStringLiteral("Import all (") + m_model.country().toUpper() + QLatin1Char(')'));
    // No second import while one runs, whichever way it was started.
    m_importButton->setLoading(importRunning());
    m_importButton->setEnabled(!importRunning());

    m_platformSwitch->setSelection(m_model.searchPlatform());
    m_searchField->lineEdit()->setPlaceholderText(placeholderFor(m_model.searchPlatform()));
    // This runs on each model change, also while the user types. Setting a text that is already
    // there could move the cursor, so the field is written only when it differs from the model's
    // query.
    if (m_searchField->text() != m_model.searchQuery())
        m_searchField->setText(m_model.searchQuery());
    m_countryPicker->setVisible(!m_model.storefronts().isEmpty());
    // The picker's list is replaced only when the storefronts differ. The selection is set after
    // it, so the chosen country is looked up in the new list.
    if (m_countryPicker->storefronts() != m_model.storefronts())
        m_countryPicker->setStorefronts(m_model.storefronts());
    m_countryPicker->setSelection(m_model.country());
    m_searchButton->setLoading(m_model.isSearching());
    m_searchButton->setEnabled(kit::submittable(m_model.searchQuery()));
    m_errorLine->setVisible(m_model.errorMessage().has_value());
    m_errorLine->setText(m_model.errorMessage().value_or(QString()));
    rebuildResults();
}

void AppsView::refreshRoster()
{
    const QList<TrackedAppListItem> &apps = m_model.apps();
    const QString filter = appsCountryFilter();
    // The list is filtered and sorted anew on each call, and the comparison further down decides
    // whether the table has to change at all.
    const QList<TrackedAppListItem> shown = sortedApps(apps, filter, sortState());
    m_rosterBox->setVisible(!apps.isEmpty());
    // The "No apps tracked yet" card waits for the load to end, so it doesn't flash up while the
    // first apps are still on their way.
    m_emptyApps->setVisible(apps.isEmpty() && !m_model.isLoading());

    const qsizetype filtered = countryFilteredApps(apps, filter).size();
    QString countText;
    // Without a filter the line reads "1 tracked app" or "12 tracked apps"; with one it compares
    // both counts, as in "3 of 12 tracked apps".
    if (filter.isEmpty())
        countText = QString::number(apps.size()) + QStringLiteral(" tracked app") + (apps.size() == 1 ? QString() : QStringLiteral("s"));
    else
        countText = QString::number(filtered) + QStringLiteral(" of ") + QString::number(apps.size()) + QStringLiteral(" tracked apps");
    m_rosterCount->setText(countText);
    // The codes come from all apps and not just the shown ones, so other countries can still be
    // picked while a filter is active. An app's code is added each time it occurs, repeats
    // included.
    QStringList codes;
    for (const TrackedAppListItem &a : apps)
        codes.append(a.country);
    m_appsFilter->setCodes(codes);
    m_appsFilter->setStorefronts(m_model.storefronts());
    m_appsFilter->setSelection(filter);

    // Icons are requested only for the apps that pass the filter, and apps without an icon address
    // are left out.
    QStringList icons;
    for (const TrackedAppListItem &a : shown)
        if (a.iconUrl)
            icons.append(*a.iconUrl);
    IconImageCache::shared().prefetch(icons);
    // Setting the rows resets the model and with it the selection and the current row. Equal lists
    // are skipped, so a refresh caused by something else, such as typing in the search field,
    // leaves the user's place in the table alone.
    if (m_rosterModel->apps() != shown)
        m_rosterModel->setApps(shown);
    const auto sort = sortState();
    auto *header = m_rosterTable->dataHeader();
    if (sort) {
        // Turns the sort field back into its column, the reverse of the sortClicked handler; the
        // last branch stands for the keywords.
        const int column = sort->field == AppSortField::name    ? AppsRosterModel::appColumn
                         : sort->field == AppSortField::top10   ? AppsRosterModel::top10Column
                         : sort->field == AppSortField::top50   ? AppsRosterModel::top50Column
                                                                : AppsRosterModel::keywordsColumn;
        header->setActiveSort(column, sort->ascending);
    } else {
        // No column has index -1, so the header marks none as sorted.
        header->setActiveSort(-1, true);
    }
    m_rosterTable->setVisible(!shown.isEmpty());
    // The height is taken after the model has its new rows, since the table has to be tall enough
    // for all of them; measured earlier it would fit the previous list.
    m_rosterTable->setFixedHeight(m_rosterTable->fullHeight());
    // Shown only when there are apps and the filter hides them all. With no apps at all, the whole
    // roster box is hidden and the other card takes over.
    m_rosterFilteredEmpty->setVisible(shown.isEmpty() && !apps.isEmpty());
    m_rosterFilteredEmptyText->setText(QStringLiteral("No tracked apps in ") + flagEmoji(filter) + QLatin1Char(' ') + filter.toUpper());
}

void AppsView::showRosterMenu(const QPoint &pos)
{
    // The position is in viewport coordinates, which indexAt expects. A click below the last row
    // finds no app, and no menu opens.
    const QModelIndex index = m_rosterTable->indexAt(pos);
    const auto app = tableroles::rowValue<TrackedAppListItem>(index);
    if (!app)
        return;
    // popup returns at once, so the menu has to live on after this method; it deletes itself when
    // it closes.
    auto *menu = new QMenu(m_rosterTable);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *remove = menu->addAction(QStringLiteral("Remove"));
    // A copy of the app is captured because the roster may be reloaded or sorted anew while the
    // menu is open. The removal then still applies to the app that was clicked, not to whatever
    // has moved into its row.
    const TrackedAppListItem item = *app;
    connect(remove, &QAction::triggered, this, [this, item] { QCoro::connect(m_model.remove(item), this, [] {}); });
    menu->popup(m_rosterTable->viewport()->mapToGlobal(pos));
}

// ---- actions -------------------------------------------------------------------------------

bool AppsView::hasAdminKey() const
{
    // False both without a key store and with a store that holds no credentials, so callers
    // needn't check for null first.
    return m_adminKeys && m_adminKeys->credentials().has_value();
}

bool AppsView::importRunning() const
{
    // Covers both ways to import, the model's own and the one through App Store Connect, so either
    // one blocks the other.
    return m_model.isImporting() || (m_importer && m_importer->phase().isBusy());
}

namespace {
// Reloads the apps index once the App Store Connect import reports success.
QCoro::Task<void> importWithAdminKey(QPointer<OwnedAppsImporter> importer, QPointer<AppsViewModel> model, QString country)
{
    if (!importer)
        co_return;
    QCoro::Task<bool> running = importer->run(country);
    const bool ok = co_await std::move(running);
    if (!ok || !model)
        co_return;
    QCoro::Task<void> reloading = model->load();
    co_await std::move(reloading);
}
} // namespace

void AppsView::importAll()
{
    // The button is disabled during an import as well, but this check also covers a call that
    // reaches the method some other way.
    if (importRunning())
        return;
    // While the key can't be read, a click only reads it again and imports nothing. The store's
    // signals then refresh the banner, and it takes another click to start the import with
    // whatever the read found.
    if (m_adminKeys && m_adminKeys->readError()) {
        QCoro::connect(m_adminKeys->load(), this, [] {});  // ask the keyring again
        return;
    }
    // The import with the key needs both stored credentials and an importer; lacking either, the
    // model's own import runs. The country is copied into the coroutine, so changing the
    // storefront later doesn't affect an import already under way.
    if (hasAdminKey() && m_importer)
        QCoro::connect(importWithAdminKey(m_importer, QPointer<AppsViewModel>(&m_model), m_model.country()), this, [] {});
    else
        QCoro::connect(m_model.importOwned(), this, [] {});
}

NewAppsListSheet *AppsView::openNewListSheet()
{
    AppsViewModel *model = &m_model;
    auto *sheet = new NewAppsListSheet(
        m_model.storefronts(), m_model.country(),
        [model](QString name, QString terms, QString country, StorePlatform platform) {
            return model->createList(name, terms, country, platform);
        },
        NewAppsListSheet::Options(), this);
    // open shows the sheet without blocking, so the caller gets the pointer while the sheet is
    // still up. The view is its parent and deletes it at the latest when it is destroyed itself.
    sheet->open();
    return sheet;
}

void registerAppsSection()
{
    // The factory runs when a screen is requested and gives the new view to the passed parent.
    // Model, importer and key store are shared objects, so the loaded apps and a running import
    // carry over from one view to the next. The context is passed by reference and its router is
    // kept by the view, so it has to outlive the view.
    registerSectionScreen(AppSection::apps, [](AppContext &context, QWidget *parent) -> QWidget * {
        return new AppsView(AppsViewModel::shared(), &context.router, parent, &OwnedAppsImporter::shared(), &AdminKeyStore::shared());
    });
}

#include "moc_AppsView.cpp"
