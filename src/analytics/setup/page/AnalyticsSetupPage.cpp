/*
 * Shows one app's analytics setup as a column of sections, with links to them in a side list or a
 * menu, and keeps it in step with the setup store. Store changes queue a rebuild, which first
 * tries updateInPlace and otherwise swaps in a new body for the state it finds: loading, problem,
 * off or normal. In the normal state sectionRow compares what a section is built from with its
 * last build and makes new widgets only where something differs. Scroll, move and resize events
 * place the side list by hand. The screenshots of the page and its registration follow at the end.
 */
#include "analytics/setup/page/AnalyticsSetupPage.h"

#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsAppView.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "app/AppRouter.h"
#include "analytics/frame/AnalyticsPageRegistry.h"
#include "analytics/setup/page/AnalyticsSetupFrameViews.h"
#include "analytics/setup/page/AnalyticsSetupLinks.h"
#include "analytics/setup/page/AnalyticsSetupPageParts.h"
#include "analytics/setup/page/AnalyticsSetupSectionState.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "analytics/setup/AnalyticsSetupFormat.h"
#include "app/shell/ScreenshotMode.h"
#include "service/APIClient.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/setup/SetupControls.h"
#include "ui/controls/Retire.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {

// The side column holding the navigation list; it tells the page when its size changes.
class SetupNavRail final : public QWidget {
public:
    // Empty until rebuild sets it, hence the test before the call. The list in the rail is in no
    // layout, so without this call it would keep its old width when the rail gets another one.
    std::function<void()> resized;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (resized)
            resized();
    }
};

// The round marker of one checklist step: a green check when done, else the step's number in a
// ring (the next step's ring in the primary text colour).
class SetupChecklistMarker final : public QWidget {
public:
    SetupChecklistMarker(int number, bool done, bool next, QWidget *parent = nullptr)
        : QWidget(parent), m_number(number), m_done(done), m_next(next)
    {
        // The points of the tick in paintEvent are fixed numbers inside this 28 by 28 square;
        // another size needs other points.
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, so that the one-pixel ring fills whole pixels and stays inside the
        // widget.
        const QRectF ring = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor green = Theme::color(Theme::Role::positiveGreen);
        painter.setPen(QPen(m_done ? green : m_next ? Theme::color(Theme::Role::textPrimary) : Theme::hairline(), 1));
        painter.setBrush(m_done ? QBrush(green) : QBrush(Qt::NoBrush));
        painter.drawEllipse(ring);
        // A done step ends with its tick; only an open step goes on to draw its number.
        if (m_done) {
            QPen tick(QColor(0, 0, 0, int(255 * 0.85)), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(tick);
            painter.setBrush(Qt::NoBrush);
            QPainterPath path;
            path.moveTo(9.5, 14.5);
            path.lineTo(12.5, 17.5);
            path.lineTo(18.5, 10.5);
            painter.drawPath(path);
            return;
        }
        QFont font = appFont(12, 600);
        painter.setFont(font);
        painter.setPen(Theme::color(Theme::Role::textPrimary));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
    bool m_done;
    bool m_next;
};

// One cell of the checklist bar: the surface colour inside the bar's rounded outline.
class SetupChecklistCell final : public PlainButton {
public:
    explicit SetupChecklistCell(QWidget *parent = nullptr) : PlainButton(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The bar's corner is mapped into the cell's own coordinates, so each cell clips to the
        // same outline and only a cell at an end loses corners. For a cell at (401, 1) in the bar,
        // the bar starts at (-401, -1) and the outline, one pixel further in, at (-400, 0). The
        // radius of 11 is the bar's 12 less that pixel.
        if (QWidget *bar = parentWidget()) {
            QPainterPath outline;
            outline.addRoundedRect(QRectF(QRect(mapFrom(bar, QPoint(0, 0)), bar->size())).adjusted(1, 1, -1, -1), 11, 11);
            painter.setClipPath(outline);
        }
        painter.fillRect(rect(), Theme::cardBackground());
        // Round the cell (its fill runs to its corners), over the bar's outline and its
        // neighbours' edges.
        paintFocusRing(painter, QRectF(rect()), 1);
    }
};

} // namespace

// The page makes its own setup store from the app store, which has to outlive the page.
AnalyticsSetupPage::AnalyticsSetupPage(AnalyticsAppStore &app, QWidget *parent, bool loadNow)
    : QWidget(parent), m_app(app), m_store(std::make_unique<AnalyticsSetupStore>(app)), m_context(new FeedbackSetupLayout(this)),
      m_block(new QWidget(this))
{
    // The block stands at the page's leading edge, where the frame's header and every other page
    // start; the room beyond its widest stays empty at the trailing side.
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With factors of 1000 to 1 the block takes nearly all the width until it meets the maximum
    // that rebuild sets; from there on the trailing stretch takes the rest. Beside the side list,
    // on a page 1300 wide, the block stops at 1012.
    outer->addWidget(m_block, 1000);
    outer->addStretch(1);
    m_column = new QVBoxLayout(m_block);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    installEventFilter(this);
    // Several changes in one turn of the event loop end in a single rebuild: the first sets the
    // flag and starts the timer, the others return. Waiting for the next turn also lets a control
    // whose click caused the change finish its handler before its section is replaced.
    connect(m_store.get(), &AnalyticsSetupStore::changed, this, [this] {
        if (m_rebuildQueued)
            return;
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            rebuild();
        });
    });
    // Gives the page a body before anything is loaded. With loadNow false no load is started here,
    // which the screenshot of the loading page relies on.
    rebuild();
    if (loadNow)
        startSetupAction(m_store->load());
}

// Defined where AnalyticsSetupStore is a complete type, as the unique_ptr that owns the store
// needs in order to delete it.
AnalyticsSetupPage::~AnalyticsSetupPage() = default;

// The remaining parts are always shown in full: setOpen refuses them and sectionRow doesn't fold
// them.
bool AnalyticsSetupPage::isFoldable(Part part)
{
    return part == Part::events || part == Part::alerts || part == Part::privacy || part == Part::erase || part == Part::turnOff;
}

// m_opened is the record of what is unfolded and outlives the widgets. The rebuild sees the change
// because sectionRow writes the folded or open state into the section's inputs.
void AnalyticsSetupPage::setOpen(Part part, bool open)
{
    if (!isFoldable(part) || open == m_opened.contains(part))
        return;
    if (open)
        m_opened.insert(part);
    else
        m_opened.remove(part);
    rebuild();
}

// Only the alerts take their summary from the payload, which must be loaded by then; the other
// lines are fixed texts and leave firing unset. A click goes through setOpen, so the header is
// replaced by the full section.
QWidget *AnalyticsSetupPage::foldedSection(Part part)
{
    QString summary;
    std::optional<QString> firing;
    switch (part) {
    case Part::events:
        summary = QStringLiteral("The event names and props the reports are built from");
        break;
    case Part::alerts:
        std::tie(summary, firing) = AnalyticsSetupFormat::alertsSummary(m_store->payload()->alerts);
        break;
    case Part::privacy:
        summary = QStringLiteral("Ready text for the App Store and Google Play forms");
        break;
    case Part::erase:
        summary = QStringLiteral("When someone asks you to erase them");
        break;
    case Part::turnOff:
        summary = QStringLiteral("Stop collecting; the data is kept");
        break;
    default:
        break;
    }
    auto *header = new AnalyticsSetupFoldedHeader(AnalyticsSetupFormat::title(part), summary, firing);
    connect(header, &QAbstractButton::clicked, this, [this, part] { setOpen(part, true); });
    return header;
}

// The returned box takes the section in and stands for it from then on: it is the box that
// sectionRow and buildOff name, place and later replace.
QWidget *AnalyticsSetupPage::openedSection(QWidget *section, Part part)
{
    // The opened section with the control that folds it again under it, at the trailing edge.
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(section);
    auto *hide = new AnalyticsSetupTextButton(AnalyticsSetupFrameText::hideTitle(AnalyticsSetupFormat::title(part)), 12, false);
    // Named as the section (and the folded header, which is the section's row): the focus goes from
    // the one to the other as the section opens and folds.
    hide->setObjectName(AnalyticsSetupFormat::rawValue(part));
    connect(hide, &QAbstractButton::clicked, this, [this, part] { setOpen(part, false); });
    column->addWidget(hide, 0, Qt::AlignRight);
    return box;
}

// Unfolds the part if needed and then scrolls to it. The part is inserted into m_opened directly,
// with the rebuild run at once, so that the delayed step below finds the opened section.
void AnalyticsSetupPage::go(Part part)
{
    if (isFoldable(part) && !m_opened.contains(part)) {
        m_opened.insert(part);
        rebuild();
    }
    // A part just opened has its place once the page is laid out again: measure after a moment.
    QTimer::singleShot(30, this, [this, part] {
        // Looked up only when the timer fires, since a rebuild in between may have replaced the
        // widget. A part that isn't on the page, or a page outside a scroll area, ends the jump
        // without a message.
        QWidget *target = m_sections.value(part);
        QScrollArea *area = scroll();
        if (!target || !area || !area->widget())
            return;
        QScrollBar *bar = area->verticalScrollBar();
        // A section near the end can't reach the top of the view: with a maximum of 900, a section
        // at 1200 scrolls to 900.
        const int to = std::clamp(target->mapTo(area->widget(), QPoint(0, 0)).y(), bar->minimum(), bar->maximum());
        // Two animations on one scroll bar would pull it both ways, so a second jump ends the
        // first and starts from where that one had come to.
        if (m_scrollAnimation)
            m_scrollAnimation->stop();
        auto *animation = new QPropertyAnimation(bar, "value", this);
        animation->setDuration(kGoDurationMs);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(bar->value());
        animation->setEndValue(to);
        m_scrollAnimation = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// Asks the store to turn analytics off and leaves the page only if the data is gone too. It
// returns at once; the rest runs when the answer comes.
void AnalyticsSetupPage::turnOffAndLeave()
{
    QPointer<AnalyticsSetupPage> page(this);
    // The lambda captures nothing and gets the page as a parameter. A parameter is copied into the
    // coroutine and lives as long as it does, while captures would go with the lambda at the end
    // of this statement, before the answer is there. The guarded pointer then tells whether the
    // page still exists after the wait.
    [](QPointer<AnalyticsSetupPage> self) -> QCoro::Task<void> {
        QCoro::Task<std::optional<bool>> turning = self->m_store->turnOff();
        // Three outcomes: no value keeps the question open, true closes it and stays on the page,
        // false closes it and leaves.
        const std::optional<bool> kept = co_await std::move(turning);
        // No answer leaves the question open, with the store's notice.
        if (!self || !kept)
            co_return;
        self->sectionState().turnOffConfirming = false;
        // Data the server no longer holds leaves nothing to set up: back to the screen before.
        if (!*kept)
            self->leave();
    }(page);
}

// leaveAction, when set, takes the place of the navigation. Otherwise the nearest analytics frame
// above the page goes back one step; without either nothing happens.
void AnalyticsSetupPage::leave()
{
    if (leaveAction) {
        leaveAction();
        return;
    }
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *frame = qobject_cast<AnalyticsAppView *>(w)) {
            frame->router().back();
            return;
        }
}

// Searched anew on each call rather than stored, because the page can be put into a scroll area
// after it was made. Null when there is none.
QScrollArea *AnalyticsSetupPage::scroll() const
{
    // A scroll area's viewport is its child: the first area up the parents is the one the page
    // scrolls in.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w))
            return area;
    return nullptr;
}

// Ties the page to the scroll area it stands in now: the bar's value and the sizes of viewport and
// content all decide where the side list goes. The ties to an earlier area are undone first, and a
// call with the area unchanged costs only the search, so placeSideNav can call it each time.
void AnalyticsSetupPage::followScroll()
{
    QScrollArea *area = scroll();
    if (area == m_followed)
        return;
    if (m_followed) {
        disconnect(m_followed->verticalScrollBar(), nullptr, this, nullptr);
        m_followed->viewport()->removeEventFilter(this);
        if (m_followed->widget())
            m_followed->widget()->removeEventFilter(this);
    }
    // Viewport and content are remembered apart, so that eventFilter can compare addresses without
    // asking the scroll area for them.
    m_followed = area;
    m_followedViewport = area ? area->viewport() : nullptr;
    m_followedContent = area ? area->widget() : nullptr;
    if (!area)
        return;
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeSideNav(); });
    area->viewport()->installEventFilter(this);
    if (area->widget())
        area->widget()->installEventFilter(this);
}

// The constructor may run before the page has its scroll area: captureSetupPage, for one, hands
// the padded widget to the area only after making the page. On being shown the page looks again.
void AnalyticsSetupPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followScroll();
    placeSideNav();
}

// How far down the rail the list starts, with pageTop measured from the top of the visible area.
// It keeps the list 24 below that top but inside the page row. With a page of 2000 and a list of
// 250, a pageTop of 100 gives 0, -300 gives 324, and -1900 would give 1924 but stops at 1750,
// where the list ends with the page.
qreal AnalyticsSetupPage::navOffset(qreal pageTop, qreal pageHeight, qreal navHeight)
{
    return std::min(std::max<qreal>(0, pageHeight - navHeight), std::max<qreal>(0, 24 - pageTop));
}

void AnalyticsSetupPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Taken before m_width is overwritten; otherwise crossing the limit could not be noticed.
    const bool wasWide = m_width >= kSideNavFrom;
    m_width = width();
    m_context->setCompact(m_width < 720);
    // Only these two states have a side column, so only they change their frame at the limit.
    // updateInPlace then refuses, as the navigation no longer fits the width, and a whole new body
    // is built.
    if ((m_width >= kSideNavFrom) != wasWide && (m_state == State::normal || m_state == State::loading))
        rebuild();
    placeSideNav();
}

bool AnalyticsSetupPage::eventFilter(QObject *watched, QEvent *event)
{
    // The page row moves in the page, and the page in the scroll area's content when what stands
    // above it changes; the visible area changes its height with the window.
    // Only the two events are looked at: the scroll area sends others while it is destroyed, when
    // nothing of it may be asked.
    if (event->type() != QEvent::Move && event->type() != QEvent::Resize)
        return QWidget::eventFilter(watched, event);
    const bool followed = watched && (watched == m_followedViewport || watched == m_followedContent);
    // The page filters its own events too (installed in the constructor), since a move of the page
    // shifts the row in the viewport without any change of size.
    if (watched == m_body || watched == this || followed)
        placeSideNav();
    return QWidget::eventFilter(watched, event);
}

// Does nothing while the page has no side list or no scroll area, so callers needn't know the
// state.
void AnalyticsSetupPage::placeSideNav()
{
    followScroll();
    QScrollArea *area = scroll();
    if (!m_sideNav || !m_sideRail || !m_body || !area)
        return;
    // Measured against the viewport, this turns negative as the page scrolls: with the row's top
    // 300 above the visible edge it is -300.
    const QPoint top = m_body->mapTo(area->viewport(), QPoint(0, 0));
    const int offset = int(navOffset(top.y(), m_body->height(), m_sideNav->height()));
    m_sideNav->setGeometry(0, offset, m_sideRail->width(), m_sideNav->sizeHint().height());
}

// Rebuild puts this into the rail as m_sideNav while nothing is loaded, so it follows the
// scrolling just as the real list does. The widest bar, 100, fits the rail's 168.
QWidget *AnalyticsSetupPage::sideNavSkeleton()
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("setupSideNavSkeleton"));
    auto *stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(11);
    stack->addWidget(new SkeletonBar(90, 12), 0, Qt::AlignLeft);
    for (const int width : {70, 64, 40, 96, 84, 58, 76, 100})
        stack->addWidget(new SkeletonBar(width, 10), 0, Qt::AlignLeft);
    return list;
}

// The links stand in the order of the parts given. Rebuild gets them from the same visibleParts
// call as buildNormal, so each link has a section to go to.
QWidget *AnalyticsSetupPage::sideNavList(const QList<Part> &parts)
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("setupSideNav"));
    list->setAccessibleName(QStringLiteral("On this page"));
    auto *stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(7);
    auto *heading = new ThemedLabel(QStringLiteral("On this page"), appFont(12, 500), Theme::Role::textSecondary, 1.0);
    stack->addWidget(heading);
    stack->addSpacing(2);
    for (const Part part : parts) {
        auto *link = new AnalyticsSetupTextButton(AnalyticsSetupFormat::title(part), 12, true);
        link->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(link, &PlainButton::clicked, this, [this, part] { go(part); });
        stack->addWidget(link);
    }
    return list;
}

// Stands in for the side list on a page too narrow for it. Setting m_navMenu matters beyond this
// row: updateInPlace reads it to tell which navigation the body was built with.
QWidget *AnalyticsSetupPage::navMenuRow(const QList<Part> &parts)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch(1);
    auto *pill = new AnalyticsMenuPill(QStringLiteral("On this page"));
    pill->setObjectName(QStringLiteral("setupNavMenu"));
    pill->setTitle(QStringLiteral("On this page"));
    pill->setMaxWidth(240);
    QPointer<AnalyticsSetupPage> page(this);
    // Each call makes new rows. The parts are copied in, as the caller's list is gone by then, and
    // the page is held by a guarded pointer, because these plain callbacks are not dropped with
    // the page as a connection would be.
    pill->items = [page, parts] {
        QList<QWidget *> rows;
        for (const Part part : parts)
            rows.append(new AnalyticsSetupMenuRow(AnalyticsSetupFormat::title(part), [page, part] {
                if (page)
                    page->go(part);
            }));
        return rows;
    };
    line->addWidget(pill);
    m_navMenu = pill;
    return row;
}

// Shown by buildNormal only until the app's first event is received, which is why the done flags
// can be fixed: while the bar is there, the key exists and no event has come.
QWidget *AnalyticsSetupPage::checklistBar()
{
    struct Step {
        QString label;
        bool done;
    };
    const Step steps[] = {{QStringLiteral("Your app key is ready"), true},
                          {QStringLiteral("Add it with your AI assistant"), false},
                          {QStringLiteral("See the first event in Live"), false}};
    auto *bar = new SetupFrame([] { return Theme::hairline(); }, [] { return Theme::hairline(); }, 12);
    bar->setObjectName(QStringLiteral("setupChecklist"));
    auto *cells = new QHBoxLayout(bar);
    cells->setContentsMargins(1, 1, 1, 1);
    // One pixel of margin and of spacing leaves the hairline frame visible around the cells and as
    // a dividing line between them.
    cells->setSpacing(1);
    for (int i = 0; i < int(std::size(steps)); ++i) {
        const Step &step = steps[i];
        // The next step is the first open one right after a done one. Here step 1 is done, so step
        // 2 is next and gets the stronger ring; step 3 follows an open step and keeps the faint
        // one.
        const bool next = !step.done && (i == 0 || steps[i - 1].done);
        auto *cell = new SetupChecklistCell(bar);
        cell->setAccessibleName(step.label);
        cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto *line = new QHBoxLayout(cell);
        line->setContentsMargins(16, 12, 16, 12);
        line->setSpacing(12);
        auto *marker = new SetupChecklistMarker(i + 1, step.done, next);
        // Marker and label let the mouse through, so a click on them lands on the cell, which is
        // the button.
        marker->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(marker, 0, Qt::AlignVCenter);
        auto *label = new ThemedLabel(step.label, appFont(13, step.done ? 400 : 500),
                                      step.done ? Theme::Role::textSecondary : Theme::Role::textPrimary, 1.0);
        label->setWordWrap(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(label, 1, Qt::AlignVCenter);
        // The index is captured, not the step, which lives only in this function. The order of the
        // cases has to match the order of the steps above.
        connect(cell, &PlainButton::clicked, this, [this, i] {
            if (i == 0)
                go(Part::appKey);
            else if (i == 1)
                go(Part::aiPrompt);
            else
                m_app.open(AnalyticsPage::plain(AnalyticsPage::Kind::live));
        });
        cells->addWidget(cell, 1);
    }
    m_checklist = bar;
    return bar;
}

// Brings the page in line with the store, the width and the open parts. It builds the new body
// completely, puts it in the column and only then retires the old one, keeping the scroll position
// and handing on the focus.
void AnalyticsSetupPage::rebuild()
{
    if (updateInPlace())
        return;
    const State before = m_state;
    // These pointers lead into the old body and double as flags for updateInPlace, so they are
    // cleared first and set only by what the new body contains. m_built is left alone: sectionRow
    // takes unchanged widgets from it.
    m_sectionColumn = nullptr;
    QScrollArea *area = scroll();
    // Read before the bodies are swapped and set again after, to keep the reader's place.
    const int scrolled = area ? area->verticalScrollBar()->value() : 0;
    m_sections.clear();
    m_sideNav = nullptr;
    m_sideRail = nullptr;
    m_navMenu = nullptr;
    m_checklist = nullptr;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const auto &payload = m_store->payload();
    // The skeleton stands where the loaded page will: in the left column beside the side list.
    const auto &failure = m_store->loadFailure();
    // Has to agree with the branches further down. Without a payload, no failure gives the
    // skeleton, and so does a failure while a new load runs; the same failure with no load running
    // gives the problem view, and a failure of the disabled kind gives the off notice even during
    // a load.
    const bool skeleton = !payload && !(failure && (failure->kind() == AnalyticsFailure::Kind::disabled || !m_store->isLoading()));
    // The side column needs the room and something to list, so the off and problem layouts go
    // without it. With it the block may grow to 820 + 168 + 24 = 1012, which leaves the sections
    // their 820.
    const bool sideColumn = m_width >= kSideNavFrom && (payload ? !payload->disabled : skeleton);
    // The side column widens the centred block by its own width and gap.
    m_block->setMaximumWidth(sideColumn ? 820 + 168 + 24 : payload && payload->disabled ? 768 : 820);  // the off layout is narrower
    if (sideColumn) {
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(24);
        row->addLayout(column, 1);
        auto *rail = new SetupNavRail;
        rail->setFixedWidth(168);
        QWidget *list = payload ? sideNavList(AnalyticsSetupFormat::visibleParts(payload->privacy.has_value())) : sideNavSkeleton();
        list->setParent(rail);
        // The list is placed by hand and doesn't count in any layout; this minimum keeps a short
        // page from cutting it off.
        rail->setMinimumHeight(list->sizeHint().height());
        rail->resized = [this] { placeSideNav(); };
        row->addWidget(rail);
        m_sideRail = rail;
        m_sideNav = list;
    } else {
        body->setLayout(column);
    }
    // A payload goes before any failure: when a later load fails, the page already shown stays.
    if (payload) {
        m_state = payload->disabled ? State::off : State::normal;
        // The steps draft starts over from the saved steps when they change (compared on what can
        // be edited) and after each saved steps write; unsaved edits go with it.
        QList<AnalyticsSetupStep::Editable> savedSteps;
        for (const AnalyticsSetupStep &step : payload->setup.steps)
            savedSteps.append(step.editable());
        AnalyticsSetupSectionState &state = sectionState();
        if (!m_steps || state.stepsDraftFrom != savedSteps || state.stepsSavesSeen != m_store->stepsSaves()) {
            m_steps = AnalyticsStepsDraft::fromSaved(payload->setup.steps);
            state.stepsDraftFrom = savedSteps;
            state.stepsSavesSeen = m_store->stepsSaves();
        }
        // Filled only while unset, so a rebuild doesn't overwrite a choice that is being made but
        // isn't saved yet.
        if (!m_mode) {
            m_mode = payload->setup.settings.sampleMode;
            m_percent = AnalyticsSetupFormat::samplePercentText(payload->setup.settings.sampleRate);
        }
        if (m_state == State::off)
            buildOff(column);
        else
            buildNormal(column);
    } else if (m_store->loadFailure() && m_store->loadFailure()->kind() == AnalyticsFailure::Kind::disabled) {
        // Off with no payload leaves nothing to build sections from, so the notice stands alone
        // instead of the layout of buildOff.
        m_state = State::off;
        column->addWidget(offNotice());
    } else if (m_store->loadFailure() && !m_store->isLoading()) {
        m_state = State::problem;
        auto *problem = new AnalyticsProblem(m_store->loadFailure()->text());
        problem->setObjectName(QStringLiteral("setupProblem"));
        connect(problem, &AnalyticsProblem::retry, this, [this] { startSetupAction(m_store->load()); });
        column->addWidget(problem);
    } else {
        // Nothing loaded yet, or a failure while a new load runs.
        m_state = State::loading;
        column->addWidget(new AnalyticsSetupSkeleton);
    }
    column->addStretch(1);
    // By now buildNormal may have moved unchanged sections out of the old body into this one.
    // Retiring the old body before that would take them along.
    m_column->addWidget(body);
    if (m_body) {
        // Out of the column at once (a widget of it may be running the change), gone later.
        kit::retire(m_body);
    }
    m_body = body;
    // The page turned into another state (analytics turned on or off, loaded, failed): the focus the
    // control that did it held goes to the page, unless that control has a successor by name.
    if (m_state != before)
        kit::takeHeldFocusUnlessNamed(this, this);
    // The side list follows the page row wherever the row moves.
    body->installEventFilter(this);
    if (area)
        area->verticalScrollBar()->setValue(scrolled);
    placeSideNav();
}

// The whole page when the server reports analytics as off without sending a setup. It is made anew
// on each rebuild, so all it shows, running actions included, is read from the stores here.
QWidget *AnalyticsSetupPage::offNotice()
{
    const std::optional<AnalyticsAppHeader> &header = m_app.app();
    const QString name = header ? header->name : QStringLiteral("this app");
    const AnalyticsAvailability availability = m_app.availability();
    // Whether data was kept is asked only of an availability of the off kind; any other counts as
    // not kept.
    const bool kept = availability.kind() == AnalyticsAvailability::Kind::off && availability.keptData();
    const bool canTurnOn = m_store->enableTarget().has_value();

    auto *actions = new QWidget;
    auto *stack = new QVBoxLayout(actions);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    if (canTurnOn) {
        auto *on = setupButton(QStringLiteral("Turn on analytics"), AppButtonVariant::primary);
        // A rebuild replaces the button, so its loading look has to come from the store and not
        // from the click.
        on->setLoading(m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::enable)));
        connect(on, &AppButton::clicked, this, [this] { startSetupAction(m_store->turnOn()); });
        buttons->addWidget(on);
    }
    auto *retry = setupButton(QStringLiteral("Try again"));
    retry->setLoading(m_store->isLoading());
    connect(retry, &AppButton::clicked, this, [this] { startSetupAction(m_store->load()); });
    buttons->addWidget(retry);
    auto *allApps = setupButton(QStringLiteral("All apps"), AppButtonVariant::ghost);
    connect(allApps, &AppButton::clicked, this, [this] { leave(); });
    buttons->addWidget(allApps);
    buttons->addStretch(1);
    stack->addLayout(buttons);
    stack->addWidget(new AnalyticsSetupNoticeText(m_store->notice(AnalyticsSetupStore::Section::of(SetupSectionKind::turnOn))));
    auto *notice = new AnalyticsEmptyState(QStringLiteral("pause.circle"), QStringLiteral("Analytics is off"),
                                           AnalyticsSetupFrameText::offMessage(name, kept, canTurnOn), actions);
    notice->setObjectName(QStringLiteral("setupOffNotice"));
    return notice;
}

// alertId counts only for the alert kind, where each rule has its own notice. The result is null
// when there is no notice, so the caller must test it before adding it to a layout.
QWidget *AnalyticsSetupPage::noticeFor(int sectionKind, qint64 alertId)
{
    const auto section = SetupSectionKind(sectionKind) == SetupSectionKind::alert ? AnalyticsSetupStore::Section::alert(alertId)
                                                                       : AnalyticsSetupStore::Section::of(SetupSectionKind(sectionKind));
    const auto notice = m_store->notice(section);
    if (!notice)
        return nullptr;
    // The line with its symbol: "exclamationmark.circle" in the danger colour for a failure.
    return new AnalyticsSetupNoticeText(notice);
}

// For links in the app key note. Any link with the in-app scheme leads to the feedback setup,
// whatever place it names; all others take the normal way through openLink. feedbackSetupAction,
// when set, replaces the frame's navigation.
void AnalyticsSetupPage::openAppKeyLink(const QString &link)
{
    if (QUrl(link.trimmed()).scheme() != QLatin1String(AnalyticsSetupLinks::inAppScheme)) {
        openLink(link);
        return;
    }
    if (feedbackSetupAction) {
        feedbackSetupAction(m_app.inboxID());
        return;
    }
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *frame = qobject_cast<AnalyticsAppView *>(w)) {
            frame->router().openFeedbackSetup(m_app.inboxID());
            return;
        }
}

void AnalyticsSetupPage::openLink(const QString &link)
{
    const auto target = AnalyticsSetupLinks::route(link);
    switch (target.kind) {
    case AnalyticsSetupLinks::Target::Kind::inApp:
        // The feedback place is the app's feedback setup, reached from the sidebar; the page
        // itself only knows its own parts.
        if (const auto part = AnalyticsSetupFormat::partFromRaw(target.place))
            go(*part);
        break;
    case AnalyticsSetupLinks::Target::Kind::browser:
        // The system gets only what route let through as a browser target: a valid http or https
        // address with a host.
        QDesktopServices::openUrl(target.url);
        break;
    case AnalyticsSetupLinks::Target::Kind::none:
        break;
    }
}

// Fills the column for a loaded setup that is on. The column must already belong to the new body,
// because adding a reused section to it is what takes that section out of the old one.
void AnalyticsSetupPage::buildNormal(QVBoxLayout *column)
{
    const auto &payload = *m_store->payload();
    const QList<Part> parts = AnalyticsSetupFormat::visibleParts(payload.privacy.has_value());
    const bool wide = m_width >= kSideNavFrom;
    if (!wide)
        column->addWidget(navMenuRow(parts));
    if (!payload.app.received)
        column->addWidget(checklistBar());
    // Collected apart from m_built, which sectionRow still reads for the previous build of each
    // part.
    QMap<Part, BuiltSection> built;
    for (const Part part : parts) {
        const BuiltSection row = sectionRow(part);
        m_sections.insert(part, row.widget);
        column->addWidget(row.widget);
        built.insert(part, row);
    }
    // Replaced as a whole, so that parts no longer on the page drop out; updateInPlace compares
    // its keys with the visible parts.
    m_built = built;
    // Set last: a non-null column tells updateInPlace that this body holds normal sections.
    m_sectionColumn = column;
}

// The cheap way through rebuild: it swaps single sections and leaves the body, the navigation and
// the other sections standing. It returns false, before changing anything, when the frame itself
// has to change, and rebuild then makes a new body.
bool AnalyticsSetupPage::updateInPlace()
{
    // Only a normal page whose frame stays as it is: the same navigation, checklist and parts.
    const auto &payload = m_store->payload();
    if (m_state != State::normal || !m_body || !m_sectionColumn || !payload || payload->disabled)
        return false;
    const bool wide = m_width >= kSideNavFrom;
    // A wide page must have the side list and no menu, a narrow one the reverse, and the checklist
    // must be there exactly while no event was received. When the first event arrives, received
    // turns true with the checklist still standing, both sides are equal and a full rebuild
    // removes it.
    if (wide != bool(m_sideNav) || wide == bool(m_navMenu) || payload->app.received == bool(m_checklist))
        return false;
    const QList<Part> parts = AnalyticsSetupFormat::visibleParts(payload->privacy.has_value());
    // The keys of a QMap come sorted, so this can match only as long as visibleParts lists the
    // parts in the order of the enum.
    if (parts != m_built.keys())
        return false;
    for (const Part part : parts) {
        // Comes back with the same widget when nothing the section shows has changed; the
        // comparison below relies on that.
        const BuiltSection row = sectionRow(part);
        QWidget *old = m_sections.value(part);
        if (row.widget != old) {
            // Only the changed section is replaced; the others keep their widgets and geometry. A
            // control of the old section that has the focus hands it to the control of the same
            // name in the new one (the section holds it until that one can take it).
            kit::replace(old, row.widget);
            row.widget->show();
            m_sections.insert(part, row.widget);
        }
        m_built.insert(part, row);
    }
    // A replaced section can change the height of the page, which limits how far down the list may
    // go.
    placeSideNav();
    return true;
}

// Gives the widget for one part, the one from the last build if its inputs are the same, else a
// new one. Whatever a section shows from the store, the payload or the page's drafts must be part
// of these inputs; a value left out would change without the section being built again.
AnalyticsSetupPage::BuiltSection AnalyticsSetupPage::sectionRow(Part part)
{
    const AnalyticsSetupResponse &payload = *m_store->payload();
    const bool folded = isFoldable(part) && !m_opened.contains(part);
    BuiltSection current;
    // The open state is part of the text, so folding or unfolding always makes a new widget. The
    // pause question belongs to the collection section alone and so changes only that one's
    // inputs.
    current.inputs = storeInputs(part) + (folded ? "|folded|" : "|open|") + sectionInputs(part)
                     + (part == Part::collection && m_confirmingPause ? "|pausing|" : "");
    // The long texts are compared as they are (at once when they are the same shared text) rather
    // than written out again on every change.
    if (part == Part::code)
        current.snippets = payload.snippets;
    if (part == Part::aiPrompt)
        current.prompt = payload.prompt;
    // For a part not built before, this adds an empty entry; its null widget fails the test below
    // and the section is built.
    const BuiltSection &previous = m_built[part];
    if (previous.widget && previous.inputs == current.inputs && previous.snippets == current.snippets && previous.prompt == current.prompt) {
        current.widget = previous.widget;
        return current;
    }
    QWidget *widget = nullptr;
    if (folded) {
        widget = foldedSection(part);
    } else {
        // Each case makes an unparented or newly built widget for the row; the false for the
        // alerts is the normal look, while buildOff passes true to show the rules paused.
        switch (part) {
        case Part::appKey: widget = appKeySection(); break;
        case Part::aiPrompt: widget = promptSection(); break;
        case Part::code: widget = codeSection(); break;
        case Part::events: widget = eventsSection(); break;
        case Part::check: widget = checkSection(); break;
        case Part::revenue: widget = revenueSection(); break;
        case Part::collection: widget = collectionSection(); break;
        case Part::steps: widget = stepsSection(); break;
        case Part::alerts: widget = alertsSection(false); break;
        case Part::privacy: widget = privacySection(); break;
        case Part::erase: widget = eraseSection(); break;
        case Part::turnOff: widget = turnOffSection(); break;
        }
        if (isFoldable(part))
            widget = openedSection(widget, part);
    }
    // Set after the wrapping, so the name is on the widget that stands in the column. Folded
    // header and opened box share it, which lets the focus pass from one to the other.
    widget->setObjectName(AnalyticsSetupFormat::rawValue(part));
    current.widget = widget;
    return current;
}

// Describes, as lines of text, what the store currently reports for a part. The text is only
// compared with the one from the last build, never read back, so its form is free as long as
// different states give different texts.
QByteArray AnalyticsSetupPage::storeInputs(Part part) const
{
    // The running actions, notices and field messages a section shows.
    QStringList parts;
    // Matches by the beginning of the name, so one prefix such as "alert." takes in each running
    // action whose name starts with it.
    const auto busyNamed = [&](const QString &prefix) {
        for (const auto &b : m_store->busy())
            if (b.name().startsWith(prefix))
                parts << QStringLiteral("busy:") + b.name();
    };
    // Kind and alert id go in with the text, so the same words on another rule still count as a
    // change.
    const auto noticeOf = [&](const AnalyticsSetupStore::Section &section) {
        if (const auto n = m_store->notice(section))
            parts << QStringLiteral("notice:%1:%2=").arg(int(section.kind)).arg(section.alertId) + n->text;
    };
    const auto fieldsNamed = [&](const QString &prefix) {
        for (auto it = m_store->fieldErrors().constBegin(); it != m_store->fieldErrors().constEnd(); ++it)
            if (it.key().startsWith(prefix))
                parts << QStringLiteral("field:") + it.key() + QLatin1Char('=') + it.value();
    };
    switch (part) {
    case Part::appKey:
        busyNamed(QStringLiteral("rotate"));
        noticeOf(AnalyticsSetupStore::Section::of(SetupSectionKind::appKey));
        break;
    case Part::revenue:
        busyNamed(QStringLiteral("revenue."));
        noticeOf(AnalyticsSetupStore::Section::of(SetupSectionKind::revenue));
        // The secret goes in as a hash number: a new one changes the inputs, but its text isn't
        // kept in m_built.
        if (const auto &secret = m_store->revenueSecret())
            parts << QStringLiteral("secret:") + secret->provider + QLatin1Char(':') + QString::number(qHash(secret->secret));
        break;
    case Part::collection:
        busyNamed(QStringLiteral("accepting"));
        busyNamed(QStringLiteral("sampling"));
        noticeOf(AnalyticsSetupStore::Section::of(SetupSectionKind::collection));
        fieldsNamed(QStringLiteral("events_sample"));
        break;
    case Part::steps:
        busyNamed(QStringLiteral("steps"));
        noticeOf(AnalyticsSetupStore::Section::of(SetupSectionKind::steps));
        fieldsNamed(QStringLiteral("steps"));
        fieldsNamed(QStringLiteral("custom_order"));
        break;
    case Part::alerts:
        busyNamed(QStringLiteral("alert."));
        // Each rule of the payload is asked for its own notice, as the alerts have no common one
        // here.
        if (const auto &p = m_store->payload())
            for (const auto &rule : p->alerts)
                noticeOf(AnalyticsSetupStore::Section::alert(rule.id));
        break;
    case Part::erase:
        busyNamed(QStringLiteral("erase"));
        noticeOf(AnalyticsSetupStore::Section::of(SetupSectionKind::erase));
        fieldsNamed(QStringLiteral("value"));
        break;
    case Part::turnOff:
        busyNamed(QStringLiteral("disable"));
        noticeOf(AnalyticsSetupStore::Section::of(SetupSectionKind::turnOff));
        break;
    // The prompt, code, events, check and privacy parts add nothing from the running state; they
    // change with the payload alone.
    default:
        break;
    }
    return parts.join(QLatin1Char('\n')).toUtf8();
}

// Describes what a part shows from the payload and from the page's unsaved drafts. It needs a
// loaded payload, which both callers of sectionRow make sure of.
QByteArray AnalyticsSetupPage::sectionInputs(Part part) const
{
    const AnalyticsSetupResponse &p = *m_store->payload();
    const AnalyticsSetup &s = p.setup;
    QByteArray out;
    switch (part) {
    case Part::appKey:
        out = json::encode(QList<QString>{s.appKey, s.apiBase, s.previousAppKey.value_or(QString()), s.previousKeyExpiresAt.value_or(QString()),
                                          QString::number(s.feedbackThreads)},
                           json::Keys::plain);
        break;
    case Part::aiPrompt:
        break;  // the prompt itself is compared apart
    case Part::code:
        break;  // the snippets themselves are compared apart; the view state rebuilds on its own
        break;
    case Part::events:
        out = json::encode(s.standardEvents, json::Keys::plain);
        break;
    case Part::check:
        // The sign tells a missing time from an empty one: missing gives "-", an empty string
        // gives "+".
        out = p.app.lastReceivedAt.value_or(QString()).toUtf8() + (p.app.lastReceivedAt ? "+" : "-");
        break;
    case Part::revenue:
        out = json::encode(s.revenue, json::Keys::plain) + QByteArray::number(s.moneyProviders);
        break;
    case Part::collection:
        // The mode and the percent text are the page's own draft, not the saved settings, so an
        // unsaved change also rebuilds the section.
        out = json::encode(s.settings, json::Keys::plain) + QByteArray::number(int(m_mode.value_or(AnalyticsSampleMode::autoMode)))
              + m_percent.toUtf8();
        break;
    case Part::steps: {
        out = json::encode(s.steps, json::Keys::plain) + QByteArray::number(s.maxSteps) + ':' + QByteArray::number(s.stepLabelMax);
        // The draft follows the saved steps, one line per step with tabs between its fields: a
        // hidden step with key "a" and label "Start" adds "a", "Start" and "h". Reordering,
        // renaming and hiding therefore all change the text.
        if (m_steps) {
            out += m_steps->customOrder ? "+custom" : "-custom";
            for (const auto &step : m_steps->steps)
                out += '\n' + step.key.toUtf8() + '\t' + step.label.toUtf8() + (step.hidden ? "\th" : "");
        }
        break;
    }
    case Part::alerts:
        out = json::encode(p.alerts, json::Keys::plain) + json::encode(p.thresholds, json::Keys::plain);
        break;
    case Part::privacy:
        out = (p.privacy ? json::encode(*p.privacy, json::Keys::plain) : QByteArray()) + s.privacyUrl.toUtf8();
        break;
    // Nothing of the payload is shown here; its running action, notice and field messages come
    // from storeInputs.
    case Part::erase:
        break;
    case Part::turnOff:
        out = QByteArray::number(s.recheckHours);
        break;
    }
    return out;
}

// The layout for a setup that is loaded but turned off. Its sections are made anew on each
// rebuild, since updateInPlace accepts only the normal state. Erasing stands open here, without a
// folded header.
void AnalyticsSetupPage::buildOff(QVBoxLayout *column)
{
    const auto &payload = *m_store->payload();
    QWidget *on = turnOnSection();
    column->addWidget(on);
    QWidget *erase = eraseSection();
    // Entered in m_sections so that go can find it; the alerts below are entered for the same
    // reason.
    m_sections.insert(Part::erase, erase);
    column->addWidget(erase);
    if (!payload.alerts.isEmpty()) {
        // Folded as in the normal layout, the rules shown paused.
        QWidget *alerts = m_opened.contains(Part::alerts) ? openedSection(alertsSection(true), Part::alerts) : foldedSection(Part::alerts);
        alerts->setObjectName(AnalyticsSetupFormat::rawValue(Part::alerts));
        m_sections.insert(Part::alerts, alerts);
        column->addWidget(alerts);
    }
}

namespace {

// The setup page of one app, in the main window's analytics frame as a user opens it; or, for the
// widths the window can't take and for the page while it loads (`framed` false), over its own
// store at `size` on the page background. `loaded`: wait for the setup (else the picture shows the
// page while it loads); `prepare` runs on the loaded page before the picture, `restore` after it.
struct SetupCapture {
    // Read only when framed is false, as is loaded: the framed picture takes the main window as it
    // is.
    QSize size{1180, 760};
    bool loaded = true;
    bool framed = true;
    std::function<void(AnalyticsSetupPage &)> prepare;
    std::function<void(AnalyticsSetupPage &)> restore;
};

// Takes one picture, either of the page in the main window or of a page of its own in a bare host
// widget. Both ways share shoot, so prepare and restore work the same in each.
void captureSetupPage(const ScreenshotBoth &save, const ScreenshotFrame &frame, qint64 inbox, const QString &name, const SetupCapture &capture)
{
    const AnalyticsPage page = AnalyticsPage::plain(AnalyticsPage::Kind::setup);
    const auto shoot = [&](AnalyticsSetupPage &view, QWidget &window) {
        if (capture.prepare) {
            capture.prepare(view);
            // Long enough for a jump started by prepare: 30 ms until go measures, then
            // kGoDurationMs of scrolling, with 270 ms to spare.
            settleScreenshot(AnalyticsSetupPage::kGoDurationMs + 300);
        }
        save(window, name);
        if (capture.restore) {
            capture.restore(view);
            settleScreenshot(300);
        }
    };
    if (capture.framed) {
        frame.open(inbox, page);
        // If the frame shows some other page, no picture is taken.
        if (AnalyticsSetupPage *view = frame.shown<AnalyticsSetupPage>())
            shoot(*view, *frame.window);
        return;
    }
    // Declared before the host, so it is destroyed after it; the page in the host refers to this
    // store.
    std::unique_ptr<AnalyticsAppStore> store = AnalyticsAppStore::forRoute(inbox, page);
    // The header is waited for even when the page itself is to be shown loading.
    QCoro::waitFor(store->refreshHeader());
    ScreenshotPageHost host;
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page scrolls in a page scroll area, as in the frame, padded as the frame's column is.
    auto *scroll = new QScrollArea(&host);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    kit::makePageScroll(scroll);
    makeScrollAreaTransparent(scroll);
    auto *padded = new QWidget;
    auto *column = new QVBoxLayout(padded);
    column->setContentsMargins(24, 0, 24, 24);
    // With loaded false the page starts no load and so stays on its skeleton.
    auto *view = new AnalyticsSetupPage(*store, padded, capture.loaded);
    column->addWidget(view);
    scroll->setWidget(padded);
    layout->addWidget(scroll);
    host.resize(capture.size);
    host.show();
    // A second and a half gives the load time to arrive; the skeleton only has to be laid out.
    settleScreenshot(capture.loaded ? 1500 : 100);
    shoot(*view, host);
    delete view;
}

// Picks the apps from the live index and takes the pictures one after another. If the index can't
// be read there is no app to show, and the function ends without pictures.
void captureSetupPages(const ScreenshotBoth &save, const ScreenshotFrame &frame)
{
    LiveAnalyticsService service(APIClient::shared());
    std::optional<AnalyticsIndexResponse> index;
    try {
        index = QCoro::waitFor(service.apps(std::nullopt, std::nullopt));
    } catch (...) {
        return;
    }
    // An app whose events arrive (side navigation, then scrolled to its collection; while it
    // loads; on narrower windows with the menu pill; turned off and on again), and one that never
    // sent an event (checklist).
    std::optional<qint64> busy, silent;
    // The first app of each sort wins. Either may be missing, and its pictures are then left out.
    for (const AnalyticsIndexApp &app : index->apps) {
        if (!busy && app.header.received)
            busy = app.header.id;
        if (!silent && !app.header.received)
            silent = app.header.id;
    }
    if (busy) {
        captureSetupPage(save, frame, *busy, QStringLiteral("analytics-setup"), SetupCapture{});
        SetupCapture collection;
        collection.prepare = [](AnalyticsSetupPage &view) { view.go(AnalyticsSetupFormat::Part::collection); };
        captureSetupPage(save, frame, *busy, QStringLiteral("analytics-setup-collection"), collection);
        // Pausing collection asks first: the question under the switch, then cancelled.
        SetupCapture pausing;
        pausing.prepare = [](AnalyticsSetupPage &view) {
            // The box is found by its label, which must stay the same as in the collection
            // section; otherwise the picture is taken without the question.
            for (QCheckBox *box : view.findChildren<QCheckBox *>())
                if (box->isVisible() && box->isChecked() && box->text() == QLatin1String("Collect new events from this app")) {
                    box->click();
                    // The click may rebuild the section, so the rest of the found list is not used
                    // after it.
                    break;
                }
            view.go(AnalyticsSetupFormat::Part::collection);
        };
        // Cancelling closes the question again, so collection is not paused by the picture. If the
        // question never opened, there is nothing to cancel.
        pausing.restore = [](AnalyticsSetupPage &view) {
            if (auto *confirm = view.findChild<FeedbackInlineConfirm *>(QStringLiteral("pauseConfirm")))
                confirm->cancelButton()->click();
        };
        captureSetupPage(save, frame, *busy, QStringLiteral("analytics-setup-pausing"), pausing);
        SetupCapture loading;
        loading.loaded = false;
        loading.framed = false;
        captureSetupPage(save, frame, *busy, QStringLiteral("analytics-setup-loading"), loading);
        SetupCapture menu;
        menu.size = QSize(900, 760);
        menu.framed = false;
        captureSetupPage(save, frame, *busy, QStringLiteral("analytics-setup-menu"), menu);
        SetupCapture narrow;
        // Less the 24 of padding on each side, this leaves the page at most 552 wide, below the
        // 720 where the compact layout begins; the 900 of the menu picture leaves up to 852, which
        // isn't compact.
        narrow.size = QSize(600, 760);
        narrow.framed = false;
        captureSetupPage(save, frame, *busy, QStringLiteral("analytics-setup-narrow"), narrow);
        // The screenshot account is a throw-away one: analytics goes off for the picture and on again.
        SetupCapture off;
        // Both calls wait for the server's answer, so the off state has been asked for and
        // answered before the picture, and turning on again before the next one.
        off.prepare = [](AnalyticsSetupPage &view) { QCoro::waitFor(view.store().turnOff()); };
        off.restore = [](AnalyticsSetupPage &view) { QCoro::waitFor(view.store().turnOn()); };
        captureSetupPage(save, frame, *busy, QStringLiteral("analytics-setup-off"), off);
    }
    if (silent)
        captureSetupPage(save, frame, *silent, QStringLiteral("analytics-setup-get-started"), SetupCapture{});
}

} // namespace

void registerAnalyticsSetupPages()
{
    // A second call must not add the screenshots twice; the page itself is registered on each
    // call.
    static bool screenshotsRegistered = false;
    if (!screenshotsRegistered)
        registerScreenshotCapture(&captureSetupPages);
    screenshotsRegistered = true;
    registerAnalyticsPage(AnalyticsPage::Kind::setup, [](AnalyticsAppStore &store, QWidget *parent) -> QWidget * {
        return new AnalyticsSetupPage(store, parent);
    });
}

#include "moc_AnalyticsSetupPage.cpp"
