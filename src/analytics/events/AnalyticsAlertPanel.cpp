/*
 * Lets the user set an alert of one kind on one event, and lists that event's rules with a delete
 * button each. Input from the pills or the field changes m_kind, m_threshold and m_edited, and
 * render() then writes the whole state into the widgets. The model's changed signal runs
 * modelChanged(), which compares the rules with the last ones seen and rebuilds the rows when they
 * differ. Saving and deleting are coroutines that share m_busy, so one runs at a time, and both
 * leave their error text in m_error.
 */
#include "analytics/events/AnalyticsAlertPanel.h"

#include "analytics/setup/AnalyticsSetupFormat.h"
#include "ui/Theme.h"
#include "ui/controls/Retire.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kAlertPanelPadding = 12;

// The text put in the field when the event has no threshold of its own for the kind. It is a
// starting value: where the model gives a range, it still has to pass thresholdValid() before it
// can be saved.
QString alertDefaultThreshold(AnalyticsAlertKind kind)
{
    switch (kind) {
    case AnalyticsAlertKind::drop:
        return QStringLiteral("50");
    case AnalyticsAlertKind::spike:
        return QStringLiteral("200");
    case AnalyticsAlertKind::stopped:
        break;
    }
    return {};
}

// The small field of the threshold: a rounded card-coloured frame whose border turns to the
// danger colour while the text is not a valid threshold.
class AlertThresholdFrame : public QWidget {
public:
    explicit AlertThresholdFrame(QWidget *parent) : QWidget(parent) { setFixedSize(64, 28); }
    void setValid(bool valid)
    {
        // render() calls this after every change of the panel, so an unchanged value must not cost
        // a repaint.
        if (valid != m_valid) {
            m_valid = valid;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-pixel border on whole pixels: across the 64-wide
        // frame the path runs from 0.5 to 63.5, so the line is neither blurred nor cut off at the
        // edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(m_valid ? Theme::hairline() : Theme::negativeRed(), 1));
        p.setBrush(Theme::cardBackground());
        p.drawRoundedRect(r, 6, 6);
    }

private:
    bool m_valid = true;
};

// A rule's dot: danger while firing, else faint.
class AlertRuleDot : public QWidget {
public:
    // The state is fixed for the dot's life; a rule that starts or stops firing gets a new row
    // from renderRules(), with a new dot in it.
    AlertRuleDot(bool firing, QWidget *parent) : QWidget(parent), m_firing(firing) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_firing ? Theme::negativeRed() : Theme::opacity(Theme::textPrimary(), 0.2));
        p.drawEllipse(QRectF(rect()));
    }

private:
    bool m_firing;
};

ThemedLabel *alertDangerLabel(QWidget *parent)
{
    auto *label = new ThemedLabel(QString(), appFont(12), Theme::Role::negativeRed, 1.0, parent);
    label->setWordWrap(true);
    // The error texts come from the model, so they are shown as they are and not read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

// The seen state and rules start as the model's present ones, so the first changed signal is not
// taken for a change of rules. The constructor itself does the first fill at its end.
AnalyticsAlertPanel::AnalyticsAlertPanel(AnalyticsEventsModel &model, QString event, QWidget *parent)
    : QWidget(parent), m_model(&model), m_event(std::move(event)), m_seenState(model.rulesState()), m_seenRules(model.rules())
{
    setAttribute(Qt::WA_StyledBackground, false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kAlertPanelPadding, kAlertPanelPadding, kAlertPanelPadding, kAlertPanelPadding);
    column->setSpacing(12);

    m_rulesHolder = new QWidget(this);
    m_rulesBox = new QVBoxLayout(m_rulesHolder);
    m_rulesBox->setContentsMargins(0, 0, 0, 0);
    m_rulesBox->setSpacing(4);
    column->addWidget(m_rulesHolder);

    auto *editor = new QWidget(this);
    auto *row = new QHBoxLayout(editor);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Each pill carries its kind as an int, which the handler below casts back. The pills start on
    // m_kind, so they agree with the panel before the first render().
    m_pills = new SegmentedPills({{QStringLiteral("Drop"), int(AnalyticsAlertKind::drop)},
                                  {QStringLiteral("Spike"), int(AnalyticsAlertKind::spike)},
                                  {QStringLiteral("Stopped"), int(AnalyticsAlertKind::stopped)}},
                                 int(m_kind), editor);
    m_pills->setAccessibleName(QStringLiteral("Alert when"));
    connect(m_pills, &SegmentedPills::selectionChanged, this, [this](const QVariant &v) { pickKind(AnalyticsAlertKind(v.toInt())); });
    row->addWidget(m_pills);

    m_thresholdGroup = new QWidget(editor);
    auto *group = new QHBoxLayout(m_thresholdGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(6);
    group->addWidget(new ThemedLabel(QStringLiteral("by"), appFont(12), Theme::Role::textSecondary, 1.0, m_thresholdGroup));
    auto *frame = new AlertThresholdFrame(m_thresholdGroup);
    m_fieldFrame = frame;
    m_field = new QLineEdit(frame);
    m_field->setFrame(false);
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->setFont(tabularDigits(appFont(13)));
    // Centred by hand in the 64 by 28 frame: 8 + 48 + 8 across and 2 + 24 + 2 down. A new frame
    // size needs new numbers here.
    m_field->setGeometry(8, 2, 48, 24);
    m_field->setAccessibleName(QStringLiteral("Threshold in percent"));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    // textEdited fires for the user's typing but not for setText(), so the text that render()
    // writes does not mark the field as edited.
    connect(m_field, &QLineEdit::textEdited, this, &AnalyticsAlertPanel::editThreshold);
    // Return takes the same way as the button, so save() has to check canSave() itself: a disabled
    // button does not stop this key.
    connect(m_field, &QLineEdit::returnPressed, this, &AnalyticsAlertPanel::save);
    kit::ringFocusOf(frame, m_field, 6);
    group->addWidget(frame);
    group->addWidget(new ThemedLabel(QStringLiteral("%"), appFont(12), Theme::Role::textSecondary, 1.0, m_thresholdGroup));
    row->addWidget(m_thresholdGroup);
    row->addStretch(1);
    row->addSpacing(8);
    m_save = new AppButton(QStringLiteral("Alert me"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small, editor);
    connect(m_save, &AppButton::clicked, this, &AnalyticsAlertPanel::save);
    row->addWidget(m_save);
    column->addWidget(editor);

    m_rangeError = alertDangerLabel(this);
    column->addWidget(m_rangeError);

    m_rulesFailure = new QWidget(this);
    auto *failure = new QHBoxLayout(m_rulesFailure);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->setSpacing(8);
    auto *failureText = alertDangerLabel(m_rulesFailure);
    failureText->setText(QStringLiteral("Could not load this event's alerts."));
    failureText->setWordWrap(false);
    failure->addWidget(failureText);
    auto *retry = new AppButton(QStringLiteral("Try again"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, m_rulesFailure);
    connect(retry, &AppButton::clicked, this, [this] { runReloadRules(); });
    failure->addWidget(retry);
    failure->addStretch(1);
    column->addWidget(m_rulesFailure);

    m_errorLabel = alertDangerLabel(this);
    column->addWidget(m_errorLabel);

    connect(&model, &AnalyticsEventsModel::changed, this, &AnalyticsAlertPanel::modelChanged);
    // The style sheet leaves the text colour open, so it is set through the palette, once now and
    // again on each theme change. The update() repaints the panel's own frame in the new colours.
    auto fieldColors = [this] {
        QPalette pal = m_field->palette();
        pal.setColor(QPalette::Text, Theme::textPrimary());
        pal.setColor(QPalette::Base, Qt::transparent);
        m_field->setPalette(pal);
        update();
    };
    fieldColors();
    connect(&Theme::shared(), &Theme::changed, this, fieldColors);
    // Shown: the existing rule's threshold or the kind's default, once the rules are loaded.
    refreshThreshold();
    // The rows come before render(), because render() also sets the enabled state of their delete
    // buttons; the threshold comes before it too, because render() copies it into the field.
    renderRules();
    render();
}

// No value means that the chosen kind has no percentage to set, or that the model is gone.
// render() hides the threshold group on it, and save() then sends no threshold.
std::optional<AnalyticsPercentRange> AnalyticsAlertPanel::range() const
{
    return m_model ? m_model->thresholds().range(m_kind) : std::nullopt;
}

// Also false when there is no range, so callers must ask range() first where a kind without a
// threshold is acceptable, as canSave() and render() do.
bool AnalyticsAlertPanel::thresholdValid() const
{
    const auto r = range();
    return r && AnalyticsSetupFormat::wholeNumber(m_threshold, r->lower, r->upper).has_value();
}

// Waits for the rules to be loaded, since until then it is not known whether the event already has
// a rule of this kind. A threshold is demanded only where the kind has a range.
bool AnalyticsAlertPanel::canSave() const
{
    return m_model && !m_busy && m_model->rulesState() == AnalyticsEventsModel::RulesState::loaded && (!range() || thresholdValid());
}

QList<AnalyticsAlertRule> AnalyticsAlertPanel::eventRules() const
{
    QList<AnalyticsAlertRule> out;
    if (m_model)
        for (const AnalyticsAlertRule &r : m_model->rules())
            if (r.event == m_event)
                out.append(r);
    return out;
}

// The model sends one signal for all its changes, so the parts that could disturb the user run
// only when the rules or their state differ from the last ones seen. render() runs each time, as
// other things it reads may have changed, such as the allowed range.
void AnalyticsAlertPanel::modelChanged()
{
    if (!m_model)
        return;
    const bool stateChanged = m_model->rulesState() != m_seenState;
    const bool rulesChanged = m_model->rules() != m_seenRules;
    m_seenState = m_model->rulesState();
    m_seenRules = m_model->rules();
    if (stateChanged || rulesChanged)
        refreshThreshold();
    if (rulesChanged)
        renderRules();
    render();
}

void AnalyticsAlertPanel::refreshThreshold()
{
    // Typed text wins over the model's: without the m_edited check, a change of rules during
    // typing would replace what the user wrote.
    if (m_edited || !m_model || m_model->rulesState() != AnalyticsEventsModel::RulesState::loaded)
        return;
    const auto existing = m_model->existingRule(m_event, m_kind);
    // With a drop rule at 30 the field shows "30"; with none it shows "50", the default for that
    // kind.
    m_threshold = existing && existing->thresholdPercent ? QString::number(*existing->thresholdPercent) : alertDefaultThreshold(m_kind);
}

// A text typed for the former kind is dropped, as a percentage for a drop says nothing about a
// spike. With m_edited cleared, rules that load later can still replace the default through
// refreshThreshold().
void AnalyticsAlertPanel::pickKind(AnalyticsAlertKind kind)
{
    m_kind = kind;
    m_edited = false;
    const auto existing = m_model ? m_model->existingRule(m_event, kind) : std::nullopt;
    m_threshold = existing && existing->thresholdPercent ? QString::number(*existing->thresholdPercent) : alertDefaultThreshold(kind);
    render();
}

void AnalyticsAlertPanel::editThreshold(const QString &text)
{
    m_threshold = text;
    m_edited = true;
    render();
}

void AnalyticsAlertPanel::save()
{
    if (!canSave())
        return;
    std::optional<qint64> threshold;
    if (const auto r = range())
        threshold = AnalyticsSetupFormat::wholeNumber(m_threshold, r->lower, r->upper);
    runSave(m_kind, threshold);
}

// The kind and threshold are taken by value, so picking another pill while the save runs does not
// alter what is sent. The result is an error text, or no value on success, which also clears an
// earlier error.
QCoro::Task<void> AnalyticsAlertPanel::runSave(AnalyticsAlertKind kind, std::optional<qint64> threshold)
{
    QPointer<AnalyticsAlertPanel> self(this);
    QPointer<AnalyticsEventsModel> model = m_model;
    // Set before the first suspension: canSave() and deleteRule() turn away a second request from
    // here on, and render() shows the button as loading.
    m_busy = true;
    emit busyChanged(true);
    render();
    QCoro::Task<std::optional<QString>> saving = model->saveAlert(m_event, kind, threshold);
    const std::optional<QString> result = co_await std::move(saving);
    // The panel can be closed while the request runs. From here on members are touched, so the
    // coroutine must stop if the panel is gone.
    if (!self)
        co_return;
    m_error = result;
    m_busy = false;
    // From now on the field follows the model again: the next change of the rules may write its
    // threshold into it.
    m_edited = false;
    emit busyChanged(false);
    render();
}

void AnalyticsAlertPanel::deleteRule(const AnalyticsAlertRule &rule)
{
    // The delete buttons are disabled while busy, but this method is public and can be called
    // without them.
    if (m_busy || !m_model)
        return;
    runDelete(rule);
}

// Takes the rule by value because the caller's reference points into the click handler of a row,
// and that row may be replaced before the deletion ends. The copy lives in the coroutine's frame.
QCoro::Task<void> AnalyticsAlertPanel::runDelete(AnalyticsAlertRule rule)
{
    QPointer<AnalyticsAlertPanel> self(this);
    QPointer<AnalyticsEventsModel> model = m_model;
    m_busy = true;
    emit busyChanged(true);
    render();
    QCoro::Task<std::optional<QString>> deleting = model->deleteAlert(std::move(rule));
    const std::optional<QString> result = co_await std::move(deleting);
    if (!self)
        co_return;
    m_error = result;
    m_busy = false;
    emit busyChanged(false);
    render();
}

// Sets neither m_busy nor m_error: progress and failure show through the model's rules state.
// Nothing of the panel is used after the wait, so no guard on the panel is needed.
QCoro::Task<void> AnalyticsAlertPanel::runReloadRules()
{
    QPointer<AnalyticsEventsModel> model = m_model;
    if (!model)
        co_return;
    QCoro::Task<void> loading = model->loadRules();
    co_await std::move(loading);
}

void AnalyticsAlertPanel::renderRules()
{
    const QList<AnalyticsAlertRule> rules = eventRules();
    // The last rule deleted by its own button: the rows' holder goes, and holds the focus no more.
    if (rules.isEmpty())
        kit::holdFocusOf(m_rulesHolder, this);
    m_rulesHolder->setVisible(!rules.isEmpty());
    // Unchanged rules keep their rows, and with them the focus. The size check makes sure that the
    // rows on show really belong to the remembered list.
    if (rules == m_shownRules && m_ruleRows.size() == rules.size())
        return;
    m_shownRules = rules;
    // Emptied before the old rows go, so that render() cannot reach a row that has been replaced.
    m_ruleRows.clear();
    // A row's own trash button may be what removed its rule: the rows that go are retired, and the
    // focus goes on to the same control of the rows that replace them.
    kit::replaceContent(m_rulesHolder, [&] {
        for (qsizetype i = 0; i < rules.size(); ++i) {
            QWidget *row = ruleRow(rules.at(i));
            // Its rule deleted, a row's trash hands the focus to the next row's, else the one before.
            QStringList neighbours;
            if (i + 1 < rules.size())
                neighbours << deleteHelp(rules.at(i + 1));
            if (i > 0)
                neighbours << deleteHelp(rules.at(i - 1));
            if (AppButton *remove = row->findChild<AppButton *>())
                kit::setFocusSuccessor(remove, neighbours, kit::SuccessorOrder::afterItself);
            m_rulesBox->addWidget(row);
            m_ruleRows.append(row);
        }
    });
    m_rulesHolder->setVisible(!rules.isEmpty());
    // No row of the deleted rule's neighbours: the form takes the focus.
    kit::takeHeldFocusUnlessNamed(m_pills, this);
}

QString AnalyticsAlertPanel::deleteHelp(const AnalyticsAlertRule &rule)
{
    return QStringLiteral("Delete the alert: ") + rule.label();
}

QWidget *AnalyticsAlertPanel::ruleRow(const AnalyticsAlertRule &rule)
{
    auto *row = new QWidget(m_rulesHolder);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const bool firing = rule.isFiring();
    line->addWidget(new AlertRuleDot(firing, row));
    // The red of "firing" is written into the text: written again when the appearance changes.
    const auto text = [name = rule.label().toHtmlEscaped(), firing, enabled = rule.enabled] {
        QString out = name;
        if (firing)
            out += QStringLiteral("<span style=\"color:%1\"> \u00b7 firing</span>").arg(Theme::negativeRedText().name());
        if (!enabled)
            out += QStringLiteral(" \u00b7 off");
        return out;
    };
    auto *label = new ThemedLabel(QString(), appFont(13), rule.enabled ? Theme::Role::textPrimary : Theme::Role::textSecondary, 1.0, row);
    // Our own fixed words around the rule's label (escaped above).
    label->setTextFormat(Qt::RichText);
    label->setText(text());
    kit::followTheme(label, [label, text] { label->setText(text()); });
    // Built from the plain label, so that a screen reader gets no tags or escaped characters.
    label->setAccessibleName(rule.label() + (firing ? QStringLiteral(", firing") : QString()) + (!rule.enabled ? QStringLiteral(", off") : QString()));
    line->addWidget(label);
    line->addStretch(1);
    line->addSpacing(8);
    auto *remove = new AppButton(std::nullopt, QStringLiteral("trash"), AppButtonVariant::ghost, AppButtonSize::icon, row);
    remove->setFixedSize(24, 24);
    const QString help = deleteHelp(rule);
    remove->setToolTip(help);
    remove->setAccessibilityLabel(help);
    // The handler keeps its own copy of the rule, since the reference passed to ruleRow() points
    // into a list local to renderRules().
    connect(remove, &AppButton::clicked, this, [this, rule] { deleteRule(rule); });
    line->addWidget(remove);
    return row;
}

// Can be called at any time and any number of times: it derives each widget's state from the
// members and the model and changes neither.
void AnalyticsAlertPanel::render()
{
    if (!m_model)
        return;
    // A write only on a difference: the selection signal of the pills leads to pickKind() and back
    // here, and pickKind() drops the typed text.
    if (m_pills->selection().toInt() != int(m_kind))
        m_pills->setSelection(int(m_kind));
    const auto r = range();
    m_thresholdGroup->setVisible(r.has_value());
    // Setting the text moves the cursor to the end. While the user types, both texts are equal, so
    // the cursor stays where it is.
    if (m_field->text() != m_threshold)
        m_field->setText(m_threshold);
    const bool valid = thresholdValid();
    // The cast holds because the constructor puts an AlertThresholdFrame, and nothing else, in
    // m_fieldFrame. A kind without a range counts as valid here, so its hidden frame keeps no
    // danger border.
    static_cast<AlertThresholdFrame *>(m_fieldFrame)->setValid(!r || valid);
    if (r)
        m_field->setToolTip(AnalyticsSetupFormat::percentRangeHint(r->lower, r->upper));
    m_save->setTitle(m_model->existingRule(m_event, m_kind) ? QStringLiteral("Update") : QStringLiteral("Alert me"));
    m_save->setLoading(m_busy);
    m_save->setEnabled(canSave());
    m_rangeError->setVisible(r && !valid);
    if (r)
        m_rangeError->setText(AnalyticsSetupFormat::percentRangeError(r->lower, r->upper));
    m_rulesFailure->setVisible(m_model->rulesState() == AnalyticsEventsModel::RulesState::failed);
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    for (QWidget *row : std::as_const(m_ruleRows))
        for (AppButton *b : row->findChildren<AppButton *>())
            b->setEnabled(!m_busy);
}

void AnalyticsAlertPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Theme::hairline(), 1));
    p.setBrush(Theme::opacity(Theme::subtleFill(), 0.45));
    p.drawRoundedRect(r, 8, 8);
}

#include "moc_AnalyticsAlertPanel.cpp"
