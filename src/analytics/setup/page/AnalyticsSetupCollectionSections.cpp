// The collection section (accepting and sampling) and the onboarding steps.
#include "analytics/setup/page/AnalyticsSetupPage.h"

#include "analytics/setup/page/AnalyticsSetupPageParts.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "analytics/setup/AnalyticsSetupFormat.h"
#include "ui/Theme.h"
#include "ui/setup/FeedbackSetupControls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace {

// Cuts a text to `limit` user-perceived characters (an emoji or accented letter is never split).
QString setupGraphemeCut(const QString &text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == limit)
            return text.left(finder.position());
    }
    return text;
}

} // namespace

QWidget *AnalyticsSetupPage::collectionSection()
{
    const AnalyticsCollectionSettings &settings = m_store->payload()->setup.settings;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::collection), std::nullopt, false);
    auto *accepting = new SetupCheckBox(QStringLiteral("Collect new events from this app"), 13);
    accepting->setChecked(settings.accepting);
    accepting->setEnabled(!m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::accepting)));
    const bool acceptingBusy = m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::accepting));
    connect(accepting, &SetupCheckBox::toggled, this, [this, accepting](bool on) {
        // The box shows the saved value until the server has it; pausing asks first.
        {
            const QSignalBlocker block(accepting);
            accepting->setChecked(!on);
        }
        m_confirmingPause = !on;
        if (on)
            startSetupAction(m_store->setAccepting(true));
        rebuild();
    });
    const QString recheck = QStringLiteral("Stopping takes effect at the app's next send. Resuming reaches apps when they check back, "
                                           "within %1 hours; events in between are not collected.")
                                .arg(m_store->payload()->setup.recheckHours);
    auto *acceptingBox = new QWidget;
    auto *acceptingStack = new QVBoxLayout(acceptingBox);
    acceptingStack->setContentsMargins(0, 0, 0, 0);
    acceptingStack->setSpacing(8);
    acceptingStack->addWidget(accepting);
    if (m_confirmingPause) {
        auto *confirm = new FeedbackInlineConfirm(QStringLiteral("Pause collecting?"), recheck, QStringLiteral("Pause"), false);
        confirm->setObjectName(QStringLiteral("pauseConfirm"));
        confirm->setBusy(acceptingBusy);
        connect(confirm, &FeedbackInlineConfirm::cancelled, this, [this] {
            m_confirmingPause = false;
            rebuild();
        });
        QPointer<AnalyticsSetupPage> page(this);
        connect(confirm, &FeedbackInlineConfirm::confirmed, this, [page] {
            [](QPointer<AnalyticsSetupPage> self) -> QCoro::Task<void> {
                const bool paused = co_await self->m_store->setAccepting(false);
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
                                                       acceptingBox, m_scroll->layoutContext()));
    auto *modeBox = new QWidget;
    auto *modeLine = new QHBoxLayout(modeBox);
    modeLine->setContentsMargins(0, 0, 0, 0);
    auto *mode = new QComboBox;
    mode->addItem(QStringLiteral("Automatic"), int(AnalyticsSampleMode::autoMode));
    mode->addItem(QStringLiteral("Fixed share"), int(AnalyticsSampleMode::fixed));
    mode->addItem(QStringLiteral("No sampling"), int(AnalyticsSampleMode::off));
    mode->setCurrentIndex(mode->findData(int(*m_mode)));
    connect(mode, &QComboBox::activated, this, [this, mode](int) {
        m_mode = AnalyticsSampleMode(mode->currentData().toInt());
        rebuild();
    });
    modeLine->addWidget(mode);
    const auto [lower, upper] = AnalyticsSetupFormat::samplePercentRange(settings.minRate);
    if (*m_mode == AnalyticsSampleMode::fixed) {
        auto *percent = new QLineEdit(m_percent);
        percent->setMaximumWidth(80);
        connect(percent, &QLineEdit::textEdited, this, [this](const QString &t) { m_percent = t; });
        modeLine->addWidget(percent);
        modeLine->addWidget(setupText(QStringLiteral("%  ") + AnalyticsSetupFormat::percentRangeHint(lower, upper), 12));
    }
    modeLine->addStretch(1);
    section->content()->addWidget(new FeedbackSetupRow(QStringLiteral("Sampling"),
                                                       QStringLiteral("Now collecting %1% of new installs.")
                                                           .arg(AnalyticsSetupFormat::samplePercentText(settings.appliedRate)),
                                                       modeBox, m_scroll->layoutContext()));
    auto *error = new FeedbackSetupFieldError;
    error->showMessage(m_store->fieldError(QStringLiteral("events_sample_rate")));
    section->content()->addWidget(error);
    auto *save = setupButton(QStringLiteral("Save sampling"), AppButtonVariant::primary);
    save->setEnabled(AnalyticsSetupFormat::samplingChanged(*m_mode, m_percent, settings.sampleMode, settings.sampleRate)
                     && !m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::sampling)));
    connect(save, &AppButton::clicked, this, [this] { startSetupAction(m_store->saveSampling(*m_mode, m_percent)); });
    auto *actions = new FeedbackSetupActions(m_scroll->layoutContext());
    actions->add(save);
    section->content()->addWidget(actions);
    if (QWidget *n = noticeFor(int(SetupSectionKind::collection)))
        section->content()->addWidget(n);
    return section;
}

QWidget *AnalyticsSetupPage::stepsSection()
{
    const AnalyticsSetup &setup = m_store->payload()->setup;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::steps),
                                             QStringLiteral("Name the steps the app reports, hide the ones the funnel should skip. Up to %1 steps.")
                                                 .arg(setup.maxSteps),
                                             false);
    if (m_steps->steps.isEmpty()) {
        section->content()->addWidget(setupText(QStringLiteral("No onboarding steps reported yet.")));
        return section;
    }
    for (int i = 0; i < m_steps->steps.size(); ++i) {
        const auto &step = m_steps->steps[i];
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLineEdit(step.label);
        label->setPlaceholderText(step.key);
        const qint64 limit = setup.stepLabelMax;
        connect(label, &QLineEdit::textEdited, this, [this, i, label, limit](const QString &t) {
            const QString cut = setupGraphemeCut(t, limit);
            if (cut != t)
                label->setText(cut);
            m_steps->steps[i].label = cut;
        });
        row->addWidget(label, 1);
        auto *hidden = new SetupCheckBox(QStringLiteral("Hidden"), 12);
        hidden->setChecked(step.hidden);
        connect(hidden, &SetupCheckBox::toggled, this, [this, i](bool on) { m_steps->steps[i].hidden = on; });
        row->addWidget(hidden);
        auto *rowBlock = new QWidget;
        auto *rowColumn = new QVBoxLayout(rowBlock);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->addWidget(line);
        if (const auto error = m_store->fieldError(QStringLiteral("steps.%1.label").arg(i)))
            rowColumn->addWidget(new FeedbackSetupFieldError(*error));
        section->content()->addWidget(new FeedbackSetupRow(step.key, std::nullopt, rowBlock, m_scroll->layoutContext()));
    }
    if (const auto error = m_store->fieldError(QStringLiteral("steps")))
        section->content()->addWidget(new FeedbackSetupFieldError(*error));
    auto *actions = new FeedbackSetupActions(m_scroll->layoutContext());
    auto *save = setupButton(QStringLiteral("Save steps"), AppButtonVariant::primary);
    save->setEnabled(!m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::steps)));
    connect(save, &AppButton::clicked, this, [this] { startSetupAction(m_store->saveSteps(*m_steps)); });
    actions->add(save);
    auto *order = setupButton(QStringLiteral("Use the app's order"), AppButtonVariant::ghost);
    connect(order, &AppButton::clicked, this, [this] {
        m_steps = m_steps->inUsageOrder(m_store->payload()->setup.steps);
        rebuild();
    });
    actions->add(order);
    auto *revert = setupButton(QStringLiteral("Revert"), AppButtonVariant::ghost);
    connect(revert, &AppButton::clicked, this, [this] {
        m_steps = AnalyticsStepsDraft::fromSaved(m_store->payload()->setup.steps);
        rebuild();
    });
    actions->add(revert);
    section->content()->addWidget(actions);
    if (QWidget *n = noticeFor(int(SetupSectionKind::steps)))
        section->content()->addWidget(n);
    return section;
}
