/*
 * Imports the rows of a spreadsheet into one table inside a single transaction. run first matches
 * the mapping against the table's schema and the sheet's headings. It then prepares one insert,
 * made of the key, the fixed values, the mapped cells and possibly a generated number, and an
 * optional duplicate check, and reads rows until the end of the sheet or a run of blank rows. A
 * bad cell is stored as NULL and reported, a refused row is counted and skipped, and nothing is
 * kept unless the commit succeeds. reportLines turns the Result into the lines shown to the user.
 */
#include "core/import/SheetImport.h"

#include "core/common/Gbk.h"
#include "core/common/Numbers.h"
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/KeyGenerator.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"
#include "core/import/Prepared.h"
#include "core/query/Numbering.h"
#include "core/sheet/SheetReader.h"

#include <QRegularExpression>

namespace {

struct Mapped
{
    int cell = -1; // index in the sheet's row
    QString column;
    QString heading;
    // kind chooses the check a cell goes through; width is the most GBK bytes a text cell may
    // have, and 0 means no limit.
    Schema::ColumnKind kind = Schema::ColumnKind::Text;
    int width = 0;
};

// A row holding only spaces counts as blank.
bool blank(const QStringList& cells)
{
    for (const QString& c : cells)
        if (!c.trimmed().isEmpty())
            return false;
    return true;
}

QString labelOf(const QStringList& cells)
{
    // The second cell names the row (the first is usually a number); a one-column sheet has only the first.
    const QString second = cells.value(1).trimmed();
    return second.isEmpty() ? cells.value(0).trimmed() : second;
}

// A date cell may carry a time ("2009-03-25 10:11:12"); the column keeps the day.
QString dayPart(const QString& text)
{
    // "2009-03-25T10:11" gives "2009-03-25"; text of any other shape comes back whole for the date
    // parser to judge.
    static const QRegularExpression withTime(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})[ T]\\d{1,2}:\\d{2}(:\\d{2})?$"));
    const QRegularExpressionMatch m = withTime.match(text);
    return m.hasMatch() ? m.captured(1) : text;
}

} // namespace

bool SheetImport::run(SheetReader& reader, const ImportMapping::Pairs& mapping, const Target& target,
                      const Progress& progress, Result* result, QString* error)
{
    *result = Result();
    const QString table = Sql::identifier(target.table);
    const QStringList headings = reader.headings();
    QList<Mapped> mapped;
    for (const ImportMapping::Pair& p : mapping) {
        // Mapped columns that the schema does not know are skipped, and so are blob columns.
        const Schema::Column* col = Schema::column(table, p.column);
        if (!col || col->kind == Schema::ColumnKind::Blob)
            continue;
        bool taken = false;
        for (const Mapped& m : std::as_const(mapped))
            taken = taken || m.column == col->name || m.heading == p.heading;
        if (taken) // a heading or a column mapped twice is filled from its first pair
            continue;
        // A pair whose heading is not in the sheet is dropped; the first matching heading in the
        // sheet wins.
        for (int i = 0; i < headings.size(); ++i) {
            if (headings[i].trimmed() == p.heading.trimmed()) {
                mapped << Mapped{i, col->name, p.heading.trimmed(), col->kind, col->width};
                break;
            }
        }
    }
    if (mapped.isEmpty()) {
        *error = QStringLiteral("Excel文件里没有设置要导入的字段");
        return false;
    }

    sqlite3* db = programHandle();
    Transaction tx;
    if (!db || !tx.isActive()) {
        *error = QStringLiteral("数据库操作过程发生错误");
        return false;
    }
    // The insert's column order is the key, then the fixed columns, then the mapped columns, then
    // the number column when no mapped cell fills it; parameters follow this order from ?1.
    QStringList columns{target.keyColumn};
    for (const auto& f : target.fixed)
        columns << f.first;
    const bool numbered = !target.numberColumn.isEmpty();
    int numberSlot = -1;
    for (const Mapped& m : std::as_const(mapped)) {
        // numberSlot is a 0-based index into columns, so its parameter is numberSlot + 1. Example:
        // key, two fixed columns, then mapped A and number column B give numberSlot 4 and
        // parameter ?5.
        if (m.column == target.numberColumn)
            numberSlot = int(columns.size());
        columns << m.column;
    }
    if (numbered && numberSlot < 0) {
        numberSlot = int(columns.size());
        columns << target.numberColumn;
    }
    QStringList marks;
    for (int i = 1; i <= columns.size(); ++i)
        marks << QStringLiteral("?%1").arg(i);
    Prepared insert, unique;
    QString dbError;
    // unique is prepared only when uniqueColumn is set; isPrepared tells this later in the row
    // loop.
    if (!insert.prepare(db,
                        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                        &dbError) ||
        (!target.uniqueColumn.isEmpty() && !unique.prepare(db,
                                                           QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?1 AND %3 = ?2")
                                                               .arg(table, Sql::identifier(target.uniqueColumn),
                                                                    Sql::identifier(target.uniqueOwnerColumn)),
                                                           &dbError))) {
        *error = QStringLiteral("数据库操作过程发生错误: ") + dbError;
        return false;
    }

    if (!target.clearCondition.isEmpty()) {
        QSqlQuery q(Database::db());
        if (!q.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + target.clearCondition)) {
            *error = QStringLiteral("档案临时中转库现有的记录删除过程发生错误");
            return false;
        }
        // The number of deleted rows is reported in result.
        result->cleared = q.numRowsAffected();
    }
    // Keys stay ahead of every key of the table, so a key made now never meets one made in an earlier run.
    KeyGenerator::observe(LookupText(
        QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %3")
            .arg(Sql::identifier(target.keyColumn), table, Sql::prefixCondition(target.keyColumn, target.keyPrefix))));
    int sequence = 0;
    if (numbered) {
        const QString year = target.numberYear;
        const QString highest =
            LookupText(Numbering::maxStatement(table, Sql::identifier(target.numberColumn), QString(), year, 10,
                                               Sql::digitsShape(Sql::identifier(target.numberColumn), year, 6)));
        // An empty lookup result gives 0, so the first generated number ends in 000001.
        sequence = highest.toInt();
    }
    // uniqueOwner stays empty when the owner column is not one of the fixed columns.
    QString uniqueOwner;
    for (const auto& f : target.fixed)
        if (f.first == target.uniqueOwnerColumn)
            uniqueOwner = f.second;

    // Every problem is counted, but only the first ProblemLimit are kept; reportLines gives the
    // rest as a count.
    auto addProblem = [result](const Problem& p) {
        ++result->problemCount;
        if (result->problems.size() < ProblemLimit)
            result->problems << p;
    };

    QStringList cells;
    int blankRun = 0;
    qint64 read = 0;
    const qint64 hint = reader.rowCountHint();
    while (reader.readRow(&cells)) {
        ++read;
        // Progress is asked every 128 rows; a false answer stops the import and returns true with
        // stopped set and nothing committed.
        if ((read & 127) == 0 && progress && !progress(read, hint)) {
            result->stopped = true;
            return true; // the transaction rolls back
        }
        if (blank(cells)) {
            // BlankRowLimit blank rows in a row end the reading; blank rows are not counted in
            // rowsRead.
            if (++blankRun >= BlankRowLimit) {
                result->blankStop = true;
                break;
            }
            continue;
        }
        blankRun = 0;
        ++result->rowsRead;
        const qint64 sheetRow = reader.sheetRow();
        const QString label = labelOf(cells);
        // A key is drawn for every non-blank row, including rows that are refused later.
        const QString key = KeyGenerator::next(target.keyPrefix);
        insert.bindText(1, key);
        int slot = 2;
        for (const auto& f : target.fixed)
            insert.bindText(slot++, f.second);
        bool hasNumber = false;
        for (const Mapped& m : std::as_const(mapped)) {
            // A cell past the end of a short row reads as empty and is stored as NULL.
            const QString text = cells.value(m.cell).trimmed();
            const int at = slot++;
            if (text.isEmpty()) {
                insert.bindNull(at);
                continue;
            }
            QString problem;
            switch (m.kind) {
            case Schema::ColumnKind::Date: {
                const QDate d = Sql::parseDate(dayPart(text));
                if (d.isValid())
                    insert.bindText(at, Sql::isoDate(d));
                else
                    problem = QStringLiteral("\"%1\"不是日期").arg(text.left(40));
                break;
            }
            case Schema::ColumnKind::Number:
            case Schema::ColumnKind::Integer: {
                // A text that is no number becomes NaN, so a single check covers it.
                const double n = isNumber(text) ? ParseNumber(text) : qQNaN();
                if (qIsNaN(n))
                    problem = QStringLiteral("\"%1\"不是数字").arg(text.left(40));
                else if (m.kind == Schema::ColumnKind::Integer &&
                         !(n >= double(Schema::IntegerMin) && n <= double(Schema::IntegerMax)))
                    problem = QStringLiteral("\"%1\"超出范围").arg(text.left(40));
                else
                    insert.bindNumber(at, n);
                break;
            }
            default:
                // Length is measured in GBK bytes: with width 10, a text of 11 bytes is refused.
                if (m.width > 0 && Gbk::byteLength(text) > m.width)
                    problem = QStringLiteral("太长(最多 %1 个字节)").arg(m.width);
                else
                    insert.bindText(at, text);
                break;
            }
            // A bad cell becomes NULL and the row is still inserted; a number taken from a cell
            // counts only when the cell was accepted.
            if (!problem.isEmpty()) {
                insert.bindNull(at);
                addProblem(Problem{sheetRow, m.heading, label, problem, false});
            } else if (at - 1 == numberSlot) {
                hasNumber = true;
            }
        }
        // Generated when the number column's cell is empty or bad: a sequence of 41 writes
        // numberYear followed by "000042". Once the sequence reaches 999999, the column gets NULL.
        if (numbered && !hasNumber) {
            if (sequence < 999999)
                insert.bindText(numberSlot + 1,
                                target.numberYear + QStringLiteral("%1").arg(++sequence, 6, 10, QLatin1Char('0')));
            else
                insert.bindNull(numberSlot + 1);
        }
        if (unique.isPrepared()) {
            QString value;
            for (const Mapped& m : std::as_const(mapped))
                if (m.column == target.uniqueColumn)
                    value = cells.value(m.cell).trimmed();
            // The check is made only when the row has a value for the unique column.
            if (!value.isEmpty()) {
                unique.bindText(1, value);
                unique.bindText(2, uniqueOwner);
                const bool found = unique.step();
                unique.reset();
                // A failed lookup refuses the row as a found duplicate would; insert.reset drops
                // the bindings already made for this row.
                if (found || unique.failed()) {
                    insert.reset();
                    ++result->refused;
                    addProblem(Problem{sheetRow, QString(), label, target.uniqueMessage, true});
                    continue;
                }
            }
        }
        // A refused insert skips only this row, and the transaction goes on.
        if (!insert.exec()) {
            ++result->refused;
            addProblem(Problem{sheetRow, QString(), label, target.rowRefused, true});
            continue;
        }
        ++result->imported;
        result->keys << key;
    }
    // Returning false without commit leaves nothing imported.
    if (reader.hasError()) {
        *error = QStringLiteral("第 %1 行: %2").arg(reader.sheetRow() + 1).arg(reader.errorString());
        return false;
    }
    if (result->blankStop) {
        // Count what was left, without keeping it: the user has to know that rows were not read.
        while (reader.readRow(&cells)) {
            if (!blank(cells))
                ++result->unread;
            // Counting the rest asks for progress only every 1024 rows, since no row is inserted.
            if ((++read & 1023) == 0 && progress && !progress(read, hint)) {
                result->stopped = true;
                return true;
            }
        }
    }
    result->warnings = reader.warnings();
    if (progress)
        progress(read, hint);
    // A failed commit keeps no row, so imported and keys are reset; the other counts stay as read.
    if (!tx.commit()) {
        *error = QStringLiteral("数据保存过程发生错误");
        result->imported = 0;
        result->keys.clear();
        return false;
    }
    return true;
}

QStringList SheetImport::reportLines(const Result& result, const Target& target)
{
    const QString rule(50, QLatin1Char('-'));
    QStringList out;
    // How the file was read comes first: it may explain the problems of the rows.
    for (const QString& w : result.warnings)
        out << QStringLiteral("文件读取: ") + w << rule;
    for (const Problem& p : result.problems) {
        // A refused row names its label and rowRefused, then adds the specific message, such as
        // uniqueMessage, when it differs.
        if (p.refused) {
            out << target.rowLabel + p.label + QStringLiteral("\r\n") + target.rowRefused;
            if (!p.message.isEmpty() && p.message != target.rowRefused)
                out << QStringLiteral("第 %1 行: %2").arg(p.sheetRow).arg(p.message);
        } else {
            out << target.rowLabel + p.label + QStringLiteral("\r\n") +
                       QStringLiteral("第 %1 行 \"%2\" 列: %3,该项没有导入").arg(p.sheetRow).arg(p.heading, p.message);
        }
        out << rule;
    }
    // Problems past ProblemLimit were counted but not kept, so only their number is shown.
    if (result.problemCount > result.problems.size())
        out << QStringLiteral("还有 %1 个问题没有列出").arg(result.problemCount - result.problems.size()) << rule;
    if (result.blankStop && result.unread > 0)
        out << QStringLiteral("连续 %1 个空行后停止读取,后面还有 %2 行资料没有导入")
                   .arg(BlankRowLimit)
                   .arg(result.unread)
            << rule;
    return out;
}
