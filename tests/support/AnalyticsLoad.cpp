#include "support/AnalyticsLoad.h"

#include "core/Api.h"
#include "core/StandInServer.h"
#include "routes/AnalyticsStore.h"
#include "routes/Auth.h"
#include "routes/FeedbackInbox.h"
#include "support/LoadClient.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace testsupport {

namespace {

// The conversations, messages and files of inbox `from` again in inbox `to`, copied row by row
// in the database (making 90 conversations anew, pictures included, takes far longer). The
// rows of one inbox have consecutive ids, so each copy's ids are the originals' moved by one
// offset.
void analyticsLoadCopyInbox(standin::Db &db, qint64 from, qint64 to)
{
    // An aggregate without GROUP BY yields one row even when nothing matches, so the result can be
    // dereferenced. MIN and MAX are then NULL and read as 0, and BETWEEN 0 AND 0 copies no rows.
    const auto span = [&db](const QString &sql, const QVariantList &args) {
        const standin::Row r = *db.one(sql, args);
        return std::make_pair(r.value(QStringLiteral("lo")).toLongLong(), r.value(QStringLiteral("hi")).toLongLong());
    };
    // The id SQLite will give the next row of an AUTOINCREMENT table: sqlite_sequence holds the
    // largest id used so far, and has no row for a table before its first insert, which gives 1
    // here.
    const auto next = [&db](const char *table) {
        const auto r = db.one(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {QString::fromLatin1(table)});
        return (r ? r->value(QStringLiteral("seq")).toLongLong() : 0) + 1;
    };
    const auto [tLo, tHi] = span(QStringLiteral("SELECT MIN(id) AS lo, MAX(id) AS hi FROM fb_threads WHERE inbox_id = ?"), {from});
    // Selecting messages by a range of threads is only right while no other inbox has threads
    // between tLo and tHi.
    const auto [mLo, mHi] = span(QStringLiteral("SELECT MIN(id) AS lo, MAX(id) AS hi FROM fb_messages WHERE thread_id BETWEEN ? AND ?"), {tLo, tHi});
    // Both are read before the inserts below, which move the counters on. With originals 1 to 90
    // and a counter at 450, tNext is 451 and thread 5 becomes 5 - 1 + 451 = 455. Another insert
    // into these tables in between would shift the new ids away from that sum.
    const qint64 tNext = next("fb_threads");
    const qint64 mNext = next("fb_messages");
    // ORDER BY id hands out the new ids in the order of the originals, which the offset arithmetic
    // for the messages depends on.
    db.exec(QStringLiteral("INSERT INTO fb_threads(inbox_id, category, status, preview, sender, label, email, external_user_id, platform,"
                           " app_version, last_message_at, unread, needs_reply, review_requested, cooldown, context, removed)"
                           " SELECT ?, category, status, preview, sender, label, email, external_user_id, platform, app_version,"
                           " last_message_at, unread, needs_reply, review_requested, cooldown, context, removed"
                           " FROM fb_threads WHERE id BETWEEN ? AND ? ORDER BY id"),
            {to, tLo, tHi});
    db.exec(QStringLiteral("INSERT INTO fb_messages(thread_id, author, kind, body, created_at, review_clicked_at)"
                           " SELECT thread_id - ? + ?, author, kind, body, created_at, review_clicked_at"
                           " FROM fb_messages WHERE id BETWEEN ? AND ? ORDER BY id"),
            {tLo, tNext, mLo, mHi});
    // The files hang on message ids, so they move by the message offset. Their own new ids are not
    // worked out, as no further copy here refers to them.
    db.exec(QStringLiteral("INSERT INTO fb_attachments(message_id, name, mime, width, height, content)"
                           " SELECT message_id - ? + ?, name, mime, width, height, content"
                           " FROM fb_attachments WHERE message_id BETWEEN ? AND ? ORDER BY id"),
            {mLo, mNext, mLo, mHi});
}

// The number keeps the owners' emails distinct; addInboxAccounts finds the inbox to copy through
// the email that number 0 gets here.
qint64 analyticsLoadInboxOwner(standin::Api &api, int i)
{
    return standin::createUser(api, {.name = QStringLiteral("Inbox owner %1").arg(i), .email = QStringLiteral("inbox%1@example.com").arg(i)});
}

// The first conversation's id in a list of them, or "".
std::string analyticsLoadFirstThread(const std::string &list)
{
    const auto at = list.find("\"id\":");
    if (at == std::string::npos)
        return {};
    // Skips the five characters of the key. In {"id":91,"status" the digits run from there to the
    // comma and give 91; a blank after the colon would give an empty id.
    const auto start = at + 5;
    const auto end = list.find_first_not_of("0123456789", start);
    return list.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

// Holds the API lock from the first insert to the last token. The inbox made here is the one
// addInboxAccounts copies, so this has to run before it.
AnalyticsLoadAccounts prepareAnalyticsLoad(standin::StandInServer &server)
{
    standin::Api &api = server.api();
    api.setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
    std::lock_guard guard(api.lock());
    AnalyticsLoadAccounts accounts;
    standin::NewUser analyst;
    analyst.name = QStringLiteral("Analyst");
    analyst.email = QStringLiteral("analyst@example.com");
    const qint64 user = standin::createUser(api, analyst);
    standin::seedAnalyticsDemo(api, user);
    // What the analytics screens ask for, over the apps with data: a month, a quarter, a filter.
    static const char *const kReports[] = {
        "events", "events?from=2023-12-12&to=2024-03-10", "activity", "funnel", "funnel?platform=ios", "compare?dimension=variant",
        "retention", "paywall", "paths?event=onboarding_start", "events/adoption", "installs", "options", "header", "alerts"};
    // Each enabled app with events gets all 14 reports, app after app, so two such apps make 28
    // paths.
    for (const standin::Row &inbox : api.db().query(QStringLiteral("SELECT id FROM analytics_inboxes WHERE user_id = ? AND enabled = 1"
                                                                   " AND no_events = 0 ORDER BY id"),
                                                    {user}))
        for (const char *report : kReports)
            accounts.reportPaths.push_back("/api/v1/analytics/" + std::to_string(inbox.value(QStringLiteral("id")).toLongLong()) + "/" + report);
    accounts.analyticsToken = api.issueToken(user).toStdString();
    const qint64 owner = analyticsLoadInboxOwner(api, 0);
    standin::createFeedbackInbox(api, owner, {QStringLiteral("Load Inbox"), QStringLiteral("ios"), QStringLiteral("conversation"), 90});
    accounts.inboxTokens.push_back(api.issueToken(owner).toStdString());
    return accounts;
}

// Today is not set here, so the reports use whatever the server already has. Without an enabled
// app that has events the path stays empty, while the token is still filled in.
OtherAnalyticsAccount addOtherAnalyticsAccount(standin::StandInServer &server)
{
    standin::Api &api = server.api();
    std::lock_guard guard(api.lock());
    const qint64 user = standin::createUser(api, {.name = QStringLiteral("Other analyst"), .email = QStringLiteral("other-analyst@example.com")});
    standin::seedAnalyticsDemo(api, user);
    OtherAnalyticsAccount other;
    if (const auto inbox = api.db().one(QStringLiteral("SELECT id FROM analytics_inboxes WHERE user_id = ? AND enabled = 1 AND no_events = 0"
                                                       " ORDER BY id"),
                                        {user}))
        other.reportPath = "/api/v1/analytics/" + std::to_string(inbox->value(QStringLiteral("id")).toLongLong()) + "/events";
    other.token = api.issueToken(user).toStdString();
    return other;
}

// Numbering goes on from the tokens already there: with one token and a count of 4 it makes owners
// 1, 2 and 3, and with the count already reached it adds nobody. The lock is held for the whole
// copy.
void addInboxAccounts(standin::StandInServer &server, AnalyticsLoadAccounts &accounts, int count)
{
    standin::Api &api = server.api();
    std::lock_guard guard(api.lock());
    standin::Db &db = api.db();
    // The lookup counts on owner 0 and its inbox, which prepareAnalyticsLoad has made.
    const qint64 first = db.one(QStringLiteral("SELECT i.id AS id FROM fb_inboxes i JOIN users u ON u.id = i.user_id"
                                               " WHERE u.email = 'inbox0@example.com'"))
                             ->value(QStringLiteral("id"))
                             .toLongLong();
    // One transaction around all the copies spares SQLite a commit per statement.
    db.begin();
    for (int i = int(accounts.inboxTokens.size()); i < count; ++i) {
        const qint64 owner = analyticsLoadInboxOwner(api, i);
        // Made with 0 conversations, where the first inbox was made with 90, because the copy
        // below supplies them.
        const qint64 inbox = standin::createFeedbackInbox(api, owner, {QStringLiteral("Load Inbox %1").arg(i), QStringLiteral("ios"),
                                                                       QStringLiteral("conversation"), 0});
        analyticsLoadCopyInbox(db, first, inbox);
        accounts.inboxTokens.push_back(api.issueToken(owner).toStdString());
    }
    db.commit();
}

// Threads 0 to analysts - 1 read reports and use the inboxes; the rest ask for keywords. The
// threads hold this function's locals by reference, which works because they are joined before it
// returns.
AnalyticsLoadFigures runAnalyticsLoad(standin::StandInServer &server, const AnalyticsLoadOptions &options,
                                      const AnalyticsLoadAccounts &accounts, const std::string &researcherToken)
{
    using Clock = std::chrono::steady_clock;
    const int port = server.port();
    AnalyticsLoadFigures figures;
    std::mutex lock;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const int clients = options.analysts + options.researchers;
    const std::string boundary = "qmloadreply";
    // The boundary has to match the one in the request's content type. The empty line ends the
    // part's headers, and the two dashes after the last boundary end the form.
    const std::string replyBody = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\nThanks, we are looking into it.\r\n--" +
                                  boundary + "--\r\n";
    const auto start = Clock::now() + std::chrono::milliseconds(20);  // once the threads have started
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            // A client per thread keeps lastBody() tied to this thread's own last request.
            LoadClient client(port);
            const bool analyst = c < options.analysts;
            // Clients share inboxes when there are more of them than tokens: with 3 tokens,
            // clients 0 and 3 both use the first. An empty token turns all of an analyst's
            // requests into reports.
            const std::string inboxToken = accounts.inboxTokens.empty() ? std::string() : accounts.inboxTokens[size_t(c) % accounts.inboxTokens.size()];
            std::string thread;  // a conversation of the analyst's inbox, once listed
            size_t n = size_t(c) * 7;  // the analysts start at different reports
            // The analysts' first requests, as the researchers' requests, fall evenly over the
            // first period; from then on an analyst asks again as soon as it is answered.
            auto next = analyst ? firstRequestAt(start, c, options.analysts, options.periodMs)
                                : firstRequestAt(start, c - options.analysts, options.researchers, options.periodMs);
            // An analyst waits only this once; a researcher waits at the top of each round
            // instead.
            if (analyst)
                std::this_thread::sleep_until(next);
            while (!stop.load()) {
                if (!analyst) {
                    std::this_thread::sleep_until(next);
                    // Stop may have been set during the sleep; without this second look one more
                    // request would go out after the end.
                    if (stop.load())
                        break;
                    // Missed periods do not pile up. With a period of 100 ms, a request due at 0
                    // and answered at 250 is followed by one at 250, and next becomes max(200,
                    // 250) = 250 instead of staying behind at 200.
                    next = std::max(next + std::chrono::milliseconds(options.periodMs), Clock::now());
                }
                // An analyst lists the inbox every fourth request, counts its unread conversations
                // every eighth, answers a conversation every sixteenth, and reads reports between.
                enum class Kind { keyword, report, list, count, reply } kind = Kind::keyword;
                // The conditions do not overlap, so 16 rounds in a row hold 4 lists, 2 counts, 1
                // reply and 9 reports. A reply needs a conversation from an earlier list: client 5
                // starts at n = 35, where 35 % 16 is 3 but nothing is listed yet, so it reads a
                // report, lists at 36 and can first reply at 51.
                if (analyst)
                    kind = inboxToken.empty()                  ? Kind::report
                           : n % 4 == 0                        ? Kind::list
                           : n % 8 == 1                        ? Kind::count
                           : n % 16 == 3 && !thread.empty()    ? Kind::reply
                                                               : Kind::report;
                const auto t0 = Clock::now();
                int status = 0;
                switch (kind) {
                case Kind::report:
                    // With no paths nothing is sent, and the status of 0 is counted as a failure
                    // below; the check also keeps the modulo from dividing by zero.
                    status = accounts.reportPaths.empty() ? 0
                                                          : client.send("GET", accounts.reportPaths[n % accounts.reportPaths.size()], {}, accounts.analyticsToken);
                    break;
                case Kind::list:
                    status = client.send("GET", "/api/v1/inbox/threads?status=open", {}, inboxToken);
                    // The id is kept from the first list that has one, so a client's replies all
                    // go to the same conversation. After a list without one it tries again with
                    // the next.
                    if (status == 200 && thread.empty())
                        thread = analyticsLoadFirstThread(client.lastBody());
                    break;
                case Kind::count:
                    status = client.send("GET", "/api/v1/inbox/unread-count", {}, inboxToken);
                    break;
                case Kind::reply:
                    status = client.send("POST", "/api/v1/inbox/threads/" + thread + "/messages", replyBody, inboxToken,
                                         "multipart/form-data; boundary=" + boundary);
                    break;
                case Kind::keyword: {
                    // The client's number sets its terms apart from the other clients', and a
                    // client comes back to its own terms after 40 requests. Client 41 starts at n
                    // = 287 and asks for "term 41 7".
                    const std::string body = "{\"terms\":[\"term " + std::to_string(c) + " " + std::to_string(n % 40) + "\"],\"country\":\"us\"}";
                    status = client.send("POST", "/api/v1/keywords/resolve", body, researcherToken);
                    break;
                }
                }
                // Taken before the mutex, so waiting for other threads to record their figures
                // does not count as latency.
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                ++n;
                std::lock_guard guard(lock);
                if (kind == Kind::keyword)
                    figures.keywordMs.push_back(ms);
                else if (kind == Kind::report)
                    figures.reportMs.push_back(ms);
                if (kind == Kind::report)
                    figures.reportBytes += double(client.lastBody().size());
                else
                    figures.inboxMs.push_back(ms);
                // A request lands in exactly one of the four counters; ok takes what is below 400
                // and not 0, redirects included.
                if (status == 0)
                    ++figures.failures;
                else if (status >= 500)
                    ++figures.serverErrors;
                else if (status >= 400)
                    ++figures.clientErrors;
                else
                    ++figures.ok;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(options.milliseconds));
    // Requests under way are still finished and recorded, and a researcher may first sleep out its
    // period, so the call takes somewhat longer than options.milliseconds.
    stop = true;
    for (auto &t : threads)
        t.join();
    return figures;
}

} // namespace testsupport
