/*
 * Works out the scope of archive-number uniqueness and counting from the numbering mode, builds
 * the ARCHIVE_ID insert default, and detects a year whose sequence has run out.
 */
#include "core/archive/ArchiveNumbering.h"

#include "core/db/Sql.h"

namespace ArchiveNumbering {

Scope scope(int mode, const QString& typeKey)
{
    Scope s;
    const QString column = QStringLiteral("ARCHIVE_TYPE_ID");
    switch (mode) {
    case 0:
        s.set = true;
        break;
    case 1:
        s.set = true;
        // Mode 1 compares by the first three characters of the type key. For example, type
        // "001004" shares its series with every type starting "001".
        s.numberCondition = Sql::prefixCondition(column, typeKey.left(3));
        s.uniquenessTail = QStringLiteral(" AND ") + s.numberCondition;
        break;
    case 2:
        s.set = true;
        s.numberCondition = column + QStringLiteral(" = ") + Sql::quote(typeKey);
        s.uniquenessTail = QStringLiteral(" AND ") + s.numberCondition;
        break;
    default:
        break;
    }
    return s;
}

TInsertData archiveIdDefault(const QString& caption, const QString& year, const QString& condition)
{
    TInsertData d;
    d.fieldName = QStringLiteral("ARCHIVE_ID");
    d.caption = caption;
    d.kind = QStringLiteral("Y");
    d.width = Width;
    const QString shape = Sql::digitsShape(QStringLiteral("ARCHIVE_ID"), year, SequenceDigits);
    // The caller's condition is parenthesised so that an OR inside it cannot escape the AND with
    // the digit-shape test.
    d.condition =
        condition.trimmed().isEmpty() ? shape : QStringLiteral("(") + condition + QStringLiteral(") AND ") + shape;
    return d;
}

bool exhausted(const QString& number)
{
    // Year and six digits make 10 characters. After "2009999999" the next draw is "20091000000",
    // 11 characters, so the sequence is used up.
    return number.size() > Width;
}

} // namespace ArchiveNumbering
