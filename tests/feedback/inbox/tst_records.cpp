// The inbox records in both key forms, the list filters with their query and cache keys, the
// texts of the feedback screens and the attachment rules.
#include "feedback/inbox/FeedbackAttachments.h"
#include "feedback/inbox/FeedbackFilters.h"
#include "feedback/inbox/FeedbackRecords.h"
#include "feedback/inbox/FeedbackText.h"
#include "service/APIClient.h"
#include "service/APIError.h"
#include "support/TestSupport.h"

#include "FeedbackFixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

#include <sys/stat.h>

using Limits = FeedbackAttachmentLimits;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
FeedbackOutgoingFile file(const QString &name, const QString &mime, qint64 size)
{
    return FeedbackOutgoingFile{QUuid::createUuid(), name, mime, QByteArray(size, 'x')};
}
QStringList names(const QList<FeedbackOutgoingFile> &files)
{
    QStringList out;
    for (const auto &f : files)
        out << f.name;
    return out;
}
} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void wireFormDecodes()
    {
        const auto page = APIClient::decode<FeedbackThreadsResponse>(fixtures::threadsPage);
        QCOMPARE(page.threads.size(), 2);
        QCOMPARE(page.threads[0].endUser.email, QStringLiteral("g7@example.test"));
        QCOMPARE(page.threads[0].app.iconUrl, QStringLiteral("https://cdn.example.test/f.png"));
        QVERIFY(!page.threads[1].category && !page.threads[1].platform && !page.threads[1].lastMessageAt);
        QCOMPARE(page.threads[1].endUser.externalUserId, QStringLiteral("u-19"));
        QVERIFY(!page.nextOffset);
        QVERIFY(page.attachmentLimits);
        QCOMPARE(page.attachmentLimits->logExtensions, QList<QString>{QStringLiteral("log")});

        const auto d = APIClient::decode<FeedbackThreadDetail>(fixtures::detail);
        QCOMPARE(d.messages.size(), 2);
        QVERIFY(d.messages[1].isDeveloper() && d.messages[1].isReviewRequest());
        QCOMPARE(d.messages[0].attachments[0].width, 640);
        QCOMPARE(d.context.osVersion, QStringLiteral("18.1"));
        QCOMPARE(d.review.cooldownDays, 30);
        QCOMPARE(d.relatedThreads[0].id, 5);
        QCOMPARE(d.replyEmail(), QStringLiteral("g7@example.test"));
    }

    void malformedBodiesFailWhole_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("row without preview") << QByteArray(R"("preview": "", )") << QByteArray();
        QTest::newRow("limits without log extensions") << QByteArray(R"(, "log_extensions": ["log"])") << QByteArray();
        QTest::newRow("status of another type") << QByteArray(R"("status": "resolved")") << QByteArray(R"("status": 3)");
    }
    void malformedBodiesFailWhole()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray body = fixtures::threadsPage;
        QVERIFY(body.contains(from));
        body.replace(from, to);
        try {
            APIClient::decode<FeedbackThreadsResponse>(body);
            QFAIL("decoded");
        } catch (const APIError &e) {
            QCOMPARE(e.kind(), APIError::Kind::decoding);
            QCOMPARE(e.errorDescription(), QStringLiteral("Unexpected response from the server."));
        }
    }

    void missingListsFailTheDetail()
    {
        for (const char *key : {"\"messages\"", "\"related_threads\""}) {
            QJsonObject o = QJsonDocument::fromJson(fixtures::detail).object();
            o.remove(QString::fromLatin1(key).remove(u'"'));
            QVERIFY_THROWS_EXCEPTION(APIError, APIClient::decode<FeedbackThreadDetail>(QJsonDocument(o).toJson()));
        }
    }

    void unknownValuesPassUnchanged()
    {
        QByteArray body = fixtures::detail;
        body.replace(R"("mode": "conversation")", R"("mode": "kiosk")");
        body.replace(R"("author": "developer")", R"("author": "bot")");
        const auto d = APIClient::decode<FeedbackThreadDetail>(body);
        QCOMPARE(d.mode, QStringLiteral("kiosk"));
        QVERIFY(!d.messages[1].isDeveloper());
    }

    void savedFormRoundTrips()
    {
        const auto d = APIClient::decode<FeedbackThreadDetail>(fixtures::detail);
        const QByteArray saved = json::encode(d, json::Keys::plain);
        QVERIFY(saved.contains("\"inboxId\":3"));
        QVERIFY(!saved.contains("reviewClickedAt"));  // empty optionals are left out
        QVERIFY(!saved.contains("inbox_id"));
        QCOMPARE(json::decode<FeedbackThreadDetail>(saved, json::Keys::plain), d);
        QCOMPARE(qHash(json::decode<FeedbackThreadDetail>(saved, json::Keys::plain)), qHash(d));

        const auto page = json::decode<FeedbackThreadsResponse>(fixtures::savedPage, json::Keys::plain);
        QCOMPARE(page.threads[0].endUser.label, QStringLiteral("Kim"));
    }

    void equalityCoversNestedMembers()
    {
        const auto a = APIClient::decode<FeedbackThreadDetail>(fixtures::detail);
        auto b = a;
        b.messages[1].reviewClickedAt = QStringLiteral("2026-12-16T11:00:00Z");
        QVERIFY(!(a == b));
        QVERIFY(qHash(a) != qHash(b));
    }

    void replyEmail_data()
    {
        QTest::addColumn<std::optional<QString>>("contextEmail");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("spaces only") << std::optional<QString>(QStringLiteral("   ")) << std::optional<QString>();
        QTest::newRow("spaces and tabs") << std::optional<QString>(QStringLiteral(" \ta@b.test\t "))
                                         << std::optional<QString>(QStringLiteral("a@b.test"));
        QTest::newRow("trailing line break stays") << std::optional<QString>(QStringLiteral("a@b.test\n"))
                                                   << std::optional<QString>(QStringLiteral("a@b.test\n"));
    }
    void replyEmail()
    {
        QFETCH(std::optional<QString>, contextEmail);
        QFETCH(std::optional<QString>, expected);
        FeedbackThreadDetail d;
        d.endUser.email = QStringLiteral("other@b.test");
        d.context.email = contextEmail;
        QCOMPARE(d.replyEmail(), expected);
    }

    // ---- filters ----
    void filters_data()
    {
        QTest::addColumn<FeedbackFilters>("filters");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("key");
        FeedbackFilters f;
        QTest::newRow("default") << f << false << "limit=50" << "feedback_threads_any_open_any_any_all";
        f.status = FeedbackStatusFilter::all;
        QTest::newRow("all") << f << false << "limit=50&status=all" << "feedback_threads_any_all_any_any_all";
        f = {};
        f.inbox = 42;
        f.needsReply = true;
        QTest::newRow("inbox and needs reply") << f << true << "inbox=42&limit=50&needs_reply=1" << "feedback_threads_42_open_any_any_nr";
        f = {};
        f.query = QStringLiteral(" \n ");
        QTest::newRow("blank search") << f << false << "limit=50" << "feedback_threads_any_open_any_any_all";
        f.query = QStringLiteral("  crash+log ");
        QTest::newRow("search") << f << true << "limit=50&q=crash%2Blog" << QString();
        f = {};
        f.category = QString(QLatin1String(""));
        QTest::newRow("empty category") << f << true << "category=&limit=50" << "feedback_threads_any_open__any_all";
        f = {};
        f.status = FeedbackStatusFilter::resolved;
        f.platform = QStringLiteral("web");
        QTest::newRow("resolved web") << f << true << "limit=50&platform=web&status=resolved" << "feedback_threads_any_resolved_any_web_all";
    }
    void filters()
    {
        QFETCH(FeedbackFilters, filters);
        QFETCH(bool, active);
        QFETCH(QString, query);
        QFETCH(QString, key);
        QCOMPARE(filters.hasActiveFilters(), active);
        QCOMPARE(QString::fromLatin1(APIClient::queryText(filters.queryItems(50, 0))), query);
        QCOMPARE(filters.cacheKey().value_or(QString()), key);
        QVERIFY(!filters.queryItems(50, 0).contains(QStringLiteral("offset")));
        QCOMPARE(filters.queryItems(50, 50).value(QStringLiteral("offset")), QStringLiteral("50"));
    }

    void searchIsCutByVisibleCharacters()
    {
        FeedbackFilters f;
        f.query = QString(150, u'a');
        QCOMPARE(f.queryItems(50, 0).value(QStringLiteral("q"))->size(), 100);
        f.query = QString(100, u'b');
        QCOMPARE(f.queryItems(50, 0).value(QStringLiteral("q")), f.query);
        // A flag is two code points of two UTF-16 units each; 101 flags are cut after 100.
        QString flags;
        for (int i = 0; i < 101; ++i)
            flags += QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
        f.query = flags;
        QCOMPARE(f.queryItems(50, 0).value(QStringLiteral("q"))->size(), 400);
        QVERIFY(!(FeedbackFilters{} == f));
    }

    void statusFromRaw()
    {
        QCOMPARE(feedbackstatus::fromRaw(QStringLiteral("resolved")), FeedbackStatusFilter::resolved);
        QVERIFY(!feedbackstatus::fromRaw(QStringLiteral("Open")));
        QVERIFY(!feedbackstatus::fromRaw(QStringLiteral(" open")));
    }

    // ---- texts ----
    void shortTimes_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<QString>("relative");
        QTest::newRow("59 s") << qint64(59) << "now" << "just now";
        QTest::newRow("future") << qint64(-600) << "now" << "just now";
        QTest::newRow("60 s") << qint64(60) << "1m" << "1m ago";
        QTest::newRow("59m59s") << qint64(3599) << "59m" << "59m ago";
        QTest::newRow("24 h") << qint64(86400) << "1d" << "1d ago";
        QTest::newRow("6d23h") << qint64(6 * 86400 + 23 * 3600) << "6d" << "6d ago";
        QTest::newRow("7 d") << qint64(7 * 86400) << "Dec 9" << "on Dec 9";
        QTest::newRow("just under 301 d") << qint64(301 * 86400 - 60) << "Feb 18" << "on Feb 18";
        QTest::newRow("301 d") << qint64(301 * 86400) << "Feb 18, 2026" << "on Feb 18, 2026";
    }
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
    }
    void shortTimes()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, shortText);
        QFETCH(QString, relative);
        const QDateTime now(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
        const QString stamp = now.addSecs(-secondsAgo).toString(Qt::ISODate);
        QCOMPARE(feedbackShortTimeText(stamp, now), shortText);
        QCOMPARE(feedbackRelativeTimeText(stamp, now), relative);
    }

    void timestampsParse()
    {
        QVERIFY(parseFeedbackTimestamp(QStringLiteral("2026-12-16T10:00:00Z")));
        QCOMPARE(parseFeedbackTimestamp(QStringLiteral("2026-12-16T10:00:00.250+01:00"))->toMSecsSinceEpoch(),
                 QDateTime(QDate(2026, 12, 16), QTime(9, 0, 0, 250), Qt::UTC).toMSecsSinceEpoch());
        QVERIFY(!parseFeedbackTimestamp(QStringLiteral("yesterday")));
        QVERIFY(!parseFeedbackTimestamp(QString()));
        QCOMPARE(feedbackDateTimeText(std::nullopt), QString());
        // The day and the locale's short time, in the current time zone (UTC here).
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QCOMPARE(feedbackDateTimeText(QStringLiteral("2026-12-16T07:02:00Z")), QStringLiteral("Dec 16, 2026 at 7:02\u202fAM"));
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        QCOMPARE(feedbackDateTimeText(QStringLiteral("2026-12-16T07:02:00+01:00")), QStringLiteral("Dec 16, 2026 at 06:02"));
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QCOMPARE(feedbackShortTimeText(QStringLiteral("nope"), QDateTime::currentDateTimeUtc()), QString());
    }

    void byteSizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1 KB";
        QTest::newRow("1536") << qint64(1536) << "2 KB";
        QTest::newRow("1048575") << qint64(1048575) << "1024 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        QTest::newRow("10485760") << qint64(10485760) << "10.0 MB";
    }
    void byteSizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(feedbackByteSizeText(bytes), text);
    }

    void labelsAndSentences()
    {
        QCOMPARE(feedbackCategoryLabel(std::nullopt), QStringLiteral("Feedback"));
        QCOMPARE(feedbackCategoryLabel(QStringLiteral("Bug")), QStringLiteral("Feedback"));
        QCOMPARE(feedbackCategoryLabel(QStringLiteral("praise")), QStringLiteral("Praise"));
        QVERIFY(!feedbackPlatformLabel(QString()));
        QCOMPARE(feedbackPlatformLabel(QStringLiteral("linux")), QStringLiteral("linux"));
        QCOMPARE(feedbackPlatformLabel(QStringLiteral("macos")), QStringLiteral("macOS"));
        QCOMPARE(reviewRequestBlockedText(QStringLiteral("cooldown"), 30), QStringLiteral("This user was asked in the last 30 days"));
        QCOMPARE(reviewRequestBlockedText(QStringLiteral("x"), 30), QStringLiteral("A review request cannot be sent for this conversation"));
        const auto mail = feedbackReplyMailURL(QStringLiteral("kim+tag@example.test"), QStringLiteral("Focus Timer"));
        QVERIFY(mail);
        QCOMPARE(mail->toEncoded(), QByteArray("mailto:kim%2Btag@example.test?subject=Re%3A%20your%20feedback%20for%20Focus%20Timer"));
        QCOMPARE(feedbackAttachmentHint(5, {QStringLiteral("txt"), QStringLiteral("log")}), QStringLiteral("Images or .txt/.log, up to 5"));
    }

    // ---- attachment rules ----
    void validate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        QTest::newRow("image at the limit") << "a.png" << "image/png" << qint64(10240 * 1024) << "";
        QTest::newRow("image one byte over") << "shot.png" << "image/png" << qint64(10240 * 1024 + 1) << "shot.png is larger than 10.0 MB.";
        QTest::newRow("log by extension") << "crash.LOG" << "application/x-thing" << qint64(1024 * 1024) << "";
        QTest::newRow("gif") << "a.gif" << "image/gif" << qint64(10) << "a.gif is not a JPEG, PNG or WebP image, or a .txt/.log file.";
        QTest::newRow("pdf") << "report.pdf" << "application/pdf" << qint64(10) << "report.pdf is not a JPEG, PNG or WebP image, or a .txt/.log file.";
    }
    void validate()
    {
        QFETCH(QString, name);
        QFETCH(QString, mime);
        QFETCH(qint64, size);
        QFETCH(QString, error);
        QCOMPARE(FeedbackAttachmentPolicy::validate(name, mime, size, Limits{}).value_or(QString()), error);
    }

    void checkLists()
    {
        const Limits limits;
        // Six small files into an empty draft: five go, the count sentence.
        QList<FeedbackOutgoingFile> six;
        for (int i = 0; i < 6; ++i)
            six << file(QStringLiteral("%1.png").arg(i), QStringLiteral("image/png"), 10);
        auto r = FeedbackAttachmentPolicy::check(six, {}, limits);
        QCOMPARE(r.accepted.size(), 5);
        QCOMPARE(r.error, QStringLiteral("Up to 5 files per message."));
        // A full draft: an invalid file first, then the count sentence replaces its sentence.
        r = FeedbackAttachmentPolicy::check(QList{file("x.pdf", "application/pdf", 1), file("y.png", "image/png", 1)}, six.mid(0, 5), limits);
        QVERIFY(r.accepted.isEmpty());
        QCOMPARE(r.error, QStringLiteral("Up to 5 files per message."));
        // A large image then a small log: the log goes, the sentence names the image.
        r = FeedbackAttachmentPolicy::check(QList{file("big.png", "image/png", 11 * 1024 * 1024), file("a.log", "text/plain", 2048)}, {}, limits);
        QCOMPARE(names(r.accepted), QStringList{QStringLiteral("a.log")});
        QCOMPARE(r.error, QStringLiteral("big.png is larger than 10.0 MB."));
        // The total: exactly the limit passes, one byte more does not, a later small file still goes.
        Limits small;
        small.maxTotalKb = 2;
        r = FeedbackAttachmentPolicy::check(QList{file("a.png", "image/png", 1024), file("b.png", "image/png", 1024)}, {}, small);
        QCOMPARE(r.accepted.size(), 2);
        QVERIFY(!r.error);
        r = FeedbackAttachmentPolicy::check(QList{file("a.png", "image/png", 1024), file("b.png", "image/png", 1025),
                                                  file("c.png", "image/png", 1024)}, {}, small);
        QCOMPARE(names(r.accepted), (QStringList{QStringLiteral("a.png"), QStringLiteral("c.png")}));
        QCOMPARE(r.error, QStringLiteral("Files can add up to 2 KB per message."));
        // Limits whose byte value does not fit 64 bits never wrap round.
        Limits huge;
        huge.maxImageKb = std::numeric_limits<qint64>::max();
        QVERIFY(!FeedbackAttachmentPolicy::validate(QStringLiteral("a.png"), QStringLiteral("image/png"), 1 << 30, huge));
    }

    void mimeTypes()
    {
        QCOMPARE(FeedbackFileIntake::mimeType(QStringLiteral("A.JPG")), QStringLiteral("image/jpeg"));
        QCOMPARE(FeedbackFileIntake::mimeType(QStringLiteral("crash.LOG")), QStringLiteral("text/plain"));
        QCOMPARE(FeedbackFileIntake::mimeType(QStringLiteral("noext")), QStringLiteral("application/octet-stream"));
        QCOMPARE(FeedbackFileIntake::mimeType(QStringLiteral("a.gif")), QStringLiteral("image/gif"));
    }

    void intakeReadsOffTheMainThread()
    {
        QTemporaryDir dir;
        auto write = [&](const QString &name, qint64 size) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(size, 'x'));
            return f.fileName();
        };
        QDir(dir.path()).mkdir(QStringLiteral("logs"));
        const QString big = write(QStringLiteral("big.png"), 11 * 1024 * 1024);
        const QString log = write(QStringLiteral("crash.log"), 100);
        const FeedbackOutgoingFile pasted = file(QStringLiteral("pasted-image-1.png"), QStringLiteral("image/png"), 50);
        auto outcome = testsupport::run(FeedbackFileIntake::read(
            {dir.filePath(QStringLiteral("logs")), big, log, dir.filePath(QStringLiteral("missing.txt"))}, {pasted}, {}, Limits{}));
        QCOMPARE(names(outcome.accepted), (QStringList{QStringLiteral("crash.log"), QStringLiteral("pasted-image-1.png")}));
        QCOMPARE(outcome.accepted[0].mimeType, QStringLiteral("text/plain"));
        QCOMPARE(outcome.accepted[0].data.size(), 100);
        QCOMPARE(outcome.accepted[1].data, pasted.data);
        QVERIFY(outcome.accepted[1].id != pasted.id);
        // The size refusal replaces the folder and unreadable-file sentences of the first step.
        QCOMPARE(outcome.error, QStringLiteral("big.png is larger than 10.0 MB."));
        outcome = testsupport::run(FeedbackFileIntake::read({dir.filePath(QStringLiteral("logs")), log}, {}, {}, Limits{}));
        QCOMPARE(outcome.accepted.size(), 1);
        QCOMPARE(outcome.error, QStringLiteral("logs is a folder. Attach the files inside it instead."));
        outcome = testsupport::run(FeedbackFileIntake::read({}, {}, {}, Limits{}));
        QVERIFY(outcome.accepted.isEmpty() && !outcome.error);
    }

    void intakeTakesRegularFilesOnlyUpToTheirCheckedSize()
    {
        // A pipe has no size and may never end, a device never ends, and a file whose size the
        // system reports as 0 (as /proc does) holds more than was checked: none is read.
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("pipe.log"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString zero = dir.filePath(QStringLiteral("zero.log"));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zero));
        const QString status = dir.filePath(QStringLiteral("status.log"));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/status"), status));
        QFile plain(dir.filePath(QStringLiteral("plain.log")));
        QVERIFY(plain.open(QIODevice::WriteOnly) && plain.write("twelve bytes") == 12);
        plain.close();
        const QList<std::pair<QString, QString>> cases{{pipe, QStringLiteral("pipe.log could not be read.")},
                                                       {zero, QStringLiteral("zero.log could not be read.")},
                                                       {status, QStringLiteral("status.log could not be read.")}};
        for (const auto &[path, sentence] : cases) {
            const auto outcome = testsupport::run(FeedbackFileIntake::read({path, plain.fileName()}, {}, {}, Limits{}));
            QCOMPARE(names(outcome.accepted), QStringList{QStringLiteral("plain.log")});
            QCOMPARE(outcome.accepted.front().data, QByteArray("twelve bytes"));
            QCOMPARE(outcome.error, std::optional<QString>(sentence));
        }
    }
};


QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestRecords)
#include "tst_records.moc"
