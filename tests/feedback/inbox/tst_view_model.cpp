// The inbox model: saved copies first, paging, filters, selection, replies and actions, answers
// that arrive late or out of order, sign-out, and the poll.
#include "FeedbackTestKit.h"

#include <QTest>
#include <QThreadPool>

using Model = FeedbackInboxViewModel;
namespace fj = feedbackjson;

namespace {
// A model on a service whose answers the test releases.
struct HeldEnv {
    // Members are built from top to bottom and destroyed in reverse. The keychain must therefore
    // precede the client that takes its address, and dir comes first so that the folder outlives
    // everything that may still write into it.
    QTemporaryDir dir;
    InMemoryKeychain keychain;
    // Handed to auth alone. The model gets service instead, so the requests a test counts and
    // answers are the ones recorded there.
    APIClient client{QStringLiteral("http://127.0.0.1:9"), &keychain};
    AuthStore auth{client, keychain};
    FakePollClock clock;
    HeldService service;
    DiskFeedbackCache cache;
    // The fetch completes at once with 0, so the unread store needs no held answer and adds no
    // entry to service.calls.
    FeedbackUnreadStore unread{FeedbackUnreadStore::Fetch([]() -> QCoro::Task<qint64> { co_return 0; })};
    std::unique_ptr<Model> model;
    HeldEnv()
    {
        // The cache folder has to be redirected before the model exists, so that what it reads or
        // saves stays inside this test's temporary directory.
        setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
        model = std::make_unique<Model>(service, cache, unread, auth, clock);
        // The model counts as seen by default; pollingOnlyWhileSeen puts its own check in place of
        // this one.
        model->setSeenCheck([] { return true; });
    }
    ~HeldEnv()
    {
        // The model goes first so that it cannot start another save, then pending writes are
        // drained while dir still exists. In the other order a write could land after the wait, in
        // a folder that is being removed.
        model.reset();
        waitForCacheWritesForTesting();
    }
    // Every answer given so far has reached the model, and the events its handling posted are
    // delivered.
    void settle()
    {
        // Calls the function behind QVERIFY directly: it records a failure with its own text but
        // does not return from settle(), so the steps below still run. The wait gives up after 5
        // seconds.
        QTest::qVerify(QTest::qWaitFor([this] { return service.answersDelivered(); }, 5000), "answersDelivered()",
                       "an answer never reached the model", __FILE__, __LINE__);
        // Must come before the event passes, because a worker that finishes later would post its
        // result after the last pass and the test would check too early.
        QThreadPool::globalInstance()->waitForDone(5000);  // work handed to worker threads reports back
        // Handling one event can post another, which a single pass may leave queued. Three passes
        // cover such short chains without waiting on a timer.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
};
// Keeps the order and any duplicates of the rows, so comparing the result with a literal list
// checks order, content and repeated rows in one go.
QList<qint64> ids(const QList<FeedbackThreadRow> &rows)
{
    QList<qint64> out;
    for (const auto &r : rows)
        out << r.id;
    return out;
}
} // namespace

class TestViewModel : public QObject {
    Q_OBJECT
private slots:
    void loadShowsSavedCopiesThenTheServer()
    {
        FeedbackEnv env;
        env.load();
        // The first page holds 50 of 60 conversations, so the next offset equals the rows already
        // loaded and 10 remain to be asked for.
        QCOMPARE(env.model->inboxes()->size(), 1);
        QCOMPARE(env.model->threads().size(), 50);
        QCOMPARE(env.model->total(), 60);
        QCOMPARE(env.model->nextOffset(), 50);
        QVERIFY(env.model->listLoaded());
        QVERIFY(env.unread.count() > 0);
        // Saves run in the background. Without this wait the second model could look for the files
        // before they are written.
        waitForCacheWritesForTesting();

        // A fresh model with the server gone: the saved inboxes and first page show, offline.
        Model again(env.service, env.cache, env.unread, env.auth, env.clock);
        // Stopped before load() is called, so nothing the second model shows can have come from an
        // answer.
        env.server.stop();
        // A QCoro task runs as soon as it is called, up to its first suspension. No event loop
        // turns between here and run(), so the three checks in between see what load() filled in
        // before it had to wait.
        QCoro::Task<void> loading = again.load();
        QCOMPARE(again.inboxes()->size(), 1);  // before any answer
        QVERIFY(again.listLoaded());
        QCOMPARE(again.threads().size(), 50);
        // Finishes the same load, moved because a task cannot be copied. Its request now fails,
        // which must set the offline flag but neither empty the rows nor raise a list error.
        testsupport::run(std::move(loading));
        QVERIFY(again.isOffline());
        QVERIFY(!again.listError());
        QCOMPARE(again.threads().size(), 50);
    }

    void pagingAppendsOnlyNewRows()
    {
        HeldEnv env;
        env.model->reloadList();
        // The second argument of page() is the next offset. The model keeps it and sends it as the
        // offset of the following loadMore(), checked below.
        env.service.last(QStringLiteral("threads"))->answer(fj::page({1, 2, 3}, 3, 6));
        env.settle();
        env.model->loadMore();
        env.model->loadMore();  // ignored while one page loads
        // One request from reloadList() and one from the two loadMore() calls together.
        QCOMPARE(env.service.count(QStringLiteral("threads")), 2);
        QCOMPARE(env.service.last(QStringLiteral("threads"))->offset, 3);
        // Row 3 comes again, as happens when a new conversation pushes the list down by one
        // between two pages. Rows are matched by id, so 3 + 3 rows give five, not six.
        env.service.last(QStringLiteral("threads"))->answer(fj::page({3, 4, 5}, std::nullopt, 6));
        env.settle();
        QCOMPARE(ids(env.model->threads()), (QList<qint64>{1, 2, 3, 4, 5}));
        QVERIFY(!env.model->nextOffset());
        env.model->loadMore();  // no next offset: nothing asked
        QCOMPARE(env.service.count(QStringLiteral("threads")), 2);
    }

    void onlyTheNewestFiltersAnswerApplies()
    {
        HeldEnv env;
        FeedbackFilters a;
        a.category = QStringLiteral("bug");
        FeedbackFilters b = a;
        b.category = QStringLiteral("idea");
        env.model->setFilters(a);
        env.model->setFilters(b);
        env.model->setFilters(b);  // equal: nothing more
        // Each real change of filters asks at once, without waiting for the answer to the one
        // before, so two requests are now open together.
        QCOMPARE(env.service.count(QStringLiteral("threads")), 2);
        auto first = env.service.calls[0];
        auto second = env.service.calls[1];
        // Answered in reverse: the newer request first, the older one after it. The late row 10
        // must neither replace row 20 nor leave the list marked as loading.
        second->answer(fj::page({20}));
        env.settle();
        first->answer(fj::page({10}));
        env.settle();
        QCOMPARE(ids(env.model->threads()), QList<qint64>{20});
        QVERIFY(!env.model->isLoadingList());
        // A page that comes back after a first-page reload began is dropped too.
        env.model->reloadList();
        // The next offset of 2 is needed here. Without one loadMore() would ask nothing, and
        // last() below would return the reload instead of a page.
        env.service.last(QStringLiteral("threads"))->answer(fj::page({20, 21}, 2, 4));
        env.settle();
        env.model->loadMore();
        // Kept in a variable because the reload on the next line becomes the last "threads" call.
        auto page = env.service.last(QStringLiteral("threads"));
        env.model->reloadList();
        env.service.last(QStringLiteral("threads"))->answer(fj::page({30}));
        env.settle();
        page->answer(fj::page({22, 23}));
        env.settle();
        // Had the old page been appended, the list would read 30, 22, 23. The loading-more flag
        // must fall as well although its answer was dropped, or no later page could load.
        QCOMPARE(ids(env.model->threads()), QList<qint64>{30});
        QVERIFY(!env.model->isLoadingMore());
    }

    void signOutDropsEverythingInFlight()
    {
        HeldEnv env;
        env.model->reloadList();
        env.model->refreshInboxes();
        env.model->select(5);
        env.model->drafts().store(5, {QStringLiteral("draft"), {}, {}, {}, false});
        FeedbackAttachmentLimits limits;
        // Differs from the default of 5, so the check after reset() can tell kept limits from
        // fresh ones.
        limits.maxFiles = 2;
        env.model->applyFirstPage(FeedbackThreadsResponse{{}, 0, std::nullopt, limits});
        // Comes while the list, inbox and detail requests are still open. Their answers arrive
        // afterwards and must find nothing to fill.
        env.model->reset();
        // Each call gets a well-formed answer for its kind, so a model that stays empty has
        // dropped the answers rather than failed to read them.
        for (const auto &c : env.service.calls)
            c->answer(c->kind == QLatin1String("threads") ? fj::page({1}) : c->kind == QLatin1String("inboxes") ? fj::inboxes(3) : fj::detail(5));
        env.settle();
        // Signed out, the inboxes are absent, which differs from the present but empty list that
        // removeInbox() can leave.
        QVERIFY(!env.model->inboxes());
        QVERIFY(env.model->threads().isEmpty());
        QVERIFY(!env.model->selectedID() && !env.model->detail());
        QVERIFY(env.model->drafts().byThread().isEmpty());
        QVERIFY(!env.model->listLoaded());
        QCOMPARE(env.model->limits().maxFiles, 2);  // the limits last received stay
        QCOMPARE(env.unread.count(), 0);
    }

    void detailAnswersFollowTheSelection()
    {
        HeldEnv env;
        // Puts two rows in the list without a request, so the calls at index 0 and 1 below are the
        // ones made by the two select() calls. The rows are decoded from a literal page; the total
        // is 2, with no next offset and no limits.
        env.model->applyFirstPage(FeedbackThreadsResponse{APIClient::decode<FeedbackThreadsResponse>(fj::page({1, 2})).threads, 2, {}, {}});
        env.model->select(1);
        env.model->select(2);
        auto one = env.service.calls[0];
        auto two = env.service.calls[1];
        one->answer(fj::detail(1));
        env.settle();
        QVERIFY(!env.model->detail());  // the answer for the conversation left behind is dropped
        two->answer(fj::detail(2, QStringLiteral("Updated")));
        env.settle();
        QCOMPARE(env.model->detail()->id, 2);
        // A detail answer also refreshes the matching list row: index 1 is conversation 2, and its
        // preview follows the detail.
        QCOMPARE(env.model->threads()[1].preview, QStringLiteral("Updated"));
        // Selecting the open conversation again asks nothing.
        env.model->select(2);
        QCOMPARE(env.service.count(QStringLiteral("thread")), 2);
        // A load that started before a local change drops its answer.
        env.model->loadDetail(2, true);
        // The order matters: request, local change, answer. The answer is for the selected
        // conversation, so comparing ids alone would let it overwrite the newer local state.
        env.model->markChanged(2);
        env.service.last(QStringLiteral("thread"))->answer(fj::detail(2, QStringLiteral("Stale")));
        env.settle();
        QCOMPARE(env.model->detail()->preview, QStringLiteral("Updated"));
        // Not found while open: closed, row gone, notice.
        env.model->drafts().store(2, {QStringLiteral("x"), {}, {}, {}, false});
        env.model->loadDetail(2, true);
        // Not found is treated as a removal and not as a load error: the total drops from 2 to 1,
        // and the selection, the row and the draft go together.
        env.service.last(QStringLiteral("thread"))->fail(APIError::notFound());
        env.settle();
        QVERIFY(!env.model->selectedID() && !env.model->detail());
        QCOMPARE(ids(env.model->threads()), QList<qint64>{1});
        QCOMPARE(env.model->total(), 1);
        QCOMPARE(env.model->notice(), QStringLiteral("This conversation no longer exists."));
        QVERIFY(env.model->drafts().byThread().isEmpty());
    }

    void selectingShowsTheSavedCopyAndReadsIt()
    {
        FeedbackEnv env;
        env.load();
        const qint64 id = env.model->threads().front().id;
        // Both values are taken before open(), which marks the conversation as read. The count can
        // drop by one only if the row was unread to begin with.
        const bool wasUnread = env.model->threads().front().unread;
        const int unreadBefore = env.unread.count();
        env.open(id);
        QCOMPARE(env.model->threads().front().unread, false);
        if (wasUnread)
            QVERIFY(env.waitUntil([&] { return env.unread.count() == unreadBefore - 1; }));
        // The copy must be on disk before the server stops, since it is the sole source for the
        // second selection.
        waitForCacheWritesForTesting();
        // Needed because selecting the conversation that is already open asks nothing and would
        // leave the detail from the server in place.
        env.model->select(std::nullopt);
        env.server.stop();
        env.model->select(id);
        // Checked without an event loop turn after select(), so the detail cannot come from a
        // request. The failed reload that follows must set the offline flag and keep this copy.
        QVERIFY(env.model->detail() && env.model->detail()->id == id);  // at once, from the saved copy
        QVERIFY(env.waitUntil([&] { return !env.model->isLoadingDetail(); }));
        QVERIFY(env.model->isOffline());
        QVERIFY(env.model->detail());
    }

    void repliesAndTheirDrafts()
    {
        HeldEnv env;
        env.model->applyFirstPage(FeedbackThreadsResponse{APIClient::decode<FeedbackThreadsResponse>(fj::page({1, 2})).threads, 2, {}, {}});
        auto &drafts = env.model->drafts();
        const FeedbackOutgoingFile shot{QUuid::createUuid(), QStringLiteral("a.png"), QStringLiteral("image/png"), "png"};
        // Files alone are not sent; nor is a blank message.
        drafts.store(1, {QStringLiteral(" \n "), {shot}, {}, {}, false});
        // Can be run to its end because nothing is sent. A real request would stay held by service
        // until the test answered it.
        testsupport::run(env.model->sendReply(1, false));
        QVERIFY(env.service.calls.empty());
        drafts.store(1, {QStringLiteral("Thanks "), {shot}, {}, {}, false});
        env.model->sendReply(1, true);
        // The busy state and the draft's resolving flag, set by the second argument, are in place
        // when sendReply() returns. That is what lets the next press be refused.
        QCOMPARE(env.model->busyAction(1), Model::ThreadAction::reply);
        QVERIFY(drafts.draft(1).resolving);
        // Refused with a sentence in the draft and without a second request, so a double press
        // cannot send the message twice.
        env.model->sendReply(1, false);  // a second press
        QCOMPARE(drafts.draft(1).sendError, QStringLiteral("This reply is still sending."));
        QCOMPARE(env.service.count(QStringLiteral("reply")), 1);
        // Text typed and a file added while sending stay.
        FeedbackReplyDrafts::Draft typing = drafts.draft(1);
        typing.message = QStringLiteral("Thanks again");
        const FeedbackOutgoingFile later{QUuid::createUuid(), QStringLiteral("b.log"), QStringLiteral("text/plain"), "log"};
        typing.files.append(later);
        // The stored draft still lists the file that is being sent, next to the new one, just as
        // an editor would write it back.
        drafts.store(1, typing);
        env.service.last(QStringLiteral("reply"))->answer(fj::detail(1, QStringLiteral("Thanks")));
        env.settle();
        QVERIFY(!env.model->busyAction(1));
        // On success the draft loses what was sent, not everything: the text differs from the sent
        // "Thanks" and stays, shot is removed, later stays. The sentence left by the second press
        // is cleared too.
        QCOMPARE(drafts.draft(1).message, QStringLiteral("Thanks again"));
        QCOMPARE(drafts.draft(1).files, QList<FeedbackOutgoingFile>{later});
        QVERIFY(!drafts.draft(1).sendError);

        // A reply that times out while another conversation is open: uncertain, with a notice.
        drafts.store(2, {QStringLiteral("Hello"), {}, {}, {}, false});
        env.model->sendReply(2, false);
        // The connection may fail after the server took the reply, so the outcome is unknown. The
        // text is kept, and because conversation 2 is not open the draft's error alone could go
        // unseen, hence the notice.
        env.service.last(QStringLiteral("reply"))->fail(APIError::offline());
        env.settle();
        QCOMPARE(drafts.draft(2).sendError, QStringLiteral("Not sure it was sent. Check the conversation before sending again."));
        QCOMPARE(env.model->notice(), QStringLiteral("Not sure your reply to Kim was sent. Open the conversation to check."));
        QCOMPARE(drafts.draft(2).message, QStringLiteral("Hello"));
        // A server failure while open: only the draft's error.
        env.model->select(2);
        // Finishes the detail request started by select(), so that the failing reply is the one
        // thing still open.
        env.service.last(QStringLiteral("thread"))->answer(fj::detail(2));
        env.settle();
        // Clears the notice from the timed-out reply; otherwise the check below could not show
        // that this failure sets none.
        env.model->setNotice(std::nullopt);
        env.model->sendReply(2, false);
        env.service.last(QStringLiteral("reply"))->fail(APIError::server(500, QStringLiteral("Boom")));
        env.settle();
        QCOMPARE(drafts.draft(2).sendError, QStringLiteral("Boom"));
        QVERIFY(!env.model->notice());
        // Resolving while a reply sends is ignored.
        env.model->sendReply(2, false);
        // performAction() takes no id and works on the selected conversation, here 2, which is
        // busy with a reply. The count of 0 shows that the passed function was not even called.
        env.model->performAction(Model::ThreadAction::status, [&](qint64 id) { return env.service.setStatus(id, true); });
        QCOMPARE(env.service.count(QStringLiteral("status")), 0);
        // Releases the held reply so that the send finishes before env is torn down.
        env.service.last(QStringLiteral("reply"))->answer(fj::detail(2));
        env.settle();
    }

    void addingFilesChecksTheDraftAsItIsThen()
    {
        HeldEnv env;
        auto &drafts = env.model->drafts();
        QList<FeedbackOutgoingFile> six;
        for (int i = 0; i < 6; ++i)
            six << FeedbackOutgoingFile{QUuid::createUuid(), QStringLiteral("%1.png").arg(i), QStringLiteral("image/png"), "x"};
        // With the default limit of 5, the first five of the six files are kept and the rest
        // refused with a sentence; the addition is not rejected as a whole.
        testsupport::run(drafts.addFiles({}, six, 1, FeedbackAttachmentLimits{}));
        QCOMPARE(drafts.draft(1).files.size(), 5);
        QCOMPARE(drafts.draft(1).fileError, QStringLiteral("Up to 5 files per message."));
        drafts.store(1, {});
        testsupport::run(drafts.addFiles({}, {six[0]}, 1, FeedbackAttachmentLimits{}));
        QVERIFY(!drafts.draft(1).fileError);  // a clean addition clears an older sentence
        // Files already in the draft count against the limits.
        FeedbackAttachmentLimits two;
        two.maxFiles = 2;
        drafts.store(1, {QString(), {six[5]}, {}, {}, false});
        // One file is there and two are offered: the first brings the draft to 2, the second is
        // over. The sentence names the limit passed in, not the default.
        testsupport::run(drafts.addFiles({}, {six[0], six[1]}, 1, two));
        QCOMPARE(drafts.draft(1).files.size(), 2);
        QCOMPARE(drafts.draft(1).fileError, QStringLiteral("Up to 2 files per message."));
        // A sign-out while files are read: nothing comes back.
        QCoro::Task<void> late = drafts.addFiles({}, {six[0]}, 3, two);
        // The sign-out falls between the start of addFiles() and its end. A result stored by id
        // without regard to the reset would bring back a draft for conversation 3.
        env.model->reset();
        testsupport::run(std::move(late));
        QVERIFY(drafts.byThread().isEmpty());
    }

    void removalsAndTheKeptConversation()
    {
        FeedbackEnv env;
        env.load();
        const qint64 id = env.model->threads().front().id;
        env.open(id);
        waitForCacheWritesForTesting();
        // Proves that opening saved a copy; without it the later checks that the file stays or
        // goes would mean nothing.
        QVERIFY(QFile::exists(cacheFileURL(feedbackcache::threadKey(id))));
        env.model->drafts().store(id, {QStringLiteral("draft"), {}, {}, {}, false});
        const qint64 total = env.model->total();
        // The backend answers that nothing was deleted: row, draft and saved copy stay.
        env.force(QStringLiteral("DELETE"), QStringLiteral("inbox/threads/") + QString::number(id),
                  standin::Reply::json(QJsonObject{{QStringLiteral("deleted"), false}}));
        auto deleteCall = [&](qint64 t) { return env.service.deleteThread(t); };
        // The request succeeds, yet "deleted": false in its body counts as a failure, so
        // performRemoval() gives false and leaves everything in place. The error is filed under
        // the conversation's id, with the app's own sentence because the body carries none.
        QVERIFY(!testsupport::run(env.model->performRemoval(Model::ThreadAction::delete_, deleteCall)));
        QCOMPARE(env.model->actionErrors().value(id), QStringLiteral("Couldn\u2019t delete the conversation. Try again."));
        QCOMPARE(env.model->threads().front().id, id);
        QCOMPARE(env.model->total(), total);
        QCOMPARE(env.model->selectedID(), id);
        QCOMPARE(env.model->drafts().draft(id).message, QStringLiteral("draft"));
        waitForCacheWritesForTesting();
        QVERIFY(QFile::exists(cacheFileURL(feedbackcache::threadKey(id))));
        env.force(QStringLiteral("DELETE"), QStringLiteral("inbox/threads/") + QString::number(id),
                  standin::Reply::json(QJsonObject{{QStringLiteral("deleted"), false}, {QStringLiteral("message"), QStringLiteral("Held for review.")}}));
        QVERIFY(!testsupport::run(env.model->performRemoval(Model::ThreadAction::delete_, deleteCall)));
        // A message in the answer takes the place of the app's sentence.
        QCOMPARE(env.model->actionErrors().value(id), QStringLiteral("Held for review."));
        // A real deletion: all of it goes, and the conversation is gone on the server too.
        QVERIFY(testsupport::run(env.model->performRemoval(Model::ThreadAction::delete_, deleteCall)));
        // Success also clears the error that the refused attempts left for this id.
        QVERIFY(!env.model->actionErrors().contains(id));
        QCOMPARE(env.model->notice(), QStringLiteral("Conversation deleted."));
        QVERIFY(!env.model->selectedID());
        QCOMPARE(env.model->total(), total - 1);
        QVERIFY(env.model->drafts().byThread().isEmpty());
        waitForCacheWritesForTesting();
        QVERIFY(!QFile::exists(cacheFileURL(feedbackcache::threadKey(id))));
        QVERIFY_THROWS_EXCEPTION(APIError, testsupport::run(env.service.thread(id)));
        // Spam uses the server's sentence.
        const qint64 next = env.model->threads().front().id;
        // Removal acts on the selected conversation and the deletion cleared the selection, so
        // another one has to be opened first.
        env.open(next);
        QVERIFY(testsupport::run(env.model->performRemoval(Model::ThreadAction::spam, [&](qint64 t) { return env.service.markSpam(t); })));
        QVERIFY(env.model->notice()->startsWith(QStringLiteral("Marked as spam. ")));
    }

    void statusAndReviewActions()
    {
        FeedbackEnv env;
        env.load();
        // Picks a conversation with no other bar to a review request, so resolving it is enough to
        // allow one. The steps below build on each other: resolve, request, then a refused second
        // request.
        const qint64 id = env.threadWhere(QStringLiteral("status = 'open' AND cooldown = 0 AND review_requested = 0"));
        env.open(id);
        testsupport::run(env.model->performAction(Model::ThreadAction::status, [&](qint64 t) { return env.service.setStatus(t, true); }));
        // The detail changes from the action's own answer, with no reload in between.
        QCOMPARE(env.model->detail()->status, QStringLiteral("resolved"));
        QVERIFY(env.model->detail()->review.allowed);
        testsupport::run(env.model->performAction(Model::ThreadAction::review, [&](qint64 t) { return env.service.requestReview(t); }));
        QVERIFY(env.model->detail()->reviewRequested);
        QCOMPARE(env.model->detail()->review.blockedReason, QStringLiteral("already_requested"));
        // Asking again is refused by the server; the message lands in actionErrors.
        testsupport::run(env.model->performAction(Model::ThreadAction::review, [&](qint64 t) { return env.service.requestReview(t); }));
        QCOMPARE(env.model->actionErrors().value(id), QStringLiteral("A review request cannot be sent for this conversation."));
        // A refused action must free the conversation as well, or no further action could run on
        // it.
        QVERIFY(!env.model->busyAction(id));
    }

    void removeInboxClearsItsFilter()
    {
        FeedbackEnv env;
        env.load();
        FeedbackFilters f;
        f.inbox = env.inboxId;
        env.model->setFilters(f);
        // setFilters() starts a reload. Without the wait, front() could be a row of the unfiltered
        // list.
        QVERIFY(env.waitUntil([&] { return !env.model->isLoadingList(); }));
        env.open(env.model->threads().front().id);
        env.model->removeInbox(env.inboxId);
        QVERIFY(env.model->inboxes()->isEmpty());
        // The filter guarantees that the open conversation belongs to the removed inbox, so it has
        // to close with it. A filter left on a missing inbox would keep the list empty.
        QVERIFY(!env.model->detail());
        QVERIFY(!env.model->filters().inbox);
    }

    void pollingOnlyWhileSeen()
    {
        HeldEnv env;
        bool seen = false;
        // Captures seen by reference, so setting the variable later changes the answer without
        // installing a new check.
        env.model->setSeenCheck([&] { return seen; });
        env.model->applyFirstPage(FeedbackThreadsResponse{APIClient::decode<FeedbackThreadsResponse>(fj::page({1, 2})).threads, 2, {}, {}});
        env.model->startPolling();
        env.clock.advance(Model::pollIntervalMs * 10);
        QVERIFY(env.service.calls.empty());  // hidden: nothing asked, however long
        seen = true;
        // The ten hidden intervals do not count toward the first request: with nothing open it
        // takes two further intervals in view. An open conversation is polled after one, as the
        // next test shows.
        env.clock.advance(Model::pollIntervalMs);
        QVERIFY(env.service.calls.empty());  // with nothing open the first request waits 30 s
        env.clock.advance(Model::pollIntervalMs);
        QCOMPARE(env.service.count(QStringLiteral("inboxes")), 1);
        env.service.last(QStringLiteral("inboxes"))->answer(fj::inboxes(2));
        env.settle();
        // A poll asks in sequence: the list request goes out once the inboxes have been answered.
        QCOMPARE(env.service.count(QStringLiteral("threads")), 1);
        env.service.last(QStringLiteral("threads"))->answer(fj::page({3, 1, 2}, std::nullopt, 3));
        env.settle();
        QCOMPARE(ids(env.model->threads()), (QList<qint64>{3, 1, 2}));  // 50 rows or fewer: applied in place
        // More than 50 rows shown: only the marker.
        QList<qint64> many;
        for (int i = 1; i <= 60; ++i)
            many << i;
        // Sixty rows are more than one page, so putting a polled first page in their place would
        // take away rows the user has scrolled to.
        env.model->applyFirstPage(APIClient::decode<FeedbackThreadsResponse>(fj::page(many)));
        env.clock.advance(Model::pollIntervalMs * 2);
        env.service.last(QStringLiteral("inboxes"))->answer(fj::inboxes(2));
        env.settle();
        env.service.last(QStringLiteral("threads"))->answer(fj::page({99}));
        env.settle();
        // Row 99 is not among the 60 shown, so the marker is set and the rows stay as they are.
        QVERIFY(env.model->hasNewer());
        QCOMPARE(env.model->threads().size(), 60);
        // Stopped during the sleep: no further request.
        const size_t before = env.service.calls.size();
        env.model->stopPolling();
        // Four intervals would be time enough for two more polls, so an unchanged call count shows
        // that the sleeping loop has ended.
        env.clock.advance(Model::pollIntervalMs * 4);
        QCOMPARE(env.service.calls.size(), before);
    }

    void pollReloadsTheOpenConversationQuietly()
    {
        FeedbackEnv env;
        env.load();
        const qint64 id = env.model->threads().front().id;
        env.open(id);
        env.model->startPolling();
        {
            // The block limits the lock to the database write. It is released before the clock
            // sets off the poll, whose request needs the server to be able to answer.
            std::lock_guard guard(env.api().lock());
            env.api().db().exec(QStringLiteral("UPDATE fb_threads SET removed = 1 WHERE id = ?"), {id});
        }
        env.clock.advance(Model::pollIntervalMs);
        // One interval suffices because a conversation is open. Its removal shows as a notice and
        // a closed conversation, not as a detail error.
        QVERIFY(env.waitUntil([&] { return !env.model->selectedID(); }));
        QCOMPARE(env.model->notice(), QStringLiteral("This conversation no longer exists."));
        QVERIFY(!env.model->detailError());
        env.model->stopPolling();
    }
};

QTEST_MAIN(TestViewModel)
#include "tst_view_model.moc"
