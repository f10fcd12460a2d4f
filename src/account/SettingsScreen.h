#pragma once
// The Settings section's screen: one scrolling column of cards (at most 760 wide): the offline
// notice, the title, account, e-mail notifications, security, appearance, updates, referral,
// App Store Connect, the assistant connection, help and the server. Account data and its
// operations belong to the shared SettingsViewModel; the screen keeps only a little view state.
#include "service/AccountRecords.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class APIClient;
class AppButton;
class AppRouter;
class AppTextField;
class ASCConnectView;
class AuthStore;
class QScrollArea;
class QVBoxLayout;
class SecuritySectionView;
class SegmentedPills;
class ToggleSwitch;
class SettingsViewModel;
class ThemedLabel;
class UpdaterController;
class UpdaterViewModel;
enum class SettingsAnchor;

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    struct Services {
        APIClient &api;
        AuthStore &auth;
        AppRouter &router;
        SettingsViewModel &model;
        UpdaterController &updater;
        // Opens the support sheet for a page address and e-mail (none until the app has one).
        std::function<void(QString pageURL, std::optional<QString> email, QWidget *parent)> presentSupport;
    };

    SettingsScreen(Services services, User user, QWidget *parent = nullptr);

    // The model's load; the cards follow the model as it changes.
    QCoro::Task<void> load();

    ASCConnectView *ascSection() const { return m_asc; }
    SecuritySectionView *securitySection() const { return m_security; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *referralCard() const { return m_referralCard; }
    AppTextField *nameField() const { return m_name; }
    AppTextField *emailField() const { return m_email; }
    AppButton *saveProfileButton() const { return m_saveProfile; }
    AppButton *resendButton() const { return m_resend; }
    ThemedLabel *profileMessageLabel() const { return m_profileMessage; }
    ToggleSwitch *digestSwitch() const { return m_digest; }
    ToggleSwitch *marketingSwitch() const { return m_marketing; }
    ThemedLabel *notificationsErrorLabel() const { return m_notificationsError; }
    SegmentedPills *appearancePicker() const { return m_appearance; }
    AppButton *copyCodeButton() const { return m_copyCode; }
    AppButton *copyLinkButton() const { return m_copyLink; }
    AppButton *helpButton() const { return m_help; }
    AppButton *checkNowButton() const { return m_checkNow; }
    const std::optional<QString> &copiedItem() const { return m_copiedItem; }
    // The card that an anchor scrolls to ("referral", "appStoreConnect").
    QWidget *anchorTarget(SettingsAnchor anchor) const;

    // Copies a text (plain) and shows "Copied" on its button for 2 seconds.
    void copyToPasteboard(const QString &text, const QString &item);
    // Serves the router's pending anchor once (cleared at once, scrolled a moment later).
    void scrollToAnchor();

    // The mail address of "Email support".
    static QString supportEmail();

signals:
    // A scroll to an anchor was carried out (tests wait for it).
    void scrolledToAnchor();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *accountCard();
    QWidget *notificationsCard();
    QWidget *appearanceCard();
    QWidget *updatesCard();
    QWidget *referralCardWidget();
    QWidget *assistantCard();
    QWidget *helpCard();
    QWidget *serverCard();
    void render();
    void renderReferral();
    void toggleNotification(bool digest, bool on);

    Services m_services;
    User m_user;
    UpdaterViewModel *m_updaterModel;
    QScrollArea *m_scroll;
    QWidget *m_offline;
    ASCConnectView *m_asc;
    SecuritySectionView *m_security;

    AppTextField *m_name = nullptr;
    AppTextField *m_email = nullptr;
    QWidget *m_verification = nullptr;
    QWidget *m_verifiedRow = nullptr;
    QWidget *m_unverifiedBlock = nullptr;
    AppButton *m_resend = nullptr;
    ThemedLabel *m_resendSent = nullptr;
    ThemedLabel *m_resendFailed = nullptr;
    AppButton *m_saveProfile = nullptr;
    ThemedLabel *m_profileMessage = nullptr;

    ToggleSwitch *m_digest = nullptr;
    ToggleSwitch *m_marketing = nullptr;
    ThemedLabel *m_notificationsError = nullptr;

    SegmentedPills *m_appearance = nullptr;

    ToggleSwitch *m_autoUpdates = nullptr;
    AppButton *m_checkNow = nullptr;

    QWidget *m_referralCard = nullptr;
    ThemedLabel *m_referralCode = nullptr;
    AppButton *m_copyCode = nullptr;
    AppButton *m_copyLink = nullptr;
    ThemedLabel *m_signups = nullptr;
    ThemedLabel *m_rewarded = nullptr;
    QWidget *m_creditRow = nullptr;
    ThemedLabel *m_credit = nullptr;
    std::optional<QString> m_copiedItem;

    AppButton *m_help = nullptr;
};

// Registers the screen for the Settings section and the shared model as the shell's account
// settings.
void registerAccountSettings();
