#pragma once
// The main window's analytics banners. `AnalyticsPromptStore` decides whether the "New: app
// analytics." banner shows (the server asks for it, this user has not dismissed it on this
// computer, the Analytics section is not selected) and remembers dismissals here at once (in the
// settings under "analytics_prompt_dismissed_user_ids") and for every device by telling the
// backend; `AnalyticsPromptBanner` is that banner. `AnalyticsUsageBanner` shows the account's analytics allowance notice.
#include "app/AppSection.h"
#include "app/ProductPromptBanner.h"
#include "app/Route.h"
#include "service/AccountRecords.h"

#include <QObject>
#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppButton;
class QSettings;
class ThemedLabel;
struct AppContext;

class AnalyticsPromptStore : public QObject {
    Q_OBJECT
public:
    using PostDismissal = std::function<QCoro::Task<void>(QString path)>;
    static constexpr const char *storageKey = "analytics_prompt_dismissed_user_ids";
    static constexpr const char *dismissPath = "analytics-prompt/dismiss";

    AnalyticsPromptStore(QSettings *defaults, PostDismissal postDismissal, QObject *parent = nullptr);
    // The application's store: its settings and the dismissal call set by `setSharedPostDismissal`.
    static AnalyticsPromptStore &shared();
    // The backend call the shared store reports dismissals with (set once at start-up).
    static void setSharedPostDismissal(PostDismissal post);

    const QSet<qint64> &dismissedUserIDs() const { return m_dismissed; }
    bool shouldShow(const User &user, AppSection section) const;
    // Remembers the dismissal here at once and reports it in the background (failures ignored).
    void dismiss(qint64 userID);

signals:
    void changed();

private:
    static QCoro::Task<void> report(PostDismissal post, QString path);
    QSettings *m_defaults;
    PostDismissal m_post;
    QSet<qint64> m_dismissed;
};

class AnalyticsPromptBanner : public ProductPromptBanner {
    Q_OBJECT
public:
    AnalyticsPromptBanner(AppContext &context, AnalyticsPromptStore &store, QWidget *parent = nullptr);

protected:
    bool shouldShow(const User &user, AppSection section) const override;
    void dismiss(qint64 userID) override;
    void openSetup() override;

private:
    AnalyticsPromptStore &m_store;
};

// The notice about the account's analytics event allowance: its title and message, a link to the
// settings, and a close button that hides it until the next start.
class AnalyticsUsageBanner : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsUsageBanner(AppContext &context, QWidget *parent = nullptr);
    // Nothing without a notice or in Settings; a sampling notice also not over one app's analytics.
    static bool shouldShow(const std::optional<AnalyticsUsageNotice> &notice, AppSection section, const std::optional<Route> &lastRoute);
    // The banner's text: the title, then the message (a default wording when neither is sent).
    static QString text(const AnalyticsUsageNotice &notice);
    bool isHiddenByUser() const { return m_hidden; }
    QWidget *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    AppContext &m_context;
    ThemedLabel *m_text;
    AppButton *m_settings;
    QWidget *m_close;
    bool m_hidden = false;
};
