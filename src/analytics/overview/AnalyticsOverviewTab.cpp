/*
 * Builds the Overview page: a headline fed by the activity and funnel reports, above the saved
 * views as cards, suggestions and chips. A new request key loads the headline again, while the
 * saved views load on the first show and then after a write or a retry. Each model change runs a
 * refresh that reuses cards and chips by view id, retires those whose view left, and passes the
 * keyboard focus to a moved view's new button. Cards and suggestions lie in a grid that works out
 * its own row heights, and the page width sets its number of columns.
 */
#include "analytics/overview/AnalyticsOverviewTab.h"

#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/overview/AnalyticsViewCardView.h"
#include "analytics/overview/OverviewHeadline.h"
#include "ui/FlowLayout.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QApplication>
#include <QCoro/QCoroCore>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// From this page width on, cards stand in two columns and suggestions in three; below it both use
// one column.
constexpr int kOverviewCardsWideWidth = 720;

// The placeholder of one card while the saved views load.
class OverviewSkeletonCard : public QWidget {
public:
    explicit OverviewSkeletonCard(QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(12);
        column->addWidget(new SkeletonBar(160, 14, this));
        column->addWidget(new AnalyticsViewCardSkeleton(this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::hairline(), 1));
        p.setBrush(Theme::cardBackground());
        // The half pixel inset centres the one pixel pen inside the widget, so the outline is not
        // cut off at the edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// A chip of an unpinned view; a change of the view updates it in place.
class OverviewViewChip : public QWidget {
public:
    OverviewViewChip(AnalyticsOverviewModel *model, const AnalyticsSavedView &view, std::function<void(const AnalyticsSavedView &)> open, QWidget *parent)
        : QWidget(parent), m_view(view)
    {
        setFixedHeight(30);
        setAccessibleName(view.name);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 0, 1, 0);
        row->setSpacing(6);
        m_icon = new SymbolView(analyticsViewKindIcon(view.kind), 11, Theme::Role::textSecondary, 1.0, this);
        row->addWidget(m_icon);
        m_link = new AnalyticsViewNameLink(view.name, 13, 400, this);
        m_link->setMaximumWidth(260);
        row->addWidget(m_link);
        m_pin = new AnalyticsViewPinToggle(model, view, this);
        row->addWidget(m_pin);
        // The handler reads m_view at the time of the click, so a chip changed through setView()
        // opens the newer view, not the one it was built with.
        QObject::connect(m_link, &QAbstractButton::clicked, this, [this, open] { open(m_view); });
    }
    void setView(const AnalyticsSavedView &view)
    {
        if (view == m_view)
            return;
        m_view = view;
        setAccessibleName(view.name);
        m_icon->setName(analyticsViewKindIcon(view.kind));
        m_link->setName(view.name);
        m_pin->setView(view);
    }
    AnalyticsViewNameLink *link() const { return m_link; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::hairline(), 1));
        p.setBrush(Theme::cardBackground());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    AnalyticsSavedView m_view;
    SymbolView *m_icon;
    AnalyticsViewNameLink *m_link;
    AnalyticsViewPinToggle *m_pin;
};

// A suggestion: symbol tile, name and kind, and its "Pin" button, in a dashed outline.
class OverviewSuggestionCard : public QWidget {
public:
    OverviewSuggestionCard(const AnalyticsViewSuggestion &s, AppButton *button, QWidget *parent) : QWidget(parent)
    {
        setAccessibleName(s.name);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(10);
        auto *tile = new QWidget(this);
        tile->setFixedSize(36, 36);
        auto *tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(new SymbolView(analyticsViewKindIcon(s.kind), 14, Theme::Role::textSecondary, 1.0, tile), 0, Qt::AlignCenter);
        tile->setAutoFillBackground(false);
        // The tile paints no background of its own. paintEvent() draws the rounded fill behind it
        // from this widget's geometry, so it follows the layout.
        m_tile = tile;
        row->addWidget(tile);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ThemedLabel(s.name, appFont(14, 500), Theme::Role::textPrimary, 1.0, this);
        name->setElided();
        auto *kind = new ThemedLabel(analyticsViewKindLabel(s.kind), appFont(12), Theme::Role::textSecondary, 1.0, this);
        kind->setElided();
        texts->addWidget(name);
        texts->addWidget(kind);
        row->addLayout(texts, 1);
        row->addSpacing(4);
        // The caller creates the button and keeps a pointer to it for the busy state. As a child
        // of the card it is deleted together with the card.
        button->setParent(this);
        row->addWidget(button);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Theme::hairline(), 1);
        // Dash lengths count in pen widths: with a pen of 1 this gives 4 units of line and 3 of
        // gap.
        pen.setDashPattern({4, 3});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::subtleFill());
        p.drawRoundedRect(QRectF(m_tile->geometry()), 8, 8);
    }

private:
    QWidget *m_tile;
};

} // namespace

// ---- card grid -------------------------------------------------------------------------------------

OverviewCardGrid::OverviewCardGrid(int spacing, QWidget *parent) : QWidget(parent), m_spacing(spacing)
{
    // The height depends on the width because items may wrap. With this flag a parent layout asks
    // heightForWidth() for the real width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Shows the given widgets in this order. Former items missing from the new list are only hidden,
// not deleted, so the caller has to retire them.
void OverviewCardGrid::setItems(QList<QWidget *> items)
{
    for (QWidget *old : m_items)
        if (!items.contains(old))
            old->hide();
    m_items = std::move(items);
    for (QWidget *w : m_items) {
        if (w->parentWidget() != this)
            w->setParent(this);
        // A kept item already has the grid as its event filter. Removing it first leaves exactly
        // one filter per item, however often setItems() runs.
        w->removeEventFilter(this);
        w->installEventFilter(this);
        // A child added to a parent that is already visible stays hidden until it is shown, and a
        // returning item may have been hidden above.
        w->show();
    }
    // arrange() places the items for the present width at once; updateGeometry() tells the parent
    // layout that the wanted height may have changed.
    arrange();
    updateGeometry();
}

void OverviewCardGrid::setColumns(int columns)
{
    // At least one column, because columnWidth() divides by this number and the loops step by it.
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    arrange();
    updateGeometry();
}

// The gaps come off first and the rest is divided, rounded down. A width of 720 with 2 columns and
// a spacing of 16 gives (720 - 16) / 2 = 352. The lower bound of 1 covers a grid narrower than its
// gaps.
int OverviewCardGrid::columnWidth(int width) const { return std::max(1, (width - (m_columns - 1) * m_spacing) / m_columns); }

// Each row is as tall as its tallest item. Five items in two columns give rows that start at items
// 0, 2 and 4, the last with a single item. Without items the list is empty.
QList<int> OverviewCardGrid::rowHeights(int width) const
{
    QList<int> out;
    const int cw = columnWidth(width);
    for (int start = 0; start < m_items.size(); start += m_columns) {
        int h = 0;
        for (int i = start; i < std::min<int>(start + m_columns, int(m_items.size())); ++i) {
            QWidget *w = m_items[i];
            // An item that wraps is asked for its height at the column width, since its size hint
            // may assume another width. The minimum hint below is the floor for both cases.
            const int wanted = w->hasHeightForWidth() ? w->heightForWidth(cw) : w->sizeHint().height();
            h = std::max({h, wanted, w->minimumSizeHint().height()});
        }
        out.append(h);
    }
    return out;
}

int OverviewCardGrid::heightForWidth(int width) const
{
    const QList<int> rows = rowHeights(width);
    // Gaps lie between rows only: rows of 100, 120 and 80 with a spacing of 16 give 2 * 16 + 300 =
    // 332. The lower bound keeps an empty grid at 0 instead of a negative height.
    int h = std::max<int>(0, int(rows.size()) - 1) * m_spacing;
    for (int r : rows)
        h += r;
    return h;
}

// The 600 is just a starting width for the hint; the height is computed for it in the same way as
// for a real width.
QSize OverviewCardGrid::sizeHint() const { return QSize(600, heightForWidth(600)); }
QSize OverviewCardGrid::minimumSizeHint() const { return QSize(160, 0); }

// Places the items with the same row heights and column width that heightForWidth() uses, so they
// fill the height the grid asked for. Both must stay in step, or the last row would be cut off or
// leave a gap.
void OverviewCardGrid::arrange()
{
    const QList<int> rows = rowHeights(width());
    const int cw = columnWidth(width());
    int y = 0;
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < m_columns; ++c) {
            // Items run row by row. In two columns item 3 has r = 1 and c = 1; at a width of 720
            // with a spacing of 16 its x is 1 * (352 + 16) = 368. The test below skips the empty
            // places of an unfilled last row.
            const int i = r * m_columns + c;
            if (i < m_items.size())
                m_items[i]->setGeometry(c * (cw + m_spacing), y, cw, rows[r]);
        }
        y += rows[r] + m_spacing;
    }
}

void OverviewCardGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

bool OverviewCardGrid::eventFilter(QObject *watched, QEvent *event)
{
    // An item whose content changed asks for another height: the rows follow.
    if (event->type() == QEvent::LayoutRequest && m_items.contains(static_cast<QWidget *>(watched))) {
        // updateGeometry() alone is not enough: if the grid's own size stays the same, no resize
        // event comes, and the rows would keep their old heights.
        updateGeometry();
        arrange();
    }
    // The event is passed on, because the item needs it for its own layout.
    return QWidget::eventFilter(watched, event);
}

// ---- unpinned views --------------------------------------------------------------------------------

AnalyticsUnpinnedViews::AnalyticsUnpinnedViews(AnalyticsOverviewModel *model, std::function<void(const AnalyticsSavedView &)> open, QWidget *parent)
    : QWidget(parent), m_model(model), m_open(std::move(open))
{
    setAccessibleName(QStringLiteral("Saved views"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_flowHost = new QWidget(this);
    m_flow = new FlowLayout(8, 8, m_flowHost);
    auto *saved = new ThemedLabel(QStringLiteral("Saved"), appFont(12, 500), Theme::Role::textSecondary, 1.0, m_flowHost);
    saved->setFixedHeight(30);
    m_flow->addWidget(saved);
    column->addWidget(m_flowHost);
    m_error = new ThemedLabel(QString(), appFont(12), Theme::Role::negativeRed, 1.0, this);
    m_error->setWordWrap(true);
    column->addWidget(m_error);
    // Only the error text follows the model from here. The chips arrive through setViews(), which
    // the section's refresh() calls.
    connect(model, &AnalyticsOverviewModel::changed, this, &AnalyticsUnpinnedViews::refreshError);
    refreshError();
}

void AnalyticsUnpinnedViews::setViews(const QList<AnalyticsSavedView> &views)
{
    // Chips keep their identity by view id, so focus and hover stay where they are.
    QHash<qint64, QWidget *> kept;
    QList<QWidget *> chips;
    // Taking the chips out of the old hash leaves those without a view. With chips 1, 2, 3 and
    // views 2, 4, chip 2 is reused, chip 4 is made, and 1 and 3 remain to be retired.
    for (const AnalyticsSavedView &v : views) {
        // The cast holds because only OverviewViewChip objects are put into this hash. take()
        // gives null for an unknown id.
        auto *chip = static_cast<OverviewViewChip *>(m_chipsById.take(v.id));
        if (chip)
            chip->setView(v);
        else
            chip = new OverviewViewChip(m_model, v, m_open, m_flowHost);
        kept.insert(v.id, chip);
        chips.append(chip);
    }
    // A chip whose view went is retired: its own press (or its menu's) may be what removed it.
    for (QWidget *gone : std::as_const(m_chipsById))
        kit::retire(gone);
    m_chipsById = kept;
    // A change of the set or the order takes all former chips out of the flow and adds the current
    // ones in the new order. The "Saved" label is not among them and stays in the flow. An
    // unchanged list leaves the layout alone.
    if (chips != m_chips) {
        for (QWidget *chip : std::as_const(m_chips))
            m_flow->removeWidget(chip);
        for (QWidget *chip : std::as_const(chips))
            m_flow->addWidget(chip);
        m_chips = chips;
        m_flowHost->updateGeometry();
    }
}

QList<QWidget *> AnalyticsUnpinnedViews::chips() const { return m_chips; }

void AnalyticsUnpinnedViews::refreshError()
{
    const std::optional<QString> error = m_model ? m_model->errorText(AnalyticsOverviewModel::Place::chips()) : std::nullopt;
    m_error->setText(error.value_or(QString()));
    // A hidden label takes no room in the column, so without an error no empty line remains.
    m_error->setVisible(error.has_value());
}

// ---- suggestions -----------------------------------------------------------------------------------

AnalyticsViewSuggestions::AnalyticsViewSuggestions(AnalyticsOverviewModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setAccessibleName(QStringLiteral("Views to pin"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_grid = new OverviewCardGrid(12, this);
    column->addWidget(m_grid);
    m_error = new ThemedLabel(QString(), appFont(12), Theme::Role::negativeRed, 1.0, this);
    m_error->setWordWrap(true);
    column->addWidget(m_error);
    connect(model, &AnalyticsOverviewModel::changed, this, &AnalyticsViewSuggestions::refreshBusy);
    refreshBusy();
}

void AnalyticsViewSuggestions::setSuggestions(const QList<AnalyticsViewSuggestion> &suggestions, int columns)
{
    // Set before the early return, so that a change of width takes effect even when the
    // suggestions are the same.
    m_grid->setColumns(columns);
    // Equal suggestions keep their cards, and with them the focus and hover of the buttons. Since
    // changed() comes several times during one write, rebuilding each time would lose these.
    if (suggestions == m_shown && !m_grid->items().isEmpty())
        return;
    m_shown = suggestions;
    // The old cards are noted before setItems() replaces the list. They are retired after it, when
    // the grid no longer holds them.
    QList<QWidget *> old = m_grid->items();
    m_buttons.clear();
    QList<QWidget *> cards;
    for (int i = 0; i < suggestions.size(); ++i) {
        auto *button = new AppButton(QStringLiteral("Pin"), QStringLiteral("pin"), AppButtonVariant::outline, AppButtonSize::small);
        button->setAccessibilityLabel(QStringLiteral("Pin ") + suggestions[i].name);
        button->setToolTip(QStringLiteral("Pin to the Overview"));
        // The button captures its position, which is also the index that addSuggestion() and
        // busySuggestion() use. The buttons must therefore stay in the order of the model's list.
        connect(button, &QAbstractButton::clicked, this, [this, i] {
            if (m_model)
                QCoro::connect(m_model->addSuggestion(i), m_model.data(), [] {});
        });
        m_buttons.append(button);
        cards.append(new OverviewSuggestionCard(suggestions[i], button, m_grid));
    }
    m_grid->setItems(cards);
    for (QWidget *w : std::as_const(old))
        kit::retire(w);
    // The new buttons do not know the busy mark yet. The list can change during the reload after a
    // write, while the mark is still set.
    refreshBusy();
}

void AnalyticsViewSuggestions::refreshBusy()
{
    const int busy = m_model ? m_model->busySuggestion().value_or(-1) : -1;  // -1: none busy
    for (int i = 0; i < m_buttons.size(); ++i) {
        // With busy = 1 and three buttons, the second shows the loading state and all three are
        // disabled, as one addition runs at a time. With -1 none is loading and all are enabled.
        m_buttons[i]->setLoading(busy == i);
        m_buttons[i]->setEnabled(busy < 0);
    }
    const std::optional<QString> error = m_model ? m_model->errorText(AnalyticsOverviewModel::Place::suggestions()) : std::nullopt;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

// ---- the saved views section -----------------------------------------------------------------------

AnalyticsOverviewViews::AnalyticsOverviewViews(AnalyticsOverviewModel *model, std::function<QString()> today,
                                               std::function<void(const AnalyticsSavedView &)> open, QWidget *parent)
    : QWidget(parent), m_model(model), m_today(std::move(today)), m_open(std::move(open))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_content = new AnalyticsReportContent(
        model->views(),
        [this]() -> QWidget * {
            // The pointer is kept so that setWide() can change the columns while the placeholder
            // is showing.
            m_placeholder = new OverviewCardGrid(16);
            m_placeholder->setColumns(m_wide ? 2 : 1);
            m_placeholder->setItems({new OverviewSkeletonCard(m_placeholder), new OverviewSkeletonCard(m_placeholder)});
            return m_placeholder;
        },
        [this] { return makeContent(); }, this);
    column->addWidget(m_content);
    connect(m_content, &AnalyticsReportContent::retry, this, [this] {
        if (m_model)
            QCoro::connect(m_model->loadViews(), m_model.data(), [] {});
    });
    connect(model, &AnalyticsOverviewModel::changed, this, &AnalyticsOverviewViews::refresh);
}

QWidget *AnalyticsOverviewViews::makeContent()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    m_cards = new OverviewCardGrid(16, box);
    m_suggestions = new AnalyticsViewSuggestions(m_model, box);
    m_unpinned = new AnalyticsUnpinnedViews(m_model, m_open, box);
    column->addWidget(m_cards);
    column->addWidget(m_suggestions);
    column->addWidget(m_unpinned);
    column->addStretch(1);
    // The box has no parent until this function returns, so the first fill is queued and runs from
    // the event loop, once the caller has received the box.
    QMetaObject::invokeMethod(this, &AnalyticsOverviewViews::refresh, Qt::QueuedConnection);
    return box;
}

QList<AnalyticsViewCardView *> AnalyticsOverviewViews::cards() const
{
    // The cast below relies on refresh(), which puts nothing but AnalyticsViewCardView objects
    // into m_cards. Before the content is made the list is empty.
    QList<AnalyticsViewCardView *> out;
    if (m_cards)
        for (QWidget *w : m_cards->items())
            out.append(static_cast<AnalyticsViewCardView *>(w));
    return out;
}

void AnalyticsOverviewViews::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    if (m_placeholder)
        m_placeholder->setColumns(wide ? 2 : 1);
    refresh();
}

void AnalyticsOverviewViews::refresh()
{
    // The grids come into being with the content, but a model change or a resize can arrive
    // earlier. makeContent() queues a refresh of its own, so nothing is lost by returning here.
    if (!m_model || !m_cards)
        return;
    // A view pinned or unpinned by its own button moves between the cards, the chips and the
    // suggestions: the focus that button held goes to the view's button in its new place.
    const PinFocus pinFocus = focusedPin();
    // Cards keep their identity (and their loader) by view id.
    const QList<AnalyticsSavedView> pinned = m_model->pinnedViews();
    QHash<qint64, AnalyticsViewCardView *> kept;
    QList<QWidget *> items;
    for (const AnalyticsSavedView &v : pinned) {
        // take() gives null for a view that has no card yet. The cards still in m_cardViews after
        // the loop belong to views that are gone or no longer pinned.
        AnalyticsViewCardView *card = m_cardViews.take(v.id);
        if (card)
            card->setView(v);
        else
            card = new AnalyticsViewCardView(m_model, v, m_today, m_open, m_cards);
        kept.insert(v.id, card);
        items.append(card);
    }
    for (AnalyticsViewCardView *gone : std::as_const(m_cardViews))
        kit::retire(gone);
    m_cardViews = kept;
    m_cards->setColumns(m_wide ? 2 : 1);
    m_cards->setItems(items);
    // An empty grid is hidden, so the column's spacing does not leave a gap above the suggestions
    // or chips.
    m_cards->setVisible(!items.isEmpty());

    const QList<AnalyticsViewSuggestion> suggestions = m_model->shownSuggestions();
    m_suggestions->setVisible(items.isEmpty() && !suggestions.isEmpty());
    m_suggestions->setSuggestions(suggestions, m_wide ? 3 : 1);

    const QList<AnalyticsSavedView> unpinned = m_model->unpinnedViews();
    m_unpinned->setVisible(!unpinned.isEmpty());
    m_unpinned->setViews(unpinned);
    // The search runs after cards, suggestions and chips are all up to date, so it finds the
    // button in its new place. A moved view is found by id; a view made from a suggestion only by
    // name, since its id is not known here.
    if (pinFocus.view || !pinFocus.name.isEmpty())
        for (AnalyticsViewPinToggle *toggle : findChildren<AnalyticsViewPinToggle *>())
            if (pinFocus.view ? toggle->viewId() == *pinFocus.view : toggle->viewName() == pinFocus.name)
                kit::takeHeldFocus(toggle->button(), this);
}

// Tells refresh() which view's pin button must get the focus back: an id for a view that moves, a
// name for an accepted suggestion, neither if the focus can stay. It has to run before refresh()
// touches the widgets, because it compares the model's new lists with the cards and buttons still
// on screen.
AnalyticsOverviewViews::PinFocus AnalyticsOverviewViews::focusedPin()
{
    QWidget *focus = QApplication::focusWidget();
    if (!m_model || !focus || !isAncestorOf(focus))
        return {};
    PinFocus out;
    // The focus lies on a widget inside the toggle, so the parents are climbed until a toggle is
    // found or this section is reached.
    for (QWidget *w = focus; w && w != this; w = w->parentWidget())
        if (auto *toggle = qobject_cast<AnalyticsViewPinToggle *>(w)) {
            const qint64 id = toggle->viewId();
            const QList<AnalyticsSavedView> pinned = m_model->pinnedViews();
            // m_cardViews still tells the former place. For view 7 shown as a chip and now pinned,
            // pinnedNow is true but there is no card 7, so it moves. A chip that is still unpinned
            // gives false on both sides and keeps its focus.
            const bool pinnedNow = std::any_of(pinned.cbegin(), pinned.cend(), [id](const AnalyticsSavedView &v) { return v.id == id; });
            // It stays where it is.
            if (pinnedNow == m_cardViews.contains(id))
                return {};
            out.view = id;
            // The card or the chip it stands in is about to go: the section holds the focus for it.
            kit::holdFocusOf(toggle, this);
            return out;
        }
    // A suggestion's "Pin": the view it made bears its name, and the suggestion goes.
    const QList<AppButton *> buttons = m_suggestions ? m_suggestions->pinButtons() : QList<AppButton *>();
    const qsizetype at = buttons.indexOf(focus);
    // The focus is on something other than a pin button, such as a name link, so there is nothing
    // to hand on.
    if (at < 0)
        return {};
    // The name comes from the suggestions on screen, while the list below is the model's current
    // one. If the name is still in it, for example after a failed write, the button stays and
    // keeps its focus.
    const QString name = m_suggestions->suggestionName(int(at));
    const QList<AnalyticsViewSuggestion> shown = m_model->shownSuggestions();
    if (std::any_of(shown.cbegin(), shown.cend(), [&name](const AnalyticsViewSuggestion &s) { return s.name == name; }))
        return {};
    out.name = name;
    kit::holdFocusOf(m_suggestions, this);
    return out;
}

// ---- the tab ---------------------------------------------------------------------------------------

AnalyticsOverviewTab::AnalyticsOverviewTab(AnalyticsAppStore &store, QWidget *parent)
    : QWidget(parent), m_store(&store), m_model(new AnalyticsOverviewModel(store, this)),
      m_activity(new AnalyticsReport<ActivityReport>(QStringLiteral("activity"), QStringLiteral("activity"), true, this)),
      m_funnel(new AnalyticsReport<AnalyticsFunnelReport>(QStringLiteral("funnel"), QStringLiteral("funnel"), true, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    // Passed on as a function, so the headline and the cards can ask for the day when they need it
    // and a new day needs no new widgets. It gives an empty string once the store is gone.
    const auto today = [this] { return m_store ? m_store->today() : QString(); };
    m_headline = new OverviewHeadline(m_activity, m_funnel, today, [this] { loadHeadline(); }, this);
    column->addWidget(m_headline);
    m_views = new AnalyticsOverviewViews(m_model, today, [this](const AnalyticsSavedView &v) { openView(v); }, this);
    column->addWidget(m_views);
    column->addStretch(1);
    connect(&store, &AnalyticsAppStore::changed, this, &AnalyticsOverviewTab::storeChanged);
}

void AnalyticsOverviewTab::loadHeadline()
{
    if (!m_store)
        return;
    // Noted at the start of the load, so that a show or store change with the same key does not
    // load a second time.
    m_headlineKey = m_store->requestKey();
    // Both at once; each loader drops answers a newer load overtook.
    QCoro::connect(m_activity->load(m_store.data(), {}, true), this, [] {});
    QCoro::connect(m_funnel->load(m_store.data(), {}, true), this, [] {});
}

void AnalyticsOverviewTab::openView(const AnalyticsSavedView &view)
{
    if (m_store)
        m_store->openView(AnalyticsViewLink::fromView(view));
}

void AnalyticsOverviewTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // An empty m_headlineKey differs from any key, so the first show loads. Later shows load only
    // if the key changed while the page was hidden.
    if (m_store && m_headlineKey != m_store->requestKey())
        loadHeadline();
    // The saved views load without the page's filters, so a change of filters does not call for
    // them again. Later loads come from the model's writes or from a retry.
    if (!m_viewsRequested) {
        m_viewsRequested = true;
        QCoro::connect(m_model->loadViews(), this, [] {});
    }
}

void AnalyticsOverviewTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width of the whole page decides: 720 is wide, 719 is not. setWide() returns at once if
    // the answer is the same, so dragging the window edge does not refresh at each step.
    m_views->setWide(event->size().width() >= kOverviewCardsWideWidth);
}

void AnalyticsOverviewTab::storeChanged()
{
    // A hidden page does not load here; showEvent() compares the keys and catches up. The test for
    // a present key leaves the first load to showEvent() as well.
    if (m_store && isVisible() && m_headlineKey && *m_headlineKey != m_store->requestKey())
        loadHeadline();
}

#include "moc_AnalyticsOverviewTab.cpp"
