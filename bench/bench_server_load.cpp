// Load on the stand-in server, over loopback only: 50 clients at once for 60 seconds (25 signing
// in, 25 researching keywords), then one keep-alive client alone. Reports latencies, statuses,
// lost writes and the single-client rate.
//
//   bench_server_load [seconds=60] [clients=50]
//
// Not run by ctest. Each client is a plain blocking HTTP/1.1 connection kept alive.
#include "core/Api.h"
#include "core/Db.h"
#include "core/StandInServer.h"
#include "routes/Auth.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class Client {
public:
    explicit Client(int port) : m_port(port) {}
    ~Client() { close(); }

    // Sends one request and reads its answer; returns the status (0: the connection failed).
    int send(const std::string &method, const std::string &path, const std::string &body, const std::string &token)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (m_fd < 0 && !open())
                return 0;
            std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json\r\n";
            if (!token.empty())
                req += "Authorization: Bearer " + token + "\r\n";
            if (!body.empty())
                req += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
            req += "\r\n" + body;
            if (::send(m_fd, req.data(), req.size(), MSG_NOSIGNAL) != ssize_t(req.size())) {
                close();
                continue;  // the server closed an idle connection: open a new one
            }
            const int status = readAnswer();
            if (status > 0)
                return status;
            close();
        }
        return 0;
    }
    const std::string &lastBody() const { return m_body; }

private:
    bool open()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(quint16(m_port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        timeval tv{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            close();
            return false;
        }
        m_buffer.clear();
        return true;
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int readAnswer()
    {
        char chunk[16384];
        for (;;) {
            const auto end = m_buffer.find("\r\n\r\n");
            if (end != std::string::npos) {
                size_t length = 0;
                std::string head = m_buffer.substr(0, end);
                std::string lower = head;
                std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                if (auto p = lower.find("content-length:"); p != std::string::npos)
                    length = std::stoul(lower.substr(p + 15));
                if (m_buffer.size() >= end + 4 + length) {
                    m_body = m_buffer.substr(end + 4, length);
                    m_buffer.erase(0, end + 4 + length);
                    if (lower.find("connection: close") != std::string::npos)
                        close();
                    return head.size() > 12 ? std::stoi(head.substr(9, 3)) : 0;
                }
            }
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return 0;
            m_buffer.append(chunk, size_t(n));
        }
    }

    int m_port;
    int m_fd = -1;
    std::string m_buffer;
    std::string m_body;
};

std::string tokenFrom(const std::string &body)
{
    const auto p = body.find("\"token\":\"");
    if (p == std::string::npos)
        return {};
    const auto start = p + 9;
    return body.substr(start, body.find('"', start) - start);
}

struct Tally {
    std::mutex lock;
    std::vector<double> keywordMs;
    std::vector<double> signInMs;
    long ok = 0, clientErrors = 0, serverErrors = 0, failures = 0;
    long resolveWrites = 0, signIns = 0;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = std::clamp(argc > 1 ? std::atoi(argv[1]) : 60, 1, 120);
    const int clients = std::clamp(argc > 2 ? std::atoi(argv[2]) : 50, 2, 50);
    const int signers = clients / 2;

    QTemporaryDir dir;
    standin::ServerOptions options;
    options.dataDir = dir.path();
    standin::StandInServer server(options);
    server.api().setSetting(QStringLiteral("keywords.pending_ms"), QStringLiteral("0"));
    std::string researcherToken;
    {
        standin::Api &api = server.api();
        std::lock_guard guard(api.lock());
        for (int i = 0; i < signers; ++i)
            standin::createUser(api, {.name = QStringLiteral("Signer %1").arg(i),
                                      .email = QStringLiteral("signer%1@example.com").arg(i),
                                      .password = QStringLiteral("password-%1").arg(i)});
        const qint64 researcher = standin::createUser(api, {.name = QStringLiteral("R"), .email = QStringLiteral("r@example.com")});
        researcherToken = api.issueToken(researcher).toStdString();
    }
    if (!server.start()) {
        std::fprintf(stderr, "cannot start the server\n");
        return 1;
    }
    const int port = server.port();
    std::printf("stand-in server on 127.0.0.1:%d; %d clients (%d signing in, %d researching) for %d s\n", port, clients,
                signers, clients - signers, seconds);

    Tally tally;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            Client client(port);
            const bool signer = c < signers;
            long n = 0;
            while (!stop.load()) {
                const auto t0 = Clock::now();
                int status = 0;
                if (signer) {
                    const std::string body = "{\"email\":\"signer" + std::to_string(c) + "@example.com\",\"password\":\"password-" +
                                             std::to_string(c) + "\",\"device_name\":\"bench\"}";
                    status = client.send("POST", "/api/v1/auth/login", body, {});
                } else {
                    const std::string term = "term " + std::to_string(c) + " " + std::to_string(n % 40);
                    const std::string body = "{\"terms\":[\"" + term + "\",\"what is ?\"],\"country\":\"us\",\"log\":true}";
                    status = client.send("POST", "/api/v1/keywords/resolve", body, researcherToken);
                }
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                ++n;
                std::lock_guard guard(tally.lock);
                (signer ? tally.signInMs : tally.keywordMs).push_back(ms);
                if (status == 0)
                    ++tally.failures;
                else if (status >= 500)
                    ++tally.serverErrors;
                else if (status >= 400)
                    ++tally.clientErrors;
                else {
                    ++tally.ok;
                    if (signer && !tokenFrom(client.lastBody()).empty())
                        ++tally.signIns;
                    else if (!signer)
                        ++tally.resolveWrites;
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto &t : threads)
        t.join();

    long storedResolves = 0, storedTokens = 0;
    {
        std::lock_guard guard(server.api().lock());
        storedResolves = server.db().one(QStringLiteral("SELECT COUNT(*) AS n FROM keyword_resolve_requests"))->value("n").toLongLong();
        storedTokens = server.db().one(QStringLiteral("SELECT COUNT(*) AS n FROM tokens"))->value("n").toLongLong() - 1;
    }
    Client probe(port);
    const bool up = probe.send("GET", "/api/v1/health", {}, {}) == 200;

    std::printf("keyword requests: %zu, p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n", tally.keywordMs.size(),
                percentile(tally.keywordMs, 0.5), percentile(tally.keywordMs, 0.9), percentile(tally.keywordMs, 0.99),
                percentile(tally.keywordMs, 1.0));
    std::printf("sign-ins: %zu, p50 %.1f ms, p99 %.1f ms\n", tally.signInMs.size(), percentile(tally.signInMs, 0.5),
                percentile(tally.signInMs, 0.99));
    std::printf("answers: %ld ok, %ld 4xx, %ld 5xx, %ld connection failures\n", tally.ok, tally.clientErrors,
                tally.serverErrors, tally.failures);
    std::printf("writes: %ld resolves answered, %ld stored; %ld sign-ins answered, %ld tokens stored\n", tally.resolveWrites,
                storedResolves, tally.signIns, storedTokens);
    std::printf("server up afterwards: %s\n", up ? "yes" : "NO");

    // One keep-alive client alone.
    Client single(port);
    const std::string body = R"({"terms":["single"],"country":"us"})";
    long count = 0, bad = 0;
    const auto t0 = Clock::now();
    const auto until = t0 + std::chrono::seconds(std::min(seconds, 10));
    while (Clock::now() < until) {
        if (single.send("POST", "/api/v1/keywords/resolve", body, researcherToken) != 200)
            ++bad;
        ++count;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("one keep-alive client: %.0f requests/s (%ld requests, %ld not 200)\n", double(count) / elapsed, count, bad);

    const bool pass = tally.serverErrors == 0 && tally.failures == 0 && up && storedResolves == tally.resolveWrites &&
                      storedTokens == tally.signIns && percentile(tally.keywordMs, 0.5) <= 5.0 &&
                      percentile(tally.keywordMs, 0.99) <= 250.0 && double(count) / elapsed >= 500.0;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    server.stop();
    return pass ? 0 : 1;
}
