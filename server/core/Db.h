#pragma once
// A small SQLite wrapper for the stand-in server: one connection, bound parameters only.
// Statements are prepared once and kept for reuse (keyed by their text). Not thread-safe by
// itself: the server's handler lock guards it; read-only connections of its own (reader()) read
// beside it. A database in a file keeps a write-ahead log that
// a thread of its own folds into the file (see Checkpointer in Db.cpp), so that no commit waits
// for the file to be written and synced.
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QList>
#include <QByteArrayView>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace standin {

using Row = QVariantMap;

class Db {
public:
    // ":memory:" for a throw-away database. A file (and its journal files) is readable and
    // writable by its owner only.
    explicit Db(const QString &path);
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // Runs one or more statements without parameters (schema).
    void script(const QString &sql);
    // Runs one statement with positional "?" parameters; returns the rows it yields.
    QList<Row> query(const QString &sql, const QVariantList &params = {});
    std::optional<Row> one(const QString &sql, const QVariantList &params = {});
    // One row of each(), its columns by index, valid during the call only.
    class Columns {
    public:
        explicit Columns(sqlite3_stmt *st) : m_st(st) {}
        bool isNull(int column) const;
        qint64 integer(int column) const;
        QByteArrayView text(int column) const;  // UTF-8; empty for NULL

    private:
        friend class Db;  // query() reads the statement's own columns
        sqlite3_stmt *m_st;
    };
    // Runs one statement and hands each row to `row` as it is read: for answers written straight
    // from the rows, without a map a row.
    void each(const QString &sql, const QVariantList &params, const std::function<void(const Columns &)> &row);
    // Runs one statement; returns the number of changed rows.
    int exec(const QString &sql, const QVariantList &params = {});
    qint64 lastInsertId() const;

    // One transaction at a time; begin() inside a transaction is an error.
    void begin();
    void commit();
    void rollback();  // never throws
    bool inTransaction() const;

    int cachedStatements() const { return int(m_statements.size()); }

    // A read-only connection to the same file, for reads beside the writer and the other readers
    // (the write-ahead log keeps what a reader sees apart from a transaction in progress). Its
    // transactions see what was committed when they began. Connections are kept for reuse: the
    // handle gives its connection back when it goes.
    class Reader {
    public:
        Reader(Db &owner, std::unique_ptr<Db> connection) : m_owner(&owner), m_connection(std::move(connection)) {}
        Reader(Reader &&other) noexcept = default;
        Reader &operator=(Reader &&) = delete;
        ~Reader();
        Db &db() { return *m_connection; }

    private:
        Db *m_owner;
        std::unique_ptr<Db> m_connection;
    };
    // Nothing for a database in memory, or when a reader can't be opened.
    std::optional<Reader> reader();

private:
    struct ReadOnly {};
    Db(const QString &path, ReadOnly);
    class Checkpointer;
    sqlite3_stmt *prepared(const QString &sql);
    static int onWalCommit(void *self, sqlite3 *db, const char *name, int pages);

    std::unique_ptr<Checkpointer> m_checkpointer;  // closed before m_db: the writer's close folds the log last
    sqlite3 *m_db = nullptr;
    QString m_path;
    QHash<QString, sqlite3_stmt *> m_statements;
    std::mutex m_readersLock;
    std::vector<std::unique_ptr<Db>> m_idleReaders;  // closed before the writer
    bool m_readersFail = false;
};

} // namespace standin
