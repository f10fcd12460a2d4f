/*
 * Runs a wizard made of a step machine, a progress indicator and a frame that shows one step
 * widget at a time. A step reports back through callbacks. The view then asks OnboardingFlow for
 * the next step, reading from the store which keys are in place, and showStep replaces the widget
 * only if the step really changed. Changes in the store reach the step on show in place, so typed
 * text is kept. The issuer text lives in the flow, which lets it outlast the step widgets.
 * Skipping and finishing are passed on to the store.
 */
#include "onboarding/OnboardingWizard.h"

#include "app/AppContext.h"
#include "app/signin/SignInWidgets.h"
#include "appstoreconnect/AdminKeyStore.h"
#include "onboarding/OnboardingSteps.h"
#include "onboarding/WizardSteps.h"
#include "ui/Theme.h"
#include "ui/controls/FocusOrder.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/lux/LuxButton.h"
#include "ui/lux/LuxFrame.h"
#include "ui/controls/Retire.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

// ---- OnboardingFlow -------------------------------------------------------------------------

void OnboardingFlow::chooseInitialStep(bool adminKeyPresent, bool readOnlyReady, const std::optional<QString> &connectionIssuer)
{
    if (adminKeyPresent)
        m_step = readOnlyReady ? Step::sync : Step::readOnly;
    else
        m_step = readOnlyReady ? Step::admin : Step::intro;
    prefillIssuer(connectionIssuer);
}

bool OnboardingFlow::prefillIssuer(const std::optional<QString> &connectionIssuer)
{
    // Text already held wins: a connection reported later must not overwrite what the user typed.
    // A missing or empty connection issuer changes nothing and gives false, so the caller has no
    // field to refresh.
    if (!m_issuer.isEmpty() || !connectionIssuer || connectionIssuer->isEmpty())
        return false;
    m_issuer = *connectionIssuer;
    return true;
}

void OnboardingFlow::advance(bool adminKeyPresent, bool readOnlyReady)
{
    // Both flags are passed in at each call, since a key may have been added by the very step that
    // is now finished.
    switch (m_step) {
    case Step::intro:
        // Two steps can be passed over at once from here: with both keys in place intro leads
        // straight to sync, with the read-only key alone it leads to admin.
        m_step = !readOnlyReady ? Step::readOnly : (!adminKeyPresent ? Step::admin : Step::sync);
        break;
    case Step::readOnly: m_step = adminKeyPresent ? Step::sync : Step::admin; break;
    case Step::admin: m_step = Step::sync; break;
    // The last step has no successor. Its own callback ends the wizard through finish() instead,
    // and an advance() here leaves the step unchanged.
    case Step::sync: break;
    }
}

void OnboardingFlow::back(bool readOnlyReady)
{
    switch (m_step) {
    case Step::intro: break;
    case Step::readOnly: m_step = Step::intro; break;
    // Passes over readOnly when its key is in place, as advance() does on the way forward from
    // intro.
    case Step::admin: m_step = readOnlyReady ? Step::intro : Step::readOnly; break;
    // Goes to admin whether or not that key is present, unlike advance(), which may have come here
    // past it.
    case Step::sync: m_step = Step::admin; break;
    }
}

// ---- StepIndicator --------------------------------------------------------------------------

namespace {
// Sizes of the indicator: four capsules of 26 with three gaps of 5 make a row 119 wide. sizeHint()
// and paintEvent() must use the same sum, or the row is no longer centred in the room asked for.
constexpr int kCapsuleWidth = 26;
constexpr int kCapsuleHeight = 3;
constexpr int kCapsuleGap = 5;
constexpr int kTextGap = 6;
// The page margin starts at 40 on every side. Only the top and bottom ones shrink, down to
// kLeastPageMargin, when fitPageMargins() finds the window too short.
constexpr int kPageMargin = 40;
constexpr int kLeastPageMargin = 16;
constexpr int kColumnWidth = 560;

// Gives nothing while the store holds no integrations or these have no connection, which
// prefillIssuer() takes as "leave the text alone".
std::optional<QString> issuerOf(const OnboardingStore &store)
{
    const auto &i = store.integrations();
    if (!i || !i->connection)
        return std::nullopt;
    return i->connection->issuerId;
}
} // namespace

StepIndicator::StepIndicator(QWidget *parent) : QWidget(parent), m_animation(new QVariantAnimation(this))
{
    // The indicator is laid by hand over the top bar, outside the bar's layout, so the mouse has
    // to reach whatever it may cover.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Each tick of the animation moves m_shown, the position the capsules are painted from.
    // m_index jumps at once and drives the text.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toReal();
        update();
    });
    // Needed here because setStep(0) returns early on a new indicator and would leave it without a
    // name.
    setAccessibleName(text());
}

QString StepIndicator::text() const
{
    return QStringLiteral("Step %1 of %2").arg(m_index + 1).arg(OnboardingStore::stepCount);
}

// The resting opacities, with no animation: for index 1 of four steps they are 0.4, 1.0, 0.12,
// 0.12. They match what paintEvent() reaches once m_shown equals the index.
QList<qreal> StepIndicator::capsuleOpacities(int index)
{
    QList<qreal> out;
    for (int i = 0; i < OnboardingStore::stepCount; ++i)
        out << (i == index ? 1.0 : (i < index ? 0.4 : 0.12));
    return out;
}

void StepIndicator::setStep(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    setAccessibleName(text());
    const int duration = kit::motionDuration(250);
    // A running animation is stopped first and the new one starts from m_shown, wherever that had
    // got to. Going from 0 to 1 and back at 0.6 therefore runs from 0.6 to 0 without a jump.
    m_animation->stop();
    // With no duration there is nothing to animate: the position is set directly, as no
    // valueChanged would be relied on to bring it there.
    if (duration <= 0) {
        m_shown = index;
        update();
        return;
    }
    m_animation->setDuration(duration);
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(qreal(index));
    m_animation->start();
    // Repaints the text for the new step now; the capsules follow with the animation.
    update();
}

QSize StepIndicator::sizeHint() const
{
    const QFontMetrics fm(appFont(11, 500));
    const int capsules = OnboardingStore::stepCount * kCapsuleWidth + (OnboardingStore::stepCount - 1) * kCapsuleGap;
    // The width is measured on a fixed text, not on text(), so the indicator keeps its size and
    // place from step to step.
    return QSize(qMax(capsules, fm.horizontalAdvance(QStringLiteral("Step 4 of 4"))), fm.height() + kTextGap + kCapsuleHeight);
}

void StepIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = appFont(11, 500);
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(Theme::luxTextSecondary());
    p.drawText(QRect(0, 0, width(), fm.height()), Qt::AlignCenter, text());
    const int total = OnboardingStore::stepCount * kCapsuleWidth + (OnboardingStore::stepCount - 1) * kCapsuleGap;
    // Centres the row of capsules; in a widget wider than 119 the spare room is halved on both
    // sides.
    qreal x = (width() - total) / 2.0;
    const qreal y = fm.height() + kTextGap;
    for (int i = 0; i < OnboardingStore::stepCount; ++i) {
        // Opacity follows the animated position: full at the current step, 40 % behind, 12 % ahead.
        const qreal d = i - m_shown;
        // Here d is the capsule's distance from the animated position, and within one step of it
        // the opacity is blended linearly. Halfway from step 0 to step 1 (m_shown 0.5), capsule 0
        // has d -0.5 and gets 1 - 0.6 * 0.5 = 0.7, and capsule 1 has d 0.5 and gets 1 - 0.88 * 0.5
        // = 0.56.
        const qreal opacity = d <= -1 ? 0.4 : d >= 1 ? 0.12 : d <= 0 ? 1.0 + (0.4 - 1.0) * -d : 1.0 + (0.12 - 1.0) * d;
        QPainterPath path;
        path.addRoundedRect(QRectF(x, y, kCapsuleWidth, kCapsuleHeight), 1.5, 1.5);
        p.fillPath(path, QColor(255, 255, 255, int(255 * opacity)));
        x += kCapsuleWidth + kCapsuleGap;
    }
}

// ---- OnboardingWizardView -------------------------------------------------------------------

OnboardingWizardView::OnboardingWizardView(OnboardingStore &store, AppContext &context, QWidget *parent)
    : QWidget(parent), m_store(store), m_context(context)
{
    setObjectName(QStringLiteral("onboardingWizard"));
    // Always the dark kit, whatever the appearance (scroll bars and fields included).
    setPalette(Theme::paletteFor(true));
    setAccessibleName(QStringLiteral("Set up Quenmoor"));
    auto *backdrop = new LuxBackdrop(this);
    // Kept out of the layout, so it has to be lowered beneath its siblings and given its size by
    // hand, here in the constructor and again in resizeEvent().
    backdrop->lower();

    auto *v = new QVBoxLayout(this);
    // Each step's content is made after the wizard's own buttons below it: Tab reads the step
    // first, as it shows.
    kit::keepFocusInReadingOrder(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    m_topBar = new QWidget(this);
    m_topBar->setFixedHeight(56);
    auto *top = new QHBoxLayout(m_topBar);
    top->setContentsMargins(84, 0, 20, 0);
    top->setSpacing(9);
    top->addWidget(new LuxBrandMark(24, false, m_topBar));
    top->addWidget(signin::plainLabel(QStringLiteral("Quenmoor"), 14, 600, Theme::luxText(), m_topBar));
    top->addStretch(1);
    m_skip = new LuxButton(QStringLiteral("Skip for now"), LuxButtonVariant::ghost, LuxButtonSize::small, m_topBar);
    top->addWidget(m_skip);
    // Deliberately not added to the bar's layout: placeIndicator() centres it on the whole bar,
    // which the layout could not do with a brand and a button of different widths at its ends.
    m_indicator = new StepIndicator(m_topBar);
    v->addWidget(m_topBar);
    v->addWidget(signin::hairline(this));

    m_scroll = new QScrollArea(this);
    kit::makePageScroll(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent: the scroll area takes ownership in setWidget() below.
    auto *page = new signin::ScrollPage;
    m_page = page;
    auto *pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    auto *column = new QWidget(page);
    m_column = column;
    column->setMaximumWidth(kColumnWidth);
    m_stepHolder = new QVBoxLayout(column);
    m_stepHolder->setContentsMargins(0, 0, 0, 0);
    pageRow->addStretch(1);
    // The large stretch gives the column nearly all the width until it reaches its maximum of 560.
    // Past that, the two equal stretches share the rest and keep it centred.
    pageRow->addWidget(column, 1000);
    pageRow->addStretch(1);
    m_scroll->setWidget(page);
    page->setAutoFillBackground(false);  // setWidget turned it on
    v->addWidget(m_scroll, 1);
    // The room above and below the step follows the window's height and the step's.
    m_scroll->viewport()->installEventFilter(this);
    // The column gets a LayoutRequest when the step inside it changes its size needs, which no
    // resize of the viewport would tell.
    column->installEventFilter(this);

    v->addWidget(signin::hairline(this));
    auto *bottomBar = new QWidget(this);
    bottomBar->setFixedHeight(56);
    auto *bottom = new QHBoxLayout(bottomBar);
    bottom->setContentsMargins(20, 0, 20, 0);
    m_back = new LuxButton(QStringLiteral("Back"), LuxButtonVariant::secondary, LuxButtonSize::small, bottomBar);
    m_back->setSystemImage(QStringLiteral("chevron.left"));
    bottom->addWidget(m_back);
    bottom->addStretch(1);
    bottom->addWidget(signin::plainLabel(QStringLiteral("You can finish this later in Settings"), 12, 400, Theme::luxTextTertiary(), bottomBar));
    v->addWidget(bottomBar);

    connect(m_skip, &QAbstractButton::clicked, this, &OnboardingWizardView::skip);
    connect(m_back, &QAbstractButton::clicked, this, &OnboardingWizardView::back);
    connect(&m_store, &OnboardingStore::connectionIssuerChanged, this, [this] {
        // True only if the flow had no issuer yet, so a field with typed text is never replaced. A
        // read-only step on show is updated in place, and steps made later read the issuer from
        // the flow.
        if (m_flow.prefillIssuer(issuerOf(m_store))) {
            if (auto *ro = qobject_cast<ReadOnlyKeyStep *>(m_stepView.data()))
                ro->setIssuer(m_flow.issuer());
        }
    });
    connect(&m_store, &OnboardingSource::changed, this, &OnboardingWizardView::storeChanged);

    // The first step is chosen last, since showStep() uses the holder, the indicator, the Back
    // button and the scroll area made above.
    m_adminKeyPresent = m_store.adminKeyPresent();
    m_flow.chooseInitialStep(m_adminKeyPresent, m_store.readOnlyReady(), issuerOf(m_store));
    showStep();

    // The backdrop fills the wizard behind everything else.
    backdrop->setGeometry(rect());
}

void OnboardingWizardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (auto *backdrop = findChild<LuxBackdrop *>(QString(), Qt::FindDirectChildrenOnly))
        backdrop->setGeometry(rect());
    placeIndicator();
}

int OnboardingWizardView::verticalMarginFor(int viewportHeight, int stepHeight)
{
    // With a step 500 high, a viewport of 700 leaves 100 on each side, cut to 40; one of 540
    // leaves 20, used as it is; one of 480 leaves -10, raised to 16, and the page scrolls.
    return std::clamp((viewportHeight - stepHeight) / 2, kLeastPageMargin, kPageMargin);
}

void OnboardingWizardView::fitPageMargins()
{
    auto *row = qobject_cast<QBoxLayout *>(m_page->layout());
    QWidget *viewport = m_scroll->viewport();
    // Without a height that depends on the width, heightForWidth() gives no usable number, and a
    // viewport with no width yet has nothing to measure against.
    if (!row || !row->hasHeightForWidth() || viewport->width() <= 0)
        return;
    // What the scroll area measures: the page's height for the viewport's width, less the room
    // kept now.
    const QMargins margins = row->contentsMargins();
    // The current margins are taken off so that the result does not depend on the last fit: a page
    // of 580 with margins of 40 and one of 532 with margins of 16 both mean a step of 500.
    const int step = m_page->heightForWidth(viewport->width()) - margins.top() - margins.bottom();
    const int vertical = verticalMarginFor(viewport->height(), step);
    // Setting margins asks for a new layout, so it is done only when a value really changes.
    if (vertical != margins.top() || vertical != margins.bottom())
        row->setContentsMargins(margins.left(), vertical, margins.right(), vertical);
}

bool OnboardingWizardView::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_scroll->viewport() && event->type() == QEvent::Resize) || (watched == m_column && event->type() == QEvent::LayoutRequest))
        fitPageMargins();
    // The events are only observed: they go on to the viewport and the column, which still need
    // them.
    return QWidget::eventFilter(watched, event);
}

void OnboardingWizardView::placeIndicator()
{
    const QSize hint = m_indicator->sizeHint();
    m_indicator->setGeometry((m_topBar->width() - hint.width()) / 2, (m_topBar->height() - hint.height()) / 2, hint.width(), hint.height());
}

void OnboardingWizardView::storeChanged()
{
    // The steps follow the store in place: the typed values of a form stay.
    const bool admin = m_store.adminKeyPresent();
    // The cast finds out which step is on show and gives null when there is none. The intro and
    // admin steps take nothing from the store while they show, so they have no branch.
    if (auto *ro = qobject_cast<ReadOnlyKeyStep *>(m_stepView.data())) {
        const auto &i = m_store.integrations();
        ro->setConnection(i ? i->connection : std::nullopt, i ? i->health : std::nullopt);
    } else if (auto *sync = qobject_cast<OnboardingSyncStep *>(m_stepView.data())) {
        sync->setKeys(m_store.readOnlyReady(), admin);
        sync->setCountry(m_store.country());
    }
    m_adminKeyPresent = admin;
}

void OnboardingWizardView::showStep()
{
    using Step = OnboardingStore::Step;
    // The call often comes from a button inside the step being replaced, so that step's code may
    // still be running while it is retired.
    kit::retire(m_stepView);
    QWidget *view = nullptr;
    // The key steps call back after work that may outlast the wizard, so their callbacks test this
    // pointer, not a bare this.
    QPointer<OnboardingWizardView> self(this);
    switch (m_flow.step()) {
    case Step::intro:
        view = new IntroStep([this] { advance(); }, [this] { skip(); });
        break;
    case Step::readOnly: {
        const auto &i = m_store.integrations();
        auto *step = new ReadOnlyKeyStep(
            m_store.api(), m_flow.issuer(), i ? i->connection : std::nullopt, i ? i->health : std::nullopt,
            [self](IntegrationsResponse answer) {
                if (!self)
                    return;
                // The answer must be stored before advance(), which asks the store whether the
                // read-only key is ready in order to pick the next step.
                self->m_store.setIntegrations(std::move(answer));
                // The store's change may have taken the wizard away already (then it is going).
                if (self)
                    self->advance();
            },
            [this] { advance(); });
        // Each edit is written to the flow, so the text is there again in the admin step or when
        // the user comes back to this one.
        connect(step, &ReadOnlyKeyStep::issuerEdited, this, [this](const QString &t) { m_flow.setIssuer(t); });
        view = step;
        break;
    }
    case Step::admin: {
        auto *step = new AdminKeyStep(m_flow.issuer(), [self] {
            if (self)
                self->advance();
        });
        connect(step, &AdminKeyStep::issuerEdited, this, [this](const QString &t) { m_flow.setIssuer(t); });
        view = step;
        break;
    }
    case Step::sync:
        view = new OnboardingSyncStep(m_store.country(), m_store.readOnlyReady(), m_store.adminKeyPresent(), [this] { finish(); },
                            OwnedAppsImporter::shared());
        break;
    }
    // The new step is recorded before it is shown, so that storeChanged() and stepView() refer to
    // it and no longer to the retired one.
    m_stepView = view;
    m_stepHolder->addWidget(view);
    // The layout shows a new child only later, from the event loop. Showing it here lets it take
    // the focus below.
    view->show();
    // The enum value serves as the index, so the steps must be numbered from 0 in the order in
    // which they appear.
    m_indicator->setStep(int(m_flow.step()));
    m_back->setVisible(m_flow.step() != Step::intro);
    // The scroll area is shared by the steps, so a new one would otherwise open at the old one's
    // scroll position.
    m_scroll->verticalScrollBar()->setValue(0);
    // The control that moved to this step (a step's own button, Back, which goes on the first step)
    // hands the focus to the control of its name here, else to the step's first control.
    kit::takeHeldFocusUnlessNamed(view, this);
}

void OnboardingWizardView::advance()
{
    const auto before = m_flow.step();
    m_flow.advance(m_store.adminKeyPresent(), m_store.readOnlyReady());
    // Rebuilding the same step would throw away what was typed in it, so nothing happens when the
    // flow stays put, as it does on sync.
    if (m_flow.step() != before)
        showStep();
}

void OnboardingWizardView::back()
{
    const auto before = m_flow.step();
    m_flow.back(m_store.readOnlyReady());
    if (m_flow.step() != before)
        showStep();
}

void OnboardingWizardView::skip()
{
    // Neither the flow nor the view changes here: the store alone records the skip, and taking the
    // wizard away is left to whoever follows the store.
    m_store.skip();
}

void OnboardingWizardView::finish()
{
    m_store.finish(m_context.router);
}

// Qt passes a child's Tab up through its parents, so presses in the wizard's controls arrive here
// and stop before the window's own handling.
bool OnboardingWizardView::focusNextPrevChild(bool next)
{
    QWidget *from = QApplication::focusWidget();
    // With the focus nowhere or outside the wizard, the search starts at the wizard itself and so
    // finds its first or last control.
    if (!from || !isAncestorOf(from))
        from = this;
    // The focus chain is a ring through the whole window. The walk ends when it comes back to
    // where it began, having passed over the widgets outside the wizard.
    for (QWidget *w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        // A widget with a focus proxy is passed over because the proxy has its own place in the
        // chain; stopping at both would visit the same control twice.
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && !w->focusProxy() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

#include "moc_OnboardingWizard.cpp"
