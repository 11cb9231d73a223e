/*
 * Prints the archive type tree depth first. children() reads one level of QN_ARCHIVE_TYPE_TABLE by
 * PRIOR_ID in ORDER_ID order, and walk() recurses into each child, adding two blanks of indent per
 * level. The seen set is seeded with the start key and shared across the whole walk, so each type
 * is listed once even when parent links form a loop.
 */
#include "core/archive/TypePrintList.h"

#include "core/db/FunLib.h"
#include "core/db/Sql.h"

#include <QSet>
#include <QSqlQuery>

namespace {

const QString Root = QStringLiteral("G001");

struct Child
{
    QString key, name, note;
};

QList<Child> children(const QString& key)
{
    QList<Child> list;
    auto q = OpenSql(QStringLiteral("SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,NOTE,ORDER_ID FROM QN_ARCHIVE_TYPE_TABLE "
                                    "WHERE PRIOR_ID = %1 ORDER BY ORDER_ID")
                         .arg(Sql::quote(key)));
    // A query that cannot be opened counts as no children, which ends that branch.
    if (!q)
        return list;
    while (q->next())
        list << Child{q->value(0).toString(), q->value(1).toString(), q->value(2).toString()};
    return list;
}

void walk(const QString& key, const QString& indent, bool outline, QSet<QString>& seen, QList<TypeListRow>& out)
{
    const QList<Child> list = children(key);
    for (int i = 0; i < list.size(); ++i) {
        const Child& c = list.at(i);
        // A type already listed, or the start type itself, is skipped and not descended into,
        // which ends loops.
        if (seen.contains(c.key))
            continue;
        seen.insert(c.key);
        const QString number = outline ? outlineNumber(i + 1, int(list.size())) : QString();
        out << TypeListRow{indent + number + c.name, c.note};
        walk(c.key, indent + QStringLiteral("  "), outline, seen, out);
    }
}

} // namespace

QString outlineNumber(int position, int siblings)
{
    // For example, 3 of 12 gives "3. ", 5 of 120 gives "5.  " and 45 of 120 gives "45. ". Fewer
    // than 10 siblings, or more than 999, get no padding.
    QString s = QString::number(position) + QLatin1Char('.');
    const int digits = int(QString::number(siblings).size());
    if (digits == 2 && position < 10)
        s += QLatin1Char(' ');
    else if (digits == 3)
        s += QString(position < 10 ? 2 : position < 100 ? 1 : 0, QLatin1Char(' '));
    return s;
}

QList<TypeListRow> buildTypePrintList(const QString& typeKey, bool outlineNumbers)
{
    QList<TypeListRow> rows;
    QSet<QString> seen;
    // A blank or all-space key lists from the root.
    const QString key = typeKey.trimmed().isEmpty() ? Root : typeKey.trimmed();
    seen.insert(key);
    QString indent;
    if (key != Root) {
        auto q = OpenSql(QStringLiteral("SELECT ARCHIVE_TYPE_NAME,NOTE FROM QN_ARCHIVE_TYPE_TABLE WHERE "
                                        "ARCHIVE_TYPE_ID = %1")
                             .arg(Sql::quote(key)));
        // An unknown type key gives an empty list.
        if (!q || !q->next())
            return rows;
        rows << TypeListRow{q->value(0).toString(), q->value(1).toString()};
        indent = QStringLiteral("  ");
    }
    walk(key, indent, outlineNumbers, seen, rows);
    return rows;
}
