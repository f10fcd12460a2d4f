#include "core/HttpTransport.h"

#include "core/Api.h"

#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>

namespace standin {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}

// Accepts connections with Nagle's algorithm off, so that a keep-alive answer leaves at once.
class LowDelayServer : public QTcpServer {
public:
    std::function<void(QTcpSocket *)> adopt;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Ours first: the transport's read-ahead must see new bytes before Qt's parser takes them.
        adopt(socket);
        addPendingConnection(socket);
    }
};

constexpr char kConnectionId[] = "standinConnectionId";

// A socket bound to the address, or -1. `shared`: other transports of this process can bind the
// same port, and the system spreads the incoming connections over their sockets.
int bindSocket(const QHostAddress &address, quint16 port, bool shared)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    bool ok = false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *in = reinterpret_cast<sockaddr_in *>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address.toIPv4Address(&ok));
        length = sizeof *in;
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        length = sizeof *in6;
        ok = true;
    }
    if (!ok)
        return -1;
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        (shared && ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0) ||
        ::bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A listening socket that the other transports of this server open on the same port (`first`:
// the port is taken here). Returns the descriptor, or -1.
int openSharedListener(const QHostAddress &address, quint16 port, bool first)
{
    if (first && port != 0) {
        // Sharing is only among this server's own transports: a port that anything else holds,
        // another stand-in included, is refused as it would be without sharing.
        const int probe = bindSocket(address, port, false);
        if (probe < 0)
            return -1;
        ::close(probe);
    }
    const int fd = bindSocket(address, port, true);
    if (fd >= 0 && ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool isTokenChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// True while the text can still be the start of "METHOD SP target": a method of token characters.
bool startsLikeRequestLine(const QByteArray &head)
{
    constexpr qsizetype kLongestMethod = 32;
    for (qsizetype i = 0; i < head.size() && i <= kLongestMethod; ++i) {
        if (head[i] == ' ')
            return i > 0;
        if (!isTokenChar(head[i]))
            return false;
    }
    return head.size() <= kLongestMethod;
}

} // namespace

// One accepted connection: reads each request's head ahead of Qt's parser, queues the complete
// requests and writes their answers in order.
class Connection : public QObject {
public:
    Connection(HttpTransport &transport, QTcpSocket *socket, quint64 id)
        : QObject(socket), m_transport(transport), m_socket(socket), m_id(id)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { onTimer(); });
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 n) { onBytesWritten(n); });
        // Ahead of Qt's own handler, which deletes the socket.
        connect(socket, &QTcpSocket::disconnected, this, [this] { onDisconnected(); });
        m_timer.start(limits().idleTimeoutMs);
    }

    ~Connection() override { closeSpare(); }

    quint64 id() const { return m_id; }

    // Closes the connection now, answered or not.
    void closeNow()
    {
        if (m_socket) {
            m_socket->abort();
            return;
        }
        finishHalfClosed();
    }

    // Called by the transport for each request Qt parsed, in arrival order.
    void received(Request request)
    {
        if (m_heads.empty()) {
            // Qt parsed a request this layer did not see: the stream is out of step. Give up on it.
            m_socket->abort();
            return;
        }
        const Head head = m_heads.front();
        m_heads.pop_front();
        keepSpare();
        request.method = head.method;
        request.target = head.target;
        m_jobs.push_back(Job{std::move(request), {}, head.keepAlive, head.method == "HEAD"});
        pump();
    }

    void answered(const Reply &reply)
    {
        m_busy = false;
        if (!m_jobs.empty()) {
            const Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            write(reply, job.keepAlive, job.headOnly);
        }
        pump();
    }

private:
    struct Head {
        QByteArray method;
        QByteArray target;
        bool keepAlive = true;
    };
    struct Job {
        std::optional<Request> request;  // to run; empty: `ready` is the answer
        Reply ready;
        bool keepAlive = true;
        bool headOnly = false;  // a HEAD request: the answer goes without its body
    };
    enum class Phase { head, body, refused };

    const TransportLimits &limits() const { return m_transport.m_limits; }

    void onReadyRead()
    {
        if (m_phase == Phase::refused) {
            drain();
            return;
        }
        const qint64 available = m_socket->bytesAvailable();
        if (available <= 0)
            return;
        // What Qt's parser has not read yet: exactly the bytes that arrived since the last call.
        scan(m_socket->peek(available));
        if (m_phase != Phase::refused)
            restartTimer();
    }

    void scan(QByteArray data)
    {
        // Qt's parser reads each arrival whole and can't keep two requests of one arrival apart.
        bool completed = false;
        while (!data.isEmpty() && m_phase != Phase::refused) {
            if (m_phase == Phase::body) {
                const qint64 take = std::min<qint64>(m_bodyLeft, data.size());
                m_bodyLeft -= take;
                data.remove(0, take);
                if (m_bodyLeft == 0) {
                    m_phase = Phase::head;
                    completed = true;
                }
                continue;
            }
            if (m_head.isEmpty()) {
                // Blank lines between requests are allowed.
                qsizetype skip = 0;
                while (skip < data.size() && (data[skip] == '\r' || data[skip] == '\n'))
                    ++skip;
                data.remove(0, skip);
                if (data.isEmpty())
                    break;
                if (completed) {
                    refuse(400, QStringLiteral("Send one request at a time: wait for each answer before the next request."));
                    break;
                }
                m_requestClock.start();
            }
            const qsizetype searchFrom = std::max<qsizetype>(0, m_head.size() - 3);
            m_head += data;
            data.clear();
            if (!startsLikeRequestLine(m_head)) {
                // Not HTTP at all (a TLS hello, say): say so at once rather than wait for more.
                refuse(400, QStringLiteral("The request line is malformed."));
                break;
            }
            const qsizetype end = m_head.indexOf("\r\n\r\n", searchFrom);
            // Lines of the head end in CR LF. Qt's parser takes a bare LF too, which would put it
            // out of step with this layer; refuse such a head instead.
            const qsizetype headEnd = end < 0 ? m_head.size() : end + 4;
            bool bareLineFeed = false;
            for (qsizetype k = std::max<qsizetype>(0, searchFrom - 1); k < headEnd && !bareLineFeed; ++k)
                bareLineFeed = m_head[k] == '\n' && (k == 0 || m_head[k - 1] != '\r');
            if (bareLineFeed) {
                refuse(400, QStringLiteral("The request head's lines must end with CR LF."));
                break;
            }
            if (end < 0) {
                if (m_head.size() > limits().maxHeadBytes)
                    refuse(431, QStringLiteral("The request line and headers are too large."));
                break;
            }
            if (end > limits().maxHeadBytes) {
                refuse(431, QStringLiteral("The request line and headers are too large."));
                break;
            }
            data = m_head.mid(end + 4);
            const QByteArray head = m_head.left(end);
            m_head.clear();
            readHead(head);
            completed = m_phase == Phase::head;
        }
        if (m_phase != Phase::refused && (!m_head.isEmpty() || m_phase == Phase::body) &&
            m_requestClock.isValid() && m_requestClock.elapsed() > limits().requestTimeoutMs)
            refuse(408, QStringLiteral("The request took too long to arrive."));
    }

    void readHead(const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QByteArray requestLine = lines.first().endsWith('\r') ? lines.first().chopped(1) : lines.first();
        const QList<QByteArray> words = requestLine.split(' ');
        if (words.size() != 3 || words[0].isEmpty() || !std::all_of(words[0].begin(), words[0].end(), isTokenChar) ||
            !words[1].startsWith('/') || !(words[2] == "HTTP/1.1" || words[2] == "HTTP/1.0")) {
            refuse(400, QStringLiteral("The request line is malformed."));
            return;
        }
        static const QList<QByteArray> known{"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};
        if (!known.contains(words[0])) {
            refuse(501, QStringLiteral("The request method is not supported."));
            return;
        }
        for (char c : words[1]) {
            if (quint8(c) <= 0x20 || quint8(c) >= 0x7f) {
                refuse(400, QStringLiteral("The request target holds characters that must be percent-encoded."));
                return;
            }
        }
        std::optional<qint64> length;
        bool chunked = false;
        QByteArray encoding;
        QByteArray connection;
        bool expectContinue = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                refuse(400, QStringLiteral("A request header is malformed."));
                return;
            }
            const QByteArray name = line.left(colon).toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = !value.isEmpty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
                const qint64 n = ok && value.size() <= 15 ? value.toLongLong(&ok) : -1;
                if (!ok || n < 0) {
                    if (ok || value.size() > 15)
                        refuse(413, QStringLiteral("The request body is larger than 10 MB."));
                    else
                        refuse(400, QStringLiteral("The Content-Length header is not a number."));
                    return;
                }
                if (length && *length != n) {
                    refuse(400, QStringLiteral("The request carries conflicting Content-Length headers."));
                    return;
                }
                length = n;
            } else if (name == "transfer-encoding") {
                chunked = true;
            } else if (name == "content-encoding") {
                if (value.toLower() != "identity")
                    encoding = value;
            } else if (name == "connection") {
                connection = value.toLower();
            } else if (name == "expect") {
                expectContinue = value.toLower() == "100-continue";
            }
        }
        if (chunked) {
            refuse(411, QStringLiteral("Send the request body with a Content-Length."));
            return;
        }
        if (!encoding.isEmpty()) {
            refuse(415, QStringLiteral("Compressed request bodies are not accepted."));
            return;
        }
        if (length.value_or(0) > limits().maxBodyBytes) {
            refuse(413, QStringLiteral("The request body is larger than 10 MB."));
            return;
        }
        const bool http11 = words[2] == "HTTP/1.1";
        const bool keepAlive = http11 ? !connection.contains("close") : connection.contains("keep-alive");
        m_heads.push_back(Head{words[0], words[1], keepAlive});
        m_bodyLeft = length.value_or(0);
        m_phase = m_bodyLeft > 0 ? Phase::body : Phase::head;
        if (expectContinue && http11 && m_bodyLeft > 0)
            send("HTTP/1.1 100 Continue\r\n\r\n");
    }

    // Answers with an error and closes: nothing more is read from this connection. Answers to
    // earlier requests still go out first.
    void refuse(int status, const QString &message)
    {
        m_phase = Phase::refused;
        QObject::disconnect(m_socket, &QTcpSocket::readyRead, &m_transport, nullptr);
        m_jobs.push_back(Job{std::nullopt, Reply::error(status, message), false, false});
        drain();
        pump();
    }

    // Reads and drops what a refused client still sends, so that it can read the answer
    // instead of meeting a reset connection.
    void drain()
    {
        if (m_socket->isTransactionStarted())
            m_socket->rollbackTransaction();
        m_drained += m_socket->skip(m_socket->bytesAvailable());
        if (m_drained > 4 * limits().maxBodyBytes)
            m_socket->abort();
    }

    void pump()
    {
        while (!m_busy && !m_jobs.empty() && (halfClosed() || m_socket->state() == QAbstractSocket::ConnectedState)) {
            Job &job = m_jobs.front();
            if (!job.request) {
                const Job ready = std::move(job);
                m_jobs.pop_front();
                write(ready.ready, ready.keepAlive, ready.headOnly);
                continue;
            }
            m_busy = true;
            m_timer.stop();
            m_transport.run(m_id, std::move(*job.request));
            job.request.reset();
        }
    }

    void write(const Reply &reply, bool keepAlive, bool headOnly)
    {
        if (halfClosed()) {
            // The client sent its last request: this answer is the last one.
            sendHalfClosed(render(reply, false, headOnly));
            return;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (keepAlive && clientFinishedSending())
            keepAlive = false;  // its last answer: say so, rather than promise a connection that ends
        send(render(reply, keepAlive, headOnly));
        if (!keepAlive) {
            m_closing = true;
            m_jobs.clear();
            onBytesWritten(0);
        } else if (m_jobs.empty()) {
            restartTimer();
        }
    }

    static QByteArray render(const Reply &reply, bool keepAlive, bool headOnly)
    {
        const bool bodyless = reply.status == 204 || reply.status == 304 || reply.status < 200;
        QByteArray out;
        out.reserve(256 + reply.body.size());
        out += "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        if (!reply.contentType.isEmpty() && !bodyless) {
            // A type with a control character in it (it may come from stored data) goes out as bytes.
            const bool clean = std::none_of(reply.contentType.cbegin(), reply.contentType.cend(),
                                            [](char c) { return quint8(c) < 0x20 || quint8(c) == 0x7f; });
            out += "Content-Type: " + (clean ? reply.contentType : QByteArray("application/octet-stream")) + "\r\n";
        }
        for (const auto &[name, value] : reply.headers) {
            // Header values come from handlers; a line break would start a header of its own.
            if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
                continue;
            out += QByteArray::fromStdString(name) + ": " + QByteArray::fromStdString(value) + "\r\n";
        }
        if (!bodyless)
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        if (!bodyless && !headOnly)
            out += reply.body;
        return out;
    }

    // Writes through the socket, keeping what Qt has not handed to the system yet: should the
    // client's end of input close the socket first, the rest goes out through the spare handle.
    void send(const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return;
        keepSpare();
        m_unsent.push_back(bytes);
        m_socket->write(bytes);
    }

    void onBytesWritten(qint64 n)
    {
        while (n > 0 && !m_unsent.empty()) {
            const qint64 left = m_unsent.front().size() - m_unsentFrom;
            if (n < left) {
                m_unsentFrom += n;
                break;
            }
            n -= left;
            m_unsent.pop_front();
            m_unsentFrom = 0;
        }
        if (!m_closing || m_socket->bytesToWrite() > 0)
            return;
        if (m_phase == Phase::refused && !m_shutWrite) {
            // Half-close: the answer is complete; keep reading (and dropping) for a moment.
            m_shutWrite = true;
            m_socket->flush();
            ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
            m_timer.start(2000);
            return;
        }
        if (m_phase != Phase::refused)
            m_socket->disconnectFromHost();
    }

    void restartTimer() { m_timer.start(limits().idleTimeoutMs); }

    // True when the client has shut its sending side and nothing it sent is left unread. Qt only
    // notices that end of input on a later read, which can come after the answer is ready (a busy
    // machine, a request read in several parts); the system already knows.
    bool clientFinishedSending() const
    {
        if (!m_jobs.empty() || !m_heads.empty() || !m_head.isEmpty() || m_phase != Phase::head || m_socket->bytesAvailable() > 0)
            return false;
        char next = 0;
        ssize_t n = -1;
        do
            n = ::recv(int(m_socket->socketDescriptor()), &next, 1, MSG_PEEK | MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        return n == 0;
    }

    // ---- a client that half-closes -------------------------------------------------------
    // A client may shut its sending side right after its request and still read the answer.
    // Qt reads that end of input as a disconnect and closes the socket, so a connection with a
    // request in hand keeps a second handle of its own and answers through it.

    bool halfClosed() const { return m_socket == nullptr; }

    void keepSpare()
    {
        if (m_spare < 0)
            m_spare = ::fcntl(int(m_socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    }

    void closeSpare()
    {
        delete m_spareNotifier;
        m_spareNotifier = nullptr;
        if (m_spare >= 0)
            ::close(m_spare);
        m_spare = -1;
    }

    void onDisconnected()
    {
        const bool owed = m_busy || !m_jobs.empty() || !m_unsent.empty();
        if (m_spare < 0 || !owed || m_socket->error() != QAbstractSocket::RemoteHostClosedError) {
            closeSpare();  // nothing is owed: the connection ends with the socket
            return;
        }
        // Outlive the socket until the answers are out.
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        setParent(&m_transport);
        m_socket = nullptr;
        m_phase = Phase::refused;  // nothing more is read
        m_timer.start(limits().requestTimeoutMs);
        QByteArray rest;
        for (const QByteArray &part : m_unsent)
            rest += part;
        rest.remove(0, m_unsentFrom);
        m_unsent.clear();
        m_unsentFrom = 0;
        if (!rest.isEmpty())
            sendHalfClosed(rest);
        if (!m_busy) {
            if (!m_jobs.empty())
                pump();
            else if (m_spareOut.isEmpty())
                finishHalfClosed();
        }
    }

    void sendHalfClosed(const QByteArray &bytes)
    {
        m_spareOut += bytes;
        m_timer.start(limits().requestTimeoutMs);  // how long the client has to read it
        flushSpare();
    }

    void flushSpare()
    {
        while (m_spare >= 0 && !m_spareOut.isEmpty()) {
            const ssize_t n = ::send(m_spare, m_spareOut.constData(), size_t(m_spareOut.size()), MSG_NOSIGNAL);
            if (n > 0) {
                m_spareOut.remove(0, n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!m_spareNotifier) {
                    m_spareNotifier = new QSocketNotifier(m_spare, QSocketNotifier::Write, this);
                    connect(m_spareNotifier, &QSocketNotifier::activated, this, [this] { flushSpare(); });
                }
                m_spareNotifier->setEnabled(true);
                return;
            }
            if (n < 0 && errno == EINTR)
                continue;
            m_spareOut.clear();  // the client is gone
            break;
        }
        if (m_spareNotifier)
            m_spareNotifier->setEnabled(false);
        if (!m_busy && m_jobs.empty())
            finishHalfClosed();
    }

    void finishHalfClosed()
    {
        closeSpare();
        m_jobs.clear();
        m_timer.stop();
        deleteLater();
    }

    void onTimer()
    {
        if (halfClosed()) {
            if (!m_busy)
                finishHalfClosed();  // the client reads nothing more
            return;
        }
        if (m_busy)
            return;  // the answer restarts the clock
        if (m_phase == Phase::refused) {
            m_socket->abort();
            return;
        }
        if (!m_head.isEmpty() || m_phase == Phase::body) {
            refuse(408, QStringLiteral("The request took too long to arrive."));
            return;
        }
        m_socket->disconnectFromHost();
    }

    HttpTransport &m_transport;
    QTcpSocket *m_socket;  // nothing once the client half-closed and Qt let go of the socket
    quint64 m_id;
    QTimer m_timer;
    QElapsedTimer m_requestClock;
    Phase m_phase = Phase::head;
    QByteArray m_head;
    qint64 m_bodyLeft = 0;
    qint64 m_drained = 0;
    std::deque<Head> m_heads;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_closing = false;
    bool m_shutWrite = false;
    std::deque<QByteArray> m_unsent;  // written to the socket, not yet handed to the system
    qint64 m_unsentFrom = 0;          // how much of the first of them was
    int m_spare = -1;                 // a second handle of the connection, while a request is owed an answer
    QSocketNotifier *m_spareNotifier = nullptr;
    QByteArray m_spareOut;            // answers waiting to go out through it
};

HttpTransport::HttpTransport(Api &api, FairPool &workers, TransportLimits limits)
    : m_api(api), m_workers(workers), m_limits(limits)
{
}

HttpTransport::~HttpTransport() = default;

quint16 HttpTransport::listenOn(const QHostAddress &address, quint16 port, bool first)
{
    const int fd = openSharedListener(address, port, first);
    if (fd < 0)
        return 0;
    auto *server = new LowDelayServer;
    server->adopt = [this](QTcpSocket *socket) { adopt(socket); };
    if (!server->setSocketDescriptor(fd)) {
        ::close(fd);
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

void HttpTransport::run(quint64 connectionId, Request request)
{
    const Lane lane = m_api.lane(request);
    Api *api = &m_api;
    HttpTransport *transport = this;
    // Hashing waits for no account: its threads are few and a sign-in has no account yet.
    const QString owner = lane == Lane::hashing ? QString() : m_api.laneOwner(request);
    auto job = [api, transport, connectionId, request = std::move(request)] {
        if (!transport->m_stopping.load()) {
            const Reply reply = api->dispatch(request);
            QMetaObject::invokeMethod(transport, [transport, connectionId, reply] { transport->finished(connectionId, reply); },
                                      Qt::QueuedConnection);
        }
        std::lock_guard guard(transport->m_jobsLock);
        if (--transport->m_jobs == 0)
            transport->m_jobsIdle.notify_all();
    };
    {
        std::lock_guard guard(m_jobsLock);
        ++m_jobs;
    }
    if (lane == Lane::hashing)
        startOnHashingPool(std::move(job));
    else if (lane == Lane::reports)
        reportsPool().start(owner, std::move(job));
    else
        m_workers.start(owner, std::move(job));
}

void HttpTransport::waitForJobs()
{
    std::unique_lock guard(m_jobsLock);
    m_jobsIdle.wait(guard, [this] { return m_jobs == 0; });
}

void HttpTransport::shutdown()
{
    m_stopping = true;
    for (QTcpServer *server : servers())
        server->close();
    const auto connections = m_connections;
    for (const QPointer<Connection> &c : connections)
        if (c)
            c->closeNow();
}

void HttpTransport::adopt(QTcpSocket *socket)
{
    const quint64 id = m_nextId++;
    auto *connection = new Connection(*this, socket, id);
    socket->setProperty(kConnectionId, id);
    m_connections.insert(id, connection);
    connect(connection, &QObject::destroyed, this, [this, id] { m_connections.remove(id); });
}

bool HttpTransport::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Connection *connection = m_connections.value(socket->property(kConnectionId).toULongLong());
    if (!connection) {
        socket->abort();
        return true;
    }
    Request r;
    const auto headers = request.headers();
    r.headers.reserve(headers.size());
    for (const auto &[name, value] : headers)
        r.headers.append({name.toLower(), value});
    r.body = request.body();
    connection->received(std::move(r));
    return true;
}

void HttpTransport::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
    // handleRequest() takes every request.
}

void HttpTransport::finished(quint64 connectionId, const Reply &reply)
{
    if (Connection *c = m_connections.value(connectionId))
        c->answered(reply);
}

} // namespace standin
