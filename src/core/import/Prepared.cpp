/*
 * Wraps one sqlite3 statement on a raw connection handle. prepare must succeed before binding or
 * running. step returns rows one at a time and leaves the reset to the caller, while exec runs the
 * statement and then resets it and clears its bindings. Each run records its failure and the
 * connection's message at once, so errorText describes the last run.
 */
#include "core/import/Prepared.h"

#include "core/db/Database.h"

#include <sqlite3.h>

Prepared::~Prepared()
{
    sqlite3_finalize(m_stmt);
}

bool Prepared::prepare(sqlite3* db, const QString& sql, QString* error)
{
    m_db = db;
    // Finalizing the earlier statement lets one object be prepared again; sqlite3_finalize accepts
    // null.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (!db || sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
        if (error)
            *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("数据库没有打开");
        return false;
    }
    return true;
}

void Prepared::bindText(int i, const QString& text)
{
    if (text.isNull()) {
        sqlite3_bind_null(m_stmt, i);
        return;
    }
    const QByteArray b = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes; this is needed because b is freed when the
    // function returns.
    sqlite3_bind_text(m_stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void Prepared::bindNumber(int i, double value)
{
    sqlite3_bind_double(m_stmt, i, value);
}

void Prepared::bindNull(int i)
{
    sqlite3_bind_null(m_stmt, i);
}

bool Prepared::step()
{
    const int rc = sqlite3_step(m_stmt);
    // Only SQLITE_ROW and SQLITE_DONE count as success.
    m_failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    m_error = m_failed ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
    return rc == SQLITE_ROW;
}

QString Prepared::columnText(int i) const
{
    if (sqlite3_column_type(m_stmt, i) == SQLITE_NULL)
        return {};
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return QString::fromUtf8(t, sqlite3_column_bytes(m_stmt, i));
}

bool Prepared::columnIsNull(int i) const
{
    return sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
}

void Prepared::bindColumnOf(int i, const Prepared& from, int column)
{
    // from must be on a row, meaning its step returned true; SQLite copies the value, so from may
    // move on afterwards.
    sqlite3_bind_value(m_stmt, i, sqlite3_column_value(from.m_stmt, column));
}

bool Prepared::exec()
{
    const int rc = sqlite3_step(m_stmt);
    m_failed = rc != SQLITE_DONE && rc != SQLITE_ROW;
    m_error = m_failed ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
    reset();
    return !m_failed;
}

void Prepared::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

QString Prepared::errorText() const
{
    return m_error;
}

// Null when the program's database is not open; prepare then reports "数据库没有打开".
sqlite3* programHandle()
{
    QSqlDatabase db = Database::db();
    return db.isOpen() ? Database::handle(db) : nullptr;
}
