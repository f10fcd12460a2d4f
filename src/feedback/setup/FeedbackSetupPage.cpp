/*
 * Builds the settings page of one feedback inbox, with its notice line and its status, keys and
 * integration sections. The page keeps only the inbox id: on each change of the store it looks the
 * record up again and passes it to the render method of every section. The status, keys and
 * integration sections keep a copy of that record, so a local event can redraw them without the
 * page. User actions go to the store or through the FeedbackSetupPageActions callbacks, and the
 * store's answer comes back through the next render. Constructors create their widgets first and
 * call render last, since render uses them unchecked.
 */
#include "feedback/setup/FeedbackSetupPage.h"

#include "BuildInfo.h"
#include "app/AppRouter.h"
#include "app/WebHandoff.h"
#include "feedback/inbox/FeedbackInboxViewModel.h"
#include "feedback/inbox/FeedbackText.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "ui/AppIconView.h"
#include "ui/FlowLayout.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/BusyIndicator.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/RadioCard.h"
#include "ui/controls/Retire.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/setup/SetupControls.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDesktopServices>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

namespace {

// How long the copy button reads "Copied", in milliseconds.
constexpr int kSetupPageCopiedMs = 2000;

// Gives the colour in CSS form for the style attributes of rich text. Alpha is written as a
// fraction, so opaque black becomes "rgba(0,0,0,1)".
QString setupCssColor(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// One card of the mode chooser: the kit's radio card for a mode.
class SetupModeCard : public RadioCard {
public:
    SetupModeCard(FeedbackInboxMode mode, QWidget *parent)
        : RadioCard(mode == FeedbackInboxMode::conversation ? QStringLiteral("Conversations") : QStringLiteral("Feedback only"),
                    mode == FeedbackInboxMode::conversation ? QStringLiteral("Users can read your replies and you can ask for a review.")
                                                            : QStringLiteral("Collect opinions, no replies."),
                    parent)
        , m_mode(mode)
    {
    }
    FeedbackInboxMode mode() const { return m_mode; }

private:
    FeedbackInboxMode m_mode;
};

// A borderless button made of the labels laid out inside it; the kit's ring stands round it while
// the keyboard's focus is here.
class SetupPageLinkRow : public PlainButton {
public:
    explicit SetupPageLinkRow(QWidget *parent) : PlainButton(parent) {}

protected:
    // Nothing is drawn here because the child labels paint themselves.
    void paintEvent(QPaintEvent *) override {}
};

} // namespace

// ---- shared helpers ----

QString feedbackSetupStoreName(const QString &platform)
{
    // Uses the same rule as the status summary: any case is accepted, and an unknown platform
    // reads as iOS.
    const QString p = platform.toLower();
    if (p == QLatin1String("android"))
        return QStringLiteral("Android");
    if (p == QLatin1String("mac"))
        return QStringLiteral("Mac App Store");
    return QStringLiteral("iOS");
}

// Installs a layout on the owner, so the owner must not have one yet: Qt refuses a second layout
// on the same widget. The caller fills the returned section through its content layout.
FeedbackSetupSection *addSetupSection(QWidget *owner, const QString &title, std::optional<QString> description, bool danger)
{
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *section = new FeedbackSetupSection(title, std::move(description), danger, owner);
    outer->addWidget(section);
    return section;
}

QCheckBox *makeSetupCheckBox(const QString &text, qreal size, QWidget *parent)
{
    return new SetupCheckBox(text, size, parent);
}

// Returns the column widget and hands its layout back through the pointer, which must not be null.
// The caller places the widget in its parent and adds rows to the layout.
QWidget *makeSetupColumn(QWidget *parent, int spacing, QVBoxLayout **layout)
{
    auto *w = new QWidget(parent);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    *layout = l;
    return w;
}


QString feedbackSupportEmail()
{
    return QString::fromUtf8(buildinfo::supportEmail);
}

// Wires the callbacks to the running app. Callers test a callback before using it, so a
// differently built set may leave some of them empty.
FeedbackSetupPageActions FeedbackSetupPageActions::standard(AuthStore *auth, AppRouter &router)
{
    FeedbackSetupPageActions a;
    // The auth store is captured as a plain pointer, so it has to outlive the copies of these
    // actions that the page and its sections hold.
    a.openWebPath = [auth](const QString &path) { WebHandoff::open(path, auth); };
    a.openBrowser = [](const QUrl &url) { openInDefaultBrowser(url); };
    a.openMail = [](const QUrl &url) {
        // Links with another scheme are dropped here, so this callback opens mail addresses only.
        if (url.scheme() == QLatin1String("mailto"))
            QDesktopServices::openUrl(url);
    };
    // The router may be destroyed before the button is clicked; the guarded pointer is then null
    // and only the step back is skipped.
    QPointer<AppRouter> r(&router);
    a.openInbox = [r](qint64 inboxID) {
        FeedbackInboxViewModel &model = FeedbackInboxViewModel::shared();
        // Works on a copy of the current filters and changes the inbox alone, so the other filters
        // the user has set stay as they are.
        FeedbackFilters filters = model.filters();
        filters.inbox = inboxID;
        model.setFilters(filters);
        if (r)
            r->back();
    };
    // The time is asked for at each call, not captured once when the actions are made.
    a.now = [] { return platform::now(); };
    return a;
}

// ---- notice line ----

int FeedbackSetupNoticeLine::noticeMs = 5000;

FeedbackSetupNoticeLine::FeedbackSetupNoticeLine(FeedbackSetupStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_notice = new FeedbackSetupNotice(QStringLiteral("checkmark.circle"), QString(), std::nullopt, FeedbackSetupNotice::Tone::neutral, this);
    layout->addWidget(m_notice);
    connect(&store, &FeedbackSetupStore::changed, this, &FeedbackSetupNoticeLine::render);
    // The store may already hold a notice when the line is created, and no signal will announce
    // that one.
    render();
}

// Runs on every change of the store, not just when the notice changes, so it has to recognise a
// notice it has already handled.
void FeedbackSetupNoticeLine::render()
{
    const auto &notice = m_store.notice();
    kit::setShownInPlace(this, notice.has_value());
    // Returning here keeps an unrelated store change from starting another timer for the same
    // notice. When a notice is cleared, m_shown becomes empty too, so the same text set again
    // later counts as new and gets its own timer.
    if (notice == m_shown)
        return;
    m_shown = notice;
    if (!notice)
        return;
    m_notice->setTitle(*notice);
    // Each notice gets its own 5 seconds; a newer one arriving meanwhile keeps its own.
    const QString text = *notice;
    // The timer's context object is this line, so destroying the line cancels the callback. The
    // guarded pointer covers the store separately.
    QPointer<FeedbackSetupStore> store(&m_store);
    QTimer::singleShot(noticeMs, this, [store, text] {
        if (store)
            store->clearNotice(text);
    });
}

// ---- mode choice ----

FeedbackModeChoice::FeedbackModeChoice(FeedbackSetupLayout *layout, QWidget *parent) : QWidget(parent)
{
    m_box = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->setSpacing(8);
    // This order sets the index of each card in m_cards, and card() uses the integer value of the
    // mode as that index. The two must stay in step.
    for (FeedbackInboxMode mode : {FeedbackInboxMode::conversation, FeedbackInboxMode::collect}) {
        auto *card = new SetupModeCard(mode, this);
        m_cards.append(card);
        m_box->addWidget(card, 1, Qt::AlignTop);
        connect(card, &QAbstractButton::clicked, this, [this, card] {
            // The selected card does nothing.
            card->setSelected(m_selected == rawValue(card->mode()));
            // The card has just been set back to the stored selection, so a click alone does not
            // move the mark. With "conversation" stored, a click on the collect card emits chosen,
            // and the mark moves once setSelected is called with "collect".
            if (m_selected != rawValue(card->mode()))
                emit chosen(card->mode());
        });
    }
    setAccessibleName(QStringLiteral("Mode"));
    FeedbackSetupLayout::follow(layout, this, [this](bool compact) {
        m_box->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        // Side by side, each card keeps its own height at the top of the row. Stacked cards drop
        // the alignment and fill their cells.
        for (QAbstractButton *card : std::as_const(m_cards))
            m_box->setAlignment(card, compact ? Qt::Alignment() : Qt::AlignTop);
    });
}

// Takes the raw mode string of the record. A string that matches neither mode leaves both cards
// unselected, and a click on either card then emits chosen.
void FeedbackModeChoice::setSelected(const QString &raw)
{
    m_selected = raw;
    for (QAbstractButton *card : std::as_const(m_cards)) {
        // The cast holds because the constructor fills m_cards with SetupModeCard objects only.
        auto *c = static_cast<SetupModeCard *>(card);
        c->setSelected(rawValue(c->mode()) == raw);
    }
}

void FeedbackModeChoice::setSaving(bool saving)
{
    for (QAbstractButton *card : std::as_const(m_cards))
        static_cast<SetupModeCard *>(card)->setSaving(saving);
}

QAbstractButton *FeedbackModeChoice::card(FeedbackInboxMode mode) const
{
    // value() gives a null pointer for an index outside the list, where at() would assert.
    return m_cards.value(int(mode));
}

bool FeedbackModeChoice::isStacked() const
{
    return m_box->direction() == QBoxLayout::TopToBottom;
}

bool FeedbackModeChoice::isSelected(FeedbackInboxMode mode) const
{
    return m_selected == rawValue(mode);
}

// ---- status ----

QString FeedbackStatusSection::ownershipHelpHtml(const FeedbackSetupInbox &inbox, const FeedbackOwnershipHelp &help, const QColor &linkColor)
{
    // Platforms other than Android, the Mac included, are treated as belonging to App Store
    // Connect.
    const bool android = inbox.platform.toLower() == QLatin1String("android");
    const QString console = android ? QStringLiteral("Play Console") : QStringLiteral("App Store Connect");
    const bool known = android ? help.hasPlay : help.hasAsc;
    // Builds one anchor, escaping address and text so that neither can break the markup. The three
    // values go into a single arg call on purpose: a mail link holds sequences such as "%20",
    // which a chain of arg calls would take for place markers.
    auto link = [&linkColor](const QString &href, const QString &text) {
        return QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:underline;\">%3</a>")
            .arg(href.toHtmlEscaped(), setupCssColor(linkColor), text.toHtmlEscaped());
    };
    QString html = QStringLiteral("The API works, but the hosted form shows no app name or icon. ").toHtmlEscaped();
    // With the console already connected, asking to connect it again would not help, so the text
    // speaks of another account. Without it, the sentence starts with a connect link.
    if (known) {
        html += QString(QStringLiteral("Your connected ") + console +
                        QStringLiteral(" account does not list this app. If it moved to another account, connect that one"))
                    .toHtmlEscaped();
    } else {
        // openHelpLink recognises this link by its scheme, so the two strings have to change
        // together.
        html += link(QStringLiteral("quenmoor-setup://connect"), QStringLiteral("Connect ") + console);
        html += QStringLiteral(" so we can confirm it is yours").toHtmlEscaped();
    }
    html += QStringLiteral(", or write to ").toHtmlEscaped();
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(feedbackSupportEmail());
    QUrlQuery query;
    // Encoded before it enters the query so that special characters in the app name stay part of
    // the subject. A name such as "R&D" becomes "R%26D"; a bare "&" would end the subject and
    // start a new item.
    query.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Verify feedback for ") + inbox.app.name)));
    mail.setQuery(query.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    html += link(mail.toString(QUrl::FullyEncoded), feedbackSupportEmail());
    html += QStringLiteral(".");
    return html;
}

// Creates both ownership blocks at once and leaves it to render to show one, so a change in
// verification needs no rebuilding. Store and router are held by reference and must outlive the
// section.
FeedbackStatusSection::FeedbackStatusSection(FeedbackSetupStore &store, const FeedbackSetupInbox &inbox, FeedbackSetupLayout *layout,
                                             AppRouter &router, const FeedbackSetupPageActions &actions, QWidget *parent)
    : QWidget(parent), m_store(store), m_router(router), m_actions(actions), m_inbox(inbox)
{
    auto *section = addSetupSection(this, QStringLiteral("Status"), std::nullopt, false);
    QVBoxLayout *content = section->content();

    m_suspended = new FeedbackSetupNotice(QStringLiteral("exclamationmark.shield"), QStringLiteral("Suspended"),
                                          QStringLiteral("Quenmoor suspended this inbox, so new feedback is refused. Write to ") + feedbackSupportEmail() +
                                              QStringLiteral(" to sort it out."),
                                          FeedbackSetupNotice::Tone::bad, section);
    content->addWidget(m_suspended);

    // Ownership: the verified block or the unverified one.
    QVBoxLayout *ownership = nullptr;
    QWidget *ownershipContent = makeSetupColumn(section, 0, &ownership);
    m_verified = new QWidget(ownershipContent);
    auto *verifiedRow = new QHBoxLayout(m_verified);
    verifiedRow->setContentsMargins(0, 0, 0, 0);
    verifiedRow->setSpacing(8);
    verifiedRow->addWidget(new FeedbackSetupBadge(QStringLiteral("Verified"), QStringLiteral("checkmark.seal"), m_verified));
    m_source = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, m_verified);
    m_source->setWordWrap(true);
    verifiedRow->addWidget(m_source, 1);
    ownership->addWidget(m_verified);

    QVBoxLayout *unverified = nullptr;
    m_unverified = makeSetupColumn(ownershipContent, 9, &unverified);
    unverified->addWidget(new FeedbackSetupBadge(QStringLiteral("Unverified"), std::nullopt, m_unverified), 0, Qt::AlignLeft);
    m_help = new SetupRichLabel({}, appFont(12), m_unverified);
    // The link's address decides between the settings screen and mail; the returned flag is not
    // needed here.
    connect(m_help, &QLabel::linkActivated, this, [this](const QString &link) { openHelpLink(link); });
    unverified->addWidget(m_help);
    auto *verifyRow = new QHBoxLayout;
    verifyRow->setSpacing(10);
    m_verify = new AppButton(QStringLiteral("Verify now"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, m_unverified);
    // The outcome is not handled here: render reads the busy state and the message from the store.
    connect(m_verify, &QAbstractButton::clicked, this, [this] { m_store.verify(); });
    verifyRow->addWidget(m_verify);
    verifyRow->addStretch(1);
    unverified->addLayout(verifyRow);
    m_verifyMessage = new ThemedLabel(QString(), appFont(12), Theme::Role::textPrimary, 1.0, m_unverified);
    m_verifyMessage->setWordWrap(true);
    unverified->addWidget(m_verifyMessage);
    ownership->addWidget(m_unverified);
    content->addWidget(new FeedbackSetupRow(QStringLiteral("Ownership"),
                                            QStringLiteral("Hosted pages show your app's name and icon only once we know the app is yours."),
                                            ownershipContent, layout, section));

    m_accepting = makeSetupCheckBox(QStringLiteral("Accept new feedback"), 13, section);
    // Any change of the box sends it: a click, the space bar or a screen reader's toggle. The box
    // shows the inbox's value until the store applies the server's answer.
    connect(m_accepting, &QAbstractButton::toggled, this, [this](bool on) {
        // The box already agrees with the record, so there is nothing to send.
        if (on == m_inbox.accepting)
            return;
        {
            // Puts the box back without emitting toggled a second time. With accepting true,
            // unchecking gives on = false: the box is silently checked again, and false is what
            // goes to the store.
            const QSignalBlocker blocker(m_accepting);
            m_accepting->setChecked(m_inbox.accepting);
        }
        m_store.setAccepting(on);
    });
    content->addWidget(new FeedbackSetupRow(
        QStringLiteral("Accepting feedback"),
        QStringLiteral("When off, the API answers 423 and the hosted form says you are not taking feedback. Conversations you have stay."), m_accepting,
        layout, section));

    m_mode = new FeedbackModeChoice(layout, section);
    connect(m_mode, &FeedbackModeChoice::chosen, this, [this](FeedbackInboxMode mode) { m_store.setMode(mode); });
    content->addWidget(new FeedbackSetupRow(
        QStringLiteral("Mode"),
        QStringLiteral("Switching to Feedback only takes effect at once, also in app builds you already shipped: new feedback still arrives, but "
                       "their conversation screens, replies and unread badge stop working (those requests get replies_disabled). You can still "
                       "read every conversation you have here."),
        m_mode, layout, section));

    m_error = new FeedbackSetupFieldError(QString(), section);
    content->addWidget(m_error);
    // Comes after the last widget is made, as render touches all of them.
    render(inbox);
}

// Handles a link from the ownership help. Returns true for the internal connect link, and false
// for any other link, even when it was passed on to the mail callback.
bool FeedbackStatusSection::openHelpLink(const QString &link)
{
    const QUrl url(link);
    if (url.scheme() == QLatin1String("quenmoor-setup")) {
        const bool android = m_inbox.platform.toLower() == QLatin1String("android");
        // App Store Connect has its own anchor in the settings; for Android the settings open
        // without one.
        m_router.show(AppSection::settings, android ? std::nullopt : std::optional<SettingsAnchor>(SettingsAnchor::appStoreConnect));
        return true;
    }
    if (m_actions.openMail)
        m_actions.openMail(url);
    return false;
}

// Brings every widget in line with the record and with the store's busy, message and error state.
// It may run at any time and as often as needed, because it sends nothing to the store.
void FeedbackStatusSection::render(const FeedbackSetupInbox &inbox)
{
    // Stored first, as the checkbox handler and openHelpLink read this copy later.
    m_inbox = inbox;
    m_suspended->setVisible(inbox.suspended);
    m_verified->setVisible(inbox.verified);
    m_unverified->setVisible(!inbox.verified);
    m_source->setText(FeedbackSetupFormat::verificationSourceText(inbox.verificationSource));
    // Depends on the text set just above: an unknown or missing source gives an empty text, and
    // the label then takes no room.
    m_source->setVisible(!m_source->text().isEmpty());
    m_source->setToolTip(plainToolTip(feedbackDateTimeText(inbox.verifiedAt)));
    const FeedbackOwnershipHelp help = m_store.ownershipHelp();
    // The builder outlives this call, so it holds copies of the record and the help flags. The
    // theme colour is asked for inside it, so each new build uses the colour of that moment.
    m_help->setBuild([inbox, help] { return FeedbackStatusSection::ownershipHelpHtml(inbox, help, Theme::textPrimary()); });
    const bool verifying = m_store.isBusy(FeedbackSetupStore::Busy::verify);
    m_verify->setTitle(verifying ? QStringLiteral("Checking...") : QStringLiteral("Verify now"));
    m_verify->setLoading(verifying);
    m_verify->setEnabled(!verifying);
    m_verifyMessage->setText(m_store.verifyMessage().value_or(QString()));
    m_verifyMessage->setVisible(m_store.verifyMessage().has_value());
    {
        // A value from the store is not a choice of the user, so the box changes without emitting
        // toggled.
        const QSignalBlocker blocker(m_accepting);
        m_accepting->setChecked(inbox.accepting);
    }
    // Locked while a change is under way, so a second toggle cannot overlap the first.
    m_accepting->setEnabled(!m_store.isBusy(FeedbackSetupStore::Busy::accepting));
    m_mode->setSelected(inbox.mode);
    m_mode->setSaving(m_store.isBusy(FeedbackSetupStore::Busy::mode));
    m_error->showMessage(m_store.sectionError(FeedbackSetupStore::Section::status));
}

// ---- keys ----

QString FeedbackKeysSection::previousKeyHtml(const FeedbackSetupInbox &inbox, const QColor &codeFill)
{
    // Without a previous key there is nothing to say, and render hides the label as well.
    if (!inbox.previousPublicKey)
        return {};
    // Only the first ten characters are shown. left() returns the whole string when it is shorter,
    // so a short key appears in full, followed by the dots.
    const QString head = inbox.previousPublicKey->left(10) + QStringLiteral("...");
    return QStringLiteral("The previous key ") +
           QStringLiteral("<span style=\"font-family:%1; background-color:%2;\">%3</span>")
               .arg(monospacedFamilyCss(), setupCssColor(codeFill), head.toHtmlEscaped()) +
           QStringLiteral(" keeps working until ") + feedbackDateTimeText(inbox.previousKeyExpiresAt).toHtmlEscaped() + QStringLiteral(".");
}

// Builds the two copy fields with their buttons. The confirmation for a new key is not made here;
// setConfirming adds and removes it as needed.
FeedbackKeysSection::FeedbackKeysSection(FeedbackSetupStore &store, const FeedbackSetupInbox &inbox, FeedbackSetupLayout *layout,
                                         const FeedbackSetupPageActions &actions, QWidget *parent)
    : QWidget(parent), m_store(store), m_actions(actions), m_inbox(inbox)
{
    auto *section = addSetupSection(this, QStringLiteral("Keys and links"), std::nullopt, false);

    // The layout is kept as a member because setConfirming later inserts the confirmation into it.
    QWidget *keyContent = makeSetupColumn(section, 8, &m_keyColumn);
    m_rotate = new AppButton(QStringLiteral("Rotate"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small);
    // This name is how the confirmation is told which button asked for it, through askedBy.
    m_rotate->setObjectName(QStringLiteral("keyRotate"));
    FeedbackInlineConfirm::asks(m_rotate);
    connect(m_rotate, &QAbstractButton::clicked, this, [this] { setConfirming(true); });
    m_key = new FeedbackCopyField(inbox.publicKey, QStringLiteral("Publishable key"), m_rotate, keyContent);
    connect(m_key, &FeedbackCopyField::copyRequested, this, [this](const QString &v) { m_store.copy(v); });
    m_keyColumn->addWidget(m_key);
    m_previous = new SetupRichLabel({}, appFont(12), keyContent);
    m_keyColumn->addWidget(m_previous);
    section->content()->addWidget(new FeedbackSetupRow(
        QStringLiteral("Publishable key"), QStringLiteral("Identifies this app's inbox. Safe to ship inside your app: it can send feedback, never read it."),
        keyContent, layout, section));

    m_open = new AppButton(QStringLiteral("Open"), QStringLiteral("arrow.up.right.square"), AppButtonVariant::ghost, AppButtonSize::small);
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        // A relative text such as "form/abc" is a valid QUrl but has no scheme, so the scheme is
        // tested too before the browser is called.
        const QUrl url(m_inbox.hostedUrl, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && m_actions.openBrowser)
            m_actions.openBrowser(url);
    });
    m_hosted = new FeedbackCopyField(inbox.hostedUrl, QStringLiteral("Hosted form URL"), m_open, section);
    connect(m_hosted, &FeedbackCopyField::copyRequested, this, [this](const QString &v) { m_store.copy(v); });
    section->content()->addWidget(new FeedbackSetupRow(QStringLiteral("Hosted form"),
                                                       QStringLiteral("No code needed: link to it from your app, a website or an email."), m_hosted,
                                                       layout, section));
    m_error = new FeedbackSetupFieldError(QString(), section);
    section->content()->addWidget(m_error);
    render(inbox);
}

// Opens or closes the confirmation under the key. m_confirm itself is the state: opening twice or
// closing when none is open changes nothing but still renders.
void FeedbackKeysSection::setConfirming(bool confirming)
{
    if (confirming && !m_confirm) {
        // The number of grace days is read from the store at the moment the question opens.
        m_confirm = new FeedbackInlineConfirm(QStringLiteral("Issue a new publishable key?"), FeedbackSetupFormat::keyGraceText(m_store.keyGraceDays()),
                                              QStringLiteral("Issue new key"), false, m_key->parentWidget());
        m_confirm->askedBy(m_rotate->objectName());
        connect(m_confirm, &FeedbackInlineConfirm::cancelled, this, [this] { setConfirming(false); });
        connect(m_confirm, &FeedbackInlineConfirm::confirmed, this, &FeedbackKeysSection::rotate);
        // Index 1 lies between the key field at 0 and the line about the previous key.
        m_keyColumn->insertWidget(1, m_confirm);
        // A widget added to a visible parent is not shown at once, and a hidden widget cannot hold
        // the focus that the next line gives it.
        m_confirm->show();
        // Has to happen before the render below, which disables Rotate while the confirmation is
        // open.
        m_confirm->takeFocusFrom(m_rotate);
    } else if (!confirming && m_confirm) {
        // Its own answer may be what closes it: the focus it held goes back to Rotate.
        kit::retire(std::exchange(m_confirm, nullptr));
    }
    // Rotate's enabled state depends on m_confirm, which has just changed.
    render(m_inbox);
}

void FeedbackKeysSection::rotate()
{
    // The request may finish after the section is gone, so the callback reaches it through a
    // guarded pointer.
    QPointer<FeedbackKeysSection> self(this);
    // Only success closes the confirmation. After a failure it stays open, so the user can try
    // again or cancel, while render shows any error the store holds for this section.
    QCoro::connect(m_store.rotateKey(), this, [self](bool rotated) {
        if (self && rotated)
            self->setConfirming(false);
    });
}

void FeedbackKeysSection::render(const FeedbackSetupInbox &inbox)
{
    m_inbox = inbox;
    const bool rotating = m_store.isBusy(FeedbackSetupStore::Busy::rotate);
    m_key->setValue(inbox.publicKey);
    // Disabled while the question is open as well as while a rotation runs, so one rotation cannot
    // be started on top of another.
    m_rotate->setEnabled(!m_confirm && !rotating);
    if (m_confirm)
        m_confirm->setBusy(rotating);
    m_previous->setVisible(inbox.previousPublicKey.has_value());
    // The builder keeps its own copy of the record and asks for the fill colour on each build, so
    // a theme change is picked up.
    m_previous->setBuild([inbox] { return FeedbackKeysSection::previousKeyHtml(inbox, Theme::opacity(Theme::subtleFill(), 0.9)); });
    m_hosted->setValue(inbox.hostedUrl);
    m_error->showMessage(m_store.sectionError(FeedbackSetupStore::Section::keys));
}

// ---- integration ----

QString FeedbackIntegrateSection::promptText(const FeedbackIntegrationPrompts &prompts, FeedbackSetupFormat::PromptVariant variant, bool identity)
{
    const bool native = variant == FeedbackSetupFormat::PromptVariant::native;
    // The native identity prompt decides for both variants, matching render, which shows the
    // checkbox only when that prompt exists. For the hosted variant with no hosted identity
    // prompt, the plain hosted prompt is returned.
    if (identity && prompts.nativeIdentity) {
        if (native)
            return *prompts.nativeIdentity;
        if (prompts.hostedIdentity)
            return *prompts.hostedIdentity;
    }
    return native ? prompts.native : prompts.hosted;
}

// Builds the prompt card and the link to the web examples. Preview, error block and placeholder
// are all created here, one below the other, and render picks the one to show.
FeedbackIntegrateSection::FeedbackIntegrateSection(FeedbackSetupStore &store, const FeedbackSetupInbox &inbox, const FeedbackSetupPageActions &actions,
                                                   QWidget *parent)
    : QWidget(parent), m_store(store), m_actions(actions), m_inbox(inbox)
{
    m_section = addSetupSection(this, QStringLiteral("Set it up with your AI coding assistant"), QString(), false);
    QVBoxLayout *content = m_section->content();

    // The card: the controls row with the copy button at its end, the description, then the
    // preview, the error with "Try again", or the placeholder.
    auto *card = new QWidget(m_section);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(10);
    auto *controls = new QHBoxLayout;
    controls->setSpacing(12);
    auto *flowHost = new QWidget(card);
    auto *flow = new FlowLayout(12, 8, flowHost);
    // Each segment carries the integer of its variant, and the selection handler casts it back, so
    // the segments do not depend on their position.
    m_variant = new SegmentedPills({{QStringLiteral("In the app"), int(FeedbackSetupFormat::PromptVariant::native)},
                                    {QStringLiteral("Hosted form"), int(FeedbackSetupFormat::PromptVariant::hosted)}},
                                   int(m_variantValue), flowHost);
    m_variant->setAccessibleName(QStringLiteral("Integration type"));
    flow->addWidget(m_variant);
    m_identity = makeSetupCheckBox(QStringLiteral("Include identity verification"), 12, flowHost);
    m_identity->setFixedHeight(28);
    // Set before toggled is connected: the handler calls render, which needs widgets that do not
    // exist yet at this point.
    m_identity->setChecked(m_identityValue);
    flow->addWidget(m_identity);
    controls->addWidget(flowHost, 1);
    m_copy = new AppButton(QStringLiteral("Copy prompt"), QStringLiteral("doc.on.doc"), AppButtonVariant::primary, AppButtonSize::small, card);
    controls->addWidget(m_copy, 0, Qt::AlignTop);
    cardColumn->addLayout(controls);
    connect(m_variant, &SegmentedPills::selectionChanged, this, [this](const QVariant &v) {
        m_variantValue = FeedbackSetupFormat::PromptVariant(v.toInt());
        // Prompts for both variants are already held, so a switch redraws from the kept record
        // without asking the store.
        render(m_inbox);
    });
    connect(m_identity, &QAbstractButton::toggled, this, [this](bool on) {
        m_identityValue = on;
        render(m_inbox);
    });
    connect(m_copy, &QAbstractButton::clicked, this, &FeedbackIntegrateSection::copyPrompt);

    m_cardDescription = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, card);
    m_cardDescription->setWordWrap(true);
    cardColumn->addWidget(m_cardDescription);

    m_previewFrame = new SetupFrame([] { return Theme::opacity(Theme::subtleFill(), 0.35); }, [] { return Theme::hairline(); }, 8, card);
    m_previewFrame->setFixedHeight(300);
    auto *previewLayout = new QVBoxLayout(m_previewFrame);
    // One pixel on each side keeps the editor off the frame's outline.
    previewLayout->setContentsMargins(1, 1, 1, 1);
    m_preview = new QPlainTextEdit(m_previewFrame);
    m_preview->setReadOnly(true);
    m_preview->setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the text width the same for short and long prompts, so
    // switching does not shift the line breaks.
    m_preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_preview->document()->setDocumentMargin(11);
    QFont mono = monospacedFont(12);
    m_preview->setFont(mono);
    m_preview->setAccessibleName(QStringLiteral("AI prompt preview"));
    // The preview scrolls by keyboard too: its frame shows when it has the focus.
    m_previewFrame->setColors([] { return Theme::opacity(Theme::subtleFill(), 0.35); },
                              [this] { return m_preview->hasFocus() ? Theme::accentBlue() : Theme::hairline(); });
    // The frame does not get the editor's focus events, so it watches the whole application and
    // repaints only when the editor gains or loses the focus. The connection ends with the frame,
    // its context object.
    connect(qApp, &QApplication::focusChanged, m_previewFrame, [this](QWidget *before, QWidget *now) {
        if (before == m_preview || now == m_preview)
            m_previewFrame->update();
    });
    m_preview->viewport()->setAutoFillBackground(false);
    // The base is transparent so that the frame's own fill shows through behind the text.
    auto previewColours = [this] {
        QPalette pal = m_preview->palette();
        pal.setColor(QPalette::Text, Theme::textPrimary());
        pal.setColor(QPalette::Base, Qt::transparent);
        m_preview->setPalette(pal);
    };
    // A palette stores fixed colours, so it is filled once now and again whenever the theme
    // changes.
    previewColours();
    kit::followTheme(m_preview, previewColours);
    previewLayout->addWidget(m_preview);
    cardColumn->addWidget(m_previewFrame);

    QVBoxLayout *errorColumn = nullptr;
    m_errorBlock = makeSetupColumn(card, 8, &errorColumn);
    m_error = new FeedbackSetupFieldError(QString(), m_errorBlock);
    errorColumn->addWidget(m_error);
    m_retry = new AppButton(QStringLiteral("Try again"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, m_errorBlock);
    // While a load for this inbox is still running, another click asks for nothing.
    connect(m_retry, &QAbstractButton::clicked, this, [this] {
        if (!m_store.loadingPrompts().contains(m_inbox.id))
            m_store.loadPrompts(m_inbox.id);
    });
    errorColumn->addWidget(m_retry, 0, Qt::AlignLeft);
    cardColumn->addWidget(m_errorBlock);

    auto *placeholder = new SetupFrame([] { return Theme::opacity(Theme::subtleFill(), 0.5); }, {}, 8, card);
    placeholder->setFixedHeight(160);
    placeholder->setAccessibleName(QStringLiteral("Loading the AI prompt"));
    auto *placeholderLayout = new QVBoxLayout(placeholder);
    placeholderLayout->addWidget(new BusyIndicator(16, Theme::Role::textSecondary, placeholder), 0, Qt::AlignCenter);
    m_placeholder = placeholder;
    cardColumn->addWidget(m_placeholder);
    content->addWidget(card);

    content->addWidget(new HairlineDivider(m_section));

    auto *link = new SetupPageLinkRow(m_section);
    auto *linkRow = new QHBoxLayout(link);
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->setSpacing(6);
    auto *lead = new ThemedLabel(QStringLiteral("Prefer to write it yourself?"), appFont(13, 500), Theme::Role::textSecondary, 1.0, link);
    QFont underlined = appFont(13, 500);
    underlined.setUnderline(true);
    auto *examples = new ThemedLabel(QStringLiteral("Code examples"), underlined, Theme::Role::textPrimary, 1.0, link);
    auto *arrow = new SymbolView(QStringLiteral("arrow.up.right"), 10, Theme::Role::textSecondary, 1.0, link);
    // Mouse events pass through the labels, so a click anywhere on the row reaches the button
    // under them. The casts give the three label types one common type for the list.
    for (QWidget *w : {static_cast<QWidget *>(lead), static_cast<QWidget *>(examples), static_cast<QWidget *>(arrow)}) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        linkRow->addWidget(w);
    }
    link->setCursor(Qt::PointingHandCursor);
    link->setToolTip(plainToolTip(QStringLiteral(
        "Opens the setup page on the web, signed in, with examples for Swift, Kotlin, React Native, Flutter and the hosted form.")));
    link->setAccessibleName(QStringLiteral("Code examples, opens the web setup page"));
    connect(link, &QAbstractButton::clicked, this, [this] {
        // The inbox's own address goes before the store's general one. Both may be missing, in
        // which case webSetupPath supplies the default path.
        const std::optional<QString> address = m_inbox.webSetupUrl ? m_inbox.webSetupUrl : m_store.webSetupURL();
        if (m_actions.openWebPath)
            m_actions.openWebPath(FeedbackSetupFormat::webSetupPath(address));
    });
    m_link = link;
    content->addWidget(link, 0, Qt::AlignLeft);
    render(inbox);
}

// Copies the prompt for the current choices and turns the button to "Copied" for two seconds. The
// state lives in m_copied, not in the button, so a render caused by the store meanwhile keeps the
// label.
void FeedbackIntegrateSection::copyPrompt()
{
    // The prompts may not be loaded yet; then nothing is copied and the label stays.
    const auto found = m_store.prompts().constFind(m_inbox.id);
    if (found == m_store.prompts().cend())
        return;
    // Chosen by the same function as the preview, so the copied text is the one on screen.
    m_store.copy(promptText(*found, m_variantValue, m_identityValue));
    m_copied = true;
    // With this section as the context object, the timer does nothing once the section is
    // destroyed.
    QTimer::singleShot(kSetupPageCopiedMs, this, [this] {
        m_copied = false;
        render(m_inbox);
    });
    render(m_inbox);
}

// Redraws the card from the record, the store's prompts and the two local choices. Called by the
// page, by both controls and by copyPrompt.
void FeedbackIntegrateSection::render(const FeedbackSetupInbox &inbox)
{
    m_inbox = inbox;
    const bool collect = inbox.mode == QLatin1String("collect");
    m_section->setDescription(collect ? QStringLiteral("Copy this prompt into Claude Code, Cursor or Codex. It has your key and the exact API for sending "
                                                       "feedback, and asks the assistant to fit your app's own architecture.")
                                      : QStringLiteral("Copy this prompt into Claude Code, Cursor or Codex. It has your key, the exact API and the "
                                                       "review-request rules, and asks the assistant to fit your app's own architecture."));
    // The iterator points into the store's map and is used only within this call. It may be read
    // only when held is true, as an end iterator has no value.
    const auto found = m_store.prompts().constFind(inbox.id);
    const bool held = found != m_store.prompts().cend();
    m_identity->setVisible(held && found->nativeIdentity.has_value());
    m_copy->setTitle(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy prompt"));
    m_copy->setSystemImage(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    m_copy->setEnabled(held);
    if (m_variantValue == FeedbackSetupFormat::PromptVariant::hosted)
        m_cardDescription->setText(QStringLiteral("Adds one button that opens the hosted form. No API calls, the least code."));
    else if (collect)
        m_cardDescription->setText(
            QStringLiteral("Builds a feedback form that sends messages and screenshots. Feedback only: no conversations or replies."));
    else
        m_cardDescription->setText(QStringLiteral("Builds a feedback screen, conversations, an unread badge and review requests on top of the API."));
    const auto error = m_store.sectionError(FeedbackSetupStore::Section::prompt);
    // Exactly one of the three is visible. Held prompts win even when an error is set, so a failed
    // reload does not take the preview away; without prompts an error shows its block, and no
    // error means loading.
    m_previewFrame->setVisible(held);
    m_errorBlock->setVisible(!held && error.has_value());
    m_placeholder->setVisible(!held && !error.has_value());
    if (held) {
        const QString text = promptText(*found, m_variantValue, m_identityValue);
        // Setting the text resets scroll position, cursor and selection, so it is skipped when an
        // unrelated change of the store brings the same prompt.
        if (m_preview->toPlainText() != text)
            m_preview->setPlainText(text);
    }
    if (error)
        m_error->setMessage(*error);
}

// ---- the page ----

QString FeedbackInboxSettingsView::subtitle(const FeedbackSetupInbox &inbox)
{
    // Only 1 takes the singular, so an empty inbox reads "0 conversations".
    const QString count = inbox.threadCount == 1 ? QStringLiteral("1 conversation") : groupedInteger(inbox.threadCount) + QStringLiteral(" conversations");
    // A part the server left empty (an inbox without a store id) is left out with its separator.
    QStringList parts{feedbackSetupStoreName(inbox.platform), inbox.storeId.trimmed(), count};
    // QString compares null and empty strings as equal, so this also removes a store id that was
    // blank before trimming.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" \u00B7 "));
}

// The record passed in only fills the widgets the first time. Afterwards the page goes by
// m_inboxID, so it follows the store's newer versions of the same inbox.
FeedbackInboxSettingsView::FeedbackInboxSettingsView(FeedbackSetupStore &store, const FeedbackSetupInbox &inbox, AppRouter &router,
                                                     FeedbackSetupLayout *layout, FeedbackSetupPageActions actions, QWidget *parent)
    : QWidget(parent), m_store(store), m_inboxID(inbox.id), m_actions(std::move(actions))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_notice = new FeedbackSetupNoticeLine(store, this);
    column->addWidget(m_notice);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_icon = new AppIconView(inbox.app.iconUrl, 40, 9, this);
    header->addWidget(m_icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_name = new ThemedLabel(inbox.app.name, kit::trackedFont(16, 600, -0.2), Theme::Role::textPrimary, 1.0, this);
    m_name->setElided(Qt::ElideRight);
    titles->addWidget(m_name);
    m_subtitle = new ThemedLabel(subtitle(inbox), appFont(12), Theme::Role::textSecondary, 1.0, this);
    // Cutting in the middle keeps the store name at the start and the conversation count at the
    // end readable when space is short.
    m_subtitle->setElided(Qt::ElideMiddle);
    m_subtitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    header->addSpacing(8);
    m_openInbox = new AppButton(QStringLiteral("Open inbox"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, this);
    connect(m_openInbox, &QAbstractButton::clicked, this, [this] {
        if (m_actions.openInbox)
            m_actions.openInbox(m_inboxID);
    });
    header->addWidget(m_openInbox);
    column->addLayout(header);

    // The sections get m_actions, not the parameter, whose content was moved away in the
    // initialiser list.
    m_status = new FeedbackStatusSection(store, inbox, layout, router, m_actions, this);
    column->addWidget(m_status);
    m_keys = new FeedbackKeysSection(store, inbox, layout, m_actions, this);
    column->addWidget(m_keys);
    m_integrate = new FeedbackIntegrateSection(store, inbox, m_actions, this);
    column->addWidget(m_integrate);
    m_review = new FeedbackReviewSection(store, inbox, layout, m_actions, this);
    column->addWidget(m_review);
    m_identity = new FeedbackIdentitySection(store, inbox, layout, m_actions, this);
    column->addWidget(m_identity);
    m_webhook = new FeedbackWebhookSection(store, inbox, layout, m_actions, this);
    column->addWidget(m_webhook);
    m_danger = new FeedbackDangerSection(store, inbox, this);
    column->addWidget(m_danger);

    // Connected once all sections exist, because render calls into each of them.
    connect(&store, &FeedbackSetupStore::changed, this, &FeedbackInboxSettingsView::render);
    render();
}

// Finds the page's inbox in the store and passes it down. When it is not there, the widgets keep
// their last content.
void FeedbackInboxSettingsView::render()
{
    // The list is optional; while the store holds none, the page stays as it was built.
    const auto &inboxes = m_store.inboxes();
    if (!inboxes)
        return;
    const auto found = std::find_if(inboxes->cbegin(), inboxes->cend(), [this](const FeedbackSetupInbox &i) { return i.id == m_inboxID; });
    if (found == inboxes->cend())
        return;  // the screen replaces the page
    // Refers to the entry in the store's list, so it is meant for this call only; sections that
    // need the record later store a copy.
    const FeedbackSetupInbox &inbox = *found;
    m_icon->setUrlString(inbox.app.iconUrl);
    m_name->setText(inbox.app.name);
    m_subtitle->setText(subtitle(inbox));
    m_status->render(inbox);
    m_keys->render(inbox);
    m_integrate->render(inbox);
    // Any mode other than "collect" counts as conversation, an unknown one included.
    const bool conversation = inbox.mode != QLatin1String("collect");
    m_review->setVisible(conversation);
    m_identity->setVisible(conversation);
    // Both sections are rendered even while hidden, so their content is current when a change of
    // mode brings them back.
    m_review->render(inbox);
    m_identity->render(inbox);
    m_webhook->render(inbox);
    m_danger->render(inbox);
}

#include "moc_FeedbackSetupPage.cpp"
