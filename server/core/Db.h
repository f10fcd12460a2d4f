#pragma once
// A small SQLite wrapper for the stand-in server: one connection, bound parameters only.
// Statements are prepared once and kept for reuse (keyed by their text). Not thread-safe by
// itself: the server's handler lock guards it.
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QList>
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
    sqlite3_stmt *prepared(const QString &sql);

    sqlite3 *m_db = nullptr;
    QString m_path;
    QHash<QString, sqlite3_stmt *> m_statements;
};

} // namespace standin
