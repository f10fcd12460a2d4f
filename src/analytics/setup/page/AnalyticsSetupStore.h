#pragma once
// The model behind one app's analytics configuration page: the last setup answer, the loading
// state, the webhook secret of a revenue source just connected (memory only, shown once), one
// notice per section, the server's field messages, the running actions, and every action of the
// page in one frame (refuse a second start, clear the section's notice, run, place the failure).
//
// Loads use the app store's service and generation counter; writes go through the app store's
// write, so offline, "analytics is off" and an expired session are handled as on every other
// analytics page. Settings writes (collection, sampling, steps) form one queue: each is sent only
// after the one before it answered; writes still queued when the store goes away end false
// without sending.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/setup/AnalyticsSetupBodies.h"
#include "analytics/setup/AnalyticsSetupModels.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <utility>
#include <vector>
#include <memory>

// One place in the queue of settings writes: finished once its write has answered (or when it is
// dropped), which resumes the write waiting behind it.
class AnalyticsSettingsTurn : public QObject {
public:
    ~AnalyticsSettingsTurn() override { finish(); }
    bool isDone() const { return m_done; }
    void finish()
    {
        if (m_done)
            return;
        m_done = true;
        const auto waiting = std::exchange(m_waiting, {});
        for (std::coroutine_handle<> h : waiting)
            h.resume();
    }
    // co_await turn.done(): resumes once the turn has finished.
    struct Awaiter {
        AnalyticsSettingsTurn *turn;
        bool await_ready() const noexcept { return turn->m_done; }
        void await_suspend(std::coroutine_handle<> h) { turn->m_waiting.push_back(h); }
        void await_resume() const noexcept {}
    };
    Awaiter done() { return Awaiter{this}; }

private:
    bool m_done = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};

class AnalyticsSetupStore : public QObject {
    Q_OBJECT
public:
    // A running action. Revenue actions carry the provider and alert actions the rule id, so
    // that two providers or two rules can work at the same time.
    struct Busy {
        enum class Kind { rotate, accepting, sampling, steps, erase, disable, enable, revenue, alert };
        Kind kind = Kind::rotate;
        QString provider;
        qint64 alertId = 0;
        static Busy of(Kind k) { return {k, {}, 0}; }
        static Busy revenue(QString provider) { return {Kind::revenue, std::move(provider), 0}; }
        static Busy alert(qint64 id) { return {Kind::alert, {}, id}; }
        // "accepting", "sampling", "steps", ...: the plain cases' names.
        QString name() const;
        bool operator==(const Busy &) const = default;
        friend size_t qHash(const Busy &b, size_t seed = 0) noexcept { return qHashMulti(seed, int(b.kind), b.provider, b.alertId); }
    };
    // A section of the page that can carry a notice.
    struct Section {
        enum class Kind { load, appKey, revenue, collection, steps, erase, turnOff, turnOn, alert };
        Kind kind = Kind::load;
        qint64 alertId = 0;
        static Section of(Kind k) { return {k, 0}; }
        static Section alert(qint64 id) { return {Kind::alert, id}; }
        bool operator==(const Section &) const = default;
        friend size_t qHash(const Section &s, size_t seed = 0) noexcept { return qHashMulti(seed, int(s.kind), s.alertId); }
    };
    struct Notice {
        QString text;
        bool isError = true;
        bool operator==(const Notice &) const = default;
    };

    explicit AnalyticsSetupStore(AnalyticsAppStore &app, QObject *parent = nullptr);
    ~AnalyticsSetupStore() override;

    // ---- state (changed() after every change) ----
    const std::optional<AnalyticsSetupResponse> &payload() const { return m_payload; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<AnalyticsFailure> &loadFailure() const { return m_loadFailure; }
    // The answer of the last connection, for showing its secret once; nothing after dismissal.
    const std::optional<AnalyticsRevenueSecret> &revenueSecret() const { return m_revenueSecret; }
    void dismissRevenueSecret();
    std::optional<Notice> notice(const Section &section) const;
    std::optional<QString> fieldError(const QString &field) const;
    const QMap<QString, QString> &fieldErrors() const { return m_fieldErrors; }
    const QSet<Busy> &busy() const { return m_busy; }
    bool isBusy(const Busy &key) const { return m_busy.contains(key); }
    bool isRevenueBusy() const;
    int stepsSaves() const { return m_stepsSaves; }
    AnalyticsAppStore &app() const { return m_app; }

    // ---- injected (the defaults serve the application) ----
    std::function<QCoro::Task<AnalyticsKeyRotation>(qint64 inboxId)> rotate;  // the feedback inbox's key rotation
    std::function<void(const QString &)> copy;                                // plain copy
    std::function<void(const QString &)> copySecret;                          // concealed copy of the webhook secret
    std::function<QCoro::Task<void>()> refreshUser;
    std::shared_ptr<AnalyticsService> service;  // turning analytics on

    // A provider code that may go into a request path: letters, digits, "_" and "-" only.
    static bool isSendableProvider(const QString &provider);

    // ---- load and frame ----
    QCoro::Task<void> load();
    QCoro::Task<bool> run(Busy busy, Section section, std::function<QCoro::Task<void>()> operation);
    void show(const AnalyticsFailure &failure, const Section &section);

    // ---- app key and settings ----
    QCoro::Task<bool> rotateKey();
    QCoro::Task<bool> writeSettings(AnalyticsSettingsPatch patch, Busy busy, Section section, QStringList clearing);
    QCoro::Task<bool> setAccepting(bool on);
    QCoro::Task<bool> saveSampling(AnalyticsSampleMode mode, QString rateText);
    QCoro::Task<bool> saveSteps(AnalyticsStepsDraft draft);

    // ---- revenue and alerts ----
    QCoro::Task<bool> connectRevenue(QString provider);
    QCoro::Task<bool> disconnectRevenue(QString provider);
    QCoro::Task<bool> saveAlert(AnalyticsAlertRule rule, AnalyticsAlertKind kind, std::optional<qint64> threshold);
    QCoro::Task<bool> setAlertEnabled(AnalyticsAlertRule rule, bool on);
    QCoro::Task<bool> deleteAlert(AnalyticsAlertRule rule);

    // ---- erase, off and on ----
    QCoro::Task<bool> erase(AnalyticsEraseKind kind, QString value);
    QCoro::Task<std::optional<bool>> turnOff();
    std::optional<qint64> enableTarget() const;
    QCoro::Task<bool> turnOn();

    static constexpr const char *deleteNotConfirmedText = "Could not delete the alert. Try again.";
    // An erase the server neither did nor queued.
    static constexpr const char *eraseNotConfirmedText = "Could not delete that data. Try again.";

signals:
    void changed();

private:
    void apply(AnalyticsSetupResponse answer);
    void setBusy(const Busy &key, bool on);
    QCoro::Task<void> patchSettings(AnalyticsSettingsPatch patch, Busy busy);
    QCoro::Task<void> patchAlert(AnalyticsAlertRule rule, AnalyticsAlertPatch patch);
    void replaceAlert(const AnalyticsAlertRule &rule);
    void removeAlert(qint64 id);
    // Runs a request through the app store's write: its answer, a failure thrown, a stale
    // answer thrown as a cancellation.
    template <class T>
    QCoro::Task<T> written(AnalyticsRequestKind kind, std::function<QCoro::Task<T>()> operation);

    AnalyticsAppStore &m_app;
    std::optional<AnalyticsSetupResponse> m_payload;
    bool m_isLoading = false;
    std::optional<AnalyticsFailure> m_loadFailure;
    std::optional<AnalyticsRevenueSecret> m_revenueSecret;
    QHash<Section, Notice> m_notices;
    QMap<QString, QString> m_fieldErrors;
    QSet<Busy> m_busy;
    int m_stepsSaves = 0;
    // The last queued settings write; it is destroyed when that write has finished.
    QPointer<AnalyticsSettingsTurn> m_settingsTail;
};
