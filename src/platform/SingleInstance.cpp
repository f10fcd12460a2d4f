/*
 * Runs both ends of the local-socket conversation between a first launch and later ones. listen()
 * probes for a live server before it takes the path over; after that each accepted socket is
 * parsed line by line in readFrom(), which turns lines into signals and answers the closing line.
 * handOver() is the client end and uses only blocking socket calls, so it needs no running event
 * loop. Both ends rely on the same line limits, so a change to one must be matched in the other.
 */
#include "platform/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace {
constexpr int kConversationTimeoutMs = 5000;
const char kLinesProperty[] = "qm_lines";
}

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent), m_path(std::move(socketPath))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::defaultSocketPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("com.quenmoor.desktop.instance"));
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::listen()
{
    if (isListening())
        return true;
    {
        // The probe tells a live server from a leftover socket file. The running instance sees it
        // as a conversation without lines, which ends at the disconnect.
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(500)) {
            probe.disconnectFromServer();
            return false;
        }
    }
    // On Unix a leftover file would make listen() fail with the address in use. This must come
    // after the probe, or it would take the path from a live instance.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

void SingleInstance::onNewConnection()
{
    // One newConnection signal can stand for several waiting clients, so the queue is drained
    // until it returns null.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        socket->setProperty(kLinesProperty, 0);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // A client that never finishes is dropped.
        QTimer::singleShot(kConversationTimeoutMs, socket, [socket] { socket->abort(); });
        // Data that arrived before readyRead was connected may bring no further signal, so it is
        // read now.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    while (socket->state() == QLocalSocket::ConnectedState) {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > maxLineBytes)
                socket->abort();
            return;
        }
        // A line longer than the read limit comes back without its newline and ends the
        // conversation.
        const QByteArray raw = socket->readLine(maxLineBytes + 2);
        if (!raw.endsWith('\n')) {
            socket->abort();
            return;
        }
        const int count = socket->property(kLinesProperty).toInt() + 1;
        socket->setProperty(kLinesProperty, count);
        // The two extra lines are "activate" and "end": 16 addresses make 18 lines, and the 19th
        // line aborts. Unknown lines count too.
        if (count > maxLines + 2) {
            socket->abort();
            return;
        }
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line == QLatin1String("end")) {
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            return;
        }
        if (line == QLatin1String("activate")) {
            emit activationRequested();
        } else if (line.startsWith(QLatin1String("url "))) {
            const QUrl url(line.mid(4), QUrl::StrictMode);
            if (url.isValid() && !url.scheme().isEmpty())
                emit urlReceived(url);
        }
    }
}

bool SingleInstance::handOver(const QString &socketPath, const QList<QUrl> &urls, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message;
    int lines = 0;
    for (const QUrl &url : urls) {
        const QByteArray encoded = url.toEncoded();
        // The 8 spare bytes cover "url " and the newline: 16376 + 5 = 16381, within 16384. The
        // counter is tested last, so skipped addresses do not use up the quota of 16.
        if (encoded.isEmpty() || encoded.size() > maxLineBytes - 8 || encoded.contains('\n') || ++lines > maxLines)
            continue;
        message += "url " + encoded + '\n';
    }
    message += "activate\nend\n";
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine().trimmed() == "ok";
}

#include "moc_SingleInstance.cpp"
