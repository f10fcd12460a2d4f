/*
 * Builds the metadata drafting page and keeps it in step with its view model. The constructor lays
 * out fixed, mostly empty hosts; the first show loads the data. The model's changed signal leads
 * to onChanged(), which rebuilds just those sections whose key or source data differ, while
 * draftChanged takes a lighter path that schedules an analysis, syncs the fields and runs the
 * stored refreshers. Those refreshers capture widgets by pointer, so each list is cleared before
 * its section is rebuilt. User edits flow from the fields into the model and return through
 * draftChanged.
 */
#include "optimizer/MetadataOptimizerView.h"

#include "app/AppContext.h"
#include "app/AppRouter.h"
#include "app/SectionRegistry.h"
#include "appstoreconnect/AdminKeyStore.h"
#include "optimizer/CoverageCard.h"
#include "optimizer/OptimizerRules.h"
#include "optimizer/OptimizerWidgets.h"
#include "service/PollClock.h"
#include "ui/AppIconView.h"
#include "ui/Countries.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/DraftTextEdit.h"
#include "ui/controls/Cards.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/Retire.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/ThemedLabel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace optimizerui;

namespace {

// Fixes the month names in captionDate() to English whatever the system locale is; the static is
// built once, on first use.
const QLocale &enUS()
{
    static const QLocale l(QLocale::English, QLocale::UnitedStates);
    return l;
}

QString liveText(const std::optional<QString> &s) { return s.value_or(QStringLiteral("\x01")); }

} // namespace

// ---- texts ------------------------------------------------------------------------------------

QString MetadataOptimizerView::headerDescription(StorePlatform platform, bool googlePlay)
{
    // The Google Play flag is tested first, so the platform value plays no part in that case.
    if (googlePlay)
        return QStringLiteral("Draft and score your Google Play listing per market against your tracked keywords.");
    return QStringLiteral("Draft and score your ") + (platform == StorePlatform::mac ? QStringLiteral("Mac App Store") : QStringLiteral("App Store"))
        + QStringLiteral(" metadata per market against your tracked keywords.");
}

std::optional<QString> MetadataOptimizerView::marketTip(const std::optional<QString> &country, bool googlePlay)
{
    // A tip needs an App Store app, a known market and a second locale for that market; if one of
    // them is missing, the caller hides the label.
    if (googlePlay || !country)
        return std::nullopt;
    const auto locale = MetadataOptimizerViewModel::secondaryLocale(*country);
    if (!locale)
        return std::nullopt;
    return QStringLiteral("Tip: the ") + country->toUpper() + QStringLiteral(" storefront also indexes your ") + *locale
        + QStringLiteral(" localization - a second set of metadata indexed for free.");
}

QString MetadataOptimizerView::pendingMarketTitle(const std::optional<QString> &country)
{
    // The country passed in by openPendingDialog() is the market being left, since that is where
    // the unsaved draft belongs, not the one the user picked.
    return QStringLiteral("You have unsaved changes for ") + (country ? country->toUpper() : QStringLiteral("this market")) + QLatin1Char('.');
}

QString MetadataOptimizerView::overBudgetMessage(bool googlePlay)
{
    return googlePlay ? QStringLiteral("This draft is longer than Google Play's character limits. It saves here, but the Google Play Console would reject it as it stands.")
                      : QStringLiteral("This draft is longer than Apple's character limits. It saves here, but App Store Connect would reject it as it stands.");
}

std::optional<QString> MetadataOptimizerView::saveStatusText(bool unsaved, const std::optional<QString> &message, const std::optional<QDateTime> &savedAt)
{
    // The order is the priority: unsaved edits hide the message and the time of an earlier save,
    // and a message hides the time. The status colour in buildEditors() follows the same order and
    // has to change with it.
    if (unsaved)
        return QStringLiteral("Unsaved changes");
    if (message)
        return message;
    if (savedAt)
        return QStringLiteral("Saved ") + shortTimeText(*savedAt);
    return std::nullopt;
}

QString MetadataOptimizerView::staleNotice(StorePlatform platform, const std::optional<QString> &storeTitle, bool hasAdminKey)
{
    const QString store = platform == StorePlatform::mac ? QStringLiteral("Mac App Store") : QStringLiteral("App Store");
    // Both variants begin with their own space, because the sentence around them has none after
    // "now shows".
    const QString what = storeTitle ? QStringLiteral(" \"") + *storeTitle + QLatin1Char('"') : QStringLiteral(" a newer listing");
    return QStringLiteral("The ") + store + QStringLiteral(" now shows") + what + QStringLiteral(" - this sync is outdated. ")
        + (hasAdminKey ? QStringLiteral("Resync from App Store Connect to refresh the subtitle and keywords.")
                       : QStringLiteral("Connect your Admin key in Settings to resync the subtitle and keywords."));
}

std::optional<QString> MetadataOptimizerView::captionDate(const std::optional<QString> &syncedAt)
{
    if (!syncedAt)
        return std::nullopt;
    // An internet date-time without fractional seconds; Qt's own parser would take fractions too.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    // The pattern checks the shape alone. A text such as 2024-13-40T00:00:00Z passes it and is
    // turned away by the validity test below.
    if (!form.match(*syncedAt).hasMatch())
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(*syncedAt, Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    // The date is that of the user's time zone: 2024-03-01T23:30:00Z reads "Mar 2, 2024" at two
    // hours ahead of UTC.
    return enUS().toString(t.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

QString MetadataOptimizerView::suggestionHelp(const SuggestionDetail &d, bool googlePlay)
{
    if (d.keywords && !d.keywords->isEmpty()) {
        QString text = QStringLiteral("Unlocks: ") + d.keywords->join(QStringLiteral(", "));
        // The count may exceed the listed keywords. Three keywords with a count of 5 end in "+2
        // more"; with a count of 3 nothing is added.
        if (d.keywords->size() < d.count)
            text += QStringLiteral(" +") + QString::number(d.count - d.keywords->size()) + QStringLiteral(" more");
        return text;
    }
    if (googlePlay)
        return QStringLiteral("Work \"") + d.word + QStringLiteral("\" into your title, short description or description.");
    return QStringLiteral("Add \"") + d.word + QStringLiteral("\" to the keyword field.");
}

QString MetadataOptimizerView::counterText(qint64 length, qint64 limit)
{
    return groupedInteger(length) + QLatin1Char('/') + groupedInteger(limit);
}

// ---- the screen -------------------------------------------------------------------------------

MetadataOptimizerView::MetadataOptimizerView(MetadataOptimizerViewModel *model, AppRouter *router, QWidget *parent)
    : QWidget(parent), m_model(model), m_router(router)
{
    // The view becomes the model's Qt parent, so the model is deleted with the screen. The route
    // factory hands it over without a parent and keeps no pointer.
    model->setParent(this);
    setAccessibleName(QStringLiteral("Metadata Optimizer"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    kit::makePageScroll(scroll);
    scroll->setObjectName(QStringLiteral("optimizerScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    const kit::PageColumn page = kit::makePageColumn(scroll, 1060);
    QWidget *column = page.column;
    m_column = page.layout;
    m_column->setSpacing(18);
    m_column->setAlignment(Qt::AlignTop);

    auto *back = new BackButton(QStringLiteral("Back"), column);
    // The router can be null, in which case the button does nothing.
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (m_router)
            m_router->back();
    });
    m_column->addWidget(back, 0, Qt::AlignLeft);
    // The hosts from here on are made once and in page order. Later rebuilds swap their content
    // and their visibility, so a section that appears late still lands in its place.
    m_header = new QWidget(column);
    new QHBoxLayout(m_header);
    m_header->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_header);
    m_markets = new QWidget(column);
    auto *marketsColumn = new QVBoxLayout(m_markets);
    marketsColumn->setContentsMargins(0, 0, 0, 0);
    marketsColumn->setSpacing(6);
    m_chipRow = new QWidget(m_markets);
    auto *chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    marketsColumn->addWidget(m_chipRow);
    m_marketTip = plainLabel(QString(), appFont(11), Theme::Role::textSecondary);
    m_marketTip->setWordWrap(true);
    m_marketTip->setVisible(false);
    marketsColumn->addWidget(m_marketTip);
    m_column->addWidget(m_markets);
    m_status = new QWidget(column);
    new QVBoxLayout(m_status);
    m_status->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_status);
    m_liveArea = new QWidget(column);
    new QVBoxLayout(m_liveArea);
    m_liveArea->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_liveArea);

    m_columns = new QWidget(column);
    auto *cols = new QHBoxLayout(m_columns);
    cols->setContentsMargins(0, 0, 0, 0);
    cols->setSpacing(16);
    auto *leftHost = new QWidget(m_columns);
    m_left = new QVBoxLayout(leftHost);
    m_left->setContentsMargins(0, 0, 0, 0);
    m_left->setSpacing(16);
    m_left->setAlignment(Qt::AlignTop);
    m_editorCard = new Card(18, nullptr, leftHost);
    m_editorCard->setObjectName(QStringLiteral("editorCard"));
    static_cast<Card *>(m_editorCard)->contentLayout()->setSpacing(16);
    m_left->addWidget(m_editorCard);
    m_wordCards = new QWidget(leftHost);
    auto *wl = new QVBoxLayout(m_wordCards);
    wl->setContentsMargins(0, 0, 0, 0);
    wl->setSpacing(16);
    m_left->addWidget(m_wordCards);
    auto *rightHost = new QWidget(m_columns);
    auto *right = new QVBoxLayout(rightHost);
    right->setContentsMargins(0, 0, 0, 0);
    right->setAlignment(Qt::AlignTop);
    m_coverage = new CoverageCard(rightHost);
    right->addWidget(m_coverage);
    // Equal stretch factors split the width evenly between the columns, and the top alignment
    // keeps the shorter one from being centred against the taller.
    cols->addWidget(leftHost, 1, Qt::AlignTop);
    cols->addWidget(rightHost, 1, Qt::AlignTop);
    m_column->addWidget(m_columns);
    m_column->addStretch(1);

    connect(model, &MetadataOptimizerViewModel::changed, this, &MetadataOptimizerView::onChanged);
    // An edit avoids onChanged(), so typing does not rebuild the panels. The texts are synced
    // before the refreshers run, because a draft changed by the model itself, as a keyword
    // clean-up does, must reach the fields too.
    connect(model, &MetadataOptimizerViewModel::draftChanged, this, [this] {
        m_model->scheduleAnalysis();
        syncEditorTexts();
        refreshAfterEdit();
    });
    kit::followTheme(this, [this] { applyTheme(); });
    applyTheme();
    // Draws the state before loading, when the model may have no analysis yet; the editors and the
    // coverage card stay hidden until there is one.
    onChanged();
}

MetadataOptimizerView::~MetadataOptimizerView() = default;

void registerMetadataOptimizerRoute()
{
    registerRouteScreen(Route::Kind::optimize, [](AppContext &context, const Route &route, QWidget *parent) -> QWidget * {
        auto *model = new MetadataOptimizerViewModel(route.id(), {context.api, context.auth, AdminKeyStore::shared(),
                                                                              PollClock::system(), OptimizerLiveSource::shared()});
        return new MetadataOptimizerView(model, &context.router, parent);
    });
}

void MetadataOptimizerView::applyTheme()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::pageBackground());
    setPalette(pal);
    setAutoFillBackground(true);
    // Looks the scroll area up by the object name given in the constructor, so the two strings
    // must match. The viewport and the page widget are painted separately from this widget and
    // need the palette too.
    if (auto *scroll = findChild<QScrollArea *>(QStringLiteral("optimizerScroll"))) {
        scroll->viewport()->setPalette(pal);
        scroll->viewport()->setAutoFillBackground(true);
        scroll->widget()->setPalette(pal);
    }
}

void MetadataOptimizerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears, for example after a hidden page returns.
    // The flag limits loading to the first one, so coming back neither reloads nor disturbs the
    // draft.
    if (m_started)
        return;
    m_started = true;
    QCoro::connect(firstShown(), this, [] {});
}

QCoro::Task<void> MetadataOptimizerView::firstShown()
{
    // The screen, and the model with it, can be destroyed while the coroutine is suspended. The
    // guarded pointer turns null then, and for the same reason nothing after the first wait
    // touches a member of the view.
    QPointer<MetadataOptimizerViewModel> model = m_model;
    QCoro::Task<void> loading = model->load(std::nullopt);
    co_await std::move(loading);
    // Stops when the model is gone, when a live read has already been made, or for Google Play,
    // whose live panel is filled from playLiveListing() instead.
    if (!model || model->didFetchLive() || model->isGooglePlay())
        co_return;
    // Set before the read starts, so a failed or still running read also counts as done and is not
    // started a second time from here.
    model->setDidFetchLive(true);
    try {
        QCoro::Task<QHash<QString, ASCLiveMetadata>> reading = model->fetchLiveListing();
        co_await std::move(reading);
    } catch (...) {
        // The automatic read is silent; the resync shows its failures.
    }
}

void MetadataOptimizerView::onChanged()
{
    // The top part is refreshed in every state, as it holds the progress bar and the error shown
    // while there is no analysis. The rest reads the analysis and is therefore skipped without
    // one.
    rebuildTop();
    const auto &m = *m_model;
    const bool hasAnalysis = m.analysis().has_value();
    m_liveArea->setVisible(hasAnalysis);
    m_columns->setVisible(hasAnalysis);
    if (hasAnalysis) {
        rebuildLive();
        // The fields differ between Google Play and the App Store, so they are rebuilt when that
        // flag changes and kept otherwise. Replacing them on each change would take the cursor
        // away from someone typing.
        if (m_editorVariant != m.isGooglePlay())
            rebuildEditors();
        refreshEditors();
        rebuildWordCards();
        // The braces fill CoverageInputs by position: analysis, target count, analysing flag,
        // platform. The card gets no draft text.
        m_coverage->setInputs({m.analysis(), m.targetCount(), m.isAnalyzing(), m.platform()});
    }
    // Further change signals can arrive while the question is open; without the second test each
    // would put another dialog on top.
    if (m.pendingMarket() && !m_pendingDialog)
        openPendingDialog();
}

void MetadataOptimizerView::rebuildTop()
{
    const auto &m = *m_model;

    // Header.
    const QString headerKey = (m.appInfo() ? m.appInfo()->name + QLatin1Char('|') + m.appInfo()->iconUrl.value_or(QString()) : QString())
        + QLatin1Char('|') + QString::number(int(m.platform())) + QString::number(m.isGooglePlay());
    // The key is joined from what the header draws: name, icon address, platform and the Google
    // Play flag. Anything new shown in the header has to join the key, or it will not update.
    if (headerKey != m_headerKey) {
        m_headerKey = headerKey;
        auto *hl = static_cast<QHBoxLayout *>(m_header->layout());
        kit::retireAll(hl);
        hl->setSpacing(14);
        hl->addWidget(new AppIconView(m.appInfo() ? m.appInfo()->iconUrl : std::nullopt, 52, 12));
        auto *texts = new QWidget;
        auto *tl = new QVBoxLayout(texts);
        tl->setContentsMargins(0, 0, 0, 0);
        tl->setSpacing(2);
        tl->addWidget(plainLabel(m.appInfo() ? m.appInfo()->name : QStringLiteral("App"), appFont(17, 600), Theme::Role::textPrimary));
        tl->addWidget(plainLabel(headerDescription(m.platform(), m.isGooglePlay()), appFont(13), Theme::Role::textSecondary));
        hl->addWidget(texts);
        hl->addStretch(1);
    }

    // Market switch: the chips stay while the markets do, and only the current one changes.
    QString marketsKey;
    // One market adds a piece like "us|12|United States" and a line break. A changed keyword count
    // therefore rebuilds the chips, while a changed selection does not, as it is not in the key.
    for (const OptimizeMarket &market : m.markets())
        marketsKey += market.code + QLatin1Char('|') + QString::number(market.keywordCount) + QLatin1Char('|') + market.name + QLatin1Char('\n');
    if (marketsKey != m_marketsKey) {
        m_marketsKey = marketsKey;
        auto *row = static_cast<QHBoxLayout *>(m_chipRow->layout());
        kit::replaceContent(m_chipRow, [&] {
            for (const OptimizeMarket &market : m.markets()) {
                auto *chip = new MarketChip(market, false);
                chip->setObjectName(QStringLiteral("market ") + market.code);
                // The code is copied into the handler, since the loop's market reference is no
                // longer valid when the click comes.
                connect(chip, &QAbstractButton::clicked, this, [this, code = market.code] { m_model->selectMarket(code); });
                row->addWidget(chip);
            }
            row->addStretch(1);
        });
    }
    // Runs on each call, outside the key check, because new chips are created unselected and a
    // market switch alone leaves the old chips standing.
    for (MarketChip *chip : m_chipRow->findChildren<MarketChip *>(QString(), Qt::FindDirectChildrenOnly))
        chip->setCurrent(m.country() == chip->code());
    m_markets->setVisible(!m.markets().isEmpty());
    const auto tip = m.markets().isEmpty() ? std::nullopt : marketTip(m.country(), m.isGooglePlay());
    m_marketTip->setText(tip.value_or(QString()));
    m_marketTip->setVisible(tip.has_value());

    // Progress or error before the first analysis.
    const QString statusKey = QString::number(m.analysis().has_value()) + QString::number(m.isLoading()) + m.errorMessage().value_or(QStringLiteral("\x01"));
    // This return ends the whole function, so a section added below it would be skipped whenever
    // the status is unchanged. New sections belong above.
    if (statusKey == m_statusKey)
        return;
    m_statusKey = statusKey;
    auto *sl = m_status->layout();
    kit::retireAll(sl);
    // Once an analysis exists the area stays hidden, so reloading or a later error does not push
    // the page down.
    m_status->setVisible(!m.analysis() && (m.isLoading() || m.errorMessage()));
    // Loading is tested before the error, so a retry shows the bar instead of the message of the
    // previous attempt.
    if (!m.analysis() && m.isLoading()) {
        auto *area = new QWidget;
        area->setMinimumHeight(300);
        auto *al = new QVBoxLayout(area);
        auto *bar = new QProgressBar(area);
        // A range of 0 to 0 makes Qt draw a busy indicator without a percentage.
        bar->setRange(0, 0);
        bar->setMaximumWidth(160);
        bar->setTextVisible(false);
        bar->setAccessibleName(QStringLiteral("Loading"));
        al->addWidget(bar, 0, Qt::AlignCenter);
        sl->addWidget(area);
    } else if (!m.analysis() && m.errorMessage()) {
        auto *e = plainLabel(*m.errorMessage(), appFont(13), Theme::Role::negativeRed);
        e->setWordWrap(true);
        sl->addWidget(e);
    }
}

void MetadataOptimizerView::rebuildLive()
{
    const auto &m = *m_model;
    // Joins the flags and texts the live panel depends on. The draft is left out on purpose of
    // cost: edits reach the panel through m_liveRefreshers, which refreshAfterEdit() runs without
    // rebuilding it.
    QString key = QString::number(m.isGooglePlay()) + QString::number(int(m.platform())) + QString::number(m.hasAdminKey())
        + QString::number(m.isSyncingLive()) + m.liveSyncMessage().value_or(QStringLiteral("\x01")) + QString::number(m.showsServerLive());
    if (const auto live = m.displayedLive())
        key += liveText(live->title) + liveText(live->subtitle) + liveText(live->keywords);
    if (const auto s = m.serverLive())
        key += liveText(s->syncedAt) + liveText(s->storeTitle) + QString::number(s->stale.value_or(false)) + liveText(s->description)
            + liveText(s->source) + liveText(s->title) + liveText(s->subtitle);
    if (key == m_liveKey)
        return;
    m_liveKey = key;
    // The old refreshers belong to the panel about to be replaced, so they go first; buildLive()
    // passes the emptied list on to be filled for the new panel.
    m_liveRefreshers.clear();
    auto *l = m_liveArea->layout();
    kit::replaceContent(m_liveArea, [&] { buildLive(l); }, m_model.data());
}

void MetadataOptimizerView::buildLive(QLayout *l)
{
    const auto &m = *m_model;
    // Google Play and App Store listings have separate sources and panels. In both cases a missing
    // listing gives a wrapped line of text in place of the card, so the area is not left blank.
    if (m.isGooglePlay()) {
        if (const auto play = m.playLiveListing()) {
            auto *card = new Card(18);
            card->contentLayout()->setSpacing(10);
            buildPlayLivePanel(card->contentLayout(), *m_model, *play, m_liveRefreshers);
            l->addWidget(card);
        } else {
            auto *t = plainLabel(QStringLiteral("The live Google Play listing appears here after this app's next sync."), appFont(13), Theme::Role::textSecondary);
            t->setWordWrap(true);
            l->addWidget(t);
        }
    } else if (const auto live = m.displayedLive()) {
        auto *card = new Card(18);
        card->contentLayout()->setSpacing(10);
        buildAppStoreLivePanel(card->contentLayout(), *m_model, *live, m_liveRefreshers);
        l->addWidget(card);
    } else {
        auto *t = plainLabel(QStringLiteral("Connect your Admin key in Settings to read the live listing, or it will appear here after any of your devices syncs this app."),
                             appFont(13), Theme::Role::textSecondary);
        t->setWordWrap(true);
        l->addWidget(t);
    }
}

// Builds one labelled field with its counter, frame and optional hint. The which number selects
// the draft text and limit: 0 title, 1 subtitle, 2 keywords, 3 description. Single-line fields
// take 0 or 1 and multi-line ones 2 or 3; the placeholder applies to the former, the height to the
// latter.
QWidget *MetadataOptimizerView::fieldBlock(const QString &label, const QString &placeholder, bool multiLine, int height, int which,
                                           const std::optional<QString> &hint)
{
    auto *block = new QWidget;
    auto *bl = new QVBoxLayout(block);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(5);
    auto *header = new QHBoxLayout;
    header->addWidget(plainLabel(label, appFont(13, 500), Theme::Role::textPrimary));
    header->addStretch(1);
    auto *counter = plainLabel(QString(), tabularDigits(appFont(11)), Theme::Role::textSecondary);
    counter->setObjectName(label + QStringLiteral(" counter"));
    header->addWidget(counter);
    bl->addLayout(header);

    // Reads the model on each call and returns a reference, so the counter sees the current draft
    // without copying a long description.
    const auto text = [this, which]() -> const QString & {
        const auto &d = m_model->draftText();
        return which == 0 ? d.title : which == 1 ? d.subtitle : which == 2 ? d.keywords : d.description;
    };
    const auto limit = [this, which]() -> qint64 {
        const auto &f = m_model->analysis()->fields;
        if (which == 0)
            return f.title.limit;
        if (which == 1)
            return f.subtitle.limit;
        // The analysis may carry no keyword or description field, so those two have a fallback
        // limit; title and subtitle are read directly.
        if (which == 2)
            return f.keywords ? f.keywords->limit : optimizer::keywordFieldFallbackLimit;
        return f.description ? f.description->limit : optimizer::descriptionFallbackLimit;
    };
    m_editorRefreshers.append([this, counter, text, limit, label] {
        // limit() dereferences the analysis, so the refresher must leave before calling it when
        // there is none.
        if (!m_model->analysis())
            return;
        const qint64 length = optimizer::scalarLength(text());
        const qint64 max = limit();
        counter->setText(counterText(length, max));
        // Reaching the limit is still within it: with a limit of 30, a length of 30 stays grey and
        // 31 turns red.
        counter->setColorRole(length > max ? Theme::Role::negativeRed : Theme::Role::textSecondary);
        counter->setAccessibleName(label + QStringLiteral(" length ") + counterText(length, max));
    });

    auto *frame = new EditorFrame;
    auto *fl = new QVBoxLayout(frame);
    if (multiLine) {
        auto *edit = new DraftTextEdit;
        edit->setFrameShape(QFrame::NoFrame);
        edit->setFont(appFont(14));
        edit->setFixedHeight(height);
        edit->setAccessibleName(label);
        edit->viewport()->setAutoFillBackground(false);
        // The style sheet holds the colour as fixed text, so it is written once now and again on
        // each theme change.
        const auto paint = [edit] {
            edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }").arg(Theme::textPrimary().name()));
        };
        paint();
        kit::followTheme(edit, paint);
        fl->setContentsMargins(6, 6, 6, 6);
        fl->addWidget(edit);
        kit::ringFocusOf(frame, edit, 8);
        (which == 2 ? m_keywordsEdit : m_descriptionEdit) = edit;
        // Only the user's edits reach the draft: loading one never rewrites its characters.
        connect(edit, &DraftTextEdit::draftEdited, this, [this, which](const QString &t) {
            if (which == 2)
                m_model->setKeywords(t);
            else
                m_model->setDescription(t);
        });
    } else {
        auto *edit = new QLineEdit;
        edit->setFrame(false);
        edit->setFont(appFont(14));
        edit->setPlaceholderText(placeholder);
        edit->setAccessibleName(label);
        const auto paint = [edit] {
            edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }").arg(Theme::textPrimary().name()));
        };
        paint();
        kit::followTheme(edit, paint);
        fl->setContentsMargins(10, 8, 10, 8);
        fl->addWidget(edit);
        kit::ringFocusOf(frame, edit, 8);
        (which == 0 ? m_titleEdit : m_subtitleEdit) = edit;
        // QLineEdit sends textEdited for user input but not for setText(), so syncEditorTexts()
        // can load a draft without sending it back to the model.
        connect(edit, &QLineEdit::textEdited, this, [this, which](const QString &t) {
            if (which == 0)
                m_model->setTitle(t);
            else
                m_model->setSubtitle(t);
        });
    }
    bl->addWidget(frame);
    if (hint) {
        auto *h = plainLabel(*hint, appFont(11), Theme::Role::textSecondary);
        h->setWordWrap(true);
        bl->addWidget(h);
    }
    return block;
}

void MetadataOptimizerView::rebuildEditors()
{
    const bool play = m_model->isGooglePlay();
    m_editorVariant = play;
    // Refreshers and field pointers are dropped before the widgets they refer to. Each variant
    // lacks one field, the keywords on Google Play and the description on the App Store, and its
    // pointer must stay null so that syncEditorTexts() passes it over.
    m_editorRefreshers.clear();
    m_titleEdit = m_subtitleEdit = nullptr;
    m_keywordsEdit = m_descriptionEdit = nullptr;
    auto *cl = static_cast<Card *>(m_editorCard)->contentLayout();
    kit::replaceContent(m_editorCard, [&] { buildEditors(cl, play); }, m_model.data());
    // The new fields start out empty, so the current draft has to be copied into them.
    syncEditorTexts();
}

void MetadataOptimizerView::buildEditors(QVBoxLayout *cl, bool play)
{
    cl->addWidget(new SectionHeader(QStringLiteral("Your metadata"),
                                    play ? std::optional<QString>(QStringLiteral("Google Play indexes your title, short description and full description. Coverage updates as you type."))
                                         : std::nullopt));
    auto *note = plainLabel(QString(), appFont(11), Theme::Role::textSecondary);
    note->setWordWrap(true);
    m_macNote = note;
    cl->addWidget(note);
    m_editorRefreshers.append([this, note] {
        const auto text = m_model->macListingNote();
        note->setVisible(text.has_value());
        if (text)
            note->setText(*text);
    });
    cl->addWidget(fieldBlock(QStringLiteral("Title"), QStringLiteral("App name"), false, 0, 0, std::nullopt));
    if (play) {
        // The short description uses slot 1, so it lives in the draft's subtitle and is measured
        // against the subtitle limit.
        cl->addWidget(fieldBlock(QStringLiteral("Short description"), QStringLiteral("One line that sells the app, with your top keywords"), false, 0, 1, std::nullopt));
        cl->addWidget(fieldBlock(QStringLiteral("Full description"), QString(), true, 240, 3,
                                 QStringLiteral("Google Play reads the whole description. Mention each main keyword 2-4 times where it reads naturally; repeating it much more looks like keyword stuffing.")));
    } else {
        cl->addWidget(fieldBlock(QStringLiteral("Subtitle"), QStringLiteral("A short, keyword-rich subtitle"), false, 0, 1, std::nullopt));
        auto *block = fieldBlock(QStringLiteral("Keyword field"), QString(), true, 90, 2,
                                 QStringLiteral("Single words, comma-separated. Don\u2019t repeat words from the title or subtitle - the store combines them."));
        // Goes inside the keyword block, below its hint, and is filled by the refresher added
        // further down. That refresher exists just in the App Store variant, where this area is
        // made.
        m_historyArea = new QWidget(block);
        auto *hl = new QVBoxLayout(m_historyArea);
        hl->setContentsMargins(0, 2, 0, 0);
        block->layout()->addWidget(m_historyArea);
        cl->addWidget(block);
        m_editorRefreshers.append([this] { refreshHistoryArea(m_historyArea, *m_model, m_router); });
    }

    // Save row.
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_saveButton = new AppButton(QStringLiteral("Save draft"), QStringLiteral("square.and.arrow.down"), AppButtonVariant::primary, AppButtonSize::regular);
    // The over-budget list is fetched at the click, so the decision to ask first rests on the
    // draft as it is then.
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { saveDraft(m_model->overBudgetFields()); });
    row->addWidget(m_saveButton);
    // Reset here because the Google Play variant creates no such button, and the refresher below
    // tests the pointer.
    m_cleanUpButton = nullptr;
    if (!play) {
        m_cleanUpButton = new AppButton(QStringLiteral("Clean up keywords"), QStringLiteral("sparkles"), AppButtonVariant::secondary, AppButtonSize::small);
        m_cleanUpButton->setToolTip(QStringLiteral("Remove duplicated, repeated and store-ignored words from the keyword field."));
        connect(m_cleanUpButton, &QAbstractButton::clicked, this, [this] { m_model->cleanUpKeywords(); });
        row->addWidget(m_cleanUpButton);
    }
    m_saveStatus = plainLabel(QString(), appFont(11), Theme::Role::textSecondary);
    row->addWidget(m_saveStatus);
    row->addStretch(1);
    cl->addLayout(row);

    m_overBudgetList = new QWidget;
    auto *ol = new QVBoxLayout(m_overBudgetList);
    ol->setContentsMargins(0, 0, 0, 0);
    ol->setSpacing(3);
    cl->addWidget(m_overBudgetList);
    m_editorRefreshers.append([this] {
        auto *ol = m_overBudgetList->layout();
        const QList<OverBudgetField> over = m_model->overBudgetFields();
        // Rebuilt only when the list changes, not on every keystroke.
        QStringList lines;
        for (const OverBudgetField &f : over)
            lines << f.message();
        // Both the lines and the visibility must match. A new list has no stored lines, which
        // equals an empty result, yet it is not hidden; the second test lets that first run go on
        // and hide it.
        if (m_overBudgetList->property("lines").toStringList() == lines && !lines.isEmpty() == m_overBudgetList->isVisibleTo(m_editorCard))
            return;
        m_overBudgetList->setProperty("lines", lines);
        kit::retireAll(ol);
        for (const QString &line : lines)
            ol->addWidget(new OverBudgetLine(line));
        m_overBudgetList->setVisible(!lines.isEmpty());
    });
    m_editorRefreshers.append([this] {
        const auto &m = *m_model;
        m_saveButton->setLoading(m.isSaving());
        // Saving needs unsaved changes and no save in progress, so a double click cannot start two
        // saves through this button.
        m_saveButton->setEnabled(!m.isSaving() && m.hasUnsavedChanges());
        // Depends on the duplicates and ignored words of the latest analysis, so the button
        // follows an edit once the next analysis arrives.
        if (m_cleanUpButton)
            m_cleanUpButton->setVisible(m.analysis() && (!m.analysis()->duplicates.isEmpty() || !m.analysis()->ignored.isEmpty()));
        const auto status = saveStatusText(m.hasUnsavedChanges(), m.message(), m.savedAt());
        m_saveStatus->setVisible(status.has_value());
        m_saveStatus->setText(status.value_or(QString()));
        m_saveStatus->setColorRole(m.hasUnsavedChanges() ? Theme::Role::warningAmber
                                   : m.message()         ? Theme::Role::positiveGreen
                                                         : Theme::Role::textSecondary);
    });
}

// Copies the draft into the fields that exist, and only where the text differs. QLineEdit's
// setText() moves the cursor to the end and clears the undo history, so writing back the same text
// would spoil typing in the middle of a word.
void MetadataOptimizerView::syncEditorTexts()
{
    const auto &d = m_model->draftText();
    if (m_titleEdit && m_titleEdit->text() != d.title)
        m_titleEdit->setText(d.title);
    if (m_subtitleEdit && m_subtitleEdit->text() != d.subtitle)
        m_subtitleEdit->setText(d.subtitle);
    if (m_keywordsEdit && m_keywordsEdit->draftText() != d.keywords)
        m_keywordsEdit->setDraftText(d.keywords);
    if (m_descriptionEdit && m_descriptionEdit->draftText() != d.description)
        m_descriptionEdit->setDraftText(d.description);
}

void MetadataOptimizerView::refreshEditors()
{
    for (const auto &refresh : std::as_const(m_editorRefreshers))
        refresh();
}

void MetadataOptimizerView::refreshAfterEdit()
{
    refreshEditors();
    // The live panel is refreshed as well, because its refreshers are not run by refreshEditors().
    for (const auto &refresh : std::as_const(m_liveRefreshers))
        refresh();
}

void MetadataOptimizerView::rebuildWordCards()
{
    const auto &m = *m_model;
    // The cards are compared by the whole analysis, not by a key, so a change signal that brings
    // an equal analysis, such as one for a save, keeps the existing cards.
    if (m_wordCardsFor == m.analysis() && m_wordCardsPlay == m.isGooglePlay())
        return;
    m_wordCardsFor = m.analysis();
    m_wordCardsPlay = m.isGooglePlay();
    auto *l = m_wordCards->layout();
    kit::replaceContent(m_wordCards, [&] {
        for (QWidget *card : buildWordCards(*m_model))
            l->addWidget(card);
    }, m_model.data());
}

void MetadataOptimizerView::saveDraft(const QList<OverBudgetField> &overBudget)
{
    // A draft over the limits may still be saved, but after a confirmation. While that dialog is
    // open another request is dropped, and closing it without choosing the action saves nothing.
    if (!overBudget.isEmpty()) {
        if (m_overBudgetDialog)
            return;
        auto *box = new ConfirmSheet(QStringLiteral("Save anyway?"), overBudgetMessage(m_model->isGooglePlay()),
                                     {{QStringLiteral("Save draft"), ConfirmSheet::Role::plain}}, this);
        // The draft and market are read when the user confirms. The model is the context of the
        // task, so the completion callback is tied to its lifetime and not to that of the dialog.
        connect(box, &ConfirmSheet::actionChosen, this, [this] { QCoro::connect(m_model->save(m_model->country()), m_model.data(), [] {}); });
        m_overBudgetDialog = box;
        box->open();
        return;
    }
    QCoro::connect(m_model->save(m_model->country()), m_model.data(), [] {});
}

void MetadataOptimizerView::openPendingDialog()
{
    auto *box = new ConfirmSheet(pendingMarketTitle(m_model->country()), QString(),
                                 {{QStringLiteral("Save & switch"), ConfirmSheet::Role::plain}, {QStringLiteral("Discard changes"), ConfirmSheet::Role::destructive}},
                                 this);
    // The index is the position in the action list above: 0 saves and switches, 1 discards.
    // Reordering the actions without changing this test would swap their meaning.
    connect(box, &ConfirmSheet::actionChosen, this, [this](int index) { m_model->resolvePendingMarket(index == 0); });
    // Any close (a button, Escape, the window's close) clears the pending market.
    connect(box, &ConfirmSheet::dismissed, this, [this] {
        // The model is checked because the dialog is a child of the view and may still report its
        // closing while the two are being torn down.
        if (m_model)
            m_model->clearPendingMarket();
    });
    // Stored before open(), so a change signal from that point on finds the dialog in onChanged()
    // and does not create a second one.
    m_pendingDialog = box;
    box->open();
}

#include "moc_MetadataOptimizerView.cpp"
