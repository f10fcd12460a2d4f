// The feedback inbox: each inbox belongs to one account and holds made-up conversations from
// the users of one app. Conversations answer with their messages, attachments, the sender's
// context, the sender's other conversations and whether a store review may be asked for.
// Attachment files live outside the API prefix, need no token and expire: their links carry an
// expiry time and a signature, and an expired or altered link answers 403.
//
// The demo account gets two inboxes when the demo is seeded: "Focus Timer" (conversations) and
// "Pocket Notes" (feedback only). No read makes or changes an inbox.
#include "routes/FeedbackInbox.h"
#include "routes/FeedbackTopics.h"

#include "core/Api.h"
#include "routes/AnalyticsStore.h"
#include "routes/Auth.h"
#include "routes/FeedbackSetup.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"
#include "routes/StoreDay.h"
#include "routes/TrackedApps.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <mutex>
#include <vector>

namespace standin {

namespace {

// These limits are both announced by limitsJson() and enforced by the route that posts a reply, so
// a change here moves the two together. The refusal sentence "Up to 5 files per message." spells
// its number out and has to be changed by hand. Sizes are in units of 1024 bytes.
constexpr int kMaxFiles = 5;
constexpr int kMaxImageKb = 10240;
constexpr int kMaxLogKb = 1024;
constexpr int kMaxTotalKb = 24576;
// Counted in graphemes, not in bytes or UTF-16 units. limitsJson() does not report this one, so a
// client learns of it only through the refusal.
constexpr int kMaxMessage = 10000;

// Each statement is guarded by IF NOT EXISTS, so this may run any number of times, and the entry
// points that can come first each call it. The guard also means that a column added to a CREATE
// TABLE here does not reach a table that already exists. AUTOINCREMENT on fb_inboxes matters
// beyond the table itself: it makes SQLite keep the sqlite_sequence row from which the two
// functions that choose inbox ids read the highest id ever used.
void ensureSchema(Db &db)
{
    db.script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS fb_inboxes (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
        "  app_name TEXT NOT NULL, platform TEXT NOT NULL, mode TEXT NOT NULL, verified INTEGER NOT NULL,"
        "  accepting INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS fb_demo_seeded (user_id INTEGER PRIMARY KEY);"
        "CREATE TABLE IF NOT EXISTS fb_threads (id INTEGER PRIMARY KEY AUTOINCREMENT, inbox_id INTEGER NOT NULL,"
        "  category TEXT, status TEXT NOT NULL, preview TEXT NOT NULL, sender TEXT NOT NULL, label TEXT NOT NULL,"
        "  email TEXT, external_user_id TEXT, platform TEXT, app_version TEXT, last_message_at TEXT,"
        "  unread INTEGER NOT NULL, needs_reply INTEGER NOT NULL, review_requested INTEGER NOT NULL,"
        "  cooldown INTEGER NOT NULL DEFAULT 0, context TEXT NOT NULL, removed INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS fb_messages (id INTEGER PRIMARY KEY AUTOINCREMENT, thread_id INTEGER NOT NULL,"
        "  author TEXT NOT NULL, kind TEXT NOT NULL, body TEXT NOT NULL, created_at TEXT, review_clicked_at TEXT);"
        "CREATE TABLE IF NOT EXISTS fb_attachments (id INTEGER PRIMARY KEY AUTOINCREMENT, message_id INTEGER NOT NULL,"
        "  name TEXT NOT NULL, mime TEXT NOT NULL, width INTEGER, height INTEGER, content BLOB NOT NULL);"
        "CREATE TABLE IF NOT EXISTS fb_blocked (inbox_id INTEGER NOT NULL, sender TEXT NOT NULL);"
        // Every list reads one account's inboxes, their conversations, a conversation's messages
        // and a message's files: without these each of them scans every account's rows. Made
        // here for a data folder of an earlier run too.
        "CREATE INDEX IF NOT EXISTS fb_inboxes_user ON fb_inboxes(user_id);"
        "CREATE INDEX IF NOT EXISTS fb_threads_inbox ON fb_threads(inbox_id, last_message_at);"
        "CREATE INDEX IF NOT EXISTS fb_messages_thread ON fb_messages(thread_id);"
        "CREATE INDEX IF NOT EXISTS fb_attachments_message ON fb_attachments(message_id);"
        "CREATE INDEX IF NOT EXISTS fb_blocked_inbox ON fb_blocked(inbox_id, sender);"));
}

// ---- made-up content ----------------------------------------------------------------------

void feedbackPutU32(QByteArray &out, quint32 v)
{
    // Highest byte first, the order PNG uses for its lengths, sizes and checksums: 390 (0x186) is
    // written as 00 00 01 86.
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// The CRC-32 that closes a PNG chunk, taken over a byte at a time with a table of 256 remainders.
// A viewer recomputes it and may reject the picture when it differs.
quint32 feedbackCrc32(const QByteArray &data)
{
    static quint32 table[256];
    static bool ready = false;
    if (!ready) {
        for (quint32 n = 0; n < 256; ++n) {
            // Eight shift steps, one for each bit of the index, give the remainder of a single
            // byte; the loop over the data then needs one lookup per byte instead of eight steps.
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    // Starting from all ones and inverting at the end are part of this CRC's definition. With a
    // start of zero, leading zero bytes would not change the result.
    quint32 c = 0xffffffffu;
    for (const char ch : data)
        c = table[(c ^ quint8(ch)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// A made-up phone screenshot: a tinted status bar, a header and a few content bars. The picture
// depends on the seed's tint and bar length alone: each is drawn once and kept (every seeding of
// an inbox draws the same ones).
QByteArray drawScreenshotPng(int w, int h, quint64 seed);
// The key is made of the size and the two remainders that drawScreenshotPng() takes from the seed.
// Seeds 3 and 1403 both give 3 and 3, so they share one picture. Whatever else the drawing comes
// to use of the seed must join the key, or a picture drawn for another seed would be returned.
// Entries are not evicted, but one size can have 1400 of them at most.
QByteArray screenshotPng(int w, int h, quint64 seed)
{
    static std::mutex lock;
    static QHash<QString, QByteArray> kept;
    const QString key = QStringLiteral("%1x%2/%3/%4").arg(w).arg(h).arg(seed % 200).arg(seed % 7);
    {
        // The lock covers the lookup and the return of the copy, because another thread's insert
        // may rehash the table under the iterator. The copy is cheap, since QByteArray shares its
        // data.
        const std::lock_guard guard(lock);
        if (const auto it = kept.constFind(key); it != kept.constEnd())
            return *it;
    }
    // Drawn with the lock released, so that a slow drawing does not hold up callers whose picture
    // is already kept. Two threads that miss the same key both draw it, and the later insert
    // replaces the earlier one.
    QByteArray png = drawScreenshotPng(w, h, seed);
    const std::lock_guard guard(lock);
    kept.insert(key, png);
    return png;
}

// Builds the whole file in memory: raw pixel rows first, then the signature and the three chunks a
// plain PNG needs, in their required order of IHDR, IDAT and IEND.
QByteArray drawScreenshotPng(int w, int h, quint64 seed)
{
    // Ranges from 30 to 229. Blue is derived from it as 255 - hue / 2, which runs from 240 down to
    // 141, so both values fit in a byte.
    const int hue = int(seed % 200) + 30;
    // A row is one filter byte followed by three bytes a pixel: at 390 by 544 that is 1171 bytes a
    // row and 637,024 in all. The buffer starts uninitialized, so the loops below must write
    // exactly this many bytes; a change to the pixel layout has to change this size too.
    QByteArray raw((w * 3 + 1) * h, Qt::Uninitialized);
    char *at = raw.data();
    for (int y = 0; y < h; ++y) {
        *at++ = '\0';
        for (int x = 0; x < w; ++x) {
            int r = 246, g = 246, b = 248;
            // At 390 by 544 the tinted bar is the first 45 rows. Below it the height is cut into
            // bands of 54 rows, and the odd ones are grey from x = 40 up to x = 350, shortened by
            // 9 pixels for each step of seed % 7. The height must be at least 10, because h / 10
            // is a divisor.
            if (y < h / 12) {
                r = hue; g = 120; b = 255 - hue / 2;
            } else if ((y / (h / 10)) % 2 == 1 && x > w / 10 && x < w * 9 / 10 - int(seed % 7) * (w / 40)) {
                r = 215; g = 218; b = 226;
            }
            *at++ = char(r);
            *at++ = char(g);
            *at++ = char(b);
        }
    }
    // A PNG must begin with these eight bytes, before its first chunk.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The length counts the data alone, while the checksum covers the type and the data together;
    // that is why the two are joined before feedbackCrc32() sees them.
    auto chunk = [&png](const char *type, const QByteArray &data) {
        feedbackPutU32(png, quint32(data.size()));
        const QByteArray body = QByteArray(type) + data;
        png.append(body);
        feedbackPutU32(png, feedbackCrc32(body));
    };
    QByteArray header;
    feedbackPutU32(header, quint32(w));
    feedbackPutU32(header, quint32(h));
    // Bit depth 8 and colour type 2 mean three bytes of RGB a pixel, which is how the rows above
    // were laid out. The three zeros are the standard compression, the standard filter set and no
    // interlacing.
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    chunk("IHDR", header);
    chunk("IDAT", qCompress(raw, 6).mid(4));  // qCompress puts a length before the zlib stream
    chunk("IEND", QByteArray());
    return png;
}

// These times are compared as text, by MAX(created_at) when an inbox is seeded and by the ORDER BY
// of the list. That works only while they all keep one format and one time zone, with the largest
// unit first.
QString isoAgo(const QDateTime &now, qint64 minutes)
{
    return now.addSecs(-minutes * 60).toString(Qt::ISODate);
}

// Twelve names serve the 24 sender numbers that seeding uses, so senders 0 and 12 show the same
// label. They are told apart by their sender key and by the number in their e-mail address.
const QStringList kNames{QStringLiteral("Maya Chen"), QStringLiteral("Jonas Weber"), QStringLiteral("Priya Raman"),
                         QStringLiteral("Guest 7"), QStringLiteral("Leo Martins"), QStringLiteral("Anonymous"),
                         QStringLiteral("Sofia Rossi"), QStringLiteral("Tom\u00e1s Novak"), QStringLiteral("Hannah O\u2019Neil"),
                         QStringLiteral("Kwame Mensah"), QStringLiteral("Mei Tanaka"), QStringLiteral("Aleksandra Wi\u015bniewska-Kowalczyk, Product Research Lead")};

// Adds the message row and nothing more: the conversation's last_message_at, status and flags are
// left to the caller. An empty createdAt is stored as NULL, which detailJson() then leaves out.
qint64 addMessage(Db &db, qint64 threadId, const QString &author, const QString &kind, const QString &body,
                  const QString &createdAt, const QVariant &clickedAt = {})
{
    db.exec(QStringLiteral("INSERT INTO fb_messages(thread_id, author, kind, body, created_at, review_clicked_at) VALUES(?,?,?,?,?,?)"),
            {threadId, author, kind, body, createdAt.isEmpty() ? QVariant() : QVariant(createdAt), clickedAt});
    // Read straight after the insert, because any further insert on the connection would change
    // it. Callers need the id to hang attachments on the message.
    return db.lastInsertId();
}

// A width or height of 0 means it is not known and is stored as NULL, so the answer carries no
// such key. Files sent with a reply are kept this way; the seeded screenshots pass their real
// size.
void addAttachment(Db &db, qint64 messageId, const QString &name, const QString &mime, const QByteArray &content, int w = 0, int h = 0)
{
    db.exec(QStringLiteral("INSERT INTO fb_attachments(message_id, name, mime, width, height, content) VALUES(?,?,?,?,?,?)"),
            {messageId, name, mime, w > 0 ? QVariant(w) : QVariant(), h > 0 ? QVariant(h) : QVariant(), content});
}

// The platform code a conversation from an app on store `storePlatform` carries.
QString threadPlatformOf(const QString &storePlatform)
{
    if (storePlatform == QLatin1String("android"))
        return QStringLiteral("android");
    if (storePlatform == QLatin1String("mac"))
        return QStringLiteral("macos");
    // Whatever is neither "android" nor "mac" counts as iOS, an unknown store included.
    return QStringLiteral("ios");
}

// Works in passes because later values lean on earlier ones: first the age of each conversation,
// then each sender's oldest age and the moment they were first seen, and only then the rows. Most
// choices follow from the row's index or from draws keyed by the inbox id, while the times count
// back from api.now(). It does not look for conversations already there, so a second call for an
// inbox adds a second set.
void seedConversations(Api &api, qint64 inboxId, const NewFeedbackInbox &inbox)
{
    Db &db = api.db();
    const QDateTime now = api.now();
    const QString inboxKey = QString::number(inboxId);
    // Rows 24 to 29 of each thirty fall back to senders 12 to 17. In an inbox of 90, sender 0
    // therefore has rows 0, 30 and 60, while sender 12 has 12, 24, 42, 54, 72 and 84.
    const auto senderOf = [](int i) { return i % 30 < 24 ? i % 30 : (i % 30) - 12; };  // some senders write more than once
    // How many minutes ago each conversation's last message came.
    std::vector<qint64> ages(size_t(std::max(0, inbox.conversations)));
    for (int i = 0; i < inbox.conversations; ++i)
        ages[size_t(i)] = qint64(i) * i * 7 + stableInt({inboxKey, QString::number(i), u"age"}, 0, 50);
    // A sender was first seen before the first message of their oldest conversation, at one
    // moment for all of their conversations.
    QHash<int, qint64> oldestAge;
    for (int i = 0; i < inbox.conversations; ++i) {
        qint64 &oldest = oldestAge[senderOf(i)];
        // The 30 minutes are the distance between a conversation's age and its opening message,
        // which is written that much earlier. A sender not met before starts at 0, so the maximum
        // also works for their first row.
        oldest = std::max(oldest, ages[size_t(i)] + 30);
    }
    const int resolvedShift = stableInt({inboxKey, u"resolved"}, 0, 2);
    QHash<int, QString> firstSeen;
    // At least an hour before the sender's earliest opening message and about three days before it
    // at most, so the context's created_at does not fall after something the sender already wrote.
    for (auto it = oldestAge.cbegin(); it != oldestAge.cend(); ++it)
        firstSeen.insert(it.key(), isoAgo(now, it.value() + stableInt({inboxKey, QString::number(it.key()), u"seen"}, 60, 3 * 24 * 60)));
    for (int i = 0; i < inbox.conversations; ++i) {
        const QString key = QString::number(i);
        // Every third conversation is resolved (60 of 90 stay open), which ones the inbox's own;
        // the other states are drawn for each inbox apart, so two inboxes share a count only where
        // their own rows do.
        const auto draw = [&](QStringView what, int outOf) { return stableInt({inboxKey, key, what}, 0, outOf - 1); };
        const bool resolved = (i + resolvedShift) % 3 == 2;
        const int senderIndex = senderOf(i);
        const QString sender = QStringLiteral("s") + QString::number(senderIndex);
        const QString name = kNames.at(senderIndex % kNames.size());
        // Sent from the app's own platform; now and then without one.
        const QString platform = (i / 2) % 7 == 5 ? QString() : threadPlatformOf(inbox.platform);
        const auto [topics, topicCount] = feedbackTopicsOf(inbox.appName);
        // topicCount is a divisor here and in the wording below, so feedbackTopicsOf() has to give
        // at least one topic.
        const FeedbackTopic &topic = topics[(i + i / 10) % topicCount];  // each run of ten starts at another topic
        // Each run of ten puts the topics in another of their words; the sender files it under
        // the topic's category, or (one in seven) leaves the category out.
        const int wording = (i / topicCount) % 3;
        // Wording 0 takes the topic's main opener, while 1 and 2 take entries 0 and 1 of
        // otherOpeners, so a topic needs at least two of those.
        const QString opener = QString::fromUtf8(wording == 0 ? topic.opener : topic.otherOpeners[wording - 1]);
        const QString category = i % 7 == 5 ? QString() : QString::fromLatin1(topic.category);
        // Decided by the sender's number, not by the row, so that a sender has the same address,
        // or none, in all of their conversations. The external user id follows the same rule.
        const bool hasEmail = senderIndex % 4 != 3;
        const QString email = hasEmail ? name.section(u' ', 0, 0).toLower().remove(u'\u2019') + QStringLiteral("+") + QString::number(senderIndex)
                                             + QStringLiteral("@example.test")
                                       : QString();
        const qint64 ageMinutes = ages[size_t(i)];
        // A feedback-only inbox takes no replies and sends no review requests.
        const bool replies = inbox.mode != QLatin1String("collect");
        // A resolved conversation is not seeded as unread; of the open ones about one in four is.
        const bool unread = !resolved && draw(u"unread", 4) == 0;
        // A resolved conversation in an inbox that takes replies always has a developer's answer,
        // so that it does not look closed without one. Open ones are answered about one time in
        // five.
        const bool developerAnswered = replies && (draw(u"answered", 5) == 0 || resolved);
        // A request needs a resolved conversation, which is the state the review-request route
        // leaves behind, and a click needs a request. Seeded rows so keep to the states that the
        // routes can produce.
        const bool reviewRequested = replies && resolved && draw(u"review", 2) == 0;
        const bool reviewClicked = reviewRequested && draw(u"clicked", 2) == 0;
        // Set whether or not a review was asked for. reviewJson() looks at the cooldown last, so
        // it shows only where replies are on and no request has been sent.
        const bool cooldown = i % 9 == 4;
        // A release the app had when the sender wrote (by the store's today at the latest, as its
        // page has it): the one current then or one of the three before it.
        const QDate wrote = std::min(now.addSecs(-(ageMinutes + 30) * 60).date(), storeToday(api));
        const AppRelease release = appReleaseOn(inbox.appName, wrote, i % 4);
        // Now and then the sender's app reports no version (nor build): the conversation has none.
        const bool versioned = i % 8 != 7;
        const QString version = versioned ? release.version : QString();
        const bool android = inbox.platform == QLatin1String("android");
        const bool mac = inbox.platform == QLatin1String("mac");
        const QJsonObject context{
            {QStringLiteral("platform"), platform.isEmpty() ? QJsonValue() : QJsonValue(platform)},
            {QStringLiteral("app_version"), versioned ? QJsonValue(version) : QJsonValue()},
            {QStringLiteral("build"), versioned ? QJsonValue(QString::number(release.build)) : QJsonValue()},
            {QStringLiteral("os_version"), android ? QStringLiteral("Android 15") : mac ? QStringLiteral("15.%1").arg(i % 4) : QStringLiteral("18.%1").arg(i % 4)},
            {QStringLiteral("device_model"), android ? QStringLiteral("Pixel 9") : mac ? QStringLiteral("Mac15,3") : QStringLiteral("iPhone16,2")},
            {QStringLiteral("locale"), i % 2 ? QStringLiteral("en_GB") : QStringLiteral("de_DE")},
            {QStringLiteral("source"), i % 3 == 0 ? QStringLiteral("hosted_form") : QStringLiteral("sdk")},
            {QStringLiteral("email"), hasEmail ? QJsonValue(email) : QJsonValue()},
            {QStringLiteral("external_user_id"), senderIndex % 2 ? QJsonValue(QStringLiteral("user-%1").arg(1000 + senderIndex)) : QJsonValue()},
            {QStringLiteral("install_id"), QStringLiteral("inst-%1").arg(stableInt({inboxKey, sender}, 10000, 99999))},
            {QStringLiteral("created_at"), firstSeen.value(senderIndex)},
        };
        // Keys without a value are dropped before the context is stored. detailJson() hands the
        // stored object on as it is, so a client sees a missing key there and not a null.
        QJsonObject compact;
        for (auto it = context.begin(); it != context.end(); ++it)
            if (!it->isNull())
                compact.insert(it.key(), *it);
        // The sixteen values must keep the order of the column list. needs_reply is set only for
        // an open, unanswered conversation in an inbox that takes replies. The preview is the
        // opener, and the routes that add a message later do not change it. last_message_at is
        // provisional here and is put right once the messages exist.
        db.exec(QStringLiteral("INSERT INTO fb_threads(inbox_id, category, status, preview, sender, label, email, external_user_id,"
                               " platform, app_version, last_message_at, unread, needs_reply, review_requested, cooldown, context)"
                               " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                {inboxId, category.isEmpty() ? QVariant() : QVariant(category), resolved ? QStringLiteral("resolved") : QStringLiteral("open"),
                 opener, sender, name, hasEmail ? QVariant(email) : QVariant(),
                 senderIndex % 2 ? QVariant(QStringLiteral("user-%1").arg(1000 + senderIndex)) : QVariant(),
                 platform.isEmpty() ? QVariant() : QVariant(platform), versioned ? QVariant(version) : QVariant(),
                 isoAgo(now, ageMinutes), unread ? 1 : 0,
                 (replies && !resolved && !developerAnswered) ? 1 : 0, reviewRequested ? 1 : 0, cooldown ? 1 : 0,
                 QString::fromUtf8(QJsonDocument(compact).toJson(QJsonDocument::Compact))});
        // Taken before the messages and attachments go in, since their inserts move the
        // connection's last id on.
        const qint64 threadId = db.lastInsertId();
        // In minutes before now, a conversation runs: opener at age + 30, developer's answer at
        // age + 10, review request at age + 5, click on it at age + 2, and the sender's last word
        // at the age itself. With an age of 700 the opener is 730 minutes old and the answer 710.
        const qint64 first = addMessage(db, threadId, QStringLiteral("user"), QStringLiteral("message"), opener, isoAgo(now, ageMinutes + 30));
        // Rows 1, 5, 9 and so on. They are all odd, so the height comes out as 544, while the
        // width goes through 590, 790 and 390.
        if (i % 4 == 1) {
            const int w = 390 + (i % 3) * 200;
            const int h = 844 - (i % 2) * 300;
            addAttachment(db, first, QStringLiteral("screenshot-%1.png").arg(i), QStringLiteral("image/png"),
                          screenshotPng(w, h, stableHash({inboxKey, key})), w, h);
        }
        // Rows 3, 9, 15 and so on; row 9 is also a screenshot row, so its opening message carries
        // two files. The log has 40 lines one second apart, from second 00 to second 39.
        if (i % 6 == 3) {
            QByteArray log;
            for (int line = 0; line < 40; ++line)
                log += QStringLiteral("2026-12-16 10:%1:%2 [sync] retry %3 failed: timeout\n")
                           .arg(line / 60, 2, 10, QLatin1Char('0')).arg(line % 60, 2, 10, QLatin1Char('0')).arg(line).toUtf8();
            addAttachment(db, first, QStringLiteral("sync-%1.log").arg(i), QStringLiteral("text/plain"), log);
        }
        // The messages are inserted in the order of their times, because readDetail() lists them
        // by id and not by created_at.
        if (developerAnswered)
            addMessage(db, threadId, QStringLiteral("developer"), QStringLiteral("message"), QString::fromUtf8(topic.answer), isoAgo(now, ageMinutes + 10));
        // Uses the default wording: createFeedbackInbox() calls makeFeedbackInboxSetup() only
        // after the conversations are seeded.
        if (reviewRequested)
            addMessage(db, threadId, QStringLiteral("developer"), QStringLiteral("review_request"),
                       feedbackDefaultReviewRequestMessage(), isoAgo(now, ageMinutes + 5),
                       reviewClicked ? QVariant(isoAgo(now, ageMinutes + 2)) : QVariant());
        // The sender writes again: a second message nobody answered yet, or a reply to the answer
        // in a conversation still open.
        if (!developerAnswered)
            addMessage(db, threadId, QStringLiteral("user"), QStringLiteral("message"), QString::fromUtf8(topic.nudge), isoAgo(now, ageMinutes));
        else if (!resolved && draw(u"reply", 3) == 0) {
            QString reply = QString::fromUtf8(topic.reply);
            // Only some replies name a version. Calling arg() on text without a place marker would
            // change nothing and make Qt print a warning.
            if (reply.contains(QLatin1String("%1")))
                reply = reply.arg(release.version);  // the sender says which release they run
            addMessage(db, threadId, QStringLiteral("user"), QStringLiteral("message"), reply, isoAgo(now, ageMinutes));
        }
        // The conversation's last message is the latest of its messages, however it ended.
        db.exec(QStringLiteral("UPDATE fb_threads SET last_message_at = (SELECT MAX(created_at) FROM fb_messages WHERE thread_id = ?) WHERE id = ?"),
                {threadId, threadId});
    }
}

// The user id is part of the condition, so another account's inbox looks just like one that does
// not exist. ownedThread() builds its ownership check on this.
std::optional<Row> inboxRow(Api &api, qint64 userId, qint64 inboxId)
{
    return api.db().one(QStringLiteral("SELECT * FROM fb_inboxes WHERE id = ? AND user_id = ?"), {inboxId, userId});
}

// Made once and then kept in the settings, because a link can be checked only with the secret that
// signed it. Clearing or changing the setting ends every link already given out. The first call
// writes, so it belongs where settings may be written.
QString linkSecret(Api &api)
{
    QString secret = api.setting(QStringLiteral("feedback.link_secret"));
    if (secret.isEmpty()) {
        secret = randomHex(16);
        api.setSetting(QStringLiteral("feedback.link_secret"), secret);
    }
    return secret;
}

// The separators keep the two numbers apart: without them id 1 with expiry 23 would hash the same
// text as id 12 with expiry 3. The text built here is shared by the side that writes links and the
// side that checks them, so changing it also ends the links already out.
QString signature(const QString &secret, qint64 id, qint64 expires)
{
    return sha256Hex((secret + u'|' + QString::number(id) + u'|' + QString::number(expires)).toUtf8());
}

// The form for checking a link, which fetches the secret itself. FileLinks calls the other one
// with the secret it already holds.
QString signature(Api &api, qint64 id, qint64 expires)
{
    return signature(linkSecret(api), id, expires);
}

// What signed links to files are made of, read while the handler lock is held (the secret is made
// there on first use, once), so that the links can be written out after it is released.
struct FileLinks {
    QString site;
    QString secret;
    qint64 expires = 0;  // the stand-in's now and the links' time to live, in seconds since the epoch

    // The expiry is fixed once here, so all the links of one answer run out together. With a clock
    // at 1000 and the default of 900 seconds they carry 1900, and the file route still accepts
    // them during second 1900.
    explicit FileLinks(Api &api)
        : site(api.siteAddress()), secret(linkSecret(api)),
          expires(api.nowSecs() + api.setting(QStringLiteral("feedback.link_ttl"), QStringLiteral("900")).toLongLong())
    {
    }
    // Works from the three stored values alone and touches neither settings nor database, which is
    // what lets it run after the lock is released.
    QString url(qint64 id) const
    {
        return site + QStringLiteral("/feedback-files/") + QString::number(id) + QStringLiteral("?expires=") + QString::number(expires)
               + QStringLiteral("&sig=") + signature(secret, id, expires);
    }
};

// The app of an inbox; its icon (the one its setup page shows) when the row carries it.
QJsonObject feedbackAppJson(const Row &inbox)
{
    QJsonObject app{{QStringLiteral("name"), inbox.value(QStringLiteral("app_name")).toString()},
                    {QStringLiteral("platform"), inbox.value(QStringLiteral("platform")).toString()}};
    if (const QString icon = inbox.value(QStringLiteral("icon_url")).toString(); !icon.isEmpty())
        app.insert(QStringLiteral("icon_url"), icon);
    return app;
}

// The inbox row with its app's icon.
Row withIcon(Api &api, Db &db, Row inbox)
{
    // fb_inboxes has no icon_url column. The key is added to this copy of the row, where
    // feedbackAppJson() looks for it.
    inbox.insert(QStringLiteral("icon_url"),
                 feedbackInboxIconUrl(api, db, inbox.value(QStringLiteral("id")).toLongLong(), inbox.value(QStringLiteral("app_name")).toString()));
    return inbox;
}

// NULL means the key is left out, while an empty but non-null value is still written. Everything
// goes out as text, so numbers such as an image's width must not pass through here.
void putOptional(QJsonObject &o, const char *key, const QVariant &v)
{
    if (!v.isNull())
        o.insert(QString::fromLatin1(key), v.toString());
}

// The fields shared by the list and the detail answer. The list does not call this but writes the
// same object by hand in appendListedThread(), so a field added, renamed or given another null
// rule here has to be changed there as well.
QJsonObject rowJson(const Row &t, const Row &inbox)
{
    QJsonObject endUser{{QStringLiteral("label"), t.value(QStringLiteral("label")).toString()}};
    putOptional(endUser, "email", t.value(QStringLiteral("email")));
    putOptional(endUser, "external_user_id", t.value(QStringLiteral("external_user_id")));
    QJsonObject o{
        {QStringLiteral("id"), t.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("inbox_id"), t.value(QStringLiteral("inbox_id")).toLongLong()},
        {QStringLiteral("app"), feedbackAppJson(inbox)},
        {QStringLiteral("status"), t.value(QStringLiteral("status")).toString()},
        {QStringLiteral("preview"), t.value(QStringLiteral("preview")).toString()},
        {QStringLiteral("end_user"), endUser},
        {QStringLiteral("unread"), t.value(QStringLiteral("unread")).toInt() != 0},
        // A feedback-only inbox takes no replies: nothing in it waits for one.
        {QStringLiteral("needs_reply"), t.value(QStringLiteral("needs_reply")).toInt() != 0 && inbox.value(QStringLiteral("mode")).toString() != QLatin1String("collect")},
        {QStringLiteral("review_requested"), t.value(QStringLiteral("review_requested")).toInt() != 0},
    };
    putOptional(o, "category", t.value(QStringLiteral("category")));
    putOptional(o, "platform", t.value(QStringLiteral("platform")));
    putOptional(o, "app_version", t.value(QStringLiteral("app_version")));
    // Unlike the optional fields above, this key is always present and is null when there is no
    // time.
    if (!t.value(QStringLiteral("last_message_at")).isNull())
        o.insert(QStringLiteral("last_message_at"), t.value(QStringLiteral("last_message_at")).toString());
    else
        o.insert(QStringLiteral("last_message_at"), QJsonValue());
    return o;
}

// The first reason that fits wins: a feedback-only inbox, then a request already made, then the
// cooldown. The review-request route asks this same function, so what the client was told and what
// the server refuses stay in step.
QJsonObject reviewJson(const Row &t, const Row &inbox)
{
    QJsonObject review;
    const bool collect = inbox.value(QStringLiteral("mode")).toString() == QLatin1String("collect");
    const qint64 id = t.value(QStringLiteral("id")).toLongLong();
    if (collect)
        review.insert(QStringLiteral("blocked_reason"), QStringLiteral("replies_disabled"));
    else if (t.value(QStringLiteral("review_requested")).toInt() != 0)
        review.insert(QStringLiteral("blocked_reason"), QStringLiteral("already_requested"));
    else if (t.value(QStringLiteral("cooldown")).toInt() != 0) {
        review.insert(QStringLiteral("blocked_reason"), QStringLiteral("cooldown"));
        if (id % 2 == 0)
            review.insert(QStringLiteral("cooldown_days"), 30);  // the others leave it to the client's 90
    }
    // Derived from the absence of a reason, so it must come after all the branches that may set
    // one. A new reason then needs only its own branch.
    review.insert(QStringLiteral("allowed"), !review.contains(QStringLiteral("blocked_reason")));
    // The app's store page, as its inbox's setup gives it (readDetail() puts it in the row).
    if (const QString storeUrl = inbox.value(QStringLiteral("store_url")).toString(); !storeUrl.isEmpty())
        review.insert(QStringLiteral("store_url"), storeUrl);
    return review;
}

// The rows a conversation's answer is written from: read under the handler lock, written out
// after it is released.
struct DetailRows {
    Row thread;
    Row inbox;
    QList<Row> messages;
    QHash<qint64, QList<Row>> attachments;  // by message id, each message's in id order
    // The same sender's other conversations in the same inbox, newest id first.
    QList<Row> related;
    FileLinks links;
};

// Does all the reading for a conversation's answer, so that detailJson() needs neither database
// nor settings. Of the attachments only the length is read, not the content: the files themselves
// are fetched through their links. FileLinks may have to store a new secret, which is one more
// reason to call this under the lock.
DetailRows readDetail(Api &api, const Row &t, const Row &inbox)
{
    Db &db = api.db();
    const qint64 id = t.value(QStringLiteral("id")).toLongLong();
    // The values follow the order of the members in DetailRows, so a member added there needs its
    // place here. The three empty lists are filled below.
    DetailRows d{t, withIcon(api, db, inbox), {}, {}, {}, FileLinks(api)};
    // Added to the copy of the row only when the setup has one; reviewJson() leaves the key out
    // otherwise.
    if (const auto storeUrl = feedbackInboxStoreUrl(db, inbox.value(QStringLiteral("id")).toLongLong()))
        d.inbox.insert(QStringLiteral("store_url"), *storeUrl);
    d.messages = db.query(QStringLiteral("SELECT * FROM fb_messages WHERE thread_id = ? ORDER BY id"), {id});
    // The files of all the messages at once: a long conversation costs one query, not one a message.
    for (Row &a : db.query(QStringLiteral("SELECT a.id, a.message_id, a.name, a.mime, a.width, a.height, length(a.content) AS size"
                                          " FROM fb_attachments a JOIN fb_messages m ON m.id = a.message_id WHERE m.thread_id = ?"
                                          " ORDER BY a.id"),
                           {id}))
        d.attachments[a.value(QStringLiteral("message_id")).toLongLong()].append(std::move(a));
    // Leaves out the conversation itself and the removed ones, which could not be opened from here
    // anyway.
    d.related = db.query(QStringLiteral("SELECT id, preview, status, last_message_at FROM fb_threads WHERE inbox_id = ?"
                                        " AND sender = ? AND id <> ? AND removed = 0 ORDER BY id DESC"),
                         {t.value(QStringLiteral("inbox_id")), t.value(QStringLiteral("sender")), id});
    return d;
}

// Starts from rowJson(), so the detail answer has all the fields of a list row, and adds the parts
// that belong to a single conversation.
QJsonObject detailJson(const DetailRows &d)
{
    const Row &t = d.thread;
    const Row &inbox = d.inbox;
    QJsonObject o = rowJson(t, inbox);
    o.insert(QStringLiteral("mode"), inbox.value(QStringLiteral("mode")).toString());
    QJsonArray messages;
    for (const Row &m : d.messages) {
        QJsonArray attachments;
        // A message without files has no entry in the hash; value() then gives an empty list, and
        // the message gets an empty array, not a missing key.
        for (const Row &a : d.attachments.value(m.value(QStringLiteral("id")).toLongLong())) {
            QJsonObject ao{{QStringLiteral("id"), a.value(QStringLiteral("id")).toLongLong()},
                           {QStringLiteral("name"), a.value(QStringLiteral("name")).toString()},
                           {QStringLiteral("mime"), a.value(QStringLiteral("mime")).toString()},
                           {QStringLiteral("size"), a.value(QStringLiteral("size")).toLongLong()},
                           {QStringLiteral("url"), d.links.url(a.value(QStringLiteral("id")).toLongLong())}};
            // Inserted directly and not through putOptional(), which would turn the number into
            // text.
            if (!a.value(QStringLiteral("width")).isNull())
                ao.insert(QStringLiteral("width"), a.value(QStringLiteral("width")).toLongLong());
            if (!a.value(QStringLiteral("height")).isNull())
                ao.insert(QStringLiteral("height"), a.value(QStringLiteral("height")).toLongLong());
            attachments.append(ao);
        }
        QJsonObject mo{{QStringLiteral("id"), m.value(QStringLiteral("id")).toLongLong()},
                       {QStringLiteral("author"), m.value(QStringLiteral("author")).toString()},
                       {QStringLiteral("kind"), m.value(QStringLiteral("kind")).toString()},
                       {QStringLiteral("body"), m.value(QStringLiteral("body")).toString()},
                       {QStringLiteral("attachments"), attachments}};
        putOptional(mo, "created_at", m.value(QStringLiteral("created_at")));
        putOptional(mo, "review_clicked_at", m.value(QStringLiteral("review_clicked_at")));
        messages.append(mo);
    }
    o.insert(QStringLiteral("messages"), messages);
    // Stored as JSON text and parsed back here. Text that does not parse gives an empty object, so
    // the key is present either way.
    o.insert(QStringLiteral("context"), QJsonDocument::fromJson(t.value(QStringLiteral("context")).toString().toUtf8()).object());
    QJsonArray related;
    for (const Row &r : d.related) {
        QJsonObject ro{{QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
                       {QStringLiteral("preview"), r.value(QStringLiteral("preview")).toString()},
                       {QStringLiteral("status"), r.value(QStringLiteral("status")).toString()}};
        putOptional(ro, "last_message_at", r.value(QStringLiteral("last_message_at")));
        related.append(ro);
    }
    o.insert(QStringLiteral("related_threads"), related);
    o.insert(QStringLiteral("review"), reviewJson(t, inbox));
    return o;
}

// Read in three places: the check of a reply's files, the limits told to the client and the
// content type a file is served with. A type added here is accepted, announced and served at once.
const QStringList kFeedbackImageTypes{QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/webp")};
const QStringList kFeedbackLogExtensions{QStringLiteral("txt"), QStringLiteral("log")};
constexpr const char *kFeedbackLogType = "text/plain";

// The type a reply's file is kept as, or nothing for a file that is not one of the accepted
// kinds: a log (".txt" or ".log") sent as plain text (or as bare bytes), or a JPEG, PNG or WebP
// image. A type's parameters (";charset=...") are not part of it.
std::optional<QString> acceptedAttachmentType(const FormPart &f)
{
    // "Image/PNG; name=x" becomes "image/png", so neither case nor parameters decide whether a
    // file is accepted.
    const QString type = f.contentType.section(u';', 0, 0).trimmed().toLower();
    const QString ext = f.filename.section(u'.', -1).toLower();
    // The test for a dot is needed because section(u'.', -1) gives the whole name when there is
    // none: a file called just "log" would otherwise count as a log.
    if (f.filename.contains(u'.') && kFeedbackLogExtensions.contains(ext)) {
        if (type.isEmpty() || type == QLatin1String(kFeedbackLogType) || type == QLatin1String("application/octet-stream"))
            return QString::fromLatin1(kFeedbackLogType);
        // A log name sent with some other type is refused here and does not go on to the image
        // test, so "trace.log" declared as image/png is not accepted.
        return std::nullopt;
    }
    // For images the declared type decides; the file name needs no particular ending.
    if (kFeedbackImageTypes.contains(type))
        return type;
    return std::nullopt;
}

// "attachment" with the file's name: a plain ASCII fallback (quotes, backslashes and anything
// outside printable ASCII replaced) and the exact name in RFC 5987 form.
QString attachmentDisposition(const QString &name)
{
    QString plain;
    // For example, the name plan "b".png becomes plan _b_.png. Quotes would end the quoted value
    // and a line break would end the header line, so both are replaced. The loop goes by UTF-16
    // units, which turns an emoji outside the basic plane into two underscores.
    for (const QChar c : name)
        plain.append(c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\' ? c : QChar(u'_'));
    // Both values go into one arg() call, which fills the markers in a single pass. With two
    // chained calls, a "%2" inside the file's own name would be taken for the second marker.
    return QStringLiteral("attachment; filename=\"%1\"; filename*=UTF-8''%2")
        .arg(plain, QString::fromLatin1(QUrl::toPercentEncoding(name)));
}

QJsonObject limitsJson()
{
    return QJsonObject{{QStringLiteral("max_files"), kMaxFiles},
                       {QStringLiteral("max_image_kb"), kMaxImageKb},
                       {QStringLiteral("max_log_kb"), kMaxLogKb},
                       {QStringLiteral("max_total_kb"), kMaxTotalKb},
                       {QStringLiteral("image_types"), QJsonArray::fromStringList(kFeedbackImageTypes)},
                       {QStringLiteral("log_extensions"), QJsonArray::fromStringList(kFeedbackLogExtensions)}};
}

// The conversation and its inbox when both belong to the user and it was not removed.
std::optional<std::pair<Row, Row>> ownedThread(Api &api, const Call &call)
{
    bool ok = false;
    // A path segment that is not a number gives the same empty result as an unknown id, so callers
    // answer 404 for both.
    const qint64 id = call.param(0).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    const auto t = api.db().one(QStringLiteral("SELECT * FROM fb_threads WHERE id = ? AND removed = 0"), {id});
    if (!t)
        return std::nullopt;
    // A conversation row has no user id of its own: it belongs to whoever owns its inbox, so
    // ownership can be settled only through this second lookup.
    const auto inbox = inboxRow(api, *call.userId, t->value(QStringLiteral("inbox_id")).toLongLong());
    if (!inbox)
        return std::nullopt;
    return std::make_pair(*t, *inbox);
}

// Reads the conversation again by its id, because the row a handler got from ownedThread() was
// taken before its own update and would show the old state. Neither result is tested here, so the
// id must be one that ownedThread() has just confirmed.
Reply detailReply(Api &api, qint64 id)
{
    const auto t = api.db().one(QStringLiteral("SELECT * FROM fb_threads WHERE id = ?"), {id});
    const auto inbox = api.db().one(QStringLiteral("SELECT * FROM fb_inboxes WHERE id = ?"), {t->value(QStringLiteral("inbox_id"))});
    // The conversation is written out from the rows read here with the lock released.
    return Reply::afterUnlock([d = readDetail(api, *t, *inbox)] { return Reply::json(detailJson(d)); });
}

// Without an inbox id it counts over all the inboxes of the account. Removed conversations are not
// counted, even if they were unread when they were removed.
qint64 unreadCount(Api &api, qint64 userId, std::optional<qint64> inboxId = std::nullopt)
{
    QString sql = QStringLiteral("SELECT COUNT(*) AS n FROM fb_threads t JOIN fb_inboxes i ON i.id = t.inbox_id"
                                 " WHERE i.user_id = ? AND t.removed = 0 AND t.unread = 1");
    QVariantList params{userId};
    if (inboxId) {
        sql += QStringLiteral(" AND i.id = ?");
        params.append(*inboxId);
    }
    // A COUNT query gives exactly one row even when nothing matches, so the result is read without
    // a test.
    return api.db().one(sql, params)->value(QStringLiteral("n")).toLongLong();
}

// One answer for an id that is malformed, unknown, removed or another account's, so the caller
// cannot tell these cases apart.
Reply feedbackNotFound()
{
    return Reply::error(404, QStringLiteral("This conversation no longer exists."));
}

} // namespace

// Gives an id that is free among both the feedback and the analytics inboxes, and not below the
// floor. With a highest feedback id of 4, a highest analytics id of 7 and a sequence of 9, a floor
// of 5 gives 10 and a floor of 20 gives 20. It reserves nothing: until a row with the id is
// inserted, a second call gives the same one.
qint64 nextAppInboxId(Api &api, qint64 floor)
{
    // The query below reads the tables of both areas, so both schemas must be in place first.
    // sqlite_sequence itself exists once a table with AUTOINCREMENT has been made.
    ensureSchema(api.db());
    ensureAnalyticsSchema(api);
    // The sequence remembers the ids of deleted inboxes too: an id is never handed out twice.
    const auto top = api.db().one(QStringLiteral(
        "SELECT MAX(COALESCE((SELECT MAX(id) FROM fb_inboxes), 0), COALESCE((SELECT MAX(id) FROM analytics_inboxes), 0),"
        " COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'fb_inboxes'), 0)) AS top"));
    return std::max(floor, (top ? top->value(QStringLiteral("top")).toLongLong() : 0) + 1);
}

// The id of a new inbox: the next one after every inbox id ever handed out, passing over the ids
// analytics apps hold (their feedback inbox, made with the analytics app, takes the same id).
qint64 nextFeedbackInboxId(Api &api)
{
    ensureAnalyticsSchema(api);
    // The highest feedback inbox id used so far, counting deleted ones through the sequence.
    // fb_inboxes must exist by now; createFeedbackInbox() sees to that before it calls this.
    const qint64 base = api.db().one(QStringLiteral(
        "SELECT MAX(COALESCE((SELECT MAX(id) FROM fb_inboxes), 0),"
        " COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'fb_inboxes'), 0)) AS base"))->value(QStringLiteral("base")).toLongLong();
    // The candidates are base + 1 and the number after each analytics id above the base; the
    // smallest that no analytics inbox holds is taken. With a base of 5 and analytics ids 6, 7 and
    // 9 the candidates are 6, 7, 8 and 10, and the answer is 8. There is always an answer, since
    // the number after the highest id is free.
    return api.db().one(QStringLiteral("SELECT MIN(c) AS id FROM (SELECT ? + 1 AS c UNION ALL SELECT id + 1 FROM analytics_inboxes WHERE id > ?)"
                                       " WHERE c NOT IN (SELECT id FROM analytics_inboxes)"),
                        {base, base})->value(QStringLiteral("id")).toLongLong();
}

// Makes the inbox row, then its conversations, then its setup, and returns the id it used. An id
// that is passed in must not belong to a feedback inbox yet: it is the primary key.
qint64 createFeedbackInbox(Api &api, qint64 userId, const NewFeedbackInbox &inbox, std::optional<qint64> id)
{
    ensureSchema(api.db());
    const qint64 inboxId = id ? *id : nextFeedbackInboxId(api);
    // The id is given explicitly even when it was chosen here. SQLite raises the sequence of an
    // AUTOINCREMENT table for explicit ids too, so later choices know of it even after the row is
    // deleted.
    api.db().exec(QStringLiteral("INSERT INTO fb_inboxes(id, user_id, app_name, platform, mode, verified, accepting) VALUES(?,?,?,?,?,?,?)"),
                  {inboxId, userId, inbox.appName, inbox.platform, inbox.mode, inbox.verified ? 1 : 0, inbox.accepting ? 1 : 0});
    seedConversations(api, inboxId, inbox);
    makeFeedbackInboxSetup(api, inboxId);
    return inboxId;
}

// For an inbox whose row the caller has already made: it adds the conversations and neither row
// nor setup. It does not call ensureSchema(), so the tables must exist.
void seedFeedbackConversations(Api &api, qint64 inboxId, const NewFeedbackInbox &inbox)
{
    seedConversations(api, inboxId, inbox);
}

void seedDemoFeedbackInboxes(Api &api)
{
    ensureSchema(api.db());
    // Without a demo account nothing is done and nothing is marked, so a call made after the
    // account exists can still seed it.
    const auto user = api.db().one(QStringLiteral("SELECT id FROM users WHERE email = ?"), {QString::fromLatin1(demoEmail)});
    if (!user)
        return;
    const qint64 userId = user->value(QStringLiteral("id")).toLongLong();
    // The mark has its own table and is not guessed from the inboxes present, so demo inboxes that
    // were deleted are not brought back by the next call.
    if (api.db().one(QStringLiteral("SELECT user_id FROM fb_demo_seeded WHERE user_id = ?"), {userId}))
        return;
    api.db().exec(QStringLiteral("INSERT INTO fb_demo_seeded(user_id) VALUES(?)"), {userId});
    createFeedbackInbox(api, userId, {QStringLiteral("Focus Timer"), QStringLiteral("ios"), QStringLiteral("conversation"), 90});
    createFeedbackInbox(api, userId, {QStringLiteral("Pocket Notes"), QStringLiteral("android"), QStringLiteral("collect"), 90});
}

namespace {

// A listed conversation as rowJson() writes it, from the columns threadList() reads.
void appendListedThread(QByteArray &out, const Db::Columns &c, const QHash<qint64, QByteArray> &icons)
{
    // These helpers write the comma in front of their own key, so they can be used only after an
    // object's first member. That is why "id" and "label" are written out by hand before them. The
    // keys go out unescaped and must be plain names; the values go through appendJsonString().
    const auto text = [&](const char *key, int column) {
        out.append(",\"").append(key).append("\":");
        appendJsonString(out, c.text(column));
    };
    const auto optionalText = [&](const char *key, int column) {
        if (!c.isNull(column))
            text(key, column);
    };
    const auto flag = [&](const char *key, int column) { out.append(",\"").append(key).append(c.integer(column) != 0 ? "\":true" : "\":false"); };
    // The columns are read by position: 0 to 13 come from the conversation, and 14 and 15 are the
    // name and platform of the inbox's app. A column put into the middle of threadList()'s SELECT
    // shifts all the numbers after it, so a new one belongs at the end.
    out.append("{\"id\":").append(QByteArray::number(c.integer(0)));
    out.append(",\"inbox_id\":").append(QByteArray::number(c.integer(1)));
    out.append(",\"app\":{\"name\":");
    appendJsonString(out, c.text(14));
    out.append(",\"platform\":");
    appendJsonString(out, c.text(15));
    // An inbox without an icon gets no key at all, the same as in feedbackAppJson().
    if (const QByteArray icon = icons.value(c.integer(1)); !icon.isEmpty()) {
        out.append(",\"icon_url\":");
        appendJsonString(out, icon);
    }
    out.append('}');
    text("status", 2);
    text("preview", 3);
    out.append(",\"end_user\":{\"label\":");
    appendJsonString(out, c.text(4));
    optionalText("email", 5);
    optionalText("external_user_id", 6);
    out.append('}');
    flag("unread", 7);
    // The query has already combined this column with the inbox's mode, so no further test for
    // "collect" is needed here.
    flag("needs_reply", 8);
    flag("review_requested", 9);
    optionalText("category", 10);
    optionalText("platform", 11);
    optionalText("app_version", 12);
    // Written as an explicit null and not left out, which matches rowJson().
    if (c.isNull(13))
        out.append(",\"last_message_at\":null");
    else
        text("last_message_at", 13);
    out.append('}');
}

// What the conversation list is narrowed by: a status (open by default), and the categories a
// conversation is filed under (the codes of the inbox's category table).
const Choices kListStatuses{{QStringLiteral("open"), QStringLiteral("resolved"), QStringLiteral("all")},
                            QStringLiteral("Choose the status open, resolved or all.")};
// What a conversation can be set to. "all" is missing because it is a way to filter the list and
// not a state to store.
const Choices kThreadStatuses{{QStringLiteral("open"), QStringLiteral("resolved")}, QStringLiteral("The status must be open or resolved.")};
// The sentence repeats the codes by hand, so a new category has to be added in both places.
const Choices kCategories{{QStringLiteral("bug"), QStringLiteral("idea"), QStringLiteral("question"), QStringLiteral("praise"), QStringLiteral("billing"),
                           QStringLiteral("other")},
                          QStringLiteral("Choose the category bug, idea, question, praise, billing or other.")};

// One page of an account's conversations, written out as its rows are read. Reads only: answered
// beside the other handlers once the account's demo inboxes are known to be in place.
Reply threadList(Api &api, Db &db, const Call &call)
{
    // The parameters are checked one after another before the list is queried, and the first
    // refusal is returned. A call with several bad parameters therefore hears about one at a time,
    // in this order, starting with the platform.
    const Checked<QString> platform = askedQuery(db, call, "platform", Asked::senderPlatform);
    if (!platform)
        return platform.refusal();
    const Checked<qint64> offset = askedQueryNumber(call, "offset", Asked::offset, 0);
    if (!offset)
        return offset.refusal();
    const Checked<qint64> limit = askedQueryNumber(call, "limit", Asked::limit, 50);
    if (!limit)
        return limit.refusal();
    // Limited to the caller's own inboxes, so the id of another account's inbox is refused as one
    // that no longer exists.
    const auto ownInbox = [&](qint64 id) { return db.one(QStringLiteral("SELECT id FROM fb_inboxes WHERE id = ? AND user_id = ?"), {id, *call.userId}).has_value(); };
    const Checked<std::optional<qint64>> inbox = askedQueryId(call, "inbox", ownInbox, QStringLiteral("This inbox no longer exists."));
    if (!inbox)
        return inbox.refusal();
    // Without the parameter only open conversations are listed; a client has to ask for "all" to
    // see the resolved ones among them.
    const Checked<QString> status = askedQueryChoice(call, "status", kListStatuses, QStringLiteral("open"));
    if (!status)
        return status.refusal();
    const Checked<QString> category = askedQueryChoice(call, "category", kCategories);
    if (!category)
        return category.refusal();
    const Checked<bool> needsReply = askedQueryFlag(call, "needs_reply");
    if (!needsReply)
        return needsReply.refusal();
    // The columns a list row shows (not the context, the longest text of a conversation), in the
    // order appendListedThread() reads them.
    QString sql = QStringLiteral("SELECT t.id, t.inbox_id, t.status, t.preview, t.label, t.email, t.external_user_id, t.unread,"
                                 " (t.needs_reply AND i.mode <> 'collect') AS needs_reply, t.review_requested, t.category, t.platform, t.app_version, t.last_message_at,"
                                 " i.app_name, i.platform AS app_platform FROM fb_threads t JOIN fb_inboxes i ON i.id = t.inbox_id WHERE i.user_id = ? AND t.removed = 0");
    // The markers are filled by position, so each condition added below must append its values in
    // the same step and in the same order.
    QVariantList params{*call.userId};
    // The outer star opens the checked result and the inner one the optional id, which is empty
    // when the call named no inbox.
    if (*inbox) {
        sql += QStringLiteral(" AND t.inbox_id = ?");
        params.append(**inbox);
    }
    if (*status != QLatin1String("all")) {
        sql += QStringLiteral(" AND t.status = ?");
        params.append(*status);
    }
    if (!category->isEmpty()) {
        sql += QStringLiteral(" AND t.category = ?");
        params.append(*category);
    }
    if (!platform->isEmpty()) {
        sql += QStringLiteral(" AND t.platform = ?");
        params.append(*platform);
    }
    // A false flag narrows nothing: it does not ask for the conversations that need no reply. The
    // mode is tested again because the stored column does not take it into account.
    if (*needsReply)
        sql += QStringLiteral(" AND t.needs_reply = 1 AND i.mode <> 'collect'");
    // A search of blanks alone counts as no search. Otherwise the trimmed text must occur in at
    // least one of the four places, whatever the case of its ASCII letters, which are the ones
    // SQLite's own lower() folds.
    if (const auto q = call.query("q"); q && !q->trimmed().isEmpty()) {
        // Matched as plain text (no pattern characters) over previews, bodies, e-mails, user ids.
        sql += QStringLiteral(" AND (instr(lower(t.preview), lower(?1x)) > 0 OR instr(lower(coalesce(t.email, '')), lower(?1x)) > 0"
                              " OR instr(lower(coalesce(t.external_user_id, '')), lower(?1x)) > 0 OR EXISTS (SELECT 1 FROM fb_messages m"
                              " WHERE m.thread_id = t.id AND instr(lower(m.body), lower(?1x)) > 0))");
        // "?1x" only marks the spots and is not valid SQL. Each becomes a plain marker, so the
        // text has to be bound once for each occurrence: four in the condition, four turns of the
        // loop.
        sql.replace(QStringLiteral("?1x"), QStringLiteral("?"));
        for (int k = 0; k < 4; ++k)
            params.append(q->trimmed());
    }
    // Counted before the order and the page limits are added, while the parameters still match the
    // query, so the total covers all pages.
    const qint64 total = db.one(QStringLiteral("SELECT COUNT(*) AS n FROM (") + sql + QStringLiteral(")"), params)
                             ->value(QStringLiteral("n")).toLongLong();
    // "IS NULL" is 0 for a dated row and 1 for an undated one, which puts the undated ones last.
    // The id settles equal times, so the order is fixed and a row does not move between pages by
    // chance.
    sql += QStringLiteral(" ORDER BY t.last_message_at IS NULL, t.last_message_at DESC, t.id DESC LIMIT ? OFFSET ?");
    params << *limit << *offset;
    // Each inbox's app icon once, not once a row.
    QHash<qint64, QByteArray> icons;
    for (const Row &i : db.query(QStringLiteral("SELECT id, app_name FROM fb_inboxes WHERE user_id = ?"), {*call.userId}))
        icons.insert(i.value(QStringLiteral("id")).toLongLong(),
                     feedbackInboxIconUrl(api, db, i.value(QStringLiteral("id")).toLongLong(), i.value(QStringLiteral("app_name")).toString()).toUtf8());
    Reply reply;
    // Room for about 400 bytes a row, to save repeated growth. A limit of 50 with 60 matches
    // reserves 50 * 400 + 256 = 20,256 bytes. It is only an estimate; longer rows still fit.
    reply.body.reserve(qsizetype(std::min(*limit, total)) * 400 + 256);
    reply.body.append("{\"threads\":[");
    qint64 listed = 0;
    // The rows go straight into the body without being collected first. The counter places the
    // commas and afterwards tells how many rows this page really had.
    db.each(sql, params, [&](const Db::Columns &c) {
        if (listed++ > 0)
            reply.body.append(',');
        appendListedThread(reply.body, c, icons);
    });
    // Written out once per process, which works because limitsJson() is made of constants only.
    static const QByteArray limits = QJsonDocument(limitsJson()).toJson(QJsonDocument::Compact);
    reply.body.append("],\"total\":").append(QByteArray::number(total));
    reply.body.append(",\"attachment_limits\":").append(limits);
    // With 90 matches and a limit of 50, the first page gives 50 as the next offset. The second,
    // from offset 50, lists 40 and reaches 90, so it gives null and the client stops.
    reply.body.append(",\"next_offset\":").append(*offset + listed < total ? QByteArray::number(*offset + listed) : QByteArrayLiteral("null"));
    reply.body.append('}');
    return reply;
}

} // namespace

// The routes on one conversation share a shape: ownedThread() finds it or the answer is 404, the
// handler makes its change, and detailReply() answers with the new state; spam and delete answer
// with a short confirmation instead. The handlers read *call.userId without testing it, so they
// depend on the default auth of the registration calls letting in only calls that have a user. The
// Api must outlive the routes, which keep a pointer to it.
void registerFeedbackInboxRoutes(Api &api)
{
    Api *a = &api;
    ensureSchema(api.db());

    api.get(QStringLiteral("inbox/inboxes"), [a](const Call &call) {
        QJsonArray inboxes;
        for (const Row &i : a->db().query(QStringLiteral("SELECT * FROM fb_inboxes WHERE user_id = ? ORDER BY id"), {*call.userId})) {
            const qint64 id = i.value(QStringLiteral("id")).toLongLong();
            // The unread count is queried for each inbox in turn, so the cost of this answer grows
            // with the number of inboxes.
            inboxes.append(QJsonObject{{QStringLiteral("id"), id},
                                       {QStringLiteral("app"), feedbackAppJson(withIcon(*a, a->db(), i))},
                                       {QStringLiteral("verified"), i.value(QStringLiteral("verified")).toInt() != 0},
                                       {QStringLiteral("unread_count"), unreadCount(*a, *call.userId, id)},
                                       {QStringLiteral("accepting"), i.value(QStringLiteral("accepting")).toInt() != 0},
                                       {QStringLiteral("mode"), i.value(QStringLiteral("mode")).toString()}});
        }
        return Reply::json(QJsonObject{{QStringLiteral("inboxes"), inboxes}});
    });

    // threadList() takes its Db as an argument, so one body serves both callbacks: the one that is
    // handed a Db and the one that uses the Api's own. The first returns an optional because the
    // signature asks for it, but it always holds an answer.
    api.getReading(
        QStringLiteral("inbox/threads"),
        [a](const Call &call, Db &db) -> std::optional<Reply> { return threadList(*a, db, call); },
        [a](const Call &call) { return threadList(*a, a->db(), call); });

    api.get(QStringLiteral("inbox/threads/:id"), [a](const Call &call) {
        const auto owned = ownedThread(*a, call);
        if (!owned)
            return feedbackNotFound();
        const qint64 id = owned->first.value(QStringLiteral("id")).toLongLong();
        // Opening a conversation marks it as read, so this GET writes. It happens before the rows
        // are read again, and the answer therefore already says unread is false.
        a->db().exec(QStringLiteral("UPDATE fb_threads SET unread = 0 WHERE id = ?"), {id});
        return detailReply(*a, id);
    });

    api.patch(QStringLiteral("inbox/threads/:id"), [a](const Call &call) {
        const auto owned = ownedThread(*a, call);
        if (!owned)
            return feedbackNotFound();
        const Checked<QString> status = askedFieldChoice(call.body(), "status", kThreadStatuses);
        // Two different failures: a value that is not a status brings its own refusal, while a
        // missing one passes the check as empty text and is refused here with the same sentence.
        if (!status || status->isEmpty())
            return status ? fieldRefusal(QStringLiteral("status"), kThreadStatuses.message) : status.refusal();
        const qint64 id = owned->first.value(QStringLiteral("id")).toLongLong();
        // Resolving clears needs_reply. Opening the conversation again does not bring it back,
        // since the old value was overwritten. The status is bound twice, once to store it and
        // once for the comparison.
        a->db().exec(QStringLiteral("UPDATE fb_threads SET status = ?, needs_reply = CASE WHEN ? = 'resolved' THEN 0 ELSE needs_reply END"
                                    " WHERE id = ?"),
                     {*status, *status, id});
        return detailReply(*a, id);
    });

    api.post(QStringLiteral("inbox/threads/:id/review-request"), [a](const Call &call) {
        const auto owned = ownedThread(*a, call);
        if (!owned)
            return feedbackNotFound();
        // The rule the client was shown is applied again to the current row, so a second request
        // for the same conversation is refused as already made.
        const QJsonObject review = reviewJson(owned->first, owned->second);
        if (!review.value(QStringLiteral("allowed")).toBool())
            return Reply::error(422, QStringLiteral("A review request cannot be sent for this conversation."));
        const qint64 id = owned->first.value(QStringLiteral("id")).toLongLong();
        const QString now = isoNow(*a);
        // The inbox's own wording when its settings have one.
        const auto custom = a->db().one(QStringLiteral("SELECT review_request_message FROM fb_inbox_setup WHERE inbox_id = ?"),
                                        {owned->second.value(QStringLiteral("id"))});
        // Falls back to the default when the inbox has no setup row and when the stored text is
        // NULL or empty, since both read as an empty string.
        const QString text = custom && !custom->value(QStringLiteral("review_request_message")).toString().isEmpty()
                                 ? custom->value(QStringLiteral("review_request_message")).toString()
                                 : feedbackDefaultReviewRequestMessage();
        // The message and the conversation get the same time, so last_message_at equals the
        // created_at of the newest message.
        addMessage(a->db(), id, QStringLiteral("developer"), QStringLiteral("review_request"), text, now);
        // Asking for a review closes the conversation: "Resolve & ask for a review".
        a->db().exec(QStringLiteral("UPDATE fb_threads SET review_requested = 1, status = 'resolved', needs_reply = 0, last_message_at = ?"
                                    " WHERE id = ?"),
                     {now, id});
        return detailReply(*a, id);
    });

    api.post(QStringLiteral("inbox/threads/:id/messages"), [a](const Call &call) {
        const auto owned = ownedThread(*a, call);
        if (!owned)
            return feedbackNotFound();
        // Tested before the form is parsed, so a reply to a feedback-only inbox is refused
        // whatever it carries.
        if (owned->second.value(QStringLiteral("mode")).toString() == QLatin1String("collect"))
            return Reply::error(422, QStringLiteral("Replies are off for this app (feedback only)."));
        QString message;
        bool resolve = false;
        QList<FormPart> files;
        bool wellFormed = true;
        const QList<FormPart> parts = call.formParts(&wellFormed);
        if (!wellFormed)
            return Reply::error(400, QStringLiteral("A part of the form has a control character in its headers."));
        // The parts may come in any order. If "message" or "resolve" is sent twice the last one
        // counts, and parts with other names are ignored. A form without a message leaves the text
        // empty, which is caught below.
        for (const FormPart &part : parts) {
            if (part.name == QLatin1String("message"))
                message = QString::fromUtf8(part.content);
            else if (part.name == QLatin1String("resolve"))
                resolve = part.content == "1";
            else if (part.name == QLatin1String("attachments[]"))
                files.append(part);
        }
        if (const auto problem = keptTextProblem(message, QStringLiteral("The message"), true))
            return fieldRefusal(QStringLiteral("message"), *problem);
        // Trimmed for this test only: a message that passes is stored with its blanks and line
        // breaks as sent.
        if (message.trimmed().isEmpty())
            return Reply::validation(QJsonObject{{QStringLiteral("message"), QJsonArray{QStringLiteral("Write a message.")}}});
        if (graphemeCount(message) > kMaxMessage)  // characters as the user sees them
            return Reply::validation(QJsonObject{{QStringLiteral("message"), QJsonArray{QStringLiteral("The message is too long.")}}});
        if (files.size() > kMaxFiles)
            return Reply::validation(QJsonObject{{QStringLiteral("attachments"), QJsonArray{QStringLiteral("Up to 5 files per message.")}}});
        // All files are checked before anything is inserted, so a refused reply leaves neither a
        // message nor some of its files behind. storedTypes grows in step with files, because the
        // insert loop pairs the two by index.
        qint64 total = 0;
        QStringList storedTypes;
        for (const FormPart &f : files) {
            const std::optional<QString> type = acceptedAttachmentType(f);
            if (!type)
                return Reply::validation(QJsonObject{{QStringLiteral("attachments"), QJsonArray{QString(f.filename + QStringLiteral(" is not an accepted file."))}}});
            const bool log = *type == QLatin1String(kFeedbackLogType);
            // A file of exactly the limit passes: a log may have 1024 * 1024 = 1,048,576 bytes,
            // and one byte more is refused.
            if (f.content.size() > qint64(log ? kMaxLogKb : kMaxImageKb) * 1024)
                return Reply::validation(QJsonObject{{QStringLiteral("attachments"), QJsonArray{QString(f.filename + QStringLiteral(" is too large."))}}});
            total += f.content.size();
            storedTypes.append(*type);
        }
        // Needed beside the limit for single files: three images of 10,240 KB each pass on their
        // own but come to 30,720 KB, more than the 24,576 allowed together.
        if (total > qint64(kMaxTotalKb) * 1024)
            return Reply::validation(QJsonObject{{QStringLiteral("attachments"), QJsonArray{QStringLiteral("The files are too large together.")}}});
        const qint64 id = owned->first.value(QStringLiteral("id")).toLongLong();
        const QString now = isoNow(*a);
        // Inserted before the files, which need its id.
        const qint64 messageId = addMessage(a->db(), id, QStringLiteral("developer"), QStringLiteral("message"), message, now);
        // Stored with the type acceptedAttachmentType() settled on, not the one sent: a log sent
        // as bare bytes is kept as text/plain. No width or height is passed, so a reply's images
        // are listed without them.
        for (qsizetype i = 0; i < files.size(); ++i)
            addAttachment(a->db(), messageId, files[i].filename, storedTypes[i], files[i].content);
        // Answering also counts as having read the conversation. Without "resolve" the status
        // stays as it was, so a reply to a resolved conversation does not open it again.
        a->db().exec(QStringLiteral("UPDATE fb_threads SET needs_reply = 0, unread = 0, last_message_at = ?,"
                                    " status = CASE WHEN ? THEN 'resolved' ELSE status END WHERE id = ?"),
                     {now, resolve ? 1 : 0, id});
        return detailReply(*a, id);
    });

    api.post(QStringLiteral("inbox/threads/:id/spam"), [a](const Call &call) {
        const auto owned = ownedThread(*a, call);
        if (!owned)
            return feedbackNotFound();
        const Row &t = owned->first;
        // Blocks the sender's key within this inbox and not the label, which two senders may
        // share.
        a->db().exec(QStringLiteral("INSERT INTO fb_blocked(inbox_id, sender) VALUES(?, ?)"), {t.value(QStringLiteral("inbox_id")), t.value(QStringLiteral("sender"))});
        // Only this conversation is taken away; others from the same sender stay listed. The row
        // is marked and not deleted, so queries that list, count or open conversations must keep
        // their "removed = 0" condition.
        a->db().exec(QStringLiteral("UPDATE fb_threads SET removed = 1 WHERE id = ?"), {t.value(QStringLiteral("id"))});
        return Reply::json(QJsonObject{{QStringLiteral("deleted"), true}, {QStringLiteral("blocked"), true},
                                       {QStringLiteral("message"), QString(QStringLiteral("Marked as spam. ") + t.value(QStringLiteral("label")).toString()
                                                                                + QStringLiteral(" can\u2019t send feedback any more."))}});
    });

    api.del(QStringLiteral("inbox/threads/:id"), [a](const Call &call) {
        const auto owned = ownedThread(*a, call);
        if (!owned)
            return feedbackNotFound();
        // The same mark that the spam route sets, but without blocking the sender, who can still
        // be heard from in other conversations.
        a->db().exec(QStringLiteral("UPDATE fb_threads SET removed = 1 WHERE id = ?"), {owned->first.value(QStringLiteral("id"))});
        return Reply::json(QJsonObject{{QStringLiteral("deleted"), true}});
    });

    api.get(QStringLiteral("inbox/unread-count"), [a](const Call &call) {
        // "inbox.unread_hold" = 1 holds the answer (with the lock released) until it is set back,
        // Api::kMostHoldMs at most: tests of askers that join a request still on its way.
        a->holdWhile([a] { return a->setting(QStringLiteral("inbox.unread_hold")) == QStringLiteral("1"); });
        // Counts over all the account's inboxes, so it equals the sum of the unread_count values
        // in the inbox list.
        return Reply::json(QJsonObject{{QStringLiteral("unread"), unreadCount(*a, *call.userId)}});
    });

    api.post(QStringLiteral("feedback-prompt/dismiss"), [a](const Call &call) {
        // This call is about the feedback prompt alone. The analytics prompt and the usage notice
        // are read first so that they can be handed on to setUserPrompts() together with it.
        const auto prompts = a->db().one(QStringLiteral("SELECT analytics_prompt, analytics_usage_notice FROM user_prompts WHERE user_id = ?"),
                                         {*call.userId});
        // Both stay empty when the user has no row or the column holds nothing, which keeps "not
        // set" apart from a stored false.
        std::optional<bool> analytics;
        std::optional<QJsonObject> notice;
        if (prompts && !prompts->value(QStringLiteral("analytics_prompt")).isNull())
            analytics = prompts->value(QStringLiteral("analytics_prompt")).toLongLong() != 0;
        if (prompts && !prompts->value(QStringLiteral("analytics_usage_notice")).toString().isEmpty())
            notice = QJsonDocument::fromJson(prompts->value(QStringLiteral("analytics_usage_notice")).toString().toUtf8()).object();
        setUserPrompts(*a, *call.userId, false, analytics, notice);
        return Reply::json(QJsonObject{{QStringLiteral("dismissed"), true}});
    });

    // Attachment files: no token; the link's expiry and signature must hold.
    api.page("GET", QStringLiteral("feedback-files/:id"), [a](const Call &call) {
        bool ok = false;
        const qint64 id = call.param(0).toLongLong(&ok);
        // A missing or unreadable expiry becomes 0, which lies in the past and so fails the test
        // below.
        const qint64 expires = call.query("expires").value_or(QString()).toLongLong();
        const QString sig = call.query("sig").value_or(QString());
        // The expiry is part of the signed text, so moving it forward in the address breaks the
        // signature. All failures share one answer, and the database is not asked for a file until
        // the link has passed.
        if (!ok || sig != signature(*a, id, expires) || expires < a->nowSecs())
            return Reply::error(403, QStringLiteral("This link has expired."));
        // Reached only with a valid link, so 404 here means that the file's row is gone while the
        // link was still running.
        const auto row = a->db().one(QStringLiteral("SELECT name, mime, content FROM fb_attachments WHERE id = ?"), {id});
        if (!row)
            return Reply::error(404, QStringLiteral("Not found."));
        // Served as a download of its accepted type only, never as a page of this origin (which
        // also serves the sign-in hand-off pages): the browser must not guess another type.
        const QString mime = row->value(QStringLiteral("mime")).toString();
        Reply r;
        r.body = row->value(QStringLiteral("content")).toByteArray();
        // An image goes out with its stored type and a log as UTF-8 text. A stored type outside
        // the accepted ones falls back to plain bytes.
        r.contentType = kFeedbackImageTypes.contains(mime)        ? mime.toUtf8()
                        : mime == QLatin1String(kFeedbackLogType) ? QByteArray("text/plain; charset=utf-8")
                                                          : QByteArray("application/octet-stream");
        r.withHeader("X-Content-Type-Options", "nosniff");
        r.withHeader("Content-Disposition", attachmentDisposition(row->value(QStringLiteral("name")).toString()).toStdString());
        return r;
    });
}

} // namespace standin
