/*
 * Keeps one process-wide record of hooks, which the setters and register functions fill and the
 * getters, makeOnboarding and presentSupportSheet read back. A later call replaces a single-slot
 * hook, while banners and overlays accumulate. An unset hook gives a null pointer, an empty list
 * or no action, so callers must test the pointers they get.
 */
#include "app/ShellHooks.h"

#include "app/AppContext.h"
#include "service/AuthStore.h"

#include <QPointer>

std::optional<User> AppContext::user() const
{
    return auth.state().user();
}

std::optional<QString> UnreadFeedbackSource::badgeText(int count)
{
    if (count <= 0)
        return std::nullopt;
    if (count >= 100)
        return QStringLiteral("99+");
    return QString::number(count);
}

namespace shellhooks {

namespace {
struct Hooks {
    // The record does not own the three sources. Once one is destroyed its QPointer reads null, so
    // the getter returns null instead of a dangling address.
    QPointer<UnreadFeedbackSource> unread;
    QPointer<AccountSettingsSource> settings;
    QPointer<ReferralSource> referral;
    OnboardingFactory onboarding;
    QList<std::pair<int, BannerFactory>> banners;
    QList<OverlayFactory> overlays;
    SupportSheetPresenter support;
};
Hooks &hooks()
{
    // Built on the first call, so a registration finds it ready however early it runs.
    static Hooks h;
    return h;
}
} // namespace

void setUnreadFeedbackSource(UnreadFeedbackSource *source) { hooks().unread = source; }
UnreadFeedbackSource *unreadFeedbackSource() { return hooks().unread; }
void setAccountSettingsSource(AccountSettingsSource *source) { hooks().settings = source; }
AccountSettingsSource *accountSettingsSource() { return hooks().settings; }
void setReferralSource(ReferralSource *source) { hooks().referral = source; }
ReferralSource *referralSource() { return hooks().referral; }

void setOnboardingFactory(OnboardingFactory factory) { hooks().onboarding = std::move(factory); }
OnboardingSource *makeOnboarding(AppContext &context, QObject *parent)
{
    return hooks().onboarding ? hooks().onboarding(context, parent) : nullptr;
}

void registerBanner(int order, BannerFactory factory)
{
    auto &list = hooks().banners;
    // Inserts after entries of equal order: with 40 and 50 present, another 40 lands between them,
    // keeping registration order among equals.
    auto at = std::upper_bound(list.begin(), list.end(), order,
                               [](int o, const std::pair<int, BannerFactory> &e) { return o < e.first; });
    list.insert(at, {order, std::move(factory)});
}
QList<std::pair<int, BannerFactory>> banners() { return hooks().banners; }

void registerScreenOverlay(OverlayFactory factory) { hooks().overlays.append(std::move(factory)); }
QList<OverlayFactory> screenOverlays() { return hooks().overlays; }

void setSupportSheetPresenter(SupportSheetPresenter presenter) { hooks().support = std::move(presenter); }
bool hasSupportSheet() { return bool(hooks().support); }
void presentSupportSheet(AppContext &context, const QString &pageURL, const std::optional<QString> &email, QWidget *parent)
{
    if (hooks().support)
        hooks().support(context, pageURL, email, parent);
}

QString supportPageURL(AppSection section)
{
    return QStringLiteral("mac://") + appsection::rawValue(section).toLower();
}

void clearForTesting()
{
    // Drops the registrations only; the source objects themselves are not deleted.
    hooks() = Hooks{};
}

} // namespace shellhooks

#include "moc_ShellHooks.cpp"
