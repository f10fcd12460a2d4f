#include "appstoreconnect/AdminOwnedApps.h"

#include "service/PollClock.h"

#include <QPointer>

#include <QCoro/QCoroSignal>

struct AdminOwnedApps::Flight {
    AdminKeyCredentials credentials;
    bool done = false;
    std::optional<QSet<QString>> value;
    FlightSignal signal;
};

namespace {
AdminOwnedApps *&sharedOwnedAppsSlot()
{
    static AdminOwnedApps *slot = nullptr;
    return slot;
}

QCoro::Task<QStringList> listAppIds(AdminKeyCredentials credentials)
{
    ASCClient client(std::move(credentials));
    auto request = client.listApps();
    const QList<ASCApp> apps = co_await std::move(request);
    QStringList ids;
    for (const ASCApp &app : apps)
        ids.append(app.id);
    co_return ids;
}
} // namespace

AdminOwnedApps::AdminOwnedApps(Fetch fetch, Now now, QObject *parent) : QObject(parent), m_fetch(std::move(fetch)), m_now(std::move(now)) {}

AdminOwnedApps &AdminOwnedApps::shared()
{
    if (AdminOwnedApps *slot = sharedOwnedAppsSlot())
        return *slot;
    static AdminOwnedApps *instance = new AdminOwnedApps(listAppIds, [] { return PollClock::system().now(); });
    return *instance;
}

void AdminOwnedApps::setSharedForTesting(AdminOwnedApps *instance)
{
    sharedOwnedAppsSlot() = instance;
}

QCoro::Task<std::optional<QSet<QString>>> AdminOwnedApps::adamIds(AdminKeyCredentials credentials)
{
    if (m_entry && m_entry->credentials == credentials) {
        const qint64 age = m_entry->at.secsTo(m_now());
        if ((m_entry->adamIds && age < 3600) || (!m_entry->adamIds && age < 300))
            co_return m_entry->adamIds;
    }
    std::shared_ptr<Flight> flight;
    bool started = false;
    if (m_inFlight && m_inFlight->credentials == credentials) {
        flight = m_inFlight;
    } else {
        flight = std::make_shared<Flight>();
        flight->credentials = credentials;
        m_inFlight = flight;  // an earlier flight for other credentials runs on, unkept
        started = true;
        runFlight(flight);
    }
    QPointer<AdminOwnedApps> self(this);
    if (!flight->done) {
        // The awaitable is a named local: this compiler can destroy a temporary of a co_await
        // expression twice.
        auto finished = qCoro(&flight->signal, &FlightSignal::finished);
        co_await finished;
    }
    // Only the caller that started the fetch keeps its answer, and only while it is current.
    if (started && self && m_inFlight == flight) {
        m_inFlight.reset();
        m_entry = Entry{credentials, flight->value, m_now()};
    }
    // Every waiter gets its own copy of the shared answer (returned from a local, so nothing can
    // move out of the flight that the other waiters still read).
    std::optional<QSet<QString>> value = flight->value;
    co_return value;
}

QCoro::Task<void> AdminOwnedApps::runFlight(std::shared_ptr<Flight> flight)
{
    Fetch fetch = m_fetch;
    try {
        QCoro::Task<QStringList> fetching = fetch(flight->credentials);
        const QStringList ids = co_await std::move(fetching);
        flight->value = QSet<QString>(ids.begin(), ids.end());
    } catch (...) {
        flight->value = std::nullopt;
    }
    flight->done = true;
    emit flight->signal.finished();
}

void AdminOwnedApps::invalidate()
{
    m_entry.reset();
    m_inFlight.reset();
}

void AdminOwnedApps::remember(const AdminKeyCredentials &credentials, const QStringList &ids)
{
    m_entry = Entry{credentials, QSet<QString>(ids.begin(), ids.end()), m_now()};
}

#include "moc_AdminOwnedApps.cpp"
