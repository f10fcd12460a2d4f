#include "core/StandInServer.h"

#include "core/Api.h"
#include "core/Db.h"
#include "routes/Routes.h"

#include <httplib.h>

#include <QDir>

#include <chrono>

namespace standin {

struct StandInServer::Impl {
    ServerOptions options;
    httplib::Server http;
    std::unique_ptr<Db> db;
    std::unique_ptr<Api> api;
    std::thread thread;
};

StandInServer::StandInServer(ServerOptions options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    QString dbPath = QStringLiteral(":memory:");
    if (!d->options.dataDir.isEmpty()) {
        QDir().mkpath(d->options.dataDir);
        dbPath = QDir(d->options.dataDir).filePath(QStringLiteral("standin.sqlite"));
    }
    d->db = std::make_unique<Db>(dbPath);
    d->api = std::make_unique<Api>(d->http, *d->db, d->options.dataDir);
    registerAllRoutes(*d->api);
    d->http.set_keep_alive_timeout(d->options.keepAliveSeconds);
    d->http.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.body.empty() && res.status == 404)
            res.set_content(R"({"message":"Not found."})", "application/json");
    });
}

StandInServer::~StandInServer()
{
    stop();
}

bool StandInServer::start()
{
    const std::string host = d->options.host.toStdString();
    if (d->options.port == 0) {
        m_port = d->http.bind_to_any_port(host);
        if (m_port <= 0)
            return false;
    } else {
        if (!d->http.bind_to_port(host, d->options.port))
            return false;
        m_port = d->options.port;
    }
    d->api->setSiteAddress(siteAddress());
    d->thread = std::thread([this] { d->http.listen_after_bind(); });
    while (!d->http.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void StandInServer::stop()
{
    if (d->thread.joinable()) {
        d->http.stop();
        d->thread.join();
    }
}

QString StandInServer::siteAddress() const
{
    return QStringLiteral("http://%1:%2").arg(d->options.host).arg(m_port);
}

Api &StandInServer::api()
{
    return *d->api;
}

Db &StandInServer::db()
{
    return *d->db;
}

} // namespace standin
