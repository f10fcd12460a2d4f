/*
 * Builds the settings page as one scrolling column of cards and keeps it in step with a shared
 * settings model. What the user types or toggles goes to the model through its setters, and
 * buttons start the model's coroutines. When the model signals a change, render() writes its state
 * back into the controls, with signals blocked where a write could otherwise return as an edit.
 * Controls are built once, before the first render(), which uses their pointers unchecked. A
 * pending anchor in the router makes the page scroll to one of its cards, and the function at the
 * end registers the factory that creates the page.
 */
#include "account/SettingsScreen.h"

#include "BuildInfo.h"
#include "account/AccountWidgets.h"
#include "account/SecuritySectionView.h"
#include "ui/controls/ToggleSwitch.h"
#include "account/SettingsViewModel.h"
#include "app/AppContext.h"
#include "app/AppRouter.h"
#include "app/Appearance.h"
#include "app/SectionRegistry.h"
#include "app/ShellHooks.h"
#include "app/Updater.h"
#include "app/WebHandoff.h"
#include "appstoreconnect/ASCConnectView.h"
#include "appstoreconnect/AdminKeyStore.h"
#include "platform/Desktop.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/TimerClock.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using accountui::label;
using accountui::smallButton;

// A task that finishes at once. The callbacks given to the App Store Connect section return it
// when the object they would have used is gone, because both branches of their conditional must
// have the same task type.
QCoro::Task<void> nothing()
{
    co_return;
}

// A card of the page: padding 18, a header first.
Card *card(const QString &title, std::optional<QString> subtitle, QWidget *parent)
{
    auto *c = new Card(18, nullptr, parent);
    c->contentLayout()->setSpacing(12);
    c->contentLayout()->addWidget(new SectionHeader(title, std::move(subtitle), nullptr, c));
    return c;
}

// A row: a label in the secondary colour, flexible space, a value.
QHBoxLayout *valueRow(const QString &title, ThemedLabel *&value, QWidget *parent, const QString &text = {})
{
    // The labels belong to `parent`, but the returned layout has no owner until the caller adds it
    // to a layout or sets it on a widget. `value` refers to the caller's pointer, so a caller that
    // passes a member can change the text later.
    auto *row = new QHBoxLayout;
    row->addWidget(label(title, 13, 400, Theme::Role::textSecondary, parent));
    row->addStretch(1);
    value = label(text, 13, 500, Theme::Role::textPrimary, parent);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(value);
    return row;
}

// A labelled text field: the small label above the field.
QWidget *field(const QString &title, AppTextField *&input, QWidget *parent)
{
    // Returns the whole block for the caller's layout and hands out the input through the
    // reference, since the caller needs the input itself to connect and fill it.
    auto *block = new QWidget(parent);
    auto *v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(label(title, 12, 500, Theme::Role::textSecondary, block));
    input = new AppTextField(title, block);
    v->addWidget(input);
    return block;
}

// The referral code in a small outlined box.
class CodeBox : public QWidget {
public:
    CodeBox(ThemedLabel *&text, QWidget *parent) : QWidget(parent)
    {
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(10, 5, 10, 5);
        QFont mono = monospacedFont(13, 600);
        text = new ThemedLabel(QString(), mono, Theme::Role::textPrimary, 1.0, this);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        h->addWidget(text);
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colours are asked for at each paint and not kept, so a repaint after a theme change
        // picks up the new ones.
        kit::paintChrome(p, QRectF(rect()), 6, Theme::subtleFill(), Theme::hairline());
    }
};

} // namespace

QString SettingsScreen::supportEmail()
{
    return QString::fromUtf8(buildinfo::supportEmail);
}

// m_updaterModel is made from m_services, not from the parameter that was moved from, so
// m_services must be declared before it in the class. The cards come first in the body and the
// connections last: render() and scrollToAnchor() use pointers that are set only while the cards
// are built.
SettingsScreen::SettingsScreen(Services services, User user, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_user(std::move(user)), m_updaterModel(new UpdaterViewModel(m_services.updater, this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    kit::makePageScroll(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);
    const kit::PageColumn page = kit::makePageColumn(m_scroll, 760);
    page.page->setAutoFillBackground(false);
    QWidget *columnWidget = page.column;
    QVBoxLayout *column = page.layout;
    column->setSpacing(20);

    m_offline = new OfflineBanner(columnWidget);
    column->addWidget(m_offline);
    column->addWidget(new PageTitle(QStringLiteral("Settings"), QStringLiteral("Your account, security and integrations"), columnWidget));
    column->addWidget(accountCard());
    column->addWidget(notificationsCard());
    m_security = new SecuritySectionView(m_services.api, m_services.auth, columnWidget);
    column->addWidget(m_security);
    column->addWidget(appearanceCard());
    column->addWidget(updatesCard());
    m_referralCard = referralCardWidget();
    column->addWidget(m_referralCard);

    // The App Store Connect section, with the model's integrations, reload and disconnect.
    QPointer<SettingsScreen> self(this);
    // The section keeps these callbacks and may call them late, so they hold guarded pointers that
    // turn null when the page or the model is destroyed. The lambdas only pass a task on and are
    // not coroutines themselves, so a running task does not depend on their captures.
    QPointer<SettingsViewModel> settings(&m_services.model);
    m_asc = new ASCConnectView(m_services.api, m_services.model.integrations(),
                               [self]() -> QCoro::Task<void> { return self ? self->load() : nothing(); }, columnWidget);
    m_asc->setDisconnect([settings]() -> QCoro::Task<void> { return settings ? settings->disconnectIntegration() : nothing(); });
    column->addWidget(m_asc);

    column->addWidget(assistantCard());
    column->addWidget(helpCard());
    column->addWidget(serverCard());
    column->addStretch(1);

    connect(&m_services.model, &SettingsViewModel::changed, this, &SettingsScreen::render);
    connect(&m_services.router, &AppRouter::settingsAnchorChanged, this, &SettingsScreen::scrollToAnchor);
    // The top bar's appearance switch writes the same setting.
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        // With signals blocked, setSelection() cannot reach the selectionChanged handler in
        // appearanceCard(), which would store and apply the preference again in answer to a theme
        // change.
        const QSignalBlocker blocker(m_appearance);
        m_appearance->setSelection(appearance::rawValue(appearance::stored()));
    });
    // Shows what the shared model already holds, so the page is filled before the load below has
    // finished.
    render();
    QCoro::connect(load(), this, [] {});
}

// Touches the page only before it suspends: the model is reached through m_services to start its
// load, and nothing of the page is used after the wait. Keep it so, because the page can be
// destroyed while the load is running.
QCoro::Task<void> SettingsScreen::load()
{
    QCoro::Task<void> loading = m_services.model.load();
    co_await std::move(loading);
}

void SettingsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They are skipped, so only a show made by the program refreshes the pills and looks
    // for an anchor.
    if (event->spontaneous())
        return;
    {
        const QSignalBlocker blocker(m_appearance);
        m_appearance->setSelection(appearance::rawValue(appearance::stored()));
    }
    // An anchor set while the page was hidden is still in the router, because scrollToAnchor()
    // leaves it there until the page is visible. This call picks it up.
    scrollToAnchor();
}

// MARK: account

QWidget *SettingsScreen::accountCard()
{
    Card *c = card(QStringLiteral("Account"), QStringLiteral("Your name, email and session"), this);
    QVBoxLayout *v = c->contentLayout();
    v->addWidget(field(QStringLiteral("Name"), m_name, c));
    v->addWidget(field(QStringLiteral("Email"), m_email, c));
    SettingsViewModel &model = m_services.model;
    // saveProfile() takes no arguments, so the typed text has to be in the model before "Save
    // changes" is pressed. That is why both fields pass on each change of their text.
    connect(m_name, &AppTextField::textChanged, &model, &SettingsViewModel::setName);
    connect(m_email, &AppTextField::textChanged, &model, &SettingsViewModel::setEmail);

    // render() decides what shows here: the whole area only when the model says the email must be
    // verified, and inside it either the verified row or the unverified block, never both.
    m_verification = new QWidget(c);
    auto *vv = new QVBoxLayout(m_verification);
    vv->setContentsMargins(0, 0, 0, 0);
    vv->setSpacing(6);
    m_verifiedRow = new QWidget(m_verification);
    {
        auto *h = new QHBoxLayout(m_verifiedRow);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        h->addWidget(new SymbolView(QStringLiteral("checkmark.seal.fill"), 14, Theme::Role::positiveGreen, 1.0, m_verifiedRow));
        h->addWidget(label(QStringLiteral("Email verified"), 13, 500, Theme::Role::positiveGreen, m_verifiedRow));
        h->addStretch(1);
    }
    vv->addWidget(m_verifiedRow);
    m_unverifiedBlock = new QWidget(m_verification);
    {
        auto *b = new QVBoxLayout(m_unverifiedBlock);
        b->setContentsMargins(0, 0, 0, 0);
        b->setSpacing(6);
        auto *h = new QHBoxLayout;
        h->setSpacing(6);
        h->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 14, Theme::Role::warningAmber, 1.0, m_unverifiedBlock));
        h->addWidget(label(QStringLiteral("Your email address is unverified."), 13, 500, Theme::Role::warningAmber, m_unverifiedBlock));
        h->addSpacing(6);
        m_resend = smallButton(QStringLiteral("Re-send verification email"), AppButtonVariant::outline, m_unverifiedBlock);
        // The click belongs to the page, but the running task is tied to the model, so its
        // completion does not depend on the page still being there. The outcome comes back through
        // the model's state and render(). The save button works the same way.
        connect(m_resend, &QAbstractButton::clicked, this, [this] { QCoro::connect(m_services.model.resendVerification(), &m_services.model, [] {}); });
        h->addWidget(m_resend);
        h->addStretch(1);
        b->addLayout(h);
        m_resendSent = label(QStringLiteral("A new verification link has been sent to your email address."), 12.5, 400, Theme::Role::positiveGreen,
                             m_unverifiedBlock, true);
        b->addWidget(m_resendSent);
        m_resendFailed = label(QString(), 12.5, 400, Theme::Role::negativeRed, m_unverifiedBlock, true);
        b->addWidget(m_resendFailed);
    }
    vv->addWidget(m_unverifiedBlock);
    v->addWidget(m_verification);

    // Taken from the user given to the constructor and not touched by render(), so a changed role
    // shows only on a newly built page. The local pointer can be dropped because the card owns the
    // label.
    if (m_user.isAdmin) {
        ThemedLabel *role = nullptr;
        v->addLayout(valueRow(QStringLiteral("Role"), role, c, QStringLiteral("Admin")));
    }

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_saveProfile = smallButton(QStringLiteral("Save changes"), AppButtonVariant::primary, c);
    connect(m_saveProfile, &QAbstractButton::clicked, this, [this] { QCoro::connect(m_services.model.saveProfile(), &m_services.model, [] {}); });
    actions->addWidget(m_saveProfile);
    auto *signOut = smallButton(QStringLiteral("Sign out"), AppButtonVariant::outline, c);
    // Sign-out captures and is tied to the auth store alone, so it can carry on if the page is
    // destroyed on the way. The deletion button below also captures only this pointer, and uses
    // the application object as the context of its task.
    AuthStore *auth = &m_services.auth;
    connect(signOut, &QAbstractButton::clicked, auth, [auth] { QCoro::connect(auth->logout(), auth, [] {}); });
    actions->addWidget(signOut);
    actions->addSpacing(4);
    m_profileMessage = label(QString(), 12.5, 400, Theme::Role::textSecondary, c, true);
    accountui::keepRoomWhenHidden(m_profileMessage);
    actions->addWidget(m_profileMessage, 1);
    v->addLayout(actions);
    v->addWidget(new HairlineDivider(c));
    auto *deletion = smallButton(QStringLiteral("Account deletion"), AppButtonVariant::outline, c, QStringLiteral("person.crop.circle.badge.xmark"));
    connect(deletion, &QAbstractButton::clicked, this,
            [auth] { QCoro::connect(WebHandoff::open(QStringLiteral("settings/profile"), auth), qApp, [] {}); });
    v->addWidget(deletion, 0, Qt::AlignLeft);
    return c;
}

// MARK: notifications

QWidget *SettingsScreen::notificationsCard()
{
    Card *c = card(QStringLiteral("Email notifications"),
                   QStringLiteral("Choose which emails you receive. Account emails like password resets are always sent."), this);
    // Builds one switch with its texts and stores the switch in the member passed by reference.
    // Both calls must therefore come before the toggled connections below, which use those
    // members.
    const auto row = [c](const QString &title, const QString &explanation, ToggleSwitch *&toggle) {
        auto *h = new QHBoxLayout;
        h->setSpacing(16);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(title, 13, 500, Theme::Role::textPrimary, c));
        texts->addWidget(label(explanation, 12.5, 400, Theme::Role::textSecondary, c, true));
        h->addLayout(texts, 1);
        toggle = new ToggleSwitch(title, c);
        h->addWidget(toggle, 0, Qt::AlignVCenter);
        c->contentLayout()->addLayout(h);
    };
    row(QStringLiteral("Weekly digest"),
        QStringLiteral("A summary of your keyword positions, competitor changes and opportunities. Only sent when something actually changed."),
        m_digest);
    row(QStringLiteral("Product updates and ASO tips"),
        QStringLiteral("Occasional product news and practical ASO advice. You can withdraw this at any time."), m_marketing);
    connect(m_digest, &QAbstractButton::toggled, this, [this](bool on) { toggleNotification(true, on); });
    connect(m_marketing, &QAbstractButton::toggled, this, [this](bool on) { toggleNotification(false, on); });
    m_notificationsError = label(QString(), 12.5, 400, Theme::Role::negativeRed, c, true);
    c->contentLayout()->addWidget(m_notificationsError);
    return c;
}

// `digest` tells which switch moved: true for the digest, false for marketing. Both old values are
// read before the setter overwrites one of them. If the digest is on and marketing off, turning
// the digest off sets it to false in the model and then calls saveNotifications(true, false),
// which is the state before the change.
void SettingsScreen::toggleNotification(bool digest, bool on)
{
    SettingsViewModel &model = m_services.model;
    const bool previousDigest = model.notificationDigest();
    const bool previousMarketing = model.notificationMarketing();
    if (digest)
        model.setNotificationDigest(on);
    else
        model.setNotificationMarketing(on);
    QCoro::connect(model.saveNotifications(previousDigest, previousMarketing), &model, [] {});
}

// MARK: appearance

QWidget *SettingsScreen::appearanceCard()
{
    Card *c = card(QStringLiteral("Appearance"), QStringLiteral("How Quenmoor looks on this computer"), this);
    // The second string of each pair is the value the pills report and are selected by, so it has
    // to match what appearance::rawValue() returns and what the handler below compares with.
    m_appearance = new SegmentedPills({{QStringLiteral("System"), QStringLiteral("system")},
                                       {QStringLiteral("Light"), QStringLiteral("light")},
                                       {QStringLiteral("Dark"), QStringLiteral("dark")}},
                                      appearance::rawValue(appearance::stored()), c);
    m_appearance->setAccessibleName(QStringLiteral("Appearance"));
    m_appearance->setMaximumWidth(320);
    connect(m_appearance, &SegmentedPills::selectionChanged, this, [](const QVariant &value) {
        const QString raw = value.toString();
        // Only "light" and "dark" are matched by name; any other value selects the system setting.
        const AppearancePreference preference = raw == QLatin1String("light")  ? AppearancePreference::light
                                                : raw == QLatin1String("dark") ? AppearancePreference::dark
                                                                               : AppearancePreference::system;
        // Stored before applied, because the handler for Theme::changed reads the stored
        // preference back into the pills. In the other order, a theme change raised by apply()
        // would put the old choice back on the control.
        appearance::store(preference);
        appearance::apply(preference);
    });
    c->contentLayout()->addWidget(m_appearance, 0, Qt::AlignLeft);
    return c;
}

// MARK: updates

QWidget *SettingsScreen::updatesCard()
{
    Card *c = card(QStringLiteral("Updates"), QStringLiteral("Keep Quenmoor up to date"), this);
    ThemedLabel *version = nullptr;
    c->contentLayout()->addLayout(valueRow(QStringLiteral("Version"), version, c, appVersionString()));
    auto *h = new QHBoxLayout;
    h->addWidget(label(QStringLiteral("Check for updates automatically"), 13, 400, Theme::Role::textPrimary, c));
    h->addStretch(1);
    m_autoUpdates = new ToggleSwitch(QStringLiteral("Check for updates automatically"), c);
    // Set before the connection is made, so filling in the starting value is not sent to the
    // updater as a user's choice.
    m_autoUpdates->setChecked(m_updaterModel->automaticallyChecksForUpdates());
    connect(m_autoUpdates, &QAbstractButton::toggled, m_updaterModel, &UpdaterViewModel::setAutomaticallyChecksForUpdates);
    connect(m_updaterModel, &UpdaterViewModel::automaticallyChecksForUpdatesChanged, this, [this] {
        // The setting travels both ways between switch and updater model. Blocking the switch here
        // keeps a change that came from the updater model from being written straight back to it.
        const QSignalBlocker blocker(m_autoUpdates);
        m_autoUpdates->setChecked(m_updaterModel->automaticallyChecksForUpdates());
    });
    h->addWidget(m_autoUpdates);
    c->contentLayout()->addLayout(h);
    m_checkNow = smallButton(QStringLiteral("Check now"), AppButtonVariant::outline, c);
    m_checkNow->setEnabled(m_updaterModel->canCheckForUpdates());
    connect(m_updaterModel, &UpdaterViewModel::canCheckForUpdatesChanged, this, [this] { m_checkNow->setEnabled(m_updaterModel->canCheckForUpdates()); });
    connect(m_checkNow, &QAbstractButton::clicked, m_updaterModel, &UpdaterViewModel::checkForUpdates);
    c->contentLayout()->addWidget(m_checkNow, 0, Qt::AlignLeft);
    return c;
}

// MARK: referral

QWidget *SettingsScreen::referralCardWidget()
{
    Card *c = card(QStringLiteral("Refer Quenmoor"),
                   QStringLiteral("Friends get 20% off their first invoice. You get one month free after their first payment."), this);
    auto *h = new QHBoxLayout;
    h->setSpacing(8);
    h->addWidget(new CodeBox(m_referralCode, c));
    m_copyCode = smallButton(QStringLiteral("Copy code"), AppButtonVariant::outline, c, QStringLiteral("doc.on.doc"));
    m_copyLink = smallButton(QStringLiteral("Copy link"), AppButtonVariant::outline, c, QStringLiteral("link"));
    // The code and the link are meant to be shared: plain copies.
    connect(m_copyCode, &QAbstractButton::clicked, this, [this] {
        // The referral data is read at the moment of the click, so the copy holds the model's
        // current code and not the one known when the card was built. Without data or without a
        // code the click does nothing; the link button follows the same rule.
        if (const auto &r = m_services.model.referrals(); r && r->code)
            copyToPasteboard(*r->code, QStringLiteral("code"));
    });
    connect(m_copyLink, &QAbstractButton::clicked, this, [this] {
        if (const auto &r = m_services.model.referrals(); r && r->link)
            copyToPasteboard(*r->link, QStringLiteral("link"));
    });
    h->addWidget(m_copyCode);
    h->addWidget(m_copyLink);
    h->addStretch(1);
    c->contentLayout()->addLayout(h);
    c->contentLayout()->addLayout(valueRow(QStringLiteral("Signups"), m_signups, c));
    c->contentLayout()->addLayout(valueRow(QStringLiteral("Free months earned"), m_rewarded, c));
    m_creditRow = new QWidget(c);
    // Both labels are children of m_creditRow, so hiding that one widget hides the title and the
    // amount together. The margins are cleared because a layout set on a widget gets the style's
    // default ones, which would put this row out of line with the two above.
    auto *creditLayout = valueRow(QStringLiteral("Account credit"), m_credit, m_creditRow);
    creditLayout->setContentsMargins(0, 0, 0, 0);
    m_creditRow->setLayout(creditLayout);
    c->contentLayout()->addWidget(m_creditRow);
    return c;
}

// `item` is "code" or "link", the key by which renderReferral() picks the button that reads
// "Copied". The timer clears the mark only if it still names its own item. Copy the code at 0 s
// and the link at 1 s: at 2 s the first timer finds "link" and leaves it, and at 3 s the second
// one clears it.
void SettingsScreen::copyToPasteboard(const QString &text, const QString &item)
{
    ::copyToPasteboard(text, false);
    m_copiedItem = item;
    renderReferral();
    timerclock::singleShot(std::chrono::milliseconds(2000), this, [this, item] {
        if (m_copiedItem == item) {
            m_copiedItem.reset();
            renderReferral();
        }
    });
}

// The card needs the data, a code and a link; if one is missing it is hidden and the function
// returns before anything is dereferenced. It runs from render() and also on its own when the
// "Copied" mark changes. An empty m_copiedItem compares unequal to both keys, so both buttons then
// show their normal titles.
void SettingsScreen::renderReferral()
{
    const auto &referrals = m_services.model.referrals();
    const bool shown = referrals && referrals->code && referrals->link;
    m_referralCard->setVisible(shown);
    if (!shown)
        return;
    m_referralCode->setText(*referrals->code);
    m_copyCode->setTitle(m_copiedItem == QLatin1String("code") ? QStringLiteral("Copied") : QStringLiteral("Copy code"));
    m_copyLink->setTitle(m_copiedItem == QLatin1String("link") ? QStringLiteral("Copied") : QStringLiteral("Copy link"));
    m_signups->setText(QString::number(referrals->signups));
    m_rewarded->setText(QString::number(referrals->rewarded));
    const std::optional<QString> credit = referrals->accountCredit();
    m_creditRow->setVisible(credit.has_value());
    m_credit->setText(credit.value_or(QString()));
}

// MARK: assistant, help, server

QWidget *SettingsScreen::assistantCard()
{
    Card *c = card(QStringLiteral("Connect to Claude"),
                   QStringLiteral("Use your Quenmoor data from Claude via the hosted MCP server - keyword research, rankings and competitors straight from a chat."),
                   this);
    auto *setUp = smallButton(QStringLiteral("Set up in browser"), AppButtonVariant::outline, c, QStringLiteral("arrow.up.forward.app"));
    // The auth store is captured instead of the page and the task is tied to the application
    // object, so leaving the settings while the browser is being opened does not matter to it.
    AuthStore *auth = &m_services.auth;
    connect(setUp, &QAbstractButton::clicked, this, [auth] { QCoro::connect(WebHandoff::open(QStringLiteral("settings/claude"), auth), qApp, [] {}); });
    c->contentLayout()->addWidget(setUp, 0, Qt::AlignLeft);
    return c;
}

QWidget *SettingsScreen::helpCard()
{
    Card *c = card(QStringLiteral("Help"), QStringLiteral("Guides and support"), this);
    auto *h = new QHBoxLayout;
    h->setSpacing(8);
    m_help = smallButton(QStringLiteral("Help & feedback"), AppButtonVariant::primary, c, QStringLiteral("lifepreserver"));
    // Needs both the registered support sheet and the callback to present it. render() repeats
    // this test, so a sheet registered after the page was built enables the button at the next
    // model change.
    m_help->setEnabled(shellhooks::hasSupportSheet() && m_services.presentSupport);
    connect(m_help, &QAbstractButton::clicked, this, [this] {
        if (m_services.presentSupport)
            m_services.presentSupport(shellhooks::supportPageURL(AppSection::settings),
                                      m_user.email.isEmpty() ? std::nullopt : std::optional<QString>(m_user.email), this);
    });
    h->addWidget(m_help);
    auto *docs = smallButton(QStringLiteral("Documentation"), AppButtonVariant::outline, c, QStringLiteral("book"));
    connect(docs, &QAbstractButton::clicked, this, [this] {
        const QUrl url(m_services.api.websiteURL(QStringLiteral("docs")).toString());
        if (url.isValid())
            openInDefaultBrowser(url);
    });
    h->addWidget(docs);
    auto *mail = smallButton(QStringLiteral("Email support"), AppButtonVariant::outline, c, QStringLiteral("envelope"));
    connect(mail, &QAbstractButton::clicked, this, [] {
        // Strict parsing makes the URL invalid if the address holds characters not allowed there,
        // instead of having Qt correct it. The check below then opens nothing.
        const QUrl url(QStringLiteral("mailto:") + supportEmail(), QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("mailto"))
            QDesktopServices::openUrl(url);
    });
    h->addWidget(mail);
    h->addStretch(1);
    c->contentLayout()->addLayout(h);
    return c;
}

QWidget *SettingsScreen::serverCard()
{
    Card *c = card(QStringLiteral("Server"), std::nullopt, this);
    ThemedLabel *backend = nullptr;
    c->contentLayout()->addLayout(valueRow(QStringLiteral("Backend"), backend, c, QString::fromUtf8(buildinfo::siteAddress)));
    c->contentLayout()->addWidget(label(QStringLiteral("To switch servers, sign out, change the URL on the sign-in screen, then sign in again."), 12.5, 400,
                                        Theme::Role::textSecondary, c, true));
    return c;
}

// MARK: state

void SettingsScreen::render()
{
    // Writes the complete state each time and keeps nothing about what changed, so it can be
    // called at any moment after the controls exist and as often as needed.
    const SettingsViewModel &model = m_services.model;
    m_offline->setVisible(model.isOffline());

    // Written back without echoing into the model again.
    if (m_name->text() != model.name()) {
        // Reached only when the texts differ. If the model holds exactly what was typed, the field
        // is left alone, so a render in the middle of typing does not replace the text under the
        // cursor.
        const QSignalBlocker blocker(m_name);
        m_name->setText(model.name());
    }
    if (m_email->text() != model.email()) {
        const QSignalBlocker blocker(m_email);
        m_email->setText(model.email());
    }
    using V = AccountSettingsSource::Verification;
    const auto &resend = model.verificationResend();
    m_verification->setVisible(model.mustVerifyEmail());
    m_verifiedRow->setVisible(model.emailVerified());
    m_unverifiedBlock->setVisible(!model.emailVerified());
    m_resend->setTitle(resend.state == V::sent ? QStringLiteral("Sent") : QStringLiteral("Re-send verification email"));
    m_resend->setLoading(resend.state == V::sending);
    // After a successful send the button stays disabled and reads "Sent" for as long as the model
    // keeps that state. After a failure it can be pressed again, unless the model is offline.
    m_resend->setEnabled(resend.state != V::sent && !model.isOffline());
    m_resendSent->setVisible(resend.state == V::sent);
    m_resendFailed->setVisible(resend.state == V::failed);
    m_resendFailed->setText(resend.message);

    m_saveProfile->setLoading(model.isSavingProfile());
    m_saveProfile->setEnabled(!model.name().isEmpty() && !model.email().isEmpty());
    m_profileMessage->setText(model.profileMessage().value_or(QString()));
    m_profileMessage->setVisible(model.profileMessage().has_value());

    {
        // setChecked() emits toggled when the value changes, and toggleNotification() would answer
        // that with a save. The blockers make sure that loading or restoring values in the model
        // does not start a request.
        const QSignalBlocker digestBlocker(m_digest);
        const QSignalBlocker marketingBlocker(m_marketing);
        m_digest->setChecked(model.notificationDigest());
        m_marketing->setChecked(model.notificationMarketing());
    }
    // Before the settings are loaded the switches show no real choice, so they cannot be moved
    // yet. Locking them during a save also keeps a second change from taking values that are still
    // being saved as its previous state.
    const bool switchesEnabled = model.notificationsLoaded() && !model.isSavingNotifications() && !model.isOffline();
    m_digest->setEnabled(switchesEnabled);
    m_marketing->setEnabled(switchesEnabled);
    m_notificationsError->setText(model.notificationsError().value_or(QString()));
    m_notificationsError->setVisible(model.notificationsError().has_value());

    renderReferral();
    // Handed over only when different, so a model change that concerns another card does not make
    // the section take its integrations again.
    if (m_asc->integrations() != model.integrations())
        m_asc->setIntegrations(model.integrations());
    m_help->setEnabled(shellhooks::hasSupportSheet() && m_services.presentSupport);
}

// Any anchor other than the referral one leads to the App Store Connect section. The cast gives
// both branches of the conditional the same pointer type.
QWidget *SettingsScreen::anchorTarget(SettingsAnchor anchor) const
{
    return anchor == SettingsAnchor::referral ? m_referralCard : static_cast<QWidget *>(m_asc);
}

// Called when the router's anchor changes and when the page is shown, so it works whichever
// happens first. While the page is hidden the anchor stays in the router for the later show.
void SettingsScreen::scrollToAnchor()
{
    const std::optional<SettingsAnchor> anchor = m_services.router.settingsAnchor();
    if (!anchor || !isVisible())
        return;
    // Cleared before scrolling so that one request scrolls once. If this raises
    // settingsAnchorChanged, the nested call finds no anchor and returns.
    m_services.router.setSettingsAnchor(std::nullopt);
    // The target is copied because the router no longer holds it when the timer fires. The short
    // delay gives a page that was just shown time to be laid out, and the card's position is
    // measured only then. Destroying the page cancels the timer.
    QTimer::singleShot(60, this, [this, target = *anchor] {
        QWidget *card = anchorTarget(target);
        if (card && card->isVisible()) {
            QWidget *page = m_scroll->widget();
            // Measured against the scrolled page and not the viewport, so the result is the same
            // wherever the page is scrolled to at the moment.
            const int top = card->mapTo(page, QPoint(0, 0)).y();
            auto *scrolling = new QPropertyAnimation(m_scroll->verticalScrollBar(), "value", m_scroll);
            scrolling->setDuration(250);
            scrolling->setEasingCurve(QEasingCurve::InOutQuad);
            // A card near the end cannot reach the top of the viewport. With a page 1400 high in a
            // viewport of 600 the maximum is 800, so a card at 1000 scrolls to 800, while one at
            // 500 scrolls to 500. No start value is set, so the animation begins at the bar's
            // current position.
            scrolling->setEndValue(qMin(top, m_scroll->verticalScrollBar()->maximum()));
            connect(scrolling, &QPropertyAnimation::finished, this, &SettingsScreen::scrolledToAnchor);
            scrolling->start(QAbstractAnimation::DeleteWhenStopped);
            return;
        }
        // Also signalled when there is nothing to scroll to, for example when the referral card is
        // hidden for lack of a code, so whoever waits for the signal still gets it.
        emit scrolledToAnchor();
    });
}

void registerAccountSettings()
{
    // The Admin key is read from the keychain at start-up, on a worker thread (the secret store
    // may prompt), so that screens find it loaded.
    AdminKeyStore::shared();
    // The hook gets the same shared model that the factory below puts into the page's services, so
    // both sides work on one state.
    shellhooks::setAccountSettingsSource(&SettingsViewModel::shared());
    registerSectionScreen(AppSection::settings, [](AppContext &context, QWidget *parent) -> QWidget * {
        // The support callback keeps this address for as long as the page lives, so the context
        // must outlive the screens created here.
        AppContext *shared = &context;
        SettingsScreen::Services services{context.api, context.auth, context.router, SettingsViewModel::shared(), UpdaterController::shared(),
                                          [shared](QString pageURL, std::optional<QString> email, QWidget *sheetParent) {
                                              shellhooks::presentSupportSheet(*shared, pageURL, email, sheetParent);
                                          }};
        // If the context has no user, the page gets a default-constructed one and is still built.
        return new SettingsScreen(std::move(services), context.user().value_or(User{}), parent);
    });
}

#include "moc_SettingsScreen.cpp"
