/*
 * Builds the keyword research page, shows the state of the shared KeywordResearchViewModel on it
 * and turns clicks and typing into calls on that model. Most control runs in a circle: a widget
 * calls the model, the model emits changed, and refresh sets the widgets again from the model's
 * values. Filter and selection take a second path through m_results, whose signals update the
 * toolbar, the table height and the floating selection toolbar. Showing the page loads the
 * context, then takes a waiting hand-over, then resumes the loops; hiding it cancels the loops.
 * Work that outlives a call is guarded by QPointer, because the page can be deleted while a task
 * waits.
 */
#include "keywords/research/KeywordResearchView.h"

#include "app/AppRouter.h"
#include "keywords/research/CompetitorsSheet.h"
#include "keywords/research/KeywordResultsTable.h"
#include "keywords/research/PopularityTrendViews.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/SmallSpinner.h"
#include "ui/controls/FadingChipStrip.h"
#include "ui/controls/SaveListDialog.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/DemandViews.h"
#include "ui/controls/KeywordFilterButton.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/SelectionControls.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/Retire.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {
// The limit applies to each chip row on its own: 30 related keywords and 5 recent searches give 12
// and 5 chips. The cut is made before the lists are compared in refreshChips, so a change beyond
// the twelfth entry rebuilds nothing.
constexpr int kMaxChips = 12;

void writePasteboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

// Labels here can carry text from outside, such as an error message. A QLabel left on its default
// format decides by itself whether a text is rich text, so plain text is set explicitly and markup
// in a message is shown as typed.
ThemedLabel *plainLabel(const QString &text, const QFont &font, Theme::Role role, QWidget *parent = nullptr)
{
    auto *label = new ThemedLabel(text, font, role, 1.0, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

// The model is held by reference and must outlive the page. m_results is made in the initializer
// list because build() already hands it to the table and connects to it, while the router may be
// null and is then left out.
KeywordResearchView::KeywordResearchView(KeywordResearchViewModel &model, AppRouter *router, QWidget *parent)
    : QWidget(parent), m_model(model), m_router(router), m_results(std::make_unique<KeywordResultsModel>(model))
{
    setObjectName(QStringLiteral("KeywordResearchView"));
    setWindowTitle(QStringLiteral("Keyword Research"));
    // A click on the page's blank parts takes the focus (Escape there clears the selection); Tab passes it by.
    setFocusPolicy(Qt::ClickFocus);
    // The widgets have to exist before the connections below and the first refresh, which use them
    // without null checks.
    build();

    connect(&m_model, &KeywordResearchViewModel::changed, this, &KeywordResearchView::refresh);
    // The field is written only when it differs from the model. Typing goes from the field to
    // setInput and comes back as inputChanged, and the comparison ends that round; a chip or a
    // submit that changes the input from the model's side does reach the field.
    connect(&m_model, &KeywordResearchViewModel::inputChanged, this, [this] {
        if (m_field->text() != m_model.input())
            m_field->setText(m_model.input());
    });
    // This also runs when the model changes country and store together. The filter is emptied then
    // too, but handleSelectionChange finds the pair already handled and returns, so the terms are
    // not resolved a second time.
    connect(&m_model, &KeywordResearchViewModel::platformChanged, this, [this] {
        // A new store starts with an empty filter.
        m_results->setFilter(KeywordFilterState{});
        m_model.handleSelectionChange();
    });
    connect(&m_model, &KeywordResearchViewModel::countryChanged, this, [this] { m_model.handleSelectionChange(); });
    connect(m_results.get(), &KeywordResultsModel::selectionChanged, this, &KeywordResearchView::refreshSelection);
    // Rebuilt rows can change both the counts in the toolbar and the height of the table, which
    // has no scroll bar of its own and would cut off rows if its height stayed behind.
    connect(m_results.get(), &KeywordResultsModel::rowsRebuilt, this, [this] {
        refreshToolbar();
        layoutTable();
    });
    connect(m_results.get(), &KeywordResultsModel::filterChanged, this, &KeywordResearchView::refreshToolbar);
    // A request that arrives while the page is hidden, or before the first context load has ended,
    // stays in the router and is taken by startUp. Taken earlier, it would be checked against
    // storefronts that are not loaded yet, and its country would be dropped for the current one.
    if (m_router)
        connect(m_router, &AppRouter::pendingResearchChanged, this, [this] {
            if (isVisible() && m_startedOnce)
                handlePendingResearch();
        });
    connect(&Theme::shared(), &Theme::changed, this, &KeywordResearchView::applyTheme);
    // No signal has come yet, so colours and contents are set once by hand.
    applyTheme();
    refresh();
}

KeywordResearchView::~KeywordResearchView() = default;

QString KeywordResearchView::subtitleFor(StorePlatform platform)
{
    // The iOS case leaves the switch and shares the return below it, so the function has a result
    // on every path. The iOS text speaks of popularity where the other two speak of demand, so the
    // texts can't be made from one pattern with the store's name filled in.
    switch (platform) {
    case StorePlatform::android:
        return QStringLiteral("Estimate demand and ranking difficulty for any Google Play search term. Each search adds to the table.");
    case StorePlatform::mac:
        return QStringLiteral("Estimate demand and ranking difficulty for any Mac App Store search term. Each search adds to the table.");
    case StorePlatform::ios:
        break;
    }
    return QStringLiteral("Estimate popularity and ranking difficulty for any App Store search term. Each search adds to the table.");
}

QString KeywordResearchView::emptyStateTextFor(StorePlatform platform)
{
    switch (platform) {
    case StorePlatform::android:
        return QStringLiteral("Estimated Google Play demand and ranking difficulty - no app required.");
    case StorePlatform::mac:
        return QStringLiteral("Estimated Mac App Store demand and ranking difficulty - no app required.");
    case StorePlatform::ios:
        break;
    }
    return QStringLiteral("Real App Store search popularity and ranking difficulty - no app required.");
}

// ---- layout -----------------------------------------------------------------------------------

void KeywordResearchView::build()
{
    // The page's own layout holds only the scroll area. The blocks of the page go into
    // m_columnLayout inside it, and the selection toolbar is added at the end as an overlay
    // outside that column.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    kit::makePageScroll(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    const kit::PageColumn page = kit::makePageColumn(m_scroll, 1080);
    page.page->setObjectName(QStringLiteral("researchPage"));
    m_column = page.column;
    m_columnLayout = page.layout;
    m_columnLayout->setSpacing(20);

    m_offlineBanner = new OfflineBanner(m_column);
    m_columnLayout->addWidget(m_offlineBanner);

    m_title = new PageTitle(QStringLiteral("Keyword research"), subtitleFor(m_model.platform()), m_column);
    m_columnLayout->addWidget(m_title);

    // Input block.
    auto *input = new QWidget(m_column);
    auto *inputLayout = new QVBoxLayout(input);
    inputLayout->setContentsMargins(0, 0, 0, 0);
    inputLayout->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_field = new DebouncedTextField(QStringLiteral("e.g. photo editor, meditation, budget planner…"), QStringLiteral("magnifyingglass"), 250);
    m_field->setAccessibleName(QStringLiteral("Keywords"));
    // The text is set before textChanged is connected. The handler below uses m_researchButton,
    // which is created further down, so it must not run during build().
    m_field->setText(m_model.input());
    connect(m_field, &DebouncedTextField::textChanged, this, [this](const QString &text) {
        m_model.setInput(text);
        m_researchButton->setEnabled(kit::submittable(text));
    });
    connect(m_field, &DebouncedTextField::submitted, this, &KeywordResearchView::submit);
    row->addWidget(m_field, 1);
    m_platformSwitch = new PlatformSwitch(m_model.platform(), 36);
    // The switch only asks for the change. The model stores it and emits changed, and refresh then
    // compares the switch with the model, so both agree even when the store was changed from
    // elsewhere.
    connect(m_platformSwitch, &PlatformSwitch::selectionChanged, this, [this](StorePlatform p) { m_model.setPlatform(p); });
    row->addWidget(m_platformSwitch);
    m_countryPicker = new CountryPicker(m_model.storefronts(), m_model.country());
    m_countryPicker->setFixedSize(185, 36);
    connect(m_countryPicker, &CountryPicker::selectionChanged, this, [this](const QString &code) { m_model.setCountry(code); });
    row->addWidget(m_countryPicker);
    m_researchButton = new AppButton(QStringLiteral("Research"), QStringLiteral("magnifyingglass"), AppButtonVariant::primary,
                                     AppButtonSize::regular);
    connect(m_researchButton, &QAbstractButton::clicked, this, [this] {
        // Text typed in the last 0.25 s reaches the model first.
        DebouncedTextField::flushPendingCommit();
        submit();
    });
    row->addWidget(m_researchButton);
    inputLayout->addLayout(row);
    inputLayout->addWidget(plainLabel(QStringLiteral("Add several at once, comma-separated - keep searching to grow the list, no limit."),
                                      appFont(11, 400), Theme::Role::textSecondary));
    m_saveMessage = plainLabel(QString(), appFont(11, 400), Theme::Role::textSecondary);
    m_saveMessage->setWordWrap(true);
    inputLayout->addWidget(m_saveMessage);
    m_errorMessage = plainLabel(QString(), appFont(11, 400), Theme::Role::negativeRed);
    m_errorMessage->setWordWrap(true);
    inputLayout->addWidget(m_errorMessage);
    // Starts empty; refreshChips adds the rows for related and recent searches and takes them out
    // again. The layout sits in the input block, and refresh relies on that when it asks for its
    // parent widget to move the keyboard focus.
    m_chipsLayout = new QVBoxLayout;
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    m_chipsLayout->setSpacing(12);
    inputLayout->addLayout(m_chipsLayout);
    m_columnLayout->addWidget(input);

    // The empty state and the results card are both built once and stay in the column. refresh
    // shows one of them, depending on whether there are working terms, so the pointers to their
    // labels and buttons stay valid for the life of the page.
    m_emptyState = buildEmptyState();
    m_columnLayout->addWidget(m_emptyState);
    m_resultsCard = static_cast<Card *>(buildResultsCard());
    m_columnLayout->addWidget(m_resultsCard);
    m_columnLayout->addStretch(1);

    // The parent is the page and not the scrolled column, so the toolbar keeps its place while the
    // results scroll beneath it.
    m_selectionToolbar = new SelectionToolbar(true, this);
    m_selectionToolbar->attachOverlay(this);
    connect(m_selectionToolbar, &SelectionToolbar::copyRequested, this, &KeywordResearchView::copySelected);
    connect(m_selectionToolbar, &SelectionToolbar::removeRequested, this, &KeywordResearchView::removeSelected);
    connect(m_selectionToolbar, &SelectionToolbar::clearRequested, m_results.get(), &KeywordResultsModel::clearSelection);
}

// The stretches above and below the contents keep them in the middle of the card when it is taller
// than they are, which the minimum height of 380 makes likely. m_emptyText is kept as a member
// because its wording follows the store.
QWidget *KeywordResearchView::buildEmptyState()
{
    auto *card = new Card(40, nullptr, m_column);
    card->setMinimumHeight(380);
    auto *layout = card->contentLayout();
    layout->setSpacing(14);
    layout->addStretch(1);
    auto *icon = new SymbolView(QStringLiteral("magnifyingglass"), 30, Theme::Role::textSecondary, 1.0, card);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *heading = plainLabel(QStringLiteral("Search any keyword to begin"), appFont(15, 600), Theme::Role::textPrimary);
    heading->setAlignment(Qt::AlignHCenter);
    texts->addWidget(heading);
    m_emptyText = plainLabel(emptyStateTextFor(m_model.platform()), appFont(13, 400), Theme::Role::textSecondary);
    m_emptyText->setAlignment(Qt::AlignHCenter);
    m_emptyText->setWordWrap(true);
    texts->addWidget(m_emptyText);
    layout->addLayout(texts);
    auto *examples = new QHBoxLayout;
    examples->setSpacing(6);
    examples->addStretch(1);
    for (const char *example : {"photo editor", "meditation", "budget planner", "ai chatbot", "habit tracker"}) {
        const QString term = QString::fromUtf8(example);
        auto *chip = new Chip(term, std::nullopt, std::nullopt);
        // The term is captured by value, as the loop variable is gone by the time of the click.
        // setInput has to come before submit, which takes no text itself and works on the model's
        // input.
        connect(chip, &QAbstractButton::clicked, this, [this, term] {
            m_model.setInput(term);
            submit();
        });
        examples->addWidget(chip);
    }
    examples->addStretch(1);
    layout->addLayout(examples);
    layout->addStretch(1);
    return card;
}

// Stacks toolbar, tip, table and the no-match line in one card without spacing. Parts whose text
// or visibility changes later are kept in members for refreshToolbar and refreshSelection; the
// Save and Clear buttons never change and stay local.
QWidget *KeywordResearchView::buildResultsCard()
{
    auto *card = new Card(0, nullptr, m_column);
    auto *layout = card->contentLayout();
    layout->setSpacing(0);

    // Toolbar.
    auto *toolbar = new QWidget(card);
    auto *tb = new QHBoxLayout(toolbar);
    tb->setContentsMargins(16, 10, 16, 10);
    tb->setSpacing(10);
    m_status = plainLabel(QString(), appFont(13, 500), Theme::Role::textPrimary);
    tb->addWidget(m_status);
    m_progress = new QWidget(toolbar);
    auto *pl = new QHBoxLayout(m_progress);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(5);
    pl->addWidget(new SmallSpinner(m_progress));
    m_progressText = plainLabel(QString(), appFont(11, 400), Theme::Role::textSecondary);
    pl->addWidget(m_progressText);
    tb->addWidget(m_progress);
    m_retry = new AppButton(QStringLiteral("Retry"), QStringLiteral("arrow.clockwise"), AppButtonVariant::ghost, AppButtonSize::small);
    m_retry->setToolTip(QStringLiteral("Still computing on the server - check again"));
    // Retry goes straight to the model, which resolves the pending terms and starts the loops
    // again. The button disappears through refreshToolbar once the model's exhausted flag is
    // lowered or nothing is pending.
    connect(m_retry, &QAbstractButton::clicked, &m_model, &KeywordResearchViewModel::checkPendingAgain);
    tb->addWidget(m_retry);
    tb->addStretch(1);
    m_filterButton = new KeywordFilterButton(toolbar);
    // The filter is kept in m_results, not in the button. Its filterChanged signal leads back to
    // refreshToolbar, which writes to the button only if the two differ.
    connect(m_filterButton, &KeywordFilterButton::filterChanged, this, [this](const KeywordFilterState &f) { m_results->setFilter(f); });
    tb->addWidget(m_filterButton);
    m_copyAll = new AppButton(QStringLiteral("Copy all"), QStringLiteral("doc.on.doc"), AppButtonVariant::ghost, AppButtonSize::small);
    connect(m_copyAll, &QAbstractButton::clicked, this, &KeywordResearchView::copyAll);
    tb->addWidget(m_copyAll);
    auto *save = new AppButton(QStringLiteral("Save as list"), QStringLiteral("tray.and.arrow.down"), AppButtonVariant::secondary,
                               AppButtonSize::small);
    connect(save, &QAbstractButton::clicked, this, &KeywordResearchView::beginSaveAsList);
    tb->addWidget(save);
    auto *clear = new AppButton(QStringLiteral("Clear"), QStringLiteral("trash"), AppButtonVariant::ghost, AppButtonSize::small);
    connect(clear, &QAbstractButton::clicked, &m_model, &KeywordResearchViewModel::clearTerms);
    tb->addWidget(clear);
    layout->addWidget(toolbar);
    layout->addWidget(new HairlineDivider(card));

    // Tip (only while nothing is selected).
    m_tip = new QWidget(card);
    auto *tipLayout = new QVBoxLayout(m_tip);
    tipLayout->setContentsMargins(0, 0, 0, 0);
    tipLayout->setSpacing(0);
    auto *tipText = plainLabel(QStringLiteral("Tip: ") + kit::modifierKeyName(kit::ModifierKey::command)
                                   + QStringLiteral("-click a keyword to select, ") + kit::modifierKeyName(kit::ModifierKey::shift)
                                   + QStringLiteral("-click for a range - then Copy."),
                               appFont(11, 400),
                               Theme::Role::textSecondary);
    tipText->setContentsMargins(16, 6, 16, 6);
    tipLayout->addWidget(tipText);
    tipLayout->addWidget(new HairlineDivider(m_tip));
    layout->addWidget(m_tip);

    m_table = new KeywordResultsTable(*m_results, card);
    // layoutTable gives the table the height of its rows, so there is nothing for its own scroll
    // bar to do; the page's scroll area moves the rows.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_table, &KeywordResultsTable::competitorsRequested, this, &KeywordResearchView::showCompetitors);
    connect(m_table, &KeywordResultsTable::trendRequested, this, &KeywordResearchView::showTrend);
    layout->addWidget(m_table);

    m_noMatch = plainLabel(QStringLiteral("No keywords match the filter."), appFont(13, 400), Theme::Role::textSecondary);
    static_cast<QLabel *>(m_noMatch)->setAlignment(Qt::AlignHCenter);
    m_noMatch->setContentsMargins(0, 24, 0, 24);
    layout->addWidget(m_noMatch);
    return card;
}

// Returns a row without a parent. The caller must add it to m_chipsLayout, which gives it one and
// makes it visible as part of the input block. The chips are handed to the strip and are not kept
// here.
QWidget *KeywordResearchView::chipRow(const QString &title, QList<QWidget *> chips)
{
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(plainLabel(title, appFont(11, 400), Theme::Role::textSecondary));
    auto *strip = new FadingChipStrip(chips, row);
    layout->addWidget(strip);
    return row;
}

// ---- rendering the model ----------------------------------------------------------------------

void KeywordResearchView::refresh()
{
    // Runs on each changed signal, including those of the background loops, and reads the model
    // afresh instead of being told what changed. Steps that are costly or would disturb the user
    // are therefore guarded by a comparison.
    m_offlineBanner->setVisible(m_model.isOffline());
    m_title->subtitleLabel()->setText(subtitleFor(m_model.platform()));
    m_emptyText->setText(emptyStateTextFor(m_model.platform()));
    if (m_platformSwitch->selection() != m_model.platform())
        m_platformSwitch->setSelection(m_model.platform());
    // The picker's list is rebuilt (and its scroll position lost) only when the storefronts
    // really change, not on every refresh of the research (pending terms refresh every 5 s).
    if (m_countryPicker->storefronts() != m_model.storefronts())
        m_countryPicker->setStorefronts(m_model.storefronts());
    if (m_countryPicker->selection() != m_model.country())
        m_countryPicker->setSelection(m_model.country());
    m_researchButton->setLoading(m_model.isResolving());
    // The model learns of typed text only after the field's delay of 250 ms. A refresh that falls
    // into that gap would disable the button under a text that can be submitted, so the field's
    // uncommitted draft is asked as well.
    m_researchButton->setEnabled(kit::submittable(m_model.input()) || kit::submittable(m_field->draft()));

    m_saveMessage->setVisible(m_model.saveMessage().has_value());
    m_saveMessage->setText(m_model.saveMessage().value_or(QString()));
    m_errorMessage->setVisible(m_model.errorMessage().has_value());
    m_errorMessage->setText(m_model.errorMessage().value_or(QString()));
    refreshChips();

    const bool hasTerms = !m_model.workingTerms().isEmpty();
    // A chip that ran a search (a related keyword, a recent search, an example of the empty state)
    // goes with its row: the focus it held goes to the results it opened.
    QWidget *chips = m_chipsLayout->parentWidget();
    if (hasTerms)
        kit::holdFocusOf(m_emptyState, chips);
    m_emptyState->setVisible(!hasTerms);
    m_resultsCard->setVisible(hasTerms);
    if (hasTerms)
        kit::takeHeldFocus(m_table, chips);
    // The pending count, the spinner and Retry depend on the model's results and its exhausted
    // flag. Those can change without a new filter or a new selection, so the toolbar is brought up
    // to date here besides the signals of m_results.
    refreshToolbar();
}

// Rebuilds both chip rows only if one of the shown lists has changed. Without that test each
// refresh of a pending research would replace the chips, even under the mouse or with the keyboard
// focus on one. Recent searches are offered only while there are no working terms.
void KeywordResearchView::refreshChips()
{
    const QStringList suggestions = m_model.suggestions().mid(0, kMaxChips);
    QList<RecentSearch> recent;
    if (m_model.workingTerms().isEmpty())
        recent = m_model.recentSearches().mid(0, kMaxChips);
    // Equal lists are not enough: a list with entries also needs its row to exist. With both lists
    // empty at the start, everything matches and the method returns without creating an empty row.
    if (suggestions == m_shownSuggestions && recent == m_shownRecent && (m_suggestionsRow || suggestions.isEmpty())
        && (m_recentRow || recent.isEmpty()))
        return;
    m_shownSuggestions = suggestions;
    m_shownRecent = recent;
    // The click of a chip can lead here while its signal is still being delivered: the submit adds
    // a working term, changed is emitted, and the recent searches lose their row. The old rows are
    // therefore handed to kit::retire and not deleted on the spot.
    kit::retire(std::exchange(m_suggestionsRow, nullptr));
    kit::retire(std::exchange(m_recentRow, nullptr));
    m_suggestionsRow = nullptr;
    m_recentRow = nullptr;
    if (!suggestions.isEmpty()) {
        QList<QWidget *> chips;
        for (const QString &s : suggestions) {
            auto *chip = new Chip(s, std::nullopt, std::nullopt);
            connect(chip, &QAbstractButton::clicked, this, [this, s] {
                m_model.setInput(s);
                submit();
            });
            chips.append(chip);
        }
        m_suggestionsRow = chipRow(QStringLiteral("Related keywords"), chips);
        m_chipsLayout->addWidget(m_suggestionsRow);
    }
    if (!recent.isEmpty()) {
        QList<QWidget *> chips;
        for (const RecentSearch &r : recent) {
            // Only a store other than iOS is passed to the chip as its mark. A recent search
            // without a platform counts as iOS, the same reading openRecentSearch uses when the
            // chip is clicked.
            std::optional<StorePlatform> store;
            if (r.platform && *r.platform != StorePlatform::ios)
                store = r.platform;
            // The country is part of the label because the same term may have been searched in
            // several. The term "meditation" with country "us" gives "meditation · ", then the
            // flag, then "US".
            const QString label = r.term + QStringLiteral(" · ") + flagEmoji(r.country) + QLatin1Char(' ') + r.country.toUpper();
            auto *chip = new Chip(label, std::nullopt, store);
            connect(chip, &QAbstractButton::clicked, this, [this, r] { m_model.openRecentSearch(r); });
            chips.append(chip);
        }
        m_recentRow = chipRow(QStringLiteral("Recent"), chips);
        m_chipsLayout->addWidget(m_recentRow);
    }
}

void KeywordResearchView::refreshToolbar()
{
    if (!m_status)
        return;
    const int total = m_results->totalCount();
    const int shown = int(m_results->displayedTerms().size());
    const bool filtering = m_results->filterActive();
    m_status->setText(KeywordResultsModel::resultsStatusText(shown, total, filtering));
    // The model's results leave out terms that have no answer yet, so the difference is what is
    // still open: 10 terms with 7 results give 3, shown as "resolving 3…" or "Retry 3".
    const int pending = total - int(m_model.results().size());
    // Spinner and Retry exclude each other. Both need pending terms, and the exhausted flag picks
    // which one is shown: the spinner while polling may still bring answers, Retry after the poll
    // loop has reached its deadline.
    m_progress->setVisible(pending > 0 && !m_model.pollExhausted());
    m_progressText->setText(QStringLiteral("resolving ") + groupedInteger(pending) + QStringLiteral("…"));
    m_retry->setVisible(pending > 0 && m_model.pollExhausted());
    m_retry->setTitle(QStringLiteral("Retry ") + QString::number(pending));
    m_filterButton->setVisible(!m_model.results().isEmpty());
    m_filterButton->setDemandMode(usesDemandBands(m_model.platform()));
    // Brings the button back in line when the filter was changed from the page's side, as after a
    // change of store, where it is emptied.
    if (m_filterButton->filter() != m_results->filter())
        m_filterButton->setFilter(m_results->filter());
    // An empty table alone does not show this line; a filter must be active too, since the text
    // blames the filter.
    const bool noMatch = filtering && m_results->displayedTerms().isEmpty();
    m_noMatch->setVisible(noMatch);
    m_table->setVisible(true);
    m_table->setRowHidden(0, false);
}

// The tip and the selection toolbar take turns: the tip explains how to select and goes with the
// first selected row, when the toolbar with the count comes up.
void KeywordResearchView::refreshSelection()
{
    const qsizetype count = m_results->selectedTerms().size();
    m_tip->setVisible(count == 0);
    m_selectionToolbar->setCount(count);
    m_selectionToolbar->setPresented(count > 0);
}

void KeywordResearchView::layoutTable()
{
    // The page scrolls, not the table: the table is as tall as its rows.
    m_table->setFixedHeight(m_table->fullHeight());
}

void KeywordResearchView::applyTheme()
{
    // Palettes are copied, changed and set again, since palette() gives no way to edit the
    // widget's own. The viewport paints the page colour and the page widget inside it paints none,
    // so the colour shows through around the cards.
    QPalette pal = m_scroll->palette();
    pal.setColor(QPalette::Window, Theme::pageBackground());
    pal.setColor(QPalette::Base, Theme::pageBackground());
    m_scroll->setPalette(pal);
    m_scroll->viewport()->setPalette(pal);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->widget()->setAutoFillBackground(false);
    QPalette self = palette();
    self.setColor(QPalette::Window, Theme::pageBackground());
    setPalette(self);
    setAutoFillBackground(true);
    update();
}

// ---- operations -------------------------------------------------------------------------------

void KeywordResearchView::submit()
{
    // Starts the task without waiting for it. The model works on its own input, and a blank input
    // ends there with nothing changed. No previous terms and no suggestion seed are given, as the
    // selection stays the same.
    m_model.submitInput({}, std::nullopt);
}

void KeywordResearchView::handlePendingResearch()
{
    if (!m_router || !m_router->pendingResearch())
        return;
    // The request is copied before the router's value is emptied. Emptying comes before the
    // research starts, so the same hand-over can't be picked up twice, by this call and by a later
    // show of the page.
    const PendingResearch request = *m_router->pendingResearch();
    m_router->setPendingResearch(std::nullopt);
    m_model.research(request.term, request.country, request.platform);
}

QCoro::Task<void> KeywordResearchView::startUp()
{
    // The page may be deleted while the context loads, so self is tested before any member is used
    // again. The load comes first because research() checks the requested country against the
    // storefronts it brings.
    QPointer<KeywordResearchView> self(this);
    // The task is made before it is awaited: this compiler can destroy the temporaries of a
    // co_await expression twice.
    QCoro::Task<void> loading = m_model.loadContext();
    co_await std::move(loading);
    if (!self)
        co_return;
    // From here on the router's signal may start a research at once; until now a request was left
    // for the call below.
    m_startedOnce = true;
    handlePendingResearch();
    m_model.resumeLoopsIfNeeded();
}

void KeywordResearchView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored, and don't load the context again. The returned task is dropped; it goes on by
    // itself until it ends.
    if (!event->spontaneous())
        startUp();
}

void KeywordResearchView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Cancelling stops the background requests for a page nobody sees, but keeps the terms. Those
    // still pending or upgradable are taken up again by resumeLoopsIfNeeded at the next show.
    if (!event->spontaneous())
        m_model.cancelLoops();
}

void KeywordResearchView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_results->clearSelection();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString KeywordResearchView::saveAsListMessage() const
{
    // One term gives "Save the 1 keyword you’re researching as a new list." and three give "Save
    // the 3 keywords…". The count covers the working terms, whatever the filter hides.
    const qsizetype n = m_model.workingTerms().size();
    return QStringLiteral("Save the ") + groupedInteger(n) + QStringLiteral(" keyword") + (n == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" you’re researching as a new list.");
}

void KeywordResearchView::beginSaveAsList()
{
    // A heap dialog with its result by signal: a sign-out may delete this screen (and the
    // dialog with it) at any moment, so no nested event loop may run here.
    auto *dialog = new SaveListDialog(saveAsListMessage(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The name is read inside the accepted signal, while the dialog still exists; it deletes
    // itself after closing.
    connect(dialog, &QDialog::accepted, this, [this, dialog] { confirmSaveAsList(dialog->name()); });
    dialog->open();
}

void KeywordResearchView::confirmSaveAsList(const QString &name)
{
    // A name of blanks only saves nothing and gives no message. Otherwise the trimmed name is what
    // gets saved and what appears in the confirmation.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    m_model.saveAsList(trimmed);
}

void KeywordResearchView::copyAll()
{
    writePasteboard(m_results->displayedText());
    m_copyAll->setTitle(QStringLiteral("Copied"));
    // Every click starts its own wait; the first to end resets the title.
    QTimer::singleShot(2000, m_copyAll, [button = QPointer<AppButton>(m_copyAll)] {
        if (button)
            button->setTitle(QStringLiteral("Copy all"));
    });
}

void KeywordResearchView::copySelected()
{
    writePasteboard(m_results->selectedText());
}

void KeywordResearchView::removeSelected()
{
    m_results->removeSelected();
}

void KeywordResearchView::showCompetitors(const QString &term)
{
    auto *sheet = new CompetitorsSheet(term, m_model.country(), m_model.platform(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void KeywordResearchView::showTrend(const QString &term)
{
    // A term that is still pending has no result, so no sheet opens for it. A result without a
    // trend does open one, with an empty list of points.
    const auto result = m_model.result(term);
    if (!result)
        return;
    auto *sheet = new PopularityTrendSheet(result->keyword.term, result->popularityTrend.value_or(QList<PopularityPoint>{}), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

#include "moc_KeywordResearchView.cpp"
