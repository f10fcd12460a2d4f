#pragma once
// A process-local keychain whose writes and deletes can be held, as a keyring showing an unlock
// prompt holds them: they wait on the keyring's worker thread until released.
#include "service/Keychain.h"
#include "service/KeychainJobs.h"

#include <QSemaphore>

#include <atomic>

namespace testsupport {

class SlowKeychain : public InMemoryKeychain {
public:
    SlowKeychain() { keychainjobs::runOffThreadForTesting(this, true); }
    ~SlowKeychain() override
    {
        release();
        keychainjobs::waitForJobsForTesting();
        keychainjobs::runOffThreadForTesting(this, false);
    }
    // Writes and deletes from now on wait until release() (what an earlier release let through
    // is taken back first, so a second hold holds too).
    void holdWrites()
    {
        if (const int left = m_gate.available())
            m_gate.acquire(left);
        m_held = true;
    }
    void release()
    {
        m_held = false;
        m_gate.release(1000);
    }
    // Writes and deletes waiting for release() now.
    int heldJobs() const { return m_waiting; }
    bool write(const QString &value, const QString &account, Accessibility accessibility) override
    {
        waitIfHeld();
        return InMemoryKeychain::write(value, account, accessibility);
    }
    void remove(const QString &account) override
    {
        waitIfHeld();
        InMemoryKeychain::remove(account);
    }

private:
    void waitIfHeld()
    {
        if (!m_held)
            return;
        ++m_waiting;
        m_gate.acquire();
        --m_waiting;
    }
    std::atomic<bool> m_held{false};
    std::atomic<int> m_waiting{0};
    QSemaphore m_gate;
};

} // namespace testsupport
