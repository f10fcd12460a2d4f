// Reading a file the user picked: only a regular file, checked for size before it is read, and
// read no further than that size. A pipe is never waited on.
#include "platform/UserFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A named pipe whose writing end is opened and closed again and again, until the test ends: a
// reader that waits on the pipe is let go (it reads an end of file) instead of hanging the test.
class UserFilesPipe {
public:
    explicit UserFilesPipe(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_ok = ::mkfifo(m_path.constData(), 0600) == 0;
        if (m_ok)
            m_writer = std::thread([this] {
                while (!m_done) {
                    const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
    }
    ~UserFilesPipe()
    {
        m_done = true;
        if (m_writer.joinable())
            m_writer.join();
    }
    bool ok() const { return m_ok; }

private:
    QByteArray m_path;
    bool m_ok = false;
    std::atomic<bool> m_done = false;
    std::thread m_writer;
};

void userFilesWrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestUserFiles : public QObject {
    Q_OBJECT
private slots:
    void readsRegularFilesWithinTheirBound_data()
    {
        QTest::addColumn<QString>("name");  // in the fixture folder
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("read");
        QTest::newRow("file") << "key.p8" << qint64(100) << true;
        QTest::newRow("file exactly at the bound") << "key.p8" << qint64(12) << true;
        QTest::newRow("file over the bound") << "key.p8" << qint64(11) << false;
        QTest::newRow("empty file") << "empty.p8" << qint64(10) << true;
        QTest::newRow("link to a file") << "link.p8" << qint64(100) << true;
        QTest::newRow("missing") << "missing.p8" << qint64(100) << false;
        QTest::newRow("folder") << "folder.p8" << qint64(100) << false;
        QTest::newRow("pipe") << "pipe.p8" << qint64(100) << false;
        QTest::newRow("link to a pipe") << "pipe-link.p8" << qint64(100) << false;
        QTest::newRow("device") << "zero.p8" << qint64(100) << false;
        QTest::newRow("file the system sizes as 0") << "status.p8" << qint64(1 << 20) << false;
    }

    void readsRegularFilesWithinTheirBound()
    {
        QFETCH(QString, name);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, read);
        QTemporaryDir dir;
        userFilesWrite(dir.filePath(QStringLiteral("key.p8")), "twelve bytes");
        userFilesWrite(dir.filePath(QStringLiteral("empty.p8")), {});
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("key.p8")), dir.filePath(QStringLiteral("link.p8"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.p8")));
        UserFilesPipe pipe(dir.filePath(QStringLiteral("pipe.p8")));
        QVERIFY(pipe.ok());
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("pipe.p8")), dir.filePath(QStringLiteral("pipe-link.p8"))));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.p8"))));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/status"), dir.filePath(QStringLiteral("status.p8"))));

        const std::optional<QByteArray> bytes = platform::readRegularFile(dir.filePath(name), maxBytes);
        QCOMPARE(bytes.has_value(), read);
        if (read)
            QCOMPARE(*bytes, name == QLatin1String("empty.p8") ? QByteArray() : QByteArray("twelve bytes"));
    }
};

QTEST_GUILESS_MAIN(TestUserFiles)
#include "tst_user_files.moc"
