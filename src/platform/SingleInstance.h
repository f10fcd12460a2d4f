#pragma once
// One running instance per user. The first launch listens on a local socket; a later launch
// hands the addresses of its command line (callback addresses of the browser sign-in) to it and
// exits, and a later launch without addresses brings the running window to the front.
//
// The socket lives in the user's runtime folder and accepts connections of the same user only.
// Wire form: UTF-8 lines, "url <address>" or "activate", ended by the client closing its side
// of the conversation after a line "end"; the running instance answers "ok".
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // "<runtime folder>/com.quenmoor.desktop.instance".
    static QString defaultSocketPath();

    // Becomes the running instance. False when another instance answers on the socket; a stale
    // socket file left by an instance that ended abnormally is removed and taken over.
    bool listen();
    bool isListening() const;

    // Hands the addresses to the running instance (with none, only asks it to come to the
    // front). Blocks up to `timeoutMs`. True when the running instance confirmed it.
    static bool handOver(const QString &socketPath, const QList<QUrl> &urls, int timeoutMs = 3000);

    // Limits of one conversation; a client that sends more is disconnected.
    static constexpr int maxLineBytes = 16 * 1024;
    static constexpr int maxLines = 16;

signals:
    void urlReceived(const QUrl &url);
    void activationRequested();

private:
    void onNewConnection();
    void readFrom(QLocalSocket *socket);

    QString m_path;
    QLocalServer *m_server = nullptr;
};
