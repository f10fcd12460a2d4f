#pragma once
// A file whose content arrives late: a named pipe whose writer hands over the bytes after a
// delay. Whoever reads it waits that long, so a read made on the main thread shows as a stalled
// event loop, and one made on a worker does not.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class SlowFile {
public:
    SlowFile(QString path, QByteArray bytes, int delayMs) : m_path(std::move(path))
    {
        QFile::remove(m_path);
        m_ok = mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
        if (!m_ok)
            return;
        m_writer = std::thread([path = QFile::encodeName(m_path), bytes = std::move(bytes), delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            // Waits (up to ten seconds) for a reader to open the pipe.
            QElapsedTimer waited;
            waited.start();
            int fd = -1;
            while ((fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK)) < 0 && waited.elapsed() < 10000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (fd < 0)
                return;
            fcntl(fd, F_SETFL, 0);
            qsizetype done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
                if (n <= 0)
                    break;
                done += n;
            }
            ::close(fd);
        });
    }
    ~SlowFile()
    {
        if (m_writer.joinable())
            m_writer.join();
        QFile::remove(m_path);
    }
    SlowFile(const SlowFile &) = delete;
    SlowFile &operator=(const SlowFile &) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_ok = false;
    std::thread m_writer;
};

// Counts the turns of the event loop: a 20 ms timer that ticks while the loop runs.
class LoopTicks {
public:
    LoopTicks()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_ticks; });
        m_timer.start();
    }
    int count() const { return m_ticks; }

private:
    QTimer m_timer;
    int m_ticks = 0;
};

} // namespace testsupport
