#pragma once
// A small SQLite wrapper for the stand-in server: one connection, bound parameters only.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QList>
#include <optional>

struct sqlite3;

namespace standin {

using Row = QVariantMap;

class Db {
public:
    explicit Db(const QString &path);  // ":memory:" for a throw-away database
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

private:
    sqlite3 *m_db = nullptr;
};

} // namespace standin
