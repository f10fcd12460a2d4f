#pragma once
// The model of the feedback setup screen, one per screen: loads the whole setup in one request,
// decides which page is on screen (an inbox's settings or the panel that enables another app),
// fetches the integration prompts of the inbox on screen, runs every change (marked busy while in
// flight, so it cannot start twice), keeps what the server hands out only once, and files errors
// by section and by field. Answers are applied by inbox id; errors show only while their inbox is
// still on screen. Nothing of it is stored: a new screen starts afresh.
#include "feedback/setup/FeedbackSetupService.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class FeedbackSetupStore : public QObject {
    Q_OBJECT
public:
    struct Selection {
        enum class Kind { inbox, enable };
        Kind kind = Kind::enable;
        qint64 inboxID = 0;
        static Selection inbox(qint64 id) { return {Kind::inbox, id}; }
        static Selection enable() { return {Kind::enable, 0}; }
        bool operator==(const Selection &) const = default;
    };
    enum class Busy { enable, accepting, mode, verify, rotate, review, identity, webhookSave, webhookTest, webhookRemove, deleteInbox };
    struct BusyKey {
        std::optional<qint64> inboxID;  // none only for enable
        Busy action = Busy::accepting;
        qint64 trackedAppID = 0;         // enable only
        bool operator==(const BusyKey &) const = default;
    };
    enum class Section { status, keys, prompt, review, identity, webhook, danger, enable };
    struct WebhookTest {
        qint64 status = 0;
        bool delivered = false;
        QString message;
        bool operator==(const WebhookTest &) const = default;
    };
    // Values the server returns once, shown until replaced or cleared; never stored or logged.
    struct OneTime {
        qint64 inboxID = 0;
        std::optional<QString> identitySecret;
        std::optional<QString> webhookSecret;
        std::optional<WebhookTest> webhookTest;
        bool operator==(const OneTime &) const = default;
    };

    using Copy = std::function<void(const QString &)>;
    using InboxesChanged = std::function<void(std::optional<qint64> removedID)>;

    FeedbackSetupStore(std::optional<qint64> initialInboxID, std::shared_ptr<FeedbackSetupService> service, Copy copy, Copy copySecret,
                       InboxesChanged onInboxesChanged, std::function<void()> signOut, QObject *parent = nullptr);

    // ---- published state (each change emits changed) ----
    const std::optional<QList<FeedbackSetupInbox>> &inboxes() const { return m_inboxes; }
    const QList<FeedbackTrackableApp> &trackable() const { return m_trackable; }
    const FeedbackOwnershipHelp &ownershipHelp() const { return m_ownershipHelp; }
    const QString &apiBase() const { return m_apiBase; }
    qint64 keyGraceDays() const { return m_keyGraceDays; }
    const std::optional<QString> &webSetupURL() const { return m_webSetupURL; }
    const std::optional<Selection> &selection() const { return m_selection; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    bool isOffline() const { return m_isOffline; }
    const QHash<qint64, FeedbackIntegrationPrompts> &prompts() const { return m_prompts; }
    const QSet<qint64> &loadingPrompts() const { return m_loadingPrompts; }
    const QList<BusyKey> &busy() const { return m_busy; }
    const QHash<qint64, OneTime> &oneTimes() const { return m_oneTimes; }
    const QMap<QString, QString> &fieldErrors() const { return m_fieldErrors; }
    const QHash<int, QString> &sectionErrors() const { return m_sectionErrors; }
    std::optional<QString> sectionError(Section section) const;
    const std::optional<QString> &verifyMessage() const { return m_verifyMessage; }
    const std::optional<QString> &notice() const { return m_notice; }

    // ---- derived ----
    std::optional<FeedbackSetupInbox> selectedInbox() const;
    std::optional<OneTime> selectedOneTime() const;
    bool isBusy(Busy action) const;
    bool isEnabling() const;

    // ---- loading and selection ----
    QCoro::Task<void> load();
    void select(qint64 inboxID);
    // The app picker's entry that enables another app.
    void selectEnable();
    void clearErrors();
    // "Try again" on the load error.
    void clearLoadError();
    // The screen went away: one-time values and errors go with it.
    void forgetOneTimes();
    QCoro::Task<void> loadPromptsIfNeeded(qint64 inboxID);
    QCoro::Task<void> loadPrompts(qint64 inboxID);
    void apply(const FeedbackSetupResponse &setup);
    void applyInbox(const FeedbackSetupInbox &inbox);
    void invalidatePrompts(qint64 inboxID);

    // ---- changes ----
    QCoro::Task<void> enable(qint64 trackedAppID);
    QCoro::Task<void> setAccepting(bool accepting);
    QCoro::Task<void> setMode(FeedbackInboxMode mode);
    QCoro::Task<bool> saveReview(QString message, bool autoReviewRequest);
    QCoro::Task<void> verify();
    QCoro::Task<bool> rotateKey();
    QCoro::Task<bool> createIdentitySecret();
    QCoro::Task<bool> removeIdentitySecret();
    QCoro::Task<bool> saveWebhook(QString url, std::optional<FeedbackWebhookFormat> format);
    QCoro::Task<void> testWebhook();
    QCoro::Task<bool> removeWebhook();
    QCoro::Task<bool> deleteInbox(QString confirm);

    // The notice line's timer ran out: the notice goes, unless a newer one replaced it.
    void clearNotice(const QString &text);
    // "I saved it": the selected inbox's one-time secret goes; its other one-time values stay.
    void dismissIdentitySecret();
    void dismissWebhookSecret();

    void copy(const QString &text) const;
    void copySecret(const QString &text) const;

    static constexpr const char *deleteFailedMessage = "Couldn\u2019t delete this inbox. Try again.";

signals:
    void changed();

private:
    using Work = std::function<QCoro::Task<void>()>;
    QCoro::Task<bool> run(BusyKey key, Section section, Work work);
    QCoro::Task<bool> patch(qint64 inboxID, Section section, Busy action, FeedbackInboxPatch patch);
    QCoro::Task<void> patchWork(qint64 inboxID, FeedbackInboxPatch patch);
    QCoro::Task<void> verifyWork(qint64 inboxID);
    QCoro::Task<void> rotateWork(qint64 inboxID);
    QCoro::Task<void> createIdentityWork(qint64 inboxID);
    QCoro::Task<void> removeIdentityWork(qint64 inboxID);
    QCoro::Task<void> testWebhookWork(qint64 inboxID);
    QCoro::Task<void> deleteWork(FeedbackSetupInbox inbox, QString confirm);
    QCoro::Task<void> reloadAfterChange();
    void handleLoadError(std::exception_ptr error);
    void handleActionError(std::exception_ptr error, Section section, bool show);
    OneTime &oneTime(qint64 inboxID);
    bool isSelected(std::optional<qint64> inboxID) const;
    void removeBusy(const BusyKey &key);

    std::shared_ptr<FeedbackSetupService> m_service;
    std::optional<qint64> m_initialInboxID;
    Copy m_copy;
    Copy m_copySecret;
    InboxesChanged m_onInboxesChanged;
    std::function<void()> m_signOut;
    QHash<qint64, quint64> m_promptRequests;
    quint64 m_promptRequestCount = 0;

    std::optional<QList<FeedbackSetupInbox>> m_inboxes;
    QList<FeedbackTrackableApp> m_trackable;
    FeedbackOwnershipHelp m_ownershipHelp;
    QString m_apiBase;
    qint64 m_keyGraceDays = 7;
    std::optional<QString> m_webSetupURL;
    std::optional<Selection> m_selection;
    bool m_isLoading = false;
    std::optional<QString> m_loadError;
    bool m_isOffline = false;
    QHash<qint64, FeedbackIntegrationPrompts> m_prompts;
    QSet<qint64> m_loadingPrompts;
    QList<BusyKey> m_busy;
    QHash<qint64, OneTime> m_oneTimes;
    QMap<QString, QString> m_fieldErrors;
    QHash<int, QString> m_sectionErrors;
    std::optional<QString> m_verifyMessage;
    std::optional<QString> m_notice;
};
