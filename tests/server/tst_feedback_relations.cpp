// The demo account's feedback inboxes, as the wire gives them (support/RouteWalk.h), and what must
// hold of them:
//   - a conversation comes from its app's platform (an iOS app's from iOS, an Android app's from
//     Android, a Mac app's from macOS), or from none;
//   - a feedback-only inbox holds no developer reply, has sent no review request and has no
//     conversation waiting for a reply;
//   - a conversation is filed under what it says: those that open with the same words carry one
//     category;
//   - two inboxes with conversations do not share all their counts (each tells its own story);
//   - a verified inbox was verified by its app's store through an account the user has connected
//     (App Store Connect for the App Store and the Mac App Store, as settings/integrations shows
//     it; Play Console for Google Play, as the setup's ownership help says), or by Quenmoor
//     support, and the ownership help names the connections settings/integrations shows;
//   - no conversation is blank: its preview and every message say something;
//   - a conversation with messages lists when its last one came, the latest of its messages;
//   - the list's total counts the conversations its filters match (the open ones by default),
//     the setup's thread count every conversation of the inbox, whatever its state;
//   - a conversation is one record: its row says what its page says (the row's members, the
//     sender's platform, app version, e-mail and user id as its context has them; a related
//     conversation as its own row), and a text it gives is never empty where it means none;
//   - an app's inbox is named wherever the app is: the analytics home offers an app with the
//     inbox the feedback setup shows for it (whose id and key its analytics takes), and one
//     without an inbox with none.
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
    const bool ascConnected = walk.get(QStringLiteral("settings/integrations"))[QLatin1String("connection")].isObject();
    const QJsonObject help = walk.get(QStringLiteral("inbox/setup"))[QLatin1String("ownership_help")].toObject();
    if (help[QLatin1String("has_asc")].toBool() != ascConnected)
        out << QStringLiteral("the setup's ownership help has_asc %1, settings/integrations %2 a connection")
                   .arg(testsupport::answerText(help[QLatin1String("has_asc")]), ascConnected ? QStringLiteral("holds") : QStringLiteral("holds no"));
    // What each source needs: its store's connection.
    const QHash<QString, bool> connected{{QStringLiteral("asc"), ascConnected},
                                         {QStringLiteral("play"), help[QLatin1String("has_play")].toBool()},
                                         {QStringLiteral("admin"), true}};
    for (const QJsonValue &i : setupInboxes(walk)) {
        if (!i[QLatin1String("verified")].toBool())
            continue;
        const QString platform = i[QLatin1String("platform")].toString().toLower();
        const QJsonValue source = i[QLatin1String("verification_source")];
        const QString store = platform == QLatin1String("android") ? QStringLiteral("play")
                              : platform == QLatin1String("ios") || platform == QLatin1String("mac") ? QStringLiteral("asc")
                                                                                                    : QString();
        const QString label = QStringLiteral("inbox %1 (%2, %3)").arg(i[QLatin1String("id")].toInteger()).arg(i[QLatin1String("app")][QLatin1String("name")].toString(), platform);
        if (source.toString() != store && source.toString() != QLatin1String("admin"))
            out << QStringLiteral("%1: verified via %2, not %3 or Quenmoor support").arg(label, testsupport::answerText(source), store.isEmpty() ? QStringLiteral("none") : store);
        else if (!connected.value(source.toString()))
            out << QStringLiteral("%1: verified via %2, which the account has not connected").arg(label, source.toString());
        const QDateTime at = QDateTime::fromString(i[QLatin1String("verified_at")].toString(), Qt::ISODate);
        if (!at.isValid() || at > walk.answeredAt(QStringLiteral("inbox/setup")))
            out << QStringLiteral("%1: verified at %2, the setup answered at %3")
                       .arg(label, testsupport::answerText(i[QLatin1String("verified_at")]), walk.answeredAt(QStringLiteral("inbox/setup")).toString(Qt::ISODate));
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

// A member as a violation shows it.
QString shownMember(const QJsonValue &v)
{
    return v.isUndefined() ? QStringLiteral("absent") : testsupport::answerText(v);
}

Violations aConversationIsOneRecord(RouteWalk &walk)
{
    // The members a conversation's page repeats from its row (whether it is unread is not among
    // them: opening it reads it).
    static const char *const repeated[] = {"id", "inbox_id", "app", "category", "status", "preview", "end_user", "platform",
                                           "app_version", "last_message_at", "needs_reply", "review_requested"};
    // The sender's, as the row and as the context give them.
    static const std::pair<const char *, const char *> told[] = {
        {"platform", "platform"}, {"app_version", "app_version"}, {"end_user.email", "email"}, {"end_user.external_user_id", "external_user_id"}};
    Violations out;
    QHash<qint64, QJsonObject> rows;
    for (const Conversation &c : conversationsOf(walk))
        rows.insert(c.row[QLatin1String("id")].toInteger(), c.row);
    for (const Conversation &c : conversationsOf(walk)) {
        const qint64 id = c.row[QLatin1String("id")].toInteger();
        const QString label = QStringLiteral("inbox %1: conversation %2").arg(c.inbox).arg(id);
        const QJsonObject detail = walk.get(QStringLiteral("inbox/threads/%1").arg(id));
        for (const char *key : repeated)
            if (detail.value(QLatin1String(key)) != c.row.value(QLatin1String(key)))
                out << QStringLiteral("%1: its row's %2 %3, its page's %4").arg(label, QLatin1String(key), shownMember(c.row.value(QLatin1String(key))),
                                                                              shownMember(detail.value(QLatin1String(key))));
        const QJsonObject context = detail[QLatin1String("context")].toObject();
        for (const auto &[rowKey, contextKey] : told) {
            const QString path = QLatin1String(rowKey);
            const QJsonValue fromRow = path.contains(u'.') ? c.row[path.section(u'.', 0, 0)][path.section(u'.', 1)] : c.row.value(path);
            const QJsonValue fromContext = context.value(QLatin1String(contextKey));
            const auto none = [](const QJsonValue &v) { return v.isUndefined() || v.isNull(); };
            if (none(fromRow) != none(fromContext) || (!none(fromRow) && fromRow != fromContext))
                out << QStringLiteral("%1: %2 %3 in its row, %4 in its context").arg(label, path, shownMember(fromRow), shownMember(fromContext));
        }
        for (const QJsonObject &record : {c.row, context})
            for (auto it = record.begin(); it != record.end(); ++it)
                if (it->isString() && it->toString().isEmpty())
                    out << QStringLiteral("%1: %2 \"\" (an empty text for none)").arg(label, it.key());
        for (const QJsonValue &r : detail[QLatin1String("related_threads")].toArray()) {
            const qint64 other = r[QLatin1String("id")].toInteger();
            if (!rows.contains(other)) {
                out << QStringLiteral("%1: a related conversation %2 its inbox does not list").arg(label).arg(other);
                continue;
            }
            for (const char *key : {"preview", "status", "last_message_at"})
                if (r[QLatin1String(key)] != rows.value(other).value(QLatin1String(key)))
                    out << QStringLiteral("%1: related conversation %2's %3 %4, its row's %5")
                               .arg(label).arg(other).arg(QLatin1String(key), shownMember(r[QLatin1String(key)]), shownMember(rows.value(other).value(QLatin1String(key))));
        }
    }
    if (conversationsOf(walk).isEmpty())
        out << QStringLiteral("the demo has no conversation");
    return out;
}

Violations anAppsInboxIsNamedWhereverTheAppIs(RouteWalk &walk)
{
    Violations out;
    // The inbox of each store app, as the feedback setup shows it.
    QHash<QString, qint64> inboxOf;
    for (const QJsonValue &i : setupInboxes(walk))
        inboxOf.insert(i[QLatin1String("platform")].toString() + QLatin1Char('|') + i[QLatin1String("store_id")].toString(), i[QLatin1String("id")].toInteger());
    QHash<qint64, QString> storeOf;
    for (const QJsonValue &a : walk.trackedApps())
        storeOf.insert(a[QLatin1String("id")].toInteger(), a[QLatin1String("platform")].toString() + QLatin1Char('|') + a[QLatin1String("store_id")].toString());
    int named = 0;
    for (qint64 offset = 0;;) {
        const QJsonObject home = walk.get(QStringLiteral("analytics/apps?offset=%1").arg(offset));
        for (const char *list : {"available", "recent"})
            for (const QJsonValue &a : home[QLatin1String(list)].toArray()) {
                const QString store = storeOf.value(a[QLatin1String("tracked_app_id")].toInteger());
                const QJsonValue offered = a[QLatin1String("inbox_id")];
                const QJsonValue expected = inboxOf.contains(store) ? QJsonValue(inboxOf.value(store)) : QJsonValue();
                named += !expected.isNull();
                if ((offered.isUndefined() ? QJsonValue() : offered) != expected)
                    out << QStringLiteral("analytics/apps %1: %2 (%3) offered with inbox %4, the feedback setup's inbox of it is %5")
                               .arg(QLatin1String(list), a[QLatin1String("name")].toString(), store, shownMember(offered), shownMember(expected));
            }
        if (!home[QLatin1String("available_next_offset")].isDouble())
            break;
        offset = home[QLatin1String("available_next_offset")].toInteger();
    }
    if (named == 0)
        out << QStringLiteral("no app offered for analytics has an inbox: nothing to compare");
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
        {"a conversation is one record", aConversationIsOneRecord},
        {"an app's inbox is named wherever the app is", anAppsInboxIsNamedWhereverTheAppIs},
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
