/*
 * Draws the keyword history of an app as a card whose content follows the store: a placeholder, a
 * reading notice, an offer to read, a pending or setup prompt, or the history itself. Setters and
 * the store's changed signal lead to render(), which gathers its inputs, stops if they equal those
 * of the last build, and otherwise replaces the whole inner card. Because the old widgets are
 * dropped, choices such as locale and mode live in members, open version sections are noted
 * beforehand, and the terms table can be carried over.
 */
#include "keywords/history/KeywordHistoryCard.h"

#include "app/AppRouter.h"
#include "appstoreconnect/AdminKeyStore.h"
#include "keywords/history/KeywordHistoryLinks.h"
#include "keywords/history/KeywordHistoryValues.h"
#include "keywords/history/KeywordHistoryViews.h"
#include "ui/Countries.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/Popover.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/setup/SetupControls.h"
#include "ui/controls/Retire.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QProgressBar>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace {

const QString kStandardSubtitle = QStringLiteral(
    "See the keyword field every version of this app shipped with, what you added and removed, and how your tracked keywords ranked "
    "before and after. It covers every past version, so you can tell at a glance which keywords you have already tested.");

// Text wraps by default; pass false for short pieces laid side by side to form one sentence.
ThemedLabel *label(const QString &value, qreal size, int weight, Theme::Role role, QWidget *parent, bool wrap = true)
{
    auto *l = new ThemedLabel(value, appFont(size, weight), role, 1.0, parent);
    l->setWordWrap(wrap);
    return l;
}

AppButton *button(const QString &title, const std::optional<QString> &symbol, AppButtonVariant variant, QWidget *parent)
{
    return new AppButton(title, symbol, variant, AppButtonSize::small, parent);
}

// A link inside a sentence of 12-point text: no padding of its own, underlined, in the link colour.
SetupLinkButton *inlineLink(const QString &title, QWidget *parent)
{
    QFont font = appFont(12, 400);
    font.setUnderline(true);
    auto *link = new SetupLinkButton(title, font, [] { return Theme::accentBlueText(); }, parent);
    link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    kit::setAccessibleRole(link, QAccessible::Link);
    return link;
}

} // namespace

// The order of the checks sets the priority. A ready history wins even during a read, so reading
// again leaves the rows up; a running read replaces the offers; and an Admin key outranks a
// pending history. A pending history with a key gives readOffer, the same history without one
// gives pending.
KeywordHistoryCard::ViewState KeywordHistoryCard::viewState(const std::optional<KeywordHistory> &history, bool isReading, bool hasAdminKey)
{
    if (!history)
        return isReading ? ViewState::reading : ViewState::placeholder;
    if (history->isReady())
        return ViewState::ready;
    if (isReading)
        return ViewState::reading;
    if (hasAdminKey)
        return ViewState::readOffer;
    if (history->isPending())
        return ViewState::pending;
    return ViewState::setupPrompt;
}

// A pick counts only while the history lists that locale; otherwise the default applies, or an
// empty string if there is none. The pick itself is not cleared here, so it takes effect again
// once a later history lists it.
QString KeywordHistoryCard::chosenLocale(const KeywordHistory &history, const std::optional<QString> &picked)
{
    if (picked && std::any_of(history.locales.cbegin(), history.locales.cend(), [&](const KeywordHistoryLocale &l) { return l.locale == *picked; }))
        return *picked;
    return keywordhistory::resolvedDefaultLocale(history).value_or(QString());
}

// Puts the flag in front of localeName() when the localization carries a non-empty country.
QString KeywordHistoryCard::localeLabel(const KeywordHistoryLocale &locale)
{
    const QString name = localeName(locale);
    if (locale.country && !locale.country->isEmpty())
        return flagEmoji(*locale.country) + QLatin1Char(' ') + name;
    return name;
}

QString KeywordHistoryCard::localeName(const KeywordHistoryLocale &locale)
{
    // QLocale turns a code it cannot parse into the C locale; the raw code then serves as the
    // name.
    const QLocale l(locale.locale);
    QString name = locale.locale;
    if (l.language() != QLocale::C && l.language() != QLocale::AnyLanguage) {
        name = QLocale::languageToString(l.language());
        // QLocale fills in a likely territory even for a bare language, so the territory is named
        // only when the code has a second part: "de" gives "German", "de-DE" gives "German
        // (Germany)".
        if (locale.locale.contains(QLatin1Char('-')) || locale.locale.contains(QLatin1Char('_')))
            name += QStringLiteral(" (") + QLocale::territoryToString(l.territory()) + QLatin1Char(')');
    }
    return name;
}

QString KeywordHistoryCard::readySubtitle(const KeywordHistory &history)
{
    // An empty date text drops the " on ..." part, and the sentence ends right after "App Store
    // Connect".
    const QString day = historyDateText(history.syncedAt);
    return QStringLiteral("The keyword field each version shipped with, read from App Store Connect")
           + (day.isEmpty() ? QStringLiteral(".") : QStringLiteral(" on ") + day + QLatin1Char('.'));
}

KeywordHistoryCard::KeywordHistoryCard(KeywordHistoryStore *store, StorePlatform listing, bool showCountry, AppRouter *router,
                                       std::function<bool()> hasAdminKey, QWidget *parent)
    : QWidget(parent), m_store(store), m_listing(listing), m_showCountry(showCountry), m_router(router), m_hasAdminKey(std::move(hasAdminKey))
{
    // Only the default check comes with a signal that redraws the card when credentials change. A
    // check passed in by the caller is asked again at the next render(), whatever triggers that.
    if (!m_hasAdminKey) {
        m_hasAdminKey = [] { return AdminKeyStore::shared().credentials().has_value(); };
        connect(&AdminKeyStore::shared(), &AdminKeyStore::credentialsChanged, this, &KeywordHistoryCard::render);
    }
    setObjectName(QStringLiteral("keywordHistoryCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (m_store)
        connect(m_store, &KeywordHistoryStore::changed, this, &KeywordHistoryCard::render);
    // Builds the first card at once, so the widget has content before the store reports anything.
    render();
}

// Points the card and its store at an app. A change of listing alone keeps the chosen locale, the
// mode and the length of the list; a different app puts them back to their defaults.
void KeywordHistoryCard::configure(qint64 appId, std::optional<qint64> itunesId, StorePlatform listing)
{
    m_listing = listing;
    // Compared before the store is configured below, since afterwards the store would already hold
    // the new id and the change would go unnoticed.
    if (m_store && m_store->appId() != appId) {
        m_locale.reset();
        m_showAllVersions = false;
        m_mode = Mode::versions;
        m_expandedVersions.clear();
    }
    if (m_store)
        m_store->configure(appId, itunesId);
    // Needed besides the store's signal, because the listing is the card's own state and can
    // change while the store stays the same.
    render();
}

bool KeywordHistoryCard::shouldShow() const
{
    // Without a store the card stays hidden; otherwise the store decides, given whether the app is
    // owned.
    return m_store && m_store->isVisible(m_ownedApp);
}

void KeywordHistoryCard::setOwnedApp(bool owned)
{
    if (m_ownedApp == owned)
        return;
    m_ownedApp = owned;
    render();
}

void KeywordHistoryCard::setMode(Mode mode)
{
    m_mode = mode;
    render();
}

// Another localization has its own set of versions, so the list also folds back to its short form.
void KeywordHistoryCard::pickLocale(const QString &locale)
{
    m_locale = locale;
    m_showAllVersions = false;
    render();
}

void KeywordHistoryCard::setShowAllVersions(bool all)
{
    m_showAllVersions = all;
    render();
}

QWidget *KeywordHistoryCard::readingNotice()
{
    auto *row = new QWidget(m_card);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto *spinner = new QProgressBar(row);
    // An empty range makes QProgressBar show a busy indicator instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setFixedSize(16, 16);
    spinner->setTextVisible(false);
    h->addWidget(spinner);
    h->addWidget(label(QStringLiteral("Reading the past versions from App Store Connect with the Admin key on this computer..."), 13, 400,
                       Theme::Role::textSecondary, row),
                 1);
    return row;
}

// Builds a new button for each card; its title depends on whether the last read left an error in
// the store.
AppButton *KeywordHistoryCard::readButton()
{
    const bool failed = m_store && m_store->readError().has_value();
    auto *b = button(failed ? QStringLiteral("Try again") : QStringLiteral("Read from App Store Connect"),
                     QStringLiteral("arrow.triangle.2.circlepath"), AppButtonVariant::primary, m_card);
    b->setObjectName(QStringLiteral("readButton"));
    b->setToolTip(QStringLiteral("Reads every version of this app with the Admin key on this computer. The key never leaves it."));
    connect(b, &QAbstractButton::clicked, this, [this] {
        // The completion callback is empty because the card redraws through the store's changed
        // signal. Passing the card as context ties the callback to its lifetime.
        if (m_store)
            QCoro::connect(m_store->readFromAppStoreConnect(false), this, [] {});
    });
    return b;
}

// Works in a fixed order: collect the inputs, leave early if they match the last build, save what
// the old card holds, retire it, build the new one, then reopen the saved sections. Saving has to
// come before retiring, and reopening after the rows exist.
void KeywordHistoryCard::render()
{
    const bool visible = shouldShow();
    const std::optional<KeywordHistory> history = m_store ? m_store->history() : std::nullopt;
    const bool reading = m_store && m_store->isReading();
    const bool hasKey = m_hasAdminKey();
    m_state = viewState(history, reading, hasKey);
    // Everything the card draws from belongs in this snapshot: a value left out could change
    // without the card being rebuilt. Visibility is not part of it, which is why the early return
    // below still applies it.
    Inputs inputs{m_state, history, reading, m_store && m_store->isLoading(), hasKey,
                  m_store ? m_store->readError() : std::nullopt, m_locale, m_mode, m_showAllVersions, m_showCountry, m_listing};
    if (m_card && m_built == inputs) {
        setVisible(visible);
        emit visibilityChanged(visible);
        return;  // nothing drawn changes: the rows, the open popover and the focus stay as they are
    }
    m_built = std::move(inputs);

    // Release sections the user opened stay open when the card is built anew (also across a
    // visit to the terms, which shows no versions).
    if (m_card) {
        // Rows are recognised by object name, which renderReady() makes from the version id. Only
        // rows present in the old card are updated, so a version currently hidden by the short
        // list keeps its remembered state.
        const QList<KeywordVersionRow *> rows = m_card->findChildren<KeywordVersionRow *>();
        for (auto *row : rows) {
            for (auto *table : row->findChildren<AffectedKeywordsTable *>()) {
                if (table->isExpanded())
                    m_expandedVersions.insert(row->objectName());
                else
                    m_expandedVersions.remove(row->objectName());
            }
        }
    }

    // Keep the terms table (its filter and search) while the localization stays the same.
    const QString locale = history ? chosenLocale(*history, m_locale) : QString();
    // The same locale is required because the table's filter and search belong to that locale's
    // terms. The ready state and terms mode guarantee that renderReady() runs and takes the
    // detached table back.
    const bool keepTerms = m_termsTable && m_state == ViewState::ready && m_mode == Mode::terms && locale == m_termsLocale;
    if (keepTerms)
        m_termsTable->setParent(nullptr);
    else
        m_termsTable = nullptr;  // goes with the old card

    // The old card goes later: this may run inside one of its buttons' click signals.
    kit::retire(m_card);
    m_card = new Card(18, nullptr, this);
    layout()->addWidget(m_card);
    QVBoxLayout *stack = m_card->contentLayout();
    // The ready card has more blocks beneath each other and gets slightly wider spacing than the
    // notices.
    stack->setSpacing(m_state == ViewState::ready ? 14 : 12);

    const auto openSettings = [this] {
        if (m_router)
            m_router->show(AppSection::settings, SettingsAnchor::appStoreConnect);
    };
    // Copied out because the click handlers run long after this function's local history is gone.
    const std::optional<QString> settingsUrl = history ? history->settingsUrl : std::nullopt;
    const auto openWeb = [settingsUrl] { KeywordHistoryLinks::open(settingsUrl); };

    switch (m_state) {
    case ViewState::placeholder: {
        stack->addWidget(new SectionHeader(QStringLiteral("Keyword history"), std::nullopt, nullptr, m_card));
        // Bars of unequal width suggest lines of text while there is no history and no read under
        // way.
        for (int w : {420, 300, 360})
            stack->addWidget(new SkeletonBar(w, 11, m_card), 0, Qt::AlignLeft);
        break;
    }
    case ViewState::reading:
        stack->addWidget(new SectionHeader(QStringLiteral("Keyword history"), kStandardSubtitle, nullptr, m_card));
        stack->addWidget(readingNotice());
        break;
    case ViewState::readOffer:
    case ViewState::pending:
    case ViewState::setupPrompt: {
        // viewState() returns these three states only when a history exists, so dereferencing it
        // here is valid, and the store it came from is set too. The flag is true in the pending
        // state alone: readOffer needs a key, and setupPrompt needs a history that is not pending.
        const bool pendingNoKey = history->isPending() && !hasKey;
        stack->addWidget(new SectionHeader(QStringLiteral("Keyword history"),
                                           pendingNoKey ? QStringLiteral("Reading the past versions of this app from App Store Connect. "
                                                                         "This usually takes under a minute.")
                                                        : kStandardSubtitle,
                                           nullptr, m_card));
        if (m_state == ViewState::readOffer) {
            // The error stands above the button, which reads "Try again" in the same case.
            if (m_store->readError())
                stack->addWidget(label(*m_store->readError(), 13, 400, Theme::Role::warningAmber, m_card));
            stack->addWidget(readButton(), 0, Qt::AlignLeft);
        } else if (m_state == ViewState::pending) {
            if (history->error)
                stack->addWidget(label(*history->error, 13, 400, Theme::Role::warningAmber, m_card));
            auto *row = new QHBoxLayout;
            row->setSpacing(10);
            auto *check = button(QStringLiteral("Check again"), QStringLiteral("arrow.clockwise"), AppButtonVariant::outline, m_card);
            check->setObjectName(QStringLiteral("checkAgain"));
            // Loading is one of the compared inputs, so the card is rebuilt when it starts or ends
            // and the button follows; disabling it prevents a second request meanwhile.
            check->setLoading(m_store->isLoading());
            check->setEnabled(!m_store->isLoading());
            connect(check, &QAbstractButton::clicked, this, [this] {
                if (m_store)
                    QCoro::connect(m_store->load(), this, [] {});
            });
            row->addWidget(check);
            // The way to the web settings appears only when the history reports an error; a plain
            // wait offers nothing but checking again.
            if (history->error) {
                auto *open = button(QStringLiteral("Open integrations"), QStringLiteral("arrow.up.forward.app"), AppButtonVariant::secondary, m_card);
                open->setToolTip(QStringLiteral("Opens Settings > Integrations on the web"));
                connect(open, &QAbstractButton::clicked, this, openWeb);
                row->addWidget(open);
            }
            row->addStretch(1);
            stack->addLayout(row);
        } else {
            if (history->error)
                stack->addWidget(label(*history->error, 13, 400, Theme::Role::warningAmber, m_card));
            stack->addWidget(label(QStringLiteral("Keyword history needs to read your App Store listing. There are two ways to turn it on:"), 13, 400,
                                   Theme::Role::textPrimary, m_card));
            auto *options = new QHBoxLayout;
            options->setSpacing(12);
            // Lays out one way to turn the history on: a button with its explanation beneath. Both
            // calls below share it, so the two columns keep the same shape.
            const auto option = [this, options](AppButton *b, const QString &caption) {
                auto *col = new QVBoxLayout;
                col->setSpacing(6);
                col->addWidget(b, 0, Qt::AlignLeft);
                auto *c = label(caption, 11, 400, Theme::Role::textSecondary, m_card);
                // The limit makes the caption wrap under its button instead of stretching the
                // column.
                c->setMaximumWidth(300);
                col->addWidget(c);
                options->addLayout(col);
            };
            auto *addKey = button(QStringLiteral("Add your Admin key"), QStringLiteral("key"), AppButtonVariant::primary, m_card);
            connect(addKey, &QAbstractButton::clicked, this, openSettings);
            option(addKey, QStringLiteral("In Settings, under App Store Connect. The key stays on this computer and reads the versions from here."));
            auto *web = button(QStringLiteral("Turn it on on the web"), QStringLiteral("arrow.up.forward.app"), AppButtonVariant::secondary, m_card);
            connect(web, &QAbstractButton::clicked, this, openWeb);
            option(web, QStringLiteral("With a Marketing-role key, which also keeps the history current every day."));
            options->addStretch(1);
            stack->addLayout(options);
        }
        break;
    }
    case ViewState::ready:
        renderReady(stack, *history);
        break;
    }
    // Reopens the sections noted earlier. In terms mode there are no version rows, so nothing
    // happens and the set waits for the return to the versions.
    for (auto *row : m_card->findChildren<KeywordVersionRow *>()) {
        if (m_expandedVersions.contains(row->objectName())) {
            for (auto *table : row->findChildren<AffectedKeywordsTable *>())
                table->setExpanded(true);
        }
    }
    setVisible(visible);
    // Sent after every render, including skipped ones and those where the value stays the same, so
    // receivers must tolerate repeats.
    emit visibilityChanged(visible);
}

// Fills the card for a ready history: header with controls, at most one status line, an optional
// note, then either the terms table or the version rows. It expects render() to have just created
// m_card, and a store to be set.
void KeywordHistoryCard::renderReady(QVBoxLayout *stack, const KeywordHistory &history)
{
    const QString locale = chosenLocale(history, m_locale);
    const QList<KeywordHistoryVersion> localeVersions = keywordhistory::versionsWithEntries(history, locale);
    const QList<KeywordHistoryTerm> localeTerms = history.terms.value(locale);
    const bool hasKey = m_hasAdminKey();

    auto *trailing = new QWidget(m_card);
    auto *trail = new QHBoxLayout(trailing);
    trail->setContentsMargins(0, 0, 0, 0);
    trail->setSpacing(8);
    // With a single localization there is nothing to choose, so the picker is left out.
    if (history.locales.size() >= 2) {
        // The bare code stands in if the chosen locale is not in the list. Two texts are kept
        // because the drawn one may carry a flag, while the announced one is the name alone.
        QString shown = locale;
        QString shownName = locale;
        for (const KeywordHistoryLocale &l : history.locales) {
            if (l.locale == locale) {
                shown = localeLabel(l);
                shownName = localeName(l);
            }
        }
        auto *picker = button(shown + QStringLiteral("  \u2195"), std::nullopt, AppButtonVariant::outline, trailing);
        picker->setObjectName(QStringLiteral("localePicker"));
        // Announced with the localization it shows, as it is drawn.
        picker->setAccessibilityLabel(QStringLiteral("Localization, ") + shownName);
        // The history is captured by value: the parameter refers to a local of render(), which no
        // longer exists when the button is clicked.
        connect(picker, &QAbstractButton::clicked, this, [this, picker, history] { openLocales(picker, history); });
        trail->addWidget(picker);
    }
    // The modes travel through the pills as integers and are cast back in the handler, so both
    // sides must use the same enum values.
    auto *pills = new SegmentedPills({{QStringLiteral("Versions"), int(Mode::versions)},
                                      {QStringLiteral("All terms ") + groupedInteger(localeTerms.size()), int(Mode::terms)}},
                                     int(m_mode), trailing);
    pills->setObjectName(QStringLiteral("modePills"));
    connect(pills, &SegmentedPills::selectionChanged, this, [this](const QVariant &v) { setMode(Mode(v.toInt())); });
    trail->addWidget(pills);
    // Reading runs with the Admin key on this computer, so without one the button would have
    // nothing to work with.
    if (hasKey) {
        auto *reread = new AppButton(std::nullopt, QStringLiteral("arrow.triangle.2.circlepath"), AppButtonVariant::outline, AppButtonSize::icon, trailing);
        reread->setObjectName(QStringLiteral("rereadButton"));
        reread->setAccessibilityLabel(QStringLiteral("Read again from App Store Connect"));
        reread->setToolTip(QStringLiteral("Read the versions again with the Admin key on this computer."));
        reread->setLoading(m_store->isReading());
        reread->setEnabled(!m_store->isReading());
        connect(reread, &QAbstractButton::clicked, this, [this] {
            if (m_store)
                QCoro::connect(m_store->readFromAppStoreConnect(false), this, [] {});
        });
        trail->addWidget(reread);
    }
    stack->addWidget(new SectionHeader(QStringLiteral("Keyword history"), readySubtitle(history), trailing, m_card));

    // Status line.
    const std::optional<QString> settingsUrl = history.settingsUrl;
    // At most one of these lines appears, the most immediate first: a failed read hides the
    // history's own error, and either hides the notice that the data may be out of date.
    if (m_store->readError()) {
        stack->addWidget(label(*m_store->readError(), 12, 400, Theme::Role::warningAmber, m_card));
    } else if (history.error) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(label(*history.error, 12, 400, Theme::Role::warningAmber, m_card), 1);
        auto *open = button(QStringLiteral("Open integrations"), std::nullopt, AppButtonVariant::ghost, m_card);
        connect(open, &QAbstractButton::clicked, this, [settingsUrl] { KeywordHistoryLinks::open(settingsUrl); });
        row->addWidget(open);
        stack->addLayout(row);
    } else if (!history.access && !hasKey) {
        auto *foot = new QVBoxLayout;
        foot->setSpacing(4);
        foot->addWidget(label(QStringLiteral("This is the last read, so newer versions will not appear here until it is read again."), 12, 400,
                              Theme::Role::textSecondary, m_card));
        // One sentence with two links in it: the words sit a space apart, the links drawn as links.
        auto *links = new QHBoxLayout;
        // One space's width in the font of the labels, so that separate widgets read as a
        // continuous sentence.
        links->setSpacing(QFontMetrics(appFont(12, 400)).horizontalAdvance(QLatin1Char(' ')));
        auto *addKey = inlineLink(QStringLiteral("Add your Admin key"), m_card);
        connect(addKey, &QAbstractButton::clicked, this, [this] {
            if (m_router)
                m_router->show(AppSection::settings, SettingsAnchor::appStoreConnect);
        });
        links->addWidget(addKey);
        links->addWidget(label(QStringLiteral("or"), 12, 400, Theme::Role::textSecondary, m_card, false));
        auto *web = inlineLink(QStringLiteral("turn it on on the web"), m_card);
        connect(web, &QAbstractButton::clicked, this, [settingsUrl] { KeywordHistoryLinks::open(settingsUrl); });
        links->addWidget(web);
        links->addWidget(label(QStringLiteral("to keep it current."), 12, 400, Theme::Role::textSecondary, m_card, false));
        links->addStretch(1);
        foot->addLayout(links);
        stack->addLayout(foot);
    }
    if (const auto note = keywordhistory::sharedKeywordFieldNote(history, m_listing))
        stack->addWidget(label(*note, 13, 400, Theme::Role::textSecondary, m_card));

    if (m_mode == Mode::terms) {
        // One dated version with an inexact date is enough to mark the table approximate; pending
        // versions are ignored.
        const bool approximate = std::any_of(localeVersions.cbegin(), localeVersions.cend(),
                                             [](const KeywordHistoryVersion &v) { return !v.pending && !v.dateExact; });
        // Still set only if render() kept the table. It gets the new terms in place, and its
        // signal is not connected again, since a second connection would run editTerm() twice per
        // request.
        if (m_termsTable) {
            m_termsTable->setParent(m_card);
            m_termsTable->setTerms(localeTerms);
        } else {
            m_termsTable = new KeywordTermsTable(localeTerms, approximate, m_card);
            connect(m_termsTable, &KeywordTermsTable::editRequested, this, &KeywordHistoryCard::editTerm);
        }
        // Remembered so that the next render() can tell whether the table still fits the chosen
        // locale.
        m_termsLocale = locale;
        stack->addWidget(m_termsTable);
        // setParent() hides a widget, so a table carried over from the old card has to be shown
        // again.
        m_termsTable->show();
        return;
    }
    // Six versions are all shown without a toggle; with seven, six are shown and the button offers
    // "Show all 7 versions". The condition for the toggle further down has to match this limit.
    const bool collapsed = !m_showAllVersions && localeVersions.size() > 6;
    const qsizetype shown = collapsed ? 6 : localeVersions.size();
    for (qsizetype i = 0; i < shown; ++i) {
        const KeywordHistoryVersion &v = localeVersions.at(i);
        if (i > 0) {
            stack->addWidget(new HairlineDivider(m_card));  // in the border colour, light and dark
        }
        auto *row = new KeywordVersionRow(v, v.locales.value(locale), m_showCountry, m_card);
        // This name is the key under which render() remembers an open section, so it must be
        // unique per version and stay the same across rebuilds.
        row->setObjectName(QStringLiteral("version:") + v.id);
        row->setContentsMargins(0, 14, 0, 14);
        stack->addWidget(row);
    }
    if (localeVersions.size() >= 7) {
        auto *toggle = button(m_showAllVersions ? QStringLiteral("Show recent versions")
                                                : QStringLiteral("Show all ") + groupedInteger(localeVersions.size()) + QStringLiteral(" versions"),
                              std::nullopt, AppButtonVariant::outline, m_card);
        toggle->setObjectName(QStringLiteral("showAllVersions"));
        connect(toggle, &QAbstractButton::clicked, this, [this] { setShowAllVersions(!m_showAllVersions); });
        stack->addWidget(toggle, 0, Qt::AlignLeft);
    }
    // Mentioned only in the long form, where the list would otherwise seem complete. The number
    // counts the versions of the whole history, not just those of this locale, so it may differ
    // from the one on the toggle.
    if (history.truncated && m_showAllVersions) {
        stack->addWidget(label(QStringLiteral("Showing the newest ") + groupedInteger(history.versions.size())
                                   + QStringLiteral(" versions. Older terms are still counted under All terms."),
                               11, 400, Theme::Role::textSecondary, m_card));
    }
}

// Lists the localizations in a popover under the picker and ticks the one in effect, which may be
// the default rather than a pick.
void KeywordHistoryCard::openLocales(QWidget *anchor, const KeywordHistory &history)
{
    auto *popover = new Popover(anchor);
    auto *list = new QWidget;
    auto *v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    const QString chosen = chosenLocale(history, m_locale);
    for (const KeywordHistoryLocale &l : history.locales) {
        auto *row = button(localeLabel(l) + (l.locale == chosen ? QStringLiteral("  \u2713") : QString()), std::nullopt,
                           AppButtonVariant::ghost, list);
        // A copy for the click handler, since the loop variable refers into a list that the
        // popover does not own.
        const QString code = l.locale;
        connect(row, &QAbstractButton::clicked, this, [this, code, popover] {
            // Closed first, because pickLocale() can rebuild the card and retire the button this
            // popover is anchored to.
            popover->close();
            pickLocale(code);
        });
        v->addWidget(row);
    }
    auto *scroll = new QScrollArea;
    kit::makePageScroll(scroll);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Allows 31 pixels per row up to 320: five localizations give 155, while eleven would need
    // 341, so the height stops at 320 and the list scrolls.
    scroll->setFixedSize(260, std::min<int>(320, int(31 * history.locales.size())));
    popover->setContent(scroll);
    // Deletion is deferred because closing can start in the click handler of a row inside the
    // popover.
    connect(popover, &Popover::closed, popover, &QObject::deleteLater);
    popover->present();
}

// Opens the note sheet for a term. The locale is fixed at this moment, so a later pick in the card
// does not redirect the note to another localization.
void KeywordHistoryCard::editTerm(const KeywordHistoryTerm &term)
{
    if (!m_store || !m_store->history())
        return;
    const QString locale = chosenLocale(*m_store->history(), m_locale);
    // The sheet may outlive the store, so the save function holds a guarded pointer and checks it
    // when it is called.
    QPointer<KeywordHistoryStore> store = m_store;
    const QString termText = term.term;
    auto save = [store, locale, termText](std::optional<KeywordVerdict> verdict, QString note) -> QCoro::Task<void> {
        // The caller awaits a task in either case, so a vanished store yields one that finishes at
        // once without saving. The inner coroutine captures nothing and thus does not depend on
        // the temporary lambda.
        if (!store)
            return []() -> QCoro::Task<void> { co_return; }();
        return store->saveNote(locale, termText, verdict, std::move(note));
    };
    // An earlier sheet is closed before its pointer is overwritten, so two notes are not open at
    // once.
    if (m_sheet)
        m_sheet->close();
    m_sheet = new KeywordNoteSheet(term, save, this);
    m_sheet->open();
}

#include "moc_KeywordHistoryCard.cpp"
