// The on-device history: saving app details, the reads, the 400-day prune, opening, the
// recovery of an unreadable store and the adoption of an older store file.
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sqlite3.h>

#include <chrono>
#include <time.h>
#include <thread>

namespace {

// 2026-12-15, mid-afternoon local time.
QDateTime pinnedNow()
{
    return QDateTime(QDate(2026, 12, 15), QTime(15, 0), Qt::LocalTime);
}

HistoryStore::Options optionsIn(const QTemporaryDir &dir, std::function<QDateTime()> now = pinnedNow)
{
    return HistoryStore::Options{dir.filePath(QStringLiteral("Quenmoor")), dir.path(), std::move(now)};
}

RankPoint point(std::optional<int> position, const QString &at) { return RankPoint{position, at}; }

TrackedKeywordRow keyword(qint64 id, const QString &term, std::optional<int> current, QList<RankPoint> history,
                          const QString &country = QStringLiteral("us"))
{
    TrackedKeywordRow k;
    k.id = id;
    k.term = term;
    k.country = country;
    k.current = current;
    k.history = std::move(history);
    return k;
}

AppDetail detailOf(qint64 appId, QList<TrackedKeywordRow> keywords = {})
{
    AppDetail d;
    d.trackedApp.id = appId;
    d.trackedApp.name = QStringLiteral("App %1").arg(appId);
    d.trackedApp.country = QStringLiteral("us");
    d.keywords = std::move(keywords);
    return d;
}

AppStoreDay metricDay(const QString &date, std::optional<double> downloads, std::optional<double> trialConversions = {})
{
    AppStoreDay d;
    d.date = date;
    d.downloads = downloads;
    d.trialConversions = trialConversions;
    return d;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An older store as the earlier layout left it: a database with the rank table.
void makeOlderStore(const QString &path, bool withRankTable)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    const char *sql = withRankTable
        ? "CREATE TABLE ZRANKHISTORYPOINT (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZAPPID INTEGER, "
          "ZKEYWORDID INTEGER, ZTERM VARCHAR, ZCOUNTRY VARCHAR, ZDAY VARCHAR, ZPOSITION INTEGER);"
          "INSERT INTO ZRANKHISTORYPOINT (ZAPPID, ZKEYWORDID, ZTERM, ZCOUNTRY, ZDAY, ZPOSITION) VALUES (1, 5, 'tides', 'us', '2026-12-01', 4);"
        : "CREATE TABLE OTHER (X INTEGER);";
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

class TestHistoryStore : public QObject {
    Q_OBJECT
private slots:
    void dayKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("day");
        QTest::newRow("timestamp") << "2025-03-04T06:00:00Z" << "2025-03-04";
        QTest::newRow("day") << "2025-03-04" << "2025-03-04";
        QTest::newRow("no hyphen") << "20250304T0600" << "20250304T0600";
        QTest::newRow("short") << "2025-3-4" << "2025-3-4";
        QTest::newRow("word") << "yesterday" << "yesterday";
    }
    void dayKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, day);
        QCOMPARE(HistoryStore::historyDayKey(text), day);
    }

    void localDayIsTheLocalDate()
    {
        const QDateTime lateEvening(QDate(2026, 3, 1), QTime(23, 30), Qt::LocalTime);
        QCOMPARE(HistoryStore::localDay(lateEvening), QStringLiteral("2026-03-01"));
        QCOMPARE(HistoryStore::localDay(lateEvening.toUTC()), QStringLiteral("2026-03-01"));
    }

    // The reads stop at today, the later of the local and the UTC day (the service dates a check by
    // its own day, already the next one in an evening west of UTC): days after it, which a clock set
    // ahead left in the store, are never read, and stay in the file.
    void readsStopAtToday_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("today");
        const auto at = [](int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc()); };
        QTest::newRow("UTC") << QByteArray("UTC") << at(2026, 12, 15, 15, 0) << "2026-12-15";
        QTest::newRow("UTC+14, the local day ahead") << QByteArray("Pacific/Kiritimati") << at(2026, 12, 15, 15, 0) << "2026-12-16";
        QTest::newRow("UTC-11 evening, the UTC day ahead") << QByteArray("Pacific/Pago_Pago") << at(2026, 12, 16, 7, 0) << "2026-12-16";
        QTest::newRow("just after local midnight, a new year") << QByteArray("Europe/Berlin") << at(2026, 12, 31, 23, 30) << "2027-01-01";
        QTest::newRow("a leap day") << QByteArray("UTC") << at(2028, 2, 29, 5, 59) << "2028-02-29";
    }
    void readsStopAtToday()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(QString, today);
        const QByteArray zoneBefore = qgetenv("TZ");
        const auto restoreZone = qScopeGuard([zoneBefore] {
            qputenv("TZ", zoneBefore);
            tzset();
        });
        qputenv("TZ", zone);
        tzset();
        QCOMPARE(HistoryStore::lastReadDay(now), today);

        QTemporaryDir dir;
        HistoryStore store(optionsIn(dir, [now] { return now; }));
        const QDate day = QDate::fromString(today, Qt::ISODate);
        const auto text = [day](int offset) { return day.addDays(offset).toString(Qt::ISODate); };
        // Yesterday, today, tomorrow, and a day a clock set a year ahead wrote.
        const QList<int> offsets{-1, 0, 1, 400};
        QList<RankPoint> points;
        QList<AppStoreDay> series;
        QList<RatingPoint> ratings;
        for (int offset : offsets) {
            points << point(10 + offset, text(offset) + QStringLiteral("T07:00:00Z"));
            series << metricDay(text(offset), 100 + offset);
            ratings << RatingPoint{text(offset), 4.5, 10 + offset};
        }
        AppDetail d = detailOf(1, {keyword(5, QStringLiteral("t"), 9, points)});
        d.appStore.series = series;
        d.ratingHistory = ratings;
        store.save(d);
        QCOMPARE(store.rankHistory(1).value(5), (QList<int>{9, 10}));
        QCOMPARE(store.keywordRankHistory(5), (QList<KeywordRankDay>{{text(-1), 9}, {text(0), 10}}));
        QCOMPARE(store.metricSeries(1), (QList<AppStoreDay>{metricDay(text(-1), 99), metricDay(text(0), 100)}));
        QCOMPARE(store.ratingSeries(1), (QList<RatingPoint>{RatingPoint{text(-1), 4.5, 9}, RatingPoint{text(0), 4.5, 10}}));
        // Kept, not deleted: a clock set behind the real day must not cost the days after it.
        QCOMPARE(store.rowCounts(1), (HistoryStore::RowCounts{4, 4, 4, 1}));
    }

    void opensAnEmptyStoreInTheAppFolder()
    {
        QTemporaryDir dir;
        HistoryStore store(optionsIn(dir));
        QCOMPARE(store.open(), HistoryStore::State::open);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Quenmoor/history.store"))));
        QVERIFY(store.rankHistory(1).isEmpty());
    }

    void ranksUpsertByKeywordAndDay()
    {
        QTemporaryDir dir;
        HistoryStore store(optionsIn(dir));
        const AppDetail first = detailOf(1, {keyword(5, QStringLiteral("tides"), 8,
                                                     {point(12, QStringLiteral("2026-03-01T06:00:00Z")),
                                                      point(8, QStringLiteral("2026-03-02")),
                                                      point(std::nullopt, QStringLiteral("2026-12-15T01:00:00Z"))}),
                                             keyword(6, QStringLiteral("moon"), std::nullopt, {})});
        store.save(first);
        store.save(first);  // the same detail twice leaves the same rows
        QCOMPARE(store.rowCounts(1).rank, 3);
        QCOMPARE(store.rankHistory(1).value(5), (QList<int>{12, 8}));
        QVERIFY(!store.rankHistory(1).contains(6));  // no points, no rows

        // A later save: the timestamp and the day of one day meet in one row, the later point
        // wins, an empty position replaces a stored rank, term and country stay as stored.
        store.save(detailOf(1, {keyword(5, QStringLiteral("tide times"), 3,
                                         {point(9, QStringLiteral("2026-03-02T06:00:00Z")),
                                          point(std::nullopt, QStringLiteral("2026-03-02")),
                                          point(3, QStringLiteral("2026-03-03"))},
                                         QStringLiteral("gb"))}));
        const auto rows = store.rankRows(1);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(1).day, QStringLiteral("2026-03-02"));
        QVERIFY(!rows.at(1).position);
        QCOMPARE(rows.at(1).term, QStringLiteral("tides"));
        QCOMPARE(rows.at(1).country, QStringLiteral("us"));
        QCOMPARE(store.rankHistory(1).value(5), (QList<int>{12, 3}));
        const QList<KeywordRankDay> days = store.keywordRankHistory(5);
        QCOMPARE(days.size(), 4);
        QCOMPARE(days.first(), (KeywordRankDay{QStringLiteral("2026-03-01"), 12}));
        QCOMPARE(days.at(1), (KeywordRankDay{QStringLiteral("2026-03-02"), std::nullopt}));
    }

    void readsSortByDayAndCrossApps()
    {
        QTemporaryDir dir;
        HistoryStore store(optionsIn(dir));
        // Saved out of day order, and keyword 5 also under another app.
        store.save(detailOf(1, {keyword(5, QStringLiteral("t"), {}, {point(8, QStringLiteral("2026-03-02")),
                                                                     point(12, QStringLiteral("2026-03-01")),
                                                                     point(std::nullopt, QStringLiteral("2026-03-03"))}),
                                keyword(7, QStringLiteral("u"), {}, {point(std::nullopt, QStringLiteral("2026-03-01"))})}));
        store.save(detailOf(2, {keyword(5, QStringLiteral("t"), {}, {point(1, QStringLiteral("2026-02-01"))})}));
        const auto ranks = store.rankHistory(1);
        QCOMPARE(ranks.value(5), (QList<int>{12, 8}));
        QVERIFY(ranks.contains(7));
        QVERIFY(ranks.value(7).isEmpty());
        const auto days = store.keywordRankHistory(5);
        QCOMPARE(days.size(), 4);
        QCOMPARE(days.first().day, QStringLiteral("2026-02-01"));
        QCOMPARE(days.last(), (KeywordRankDay{QStringLiteral("2026-03-03"), std::nullopt}));
    }

    // A store last written by the earlier layout (a keyword index, no keyword table) reads whole
    // after the next opening, and later saves keep the keyword's other rows findable.
    void storeOfTheEarlierLayoutReadsWhole()
    {
        QTemporaryDir dir;
        const HistoryStore::Options options = optionsIn(dir);
        {
            HistoryStore store(options);
            store.save(detailOf(1, {keyword(5, QStringLiteral("t"), {}, {point(3, QStringLiteral("2026-03-01"))})}));
        }
        {
            // What an earlier build does to the file: its indexes back, rows of its own.
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open((options.folder + QStringLiteral("/history.store")).toUtf8().constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db,
                                  "CREATE INDEX ZRANKHISTORYPOINT_KEYWORD ON ZRANKHISTORYPOINT (ZKEYWORDID);"
                                  "CREATE INDEX ZRANKHISTORYPOINT_APP_DAY ON ZRANKHISTORYPOINT (ZAPPID, ZDAY);"
                                  "INSERT INTO ZRANKHISTORYPOINT (ZAPPID, ZKEYWORDID, ZTERM, ZCOUNTRY, ZDAY, ZPOSITION) "
                                  "VALUES (2, 5, 't', 'us', '2026-03-02', 9), (3, 8, 'v', 'us', '2026-03-02', 4);",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(db);
        }
        HistoryStore store(options);
        QCOMPARE(store.keywordRankHistory(5),
                 (QList<KeywordRankDay>{{QStringLiteral("2026-03-01"), 3}, {QStringLiteral("2026-03-02"), 9}}));
        QCOMPARE(store.keywordRankHistory(8), (QList<KeywordRankDay>{{QStringLiteral("2026-03-02"), 4}}));
        store.save(detailOf(3, {keyword(8, QStringLiteral("v"), {}, {point(2, QStringLiteral("2026-03-03"))})}));
        QCOMPARE(store.keywordRankHistory(8).size(), 2);
        QCOMPARE(store.rankHistory(3).value(8), (QList<int>{4, 2}));
    }

    void metricsAndRatings()
    {
        QTemporaryDir dir;
        HistoryStore store(optionsIn(dir));
        AppDetail d = detailOf(1);
        d.appStore.series = QList<AppStoreDay>{metricDay(QStringLiteral("2026-12-02"), 5, 1.5),
                                               metricDay(QStringLiteral("2026-12-01T00:00:00Z"), std::nullopt)};
        d.ratingHistory = {RatingPoint{QStringLiteral("2026-12-02"), 4.5, 100}, RatingPoint{QStringLiteral("2026-12-01"), {}, {}}};
        store.save(d);
        const auto series = store.metricSeries(1);
        QCOMPARE(series.size(), 2);
        QCOMPARE(series.at(0), metricDay(QStringLiteral("2026-12-01"), std::nullopt));  // a row with no metrics is still a day
        QCOMPARE(series.at(1), metricDay(QStringLiteral("2026-12-02"), 5, 1.5));
        QCOMPARE(store.ratingSeries(1), (QList<RatingPoint>{RatingPoint{QStringLiteral("2026-12-01"), {}, {}},
                                                            RatingPoint{QStringLiteral("2026-12-02"), 4.5, 100}}));

        // Updates replace every value, empty ones included.
        d.appStore.series = QList<AppStoreDay>{metricDay(QStringLiteral("2026-12-02"), std::nullopt, 2)};
        d.ratingHistory = {RatingPoint{QStringLiteral("2026-12-02"), std::nullopt, 101}};
        store.save(d);
        QCOMPARE(store.metricSeries(1).at(1), metricDay(QStringLiteral("2026-12-02"), std::nullopt, 2));
        QCOMPARE(store.ratingSeries(1).at(1), (RatingPoint{QStringLiteral("2026-12-02"), std::nullopt, 101}));

        // Figures of one device are not the app's whole figures: not stored.
        AppDetail mac = detailOf(2);
        mac.appStore.device = QStringLiteral("mac");
        mac.appStore.series = QList<AppStoreDay>{metricDay(QStringLiteral("2026-12-02"), 5)};
        mac.ratingHistory = {RatingPoint{QStringLiteral("2026-12-02"), 4.0, 1}};
        store.save(mac);
        QCOMPARE(store.rowCounts(2), (HistoryStore::RowCounts{0, 0, 1, 1}));
    }

    void visibilitySnapshotPerLocalDay()
    {
        QTemporaryDir dir;
        QDateTime now = pinnedNow();
        HistoryStore store(optionsIn(dir, [&now] { return now; }));
        store.save(detailOf(1, {keyword(1, QStringLiteral("a"), 10, {}), keyword(2, QStringLiteral("b"), 11, {}),
                                keyword(3, QStringLiteral("c"), std::nullopt, {}), keyword(4, QStringLiteral("d"), 0, {})}));
        auto rows = store.visibilityRows(1);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().day, QStringLiteral("2026-12-15"));
        QCOMPARE(rows.first().inTop10, 2);
        QCOMPARE(rows.first().inTop50, 3);
        QCOMPARE(rows.first().keywordsCount, 4);

        now = QDateTime(QDate(2026, 12, 15), QTime(23, 59), Qt::LocalTime);
        store.save(detailOf(1));  // same local day: overwritten, three zeros
        rows = store.visibilityRows(1);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().keywordsCount, 0);

        now = QDateTime(QDate(2026, 12, 16), QTime(0, 1), Qt::LocalTime);
        store.save(detailOf(1));
        QCOMPARE(store.visibilityRows(1).size(), 2);
    }

    void pruneKeeps400Days()
    {
        QTemporaryDir dir;
        HistoryStore store(optionsIn(dir));
        auto oldDetail = [](qint64 app) {
            AppDetail d = detailOf(app, {keyword(app * 10, QStringLiteral("k"), {}, {point(1, QStringLiteral("2025-11-09")),
                                                                                   point(2, QStringLiteral("2025-11-10"))})});
            d.appStore.series = QList<AppStoreDay>{metricDay(QStringLiteral("2025-11-09"), 1), metricDay(QStringLiteral("2025-11-10"), 1)};
            d.ratingHistory = {RatingPoint{QStringLiteral("2025-11-09"), 4, 1}, RatingPoint{QStringLiteral("2025-11-10"), 4, 1}};
            return d;
        };
        // Today 2026-12-15: the cutoff is 2025-11-10; rows of that day stay, earlier ones go.
        store.save(oldDetail(1));
        QCOMPARE(store.rowCounts(1), (HistoryStore::RowCounts{1, 1, 1, 1}));
        QCOMPARE(store.keywordRankHistory(10).first().day, QStringLiteral("2025-11-10"));
        QCOMPARE(store.metricSeries(1).first().date, QStringLiteral("2025-11-10"));

        // Only the saved app is pruned.
        HistoryStore earlier(optionsIn(dir, [] { return QDateTime(QDate(2025, 11, 20), QTime(12, 0), Qt::LocalTime); }));
        earlier.save(oldDetail(2));
        QCOMPARE(earlier.rowCounts(2).rank, 2);
        store.save(detailOf(1));
        QCOMPARE(store.rowCounts(2).rank, 2);
    }

    // A save whose values are all stored already writes nothing, in this run and the next; a
    // save that brings one new value writes that value, the rest stays as it is.
    void unchangedPointsWriteNothing()
    {
        QTemporaryDir dir;
        QDateTime now = pinnedNow();
        const auto options = optionsIn(dir, [&now] { return now; });
        auto detail = [](std::optional<int> lastPosition) {
            QList<TrackedKeywordRow> keywords;
            for (qint64 k = 1; k <= 3; ++k)
                keywords.append(keyword(k, QStringLiteral("term %1").arg(k), 4,
                                        {point(5, QStringLiteral("2026-12-13T06:00:00Z")), point(6, QStringLiteral("2026-12-14T06:00:00Z")),
                                         point(k == 3 ? lastPosition : 4, QStringLiteral("2026-12-15T06:00:00Z"))}));
            AppDetail d = detailOf(1, keywords);
            d.appStore.series = QList<AppStoreDay>{metricDay(QStringLiteral("2026-12-14"), 5), metricDay(QStringLiteral("2026-12-15"), 6)};
            d.ratingHistory = {RatingPoint{QStringLiteral("2026-12-14"), 4.5, 100}};
            return d;
        };
        // A second connection sees whether anything was committed since it last looked.
        sqlite3 *watch = nullptr;
        const auto closeWatch = qScopeGuard([&watch] { sqlite3_close(watch); });
        auto dataVersion = [&watch] {
            sqlite3_stmt *s = nullptr;
            sqlite3_prepare_v2(watch, "PRAGMA data_version", -1, &s, nullptr);
            sqlite3_step(s);
            const qint64 v = sqlite3_column_int64(s, 0);
            sqlite3_finalize(s);
            return v;
        };
        {
            HistoryStore store(options);
            store.save(detail(4));
            QCOMPARE(store.rowCounts(1), (HistoryStore::RowCounts{9, 2, 1, 1}));
            QCOMPARE(sqlite3_open(store.storePath().toUtf8().constData(), &watch), SQLITE_OK);
            const qint64 before = dataVersion();
            store.save(detail(4));
            QCOMPARE(dataVersion(), before);
        }
        {
            // The next run knows what is stored without asking for the rows.
            HistoryStore store(options);
            const qint64 before = dataVersion();
            store.save(detail(4));
            QCOMPARE(dataVersion(), before);
            QCOMPARE(store.rowCounts(1), (HistoryStore::RowCounts{9, 2, 1, 1}));

            // One new position and one new metric day: written, nothing else changes.
            AppDetail changed = detail(2);
            changed.appStore.series->prepend(metricDay(QStringLiteral("2026-12-13"), 7));
            store.save(changed);
            QVERIFY(dataVersion() != before);
            QCOMPARE(store.rowCounts(1), (HistoryStore::RowCounts{9, 3, 1, 1}));
            QCOMPARE(store.rankHistory(1).value(3), (QList<int>{5, 6, 2}));
            QCOMPARE(store.rankHistory(1).value(1), (QList<int>{5, 6, 4}));
            QCOMPARE(store.metricSeries(1).first(), metricDay(QStringLiteral("2026-12-13"), 7));

            // A value taken back to what it was before is written back too.
            const qint64 afterChange = dataVersion();
            store.save(detail(4));
            QVERIFY(dataVersion() != afterChange);
            QCOMPARE(store.rankHistory(1).value(3), (QList<int>{5, 6, 4}));

            // Today's visibility is part of what a save writes: new counts are a change.
            AppDetail fewer = detail(4);
            fewer.keywords.removeLast();
            fewer.keywords.last().history.clear();
            const qint64 beforeVisibility = dataVersion();
            store.save(fewer);
            QVERIFY(dataVersion() != beforeVisibility);
            QCOMPARE(store.visibilityRows(1).first().keywordsCount, 2);

            // A new local day brings a new snapshot even when nothing else is new.
            now = now.addDays(1);
            const qint64 beforeNextDay = dataVersion();
            store.save(fewer);
            QVERIFY(dataVersion() != beforeNextDay);
            QCOMPARE(store.visibilityRows(1).size(), 2);
            const qint64 settled = dataVersion();
            store.save(fewer);
            QCOMPARE(dataVersion(), settled);
        }
    }

    // A failing save leaves nothing behind: one transaction per save.
    void failedSaveWritesNothing()
    {
        QTemporaryDir dir;
        HistoryStore store(optionsIn(dir));
        QCOMPARE(store.open(), HistoryStore::State::open);
        {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(store.storePath().toUtf8().constData(), &db), SQLITE_OK);
            // Rating rows can no longer be written; rank rows still can.
            QCOMPARE(sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON ZRATINGHISTORYPOINT BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(db);
        }
        AppDetail d = detailOf(3, {keyword(1, QStringLiteral("a"), 1, {point(1, QStringLiteral("2026-12-14"))})});
        d.ratingHistory = {RatingPoint{QStringLiteral("2026-12-14"), 4, 1}};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^HistoryStore: save failed for app 3: .*refused")));
        store.save(d);
        QCOMPARE(store.rowCounts(3), HistoryStore::RowCounts{});
    }

    // An unreadable store is moved aside (not deleted) and a fresh one is opened; every earlier
    // kept copy stays, a later one takes the next number.
    void unreadableStoreIsKeptAside()
    {
        QTemporaryDir dir;
        const HistoryStore::Options options = optionsIn(dir);
        QDir().mkpath(options.folder);
        const QString store = options.folder + QStringLiteral("/history.store");
        const QString kept = options.folder + QStringLiteral("/history.store.unreadable");
        const QByteArray history = QByteArray("this is not a database, but 400 days of someone's history").repeated(200);
        writeFile(kept + QStringLiteral("-shm"), "side file of an earlier copy");
        writeFile(store, history);
        writeFile(store + QStringLiteral("-wal"), "wal");
        {
            HistoryStore first(options);
            QCOMPARE(first.open(), HistoryStore::State::open);
        }
        // The earlier copy's side file is left alone and not mixed with the new copy.
        QCOMPARE(readFile(kept + QStringLiteral("-shm")), QByteArray("side file of an earlier copy"));
        QCOMPARE(readFile(kept + QStringLiteral(".2")), history);
        QCOMPARE(readFile(kept + QStringLiteral(".2-wal")), QByteArray("wal"));

        // A second unreadable store: both copies are kept.
        writeFile(store, "again not a database, and again someone's history");
        QFile::remove(store + QStringLiteral("-wal"));
        QFile::remove(store + QStringLiteral("-shm"));
        HistoryStore history2(options);
        QCOMPARE(history2.open(), HistoryStore::State::open);
        QCOMPARE(readFile(kept + QStringLiteral(".2")), history);
        QCOMPARE(readFile(kept + QStringLiteral(".3")), QByteArray("again not a database, and again someone's history"));
        history2.save(detailOf(1, {keyword(1, QStringLiteral("a"), 1, {point(1, QStringLiteral("2026-12-14"))})}));
        QCOMPARE(history2.rowCounts(1).rank, 1);
    }

    // A store another process holds a write lock on is waited for, and when the lock outlasts
    // the wait it is left in place, never moved aside: the next operation opens it.
    void lockedStoreIsNotMovedAside()
    {
        QTemporaryDir dir;
        const HistoryStore::Options options = optionsIn(dir);
        {
            HistoryStore seed(options);
            seed.save(detailOf(1, {keyword(1, QStringLiteral("a"), 1, {point(1, QStringLiteral("2026-12-14"))})}));
            QCOMPARE(seed.rowCounts(1).rank, 1);
        }
        const QString store = options.folder + QStringLiteral("/history.store");
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(store.toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

        // Held for longer than the busy timeout: nothing is opened, nothing moves.
        HistoryStore history(options);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^HistoryStore: can't open the store for now: .*locked")));
        QCOMPARE(history.open(), HistoryStore::State::off);
        QVERIFY(!QFile::exists(options.folder + QStringLiteral("/history.store.unreadable")));

        // Released while the next opening waits: the store opens with its history.
        std::thread releaser([other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        });
        const qint64 rows = history.rowCounts(1).rank;
        releaser.join();
        sqlite3_close(other);
        QCOMPARE(rows, 1);
        QVERIFY(!QFile::exists(options.folder + QStringLiteral("/history.store.unreadable")));
    }

    void storeThatNeverOpensTurnsHistoryOff()
    {
        QTemporaryDir dir;
        HistoryStore::Options options = optionsIn(dir);
        // The application's folder is a file: nothing can be created in it.
        writeFile(options.folder, "not a folder");
        HistoryStore store(options);
        QCOMPARE(store.open(), HistoryStore::State::off);
        store.save(detailOf(1, {keyword(1, QStringLiteral("a"), 1, {point(1, QStringLiteral("2026-12-14"))})}));
        QVERIFY(store.rankHistory(1).isEmpty());
        QVERIFY(store.metricSeries(1).isEmpty());
        QVERIFY(store.keywordRankHistory(1).isEmpty());
    }

    void adoptsTheOlderStore_data()
    {
        QTest::addColumn<QString>("older");       // "", "table", "other", "garbage"
        QTest::addColumn<bool>("newExists");
        QTest::addColumn<bool>("adopted");
        QTest::newRow("older store with the rank table") << "table" << false << true;
        QTest::newRow("new store present") << "table" << true << false;
        QTest::newRow("no older store") << "" << false << false;
        QTest::newRow("another application's store") << "other" << false << false;
        QTest::newRow("not a database") << "garbage" << false << false;
    }
    void adoptsTheOlderStore()
    {
        QFETCH(QString, older);
        QFETCH(bool, newExists);
        QFETCH(bool, adopted);
        QTemporaryDir dir;
        const HistoryStore::Options options = optionsIn(dir);
        QDir().mkpath(options.folder);
        const QString olderPath = dir.filePath(QStringLiteral("default.store"));
        if (newExists) {  // made before the older store appears
            HistoryStore fresh(options);
            QCOMPARE(fresh.open(), HistoryStore::State::open);
        }
        if (older == QLatin1String("table") || older == QLatin1String("other"))
            makeOlderStore(olderPath, older == QLatin1String("table"));
        if (older == QLatin1String("garbage"))
            writeFile(olderPath, "garbage");
        if (older == QLatin1String("table"))
            writeFile(olderPath + QStringLiteral("-wal"), "");
        QByteArray olderBytes;
        if (QFile f(olderPath); f.open(QIODevice::ReadOnly))
            olderBytes = f.readAll();

        HistoryStore store(options);
        QCOMPARE(store.open(), HistoryStore::State::open);
        QCOMPARE(store.keywordRankHistory(5).size(), adopted ? 1 : 0);
        // The older file stays where it was, unchanged.
        if (!older.isEmpty()) {
            QFile f(olderPath);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), olderBytes);
        }
    }

    // The writer runs operations in the order they were asked for and hands results back.
    void writerRunsInOrder()
    {
        QTemporaryDir dir;
        HistoryWriter writer(optionsIn(dir));
        AppDetail d = detailOf(1, {keyword(5, QStringLiteral("t"), 2, {point(2, QStringLiteral("2026-12-14"))})});
        d.ratingHistory = {RatingPoint{QStringLiteral("2026-12-14"), 4.5, 10}};
        // Not awaited: the read asked for next must still see the save.
        auto pending = writer.save(d);
        const auto series = testsupport::run(writer.appSeries(1));
        QCOMPARE(series.ranks.value(5), QList<int>{2});
        QCOMPARE(series.ratings.size(), 1);
        testsupport::run(std::move(pending));
        QCOMPARE(testsupport::run(writer.keywordRankHistory(5)).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_history_store.moc"
