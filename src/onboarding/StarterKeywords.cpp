/*
 * Offers the keywords an app already ranks for as a list with every row ticked at first, and shows
 * a loading, failure or empty page when there is no list. The view asks the store for its request,
 * and each change in the store or the ticks leads to render(), which works out the page and its
 * texts afresh from the store's current state. The table keeps the unticked ids as its own record
 * and mirrors them into the model's selection, with m_pushing telling its own changes from the
 * user's. The rules for picking, sorting and naming keywords are plain functions without state.
 */
#include "onboarding/StarterKeywords.h"

#include "keywords/research/PopularityTrendViews.h"
#include "reverselookup/ReverseKeywordTable.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/BusyIndicator.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// ---- the rules ------------------------------------------------------------------------------

namespace starter {

QList<ReverseKeywordRow> starterRows(const QList<ReverseKeywordRow> &rows, StorePlatform platform)
{
    QList<ReverseKeywordRow> out;
    for (const ReverseKeywordRow &row : rows) {
        // Rows without a position go first of all: the app does not rank for them, and the
        // comparison below reads *a.position without a test.
        if (row.position)
            out.append(row);
    }
    // Sorts by demand, highest first, with unknown demand last and the better position deciding
    // ties. Values 40, none, 60, 40 at positions 3, 1, 9, 2 come out as 60, 40 at 2, 40 at 3,
    // none. Rows equal in both keep the order they came in.
    std::stable_sort(out.begin(), out.end(), [platform](const ReverseKeywordRow &a, const ReverseKeywordRow &b) {
        const std::optional<int> va = popularitySortValue(platform, a.popularity, a.popularitySource, a.demand);
        const std::optional<int> vb = popularitySortValue(platform, b.popularity, b.popularitySource, b.demand);
        // Two missing values compare equal, so such rows fall through to the position and the
        // order stays consistent.
        if (va != vb) {
            if (va && vb)
                return *va > *vb;
            return va.has_value();
        }
        return *a.position < *b.position;
    });
    // The cut comes after the sort, so the 20 kept are the ones in highest demand and not the
    // first 20 received.
    if (out.size() > 20)
        out.resize(20);
    return out;
}

QString ownNameKeyword(const QString &appName)
{
    // A dash or bar splits only with white space on both sides, while a colon needs it only after
    // it. "Notes: Daily Planner" and "Notes - Daily Planner" both give "notes", but "Co-op Games"
    // stays whole.
    static const QRegularExpression separator(QStringLiteral("\\s[-\u2013|]\\s|:\\s"));
    const QRegularExpressionMatch match = separator.match(appName);
    // Cuts at the first separator. A name that begins with one leaves nothing before it, and the
    // empty result makes render() disable the button for it.
    const QString head = match.hasMatch() ? appName.left(match.capturedStart()) : appName;
    return head.trimmed().toLower();
}

QString trackButtonTitle(int count)
{
    // Only 1 takes the singular: "Track 1 keyword", but "Track 0 keywords".
    return QStringLiteral("Track %1 keyword%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

bool moreMayAppear(const ReverseRanking &ranking)
{
    // Both are needed: a deeper search still pending, and a total below its threshold. With a
    // threshold of 10, a pending ranking of 9 may grow, one of 10 is taken as complete.
    return ranking.deepenPending && ranking.total < ranking.deepenThreshold;
}

QStringList tickedTerms(const QList<ReverseKeywordRow> &rows, const QSet<qint64> &unticked)
{
    QStringList out;
    for (const ReverseKeywordRow &row : rows) {
        // Works on the rows passed in, so unticked ids of rows not among them have no effect, and
        // the terms keep the order of the rows.
        if (!unticked.contains(row.keywordId))
            out.append(row.term);
    }
    return out;
}

} // namespace starter

namespace {

// A card with a thin outline, dashed for the empty state.
class OutlineBox : public QWidget {
public:
    OutlineBox(bool dashed, QWidget *parent) : QWidget(parent), m_dashed(dashed) { kit::followTheme(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the one-pixel outline in the middle of the pixel row, so it is
        // drawn sharp and is not clipped at the edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        if (!m_dashed)
            p.fillPath(path, Theme::cardBackground());
        QPen pen(Theme::hairline(), 1);
        // Dash lengths count in pen widths: with a pen of 1, four pixels drawn and three left out.
        if (m_dashed)
            pen.setDashPattern({4, 3});
        p.setPen(pen);
        p.drawPath(path);
    }

private:
    bool m_dashed;
};

ThemedLabel *label(const QString &text, qreal size, int weight, Theme::Role role, QWidget *parent, bool wrap)
{
    auto *l = new ThemedLabel(text, appFont(size, weight), role, 1.0, parent);
    l->setWordWrap(wrap);
    return l;
}

} // namespace

// ---- StarterKeywordsTable -------------------------------------------------------------------

StarterKeywordsTable::StarterKeywordsTable(QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_model.setTickTable(true);
    m_view = new ReverseKeywordTableView(m_model, this);
    m_view->setAccessibleName(QStringLiteral("Starter keywords"));
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The table must not size itself or scroll vertically, because fitHeight() gives it a fixed
    // height meant to hold all its rows.
    m_view->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    v->addWidget(m_view);
    // The model's selection is the set of ticked rows; what the panel keeps is the unticked ones.
    connect(&m_model, &ReverseKeywordTableModel::selectionChanged, this, [this] {
        // The selection also changes when setRows() and pushTicks() write to the model. Reading
        // that back as the user's choice would mark rows as unticked that the user never touched.
        if (m_pushing)
            return;
        QSet<qint64> unticked;
        for (const ReverseKeywordRow &row : m_rows) {
            if (!m_model.selection().contains(row.keywordId))
                unticked.insert(row.keywordId);
        }
        // Ids of rows no longer shown keep their state for when they come back.
        for (qint64 id : std::as_const(m_unticked)) {
            // If row 7 was unticked and is not in the present list, the model cannot report it, so
            // its id is carried over from the old set.
            if (std::none_of(m_rows.cbegin(), m_rows.cend(), [id](const ReverseKeywordRow &r) { return r.keywordId == id; }))
                unticked.insert(id);
        }
        // Emitted only for a real change, since each signal makes the view render again.
        if (unticked != m_unticked) {
            m_unticked = std::move(unticked);
            emit untickedChanged();
        }
    });
    // The trend sparkline opens the popularity history; the view reports it before the click (in
    // the same release of the mouse). Return or a screen reader's press opens it with no click to
    // follow: the mark lasts only until the events of this moment are handled.
    connect(m_view, &ReverseKeywordTableView::trendRequested, this, [this](qint64 keywordId) {
        m_trendClicked = keywordId;
        QMetaObject::invokeMethod(this, [this] { m_trendClicked.reset(); }, Qt::QueuedConnection);
        openTrend(keywordId);
    });
    // A click anywhere on a row line toggles it, the popularity column included (the tick box
    // toggles through its own delegate; a click on the sparkline opens the history instead).
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // Taking the mark clears it at the same time, so it holds back one click and no more.
        const std::optional<qint64> trend = std::exchange(m_trendClicked, std::nullopt);
        // The tick box has already toggled the row through the delegate; toggling again here would
        // undo it.
        if (index.column() == ReverseKeywordTableModel::selectColumn)
            return;
        if (index.row() < 0 || index.row() >= m_model.sortedRows().size())
            return;
        // The clicked index counts in the model's sorted order, which may differ from m_rows, so
        // the id must be looked up there.
        const qint64 id = m_model.sortedRows().at(index.row()).keywordId;
        // An empty mark is unequal to any id, so a plain click toggles. Only a click on the very
        // row whose history was just opened is held back.
        if (trend != id)
            toggleRow(id);
    });
    connect(&m_model, &QAbstractItemModel::modelReset, this, &StarterKeywordsTable::fitHeight);
}

void StarterKeywordsTable::setRows(QList<ReverseKeywordRow> rows, StorePlatform platform, const QString &country)
{
    m_rows = std::move(rows);
    m_model.setPlatform(platform);
    m_pushing = true;  // a new country empties the model's selection: the ticks are pushed next
    m_model.setRows(m_rows, country);
    m_pushing = false;
    // Brings the new rows in line with m_unticked. No signal is sent, as the user's choice has not
    // changed, so render() can call setRows() without calling itself again.
    pushTicks();
}

void StarterKeywordsTable::setUnticked(QSet<qint64> unticked)
{
    // Stops the loop of signal and render: an equal set sends no signal.
    if (unticked == m_unticked)
        return;
    m_unticked = std::move(unticked);
    // The model is brought up to date before the signal, so a listener finds ticks and set in
    // agreement.
    pushTicks();
    emit untickedChanged();
}

void StarterKeywordsTable::pushTicks()
{
    // Turns the record round: the model wants the ticked ids, the table stores the unticked ones.
    // A row never seen before is therefore ticked without further work.
    QList<qint64> ticked;
    for (const ReverseKeywordRow &row : std::as_const(m_rows)) {
        if (!m_unticked.contains(row.keywordId))
            ticked.append(row.keywordId);
    }
    m_pushing = true;
    m_model.setSelected(ticked);
    m_pushing = false;
}

bool StarterKeywordsTable::allTicked(const QList<ReverseKeywordRow> &rows, const QSet<qint64> &unticked)
{
    // True for an empty list as well, where noneTicked() is also true; a caller that tells the two
    // apart has to check for rows first.
    return std::none_of(rows.cbegin(), rows.cend(), [&](const ReverseKeywordRow &r) { return unticked.contains(r.keywordId); });
}

bool StarterKeywordsTable::noneTicked(const QList<ReverseKeywordRow> &rows, const QSet<qint64> &unticked)
{
    return std::all_of(rows.cbegin(), rows.cend(), [&](const ReverseKeywordRow &r) { return unticked.contains(r.keywordId); });
}

void StarterKeywordsTable::toggleRow(qint64 keywordId)
{
    // Works on a copy, because setUnticked() compares with m_unticked and would see no change if
    // that had been edited directly.
    QSet<qint64> next = m_unticked;
    // remove() tells whether the id was there: if so the row is ticked again, if not it becomes
    // unticked.
    if (!next.remove(keywordId))
        next.insert(keywordId);
    setUnticked(std::move(next));
}

void StarterKeywordsTable::openTrend(qint64 keywordId)
{
    const QList<ReverseKeywordRow> &rows = m_model.sortedRows();
    const auto it = std::find_if(rows.cbegin(), rows.cend(), [keywordId](const ReverseKeywordRow &r) { return r.keywordId == keywordId; });
    // The row may have left the list since the request, and then there is nothing to open.
    if (it == rows.cend())
        return;
    // One sheet at a time: an open one is closed before the next takes its place.
    if (m_trendSheet)
        m_trendSheet->close();
    // A row without a trend still opens the sheet, with an empty list of points.
    m_trendSheet = new PopularityTrendSheet(it->term, it->popularityTrend.value_or(QList<PopularityPoint>{}), this);
    m_trendSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_trendSheet->open();
}

PopularityTrendSheet *StarterKeywordsTable::trendSheet() const
{
    return m_trendSheet;
}

void StarterKeywordsTable::toggleAll()
{
    QSet<qint64> next;
    // A partly ticked list is completed first: with one of three rows unticked, the first call
    // ticks all three and the next unticks them.
    if (allTicked(m_rows, m_unticked)) {
        for (const ReverseKeywordRow &row : std::as_const(m_rows))
            next.insert(row.keywordId);
    }
    setUnticked(std::move(next));
}

void StarterKeywordsTable::fitHeight()
{
    const int rows = m_model.rowCount();
    // The height is the header, 40 for each row, the frame at top and bottom, and 2 to spare; five
    // rows take 200 besides the header and frame. The 40 has to agree with the height the view
    // gives its rows, or the last ones are cut off.
    const int height = m_view->horizontalHeader()->sizeHint().height() + rows * 40 + 2 * m_view->frameWidth() + 2;
    m_view->setFixedHeight(height);
}

// ---- StarterKeywordsView --------------------------------------------------------------------

StarterKeywordsView::StarterKeywordsView(ReverseRankingStore &store, ReverseRankingRequest request, QString appName, StorePlatform platform,
                                         Track track, std::function<void()> research, QWidget *parent)
    : QWidget(parent),
      m_store(&store),
      m_request(std::move(request)),
      m_appName(std::move(appName)),
      m_platform(platform),
      m_trackAction(std::move(track)),
      m_researchAction(std::move(research))
{
    // Holds the four pages, of which one shows at a time. render() alone chooses it, so the pages
    // are built once here and only their texts change later.
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    // Loading.
    m_loading = new QWidget(this);
    auto *loading = new QHBoxLayout(m_loading);
    loading->setContentsMargins(0, 16, 0, 16);
    loading->setSpacing(8);
    loading->addWidget(new BusyIndicator(14, Theme::Role::textSecondary, m_loading));
    loading->addWidget(label(QStringLiteral("Looking for the keywords this app already ranks for..."), 13, 400, Theme::Role::textSecondary,
                             m_loading, false));
    loading->addStretch(1);
    m_stack->addWidget(m_loading);

    // Failure.
    m_failure = new QWidget(this);
    auto *failure = new QVBoxLayout(m_failure);
    failure->setContentsMargins(0, 16, 0, 16);
    failure->setSpacing(10);
    m_error = label(QString(), 13, 400, Theme::Role::negativeRed, m_failure, true);
    failure->addWidget(m_error);
    m_retry = new AppButton(QStringLiteral("Try again"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, m_failure);
    failure->addWidget(m_retry, 0, Qt::AlignLeft);
    failure->addStretch(1);
    m_stack->addWidget(m_failure);

    // The list: a header card over the table.
    m_list = new QWidget(this);
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(12);
    auto *header = new OutlineBox(false, m_list);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 16, 14);
    headerRow->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(label(QStringLiteral("Start with the keywords this app already ranks for"), 15, 600, Theme::Role::textPrimary, header, true));
    m_subtitle = label(QString(), 12.5, 400, Theme::Role::textSecondary, header, true);
    texts->addWidget(m_subtitle);
    headerRow->addLayout(texts, 1);
    // Title and enabled state are provisional until render() knows the number of ticked rows.
    m_track = new AppButton(starter::trackButtonTitle(0), std::nullopt, AppButtonVariant::primary, AppButtonSize::small, header);
    headerRow->addWidget(m_track, 0, Qt::AlignVCenter);
    list->addWidget(header);
    m_table = new StarterKeywordsTable(m_list);
    list->addWidget(m_table);
    list->addStretch(1);
    m_stack->addWidget(m_list);

    // Nothing ranked (yet).
    m_empty = new OutlineBox(true, this);
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(24, 28, 24, 28);
    empty->setSpacing(8);
    auto *iconBox = new QWidget(m_empty);
    iconBox->setFixedSize(44, 44);
    auto *iconLayout = new QStackedLayout(iconBox);
    // Page 0 is the spinner and page 1 the symbol. render() picks them by number, so the order of
    // the two addWidget calls below matters.
    m_emptyIcon = iconLayout;
    m_emptySpinner = new BusyIndicator(18, Theme::Role::textSecondary, iconBox);
    // A stacked layout stretches its page over the whole box; the holder takes that stretch and
    // keeps the spinner at its own size in the middle.
    auto *spinnerHolder = new QWidget(iconBox);
    auto *sh = new QVBoxLayout(spinnerHolder);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->addWidget(m_emptySpinner, 0, Qt::AlignCenter);
    m_emptySymbol = new SymbolView(QStringLiteral("sparkles"), 22, Theme::Role::accentBlue, 1.0, iconBox);
    auto *symbolHolder = new QWidget(iconBox);
    auto *syh = new QVBoxLayout(symbolHolder);
    syh->setContentsMargins(0, 0, 0, 0);
    syh->addWidget(m_emptySymbol, 0, Qt::AlignCenter);
    iconLayout->addWidget(spinnerHolder);
    iconLayout->addWidget(symbolHolder);
    empty->addWidget(iconBox, 0, Qt::AlignHCenter);
    m_emptyTitle = label(QString(), 15, 600, Theme::Role::textPrimary, m_empty, true);
    m_emptyTitle->setAlignment(Qt::AlignHCenter);
    m_emptyTitle->setMaximumWidth(440);
    empty->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptySubtitle = label(QString(), 12.5, 400, Theme::Role::textSecondary, m_empty, true);
    m_emptySubtitle->setAlignment(Qt::AlignHCenter);
    m_emptySubtitle->setMaximumWidth(440);
    empty->addWidget(m_emptySubtitle, 0, Qt::AlignHCenter);
    m_emptyButtons = new QWidget(m_empty);
    auto *buttons = new QHBoxLayout(m_emptyButtons);
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_ownName = new AppButton(QString(), std::nullopt, AppButtonVariant::primary, AppButtonSize::small, m_emptyButtons);
    m_research = new AppButton(QStringLiteral("Research keywords"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, m_emptyButtons);
    buttons->addWidget(m_ownName);
    buttons->addWidget(m_research);
    buttons->addStretch(1);
    empty->addWidget(m_emptyButtons);
    m_stack->addWidget(m_empty);

    // Store and ticks both lead to a full render, so the count on the button and the page on show
    // cannot drift apart.
    connect(m_store, &ReverseRankingStore::changed, this, &StarterKeywordsView::render);
    connect(m_table, &StarterKeywordsTable::untickedChanged, this, &StarterKeywordsView::render);
    // Forced, since the store already holds this request, with its failed result.
    connect(m_retry, &QAbstractButton::clicked, this, [this] { load(true); });
    connect(m_track, &QAbstractButton::clicked, this, [this] {
        // The ranking is read at the moment of the click. If the store has moved on to another
        // request there is none, and nothing is tracked for the wrong app or country.
        const auto ranking = currentRanking();
        if (ranking && m_trackAction)
            m_trackAction(starter::tickedTerms(rows(), m_table->unticked()), ranking->country);
    });
    connect(m_ownName, &QAbstractButton::clicked, this, [this] {
        const auto ranking = currentRanking();
        if (ranking && m_trackAction)
            m_trackAction({starter::ownNameKeyword(m_appName)}, ranking->country);
    });
    connect(m_research, &QAbstractButton::clicked, this, [this] {
        if (m_researchAction)
            m_researchAction();
    });
    // Chooses the first page at once; the request itself waits for showEvent().
    render();
}

void StarterKeywordsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // is no reason to ask again.
    if (!event->spontaneous())
        load(false);
}

void StarterKeywordsView::setRequest(ReverseRankingRequest request)
{
    if (request == m_request)
        return;
    m_request = std::move(request);
    // Rendered before the load: the store still holds the old request, so this takes the old app's
    // keywords off the screen at once.
    render();
    // A hidden view does not load; showEvent() does it when the view appears.
    if (isVisible())
        load(false);
}

void StarterKeywordsView::setAppName(const QString &appName)
{
    m_appName = appName;
    render();
}

void StarterKeywordsView::setTracking(bool tracking)
{
    m_tracking = tracking;
    render();
}

QCoro::Task<void> StarterKeywordsView::load(bool force)
{
    // Whether a load really runs is the store's decision (it may already hold this request).
    QPointer<ReverseRankingStore> store = m_store;
    if (!store)
        co_return;
    // The request is the one held now. If setRequest() changes it during the wait,
    // currentRanking() ignores an answer to the old one.
    QCoro::Task<void> showing = store->show(m_request, force);
    co_await std::move(showing);
}

std::optional<ReverseRanking> StarterKeywordsView::currentRanking() const
{
    // The store's request can differ from this view's, so its ranking counts only while the two
    // are equal. Without the test the view could show another app's keywords.
    if (!m_store || !m_store->request() || !(*m_store->request() == m_request))
        return std::nullopt;
    return m_store->ranking();
}

QList<ReverseKeywordRow> StarterKeywordsView::rows() const
{
    const auto ranking = currentRanking();
    // Built by the same rule render() uses, so the terms sent for tracking are those of the rows
    // on show.
    return ranking ? starter::starterRows(ranking->rows, m_platform) : QList<ReverseKeywordRow>();
}

QLabel *StarterKeywordsView::subtitleLabel() const
{
    return m_subtitle;
}

QLabel *StarterKeywordsView::errorLabel() const
{
    return m_error;
}

QLabel *StarterKeywordsView::emptyTitleLabel() const
{
    return m_emptyTitle;
}

void StarterKeywordsView::render()
{
    const auto ranking = currentRanking();
    // An error counts only if it belongs to this request, for the same reason as in
    // currentRanking().
    const bool sameRequest = m_store && m_store->request() && *m_store->request() == m_request;
    const Display before = m_display;
    // A ranking in hand is shown even while the store loads again or reports an error, so the list
    // does not vanish during a refresh.
    if (ranking) {
        const QList<ReverseKeywordRow> starterRows = starter::starterRows(ranking->rows, m_platform);
        const bool more = starter::moreMayAppear(*ranking);
        if (!starterRows.isEmpty()) {
            // Must be set before setUnticked(), whose signal calls render() again from within. The
            // inner call then finds the list as the page before it and does not reset the ticks a
            // second time.
            m_display = Display::list;
            if (before == Display::loading || before == Display::failure)
                m_table->setUnticked({});  // content shown anew starts with every row ticked
            m_table->setRows(starterRows, m_platform, ranking->country);
            m_subtitle->setText(QStringLiteral("Highest demand first. We will check their positions every day.")
                                + (more ? QStringLiteral(" More may appear in a minute.") : QString()));
            // Counts the ticked rows on show, not the size of the unticked set, which may hold ids
            // of other rows.
            const int ticked = int(starter::tickedTerms(starterRows, m_table->unticked()).size());
            m_track->setTitle(m_tracking ? QStringLiteral("Adding...") : starter::trackButtonTitle(ticked));
            m_track->setLoading(m_tracking);
            // Disabled while a track action runs, so it cannot be sent twice, and when no row is
            // ticked, as there would be nothing to send.
            m_track->setEnabled(!m_tracking && ticked > 0);
        } else {
            m_display = Display::empty;
            // While more may come, the spinner shows and the buttons below are hidden; otherwise
            // the symbol and the two ways to go on appear.
            m_emptyIcon->setCurrentIndex(more ? 0 : 1);
            m_emptyTitle->setText(more ? QStringLiteral("Looking for the keywords this app ranks for")
                                       : QStringLiteral("No ranking keywords found for this app yet"));
            m_emptySubtitle->setText(more ? QStringLiteral("This takes a minute. Suggestions appear here as they are found.")
                                          : QStringLiteral("Start with its own name, the one keyword every app should rank for, or find ideas in keyword research."));
            m_emptyButtons->setVisible(!more);
            const QString own = starter::ownNameKeyword(m_appName);
            m_ownName->setTitle(QStringLiteral("Track \"") + own + QLatin1Char('"'));
            m_ownName->setLoading(m_tracking);
            // An app name with nothing before its separator gives no keyword to track.
            m_ownName->setEnabled(!m_tracking && !own.isEmpty());
        }
    } else if (sameRequest && m_store->errorMessage() && !m_store->isLoading()) {
        // Reached only when no load is running, so a retry goes back to the loading page and does
        // not keep the old error on screen.
        m_display = Display::failure;
        m_error->setText(*m_store->errorMessage());
    } else {
        // Covers the rest: no store, another request in the store, a load under way, or no answer
        // and no error yet.
        m_display = Display::loading;
    }
    switch (m_display) {
    case Display::loading: m_stack->setCurrentWidget(m_loading); break;
    case Display::failure: m_stack->setCurrentWidget(m_failure); break;
    case Display::list: m_stack->setCurrentWidget(m_list); break;
    case Display::empty: m_stack->setCurrentWidget(m_empty); break;
    }
}

#include "moc_StarterKeywords.cpp"
