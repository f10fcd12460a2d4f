/*
 * Decides when the two analytics banners are visible and keeps them in step with the app's state.
 * For the prompt, the store holds the dismissed user IDs, saves them and emits `changed`, on which
 * the banner refreshes; the report to the backend follows separately and its outcome changes
 * nothing here. The usage banner has no store: it recomputes its text and visibility from the
 * signed-in user and the router whenever either changes, and its close button sets a flag held in
 * the widget alone.
 */
#include "analytics/frame/AnalyticsPromptBanner.h"

#include "app/AppContext.h"
#include "app/AppRouter.h"
#include "app/PromptDismissals.h"
#include "platform/Desktop.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/BannerDismissButton.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSettings>

namespace {
// A function-local static is created on first use, so the setter and the shared store can reach it
// in either order.
AnalyticsPromptStore::PostDismissal &sharedAnalyticsPromptPost()
{
    static AnalyticsPromptStore::PostDismissal post;
    return post;
}
} // namespace

// ---- store ----------------------------------------------------------------------------------------------

AnalyticsPromptStore::AnalyticsPromptStore(QSettings *defaults, PostDismissal postDismissal, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_post(std::move(postDismissal))
{
    m_dismissed = readDismissedUserIDs(m_defaults, QString::fromLatin1(storageKey));
}

void AnalyticsPromptStore::setSharedPostDismissal(PostDismissal post)
{
    sharedAnalyticsPromptPost() = std::move(post);
}

AnalyticsPromptStore &AnalyticsPromptStore::shared()
{
    // Created on the first call and not deleted afterwards. The default QSettings takes its
    // location from the application's organization and name, so these must be set before that
    // call.
    static AnalyticsPromptStore *store = new AnalyticsPromptStore(new QSettings, [](QString path) -> QCoro::Task<void> {
        // The call is looked up at each dismissal, so one set after the store was created is still
        // used. The local copy keeps it alive during the wait even if it is replaced meanwhile.
        const PostDismissal post = sharedAnalyticsPromptPost();
        if (post)
            co_await post(path);
    });
    return *store;
}

bool AnalyticsPromptStore::shouldShow(const User &user, AppSection section) const
{
    // A user record without the prompt flag counts as not asked.
    return user.analyticsPrompt.value_or(false) && !m_dismissed.contains(user.id) && section != AppSection::analytics;
}

void AnalyticsPromptStore::dismiss(qint64 userID)
{
    // The set is updated and saved before `changed`, so listeners already get the new answer from
    // `shouldShow`. The whole set is written: dismissing 7 when 3 is stored saves both. A repeated
    // dismissal leaves the set as it was but still signals and reports.
    m_dismissed.insert(userID);
    writeDismissedUserIDs(m_defaults, QString::fromLatin1(storageKey), m_dismissed);
    emit changed();
    if (m_post)
        report(m_post, QString::fromLatin1(dismissPath));
}

// Static and with its arguments by value, so the task doesn't use the store after `dismiss`
// returns. Nobody awaits it, so exceptions have to end here.
QCoro::Task<void> AnalyticsPromptStore::report(PostDismissal post, QString path)
{
    try {
        co_await post(path);
    } catch (...) {
        // Remembered here already; the server may ask again on other devices.
    }
}

// ---- prompt banner ------------------------------------------------------------------------------------------

AnalyticsPromptBanner::AnalyticsPromptBanner(AppContext &context, AnalyticsPromptStore &store, QWidget *parent)
    : ProductPromptBanner(context,
                          {QStringLiteral("chart.bar"), QStringLiteral("New: app analytics."),
                           QStringLiteral("See where new users leave your app's onboarding, how many reach the paywall and pay, and what "
                                          "people do in the app after that. No SDK: a few lines of code."),
                           QStringLiteral("docs/onboarding-analytics")},
                          parent),
      m_store(store)
{
    setObjectName(QStringLiteral("analyticsPromptBanner"));
    connect(&m_store, &AnalyticsPromptStore::changed, this, &AnalyticsPromptBanner::refresh);
    // The first refresh runs here, where `m_store` is bound and virtual calls reach this class's
    // overrides; neither holds during the base constructor.
    refresh();
}

bool AnalyticsPromptBanner::shouldShow(const User &user, AppSection section) const
{
    return m_store.shouldShow(user, section);
}

void AnalyticsPromptBanner::dismiss(qint64 userID)
{
    m_store.dismiss(userID);
}

void AnalyticsPromptBanner::openSetup()
{
    // Selecting the section is enough to hide the banner, since `shouldShow` is false there. It
    // doesn't count as a dismissal, so the banner can return in other sections.
    m_context.router.show(AppSection::analytics);
}

// ---- usage banner ------------------------------------------------------------------------------------------

AnalyticsUsageBanner::AnalyticsUsageBanner(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("analyticsUsageBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 7, 16, 7);
    row->setSpacing(10);
    row->addWidget(new SymbolView(QStringLiteral("info.circle"), 12, Theme::Role::warningAmber, 1.0, this));
    // The notice is the server's text: shown plainly.
    m_text = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, this);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    row->addSpacing(8);
    m_settings = new AppButton(QStringLiteral("Open Settings"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, this);
    row->addWidget(m_settings);
    m_close = new BannerDismissButton(QStringLiteral("Hide until the next start"), this);
    row->addWidget(m_close);
    connect(m_settings, &QAbstractButton::clicked, this, [this] { m_context.router.show(AppSection::settings); });
    // `m_close` is declared as a plain QWidget, so it is cast back to reach the button's signal.
    connect(static_cast<QAbstractButton *>(m_close), &QAbstractButton::clicked, this, [this] {
        m_hidden = true;
        refresh();
    });
    connect(&m_context.router, &AppRouter::changed, this, &AnalyticsUsageBanner::refresh);
    connect(&m_context.auth, &AuthStore::stateChanged, this, &AnalyticsUsageBanner::refresh);
    refresh();
}

bool AnalyticsUsageBanner::shouldShow(const std::optional<AnalyticsUsageNotice> &notice, AppSection section, const std::optional<Route> &lastRoute)
{
    if (!notice || section == AppSection::settings)
        return false;
    // A "sampling" notice is held back on an `analyticsApp` route; on that same route a notice of
    // another kind still shows, as does a sampling notice when there is no route.
    if (notice->kind == QLatin1String("sampling") && lastRoute && lastRoute->kind() == Route::Kind::analyticsApp)
        return false;
    return true;
}

QString AnalyticsUsageBanner::text(const AnalyticsUsageNotice &notice)
{
    QStringList parts;
    // Blank text counts as missing. A title " Near the limit " with the message "80 % used" gives
    // "Near the limit 80 % used"; a title of spaces leaves the message alone.
    if (notice.title && !notice.title->trimmed().isEmpty())
        parts << notice.title->trimmed();
    if (notice.message && !notice.message->trimmed().isEmpty())
        parts << notice.message->trimmed();
    if (parts.isEmpty())
        parts << QStringLiteral("Your apps are near their analytics event allowance for this period.");
    return parts.join(QLatin1Char(' '));
}

void AnalyticsUsageBanner::refresh()
{
    const auto user = m_context.user();
    const std::optional<AnalyticsUsageNotice> notice = user ? user->analyticsUsageNotice : std::nullopt;
    // `m_hidden` outweighs the notice, so once closed the banner stays hidden for a later,
    // different notice too. Without a signed-in user there is no notice, and the old text simply
    // stays in the hidden label.
    const bool show = !m_hidden && shouldShow(notice, m_context.router.section(), m_context.router.currentRoute());
    if (notice)
        m_text->setText(text(*notice));
    setVisible(show);
}

void AnalyticsUsageBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::opacity(Theme::warningAmber(), 0.08));
    // The hairline takes the bottom pixel row: at a height of 30 it is drawn at y = 29.
    p.fillRect(QRect(0, height() - 1, width(), 1), Theme::hairline());
}

#include "moc_AnalyticsPromptBanner.cpp"
