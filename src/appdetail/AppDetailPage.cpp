/*
 * Builds the detail page of one tracked app and keeps it in step with its view model. The
 * constructor lays out the lasting parts, while the header is made anew on each detailChanged and
 * refreshChrome updates visibility, counts and busy states on each changed. Showing the page
 * starts a load, whose results come back through those signals. Removals and a storefront change
 * first ask through a confirmation dialog, and the model's task starts only on its confirmed
 * signal. Page, table model and view model depend on each other, so the destructor takes them down
 * in a set order.
 */
#include "appdetail/AppDetailPage.h"

#include "app/AppContext.h"
#include "app/AppRouter.h"
#include "app/SectionRegistry.h"
#include "appdetail/AppDetailViewModel.h"
#include "appdetail/AppDetailWidgets.h"
#include "appdetail/keywords/KeywordsTab.h"
#include "appdetail/sheets/AddCompetitorSheet.h"
#include "appdetail/competitors/CompetitorsTab.h"
#include "appdetail/sheets/DetailSheets.h"
#include "appdetail/metadata/MetadataTab.h"
#include "appdetail/performance/PerformancePanel.h"
#include "appdetail/ratings/RatingsTab.h"
#include "appdetail/keywords/TrackedKeywordTableModel.h"
#include "history/HistoryWriter.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/SmallSpinner.h"
#include "platform/Desktop.h"
#include "keywords/history/KeywordHistoryCard.h"
#include "reverselookup/RankingKeywordsTab.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "ui/AppIconView.h"
#include "ui/Formatting.h"
#include "ui/StoreMarks.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageStack.h"
#include "ui/controls/SelectionControls.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QFrame>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QSettings>
#include <QKeyEvent>
#include <QShowEvent>
#include <QVBoxLayout>

// Declared ahead because rebuildHeader calls it before its definition further down.
static void syncPerformancePanel(QWidget *holder, AppDetailViewModel *model, AppRouter *router);

// The Competitors tab, kept in step with the detail; removals go through the page's confirmation.
static QWidget *makeCompetitorsTab(AppDetailPage *page, AppDetailViewModel *model, AppRouter *router)
{
    auto *tab = new CompetitorsTab(router);
    // The tab is the connection's context, so the lambda ends with the tab. The direct call below
    // hands over a detail that was there before the connection was made.
    const auto sync = [tab, model] { tab->setDetail(model->detail()); };
    QObject::connect(model, &AppDetailViewModel::detailChanged, tab, sync);
    QObject::connect(tab, &CompetitorsTab::removeRequested, page, &AppDetailPage::confirmCompetitorRemoval);
    QObject::connect(tab, &CompetitorsTab::addRequested, page, [page, model] { openAddCompetitorSheet(page, model); });
    sync();
    return tab;
}

// The Metadata tab, kept in step with the detail. The keyword history card goes in with
// MetadataTab::setKeywordHistoryCard.
static QWidget *makeMetadataTab(AppDetailViewModel *model, AppRouter *router)
{
    auto *tab = new MetadataTab;
    // The keyword history of an App Store or Mac app, with a store of the page's own.
    KeywordHistoryStore::Deps deps;
    deps.api = &model->api();
    deps.auth = &model->auth();
    deps.clock = &model->clock();
    auto *historyStore = new KeywordHistoryStore(std::nullopt, deps, tab);
    // The platform given here is only a starting value; configure passes the app's own once there
    // is a detail and the tab is visible.
    auto *historyCard = new KeywordHistoryCard(historyStore, StorePlatform::ios, false, router);
    tab->setKeywordHistoryCard(historyCard);
    // The card is configured when the tab is shown, and again when the tracked app changes while
    // it shows; its store takes a repeat with the same app as a no-op.
    const auto configure = [tab, model, historyCard] {
        const auto &detail = model->detail();
        // A detail that arrives while another tab is open configures nothing here; the tab's shown
        // signal calls this again later and makes up for it.
        if (!tab->isVisible() || !detail || !isApple(detail->trackedApp.effectivePlatform()))
            return;
        const TrackedAppInfo &app = detail->trackedApp;
        historyCard->configure(model->appId(), app.itunesId, app.effectivePlatform());
    };
    const auto sync = [tab, model, historyCard, configure] {
        tab->setDetail(model->detail());
        const auto &detail = model->detail();
        // The tab itself has been given the detail by now, an empty one too. Only the history card
        // is left as it is for an app outside Apple's stores.
        if (!detail || !isApple(detail->trackedApp.effectivePlatform()))
            return;
        // The card names the country only when the tracked keywords span several: keywords in us,
        // us and de give a set of two and turn it on, while us alone leaves it off.
        QSet<QString> countries;
        for (const auto &k : detail->keywords)
            countries.insert(k.country);
        historyCard->setShowCountry(countries.size() > 1);
        // An ownership the payload leaves out counts as not owned.
        historyCard->setOwnedApp(detail->appStore.owned.value_or(false));
        configure();
    };
    QObject::connect(model, &AppDetailViewModel::detailChanged, tab, sync);
    QObject::connect(tab, &MetadataTab::shown, tab, configure);
    sync();
    return tab;
}

// The Ratings & reviews tab, kept in step with the detail and the local rating history.
static QWidget *makeRatingsTab(AppDetailViewModel *model)
{
    auto *tab = new RatingsTab;
    // The detail and the local series can change apart from each other, so either signal sends
    // both and the tab does not mix a new one with an outdated other.
    const auto sync = [tab, model] { tab->setDetail(model->detail(), model->localRatingSeries()); };
    QObject::connect(model, &AppDetailViewModel::detailChanged, tab, sync);
    QObject::connect(model, &AppDetailViewModel::localHistoryChanged, tab, sync);
    sync();
    return tab;
}

using namespace appdetail;

namespace {
// The rules are painted in the divider colour when drawn (a palette given only on a theme change
// left them in the window's colour until the first switch).
QWidget *hairlineRule()
{
    return new HairlineDivider;
}

// A divider for the stats row. The fixed size policy keeps the row from stretching it beyond its 1
// by 30.
QWidget *verticalDivider()
{
    auto *line = new HairlineDivider;
    line->setFixedSize(1, 30);
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return line;
}

// The outlined "Also on the Mac App Store" pill.
class MacPill : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::strokeInside(p, QRectF(rect()), 4, Theme::hairline());
    }
};

// A text-only plain button (11 semibold, primary text).
class PillAction : public PlainButton {
public:
    explicit PillAction(const QString &text, QWidget *parent = nullptr) : PlainButton(parent)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        kit::followTheme(this);
    }
    QSize sizeHint() const override
    {
        // Measured in the same font that paintEvent draws with; change both together or the text
        // will be cut off or sit loosely.
        const QFontMetrics fm(appFont(11, 600));
        return QSize(fm.horizontalAdvance(text()) + 2, fm.height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(appFont(11, 600));
        p.setPen(isEnabled() ? Theme::textPrimary() : Theme::textTertiary());
        p.drawText(rect(), Qt::AlignCenter, text());
        paintFocusRing(p, QRectF(rect()), 3);
    }
};
} // namespace

// The model must not be null, since it is dereferenced right away, and the page takes it over. The
// router may be null as far as the page's own handlers go: they check it before each use.
AppDetailPage::AppDetailPage(AppDetailViewModel *model, AppRouter *router, QWidget *parent)
    : QWidget(parent), m_model(model), m_router(router)
{
    // Parenting the model to the page settles who owns it. The destructor still deletes it by
    // hand, because its readers have to go first.
    m_model->setParent(this);
    m_table = new TrackedKeywordTableModel(*m_model, this);
    setAccessibleName(QStringLiteral("App detail"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    kit::makePageScroll(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    makeScrollAreaTransparent(m_scroll);
    outer->addWidget(m_scroll);

    // The column takes the width there is up to its maximum (1080 with its padding, as the
    // sections' pages stand), whatever the tab shows, and is centred beside the scroll bar's room,
    // shown or not: the header, icon and tabs never move when the tab changes.
    const kit::PageColumn page = kit::makePageColumn(m_scroll, 1080);
    m_column = page.layout;
    m_column->setSpacing(20);

    auto *back = new BackButton(QStringLiteral("My Apps"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (m_router)
            m_router->back();
    });
    m_column->addWidget(back, 0, Qt::AlignLeft);
    m_banner = new OfflineBanner;
    m_column->addWidget(m_banner);
    m_message = new MessageLine;
    m_column->addWidget(m_message);
    // The text lives in the view model, so it is cleared there. Clearing only the line would let
    // the next refreshChrome put the old message back.
    connect(m_message, &MessageLine::statusExpired, this, [this] {
        if (m_model)
            m_model->setStatusMessage(std::nullopt);
    });

    // An empty widget holds the header's place in the column; rebuildHeader swaps the filled one
    // in, for the first time at the end of this constructor.
    m_header = new QWidget;
    m_column->addWidget(m_header);

    // Tab row with its hairline.
    m_tabRow = new QWidget;
    auto *tabColumn = new QVBoxLayout(m_tabRow);
    tabColumn->setContentsMargins(0, 0, 0, 0);
    tabColumn->setSpacing(0);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(4);
    // The chips follow allDetailTabs, and each one captures its own tab by value for the click.
    for (DetailTab tab : allDetailTabs()) {
        auto *chip = new TabChip(tab);
        connect(chip, &QAbstractButton::clicked, this, [this, tab] { selectTab(tab); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    tabColumn->addLayout(chips);
    tabColumn->addWidget(hairlineRule());
    m_column->addWidget(m_tabRow);

    // Tab contents.
    m_tabs = new PageStack;  // each tab as tall as its own content
    // The pages must be added in the order of allDetailTabs, because showSelectedTab uses a tab's
    // position in that list as the page index. A page inserted out of order would show under the
    // wrong chip.
    auto *keywordsCard = new Card(18);
    m_keywordsTab = new KeywordsTab(*m_model, *m_table);
    keywordsCard->contentLayout()->setSpacing(12);
    keywordsCard->contentLayout()->addWidget(m_keywordsTab);
    m_tabs->addWidget(keywordsCard);
    m_performanceHolder = new QWidget;
    auto *perfLayout = new QVBoxLayout(m_performanceHolder);
    perfLayout->setContentsMargins(0, 0, 0, 0);
    m_tabs->addWidget(m_performanceHolder);
    // One ranking store for the page: the starter suggestions and the Ranking keywords tab share it.
    auto *rankingStore = new ReverseRankingStore(&m_model->api(), &m_model->auth(), &m_model->clock(), this);
    m_keywordsTab->setStarterHost(rankingStore, m_router);
    m_rankingTab = new RankingKeywordsTab(rankingStore, &m_model->api());
    m_tabs->addWidget(m_rankingTab);
    // The ranking is loaded apart from the detail, so its count needs a signal of its own.
    connect(&m_rankingTab->store(), &ReverseRankingStore::changed, this, &AppDetailPage::refreshRankingCount);
    m_tabs->addWidget(makeCompetitorsTab(this, m_model, m_router));
    m_tabs->addWidget(makeMetadataTab(m_model, m_router));
    m_tabs->addWidget(makeRatingsTab(m_model));
    m_column->addWidget(m_tabs);

    auto *spinner = new QProgressBar;
    // A range from 0 to 0 turns the bar into a busy indicator that shows no value.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(120);
    m_spinner = new QWidget;
    m_spinner->setMinimumHeight(320);
    auto *spinnerLayout = new QHBoxLayout(m_spinner);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_column->addWidget(m_spinner);
    m_column->addStretch(1);

    // The toolbar lies over the page and not in the scrolled column, so it does not move with the
    // content. It is therefore not deleted along with m_scroll either.
    m_toolbar = new SelectionToolbar(true, this);
    m_toolbar->attachOverlay(this);
    connect(m_toolbar, &SelectionToolbar::copyRequested, this, &AppDetailPage::copySelectedKeywords);
    connect(m_toolbar, &SelectionToolbar::removeRequested, this, &AppDetailPage::confirmBulkRemove);
    connect(m_toolbar, &SelectionToolbar::clearRequested, m_table, &TrackedKeywordTableModel::clearSelection);

    connect(m_keywordsTab, &KeywordsTab::removeKeywordRequested, this, &AppDetailPage::confirmKeywordRemoval);
    // The history writer is passed as a function, so the shared one is not fetched until that
    // function is called.
    connectKeywordSheets(this, m_keywordsTab, m_model, [] { return &HistoryWriter::shared(); });
    connect(m_keywordsTab, &KeywordsTab::syncAllRequested, this, [this] {
        if (m_router)
            m_router->show(AppSection::settings);
    });

    // Only a new detail makes new header widgets. Loading, refreshing, offline state and messages
    // are read again on changed, which leaves the header standing with its open menus and focus.
    connect(m_model, &AppDetailViewModel::detailChanged, this, &AppDetailPage::rebuildHeader);
    connect(m_model, &AppDetailViewModel::changed, this, &AppDetailPage::refreshChrome);
    connect(m_model, &AppDetailViewModel::statusTokenChanged, this, [this] {
        if (m_model)
            m_message->restartStatusClear(m_model->statusMessage().has_value());
    });
    connect(m_table, &TrackedKeywordTableModel::selectionChanged, this, &AppDetailPage::refreshToolbar);

    // The model may already hold a detail, so the page takes its state once by hand before any
    // signal arrives.
    showSelectedTab();
    rebuildHeader();
    refreshChrome();
}

AppDetailPage::~AppDetailPage()
{
    // Views first, then the table model, then the view model they read.
    delete m_scroll;
    // Deleting a child by hand also removes it from the page's list of children, so Qt does not
    // delete it a second time when the page's base class is torn down.
    delete m_toolbar;
    delete m_table;
    delete m_model.data();
}

void registerAppDetailRoute()
{
    // Each opened page gets a view model of its own, made for the app id in the route, and the
    // page deletes it when it goes.
    registerRouteScreen(Route::Kind::app, [](AppContext &context, const Route &route, QWidget *parent) -> QWidget * {
        auto *model = new AppDetailViewModel(route.id(), context.api, context.auth);
        return new AppDetailPage(model, &context.router, parent);
    });
}

DetailTab AppDetailPage::selectedTab() const
{
    // The choice is kept in the settings and not in the page, so the next app opens on the same
    // tab, also after a restart. With nothing stored it is Keywords.
    return detailTabFromStored(QSettings().value(QLatin1String(tabSettingKey), QStringLiteral("Keywords")).toString());
}

void AppDetailPage::selectTab(DetailTab tab)
{
    // The tab's title is the stored form, so detailTabFromStored has to recognise it. Rewording a
    // title also affects choices that users have already saved.
    QSettings().setValue(QLatin1String(tabSettingKey), title(tab));
    showSelectedTab();
}

void AppDetailPage::showSelectedTab()
{
    // Read back from the settings, so that chips, page and toolbar all go by the one stored
    // choice.
    const DetailTab shown = selectedTab();
    for (TabChip *chip : m_chips)
        chip->setSelected(chip->tab() == shown);
    m_tabs->setCurrentIndex(int(allDetailTabs().indexOf(shown)));
    // The toolbar belongs to the Keywords tab. Leaving that tab hides it but keeps the selection,
    // and coming back shows it again.
    refreshToolbar();
}

// Escape that no control of the page uses empties the keyword selection. It is the page's key, not
// a shortcut: a shortcut of the page would also take Escape from a popover opened on it (a popup
// counts as the page's child), which then could not close.
void AppDetailPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_table) {
        m_table->clearSelection();
        // The key is used up even when nothing was selected, so it does not travel on to the
        // parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppDetailPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored, and loads nothing. Being shown by the application, as on coming back to the
    // page, loads again.
    if (m_model && !event->spontaneous())
        QCoro::connect(m_model->load(), this, [] {});
}

void AppDetailPage::refreshChrome()
{
    if (!m_model)
        return;
    const auto &detail = m_model->detail();
    // This runs on every changed signal, so setApp is given the same app many times over and has
    // to bear the repeats.
    if (detail)
        m_rankingTab->setApp(m_model->appId(), detail->trackedApp.storeRef(), detail->trackedApp.country, detail->storefronts);
    m_banner->setVisible(m_model->isOffline());
    m_rankingTab->setPageOffline(m_model->isOffline());
    m_message->setMessages(m_model->errorMessage(), m_model->statusMessage());
    // Header, tab row and contents appear together once there is a detail. A reload with a detail
    // in hand keeps them up and shows no spinner; a first load that ends without one leaves the
    // back button with the banner and message line.
    m_header->setVisible(detail.has_value());
    m_tabRow->setVisible(detail.has_value());
    m_tabs->setVisible(detail.has_value());
    m_spinner->setVisible(!detail && m_model->isLoading());
    // The button exists only in a header built from a detail; rebuildHeader sets the pointer to
    // null otherwise.
    if (m_refreshButton) {
        m_refreshButton->setLoading(m_model->isRefreshing());
        m_refreshButton->setEnabled(!m_model->isRefreshing());
    }
    if (detail) {
        for (TabChip *chip : m_chips) {
            switch (chip->tab()) {
            case DetailTab::keywords: chip->setCount(detail->keywords.size()); break;
            case DetailTab::competitors: chip->setCount(detail->competitors.size()); break;
            case DetailTab::metadata: chip->setCount(detail->metadataChanges.size()); break;
            case DetailTab::ratings: chip->setCount(detail->reviews.size()); break;
            case DetailTab::performance: chip->setCount(std::nullopt); break;
            case DetailTab::rankingKeywords: refreshRankingCount(); break;
            }
        }
    }
    // Whether there is a detail also decides if the toolbar may show, so it is brought up to date
    // last.
    refreshToolbar();
}

// The Ranking keywords chip counts the ranking's total once one is loaded.
void AppDetailPage::refreshRankingCount()
{
    // Without a loaded ranking the chip gets no number at all, which is different from a ranking
    // whose total is 0.
    const auto &ranking = m_rankingTab->store().ranking();
    for (TabChip *chip : m_chips) {
        if (chip->tab() == DetailTab::rankingKeywords)
            chip->setCount(ranking ? std::optional<qint64>(ranking->total) : std::nullopt);
    }
}

void AppDetailPage::refreshToolbar()
{
    // All four have to hold. A selection can outlast a switch to another tab, so the tab is
    // checked along with it.
    const bool show = m_model && m_model->detail() && !m_table->selection().isEmpty() && selectedTab() == DetailTab::keywords;
    // Set before the bar is presented, so it does not come up with the previous number.
    m_toolbar->setCount(m_table->selection().count());
    m_toolbar->setPresented(show);
}

// Puts the new header together on a widget outside the page and swaps it in at the end. Without a
// detail that widget stays empty, and refreshChrome hides it.
void AppDetailPage::rebuildHeader()
{
    if (!m_model)
        return;
    const auto &detail = m_model->detail();
    // The header is rebuilt from each new payload; the old one goes with its children.
    QWidget *fresh = new QWidget;
    // Both pointers lead into the header about to go. They are cleared first because the new
    // header may lack these buttons, and refreshChrome must not reach a deleted one.
    m_storeButton = nullptr;
    m_refreshButton = nullptr;
    if (detail) {
        const TrackedAppInfo &app = detail->trackedApp;
        const StorePlatform platform = app.effectivePlatform();
        auto *block = new QVBoxLayout(fresh);
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(16);

        auto *top = new QHBoxLayout;
        top->setSpacing(16);
        top->addWidget(new AppIconView(app.iconUrl, 72, 16), 0, Qt::AlignTop);
        auto *identity = new QVBoxLayout;
        identity->setSpacing(8);
        auto *name = new ThemedLabel(app.name, kit::trackedFont(26, 600, -0.4), Theme::Role::textPrimary);
        // The name is outside text, so it is shown letter for letter and not read as markup.
        name->setTextFormat(Qt::PlainText);
        identity->addWidget(name);

        // Identity line: storefront menu and store badge; Mac pill; listing facts.
        auto *lead = new QWidget;
        auto *leadRow = new QHBoxLayout(lead);
        leadRow->setContentsMargins(0, 0, 0, 0);
        leadRow->setSpacing(10);
        auto *picker = new CountryPicker(detail->storefronts, app.country);
        picker->setToolTip(QStringLiteral("Change storefront"));
        // Picking a storefront moves nothing yet; it leads to a question, and only a confirmed
        // answer changes the app.
        connect(picker, &CountryPicker::selectionChanged, this, &AppDetailPage::requestStorefrontChange);
        leadRow->addWidget(picker);
        leadRow->addWidget(new StoreBadge(platform));

        // Stays null when the app has no Mac counterpart, and IdentityLine below is then given
        // null for its middle part.
        QWidget *pill = nullptr;
        if (const auto counterpart = app.macCounterpart()) {
            pill = new MacPill;
            auto *row = new QHBoxLayout(pill);
            row->setContentsMargins(6, 2, 6, 2);
            row->setSpacing(5);
            row->addWidget(new StoreIcon(StorePlatform::mac, 10));
            row->addWidget(new ThemedLabel(QStringLiteral("Also on the Mac App Store"), appFont(11, 500), Theme::Role::textSecondary));
            row->addWidget(new ThemedLabel(QStringLiteral("-"), appFont(11, 500), Theme::Role::textTertiary));
            // A counterpart that is already tracked has an app id and can be opened at once.
            // Otherwise there is only its store reference, and tracking it has to yield the id
            // first.
            if (counterpart->kind == TrackedAppInfo::MacCounterpart::Kind::tracked) {
                auto *open = new PillAction(QStringLiteral("Open"));
                open->setAccessibleName(QStringLiteral("Open ") + app.name + QStringLiteral(" on the Mac App Store"));
                // Copied by value, because the counterpart ends with this block while the click
                // comes later.
                const qint64 id = counterpart->appId;
                connect(open, &QAbstractButton::clicked, this, [this, id] {
                    if (m_router)
                        m_router->push(Route::app(id));
                });
                row->addWidget(open);
            } else {
                auto *track = new PillAction(QStringLiteral("Track it"));
                track->setObjectName(QStringLiteral("trackMacListing"));
                track->setAccessibleName(QStringLiteral("Track ") + app.name + QStringLiteral(" on the Mac App Store"));
                // While the listing is being tracked the action waits, disabled, beside a small
                // spinner: a second click would post it twice.
                auto *spinner = new SmallSpinner;
                spinner->setObjectName(QStringLiteral("trackMacListingProgress"));
                // Taken from the model, because a header rebuilt during the request has new
                // widgets that know nothing of the click made in the old one.
                const bool tracking = m_model->isTrackingMacListing();
                track->setEnabled(!tracking);
                spinner->setVisible(tracking);
                const StoreAppRef ref = counterpart->ref;
                connect(track, &QAbstractButton::clicked, this, [this, ref, track, spinner] {
                    // Asked again at click time, since the button's state was last set when this
                    // header was built or by an earlier click.
                    if (m_model->isTrackingMacListing())
                        return;
                    track->setEnabled(false);
                    spinner->show();
                    // A new payload can replace the header while the request runs and take button
                    // and spinner with it. Each is guarded on its own, so the page can still go to
                    // the new app when they are gone.
                    QPointer<AppDetailPage> page(this);
                    QPointer<PillAction> button(track);
                    QPointer<SmallSpinner> progress(spinner);
                    QCoro::connect(m_model->trackMacListing(ref), this, [page, button, progress](std::optional<qint64> id) {
                        if (button)
                            button->setEnabled(true);
                        if (progress)
                            progress->hide();
                        // Without an id there is nowhere to go: the page stays, and the button is
                        // usable for another try.
                        if (page && id && page->m_router)
                            page->m_router->push(Route::app(*id));
                    });
                });
                row->addWidget(track);
                row->addWidget(spinner);
            }
        }

        auto *facts = new QWidget;
        auto *factsRow = new QHBoxLayout(facts);
        factsRow->setContentsMargins(0, 0, 0, 0);
        factsRow->setSpacing(0);
        // Facts stand 10 points apart; the "· updated" piece that closes the row joins the fact
        // before it as a middle dot does elsewhere, with one blank on each side of the dot.
        auto addFact = [factsRow](const QString &text) {
            auto *l = new ThemedLabel(text, appFont(12, 400), Theme::Role::textSecondary);
            l->setTextFormat(Qt::PlainText);
            if (factsRow->count() > 0)
                factsRow->addSpacing(text.startsWith(QChar(0x00B7)) ? QFontMetrics(l->font()).horizontalAdvance(QLatin1Char(' ')) : 10);
            factsRow->addWidget(l);
        };
        if (app.sellerName)
            addFact(*app.sellerName);
        // The note takes the version's place. Version 3.2 shows as "v3.2" only when the app is not
        // marked as missing from the Mac App Store; a missing flag counts as not marked.
        if (app.notOnMac.value_or(false))
            addFact(QStringLiteral("Not on the Mac App Store in this storefront"));
        else if (app.version)
            addFact(QStringLiteral("v") + *app.version);
        if (app.syncedAt)
            addFact(QStringLiteral("\u00B7 updated ") + syncTimeLabel(*app.syncedAt));
        identity->addWidget(new IdentityLine(lead, pill, facts));
        top->addLayout(identity, 1);
        top->addSpacing(12);

        // Actions.
        auto *actions = new QHBoxLayout;
        actions->setSpacing(8);
        // When no address comes back, the button is left out and m_storeButton stays null.
        if (const auto url = storePageButtonUrl(app.storeUrl)) {
            m_storeButton = new AppButton(displayName(platform), QStringLiteral("arrow.up.forward.app"));
            m_storeButton->setToolTip(QStringLiteral("Open the ") + displayName(platform) + QStringLiteral(" listing on the web"));
            const QUrl target = *url;
            connect(m_storeButton, &QAbstractButton::clicked, this, [target] { openInDefaultBrowser(target); });
            actions->addWidget(m_storeButton);
        }
        auto *optimize = new AppButton(QStringLiteral("Optimize"), QStringLiteral("wand.and.stars"), AppButtonVariant::primary);
        optimize->setToolTip(QStringLiteral("Open the Metadata Optimizer"));
        const qint64 appId = m_model->appId();
        connect(optimize, &QAbstractButton::clicked, this, [this, appId] {
            if (m_router)
                m_router->push(Route::optimize(appId));
        });
        actions->addWidget(optimize);
        m_refreshButton = new AppButton(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"));
        m_refreshButton->setToolTip(QStringLiteral("Refresh ranks & metadata"));
        // The click does not set the loading state itself; refreshChrome takes it from the model's
        // isRefreshing.
        connect(m_refreshButton, &QAbstractButton::clicked, this, [this] { QCoro::connect(m_model->refresh(), this, [] {}); });
        actions->addWidget(m_refreshButton);
        auto *trash = new AppButton(std::nullopt, QStringLiteral("trash"), AppButtonVariant::ghost, AppButtonSize::icon);
        trash->setAccessibilityLabel(QStringLiteral("Stop tracking this app"));
        trash->setToolTip(QStringLiteral("Stop tracking this app"));
        connect(trash, &QAbstractButton::clicked, this, &AppDetailPage::confirmStopTracking);
        actions->addWidget(trash);
        top->addLayout(actions);
        block->addLayout(top);

        // Stats row.
        auto *stats = new QHBoxLayout;
        stats->setSpacing(26);
        // A keyword without a rank goes in as an empty position. The Keywords figure takes the
        // size of the whole list, so it includes the unranked ones.
        QList<std::optional<int>> positions;
        for (const auto &k : detail->keywords)
            positions.append(k.current);
        const TopCounts counts = topCounts(positions);
        stats->addWidget(new StatNumber(QString::number(detail->keywords.size()), QStringLiteral("Keywords"), false));
        stats->addWidget(verticalDivider());
        stats->addWidget(new StatNumber(QString::number(counts.top10), QStringLiteral("In top 10"), counts.top10 > 0));
        stats->addWidget(verticalDivider());
        stats->addWidget(new StatNumber(QString::number(counts.top50), QStringLiteral("In top 50"), false));
        // An Android app without an install figure gets no tile, and neither does an app of
        // another store that has one.
        if (platform == StorePlatform::android && app.installs) {
            stats->addWidget(verticalDivider());
            stats->addWidget(new StatNumber(installsLabel(app.installs), QStringLiteral("Installs"), false));
        }
        // The rating tile is left out for an app marked as Mac only or as not on the Mac. A
        // missing flag counts as false, so the tile shows by default.
        if (!app.macOnly.value_or(false) && !app.notOnMac.value_or(false)) {
            stats->addWidget(verticalDivider());
            auto *tile = new QWidget;
            auto *tileColumn = new QVBoxLayout(tile);
            tileColumn->setContentsMargins(0, 0, 0, 0);
            tileColumn->setSpacing(1);
            auto *valueRow = new QHBoxLayout;
            valueRow->setSpacing(3);
            valueRow->addWidget(new ThemedLabel(ratingText(app.rating), tabularDigits(appFont(20, 600)), Theme::Role::textPrimary));
            // An app without a rating keeps its tile and its text, but gets no star.
            if (app.rating)
                valueRow->addWidget(new SymbolView(QStringLiteral("star.fill"), 11, Theme::Role::warningAmber));
            valueRow->addStretch(1);
            tileColumn->addLayout(valueRow);
            tileColumn->addWidget(new ThemedLabel(ratingLabel(app.ratingCount), kit::trackedFont(10, 500, 0.4), Theme::Role::textSecondary));
            stats->addWidget(tile);
        }
        stats->addStretch(1);
        block->addLayout(stats);
    }
    QWidget *old = m_header;
    kit::replace(old, fresh);
    // Must be set before refreshChrome below, which shows or hides m_header and gives the new
    // Refresh button its state.
    m_header = fresh;

    // The Performance tab follows the payload too.
    syncPerformancePanel(m_performanceHolder, m_model, m_router);
    refreshChrome();
}

// The Performance tab's panel: made once per page, then fed the detail, the local series and
// the device switch in flight; its range and impact window live as long as the page.
static void syncPerformancePanel(QWidget *holder, AppDetailViewModel *model, AppRouter *router)
{
    // The panel is looked up among the holder's children. The first call finds none, makes it and
    // connects it; later calls only pass on new data, so range and impact window survive each
    // payload.
    auto *panel = holder->findChild<PerformancePanel *>();
    if (!panel) {
        panel = new PerformancePanel;
        holder->layout()->addWidget(panel);
        // The guard turns null if the model goes first, and a device request that comes afterwards
        // does nothing.
        QPointer<AppDetailViewModel> guard(model);
        QObject::connect(panel, &PerformancePanel::deviceRequested, panel, [guard, panel](PerformanceDevice device) {
            if (guard)
                QCoro::connect(guard->selectDevice(device), panel, [] {});
        });
        QObject::connect(panel, &PerformancePanel::openSettingsRequested, panel, [router] {
            if (router)
                router->show(AppSection::settings);
        });
        // Calls this function again. The panel exists by then, so the call goes straight to
        // setDetail and adds no second set of connections.
        QObject::connect(model, &AppDetailViewModel::localHistoryChanged, panel,
                         [holder, model, router] { syncPerformancePanel(holder, model, router); });
        QObject::connect(model, &AppDetailViewModel::changed, panel, [panel, model] {
            appdetail::PerformanceState state = panel->state();
            // Names a device only while a switch is running and is empty otherwise. The signal
            // comes for other changes too, so the panel's state is written only when this value
            // differs.
            const auto switching = model->isSwitchingDevice() ? model->device() : std::nullopt;
            if (switching != state.switchingTo) {
                state.switchingTo = switching;
                panel->setState(state);
            }
        });
    }
    // Runs on the first call as well, so a new panel is filled at once.
    panel->setDetail(model->detail(), model->localMetricSeries());
}

// ---- actions ------------------------------------------------------------------------------------

void AppDetailPage::copySelectedKeywords()
{
    copyToPasteboard(m_table->selectedTermsText(), false);
}

void AppDetailPage::openConfirmation(ConfirmationDialog *dialog)
{
    // At most one confirmation stands open: a new one closes the last before taking its place in
    // m_dialog.
    if (m_dialog)
        m_dialog->close();
    m_dialog = dialog;
    dialog->open();
}

void AppDetailPage::requestStorefrontChange(const QString &code)
{
    if (!m_model || !m_model->detail())
        return;
    const auto &detail = *m_model->detail();
    // Choosing the storefront the app is already in needs no move and no question.
    if (code == detail.trackedApp.country)
        return;
    // A storefront named Germany gives "Move to Germany". If the code is not among the app's
    // storefronts, this stays empty and the dialog is given no wording for its confirming button.
    std::optional<QString> moveTitle;
    for (const Storefront &s : detail.storefronts)
        if (s.code == code) {
            moveTitle = QStringLiteral("Move to ") + s.name;
            break;
        }
    auto *dialog = new ConfirmationDialog(QStringLiteral("Change storefront?"),
                                          QStringLiteral("This moves the app to the new storefront and re-checks every tracked keyword's rank there."),
                                          moveTitle, false, this);
    // The handler holds the model through a guard, so an answer given after the model is gone does
    // nothing. The model is also the context of the task's continuation, which therefore does not
    // depend on the page.
    QPointer<AppDetailViewModel> model = m_model;
    connect(dialog, &ConfirmationDialog::confirmed, this, [model, code] {
        if (model)
            QCoro::connect(model->changeCountry(code), model.data(), [] {});
    });
    // The storefront menu keeps showing the app's storefront until the move is done.
    connect(dialog, &ConfirmationDialog::dismissed, this, &AppDetailPage::rebuildHeader);
    openConfirmation(dialog);
}

void AppDetailPage::confirmBulkRemove()
{
    // This count is only for the title and for the empty case; the keywords to remove are read
    // when the user confirms.
    const qsizetype n = m_table->selection().count();
    if (n == 0)
        return;
    auto *dialog = new ConfirmationDialog(bulkRemoveTitle(n), QStringLiteral("This stops tracking the selected keywords for this app."),
                                          QStringLiteral("Remove"), true, this);
    connect(dialog, &ConfirmationDialog::confirmed, this, [this] {
        // Copied before the selection is cleared, which would otherwise empty the set the removal
        // works from. Clearing first also hides the toolbar without waiting for the removal to
        // finish.
        const QSet<qint64> ids = m_table->selection().selected();
        m_table->clearSelection();
        QPointer<AppDetailViewModel> model = m_model;
        if (model)
            QCoro::connect(model->removeKeywords(ids), model.data(), [] {});
    });
    openConfirmation(dialog);
}

void AppDetailPage::confirmStopTracking()
{
    auto *dialog = new ConfirmationDialog(QStringLiteral("Stop tracking this app?"),
                                          QStringLiteral("This removes the app and its tracked keywords from your account. You can add it again later."),
                                          QStringLiteral("Stop tracking"), true, this);
    connect(dialog, &ConfirmationDialog::confirmed, this, [this] {
        // Stopping is asynchronous, and the page may have been closed before the answer comes. It
        // goes back only if the model reports that tracking has stopped; otherwise the page stays
        // open.
        QPointer<AppDetailPage> page(this);
        QCoro::connect(m_model->stopTracking(), this, [page](bool stopped) {
            if (page && stopped && page->m_router)
                page->m_router->back();
        });
    });
    openConfirmation(dialog);
}

void AppDetailPage::confirmKeywordRemoval(qint64 keywordId)
{
    if (!m_model || !m_model->detail())
        return;
    // Looked up for the dialog's title alone, since the removal goes by id. If the detail no
    // longer has the keyword, the title is made from an empty term.
    QString term;
    for (const auto &k : m_model->detail()->keywords)
        if (k.id == keywordId)
            term = k.term;
    auto *dialog = new ConfirmationDialog(keywordRemovalTitle(term), QStringLiteral("This also discards its rank history."),
                                          QStringLiteral("Stop tracking"), true, this);
    QPointer<AppDetailViewModel> model = m_model;
    // The id is captured by value, so a detail that is reloaded while the dialog is open does not
    // change which keyword goes.
    connect(dialog, &ConfirmationDialog::confirmed, this, [model, keywordId] {
        if (model)
            QCoro::connect(model->removeKeyword(keywordId), model.data(), [] {});
    });
    openConfirmation(dialog);
}

void AppDetailPage::confirmCompetitorRemoval(qint64 competitorId)
{
    if (!m_model || !m_model->detail())
        return;
    // Optional, unlike the keyword's term: a competitor that is no longer in the detail leaves it
    // empty, and competitorRemovalTitle is given no name.
    std::optional<QString> name;
    for (const auto &c : m_model->detail()->competitors)
        if (c.id == competitorId)
            name = c.name;
    auto *dialog = new ConfirmationDialog(competitorRemovalTitle(name),
                                          QStringLiteral("This drops the app from your competitor list and from the keyword gaps."),
                                          QStringLiteral("Remove"), true, this);
    QPointer<AppDetailViewModel> model = m_model;
    // As with a keyword, the removal goes by the captured id and runs in the model's context, not
    // the page's.
    connect(dialog, &ConfirmationDialog::confirmed, this, [model, competitorId] {
        if (model)
            QCoro::connect(model->removeCompetitor(competitorId), model.data(), [] {});
    });
    openConfirmation(dialog);
}

#include "moc_AppDetailPage.cpp"
