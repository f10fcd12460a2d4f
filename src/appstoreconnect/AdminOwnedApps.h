#pragma once
// Which App Store app ids the Admin key's account owns: asked of App Store Connect at most once
// an hour per key (every five minutes while the answer is unknown), with one fetch shared by
// every caller that asks while it runs.
#include "appstoreconnect/ASCClient.h"
#include "appstoreconnect/FlightSignal.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AdminOwnedApps : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<QStringList>(AdminKeyCredentials)>;
    using Now = std::function<QDateTime()>;

    struct Entry {
        AdminKeyCredentials credentials;
        std::optional<QSet<QString>> adamIds;  // nothing: the fetch failed
        QDateTime at;
    };

    AdminOwnedApps(Fetch fetch, Now now, QObject *parent = nullptr);

    // Lists the account's apps with ASCClient::listApps; the poll clock's time.
    static AdminOwnedApps &shared();
    static void setSharedForTesting(AdminOwnedApps *instance);

    // The owned app ids, or nothing when they cannot be known. Never throws.
    QCoro::Task<std::optional<QSet<QString>>> adamIds(AdminKeyCredentials credentials);
    // Forgets the kept answer and the running fetch (which is left to finish, unkept).
    void invalidate();
    // Keeps a list the caller has just read.
    void remember(const AdminKeyCredentials &credentials, const QStringList &ids);

    const std::optional<Entry> &entry() const { return m_entry; }

private:
    struct Flight;
    QCoro::Task<void> runFlight(std::shared_ptr<Flight> flight);

    Fetch m_fetch;
    Now m_now;
    std::optional<Entry> m_entry;
    std::shared_ptr<Flight> m_inFlight;
};

