// The alerts section: each alert rule with its status dot, its event (opening the Events page),
// its on switch, its kind and threshold editor with Save, its volume and last firing, and an
// inline confirmation before deleting; an empty state that leads to the Events page. Also the
// folded header's summary of the rules.
#include "analytics/setup/page/AnalyticsSetupPage.h"

#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/frame/AnalyticsClock.h"
#include "analytics/setup/AnalyticsSetupFormat.h"
#include "analytics/setup/page/AnalyticsSetupPageParts.h"
#include "analytics/setup/page/AnalyticsSetupSectionState.h"
#include "analytics/setup/page/AnalyticsSetupSectionWidgets.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/Retire.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SymbolView.h"
#include "ui/setup/SetupControls.h"
#include "ui/controls/KitPaint.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The label is returned without a parent; the layout it is added to gives it one. Its primary
// colour is a starting value, which alertRow replaces by the rule's enabled state.
ThemedLabel *alertsEventFontLabel(const QString &event)
{
    QFont mono = monospacedFont(12, 500);
    auto *label = new ThemedLabel(event, mono, Theme::Role::textPrimary);
    return label;
}

} // namespace

// Key for a row's draft, its open delete question and its object names. It joins id, kind and
// threshold, so a rule with id 7 and a threshold of 40 ends in ":40", and one without a threshold
// ends in ":-". Saving a new kind or threshold therefore makes a new key, and the old draft is
// dropped with the old key. The enabled flag is left out, so flipping the switch does not throw
// away an unsaved edit.
QString analyticsAlertRowIdentity(const AnalyticsAlertRule &rule)
{
    return QString::number(rule.id) + QLatin1Char(':') + rawValue(rule.kind) + QLatin1Char(':')
           + (rule.thresholdPercent ? QString::number(*rule.thresholdPercent) : QStringLiteral("-"));
}

// Created on first use and kept by the page, so drafts, open questions and the last seen sampling
// settings outlive the widgets, which are thrown away with each new build of a section.
AnalyticsSetupSectionState &AnalyticsSetupPage::sectionState()
{
    if (!m_sectionState)
        m_sectionState = std::make_shared<AnalyticsSetupSectionState>();
    return *m_sectionState;
}

// The handlers call this after changing state that decides which widgets a section has. The
// contains check matters because operator[] would otherwise add an entry for a part that has not
// been built yet.
void AnalyticsSetupPage::rebuildSection(Part part)
{
    // The section's row stays in the column (the page is not built anew, the scroll position
    // stays); only its inputs are forgotten, so the next pass builds it again.
    if (m_built.contains(part))
        m_built[part].inputs = QByteArrayLiteral("|stale|");
    rebuild();
}

// Builds the whole section from the store's current payload. Old state is pruned before the rows
// are made, because alertRow adds a draft for each identity that lacks one. The paused flag
// changes the subtitle alone; the rows stay editable.
QWidget *AnalyticsSetupPage::alertsSection(bool paused)
{
    const auto &alerts = m_store->payload()->alerts;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::alerts),
                                             paused ? QStringLiteral("Not checked while analytics is off. They start again when you turn it on.")
                                                    : QStringLiteral("Mail and your webhook when an event drops, spikes or stops arriving."),
                                             false);
    // Drafts and confirmations of rows that are gone (deleted, or saved under a new identity) go too.
    AnalyticsSetupSectionState &state = sectionState();
    QSet<QString> rows;
    for (const AnalyticsAlertRule &rule : alerts)
        rows.insert(analyticsAlertRowIdentity(rule));
    // A draft survives as long as its identity is still among the rules, so a reload that leaves a
    // rule's kind and threshold alone keeps what the user was typing.
    state.alertDrafts.removeIf([&](const auto &it) { return !rows.contains(it.key()); });
    // An open delete question closes by itself when its rule disappears or is saved with another
    // kind or threshold.
    state.confirmingAlertDelete.intersect(rows);

    if (alerts.isEmpty()) {
        auto *empty = new SetupListFrame(true);
        empty->setObjectName(QStringLiteral("alertsEmpty"));
        auto *stack = new QVBoxLayout(empty);
        stack->setContentsMargins(12, 22, 12, 22);
        stack->setSpacing(10);
        auto *bell = new QWidget;
        bell->setFixedSize(40, 40);
        auto *bellLine = new QHBoxLayout(bell);
        bellLine->setContentsMargins(0, 0, 0, 0);
        bellLine->addWidget(new SymbolView(QStringLiteral("bell.badge"), 16, Theme::Role::textSecondary), 0, Qt::AlignCenter);
        bell->setAutoFillBackground(false);
        bell->setStyleSheet(QString());
        stack->addWidget(bell, 0, Qt::AlignHCenter);
        stack->addWidget(new ThemedLabel(QStringLiteral("No alerts yet"), appFont(13, 500), Theme::Role::textPrimary), 0, Qt::AlignHCenter);
        auto *toEvents = setupButton(QStringLiteral("Alert me from Events"));
        // The delete question in alertRow names this button as its last focus target, so the two
        // names must stay equal.
        toEvents->setObjectName(QStringLiteral("alertsNew"));
        // No event is passed, so the Events page opens without one chosen; the event button in
        // each row passes its own.
        connect(toEvents, &AppButton::clicked, this, [this] { m_app.open(AnalyticsPage::events(std::nullopt)); });
        stack->addWidget(toEvents, 0, Qt::AlignHCenter);
        section->content()->addWidget(empty);
        return section;
    }
    auto *list = new SetupListFrame(false);
    list->setObjectName(QStringLiteral("alertsList"));
    auto *stack = new QVBoxLayout(list);
    stack->setContentsMargins(1, 1, 1, 1);
    stack->setSpacing(1);  // the divider's line
    for (qsizetype i = 0; i < alerts.size(); ++i)
        stack->addWidget(alertRow(alerts[i], i == 0));
    section->content()->addWidget(list);
    return section;
}

// Builds one row from two sources: the saved rule drives the dot, the switch and the condition
// text, while the draft drives the pills, the threshold and Save. The rule refers into the store's
// payload, so handlers that run later capture a copy of it, and they look the draft up again by
// identity.
QWidget *AnalyticsSetupPage::alertRow(const AnalyticsAlertRule &rule, bool)
{
    AnalyticsSetupSectionState &state = sectionState();
    const QString identity = analyticsAlertRowIdentity(rule);
    // Seeded from the rule the first time only. On later builds the draft is already there and
    // must not be overwritten, or a rebuild would undo the user's unsaved edit.
    if (!state.alertDrafts.contains(identity))
        state.alertDrafts.insert(identity, AnalyticsAlertDraft::fromRule(rule));
    // A copy for laying out this build. Edits made afterwards go to the entry in alertDrafts, not
    // to this value.
    const AnalyticsAlertDraft draft = state.alertDrafts.value(identity);
    const AnalyticsAlertThresholds thresholds = m_store->payload()->thresholds;
    // Looked up by the rule's id and not by its identity, so an edited threshold does not affect
    // the lookup.
    const bool busy = m_store->isBusy(AnalyticsSetupStore::Busy::alert(rule.id));
    // A rule that was switched off while its state still says "firing" is shown as quiet, in the
    // dot, the spoken name and the last firing text alike.
    const bool firing = rule.enabled && rule.state == QLatin1String("firing");
    const QString condition = AnalyticsSetupFormat::alertCondition(rule);
    // The range belongs to the draft's kind, not the saved one, so picking another pill brings
    // that kind's limits at once. Without a range there is no threshold field and nothing can be
    // invalid. With bounds of 10 and 90, for example, a draft of "95" is invalid.
    const auto range = thresholds.range(draft.kind);
    const bool invalid = range && !AnalyticsSetupFormat::wholeNumber(draft.threshold, range->lower, range->upper);

    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("alertRow:") + identity);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    // Head: status dot, event, switch, delete.
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    // The colour is passed as a function, so it is worked out from the theme when it is asked for
    // and not frozen at build time.
    head->addWidget(new SetupStatusDot(8, [firing] {
        if (firing)
            return Theme::color(Theme::Role::negativeRed);
        QColor c = Theme::color(Theme::Role::textPrimary);
        c.setAlphaF(0.2);
        return c;
    }), 0, Qt::AlignVCenter);
    auto *event = new SetupFocusRingButton;
    auto *eventLine = new QHBoxLayout(event);
    eventLine->setContentsMargins(0, 0, 0, 0);
    ThemedLabel *eventName = alertsEventFontLabel(rule.event);
    eventName->setColorRole(rule.enabled ? Theme::Role::textPrimary : Theme::Role::textSecondary);
    // Eliding in the middle keeps both the start and the end of a long event name readable.
    eventName->setElided(Qt::ElideMiddle);
    eventName->setObjectName(QStringLiteral("alertEvent"));
    eventLine->addWidget(eventName);
    event->setToolTip(QStringLiteral("Open in Events"));
    // The dot tells of a firing alert by colour alone, so the spoken name has to say it too.
    event->setAccessibleName(rule.event + (firing ? QStringLiteral(", alert firing") : QString()) + QStringLiteral(", open in Events"));
    event->setCursor(Qt::PointingHandCursor);
    const QString eventKey = rule.event;
    connect(event, &PlainButton::clicked, this, [this, eventKey] { m_app.open(AnalyticsPage::events(eventKey)); });
    head->addWidget(event, 1);
    head->addSpacing(8);
    auto *enabled = new SetupCheckBox(QStringLiteral("On"), 12);
    enabled->setChecked(rule.enabled);
    enabled->setEnabled(!busy);
    enabled->setAccessibleName(QStringLiteral("Alert on ") + rule.event + QStringLiteral(": ") + condition);
    enabled->setObjectName(QStringLiteral("alertOn:") + QString::number(rule.id));
    connect(enabled, &SetupCheckBox::toggled, this, [this, enabled, rule](bool on) {
        // The switch shows the saved value until the server has the new one.
        {
            // Without the blocker, setChecked would emit toggled again and this handler would run
            // a second time with the opposite value.
            const QSignalBlocker block(enabled);
            enabled->setChecked(!on);
        }
        startSetupAction(m_store->setAlertEnabled(rule, on));
    });
    head->addWidget(enabled);
    auto *trash = new AppButton(std::nullopt, QStringLiteral("trash"), AppButtonVariant::ghost, AppButtonSize::small);
    trash->setToolTip(QStringLiteral("Delete"));
    trash->setAccessibleName(QStringLiteral("Delete the alert on ") + rule.event + QStringLiteral(": ") + condition);
    trash->setEnabled(!busy);
    trash->setObjectName(QStringLiteral("alertTrash:") + identity);
    FeedbackInlineConfirm::asks(trash);
    // Nothing is deleted here. The click records the open question, and the rebuild makes alertRow
    // add the confirmation at the end of the row.
    connect(trash, &AppButton::clicked, this, [this, identity] {
        sectionState().confirmingAlertDelete.insert(identity);
        rebuildSection(Part::alerts);
    });
    head->addWidget(trash);
    column->addLayout(head);

    // Editor: kind, threshold, Save; volume and last firing. Dimmed (still usable) while off.
    auto *editor = new QWidget;
    editor->setObjectName(QStringLiteral("alertEditor"));
    auto *editorLine = new QHBoxLayout(editor);
    editorLine->setContentsMargins(18, 0, 0, 0);
    editorLine->setSpacing(10);
    // The pills carry the kinds as ints, and selectionChanged hands the int back to be cast to the
    // enum, so both sides must use the same enum values.
    auto *kind = new SegmentedPills({{QStringLiteral("Drop"), int(AnalyticsAlertKind::drop)},
                                     {QStringLiteral("Spike"), int(AnalyticsAlertKind::spike)},
                                     {QStringLiteral("Stopped"), int(AnalyticsAlertKind::stopped)}},
                                    int(draft.kind));
    kind->setEnabled(!busy);
    kind->setAccessibleName(QStringLiteral("Alert on ") + rule.event + QStringLiteral(" when"));
    // Changes the draft and sends nothing. The section has to be rebuilt because the kind decides
    // whether there is a threshold field, and with which limits.
    connect(kind, &SegmentedPills::selectionChanged, this, [this, identity, rule](const QVariant &value) {
        AnalyticsAlertDraft &d = sectionState().alertDrafts[identity];
        d.selectKind(AnalyticsAlertKind(value.toInt()), rule);
        rebuildSection(Part::alerts);
    });
    editorLine->addWidget(kind);
    // Shared by the Save button and the Return key. Return also arrives while Save is hidden or
    // disabled, so the draft is read afresh and checked again here.
    const auto save = [this, rule, identity] {
        const AnalyticsAlertDraft d = sectionState().alertDrafts.value(identity);
        if (!d.differs(rule) || !d.isValid(m_store->payload()->thresholds))
            return;
        // A stopped alert is sent without a threshold, whatever text the draft still holds from
        // another kind.
        startSetupAction(m_store->saveAlert(rule, d.kind, d.kind == AnalyticsAlertKind::stopped ? std::nullopt : d.thresholdValue()));
    };
    // Stays null when the kind has no range; the typing handler below is connected only when it is
    // set.
    SetupPercentField *thresholdField = nullptr;
    if (range) {
        auto *group = new QHBoxLayout;
        group->setSpacing(6);
        group->addWidget(new ThemedLabel(QStringLiteral("by"), appFont(12), Theme::Role::textSecondary));
        auto *field = new SetupPercentField(draft.threshold, 28);
        field->setObjectName(QStringLiteral("alertThreshold"));
        field->setInvalid(invalid);
        field->setEnabled(!busy);
        field->setToolTip(AnalyticsSetupFormat::percentRangeHint(range->lower, range->upper));
        field->setAccessibleName(QStringLiteral("Threshold for ") + rule.event + QStringLiteral(" in percent"));
        thresholdField = field;
        connect(field, &QLineEdit::returnPressed, this, save);
        group->addWidget(field);
        group->addWidget(new ThemedLabel(QStringLiteral("%"), appFont(12), Theme::Role::textSecondary));
        editorLine->addLayout(group);
    }
    // Save only while the draft differs from the rule, and only for an allowed threshold.
    auto *saveButton = new AppButton(QStringLiteral("Save"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small);
    saveButton->setObjectName(QStringLiteral("alertSave"));
    // Saved, it goes (nothing differs any more): the rule's own switch in its row takes the focus.
    kit::setFocusSuccessor(saveButton, {QStringLiteral("alertOn:") + QString::number(rule.id)}, kit::SuccessorOrder::afterItself);
    saveButton->setLoading(busy);
    saveButton->setEnabled(!busy && draft.isValid(thresholds));
    // The button is created even when nothing differs, so that typing can show it without a
    // rebuild, which would replace the field being typed in.
    kit::setShownInPlace(saveButton, draft.differs(rule));
    connect(saveButton, &AppButton::clicked, this, save);
    editorLine->addWidget(saveButton);
    editorLine->addStretch(1);
    editorLine->addSpacing(8);
    auto *volume = new QHBoxLayout;
    volume->setSpacing(8);
    auto *minimum = new ThemedLabel(QStringLiteral("min ") + groupedInteger(rule.minDaily) + QStringLiteral("/day"),
                                    tabularDigits(appFont(12)), Theme::Role::textSecondary);
    minimum->setToolTip(QStringLiteral("The usual day must reach this many events before the alert judges it"));
    volume->addWidget(minimum);
    if (rule.lastFiredAt) {
        auto *fired = new AnalyticsAgoText(rule.lastFiredAt, QStringLiteral("never"), firing ? QStringLiteral("firing ") : QStringLiteral("fired "),
                                           QString());
        fired->setFont(tabularDigits(appFont(12)));
        // The colour is set through the palette, so it has to be set again when the theme changes:
        // once now, then by followTheme.
        const auto paintFired = [fired, firing] {
            QPalette pal = fired->palette();
            pal.setColor(QPalette::WindowText, Theme::textColor(firing ? Theme::Role::negativeRed : Theme::Role::textSecondary));
            fired->setPalette(pal);
        };
        paintFired();
        kit::followTheme(fired, paintFired);
        // The label shows how long ago it was; the tooltip gives the stored time as it came.
        fired->setToolTip(*rule.lastFiredAt);
        volume->addWidget(fired);
    }
    editorLine->addLayout(volume);
    if (!rule.enabled) {
        // The effect covers the editor alone, so the switch that turns the rule back on keeps its
        // full strength. The editor takes ownership of the effect.
        auto *dim = new QGraphicsOpacityEffect(editor);
        dim->setOpacity(0.55);
        editor->setGraphicsEffect(dim);
    }
    column->addWidget(editor);

    auto *error = new FeedbackSetupFieldError;
    error->setObjectName(QStringLiteral("alertRangeError"));
    error->setContentsMargins(18, 0, 0, 0);
    // The range is dereferenced only when bad is true. That needs a range: invalid is false
    // without one, and the typing handler exists only when the field does.
    const auto rangeError = [range](bool bad) {
        return bad ? std::optional<QString>(AnalyticsSetupFormat::percentRangeError(range->lower, range->upper)) : std::nullopt;
    };
    error->showMessage(rangeError(invalid));
    column->addWidget(error);
    if (thresholdField) {
        // Typing changes the draft and this row in place, so the field keeps its focus.
        connect(thresholdField, &QLineEdit::textEdited, this, [this, identity, rule, busy, range, thresholdField, saveButton, error, rangeError](const QString &text) {
            // The draft is updated first, since differs and isValid below read it. With bounds of
            // 10 and 90, typing "4" marks the field and shows the range message, and going on to
            // "45" clears both. The section is not rebuilt.
            AnalyticsAlertDraft &d = sectionState().alertDrafts[identity];
            d.threshold = text;
            const bool bad = !AnalyticsSetupFormat::wholeNumber(text, range->lower, range->upper);
            thresholdField->setInvalid(bad);
            error->showMessage(rangeError(bad));
            saveButton->setVisible(d.differs(rule));
            saveButton->setEnabled(!busy && d.isValid(m_store->payload()->thresholds));
        });
    }
    if (state.confirmingAlertDelete.contains(identity)) {
        auto *confirm = new FeedbackInlineConfirm(QStringLiteral("Delete this alert?"), rule.event + QStringLiteral(": ") + condition + QLatin1Char('.'),
                                                  QStringLiteral("Delete"), true);
        confirm->setObjectName(QStringLiteral("alertDeleteConfirm"));
        // Deleted, the alert's row goes: the row after it (or before it) takes the focus, or the
        // section's way to a new alert once none is left.
        QStringList then;
        const auto &alerts = m_store->payload()->alerts;
        // The neighbours are named now, while the rule is still in the list. Of rules A, B and C,
        // deleting B tries C, then A; deleting C tries B. The button of the empty state always
        // comes last.
        for (qsizetype i = 0; i < alerts.size(); ++i)
            if (analyticsAlertRowIdentity(alerts.at(i)) == identity) {
                if (i + 1 < alerts.size())
                    then << QStringLiteral("alertTrash:") + analyticsAlertRowIdentity(alerts.at(i + 1));
                if (i > 0)
                    then << QStringLiteral("alertTrash:") + analyticsAlertRowIdentity(alerts.at(i - 1));
            }
        then << QStringLiteral("alertsNew");
        confirm->askedBy(QStringLiteral("alertTrash:") + identity, then);
        confirm->setBusy(busy);
        connect(confirm, &FeedbackInlineConfirm::cancelled, this, [this, identity] {
            sectionState().confirmingAlertDelete.remove(identity);
            rebuildSection(Part::alerts);
        });
        // The page can be destroyed while the request is under way, so the coroutine holds a
        // guarded pointer and tests it after the await.
        QPointer<AnalyticsSetupPage> page(this);
        connect(confirm, &FeedbackInlineConfirm::confirmed, this, [page, rule, identity] {
            // The lambda captures nothing and takes its data by value, because parameters are
            // copied into the coroutine's frame, while captures would be gone with the temporary
            // lambda once it suspends.
            [](QPointer<AnalyticsSetupPage> self, AnalyticsAlertRule r, QString id) -> QCoro::Task<void> {
                QCoro::Task<bool> deleting = self->m_store->deleteAlert(r);
                const bool deleted = co_await std::move(deleting);
                // A failed delete leaves the question open with the row's notice under it.
                if (self && deleted) {
                    self->sectionState().confirmingAlertDelete.remove(id);
                    self->rebuildSection(Part::alerts);
                }
            }(page, rule, identity);
        });
        column->addWidget(confirm);
    }
    // The notice is asked for by section kind and rule id, so it sits under the row it concerns;
    // no widget comes back when there is nothing to say.
    if (QWidget *n = noticeFor(int(SetupSectionKind::alert), rule.id))
        column->addWidget(n);
    return row;
}
