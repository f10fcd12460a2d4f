#pragma once
// A plain blocking HTTP/1.1 client over loopback for load tests and benchmarks: one keep-alive
// connection, reopened when the server closed it. Each instance belongs to one thread.
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class LoadClient {
public:
    explicit LoadClient(int port) : m_port(port) {}
    ~LoadClient() { close(); }

    // Sends one request and reads its answer; returns the status (0: the connection failed).
    int send(const std::string &method, const std::string &path, const std::string &body, const std::string &token,
             const std::string &contentType = "application/json")
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (m_fd < 0 && !open())
                return 0;
            std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json\r\n";
            if (!token.empty())
                req += "Authorization: Bearer " + token + "\r\n";
            if (!body.empty())
                req += "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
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

// The p-quantile (0..1) of the samples, by the nearest rank.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// When the client `index` of `count` first asks: their first requests fall evenly over the period
// from `start`, as people working at their own pace send them, and the requests of clients asking
// once a period stay that way. (Begun at once, every one of them asked in the same instant of each
// period, and a figure measured the queue of that instant, which depended on how far apart their
// threads happened to start: the same server gave a keyword median of 2.5 ms in one run and 9.5 ms
// in the next.)
inline std::chrono::steady_clock::time_point firstRequestAt(std::chrono::steady_clock::time_point start, int index, int count,
                                                            int periodMs)
{
    return start + std::chrono::microseconds(std::int64_t(periodMs) * 1000 * index / std::max(1, count));
}

} // namespace testsupport
