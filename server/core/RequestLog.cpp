/*
 * Keeps, per server, a list of method and path lines in one process-wide map guarded by a single
 * mutex. A server has an entry only while it records, so noting a request for a server without one
 * does nothing. Reads hand out a copy of the list.
 */
#include "core/RequestLog.h"

#include "core/Api.h"

#include <QHash>

#include <mutex>

namespace standin::requestlog {

namespace {

struct RequestLogBook {
    std::mutex lock;
    QHash<const Api *, QList<QByteArray>> byServer;   // only servers that record
};

RequestLogBook &requestLogBook()
{
    static RequestLogBook book;
    return book;
}

} // namespace

void setRecording(const Api &api, bool on)
{
    RequestLogBook &book = requestLogBook();
    std::lock_guard guard(book.lock);
    // Turning recording on twice keeps what was noted; turning it off drops the list.
    if (!on)
        book.byServer.remove(&api);
    else if (!book.byServer.contains(&api))
        book.byServer.insert(&api, {});
}

QList<QByteArray> recorded(const Api &api)
{
    RequestLogBook &book = requestLogBook();
    std::lock_guard guard(book.lock);
    return book.byServer.value(&api);
}

void clear(const Api &api)
{
    RequestLogBook &book = requestLogBook();
    std::lock_guard guard(book.lock);
    if (auto it = book.byServer.find(&api); it != book.byServer.end())
        it->clear();
}

void note(const Api &api, const Request &request)
{
    RequestLogBook &book = requestLogBook();
    std::lock_guard guard(book.lock);
    if (auto it = book.byServer.find(&api); it != book.byServer.end())
        it->append(request.method + ' ' + request.path());
}

} // namespace standin::requestlog
