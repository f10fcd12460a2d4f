#pragma once
// A thin RAII layer over sqlite3: a connection that keeps its prepared statements, statements
// with bound parameters only (values never become part of the SQL text), and transactions that
// roll back unless committed. Every failure throws sqlite::Error. A connection is used by one
// thread at a time.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

struct Error : std::runtime_error {
    Error(int code, const QString &message)
        : std::runtime_error(message.toStdString()), code(code), message(message)
    {
    }
    int code;  // the sqlite3 result code
    QString message;
};

class Statement {
public:
    Statement(sqlite3 *db, const QByteArray &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Parameters are numbered from 1. An absent optional binds NULL.
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, int value) { return bind(index, qint64(value)); }
    Statement &bind(int index, double value);
    Statement &bind(int index, const QString &value);
    Statement &bindNull(int index);
    template <class T>
    Statement &bind(int index, const std::optional<T> &value)
    {
        return value ? bind(index, *value) : bindNull(index);
    }

    // Runs one step: true when a row is ready to be read, false when the statement is done.
    bool step();
    // Steps to the end, for statements that return no rows.
    void run();
    // Clears the bindings and rewinds, ready for the next use.
    void reset();

    // Columns are numbered from 0.
    bool isNull(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    std::optional<qint64> optionalInt64(int column) const;
    std::optional<double> optionalReal(int column) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

class Database {
public:
    enum class Mode { readOnly, readWriteCreate };
    // Opens the file; throws when sqlite cannot open it.
    Database(const QString &path, Mode mode);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Runs SQL text of our own (schema, pragmas); never used with outside values.
    void exec(const char *sql);
    // A statement prepared once per connection and kept; it comes back reset.
    Statement &prepared(const char *sql);
    // The first column of the first row of a query of our own, or nothing without a row.
    std::optional<qint64> queryInt(const char *sql);
    qint64 changes() const;
    qint64 lastInsertRowId() const;
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    QHash<QByteArray, std::shared_ptr<Statement>> m_statements;
};

// BEGIN IMMEDIATE on construction; ROLLBACK on destruction unless commit() ran.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Database &m_db;
    bool m_open = true;
};

// Whether the file holds a table of that name, read without changing the file (read-only
// open). Any failure answers false.
bool hasTable(const QString &path, const char *table);

} // namespace sqlite
