#pragma once
// The stand-in backend, runnable in-process (tests) or as quenmoor-server (demo).
#include <QString>
#include <memory>

namespace standin {

class Api;
class Db;

// PBKDF2 rounds of the stand-in's password hashes unless a server is told otherwise.
inline constexpr int kDefaultPasswordHashIterations = 210000;

struct ServerOptions {
    QString dataDir;           // folder of the SQLite state; empty: an in-memory database
    int port = 0;              // 0: an ephemeral port
    QString host = QStringLiteral("127.0.0.1");
    // How long an idle keep-alive connection is held before the server closes it.
    int keepAliveSeconds = 5;
    // Larger request bodies are refused (413) before they are read.
    qint64 maxBodyBytes = 10 * 1024 * 1024;
    // PBKDF2 rounds of the password hashes this server makes (a stored hash names its own count,
    // so any count verifies). The default is what a real account store needs; a test suite that
    // signs in thousands of times may lower it, as it needs no resistance to guessing.
    int passwordHashIterations = kDefaultPasswordHashIterations;
};

class StandInServer {
public:
    explicit StandInServer(ServerOptions options = {});
    ~StandInServer();

    // Binds and starts serving: connections on a few threads of their own, handlers on a worker pool.
    // False when the port can't be bound, or when the data folder can't be served (refusal()).
    bool start();
    // Why this server refuses its data folder, for the person who started it (the folder keeps
    // sealed values and its key file is missing or does not open them); empty when it serves it.
    QString refusal() const;
    // What the person who started it should know of a folder it serves: how many accounts keep
    // sealed values its key does not open (sealed with a key lost before); empty when none.
    QString notice() const;
    void stop();
    int port() const { return m_port; }
    QString siteAddress() const;  // http://127.0.0.1:<port>
    Api &api();
    Db &db();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    int m_port = 0;
};

} // namespace standin
