#pragma once
// Addresses in the application's own URL scheme ("quenmoor:...") that reach the running
// application: from the command line of the first launch, or handed over by a later launch
// (see SingleInstance). Whoever waits for such an address (the browser sign-in) connects to
// urlReceived; an address nobody is waiting for is simply dropped by its listeners.
#include <QObject>
#include <QUrl>

class IncomingUrls : public QObject {
    Q_OBJECT
public:
    static IncomingUrls &shared();

    // The scheme the application registers for itself ("quenmoor").
    static QString scheme();
    // True for an address in the application's own scheme (compared without case).
    static bool isOwnSchemeUrl(const QUrl &url);

    // Emits urlReceived for an address in the application's own scheme; any other address is
    // ignored. Returns whether it was delivered.
    bool deliver(const QUrl &url);

signals:
    void urlReceived(const QUrl &url);

private:
    using QObject::QObject;
};
