/*
 * Appends timestamped lines about the start of the process to a file chosen by an environment
 * variable. Every entry point asks trace() first and returns if there is none. mark() writes a
 * line directly, markAtNextFrame() delays that until a window has painted, and watchUntilSettled()
 * samples CPU time on a timer until the process goes quiet. They share one set of event names,
 * which keeps each event to a single line.
 */
#include "platform/StartupTrace.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include <memory>

#include <time.h>
#include <unistd.h>

namespace startuptrace {

namespace {

struct Trace {
    QFile file;
    QSet<QByteArray> written;
};

Trace *trace()
{
    // Looked at once: a start without the variable pays one getenv.
    static Trace *const t = [] () -> Trace * {
        const QString path = qEnvironmentVariable("QUENMOOR_STARTUP_TRACE");
        if (path.isEmpty())
            return nullptr;
        auto *out = new Trace;
        out->file.setFileName(path);
        // Unbuffered writes reach the system at once, so lines already marked survive if the
        // process is killed.
        if (!out->file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            delete out;
            return nullptr;
        }
        return out;
    }();
    return t;
}

qint64 nanoseconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

qint64 residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm counts resident pages: with 4096-byte pages, 2500 pages give 2500
    // * 4 = 10000 kB.
    return fields.size() > 1 ? fields.at(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Marks after the next frame: the window paints while it handles an expose or update request,
// and a zero timer posted then runs once that frame is flushed.
class FrameWatch : public QObject {
public:
    // The window is the parent, so a window destroyed before its next frame takes the watch with
    // it and no line is written.
    FrameWatch(QByteArray event, QWindow *window) : QObject(window), m_event(std::move(event)) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (!m_done && (e->type() == QEvent::Expose || e->type() == QEvent::UpdateRequest)) {
            auto *w = qobject_cast<QWindow *>(watched);
            // An expose event also arrives when a window stops being exposed; that one brings no
            // frame and is passed over.
            if (w && w->isExposed()) {
                m_done = true;
                QTimer::singleShot(0, this, [this] {
                    mark(m_event.constData());
                    deleteLater();
                });
            }
        }
        // Returning false lets the window handle the event, and so paint, as usual.
        return false;
    }

private:
    QByteArray m_event;
    bool m_done = false;
};

} // namespace

bool enabled()
{
    return trace() != nullptr;
}

void mark(const char *event)
{
    Trace *t = trace();
    if (!t || t->written.contains(event))
        return;
    t->written.insert(event);
    const QByteArray line = QByteArray(event) + ' ' + QByteArray::number(nanoseconds(CLOCK_MONOTONIC)) + ' '
        + QByteArray::number(residentKb()) + ' ' + QByteArray::number(nanoseconds(CLOCK_PROCESS_CPUTIME_ID)) + '\n';
    t->file.write(line);
    if (qstrcmp(event, "filled") == 0)
        watchUntilSettled();
}

void markAtNextFrame(const char *event, QWindow *window)
{
    Trace *t = trace();
    if (!t || t->written.contains(event))
        return;
    if (!window) {
        mark(event);
        return;
    }
    new FrameWatch(event, window);
    // Asks for a frame even if nothing in the window needs repainting; otherwise the watch could
    // wait indefinitely.
    window->requestUpdate();
}

void watchUntilSettled()
{
    if (!trace() || trace()->written.contains("settled-watch"))
        return;
    // This name only guards against a second watch; it is not written to the file.
    trace()->written.insert("settled-watch");
    // Samples ten times a second; quiet means under 5 ms of CPU in the last second (the sampling
    // itself costs microseconds).
    struct Sample {
        qint64 wall, cpu;
    };
    auto *timer = new QTimer(QCoreApplication::instance());
    auto samples = std::make_shared<QList<Sample>>();
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, samples] {
        samples->append(Sample{nanoseconds(CLOCK_MONOTONIC), nanoseconds(CLOCK_PROCESS_CPUTIME_ID)});
        // The latest sample at least a second old: quiet since then means settled then.
        const Sample &last = samples->last();
        const Sample *from = nullptr;
        // Samples are in time order, so the search stops at the first one that is too recent. With
        // ticks 100 ms apart, the eleventh sample is the first to find a partner a full second
        // older.
        for (const Sample &s : *samples) {
            if (last.wall - s.wall < 1000000000)
                break;
            from = &s;
        }
        // If the CPU clock went from 800 ms to 803 ms over that second, 3 ms is under the limit of
        // 5. The line then carries the older sample's times, which is why mark(), stamping the
        // current time, is not used; the resident size is the current one.
        if (from && last.cpu - from->cpu < 5000000) {
            Trace *t = trace();
            t->written.insert("settled");
            t->file.write(QByteArrayLiteral("settled ") + QByteArray::number(from->wall) + ' ' + QByteArray::number(residentKb()) + ' '
                          + QByteArray::number(from->cpu) + '\n');
            timer->stop();
            timer->deleteLater();
            return;
        }
        // Twenty samples span about two seconds, enough for the one-second comparison while the
        // list stays bounded.
        while (samples->size() > 20)
            samples->removeFirst();
    });
    timer->start();
}

} // namespace startuptrace
