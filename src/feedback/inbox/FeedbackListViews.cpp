// The left pane of the feedback inbox: placeholders, the empty list, and the pane with its banners,
// pill and notice toast (the rows: FeedbackThreadList.cpp; the filters: FeedbackFilterBar.cpp).
#include "feedback/inbox/FeedbackListViews.h"

#include "app/AppRouter.h"
#include "feedback/inbox/FeedbackText.h"
#include "platform/Clock.h"
#include "service/TimerClock.h"
#include "ui/AppIconView.h"
#include "ui/Formatting.h"
#include "ui/IconImageCache.h"
#include "ui/StoreMarks.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Popover.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SelectionControls.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/table/RowActivation.h"

#include <QAbstractItemView>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolTip>

namespace {

// A text link: underlined, no chrome.
class LinkButton : public PlainButton {
public:
    LinkButton(const QString &text, Theme::Role role, QWidget *parent) : PlainButton(parent), m_role(role)
    {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
    }
    // Measures with the underlined font that paintEvent draws with, so the two must change
    // together. The two spare pixels each way keep the text off the edge: text 70 wide gives a
    // hint of 72.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(linkFont());
        return {fm.horizontalAdvance(text()) + 2, fm.height() + 2};
    }
    // The text is neither elided nor wrapped when painted, so the minimum is the full hint and a
    // layout has no cause to cut it off.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(linkFont());
        p.setPen(Theme::textFor(Theme::color(m_role)));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
        paintFocusRing(p, rect(), 3);
    }

private:
    static QFont linkFont()
    {
        QFont f = appFont(12);
        f.setUnderline(true);
        return f;
    }
    Theme::Role m_role;
};

} // namespace

// ---- placeholders ---------------------------------------------------------------------------------

FeedbackListSkeleton::FeedbackListSkeleton(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < 6; ++i) {
        auto *row = new QWidget(this);
        auto *bars = new QVBoxLayout(row);
        bars->setContentsMargins(14, 12, 14, 12);
        bars->setSpacing(8);
        bars->addWidget(new SkeletonBar(110, 11, row), 0, Qt::AlignLeft);
        bars->addWidget(new SkeletonBar(300, 13, row), 0, Qt::AlignLeft);
        bars->addWidget(new SkeletonBar(160, 11, row), 0, Qt::AlignLeft);
        column->addWidget(row);
        column->addWidget(new HairlineDivider(this));
    }
    // The stretch takes the height left over, so the rows stay packed at the top of a tall window.
    column->addStretch(1);
    // Its rows only stand in for the list: a short window shows as many as fit, and the list pane
    // keeps the height the window has.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    setAccessibleName(QStringLiteral("Loading conversations"));
}

FeedbackThreadSkeleton::FeedbackThreadSkeleton(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(new SkeletonBar(180, 16, this), 0, Qt::AlignLeft);
    column->addWidget(new SkeletonBar(360, 56, this), 0, Qt::AlignLeft);
    column->addWidget(new SkeletonBar(260, 44, this), 0, Qt::AlignRight);
    column->addStretch(1);
    setAccessibleName(QStringLiteral("Loading conversation"));
}

// ---- empty list ---------------------------------------------------------------------------------

FeedbackEmptyList::FeedbackEmptyList(FeedbackInboxViewModel &model, AppRouter &router, QWidget *parent)
    : QWidget(parent), m_model(model), m_router(router)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 28, 16, 28);
    column->setSpacing(8);
    m_title = new ThemedLabel(QString(), appFont(13, 500), Theme::Role::textPrimary, 1.0, this);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_body = new ThemedLabel(QStringLiteral("Feedback from your users shows up here. Add the snippet to your app or share the hosted form to start collecting it."),
                             appFont(12), Theme::Role::textSecondary, 1.0, this);
    m_body->setWordWrap(true);
    column->addWidget(m_body);
    auto *links = new QHBoxLayout;
    links->setSpacing(12);
    m_clear = new LinkButton(QStringLiteral("Clear filters"), Theme::Role::textPrimary, this);
    m_setup = new LinkButton(QStringLiteral("Setup and code snippets"), Theme::Role::textPrimary, this);
    m_showAll = new LinkButton(QStringLiteral("Show all"), Theme::Role::textSecondary, this);
    links->addWidget(m_clear);
    links->addWidget(m_setup);
    links->addWidget(m_showAll);
    links->addStretch(1);
    column->addLayout(links);
    column->addStretch(1);
    // A default FeedbackFilters replaces the whole set, the status included, not only the filters
    // that narrowed the list.
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_model.setFilters(FeedbackFilters{}); });
    connect(m_showAll, &QAbstractButton::clicked, this, [this] {
        // Starts from the defaults and changes the status alone, so any other filter set at the
        // time is dropped too.
        FeedbackFilters all;
        all.status = FeedbackStatusFilter::all;
        m_model.setFilters(all);
    });
    // No inbox is passed from here, unlike the Setup button in the pane's header, which passes the
    // inbox from the filters.
    connect(m_setup, &QAbstractButton::clicked, this, [this] { m_router.openFeedbackSetup(std::nullopt); });
    // The text and links depend on nothing but the filters, so this one signal is enough. Whether
    // the list is empty is decided by FeedbackListPane::render, which picks the page.
    connect(&m_model, &FeedbackInboxViewModel::filtersChanged, this, &FeedbackEmptyList::render);
    // The title is built empty and all three links start unhidden, so one pass is needed before
    // the first signal arrives.
    render();
}

QList<QAbstractButton *> FeedbackEmptyList::links() const
{
    QList<QAbstractButton *> out;
    // Asks isHidden rather than isVisible: a link inside a pane that is not on screen is never
    // visible, but it is hidden only if render turned it off. The order matches the layout, left
    // to right.
    for (QAbstractButton *b : {m_clear, m_setup, m_showAll})
        if (!b->isHidden())
            out << b;
    return out;
}

void FeedbackEmptyList::render()
{
    // Each branch switches on only what it needs and the rest stays false. With the status
    // resolved and no active filter, the title stands alone, without body or links.
    const FeedbackFilters &f = m_model.filters();
    const bool narrowed = f.hasActiveFilters();
    QString title;
    bool body = false;
    bool clear = false;
    bool setup = false;
    bool showAll = false;
    // Active filters are tested before the status, because an empty result then says nothing about
    // the inbox as a whole. An open list that is also narrowed offers Clear filters, not the setup
    // text.
    if (narrowed) {
        title = QStringLiteral("No conversations match these filters");
        clear = true;
    } else if (f.status == FeedbackStatusFilter::open) {
        title = QStringLiteral("No open conversations");
        body = setup = showAll = true;
    } else if (f.status == FeedbackStatusFilter::resolved) {
        title = QStringLiteral("No resolved conversations");
    } else {
        title = QStringLiteral("No conversations yet");
        body = setup = true;
    }
    m_title->setText(title);
    m_body->setVisible(body);
    m_clear->setVisible(clear);
    m_setup->setVisible(setup);
    m_showAll->setVisible(showAll);
}

// ---- pane -----------------------------------------------------------------------------------------

namespace {

class ErrorStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor c = Theme::negativeRed();
        // At 8 percent the red is only a tint over the pane's background, which keeps the red text
        // on top of it readable.
        c.setAlphaF(0.08);
        p.fillRect(rect(), c);
    }
};

// A child of the pane that is in no layout: placeOverlays gives it its size and position, and
// render shows or hides it.
class Pill : public PlainButton {
public:
    explicit Pill(QWidget *parent) : PlainButton(parent)
    {
        setText(QStringLiteral("New activity"));
        setAccessibleName(text());
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(appFont(11, 500));
        // Left margin 10, arrow 11, gap 5, text, right margin 10. Text 70 wide gives 106.
        // paintEvent relies on the same sums: its text starts at 26 (10 + 11 + 5) and is width
        // minus 36, again 70.
        return {10 + 11 + 5 + fm.horizontalAdvance(text()) + 10, fm.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel outline on whole pixels inside the widget;
        // without it the line would blur and lose its outer half.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(Theme::cardBackground());
        p.setPen(QPen(Theme::hairline(), 1));
        // A radius of half the height turns both ends into half circles at any font size.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        paintSymbol(p, QRectF(10, (height() - 11) / 2.0, 11, 11), QStringLiteral("arrow.up"), Theme::textPrimary());
        p.setFont(appFont(11, 500));
        p.setPen(Theme::textPrimary());
        p.drawText(QRectF(26, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        paintFocusRing(p, QRectF(rect()), height() / 2.0);
    }
};

// Draws its own rounded background under the label's text and fades through an opacity effect. It
// starts hidden at opacity 0, and fadeTo is what brings it up or takes it down.
class Toast : public ThemedLabel {
public:
    explicit Toast(QWidget *parent) : ThemedLabel(QString(), appFont(12, 500), Theme::Role::pageBackground, 1.0, parent)
    {
        setContentsMargins(12, 7, 12, 7);
        setAlignment(Qt::AlignCenter);
        setWordWrap(false);
        m_effect = new QGraphicsOpacityEffect(this);
        m_effect->setOpacity(0);
        setGraphicsEffect(m_effect);
        m_fade = new QPropertyAnimation(m_effect, "opacity", this);
        QObject::connect(m_fade, &QPropertyAnimation::finished, this, [this] {
            // The signal comes at the end of a fade in as well, so the opacity tells the two
            // apart: only a toast that has reached 0 is hidden.
            if (m_effect->opacity() <= 0)
                hide();
        });
        hide();
    }

    // Fades in, or out and then hides; at once when motion is off.
    void fadeTo(bool shown)
    {
        const qreal target = shown ? 1.0 : 0.0;
        if (!shown && !isVisible())
            return;
        if (shown)
            show();
        const bool running = m_fade->state() == QAbstractAnimation::Running;
        // A running fade is judged by where it is heading, a resting toast by its present opacity.
        // Repeated calls with the same target therefore neither restart a fade nor make it
        // flicker.
        if (running ? qFuzzyCompare(m_fade->endValue().toReal(), target) : qFuzzyCompare(m_effect->opacity(), target))
            return;
        m_fade->stop();
        const int ms = kit::motionDuration(200);
        if (ms <= 0) {
            m_effect->setOpacity(target);
            // No animation runs here, so its finished handler will not hide the toast; visibility
            // has to be set directly.
            setVisible(shown);
            return;
        }
        m_fade->setDuration(ms);
        // Starting from the present opacity avoids a jump when the direction turns. A fade out
        // caught at 0.4 goes from 0.4 back up to 1.
        m_fade->setStartValue(m_effect->opacity());
        m_fade->setEndValue(target);
        m_fade->start();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner block ends this painter before the base class draws the text, since Qt
            // allows only one active painter on a widget at a time.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::textPrimary());
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        ThemedLabel::paintEvent(event);
    }

private:
    QGraphicsOpacityEffect *m_effect;
    QPropertyAnimation *m_fade;
};

} // namespace

// Builds one column of header, filter bar, banners and a three-page area, then lays the pill and
// the toast over it outside the layout. After that the model's signals drive everything; the pane
// holds little state beyond the last filters and the notice on show.
FeedbackListPane::FeedbackListPane(FeedbackInboxViewModel &model, AppRouter &router, QWidget *parent)
    : QWidget(parent), m_model(model), m_router(router), m_lastFilters(model.filters())
{
    // Fills the pane with the palette's Window colour, which is why that colour is set from the
    // theme below and again on each theme change.
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(46);
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(14, 0, 8, 0);
    QFont titleFont = appFont(15, 600);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    hl->addWidget(new ThemedLabel(QStringLiteral("Feedback"), titleFont, Theme::Role::textPrimary, 1.0, header));
    hl->addStretch(1);
    m_setup = new AppButton(QStringLiteral("Setup"), QStringLiteral("slider.horizontal.3"), AppButtonVariant::ghost, AppButtonSize::small, header);
    connect(m_setup, &QAbstractButton::clicked, this, [this] { m_router.openFeedbackSetup(m_model.filters().inbox); });
    hl->addWidget(m_setup);
    column->addWidget(header);
    column->addWidget(new HairlineDivider(this));
    m_filterBar = new FeedbackFilterBar(model, this);
    column->addWidget(m_filterBar);
    column->addWidget(new HairlineDivider(this));
    m_offline = new OfflineBanner(this);
    column->addWidget(m_offline);

    m_errorBanner = new ErrorStrip(this);
    auto *el = new QHBoxLayout(m_errorBanner);
    el->setContentsMargins(12, 6, 12, 6);
    el->setSpacing(8);
    m_errorText = new ThemedLabel(QString(), appFont(12), Theme::Role::negativeRed, 1.0, m_errorBanner);
    m_errorText->setWordWrap(true);
    el->addWidget(m_errorText, 1);
    auto *retry = new AppButton(QStringLiteral("Retry"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, m_errorBanner);
    el->addWidget(retry);
    connect(retry, &QAbstractButton::clicked, this, [this] {
        // The old error is cleared before the new load begins, so the strip does not stay up
        // beside a retry that is still running.
        m_model.setListError(std::nullopt);
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // an owner.
        m_model.load();
    });
    column->addWidget(m_errorBanner);

    m_area = new QStackedWidget(this);
    m_skeleton = new FeedbackListSkeleton(m_area);
    m_empty = new FeedbackEmptyList(model, router, m_area);
    m_list = new QListView(m_area);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A row chosen by a click, the keyboard or a screen reader's Toggle opens its conversation;
    // the view keeps no selection of its own (the open row is drawn by the delegate).
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows may differ in height, so the view must measure each one instead of reusing the first
    // row's size.
    m_list->setUniformItemSizes(false);
    // Lays the rows out again when the view is resized, so they follow the width of the pane.
    m_list->setResizeMode(QListView::Adjust);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAccessibleName(QStringLiteral("Conversations"));
    m_listModel = new FeedbackThreadListModel(model, m_list);
    m_list->setModel(m_listModel);
    m_list->setItemDelegate(new FeedbackThreadRowDelegate(m_list));
    // App icons arrive after the rows are drawn.
    connect(&IconImageCache::shared(), &IconImageCache::loadFinished, m_list->viewport(), [this](const QUrl &, bool got) {
        if (got)
            m_list->viewport()->update();
    });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection &selected) {
        // Holds only the newly selected rows. Clearing the selection below fires this signal again
        // with an empty set, and the check that follows ends that nested call.
        const QModelIndexList chosen = selected.indexes();
        if (chosen.isEmpty())
            return;
        const QModelIndex index = chosen.front();
        // Cleared before the conversation is opened, so that choosing the same row later counts as
        // a change and opens it again. The current index survives clearSelection, so the arrow
        // keys go on from this row.
        m_list->selectionModel()->clearSelection();
        if (index.isValid() && index.row() < m_listModel->rowCount())
            m_model.select(m_listModel->rowAt(index.row()).id);
    });
    // Return and a screen reader's press open the conversation, as a click (which selects it) does.
    rowactivation::install(m_list, [this](const QModelIndex &index) {
        if (index.row() < m_listModel->rowCount())
            m_model.select(m_listModel->rowAt(index.row()).id);
    });
    // Scrolling is one cause for a paging check; new rows and a model reset are the others, as a
    // list too short to scroll would otherwise never ask for its next page.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &FeedbackListPane::checkPaging);
    // Queued, so the check runs after the view has taken in the new rows; asked at once, it could
    // measure a layout that is out of date.
    connect(m_listModel, &QAbstractItemModel::rowsInserted, this, &FeedbackListPane::checkPaging, Qt::QueuedConnection);
    connect(m_listModel, &QAbstractItemModel::modelReset, this, &FeedbackListPane::checkPaging, Qt::QueuedConnection);
    m_area->addWidget(m_skeleton);
    m_area->addWidget(m_empty);
    m_area->addWidget(m_list);
    column->addWidget(m_area, 1);

    m_pill = new Pill(this);
    connect(m_pill, &QAbstractButton::clicked, this, [this] {
        // The reload may finish after the pane is gone, so the callback holds a guarded pointer
        // and tests it before touching the list.
        QPointer<FeedbackListPane> self(this);
        // The scroll to the top waits for the reload to end, since the rows the user asked for are
        // not in the list before that.
        QCoro::Task<void> reloading = m_model.reloadList();
        QCoro::connect(std::move(reloading), this, [self] {
            if (self)
                self->m_list->scrollToTop();
        });
    });
    m_toast = new Toast(this);
    m_clock.setInterval(clockMs);
    connect(&m_clock, &QTimer::timeout, this, &FeedbackListPane::renewNow);

    connect(&model, &FeedbackInboxViewModel::changed, this, &FeedbackListPane::render);
    connect(&model, &FeedbackInboxViewModel::noticeChanged, this, &FeedbackListPane::renderNotice);
    connect(&model, &FeedbackInboxViewModel::filtersChanged, this, [this] {
        // The signal alone does not move the list. Only filters that differ from the last ones
        // seen scroll it to the top, so a repeated signal leaves the reader's place alone.
        if (m_model.filters() != m_lastFilters) {
            m_lastFilters = m_model.filters();
            m_list->scrollToTop();
        }
    });
    // A palette set by hand does not follow the theme, so it is set again on each change.
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Theme::pageBackground());
        setPalette(pal);
    });
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::pageBackground());
    setPalette(pal);
    render();
    renderNotice();
}

QWidget *FeedbackListPane::offlineBanner() const
{
    return m_offline;
}

qreal FeedbackListPane::listOpacity() const
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_area->graphicsEffect());
    // Reports what render has applied: 0.6 while a loaded list is being reloaded, 1.0 when there
    // is no effect or it is switched off.
    return effect && effect->isEnabled() ? effect->opacity() : 1.0;
}

void FeedbackListPane::render()
{
    m_offline->setVisible(m_model.isOffline());
    // The strip belongs to a list that has loaded at least once, which it sits above without
    // replacing the rows.
    const bool error = m_model.listError() && m_model.listLoaded();
    m_errorBanner->setVisible(error);
    if (error)
        m_errorText->setText(*m_model.listError());
    // The loaded flag is tested first: before the first answer the list is empty as well, and
    // would otherwise read as an inbox with no conversations.
    QWidget *page = !m_model.listLoaded() ? static_cast<QWidget *>(m_skeleton)
                    : m_model.threads().isEmpty() ? static_cast<QWidget *>(m_empty)
                                                  : static_cast<QWidget *>(m_list);
    if (m_area->currentWidget() != page)
        m_area->setCurrentWidget(page);
    // A reload keeps the old rows on show but dimmed. The first load is not dimmed, because the
    // skeleton already says that something is loading.
    const bool dim = m_model.isLoadingList() && m_model.listLoaded();
    // The effect is made only when dimming begins, so further renders during the same load keep
    // the one in place.
    if (dim && !m_area->graphicsEffect()) {
        auto *effect = new QGraphicsOpacityEffect(m_area);
        effect->setOpacity(0.6);
        m_area->setGraphicsEffect(effect);
    } else if (!dim && m_area->graphicsEffect()) {
        // The widget owns its effect, so setting null also deletes it; no pointer to it may be
        // kept.
        m_area->setGraphicsEffect(nullptr);
    }
    m_pill->setVisible(m_model.hasNewer());
    placeOverlays();
}

void FeedbackListPane::renderNotice()
{
    const auto &notice = m_model.notice();
    // m_toast is declared as a base type, and the cast holds because the constructor assigns it a
    // Toast and nothing else here replaces it.
    static_cast<Toast *>(m_toast)->fadeTo(notice.has_value());
    // Only a new text restarts the timer; the same notice signalled again keeps the time it has
    // left.
    if (notice && *notice != m_noticeShown) {
        m_noticeShown = *notice;
        m_toast->setText(*notice);
        // Each notice stays its own four seconds, on the timer clock.
        const quint64 generation = ++m_noticeGeneration;
        timerclock::singleShot(std::chrono::milliseconds(noticeMs), this, [this, generation] {
            // A notice that was replaced leaves its timer behind. If A starts at 0 s with
            // generation 1 and B at 3 s with generation 2, A's timer finds 2 at 4 s and does
            // nothing, and B's clears the notice at 7 s. The clearing comes back here through
            // noticeChanged, which fades the toast.
            if (generation == m_noticeGeneration && m_model.notice() == m_noticeShown)
                m_model.setNotice(std::nullopt);
        });
    } else if (!notice) {
        // Forgetting the text lets the same notice show again later, and the new generation voids
        // any timer still waiting. The label keeps its words, so the toast does not go blank while
        // it fades.
        m_noticeShown.clear();
        ++m_noticeGeneration;
    }
    placeOverlays();
}

void FeedbackListPane::placeOverlays()
{
    const QRect area = m_area->geometry();
    m_pill->adjustSize();
    // Centred on the area rather than on the whole pane. With the area at x 0 and 400 wide, the
    // centre is 199, so a pill 106 wide goes to 146.
    m_pill->move(area.center().x() - m_pill->width() / 2, area.top() + 8);
    m_pill->raise();
    // Leaves 12 pixels on each side. The lower bound of 0 matters while the pane is narrower than
    // 24, as a widget's maximum width must not be negative.
    m_toast->setMaximumWidth(std::max(0, width() - 24));
    m_toast->adjustSize();
    // Measured up from the area's last pixel row: with the bottom at 599 and a toast 30 high, it
    // starts at 557. Its height must be settled by adjustSize first.
    m_toast->move(area.center().x() - m_toast->width() / 2, area.bottom() - 12 - m_toast->height());
    m_toast->raise();
}

// Asks for the next page as soon as the last row begins to show. It remembers nothing between
// calls, so loadMore is called again at every scroll step while that row is in view.
void FeedbackListPane::checkPaging()
{
    if (m_model.threads().isEmpty() || m_area->currentWidget() != m_list)
        return;
    const int last = m_listModel->rowCount() - 1;
    if (last < 0)
        return;
    const QRect lastRect = m_list->visualRect(m_listModel->index(last));
    // The rectangle is in viewport coordinates. In a viewport 600 high, a last row starting at 580
    // asks for more and one starting at 640 does not.
    if (lastRect.isValid() && lastRect.top() < m_list->viewport()->height())
        m_model.loadMore();
}

void FeedbackListPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void FeedbackListPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The clock stands still while the pane is hidden, so the time is renewed at once instead of
    // leaving old ages on the rows until the first tick.
    renewNow();
    m_clock.start();
    placeOverlays();
}

QDateTime FeedbackListPane::now() const
{
    // The list model holds the only copy of the time, so the rows and outside callers reckon from
    // the same moment.
    return m_listModel->now();
}

void FeedbackListPane::renewNow()
{
    m_listModel->setNow(platform::now());
    // Sent after the model has the new time, so a listener that calls now() gets the value it was
    // sent.
    emit nowRenewed(m_listModel->now());
}

void FeedbackListPane::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing on screen needs the time while the pane is hidden; showEvent starts the clock again.
    m_clock.stop();
}

#include "moc_FeedbackListViews.cpp"
