// The feedback inbox's heavy paths: a first page applied while 5,000 rows are shown and a page
// appended to 5,000 rows (the list pane shown, each with the layout and paint that follow), the
// body of a 24 MB reply and the main thread's longest wait while it is sent, the longest the main thread is held while a 4000 x 3000 PNG becomes a
// thumbnail, and while a pasted 5120 x 2880 picture becomes an attachment.
//   build/bench/bench_feedback
#include "BenchSupport.h"

#include "app/AppRouter.h"
#include "feedback/inbox/FeedbackComposer.h"
#include "feedback/inbox/FeedbackImageLoader.h"
#include "feedback/inbox/FeedbackInboxViewModel.h"
#include "feedback/inbox/FeedbackListViews.h"
#include "feedback/inbox/FeedbackUnreadStore.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QListView>
#include <QMimeData>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

namespace {

FeedbackThreadRow row(qint64 id)
{
    FeedbackThreadRow r;
    r.id = id;
    r.inboxId = 1;
    r.app = {QStringLiteral("Focus Timer"), std::nullopt, QStringLiteral("ios")};
    r.status = QStringLiteral("open");
    r.preview = QStringLiteral("The timer stops when I lock the phone, every time since the update.");
    r.endUser.label = QStringLiteral("Guest %1").arg(id);
    r.lastMessageAt = QStringLiteral("2026-12-16T10:00:00Z");
    r.unread = id % 3 == 0;
    r.needsReply = true;
    return r;
}

FeedbackThreadsResponse page(qint64 first, int count, std::optional<qint64> next)
{
    FeedbackThreadsResponse p;
    for (int i = 0; i < count; ++i)
        p.threads.append(row(first + i));
    p.total = 100000;
    p.nextOffset = next;
    return p;
}

// Answers at once with the page it holds.
class ReadyService : public FeedbackInboxService {
public:
    FeedbackThreadsResponse next;
    QCoro::Task<FeedbackInboxesResponse> inboxes() override { co_return FeedbackInboxesResponse{}; }
    QCoro::Task<FeedbackThreadsResponse> threads(FeedbackFilters, qint64, qint64) override { co_return next; }
    QCoro::Task<FeedbackThreadDetail> thread(qint64) override { co_return FeedbackThreadDetail{}; }
    QCoro::Task<FeedbackThreadDetail> setStatus(qint64, bool) override { co_return FeedbackThreadDetail{}; }
    QCoro::Task<FeedbackThreadDetail> requestReview(qint64) override { co_return FeedbackThreadDetail{}; }
    QCoro::Task<FeedbackRemovalResponse> markSpam(qint64) override { co_return FeedbackRemovalResponse{}; }
    QCoro::Task<FeedbackRemovalResponse> deleteThread(qint64) override { co_return FeedbackRemovalResponse{}; }
    QCoro::Task<FeedbackThreadDetail> reply(qint64, QString, QList<FeedbackOutgoingFile>, bool) override { co_return FeedbackThreadDetail{}; }
};

QCoro::Task<std::optional<QByteArray>> answer(QByteArray bytes)
{
    co_return bytes;
}

// Sends a reply with the files and sets *done when it is answered or refused.
QCoro::Task<void> sendReply(LiveFeedbackInboxService &service, QList<FeedbackOutgoingFile> files, bool *done)
{
    try {
        co_await service.reply(1, QStringLiteral("Fixed in 2.4, thanks!"), std::move(files), true);
    } catch (...) {
    }
    *done = true;
}

// The longest the main thread went without running a 1 ms timer, while it lives: how long the
// event loop was held by whatever ran meanwhile.
class MainThreadGaps {
public:
    explicit MainThreadGaps(double &worst) : m_worst(worst)
    {
        m_gap.start();
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            m_worst = std::max(m_worst, m_gap.nsecsElapsed() / 1e6);
            m_gap.restart();
        });
        m_ticker.start();
    }

private:
    double &m_worst;
    QElapsedTimer m_gap;
    QTimer m_ticker;
};

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
    InMemoryKeychain keychain;
    APIClient client(QStringLiteral("http://127.0.0.1:9"), &keychain);
    AuthStore auth(client, keychain);
    ReadyService service;
    DiskFeedbackCache cache;
    FeedbackUnreadStore unread{FeedbackUnreadStore::Fetch([]() -> QCoro::Task<qint64> { co_return 0; })};
    FeedbackInboxViewModel model(service, cache, unread, auth);
    // The list as the inbox shows it: the pane with its view, shown, at the pane's size.
    AppRouter router;
    FeedbackListPane pane(model, router);
    pane.resize(360, 760);
    pane.show();
    QListView *list = pane.listView();
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    // The call and the layout and paint that follow it in the next turns of the event loop.
    const auto held = [&settle](const std::function<void()> &work) {
        QElapsedTimer t;
        t.start();
        work();
        settle();
        return t.nsecsElapsed() / 1e6;
    };

    const FeedbackThreadsResponse big = page(1, 5000, 5000);
    const FeedbackThreadsResponse first = page(100001, 50, 50);
    bench::Stats replace;
    {
        QList<double> times;
        for (int i = 0; i < 30; ++i) {
            service.next = page(1, 0, 5000);
            model.applyFirstPage(big);
            list->scrollToBottom();
            settle();
            times.append(held([&] { model.applyFirstPage(first); }));
        }
        std::sort(times.begin(), times.end());
        replace = {times[times.size() / 2], times.last()};
    }
    bench::report("first page over 5,000 rows (list shown)", replace, bench::kFrameMs);

    bench::Stats append;
    {
        QList<double> times;
        for (int i = 0; i < 30; ++i) {
            // While the list settles at its end, the paging it starts finds nothing more.
            service.next = page(1, 0, 5000);
            model.applyFirstPage(big);
            list->scrollToBottom();
            settle();
            service.next = page(200001 + i * 50, 50, std::nullopt);
            // Answers at once: the append runs inside the call.
            times.append(held([&] { model.loadMore(); }));
            if (list->model()->rowCount() != 5050) {
                std::printf("the page was not appended: %d rows\n", list->model()->rowCount());
                std::abort();
            }
        }
        std::sort(times.begin(), times.end());
        append = {times[times.size() / 2], times.last()};
    }
    bench::report("50 rows appended to 5,000 (list shown)", append, bench::kFrameMs);

    QList<FeedbackOutgoingFile> files;
    for (int i = 0; i < 5; ++i)
        files.append(FeedbackOutgoingFile{QUuid::createUuid(), QStringLiteral("shot-%1.png").arg(i), QStringLiteral("image/png"),
                                          QByteArray(24 * 1024 * 1024 / 5, char('a' + i))});
    // The body is put together on a worker thread while the window goes on: its budget is a small
    // part of what uploading 24 MB takes on any network, not a frame. What the user waits on is the
    // main thread while the reply is sent, measured below against a port that refuses at once.
    const bench::Stats multipart = bench::measure(10, [&] {
        const QByteArray body = LiveFeedbackInboxService::replyForm(QStringLiteral("Fixed in 2.4, thanks!"), files, true,
                                                                     LiveFeedbackInboxService::newBoundary()).encoded();
        if (body.size() < 24 * 1024 * 1024 - 16)
            std::abort();
    });
    bench::reportWorst("24 MB multipart reply body (worker thread)", multipart, 250);
    {
        LiveFeedbackInboxService live(client);
        double worst = 0;
        for (int round = 0; round < 3; ++round) {
            bool done = false;
            const MainThreadGaps gaps(worst);
            QCoro::connect(sendReply(live, files, &done), &app, [] {});
            while (!done)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        bench::line("24 MB reply sent, longest main-thread wait", worst, "ms", bench::kFrameMs);
    }

    // A 4000 x 3000 PNG: the longest the event loop waits while it is fetched and thumbnailed.
    QImage picture(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); x += 1)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x ^ y) % 256));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    double worstGap = 0;
    double total = 0;
    for (int round = 0; round < 3; ++round) {
        FeedbackImageLoader loader;
        loader.setFetchForTesting([&png](QUrl) { return answer(png); });
        const FeedbackAttachment a{round + 1, QStringLiteral("big.png"), QStringLiteral("image/png"), png.size(), 4000, 3000,
                                   QStringLiteral("https://files.example.test/big")};
        bool done = false;
        QElapsedTimer whole;
        whole.start();
        const MainThreadGaps gaps(worstGap);
        QCoro::connect(loader.image(a, 384), &app, [&](std::optional<QImage> image) {
            done = true;
            if (!image || std::max(image->width(), image->height()) != 384) {
                std::printf("thumbnail failed: %d %d x %d\n", int(image.has_value()), image ? image->width() : 0, image ? image->height() : 0);
                std::abort();
            }
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        total = std::max(total, whole.nsecsElapsed() / 1e6);
    }
    bench::line("4000 x 3000 PNG thumbnail, longest main-thread wait", worstGap, "ms", bench::kFrameMs);
    bench::figure("  whole load (off the main thread)", total, "ms");

    // Pasted pictures: the longest the event loop waits from the paste until the chip shows, and
    // the CPU the main thread used in that wait (on a loaded machine the wait also holds the time
    // the thread was not scheduled).
    FeedbackComposer composer(1, model, false);
    composer.resize(700, 200);
    composer.show();
    // A first small paste, so that what is done once per process (the chip's first drawing) is not counted.
    {
        QImage small(16, 16, QImage::Format_RGB32);
        small.fill(Qt::gray);
        auto *mime = new QMimeData;
        mime->setImageData(small);
        QGuiApplication::clipboard()->setMimeData(mime);
        composer.editor()->paste();
        QElapsedTimer limit;
        limit.start();
        while (composer.chips().isEmpty() && limit.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    for (const QSize size : {QSize(1920, 1080), QSize(3840, 2160), QSize(5120, 2880)}) {
        QImage shot(size, QImage::Format_RGB32);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                shot.setPixel(x, y, qRgb((x * 7) % 256, (y * 3) % 256, (x ^ y) % 256));
        double worst = 0;
        double pasteCall = 0;
        double worstCpu = 0;
        for (int round = 0; round < 3; ++round) {
            model.drafts().remove(1);
            auto *mime = new QMimeData;
            mime->setImageData(shot);
            QGuiApplication::clipboard()->setMimeData(mime);
            QElapsedTimer gap;
            gap.start();
            QTimer ticker;
            ticker.setInterval(1);
            timespec c0{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                timespec c1{};
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
                const double cpu = (c1.tv_sec - c0.tv_sec) * 1e3 + (c1.tv_nsec - c0.tv_nsec) / 1e6;
                c0 = c1;
                if (gap.nsecsElapsed() / 1e6 > worst) {
                    worst = gap.nsecsElapsed() / 1e6;
                    worstCpu = cpu;
                }
                gap.restart();
            });
            ticker.start();
            QTimer::singleShot(0, composer.editor(), [&composer, &pasteCall] {
                QElapsedTimer call;
                call.start();
                composer.editor()->paste();
                pasteCall = std::max(pasteCall, call.nsecsElapsed() / 1e6);
            });
            QElapsedTimer limit;
            limit.start();
            while (composer.chips().isEmpty() && limit.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            worst = std::max(worst, gap.nsecsElapsed() / 1e6);
            if (composer.chips().isEmpty()) {
                std::printf("pasted picture never became an attachment\n");
                std::abort();
            }
        }
        const QByteArray name = QStringLiteral("pasted %1 x %2 picture").arg(size.width()).arg(size.height()).toUtf8();
        bench::line(QByteArray(name + ", longest main-thread wait").constData(), worst, "ms", bench::kFrameMs);
        bench::figure("  the paste itself", pasteCall, "ms");
        bench::figure("  main-thread CPU in that wait", worstCpu, "ms");
    }
    waitForCacheWritesForTesting();
    return 0;
}
