/*
 * Stores report template streams either as files in a template folder or as rows of a template
 * table, and keeps the registry rows in SYS_PRINT_NAME_TABLE that give each template its group,
 * identifier, title and kind. Every SQL statement is built as text: values go through Sql::quote,
 * a table name must pass Sql::isIdentifier, and an identifier must pass isSafePrintId before it
 * names a file or row. addTemplate gets an unused identifier from newPrintId, writes the stream
 * through writeStream, then inserts the registry row. deleteTemplate removes the registry row
 * first and the stream only when no other registry row still names the identifier. Each public
 * function reports failure by returning false or an empty result, with the message in the optional
 * error string.
 */
#include "core/report/TemplateStore.h"

#include "core/db/Database.h"
#include "core/db/KeyGenerator.h"
#include "core/db/Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

namespace TemplateStore {

namespace {

// A blob value as SQL text: X'hex' carries only hex digits, so nothing in the bytes can end the literal.
QString blobLiteral(const QByteArray& bytes)
{
    // The hex digits come from QByteArray::toHex in lower case, so the bytes 0x01 0xAB become
    // X'01ab'; an empty stream becomes X''.
    return QStringLiteral("X'") + QString::fromLatin1(bytes.toHex()) + QLatin1Char('\'');
}

// Always returns false, so callers can write "return fail(...)" and hand back both the message and
// the result at once; a null error pointer just drops the message.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool exec(const QString& sql, QString* error)
{
    // Runs a statement that returns no rows on the shared connection; its error text becomes the
    // caller's message.
    QSqlQuery q(Database::db());
    if (!q.exec(sql))
        return fail(error, q.lastError().text());
    return true;
}

// Number of rows the statement counts; -1 when it fails.
int count(const QString& sql)
{
    QSqlQuery q(Database::db());
    // A failed statement and a statement with no row both give -1, which callers treat as a
    // database error rather than as zero rows.
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool tableOk(const TemplatePlace& place, QString* error)
{
    // The table name is spliced into SQL unquoted through %1, so it must be a plain identifier
    // before any statement uses it.
    if (!Sql::isIdentifier(place.table))
        return fail(error, QStringLiteral("模板数据表名称不正确: ") + place.table);
    return true;
}

bool idOk(const QString& printId, QString* error)
{
    // Guards both file paths and SQL: an identifier that fails here never reaches filePath or a
    // query in readStream and writeStream.
    if (!isSafePrintId(printId))
        return fail(error, QStringLiteral("报表模板记录编号不正确: ") + printId);
    return true;
}

int usersOf(const QString& printId)
{
    // Counts registry rows of every group, not just one, because a stream is shared by all rows
    // that name its identifier.
    return count(
        QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = %1").arg(Sql::quote(printId)));
}

} // namespace

bool isSafePrintId(const QString& id)
{
    // The length limit and the leading '-' rule are checked first; an empty identifier would name
    // the folder itself.
    if (id.isEmpty() || id.size() > 26 || id.startsWith(QLatin1Char('-')))
        return false;
    for (QChar c : id) {
        const ushort u = c.unicode();
        // Only ASCII letters, digits, '_' and '-' pass, so '.', '/', '\\' and ':' can never appear
        // and the result is one plain file name inside the folder.
        const bool ok =
            (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

QString filePath(const TemplatePlace& place, const QString& printId)
{
    // QDir::filePath joins the folder and the identifier with '/'; callers convert to native
    // separators themselves when they build a message.
    return QDir(place.folder).filePath(printId);
}

bool readFile(const QString& path, QByteArray* stream, QString* error)
{
    QFileInfo info(path);
    // A folder or a missing path is reported the same way, as a template file that was not found.
    if (!info.exists() || !info.isFile())
        return fail(error, QStringLiteral("报表模版文件:") + QDir::toNativeSeparators(path) + QStringLiteral("\r\n") +
                               QStringLiteral("没有找到报表模版文件"));
    // The size is checked before reading, and the read below asks for one byte over the limit, so
    // a file that grows between the two steps is still refused.
    if (info.size() > MaxStreamBytes)
        return fail(error, QStringLiteral("格式不正确"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, f.errorString());
    *stream = f.read(MaxStreamBytes + 1);
    if (stream->size() > MaxStreamBytes)
        return fail(error, QStringLiteral("格式不正确"));
    return true;
}

bool writeFile(const QString& path, const QByteArray& stream, QString* error)
{
    QFileInfo info(path);
    // The rename would replace a link rather than write through it, and a folder is no template.
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return fail(error, QStringLiteral("不能写入文件: ") + QDir::toNativeSeparators(path));
    // QSaveFile writes into a temporary file and renames it over the target only on commit, so a
    // reader never sees half a template.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return fail(error, f.errorString());
    if (f.write(stream) != stream.size()) {
        const QString text = f.errorString();
        // Cancelling makes the later destruction discard the temporary file instead of replacing
        // the target with a short write.
        f.cancelWriting();
        return fail(error, text);
    }
    if (!f.commit())
        return fail(error, f.errorString());
    return true;
}

bool readStream(const TemplatePlace& place, const QString& printId, QByteArray* stream, QString* error)
{
    if (!idOk(printId, error))
        return false;
    // A folder wins over a table when both are set; the table is consulted only when the folder is
    // empty.
    if (!place.folder.isEmpty())
        return readFile(filePath(place, printId), stream, error);
    if (!tableOk(place, error))
        return false;
    QSqlQuery q(Database::db());
    // The table name goes in unquoted because tableOk has already accepted it; only the identifier
    // is quoted.
    if (!q.exec(QStringLiteral("SELECT PRINT_TABLE FROM %1 WHERE PRINT_ID = %2").arg(place.table, Sql::quote(printId))))
        return fail(error, q.lastError().text());
    // No row for the identifier is an error; a row whose PRINT_TABLE is empty yields an empty
    // stream and success.
    if (!q.next())
        return fail(error, QStringLiteral("数据库里没有找到报表模版文件"));
    *stream = q.value(0).toByteArray();
    return true;
}

bool writeStream(const TemplatePlace& place, const QString& printId, const QByteArray& stream, QString* error)
{
    if (!idOk(printId, error))
        return false;
    if (!place.folder.isEmpty())
        return writeFile(filePath(place, printId), stream, error);
    if (!tableOk(place, error))
        return false;
    // The existence check and the write below run in one transaction, so the choice between INSERT
    // and UPDATE sees the table as it is written.
    Transaction tx;
    if (!tx.isActive())
        return fail(error, Database::db().lastError().text());
    const int n =
        count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PRINT_ID = %2").arg(place.table, Sql::quote(printId)));
    if (n < 0)
        return fail(error, Database::db().lastError().text());
    // QString::arg fills the lowest-numbered placeholder first, so in the UPDATE text %2 still
    // gets the quoted identifier and %3 the blob even though %3 comes first in the statement.
    const QString sql = n == 0 ? QStringLiteral("INSERT INTO %1(PRINT_ID,PRINT_TABLE) VALUES(%2,%3)")
                                     .arg(place.table, Sql::quote(printId), blobLiteral(stream))
                               : QStringLiteral("UPDATE %1 SET PRINT_TABLE = %3 WHERE PRINT_ID = %2")
                                     .arg(place.table, Sql::quote(printId), blobLiteral(stream));
    if (!exec(sql, error))
        return false;
    if (!tx.commit())
        return fail(error, Database::db().lastError().text());
    return true;
}

QList<TemplateEntry> list(const QString& group, const QString& kind, QString* error)
{
    QList<TemplateEntry> out;
    QString sql = QStringLiteral("SELECT PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE FROM SYS_PRINT_NAME_TABLE WHERE "
                                 "PRINT_INDEX = %1")
                      .arg(Sql::quote(group));
    // An empty kind adds no condition, so every kind of the group is listed.
    if (!kind.isEmpty())
        sql += QStringLiteral(" AND PRINT_TYPE = %1").arg(Sql::quote(kind));
    sql += QStringLiteral(" ORDER BY PRINT_ID");
    QSqlQuery q(Database::db());
    // On failure the list comes back empty, just as for a group without templates; only the error
    // string tells the two apart.
    if (!q.exec(sql)) {
        fail(error, q.lastError().text());
        return out;
    }
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return out;
}

std::optional<TemplateEntry> find(const QString& group, const QString& printId)
{
    QSqlQuery q(Database::db());
    // Matches group and identifier together, so the same identifier registered in another group is
    // not found here.
    if (!q.exec(QStringLiteral("SELECT PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE FROM SYS_PRINT_NAME_TABLE WHERE "
                               "PRINT_INDEX = %1 AND PRINT_ID = %2")
                    .arg(Sql::quote(group), Sql::quote(printId))) ||
        !q.next())
        return std::nullopt;
    return TemplateEntry{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

QString newPrintId(QString* error)
{
    // The generator never repeats itself; a clash can only be a row made elsewhere, so a few tries suffice.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString id = KeyGenerator::next(QStringLiteral("BX"));
        const int n = usersOf(id);
        if (n == 0)
            return id;
        if (n < 0)
            break;
        KeyGenerator::observe(id);
    }
    fail(error, QStringLiteral("报表模板记录编号重复"));
    return {};
}

bool addTemplate(const TemplatePlace& place, const TemplateEntry& entry, const QByteArray& stream, QString* printId,
                 QString* error)
{
    // With neither folder nor table there is nowhere to put the stream, so nothing is generated or
    // written.
    if (!place.isSet())
        return fail(error, QStringLiteral("没有保存模板文件的路经或数据表,不能保存报表模板文件"));
    const QString id = newPrintId(error);
    if (id.isEmpty())
        return false;
    const QString insert =
        QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE) "
                       "VALUES(%1,%2,%3,%4)")
            .arg(Sql::quote(entry.printIndex), Sql::quote(id), Sql::quote(entry.printName),
                 Sql::quote(entry.printType));
    // In table mode the stream row and the registry row either both commit or, on any failure
    // before commit, neither is committed.
    if (place.folder.isEmpty()) {
        // Stream row and registry row in one transaction.
        Transaction tx;
        if (!tx.isActive())
            return fail(error, Database::db().lastError().text());
        if (!writeStream(place, id, stream, error) || !exec(insert, error))
            return false;
        if (!tx.commit())
            return fail(error, Database::db().lastError().text());
    } else {
        // The file first: a row is never registered without its stream.
        if (!writeStream(place, id, stream, error))
            return false;
        if (!exec(insert, error)) {
            // The file written a moment ago is removed again so that no stream is left without a
            // registry row.
            QFile::remove(filePath(place, id));
            return false;
        }
    }
    if (printId)
        *printId = id;
    return true;
}

bool renameTemplate(const QString& group, const QString& printId, const QString& title, QString* error)
{
    QSqlQuery q(Database::db());
    if (!q.exec(
            QStringLiteral("UPDATE SYS_PRINT_NAME_TABLE SET PRINT_NAME = %1 WHERE PRINT_INDEX = %2 AND PRINT_ID = %3")
                .arg(Sql::quote(title), Sql::quote(group), Sql::quote(printId))))
        return fail(error, q.lastError().text());
    // Zero affected rows means no row of that group and identifier; the pair is expected to be
    // unique, so more than one is also refused.
    if (q.numRowsAffected() != 1)
        return fail(error, QStringLiteral("没有找到报表模板记录"));
    return true;
}

bool deleteTemplate(const TemplatePlace& place, const QString& group, const QString& printId, QString* error)
{
    // The registry delete, the stream removal and the commit run in this order; returning before
    // the commit leaves the transaction uncommitted.
    Transaction tx;
    if (!tx.isActive())
        return fail(error, Database::db().lastError().text());
    if (!exec(QStringLiteral("DELETE FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = %1 AND PRINT_ID = %2")
                  .arg(Sql::quote(group), Sql::quote(printId)),
              error))
        return false;
    // Counted after the delete, so the removed row no longer counts and zero means no registry row
    // names the identifier any more.
    const int others = usersOf(printId);
    if (others < 0)
        return fail(error, Database::db().lastError().text());
    // The identifier was not checked on entry, so an unsafe one keeps its stream rather than have
    // a path or row built from it.
    const bool dropStream = others == 0 && isSafePrintId(printId);
    QString aside;
    if (dropStream && !place.folder.isEmpty()) {
        const QString path = filePath(place, printId);
        QFileInfo info(path);
        // A dangling link reports as not existing, so isSymLink is tested as well to move the link
        // aside too.
        if (info.exists() || info.isSymLink()) {
            aside = path + QStringLiteral(".deleted");
            // A leftover ".deleted" file from an earlier run would block the rename on some
            // platforms, so it is cleared first.
            QFile::remove(aside);
            if (!QFile::rename(path, aside))
                return fail(error, QStringLiteral("不能删除文件: ") + QDir::toNativeSeparators(path));
        }
    } else if (dropStream && !place.table.isEmpty()) {
        if (!tableOk(place, error) ||
            !exec(QStringLiteral("DELETE FROM %1 WHERE PRINT_ID = %2").arg(place.table, Sql::quote(printId)), error))
            return false;
    }
    // If the registry delete does not commit, the file goes back under its own name, so the row
    // and its stream stay together.
    if (!tx.commit()) {
        if (!aside.isEmpty())
            QFile::rename(aside, filePath(place, printId));
        return fail(error, Database::db().lastError().text());
    }
    // Only after a successful commit is the moved file really deleted; a failure here leaves a
    // stray ".deleted" file but no broken template.
    if (!aside.isEmpty())
        QFile::remove(aside);
    return true;
}

} // namespace TemplateStore
