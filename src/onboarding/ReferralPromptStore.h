#pragma once
// The shared store behind the main window's invitation banner: the referral programme as the
// server last reported it, and whether the user dismissed the banner in this run. It is never
// reset, so only the newest load may change it: an older load that answers late (the previous
// sign-in's) is dropped.
#include "account/AccountRecords.h"
#include "app/ShellHooks.h"

#include <QPointer>

class APIClient;
class QClipboard;

class ReferralPromptStore : public ReferralSource {
    Q_OBJECT
public:
    // The answer of POST "referrals/dismiss-prompt" (read and dropped).
    struct DismissResponse {
        bool operator==(const DismissResponse &) const = default;
        bool dismissed = false;
        static auto jsonFields() { return std::make_tuple(json::field("dismissed", &DismissResponse::dismissed)); }
    };

    explicit ReferralPromptStore(APIClient &api, QObject *parent = nullptr);
    // The store of the application, on the shared client (looked up when first used, so making
    // the store at start-up touches no client or keyring).
    static ReferralPromptStore &shared();

    const std::optional<ReferralResponse> &referrals() const { return m_referrals; }
    void setReferrals(std::optional<ReferralResponse> referrals);
    bool dismissedLocally() const { return m_dismissedLocally; }

    // ReferralSource
    bool shouldShow() const override;
    void copyLink() override;
    void setDismissedLocally(bool dismissed) override;
    QCoro::Task<void> load() override;
    QCoro::Task<void> dismissPrompt() override;

    // The rule of shouldShow on its inputs.
    static bool shouldShow(const std::optional<ReferralResponse> &referrals, bool dismissedLocally);

    // Where copyLink writes (the system clipboard unless a test sets one).
    void setClipboardForTesting(QClipboard *clipboard) { m_clipboard = clipboard; }

private:
    ReferralPromptStore() = default;
    APIClient &api() const;

    APIClient *m_api = nullptr;  // none: the shared client
    std::optional<ReferralResponse> m_referrals;
    bool m_dismissedLocally = false;
    quint64 m_loadGeneration = 0;
    QClipboard *m_clipboard = nullptr;
};
