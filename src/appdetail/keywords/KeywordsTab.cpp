/*
 * Lays out the tracked keywords of one app: header actions, a row for adding, analysis progress,
 * and below it either the table, an import notice or starter suggestions. The fixed widgets are
 * made in the constructor; after that refresh() sets their text, state and visibility from the
 * view model and the table model, whose signals lead back to it. Input travels the other way: the
 * field's text goes into the view model, the filter into the table model, and requests such as
 * removal leave as signals for the owner. setStarterHost() must supply the ranking store before
 * the starter suggestions can appear.
 */
#include "appdetail/keywords/KeywordsTab.h"

#include "app/AppRouter.h"
#include "onboarding/StarterKeywords.h"
#include "reverselookup/ReverseRankingStore.h"

#include "appdetail/AppDetailViewModel.h"
#include "appdetail/keywords/TrackedKeywordTable.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/KeywordFilterButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/PulseDot.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
// A borderless text button (11 regular, secondary text).
class TextButton : public PlainButton {
public:
    explicit TextButton(const QString &text, QWidget *parent = nullptr) : PlainButton(parent)
    {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        kit::followTheme(this);
    }
    QSize sizeHint() const override
    {
        // The same font as in paintEvent(); if the two differ, the text no longer fits its
        // measured size. The 4 extra points leave 2 on each side, since the text is drawn centred.
        const QFontMetrics fm(appFont(11, 400));
        return QSize(fm.horizontalAdvance(text()) + 4, fm.height() + 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont f = appFont(11, 400);
        f.setUnderline(isHovering());
        p.setFont(f);
        p.setPen(Theme::textSecondary());
        p.drawText(rect(), Qt::AlignCenter, text());
        paintFocusRing(p, QRectF(rect()), 3);
    }
};

// The rounded outline around the table (radius 10, 1-point hairline inside the edge).
class TableFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::strokeInside(p, QRectF(rect()), 10, Theme::hairline());
    }
};
} // namespace

KeywordsTab::KeywordsTab(AppDetailViewModel &model, TrackedKeywordTableModel &table, QWidget *parent)
    : QWidget(parent), m_model(model), m_tableModel(table)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // Header and its actions.
    auto *trailing = new QWidget;
    auto *actions = new QHBoxLayout(trailing);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_sync = new AppButton(QStringLiteral("Sync ASC"), QStringLiteral("arrow.triangle.2.circlepath"), AppButtonVariant::secondary,
                           AppButtonSize::small);
    m_syncAll = new TextButton(QStringLiteral("Sync all"));
    m_syncAll->setToolTip(QStringLiteral("Sync every owned app at once from Settings."));
    m_filter = new KeywordFilterButton;
    m_opportunities = new AppButton(QStringLiteral("Opportunities"), QStringLiteral("sparkles"), AppButtonVariant::secondary,
                                    AppButtonSize::small);
    for (QWidget *w : std::initializer_list<QWidget *>{m_sync, m_syncAll, m_filter, m_opportunities})
        actions->addWidget(w);
    // Shown until a detail arrives, when refresh() sets the subtitle for the app's own platform.
    m_header = new SectionHeader(QStringLiteral("Tracked keywords"), subtitleFor(StorePlatform::ios, 0), trailing);
    layout->addWidget(m_header);

    // Add row.
    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(8);
    m_field = new DebouncedTextField(QStringLiteral("Add keywords (comma-separated)"), std::nullopt, 250);
    m_picker = new CountryPicker;
    m_picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // At its ideal width, as tall as the field and the button beside it.
    m_picker->setFixedHeight(36);
    m_add = new AppButton(QStringLiteral("Add"), QStringLiteral("plus"), AppButtonVariant::primary, AppButtonSize::regular);
    addRow->addWidget(m_field, 1);
    addRow->addWidget(m_picker);
    addRow->addWidget(m_add);
    layout->addLayout(addRow);

    // Analysis progress.
    m_progressBlock = new QWidget;
    auto *progress = new QVBoxLayout(m_progressBlock);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(4);
    m_progressLabel = new ThemedLabel(QString(), appFont(11, 400), Theme::Role::textSecondary);
    progress->addWidget(m_progressLabel);
    m_progressBar = new QProgressBar;
    m_progressBar->setTextVisible(false);
    m_progressBar->setMaximumHeight(6);
    m_progressBar->setAccessibleName(QStringLiteral("Analyzing keywords"));
    progress->addWidget(m_progressBar);
    layout->addWidget(m_progressBlock);

    // Content.
    m_tip = new ThemedLabel(QStringLiteral("Tip: Ctrl-click a keyword to select, Shift-click for a range - then Copy."), appFont(11, 400),
                            Theme::Role::textSecondary);
    layout->addWidget(m_tip);
    m_tableFrame = new TableFrame;
    auto *frameLayout = new QVBoxLayout(m_tableFrame);
    // One point on each side keeps the table off the outline, which the frame paints inside its
    // edge and its children would cover.
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);
    m_table = new TrackedKeywordTable(m_tableModel);
    // The header lets the frame's rounded corners show through (a filled header covered them).
    m_table->dataHeader()->setPaintsBackground(false);
    // No vertical bar is needed, because updateTableHeight() fixes the table at its fullHeight().
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frameLayout->addWidget(m_table);
    // Sits inside the frame, under the table, so the outline stays in place while the filter hides
    // the rows.
    m_noMatch = new ThemedLabel(QStringLiteral("No keywords match the filter."), appFont(13, 400), Theme::Role::textSecondary);
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setContentsMargins(0, 24, 0, 24);
    frameLayout->addWidget(m_noMatch);
    layout->addWidget(m_tableFrame);

    m_import = new QWidget;
    auto *importRow = new QHBoxLayout(m_import);
    importRow->setContentsMargins(0, 8, 0, 8);
    importRow->setSpacing(10);
    auto *dot = new PulseDot;
    dot->setObjectName(QStringLiteral("importPulse"));
    importRow->addWidget(dot, 0, Qt::AlignVCenter);
    auto *importText = new ThemedLabel(
        QStringLiteral("Importing keywords from this app\u2019s App Store listing. They\u2019ll appear here automatically in a moment."),
        appFont(13, 400), Theme::Role::textSecondary);
    importText->setWordWrap(true);
    importRow->addWidget(importText, 1);
    layout->addWidget(m_import);

    m_starter = new QWidget;
    auto *starterLayout = new QVBoxLayout(m_starter);
    starterLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_starter);

    // Wiring.
    connect(m_field, &DebouncedTextField::textChanged, this, [this](const QString &text) { m_model.setNewKeywords(text); });
    connect(m_field, &DebouncedTextField::submitted, this, &KeywordsTab::submitAdd);
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        // The field passes on its text after a delay. Flushing it first makes sure the model holds
        // the last typed characters before submitAdd() relies on them.
        DebouncedTextField::flushPendingCommit();
        submitAdd();
    });
    connect(m_picker, &CountryPicker::selectionChanged, this, [this](const QString &code) { setAddKeywordCountry(code); });
    // With `this` as context the empty continuation is dropped if the tab is destroyed first; the
    // outcome reaches the tab through the model, not through this callback.
    connect(m_sync, &QAbstractButton::clicked, this, [this] { QCoro::connect(m_model.syncKeywordsFromASC(), this, [] {}); });
    connect(m_syncAll, &QAbstractButton::clicked, this, &KeywordsTab::syncAllRequested);
    connect(m_opportunities, &QAbstractButton::clicked, this, &KeywordsTab::opportunitiesRequested);
    connect(m_filter, &KeywordFilterButton::filterChanged, &m_tableModel, &TrackedKeywordTableModel::setFilter);
    connect(m_table, &TrackedKeywordTable::removeRequested, this, &KeywordsTab::removeKeywordRequested);
    connect(m_table, &TrackedKeywordTable::rankTrendRequested, this, &KeywordsTab::rankTrendRequested);
    connect(m_table, &TrackedKeywordTable::rankingAppsRequested, this, &KeywordsTab::rankingAppsRequested);
    connect(m_table, &TrackedKeywordTable::popularityTrendRequested, this, &KeywordsTab::popularityTrendRequested);
    // Three sources, one refresh: the rows matter for the no-match text and the height, the
    // selection for the tip.
    connect(&m_model, &AppDetailViewModel::changed, this, &KeywordsTab::refresh);
    connect(&m_tableModel, &TrackedKeywordTableModel::rowsRebuilt, this, &KeywordsTab::refresh);
    connect(&m_tableModel, &TrackedKeywordTableModel::selectionChanged, this, &KeywordsTab::refresh);
    refresh();
}

// Pending keywords take precedence over the platform's own text. iOS has no return inside the
// switch and gets the last line.
QString KeywordsTab::subtitleFor(StorePlatform platform, int pendingCount)
{
    if (pendingCount > 0)
        return QStringLiteral("Analyzing keywords - ") + (usesDemandBands(platform) ? QStringLiteral("demand") : QStringLiteral("popularity"))
            + QStringLiteral(", difficulty and your rank. This takes a minute or two; results are saved.");
    switch (platform) {
    case StorePlatform::android: return QStringLiteral("Daily positions in Google Play's results, estimated demand and difficulty");
    case StorePlatform::mac: return QStringLiteral("Daily positions in the Mac App Store's results, estimated demand and difficulty");
    case StorePlatform::ios: break;
    }
    return QStringLiteral("Daily ranking positions, popularity and difficulty");
}

// With 5 of 20 keywords pending this gives "Analyzing keywords · 15 / 20 done".
QString KeywordsTab::progressText(int pendingCount, int totalCount)
{
    return QStringLiteral("Analyzing keywords \u00B7 %1 / %2 done").arg(totalCount - pendingCount).arg(totalCount);
}

// A country picked by hand wins over the app's own; an empty choice means the app's country is
// followed. The result is empty when there is no detail either.
QString KeywordsTab::effectiveCountry() const
{
    if (!m_addKeywordCountry.isEmpty())
        return m_addKeywordCountry;
    return m_model.detail() ? m_model.detail()->trackedApp.country : QString();
}

// An empty code drops the choice, and the picker then shows the app's country.
void KeywordsTab::setAddKeywordCountry(const QString &code)
{
    m_addKeywordCountry = code;
    m_picker->setSelection(effectiveCountry());
}

void KeywordsTab::submitAdd()
{
    // The country is resolved at this moment, so a submit without a choice uses the app's country.
    QCoro::connect(m_model.addKeywords(effectiveCountry()), this, [] {});
}

// Recomputes the state from the two models instead of tracking what changed, so any of their
// signals can trigger it. With no detail it changes nothing, not even visibility.
void KeywordsTab::refresh()
{
    const auto &detail = m_model.detail();
    if (!detail)
        return;
    const StorePlatform platform = detail->trackedApp.effectivePlatform();
    const int total = int(detail->keywords.size());
    int pending = 0;
    for (const auto &k : detail->keywords)
        pending += k.pending ? 1 : 0;

    if (m_header->subtitleLabel())
        m_header->subtitleLabel()->setText(subtitleFor(platform, pending));

    // Sync ASC needs an iTunes id to be shown and an admin key to be enabled: without the key it
    // stays visible but disabled, with a tooltip that says what to do, while Sync all is hidden.
    const bool hasItunesId = detail->trackedApp.itunesId.has_value();
    const bool hasKey = m_model.hasAdminKey();
    m_sync->setVisible(hasItunesId);
    m_sync->setEnabled(hasKey && !m_model.isSyncingKeywords());
    m_sync->setLoading(m_model.isSyncingKeywords());
    m_sync->setToolTip(hasKey ? QStringLiteral("Read this app's keyword fields from every App Store Connect market and track them per storefront.")
                              : QStringLiteral("Connect your Admin key in Settings to sync keywords across markets."));
    m_syncAll->setVisible(hasItunesId && hasKey);

    m_filter->setVisible(total > 0);
    m_filter->setShowListingScope(isApple(platform));
    QStringList countries;
    for (const auto &k : detail->keywords)
        countries.append(k.country);
    m_filter->setCountries(countries);
    m_filter->setStorefronts(detail->storefronts);
    m_filter->setDemandMode(usesDemandBands(platform));
    // Hands the button the filter in force, so it follows the table model even when the filter was
    // not set through the button.
    m_filter->setFilter(m_tableModel.filter());

    m_opportunities->setVisible(!detail->gap.isEmpty());
    m_opportunities->setTitle(QStringLiteral("Opportunities ") + QString::number(detail->gap.size()));

    // Written only when different: a refresh that follows the field's own commit finds both equal
    // and leaves the field alone.
    if (m_field->text() != m_model.newKeywords())
        m_field->setText(m_model.newKeywords());
    m_picker->setStorefronts(detail->storefronts);
    m_picker->setSelection(effectiveCountry());
    m_add->setLoading(m_model.isMutating());
    m_add->setEnabled(kit::submittable(m_model.newKeywords()));

    m_progressBlock->setVisible(pending > 0 && total > 0);
    m_progressLabel->setText(progressText(pending, total));
    // The maximum is at least 1, because QProgressBar treats the range 0 to 0 as a busy indicator.
    // With 20 keywords and 5 pending the bar stands at 15 of 20.
    m_progressBar->setRange(0, std::max(1, total));
    m_progressBar->setValue(total - pending);

    const bool hasKeywords = total > 0;
    // An empty table alone is not enough: the message also needs an active filter and keywords
    // that the filter could hide.
    const bool noMatch = hasKeywords && m_tableModel.rowCount() == 0 && m_tableModel.filter().activeCount() > 0;
    m_tip->setVisible(hasKeywords && m_tableModel.selection().isEmpty());
    // The frame, the import notice and the starter block exclude each other: keywords bring the
    // frame, and without them the awaited import decides between the other two.
    m_tableFrame->setVisible(hasKeywords);
    m_noMatch->setVisible(noMatch);
    m_import->setVisible(!hasKeywords && m_model.isAwaitingKeywordImport());
    const bool starter = !hasKeywords && !m_model.isAwaitingKeywordImport() && m_model.detail().has_value();
    m_starter->setVisible(starter);
    // Needs the store from setStarterHost(), which refreshes again once it has it; until then the
    // block has no view in it.
    if (starter && m_rankingStore) {
        const TrackedAppInfo &app = m_model.detail()->trackedApp;
        const auto request = ReverseRankingRequest::trackedApp(app.id, app.storeRef(), app.country);
        // Made once, on first need, and afterwards only given the current request and name, so a
        // refresh keeps the same widget.
        if (!m_starterKeywords) {
            // The callbacks are handed to another object, so they check that the tab still exists
            // before using it.
            QPointer<KeywordsTab> self(this);
            m_starterKeywords = new StarterKeywordsView(
                *m_rankingStore, request, app.name, app.platform.value_or(StorePlatform::ios),
                [self](QStringList terms, QString country) {
                    if (self)
                        self->m_model.addKeywords(std::move(country), std::move(terms));
                },
                [self] {
                    if (self && self->m_router)
                        self->m_router->show(AppSection::keywords);
                },
                m_starter);
            m_starter->layout()->addWidget(m_starterKeywords);
        } else {
            m_starterKeywords->setRequest(request);
            m_starterKeywords->setAppName(app.name);
        }
        m_starterKeywords->setTracking(m_model.isMutating());
    }
    // Comes last, because the rows may have changed; the table shows no scroll bars and depends on
    // this height to show them all.
    updateTableHeight();
}

void KeywordsTab::setStarterHost(ReverseRankingStore *rankingStore, AppRouter *router)
{
    m_rankingStore = rankingStore;
    m_router = router;
    refresh();
}

void KeywordsTab::updateTableHeight()
{
    m_table->setFixedHeight(m_table->fullHeight());
}

#include "moc_KeywordsTab.cpp"
