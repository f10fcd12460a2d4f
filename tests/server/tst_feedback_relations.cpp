// The demo account's feedback inboxes, as the wire gives them (support/RouteWalk.h), and what must
// hold of them:
//   - a conversation comes from its app's platform (an iOS app's from iOS, an Android app's from
//     Android, a Mac app's from macOS), or from none;
//   - a feedback-only inbox holds no developer reply, has sent no review request and has no
//     conversation waiting for a reply;
//   - a conversation is filed under what it says: those that open with the same words carry one
//     category;
//   - two inboxes with conversations do not share all their counts (each tells its own story);
//   - a verified inbox was verified by its app's store: App Store Connect for the App Store and
//     the Mac App Store, Play Console for Google Play;
//   - no conversation is blank: its preview and every message say something;
//   - a conversation with messages lists when its last one came, the latest of its messages;
//   - the list's total counts the conversations its filters match (the open ones by default),
//     the setup's thread count every conversation of the inbox, whatever its state.
#include "support/RouteWalk.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <functional>

namespace feedback_relations {

using testsupport::RouteWalk;
using Violations = QStringList;

// Every conversation of an inbox, page by page.
QJsonArray threadsOf(RouteWalk &walk, qint64 inbox)
{
    QJsonArray all;
    qint64 offset = 0;
    for (int page = 0; page < 50; ++page) {
        const QJsonObject answer = walk.get(QStringLiteral("inbox/threads?status=all&inbox=%1&limit=100&offset=%2").arg(inbox).arg(offset));
        for (const QJsonValue &t : answer[QLatin1String("threads")].toArray())
            all.append(t);
        if (!answer[QLatin1String("next_offset")].isDouble())
            break;
        offset = answer[QLatin1String("next_offset")].toInteger();
    }
    return all;
}

QJsonArray setupInboxes(RouteWalk &walk)
{
    return walk.get(QStringLiteral("inbox/setup"))[QLatin1String("inboxes")].toArray();
}

QString threadPlatformOf(const QString &store)
{
    if (store == QLatin1String("android"))
        return QStringLiteral("android");
    if (store == QLatin1String("mac"))
        return QStringLiteral("macos");
    return QStringLiteral("ios");
}

Violations threadsComeFromTheAppsPlatform(RouteWalk &walk)
{
    Violations out;
    for (const QJsonValue &i : setupInboxes(walk)) {
        const qint64 id = i[QLatin1String("id")].toInteger();
        const QString expected = threadPlatformOf(i[QLatin1String("platform")].toString());
        for (const QJsonValue &t : threadsOf(walk, id)) {
            const QJsonValue platform = t[QLatin1String("platform")];
            if (!platform.isUndefined() && !platform.isNull() && platform.toString() != expected)
                out << QStringLiteral("inbox %1 (%2): thread %3 comes from %4")
                           .arg(id).arg(i[QLatin1String("app")][QLatin1String("name")].toString())
                           .arg(t[QLatin1String("id")].toInteger()).arg(platform.toString());
        }
    }
    return out;
}

Violations feedbackOnlyHoldsNoReply(RouteWalk &walk)
{
    Violations out;
    int collectInboxes = 0;
    for (const QJsonValue &i : setupInboxes(walk)) {
        if (i[QLatin1String("mode")].toString() != QLatin1String("collect"))
            continue;
        ++collectInboxes;
        const qint64 id = i[QLatin1String("id")].toInteger();
        if (const qint64 sent = i[QLatin1String("review_stats")][QLatin1String("sent")].toInteger(); sent != 0)
            out << QStringLiteral("inbox %1: %2 review requests sent").arg(id).arg(sent);
        int replies = 0, requested = 0, waiting = 0;
        for (const QJsonValue &t : threadsOf(walk, id)) {
            if (t[QLatin1String("review_requested")].toBool())
                ++requested;
            const QJsonObject detail = walk.get(QStringLiteral("inbox/threads/%1").arg(t[QLatin1String("id")].toInteger()));
            for (const QJsonValue &m : detail[QLatin1String("messages")].toArray())
                if (m[QLatin1String("author")].toString() == QLatin1String("developer"))
                    ++replies;
            // Replies are off: nothing waits for one ("Needs reply"), in the list or opened.
            waiting += t[QLatin1String("needs_reply")].toBool() || detail[QLatin1String("needs_reply")].toBool();
        }
        if (replies || requested)
            out << QStringLiteral("inbox %1: %2 developer messages, %3 conversations with a review request").arg(id).arg(replies).arg(requested);
        const qint64 filtered = walk.get(QStringLiteral("inbox/threads?status=all&needs_reply=1&inbox=%1").arg(id))[QLatin1String("total")].toInteger();
        if (waiting || filtered)
            out << QStringLiteral("inbox %1 (%2, replies off): %3 conversations need a reply, the \"Needs reply\" filter finds %4")
                       .arg(id).arg(i[QLatin1String("app")][QLatin1String("name")].toString()).arg(waiting).arg(filtered);
    }
    if (collectInboxes == 0)
        out << QStringLiteral("the demo has no feedback-only inbox");
    return out;
}

// A conversation is filed under what it says: the conversations of an inbox that open with the
// same words carry one category (or none, where the sender chose none), one of the inbox's codes.
Violations aCategoryFitsItsText(RouteWalk &walk)
{
    static const QSet<QString> codes{QStringLiteral("bug"), QStringLiteral("idea"), QStringLiteral("question"), QStringLiteral("praise"),
                                     QStringLiteral("billing"), QStringLiteral("other")};
    Violations out;
    int compared = 0;
    for (const QJsonValue &i : setupInboxes(walk)) {
        const qint64 id = i[QLatin1String("id")].toInteger();
        QHash<QString, QSet<QString>> categoriesOf;  // by opening text
        for (const QJsonValue &t : threadsOf(walk, id)) {
            const QJsonValue category = t[QLatin1String("category")];
            if (category.isUndefined() || category.isNull())
                continue;
            if (!codes.contains(category.toString()))
                out << QStringLiteral("inbox %1: thread %2 filed under \"%3\"").arg(id).arg(t[QLatin1String("id")].toInteger()).arg(category.toString());
            categoriesOf[t[QLatin1String("preview")].toString()].insert(category.toString());
        }
        for (auto it = categoriesOf.constBegin(); it != categoriesOf.constEnd(); ++it) {
            ++compared;
            if (it->size() > 1) {
                QStringList filed(it->begin(), it->end());
                filed.sort();
                out << QStringLiteral("inbox %1 (%2): \"%3\" filed as %4").arg(id).arg(i[QLatin1String("app")][QLatin1String("name")].toString(), it.key(),
                                                                              filed.join(QStringLiteral(", ")));
            }
        }
    }
    if (compared == 0)
        out << QStringLiteral("no conversation with a category");
    return out;
}

Violations inboxesTellTheirOwnCounts(RouteWalk &walk)
{
    Violations out;
    QHash<QString, qint64> seen;  // the counts, by the inbox that had them first
    for (const QJsonValue &i : setupInboxes(walk)) {
        const qint64 id = i[QLatin1String("id")].toInteger();
        const QJsonArray threads = threadsOf(walk, id);
        if (threads.isEmpty())
            continue;
        int resolved = 0, needsReply = 0, unread = 0, requested = 0;
        for (const QJsonValue &t : threads) {
            resolved += t[QLatin1String("status")].toString() == QLatin1String("resolved");
            needsReply += t[QLatin1String("needs_reply")].toBool();
            unread += t[QLatin1String("unread")].toBool();
            requested += t[QLatin1String("review_requested")].toBool();
        }
        const QJsonObject stats = i[QLatin1String("review_stats")].toObject();
        const QString counts = QStringLiteral("%1 threads, %2 resolved, %3 needing a reply, %4 unread, %5 asked, %6 sent, %7 clicked")
                                   .arg(threads.size()).arg(resolved).arg(needsReply).arg(unread).arg(requested)
                                   .arg(stats[QLatin1String("sent")].toInteger()).arg(stats[QLatin1String("clicked")].toInteger());
        if (seen.contains(counts))
            out << QStringLiteral("inboxes %1 and %2 both have %3").arg(seen.value(counts)).arg(id).arg(counts);
        else
            seen.insert(counts, id);
    }
    return out;
}

Violations verifiedByTheAppsStore(RouteWalk &walk)
{
    Violations out;
    for (const QJsonValue &i : setupInboxes(walk)) {
        if (!i[QLatin1String("verified")].toBool())
            continue;
        const QString platform = i[QLatin1String("platform")].toString().toLower();
        const QJsonValue source = i[QLatin1String("verification_source")];
        const QJsonValue expected = platform == QLatin1String("android") ? QJsonValue(QStringLiteral("play"))
                                    : platform == QLatin1String("ios") || platform == QLatin1String("mac") ? QJsonValue(QStringLiteral("asc"))
                                                                                                          : QJsonValue();
        const bool same = expected.isNull() ? (source.isNull() || source.isUndefined()) : source == expected;
        if (!same)
            out << QStringLiteral("inbox %1 (%2, %3): verified via %4, not %5")
                       .arg(i[QLatin1String("id")].toInteger()).arg(i[QLatin1String("app")][QLatin1String("name")].toString(), platform,
                            testsupport::answerText(source), testsupport::answerText(expected));
    }
    return out;
}

// Each conversation of every inbox with its messages, asked once for the relations that read them.
struct Conversation {
    qint64 inbox = 0;
    QJsonObject row;       // as the list gives it
    QJsonArray messages;   // as its detail gives them
};

const QList<Conversation> &conversationsOf(RouteWalk &walk)
{
    static QList<Conversation> all;
    if (all.isEmpty())
        for (const QJsonValue &i : setupInboxes(walk)) {
            const qint64 id = i[QLatin1String("id")].toInteger();
            for (const QJsonValue &t : threadsOf(walk, id))
                all.append({id, t.toObject(),
                            walk.get(QStringLiteral("inbox/threads/%1").arg(t[QLatin1String("id")].toInteger()))[QLatin1String("messages")].toArray()});
        }
    return all;
}

Violations noConversationIsBlank(RouteWalk &walk)
{
    Violations out;
    for (const Conversation &c : conversationsOf(walk)) {
        const qint64 id = c.row[QLatin1String("id")].toInteger();
        if (c.row[QLatin1String("preview")].toString().trimmed().isEmpty())
            out << QStringLiteral("inbox %1: conversation %2 has the preview \"%3\"").arg(c.inbox).arg(id).arg(c.row[QLatin1String("preview")].toString());
        for (const QJsonValue &m : c.messages)
            if (m[QLatin1String("body")].toString().trimmed().isEmpty())
                out << QStringLiteral("inbox %1: conversation %2 holds a %3 message \"%4\" of %5")
                           .arg(c.inbox).arg(id).arg(m[QLatin1String("author")].toString(), m[QLatin1String("body")].toString(),
                                                     m[QLatin1String("created_at")].toString());
    }
    if (conversationsOf(walk).isEmpty())
        out << QStringLiteral("the demo has no conversation");
    return out;
}

Violations theLastMessageIsTheLatest(RouteWalk &walk)
{
    Violations out;
    for (const Conversation &c : conversationsOf(walk)) {
        if (c.messages.isEmpty())
            continue;
        QDateTime latest;
        QString latestText;
        for (const QJsonValue &m : c.messages) {
            const QDateTime at = QDateTime::fromString(m[QLatin1String("created_at")].toString(), Qt::ISODate);
            if (at.isValid() && (!latest.isValid() || at > latest)) {
                latest = at;
                latestText = m[QLatin1String("created_at")].toString();
            }
        }
        const QJsonValue listed = c.row[QLatin1String("last_message_at")];
        if (!listed.isString() || QDateTime::fromString(listed.toString(), Qt::ISODate) != latest)
            out << QStringLiteral("inbox %1: conversation %2 lists its last message at %3, its latest of %4 messages came at %5")
                       .arg(c.inbox).arg(c.row[QLatin1String("id")].toInteger()).arg(testsupport::answerText(listed)).arg(c.messages.size()).arg(latestText);
    }
    return out;
}

Violations theTotalCountsWhatItsFiltersMatch(RouteWalk &walk)
{
    Violations out;
    for (const QJsonValue &i : setupInboxes(walk)) {
        const qint64 id = i[QLatin1String("id")].toInteger();
        const QJsonArray all = threadsOf(walk, id);
        qint64 open = 0;
        for (const QJsonValue &t : all)
            open += t[QLatin1String("status")].toString() == QLatin1String("open");
        const qint64 count = i[QLatin1String("thread_count")].toInteger();
        const qint64 listedAll = walk.get(QStringLiteral("inbox/threads?status=all&inbox=%1").arg(id))[QLatin1String("total")].toInteger();
        const qint64 listedByDefault = walk.get(QStringLiteral("inbox/threads?inbox=%1").arg(id))[QLatin1String("total")].toInteger();
        if (count != all.size() || listedAll != all.size() || listedByDefault != open)
            out << QStringLiteral("inbox %1: thread_count %2, total %3 of all and %4 by default; it lists %5 conversations, %6 open")
                       .arg(id).arg(count).arg(listedAll).arg(listedByDefault).arg(all.size()).arg(open);
    }
    return out;
}

struct Relation {
    const char *name;
    std::function<Violations(RouteWalk &)> check;
};

const std::vector<Relation> &relations()
{
    static const std::vector<Relation> all{
        {"threads come from the app's platform", threadsComeFromTheAppsPlatform},
        {"a feedback-only inbox holds and awaits no reply", feedbackOnlyHoldsNoReply},
        {"a category fits its text", aCategoryFitsItsText},
        {"inboxes tell their own counts", inboxesTellTheirOwnCounts},
        {"verified by the app's store", verifiedByTheAppsStore},
        {"no conversation is blank", noConversationIsBlank},
        {"the last message is the latest", theLastMessageIsTheLatest},
        {"the total counts what its filters match", theTotalCountsWhatItsFiltersMatch},
    };
    return all;
}

} // namespace feedback_relations

class FeedbackRelationsTest : public QObject {
    Q_OBJECT
    testsupport::RouteWalks m_walks;

private slots:
    void relationHolds_data()
    {
        QTest::addColumn<int>("relation");
        const auto &all = feedback_relations::relations();
        for (int r = 0; r < int(all.size()); ++r)
            QTest::newRow(all[size_t(r)].name) << r;
    }
    void relationHolds()
    {
        QFETCH(int, relation);
        // No fixed day governs the feedback inbox: one walk, at the fixed day, serves every row.
        testsupport::RouteWalk &walk = m_walks.of(false);
        QVERIFY2(setupInboxesSeen(walk), "the walk saw the demo's inboxes");
        const QStringList violations = feedback_relations::relations()[size_t(relation)].check(walk);
        QVERIFY2(violations.isEmpty(), testsupport::reportViolations(violations).constData());
    }

private:
    static bool setupInboxesSeen(testsupport::RouteWalk &walk) { return feedback_relations::setupInboxes(walk).size() >= 2; }
};

QTEST_GUILESS_MAIN(FeedbackRelationsTest)
#include "tst_feedback_relations.moc"
