/*
 * Draws the custom funnel page and passes its input to the editor. Clicks and typing call the
 * editor's methods; its changed() signal, like the store's, leads to CustomFunnelPage::refresh(),
 * which reads the state anew and sets the name field, buttons, step rows, chip and preview from
 * it. The widgets keep no draft of their own, and step rows know just their position in it.
 * Saving, pinning and deleting run as coroutines that may navigate afterwards. The tab at the end
 * owns editor and page and starts a load when the store's request key changes.
 */
#include "analytics/funnels/CustomFunnelPage.h"

#include "analytics/data/AnalyticsFilterBar.h"
#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "analytics/funnels/FunnelFlow.h"
#include "platform/Graphemes.h"
#include "ui/FlowLayout.h"
#include "ui/PlainToolTip.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ConfirmSheet.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// Cuts by graphemes and not by QChar, so an emoji made of several code units counts as one and is
// not split. A limit of zero or less returns the text whole.
QString funnelNameCut(const QString &text, int limit)
{
    return limit > 0 ? platform::firstGraphemes(text, limit) : text;
}

namespace {

// The number in its circle.
class CustomFunnelBadge : public QWidget {
public:
    CustomFunnelBadge(int number, QWidget *parent) : QWidget(parent), m_number(number)
    {
        setFixedSize(24, 32);
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The circle is centred in the 32 high badge: 4 above, 24 across, 4 below. The connecting
        // line in CustomFunnelStepRow::paintEvent() starts at 28 = 4 + 24 and x = 12, so these
        // numbers have to change together.
        const QRectF circle(0, 4, 24, 24);
        kit::paintChrome(p, circle, 12, Theme::cardBackground(), Theme::hairline());
        p.setFont(tabularDigits(appFont(12, 500)));
        p.setPen(Theme::textPrimary());
        p.drawText(circle, Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// A card: the card background with a hairline inside a radius of 12.
class CustomFunnelCard : public QWidget {
public:
    explicit CustomFunnelCard(QWidget *parent) : QWidget(parent) { kit::followTheme(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::paintChrome(p, QRectF(rect()), 12, Theme::cardBackground(), Theme::hairline());
    }
};

// The name field's chrome.
class CustomFunnelNameBox : public QWidget {
public:
    explicit CustomFunnelNameBox(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(32);
        setMinimumWidth(192);
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::paintChrome(p, QRectF(rect()), 6, Theme::opacity(Theme::subtleFill(), 0.35), Theme::hairline());
    }
};

// Stands in for the funnel while the first report loads: a title bar, one pair of bars per column
// and a block for the chart. The number of columns comes from the draft, so the placeholder has
// about the shape of what follows.
class CustomFunnelSkeleton : public QWidget {
public:
    CustomFunnelSkeleton(int columns, QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(16);
        column->addWidget(new SkeletonBar(120, 12, this));
        auto *row = new QHBoxLayout();
        row->setSpacing(8);
        for (int i = 0; i < columns; ++i) {
            auto *c = new QVBoxLayout();
            c->setSpacing(8);
            c->addWidget(new SkeletonBar(60, 10, this), 0, Qt::AlignHCenter);
            c->addWidget(new SkeletonBar(48, 22, this), 0, Qt::AlignHCenter);
            row->addLayout(c, 1);
        }
        column->addLayout(row);
        // This widget draws nothing itself. It reserves 160 of height in the layout, and
        // paintEvent() fills a rounded shape at its geometry.
        m_block = new QWidget(this);
        m_block->setFixedHeight(160);
        column->addWidget(m_block);
        setAccessibleName(QStringLiteral("Loading"));
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::paintChrome(p, QRectF(rect()), 12, Theme::cardBackground(), Theme::hairline());
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::opacity(Theme::subtleFill(), 0.6));
        p.drawRoundedRect(QRectF(m_block->geometry()), 8, 8);
    }

private:
    QWidget *m_block;
};

AppButton *customFunnelStepButton(const QString &symbol, QWidget *parent)
{
    auto *b = new AppButton(std::nullopt, symbol, AppButtonVariant::ghost, AppButtonSize::icon, parent);
    return b;
}

} // namespace

// ---- step row -------------------------------------------------------------------------------

CustomFunnelStepRow::CustomFunnelStepRow(CustomFunnelEditor &editor, int index, QWidget *parent) : QWidget(parent), m_editor(editor), m_index(index)
{
    // Builds the pills, skeletons and retry row once, whatever the step holds; refresh() then
    // decides which of them are visible. The row stands for a position and not for a certain step,
    // so after a move or removal it shows the step that is now at m_index.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 12);
    row->setSpacing(8);
    m_badge = new CustomFunnelBadge(index + 1, this);
    row->addWidget(m_badge, 0, Qt::AlignTop);
    auto *controls = new QWidget(this);
    auto *flow = new FlowLayout(8, 8, controls);
    flow->setContentsMargins(0, 0, 0, 0);
    m_event = new AnalyticsMenuPill(QStringLiteral("Event"), controls);
    m_event->setEmphasized(true);
    m_event->setPillWidth(224);
    m_event->setMaxWidth(240);
    // Reads the draft when called, so the choices match the latest edit. QList::value() gives a
    // default step if the index is past the end, where operator[] would be out of bounds.
    m_event->items = [this] {
        QList<QWidget *> items;
        const FunnelDraftStep step = m_editor.draft().steps.value(m_index);
        for (const QString &name : eventChoices(m_events)) {
            items.append(new AnalyticsMenuChoice(name, std::nullopt, false, name == step.event, [this, name] { m_editor.setEvent(name, m_index); }));
        }
        return items;
    };
    flow->addWidget(m_event);
    m_eventSkeleton = new SkeletonBar(176, 30, controls);
    flow->addWidget(m_eventSkeleton);
    m_prop = new AnalyticsMenuPill(QStringLiteral("Prop condition"), controls);
    m_prop->setMaxWidth(176);
    m_prop->items = [this] {
        QList<QWidget *> items;
        const FunnelDraftStep step = m_editor.draft().steps.value(m_index);
        // The first choice removes the condition and is marked while the step has no prop.
        items.append(new AnalyticsMenuChoice(QStringLiteral("any props"), std::nullopt, false, !step.prop, [this] { m_editor.clearProp(m_index); }));
        QStringList names;
        for (const AnalyticsEventProp &p : m_editor.propsForEvent(step.event).value_or(QList<AnalyticsEventProp>{}))
            names.append(p.prop);
        // A prop chosen earlier, for example in a saved funnel, may be absent from the loaded
        // ones. It is put first so that the current choice still appears in the menu.
        if (step.prop && !names.contains(*step.prop))
            names.prepend(*step.prop);
        for (const QString &name : names)
            items.append(new AnalyticsMenuChoice(name, std::nullopt, false, step.prop == name, [this, name] { m_editor.setProp(name, m_index); }));
        return items;
    };
    flow->addWidget(m_prop);
    m_value = new AnalyticsMenuPill(QStringLiteral("Prop value"), controls);
    m_value->setMaxWidth(176);
    m_value->setPrefix(QStringLiteral("="));
    m_value->items = [this] {
        QList<QWidget *> items;
        const FunnelDraftStep step = m_editor.draft().steps.value(m_index);
        QList<AnalyticsEventProp::Value> values;
        // step.prop is optional, and an empty one equals no name, so a step without a prop finds
        // no values.
        for (const AnalyticsEventProp &p : m_editor.propsForEvent(step.event).value_or(QList<AnalyticsEventProp>{}))
            if (p.prop == step.prop) {
                values = p.values;
                break;
            }
        // The chosen value is kept in the list even if the server did not offer it. Its count is
        // set to 0, which the loop below turns into no count at all, so the menu does not show a
        // misleading zero.
        if (step.value && std::none_of(values.cbegin(), values.cend(), [&](const auto &v) { return v.value == *step.value; }))
            values.prepend({*step.value, 0});
        for (const auto &v : values)
            items.append(new AnalyticsMenuChoice(v.value, v.events > 0 ? std::optional<double>(v.events) : std::nullopt, false, step.value == v.value,
                                                 [this, text = v.value] { m_editor.setValue(text, m_index); }));
        return items;
    };
    flow->addWidget(m_value);
    m_propSkeleton = new SkeletonBar(112, 30, controls);
    flow->addWidget(m_propSkeleton);
    m_retry = new QWidget(controls);
    auto *retryRow = new QHBoxLayout(m_retry);
    retryRow->setContentsMargins(0, 0, 0, 0);
    retryRow->setSpacing(4);
    retryRow->addWidget(new ThemedLabel(QStringLiteral("Props did not load"), appFont(12), Theme::Role::textSecondary, 1.0, m_retry));
    auto *tryAgain = new AppButton(QStringLiteral("Try again"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, m_retry);
    // The click starts a coroutine on the editor, so the handler holds a guarded pointer and does
    // nothing once the editor is gone. The editor is also the context of the connection, not this
    // row.
    QPointer<CustomFunnelEditor> editorGuard(&editor);
    connect(tryAgain, &QAbstractButton::clicked, this, [editorGuard] {
        if (editorGuard)
            QCoro::connect(editorGuard->retryProps(), editorGuard.data(), [] {});
    });
    retryRow->addWidget(tryAgain);
    m_retry->setFixedHeight(30);
    flow->addWidget(m_retry);
    row->addWidget(controls, 1);
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(0);
    // Positions count from 0 but labels from 1: the row with index 0 says "Move step 1 up". The
    // labels can be set once because a row keeps its index.
    const QString n = QString::number(index + 1);
    m_up = customFunnelStepButton(QStringLiteral("arrow.up"), this);
    m_down = customFunnelStepButton(QStringLiteral("arrow.down"), this);
    m_remove = customFunnelStepButton(QStringLiteral("xmark"), this);
    const std::pair<AppButton *, QString> labels[] = {{m_up, QStringLiteral("Move step ") + n + QStringLiteral(" up")},
                                                      {m_down, QStringLiteral("Move step ") + n + QStringLiteral(" down")},
                                                      {m_remove, QStringLiteral("Remove step ") + n}};
    for (const auto &[button, label] : labels) {
        button->setAccessibilityLabel(label);
        button->setToolTip(plainToolTip(label));
        buttons->addWidget(button);
    }
    connect(m_up, &QAbstractButton::clicked, this, [this] { m_editor.moveStepUp(m_index); });
    connect(m_down, &QAbstractButton::clicked, this, [this] { m_editor.moveStepDown(m_index); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { m_editor.removeStep(m_index); });
    row->addLayout(buttons);
    row->setAlignment(buttons, Qt::AlignTop);
    kit::followTheme(this);
}

// Without loaded event names the list holds at most the step's own event. That event is also put
// first when the loaded names lack it, so the current choice does not vanish from the menu.
QStringList CustomFunnelStepRow::eventChoices(const std::optional<QStringList> &events) const
{
    QStringList names = events.value_or(QStringList{});
    const QString event = m_editor.draft().steps.value(m_index).event;
    if (!event.isEmpty() && !names.contains(event))
        names.prepend(event);
    return names;
}

// Sets the row from the draft. Missing event names mean the store's options have not arrived, and
// a skeleton takes the place of the event pill. The names are kept in m_events for the menu, which
// is built outside this call.
void CustomFunnelStepRow::refresh(const std::optional<QStringList> &events)
{
    m_events = events;
    const FunnelDraft &draft = m_editor.draft();
    const FunnelDraftStep step = draft.steps.value(m_index);
    const int count = int(draft.steps.size());
    const bool last = m_index + 1 == count;
    // The bottom margin is the gap to the next row and is bridged by the line drawn in
    // paintEvent(). The last row has neither.
    layout()->setContentsMargins(0, 0, 0, last ? 0 : 12);
    m_eventSkeleton->setVisible(!events);
    m_event->setVisible(events.has_value());
    m_event->setTitle(step.event.isEmpty() ? QStringLiteral("Pick an event") : step.event);
    m_event->setPlaceholder(step.event.isEmpty());
    m_event->setDashed(step.event.isEmpty());
    // propsForEvent() answers an empty event with an empty list, which would count as loaded.
    // Forcing nothing here keeps the prop controls, skeleton and retry hidden until an event is
    // picked.
    const auto props = step.event.isEmpty() ? std::nullopt : m_editor.propsForEvent(step.event);
    const bool loaded = props.has_value();
    // Once an event is picked, its props are loaded, failed or still on the way. Loaded may show
    // the prop pill, failed shows the retry row, and the rest shows the skeleton.
    const bool failed = !loaded && !step.event.isEmpty() && m_editor.failedPropEvents().contains(step.event);
    QStringList names;
    for (const AnalyticsEventProp &p : props.value_or(QList<AnalyticsEventProp>{}))
        names.append(p.prop);
    if (step.prop && !names.contains(*step.prop))
        names.prepend(*step.prop);
    // A loaded event without props has no condition to offer, so the pill is hidden. A prop
    // already chosen was added to the names above and keeps it visible, so it can still be
    // cleared.
    const bool showsProp = !step.event.isEmpty() && loaded && !names.isEmpty();
    m_prop->setVisible(showsProp);
    m_prop->setTitle(step.prop.value_or(QStringLiteral("any props")));
    m_prop->setPlaceholder(!step.prop);
    m_prop->setActive(step.prop.has_value());
    m_value->setVisible(showsProp && step.prop.has_value());
    m_value->setTitle(step.value.value_or(QStringLiteral("value")));
    m_value->setPlaceholder(!step.value);
    m_value->setDashed(!step.value);
    m_value->setActive(step.value.has_value());
    m_propSkeleton->setVisible(!step.event.isEmpty() && !loaded && !failed);
    m_retry->setVisible(failed);
    m_up->setEnabled(m_index > 0);
    m_down->setEnabled(!last);
    // Removal is offered from three steps up, so the button leaves at least two. The editor's
    // removeStep() has its own check against kMinSteps.
    m_remove->setEnabled(count >= 3);
    setAccessibleName(draft.stepSummary(m_index));
    // Asks for a repaint, because the connecting line depends on the number of steps and not just
    // on this row's widgets.
    update();
}

void CustomFunnelStepRow::paintEvent(QPaintEvent *)
{
    if (m_index + 1 >= m_editor.draft().steps.size())
        return;
    QPainter p(this);
    // Runs from the foot of the badge circle to the bottom of the row, one pixel wide around x =
    // 12. In a row 44 high it is 44 - 28 = 16 long. The rows have no spacing between them, so it
    // reaches the top of the next row.
    p.fillRect(QRectF(12 - 0.5, 28, 1, height() - 28), Theme::hairline());
}

// ---- page -----------------------------------------------------------------------------------

QString CustomFunnelPage::saveCaption(bool saved) { return saved ? QStringLiteral("Save") : QStringLiteral("Save funnel"); }

// Builds the fixed parts once: the card with name, buttons, error, steps and controls, and below
// it an empty layout for the preview. Step rows, chip and preview are made by refresh(), as their
// number or type depends on the editor's state.
CustomFunnelPage::CustomFunnelPage(AnalyticsAppStore &store, CustomFunnelEditor &editor, QWidget *parent)
    : QWidget(parent), m_store(store), m_editor(&editor)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(20);
    m_card = new CustomFunnelCard(this);
    m_card->setAccessibleName(QStringLiteral("Funnel steps"));
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(20, 16, 20, 16);
    card->setSpacing(16);
    auto *nameRow = new QHBoxLayout();
    nameRow->setSpacing(8);
    auto *nameBox = new CustomFunnelNameBox(m_card);
    auto *nameLayout = new QHBoxLayout(nameBox);
    nameLayout->setContentsMargins(10, 0, 10, 0);
    m_name = new QLineEdit(nameBox);
    m_name->setFrame(false);
    m_name->setFont(appFont(14, 500));
    m_name->setPlaceholderText(QStringLiteral("Name this funnel"));
    m_name->setAccessibleName(QStringLiteral("Funnel name"));
    m_name->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    nameLayout->addWidget(m_name);
    kit::ringFocusOf(nameBox, m_name, 6);
    // QLineEdit paints its text from the palette, so the theme's colours are copied into it, now
    // and again through followTheme().
    const auto nameColors = [this] {
        QPalette palette = m_name->palette();
        palette.setColor(QPalette::Text, Theme::textPrimary());
        palette.setColor(QPalette::PlaceholderText, Theme::textTertiary());
        m_name->setPalette(palette);
    };
    nameColors();
    kit::followTheme(m_name, nameColors);
    // textEdited is emitted for the user's input and not for setText(), so writing back the cut
    // text here, or the editor's name in refresh(), does not call this handler again.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString cut = funnelNameCut(text);
        if (cut != text)
            m_name->setText(cut);
        if (m_editor)
            m_editor->setName(cut);
    });
    nameRow->addWidget(nameBox, 1);
    m_pin = new AppButton(std::nullopt, QStringLiteral("pin"), AppButtonVariant::ghost, AppButtonSize::icon, m_card);
    // The flow is a coroutine that runs on after the click returns. Its result is not needed,
    // hence the empty callback; what changed reaches the page through the editor's signal.
    connect(m_pin, &QAbstractButton::clicked, this, [this] { QCoro::connect(pinFlow(), this, [] {}); });
    nameRow->addWidget(m_pin);
    m_delete = new AppButton(std::nullopt, QStringLiteral("trash"), AppButtonVariant::ghost, AppButtonSize::icon, m_card);
    m_delete->setToolTip(plainToolTip(QStringLiteral("Delete")));
    connect(m_delete, &QAbstractButton::clicked, this, &CustomFunnelPage::confirmDelete);
    nameRow->addWidget(m_delete);
    m_save = new AppButton(saveCaption(false), std::nullopt, AppButtonVariant::primary, AppButtonSize::small, m_card);
    connect(m_save, &QAbstractButton::clicked, this, [this] { QCoro::connect(saveFlow(), this, [] {}); });
    nameRow->addWidget(m_save);
    card->addLayout(nameRow);
    // The write's error: "exclamationmark.circle" and the text, in the danger colour.
    m_errorRow = new QWidget(m_card);
    auto *errorRow = new QHBoxLayout(m_errorRow);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(5);
    m_errorSymbol = new SymbolView(QStringLiteral("exclamationmark.circle"), 12, Theme::Role::negativeRed, 1.0, m_errorRow);
    errorRow->addWidget(m_errorSymbol, 0, Qt::AlignTop);
    m_error = new ThemedLabel(QString(), appFont(12), Theme::Role::negativeRed, 1.0, m_errorRow);
    m_error->setWordWrap(true);
    errorRow->addWidget(m_error, 1);
    card->addWidget(m_errorRow);
    auto *steps = new QVBoxLayout();
    steps->setSpacing(12);
    m_rowsLayout = new QVBoxLayout();
    m_rowsLayout->setSpacing(0);
    steps->addLayout(m_rowsLayout);
    m_controls = new QWidget(m_card);
    auto *controls = new FlowLayout(8, 8, m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    m_addStep = new AppButton(QStringLiteral("Add step"), QStringLiteral("plus"), AppButtonVariant::outline, AppButtonSize::small, m_controls);
    connect(m_addStep, &QAbstractButton::clicked, this, [this] {
        if (m_editor)
            m_editor->addStep();
    });
    controls->addWidget(m_addStep);
    m_window = new AnalyticsMenuPill(QStringLiteral("Window from the first step"), m_controls);
    m_window->setMaxWidth(240);
    // Builds the window choices from the editor's present windows, which may be the defaults or
    // the server's.
    m_window->items = [this] {
        QList<QWidget *> items;
        if (!m_editor)
            return items;
        // One step with a prop condition is enough to disable the windows that do not support
        // props. They remain in the menu, greyed out, instead of disappearing.
        const bool anyProp = std::any_of(m_editor->draft().steps.cbegin(), m_editor->draft().steps.cend(),
                                         [](const FunnelDraftStep &s) { return s.prop.has_value(); });
        for (const AnalyticsFunnelWindow &w : m_editor->windows()) {
            auto *choice = new AnalyticsMenuChoice(AnalyticsFunnelWindow::label(w.key), std::nullopt, false, w.key == m_editor->draft().window,
                                                   [this, w] { m_editor->setWindow(w); });
            choice->setEnabled(!(anyProp && !w.props));
            items.append(choice);
        }
        return items;
    };
    controls->addWidget(m_window);
    steps->addWidget(m_controls);
    card->addLayout(steps);
    m_layout->addWidget(m_card);
    m_previewLayout = new QVBoxLayout();
    m_previewLayout->setContentsMargins(0, 0, 0, 0);
    m_layout->addLayout(m_previewLayout);
    m_layout->addStretch(1);
    // Both signals are needed: the draft and preview come from the editor, while the event names
    // for the rows come from the store's options. The direct call below sets the first state
    // without waiting for either.
    connect(&editor, &CustomFunnelEditor::changed, this, &CustomFunnelPage::refresh);
    connect(&store, &AnalyticsAppStore::changed, this, &CustomFunnelPage::refresh);
    refresh();
}

// Gives null when the preview area is empty or holds another widget, such as a note or the
// skeleton. refreshPreview() uses this to choose between updating and making anew.
FunnelFlow *CustomFunnelPage::flow() const { return qobject_cast<FunnelFlow *>(m_preview); }

// Brings the whole page in line with the editor and can be called at any time, as it reads state
// and changes none in the editor. Rows are added or removed before they are refreshed, so that
// they match the draft's steps.
void CustomFunnelPage::refresh()
{
    if (!m_editor)
        return;
    CustomFunnelEditor &e = *m_editor;
    // Hidden while a saved funnel is still to be found, as the draft would be the initial one and
    // not the funnel asked for, and when it turns out not to exist.
    m_card->setVisible(!e.isMissing() && !e.isAwaitingView());
    // setText() moves the cursor to the end, so the field is left alone when it already holds the
    // name. That is the case while typing, when the change comes back from setName().
    if (m_name->text() != e.name())
        m_name->setText(e.name());
    // Pin and delete need a view on the server, so a funnel that has not been saved shows neither.
    // The caption of the save button depends on the same condition.
    const bool saved = e.view().has_value();
    m_pin->setVisible(saved);
    m_delete->setVisible(saved);
    if (saved) {
        const bool pinned = e.view()->position.has_value();
        m_pin->setSystemImage(pinned ? QStringLiteral("pin.slash") : QStringLiteral("pin"));
        m_pin->setAccessibilityLabel((pinned ? QStringLiteral("Unpin ") : QStringLiteral("Pin ")) + e.view()->name);
        m_pin->setToolTip(plainToolTip(pinned ? QStringLiteral("Unpin from the Overview") : QStringLiteral("Pin to the Overview")));
        m_pin->setLoading(e.isPinning());
        m_pin->setEnabled(!e.isPinning());
        m_delete->setAccessibilityLabel(QStringLiteral("Delete ") + e.view()->name);
        m_delete->setLoading(e.isDeleting());
        m_delete->setEnabled(!e.isDeleting());
    }
    m_save->setTitle(saveCaption(saved));
    m_save->setLoading(e.isSaving());
    m_save->setEnabled(e.canSave());
    m_errorRow->setVisible(e.writeError().has_value());
    m_error->setText(e.writeError().value_or(QString()));
    m_errorRow->setAccessibleName(m_error->text());
    // One row per step, kept by position.
    const int count = int(e.draft().steps.size());
    // Extra rows go from the end, whichever step was removed. If step 2 of 4 is deleted, the
    // fourth row is retired, and rows 2 and 3 show the former steps 3 and 4 after their refresh
    // below.
    while (m_rows.size() > count)
        kit::retire(m_rows.takeLast());
    while (m_rows.size() < count) {
        auto *row = new CustomFunnelStepRow(e, int(m_rows.size()), m_card);
        m_rows.append(row);
        m_rowsLayout->addWidget(row);
    }
    // Stays empty until the store has options. The rows tell this from an empty list: the first
    // shows a skeleton, the second a pill with no events to offer.
    std::optional<QStringList> events;
    if (m_store.options())
        events = m_store.options()->segment.events;
    for (CustomFunnelStepRow *row : m_rows)
        row->refresh(events);
    m_addStep->setEnabled(count < FunnelDraft::kMaxSteps);
    // Falls back to the bare key if the draft's window is not among those offered, so the pill
    // does not lose its title.
    QString windowTitle = e.draft().window;
    for (const AnalyticsFunnelWindow &w : e.windows())
        if (w.key == e.draft().window) {
            windowTitle = AnalyticsFunnelWindow::label(w.key);
            break;
        }
    m_window->setTitle(windowTitle);
    refreshChip();
    refreshPreview();
}

// Makes the period chip anew on each call, since its text and flags come from the report. There is
// one only for an exact report; a preview that is not ok has no report, so the chip goes away with
// it.
void CustomFunnelPage::refreshChip()
{
    // The member is emptied before the old chip is retired, so it does not point at a widget on
    // its way out.
    kit::retire(std::exchange(m_chip, nullptr));
    m_chip = nullptr;
    const auto &report = m_editor->preview().report();
    if (!report || !report->isExact())
        return;
    // An exact report may come without a period, which is worded as holding no days. Otherwise the
    // range is shown, followed by the estimate mark if the report was sampled.
    QString text = report->period ? analyticsRangeLabel(report->period->from, report->period->to) : QStringLiteral("No days held");
    if (report->sampled)
        text += QStringLiteral(" \u00b7 estimate");
    m_chip = new AnalyticsPeriodChip(text, report->clamped,
                                     QStringLiteral("Prop conditions are read from raw events, kept 30 days: only installs whose whole window they hold are counted."),
                                     m_controls);
    m_controls->layout()->addWidget(m_chip);
}

// Shows the widget that suits the preview's kind. The first branch keeps a funnel on screen across
// refreshes; what follows it retires the old widget and makes a new one, even if the kind is the
// same as before.
void CustomFunnelPage::refreshPreview()
{
    CustomFunnelEditor &e = *m_editor;
    const CustomFunnelEditor::Preview &preview = e.preview();
    using Kind = CustomFunnelEditor::Preview::Kind;
    // A shown funnel is updated in place (its hover stays); everything else is made anew.
    if (preview.kind() == Kind::ok && preview.report()->cohort.installs != 0) {
        // The steps and title are the parts that can change in a funnel already shown. The title
        // is the name being edited, so it follows the name field before anything is saved.
        if (auto *flow = this->flow()) {
            flow->setSteps(preview.report()->steps);
            flow->setTitle(e.displayName());
        } else {
            kit::retire(std::exchange(m_preview, nullptr));
            m_preview = new FunnelFlow(preview.report()->steps, e.displayName(), false, true, this);
            m_previewLayout->addWidget(m_preview);
        }
        // The effect is installed once and belongs to the widget from then on. Later calls change
        // just its opacity: 0.6 while a newer report is loading, 1.0 when the shown one is
        // current.
        if (!m_preview->graphicsEffect())
            m_preview->setGraphicsEffect(new QGraphicsOpacityEffect(m_preview));
        static_cast<QGraphicsOpacityEffect *>(m_preview->graphicsEffect())->setOpacity(e.isRefreshing() ? 0.6 : 1.0);
        m_previewKind = Kind::ok;
        return;
    }
    kit::retire(std::exchange(m_preview, nullptr));
    m_preview = nullptr;
    m_previewKind = preview.kind();
    switch (preview.kind()) {
    case Kind::ok: {
        // Reached by an ok report whose cohort has no installs. The note names the report's
        // period, or the range in its filters if there is none, and the first step's label if
        // there are steps.
        const AnalyticsCustomFunnelReport &r = *preview.report();
        const QString from = r.period ? r.period->from : r.filters.from;
        const QString to = r.period ? r.period->to : r.filters.to;
        m_preview = new AnalyticsEmptyNote(QStringLiteral("No installs first opened in ") + analyticsRangeLabel(from, to) + QStringLiteral(" did ")
                                               + (r.steps.isEmpty() ? QStringLiteral("the first step") : r.steps.first().label) + QLatin1Char('.'),
                                           QStringLiteral("info.circle"), false, this);
        break;
    }
    // Missing and failed share a kind, so the editor is asked which it is. A funnel that does not
    // exist gets a way back, as a retry would find nothing; other failures get the retry.
    case Kind::failed:
        if (e.isMissing()) {
            auto *back = new AppButton(QStringLiteral("Back to Onboarding"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small);
            connect(back, &QAbstractButton::clicked, this, [this] { m_store.open(AnalyticsPage::plain(AnalyticsPage::Kind::funnel)); });
            m_preview = new AnalyticsEmptyState(QStringLiteral("line.3.horizontal.decrease"), QStringLiteral("Funnel not found"), preview.message(), back, this);
        } else {
            auto *problem = new AnalyticsProblem(preview.message(), this);
            // retry() runs a full load if the first one did not get going, and a refresh with
            // options otherwise, so one handler serves both cases.
            connect(problem, &AnalyticsProblem::retry, this, [this] {
                if (m_editor)
                    QCoro::connect(m_editor->retry(), m_editor.data(), [] {});
            });
            m_preview = problem;
        }
        break;
    case Kind::incomplete:
        m_preview = new AnalyticsEmptyNote(QStringLiteral("Pick an event for every step."), QStringLiteral("info.circle"), false, this);
        break;
    // Two columns at least, however few steps the draft has: 1 step gives 2 columns and 4 steps
    // give 4.
    case Kind::loading: m_preview = new CustomFunnelSkeleton(std::max<int>(2, int(e.draft().steps.size())), this); break;
    case Kind::invalid: m_preview = new AnalyticsEmptyNote(preview.message(), QStringLiteral("info.circle"), false, this); break;
    }
    m_previewLayout->addWidget(m_preview);
}

// Saves, and moves to the funnel's own page if it was new. An existing funnel stays where it is. A
// failed save gives no view, so nothing is opened and the editor's error text appears through
// refresh().
QCoro::Task<void> CustomFunnelPage::saveFlow()
{
    QPointer<CustomFunnelPage> self(this);
    QPointer<CustomFunnelEditor> editor = m_editor;
    QPointer<AnalyticsAppStore> store(&m_store);
    if (!editor)
        co_return;
    // Read before saving, because a successful save sets the view and the funnel would no longer
    // look new afterwards.
    const bool wasNew = !editor->view();
    QCoro::Task<std::optional<AnalyticsSavedView>> saving = editor->save();
    const std::optional<AnalyticsSavedView> saved = co_await std::move(saving);
    // The page may be gone by now. What follows uses local guarded pointers and no members, so the
    // navigation needs just the editor and the store.
    if (!editor || !store)
        co_return;
    if (wasNew && saved && editor->view())
        store->open(AnalyticsPage::customFunnel(editor->view()->id));
}

// Needs nothing after the wait: the editor sets its flag, toast or error text itself, and the page
// follows its signal.
QCoro::Task<void> CustomFunnelPage::pinFlow()
{
    QPointer<CustomFunnelEditor> editor = m_editor;
    if (!editor)
        co_return;
    QCoro::Task<void> pinning = editor->togglePin();
    co_await std::move(pinning);
}

// Leaves the page once the funnel is deleted. If nothing was deleted the page stays and shows the
// editor's error text.
QCoro::Task<void> CustomFunnelPage::deleteFlow()
{
    QPointer<CustomFunnelEditor> editor = m_editor;
    QPointer<AnalyticsAppStore> store(&m_store);
    if (!editor)
        co_return;
    QCoro::Task<bool> deleting = editor->deleteView();
    const bool deleted = co_await std::move(deleting);
    if (!deleted || !store)
        co_return;
    // Opening another page may destroy this one, so the store is reached through the local pointer
    // and not through m_store. The filters are then reset, so those of the deleted funnel do not
    // carry over.
    store->open(AnalyticsPage::plain(AnalyticsPage::Kind::funnel));
    store->setFilters(AnalyticsFilterState::initial());
}

// Asks before deleting. While m_confirm refers to a sheet, another click on the button opens no
// second one.
void CustomFunnelPage::confirmDelete()
{
    if (m_confirm || !m_editor)
        return;
    // Takes the name of the saved view and not the text in the name field, which may hold an edit
    // that was not saved.
    const QString name = m_editor->view() ? m_editor->view()->name : QString();
    auto *box = new ConfirmSheet(QStringLiteral("Delete the funnel \u201c") + name + QStringLiteral("\u201d?"), QString(),
                                 {{QStringLiteral("Delete"), ConfirmSheet::Role::destructive}}, this);
    // Delete is the one action given to the sheet, so the handler does not look at which was
    // chosen. The deletion itself runs in deleteFlow(), after the choice.
    connect(box, &ConfirmSheet::actionChosen, this, [this] { QCoro::connect(deleteFlow(), this, [] {}); });
    m_confirm = box;
    box->open();
}

// ---- tab ------------------------------------------------------------------------------------

AnalyticsCustomFunnelTab::AnalyticsCustomFunnelTab(AnalyticsAppStore &store, std::optional<qint64> viewID, QWidget *parent) : QWidget(parent), m_store(store)
{
    // The editor has to exist before the page, which takes a reference to it and reads its state
    // in the constructor. Both are children of the tab and end with it.
    m_editor = new CustomFunnelEditor(store, viewID, CustomFunnelEditor::kDebounce, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_page = new CustomFunnelPage(store, *m_editor, this);
    column->addWidget(m_page);
    connect(&store, &AnalyticsAppStore::changed, this, &AnalyticsCustomFunnelTab::storeChanged);
    // Called directly so that the first load starts without waiting for the store to change.
    storeChanged();
}

// The store signals changes of many sorts, and a load is due only when the request key differs
// from the last one. Without the comparison, a store change caused by a load could start the next.
void AnalyticsCustomFunnelTab::storeChanged()
{
    const AnalyticsRequestKey key = m_store.requestKey();
    if (m_key == key)
        return;
    // Stored before load() is called. A QCoro task runs at once up to its first wait, and in that
    // stretch load() may set the store's filters; a change signalled from there must be compared
    // with the new key, not the old one.
    m_key = key;
    QCoro::connect(m_editor->load(), this, [] {});
}

#include "moc_CustomFunnelPage.cpp"
