/*
 * Moves staged archive rows into the archive table after the same checks that entry applies, and
 * lists, counts or deletes staged rows by a condition. run prepares every statement once on the
 * program's SQLite handle, then works through the key snapshot from stagedKeys in chunks. For each
 * key it reads the staged row and checks its type, number and asked columns, then copies the row
 * to the archive table and deletes it from staging inside a savepoint. A refused row stays in
 * staging and is added to Result::refusals, which messages and reportLines turn into text. The
 * numbering mode decides both the SQL tail appended to the duplicate checks and the value bound to
 * their ?2.
 */
#include "core/import/StagingVerify.h"

#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/KeyGenerator.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"
#include "core/import/Prepared.h"
#include "core/query/Numbering.h"

#include <QSqlError>
#include <QSqlQuery>

namespace StagingVerify {

namespace {

// The archive table that verified rows go into, and the table every duplicate check looks at.
const QString Master = ArchiveFields::MasterTable;

// Turns a caller's condition into a WHERE clause. Blank or whitespace-only text gives no clause,
// so the statement covers every staged row.
QString where(const QString& condition)
{
    return condition.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
}

// The scope column expression and the value a row's type gives it, by the numbering mode.
QString scopeTail(int mode)
{
    // Mode 1 compares the first three characters of the type key and mode 2 the whole key. Every
    // other mode, 3 included, adds no tail, so the checks run over the whole table and ?2 is never
    // bound.
    if (mode == 1)
        return QStringLiteral(" AND substr(ARCHIVE_TYPE_ID, 1, 3) = ?2");
    if (mode == 2)
        return QStringLiteral(" AND ARCHIVE_TYPE_ID = ?2");
    return {};
}

// The value bound to ?2 for that tail: for type key ABC123, mode 1 gives ABC and any other mode
// gives ABC123.
QString scopeValue(int mode, const QString& typeKey)
{
    return mode == 1 ? typeKey.left(3) : typeKey;
}

} // namespace

// Drops repeated texts and keeps each at its first position. Three refusals reading A, B, A give
// A, B.
QStringList Result::messages() const
{
    QStringList out;
    for (const Refusal& r : refusals)
        if (!out.contains(r.message))
            out << r.message;
    return out;
}

// Clears keys first, so a failed query leaves an empty list rather than an earlier one.
bool stagedKeys(const QString& condition, QStringList* keys, QString* error)
{
    keys->clear();
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ARCHIVE_RECORD_ID FROM ") + StagingTable + where(condition) +
                QStringLiteral(" ORDER BY ARCHIVE_RECORD_ID"))) {
        if (error)
            *error = QStringLiteral("数据库操作过程发生错误");
        return false;
    }
    while (q.next())
        keys->append(q.value(0).toString());
    return true;
}

// Returns -1 on failure, so a result of zero means the query ran and matched nothing.
qint64 countStaged(const QString& condition, QString* error)
{
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + StagingTable + where(condition)) || !q.next()) {
        if (error)
            *error = QStringLiteral("数据库操作过程发生错误");
        return -1;
    }
    return q.value(0).toLongLong();
}

// The affected-row count is read before the commit. *count is written only after the commit
// succeeded.
bool deleteStaged(const QString& condition, qint64* count, QString* error)
{
    Transaction tx;
    QSqlQuery q(Database::db());
    if (!tx.isActive() || !q.exec(QStringLiteral("DELETE FROM ") + StagingTable + where(condition))) {
        if (error)
            *error = QStringLiteral("数据删除过程发生错误");
        return false;
    }
    const qint64 n = q.numRowsAffected();
    if (!tx.commit()) {
        if (error)
            *error = QStringLiteral("数据删除过程发生错误");
        return false;
    }
    if (count)
        *count = n;
    return true;
}

// Resets *result first. From then on seen, verified and refusals accumulate across chunks, and
// chunks already committed stay even when a later commit fails and false is returned.
bool run(const QStringList& keys, const Options& options, const std::function<bool(qint64)>& progress, Result* result,
         QString* error)
{
    *result = Result();
    sqlite3* db = programHandle();
    if (!db) {
        *error = QStringLiteral("数据库没有打开");
        return false;
    }
    // In mode 3 numberTaken is never prepared, so the archive number is not checked for
    // duplicates.
    const int mode = options.numberingMode;
    // The caption used in refusal texts; a field list without ARCHIVE_ID falls back to a fixed
    // caption.
    QString numberCaption = ArchiveFields::captionOf(options.fields, QStringLiteral("ARCHIVE_ID"));
    if (numberCaption.isEmpty())
        numberCaption = QStringLiteral("档案编号");
    // Only fields marked askDuplicates whose names pass Sql::isIdentifier get a check, because
    // their names are spliced into the SQL text.
    QList<ArchiveFields::Field> asked;
    for (const ArchiveFields::Field& f : options.fields)
        if (f.askDuplicates && Sql::isIdentifier(f.name))
            asked << f;

    // Columns found in both schemas, minus the two key columns that the insert binds itself as ?1
    // and ?2. A staging-only column is not copied.
    QStringList copied;
    if (const Schema::Table* t = Schema::table(StagingTable))
        for (const Schema::Column& c : t->columns)
            if (Schema::column(Master, c.name) && c.name != QLatin1String("ARCHIVE_ID") &&
                c.name != QLatin1String("ARCHIVE_RECORD_ID"))
                copied << c.name;
    // Column order matters: 0 is the number, 1 the type, 2 the name, and asked field i is read
    // from column 3 + i.
    QStringList readColumns{QStringLiteral("ARCHIVE_ID"), QStringLiteral("ARCHIVE_TYPE_ID"),
                            QStringLiteral("ARCHIVE_NAME")};
    for (const ArchiveFields::Field& f : std::as_const(asked))
        readColumns << f.name;

    const QString tail = scopeTail(mode);
    Prepared readRow, typeExists, numberTaken, keyTaken, insert, remove, savepoint, release, rollback, highest;
    QList<std::shared_ptr<Prepared>> askChecks;
    QString dbError;
    bool ok =
        readRow.prepare(db,
                        QStringLiteral("SELECT %1 FROM %2 WHERE ARCHIVE_RECORD_ID = ?1")
                            .arg(readColumns.join(QLatin1Char(',')), StagingTable),
                        &dbError) &&
        typeExists.prepare(db, QStringLiteral("SELECT 1 FROM QN_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = ?1"),
                           &dbError) &&
        keyTaken.prepare(db, QStringLiteral("SELECT 1 FROM %1 WHERE ARCHIVE_RECORD_ID = ?1").arg(Master), &dbError) &&
        insert.prepare(db,
                       QStringLiteral("INSERT INTO %1 (ARCHIVE_ID, ARCHIVE_RECORD_ID, %2) SELECT ?1, ?2, %2 FROM "
                                      "%3 WHERE ARCHIVE_RECORD_ID = ?3")
                           .arg(Master, copied.join(QLatin1Char(',')), StagingTable),
                       &dbError) &&
        remove.prepare(db, QStringLiteral("DELETE FROM %1 WHERE ARCHIVE_RECORD_ID = ?1").arg(StagingTable), &dbError) &&
        savepoint.prepare(db, QStringLiteral("SAVEPOINT verify_row"), &dbError) &&
        release.prepare(db, QStringLiteral("RELEASE verify_row"), &dbError) &&
        rollback.prepare(db, QStringLiteral("ROLLBACK TO verify_row"), &dbError);
    // The number check carries the scope tail, so in mode 1 the same number may exist under
    // another three-character type prefix.
    if (ok && mode != 3)
        ok = numberTaken.prepare(db, QStringLiteral("SELECT 1 FROM %1 WHERE ARCHIVE_ID = ?1").arg(Master) + tail,
                                 &dbError);
    if (ok && options.automaticNumbers) {
        // The highest number of the year within the row's scope; the scope value is ?2 as in the checks.
        QString sql = Numbering::maxStatement(Master, QStringLiteral("ARCHIVE_ID"), QString(), options.year, 10,
                                              Sql::digitsShape(QStringLiteral("ARCHIVE_ID"), options.year, 6));
        sql += tail;
        ok = highest.prepare(db, sql, &dbError);
    }
    // One check per asked field, kept in askChecks at the same index as in asked. The loop stops
    // preparing at the first failure.
    for (const ArchiveFields::Field& f : std::as_const(asked)) {
        if (!ok)
            break;
        auto p = std::make_shared<Prepared>();
        ok = p->prepare(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?1").arg(Master, f.name) + tail, &dbError);
        askChecks << p;
    }
    if (!ok) {
        *error = QStringLiteral("数据库操作过程发生错误: ") + dbError;
        return false;
    }
    // Feeds the key generator the highest record key already in the archive table before any clash
    // key is drawn below.
    KeyGenerator::observe(LookupText(QStringLiteral("SELECT MAX(ARCHIVE_RECORD_ID) FROM ") + Master));

    auto refuse = [result](const QString& key, const QString& id, const QString& name, const QString& message) {
        result->refusals << Refusal{key, id, name, message};
    };

    // A chunk below 1 becomes 1. With 1200 keys and a chunk of 500, three transactions hold 500,
    // 500 and 200 keys.
    const int chunk = qMax(1, options.chunk);
    qint64 index = 0;
    while (index < keys.size() && !result->stopped) {
        Transaction tx;
        if (!tx.isActive()) {
            *error = QStringLiteral("数据保存过程发生错误");
            return false;
        }
        qint64 verifiedHere = 0;
        const qint64 end = qMin<qint64>(keys.size(), index + chunk);
        for (; index < end; ++index) {
            const QString& key = keys.at(index);
            ++result->seen;
            readRow.bindText(1, key);
            if (!readRow.step()) { // gone meanwhile
                readRow.reset();
                continue;
            }
            // The number is trimmed, so a number made only of blanks counts as missing and is
            // drawn or refused below.
            QString archiveId = readRow.columnText(0).trimmed();
            const QString type = readRow.columnText(1);
            const QString name = readRow.columnText(2);
            QStringList askedValues;
            for (int i = 0; i < asked.size(); ++i)
                askedValues << readRow.columnText(3 + i);
            readRow.reset();

            typeExists.bindText(1, type);
            const bool typeKnown = typeExists.step();
            typeExists.reset();
            const QString scope = scopeValue(mode, type);
            // A type that is not in the type table is refused. In modes 1 and 2 an empty scope is
            // refused as well, because the checks compare against it.
            if (!typeKnown || ((mode == 1 || mode == 2) && scope.isEmpty())) {
                refuse(key, archiveId, name, QStringLiteral("错误的档案类别"));
                continue;
            }
            // Gives the year followed by the counter that Numbering::nextCounter derives from the
            // highest matching number in scope, or an empty string when that counter is empty.
            auto drawNumber = [&]() -> QString {
                if (!tail.isEmpty())
                    highest.bindText(2, scope);
                const QString top = highest.step() ? highest.columnText(0) : QString();
                highest.reset();
                const QString counter = Numbering::nextCounter(top, 10, int(options.year.size()));
                return counter.isEmpty() ? QString() : options.year + counter;
            };
            // A missing number is drawn only with automatic numbering; otherwise the row is
            // refused for lacking it.
            if (archiveId.isEmpty()) {
                if (!options.automaticNumbers) {
                    refuse(key, archiveId, name, QStringLiteral("必须输入") + numberCaption);
                    continue;
                }
                archiveId = drawNumber();
            }
            if (mode != 3) {
                numberTaken.bindText(1, archiveId);
                if (!tail.isEmpty())
                    numberTaken.bindText(2, scope);
                const bool taken = numberTaken.step();
                numberTaken.reset();
                // With automatic numbering a number that is already taken is replaced by a fresh
                // draw instead of being refused.
                if (taken && options.automaticNumbers)
                    archiveId = drawNumber();
                else if (taken) {
                    refuse(key, archiveId, name, numberCaption + QStringLiteral("重复"));
                    continue;
                }
                // An empty number at this point comes from a draw that yielded nothing, and the
                // row is refused as used up.
                if (archiveId.isEmpty()) {
                    refuse(key, archiveId, name, numberCaption + QStringLiteral("已经用完"));
                    continue;
                }
            }
            bool accepted = true;
            // Blank values are never checked. A duplicate is kept only when ask is set and answers
            // yes; an empty ask refuses the row.
            for (int i = 0; i < asked.size() && accepted; ++i) {
                if (askedValues[i].trimmed().isEmpty())
                    continue;
                Prepared& check = *askChecks[i];
                check.bindText(1, askedValues[i]);
                if (!tail.isEmpty())
                    check.bindText(2, scope);
                const bool found = check.step();
                check.reset();
                if (found && !(options.ask && options.ask(asked[i].caption + QStringLiteral("重复,是否保存")))) {
                    refuse(key, archiveId, name, asked[i].caption + QStringLiteral("重复"));
                    accepted = false;
                }
            }
            if (!accepted)
                continue;
            // If the staging key is already a record key in the archive table, the row is inserted
            // under a new key with prefix B, while ?3 still finds it by its staging key.
            QString archiveKey = key;
            keyTaken.bindText(1, key);
            const bool keyClash = keyTaken.step();
            keyTaken.reset();
            if (keyClash)
                archiveKey = KeyGenerator::next(QStringLiteral("B"));

            // Insert and delete share one savepoint. If either fails, ROLLBACK TO undoes both and
            // RELEASE pops the savepoint, so the chunk transaction goes on with the next row.
            savepoint.exec();
            insert.bindText(1, archiveId);
            insert.bindText(2, archiveKey);
            insert.bindText(3, key);
            bool written = insert.exec();
            if (written) {
                remove.bindText(1, key);
                written = remove.exec();
            }
            if (!written) {
                rollback.exec();
                release.exec();
                refuse(key, archiveId, name, QStringLiteral("数据保存过程发生错误"));
                continue;
            }
            release.exec();
            ++verifiedHere;
            // Progress is reported only after written rows. On false the break skips the for
            // loop's increment, so index is advanced by hand past the row just written.
            if (progress && !progress(result->seen)) {
                result->stopped = true;
                ++index;
                break;
            }
        }
        // A chunk commits even when stopped, so rows written before the stop stay in the archive
        // table. verified grows only after a successful commit.
        if (!tx.commit()) {
            *error = QStringLiteral("数据保存过程发生错误");
            return false;
        }
        result->verified += verifiedHere;
        // Asked once more per chunk after the commit, which catches a stop even when every row of
        // the chunk was refused.
        if (progress && !result->stopped && !progress(result->seen))
            result->stopped = true;
    }
    return true;
}

QStringList reportLines(const Result& result, const QString& numberCaption, const QString& nameCaption)
{
    // Each refusal gives one entry: the number and name, a CRLF, then the message, followed by a
    // rule of 50 dashes.
    const QString rule(50, QLatin1Char('-'));
    QStringList out;
    for (const Refusal& r : result.refusals)
        out << QStringLiteral("%1:%2  %3:%4\r\n%5").arg(numberCaption, r.archiveId, nameCaption, r.name, r.message)
            << rule;
    return out;
}

} // namespace StagingVerify
