#pragma once
// A file whose content is held back until the test releases it: a named pipe whose writer hands
// over the bytes on `release()`. Whoever reads it waits until then, so a read made on the main
// thread stalls the event loop (and the test, which then sees the reader give up waiting on it),
// and one made on a worker does not.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class SlowFile {
public:
    explicit SlowFile(QString path, QByteArray bytes) : m_path(std::move(path))
    {
        QFile::remove(m_path);
        m_ok = mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
        if (!m_ok)
            return;
        m_writer = std::thread([this, path = QFile::encodeName(m_path), bytes = std::move(bytes)] {
            // Waits for a reader to open the pipe, then holds its read until released. Both waits
            // have a generous watchdog so that a faulty reader ends the test instead of hanging it.
            QDeadlineTimer watchdog(20000);
            int fd = -1;
            while ((fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK)) < 0 && !watchdog.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (fd < 0)
                return;
            m_readerWaiting = true;
            {
                std::unique_lock lock(m_mutex);
                if (!m_released.wait_for(lock, std::chrono::milliseconds(watchdog.remainingTime()), [this] { return m_release; }))
                    m_gaveUp = true;
            }
            fcntl(fd, F_SETFL, 0);
            qsizetype done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
                if (n <= 0)
                    break;
                done += n;
            }
            ::close(fd);
            m_written = true;
        });
    }
    ~SlowFile()
    {
        release();
        if (m_writer.joinable())
            m_writer.join();
        QFile::remove(m_path);
    }
    SlowFile(const SlowFile &) = delete;
    SlowFile &operator=(const SlowFile &) = delete;
    bool ok() const { return m_ok; }
    // A reader has opened the file and waits for its bytes.
    bool readerWaiting() const { return m_readerWaiting; }
    // The bytes were handed over (after `release()`, or when the watchdog ran out).
    bool written() const { return m_written; }
    // The watchdog ran out before the test released the file: the reader held the test's thread.
    bool gaveUp() const { return m_gaveUp; }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_released.notify_all();
    }

private:
    QString m_path;
    bool m_ok = false;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
    std::atomic<bool> m_readerWaiting = false;
    std::atomic<bool> m_written = false;
    std::atomic<bool> m_gaveUp = false;
    std::thread m_writer;
};

// Waits for a reader of `file` and then turns the event loop `turns` times with the read still
// held. True when it did: the read waits off the main thread. A read made on the main thread
// holds the loop until the file's watchdog hands the bytes over, and this returns false.
inline bool loopTurnsWhileReadIsHeld(const SlowFile &file, int turns = 10)
{
    if (!QTest::qWaitFor([&file] { return file.readerWaiting() || file.written(); }, 20000) || file.written())
        return false;
    int turned = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&turned] { ++turned; });
    ticker.start();
    const bool ok = QTest::qWaitFor([&] { return turned >= turns || file.written(); }, 20000);
    return ok && !file.written();
}

} // namespace testsupport
