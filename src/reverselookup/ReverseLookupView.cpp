/*
 * Draws the reverse lookup page from a view model that outlives it and turns clicks and typing
 * into calls on that model. The constructor builds the fixed controls and the keyword table once;
 * render() then runs on every change signal from the model or its ranking store, updates those
 * controls and rebuilds the results, hints and app panel between them. The chosen storefront is
 * kept here and in the settings, and is passed along with each search, lookup and track call. A
 * lookup handed over by the router is taken when its signal arrives or, after a show, once the
 * storefronts had a chance to load.
 */
#include "reverselookup/ReverseLookupView.h"

#include "app/AppContext.h"
#include "app/AppRouter.h"
#include "app/SectionRegistry.h"
#include "apps/AppPickerSheet.h"
#include "apps/ReverseLookupActions.h"
#include "platform/Desktop.h"
#include "reverselookup/ReverseKeywordTable.h"
#include "reverselookup/ReverseResultRow.h"
#include "service/AuthStore.h"
#include "ui/AppIconView.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/DemandViews.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/PageBackground.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QSettings>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Word wrap lets a long app name or error text break onto further lines. The page has its
// horizontal scroll bar switched off, so text that is too wide could not be scrolled to.
ThemedLabel *lookupLabel(const QString &value, qreal size, int weight, Theme::Role role, QWidget *parent)
{
    auto *l = new ThemedLabel(value, appFont(size, weight), role, 1.0, parent);
    l->setWordWrap(true);
    return l;
}

// The hint before the first search: what the page does, for the store that is picked.
QString lookupEmptyText(StorePlatform platform)
{
    // There is no default case, so a compiler can warn when a new store is added to the enum. The
    // iOS case leaves the switch and shares the final return, which gives the function a result
    // for any value.
    switch (platform) {
    case StorePlatform::android:
        return QStringLiteral("Search by name, or paste a Google Play link or package name, then pick the app to see the keywords it ranks for.");
    case StorePlatform::mac:
        return QStringLiteral("Search the Mac App Store by name or paste a link, then pick the app to see the keywords it ranks for.");
    case StorePlatform::ios:
        break;
    }
    return QStringLiteral("Search the App Store by name or paste a link, then pick the app to see the keywords it ranks for.");
}

// One decimal is always shown, so 4.56 becomes "4.6" and 4 becomes "4.0". The decimal sign is a
// point in every locale.
QString ratingText(double rating)
{
    return QString::asprintf("%.1f", rating);
}
} // namespace

ReverseLookupView::ReverseLookupView(ReverseLookupViewModel &model, AppRouter *router, QWidget *parent)
    : QWidget(parent), m_model(model), m_router(router)
{
    // Read before the picker is built below, which takes it as its first selection. showCountry()
    // is what writes this setting.
    m_country = QSettings().value(QLatin1String(countryKey), QStringLiteral("us")).toString();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    kit::makePageScroll(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    // The page sits on the theme's page background like every other page, in either appearance.
    kit::applyPageBackground(this, scroll);
    // The background is applied again on each theme change. Passing this as the context ends the
    // connection together with the view, so the captured scroll area is not used after it is gone.
    connect(&Theme::shared(), &Theme::changed, this, [this, scroll] { kit::applyPageBackground(this, scroll); });
    const kit::PageColumn pageColumn = kit::makePageColumn(scroll, 1080);
    QWidget *page = pageColumn.column;
    QVBoxLayout *column = pageColumn.layout;
    column->setSpacing(20);

    column->addWidget(new PageTitle(QStringLiteral("Reverse lookup"),
                                    QStringLiteral("Pick any App Store or Google Play app and see the keywords it currently ranks in the top results for."),
                                    page));
    m_offline = new OfflineBanner(page);
    column->addWidget(m_offline);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    // The model outlives the view, so the switch and the search field start from its values and
    // not from defaults. Coming back to the section shows the earlier store and text again.
    m_platform = new PlatformSwitch(m_model.platform(), 36, page);
    bar->addWidget(m_platform);
    m_search = new AppTextField(placeholderFor(m_model.platform()), page);
    // Filled before textChanged is connected further down, so restoring the text does not travel
    // back into the model as an edit.
    m_search->setText(m_model.query());
    bar->addWidget(m_search, 1);
    m_picker = new CountryPicker(m_model.storefronts(), m_country, page);
    // As tall as the field and the buttons beside it.
    m_picker->setFixedHeight(36);
    bar->addWidget(m_picker);
    m_searchButton = new AppButton(QStringLiteral("Search"), QStringLiteral("magnifyingglass"), AppButtonVariant::primary, AppButtonSize::regular, page);
    bar->addWidget(m_searchButton);
    column->addLayout(bar);
    // Starts out empty; render() fills it and shows it only while the model holds an error
    // message.
    m_error = lookupLabel(QString(), 12, 400, Theme::Role::negativeRed, page);
    column->addWidget(m_error);

    // This layout stays for the life of the view and holds one content widget, which render()
    // swaps for a new one each time.
    m_dynamic = new QVBoxLayout;
    m_dynamic->setSpacing(20);
    column->addLayout(m_dynamic);
    // The table is built once and sits outside the part that is rebuilt, so a render keeps the
    // same table object. It is hidden, not deleted, while no app is selected.
    auto *tableCard = new Card(18, nullptr, page);
    m_table = new ReverseKeywordTable(&m_model.store(), true, m_model.api(), tableCard);
    tableCard->contentLayout()->addWidget(m_table);
    m_tableCard = tableCard;
    column->addWidget(m_tableCard);
    column->addStretch(1);

    // Typing makes the model emit changed, which calls render() while the field is still reporting
    // the edit. The loop ends there, because render() writes the text back only when it differs
    // from the query.
    connect(m_search, &AppTextField::textChanged, this, [this](const QString &text) { m_model.setQuery(text); });
    connect(m_search, &AppTextField::submitted, this, &ReverseLookupView::startSearch);
    connect(m_searchButton, &QAbstractButton::clicked, this, &ReverseLookupView::startSearch);
    connect(m_picker, &CountryPicker::selectionChanged, this, &ReverseLookupView::setCountry);
    connect(m_platform, &PlatformSwitch::selectionChanged, this, [this](StorePlatform platform) {
        // Compared before setPlatform(), since afterwards the two values would be equal in every
        // case. It also keeps a selection that matches the model, such as one set by render(),
        // from starting a search.
        const bool changed = platform != m_model.platform();
        m_model.setPlatform(platform);
        // Another store searches again for the same text; the selection stays.
        if (changed && !m_model.query().trimmed().isEmpty())
            startSearch();
    });
    // Both objects drive the page: the model holds the search and the selection, while the store
    // holds the details, loading state and errors that panel() shows.
    connect(&m_model, &ReverseLookupViewModel::changed, this, &ReverseLookupView::render);
    connect(&m_model.store(), &ReverseRankingStore::changed, this, &ReverseLookupView::render);
    if (m_router)
        connect(m_router, &AppRouter::pendingReverseLookupChanged, this, &ReverseLookupView::consumePendingLookup);
    // The first drawing has to be asked for here, as a model that already holds its data may have
    // no reason to emit changed.
    render();
}

QString ReverseLookupView::placeholderFor(StorePlatform platform)
{
    switch (platform) {
    case StorePlatform::android:
        return QStringLiteral("Search by name, package name or Play link\u2026");
    case StorePlatform::mac:
        return QStringLiteral("Search the Mac App Store for an app\u2026");
    case StorePlatform::ios:
        break;
    }
    return QStringLiteral("Search the App Store for an app\u2026");
}

QString ReverseLookupView::noAppsDescription(StorePlatform platform)
{
    switch (platform) {
    case StorePlatform::android:
        return QStringLiteral("Try a different name, or paste a Google Play link or package name.");
    case StorePlatform::mac:
        return QStringLiteral("Try a different name, or paste a Mac App Store link.");
    case StorePlatform::ios:
        break;
    }
    return QStringLiteral("Try a different name, or paste an App Store link.");
}

QString ReverseLookupView::notFoundText(StorePlatform platform, const QString &country)
{
    // The code is kept in lower case elsewhere, as in the "us" default, and raised only for
    // display: "us" on the Mac store reads "Not found in the US Mac App Store."
    const QString cc = country.toUpper();
    switch (platform) {
    case StorePlatform::mac:
        return QStringLiteral("Not found in the ") + cc + QStringLiteral(" Mac App Store.");
    case StorePlatform::android:
        return QStringLiteral("Not found on Google Play in ") + cc + QLatin1Char('.');
    case StorePlatform::ios:
        break;
    }
    return QStringLiteral("Not found in the ") + cc + QStringLiteral(" App Store.");
}

QString ReverseLookupView::appStatusNote() const
{
    // The checks run from the broadest cause to the narrowest. "Not found" is what remains when
    // the store is online, has no error and does not report the app as unavailable, so moving it
    // up would blame the storefront for a failed request.
    const ReverseRankingStore &store = m_model.store();
    if (store.isOffline())
        return QStringLiteral("Offline - reconnect to load this app's details.");
    if (store.errorMessage())
        return QStringLiteral("Could not load this app's details.");
    if (store.selectedAppStatus() == ReverseLookupAppStatus::unavailable)
        return QStringLiteral("App details are temporarily unavailable.");
    return notFoundText(m_model.selectedApp() ? m_model.selectedApp()->platform : StorePlatform::ios, m_country);
}

// The path for a change made in the picker. The model is told only when the country really
// changed, so picking the current one again starts no new ranking request.
void ReverseLookupView::setCountry(const QString &country)
{
    if (showCountry(country))
        m_model.countryChanged(country);
}

bool ReverseLookupView::showCountry(const QString &country)
{
    if (country == m_country)
        return false;
    // Stored before the picker is updated. If the picker reports that update through setCountry(),
    // the comparison above finds the same country and the round ends.
    m_country = country;
    QSettings().setValue(QLatin1String(countryKey), country);
    m_picker->setSelection(country);
    return true;
}

void ReverseLookupView::startSearch()
{
    // Nothing waits for the task here; the outcome reaches the page through the model's changed
    // signal. The country goes along as an argument because the model does not store it.
    QCoro::connect(m_model.search(m_country), this, [] {});
}

// Spontaneous show events come from the window system, for instance when a minimized window is
// restored. Only a show made by the application itself loads the context and looks for a pending
// lookup.
void ReverseLookupView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        QCoro::connect(appear(), this, [] {});
}

QCoro::Task<void> ReverseLookupView::appear()
{
    // The view can be destroyed while the request is running. The guarded pointer is tested after
    // the wait, before any member of the view is used again.
    QPointer<ReverseLookupView> self(this);
    QCoro::Task<void> loading = m_model.loadContext();
    co_await std::move(loading);
    if (self)
        consumePendingLookup();
}

void ReverseLookupView::consumePendingLookup()
{
    if (!m_router || !m_router->pendingReverseLookup())
        return;
    // Copied before the router's value is cleared on the next line, as a reference into it would
    // no longer be valid. Clearing it first also means that a second call finds nothing pending
    // and returns.
    const PendingReverseLookup pending = *m_router->pendingReverseLookup();
    m_router->setPendingReverseLookup(std::nullopt);
    const QList<Storefront> &storefronts = m_model.storefronts();
    // With a loaded list the country must be one of its codes to be shown in the picker. An empty
    // list cannot confirm anything, so then the country is accepted as it is.
    const bool known = std::any_of(storefronts.cbegin(), storefronts.cend(), [&](const Storefront &s) { return s.code == pending.country; });
    // The storefront and the app change in one step: a lookup of the app shown before in the new
    // storefront would only race the one asked for.
    if (storefronts.isEmpty() || known)
        showCountry(pending.country);
    // The old text is dropped before the store changes. When render() then moves the platform
    // switch, its handler sees no change of store and an empty query, so no search starts beside
    // the lookup.
    m_model.setQuery(QString());
    m_model.setPlatform(pending.app.platform);
    m_model.lookup(pending.app, pending.country, pending.seed);
}

void ReverseLookupView::openAddCompetitor()
{
    if (!m_model.selectedApp())
        return;
    // The app is copied because the sheet stays open while the page lives on, and the selection
    // may change or be cleared before a target is picked.
    const StoreAppRef app = *m_model.selectedApp();
    QPointer<ReverseLookupViewModel> model(&m_model);
    // The outer lambda is not a coroutine itself; it passes its captures as arguments to an inner
    // one that captures nothing. Arguments are copied into the coroutine's frame, whereas captures
    // live in the lambda object and would be lost if that object went away during the wait. The
    // result is empty on success and holds the error text on failure.
    auto onPick = [model, app](TrackedAppListItem picked) -> QCoro::Task<std::optional<QString>> {
        return [](QPointer<ReverseLookupViewModel> m, StoreAppRef competitor, TrackedAppListItem target) -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> failure;
            try {
                QCoro::Task<void> adding = ReverseLookupActions::addCompetitor(competitor, target.id, m ? m->api() : nullptr);
                co_await std::move(adding);
            } catch (const APIError &e) {
                // An API error prefers its own description and falls back to what() when that is
                // empty, so the sheet does not receive a failure with a blank text.
                const QString text = e.errorDescription();
                failure = text.isEmpty() ? QString::fromUtf8(e.what()) : text;
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
            // The model may have been reset on sign-out during the wait, so it is tested again
            // before the message is set. The competitor's result is returned either way.
            if (!failure && m)
                m->setStatusMessage(QStringLiteral("Added as a competitor of ") + target.name + QLatin1Char('.'));
            co_return failure;
        }(model, app, picked);
    };
    auto *sheet = new AppPickerSheet(QStringLiteral("Add as competitor to\u2026"),
                                     QStringLiteral("The competitor lands in that app's storefront and feeds its keyword gap. Only your ")
                                         + displayName(app.platform) + QStringLiteral(" apps can take it."),
                                     {}, app.platform, onPick, m_model.api(), this);
    // open() returns at once, so the sheet cannot be a local object. Closing it deletes it, and
    // until then the view is its parent.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

// Builds the card for the selected app, which must exist because the selection is dereferenced
// without a check; render() tests it first. The left side has three forms: the loaded details,
// placeholders while loading, or the bare store ID with a note on why there are no details. The
// card is made without a parent and render() gives it one.
QWidget *ReverseLookupView::panel()
{
    const ReverseRankingStore &store = m_model.store();
    const StoreAppRef selected = *m_model.selectedApp();
    auto *card = new Card(18, nullptr, nullptr);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    if (const auto &app = store.selectedApp()) {
        row->addWidget(new AppIconView(app->iconUrl, 48, 11, card));
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        // The store ID is needed only for an app without a name, which is then titled "App "
        // followed by that ID, or just "App " when no ID can be formed.
        const std::optional<StoreAppRef> ref = storeAppRef(*app);
        auto *title = lookupLabel(app->name.value_or(QStringLiteral("App ") + (ref ? ref->storeId : QString())), 15, 600, Theme::Role::textPrimary, card);
        title->setObjectName(QStringLiteral("appTitle"));
        col->addWidget(title);
        // Store, seller, the rating with its star symbol and installs, joined by middle dots.
        auto *detailRow = new QHBoxLayout;
        detailRow->setSpacing(4);
        // The store name is always present, so the line has a first part even when seller, rating
        // and installs are all missing. The later parts bring their own leading dot.
        QStringList lead{displayName(selected.platform)};
        if (app->sellerName)
            lead.append(*app->sellerName);
        detailRow->addWidget(lookupLabel(lead.join(QStringLiteral(" \u00B7 ")), 12, 400, Theme::Role::textSecondary, card));
        if (app->rating) {
            detailRow->addWidget(lookupLabel(QStringLiteral("\u00B7"), 12, 400, Theme::Role::textSecondary, card));
            // The count is added in brackets only when it is known: a rating of 4.56 shows as
            // "4.6" alone, or as "4.6" followed by the grouped count.
            auto *rating = new SymbolLabel(QStringLiteral("star.fill"), 11, ratingText(*app->rating) + (app->ratingCount ? QStringLiteral(" (") + groupedInteger(*app->ratingCount) + QLatin1Char(')') : QString()),
                                           appFont(12, 400), Theme::Role::textSecondary, 3, card);
            rating->setObjectName(QStringLiteral("rating"));
            detailRow->addWidget(rating);
        }
        if (app->installs)
            detailRow->addWidget(lookupLabel(QStringLiteral("\u00B7 ") + installsLabel(app->installs) + QStringLiteral(" installs"), 12, 400,
                                       Theme::Role::textSecondary, card));
        // Takes up the spare width, so the pieces stay together at the left as one line of text.
        detailRow->addStretch(1);
        col->addLayout(detailRow);
        row->addLayout(col, 1);
    } else if (store.isLoading()) {
        // The same 48 by 48 as the icon in the other two forms, so the row does not jump when the
        // details arrive.
        row->addWidget(new SkeletonBar(48, 48, card));
        auto *col = new QVBoxLayout;
        col->setSpacing(6);
        col->addWidget(new SkeletonBar(160, 13, card));
        col->addWidget(new SkeletonBar(100, 11, card));
        row->addLayout(col, 1);
    } else {
        // Neither details nor a running load: the selection itself still supplies the store ID, so
        // the user can see which app was asked for.
        row->addWidget(new AppIconView(std::nullopt, 48, 11, card));
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        auto *title = lookupLabel(QStringLiteral("App ") + selected.storeId, 15, 600, Theme::Role::textPrimary, card);
        title->setObjectName(QStringLiteral("appTitle"));
        col->addWidget(title);
        auto *note = lookupLabel(appStatusNote(), 12, 400, Theme::Role::textSecondary, card);
        note->setObjectName(QStringLiteral("statusNote"));
        col->addWidget(note);
        row->addLayout(col, 1);
    }
    row->addSpacing(12);
    // Without a page address no link button is added. The address is built from the page's
    // storefront, so it follows a change of country at the next render.
    if (const auto url = storePageURL(m_country, selected.platform, selected.storeId)) {
        const QString text = selected.platform == StorePlatform::android ? QStringLiteral("Open on Google Play")
                             : selected.platform == StorePlatform::mac   ? QStringLiteral("Open in the Mac App Store")
                                                                         : QStringLiteral("Open in the App Store");
        auto *link = new AppButton(std::nullopt, QStringLiteral("arrow.up.forward.app"), AppButtonVariant::ghost, AppButtonSize::icon, card);
        link->setToolTip(text);
        link->setAccessibilityLabel(text);
        // The clicked handler runs long after this block has ended, so it keeps its own copy of
        // the address.
        const QUrl target = *url;
        connect(link, &QAbstractButton::clicked, link, [target] { openInDefaultBrowser(target); });
        row->addWidget(link);
    }
    auto *competitor = new AppButton(QStringLiteral("Add as competitor"), QStringLiteral("person.2"), AppButtonVariant::secondary, AppButtonSize::small, card);
    competitor->setEnabled(!m_model.isOffline());
    connect(competitor, &QAbstractButton::clicked, this, &ReverseLookupView::openAddCompetitor);
    row->addWidget(competitor);
    // The model holds an ID once tracking has succeeded for this selection. The button to open the
    // app then takes the place of the one to track it.
    if (const auto tracked = m_model.trackedAppId()) {
        auto *open = new AppButton(QStringLiteral("Open app"), QStringLiteral("arrow.right"), AppButtonVariant::secondary, AppButtonSize::small, card);
        const qint64 id = *tracked;
        connect(open, &QAbstractButton::clicked, this, [this, id] {
            if (m_router)
                m_router->openApp(id);
        });
        row->addWidget(open);
    } else {
        auto *track = new AppButton(QStringLiteral("Track this app"), QStringLiteral("plus"), AppButtonVariant::primary, AppButtonSize::small, card);
        track->setObjectName(QStringLiteral("trackButton"));
        track->setLoading(m_model.isTracking());
        track->setEnabled(!m_model.isOffline());
        // The country is read at the moment of the click, not when the button is built. The model
        // reports the outcome, which swaps this button or shows an error.
        connect(track, &QAbstractButton::clicked, this, [this] { QCoro::connect(m_model.track(m_country), this, [] {}); });
        row->addWidget(track);
    }
    auto *clear = new AppButton(std::nullopt, QStringLiteral("xmark"), AppButtonVariant::ghost, AppButtonSize::icon, card);
    clear->setToolTip(QStringLiteral("Clear"));
    clear->setAccessibilityLabel(QStringLiteral("Clear selection"));
    connect(clear, &QAbstractButton::clicked, &m_model, &ReverseLookupViewModel::clearSelection);
    row->addWidget(clear);
    card->contentLayout()->addLayout(row);
    if (const auto &status = m_model.statusMessage()) {
        card->contentLayout()->addSpacing(8);
        auto *line = lookupLabel(*status, 12, 400, Theme::Role::textSecondary, card);
        line->setObjectName(QStringLiteral("status"));
        card->contentLayout()->addWidget(line);
    }
    return card;
}

void ReverseLookupView::render()
{
    // The banner and the table react when either the model's own requests or the ranking store is
    // offline.
    const bool offline = m_model.isOffline() || m_model.store().isOffline();
    m_offline->setVisible(offline);
    m_platform->setSelection(m_model.platform());
    m_search->lineEdit()->setPlaceholderText(placeholderFor(m_model.platform()));
    // Setting the text moves the cursor to the end, so doing it on every render would disturb
    // someone typing in the middle of the field. It is written only when the model's query changed
    // from elsewhere.
    if (m_search->text() != m_model.query())
        m_search->setText(m_model.query());
    m_picker->setStorefronts(m_model.storefronts());
    m_picker->setSelection(m_country);
    m_searchButton->setLoading(m_model.isSearching());
    m_searchButton->setEnabled(kit::submittable(m_model.query()) && !m_model.isOffline());
    m_error->setText(m_model.errorMessage().value_or(QString()));
    m_error->setVisible(m_model.errorMessage().has_value());

    // The dynamic part is rebuilt later-safe: a click inside it may have caused this render.
    kit::retire(m_dynamicContent);
    // Made without a parent; adding it to m_dynamic at the end places it on the page, once its
    // contents are complete.
    m_dynamicContent = new QWidget;
    auto *v = new QVBoxLayout(m_dynamicContent);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(20);
    // At most one of these three cards is built, and none when an app is selected and there are no
    // results. The app panel is decided separately below, so a new search can show its results
    // above the app chosen before.
    if (!m_model.searchResults().isEmpty()) {
        auto *card = new Card(18, nullptr, m_dynamicContent);
        card->setObjectName(QStringLiteral("results"));
        card->contentLayout()->setSpacing(0);
        const QList<CompetitorApp> results = m_model.searchResults();
        for (qsizetype i = 0; i < results.size(); ++i) {
            const CompetitorApp app = results.at(i);
            if (i > 0)
                card->contentLayout()->addWidget(new HairlineDivider(card));
            auto *row = new ReverseResultRow(app, card);
            row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            row->setObjectName(QStringLiteral("result%1").arg(i));
            // A result from which no store reference can be formed stays visible but cannot be
            // clicked, as select() would return without doing anything for it.
            row->setEnabled(storeAppRef(app, m_model.platform()).has_value());
            // The handler owns a copy of the app, because select() leads to lookup(), which clears
            // the result list while that copy is still in use.
            connect(row, &QAbstractButton::clicked, this, [this, app] { m_model.select(app, m_country); });
            card->contentLayout()->addWidget(row);
        }
        v->addWidget(card);
    } else if (m_model.hasSearched() && !m_model.selectedApp()) {
        // The model marks a search as done only after a successful answer, so this card means that
        // the store returned nothing. A failed or offline search does not lead here.
        auto *card = new Card(18, nullptr, m_dynamicContent);
        card->setObjectName(QStringLiteral("noApps"));
        auto *title = lookupLabel(QStringLiteral("No apps found"), 15, 600, Theme::Role::textPrimary, card);
        title->setAlignment(Qt::AlignCenter);
        card->contentLayout()->addWidget(title);
        auto *desc = lookupLabel(noAppsDescription(m_model.platform()), 13, 400, Theme::Role::textSecondary, card);
        desc->setAlignment(Qt::AlignCenter);
        card->contentLayout()->addWidget(desc);
        v->addWidget(card);
    } else if (!m_model.hasSearched() && !m_model.selectedApp()) {
        // Before the first search: a hint in place of a blank page, as the research page has.
        auto *card = new Card(40, nullptr, m_dynamicContent);
        card->setObjectName(QStringLiteral("emptyState"));
        card->setMinimumHeight(320);
        auto *layout = card->contentLayout();
        layout->setSpacing(14);
        layout->addStretch(1);
        layout->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), 30, Theme::Role::textSecondary, 1.0, card), 0, Qt::AlignHCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto *title = lookupLabel(QStringLiteral("Search for an app to begin"), 15, 600, Theme::Role::textPrimary, card);
        title->setAlignment(Qt::AlignHCenter);
        texts->addWidget(title);
        auto *desc = lookupLabel(lookupEmptyText(m_model.platform()), 13, 400, Theme::Role::textSecondary, card);
        desc->setAlignment(Qt::AlignHCenter);
        texts->addWidget(desc);
        layout->addLayout(texts);
        layout->addStretch(1);
        v->addWidget(card);
    }
    // Tested again on every render, as panel() relies on a selection being there.
    if (m_model.selectedApp()) {
        QWidget *p = panel();
        p->setParent(m_dynamicContent);
        v->addWidget(p);
    }
    m_dynamic->addWidget(m_dynamicContent);
    m_tableCard->setVisible(m_model.selectedApp().has_value());
    m_table->setOffline(offline);
}

void registerReverseLookup()
{
    registerSectionScreen(AppSection::reverseLookup, [](AppContext &context, QWidget *parent) -> QWidget * {
        // The function below runs for each screen that is created, but the reset must be
        // registered only once. The static flag is shared by all those calls.
        static bool resetJoined = false;
        if (!resetJoined) {
            resetJoined = true;
            // Sign-out forgets the search, the selection and the ranking (after the cache is emptied).
            context.auth.registerReset(35, [] { ReverseLookupViewModel::resetShared(); });
        }
        // The shared model is fetched for each new screen, so a screen opened after a sign-out
        // gets a fresh model in place of the discarded one.
        return new ReverseLookupView(ReverseLookupViewModel::shared(), &context.router, parent);
    });
}

#include "moc_ReverseLookupView.cpp"
