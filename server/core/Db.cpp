#include "core/Db.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>

#include <utility>
#include <stdexcept>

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
}

Db::~Db()
{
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
    sqlite3_stmt *st = prepared(sql);
    QList<Row> rows;
    try {
        bindAll(m_db, st, params);
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                fail(m_db, QStringLiteral("step"));
            Row row;
            const int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c) {
                const QString name = QString::fromUtf8(sqlite3_column_name(st, c));
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: row.insert(name, qint64(sqlite3_column_int64(st, c))); break;
                case SQLITE_FLOAT: row.insert(name, sqlite3_column_double(st, c)); break;
                case SQLITE_NULL: row.insert(name, QVariant()); break;
                case SQLITE_BLOB:
                    row.insert(name, QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)),
                                                sqlite3_column_bytes(st, c)));
                    break;
                default:
                    row.insert(name, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                                       sqlite3_column_bytes(st, c)));
                }
            }
            rows.append(std::move(row));
        }
    } catch (...) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        throw;
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rows;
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
