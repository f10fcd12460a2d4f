#pragma once
// What the keyword list stores share about failures: how a change is sent and judged, and the
// failure state both keep (the offline flag of the last load and the message of the last failed
// operation, which stays until the next operation of the same kind succeeds).
#include "service/Fetched.h"

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

class AuthStore;

namespace listerrors {

// Sends a change made by the caller; its answer passes when it is empty or any JSON text.
QCoro::Task<Fetched<EmptyResponse>> sendChange(QCoro::Task<QByteArray> request);

class Status {
public:
    enum class Load { answered, offline, signedOut, failed };

    bool isOffline() const { return m_isOffline; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // A load's outcome: an answer clears the offline flag and what an earlier load reported (a
    // refused change stays shown); a missing network sets the flag; an expired session signs out
    // (the store may be gone when this returns); anything else becomes the message.
    template <class T>
    Load settleLoad(const Fetched<T> &answer, AuthStore &auth)
    {
        if (answer.value) {
            m_isOffline = false;
            if (m_errorFromLoad)
                m_errorMessage.reset();
            return Load::answered;
        }
        if (answer.failedWith(APIError::Kind::offline)) {
            m_isOffline = true;
            return Load::offline;
        }
        if (answer.failedWith(APIError::Kind::unauthorized)) {
            signOut(auth);
            return Load::signedOut;
        }
        setMessage(answer.errorText(), true);
        return Load::failed;
    }

    // A change's outcome: success clears any message, a failure becomes it. True on success.
    template <class T>
    bool settleChange(const Fetched<T> &answer)
    {
        if (answer.value) {
            m_errorMessage.reset();
            return true;
        }
        setMessage(answer.errorText(), false);
        return false;
    }

private:
    static void signOut(AuthStore &auth);
    void setMessage(const QString &message, bool fromLoad)
    {
        m_errorMessage = message;
        m_errorFromLoad = fromLoad;
    }

    bool m_isOffline = false;
    std::optional<QString> m_errorMessage;
    bool m_errorFromLoad = false;
};

} // namespace listerrors
