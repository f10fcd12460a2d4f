/*
 * Wraps sqlite3 handles in objects whose destructors release them and turns result codes into
 * exceptions. A Database opens the connection and caches Statements by SQL text; a caller fetches
 * one, binds its parameters, steps it and reads columns while a row is current. Transaction
 * brackets such work with exec() calls on the same connection. Statements hold a bare connection
 * pointer, so they must be gone before the connection closes. hasTable() stands apart and uses the
 * C API directly, answering false where the classes would throw.
 */
#include "platform/Sqlite.h"

#include <sqlite3.h>

namespace sqlite {
namespace {

// How long a statement waits for another connection's write lock before it fails as busy.
constexpr int busyTimeoutMs = 5000;

[[noreturn]] void raise(sqlite3 *db, int code)
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    throw Error(code, message);
}

} // namespace

Statement::Statement(sqlite3 *db, const QByteArray &sql) : m_db(db)
{
    const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // A constructor that throws gets no destructor call, so cleanup happens here.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        raise(db, rc);
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement &Statement::bind(int index, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_stmt, index, value); rc != SQLITE_OK)
        raise(m_db, rc);
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    if (const int rc = sqlite3_bind_double(m_stmt, index, value); rc != SQLITE_OK)
        raise(m_db, rc);
    return *this;
}

Statement &Statement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes sqlite copy the bytes, because utf8 is destroyed when this method
    // returns.
    if (const int rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT); rc != SQLITE_OK)
        raise(m_db, rc);
    return *this;
}

Statement &Statement::bindNull(int index)
{
    if (const int rc = sqlite3_bind_null(m_stmt, index); rc != SQLITE_OK)
        raise(m_db, rc);
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message is copied before the reset, as later calls on the connection can replace it. The
    // reset leaves a cached statement rewound and no longer holding its locks.
    const Error error(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
    sqlite3_reset(m_stmt);
    throw error;
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    // sqlite3_reset() keeps bound values, so they are cleared separately; a parameter not bound
    // again then reads as NULL and not as the last caller's value.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool Statement::isNull(int column) const
{
    // Ask this before reading the column by another type: sqlite leaves the reported type
    // undefined after a conversion.
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString Statement::text(int column) const
{
    // The text is fetched before its length, since the fetch may convert the value to UTF-8 and
    // change the byte count.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

std::optional<qint64> Statement::optionalInt64(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return int64(column);
}

std::optional<double> Statement::optionalReal(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return real(column);
}

Database::Database(const QString &path, Mode mode)
{
    const int flags = mode == Mode::readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite usually returns a handle even when opening fails. It holds the message, so it is
        // read first and closed afterwards.
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw Error(rc, message);
    }
    // From here on Error::code can be an extended code. The low byte holds the primary one: 517 &
    // 255 = 5, which is SQLITE_BUSY.
    sqlite3_extended_result_codes(m_db, 1);
    // Another connection (another process) writing waits its turn instead of failing at once.
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
}

Database::~Database()
{
    // sqlite3_close() refuses to close while a statement is still open.
    m_statements.clear();  // finalize before closing
    sqlite3_close(m_db);
}

void Database::exec(const char *sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        throw Error(rc, text);
    }
}

Statement &Database::prepared(const char *sql)
{
    // Equal SQL text yields the same Statement, so asking for it again while its rows are being
    // read rewinds that reading. The shared pointer keeps references valid when the hash grows.
    const QByteArray key(sql);
    auto it = m_statements.find(key);
    if (it == m_statements.end())
        it = m_statements.insert(key, std::make_shared<Statement>(m_db, key));
    Statement &s = **it;
    s.reset();
    return s;
}

std::optional<qint64> Database::queryInt(const char *sql)
{
    Statement s(m_db, QByteArray(sql));
    if (!s.step())
        return std::nullopt;
    return s.int64(0);
}

qint64 Database::changes() const
{
    return sqlite3_changes64(m_db);
}

qint64 Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

Transaction::Transaction(Database &db) : m_db(db)
{
    // Taking the write lock now puts the busy wait here, not at the first write halfway through.
    // If this throws, the destructor does not run and no rollback is tried.
    m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (m_open) {
        // A destructor must not throw, and sqlite may already have rolled back by itself after a
        // serious error, which makes ROLLBACK fail.
        try {
            m_db.exec("ROLLBACK");
        } catch (const Error &) {
        }
    }
}

void Transaction::commit()
{
    m_db.exec("COMMIT");
    // Cleared only after COMMIT succeeds, so a failed commit is still rolled back.
    m_open = false;
}

bool hasTable(const QString &path, const char *table)
{
    sqlite3 *db = nullptr;
    bool found = false;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &stmt, nullptr)
            == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, table, -1, SQLITE_TRANSIENT);
            found = sqlite3_step(stmt) == SQLITE_ROW;
        }
        sqlite3_finalize(stmt);
    }
    // Runs on a failed open as well, because sqlite may have allocated the handle anyway.
    sqlite3_close(db);
    return found;
}

} // namespace sqlite
