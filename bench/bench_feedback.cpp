// The feedback inbox's heavy paths: a first page applied while 5,000 rows are shown and a page
// appended to 5,000 rows (with the list's row model attached), the body of a 24 MB reply, and the
// longest the main thread is held while a 4000 x 3000 PNG becomes a thumbnail.
//   build/bench/bench_feedback
#include "BenchSupport.h"

#include "feedback/inbox/FeedbackImageLoader.h"
#include "feedback/inbox/FeedbackInboxViewModel.h"
#include "feedback/inbox/FeedbackListViews.h"
#include "feedback/inbox/FeedbackUnreadStore.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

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
    FeedbackThreadListModel rows(model);

    const FeedbackThreadsResponse big = page(1, 5000, 5000);
    const FeedbackThreadsResponse first = page(100001, 50, 50);
    bench::Stats replace;
    {
        QList<double> times;
        for (int i = 0; i < 30; ++i) {
            model.applyFirstPage(big);
            QElapsedTimer t;
            t.start();
            model.applyFirstPage(first);
            times.append(t.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        replace = {times[times.size() / 2], times.last()};
    }
    bench::report("first page applied over 5,000 rows", replace, bench::kFrameMs);

    bench::Stats append;
    {
        QList<double> times;
        for (int i = 0; i < 30; ++i) {
            model.applyFirstPage(big);
            service.next = page(200001 + i * 50, 50, 5050);
            QElapsedTimer t;
            t.start();
            model.loadMore();  // answers at once: the append runs inside this call
            times.append(t.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        append = {times[times.size() / 2], times.last()};
    }
    bench::report("page of 50 appended to 5,000 rows", append, bench::kFrameMs);

    QList<FeedbackOutgoingFile> files;
    for (int i = 0; i < 5; ++i)
        files.append(FeedbackOutgoingFile{QUuid::createUuid(), QStringLiteral("shot-%1.png").arg(i), QStringLiteral("image/png"),
                                          QByteArray(24 * 1024 * 1024 / 5, char('a' + i))});
    const bench::Stats multipart = bench::measure(10, [&] {
        const QByteArray body = LiveFeedbackInboxService::replyForm(QStringLiteral("Fixed in 2.4, thanks!"), files, true,
                                                                     LiveFeedbackInboxService::newBoundary()).encoded();
        if (body.size() < 24 * 1024 * 1024 - 16)
            std::abort();
    });
    bench::reportWorst("24 MB multipart reply body", multipart, 50);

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
        QElapsedTimer gap;
        gap.start();
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            worstGap = std::max(worstGap, gap.nsecsElapsed() / 1e6);
            gap.restart();
        });
        ticker.start();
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
    waitForCacheWritesForTesting();
    return 0;
}
