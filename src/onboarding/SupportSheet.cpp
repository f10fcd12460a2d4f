/*
 * Shows a modal form that posts the user's message to the support endpoint, then swaps to a
 * confirmation page. One state value drives the view: send() moves it to sending and then to sent
 * or failed, and refresh() sets the widgets from it. Typing ends in refresh() too, after the text
 * has been cut to the limit. canSend() is the gate for both the button and the shortcuts. The
 * sheet deletes itself on closing, so send() must check that it still exists once the reply is in.
 */
#include "onboarding/SupportSheet.h"

#include "app/ShellHooks.h"
#include "BuildInfo.h"
#include "platform/Graphemes.h"
#include "service/APIClient.h"
#include "service/APIError.h"
#include "ui/Theme.h"
#include "ui/controls/TextLinkButton.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageBackground.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

ThemedLabel *supportLabel(const QString &text, qreal size, int weight, Theme::Role role, QWidget *parent, bool wrap = false)
{
    auto *l = new ThemedLabel(text, appFont(size, weight), role, 1.0, parent);
    l->setWordWrap(wrap);
    return l;
}

// The support address as an underlined link in the secondary colour.
class MailLink : public PlainButton {
public:
    MailLink(const QString &address, QWidget *parent) : PlainButton(parent)
    {
        setText(address);
        setAccessibleName(address);
        setCursor(Qt::PointingHandCursor);
        QFont f = appFont(11);
        f.setUnderline(true);
        setFont(f);
        kit::followTheme(this);
    }
    QSize sizeHint() const override { return QFontMetrics(font()).size(Qt::TextSingleLine, text()) + QSize(2, 2); }

protected:
    // Replaces the base painting completely, so the focus ring has to be drawn here too. The
    // colour is read at each paint, which lets a repaint pick up a new theme.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(Theme::textSecondary());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
        paintFocusRing(p, QRectF(rect()), 3);
    }
};

} // namespace

QString SupportSheet::pageURL(AppSection section)
{
    return shellhooks::supportPageURL(section);
}

QString SupportSheet::introText(const std::optional<QString> &email)
{
    return QStringLiteral("Question, problem or idea - write it here and we'll reply to ") + email.value_or(QStringLiteral("your account email"))
           + QLatin1Char('.');
}

// Trimming comes first, so blanks around the text don't use up the limit: "  hi \n" goes out as
// "hi", and a message of blanks alone becomes empty, which canSend() refuses.
QString SupportSheet::outgoingMessage(const QString &message)
{
    return platform::firstGraphemes(message.trimmed(), maxLength);
}

// The failed state passes, so the user can retry with the text still in the editor. A send in
// progress blocks a second one.
bool SupportSheet::canSend(SendState state, const QString &message)
{
    return state != SendState::sending && !outgoingMessage(message).isEmpty();
}

// The client is kept by reference and must outlive the sheet. The signals that lead to refresh()
// are connected last, because refresh() uses widget pointers that have no value until they are
// assigned here.
SupportSheet::SupportSheet(APIClient &api, QString pageURL, std::optional<QString> email, QWidget *parent)
    : QDialog(parent), m_api(api), m_pageURL(std::move(pageURL)), m_email(std::move(email))
{
    // Close and Done both end the dialog and thereby delete it, so the sheet must be created on
    // the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setFixedWidth(440);
    setWindowTitle(QStringLiteral("Help & feedback"));
    kit::applyPageBackground(this);
    connect(&Theme::shared(), &Theme::changed, this, [this] { kit::applyPageBackground(this); });

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->addWidget(supportLabel(QStringLiteral("Help & feedback"), 15, 600, Theme::Role::textPrimary, this), 1);
    m_close = new AppButton(QStringLiteral("Close"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, this);
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close);
    stack->addLayout(header);
    stack->addWidget(new HairlineDivider(this));

    auto *contentBox = new QWidget(this);
    m_content = new QStackedLayout(contentBox);
    stack->addWidget(contentBox);

    // The form.
    m_formView = new QWidget(contentBox);
    auto *form = new QVBoxLayout(m_formView);
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(12);
    m_intro = supportLabel(introText(m_email), 12, 400, Theme::Role::textSecondary, m_formView, true);
    form->addWidget(m_intro);
    m_editor = new QPlainTextEdit(m_formView);
    m_editor->setFixedHeight(140);
    m_editor->setFont(appFont(13));
    m_editor->setAccessibleName(QStringLiteral("Message"));
    // Tab moves on to the next control instead of inserting a tab character, so the send button
    // can be reached by keyboard.
    m_editor->setTabChangesFocus(true);
    m_editor->document()->setDocumentMargin(7);
    // A rounded field with a 1-point border, in the theme's colours.
    auto styleEditor = [editor = m_editor] {
        // The colours are written into the style text as fixed values, so it has to be rebuilt on
        // each theme change. HexArgb keeps their alpha.
        editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 6px; background: %2; color: %3; }")
                                  .arg(Theme::hairline().name(QColor::HexArgb), Theme::cardBackground().name(QColor::HexArgb),
                                       Theme::textPrimary().name(QColor::HexArgb)));
    };
    styleEditor();
    connect(&Theme::shared(), &Theme::changed, m_editor, styleEditor);
    kit::ringFocusOf(m_editor, m_editor, 6);
    m_placeholder = supportLabel(QStringLiteral("What can we help with?"), 13, 400, Theme::Role::textTertiary, m_editor);
    // The label lies on top of the editor as its child; without this a click on it would not reach
    // the text field.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->move(12, 10);
    // No layout manages this label, so it must be sized by hand.
    m_placeholder->adjustSize();
    form->addWidget(m_editor);
    m_failureLabel = supportLabel(QString(), 12, 400, Theme::Role::negativeRed, m_formView, true);
    m_failureLabel->setObjectName(QStringLiteral("failure"));
    form->addWidget(m_failureLabel);
    m_send = new AppButton(QStringLiteral("Send message"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small, m_formView);
    m_send->setFullWidth(true);
    m_send->setToolTip(QStringLiteral("Ctrl+Enter"));
    form->addWidget(m_send);
    auto *hintRow = new QHBoxLayout;
    hintRow->setSpacing(inlineLinkSpacing(appFont(11), 0));  // "Or email" and its address read as one sentence
    m_hint = supportLabel(QStringLiteral("Ctrl+Enter to send. Or email"), 11, 400, Theme::Role::textTertiary, m_formView);
    hintRow->addWidget(m_hint);
    const QString address = QString::fromUtf8(buildinfo::supportEmail);
    auto *mail = new MailLink(address, m_formView);
    connect(mail, &QAbstractButton::clicked, this, [address] { QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + address)); });
    hintRow->addWidget(mail);
    hintRow->addStretch(1);
    form->addLayout(hintRow);
    m_content->addWidget(m_formView);

    // The confirmation.
    m_sentView = new QWidget(contentBox);
    auto *sent = new QVBoxLayout(m_sentView);
    sent->setContentsMargins(16, 16, 16, 16);
    sent->setSpacing(12);
    auto *sentRow = new QHBoxLayout;
    sentRow->setSpacing(6);
    sentRow->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), 14, Theme::Role::positiveGreen, 1.0, m_sentView));
    sentRow->addWidget(supportLabel(QStringLiteral("Message sent - we'll reply by email."), 13, 500, Theme::Role::positiveGreen, m_sentView, true), 1);
    sent->addLayout(sentRow);
    auto *doneRow = new QHBoxLayout;
    doneRow->addStretch(1);
    m_done = new AppButton(QStringLiteral("Done"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small, m_sentView);
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    doneRow->addWidget(m_done);
    sent->addLayout(doneRow);
    sent->addStretch(1);
    m_content->addWidget(m_sentView);

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        capLength();
        refresh();
    });
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_send, &QAbstractButton::clicked, this, [this] { send(); });
    // Qt reports the main Return key and the keypad's Enter as different keys, so each needs its
    // own shortcut.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this] { send(); });
    }
    refresh();
}

QString SupportSheet::message() const
{
    return m_editor->toPlainText();
}

void SupportSheet::setMessage(const QString &message)
{
    m_editor->setPlainText(message);
}

// Keeps the editor's text within maxLength characters, counted as graphemes, while size() counts
// UTF-16 units. 3000 emoji of two units each have size 6000 and pass the first check, but the cut
// leaves them whole, so nothing is replaced. With 5001 plain letters the last one is dropped.
void SupportSheet::capLength()
{
    if (m_capping)
        return;
    const QString text = m_editor->toPlainText();
    // Cheap first: a text of at most maxLength code units has at most maxLength characters.
    if (text.size() <= maxLength)
        return;
    const QString cut = platform::firstGraphemes(text, maxLength);
    if (cut.size() == text.size())
        return;
    // setPlainText() emits textChanged, which calls this method again; the flag makes that inner
    // call return at once.
    m_capping = true;
    m_editor->setPlainText(cut);
    // Replacing the text puts the cursor at the start, so it is moved to the end for typing to go
    // on there.
    QTextCursor cursor = m_editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_editor->setTextCursor(cursor);
    m_capping = false;
}

void SupportSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; they should not move the focus.
    if (event->spontaneous())
        return;
    QPointer<QPlainTextEdit> editor(m_editor);
    // The zero timer sets the focus from the event loop, after the current show handling is done.
    QTimer::singleShot(0, this, [editor] {
        if (editor)
            editor->setFocus(Qt::OtherFocusReason);
    });
}

void SupportSheet::refresh()
{
    m_placeholder->setVisible(m_editor->document()->isEmpty());
    m_content->setCurrentWidget(m_state == SendState::sent ? m_sentView : m_formView);
    m_failureLabel->setText(m_failure);
    // The label follows the state, not the text: m_failure keeps its last value during a retry,
    // but is hidden then.
    m_failureLabel->setVisible(m_state == SendState::failed);
    const bool sending = m_state == SendState::sending;
    m_send->setTitle(sending ? QStringLiteral("Sending\u2026") : QStringLiteral("Send message"));
    m_send->setLoading(sending);
    m_send->setEnabled(canSend(m_state, message()));
    // The failure line can appear or vanish and the page can change, so the height is fitted
    // again; the width stays fixed.
    adjustSize();
}

QCoro::Task<void> SupportSheet::send()
{
    if (!canSend(m_state, message()))
        co_return;
    QPointer<SupportSheet> self(this);
    // Set before the first wait, so a second click or shortcut is turned away by canSend().
    m_state = SendState::sending;
    refresh();
    const Body body{outgoingMessage(message()), m_pageURL};
    // The outcome is held in a local, because the sheet may be gone by the time the reply or an
    // exception arrives.
    std::optional<QString> failure;
    try {
        QCoro::Task<QByteArray> sending = m_api.post(QStringLiteral("support"), body);
        const QByteArray bytes = co_await std::move(sending);
        // An empty reply counts as success. Otherwise the decoded value is ignored, but an
        // exception from decoding still makes the send count as failed.
        if (!bytes.isEmpty())
            (void)APIClient::decode<EmptyResponse>(bytes);
    } catch (const APIError &e) {
        failure = e.errorDescription();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // Closing the sheet during the request deletes it, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    if (failure) {
        m_failure = QStringLiteral("Could not send your message. Please try again. (") + *failure + QLatin1Char(')');
        m_state = SendState::failed;
    } else {
        // The shortcuts belong to the whole sheet and still fire on the confirmation page; with
        // the editor empty, canSend() refuses them and the message isn't sent twice.
        m_editor->clear();
        m_state = SendState::sent;
    }
    refresh();
}

#include "moc_SupportSheet.cpp"
