// The sections about the data itself: privacy labels, erasing one user or install, turning
// analytics off, and turning it on again.
#include "analytics/setup/page/AnalyticsSetupPage.h"

#include "analytics/setup/page/AnalyticsSetupPageParts.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "analytics/setup/page/AnalyticsSetupLinks.h"
#include "analytics/setup/page/AnalyticsSetupTexts.h"
#include "ui/Theme.h"
#include "ui/setup/FeedbackSetupControls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

QWidget *AnalyticsSetupPage::privacySection()
{
    const AnalyticsPrivacyLabels &privacy = *m_store->payload()->privacy;
    auto *section = new FeedbackSetupSection(privacy.title, privacy.description.isEmpty() ? std::nullopt : std::optional<QString>(privacy.description), false);
    for (const auto &label : privacy.labels)
        section->content()->addWidget(new FeedbackSetupRow(label.title, std::nullopt, setupText(label.text), m_scroll->layoutContext()));
    if (privacy.note) {
        // The note links to the privacy page only for a web address; anything else stays text.
        const auto link = AnalyticsSetupLinks::privacyLink(m_store->payload()->setup.privacyUrl);
        const QString middle = link ? QStringLiteral("[%1](%2)").arg(setupMarkdownEscaped(privacy.note->link), setupMarkdownEscaped(link->toString()))
                                    : setupMarkdownEscaped(privacy.note->link);
        const QString text = setupMarkdownEscaped(privacy.note->before) + middle + setupMarkdownEscaped(privacy.note->after);
        auto *note = new SetupRichLabel([text] {
            return setupInlineMarkdownHtml(text, Theme::color(Theme::Role::textSecondary), Theme::color(Theme::Role::subtleFill));
        }, appFont(12));
        note->setObjectName(QStringLiteral("privacyNote"));
        connect(note, &QLabel::linkActivated, this, &AnalyticsSetupPage::openLink);
        section->content()->addWidget(note);
    }
    return section;
}

QWidget *AnalyticsSetupPage::eraseSection()
{
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::erase),
                                             QStringLiteral("For a privacy request: everything stored for one user id or one install."), true);
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto *kind = new QComboBox;
    kind->addItem(QStringLiteral("User id"), int(AnalyticsEraseKind::user));
    kind->addItem(QStringLiteral("Install id"), int(AnalyticsEraseKind::install));
    row->addWidget(kind);
    auto *value = new QLineEdit;
    value->setPlaceholderText(QStringLiteral("The id the app sent"));
    row->addWidget(value, 1);
    section->content()->addWidget(new FeedbackSetupRow(QStringLiteral("Whose data"), std::nullopt, line, m_scroll->layoutContext()));
    auto *error = new FeedbackSetupFieldError;
    error->showMessage(m_store->fieldError(QStringLiteral("value")));
    section->content()->addWidget(error);
    auto *erase = setupButton(QStringLiteral("Delete data…"), AppButtonVariant::destructive);
    erase->setEnabled(!m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::erase)));
    auto *actions = new FeedbackSetupActions(m_scroll->layoutContext());
    actions->add(erase);
    section->content()->addWidget(actions);
    connect(erase, &AppButton::clicked, this, [this, section, kind, value, actions] {
        const auto k = AnalyticsEraseKind(kind->currentData().toInt());
        if (value->text().trimmed().isEmpty())
            return;
        auto *confirm = new FeedbackInlineConfirm(QStringLiteral("Delete this data?"), AnalyticsSetupFormat::eraseWarning(k, value->text()),
                                                  QStringLiteral("Delete"), true);
        actions->hide();
        section->content()->addWidget(confirm);
        connect(confirm, &FeedbackInlineConfirm::cancelled, this, [this] {
            m_built.remove(Part::erase);
            rebuild();
        });
        connect(confirm, &FeedbackInlineConfirm::confirmed, this, [this, k, value] { startSetupAction(m_store->erase(k, value->text())); });
    });
    if (QWidget *n = noticeFor(int(SetupSectionKind::erase)))
        section->content()->addWidget(n);
    return section;
}

QWidget *AnalyticsSetupPage::turnOffSection()
{
    const AnalyticsSetup &setup = m_store->payload()->setup;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::turnOff), std::nullopt, true);
    section->content()->addWidget(setupText(AnalyticsSetupFormat::turnOffNote(setup)));
    auto *off = setupButton(QStringLiteral("Turn analytics off…"), AppButtonVariant::destructive);
    off->setEnabled(!m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::disable)));
    auto *actions = new FeedbackSetupActions(m_scroll->layoutContext());
    actions->add(off);
    section->content()->addWidget(actions);
    connect(off, &AppButton::clicked, this, [this, section, actions] {
        auto *confirm = new FeedbackInlineConfirm(QStringLiteral("Turn analytics off?"),
                                                  QStringLiteral("The app stops sending at its next send. Your data is kept."),
                                                  QStringLiteral("Turn off"), true);
        actions->hide();
        section->content()->addWidget(confirm);
        connect(confirm, &FeedbackInlineConfirm::cancelled, this, [this] {
            m_built.remove(Part::turnOff);
            rebuild();
        });
        connect(confirm, &FeedbackInlineConfirm::confirmed, this, [this] { turnOffAndLeave(); });
    });
    if (QWidget *n = noticeFor(int(SetupSectionKind::turnOff)))
        section->content()->addWidget(n);
    return section;
}

QWidget *AnalyticsSetupPage::turnOnSection()
{
    const auto &payload = *m_store->payload();
    auto *section = new FeedbackSetupSection(QStringLiteral("Analytics is off for %1").arg(payload.app.name),
                                             QStringLiteral("Its data is kept. Turn it on again to collect new events."), false);
    auto *on = setupButton(QStringLiteral("Turn analytics on"), AppButtonVariant::primary);
    on->setEnabled(m_store->enableTarget().has_value() && !m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::enable)));
    connect(on, &AppButton::clicked, this, [this] { startSetupAction(m_store->turnOn()); });
    auto *actions = new FeedbackSetupActions(nullptr);
    actions->add(on);
    section->content()->addWidget(actions);
    if (QWidget *n = noticeFor(int(SetupSectionKind::turnOn)))
        section->content()->addWidget(n);
    return section;
}
