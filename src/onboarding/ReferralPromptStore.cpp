/*
 * Loads the referral state from the server, keeps it with a local dismissal flag, and emits
 * changed() when either really changes. load() clears the flag, asks the server and stores the
 * answer if no newer load has begun. shouldShow() derives the banner's visibility from these two
 * values, so nothing else has to be kept in step.
 */
#include "onboarding/ReferralPromptStore.h"

#include "platform/Desktop.h"
#include "service/APIClient.h"

ReferralPromptStore::ReferralPromptStore(APIClient &api, QObject *parent) : ReferralSource(parent), m_api(&api) {}

ReferralPromptStore &ReferralPromptStore::shared()
{
    // Allocated once and not destroyed at exit, so no static destructor runs after the application
    // is gone.
    static auto *store = new ReferralPromptStore;
    return *store;
}

APIClient &ReferralPromptStore::api() const
{
    return m_api ? *m_api : APIClient::shared();
}

void ReferralPromptStore::setReferrals(std::optional<ReferralResponse> referrals)
{
    if (referrals == m_referrals)
        return;
    m_referrals = std::move(referrals);
    emit changed();
}

bool ReferralPromptStore::shouldShow(const std::optional<ReferralResponse> &referrals, bool dismissedLocally)
{
    if (dismissedLocally || !referrals || !referrals->code)
        return false;
    // An answer without this field counts as not dismissed.
    return !referrals->promptDismissed.value_or(false);
}

bool ReferralPromptStore::shouldShow() const
{
    return shouldShow(m_referrals, m_dismissedLocally);
}

void ReferralPromptStore::copyLink()
{
    if (!m_referrals || !m_referrals->link)
        return;
    // The link is meant to be shared: a plain copy.
    copyToPasteboard(*m_referrals->link, false, m_clipboard);
}

void ReferralPromptStore::setDismissedLocally(bool dismissed)
{
    if (dismissed == m_dismissedLocally)
        return;
    m_dismissedLocally = dismissed;
    emit changed();
}

QCoro::Task<void> ReferralPromptStore::load()
{
    QPointer<ReferralPromptStore> self(this);
    // If load 1 is still waiting when load 2 starts, the counter is 2 and load 1 drops its answer
    // on return.
    const quint64 generation = ++m_loadGeneration;
    setDismissedLocally(false);
    std::optional<ReferralResponse> answer;
    try {
        QCoro::Task<QByteArray> requesting = api().request(QStringLiteral("referrals"));
        const QByteArray bytes = co_await std::move(requesting);
        answer = APIClient::decode<std::optional<ReferralResponse>>(bytes);
    } catch (...) {
        // Any failure, of the request or the decoding, becomes "no referrals", which hides the
        // banner.
        answer.reset();
    }
    // A later load owns the store now (the next sign-in's): this answer is stale.
    if (!self || generation != m_loadGeneration)
        co_return;
    setReferrals(std::move(answer));
}

QCoro::Task<void> ReferralPromptStore::dismissPrompt()
{
    try {
        QCoro::Task<QByteArray> requesting = api().request(QStringLiteral("referrals/dismiss-prompt"), HTTPMethod::post);
        const QByteArray bytes = co_await std::move(requesting);
        (void)APIClient::decode<std::optional<DismissResponse>>(bytes);
    } catch (...) {
        // Not retried: the banner stays hidden until the next load.
    }
}

#include "moc_ReferralPromptStore.cpp"
