#pragma once
// What the main window shows of stores that other areas own: the unread feedback badge, the
// account settings behind the e-mail verification and sales-sync banners, the referral
// programme behind the referral banner, the onboarding wizard, the support sheet, and further
// banners and overlays of their own. Each area registers its part at start-up; until then the
// main window leaves out what depends on it (no badge, no banner, no wizard).
#include "app/AppSection.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>

class QWidget;
struct AppContext;

// The unread feedback count of the top bar (one shared instance).
class UnreadFeedbackSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual int count() const = 0;
    // Asks the backend again; never throws.
    virtual QCoro::Task<void> refresh() = 0;
    // None for 0 or less, the count from 1 to 99, "99+" from 100.
    static std::optional<QString> badgeText(int count);
signals:
    void countChanged();
};

// The account settings the banners read (one shared instance).
class AccountSettingsSource : public QObject {
    Q_OBJECT
public:
    enum class Verification { failed, idle, sending, sent };
    using QObject::QObject;
    virtual bool emailVerified() const = 0;
    virtual bool mustVerifyEmail() const = 0;
    virtual Verification verification() const = 0;
    // The message of a failed resend.
    virtual QString verificationFailure() const = 0;
    // The App Store Connect sales-sync problem: a code and a message; none while all is well or
    // before the integrations have loaded.
    virtual std::optional<std::pair<QString, QString>> syncProblem() const = 0;
    // Loads the settings the banners need; never throws.
    virtual QCoro::Task<void> load() = 0;
    // Sends the verification link again (nothing while one is being sent); never throws.
    virtual QCoro::Task<void> resendVerification() = 0;
signals:
    void changed();
};

// The referral programme behind the referral banner (one shared instance).
class ReferralSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool shouldShow() const = 0;
    // Puts the referral link on the clipboard (nothing without a link).
    virtual void copyLink() = 0;
    // Hides the banner on this computer until the next load.
    virtual void setDismissedLocally(bool dismissed) = 0;
    // Loads the referral data (clears the local dismissal first); never throws.
    virtual QCoro::Task<void> load() = 0;
    // Tells the backend the prompt was dismissed; errors ignored; never throws.
    virtual QCoro::Task<void> dismissPrompt() = 0;
signals:
    void changed();
};

// The onboarding wizard of one window.
class OnboardingSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // True while the wizard covers the main window.
    virtual bool shouldShow() const = 0;
    // Reads the integrations the decision needs; never throws.
    virtual QCoro::Task<void> probeIntegrations() = 0;
    // The wizard screen.
    virtual QWidget *createWizard(AppContext &context, QWidget *parent) = 0;
signals:
    void changed();
};

namespace shellhooks {

void setUnreadFeedbackSource(UnreadFeedbackSource *source);
UnreadFeedbackSource *unreadFeedbackSource();
void setAccountSettingsSource(AccountSettingsSource *source);
AccountSettingsSource *accountSettingsSource();
void setReferralSource(ReferralSource *source);
ReferralSource *referralSource();

// Makes the onboarding store of a window (owned by `parent`).
using OnboardingFactory = std::function<OnboardingSource *(AppContext &, QObject *parent)>;
void setOnboardingFactory(OnboardingFactory factory);
OnboardingSource *makeOnboarding(AppContext &context, QObject *parent);

// Banners of other areas (the in-app feedback and analytics announcements, the analytics
// allowance). Each widget shows and hides itself as its own condition changes; the main window
// places them below its own banners by `order`.
namespace bannerorder {
inline constexpr int feedbackPrompt = 40;
inline constexpr int analyticsPrompt = 50;
inline constexpr int analyticsUsage = 60;
} // namespace bannerorder
using BannerFactory = std::function<QWidget *(AppContext &, QWidget *parent)>;
void registerBanner(int order, BannerFactory factory);
QList<std::pair<int, BannerFactory>> banners();

// A layer over the screen area (the analytics toasts); it sizes itself to its parent.
using OverlayFactory = std::function<QWidget *(AppContext &, QWidget *screenArea)>;
void registerScreenOverlay(OverlayFactory factory);
QList<OverlayFactory> screenOverlays();

// The support sheet: shown for a page address ("mac://<section>") and the user's e-mail.
using SupportSheetPresenter = std::function<void(AppContext &, QString pageURL, std::optional<QString> email, QWidget *parent)>;
void setSupportSheetPresenter(SupportSheetPresenter presenter);
bool hasSupportSheet();
void presentSupportSheet(AppContext &context, const QString &pageURL, const std::optional<QString> &email, QWidget *parent);
// "mac://" followed by the section's raw value in lower case.
QString supportPageURL(AppSection section);

// Forgets every hook (tests).
void clearForTesting();

} // namespace shellhooks
