// The inbox endpoints as the client calls them, the reply's multipart bytes, the saved copies,
// the unread count and the feedback prompt.
#include "FeedbackTestKit.h"

#include <QSettings>
#include <QTest>

Q_DECLARE_METATYPE(QList<FeedbackOutgoingFile>)

namespace {
QCoro::Task<void> finished()
{
    co_return;
}
FeedbackOutgoingFile outgoing(const QString &name, const QString &mime, const QByteArray &data)
{
    return FeedbackOutgoingFile{QUuid::createUuid(), name, mime, data};
}
} // namespace

class TestService : public QObject {
    Q_OBJECT
private slots:
    void replyBodies_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("resolve");
        QTest::addColumn<QList<FeedbackOutgoingFile>>("files");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray head = "--B\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\n";
        QTest::newRow("text only") << "Hi there " << false << QList<FeedbackOutgoingFile>{}
                                   << head + "Hi there \r\n--B\r\nContent-Disposition: form-data; name=\"resolve\"\r\n\r\n0\r\n--B--\r\n";
        QTest::newRow("resolving, two files, a quote in a name")
            << "Fixed" << true
            << QList<FeedbackOutgoingFile>{outgoing("a\"b.png", "image/png", QByteArray("\x89PNG\r\n", 6)), outgoing("c.log", "text/plain", "x")}
            << head + "Fixed\r\n--B\r\nContent-Disposition: form-data; name=\"resolve\"\r\n\r\n1\r\n"
                      "--B\r\nContent-Disposition: form-data; name=\"attachments[]\"; filename=\"a%22b.png\"\r\nContent-Type: image/png\r\n\r\n"
                      "\x89PNG\r\n\r\n"
                      "--B\r\nContent-Disposition: form-data; name=\"attachments[]\"; filename=\"c.log\"\r\nContent-Type: text/plain\r\n\r\nx\r\n--B--\r\n";
    }
    void replyBodies()
    {
        QFETCH(QString, message);
        QFETCH(bool, resolve);
        QFETCH(QList<FeedbackOutgoingFile>, files);
        QFETCH(QByteArray, bytes);
        QCOMPARE(LiveFeedbackInboxService::replyForm(message, files, resolve, QStringLiteral("B")).encoded(), bytes);
    }

    void boundariesAreFresh()
    {
        const QString a = LiveFeedbackInboxService::newBoundary();
        QVERIFY(a.startsWith(QStringLiteral("QuenmoorBoundary-")));
        QCOMPARE(a.size(), 17 + 36);
        QCOMPARE(a, a.toUpper().replace(QStringLiteral("QUENMOORBOUNDARY"), QStringLiteral("QuenmoorBoundary")));
        QVERIFY(a != LiveFeedbackInboxService::newBoundary());
    }

    void endpointsAgainstTheStandIn()
    {
        FeedbackEnv env;
        auto page = testsupport::run(env.service.threads(FeedbackFilters{}, 50, 0));
        QCOMPARE(page.total, 60);
        QVERIFY(page.attachmentLimits);
        FeedbackFilters all;
        all.status = FeedbackStatusFilter::all;
        QCOMPARE(testsupport::run(env.service.threads(all, 50, 50)).threads.size(), 40);
        // Search over previews, bodies, e-mails and user ids; "+" travels as %2B.
        FeedbackFilters search = all;
        search.query = QStringLiteral("maya+0@");
        const auto found = testsupport::run(env.service.threads(search, 50, 0));
        QVERIFY(found.total > 0);
        for (const auto &row : found.threads)
            QCOMPARE(row.endUser.email, QStringLiteral("maya+0@example.test"));
        search.query = QStringLiteral("user-1001");
        QVERIFY(testsupport::run(env.service.threads(search, 50, 0)).total > 0);
        search.query = QStringLiteral("still happens after the update");
        QVERIFY(testsupport::run(env.service.threads(search, 50, 0)).total > 0);

        // A reply with a file lands as the developer's message and can resolve.
        const qint64 id = env.threadWhere(QStringLiteral("status = 'open'"));
        const auto answered = testsupport::run(
            env.service.reply(id, QStringLiteral("Fixed in 2.4"), {outgoing("fix.png", "image/png", QByteArray(2000, 'p'))}, true));
        QCOMPARE(answered.status, QStringLiteral("resolved"));
        QCOMPARE(answered.messages.back().body, QStringLiteral("Fixed in 2.4"));
        QCOMPARE(answered.messages.back().attachments.front().size, 2000);
        QVERIFY(answered.messages.back().isDeveloper());
        // Over the limits the server answers 422.
        try {
            testsupport::run(env.service.reply(id, QStringLiteral("x"), {outgoing("a.gif", "image/gif", "g")}, false));
            QFAIL("accepted");
        } catch (const APIError &e) {
            QCOMPARE(e.kind(), APIError::Kind::validation);
        }
        const auto reopened = testsupport::run(env.service.setStatus(id, false));
        QCOMPARE(reopened.status, QStringLiteral("open"));
        QCOMPARE(testsupport::run(env.service.deleteThread(id)).deleted, true);
        try {
            testsupport::run(env.service.thread(id));
            QFAIL("still there");
        } catch (const APIError &e) {
            QCOMPARE(e.kind(), APIError::Kind::notFound);
        }
    }

    void attachmentLinksExpireAndTakeNoToken()
    {
        FeedbackEnv env;
        const qint64 id = env.threadWhere(QStringLiteral("id IN (SELECT thread_id FROM fb_messages m JOIN fb_attachments a ON a.message_id = m.id)"));
        const auto detail = testsupport::run(env.service.thread(id));
        QString url;
        for (const auto &m : detail.messages)
            for (const auto &a : m.attachments)
                url = a.url;
        QVERIFY(url.startsWith(env.server.siteAddress() + QStringLiteral("/feedback-files/")));
        QVERIFY(!url.contains(QStringLiteral("/api/v1")));
        QNetworkAccessManager net;
        auto fetch = [&](const QString &address) {
            QNetworkReply *reply = net.get(QNetworkRequest(QUrl(address)));
            env.waitUntil([&] { return reply->isFinished(); });
            reply->deleteLater();
            return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        };
        QCOMPARE(fetch(url), 200);
        QCOMPARE(fetch(QString(url).replace(QStringLiteral("sig="), QStringLiteral("sig=0"))), 403);
        env.setSetting(QStringLiteral("feedback.link_ttl"), QStringLiteral("-1"));
        const auto expired = testsupport::run(env.service.thread(id));
        for (const auto &m : expired.messages)
            for (const auto &a : m.attachments)
                QCOMPARE(fetch(a.url), 403);
    }

    void reviewRequestRefusedWhileNotAllowed()
    {
        FeedbackEnv env(30, QStringLiteral("collect"));
        const qint64 id = env.threadWhere(QStringLiteral("1"));
        const auto d = testsupport::run(env.service.thread(id));
        QVERIFY(d.isCollectOnly());
        QCOMPARE(d.review.blockedReason, QStringLiteral("replies_disabled"));
        QVERIFY_THROWS_EXCEPTION(APIError, testsupport::run(env.service.requestReview(id)));
        QVERIFY_THROWS_EXCEPTION(APIError, testsupport::run(env.service.reply(id, QStringLiteral("hi"), {}, false)));
    }

    void cacheRemovalLandsAfterEarlierWrites()
    {
        QTemporaryDir dir;
        setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
        DiskFeedbackCache cache;
        const auto detail = APIClient::decode<FeedbackThreadDetail>(feedbackjson::detail(4));
        for (int round = 0; round < 50; ++round) {
            const QString key = feedbackcache::threadKey(round);
            cache.write(detail, key);
            cache.write(detail, key);
            cache.remove(key);
        }
        waitForCacheWritesForTesting();
        for (int round = 0; round < 50; ++round)
            QVERIFY(!cache.readThread(feedbackcache::threadKey(round)));
        cache.write(detail, feedbackcache::threadKey(7));
        waitForCacheWritesForTesting();
        QCOMPARE(cache.readThread(feedbackcache::threadKey(7)), detail);
        // A file in another form is no saved copy.
        QFile f(cacheFileURL(QString::fromLatin1(feedbackcache::inboxesKey)));
        f.open(QIODevice::WriteOnly);
        f.write(feedbackjson::inboxes());  // wire keys
        f.close();
        QVERIFY(!cache.readInboxes(QString::fromLatin1(feedbackcache::inboxesKey)));
    }

    void unreadCountKeepsTheNewestAnswer()
    {
        std::deque<std::shared_ptr<HeldCall>> pending;
        auto fetch = [&pending]() -> QCoro::Task<qint64> {
            auto call = std::make_shared<HeldCall>();
            pending.push_back(call);
            return [](std::shared_ptr<HeldCall> c) -> QCoro::Task<qint64> {
                co_await nextTimeout(c->gate);
                co_return c->body->toLongLong();
            }(call);
        };
        FeedbackUnreadStore store{FeedbackUnreadStore::Fetch(fetch)};
        store.refresh();
        store.refresh();
        pending[1]->answer("4");
        QVERIFY(waitDelivered(*pending[1]));
        pending[0]->answer("9");
        QVERIFY(waitDelivered(*pending[0]));
        QCOMPARE(store.count(), 4);
        store.refresh();
        store.setCount(7);  // the inbox list's sum, written while a refresh is out
        pending[2]->answer("1");
        QVERIFY(waitDelivered(*pending[2]));
        QCOMPARE(store.count(), 7);
        store.refresh();
        pending[3]->answer("-2");
        QVERIFY(waitDelivered(*pending[3]));
        QCOMPARE(store.count(), 0);
        QVERIFY(!UnreadFeedbackSource::badgeText(0) && !UnreadFeedbackSource::badgeText(-3));
        QCOMPARE(UnreadFeedbackSource::badgeText(99), QStringLiteral("99"));
        QCOMPARE(UnreadFeedbackSource::badgeText(250), QStringLiteral("99+"));

        // Against the stand-in; a sign-out while a refresh is out leaves 0.
        FeedbackEnv env;
        env.auth.registerReset(AuthStore::ResetOrder::feedbackUnread, [&] { env.unread.setCount(0); });
        testsupport::run(env.unread.refresh());
        QVERIFY(env.unread.count() > 0);
        QCoro::Task<void> late = env.unread.refresh();
        env.unread.setCount(0);
        testsupport::run(std::move(late));
        QCOMPARE(env.unread.count(), 0);
    }

    void promptDismissalIsRememberedAndReported()
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        settings.setValue(QString::fromLatin1(FeedbackPromptStore::storageKey), QVariantList{12, QStringLiteral("x")});
        QStringList posted;
        auto post = [&posted](QString path) {
            posted << path;
            return finished();
        };
        FeedbackPromptStore broken(&settings, post);
        QVERIFY(broken.dismissedUserIDs().isEmpty());
        settings.setValue(QString::fromLatin1(FeedbackPromptStore::storageKey), QVariantList{12, 40});
        FeedbackPromptStore store(&settings, post);
        QCOMPARE(store.dismissedUserIDs(), (QSet<qint64>{12, 40}));
        User user;
        user.id = 7;
        QVERIFY(!store.shouldShow(user, AppSection::dashboard));  // no prompt flag
        user.feedbackPrompt = true;
        QVERIFY(store.shouldShow(user, AppSection::dashboard));
        QVERIFY(!store.shouldShow(user, AppSection::feedback));
        store.dismiss(7);
        store.dismiss(7);
        QVERIFY(!store.shouldShow(user, AppSection::dashboard));
        QCOMPARE(posted, (QStringList{QStringLiteral("feedback-prompt/dismiss"), QStringLiteral("feedback-prompt/dismiss")}));
        FeedbackPromptStore reread(&settings, post);
        QVERIFY(reread.dismissedUserIDs().contains(7));

        // The backend stops sending the prompt once it was dismissed.
        FeedbackEnv env;
        {
            std::lock_guard guard(env.api().lock());
            standin::setUserPrompts(env.api(), env.userId, true, true, std::nullopt);
        }
        const auto answer = testsupport::run(FeedbackPromptStore::postDismiss(env.client, QStringLiteral("feedback-prompt/dismiss")));
        QVERIFY(answer.dismissed);
        std::lock_guard guard(env.api().lock());
        const QJsonObject user2 = standin::userJson(env.api(), env.userId);
        QCOMPARE(user2.value(QStringLiteral("feedback_prompt")).toBool(true), false);
        QCOMPARE(user2.value(QStringLiteral("analytics_prompt")).toBool(false), true);
    }
};


QTEST_MAIN(TestService)
#include "tst_service.moc"
