/*
 * Puts a frameless QLineEdit inside a widget that paints the field's chrome, and builds a plain
 * and a debounced field on it. The plain one passes text changes on at once. The debounced one
 * keeps a draft beside the committed text: an edit restarts its timer, and the timeout, Return or
 * flushPendingCommit() makes the draft the text. The debounced fields share one pending slot,
 * which holds the latest scheduled draft, while each field has its own timer.
 */
#include "ui/controls/TextFields.h"

#include "ui/Theme.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KitPaint.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kHeight = 36;
constexpr int kTextFieldPadding = 12;
constexpr qreal kTextFieldRadius = 6;
constexpr int kSymbolSize = 14;
constexpr int kSymbolSpacing = 7;
}

KitTextFieldBase::KitTextFieldBase(const QString &placeholder, QWidget *parent)
    : QWidget(parent), m_placeholder(placeholder)
{
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setAccessibleName(placeholder);
    m_edit->setFont(appFont(14, 400));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kTextFieldPadding, 0, kTextFieldPadding, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit);
    // Focus given to the outer widget goes on to the line edit, so owners need not know the inner
    // one.
    setFocusProxy(m_edit);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
    applyColors();
    // The palette holds plain colours, not roles, so it has to be filled again when the theme
    // changes.
    kit::followTheme(this, [this] { applyColors(); });
    kit::ringFocusOf(this, m_edit, kTextFieldRadius);
}

void KitTextFieldBase::applyColors()
{
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Text, Theme::textPrimary());
    pal.setColor(QPalette::PlaceholderText, Theme::textTertiary());
    // The line edit stays see-through so that the chrome painted by the parent shows behind the
    // text.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    m_edit->setPalette(pal);
}

void KitTextFieldBase::setAccessibleName(const QString &name)
{
    QWidget::setAccessibleName(name);
    // An empty name falls back to the placeholder here, so the line edit does not lose its label.
    m_edit->setAccessibleName(name.isEmpty() ? m_placeholder : name);
}

QSize KitTextFieldBase::sizeHint() const
{
    return QSize(220, kHeight);
}

QSize KitTextFieldBase::minimumSizeHint() const
{
    return QSize(2 * kTextFieldPadding + 40, kHeight);
}

void KitTextFieldBase::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, QRectF(rect()), kTextFieldRadius, Theme::opacity(Theme::subtleFill(), 0.35), Theme::hairline());
}

void KitTextFieldBase::mousePressEvent(QMouseEvent *event)
{
    // The whole field is the click target: a click in the padding focuses the text.
    m_edit->setFocus(Qt::MouseFocusReason);
    // Accepted so that the press does not travel on to the parent widget.
    event->accept();
}

// MARK: AppTextField

AppTextField::AppTextField(const QString &placeholder, QWidget *parent) : KitTextFieldBase(placeholder, parent)
{
    connect(m_edit, &QLineEdit::textChanged, this, &AppTextField::textChanged);
    connect(m_edit, &QLineEdit::returnPressed, this, &AppTextField::submitted);
}

QString AppTextField::text() const
{
    return m_edit->text();
}

void AppTextField::setText(const QString &text)
{
    // QLineEdit would move the cursor to the end and clear the undo history even for the same
    // text.
    if (text != m_edit->text())
        m_edit->setText(text);
}

// MARK: DebouncedTextField

namespace {
// The one pending commit of the process: the field that scheduled it and the draft to commit.
struct PendingCommit {
    // Turns null by itself when the field is destroyed.
    QPointer<DebouncedTextField> field;
    QString draft;
};
std::optional<PendingCommit> g_pendingCommit;
} // namespace

DebouncedTextField::DebouncedTextField(const QString &placeholder, std::optional<QString> systemImage, int debounceMs,
                                       QWidget *parent)
    : KitTextFieldBase(placeholder, parent), m_systemImage(std::move(systemImage)), m_debounceMs(debounceMs)
{
    // The text starts after the symbol: 12 + 14 + 7 = 33 from the left edge.
    if (m_systemImage)
        layout()->setContentsMargins(kTextFieldPadding + kSymbolSize + kSymbolSpacing, 0, kTextFieldPadding, 0);
    m_commitTimer.setSingleShot(true);
    m_commitTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_commitTimer, &QTimer::timeout, this, [this] {
        // The pause elapsed: the slot is emptied whatever field's commit it holds now.
        g_pendingCommit.reset();
        commit(m_scheduledDraft);
    });
    connect(m_edit, &QLineEdit::textEdited, this, &DebouncedTextField::draftEdited);
    // Text that arrives without a key press (a screen reader or another assistive tool setting or
    // inserting it through the accessibility interface) is an edit too; our own setText has
    // already made it the draft.
    connect(m_edit, &QLineEdit::textChanged, this, &DebouncedTextField::draftEdited);
    connect(m_edit, &QLineEdit::returnPressed, this, &DebouncedTextField::returnPressed);
}

DebouncedTextField::~DebouncedTextField()
{
    // A draft still waiting is dropped, not committed. The comparison works because Qt clears the
    // QPointer later, in a base class destructor.
    if (g_pendingCommit && g_pendingCommit->field == this)
        g_pendingCommit.reset();
}

void DebouncedTextField::emptyPendingCommit()
{
    g_pendingCommit.reset();
}

void DebouncedTextField::cancelCommit()
{
    // Stops this field's timer only; the shared slot is left to the caller.
    m_commitTimer.stop();
}

void DebouncedTextField::setText(const QString &text)
{
    // Both have to match. With text "a" and draft "ab", setText("a") must go on to discard the
    // draft, though the text itself does not change.
    if (text == m_text && text == m_draft)
        return;
    const bool changed = text != m_text;
    // Set before draftChanged(), which then finds draft and text equal and schedules nothing. This
    // path emits textChanged when the text differs, but not committed.
    m_text = text;
    if (text != m_draft) {
        cancelCommit();
        emptyPendingCommit();
        m_draft = text;
        if (m_edit->text() != text)
            m_edit->setText(text);
        draftChanged();
    }
    if (changed)
        emit textChanged(m_text);
}

void DebouncedTextField::draftEdited(const QString &draft)
{
    if (draft == m_draft)
        return;  // already taken (a key press reports the change twice)
    m_draft = draft;
    draftChanged();
}

void DebouncedTextField::draftChanged()
{
    cancelCommit();
    if (m_draft == m_text) {
        // Typing back the committed text drops the pending commit.
        emptyPendingCommit();
        return;
    }
    g_pendingCommit = PendingCommit{this, m_draft};
    m_scheduledDraft = m_draft;
    // Each edit starts the wait anew: with 300 ms, edits at 0 and 200 commit once, at 500.
    m_commitTimer.start(m_debounceMs);
}

// Takes the value as the text and stops the timer, so the same draft is not committed again by a
// timeout. The text is stored before the signals, so their receivers read the new one.
// `textChanged` needs a real change; `committed` is emitted even without one, as when Return is
// pressed on unchanged text.
void DebouncedTextField::commit(const QString &value)
{
    m_commitTimer.stop();
    const bool changed = value != m_text;
    m_text = value;
    if (changed)
        emit textChanged(m_text);
    emit committed(m_text);
}

void DebouncedTextField::returnPressed()
{
    cancelCommit();
    emptyPendingCommit();
    commit(m_draft);
    emit submitted();
}

void DebouncedTextField::flushPendingCommit()
{
    if (!g_pendingCommit)
        return;
    // Copied and emptied before the commit, because receivers of its signals may edit a field and
    // schedule a new draft, which a later reset would lose.
    const PendingCommit pending = *g_pendingCommit;
    g_pendingCommit.reset();
    if (pending.field)
        pending.field->commit(pending.draft);
}

bool DebouncedTextField::hasPendingCommit()
{
    return g_pendingCommit.has_value() && !g_pendingCommit->field.isNull();
}

void DebouncedTextField::paintEvent(QPaintEvent *event)
{
    // The chrome comes first, as the symbol lies on top of it.
    KitTextFieldBase::paintEvent(event);
    if (!m_systemImage)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred in the height: (36 - 14) / 2 puts the top at 11.
    const QRectF box(kTextFieldPadding, (height() - kSymbolSize) / 2.0, kSymbolSize, kSymbolSize);
    kit::paintSymbol(p, *m_systemImage, Theme::textSecondary(), box, kSymbolSize);
}

#include "moc_TextFields.cpp"
