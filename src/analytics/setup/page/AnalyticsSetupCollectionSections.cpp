// The collection section (accepting and sampling) and the onboarding steps.
#include "analytics/setup/page/AnalyticsSetupPage.h"

#include "analytics/setup/page/AnalyticsSetupPageParts.h"
#include "analytics/setup/page/AnalyticsSetupSectionState.h"
#include "analytics/setup/page/AnalyticsSetupSectionWidgets.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "analytics/setup/AnalyticsSetupFormat.h"
#include "platform/Graphemes.h"
#include "ui/Theme.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/RadioCard.h"
#include "ui/setup/SetupControls.h"

#include "ui/FlowLayout.h"
#include "ui/Formatting.h"
#include "ui/controls/Retire.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QComboBox>
#include <QHash>
#include <QPainter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// A step's row of the steps list, on a faint fill while the step is hidden.
class StepsSectionRow : public QWidget {
public:
    // The hidden flag is fixed for the row's life. Ticking Hide rebuilds the steps section, which
    // makes a new row with the new flag.
    explicit StepsSectionRow(bool hidden, QWidget *parent = nullptr) : QWidget(parent), m_hidden(hidden) {}

protected:
    // A visible step paints nothing and shows the list's own background. The fill is read from the
    // theme at each paint, so a repaint after a theme change has the right colour.
    void paintEvent(QPaintEvent *) override
    {
        if (!m_hidden)
            return;
        QPainter p(this);
        p.fillRect(rect(), Theme::opacity(Theme::subtleFill(), 0.4));
    }

private:
    bool m_hidden;
};

// A step's name field: 13 points, 9 inside, 30 high on a faint fill with a radius-6 edge, red
// while the server refused the name.
class StepsSectionLabelField : public SetupTextField {
public:
    // The invalid mark is decided when the field is built, from the error the store holds for this
    // step; typing in the field does not change it.
    StepsSectionLabelField(const QString &text, bool invalid, QWidget *parent = nullptr) : SetupTextField(text, invalid, 9, parent)
    {
        setFont(appFont(13));
        setFixedHeight(30);
        setMinimumWidth(120);
    }
};

// One sampling mode as the kit's radio card.
class AnalyticsSampleModeCard : public RadioCard {
public:
    // The title and the description are looked up by mode. A mode missing from the table would
    // give null pointers, which fromLatin1 turns into empty texts, so a new mode needs an entry in
    // texts() as well as a place in collectionSection's loop. The object name carries the mode's
    // raw value.
    AnalyticsSampleModeCard(AnalyticsSampleMode mode, bool selected, QWidget *parent = nullptr)
        : RadioCard(QString::fromLatin1(texts().value(mode).first), QString::fromLatin1(texts().value(mode).second), parent)
    {
        setObjectName(QStringLiteral("sampleMode:") + rawValue(mode));
        setSelected(selected);
    }

private:
    // Static, because the constructor calls it while initialising its base, before the card itself
    // exists. The table is built once, on first use, and its texts must stay within Latin-1.
    static const QHash<AnalyticsSampleMode, std::pair<const char *, const char *>> &texts()
    {
        static const QHash<AnalyticsSampleMode, std::pair<const char *, const char *>> all{
            {AnalyticsSampleMode::autoMode,
             {"Automatic", "If this month would run past your allowance, new installs are sampled so it lasts the month. Counts are scaled up."}},
            {AnalyticsSampleMode::fixed, {"Fixed share", "Always collect the same share of new installs, for a very large app."}},
            {AnalyticsSampleMode::off, {"Collect everything", "No sampling: every install until the monthly cap, then nothing until next month."}},
        };
        return all;
    }
};

} // namespace

// Builds the accepting switch and the sampling editor. The choice on screen lives in m_mode and
// m_percent and is sent only by Save, while the switch acts on the saved settings. Both drafts
// belong to the page, so they survive the rebuild that each click on a card causes.
QWidget *AnalyticsSetupPage::collectionSection()
{
    const AnalyticsCollectionSettings &settings = m_store->payload()->setup.settings;
    // A new saved mode or rate replaces the choice on screen; other saved changes keep it.
    const std::pair<AnalyticsSampleMode, std::optional<double>> saved{settings.sampleMode, settings.sampleRate};
    auto &seen = sectionState().savedSampling;
    // The first build has nothing to compare with and leaves the choice alone. Later, if the user
    // has picked a fixed share while the saved mode is still automatic, a reload with the same
    // saved values keeps that pick, but a changed saved mode or rate overwrites both mode and
    // percent.
    if (seen && *seen != saved) {
        m_mode = settings.sampleMode;
        m_percent = AnalyticsSetupFormat::samplePercentText(settings.sampleRate);
    }
    seen = saved;
    // From here on m_mode holds a value, which the dereferences below and in the handlers rely on.
    if (!m_mode)
        m_mode = settings.sampleMode;
    auto *section = new FeedbackSetupSection(
        AnalyticsSetupFormat::title(Part::collection),
        QStringLiteral("Every response tells the app whether to keep sending, so these reach builds already in the store too."), false);
    // The two kinds of work lock each other: while either runs, both the switch and Save sampling
    // are disabled. Each still shows progress for its own work only.
    const bool acceptingBusy = m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::accepting));
    const bool samplingBusy = m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::sampling));
    auto *accepting = new SetupCheckBox(QStringLiteral("Collect new events from this app"), 13);
    accepting->setObjectName(QStringLiteral("acceptingBox"));
    FeedbackInlineConfirm::asks(accepting);
    accepting->setChecked(settings.accepting);
    accepting->setEnabled(!acceptingBusy && !samplingBusy);
    connect(accepting, &SetupCheckBox::toggled, this, [this, accepting](bool on) {
        // The box shows the saved value until the server has it; pausing asks first.
        {
            // Putting the box back would emit toggled again without the blocker, and the handler
            // would then answer its own change.
            const QSignalBlocker block(accepting);
            accepting->setChecked(!on);
        }
        // Unticking opens the question and sends nothing; ticking closes a question that may be
        // open and sends the request at once. So a click on a ticked box leaves it ticked, with
        // "Pause collecting?" below it after the rebuild.
        m_confirmingPause = !on;
        if (on)
            startSetupAction(m_store->setAccepting(true));
        rebuild();
    });
    // The same sentence serves as the row's hint and as the detail of the pause question.
    const QString recheck = AnalyticsSetupFormat::recheckText(m_store->payload()->setup.recheckHours);
    auto *acceptingBox = new QWidget;
    auto *acceptingStack = new QVBoxLayout(acceptingBox);
    acceptingStack->setContentsMargins(0, 0, 0, 0);
    acceptingStack->setSpacing(8);
    acceptingStack->addWidget(accepting);
    if (m_confirmingPause) {
        auto *confirm = new FeedbackInlineConfirm(QStringLiteral("Pause collecting?"), recheck, QStringLiteral("Pause"), false);
        confirm->setObjectName(QStringLiteral("pauseConfirm"));
        confirm->askedBy(accepting->objectName());
        confirm->setBusy(acceptingBusy);
        connect(confirm, &FeedbackInlineConfirm::cancelled, this, [this] {
            m_confirmingPause = false;
            rebuild();
        });
        // Guards against the page being destroyed while the pause request is awaited; the
        // coroutine tests the pointer before touching the page again.
        QPointer<AnalyticsSetupPage> page(this);
        connect(confirm, &FeedbackInlineConfirm::confirmed, this, [page] {
            // The guarded pointer is passed as a parameter so that it is copied into the
            // coroutine's frame; a captured one would vanish with the temporary lambda at the
            // first suspension.
            [](QPointer<AnalyticsSetupPage> self) -> QCoro::Task<void> {
                QCoro::Task<bool> pausing = self->m_store->setAccepting(false);
                const bool paused = co_await std::move(pausing);
                // A failed pause leaves the question open.
                if (self && paused) {
                    self->m_confirmingPause = false;
                    self->rebuild();
                }
            }(page);
        });
        acceptingStack->addWidget(confirm);
    }
    section->content()->addWidget(new FeedbackSetupRow(QStringLiteral("Collect events"), recheck + QStringLiteral(" Your data stays."),
                                                       acceptingBox, m_context));

    // Sampling: the three modes as cards, the fixed share's field, and Save.
    auto *samplingBox = new QWidget;
    auto *samplingStack = new QVBoxLayout(samplingBox);
    samplingStack->setContentsMargins(0, 0, 0, 0);
    samplingStack->setSpacing(12);
    auto *cards = new QWidget;
    cards->setObjectName(QStringLiteral("sampleModeCards"));
    cards->setAccessibleName(QStringLiteral("Sampling"));
    auto *cardsLine = new QBoxLayout(QBoxLayout::LeftToRight, cards);
    cardsLine->setContentsMargins(0, 0, 0, 0);
    cardsLine->setSpacing(8);
    // The order of this list is the order on screen. Exactly the card whose mode equals the draft
    // is selected.
    for (AnalyticsSampleMode mode : {AnalyticsSampleMode::autoMode, AnalyticsSampleMode::fixed, AnalyticsSampleMode::off}) {
        auto *card = new AnalyticsSampleModeCard(mode, *m_mode == mode);
        // Picks a mode in the draft only. The rebuild is needed because the share field exists for
        // the fixed mode alone.
        connect(card, &AnalyticsSampleModeCard::clicked, this, [this, mode] {
            m_mode = mode;
            rebuildSection(Part::collection);
        });
        cardsLine->addWidget(card, 1);
    }
    // Only the direction of the existing layout changes, so going between narrow and wide keeps
    // the cards and needs no rebuild.
    FeedbackSetupLayout::follow(m_context, cards, [cardsLine](bool compact) {
        cardsLine->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    });
    samplingStack->addWidget(cards);

    // The allowed percentages depend on the app's minimum rate, so the field's hint, its check and
    // its error text all use this one pair.
    const auto [lower, upper] = AnalyticsSetupFormat::samplePercentRange(settings.minRate);
    // Reads m_mode and m_percent at each call, so its answer follows the typing. Outside the fixed
    // mode it is false, so a bad percentage left in the draft does not block saving another mode.
    // The bounds are copied by name because structured bindings cannot be captured directly in
    // C++17.
    const auto percentInvalid = [this, lower = lower, upper = upper] {
        return *m_mode == AnalyticsSampleMode::fixed && !AnalyticsSetupFormat::wholeNumber(m_percent, lower, upper);
    };
    auto *save = new AppButton(samplingBusy ? QStringLiteral("Saving...") : QStringLiteral("Save sampling"), std::nullopt,
                               AppButtonVariant::outline, AppButtonSize::small);
    save->setObjectName(QStringLiteral("saveSampling"));
    save->setLoading(samplingBusy);
    // Save needs no work in progress, a valid share and a real change against the saved sampling.
    // The saved settings are fetched again at each call, since the reference taken at the top
    // points into a payload that may have been replaced by then.
    const auto saveEnabled = [this, percentInvalid, acceptingBusy, samplingBusy] {
        const AnalyticsCollectionSettings &saved = m_store->payload()->setup.settings;
        return !acceptingBusy && !samplingBusy && !percentInvalid()
               && AnalyticsSetupFormat::samplingChanged(*m_mode, m_percent, saved.sampleMode, saved.sampleRate);
    };
    save->setEnabled(saveEnabled());
    // Mode and percentage are read at the moment of the click, so edits made since the build are
    // included.
    connect(save, &AppButton::clicked, this, [this] { startSetupAction(m_store->saveSampling(*m_mode, m_percent)); });
    // Switching to another mode removes the field but not m_percent, so coming back to the fixed
    // share shows the text that was there.
    if (*m_mode == AnalyticsSampleMode::fixed) {
        auto *share = new QWidget;
        auto *shareStack = new QVBoxLayout(share);
        shareStack->setContentsMargins(0, 0, 0, 0);
        shareStack->setSpacing(4);
        auto *shareLine = new QHBoxLayout;
        shareLine->setSpacing(8);
        shareLine->addWidget(new ThemedLabel(QStringLiteral("Collect"), appFont(13), Theme::Role::textPrimary));
        auto *percent = new SetupPercentField(m_percent, 30);
        percent->setObjectName(QStringLiteral("samplePercent"));
        percent->setAccessibleName(QStringLiteral("Share of new installs, in percent"));
        percent->setToolTip(AnalyticsSetupFormat::percentRangeHint(lower, upper));
        // A copy of the server's complaint as it stood when the section was built. Typing does not
        // clear it: the field stays marked while this copy is set, even if the new number is
        // within the range.
        const auto serverError = m_store->fieldError(QStringLiteral("events_sample_rate"));
        percent->setInvalid(serverError.has_value() || percentInvalid());
        shareLine->addWidget(percent);
        shareLine->addWidget(new ThemedLabel(QStringLiteral("% of new installs"), appFont(13), Theme::Role::textPrimary));
        shareLine->addStretch(1);
        shareStack->addLayout(shareLine);
        auto *error = new FeedbackSetupFieldError;
        error->setObjectName(QStringLiteral("samplePercentError"));
        // The range message goes first, because it speaks about the text now in the field; the
        // server's message shows once the number is in range.
        const auto errorText = [percentInvalid, serverError, lower = lower, upper = upper]() -> std::optional<QString> {
            if (percentInvalid())
                return AnalyticsSetupFormat::percentRangeError(lower, upper);
            return serverError;
        };
        error->showMessage(errorText());
        shareStack->addWidget(error);
        // Typing updates this block in place, so the field keeps its focus.
        connect(percent, &QLineEdit::textEdited, this, [this, percent, error, save, errorText, saveEnabled, serverError, percentInvalid](const QString &t) {
            // The draft has to be stored first, since percentInvalid, errorText and saveEnabled
            // all read m_percent and not the signal's text.
            m_percent = t;
            percent->setInvalid(serverError.has_value() || percentInvalid());
            error->showMessage(errorText());
            save->setEnabled(saveEnabled());
        });
        samplingStack->addWidget(share);
    }
    samplingStack->addWidget(save, 0, Qt::AlignLeft);
    // The hint is made from the applied rate in the saved settings, so it does not move with the
    // choice being edited.
    auto *samplingRow = new FeedbackSetupRow(QStringLiteral("Sampling"), AnalyticsSetupFormat::samplingHint(settings.appliedRate), samplingBox,
                                             m_context);
    samplingRow->setObjectName(QStringLiteral("samplingRow"));
    section->content()->addWidget(samplingRow);
    if (QWidget *n = noticeFor(int(SetupSectionKind::collection)))
        section->content()->addWidget(n);
    return section;
}

// Shows m_steps, the page's draft, and compares it with the saved steps in the payload. Names,
// hiding and order change the draft, and Save sends it whole. Row handlers address steps by index,
// so each change of order must be followed by a rebuild that gives the rows new indexes. m_steps
// has to be set before this is called.
QWidget *AnalyticsSetupPage::stepsSection()
{
    const AnalyticsSetup &setup = m_store->payload()->setup;
    const bool saving = m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::steps));
    auto *section = new FeedbackSetupSection(
        AnalyticsSetupFormat::title(Part::steps),
        QStringLiteral("The funnel's columns, as your app sends them in onboarding_step. Rename them here (the app keeps sending the same "
                       "keys), change the order, or hide one. Up to %1 steps per app.")
            .arg(setup.maxSteps),
        false);
    // Without steps there is nothing to edit or save, so the section ends here, but a notice for
    // it is still shown.
    if (m_steps->steps.isEmpty()) {
        auto *empty = new SetupListFrame(true);
        empty->setObjectName(QStringLiteral("stepsEmpty"));
        auto *pad = new QVBoxLayout(empty);
        pad->setContentsMargins(12, 14, 12, 14);
        const QString text = QStringLiteral("No steps yet. They show up here once the app sends its first `onboarding_step` from a release build.");
        // The HTML holds theme colours, so it is passed as a function that can make it again, not
        // as a finished text.
        pad->addWidget(new SetupRichLabel([text] {
            return setupInlineMarkdownHtml(text, Theme::color(Theme::Role::textSecondary), Theme::color(Theme::Role::subtleFill));
        }, appFont(13)));
        section->content()->addWidget(empty);
        if (QWidget *n = noticeFor(int(SetupSectionKind::steps)))
            section->content()->addWidget(n);
        return section;
    }

    // Created before the rows because their name fields refresh it as the user types; it gets its
    // place in the footer further down.
    auto *save = new AppButton(saving ? QStringLiteral("Saving...") : QStringLiteral("Save steps"), std::nullopt, AppButtonVariant::outline,
                               AppButtonSize::small);
    save->setObjectName(QStringLiteral("stepsSave"));
    save->setLoading(saving);
    // Enabled while the draft differs from the saved steps; a label edit updates it in place.
    const auto refreshSave = [this, save, saving] {
        save->setEnabled(!saving && m_steps->differsFrom(m_store->payload()->setup.steps));
    };
    // Sets the first state; after this, name edits call it again, while hiding and moving rebuild
    // the section and with it the button.
    refreshSave();

    auto *list = new SetupListFrame;
    list->setObjectName(QStringLiteral("stepsList"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(1);
    QFont mono = monospacedFont(12);
    const int count = int(m_steps->steps.size());
    for (int i = 0; i < count; ++i) {
        const auto &step = m_steps->steps[i];
        auto *rowWidget = new StepsSectionRow(step.hidden);
        rowWidget->setObjectName(QStringLiteral("stepRow:") + step.key);
        auto *rowColumn = new QVBoxLayout(rowWidget);
        rowColumn->setContentsMargins(12, 7, 12, 7);
        rowColumn->setSpacing(4);
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        // Positions are shown from 1, so the step at index 0 reads "1". The number follows the
        // draft's order and counts hidden steps too.
        auto *position = new ThemedLabel(QString::number(i + 1), tabularDigits(appFont(12)), Theme::Role::textSecondary);
        position->setFixedWidth(18);
        line->addWidget(position);
        auto *key = new ThemedLabel(step.key, mono, step.hidden ? Theme::Role::textSecondary : Theme::Role::textPrimary);
        key->setElided(Qt::ElideMiddle);
        key->setFixedWidth(150);
        key->setToolTip(step.key);
        line->addWidget(key);
        // The error's path uses the index from 0: the row numbered 3 asks for "steps.2.label".
        const auto labelError = m_store->fieldError(QStringLiteral("steps.%1.label").arg(i));
        auto *label = new StepsSectionLabelField(step.label, bool(labelError));
        label->setObjectName(QStringLiteral("stepLabel:") + step.key);
        // An empty name shows the step's key in its place, in the placeholder style.
        label->setPlaceholderText(step.key);
        label->setAccessibleName(QStringLiteral("Name for ") + step.key);
        // A limit of zero or less means that names are not cut.
        const qint64 limit = setup.stepLabelMax;
        // Cuts by grapheme and not by QChar, so a character made of several code points is kept
        // whole or dropped whole. With a limit of 3, "abcd" becomes "abc" in both the field and
        // the draft.
        connect(label, &QLineEdit::textEdited, this, [this, i, label, limit, refreshSave](const QString &t) {
            const QString cut = limit > 0 ? platform::firstGraphemes(t, limit) : t;
            // The field is rewritten only when something was cut, because setText moves the cursor
            // to the end. It does not emit textEdited, so the handler is not entered again.
            if (cut != t)
                label->setText(cut);
            // The index was taken when the row was built, and the draft may have become shorter
            // since; a stale index is ignored.
            if (i < m_steps->steps.size())
                m_steps->steps[i].label = cut;
            refreshSave();
        });
        line->addWidget(label, 1);
        auto *hide = new SetupCheckBox(QStringLiteral("Hide"), 12);
        hide->setObjectName(QStringLiteral("stepHide:") + step.key);
        hide->setLabelSymbol(QStringLiteral("eye.slash"), 11);
        hide->setAccessibleName(QStringLiteral("Hide ") + step.key);
        hide->setChecked(step.hidden);
        // Hiding changes the row's fill and the key's colour, which are set at build time, so this
        // rebuilds the section, whereas a name edit must not, or the field would lose its focus.
        connect(hide, &SetupCheckBox::toggled, this, [this, i](bool on) {
            if (i < m_steps->steps.size())
                m_steps->steps[i].hidden = on;
            rebuildSection(Part::steps);
        });
        line->addWidget(hide);
        auto *moves = new QHBoxLayout;
        moves->setSpacing(0);
        auto *up = new AppButton(std::nullopt, QStringLiteral("arrow.up"), AppButtonVariant::ghost, AppButtonSize::icon);
        up->setAccessibilityLabel(QStringLiteral("Move ") + step.key + QStringLiteral(" up"));
        up->setObjectName(QStringLiteral("stepUp:") + step.key);
        up->setEnabled(i > 0);
        // Swaps the step with the one above: at index 2 it goes to 1 and the other drops to 2.
        // Setting customOrder marks the order as the user's own, which brings up the footer's
        // button for the app's order and changes the note.
        connect(up, &AppButton::clicked, this, [this, i] {
            if (i > 0 && i < m_steps->steps.size()) {
                m_steps->steps.move(i, i - 1);
                m_steps->customOrder = true;
                rebuildSection(Part::steps);
            }
        });
        auto *down = new AppButton(std::nullopt, QStringLiteral("arrow.down"), AppButtonVariant::ghost, AppButtonSize::icon);
        down->setAccessibilityLabel(QStringLiteral("Move ") + step.key + QStringLiteral(" down"));
        down->setObjectName(QStringLiteral("stepDown:") + step.key);
        down->setEnabled(i + 1 < count);
        connect(down, &AppButton::clicked, this, [this, i] {
            // The target index must exist for move, so the last step stays put. The test uses the
            // draft's size at the click, not the count taken when the rows were built.
            if (i + 1 < m_steps->steps.size()) {
                m_steps->steps.move(i, i + 1);
                m_steps->customOrder = true;
                rebuildSection(Part::steps);
            }
        });
        moves->addWidget(up);
        moves->addWidget(down);
        line->addLayout(moves);
        rowColumn->addLayout(line);
        if (labelError) {
            auto *error = new FeedbackSetupFieldError(*labelError);
            // Puts the message under the name field: 18 for the position, 10 spacing, 150 for the
            // key and 10 spacing make 188. Changing one of those widths means changing this too.
            error->setContentsMargins(188, 0, 0, 0);
            rowColumn->addWidget(error);
        }
        rows->addWidget(rowWidget);
    }
    section->content()->addWidget(list);
    // One message at most for the list as a whole: an error on the steps wins, and one on the
    // custom order is shown when there is none.
    auto listError = m_store->fieldError(QStringLiteral("steps"));
    if (!listError)
        listError = m_store->fieldError(QStringLiteral("custom_order"));
    if (listError)
        section->content()->addWidget(new FeedbackSetupFieldError(*listError));

    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("stepsFooter"));
    // The footer flows, so Save, the order button and the note go onto further lines when the page
    // is narrow.
    auto *flow = new FlowLayout(8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    footer->setLayout(flow);
    // Sends the draft as it is at the click, including name edits made without a rebuild.
    connect(save, &AppButton::clicked, this, [this] { startSetupAction(m_store->saveSteps(*m_steps)); });
    flow->addWidget(save);
    if (m_steps->customOrder) {
        auto *order = new AppButton(QStringLiteral("Use the app's order"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small);
        // Back in the app's order it goes: the steps' Save, which now has something to save, takes the focus.
        kit::setFocusSuccessor(order, {save->objectName()}, kit::SuccessorOrder::afterItself);
        connect(order, &AppButton::clicked, this, [this] {
            // Replaces the draft only; the store gets the new order when the user saves.
            m_steps = m_steps->inUsageOrder(m_store->payload()->setup.steps);
            rebuildSection(Part::steps);
        });
        flow->addWidget(order);
    }
    auto *note = new ThemedLabel((m_steps->customOrder ? QStringLiteral("Your order.") : QStringLiteral("Ordered by the index your app sends."))
                                     + QStringLiteral(" A hidden step is only left out of the funnel; its data stays."),
                                 appFont(12), Theme::Role::textSecondary);
    note->setObjectName(QStringLiteral("stepsOrderNote"));
    // The minimum width set below decides when the note wraps: a text 300 wide asks for 302 and
    // stays on one line, while one 500 wide asks for 380 and may wrap.
    note->setWordWrap(true);
    note->setMinimumHeight(28);
    // Wrapped only when the footer is narrower than the note: up to 380 wide it keeps one line.
    note->setMinimumWidth(std::min(380, QFontMetrics(note->font()).horizontalAdvance(note->text()) + 2));
    flow->addWidget(note);
    section->content()->addWidget(footer);
    // The notice goes last, under the footer with the Save button; the empty state above places it
    // under its frame.
    if (QWidget *n = noticeFor(int(SetupSectionKind::steps)))
        section->content()->addWidget(n);
    return section;
}
