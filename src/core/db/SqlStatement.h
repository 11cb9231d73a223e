#pragma once

#include <QList>
#include <QString>

// A statement read at its top level: what lies inside parentheses, quotes and comments is skipped. Enough to
// tell whether a SELECT reads one table row for row, and to drop its closing ORDER BY.
class SqlStatement
{
public:
    struct Token
    {
        QString word;  // upper-case word, "'" for a string, "\"ID" for a quoted name, else the punctuation character
        int start = 0; // offset of its first character in the statement
        int end = 0;   // offset just past it
    };

    explicit SqlStatement(const QString& sql);

    QString text() const { return m_sql; }
    const QList<Token>& tokens() const { return m_tokens; }

    // For "SELECT ... FROM table [alias] [WHERE ...] [ORDER BY ...] [LIMIT ...]": the table. Anything else
    // (joins, grouping, DISTINCT, compound or several statements) gives an empty text.
    QString singleTable() const;
    // The offset just after the leading SELECT, where a column can be put in front of the others (0 when the
    // statement does not begin with SELECT).
    int selectEnd() const;
    // The statement without its closing ORDER BY: counts and sums need no order, and sorting every row of a
    // large result only to count it costs more than the count. Kept when a LIMIT follows (the order then
    // decides which rows there are).
    QString withoutOrderBy() const;

private:
    QString m_sql;
    QList<Token> m_tokens;
};
