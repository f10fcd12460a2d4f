// The open conversation keeps what the user is looking at while newer copies arrive: a new
// message joins the list without rebuilding the others (an open image viewer, a selection), and
// the reply area follows a change of the inbox's mode.
#include "FeedbackTestKit.h"
#include "app/AppRouter.h"
#include "feedback/inbox/FeedbackComposer.h"
#include "feedback/inbox/FeedbackInboxView.h"
#include "feedback/inbox/FeedbackListViews.h"
#include "feedback/inbox/FeedbackThreadView.h"
#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QMimeData>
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
        QVERIFY(testsupport::saveInBothAppearances(s.view, QStringLiteral("feedback-replies-switched-off")));

        // And back: the composer returns with the draft.
        s.setInboxMode(QStringLiteral("conversation"));
        testsupport::run(s.env.model->loadDetail(id, true));
        QVERIFY(thread->composer());
        QVERIFY(!thread->collectNotice());
        QTRY_VERIFY(thread->composer()->isVisible());
        QCOMPARE(thread->composer()->editor()->toPlainText(), QStringLiteral("Half a reply"));
        QM_VERIFY_LAYOUT(&s.view);
    }

    void anAppendedPageLaysOutOnlyItsRows()
    {
        InPlaceScreen s(240);   // about 160 open conversations: pages of 50
        FeedbackThreadListModel *rows = s.view.listPane()->listModel();
        QCOMPARE(rows->rowCount(), 50);
        QListView *list = s.view.listPane()->listView();
        list->scrollToBottom();
        QVERIFY(s.env.waitUntil([&] { return rows->rowCount() == 100 && !s.env.model->isLoadingMore(); }));
        QTRY_VERIFY(list->visualRect(rows->index(99)).isValid());
        const int before = rows->previewLayouts();
        QVERIFY(before >= 100);
        // The next page: its rows are measured, the 100 already shown are not measured again.
        list->scrollToBottom();
        QVERIFY(s.env.waitUntil([&] { return rows->rowCount() > 100 && !s.env.model->isLoadingMore(); }));
        const int added = rows->rowCount() - 100;
        QTRY_VERIFY(list->visualRect(rows->index(rows->rowCount() - 1)).isValid());
        // (The view also asks for the first row at its full width, for its scroll step.)
        QVERIFY2(rows->previewLayouts() - before <= added + 2, qPrintable(QString::number(rows->previewLayouts() - before)));
        QM_VERIFY_LAYOUT(&s.view);
    }

    void aPastedPictureIsEncodedByTheIntake()
    {
        ShownComposer shown;
        QVERIFY(shown.exposed);
        FeedbackEnv &env = shown.env;
        FeedbackComposer &composer = *shown.composer;
        QImage shot(64, 48, QImage::Format_RGB32);
        shot.fill(Qt::darkCyan);
        auto *mime = new QMimeData;
        mime->setImageData(shot);
        QGuiApplication::clipboard()->setMimeData(mime);
        // The paste only takes the picture; making a PNG of it is the intake's work.
        const std::optional<FeedbackIncoming> incoming = FeedbackIncoming::read(QGuiApplication::clipboard()->mimeData(), true);
        QVERIFY(incoming);
        QCOMPARE(incoming->images.size(), 1);
        QCOMPARE(incoming->images.front().cacheKey(), shot.cacheKey());
        composer.editor()->paste();
        QVERIFY(env.waitUntil([&] { return composer.chips().size() == 1; }));
        const FeedbackOutgoingFile file = env.model->drafts().draft(composer.threadID()).files.front();
        QCOMPARE(file.name, QStringLiteral("pasted-image-1.png"));
        QCOMPARE(file.mimeType, QStringLiteral("image/png"));
        QBuffer bytes;
        bytes.setData(file.data);
        QImageReader reader(&bytes);
        QCOMPARE(reader.format(), QByteArray("png"));
        QCOMPARE(reader.read().size(), QSize(64, 48));
    }
};

QTEST_MAIN(TestInboxInPlace)
#include "tst_inbox_in_place.moc"
