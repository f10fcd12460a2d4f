#pragma once
// The on-device history of every tracked app: ranks of its keywords, App Store Connect metrics
// and ratings by day, and one keyword-visibility snapshot per local day, kept for 400 days.
//
// The store lives in "history.store" (SQLite, WAL) in the application's data folder and is
// opened on the first operation of the run. A file that is not a database, is corrupt or is of a
// newer layout is moved aside with its side files (every such copy is kept, numbered) and a
// fresh store is opened; after a second failure history is off for the run. A store that is
// only out of reach for now (locked by another process past the busy timeout, a full disk) is
// left as it is: that operation does nothing and the next one tries to open it again.
//
// A HistoryStore is used from one thread at a time; HistoryWriter runs every operation on its
// own thread, in order. Nothing here reports an error to the caller: a failed save is rolled
// back whole and leaves one log line.
#include "apps/AppDetailModels.h"
#include "history/HistoryRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcHistory)

namespace sqlite {
class Database;
struct Error;
}

class HistoryStore {
public:
    enum class State { notOpened, open, off };

    struct Options {
        QString folder;             // the application's data folder; holds "history.store"
        QString olderStoreFolder;   // where an older layout kept "default.store"
        std::function<QDateTime()> now;  // the current time (tests pin it): the screens' clock by default
    };
    // The store of the application's data folder.
    static Options defaultOptions();

    explicit HistoryStore(Options options);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    static constexpr const char *fileName = "history.store";
    static constexpr const char *olderFileName = "default.store";
    // What an unreadable store is moved aside to, with the same side-file suffixes; later copies
    // add ".2", ".3", ...
    static constexpr const char *keptFileName = "history.store.unreadable";
    static constexpr int keepDays = 400;

    QString storePath() const;
    // Opens the store on first use; later calls return what the first found, except after a
    // failure that leaves the file in place (they try again).
    State open();
    State state() const { return m_state; }

    // Copies the detail's rank checks, metric days (unless the panel is limited to one device)
    // and rating days into the history, records today's visibility snapshot and prunes the
    // app's rows older than 400 days, all in one transaction. Days whose values are already
    // stored as they come are skipped before the store is asked (a digest per app, kind and day
    // is kept beside the rows); a save that brings nothing new opens no transaction at all.
    // This store assumes it is the only writer of its file in the process (HistoryWriter).
    void save(const AppDetail &detail);

    // The reads stop at today (lastReadDay): days after it, which a clock set wrong may have left in
    // the store, stay in the file and are never read, so no screen draws a day that has not come.
    // keyword id -> the ranked positions in day order (unranked days left out).
    QHash<qint64, QList<int>> rankHistory(qint64 appId);
    QList<AppStoreDay> metricSeries(qint64 appId);
    QList<RatingPoint> ratingSeries(qint64 appId);
    // Every stored day of the keyword, of any app, unranked days included; in day order.
    QList<KeywordRankDay> keywordRankHistory(qint64 keywordId);

    // The stored rows of an app, in day order (what the maintenance and the tests look at).
    QList<RankHistoryPoint> rankRows(qint64 appId);
    QList<VisibilityHistoryPoint> visibilityRows(qint64 appId);
    struct RowCounts {
        qint64 rank = 0, metric = 0, rating = 0, visibility = 0;
        friend bool operator==(const RowCounts &, const RowCounts &) = default;
    };
    RowCounts rowCounts(qint64 appId);

    // A server time or day cut to its day: the first ten characters when they hold a "-",
    // else the text unchanged.
    static QString historyDayKey(const QString &text);
    // "yyyy-MM-dd" of the instant in the local time zone.
    static QString localDay(const QDateTime &instant);
    // The last day the reads hand back at `now`: the later of its local day and its UTC day.
    static QString lastReadDay(const QDateTime &now);

    // Copies an older store ("default.store" in `olderStoreFolder`, with its side files) to
    // `newStorePath` when no store exists there yet and the older file holds the rank table.
    static void migrateOlderStore(const QString &newStorePath, const QString &olderStoreFolder);
    static bool olderStoreHasRankTable(const QString &path);

private:
    void openDatabase();
    static void adoptRankLayout(sqlite::Database &db);
    void moveAside();
    QString keptPath() const;
    // Whether a failure to open says the file itself can't serve as the store.
    static bool fileIsUnusable(const sqlite::Error &error);
    static constexpr int newerLayoutCode = -1;
    // One day's visibility snapshot of an app.
    struct Visibility {
        QString day;
        qint64 inTop10 = 0, inTop50 = 0, keywordsCount = 0;
        friend bool operator==(const Visibility &, const Visibility &) = default;
    };
    // What the store holds of an app's days, read once per run and kept up to date by the saves:
    // a digest of each saved day of ranks, metrics and ratings, the last visibility snapshot seen
    // and the cutoff of the last prune that left nothing older.
    struct SavedDays {
        QHash<QString, qint64> digests[3];  // by kind: day -> digest of what was written
        std::optional<Visibility> visibility;
        QString prunedTo;
    };
    SavedDays &savedDays(qint64 appId);
    void writeDigests(qint64 appId, int kind, const QHash<QString, qint64> &days);
    static Visibility visibilityOf(const QString &day, const QList<TrackedKeywordRow> &keywords);
    bool visibilityIsStored(qint64 appId, const Visibility &visibility);
    QString pruneCutoff() const;
    bool hasRowsBefore(qint64 appId, const QString &cutoff);
    // Each writes the items of the given days only (the keys of `days`).
    void upsertRankPoints(qint64 appId, const QList<TrackedKeywordRow> &keywords, const QHash<QString, qint64> &days);
    void upsertMetricDays(qint64 appId, const QList<AppStoreDay> &series, const QHash<QString, qint64> &days);
    void upsertRatings(qint64 appId, const QList<RatingPoint> &ratings, const QHash<QString, qint64> &days);
    void recordVisibility(qint64 appId, const Visibility &visibility);
    void prune(qint64 appId, const QString &cutoff);

    Options m_options;
    State m_state = State::notOpened;
    std::unique_ptr<sqlite::Database> m_db;
    QHash<qint64, SavedDays> m_savedDays;
};
