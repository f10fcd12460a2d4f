// The open conversation keeps what the user is looking at while newer copies arrive: a new
// message joins the list without rebuilding the others (an open image viewer, a selection), and
// the reply area follows a change of the inbox's mode.
#include "FeedbackTestKit.h"
#include "app/AppRouter.h"
#include "feedback/inbox/FeedbackComposer.h"
#include "feedback/inbox/FeedbackInboxView.h"
#include "feedback/inbox/FeedbackThreadView.h"
#include "support/LayoutCheck.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

namespace {

struct InPlaceScreen {
    FeedbackEnv env;
    AppRouter router;
    FeedbackInboxView view{*env.model, router};
    explicit InPlaceScreen(int conversations = 30) : env(conversations)
    {
        view.resize(1180, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        env.waitUntil([this] { return env.model->listLoaded() && !env.model->isLoadingList() && env.model->inboxes(); });
    }
    ~InPlaceScreen() { env.model->stopPolling(); }
    FeedbackThreadView *open(qint64 id)
    {
        env.open(id);
        env.waitUntil([&] { return view.threadView() && view.threadView()->threadID() == id; });
        return view.threadView();
    }
    void setInboxMode(const QString &mode)
    {
        std::lock_guard guard(env.api().lock());
        env.api().db().exec(QStringLiteral("UPDATE fb_inboxes SET mode = ? WHERE id = ?"), {mode, env.inboxId});
    }
};

// The selectable message texts of a conversation, in order.
QList<QLabel *> inPlaceBubbles(FeedbackThreadView *thread)
{
    QList<QLabel *> out;
    for (QLabel *label : thread->messageArea()->widget()->findChildren<QLabel *>())
        if ((label->textInteractionFlags() & Qt::TextSelectableByMouse) && !label->text().isEmpty())
            out << label;
    return out;
}

} // namespace

class TestInboxInPlace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_inbox_in_place"));
    }

    void aNewMessageJoinsInPlace()
    {
        InPlaceScreen s;
        const qint64 id = s.env.threadWhere(QStringLiteral("status = 'open' AND id IN (SELECT thread_id FROM fb_messages m JOIN fb_attachments a "
                                                           "ON a.message_id = m.id WHERE a.mime = 'image/png')"));
        FeedbackThreadView *thread = s.open(id);
        QVERIFY(thread);
        const int before = s.env.model->detail()->messages.size();

        // An image open in its viewer, and part of a message selected.
        FeedbackAttachmentGrid *grid = nullptr;
        for (auto *g : thread->attachmentGrids())
            if (!g->thumbnails().isEmpty())
                grid = g;
        QVERIFY(grid);
        grid->openViewer(grid->thumbnails().front()->attachment());
        QPointer<FeedbackImageViewer> viewer = grid->viewer();
        QVERIFY(viewer && viewer->isVisible());
        QPointer<QLabel> bubble = inPlaceBubbles(thread).front();
        bubble->setSelection(0, 3);
        QVERIFY(bubble->hasSelectedText());

        // A reply lands elsewhere; the poll brings the conversation with one message more.
        testsupport::run(s.env.service.reply(id, QStringLiteral("On it, a fix ships tomorrow."), {}, false));
        testsupport::run(s.env.model->loadDetail(id, true));
        QCOMPARE(s.env.model->detail()->messages.size(), before + 1);
        QCOMPARE(s.view.threadView(), thread);
        QTRY_COMPARE(inPlaceBubbles(thread).back()->text(), QStringLiteral("On it, a fix ships tomorrow."));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QCOMPARE(grid->viewer(), viewer.data());
        QVERIFY(bubble);
        QVERIFY(bubble->hasSelectedText());
        QVERIFY(thread->attachmentGrids().contains(grid));
        QM_VERIFY_LAYOUT(&s.view);
        viewer->close();
    }

    void theReplyAreaFollowsTheInboxMode()
    {
        InPlaceScreen s;
        const qint64 id = s.env.threadWhere(QStringLiteral("status = 'open'"));
        FeedbackThreadView *thread = s.open(id);
        QVERIFY(thread->composer());
        QVERIFY(!thread->collectNotice());
        QTest::keyClicks(thread->composer()->editor(), QStringLiteral("Half a reply"));

        // Replies switched off in Setup: the next reload shows the notice instead of the composer.
        s.setInboxMode(QStringLiteral("collect"));
        testsupport::run(s.env.model->loadDetail(id, true));
        QCOMPARE(s.view.threadView(), thread);
        QVERIFY(!thread->composer());
        QVERIFY(thread->collectNotice());
        QTRY_VERIFY(thread->collectNotice()->isVisible());
        QVERIFY(thread->findChildren<FeedbackComposer *>().size() <= 1);
        QM_VERIFY_LAYOUT(&s.view);

        // And back: the composer returns with the draft.
        s.setInboxMode(QStringLiteral("conversation"));
        testsupport::run(s.env.model->loadDetail(id, true));
        QVERIFY(thread->composer());
        QVERIFY(!thread->collectNotice());
        QTRY_VERIFY(thread->composer()->isVisible());
        QCOMPARE(thread->composer()->editor()->toPlainText(), QStringLiteral("Half a reply"));
        QM_VERIFY_LAYOUT(&s.view);
    }
};

QTEST_MAIN(TestInboxInPlace)
#include "tst_inbox_in_place.moc"
