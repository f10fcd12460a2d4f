#pragma once
// A bare HTTP/1.1 listener for tests that must see the exact bytes a client sends (headers,
// redirects followed or not), which a full server would normalise.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace testsupport {

// A bare HTTP/1.1 listener on loopback that keeps the raw bytes of every request it gets and
// answers them with the given responses in turn, the last one repeating (closing the
// connection each time). The stand-in server's parser
// trims header values and follows no redirects of its own, so exact headers and cross-origin
// hops are checked here.
class RawHttp {
public:
    explicit RawHttp(QList<QByteArray> responses) : m_responses(std::move(responses))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto *buffer = new QByteArray;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    m_requests.append(*buffer);
                    buffer->clear();
                    socket->write(m_responses.at(std::min(m_requests.size(), m_responses.size()) - 1));
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    socket->deleteLater();
                });
            }
        });
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    const QList<QByteArray> &requests() const { return m_requests; }

private:
    QTcpServer m_server;
    QList<QByteArray> m_responses;
    QList<QByteArray> m_requests;
};

inline QByteArray okResponse()
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
}

inline QByteArray redirectTo(const QString &location)
{
    return "HTTP/1.1 302 Found\r\nLocation: " + location.toUtf8() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}


} // namespace testsupport
