/*
 * Splits an SQL statement into top-level tokens and answers questions from them. The constructor
 * walks the text once: it skips comments, takes each quoted text as one token and hides everything
 * between parentheses behind a single "(" token. Words are upper-cased. singleTable() and
 * withoutOrderBy() then read only those tokens, so a JOIN, FROM or ORDER BY inside a sub-query or
 * a string does not count. Token offsets let withoutOrderBy() and selectEnd() cut or address the
 * original text.
 */
#include "core/db/SqlStatement.h"

#include "core/db/Sql.h"

#include <QStringList>

namespace {

bool isWordChar(QChar c)
{
    // '.' and '*' count as word characters, so t.name, t.* and 1.5 each stay one token.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('*');
}

// The offset just past the quoted text that opens at i ('…', "…", `…` with the closing character doubled
// inside; […] without).
int quotedEnd(const QString& sql, int i)
{
    const int n = int(sql.size());
    const QChar open = sql.at(i);
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
    int j = i + 1;
    while (j < n) {
        if (sql.at(j) == close) {
            // Inside quotes a doubled close is an escaped character, so 'it''s' is one token; a
            // bracketed name has no such escape.
            if (j + 1 < n && sql.at(j + 1) == close && close != QLatin1Char(']')) {
                j += 2;
                continue;
            }
            break;
        }
        ++j;
    }
    // An unterminated quote runs to the end of the text.
    return qMin(j + 1, n);
}

// The offset just past the comment that opens at i, or -1 when none opens there. A comment may hide a quote
// or a parenthesis, which must not open anything.
int commentEnd(const QString& sql, int i)
{
    const int n = int(sql.size());
    if (i + 1 >= n)
        return -1;
    if (sql.at(i) == QLatin1Char('-') && sql.at(i + 1) == QLatin1Char('-')) {
        // A line comment with no newline, or a block comment never closed, runs to the end of the
        // text.
        const int eol = int(sql.indexOf(QLatin1Char('\n'), i + 2));
        return eol < 0 ? n : eol + 1;
    }
    if (sql.at(i) == QLatin1Char('/') && sql.at(i + 1) == QLatin1Char('*')) {
        const int close = int(sql.indexOf(QLatin1String("*/"), i + 2));
        return close < 0 ? n : close + 2;
    }
    return -1;
}

} // namespace

SqlStatement::SqlStatement(const QString& sql) : m_sql(sql)
{
    int depth = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql.at(i);
        // Comments are tested before quotes and punctuation, so a quote or parenthesis inside one
        // opens nothing.
        if (const int skip = commentEnd(sql, i); skip >= 0) {
            i = skip;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const int end = quotedEnd(sql, i);
            if (depth == 0)
                m_tokens.append({c == QLatin1Char('\'') ? QStringLiteral("'") : QStringLiteral("\"ID"), i, end});
            i = end;
            continue;
        }
        if (c == QLatin1Char('(')) {
            // A parenthesised group shows at top level only as its "("; nested ones only raise
            // depth.
            if (depth == 0)
                m_tokens.append({QStringLiteral("("), i, i + 1});
            ++depth;
            ++i;
            continue;
        }
        if (c == QLatin1Char(')')) {
            // A stray ')' leaves depth at 0, so the text after it is still read as top level.
            depth = qMax(0, depth - 1);
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (isWordChar(c)) {
            int j = i;
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            // Upper-casing lets the keyword tests match from, From and FROM alike; table names
            // come back upper-cased too.
            if (depth == 0)
                m_tokens.append({sql.mid(i, j - i).toUpper(), i, j});
            i = j;
            continue;
        }
        // Any other character, such as ',', '=' or ';', becomes a one-character token.
        if (depth == 0)
            m_tokens.append({QString(c), i, i + 1});
        ++i;
    }
}

int SqlStatement::selectEnd() const
{
    return !m_tokens.isEmpty() && m_tokens.first().word == QLatin1String("SELECT") ? m_tokens.first().end : 0;
}

QString SqlStatement::singleTable() const
{
    const QList<Token>& t = m_tokens;
    // The minimum is SELECT, a column, FROM and a table; DISTINCT or ALL right after SELECT is
    // refused.
    if (t.size() < 4 || t.at(0).word != QLatin1String("SELECT") || t.at(1).word == QLatin1String("DISTINCT") ||
        t.at(1).word == QLatin1String("ALL"))
        return {};
    static const QStringList forbidden{"GROUP", "UNION", "INTERSECT", "EXCEPT", "HAVING", "WINDOW", "JOIN", "VALUES"};
    int from = -1;
    for (int i = 0; i < t.size(); ++i) {
        if (forbidden.contains(t.at(i).word))
            return {};
        // A ';' is allowed only as the last token.
        if (t.at(i).word == QLatin1String(";") && i + 1 < t.size())
            return {}; // a second statement
        if (from < 0 && t.at(i).word == QLatin1String("FROM"))
            from = i;
    }
    if (from < 0 || from + 1 >= t.size())
        return {};
    const QString table = t.at(from + 1).word;
    // A quoted name (token "\"ID") or schema.table, which holds a '.', is refused.
    if (!Sql::isIdentifier(table))
        return {};
    int next = from + 2;
    static const QStringList clauses{"WHERE", "ORDER", "LIMIT", "INDEXED", "NOT"};
    // AS skips itself and the alias; a bare identifier is an alias unless it is a clause word.
    // INDEXED and NOT are listed so that FROM t INDEXED BY i is not read as an alias and is
    // refused below. SELECT a FROM archive x WHERE b=1 gives ARCHIVE; FROM a, b stops at ',' and
    // gives empty.
    if (next < t.size() && t.at(next).word == QLatin1String("AS"))
        next += 2;
    else if (next < t.size() && Sql::isIdentifier(t.at(next).word) && !clauses.contains(t.at(next).word))
        ++next;
    if (next < t.size() && t.at(next).word != QLatin1String("WHERE") && t.at(next).word != QLatin1String("ORDER") &&
        t.at(next).word != QLatin1String("LIMIT") && t.at(next).word != QLatin1String(";"))
        return {};
    return table;
}

QString SqlStatement::withoutOrderBy() const
{
    const QList<Token>& t = m_tokens;
    int order = -1;
    // The last top-level ORDER BY counts; one inside parentheses is hidden by the tokenizer.
    for (int i = 0; i + 1 < t.size(); ++i)
        if (t.at(i).word == QLatin1String("ORDER") && t.at(i + 1).word == QLatin1String("BY"))
            order = i;
    if (order < 0)
        return m_sql;
    for (int i = order; i < t.size(); ++i)
        if (t.at(i).word == QLatin1String("LIMIT"))
            return m_sql;
    // The cut at ORDER drops everything after it, a trailing ';' included: WHERE x=1 ORDER BY y
    // keeps WHERE x=1 with its trailing space.
    return m_sql.left(t.at(order).start);
}
