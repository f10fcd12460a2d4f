#include "core/Db.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace standin {

namespace {
[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    throw std::runtime_error(QString(what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db))).toStdString());
}

void bindAll(sqlite3 *db, sqlite3_stmt *st, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        const int idx = i + 1;
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(st, idx);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
                rc = sqlite3_bind_int64(st, idx, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(st, idx, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(st, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray s = v.toString().toUtf8();
                rc = sqlite3_bind_text(st, idx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            fail(db, QStringLiteral("bind"));
    }
}
} // namespace

namespace {
constexpr int kMaxCachedStatements = 512;
// Log pages after which the checkpointer folds the log into the file (SQLite's own default).
constexpr int kCheckpointPages = 1000;
// Should the log still grow past this many pages (commits that never let the checkpointer catch
// up), the committing connection folds it in itself, as SQLite does by default.
constexpr int kCommitterCheckpointPages = 16000;

// The database holds password hashes and token hashes: owner only, journal files included.
void restrictToOwner(const QString &path)
{
    if (path.startsWith(QLatin1Char(':')))
        return;
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        const QString file = path + suffix;
        if (QFileInfo::exists(file))
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}
} // namespace

// Folds the write-ahead log into the database file with a connection of its own, on a thread of
// its own. A checkpoint writes pages into the file and syncs it: milliseconds, tens on a busy
// disk. Left to SQLite it runs inside the commit that fills the log, on the server's one
// connection while the handler lock is held, and every request waits for it. A passive
// checkpoint from another connection waits for no writer and holds none up; the log starts
// again from its beginning at a commit after one has folded in all of it.
class Db::Checkpointer {
public:
    explicit Checkpointer(const QString &path) : m_path(path.toUtf8()) {}

    ~Checkpointer()
    {
        {
            std::lock_guard guard(m_lock);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    Checkpointer(const Checkpointer &) = delete;
    Checkpointer &operator=(const Checkpointer &) = delete;

    // Asks for a checkpoint soon; the thread starts on the first request.
    void request()
    {
        {
            std::lock_guard guard(m_lock);
            if (m_stopping)
                return;
            m_wanted = true;
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        // Should the connection fail, the committing connection folds the log in once it is long.
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(m_path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            qWarning("quenmoor-server: the checkpoint connection does not open: %s", db ? sqlite3_errmsg(db) : "no memory");
            sqlite3_close_v2(db);
            db = nullptr;
        } else if (sqlite3_exec(db, "PRAGMA busy_timeout=5000; PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) {
            // (A connection checkpoints only once it has read the file and found that it keeps a log.)
            qWarning("quenmoor-server: the checkpoint connection does not read the database: %s", sqlite3_errmsg(db));
        }
        std::unique_lock guard(m_lock);
        for (;;) {
            m_wake.wait(guard, [this] { return m_wanted || m_stopping; });
            if (m_stopping)
                break;
            m_wanted = false;
            guard.unlock();
            if (db)
                sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            guard.lock();
        }
        guard.unlock();
        sqlite3_close_v2(db);
    }

    QByteArray m_path;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_wanted = false;
    bool m_stopping = false;
    std::thread m_thread;
};

int Db::onWalCommit(void *self, sqlite3 *db, const char *name, int pages)
{
    if (pages >= kCommitterCheckpointPages)
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    else if (pages >= kCheckpointPages)
        static_cast<Db *>(self)->m_checkpointer->request();
    return SQLITE_OK;
}

Db::Db(const QString &path) : m_path(path)
{
    if (!path.startsWith(QLatin1Char(':')) && !QFileInfo::exists(path)) {
        QFile create(path);
        if (create.open(QIODevice::WriteOnly))
            create.close();
    }
    restrictToOwner(path);
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK)
        fail(m_db, QStringLiteral("open"));
    // secure_delete: what is deleted (revoked tokens, settings of older versions) is overwritten.
    script(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; PRAGMA busy_timeout=5000;"
                          " PRAGMA secure_delete=ON;"));
    restrictToOwner(path);
    if (!path.startsWith(QLatin1Char(':'))) {
        // In place of SQLite's own checkpoints at commit (the hook replaces them).
        m_checkpointer = std::make_unique<Checkpointer>(path);
        sqlite3_wal_hook(m_db, &Db::onWalCommit, this);
    }
}

Db::Db(const QString &path, ReadOnly) : m_path(path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "no memory";
        sqlite3_close_v2(m_db);
        throw std::runtime_error("open a reader: " + message);
    }
    try {
        script(QStringLiteral("PRAGMA busy_timeout=5000; PRAGMA query_only=1;"));
    } catch (...) {
        sqlite3_close_v2(m_db);
        throw;
    }
}

Db::Reader::~Reader()
{
    if (!m_connection)
        return;
    m_connection->rollback();  // a read left open would keep the log from starting again
    std::lock_guard guard(m_owner->m_readersLock);
    m_owner->m_idleReaders.push_back(std::move(m_connection));
}

std::optional<Db::Reader> Db::reader()
{
    if (m_path.startsWith(QLatin1Char(':')))
        return std::nullopt;
    {
        std::lock_guard guard(m_readersLock);
        if (m_readersFail)
            return std::nullopt;
        if (!m_idleReaders.empty()) {
            std::unique_ptr<Db> connection = std::move(m_idleReaders.back());
            m_idleReaders.pop_back();
            return Reader(*this, std::move(connection));
        }
    }
    try {
        return Reader(*this, std::unique_ptr<Db>(new Db(m_path, ReadOnly{})));
    } catch (const std::exception &e) {
        qWarning("quenmoor-server: reads go through the writer: %s", e.what());
        std::lock_guard guard(m_readersLock);
        m_readersFail = true;
        return std::nullopt;
    }
}

Db::~Db()
{
    {
        std::lock_guard guard(m_readersLock);
        m_idleReaders.clear();
    }
    m_checkpointer.reset();
    for (sqlite3_stmt *st : std::as_const(m_statements))
        sqlite3_finalize(st);
    sqlite3_close_v2(m_db);
}

sqlite3_stmt *Db::prepared(const QString &sql)
{
    if (sqlite3_stmt *st = m_statements.value(sql))
        return st;
    if (m_statements.size() >= kMaxCachedStatements) {
        // Statements built from varying text: start the cache afresh rather than grow it.
        for (sqlite3_stmt *st : std::as_const(m_statements))
            sqlite3_finalize(st);
        m_statements.clear();
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        fail(m_db, QStringLiteral("prepare"));
    if (!st)  // only whitespace or a comment
        throw std::runtime_error("prepare: empty statement");
    m_statements.insert(sql, st);
    return st;
}

void Db::begin()
{
    exec(QStringLiteral("BEGIN"));
}

void Db::commit()
{
    exec(QStringLiteral("COMMIT"));
}

void Db::rollback()
{
    if (sqlite3_get_autocommit(m_db))
        return;
    try {
        exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
    }
}

bool Db::inTransaction() const
{
    return !sqlite3_get_autocommit(m_db);
}

void Db::script(const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "error");
        sqlite3_free(err);
        throw std::runtime_error(QString("script: " + msg).toStdString());
    }
}

QList<Row> Db::query(const QString &sql, const QVariantList &params)
{
    QList<Row> rows;
    QStringList names;  // the column names, read once: every row shares them
    each(sql, params, [&](const Columns &columns) {
        sqlite3_stmt *st = columns.m_st;
        const int n = sqlite3_column_count(st);
        if (names.size() != n) {
            names.clear();
            names.reserve(n);
            for (int c = 0; c < n; ++c)
                names.append(QString::fromUtf8(sqlite3_column_name(st, c)));
        }
        Row row;
        for (int c = 0; c < n; ++c) {
            const QString &name = names.at(c);
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: row.insert(name, qint64(sqlite3_column_int64(st, c))); break;
            case SQLITE_FLOAT: row.insert(name, sqlite3_column_double(st, c)); break;
            case SQLITE_NULL: row.insert(name, QVariant()); break;
            case SQLITE_BLOB:
                row.insert(name, QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
                break;
            default:
                row.insert(name, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c)));
            }
        }
        rows.append(std::move(row));
    });
    return rows;
}

bool Db::Columns::isNull(int column) const
{
    return sqlite3_column_type(m_st, column) == SQLITE_NULL;
}

qint64 Db::Columns::integer(int column) const
{
    return sqlite3_column_int64(m_st, column);
}

QByteArrayView Db::Columns::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_st, column));
    return bytes ? QByteArrayView(bytes, sqlite3_column_bytes(m_st, column)) : QByteArrayView();
}

void Db::each(const QString &sql, const QVariantList &params, const std::function<void(const Columns &)> &row)
{
    sqlite3_stmt *st = prepared(sql);
    try {
        bindAll(m_db, st, params);
        const Columns columns(st);
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                fail(m_db, QStringLiteral("step"));
            row(columns);
        }
    } catch (...) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        throw;
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

std::optional<Row> Db::one(const QString &sql, const QVariantList &params)
{
    auto rows = query(sql, params);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

int Db::exec(const QString &sql, const QVariantList &params)
{
    query(sql, params);
    return sqlite3_changes(m_db);
}

qint64 Db::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

} // namespace standin
