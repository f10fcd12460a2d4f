#pragma once
// Tells the callers that wait for a shared piece of work (a fetch, an import) that it ended.
#include <QObject>

class FlightSignal : public QObject {
    Q_OBJECT
signals:
    void finished();
};
