#pragma once
// Waits until a client has nothing more to ask the server: no request on its way, and still none
// once the work and events an answer left behind are done (its handling may ask the next thing).
// A check that nothing more was asked reads the server's log or the client's count after it.
#include "service/APIClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkReply>
#include <QThreadPool>

#include <algorithm>

namespace testsupport {

// True while `client` has a request on its way to the server.
inline bool isAsking(const APIClient &client)
{
    for (const QNetworkReply *reply : client.findChildren<QNetworkReply *>())
        if (reply->isRunning())
            return true;
    return false;
}

inline bool waitForQuietNetwork(const APIClient &client, int ms = 20000)
{
    const QDeadlineTimer watchdog(ms);
    while (!watchdog.hasExpired()) {
        if (!isAsking(client)) {
            // Work an answer's handling handed to worker threads (decoding) ends and reports back.
            QThreadPool::globalInstance()->waitForDone(int(std::max<qint64>(watchdog.remainingTime(), 1)));
            for (int pass = 0; pass < 3; ++pass) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            }
            if (!isAsking(client))
                return true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return false;
}

} // namespace testsupport
