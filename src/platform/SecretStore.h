#pragma once
// The user's secret store (the Secret Service of the desktop session, through qtkeychain).
// Items are addressed by service and account. The calls are synchronous and may be made from
// any thread: each runs its job on one worker thread of its own and waits for the outcome,
// so no event loop is re-entered on the caller's thread. The plain-text fallback of qtkeychain
// is never used.
#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

struct SecretResult {
    bool ok = false;
    QByteArray data;       // read: the item's data
    bool notFound = false; // read/delete: there was no such item
    QString error;         // a description when !ok (never holds the secret)
};

SecretResult secretRead(const QString &service, const QString &account);
// Stores the data under (service, account), replacing an existing item in place.
SecretResult secretWrite(const QString &service, const QString &account, const QByteArray &data);
SecretResult secretDelete(const QString &service, const QString &account);

} // namespace platform
