#pragma once
// The stand-in's analytics apps: one inbox per analytics app of an account (the app's feedback
// inbox id when it has one), with its switches (enabled, holds data, accepting, suspended,
// sample rate), saved views and alert rules; and the checks every route under
// "analytics/{id}/" makes first.
//
// Settings that steer it:
//   "analytics.today"          a fixed "yyyy-MM-dd" for the simulator's today (else the UTC date of
//                              the stand-in's now, Api::now(), which "clock.now" fixes too)
//   "analytics.enable_shape"   the answer of POST analytics/enable: "inbox_id" (default), "inbox",
//                              "app" or "id"
//   "analytics.missing_routes" comma-separated route names that answer the older server's 404
//                              "That endpoint does not exist." (e.g. "header,alerts")
//   "analytics.delay_ms.<route>" a delay before the route answers
#include "core/Api.h"
#include "routes/AnalyticsSimulator.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace standin {

void ensureAnalyticsSchema(Api &api);
// The simulator's today and the seconds of the day passed (the whole day for a fixed today): the
// day and time of the stand-in's now.
QDate analyticsToday(Api &api);
int analyticsNowSecond(Api &api);
analytics::AppShape analyticsShape(const Row &inbox);
// When the inbox collected, as its row keeps it (a row of an earlier version: from its first day
// to its last).
analytics::Collection analyticsCollectionOf(const Row &inbox);
// Ends the inbox's stretch of collection now where its switches (analytics on, collection
// accepted, not stopped) say it no longer collects, or starts one now where they say it collects
// again; nothing where they agree with it. Every write of a switch calls it.
void analyticsSwitchCollection(Api &api, qint64 inboxId);
// Installs whose data the developer erased: the simulated history leaves them out from then on.
// Ids are kept in lower case.
void eraseAnalyticsInstall(Api &api, qint64 inboxId, const QString &installId);
QSet<QString> analyticsErasedInstalls(Api &api, qint64 inboxId);
// The inbox row with what the reports read besides it (the erased installs, under
// "erased_installs"; and the tracked app's platform and name, under "app_platform" and
// "app_name"), so that
// analyticsShape() of it leaves those installs out of every report.
Row analyticsInboxForReports(Api &api, Row inbox);
// The header of an inbox row, as the analytics answers carry it.
QJsonObject analyticsHeaderJson(Api &api, const Row &inbox);
// The header without its last event: what the database holds.
QJsonObject analyticsHeaderFieldsJson(Api &api, const Row &inbox);
// Adds the header's "last_received_at" (the last event of the whole history) and "received".
// Reads no database: it may run with the handler lock released.
void analyticsAddLastEvent(Api &api, const Row &inbox, QJsonObject &header);
// The same with the last event worked out already (analyticsLastArrivedAt() of the inbox, as
// ISO 8601 text; nothing when the app never sent one).
void analyticsAddLastEvent(const Row &inbox, QJsonObject &header, const std::optional<QString> &lastReceivedAt);
// The app's last event: the latest event of any kind that has arrived, its installs' own
// (`ownLast`, analytics::lastEventAt() of the shape) or its live stream's (AnalyticsUsers.cpp). The
// header, the analytics home and Live all say it through this. Reads no database.
std::optional<QDateTime> analyticsLastArrivedAt(Api &api, const analytics::AppShape &shape, const std::optional<QDateTime> &ownLast);

// Runs a report's computation with the handler lock released, so that every other request goes
// on meanwhile. `work` reads what the handler read before (the inbox row, settings) and never
// the database (Api::db() refuses there). It runs on a few threads of its own, a quarter of the
// cores: a burst of report requests waits for its turn there instead of taking every core from
// the requests beside it. The accounts of the requests take turns there (FairPool): one
// account's burst of reports holds up another account's report by a turn, not by the burst.
void analyticsRunComputation(Api &api, const std::function<void()> &job);
// The threads analyticsRunComputation() runs on.
FairPool &analyticsComputePool();
template <class F>
auto analyticsCompute(Api &api, F &&work) -> decltype(work())
{
    using Result = decltype(work());
    return api.unlocked([&api, &work]() -> Result {
        std::exception_ptr error;
        if constexpr (std::is_void_v<Result>) {
            analyticsRunComputation(api, [&] {
                try {
                    work();
                } catch (...) {
                    error = std::current_exception();
                }
            });
            if (error)
                std::rethrow_exception(error);
        } else {
            std::optional<Result> result;
            analyticsRunComputation(api, [&] {
                try {
                    result.emplace(work());
                } catch (...) {
                    error = std::current_exception();
                }
            });
            if (error)
                std::rethrow_exception(error);
            return std::move(*result);
        }
    });
}

// Waits the delay the setting "analytics.delay_ms.<route>" asks for (with the handler lock released).
void analyticsDelay(Api &api, const QString &route);
// The checks of a route below "analytics/{id}/": the inbox of the signed-in user, else 404 with a
// message; a route named in "analytics.missing_routes" answers 404 "That endpoint does not
// exist."; while analytics is off only `answersWhileOff` routes answer, the others 409; a "from"
// or "to" that is not a day of the simulated history, or a period that ends before it starts,
// 422. On success `inbox` holds the row (with analyticsInboxForReports()) and nothing is
// returned.
std::optional<Reply> analyticsGate(Api &api, const Call &call, const QString &route, bool answersWhileOff, Row &inbox);

// The query of a report route as the gate accepted it, each item spelled as askedSpelling()
// writes its kind: "platform" and "country" in lower case, the days and the page cursor as sent
// (they are read as written), every other value trimmed (so that one blank reads as empty, which
// the reports take as no filter).
QHash<QString, QString> analyticsQueryOf(const Call &call);

// Registers a route below "analytics/{id}/" whose handler runs after the gate above.
using AnalyticsInboxHandler = Reply (*)(Api &, const Call &, const Row &inbox);
void analyticsInboxRoute(Api &api, const char *method, const QString &pattern, const QString &route, bool answersWhileOff, AnalyticsInboxHandler handler);

// The inbox a tracked app of the user has, if any.
std::optional<Row> analyticsInboxOfTrackedApp(Api &api, qint64 userId, qint64 trackedAppId);
// The user's feedback inbox of a tracked app, when it has one, whose id and key the app's analytics
// takes (the inbox the analytics home names for it).
std::optional<qint64> analyticsFeedbackInboxOf(Api &api, qint64 userId, qint64 trackedAppId);
// Creates (or turns on) the analytics inbox of a tracked app; its id. The app is the account's own
// from then on (markOwnApp).
qint64 enableAnalytics(Api &api, qint64 userId, qint64 trackedAppId);
// Marks the tracked app as one of its account's own apps: one it sends analytics from or keeps a
// verified feedback inbox for reads as its own wherever ownership shows ("Yours", its page's own
// panels). A feedback inbox of an app the store does not confirm as the account's stays unverified
// and leaves the app another's.
void markOwnApp(Api &api, qint64 trackedAppId);

// The demo account's analytics: apps with full data, sampled at 25 %, paused, stopped, two days
// old and without events; one turned off with its data kept; over a page of apps that could get
// analytics. Does nothing when the account already has analytics apps.
void seedAnalyticsDemo(Api &api, qint64 userId);
// The same for the demo account, when it exists.
void ensureDemoAnalytics(Api &api);

} // namespace standin
