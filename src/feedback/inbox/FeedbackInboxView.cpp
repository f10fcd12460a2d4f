/*
 * Shows the feedback section as a stack of four pages: list beside conversation, loading, message
 * and no inboxes. Each changed signal of the model runs render(), which picks the page and then
 * has renderDetail() pick what stands beside the list. Showing the screen loads the model and
 * starts its polling; hiding or destroying the screen stops it. The remaining functions take
 * screenshots of the inbox's states and register the screen, the unread count, a sync step and a
 * banner with the app.
 */
#include "feedback/inbox/FeedbackInboxView.h"

#include "app/AppContext.h"
#include "app/AppRouter.h"
#include "app/SectionRegistry.h"
#include "app/ShellHooks.h"
#include "app/shell/ScreenshotMode.h"
#include "app/SyncManager.h"
#include "feedback/inbox/FeedbackBox.h"
#include "feedback/inbox/FeedbackListViews.h"
#include "feedback/inbox/FeedbackPromptBanner.h"
#include "feedback/inbox/FeedbackThreadView.h"
#include "feedback/inbox/FeedbackUnreadStore.h"
#include "service/AuthStore.h"
#include "ui/controls/Retire.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A one-pixel divider that asks the Theme for its colour at each paint instead of storing it.
class VLine : public QWidget {
public:
    explicit VLine(QWidget *parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::hairline());
    }
};

class Tile : public QWidget {
public:
    explicit Tile(QWidget *parent) : QWidget(parent) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::hairline(), 1));
        p.setBrush(Qt::NoBrush);
        // Moved in by half a pixel so the one-pixel outline falls on whole pixels: the path runs
        // from 0.5 to 35.5 in the 36-pixel tile, and none of the line is cut off at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // A 15-pixel symbol with 10.5 on each side fills the 36 pixels, which centres it.
        paintSymbol(p, QRectF(10.5, 10.5, 15, 15), QStringLiteral("message"), Theme::textPrimary());
    }
};

// Puts the items in a column in the middle of a new page. The page becomes their parent, so
// callers may create them without one and need not delete them. The equal stretches above and
// below keep the column centred at any height.
QWidget *centred(QWidget *parent, const QList<QWidget *> &items, int spacing)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setSpacing(spacing);
    column->addStretch(1);
    for (QWidget *w : items) {
        w->setParent(page);
        column->addWidget(w, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return page;
}

} // namespace

// The card shown when there is no inbox. It only emits setupRequested; the inbox view that owns it
// does the navigation.
FeedbackNoInboxesView::FeedbackNoInboxesView(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    kit::makePageScroll(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Neither the viewport nor the page fills its background, so what FeedbackInboxView paints
    // shows through around the card.
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *pl = new QVBoxLayout(page);
    pl->setContentsMargins(24, 64, 24, 24);
    auto *card = new FeedbackBox([] { return Theme::cardBackground(); }, [] { return Theme::hairline(); }, 12, page);
    card->setFixedWidth(560);
    auto *cl = new QVBoxLayout(card);
    cl->setContentsMargins(24, 24, 24, 24);
    cl->setSpacing(16);
    cl->addWidget(new Tile(card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    QFont title = appFont(18, 600);
    title.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    auto *titleLabel = new ThemedLabel(QStringLiteral("Collect feedback from your app's users"), title, Theme::Role::textPrimary, 1.0, card);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    auto *body = new ThemedLabel(QStringLiteral("Add a feedback form to your iOS, Android or web app, or share a hosted link. Conversations land here, with screenshots, logs and device details, and you reply from one inbox. Resolved users can be asked for a store review."),
                                 appFont(13), Theme::Role::textSecondary, 1.0, card);
    body->setWordWrap(true);
    texts->addWidget(body);
    cl->addLayout(texts);
    m_setup = new AppButton(QStringLiteral("Set up feedback"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small, card);
    cl->addWidget(m_setup, 0, Qt::AlignLeft);
    connect(m_setup, &QAbstractButton::clicked, this, &FeedbackNoInboxesView::setupRequested);
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(card);
    centre->addStretch(1);
    pl->addLayout(centre);
    pl->addStretch(1);
    // The page was made without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(page);
    outer->addWidget(scroll);
}

// Builds the pages once and keeps them for the life of the view; only the conversation view is
// made later, in renderDetail(). The model and the router are held by reference and must outlive
// this view, whose destructor still calls the model.
FeedbackInboxView::FeedbackInboxView(FeedbackInboxViewModel &model, AppRouter &router, QWidget *parent)
    : QWidget(parent), m_model(model), m_router(router)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    // Split: list, divider, detail.
    m_split = new QWidget(m_pages);
    auto *row = new QHBoxLayout(m_split);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_list = new FeedbackListPane(model, router, m_split);
    m_list->setFixedWidth(listWidth);
    row->addWidget(m_list);
    row->addWidget(new VLine(m_split));
    m_detail = new QStackedWidget(m_split);
    auto *placeholderIcon = new SymbolView(QStringLiteral("message"), 18, Theme::Role::textSecondary);
    auto *placeholderText = new ThemedLabel(QStringLiteral("Select a conversation"), appFont(13), Theme::Role::textSecondary, 1.0);
    m_placeholder = centred(m_detail, {placeholderIcon, placeholderText}, 8);
    m_detailError = new ThemedLabel(QString(), appFont(13), Theme::Role::textSecondary, 1.0);
    m_detailError->setAlignment(Qt::AlignCenter);
    m_detailError->setWordWrap(true);
    m_detailError->setMinimumWidth(360);
    auto *detailRetry = new AppButton(QStringLiteral("Try again"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small);
    connect(detailRetry, &QAbstractButton::clicked, this, [this] {
        // The selection is read at the click, as it may have changed or gone since the error
        // appeared. The same button therefore serves whichever conversation is selected then.
        if (const auto id = m_model.selectedID())
            m_model.loadDetail(*id, false);
    });
    m_errorPage = centred(m_detail, {m_detailError, detailRetry}, 10);
    m_threadSkeleton = new FeedbackThreadSkeleton(m_detail);
    m_detail->addWidget(m_placeholder);
    m_detail->addWidget(m_errorPage);
    m_detail->addWidget(m_threadSkeleton);
    row->addWidget(m_detail, 1);
    m_pages->addWidget(m_split);

    // Loading: the list's placeholder, the divider and an empty area.
    m_loading = new QWidget(m_pages);
    auto *lrow = new QHBoxLayout(m_loading);
    lrow->setContentsMargins(0, 0, 0, 0);
    lrow->setSpacing(0);
    auto *skeleton = new FeedbackListSkeleton(m_loading);
    // The same width as the real list, so the divider stays in place when the loading page gives
    // way to the split.
    skeleton->setFixedWidth(listWidth);
    lrow->addWidget(skeleton);
    lrow->addWidget(new VLine(m_loading));
    lrow->addStretch(1);
    m_pages->addWidget(m_loading);

    m_message = new ThemedLabel(QString(), appFont(13), Theme::Role::textSecondary, 1.0);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(440);
    m_tryAgain = new AppButton(QStringLiteral("Try again"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small);
    connect(m_tryAgain, &QAbstractButton::clicked, this, [this] {
        // The old error goes first: while it is set and no inboxes are known, render() would keep
        // showing it in place of the loading page.
        m_model.setListError(std::nullopt);
        m_model.load();
    });
    m_messagePage = centred(m_pages, {m_message, m_tryAgain}, 10);
    m_pages->addWidget(m_messagePage);

    m_noInboxes = new FeedbackNoInboxesView(m_pages);
    connect(m_noInboxes, &FeedbackNoInboxesView::setupRequested, this, [this] { m_router.openFeedbackSetup(std::nullopt); });
    m_pages->addWidget(m_noInboxes);

    // The direct render() after connecting shows what the model already holds, for which no
    // further signal may come.
    connect(&model, &FeedbackInboxViewModel::changed, this, &FeedbackInboxView::render);
    render();
}

FeedbackInboxView::~FeedbackInboxView()
{
    // The model can outlive this view, so its polling has to be stopped here as well as on hiding.
    m_model.stopPolling();
}

FeedbackThreadView *FeedbackInboxView::threadView() const
{
    return m_thread;
}

void FeedbackInboxView::render()
{
    const auto &inboxes = m_model.inboxes();
    QWidget *page;
    // Known inboxes win over an error or being offline, so a failed reload leaves the list on
    // screen. An empty list is a known answer and leads to the setup card. Only while the inboxes
    // are unknown do the error, the offline text and the loading page apply, in that order.
    if (inboxes && !inboxes->isEmpty()) {
        m_state = State::split;
        page = m_split;
    } else if (inboxes) {
        m_state = State::noInboxes;
        page = m_noInboxes;
    } else if (m_model.listError()) {
        m_state = State::message;
        m_message->setText(*m_model.listError());
        page = m_messagePage;
    } else if (m_model.isOffline()) {
        m_state = State::message;
        m_message->setText(QStringLiteral("You\u2019re offline. Feedback loads when you\u2019re back online."));
        page = m_messagePage;
    } else {
        m_state = State::loading;
        page = m_loading;
    }
    if (m_pages->currentWidget() != page)
        m_pages->setCurrentWidget(page);
    // Runs whichever page is chosen, so the detail area is already right when the split comes
    // back.
    renderDetail();
}

void FeedbackInboxView::renderDetail()
{
    const auto &detail = m_model.detail();
    const auto selected = m_model.selectedID();
    // The model may still hold the detail of the previous selection. With 8 selected and the
    // detail of 7 held, this fails and the code below shows the error or the skeleton instead of
    // the wrong conversation.
    if (detail && selected && *selected == detail->id) {
        m_detailState = DetailState::thread;
        // New data for the same conversation goes into the existing view, so an update does not
        // rebuild it. A different ID gets a new view.
        if (m_thread && m_thread->threadID() == detail->id) {
            m_thread->setThread(*detail);
        } else {
            kit::retire(m_thread);
            m_thread = new FeedbackThreadView(*detail, m_model, m_router, m_detail);
            // One clock for the screen: the conversation's times read the list's instant, so a
            // message is as old in its row as in the conversation beside it.
            m_thread->followClock(m_list->now());
            // Each new view needs its own connection; Qt drops it when either side is destroyed.
            connect(m_list, &FeedbackListPane::nowRenewed, m_thread, &FeedbackThreadView::setNow);
            m_detail->addWidget(m_thread);
        }
        m_detail->setCurrentWidget(m_thread);
        // Opened from a conversation's own details (another conversation of the same person): the
        // focus the row held goes to the conversation it opened.
        kit::takeHeldFocusUnlessNamed(m_thread->messageArea(), m_detail);
        return;
    }
    // The member is cleared before the old view is retired, so threadView() gives null from here
    // on and a later render does not reuse a view on its way out.
    if (m_thread)
        kit::retire(std::exchange(m_thread, nullptr));
    // Without a selection the placeholder wins, even if an error from an earlier conversation is
    // still set.
    if (!selected) {
        m_detailState = DetailState::placeholder;
        m_detail->setCurrentWidget(m_placeholder);
    } else if (m_model.detailError()) {
        m_detailState = DetailState::error;
        m_detailError->setText(*m_model.detailError());
        m_detail->setCurrentWidget(m_errorPage);
    } else {
        // Covers both a detail that has not arrived and one that belongs to another conversation.
        m_detailState = DetailState::skeleton;
        m_detail->setCurrentWidget(m_threadSkeleton);
    }
}

void FeedbackInboxView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Minimised and restored, the screen stays: the poll itself waits while nothing is seen.
    if (event->spontaneous())
        return;
    // Reached when the app itself shows the screen, for example on a switch to this section: the
    // data is refreshed at once, and polling carries on from there.
    m_model.load();
    m_model.startPolling();
}

void FeedbackInboxView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide, such as minimising the window, does not stop the poll. This has to match
    // showEvent(), which does not start it again on a spontaneous show.
    if (!event->spontaneous())
        m_model.stopPolling();
}

void FeedbackInboxView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::pageBackground());
}

namespace {

// Waits in short rounds until the condition holds or the time is up. The time is checked only
// between rounds, so the wait can run past the limit by one round, and the last call to done()
// still counts a condition met during that round.
bool feedbackInboxViewWaitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        settleScreenshot(50);
    return done();
}

// Opens a conversation of the list in the inbox; whether its detail arrived.
bool feedbackInboxViewOpen(FeedbackInboxViewModel &model, const ScreenshotFrame &frame, qint64 id)
{
    model.select(id);
    // The detail in the model is not enough for a picture: the conversation view must also be
    // shown and carry the same ID, otherwise the previous conversation could be captured.
    const bool loaded = feedbackInboxViewWaitUntil(
        [&] {
            const FeedbackThreadView *thread = frame.shown<FeedbackThreadView>();
            return model.detail() && model.detail()->id == id && !model.isLoadingDetail() && thread && thread->threadID() == id;
        },
        5000);
    settleScreenshot(1500);  // the attachments' pictures arrive
    return loaded;
}

// The inbox's states a list shot does not show: a conversation with attachments, one with a review
// request, and the question before marking a conversation as spam.
void captureFeedbackInboxStates(const ScreenshotBoth &save, const ScreenshotFrame &frame)
{
    // Without a way to switch sections the inbox cannot be brought up, so nothing is captured.
    if (!frame.showSection)
        return;
    FeedbackInboxViewModel &model = FeedbackInboxViewModel::shared();
    frame.showSection(AppSection::feedback);
    feedbackInboxViewWaitUntil([&] { return model.listLoaded() && !model.isLoadingList(); }, 10000);
    // Kept so that the filters can be put back at the end; the model is the shared one, and the
    // change would otherwise stay in the user's list.
    const FeedbackFilters original = model.filters();
    FeedbackFilters all = original;
    // With every status in the list, resolved conversations can supply the pictures too.
    all.status = FeedbackStatusFilter::all;
    model.setFilters(all);
    feedbackInboxViewWaitUntil([&] { return model.listLoaded() && !model.isLoadingList() && model.filters() == all; }, 10000);
    settleScreenshot(300);

    // A copy, because opening conversations below may change the model's own list during the loop.
    const QList<FeedbackThreadRow> rows = model.threads();
    bool attachments = false;
    bool review = false;
    for (const FeedbackThreadRow &row : rows) {
        if (attachments && review)
            break;
        // Files show only in a conversation's messages, so rows are opened one by one until some
        // are found. After that only rows marked with a review request are worth opening. With
        // files in the first row and a request in the third, the second is skipped.
        if (attachments && !row.reviewRequested)
            continue;
        // A conversation that does not load in time is passed over, and a later row can still
        // supply the picture.
        if (!feedbackInboxViewOpen(model, frame, row.id))
            continue;
        const FeedbackThreadDetail &detail = *model.detail();
        const bool hasFiles = std::any_of(detail.messages.begin(), detail.messages.end(),
                                          [](const FeedbackMessage &m) { return !m.attachments.isEmpty(); });
        const bool hasReview = std::any_of(detail.messages.begin(), detail.messages.end(),
                                           [](const FeedbackMessage &m) { return m.isReviewRequest(); });
        // One conversation with both files and a review request gives both pictures; each flag
        // makes sure its picture is saved only once.
        if (hasFiles && !attachments) {
            attachments = true;
            save(*frame.window, QStringLiteral("feedback-attachments"));
        }
        if (hasReview && !review) {
            review = true;
            save(*frame.window, QStringLiteral("feedback-review-request"));
        }
    }

    // The question before marking the first conversation as spam, answered with Cancel.
    if (!rows.isEmpty() && feedbackInboxViewOpen(model, frame, rows.first().id)) {
        if (FeedbackThreadView *thread = frame.shown<FeedbackThreadView>()) {
            thread->confirm(FeedbackThreadView::Confirmation::spam);
            settleScreenshot(300);
            // Held by a QPointer because the sheet may be deleted while the picture is saved; it
            // is rejected only if it still exists.
            if (QPointer<ConfirmSheet> box = thread->confirmation()) {
                save(*box, QStringLiteral("feedback-spam-confirmation"));
                if (box)
                    box->reject();
                settleScreenshot(200);
            }
        }
    }
    model.setFilters(original);
    settleScreenshot(300);
}

} // namespace

void registerFeedbackInbox()
{
    // Keeps the capture function from being registered twice if this is called again; the
    // registrations below run on each call.
    static bool capturesRegistered = false;
    if (!capturesRegistered)
        registerScreenshotCapture(&captureFeedbackInboxStates);
    capturesRegistered = true;
    registerSectionScreen(AppSection::feedback, [](AppContext &context, QWidget *parent) -> QWidget * {
        // The view gets the shared model, so the filters, the selection and the loaded
        // conversations do not depend on the life of a single view.
        return new FeedbackInboxView(FeedbackInboxViewModel::shared(), context.router, parent);
    });
    FeedbackUnreadStore &unread = FeedbackUnreadStore::shared();
    shellhooks::setUnreadFeedbackSource(&unread);
    // The reset puts the unread count back to 0, so an old number does not stay until the next
    // refresh.
    AuthStore::shared().registerReset(AuthStore::ResetOrder::feedbackUnread, [&unread] { unread.setCount(0); }, &unread);
    // The step awaits the refresh, so it does not end before the refresh has.
    registerSyncStep(syncorder::unreadFeedback, QStringLiteral("unread feedback"), [](std::shared_ptr<SyncPass>) -> QCoro::Task<void> {
        co_await FeedbackUnreadStore::shared().refresh();
    });
    shellhooks::registerBanner(shellhooks::bannerorder::feedbackPrompt, [](AppContext &context, QWidget *parent) -> QWidget * {
        return new FeedbackPromptBanner(context, FeedbackPromptStore::shared(), parent);
    });
}

#include "moc_FeedbackInboxView.cpp"
