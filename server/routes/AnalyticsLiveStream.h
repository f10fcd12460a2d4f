#pragma once
// The live stream of an analytics app: minute by minute, made-up events of the app's recent
// installs (ten of them active in each quarter hour, each in one session that keeps clear of
// its own), drawn deterministically from the app, the quarter hour and the installs it draws
// from. Live shows its last half hour; the installs list and an install's page keep every
// session it gave an install, for good. An install's events go by the app's own names; a name
// the app never sends, or none, comes only from an event that names no install. Everything here
// is worked out without the database.
#include "core/Api.h"
#include "routes/AnalyticsModel.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace standin::livestream {

using analytics::Event;
using analytics::Install;

inline constexpr qint64 kBigIds = (qint64(1) << 53) + 1;  // ids above what a double holds exactly
// How many days back the stream's quarter hours draw installs from (the day of the quarter and
// the six before it): an install is drawn only in the week that starts on its first day, and its
// record keeps every session it had there.
inline constexpr int kStreamDrawDays = 7;

inline quint64 usersMix(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Every other app's row and event ids lie above 2^53.
inline bool bigIdsFor(qint64 inboxId)
{
    return inboxId % 2 == 0;
}

// One event of the stream (or of an install's own, as Live lists them beside it).
struct LiveItem {
    qint64 id = 0;
    QDateTime at;
    std::optional<QString> name;
    QJsonValue props;  // an object or a key/value list
    bool debug = false;
    const Install *install = nullptr;
    bool hasInstall = true;
};

// The state of an app's stream: the setting "analytics.live.<inbox id>", else steady or busy by
// the app.
QString streamState(Api &api, qint64 inboxId);

// The stream's now: the stand-in's, or the moment its collection ended.
QDateTime streamNow(Api &api, const analytics::AppShape &shape);

// The installs the live stream draws from (newest last), with when each first opened the app
// (seconds since the epoch) and its first day (a Julian day), worked out once for every quarter.
struct StreamPool {
    QList<Install> installs;
    analytics::Collection collection;  // the app's: the stream sends only what comes within it
    std::vector<qint64> openedAt;
    std::vector<qint64> firstDay;
    bool isEmpty() const { return installs.isEmpty(); }
};

// The app's recent installs, the pool the live stream draws from: those of the last `days` days
// that had opened the app by `now`, as the day's kept installs (installsOn() of the day) read
// them. A week and a day by default: the quarters of the last hour draw from the week before each
// of them; the quarters of the last week, for the installs' records, from two.
// With `past`, the installs of days over by `now` are made by installsOn() and kept there for the
// next pool of the same caller (a pool of a past day would otherwise replace the journeys kept of
// that day at the real today, which the reports read).
using PastInstalls = QHash<qint64, QList<Install>>;
StreamPool recentInstalls(const analytics::AppShape &shape, const QDateTime &now, int days = kStreamDrawDays + 1, PastInstalls *past = nullptr);

// An event's props as JSON.
QJsonObject propsJson(const Event &e);

// The instant from which a stream in `state` sends nothing (a quiet one for the last hour).
QDateTime streamSilentAfter(const QDateTime &now, const QString &state);

// The stream's newest event up to now; none from a stream that only rejects or has no installs to
// draw from. It looks back a week at most (the pool's installs are of the last seven days), and
// a week before the end of each earlier stretch of the app's collection where it finds none.
std::optional<QDateTime> streamLastAt(Api &api, const analytics::AppShape &shape);

// The stream's events of the last `minutes` minutes up to now, newest first, at most `limit`.
QList<LiveItem> streamUpTo(qint64 inboxId, const QDateTime &now, int minutes, const StreamPool &pool, const QString &state, int limit);

// One event of an install's timeline (its page).
struct TimelineEvent {
    qint64 id = 0;
    QDateTime at;
    QString name;
    QJsonObject props;
    bool debug = false;
};

// One install's events in the stream up to now, oldest first: those its page lists, every one of
// the week after its first open (a past one reads the same however late it is asked).
QList<TimelineEvent> streamOfInstall(Api &api, const analytics::AppShape &shape, const QDateTime &now, const Install &in);

// What the stream gave each install first opened on `firstDay` or later, up to now, as the
// installs list counts it: its newest event there and its sessions (the app opening that starts
// each).
struct LiveRecord {
    QDateTime last;
    int opens = 0;
};
QHash<qint64, LiveRecord> liveRecordsOf(Api &api, const analytics::AppShape &shape, const QDateTime &now, const QDate &firstDay);

} // namespace standin::livestream
