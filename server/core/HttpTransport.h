#pragma once
// The stand-in server's HTTP transport on Qt's HTTP Server module. Qt parses each request; this
// layer reads the request head ahead of it (to refuse what is too large or compressed before the
// body is read), hands every complete request to its lane's threads (the workers serve the
// accounts in turns), and writes the answers back in
// request order on the connection's own thread. The event loop never waits for a handler, so an
// idle or slow connection costs nothing and no fixed set of workers can be used up by them.
#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace standin {

class Api;
class FairPool;
class Connection;
struct Reply;
struct Request;

struct TransportLimits {
    qint64 maxBodyBytes = 10 * 1024 * 1024;  // larger bodies answer 413 before they are read
    // Request line and headers together (431 beyond): room for a 64 KB request target, and
    // below what Qt's parser takes (80 KB).
    int maxHeadBytes = 72 * 1024;
    int idleTimeoutMs = 5000;                // an idle keep-alive connection is closed after this
    int requestTimeoutMs = 30000;            // a request must arrive whole within this (408)
};

class HttpTransport : public QAbstractHttpServer {
public:
    HttpTransport(Api &api, FairPool &workers, TransportLimits limits);
    ~HttpTransport() override;

    // Listens on the address; returns the port, or 0 when it can't be bound. The server's other
    // transports listen on the port the first one took, and the connections are spread over them.
    quint16 listenOn(const QHostAddress &address, quint16 port, bool first);
    // Stops accepting and closes every connection; requests not yet started are dropped.
    void shutdown();
    // Waits for this server's requests queued or running, on every lane (any thread may call it).
    void waitForJobs();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    friend class Connection;
    void adopt(QTcpSocket *socket);
    void finished(quint64 connectionId, const Reply &reply);
    // Answers the request on its lane's threads; the answer comes back through finished().
    void run(quint64 connectionId, Request request);

    Api &m_api;
    FairPool &m_workers;
    TransportLimits m_limits;
    quint64 m_nextId = 1;
    QHash<quint64, QPointer<Connection>> m_connections;
    std::atomic<bool> m_stopping{false};
    std::mutex m_jobsLock;
    std::condition_variable m_jobsIdle;
    int m_jobs = 0;  // requests of this server queued or running
};

} // namespace standin
