/*
 * Keeps an on-device history of each tracked app in one SQLite file: keyword ranks, App Store
 * Connect metrics, ratings and keyword visibility, one row per day. The save and every read go
 * through open() first, which on first use adopts an older file, creates the tables or sets an
 * unusable file aside. A save reduces each incoming day to a digest, compares it with the digests
 * of earlier saves, and writes just the changed days, their digests, the visibility row and the
 * pruning in one transaction. The digests are cached per app in m_savedDays and updated only after
 * the commit, so memory does not run ahead of the file. Reads return rows in day order and treat a
 * failed query as an empty or shortened result.
 */
#include "history/HistoryStore.h"

#include "platform/Clock.h"
#include "platform/OptionalCopies.h"
#include "platform/Paths.h"
#include "platform/Sqlite.h"
#include "ui/Formatting.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>

Q_LOGGING_CATEGORY(lcHistory, "quenmoor.history")

namespace {

constexpr int schemaVersion = 1;

// The tables keep the layout of the older store, so an adopted older file reads as it is.
//
// Rank rows are found through two structures that a daily save touches in one place each:
// - ZRANKHISTORYPOINT_APP_DAY_KEYWORD orders an app's rows by day and carries the keyword and the
//   position, so a save's new day lands at the end of the app's range, and the rows of one keyword
//   of one app are read from the index alone;
// - ZRANKKEYWORDAPP names the apps each keyword was saved under (a row is added only the first time).
// A keyword's history is then the keyword's rows inside the range of each of its apps. An index on
// the keyword alone would take every save's new day in a different place for each keyword, and
// rewrite about a megabyte of index pages per app of 200 keywords.
constexpr const char *schemaSql = R"(
CREATE TABLE IF NOT EXISTS ZRANKHISTORYPOINT (Z_PK INTEGER PRIMARY KEY, ZAPPID INTEGER, ZKEYWORDID INTEGER,
    ZTERM VARCHAR, ZCOUNTRY VARCHAR, ZDAY VARCHAR, ZPOSITION INTEGER);
CREATE INDEX IF NOT EXISTS ZRANKHISTORYPOINT_APP_DAY_KEYWORD ON ZRANKHISTORYPOINT (ZAPPID, ZDAY, ZKEYWORDID, ZPOSITION);
CREATE TABLE IF NOT EXISTS ZRANKKEYWORDAPP (ZKEYWORDID INTEGER NOT NULL, ZAPPID INTEGER NOT NULL,
    PRIMARY KEY (ZKEYWORDID, ZAPPID)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS ZMETRICDAYPOINT (Z_PK INTEGER PRIMARY KEY, ZAPPID INTEGER, ZDAY VARCHAR,
    ZDOWNLOADS FLOAT, ZREDOWNLOADS FLOAT, ZIMPRESSIONS FLOAT, ZPRODUCTPAGEVIEWS FLOAT, ZPROCEEDS FLOAT,
    ZINAPPPURCHASES FLOAT, ZACTIVESUBSCRIPTIONS FLOAT, ZMRR FLOAT, ZSUBSCRIPTIONPROCEEDS FLOAT,
    ZSUBSCRIPTIONSSTARTED FLOAT, ZSUBSCRIPTIONSCANCELLED FLOAT, ZTRIALSSTARTED FLOAT, ZSESSIONS FLOAT,
    ZINSTALLATIONS FLOAT, ZDELETIONS FLOAT, ZCRASHES FLOAT, ZCONVERSIONRATE FLOAT, ZSESSIONSPERDOWNLOAD FLOAT,
    ZDELETIONRATE FLOAT, ZACTIVETRIALS FLOAT, ZTRIALCONVERSIONS FLOAT);
CREATE INDEX IF NOT EXISTS ZMETRICDAYPOINT_APP_DAY ON ZMETRICDAYPOINT (ZAPPID, ZDAY);
CREATE TABLE IF NOT EXISTS ZRATINGHISTORYPOINT (Z_PK INTEGER PRIMARY KEY, ZAPPID INTEGER, ZDAY VARCHAR,
    ZAVERAGERATING FLOAT, ZRATINGSCOUNT INTEGER);
CREATE INDEX IF NOT EXISTS ZRATINGHISTORYPOINT_APP_DAY ON ZRATINGHISTORYPOINT (ZAPPID, ZDAY);
CREATE TABLE IF NOT EXISTS ZVISIBILITYHISTORYPOINT (Z_PK INTEGER PRIMARY KEY, ZAPPID INTEGER, ZDAY VARCHAR,
    ZINTOP10 INTEGER, ZINTOP50 INTEGER, ZKEYWORDSCOUNT INTEGER);
CREATE INDEX IF NOT EXISTS ZVISIBILITYHISTORYPOINT_APP_DAY ON ZVISIBILITYHISTORYPOINT (ZAPPID, ZDAY);
CREATE TABLE IF NOT EXISTS QMSAVEDDAY (ZAPPID INTEGER NOT NULL, ZKIND INTEGER NOT NULL, ZDAY VARCHAR NOT NULL,
    ZDIGEST INTEGER NOT NULL, PRIMARY KEY (ZAPPID, ZKIND, ZDAY)) WITHOUT ROWID;
)";

// The kinds of day series whose saved days carry a digest (QMSAVEDDAY.ZKIND).
enum DigestKind : int { rankDigest = 0, metricDigest = 1, ratingDigest = 2 };

// FNV-1a over the values a save writes for one day, in the order it writes them: equal digests
// mean the save would leave that day's rows as they are.
class DayDigest {
public:
    // The byte is mixed in before the multiplication, so the order of the bytes counts as well as
    // their values. The unsigned product wraps at 64 bits, which the hash relies on.
    void add(const void *data, size_t size)
    {
        const auto *bytes = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < size; ++i) {
            m_value ^= bytes[i];
            m_value *= 0x100000001b3ULL;
        }
    }
    // Every integer is widened to eight bytes first, so an id hashes the same whatever integer
    // type the caller holds.
    void add(qint64 v) { add(&v, sizeof v); }
    // The length goes in before the characters, so neighbouring texts can't run together: "ab"
    // then "c" and "a" then "bc" give different input.
    void add(const QString &text)
    {
        add(qint64(text.size()));
        add(text.constData(), size_t(text.size()) * sizeof(QChar));
    }
    // The presence flag keeps an empty value apart from a zero: empty adds just 0, while a present
    // 0 adds 1 and then its own bytes. The value is hashed in its own type, so changing a field's
    // type changes the digests and makes the next save rewrite the days it carries.
    template <class T>
    void add(const std::optional<T> &v)
    {
        add(qint64(v.has_value()));
        if (v) {
            const T value = *v;
            add(&value, sizeof value);
        }
    }
    // SQLite integers are signed 64-bit. The cast keeps the bits, so a digest may be negative in
    // the table and still compares equal when read back.
    qint64 value() const { return qint64(m_value); }

private:
    // Stored digests depend on this start value, the multiplier and the order of the add calls.
    // Changing one of them makes the stored digests stop matching, and the next save writes its
    // days again.
    quint64 m_value = 0xcbf29ce484222325ULL;
};

// Items that share a day key feed the same digest in list order. A repeated day is thus covered in
// full, and the same items in another order count as a change.
template <class Item, class DayOf, class AddTo>
QHash<QString, DayDigest> digestsByDay(const QList<Item> &items, DayOf dayOf, AddTo addTo)
{
    QHash<QString, DayDigest> out;
    for (const Item &item : items)
        addTo(out[HistoryStore::historyDayKey(dayOf(item))], item);
    return out;
}

// The 21 metric members of AppStoreDay in their declared order (its first field is the date).
using MetricMember = std::optional<double> AppStoreDay::*;
// The list is built once, by walking the fields that AppStoreDay declares for JSON. Its order is a
// contract: position 0 belongs to ZDOWNLOADS and position 20 to ZTRIALCONVERSIONS. A new metric in
// AppStoreDay therefore needs its column in the schema and in the three statements below, at the
// same place.
const QList<MetricMember> &metricMembers()
{
    static const QList<MetricMember> members = [] {
        QList<MetricMember> out;
        std::apply(
            [&](const auto &...f) {
                auto add = [&](const auto &field) {
                    using M = typename std::decay_t<decltype(field)>::Member;
                    // The test has to happen at compile time, because a member pointer of another
                    // type, such as the date's, could not be appended to this list at all.
                    if constexpr (std::is_same_v<M, std::optional<double>>)
                        out.append(field.member);
                };
                (add(f), ...);
            },
            AppStoreDay::jsonFields());
        return out;
    }();
    return members;
}

// ?1 is the app and ?2 the day; ?3 to ?23 are the 21 metrics in the order of metricMembers(). The
// update below keeps the metrics at the same numbers, so bindMetrics serves both.
constexpr const char *metricInsertSql =
    "INSERT INTO ZMETRICDAYPOINT (ZAPPID, ZDAY, ZDOWNLOADS, ZREDOWNLOADS, ZIMPRESSIONS, ZPRODUCTPAGEVIEWS, ZPROCEEDS, "
    "ZINAPPPURCHASES, ZACTIVESUBSCRIPTIONS, ZMRR, ZSUBSCRIPTIONPROCEEDS, ZSUBSCRIPTIONSSTARTED, ZSUBSCRIPTIONSCANCELLED, "
    "ZTRIALSSTARTED, ZSESSIONS, ZINSTALLATIONS, ZDELETIONS, ZCRASHES, ZCONVERSIONRATE, ZSESSIONSPERDOWNLOAD, "
    "ZDELETIONRATE, ZACTIVETRIALS, ZTRIALCONVERSIONS) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23)";
// Here ?1 is the row's key, not the app. The day in the WHERE clause occupies ?2, so the metrics
// start at ?3 as they do in the insert.
constexpr const char *metricUpdateSql =
    "UPDATE ZMETRICDAYPOINT SET ZDOWNLOADS = ?3, ZREDOWNLOADS = ?4, ZIMPRESSIONS = ?5, ZPRODUCTPAGEVIEWS = ?6, "
    "ZPROCEEDS = ?7, ZINAPPPURCHASES = ?8, ZACTIVESUBSCRIPTIONS = ?9, ZMRR = ?10, ZSUBSCRIPTIONPROCEEDS = ?11, "
    "ZSUBSCRIPTIONSSTARTED = ?12, ZSUBSCRIPTIONSCANCELLED = ?13, ZTRIALSSTARTED = ?14, ZSESSIONS = ?15, "
    "ZINSTALLATIONS = ?16, ZDELETIONS = ?17, ZCRASHES = ?18, ZCONVERSIONRATE = ?19, ZSESSIONSPERDOWNLOAD = ?20, "
    "ZDELETIONRATE = ?21, ZACTIVETRIALS = ?22, ZTRIALCONVERSIONS = ?23 WHERE Z_PK = ?1 AND ZDAY = ?2";
// Column 0 is the day and columns 1 to 21 are the metrics, which metricSeries reads by counting
// upwards from 1.
constexpr const char *metricSelectSql =
    "SELECT ZDAY, ZDOWNLOADS, ZREDOWNLOADS, ZIMPRESSIONS, ZPRODUCTPAGEVIEWS, ZPROCEEDS, ZINAPPPURCHASES, "
    "ZACTIVESUBSCRIPTIONS, ZMRR, ZSUBSCRIPTIONPROCEEDS, ZSUBSCRIPTIONSSTARTED, ZSUBSCRIPTIONSCANCELLED, ZTRIALSSTARTED, "
    "ZSESSIONS, ZINSTALLATIONS, ZDELETIONS, ZCRASHES, ZCONVERSIONRATE, ZSESSIONSPERDOWNLOAD, ZDELETIONRATE, "
    "ZACTIVETRIALS, ZTRIALCONVERSIONS FROM ZMETRICDAYPOINT WHERE ZAPPID = ?1 AND ZDAY <= ?2";

// Fills ?3 to ?23. The caller resets the statement and binds ?1 and ?2 itself, since ?1 means
// different things in the insert and the update.
void bindMetrics(sqlite::Statement &s, const AppStoreDay &day)
{
    int index = 3;
    for (MetricMember m : metricMembers())
        s.bind(index++, day.*m);
}

// Runs a fetch whose failure counts as "no rows".
template <class Fn>
void fetchQuietly(Fn &&fn)
{
    // Only SQLite errors are swallowed. Rows the callback had already collected before the failure
    // stay in its container, so a caller can end up with part of the result.
    try {
        fn();
    } catch (const sqlite::Error &) {
    }
}

// Text order is date order here because the days are zero-padded with the year first. The sort is
// stable, so rows of the same day stay in the order SQLite delivered them.
template <class Row>
void sortByDay(QList<Row> &rows, QString Row::*day)
{
    std::stable_sort(rows.begin(), rows.end(), [day](const Row &a, const Row &b) { return a.*day < b.*day; });
}

} // namespace

HistoryStore::Options HistoryStore::defaultOptions()
{
    return Options{platform::appDataFolder(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                   [] { return platform::now().toLocalTime(); }};
}

HistoryStore::HistoryStore(Options options) : m_options(std::move(options))
{
    // Guarantees a clock, so the other methods call m_options.now() without checking. Nothing
    // touches the disk here; the file is opened by the first save or read.
    if (!m_options.now)
        m_options.now = [] { return platform::now().toLocalTime(); };
}

HistoryStore::~HistoryStore() = default;

QString HistoryStore::storePath() const
{
    return QDir(m_options.folder).filePath(QLatin1String(fileName));
}

// Settles the state once and then returns it from memory. The one exception is a store that is
// merely out of reach: m_state stays notOpened, so the next call goes through all the steps again.
HistoryStore::State HistoryStore::open()
{
    if (m_state != State::notOpened)
        return m_state;
    // The folder must exist before the older files are copied into it, and the copy must come
    // before openDatabase, which creates the new file. Once that file exists, migrateOlderStore
    // does nothing.
    QDir().mkpath(m_options.folder);
    migrateOlderStore(storePath(), m_options.olderStoreFolder);
    try {
        openDatabase();
        m_state = State::open;
        return m_state;
    } catch (const sqlite::Error &e) {
        // Closes the connection before the files are moved. It may already be set, because
        // openDatabase assigns m_db before its later steps can throw.
        m_db.reset();
        if (!fileIsUnusable(e)) {
            // Locked by another process (after the busy timeout), a full disk, a folder we may
            // not write: the store is fine, only out of reach now. The next operation tries again.
            qCWarning(lcHistory, "HistoryStore: can't open the store for now: %s", qPrintable(e.message));
            // Returns off without storing it, which is what lets a later operation retry.
            return State::off;
        }
    }
    // Keep what could not be read instead of deleting up to 400 days of history, then start
    // afresh.
    moveAside();
    // The second and last attempt, now normally on a path without a file. If it fails too, off is
    // stored, and this object saves and reads nothing from then on.
    try {
        openDatabase();
        m_state = State::open;
    } catch (const sqlite::Error &) {
        m_db.reset();
        m_state = State::off;
    }
    return m_state;
}

void HistoryStore::openDatabase()
{
    // An existing file is read first through a read-only connection: a read-write connection that
    // finds no database in the file removes its "-wal" file when it closes, and the files are to
    // be kept aside whole.
    if (QFile::exists(storePath())) {
        sqlite::Database probe(storePath(), sqlite::Database::Mode::readOnly);
        // SQLite opens a file lazily, so only a real query makes it read the header and the schema
        // and notice damage. The probe closes at the end of this block, before the read-write
        // connection opens.
        probe.queryInt("SELECT count(*) FROM sqlite_master");
    }
    m_db = std::make_unique<sqlite::Database>(storePath(), sqlite::Database::Mode::readWriteCreate);
    // Large pages for a new store: a save adds one day to each of an app's keywords, and those rows
    // and their app-day-keyword index entries then land in a few pages instead of many. An
    // existing store keeps its page size (SQLite ignores this once the file holds a database).
    m_db->exec("PRAGMA page_size = 65536");
    // A file that is not a database fails here.
    m_db->exec("PRAGMA journal_mode = WAL");
    // In WAL mode this setting can lose the latest commits at a power cut but does not damage the
    // database. Lost rows and their digests go together, so the next save writes those days again.
    m_db->exec("PRAGMA synchronous = NORMAL");
    // Room for the pages a sync pass walks through (the default holds 2 MB); a negative size is
    // in KiB.
    m_db->exec("PRAGMA cache_size = -32768");
    // A new file reports 0, as does one whose number was never set. Both go through the table
    // creation below and then get the current number.
    const qint64 version = m_db->queryInt("PRAGMA user_version").value_or(0);
    // Checked before the tables are touched. The special code makes fileIsUnusable answer true, so
    // open() moves the newer file aside and starts an empty store rather than writing into a
    // layout it does not know.
    if (version > schemaVersion)
        throw sqlite::Error(newerLayoutCode, QStringLiteral("the history store is of a newer version (%1)").arg(version));
    // Tables, adopted keyword names and the version number are committed together, so the file
    // does not carry the new number with half of the layout.
    sqlite::Transaction tx(*m_db);
    m_db->exec(schemaSql);
    adoptRankLayout(*m_db);
    if (version != schemaVersion)  // rewriting the same number would still write the header page
        m_db->exec("PRAGMA user_version = 1");
    tx.commit();
}

// Runs at every successful open, after schemaSql, because it needs ZRANKKEYWORDAPP to exist. A
// store already in the current layout leaves after the checks; an empty new one passes through and
// inserts nothing.
void HistoryStore::adoptRankLayout(sqlite::Database &db)
{
    // A store written before the keyword table existed (or by an earlier build, which adds its
    // keyword index back) has rank rows the keyword table does not name yet: name them, and drop
    // the two indexes the current layout replaces. The tables and their columns stay as they are.
    const auto hasIndex = [&db](const char *name) {
        auto &s = db.prepared("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1");
        s.bind(1, QString::fromLatin1(name));
        const bool found = s.step();
        // Ends the query before the statement is bound to the next name. A query left standing on
        // its row would also get in the way of the DROP INDEX below.
        s.reset();
        return found;
    };
    // The count runs only when neither old index exists. An empty keyword table then means that no
    // rank row has been named yet.
    const bool earlierLayout = hasIndex("ZRANKHISTORYPOINT_KEYWORD") || hasIndex("ZRANKHISTORYPOINT_APP_DAY")
        || db.queryInt("SELECT count(*) FROM ZRANKKEYWORDAPP").value_or(0) == 0;
    if (!earlierLayout)
        return;
    // OR IGNORE lets this run again over a store in which some of the pairs are already named.
    // Rows without a keyword or an app are left out because both key columns are NOT NULL.
    db.exec("INSERT OR IGNORE INTO ZRANKKEYWORDAPP (ZKEYWORDID, ZAPPID) SELECT DISTINCT ZKEYWORDID, ZAPPID "
            "FROM ZRANKHISTORYPOINT WHERE ZKEYWORDID IS NOT NULL AND ZAPPID IS NOT NULL");
    db.exec("DROP INDEX IF EXISTS ZRANKHISTORYPOINT_KEYWORD");
    db.exec("DROP INDEX IF EXISTS ZRANKHISTORYPOINT_APP_DAY");
}

void HistoryStore::moveAside()
{
    const QString store = storePath();
    // Chosen once, before the first rename. Asking again inside the loop would find the name taken
    // by the file just moved and spread one store over several names.
    const QString kept = keptPath();
    // SQLite finds the companion files by adding "-wal" and "-shm" to the main file's name, so
    // each keeps its suffix and the kept copy can still be opened as a whole.
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString from = store + QLatin1String(suffix);
        if (QFile::exists(from))
            QFile::rename(from, kept + QLatin1String(suffix));
    }
}

QString HistoryStore::keptPath() const
{
    // Every copy is kept: the first free name of "history.store.unreadable", then ".2", ".3", ...
    const QString first = QDir(m_options.folder).filePath(QLatin1String(keptFileName));
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? first : first + QLatin1Char('.') + QString::number(n);
        // A name counts as taken if even one of its three files exists, so a kept store is not
        // paired with another's "-wal". With "history.store.unreadable" and
        // "history.store.unreadable.2-wal" present, n = 1 and n = 2 are both taken and the name
        // ending in ".3" is returned.
        bool taken = false;
        for (const char *suffix : {"", "-wal", "-shm"})
            taken = taken || QFile::exists(name + QLatin1String(suffix));
        if (!taken)
            return name;
    }
}

bool HistoryStore::fileIsUnusable(const sqlite::Error &error)
{
    // Extended result codes carry the primary code in the low byte: 267 & 0xff is 11, which is
    // SQLITE_CORRUPT. The store's own newerLayoutCode is compared unmasked. Other errors, such as
    // a busy or full disk, leave the file where it is.
    const int primary = error.code & 0xff;
    return error.code == newerLayoutCode || primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

void HistoryStore::migrateOlderStore(const QString &newStorePath, const QString &olderStoreFolder)
{
    // An existing store is not replaced by the older one, so the adoption can happen only while
    // there is no file at the new path.
    if (QFile::exists(newStorePath) || olderStoreFolder.isEmpty())
        return;
    const QString older = QDir(olderStoreFolder).filePath(QLatin1String(olderFileName));
    // The rank table is the sign that the file is a history store and not something else under the
    // same name.
    if (!QFile::exists(older) || !olderStoreHasRankTable(older))
        return;
    // The files are copied, not moved, so the older store stays in place. Its newest commits may
    // exist only in the "-wal" file, which is why the companions come along.
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString from = older + QLatin1String(suffix);
        if (QFile::exists(from))
            QFile::copy(from, newStorePath + QLatin1String(suffix));
    }
}

bool HistoryStore::olderStoreHasRankTable(const QString &path)
{
    return sqlite::hasTable(path, "ZRANKHISTORYPOINT");
}

// Cuts a timestamp down to its day without parsing it: "2024-05-03T10:00:00Z" gives "2024-05-03".
// Text shorter than ten characters, or without a dash in the first ten, comes back whole. Digests,
// lookups and rows all use this key, so they must go on sharing it.
QString HistoryStore::historyDayKey(const QString &text)
{
    const QString head = text.left(10);
    if (head.size() == 10 && head.contains(QLatin1Char('-')))
        return head;
    return text;
}

QString HistoryStore::localDay(const QDateTime &instant)
{
    return instant.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// At 20:00 on 3 May in UTC-5 it is already 4 May in UTC, so the result is 4 May. At 01:00 on 4 May
// in UTC+2 it is still 3 May in UTC, and the local day wins. The reads use this as their upper
// bound.
QString HistoryStore::lastReadDay(const QDateTime &now)
{
    // The service dates a check by its own day, which in a local evening west of UTC is already the
    // next one: today is the later of the two.
    return std::max(localDay(now), now.toUTC().date().toString(QStringLiteral("yyyy-MM-dd")));
}

// ---- save ------------------------------------------------------------------------------------

void HistoryStore::save(const AppDetail &detail)
{
    // Without an open store the detail is dropped silently; the caller gets no error. The same
    // holds for a failure further down, which is only logged.
    if (open() != State::open)
        return;
    const qint64 appId = detail.trackedApp.id;
    try {
        // What the detail carries, day by day, against what the last saves of the app wrote: only
        // days whose values differ reach SQLite, and a save that brings nothing new writes nothing.
        SavedDays &known = savedDays(appId);
        QHash<QString, DayDigest> rankDays;
        for (const TrackedKeywordRow &k : detail.keywords)
            for (const RankPoint &p : k.history) {
                // One digest covers all keywords of the day, in list order. A new position for one
                // keyword therefore marks the whole day as changed, and every keyword's point of
                // that day is written again.
                DayDigest &d = rankDays[historyDayKey(p.at)];
                d.add(k.id);
                d.add(k.term);
                d.add(k.country);
                d.add(p.position);
            }
        // A detail with `device` set contributes no metric days, and a missing series counts as an
        // empty one. Either way the stored metric rows stay as they are.
        const QList<AppStoreDay> series = detail.appStore.device ? QList<AppStoreDay>() : detail.appStore.series.value_or(QList<AppStoreDay>());
        const auto metricDays = digestsByDay(series, [](const AppStoreDay &d) { return d.date; }, [](DayDigest &digest, const AppStoreDay &d) {
            for (MetricMember m : metricMembers())
                digest.add(d.*m);
        });
        const auto ratingDays = digestsByDay(detail.ratingHistory, [](const RatingPoint &r) { return r.date; },
                                             [](DayDigest &digest, const RatingPoint &r) {
                                                 digest.add(r.averageRating);
                                                 digest.add(r.ratingsCount);
                                             });
        // Reports new days and days whose digest differs. A stored day that the detail no longer
        // carries is not reported, so a shorter incoming history deletes nothing: stored 1 and 2
        // May against incoming 2 May (same) and 3 May (new) yields just 3 May.
        const auto changedDays = [](const QHash<QString, DayDigest> &incoming, const QHash<QString, qint64> &stored) {
            QHash<QString, qint64> changed;
            for (auto it = incoming.cbegin(); it != incoming.cend(); ++it) {
                const auto s = stored.constFind(it.key());
                if (s == stored.cend() || *s != it->value())
                    changed.insert(it.key(), it->value());
            }
            return changed;
        };
        const QHash<QString, qint64> newRankDays = changedDays(rankDays, known.digests[rankDigest]);
        const QHash<QString, qint64> newMetricDays = changedDays(metricDays, known.digests[metricDigest]);
        const QHash<QString, qint64> newRatingDays = changedDays(ratingDays, known.digests[ratingDigest]);
        const Visibility visibility = visibilityOf(localDay(m_options.now()), detail.keywords);
        const QString cutoff = pruneCutoff();
        // The comparisons in memory come first; the last two checks may query the store, and are
        // skipped once something is known to have changed.
        if (newRankDays.isEmpty() && newMetricDays.isEmpty() && newRatingDays.isEmpty() && visibilityIsStored(appId, visibility)
            && !hasRowsBefore(appId, cutoff))
            return;

        // Rows and digests must land together. A digest stored without its rows would make later
        // saves skip that day.
        sqlite::Transaction tx(*m_db);
        upsertRankPoints(appId, detail.keywords, newRankDays);
        upsertMetricDays(appId, series, newMetricDays);
        upsertRatings(appId, detail.ratingHistory, newRatingDays);
        writeDigests(appId, rankDigest, newRankDays);
        writeDigests(appId, metricDigest, newMetricDays);
        writeDigests(appId, ratingDigest, newRatingDays);
        recordVisibility(appId, visibility);
        // Comes after the writes, so days in the detail that are older than the cutoff are removed
        // again in the same transaction.
        prune(appId, cutoff);
        tx.commit();
        // Indexed by DigestKind below, so the order must follow the enum's values 0, 1 and 2.
        const QHash<QString, qint64> *written[] = {&newRankDays, &newMetricDays, &newRatingDays};
        for (int kind : {rankDigest, metricDigest, ratingDigest}) {
            QHash<QString, qint64> &stored = known.digests[kind];
            stored.insert(*written[kind]);
            // Mirrors what prune deletes from QMSAVEDDAY, keeping the cached digests in step with
            // the table.
            stored.removeIf([&cutoff](QHash<QString, qint64>::iterator it) { return it.key() < cutoff; });
        }
        known.visibility = visibility;
        known.prunedTo = cutoff;
    } catch (const sqlite::Error &e) {
        m_savedDays.remove(appId);  // read again from the store at the next save
        qCWarning(lcHistory).noquote() << QStringLiteral("HistoryStore: save failed for app %1: %2").arg(appId).arg(e.message);
    }
}

// Loads an app's digests at first use and answers from memory afterwards. The reference points
// into m_savedDays; during a save it stays usable because the helpers ask for the same app and
// find the existing entry instead of inserting one.
HistoryStore::SavedDays &HistoryStore::savedDays(qint64 appId)
{
    if (const auto it = m_savedDays.find(appId); it != m_savedDays.end())
        return *it;
    SavedDays known;
    auto &s = m_db->prepared("SELECT ZKIND, ZDAY, ZDIGEST FROM QMSAVEDDAY WHERE ZAPPID = ?1");
    s.bind(1, appId);
    while (s.step()) {
        // The kind is used as an array index, so a row with a number outside the array is passed
        // over.
        const qint64 kind = s.int64(0);
        if (kind >= 0 && kind < qint64(std::size(known.digests)))
            known.digests[kind].insert(s.text(1), s.int64(2));
    }
    // Stored only after the whole read succeeded, so an error midway leaves no half-filled entry
    // behind.
    return *m_savedDays.insert(appId, std::move(known));
}

// The table's key is app, kind and day, so REPLACE leaves one digest per day. It must run inside
// the transaction that writes the matching rows.
void HistoryStore::writeDigests(qint64 appId, int kind, const QHash<QString, qint64> &days)
{
    auto &write = m_db->prepared("INSERT OR REPLACE INTO QMSAVEDDAY (ZAPPID, ZKIND, ZDAY, ZDIGEST) VALUES (?1, ?2, ?3, ?4)");
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        // A statement that has run must be reset before SQLite accepts new bindings.
        write.reset();
        write.bind(1, appId).bind(2, qint64(kind)).bind(3, it.key()).bind(4, it.value()).run();
    }
}

// Top 50 includes top 10, and a keyword without a current rank counts only in the total. Ranks 3,
// 27, 80 and none give inTop10 = 1, inTop50 = 2 and keywordsCount = 4.
HistoryStore::Visibility HistoryStore::visibilityOf(const QString &day, const QList<TrackedKeywordRow> &keywords)
{
    Visibility v;
    v.day = day;
    for (const TrackedKeywordRow &k : keywords) {
        if (k.current && *k.current < 11)
            ++v.inTop10;
        if (k.current && *k.current < 51)
            ++v.inTop50;
    }
    v.keywordsCount = keywords.size();
    return v;
}

bool HistoryStore::visibilityIsStored(qint64 appId, const Visibility &visibility)
{
    SavedDays &known = savedDays(appId);
    // The cache holds a single day. When the local day has moved on, it is dropped and the first
    // row of the new day is read, the same row that recordVisibility would update.
    if (!known.visibility || known.visibility->day != visibility.day) {
        known.visibility.reset();
        auto &s = m_db->prepared(
            "SELECT ZINTOP10, ZINTOP50, ZKEYWORDSCOUNT FROM ZVISIBILITYHISTORYPOINT WHERE ZAPPID = ?1 AND ZDAY = ?2 ORDER BY Z_PK LIMIT 1");
        s.bind(1, appId).bind(2, visibility.day);
        if (s.step())
            known.visibility = Visibility{visibility.day, s.int64(0), s.int64(1), s.int64(2)};
        s.reset();
    }
    // With no row for the day the optional is empty and equals no value, so the answer is false
    // and the save goes on to write one.
    return known.visibility == visibility;
}

// The cutoff day itself is kept, since the queries remove days strictly before it. Should the
// subtraction give an invalid date, today is used; an invalid date would turn into empty text, and
// no day sorts below that.
QString HistoryStore::pruneCutoff() const
{
    const QDate today = m_options.now().toLocalTime().date();
    const QDate cutoffDate = today.addDays(-keepDays);
    return (cutoffDate.isValid() ? cutoffDate : today).toString(QStringLiteral("yyyy-MM-dd"));
}

bool HistoryStore::hasRowsBefore(qint64 appId, const QString &cutoff)
{
    SavedDays &known = savedDays(appId);
    // The same cutoff needs no second look: the app was already searched or pruned up to it. When
    // the day changes the cutoff moves, and the tables are searched once more.
    if (known.prunedTo == cutoff)
        return false;
    // These must stay the same five tables that prune deletes from; one missing here could keep
    // its old rows for as long as nothing else changes. LIMIT 1 stops each search at the first
    // hit.
    for (const char *sql : {"SELECT 1 FROM ZRANKHISTORYPOINT WHERE ZAPPID = ?1 AND ZDAY < ?2 LIMIT 1",
                            "SELECT 1 FROM ZMETRICDAYPOINT WHERE ZAPPID = ?1 AND ZDAY < ?2 LIMIT 1",
                            "SELECT 1 FROM ZRATINGHISTORYPOINT WHERE ZAPPID = ?1 AND ZDAY < ?2 LIMIT 1",
                            "SELECT 1 FROM ZVISIBILITYHISTORYPOINT WHERE ZAPPID = ?1 AND ZDAY < ?2 LIMIT 1",
                            "SELECT 1 FROM QMSAVEDDAY WHERE ZAPPID = ?1 AND ZDAY < ?2 LIMIT 1"}) {
        auto &s = m_db->prepared(sql);
        s.bind(1, appId).bind(2, cutoff);
        const bool found = s.step();
        s.reset();
        if (found)
            return true;
    }
    known.prunedTo = cutoff;
    return false;
}

// Writes the points whose day is in `days`, updating the row of the same keyword and day or
// inserting a new one. It expects to run inside the save's transaction.
void HistoryStore::upsertRankPoints(qint64 appId, const QList<TrackedKeywordRow> &keywords, const QHash<QString, qint64> &days)
{
    if (days.isEmpty())
        return;
    QString windowStart;
    // Finds the earliest changed day, so that only rows from then on are looked up. With 1 and 3
    // May changed, the rows of 2 May are loaded too, but the contains check below leaves them
    // alone.
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        if (windowStart.isEmpty() || it.key() < windowStart)
            windowStart = it.key();

    QHash<QString, qint64> rows;  // "<keyword id>|<day>" -> row
    fetchQuietly([&] {
        auto &s = m_db->prepared("SELECT Z_PK, ZKEYWORDID, ZDAY FROM ZRANKHISTORYPOINT WHERE ZAPPID = ?1 AND ZDAY >= ?2 "
                                 "ORDER BY Z_PK");
        s.bind(1, appId).bind(2, windowStart);
        while (s.step()) {
            const QString key = QString::number(s.int64(1)) + QLatin1Char('|') + s.text(2);
            if (!rows.contains(key))  // of two rows with one key, the first is the one kept up to date
                rows.insert(key, s.int64(0));
        }
    });
    auto &update = m_db->prepared("UPDATE ZRANKHISTORYPOINT SET ZPOSITION = ?2 WHERE Z_PK = ?1");
    auto &insert = m_db->prepared("INSERT INTO ZRANKHISTORYPOINT (ZAPPID, ZKEYWORDID, ZTERM, ZCOUNTRY, ZDAY, ZPOSITION) "
                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    auto &nameApp = m_db->prepared("INSERT OR IGNORE INTO ZRANKKEYWORDAPP (ZKEYWORDID, ZAPPID) VALUES (?1, ?2)");
    for (const TrackedKeywordRow &k : keywords) {
        bool named = false;
        for (const RankPoint &p : k.history) {
            const QString day = historyDayKey(p.at);
            if (!days.contains(day))
                continue;
            // Names the app once per keyword, and only when a point is really written.
            // keywordRankHistory finds rows through this table, so a rank row whose pair is
            // missing would not show up there.
            if (!named) {
                nameApp.reset();
                nameApp.bind(1, k.id).bind(2, appId).run();
                named = true;
            }
            const QString key = QString::number(k.id) + QLatin1Char('|') + day;
            // A day without a rank still gets its row, with the position left empty instead of set
            // to 0.
            const std::optional<qint64> position = p.position ? std::optional<qint64>(*p.position) : std::nullopt;
            // Rows inserted in this loop are added to the map too. If a history holds two points
            // for one day, the second therefore updates the first one's row, and the last point
            // wins.
            if (const auto it = rows.constFind(key); it != rows.constEnd()) {
                update.reset();
                update.bind(1, *it).bind(2, position).run();
            } else {
                insert.reset();
                QM_OPTIONAL_COPIES_BEGIN
                insert.bind(1, appId).bind(2, k.id).bind(3, k.term).bind(4, k.country).bind(5, day).bind(6, position).run();
                QM_OPTIONAL_COPIES_END
                rows.insert(key, m_db->lastInsertRowId());
            }
        }
    }
}

// Works as upsertRankPoints does, with the day alone as the key, since an app has one metrics row
// per day.
void HistoryStore::upsertMetricDays(qint64 appId, const QList<AppStoreDay> &series, const QHash<QString, qint64> &days)
{
    if (days.isEmpty())
        return;
    // Dereferencing the result is valid because an empty `days` has already returned.
    const QString windowStart = *std::min_element(days.keyBegin(), days.keyEnd());
    QHash<QString, qint64> rows;  // day -> row
    fetchQuietly([&] {
        auto &s = m_db->prepared("SELECT Z_PK, ZDAY FROM ZMETRICDAYPOINT WHERE ZAPPID = ?1 AND ZDAY >= ?2 ORDER BY Z_PK");
        s.bind(1, appId).bind(2, windowStart);
        while (s.step())
            if (!rows.contains(s.text(1)))
                rows.insert(s.text(1), s.int64(0));
    });
    auto &update = m_db->prepared(metricUpdateSql);
    auto &insert = m_db->prepared(metricInsertSql);
    for (const AppStoreDay &d : series) {
        const QString day = historyDayKey(d.date);
        if (!days.contains(day))
            continue;
        if (const auto it = rows.constFind(day); it != rows.constEnd()) {
            update.reset();
            // ?1 is the row's key here but the app in the insert below; bindMetrics then continues
            // at ?3 in both.
            update.bind(1, *it).bind(2, day);
            bindMetrics(update, d);
            update.run();
        } else {
            insert.reset();
            insert.bind(1, appId).bind(2, day);
            bindMetrics(insert, d);
            insert.run();
            // Remembers the new row, so a day that appears twice in the series updates it instead
            // of adding another.
            rows.insert(day, m_db->lastInsertRowId());
        }
    }
}

// The same scheme for ratings. The update sets both columns, so a day always ends with the values
// of its last point in the list.
void HistoryStore::upsertRatings(qint64 appId, const QList<RatingPoint> &ratings, const QHash<QString, qint64> &days)
{
    if (days.isEmpty())
        return;
    const QString windowStart = *std::min_element(days.keyBegin(), days.keyEnd());
    QHash<QString, qint64> rows;
    fetchQuietly([&] {
        auto &s = m_db->prepared("SELECT Z_PK, ZDAY FROM ZRATINGHISTORYPOINT WHERE ZAPPID = ?1 AND ZDAY >= ?2 ORDER BY Z_PK");
        s.bind(1, appId).bind(2, windowStart);
        while (s.step())
            if (!rows.contains(s.text(1)))
                rows.insert(s.text(1), s.int64(0));
    });
    auto &update = m_db->prepared("UPDATE ZRATINGHISTORYPOINT SET ZAVERAGERATING = ?2, ZRATINGSCOUNT = ?3 WHERE Z_PK = ?1");
    auto &insert = m_db->prepared(
        "INSERT INTO ZRATINGHISTORYPOINT (ZAPPID, ZDAY, ZAVERAGERATING, ZRATINGSCOUNT) VALUES (?1, ?2, ?3, ?4)");
    for (const RatingPoint &r : ratings) {
        const QString day = historyDayKey(r.date);
        if (!days.contains(day))
            continue;
        if (const auto it = rows.constFind(day); it != rows.constEnd()) {
            update.reset();
            update.bind(1, *it).bind(2, r.averageRating).bind(3, r.ratingsCount).run();
        } else {
            insert.reset();
            insert.bind(1, appId).bind(2, day).bind(3, r.averageRating).bind(4, r.ratingsCount).run();
            rows.insert(day, m_db->lastInsertRowId());
        }
    }
}

void HistoryStore::recordVisibility(qint64 appId, const Visibility &v)
{
    // Takes the lowest key of the day, as visibilityIsStored does. Later saves on the same local
    // day overwrite that row, which thus holds the state of the day's last writing save.
    std::optional<qint64> row;
    fetchQuietly([&] {
        auto &s = m_db->prepared("SELECT Z_PK FROM ZVISIBILITYHISTORYPOINT WHERE ZAPPID = ?1 AND ZDAY = ?2 ORDER BY Z_PK LIMIT 1");
        s.bind(1, appId).bind(2, v.day);
        if (s.step())
            row = s.int64(0);
        s.reset();  // a statement left on a row keeps its read transaction open
    });
    if (row) {
        auto &update = m_db->prepared(
            "UPDATE ZVISIBILITYHISTORYPOINT SET ZINTOP10 = ?2, ZINTOP50 = ?3, ZKEYWORDSCOUNT = ?4 WHERE Z_PK = ?1");
        update.bind(1, *row).bind(2, v.inTop10).bind(3, v.inTop50).bind(4, v.keywordsCount).run();
    } else {
        auto &insert = m_db->prepared("INSERT INTO ZVISIBILITYHISTORYPOINT (ZAPPID, ZDAY, ZINTOP10, ZINTOP50, ZKEYWORDSCOUNT) "
                                      "VALUES (?1, ?2, ?3, ?4, ?5)");
        insert.bind(1, appId).bind(2, v.day).bind(3, v.inTop10).bind(4, v.inTop50).bind(5, v.keywordsCount).run();
    }
}

// The digests go along with the rows they describe. ZRANKKEYWORDAPP is not pruned: a pair whose
// rank rows are gone just finds nothing in keywordRankHistory.
void HistoryStore::prune(qint64 appId, const QString &cutoff)
{
    for (const char *sql : {"DELETE FROM ZRANKHISTORYPOINT WHERE ZAPPID = ?1 AND ZDAY < ?2",
                            "DELETE FROM ZMETRICDAYPOINT WHERE ZAPPID = ?1 AND ZDAY < ?2",
                            "DELETE FROM ZRATINGHISTORYPOINT WHERE ZAPPID = ?1 AND ZDAY < ?2",
                            "DELETE FROM ZVISIBILITYHISTORYPOINT WHERE ZAPPID = ?1 AND ZDAY < ?2",
                            "DELETE FROM QMSAVEDDAY WHERE ZAPPID = ?1 AND ZDAY < ?2"}) {
        // Each table has its own try, so a failed delete neither stops the others nor throws away
        // the day's save.
        try {
            m_db->prepared(sql).bind(1, appId).bind(2, cutoff).run();
        } catch (const sqlite::Error &) {
        }
    }
}

// ---- reads -----------------------------------------------------------------------------------

QList<RankHistoryPoint> HistoryStore::rankRows(qint64 appId)
{
    QList<RankHistoryPoint> out;
    // Unlike the series reads below, this returns every stored day, with no upper bound at today.
    if (open() != State::open)
        return out;
    fetchQuietly([&] {
        auto &s = m_db->prepared(
            "SELECT Z_PK, ZKEYWORDID, ZTERM, ZCOUNTRY, ZDAY, ZPOSITION FROM ZRANKHISTORYPOINT WHERE ZAPPID = ?1");
        s.bind(1, appId);
        while (s.step())
            out.append(RankHistoryPoint{s.int64(0), appId, s.int64(1), s.text(2), s.text(3), s.text(4), s.optionalInt64(5)});
    });
    sortByDay(out, &RankHistoryPoint::day);
    return out;
}

QHash<qint64, QList<int>> HistoryStore::rankHistory(qint64 appId)
{
    QHash<qint64, QList<int>> out;
    if (open() != State::open)
        return out;
    // Keyword, day and position only: the app-day-keyword index holds all three in day order, so
    // the rows themselves are never visited and nothing is sorted here.
    fetchQuietly([&] {
        // Rows after today, as lastReadDay defines it, are left out. The order by day makes each
        // keyword's list run from oldest to newest.
        auto &s = m_db->prepared("SELECT ZKEYWORDID, ZPOSITION FROM ZRANKHISTORYPOINT WHERE ZAPPID = ?1 AND ZDAY <= ?2 ORDER BY ZDAY");
        s.bind(1, appId).bind(2, lastReadDay(m_options.now()));
        while (s.step()) {
            // The lookup creates the keyword's list even when this day has no rank, so a keyword
            // that was never ranked appears with an empty list. Days without a rank leave no gap:
            // 5, none, 3 becomes [5, 3], and positions in the list are not days.
            QList<int> &positions = out[s.int64(0)];
            if (const auto position = s.optionalInt64(1))
                positions.append(int(*position));
        }
    });
    return out;
}

QList<AppStoreDay> HistoryStore::metricSeries(qint64 appId)
{
    QList<AppStoreDay> out;
    if (open() != State::open)
        return out;
    fetchQuietly([&] {
        auto &s = m_db->prepared(metricSelectSql);
        s.bind(1, appId).bind(2, lastReadDay(m_options.now()));
        while (s.step()) {
            AppStoreDay d;
            d.date = s.text(0);
            // Column 0 was the day. The loop relies on the select naming the metrics in the order
            // of metricMembers().
            int column = 1;
            for (MetricMember m : metricMembers())
                d.*m = s.optionalReal(column++);
            out.append(d);
        }
    });
    sortByDay(out, &AppStoreDay::date);
    return out;
}

QList<RatingPoint> HistoryStore::ratingSeries(qint64 appId)
{
    QList<RatingPoint> out;
    if (open() != State::open)
        return out;
    fetchQuietly([&] {
        auto &s = m_db->prepared("SELECT ZDAY, ZAVERAGERATING, ZRATINGSCOUNT FROM ZRATINGHISTORYPOINT WHERE ZAPPID = ?1 AND ZDAY <= ?2");
        s.bind(1, appId).bind(2, lastReadDay(m_options.now()));
        while (s.step())
            out.append(RatingPoint{s.text(0), s.optionalReal(1), s.optionalInt64(2)});
    });
    // The query asks for no order, so the days are put in sequence here.
    sortByDay(out, &RatingPoint::date);
    return out;
}

QList<KeywordRankDay> HistoryStore::keywordRankHistory(qint64 keywordId)
{
    QList<KeywordRankDay> out;
    if (open() != State::open)
        return out;
    fetchQuietly([&] {
        // The inner select supplies the keyword's apps, which lets the index that starts with
        // ZAPPID be used for each of them; by keyword alone no index would fit. A keyword saved
        // under two apps yields a row from each for the same day.
        auto &s = m_db->prepared("SELECT ZDAY, ZPOSITION FROM ZRANKHISTORYPOINT WHERE ZKEYWORDID = ?1 AND ZDAY <= ?2 AND ZAPPID IN "
                                 "(SELECT ZAPPID FROM ZRANKKEYWORDAPP WHERE ZKEYWORDID = ?1)");
        s.bind(1, keywordId).bind(2, lastReadDay(m_options.now()));
        while (s.step()) {
            const auto p = s.optionalInt64(1);
            // A day without a rank is kept with an empty position, whereas rankHistory drops it.
            out.append(KeywordRankDay{s.text(0), p ? std::optional<int>(int(*p)) : std::nullopt});
        }
    });
    sortByDay(out, &KeywordRankDay::day);
    return out;
}

QList<VisibilityHistoryPoint> HistoryStore::visibilityRows(qint64 appId)
{
    QList<VisibilityHistoryPoint> out;
    if (open() != State::open)
        return out;
    fetchQuietly([&] {
        auto &s = m_db->prepared(
            "SELECT Z_PK, ZDAY, ZINTOP10, ZINTOP50, ZKEYWORDSCOUNT FROM ZVISIBILITYHISTORYPOINT WHERE ZAPPID = ?1");
        // Not limited to today either: every stored visibility row of the app is returned.
        s.bind(1, appId);
        while (s.step())
            out.append(VisibilityHistoryPoint{s.int64(0), appId, s.text(1), s.int64(2), s.int64(3), s.int64(4)});
    });
    sortByDay(out, &VisibilityHistoryPoint::day);
    return out;
}

HistoryStore::RowCounts HistoryStore::rowCounts(qint64 appId)
{
    RowCounts c;
    if (open() != State::open)
        return c;
    // A query that fails counts as 0, so a zero does not prove that the table has no rows for the
    // app.
    auto count = [&](const char *sql) {
        qint64 n = 0;
        fetchQuietly([&] {
            auto &s = m_db->prepared(sql);
            s.bind(1, appId);
            if (s.step())
                n = s.int64(0);
            // The count is read with a single step, which leaves the statement on its row until
            // this reset.
            s.reset();
        });
        return n;
    };
    c.rank = count("SELECT COUNT(*) FROM ZRANKHISTORYPOINT WHERE ZAPPID = ?1");
    c.metric = count("SELECT COUNT(*) FROM ZMETRICDAYPOINT WHERE ZAPPID = ?1");
    c.rating = count("SELECT COUNT(*) FROM ZRATINGHISTORYPOINT WHERE ZAPPID = ?1");
    c.visibility = count("SELECT COUNT(*) FROM ZVISIBILITYHISTORYPOINT WHERE ZAPPID = ?1");
    return c;
}
