/*
 * Turns typing, pastes, drops and picked files into changes of one stored draft, and fills the
 * widgets from that draft. A typed edit goes from the text field through textEdited into the draft
 * store; files go through handleIncoming() to the same store. A draftChanged for this thread leads
 * back to render(), which writes the text into the field again, so the field must stay silent
 * about text set that way or the two would feed each other. The thread id picks the draft and the
 * busy state that sending depends on.
 */
#include "feedback/inbox/FeedbackComposer.h"

#include "feedback/inbox/FeedbackText.h"
#include "platform/Graphemes.h"
#include "ui/FlowLayout.h"
#include "ui/PlainToolTip.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

// ---- incoming -------------------------------------------------------------------------------------

std::optional<FeedbackOutgoingFile> FeedbackIncoming::pngFile(const QImage &image, int number)
{
    return FeedbackFileIntake::pngFile(image, number);
}

// Local files win over a picture: when a source offers both, only the paths are returned. Links
// that are not local files are skipped. After that, preferText decides: a paste with both text and
// a picture gives nothing here and is inserted as text, while a drop passes false and takes the
// picture.
std::optional<FeedbackIncoming> FeedbackIncoming::read(const QMimeData *data, bool preferText)
{
    if (!data)
        return std::nullopt;
    FeedbackIncoming incoming;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            incoming.paths << url.toLocalFile();
    if (!incoming.paths.isEmpty())
        return incoming;
    if (preferText && data->hasText())
        return std::nullopt;
    if (data->hasImage()) {
        // Only taken here: the intake encodes it on its worker thread.
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull())
            incoming.images << image;
        // Returned even when the picture turned out null, so the caller treats the source as
        // handled; handleIncoming() then ignores the empty result.
        return incoming;
    }
    return std::nullopt;
}

// ---- editor ---------------------------------------------------------------------------------------

ReplyTextEdit::ReplyTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFont(appFont(13));
    // Tab moves on to the next control instead of inserting a tab character.
    setTabChangesFocus(true);
    setAcceptDrops(true);
    setPlaceholderText(QStringLiteral("Write a reply. Paste a screenshot to attach it."));
    setAccessibleName(QStringLiteral("Reply"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(4);
    // The composer paints the card behind the field, and a filled viewport would cover it.
    viewport()->setAutoFillBackground(false);
    connect(this, &QPlainTextEdit::textChanged, this, &ReplyTextEdit::onChanged);
}

// The comparison keeps the cursor in place while the user types: the draft comes back with the
// text the field already holds, and nothing is replaced. When the text does differ, setPlainText()
// also drops the undo history.
void ReplyTextEdit::setTextFromDraft(const QString &text)
{
    if (toPlainText() == text)
        return;
    // setPlainText() emits textChanged before it returns. The flag makes onChanged() ignore that,
    // so text that came from the draft is not stored again.
    m_applying = true;
    setPlainText(text);
    moveCursor(QTextCursor::End);
    m_applying = false;
}

void ReplyTextEdit::onChanged()
{
    if (m_applying)
        return;
    QString text = toPlainText();
    // The limit counts characters as the user sees them: an emoji or an accented letter is one,
    // and a cut never splits one.
    QString kept = platform::firstGraphemes(text, maxCharacters);
    // The sizes differ only when something was cut. With 10,003 characters the last three go, even
    // if the new text was inserted in the middle, and the cursor moves to the end because
    // replacing the text loses its position.
    if (kept.size() != text.size()) {
        text = std::move(kept);
        m_applying = true;
        setPlainText(text);
        moveCursor(QTextCursor::End);
        m_applying = false;
    }
    // Sent once for an edit, with the text after a cut; the textChanged of the replacement was
    // swallowed by the flag.
    emit textEdited(text);
}

void ReplyTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Return and the keypad's Enter are different keys in Qt. The event ends here, so no line
    // break is added. The signal goes out even for an empty reply, because the composer's send()
    // does the checking.
    if ((event->modifiers() & Qt::ControlModifier) && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit submitRequested();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool ReplyTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    // The base class looks for text, so a clipboard with nothing but a picture would count as not
    // pasteable.
    return source->hasUrls() || source->hasImage() || QPlainTextEdit::canInsertFromMimeData(source);
}

void ReplyTextEdit::insertFromMimeData(const QMimeData *source)
{
    // Local files are handed over whole and their text form is not inserted. A link to a web page
    // gives no result here and goes on as text.
    if (auto incoming = FeedbackIncoming::read(source, true)) {
        emit filesIncoming(*incoming);
        return;
    }
    // Styled text arrives as plain text.
    if (source->hasText())
        insertPlainText(source->text());
}

void ReplyTextEdit::dragEnterEvent(QDragEnterEvent *event)
{
    // Decided on the offered types alone, before the data is read. A web link passes too, and
    // dropEvent() later leaves it to the base class.
    if (event->mimeData()->hasUrls() || event->mimeData()->hasImage()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

void ReplyTextEdit::dragMoveEvent(QDragMoveEvent *event)
{
    // Qt asks again as the pointer moves, so the test of dragEnterEvent() is repeated; the base
    // class alone could refuse a picture.
    if (event->mimeData()->hasUrls() || event->mimeData()->hasImage()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void ReplyTextEdit::dropEvent(QDropEvent *event)
{
    // Text is not preferred in a drop, so a picture dragged along with text becomes an attachment.
    if (auto incoming = FeedbackIncoming::read(event->mimeData(), false)) {
        emit filesIncoming(*incoming);
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dropEvent(event);
}

// ---- chips ----------------------------------------------------------------------------------------

FeedbackFileChip::FeedbackFileChip(const FeedbackOutgoingFile &file, QWidget *parent)
    : PlainButton(parent), m_name(file.name), m_size(file.size())
{
    // The whole chip is the remove button. Its spoken name and tooltip carry the full file name,
    // which the painted text may shorten.
    setAccessibleName(QStringLiteral("Remove ") + file.name);
    setToolTip(plainToolTip(QStringLiteral("Remove ") + file.name));
}

QSize FeedbackFileChip::sizeHint() const
{
    const QFontMetrics fm(appFont(11));
    const QString text = m_name + QStringLiteral("  ") + feedbackByteSizeText(m_size);
    // Left padding 8, the text, a gap of 6, the cross of 10 and right padding 8. The text counts
    // for at most 260, so a 400-wide text gives 292.
    return {8 + std::min(fm.horizontalAdvance(text), 260) + 6 + 10 + 8, fm.height() + 8};
}

void FeedbackFileChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(isHovering() ? Theme::subtleFill() : Theme::cardBackground());
    p.setPen(QPen(Theme::hairline(), 1));
    p.drawRoundedRect(r, 5, 5);
    const QFontMetrics fm(appFont(11));
    p.setFont(appFont(11));
    // Undoes the sum in sizeHint(): a width of 292 leaves 260. With a size text 40 wide, the name
    // gets 260 - 40 - 8 = 212, and the size ends at 268, 6 before the cross at 274.
    const qreal textWidth = width() - 8 - 6 - 10 - 8;
    const QString size = feedbackByteSizeText(m_size);
    const int sizeWidth = fm.horizontalAdvance(size);
    p.setPen(Theme::textPrimary());
    // Shortened in the middle, so the file's extension stays readable.
    p.drawText(QRectF(8, 0, textWidth - sizeWidth - 8, height()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(m_name, Qt::ElideMiddle, int(textWidth - sizeWidth - 8)));
    p.setPen(Theme::textSecondary());
    p.drawText(QRectF(8 + textWidth - sizeWidth, 0, sizeWidth, height()), Qt::AlignVCenter | Qt::AlignRight, size);
    paintSymbol(p, QRectF(width() - 8 - 10, (height() - 10) / 2.0, 10, 10), QStringLiteral("xmark"), Theme::textSecondary());
    paintFocusRing(p, r, 5);
}

// ---- composer ---------------------------------------------------------------------------------------

FeedbackComposer::FeedbackComposer(qint64 threadID, FeedbackInboxViewModel &model, bool compact, QWidget *parent)
    : QWidget(parent), m_threadID(threadID), m_model(model)
{
    // The reply field handles drops over itself; this covers the rest of the composer.
    setAcceptDrops(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    m_box = new QWidget(this);
    auto *column = new QVBoxLayout(m_box);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    m_editor = new ReplyTextEdit(m_box);
    column->addWidget(m_editor);
    // The box the composer paints round the reply rings while the reply has the keyboard's focus.
    kit::ringFocusOf(m_box, m_editor, 8);
    m_chipsArea = new QWidget(m_box);
    m_chips = new FlowLayout(6, 6, m_chipsArea);
    m_chips->setContentsMargins(4, 0, 4, 0);
    column->addWidget(m_chipsArea);
    m_error = new ThemedLabel(QString(), appFont(11), Theme::Role::negativeRed, 1.0, m_box);
    m_error->setWordWrap(true);
    m_error->setContentsMargins(4, 0, 4, 0);
    column->addWidget(m_error);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    m_attach = new AppButton(QStringLiteral("Attach"), QStringLiteral("paperclip"), AppButtonVariant::ghost, AppButtonSize::small, m_box);
    bar->addWidget(m_attach);
    m_hint = new ThemedLabel(QString(), appFont(11), Theme::Role::textSecondary, 1.0, m_box);
    m_hint->setProperty("qmElides", true);
    // The ignored width lets the hint shrink to 20 rather than push the buttons out of the bar.
    m_hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_hint->setMinimumWidth(20);
    bar->addWidget(m_hint, 1);
    m_resolve = new AppButton(QStringLiteral("Reply & resolve"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, m_box);
    bar->addWidget(m_resolve);
    m_reply = new AppButton(QStringLiteral("Reply"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small, m_box);
    m_reply->setToolTip(QStringLiteral("Ctrl+Enter"));
    bar->addWidget(m_reply);
    column->addLayout(bar);
    outer->addWidget(m_box);
    // Needs m_editor, whose height it sets, so it comes after the editor is built.
    setCompact(compact);

    // The stored draft is copied, changed in one field and stored whole, which keeps its files and
    // errors.
    connect(m_editor, &ReplyTextEdit::textEdited, this, [this](const QString &text) {
        FeedbackReplyDrafts::Draft draft = m_model.drafts().draft(m_threadID);
        draft.message = text;
        m_model.drafts().store(m_threadID, draft);
    });
    connect(m_editor, &ReplyTextEdit::filesIncoming, this, &FeedbackComposer::handleIncoming);
    connect(m_editor, &ReplyTextEdit::submitRequested, this, [this] { send(false); });
    connect(m_attach, &QAbstractButton::clicked, this, &FeedbackComposer::chooseFiles);
    connect(m_resolve, &QAbstractButton::clicked, this, [this] { send(true); });
    connect(m_reply, &QAbstractButton::clicked, this, [this] { send(false); });
    // The store serves other conversations too, and their changes must not redraw this composer.
    connect(&m_model.drafts(), &FeedbackReplyDrafts::draftChanged, this, [this](qint64 id) {
        if (id == m_threadID)
            render();
    });
    connect(&m_model, &FeedbackInboxViewModel::busyChanged, this, &FeedbackComposer::render);
    connect(&m_model, &FeedbackInboxViewModel::listStateChanged, this, &FeedbackComposer::render);
    // A draft may exist before the composer does, and no signal announces it, so the first fill is
    // done directly.
    render();
}

void FeedbackComposer::setCompact(bool compact)
{
    m_editor->setFixedHeight(compact ? 44 : 76);
}

QList<FeedbackFileChip *> FeedbackComposer::chips() const
{
    return m_chipsArea->findChildren<FeedbackFileChip *>(QString(), Qt::FindDirectChildrenOnly);
}

// Reads the stored message, not the field. Any action running on the thread blocks sending, not
// just a reply.
bool FeedbackComposer::canSend() const
{
    return !m_model.busyAction(m_threadID) && kit::submittable(m_model.drafts().draft(m_threadID).message);
}

// Checked here as well as on the buttons, because Ctrl+Enter arrives even while they are disabled.
// The reply text is not passed along.
void FeedbackComposer::send(bool resolve)
{
    if (!canSend())
        return;
    m_model.sendReply(m_threadID, resolve);
}

// Pastes, drops and the file dialog all end here. Nothing is counted or rejected at this point;
// the limits travel with the files to the draft store.
void FeedbackComposer::handleIncoming(const FeedbackIncoming &incoming)
{
    if (incoming.isEmpty())
        return;
    m_model.drafts().addFiles(incoming.paths, {}, m_threadID, m_model.limits(), incoming.images);
}

void FeedbackComposer::chooseFiles()
{
    const FeedbackAttachmentLimits limits = m_model.limits();
    QStringList patterns;
    // The part after the slash becomes the pattern: image/png gives *.png, and image/jpeg gives
    // both common endings. A type without a slash has an empty part and is skipped.
    for (const QString &type : limits.imageTypes) {
        const QString sub = type.section(u'/', 1);
        if (sub == QLatin1String("jpeg"))
            patterns << QStringLiteral("*.jpg") << QStringLiteral("*.jpeg");
        else if (!sub.isEmpty())
            patterns << QStringLiteral("*.") + sub;
    }
    for (const QString &ext : limits.logExtensions)
        patterns << QStringLiteral("*.") + ext;
    auto *dialog = new QFileDialog(this, feedbackAttachmentHint(limits.maxFiles, limits.logExtensions));
    // open() returns at once, so the dialog outlives this function and deletes itself when it
    // closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    if (!patterns.isEmpty())
        dialog->setNameFilter(feedbackAttachmentHint(limits.maxFiles, limits.logExtensions) + QStringLiteral(" (") + patterns.join(u' ') + u')');
    QPointer<FeedbackComposer> self(this);
    connect(dialog, &QFileDialog::filesSelected, this, [self](const QStringList &files) {
        if (!self)
            return;
        self->handleIncoming(FeedbackIncoming{files, {}});
        self->m_editor->setFocus();
    });
    dialog->open();
}

void FeedbackComposer::removeFile(const QUuid &id)
{
    FeedbackReplyDrafts::Draft draft = m_model.drafts().draft(m_threadID);
    // Matched by id, so two files with the same name stay apart and an unknown id removes nothing.
    draft.files.removeIf([&id](const FeedbackOutgoingFile &f) { return f.id == id; });
    // The message may be about the file that just went, so it is cleared; a send error stays.
    draft.fileError.reset();
    m_model.drafts().store(m_threadID, draft);
}

void FeedbackComposer::renderChips()
{
    const FeedbackReplyDrafts::Draft draft = m_model.drafts().draft(m_threadID);
    QList<QUuid> ids;
    for (const FeedbackOutgoingFile &f : draft.files)
        ids << f.id;
    // Chips are rebuilt only when the ids or their order change. render() also runs for busy
    // changes, and a rebuild then would lose a chip's focus and hover state.
    if (ids != m_chipIds) {
        // The chip may be the sender of the click being handled right now, so it is not deleted on
        // the spot.
        for (FeedbackFileChip *chip : chips())
            kit::retire(chip);
        for (const FeedbackOutgoingFile &f : draft.files) {
            auto *chip = new FeedbackFileChip(f, m_chipsArea);
            // Copied for the lambda, because f belongs to the local draft, which is gone when the
            // click comes.
            const QUuid id = f.id;
            connect(chip, &QAbstractButton::clicked, this, [this, id] { removeFile(id); });
            m_chips->addWidget(chip);
        }
        m_chipIds = ids;
    }
    m_chipsArea->setVisible(!ids.isEmpty());
}

void FeedbackComposer::render()
{
    const FeedbackReplyDrafts::Draft draft = m_model.drafts().draft(m_threadID);
    m_editor->setTextFromDraft(draft.message);
    renderChips();
    // One label serves both errors, and a file error hides a send error.
    const std::optional<QString> error = draft.fileError ? draft.fileError : draft.sendError;
    m_error->setVisible(error.has_value());
    if (error)
        m_error->setText(*error);
    const FeedbackAttachmentLimits &limits = m_model.limits();
    // With a limit of five, the fifth file disables Attach. Pastes and drops still get through to
    // handleIncoming().
    m_attach->setEnabled(draft.files.size() < limits.maxFiles);
    m_hint->setText(feedbackAttachmentHint(limits.maxFiles, limits.logExtensions));
    const auto busy = m_model.busyAction(m_threadID);
    const bool sending = busy == FeedbackInboxViewModel::ThreadAction::reply;
    // Both buttons share one busy action; the draft's resolving flag tells which of them shows the
    // progress.
    m_resolve->setLoading(sending && draft.resolving);
    m_reply->setLoading(sending && !draft.resolving);
    // A busy action other than a reply disables both buttons without either showing progress.
    const bool can = canSend();
    m_resolve->setEnabled(can);
    m_reply->setEnabled(can);
}

void FeedbackComposer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = m_dropTargeted ? 1.5 : 1.0;
    // Inset by half the pen, so the stroke stays within the box: 0.5 for the normal edge, 0.75 for
    // the thicker drop edge.
    const QRectF r = QRectF(m_box->geometry()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.setBrush(Theme::cardBackground());
    p.setPen(QPen(m_dropTargeted ? Theme::textPrimary() : Theme::hairline(), w));
    p.drawRoundedRect(r, 8, 8);
}

void FeedbackComposer::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() || event->mimeData()->hasImage()) {
        m_dropTargeted = true;
        update();
        event->acceptProposedAction();
    }
}

void FeedbackComposer::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dropTargeted = false;
    update();
}

void FeedbackComposer::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the highlight is cleared here too.
    m_dropTargeted = false;
    update();
    if (auto incoming = FeedbackIncoming::read(event->mimeData(), false))
        handleIncoming(*incoming);
    event->acceptProposedAction();
}

#include "moc_FeedbackComposer.cpp"
