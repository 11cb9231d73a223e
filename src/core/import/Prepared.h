#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// One statement prepared once on the program's connection and run for many rows with bound values: batch
// work parses each statement once instead of once per row.
class Prepared
{
public:
    Prepared() = default;
    ~Prepared();
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    bool prepare(sqlite3* db, const QString& sql, QString* error);
    bool isPrepared() const { return m_stmt != nullptr; }
    // Parameters from 1.
    void bindText(int i, const QString& text); // a null QString binds NULL
    void bindNumber(int i, double value);
    void bindNull(int i);
    // Runs to its first row: true when there is one (read it with column*), false at the end or on an error
    // (failed() then tells).
    bool step();
    bool failed() const { return m_failed; }
    QString columnText(int i) const;
    bool columnIsNull(int i) const;
    // Binds a column of another statement's current row as it is stored (text, number or NULL).
    void bindColumnOf(int i, const Prepared& from, int column);
    // Runs a statement that returns no row; resets it afterwards.
    bool exec();
    void reset();
    QString errorText() const;

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_failed = false;
    QString m_error;
};

sqlite3* programHandle();
