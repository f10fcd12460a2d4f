// The alerts section: the alert rules, each with its switch and delete, paused while analytics is off.
#include "analytics/setup/page/AnalyticsSetupPage.h"

#include "analytics/setup/page/AnalyticsSetupPageParts.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "analytics/setup/AnalyticsSetupFormat.h"
#include "ui/Theme.h"
#include "ui/setup/FeedbackSetupControls.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

QWidget *AnalyticsSetupPage::alertsSection(bool paused)
{
    const auto &alerts = m_store->payload()->alerts;
    const auto [summary, firing] = AnalyticsSetupFormat::alertsSummary(alerts);
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::alerts),
                                             paused ? summary + QStringLiteral(" · paused while analytics is off")
                                                    : summary + (firing ? QStringLiteral(" · ") + *firing : QString()),
                                             false);
    for (const AnalyticsAlertRule &rule : alerts) {
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(setupText(AnalyticsSetupFormat::alertCondition(rule), 12.5, Theme::Role::textPrimary), 1);
        auto *enabled = new SetupCheckBox(QStringLiteral("On"), 12);
        enabled->setChecked(rule.enabled);
        enabled->setEnabled(!paused && !m_store->isBusy(AnalyticsSetupStore::Busy::alert(rule.id)));
        connect(enabled, &SetupCheckBox::toggled, this, [this, enabled, rule](bool on) {
            {
                const QSignalBlocker block(enabled);
                enabled->setChecked(!on);
            }
            startSetupAction(m_store->setAlertEnabled(rule, on));
        });
        row->addWidget(enabled);
        auto *remove = setupButton(QStringLiteral("Delete"), AppButtonVariant::ghost);
        remove->setEnabled(!m_store->isBusy(AnalyticsSetupStore::Busy::alert(rule.id)));
        connect(remove, &AppButton::clicked, this, [this, rule] { startSetupAction(m_store->deleteAlert(rule)); });
        row->addWidget(remove);
        auto *block = new QWidget;
        auto *blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->addWidget(line);
        if (QWidget *n = noticeFor(int(SetupSectionKind::alert), rule.id))
            blockColumn->addWidget(n);
        section->content()->addWidget(new FeedbackSetupRow(rule.event, std::nullopt, block, m_scroll->layoutContext()));
    }
    if (alerts.isEmpty())
        section->content()->addWidget(setupText(QStringLiteral("Add alert rules from the Events page.")));
    return section;
}
