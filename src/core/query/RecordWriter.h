#pragma once

#include "core/query/FieldKind.h"
#include "core/query/RowCache.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

class TQnQuery;
struct TCheckData;
struct TInsertData;

// The writing side of TQnQuery: the values a new record gets (defaults and running numbers), what a record
// must satisfy before it is saved (values the table can hold, required columns, checks), and the statements
// that save or delete it, finding the row by its key. Refusals are told through the query, which shows or
// collects them.
class RecordWriter
{
public:
    using Row = RowCache::Row; // [rowid or null, column values...]

    // One column of the table written to, as the table declares it.
    struct Column
    {
        QString name;
        char kind = 'T';      // 'T' text, 'D' date, 'N' number, 'B' blob
        int width = 0;        // GBK bytes
        bool integer = false; // a number column held to the integer range
    };

    explicit RecordWriter(TQnQuery& query);

    // Reads the columns of the query's table (after it opened); clear() forgets them.
    void readColumns();
    void clear() { m_columns.clear(); }
    bool hasColumns() const { return !m_columns.isEmpty(); }
    const Column* column(const QString& name) const;

    // A record is being added or edited: questions answered yes for the previous one no longer count, and an
    // edited record remembers the values its checks compare, so an unchanged value is not checked again.
    void startRecord(bool editing);
    bool fillDefaults();
    // Draws the column's running number again; false when the column has none or drawing failed.
    bool renumber(const QString& column);
    bool validate();
    bool runChecks();

    // A value as SQL text for the column, by the kind the table (or else the column's descriptor) gives it.
    QString sqlValue(const QString& column, const QVariant& value) const;
    // The condition that finds the row holding row's values in the key columns.
    QString keyCondition(const Row& row) const;
    // Writes the record being added or edited in one transaction and gives the row id it was written to.
    bool save(qint64* rowId);
    // Deletes the row that held values, in one transaction with the query's before-delete work.
    bool remove(const Row& values);

    // "column = value" for a descriptor's kind ("N", "D", otherwise text), or "column IS NULL".
    static QString condition(const QString& column, FieldKind kind, const QString& value);

private:
    bool fillOne(const TInsertData& d);
    bool runCheck(TCheckData& check);

    TQnQuery& m_query;
    QList<Column> m_columns;
    QSet<QString> m_accepted; // questions of checks already answered yes for this record
};
