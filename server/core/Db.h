#pragma once
// A small SQLite wrapper for the stand-in server: one connection, bound parameters only.
// Statements are prepared once and kept for reuse (keyed by their text). Not thread-safe by
// itself: the server's handler lock guards it. A database in a file keeps a write-ahead log that
// a thread of its own folds into the file (see Checkpointer in Db.cpp), so that no commit waits
// for the file to be written and synced.
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QList>
#include <memory>
#include <optional>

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
    // Runs one statement; returns the number of changed rows.
    int exec(const QString &sql, const QVariantList &params = {});
    qint64 lastInsertId() const;

    // One transaction at a time; begin() inside a transaction is an error.
    void begin();
    void commit();
    void rollback();  // never throws
    bool inTransaction() const;

    int cachedStatements() const { return int(m_statements.size()); }

private:
    class Checkpointer;
    sqlite3_stmt *prepared(const QString &sql);
    static int onWalCommit(void *self, sqlite3 *db, const char *name, int pages);

    std::unique_ptr<Checkpointer> m_checkpointer;  // closed before m_db: the writer's close folds the log last
    sqlite3 *m_db = nullptr;
    QString m_path;
    QHash<QString, sqlite3_stmt *> m_statements;
};

} // namespace standin
