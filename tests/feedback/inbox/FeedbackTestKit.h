#pragma once
// The feedback inbox against the in-process stand-in (a signed-in user with one made-up inbox),
// and a service whose answers the test releases by hand, in any order.
#include "feedback/inbox/FeedbackComposer.h"
#include "feedback/inbox/FeedbackInboxViewModel.h"
#include "feedback/inbox/FeedbackUnreadStore.h"
#include "routes/FeedbackInbox.h"
#include "service/APIError.h"
#include "support/SignedInEnv.h"

#include <QCoro/QCoroSignal>

#include <QTest>
#include <QTimer>

#include <coroutine>
#include <deque>
#include <memory>

struct FeedbackEnv : SignedInEnv {
    DiskFeedbackCache cache;
    LiveFeedbackInboxService service{client};
    FeedbackUnreadStore unread{client};
    std::unique_ptr<FeedbackInboxViewModel> model;
    qint64 inboxId = 0;

    explicit FeedbackEnv(int conversations = 90, const QString &mode = QStringLiteral("conversation"))
    {
        {
            std::lock_guard guard(api().lock());
            inboxId = standin::createFeedbackInbox(api(), userId, {QStringLiteral("Focus Timer"), QStringLiteral("ios"), mode, conversations});
        }
        model = std::make_unique<FeedbackInboxViewModel>(service, cache, unread, auth, clock);
        model->setSeenCheck([] { return true; });
        auth.registerReset(AuthStore::ResetOrder::feedbackInbox, [m = model.get()] { m->reset(); }, model.get());
    }
    ~FeedbackEnv()
    {
        model.reset();
        waitForCacheWritesForTesting();
    }
    void load() { testsupport::run(model->load()); }
    qint64 threadWhere(const QString &condition)
    {
        std::lock_guard guard(api().lock());
        return api().db().one(QStringLiteral("SELECT id FROM fb_threads WHERE inbox_id = ? AND ") + condition + QStringLiteral(" ORDER BY id LIMIT 1"),
                              {inboxId})->value(QStringLiteral("id")).toLongLong();
    }
    // Opens a conversation and waits for its answer.
    void open(qint64 id)
    {
        model->select(id);
        QVERIFY(waitUntil([&] { return model->detail() && model->detail()->id == id && !model->isLoadingDetail(); }));
    }
};

// The composer of the first conversation of a loaded inbox of three, shown at 700 x 200.
struct ShownComposer {
    FeedbackEnv env{3};
    std::unique_ptr<FeedbackComposer> composer;
    bool exposed = false;
    ShownComposer()
    {
        env.load();
        composer = std::make_unique<FeedbackComposer>(env.model->threads().front().id, *env.model, false);
        composer->resize(700, 200);
        composer->show();
        exposed = QTest::qWaitForWindowExposed(composer.get());
    }
};

// One request held until the test answers it.
// (The gate is a timer started on release, so the kit needs no meta-object code of its own.)
// Resumes the awaiting coroutine on the timer's next timeout, from the event loop (as a queued
// signal would). qCoro() on QTimer::timeout would hand the signal's private tag, which Qt passes
// as a null reference, to QCoro's slot that takes every argument.
struct TimeoutAwaiter {
    QTimer *timer;
    QMetaObject::Connection connection;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        connection = QObject::connect(
            timer, &QTimer::timeout, timer,
            [this, waiting] {
                QObject::disconnect(connection);
                waiting.resume();
            },
            Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};
inline TimeoutAwaiter nextTimeout(QTimer &timer) { return TimeoutAwaiter{&timer, {}}; }

struct HeldCall {

    QString kind;
    qint64 id = 0;
    FeedbackFilters filters;
    qint64 offset = 0;
    std::optional<QByteArray> body;   // wire JSON of the answer
    std::optional<APIError> error;
    QTimer gate;
    HeldCall() { gate.setSingleShot(true); }
    void answer(QByteArray json)
    {
        body = std::move(json);
        gate.start(0);
    }
    void fail(APIError e)
    {
        error = std::move(e);
        gate.start(0);
    }
    // The answer (or failure) given has reached the caller, which ran on with it within the turn
    // of the event loop that handed it over.
    bool delivered() const { return (body || error) && !gate.isActive(); }
};

// Waits until `call`'s answer has reached its caller, then delivers the events its handling
// posted: an answer the caller drops has then been dropped.
inline bool waitDelivered(const HeldCall &call)
{
    const bool delivered = QTest::qWaitFor([&] { return call.delivered(); }, 5000);
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return delivered;
}

class HeldService : public FeedbackInboxService {
public:
    std::deque<std::shared_ptr<HeldCall>> calls;
    int count(const QString &kind) const
    {
        int n = 0;
        for (const auto &c : calls)
            n += c->kind == kind;
        return n;
    }
    // Every answer given so far has reached its caller.
    bool answersDelivered() const
    {
        for (const auto &c : calls)
            if ((c->body || c->error) && !c->delivered())
                return false;
        return true;
    }
    std::shared_ptr<HeldCall> last(const QString &kind) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if ((*it)->kind == kind)
                return *it;
        return nullptr;
    }

    QCoro::Task<FeedbackInboxesResponse> inboxes() override { return held<FeedbackInboxesResponse>(hold(QStringLiteral("inboxes"))); }
    QCoro::Task<FeedbackThreadsResponse> threads(FeedbackFilters filters, qint64, qint64 offset) override
    {
        auto c = hold(QStringLiteral("threads"));
        c->filters = filters;
        c->offset = offset;
        return held<FeedbackThreadsResponse>(c);
    }
    QCoro::Task<FeedbackThreadDetail> thread(qint64 id) override { return held<FeedbackThreadDetail>(hold(QStringLiteral("thread"), id)); }
    QCoro::Task<FeedbackThreadDetail> setStatus(qint64 id, bool) override { return held<FeedbackThreadDetail>(hold(QStringLiteral("status"), id)); }
    QCoro::Task<FeedbackThreadDetail> requestReview(qint64 id) override { return held<FeedbackThreadDetail>(hold(QStringLiteral("review"), id)); }
    QCoro::Task<FeedbackRemovalResponse> markSpam(qint64 id) override { return held<FeedbackRemovalResponse>(hold(QStringLiteral("spam"), id)); }
    QCoro::Task<FeedbackRemovalResponse> deleteThread(qint64 id) override { return held<FeedbackRemovalResponse>(hold(QStringLiteral("delete"), id)); }
    QCoro::Task<FeedbackThreadDetail> reply(qint64 id, QString, QList<FeedbackOutgoingFile>, bool) override
    {
        return held<FeedbackThreadDetail>(hold(QStringLiteral("reply"), id));
    }

private:
    std::shared_ptr<HeldCall> hold(const QString &kind, qint64 id = 0)
    {
        auto c = std::make_shared<HeldCall>();
        c->kind = kind;
        c->id = id;
        calls.push_back(c);
        return c;
    }
    template <class T>
    static QCoro::Task<T> held(std::shared_ptr<HeldCall> call)
    {
        if (!call->body && !call->error)
            co_await nextTimeout(call->gate);
        if (call->error)
            throw *call->error;
        co_return APIClient::decode<T>(*call->body);
    }
};

namespace feedbackjson {
// A wire row of a conversation.
inline QByteArray row(qint64 id, const QString &preview = QStringLiteral("Hi"), bool unread = false,
                      const QString &last = QStringLiteral("2026-12-16T10:00:00Z"), const QString &label = QStringLiteral("Kim"))
{
    return QStringLiteral(R"({"id": %1, "inbox_id": 1, "app": {"name": "Focus Timer", "platform": "ios"}, "status": "open",
        "preview": "%2", "end_user": {"label": "%5"}, "last_message_at": "%4", "unread": %3, "needs_reply": true,
        "review_requested": false})")
        .arg(id).arg(preview).arg(unread ? QStringLiteral("true") : QStringLiteral("false")).arg(last).arg(label).toUtf8();
}
inline QByteArray page(const QList<qint64> &ids, std::optional<qint64> next = std::nullopt, qint64 total = -1)
{
    QByteArrayList rows;
    for (qint64 id : ids)
        rows << row(id);
    return "{\"threads\": [" + rows.join(',') + "], \"total\": " + QByteArray::number(total < 0 ? ids.size() : total)
           + (next ? ", \"next_offset\": " + QByteArray::number(*next) : QByteArray()) + "}";
}
inline QByteArray detail(qint64 id, const QString &preview = QStringLiteral("Hi"))
{
    QByteArray r = row(id, preview);
    r.chop(1);
    return r + R"(, "mode": "conversation", "messages": [], "context": {}, "related_threads": [], "review": {"allowed": true}})";
}
inline QByteArray inboxes(qint64 unread = 0)
{
    return QStringLiteral(R"({"inboxes": [{"id": 1, "app": {"name": "Focus Timer", "platform": "ios"}, "verified": true,
        "unread_count": %1, "accepting": true, "mode": "conversation"}]})").arg(unread).toUtf8();
}
} // namespace feedbackjson
