#pragma once
// The user's secret store (the Secret Service of the desktop session, through qtkeychain).
// Items are addressed by service and account. Every job runs on one worker thread of its own.
// The synchronous calls wait for the outcome without re-entering an event loop and may be made
// from any thread; secretReadAsync returns at once. The plain-text fallback of qtkeychain is
// never used.
#include <QByteArray>
#include <QFuture>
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
// Starts the read and returns at once; the future finishes on the worker thread.
QFuture<SecretResult> secretReadAsync(const QString &service, const QString &account);
// Stores the data under (service, account), replacing an existing item in place.
SecretResult secretWrite(const QString &service, const QString &account, const QByteArray &data);
SecretResult secretDelete(const QString &service, const QString &account);

} // namespace platform
