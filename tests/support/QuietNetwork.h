#pragma once
// Waits until a client has nothing more to ask the server: no request on its way, and still none
// once the work and events an answer left behind are done (its handling may ask the next thing).
// A check that nothing more was asked reads the server's log or the client's count after it.
#include "service/APIClient.h"
#include "service/ResponseCache.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkReply>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>

namespace testsupport {

// The paths of the requests `client` has on their way to the server.
inline QStringList askingPaths(const APIClient &client)
{
    QStringList paths;
    for (const QNetworkReply *reply : client.findChildren<QNetworkReply *>())
        if (reply->isRunning())
            paths << reply->url().path();
    return paths;
}

// True while `client` has a request on its way to the server.
inline bool isAsking(const APIClient &client)
{
    return !askingPaths(client).isEmpty();
}

// Lets the work that answers handed on finish: decoding on worker threads ends and reports back,
// and the events it posted are delivered. Saved copies are read on the response cache's own
// threads (a load reads its saved copy before it asks), so those are waited for too.
inline void finishAnswerWork(int ms)
{
    const QDeadlineTimer deadline(std::max(ms, 1));
    const auto left = [&deadline] { return int(std::max<qint64>(deadline.remainingTime(), 1)); };
    // Twice: a read's continuation may start decoding on the global pool, and decoding a read.
    for (int round = 0; round < 2; ++round) {
        waitForCacheReadsForTesting(left());
        QThreadPool::globalInstance()->waitForDone(left());
    }
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

inline bool waitForQuietNetwork(const APIClient &client, int ms = 20000)
{
    const QDeadlineTimer watchdog(ms);
    while (!watchdog.hasExpired()) {
        if (!isAsking(client)) {
            finishAnswerWork(int(std::max<qint64>(watchdog.remainingTime(), 1)));
            if (!isAsking(client))
                return true;
        }
        // Sleeps until the next event (an answer arriving) rather than spinning.
        processEventsUntil([&client] { return !isAsking(client); }, int(std::max<qint64>(watchdog.remainingTime(), 0)));
    }
    return false;
}

} // namespace testsupport
