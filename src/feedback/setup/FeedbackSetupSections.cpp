// The editing sections of an inbox's settings page: review requests, identity verification, the
// webhook and deletion.
#include "feedback/inbox/FeedbackText.h"
#include "feedback/setup/FeedbackSetupPage.h"
#include "platform/Clock.h"
#include "platform/Graphemes.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Retire.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/setup/SetupControls.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>

#include <QCoro/QCoroTask>

namespace {

// The format picker: the kit's ring, outside it, shows its focus; the style draws it unfocused.
class FormatComboBox final : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The same two parts that QComboBox paints itself: the frame with its arrow, then the
        // label on top. The focus flag is cleared in this local option only, so the widget keeps
        // its real focus state. Without the second draw call the box would show no chosen text.
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.state &= ~QStyle::State_HasFocus;
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

constexpr int kSectionsSavedMs = 2000;

// "Saved" after a successful save, for 2 seconds from this save.
void flashSavedMark(QWidget *mark)
{
    mark->show();
    QPointer<QWidget> shown(mark);
    QTimer::singleShot(kSectionsSavedMs, mark, [shown] {
        if (shown)
            shown->hide();
    });
}

// One statistics cell: label, value and sub-line on the card colour, clipped to the grid's
// rounded outline where it touches a corner.
class ReviewStatCell : public QWidget {
public:
    explicit ReviewStatCell(QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(11, 9, 11, 9);
        column->setSpacing(2);
        label = new ThemedLabel(QString(), appFont(11), Theme::Role::textSecondary, 1.0, this);
        value = new ThemedLabel(QString(), tabularDigits(appFont(13, 500)), Theme::Role::textPrimary, 1.0, this);
        // A space rather than an empty string, so that this line keeps its height while a cell has
        // no sub-line. The values in neighbouring cells then stay level.
        sub = new ThemedLabel(QStringLiteral(" "), appFont(10.5), Theme::Role::textSecondary, 1.0, this);
        for (ThemedLabel *l : {label, value, sub}) {
            l->setElided(Qt::ElideRight);
            column->addWidget(l);
        }
        // An explicit minimum width takes the place of the one the layout works out from the
        // labels. A column can therefore get narrower than its text, and the labels shorten
        // themselves with an ellipsis on the right.
        setMinimumWidth(10);
        kit::followTheme(this);
    }
    ThemedLabel *label;
    ThemedLabel *value;
    ThemedLabel *sub;
    // Fills the three labels and gives the cell one spoken name. An empty sub-line becomes a space
    // on screen but is left out of the name, so "Sent" with "12" reads as "Sent, 12", without a
    // trailing comma.
    void set(const QString &l, const QString &v, const QString &s)
    {
        label->setText(l);
        value->setText(v);
        sub->setText(s.isEmpty() ? QStringLiteral(" ") : s);
        setAccessibleName(l + QStringLiteral(", ") + v + (s.isEmpty() ? QString() : QStringLiteral(", ") + s));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The parent's rectangle expressed in this cell's own coordinates. A cell at (101, 1) in
        // the grid gets an outline that starts at (-101, -1). Clipping to that shape rounds a cell
        // where it meets a corner of the grid, while a cell in the middle keeps its straight
        // edges.
        const QRectF outline = QRectF(parentWidget()->rect()).translated(-QPointF(pos()));
        p.setClipPath(kit::roundedRect(outline, 8));
        p.fillRect(rect(), Theme::cardBackground());
    }
};

// A red edge over a field while it holds a rejected value; it follows the field's size.
class SectionsFieldEdge : public SetupFrame {
public:
    // The edge is a child of the field it marks, so it shares the field's coordinates and is
    // deleted with it. It lies on top of the field, which is why it must let mouse events through:
    // otherwise clicks would land on the edge and not on the text.
    explicit SectionsFieldEdge(QWidget *field) : SetupFrame({}, {}, 6, field)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setProperty("qmLayoutCheckSkip", true);
        // The filter reports later resizes only, so the present size is taken over directly on the
        // next line.
        field->installEventFilter(this);
        setGeometry(field->rect());
    }
    // m_shown records what was asked for. Qt's own visibility also depends on the parents, so
    // isVisible() would answer false on a hidden page even while the field holds a rejected value.
    void setShown(bool shown)
    {
        m_shown = shown;
        setColors({}, [] { return Theme::negativeRed(); });
        setVisible(shown);
    }
    bool isShown() const { return m_shown; }

protected:
    // Watches the field, which is also the parent, and fits the edge to its new size. raise() puts
    // the edge back above children that the field may have gained since. Returning false lets the
    // field go on to handle its own resize.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return false;
    }

private:
    bool m_shown = false;
};

} // namespace

// ---- review requests ----

const QRegularExpression &FeedbackReviewSection::incentivePattern()
{
    // Built once, on first use, and shared by later calls. The word boundaries decide what counts:
    // "5 stars", "five-star" and "5star" match, "15 stars" does not, because there is no boundary
    // between the 1 and the 5. "rewarded" matches and "rewarding" does not. Unicode properties
    // make accented letters count as letters when boundaries are found.
    static const QRegularExpression pattern(
        QStringLiteral("\\b(5|five)[\\s-]?stars?\\b|\\breward(s|ed)?\\b|\\bdiscounts?\\b|\\bcoupons?\\b|\\bgift\\s?cards?\\b|\\bin exchange\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Returns the first forbidden phrase just as the user typed it, so "Give us Five Stars" yields
// "Five Stars" and the warning can quote it. When a message holds several, the next one turns up
// once the first is removed. A pattern that failed to compile counts as no match, so it does not
// block saving.
std::optional<QString> FeedbackReviewSection::incentiveMatch(const QString &message)
{
    const QRegularExpression &pattern = incentivePattern();
    if (!pattern.isValid())
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(message);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(0);
}

FeedbackReviewSection::FeedbackReviewSection(FeedbackSetupStore &store, const FeedbackSetupInbox &inbox, FeedbackSetupLayout *layout,
                                             const FeedbackSetupPageActions &actions, QWidget *parent)
    : QWidget(parent), m_store(store), m_actions(actions), m_inbox(inbox)
{
    auto *section = addSetupSection(this,
        QStringLiteral("Review requests"),
        QStringLiteral("Resolve a conversation with Resolve & ask for a review, and the user gets this message with a link to the store. Everyone "
                       "resolved is asked, whatever they said, as store rules require."),
        false);
    QVBoxLayout *content = section->content();

    QVBoxLayout *messageColumn = nullptr;
    QWidget *message = makeSetupColumn(section, 5, &messageColumn);
    m_editor = new FeedbackTextArea(inbox.defaultReviewRequestMessage, message);
    m_editor->setAccessibleName(QStringLiteral("Review request message"));
    // The text is set before the signal is connected. messageEdited ends in refreshControls, which
    // uses the counter, the warning and the Save button, and none of these exist yet at this
    // point.
    m_editor->setText(inbox.reviewRequestMessage.value_or(QString()));
    connect(m_editor, &FeedbackTextArea::edited, this, &FeedbackReviewSection::messageEdited);
    messageColumn->addWidget(m_editor);
    auto *under = new QHBoxLayout;
    under->setSpacing(0);
    m_warning = new ThemedLabel(QString(), appFont(11), Theme::Role::negativeRed, 1.0, message);
    m_warning->setWordWrap(true);
    under->addWidget(m_warning, 1, Qt::AlignTop);
    under->addSpacing(8);
    m_counter = new ThemedLabel(QString(), tabularDigits(appFont(11)), Theme::Role::textSecondary, 1.0, message);
    under->addWidget(m_counter, 0, Qt::AlignTop | Qt::AlignRight);
    messageColumn->addLayout(under);
    m_fieldError = new FeedbackSetupFieldError(QString(), message);
    messageColumn->addWidget(m_fieldError);
    content->addWidget(new FeedbackSetupRow(
        QStringLiteral("Message"),
        QStringLiteral("Leave empty for the default, which each user gets in their own language (English, Polish, German, French, Spanish, Italian, "
                       "Portuguese or Dutch; English otherwise). A custom message is sent exactly as written, in that one language. Asking for a "
                       "specific rating or offering anything in return is not allowed."),
        message, layout, section));

    m_automatic = makeSetupCheckBox(QStringLiteral("Ask for a review whenever I resolve a conversation"), 13, section);
    // Checked before toggled is connected, for the same reason: setChecked emits the signal, and
    // refreshControls would then reach for m_save before it has been made.
    m_automatic->setChecked(inbox.autoReviewRequest);
    connect(m_automatic, &QAbstractButton::toggled, this, [this] { refreshControls(); });
    content->addWidget(new FeedbackSetupRow(QStringLiteral("Automatic"),
                                            QStringLiteral("Ask on every resolve, not only when you pick Resolve & ask for a review."), m_automatic,
                                            layout, section));

    auto *actionsRow = new FeedbackSetupActions(layout, section);
    m_save = new AppButton(QStringLiteral("Save"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small);
    connect(m_save, &QAbstractButton::clicked, this, &FeedbackReviewSection::save);
    actionsRow->add(m_save);
    m_saved = new ThemedLabel(QStringLiteral("Saved"), appFont(12), Theme::Role::textSecondary, 1.0);
    m_saved->hide();
    actionsRow->add(m_saved);
    m_sectionError = new FeedbackSetupFieldError();
    actionsRow->add(m_sectionError);
    content->addWidget(actionsRow);

    content->addWidget(new HairlineDivider(section));

    // The grid lines are not drawn as lines. The frame is filled with the hairline colour, and the
    // margins and spacing of 1 leave strips of it showing between the cells, which cover the rest
    // with the card colour. A larger spacing would give thicker lines.
    auto *grid = new SetupFrame([] { return Theme::hairline(); }, [] { return Theme::hairline(); }, 8, section);
    m_grid = new QGridLayout(grid);
    m_grid->setContentsMargins(1, 1, 1, 1);
    m_grid->setSpacing(1);
    // The cells are created here but not yet put into the grid; placeCells does that. Their order
    // in m_cellWidgets fixes both their position and the index by which render fills them.
    for (int i = 0; i < 4; ++i) {
        auto *cell = new ReviewStatCell(grid);
        m_cellWidgets.append(cell);
        m_cells.append({cell->label, cell->value, cell->sub});
    }
    content->addWidget(grid);
    auto *note = new ThemedLabel(
        QStringLiteral("Reached counts requests where the review prompt was shown or the store opened: your app asked the system for its review "
                       "prompt, or the user opened the store page. The system decides whether its prompt actually appears, and stores do not "
                       "reveal who wrote which review, so the rating is context, not proof that a request worked."),
        appFont(11.5), Theme::Role::textSecondary, 1.0, section);
    note->setWordWrap(true);
    content->addWidget(note);
    // The layout object tells the section through this callback whether the page is compact, and
    // the cells are arranged to suit.
    FeedbackSetupLayout::follow(layout, this, [this](bool compact) { placeCells(compact); });
    // Comes last because render fills the cells and then runs refreshControls, which needs the
    // widgets made above.
    render(inbox);
}

void FeedbackReviewSection::placeCells(bool compact)
{
    // The same four cells, in one row of four or two rows of two.
    const int columns = compact ? 2 : 4;
    // Takes the cells out of the layout only. The widgets live on as children of the frame and are
    // added again below at their new positions.
    for (QWidget *cell : std::as_const(m_cellWidgets))
        m_grid->removeWidget(cell);
    // All four columns are reset, not just those about to be used. Going from four columns to two,
    // columns 2 and 3 would otherwise keep their stretch of 1 and go on claiming width although
    // they are empty.
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnStretch(c, 0);
    // Row and column follow from the index. Cell 3 goes to row 0, column 3 in the wide form (3 / 4
    // and 3 % 4), and to row 1, column 1 in the compact one (3 / 2 and 3 % 2).
    for (int i = 0; i < m_cellWidgets.size(); ++i)
        m_grid->addWidget(m_cellWidgets[i], i / columns, i % columns);
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(c, 1);
}

// Keeps the message within messageLimit, counted in graphemes, so an emoji built from several code
// points counts as one and is never cut in half. refreshControls reads the text back from the
// editor, not from the argument, and so sees the shortened version.
void FeedbackReviewSection::messageEdited(const QString &text)
{
    if (platform::graphemeCount(text) > messageLimit)
        m_editor->setText(platform::firstGraphemes(text, messageLimit));
    refreshControls();
}

// Asks for the patch that would turn the record into what the form now holds; an empty patch means
// there is nothing to save. The result depends on m_inbox being the latest record, which render
// takes care of.
bool FeedbackReviewSection::hasChanges() const
{
    return !FeedbackInboxPatch::review(m_inbox, m_editor->text(), m_automatic->isChecked()).isEmpty();
}

// Starts the save and returns at once; the rest runs when the store's task finishes. The page may
// be gone by then, hence the guarded pointer. After a failed save the callback leaves the editor
// as it is, so the typed message is not lost.
void FeedbackReviewSection::save()
{
    QPointer<FeedbackReviewSection> self(this);
    QCoro::connect(m_store.saveReview(m_editor->text(), m_automatic->isChecked()), this, [self](bool saved) {
        if (!self || !saved)
            return;
        // The field takes on the trimmed text after a successful save, and the refresh below then
        // compares that text, without stray spaces at its ends, with the record.
        self->m_editor->setText(self->m_editor->text().trimmed());
        flashSavedMark(self->m_saved);
        self->refreshControls();
    });
}

// Brings the warning, counter, errors and Save button in line with the typed text and the store's
// state. It changes neither the text nor the record, so it can be called after an edit, a toggle,
// a save or a render alike.
void FeedbackReviewSection::refreshControls()
{
    const QString message = m_editor->text();
    const auto match = incentiveMatch(message);
    // An absent key gives an empty string, which is treated as no error here and turned into
    // nullopt for the error label below.
    const auto fieldError = m_store.fieldErrors().value(QStringLiteral("review_request_message"));
    // Two separate causes mark the editor: a forbidden phrase found here while typing, and an
    // error that the store holds for this field. Only the first one blocks the Save button, so a
    // message with a stored error can be sent again once it differs from the record.
    m_editor->setInvalid(match.has_value() || !fieldError.isEmpty());
    m_warning->setText(match ? QStringLiteral("Remove \"") + *match + QStringLiteral("\": stores do not allow asking for a rating or rewarding a review.")
                             : QString());
    m_warning->setVisible(match.has_value());
    m_counter->setText(QStringLiteral("%1/%2").arg(platform::graphemeCount(message)).arg(messageLimit));
    m_fieldError->showMessage(fieldError.isEmpty() ? std::nullopt : std::optional<QString>(fieldError));
    const bool busy = m_store.isBusy(FeedbackSetupStore::Busy::review);
    m_save->setLoading(busy);
    m_save->setEnabled(!busy && !match && hasChanges());
    m_sectionError->showMessage(m_store.sectionError(FeedbackSetupStore::Section::review));
}

void FeedbackReviewSection::render(const FeedbackSetupInbox &inbox)
{
    // The typed message and the switch stay; only the record they are compared with changes.
    m_inbox = inbox;
    const FeedbackReviewStats &stats = inbox.reviewStats;
    // The list is typed as plain widgets. The cast holds because the constructor appends nothing
    // but ReviewStatCell objects, four of them, which matches the indexes 0 to 3 used below.
    auto cell = [this](int i) { return static_cast<ReviewStatCell *>(m_cellWidgets[i]); };
    cell(0)->set(QStringLiteral("Sent"), groupedInteger(stats.sent), QString());
    // The rate is added only when there is one: 12 requests reached show as "12", or as "12", a
    // middle dot and the percentage when ctr is set.
    cell(1)->set(QStringLiteral("Reached"),
                  groupedInteger(stats.clicked) + (stats.ctr ? QStringLiteral(" \u00B7 ") + FeedbackSetupFormat::percentText(*stats.ctr) : QString()),
                  QString());
    // A clock passed in with the page actions takes precedence over the platform's, so relative
    // times can be worked out against a chosen moment.
    const QDateTime now = m_actions.now ? m_actions.now() : platform::now();
    // firstSentAt decides both the label and the sub-line. Before a first request there is no
    // moment to refer to, so the label is shorter and the sub-line stays blank.
    cell(2)->set(stats.firstSentAt ? QStringLiteral("Rating when first asked") : QStringLiteral("Rating then"),
                  FeedbackSetupFormat::ratingText(stats.ratingThen), stats.firstSentAt ? feedbackRelativeTimeText(stats.firstSentAt, now) : QString());
    cell(3)->set(QStringLiteral("Rating now"), FeedbackSetupFormat::ratingText(stats.ratingNow), QString());
    refreshControls();
}

// ---- identity verification ----

FeedbackIdentitySection::FeedbackIdentitySection(FeedbackSetupStore &store, const FeedbackSetupInbox &inbox, FeedbackSetupLayout *layout,
                                                 const FeedbackSetupPageActions &actions, QWidget *parent)
    : QWidget(parent), m_store(store), m_actions(actions), m_inbox(inbox)
{
    auto *section = addSetupSection(this,
        QStringLiteral("Identity verification"),
        QStringLiteral("Optional, for apps with their own accounts. Your backend signs the user id with this secret, so a signed-in user can see their "
                       "conversations on every device and nobody can post as them."),
        false);
    m_content = section->content();

    QWidget *rowContent = makeSetupColumn(section, 8, &m_rowColumn);
    auto *controls = new QHBoxLayout;
    controls->setSpacing(8);
    m_badge = new FeedbackSetupBadge(QStringLiteral("On"), std::nullopt, rowContent);
    controls->addWidget(m_badge);
    m_replace = new AppButton(QStringLiteral("Replace secret"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, rowContent);
    m_replace->setObjectName(QStringLiteral("identityReplace"));
    FeedbackInlineConfirm::asks(m_replace);
    connect(m_replace, &QAbstractButton::clicked, this, [this] { setConfirming(Confirm::replace); });
    controls->addWidget(m_replace);
    m_turnOff = new AppButton(QStringLiteral("Turn off"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, rowContent);
    m_turnOff->setObjectName(QStringLiteral("identityTurnOff"));
    FeedbackInlineConfirm::asks(m_turnOff);
    connect(m_turnOff, &QAbstractButton::clicked, this, [this] { setConfirming(Confirm::remove); });
    controls->addWidget(m_turnOff);
    m_generate = new AppButton(QStringLiteral("Generate secret"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, rowContent);
    m_generate->setObjectName(QStringLiteral("identityGenerate"));
    // A secret made, the button gives way to the one that replaces it.
    kit::setFocusSuccessor(m_generate, {QStringLiteral("identityReplace")});
    // Runs without asking for confirmation, unlike the other two buttons: it is visible only while
    // the record has no secret, so there are no working signatures to break.
    connect(m_generate, &QAbstractButton::clicked, this, [this] { m_store.createIdentitySecret(); });
    controls->addWidget(m_generate);
    controls->addStretch(1);
    m_rowColumn->addLayout(controls);
    QFont linkFont = appFont(12);
    linkFont.setUnderline(true);
    m_link = new SetupLinkButton(QStringLiteral("Signing examples for PHP and Node.js are in the web setup's code examples."), linkFont,
                                 [] { return Theme::textSecondary(); }, rowContent);
    // The address is looked up at the moment of the click, so it follows the latest record. The
    // inbox's own address is preferred and the store's is the fallback.
    connect(m_link, &QAbstractButton::clicked, this, [this] {
        const std::optional<QString> address = m_inbox.webSetupUrl ? m_inbox.webSetupUrl : m_store.webSetupURL();
        if (m_actions.openWebPath)
            m_actions.openWebPath(FeedbackSetupFormat::webSetupPath(address));
    });
    m_rowColumn->addWidget(m_link);
    m_content->addWidget(new FeedbackSetupRow(
        QStringLiteral("Secret"),
        QStringLiteral("Send `external_user_id` and `user_hash` with new conversations, or the `X-Feedback-User` headers to `/conversations`."),
        rowContent, layout, section));
    m_error = new FeedbackSetupFieldError(QString(), section);
    m_content->addWidget(m_error);
    render(inbox);
}

// Opens, swaps or closes the question under the buttons; nullopt means none is open. A question of
// the other kind is retired and a new one built, while asking again for the kind already open
// keeps the existing panel. The steps end in render, which locks or unlocks the buttons according
// to m_confirming.
void FeedbackIdentitySection::setConfirming(std::optional<Confirm> confirming)
{
    if (m_confirm && (!confirming || confirming != m_confirming)) {
        kit::retire(m_confirm);
        m_confirm = nullptr;
    }
    // Must be set before render runs at the end, because render disables Replace and Turn off
    // while a question is open.
    m_confirming = confirming;
    if (confirming && !m_confirm) {
        const bool remove = *confirming == Confirm::remove;
        m_confirm = remove ? new FeedbackInlineConfirm(QStringLiteral("Turn off identity verification?"),
                                                       QStringLiteral("The secret is deleted. User ids your app sends are kept as unverified labels, and "
                                                                      "listing a user's conversations stops working."),
                                                       QStringLiteral("Turn off"), true, m_link->parentWidget())
                           : new FeedbackInlineConfirm(QStringLiteral("Replace the identity secret?"),
                                                       QStringLiteral("Hashes signed with the current secret stop verifying right away. Update your "
                                                                      "backend with the new secret straight after."),
                                                       QStringLiteral("Replace secret"), false, m_link->parentWidget());
        // Turned off, the secret's buttons give way to the one that makes a new one.
        m_confirm->askedBy(remove ? m_turnOff->objectName() : m_replace->objectName(), {m_generate->objectName()});
        connect(m_confirm, &FeedbackInlineConfirm::cancelled, this, [this] { setConfirming(std::nullopt); });
        // The kind of question is captured by value, as this runs long after setConfirming has
        // returned.
        connect(m_confirm, &FeedbackInlineConfirm::confirmed, this, [this, remove] {
            QPointer<FeedbackIdentitySection> self(this);
            // Closes the question only on success. After a failure it stays open, so the user can
            // try again or cancel.
            auto done = [self](bool ok) {
                if (self && ok)
                    self->setConfirming(std::nullopt);
            };
            // Replacing uses the same store call as generating a first secret; just the question
            // in front of it differs.
            if (remove)
                QCoro::connect(m_store.removeIdentitySecret(), this, done);
            else
                QCoro::connect(m_store.createIdentitySecret(), this, done);
        });
        // Index 1 lies between the row of buttons, at 0, and the link to the signing examples.
        m_rowColumn->insertWidget(1, m_confirm);
        // Qt leaves a child hidden when it is created under a parent that is already on screen, so
        // it has to be shown explicitly.
        m_confirm->show();
        // Focus has to move before the render below disables the button that was clicked. Qt takes
        // focus away from a disabled widget by itself and would send it to some other control.
        m_confirm->takeFocusFrom(remove ? m_turnOff : m_replace);
    }
    render(m_inbox);
}

void FeedbackIdentitySection::render(const FeedbackSetupInbox &inbox)
{
    // setConfirming passes m_inbox itself as the argument. The assignment then copies the record
    // onto itself and leaves it unchanged.
    m_inbox = inbox;
    const auto oneTime = m_store.selectedOneTime();
    // A secret is shown only if it belongs to this inbox. The store's one-time data carries its
    // own inbox id, so a secret made for another inbox does not appear here.
    const std::optional<QString> secret = oneTime && oneTime->inboxID == inbox.id ? oneTime->identitySecret : std::nullopt;
    // The box is kept as long as the secret is the same, so repeated renders do not rebuild it. It
    // goes when the secret is dismissed, and is replaced when a new secret differs from the one
    // shown.
    if (m_secretBox && (!secret || *secret != m_secretShown)) {
        kit::retire(m_secretBox);
        m_secretBox = nullptr;
    }
    if (secret && !m_secretBox) {
        m_secretShown = *secret;
        m_secretBox = new FeedbackSecretBox(QStringLiteral("Identity secret"), *secret, nullptr, this);
        connect(m_secretBox, &FeedbackSecretBox::copyRequested, this, [this](const QString &s) { m_store.copySecret(s); });
        connect(m_secretBox, &FeedbackSecretBox::dismissed, this, [this] { m_store.dismissIdentitySecret(); });
        m_content->insertWidget(0, m_secretBox);
        m_secretBox->show();
    }
    const bool busy = m_store.isBusy(FeedbackSetupStore::Busy::identity);
    const bool has = inbox.hasIdentitySecret;
    m_badge->setVisible(has);
    m_replace->setVisible(has);
    m_turnOff->setVisible(has);
    m_replace->setEnabled(!busy && !m_confirming);
    m_turnOff->setEnabled(!busy && !m_confirming);
    m_generate->setVisible(!has);
    m_generate->setTitle(busy ? QStringLiteral("Generating...") : QStringLiteral("Generate secret"));
    m_generate->setLoading(busy);
    m_generate->setEnabled(!busy);
    if (m_confirm)
        m_confirm->setBusy(busy);
    // Either condition is enough: the examples matter when the record says that a secret exists,
    // and also while a secret is on display.
    m_link->setVisible(has || secret.has_value());
    m_error->showMessage(m_store.sectionError(FeedbackSetupStore::Section::identity));
}

// ---- webhook ----

FeedbackWebhookSection::FeedbackWebhookSection(FeedbackSetupStore &store, const FeedbackSetupInbox &inbox, FeedbackSetupLayout *layout,
                                               const FeedbackSetupPageActions &actions, QWidget *parent)
    : QWidget(parent), m_store(store), m_actions(actions), m_inbox(inbox)
{
    auto *section = addSetupSection(this, QStringLiteral("Webhook"),
                                             QStringLiteral("Get new conversations, follow-ups and review clicks in your own system, Slack or Discord."),
                                             false);
    m_content = section->content();

    m_disabled = new FeedbackSetupNotice(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Webhook disabled"), QString(),
                                         FeedbackSetupNotice::Tone::bad, section);
    m_content->addWidget(m_disabled);

    QVBoxLayout *endpointColumn = nullptr;
    QWidget *endpoint = makeSetupColumn(section, 5, &endpointColumn);
    m_url = new AppTextField(QStringLiteral("https://example.com/hooks/feedback"), endpoint);
    m_url->lineEdit()->setAccessibleName(QStringLiteral("Webhook URL"));
    m_url->setAccessibleName(QStringLiteral("Webhook URL"));
    // Filled before textChanged is connected, since urlEdited leads to refreshControls, which
    // needs the Save, Send test and Remove buttons that are made further down.
    m_url->setText(inbox.webhook.url.value_or(QString()));
    auto *edge = new SectionsFieldEdge(m_url);
    m_urlEdge = edge;
    connect(m_url, &AppTextField::textChanged, this, &FeedbackWebhookSection::urlEdited);
    endpointColumn->addWidget(m_url);
    m_masked = new ThemedLabel(QStringLiteral("Shown shortened. To turn a disabled webhook back on, type its full address and save."), appFont(11.5),
                               Theme::Role::textSecondary, 1.0, endpoint);
    m_masked->setWordWrap(true);
    endpointColumn->addWidget(m_masked);
    m_urlError = new FeedbackSetupFieldError(QString(), endpoint);
    endpointColumn->addWidget(m_urlError);
    m_content->addWidget(new FeedbackSetupRow(QStringLiteral("Endpoint"), QStringLiteral("HTTPS only. Private and local addresses are refused."), endpoint,
                                              layout, section));

    QVBoxLayout *formatColumn = nullptr;
    QWidget *formatContent = makeSetupColumn(section, 5, &formatColumn);
    m_format = new FormatComboBox(formatContent);
    m_format->setAccessibleName(QStringLiteral("Webhook format"));
    m_format->setFont(appFont(13));
    m_format->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    kit::ringFromOutside(m_format, 4);
    // A format name that this code does not know leaves m_formatValue empty, and its raw text is
    // kept in m_unknownFormat. The picker can then show it as it is instead of passing it off as
    // one of the three known formats.
    m_formatValue = feedbackWebhookFormatFromRaw(inbox.webhook.format);
    m_unknownFormat = m_formatValue ? QString() : inbox.webhook.format;
    fillFormats();
    // activated fires for a choice made by the user, not for setCurrentIndex, so filling the list
    // does not count as a choice. The entry for an unknown format carries no data, and picking it
    // sets m_formatValue back to empty.
    connect(m_format, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_format->itemData(index);
        m_formatValue = data.isValid() ? std::optional<FeedbackWebhookFormat>(FeedbackWebhookFormat(data.toInt())) : std::nullopt;
        refreshControls();
    });
    formatColumn->addWidget(m_format, 0, Qt::AlignLeft);
    m_formatError = new FeedbackSetupFieldError(QString(), formatContent);
    formatColumn->addWidget(m_formatError);
    m_content->addWidget(new FeedbackSetupRow(
        QStringLiteral("Format"), QStringLiteral("JSON is signed for your own server; Slack and Discord get a readable message without the user's email."),
        formatContent, layout, section));

    auto *actionsRow = new FeedbackSetupActions(layout, section);
    m_save = new AppButton(QStringLiteral("Save"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small);
    connect(m_save, &QAbstractButton::clicked, this, &FeedbackWebhookSection::save);
    actionsRow->add(m_save);
    m_test = new AppButton(QStringLiteral("Send test"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small);
    connect(m_test, &QAbstractButton::clicked, this, [this] { m_store.testWebhook(); });
    actionsRow->add(m_test);
    m_remove = new AppButton(QStringLiteral("Remove"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small);
    connect(m_remove, &QAbstractButton::clicked, this, [this] {
        QPointer<FeedbackWebhookSection> self(this);
        // render leaves the typed address alone, so the field has to be emptied here once the
        // webhook is gone. If the removal fails, the address stays in place.
        QCoro::connect(m_store.removeWebhook(), this, [self](bool removed) {
            if (self && removed) {
                self->m_url->setText(QString());
                self->refreshControls();
            }
        });
    });
    actionsRow->add(m_remove);
    m_saved = new ThemedLabel(QStringLiteral("Saved"), appFont(12), Theme::Role::textSecondary, 1.0);
    m_saved->hide();
    actionsRow->add(m_saved);
    m_content->addWidget(actionsRow);
    m_sectionError = new FeedbackSetupFieldError(QString(), section);
    m_content->addWidget(m_sectionError);

    m_divider = new HairlineDivider(section);
    m_content->addWidget(m_divider);
    QVBoxLayout *deliveryColumn = nullptr;
    m_delivery = makeSetupColumn(section, 5, &deliveryColumn);
    m_testLine = new QWidget(m_delivery);
    auto *testRow = new QHBoxLayout(m_testLine);
    testRow->setContentsMargins(0, 0, 0, 0);
    testRow->setSpacing(6);
    m_testIcon = new SymbolView(QStringLiteral("checkmark.circle"), 12, Theme::Role::textPrimary, 1.0, m_testLine);
    testRow->addWidget(m_testIcon, 0, Qt::AlignTop);
    m_testResult = new ThemedLabel(QString(), appFont(12, 500), Theme::Role::textPrimary, 1.0, m_testLine);
    m_testResult->setWordWrap(true);
    testRow->addWidget(m_testResult, 1);
    deliveryColumn->addWidget(m_testLine);
    // Builds a row of caption and value. The value label is handed back through the pointer, so
    // its text can be set later, and the row itself is returned, so it can be hidden together with
    // its caption. The delivery row is never hidden on its own, so its return value is not kept.
    auto line = [this, deliveryColumn](const QString &caption, ThemedLabel **value) {
        auto *w = new QWidget(m_delivery);
        auto *row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        row->addWidget(new ThemedLabel(caption, appFont(12), Theme::Role::textSecondary, 1.0, w));
        *value = new ThemedLabel(QString(), tabularDigits(appFont(12)), Theme::Role::textPrimary, 1.0, w);
        row->addWidget(*value);
        row->addStretch(1);
        deliveryColumn->addWidget(w);
        return w;
    };
    line(QStringLiteral("Last delivery:"), &m_lastDelivery);
    m_failuresLine = line(QStringLiteral("Failed in a row:"), &m_failures);
    m_signingNote = new ThemedLabel(QStringLiteral("Deliveries are signed with your webhook secret. Remove and add the webhook again to get a new one."),
                                    appFont(12), Theme::Role::textSecondary, 1.0, m_delivery);
    m_signingNote->setWordWrap(true);
    deliveryColumn->addWidget(m_signingNote);
    m_content->addWidget(m_delivery);
    render(inbox);
}

void FeedbackWebhookSection::fillFormats()
{
    m_format->clear();
    // The unknown format comes first and without item data, which is how the activated handler
    // tells it from the others. Only the displayed copy gets a capital, so "teams" is listed as
    // "Teams" while m_unknownFormat keeps the raw spelling. The check for an empty string also
    // guards the access to the first character.
    if (!m_unknownFormat.isEmpty()) {
        QString shown = m_unknownFormat;
        shown[0] = shown[0].toUpper();
        m_format->addItem(shown);
    }
    m_format->addItem(QStringLiteral("JSON (signed)"), int(FeedbackWebhookFormat::json));
    m_format->addItem(QStringLiteral("Slack"), int(FeedbackWebhookFormat::slack));
    m_format->addItem(QStringLiteral("Discord"), int(FeedbackWebhookFormat::discord));
    // Known formats are found by their data, not by position, because an unknown entry shifts them
    // all down by one: Slack is at 1 without it and at 2 with it. With no known format, index 0
    // selects the unknown entry at the top. A failed search gives -1, which is raised to 0.
    const int index = m_formatValue ? m_format->findData(int(*m_formatValue)) : 0;
    m_format->setCurrentIndex(std::max(0, index));
}

std::optional<FeedbackWebhookFormat> FeedbackWebhookSection::chosenFormat() const
{
    return m_formatValue;
}

// Text over the limit is replaced by its first urlLimit graphemes, and that replacement comes back
// through the same signal. The second pass is within the limit and goes on to refreshControls, so
// the controls are refreshed once, for the final text.
void FeedbackWebhookSection::urlEdited(const QString &text)
{
    if (platform::graphemeCount(text) > urlLimit) {
        m_url->setText(platform::firstGraphemes(text, urlLimit));
        return;  // the cut edit arrives again
    }
    refreshControls();
}

// True when the typed address or the chosen format would give a patch that is not empty against
// m_inbox. Save in refreshControls depends on it, so the record has to be kept up to date.
bool FeedbackWebhookSection::hasChanges() const
{
    return !FeedbackInboxPatch::webhook(m_inbox, m_url->text(), m_formatValue).isEmpty();
}

void FeedbackWebhookSection::save()
{
    QPointer<FeedbackWebhookSection> self(this);
    QCoro::connect(m_store.saveWebhook(m_url->text(), m_formatValue), this, [self](bool saved) {
        if (!self || !saved)
            return;
        // The server may keep a Slack or Discord address only in its shortened form: the field
        // then shows what the record holds, so an unchanged field is no change to save.
        const std::optional<FeedbackSetupInbox> fresh = self->m_store.selectedInbox();
        // The ids are compared because another inbox may have been selected while the save was
        // running; its address must not end up in this field. The check for a url comes before the
        // address is read below.
        const bool shortened = fresh && fresh->id == self->m_inbox.id && fresh->webhook.url && fresh->webhook.urlMasked.value_or(false);
        // The record has to change together with the field. With the old record still in m_inbox,
        // the shortened text would look like an edit and enable Save.
        if (shortened)
            self->m_inbox = *fresh;
        self->m_url->setText(shortened ? *fresh->webhook.url : self->m_url->text().trimmed());
        flashSavedMark(self->m_saved);
        self->refreshControls();
    });
}

// Sets the buttons from the three webhook tasks. One running task disables all three buttons, so a
// test cannot start during a save or a removal, but the loading mark appears only on the button
// whose task is running.
void FeedbackWebhookSection::refreshControls()
{
    const bool saving = m_store.isBusy(FeedbackSetupStore::Busy::webhookSave);
    const bool testing = m_store.isBusy(FeedbackSetupStore::Busy::webhookTest);
    const bool removing = m_store.isBusy(FeedbackSetupStore::Busy::webhookRemove);
    const bool any = saving || testing || removing;
    m_save->setLoading(saving);
    m_save->setEnabled(!any && hasChanges());
    // Taken from the record, not from the field: testing and removing concern the saved webhook,
    // so a freshly typed address does not bring up these buttons. The note about the shortened
    // address also relies on this check before it reads the url, and it disappears as soon as the
    // typed text differs from the saved one.
    const bool hasURL = m_inbox.webhook.url.has_value();
    m_test->setVisible(hasURL);
    m_remove->setVisible(hasURL);
    m_test->setTitle(testing ? QStringLiteral("Sending...") : QStringLiteral("Send test"));
    m_test->setLoading(testing);
    m_remove->setLoading(removing);
    m_test->setEnabled(!any);
    m_remove->setEnabled(!any);
    // While the server gives the address shortened, a disabled webhook comes back only by typing
    // the full address again (the shortened text is never sent as the address).
    m_masked->setVisible(m_inbox.webhook.urlMasked.value_or(false) && hasURL && m_url->text().trimmed() == m_inbox.webhook.url->trimmed());
}

void FeedbackWebhookSection::render(const FeedbackSetupInbox &inbox)
{
    // The typed address and the chosen format stay; only the record they are compared with changes.
    m_inbox = inbox;
    const FeedbackWebhookState &hook = inbox.webhook;
    const QDateTime now = m_actions.now ? m_actions.now() : platform::now();
    // The notice is kept in the layout and switched on or off. Its text is set only when there is
    // a time to put into it.
    m_disabled->setVisible(hook.disabledAt.has_value());
    if (hook.disabledAt)
        m_disabled->setText(QStringLiteral("Deliveries kept failing, so we stopped sending them ") + feedbackRelativeTimeText(hook.disabledAt, now) +
                            QStringLiteral(". Fix the endpoint and save the URL again to turn it back on."));

    const auto oneTime = m_store.selectedOneTime();
    // One-time data covers both the signing secret and the outcome of a test. Both are shown only
    // if they belong to this inbox.
    const bool mine = oneTime && oneTime->inboxID == inbox.id;
    const std::optional<QString> secret = mine ? oneTime->webhookSecret : std::nullopt;
    // As long as the secret is unchanged, the box stays through repeated renders. A different one
    // gets a new box, and none at all removes it.
    if (m_secretBox && (!secret || *secret != m_secretShown)) {
        kit::retire(m_secretBox);
        m_secretBox = nullptr;
    }
    if (secret && !m_secretBox) {
        m_secretShown = *secret;
        // The text is passed as a function, so the colours are looked up when it is built rather
        // than fixed at this point.
        auto *note = new SetupRichLabel(
            [] {
                return setupInlineMarkdownHtml(QStringLiteral("JSON deliveries carry `X-Quenmoor-Signature: t=<unix>,v1=<hex>`, an HMAC-SHA256 of `t.body` "
                                                              "with this secret."),
                                               Theme::textPrimary(), Theme::opacity(Theme::subtleFill(), 0.9));
            },
            appFont(11.5));
        m_secretBox = new FeedbackSecretBox(QStringLiteral("Webhook signing secret"), *secret, note, this);
        connect(m_secretBox, &FeedbackSecretBox::copyRequested, this, [this](const QString &s) { m_store.copySecret(s); });
        connect(m_secretBox, &FeedbackSecretBox::dismissed, this, [this] { m_store.dismissWebhookSecret(); });
        // Index 1 puts the box under the notice about a disabled webhook, which holds index 0 even
        // while hidden, and above the endpoint row.
        m_content->insertWidget(1, m_secretBox);
        m_secretBox->show();
    }

    const QString urlError = m_store.fieldErrors().value(QStringLiteral("webhook_url"));
    // m_urlEdge is declared with a more general type. The cast holds because the constructor
    // assigns it a SectionsFieldEdge, and it must be changed along with that line.
    static_cast<SectionsFieldEdge *>(m_urlEdge)->setShown(!urlError.isEmpty());
    m_urlError->showMessage(urlError.isEmpty() ? std::nullopt : std::optional<QString>(urlError));
    const QString formatError = m_store.fieldErrors().value(QStringLiteral("webhook_format"));
    m_formatError->showMessage(formatError.isEmpty() ? std::nullopt : std::optional<QString>(formatError));
    m_sectionError->showMessage(m_store.sectionError(FeedbackSetupStore::Section::webhook));

    const bool hasURL = hook.url.has_value();
    m_divider->setVisible(hasURL);
    m_delivery->setVisible(hasURL);
    const std::optional<FeedbackSetupStore::WebhookTest> test = mine ? oneTime->webhookTest : std::nullopt;
    m_testLine->setVisible(test.has_value());
    if (test) {
        m_testResult->setText(test->message);
        m_testIcon->setName(test->delivered ? QStringLiteral("checkmark.circle") : QStringLiteral("xmark.circle"));
        // The text and the icon share one colour role, so a failed test turns both red. The role
        // is captured by value because the tint function is kept after this block ends.
        const Theme::Role role = test->delivered ? Theme::Role::textPrimary : Theme::Role::negativeRed;
        m_testResult->setColorRole(role);
        m_testIcon->setTint([role] { return Theme::color(role); });
    }
    m_lastDelivery->setText(FeedbackSetupFormat::deliveryText(hook, now));
    // The count appears from the first failure on, but not once the webhook is disabled, as the
    // notice at the top then tells the user about the failures.
    m_failuresLine->setVisible(hook.failures >= 1 && !hook.disabledAt);
    m_failures->setText(groupedInteger(hook.failures));
    // Hidden while the secret itself is on display, since the box has its own note about signing.
    m_signingNote->setVisible(hook.hasSecret && !secret);
    refreshControls();
}

// ---- deletion ----

QString FeedbackDangerSection::instructionMarkdown(const QString &appName)
{
    // The name is escaped before it goes between the bold markers. An app called "Go*Go" would
    // otherwise have its asterisk read as markup, and the user would see a different name from the
    // one to type.
    return QStringLiteral("Type **") + setupMarkdownEscaped(appName) + QStringLiteral("** to confirm");
}

FeedbackDangerSection::FeedbackDangerSection(FeedbackSetupStore &store, const FeedbackSetupInbox &inbox, QWidget *parent)
    : QWidget(parent), m_store(store), m_inbox(inbox)
{
    auto *section = addSetupSection(this, QStringLiteral("Danger zone"), std::nullopt, true);
    QVBoxLayout *content = section->content();

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *text = new ThemedLabel(QStringLiteral("Delete this inbox with every conversation and attachment in it. Apps still using the key stop working."),
                                 appFont(13), Theme::Role::textSecondary, 1.0, section);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    row->addSpacing(8);
    m_open = new AppButton(QStringLiteral("Delete feedback"), std::nullopt, AppButtonVariant::destructive, AppButtonSize::small, section);
    // The field is emptied whenever the panel is opened. A name left over from a cancelled attempt
    // would otherwise have Delete enabled straight away.
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        m_field->setText(QString());
        setConfirming(true);
    });
    row->addWidget(m_open);
    content->addLayout(row);

    m_panel = new SetupFrame([] { return Theme::opacity(Theme::negativeRed(), 0.06); }, [] { return Theme::opacity(Theme::negativeRed(), 0.35); }, 8,
                             section);
    auto *panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(12, 12, 12, 12);
    panel->setSpacing(10);
    m_title = new ThemedLabel(QString(), appFont(13, 600), Theme::Role::textPrimary, 1.0, m_panel);
    m_title->setWordWrap(true);
    panel->addWidget(m_title);
    m_warning = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, m_panel);
    m_warning->setWordWrap(true);
    panel->addWidget(m_warning);
    m_instruction = new SetupRichLabel({}, appFont(12), m_panel, [] { return Theme::textPrimary(); });
    panel->addWidget(m_instruction);
    m_field = new AppTextField(inbox.app.name, m_panel);
    m_field->setMaximumWidth(360);
    m_field->lineEdit()->setAccessibleName(QStringLiteral("Type the app name to confirm"));
    m_field->setAccessibleName(QStringLiteral("Type the app name to confirm"));
    connect(m_field, &AppTextField::textChanged, this, [this] { refreshControls(); });
    // Return in the field does the same as the Delete button and so has to meet the same
    // conditions. The enabled state also covers a deletion already under way, so pressing Return
    // twice does not start a second one.
    connect(m_field, &AppTextField::submitted, this, [this] {
        if (FeedbackSetupFormat::appNameMatches(m_field->text(), m_inbox.app.name) && m_delete->isEnabled())
            startDelete();
    });
    panel->addWidget(m_field);
    m_error = new FeedbackSetupFieldError(QString(), m_panel);
    panel->addWidget(m_error);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_cancel = new AppButton(QStringLiteral("Cancel"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, m_panel);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { setConfirming(false); });
    buttons->addWidget(m_cancel);
    m_delete = new AppButton(QStringLiteral("Delete"), std::nullopt, AppButtonVariant::destructive, AppButtonSize::small, m_panel);
    connect(m_delete, &QAbstractButton::clicked, this, &FeedbackDangerSection::startDelete);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    panel->addLayout(buttons);
    content->addWidget(m_panel);
    // Hidden until the user asks for deletion; from then on setConfirming shows either the panel
    // or the button that opens it.
    m_panel->hide();
    render(inbox);
}

void FeedbackDangerSection::setConfirming(bool confirming)
{
    // The panel and the button that opens it take turns, so the question cannot be opened twice.
    m_panel->setVisible(confirming);
    m_open->setVisible(!confirming);
    // On opening, the user can type the name at once. On cancelling, the field keeps its text
    // until the next opening clears it.
    if (confirming)
        m_field->setFocus();
    refreshControls();
}

void FeedbackDangerSection::startDelete()
{
    // The text goes out as typed; the server's own check decides.
    m_store.deleteInbox(m_field->text());
}

// Runs on each edit of the field and on render. Delete needs both a matching name and no deletion
// in progress; Cancel is locked as well while one is running.
void FeedbackDangerSection::refreshControls()
{
    const bool deleting = m_store.isBusy(FeedbackSetupStore::Busy::deleteInbox);
    m_cancel->setEnabled(!deleting);
    m_delete->setTitle(deleting ? QStringLiteral("Deleting...") : QStringLiteral("Delete"));
    m_delete->setLoading(deleting);
    m_delete->setEnabled(!deleting && FeedbackSetupFormat::appNameMatches(m_field->text(), m_inbox.app.name));
    // An error about the typed name takes precedence, and the section's general error is shown
    // only when there is none. One label serves both, so they never appear together.
    const QString confirmError = m_store.fieldErrors().value(QStringLiteral("confirm"));
    m_error->showMessage(!confirmError.isEmpty() ? std::optional<QString>(confirmError) : m_store.sectionError(FeedbackSetupStore::Section::danger));
}

// Takes over a new record without touching what the user has typed. The refresh at the end
// compares that text with the new name, so if the app is renamed while the panel is open, Delete
// is disabled until the new name is entered.
void FeedbackDangerSection::render(const FeedbackSetupInbox &inbox)
{
    m_inbox = inbox;
    m_title->setText(QStringLiteral("Delete feedback for ") + inbox.app.name + QStringLiteral("?"));
    m_warning->setText(FeedbackSetupFormat::deleteWarningText(inbox));
    // A copy, because the label keeps the builder function after this call returns and the
    // reference to the record may no longer be valid then.
    const QString name = inbox.app.name;
    m_instruction->setBuild([name] { return setupInlineMarkdownHtml(instructionMarkdown(name), Theme::textPrimary(), Theme::subtleFill()); });
    m_field->lineEdit()->setPlaceholderText(inbox.app.name);
    refreshControls();
}
