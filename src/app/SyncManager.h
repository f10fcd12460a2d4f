#pragma once
// The background sync loop of the signed-in main window: a pass right away, then one every
// 900 seconds, refreshing what the main screens show first so that each finds a recent copy in
// the response cache. The main window starts it when shown and stops it when it goes away, so
// at most one loop runs and none while signed out.
//
// A pass runs the minimum-version check and then the steps that areas register, in the order of
// their `order` value. A step that throws ends the pass (the later steps wait for the next
// pass); when it throws APIError::unauthorized the pass signs out first. A step whose failures
// must not end the pass catches them itself.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantHash>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class APIClient;
class AuthStore;
class SyncCancelToken;
class SyncClock;
class UpdateGateStore;

// What one pass hands to its steps.
class SyncPass {
public:
    SyncPass(APIClient &api, AuthStore &auth, std::shared_ptr<SyncCancelToken> token);
    APIClient &api;
    AuthStore &auth;
    // True once the loop was stopped (the main window went away, e.g. on sign-out). A step
    // checks it after each request and before storing the answer, so that nothing of a
    // signed-out session is written back into the emptied cache, and between the requests of
    // a long step (one request per tracked app).
    bool isCancelled() const;
    // What a step leaves for a later step of the same pass (e.g. the tracked app ids).
    QVariantHash values;

private:
    std::shared_ptr<SyncCancelToken> m_token;
};

using SyncStep = std::function<QCoro::Task<void>(std::shared_ptr<SyncPass>)>;

// Order values of the steps, in the order a pass runs them.
namespace syncorder {
inline constexpr int minVersion = 10;       // built in: the update gate's check
inline constexpr int unreadFeedback = 20;   // the unread feedback count of the top bar
inline constexpr int dashboard = 30;        // GET "dashboard" -> "dashboard"
inline constexpr int apps = 40;             // GET "apps" -> "apps_index"
inline constexpr int keywordLists = 50;     // GET "keyword-lists" -> "keyword_lists"
inline constexpr int keywordsContext = 60;  // GET "keywords" -> "keywords_context"
inline constexpr int appDetails = 70;       // GET "apps/<id>" for every tracked app -> "app_detail_<id>" + history
} // namespace syncorder

struct SyncStepEntry {
    int order = 0;
    QString name;
    SyncStep step;
};

// The steps areas register at start-up (before the first main window is shown).
void registerSyncStep(int order, QString name, SyncStep step);
QList<SyncStepEntry> registeredSyncSteps();

class SyncManager : public QObject {
    Q_OBJECT
public:
    static constexpr double interval = 900;

    // `steps`: the registered steps unless a test gives its own.
    SyncManager(APIClient &api, AuthStore &auth, UpdateGateStore &gate, SyncClock &clock,
                std::optional<QList<SyncStepEntry>> steps = std::nullopt, QObject *parent = nullptr);
    ~SyncManager() override;

    static SyncManager &shared();

    bool running() const { return m_running; }
    // Starts the loop unless it already runs.
    void start();
    // Ends the loop: a sleeping loop ends at once, a pass at its next check.
    void stop();
    // One pass. Never throws.
    QCoro::Task<void> syncOnce();

    // Names of the steps a pass runs, in order (the built-in check first).
    QStringList stepNames() const;
    // Passes completed or ended since creation.
    int passCount() const { return m_passCount; }

signals:
    void runningChanged();
    void passFinished();

private:
    QCoro::Task<void> runLoop(std::shared_ptr<SyncCancelToken> token);
    QCoro::Task<void> runPass(std::shared_ptr<SyncCancelToken> token);

    APIClient &m_api;
    AuthStore &m_auth;
    UpdateGateStore &m_gate;
    SyncClock &m_clock;
    std::optional<QList<SyncStepEntry>> m_steps;
    bool m_running = false;
    std::shared_ptr<SyncCancelToken> m_loopToken;  // the loop's; none while stopped
    int m_passCount = 0;
};
