/*
 * Two commands: one about report templates, and one that fills a template with rows and writes a
 * PDF. template reads a file through TReportControl (readTemplate) and then prints it as JSON,
 * saves it again under another name, or writes every template DeliveredTemplates builds. report
 * opens the database read-only and runs the given SELECT as the default data set of a
 * TReportRunTime. It binds each column by its own name and by the captions knownCaptions offers,
 * sets the variables and title, and writes the pages to a PDF. Once the database is open, report
 * closes it on every path.
 */
#include "cli/CliCommand.h"

#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Installation.h"
#include "core/db/Sql.h"
#include "core/report/DeliveredTemplates.h"
#include "core/report/ReportControl.h"
#include "core/report/ReportJson.h"
#include "core/report/ReportRowSource.h"
#include "core/report/ReportRunTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Only ReadResult::Ok returns true. The other results print readErrorText for that result together
// with the path.
bool readTemplate(const QString& path, TReportControl& report)
{
    // A pipe or a device would block the read or never end.
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile()) {
        cliErr(QStringLiteral("不能打开报表文件: %1 (不是普通文件)\n").arg(path));
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        cliErr(QStringLiteral("不能打开报表文件: %1 (%2)\n").arg(path, f.errorString()));
        return false;
    }
    const TReportControl::ReadResult result = report.read(f, 0);
    switch (result) {
    case TReportControl::ReadResult::Ok:
        return true;
    // BadVersion, Malformed and TooLarge all leave the switch and share the message below.
    case TReportControl::ReadResult::BadVersion:
    case TReportControl::ReadResult::Malformed:
    case TReportControl::ReadResult::TooLarge:
        break;
    }
    cliErr(QStringLiteral("%1: %2\n").arg(TReportControl::readErrorText(result), path));
    return false;
}

int runTemplate(const QStringList& argsIn)
{
    QStringList args = argsIn;
    // The first argument picks the form and the count of the rest must match it exactly, so "show
    // a b" falls through to the usage and exit 2.
    const QString sub = args.isEmpty() ? QString() : args.takeFirst();
    if (sub == QLatin1String("show") && args.size() == 1) {
        TReportControl report;
        if (!readTemplate(args[0], report))
            return 1;
        cliOut(QString::fromUtf8(QJsonDocument(templateToJson(report)).toJson(QJsonDocument::Indented)));
        return 0;
    }
    if (sub == QLatin1String("convert") && args.size() == 2) {
        TReportControl report;
        if (!readTemplate(args[0], report))
            return 1;
        QString error;
        if (!report.saveToFile(args[1], &error)) {
            cliErr(QStringLiteral("不能写入报表文件: %1 (%2)\n").arg(args[1], error));
            return 1;
        }
        return 0;
    }
    if (sub == QLatin1String("delivered") && args.size() == 1) {
        // Writes the delivered templates (their designs live in the code) into a folder.
        QDir().mkpath(args[0]);
        // Each template is saved under its printId as the file name and listed on one line. The
        // first save error exits 1, leaving the templates saved before it in place.
        for (const DeliveredTemplates::Entry& e : DeliveredTemplates::entries()) {
            TReportControl report;
            DeliveredTemplates::build(e.printId, report);
            QString error;
            const QString path = QDir(args[0]).filePath(e.printId);
            if (!report.saveToFile(path, &error)) {
                cliErr(QStringLiteral("不能写入报表文件: %1 (%2)\n").arg(path, error));
                return 1;
            }
            cliOut(QStringLiteral("%1  %2  %3  %4\n").arg(e.printId, e.printIndex, e.printType, e.printName));
        }
        return 0;
    }
    cliErr(QStringLiteral("用法: vuzazo-cli template show FILE | template convert IN OUT | template delivered DIR\n"));
    return 2;
}

// Captions the screens offer for the columns they print, so that the delivered templates ({档案编号},
// [借阅人员] …) bind to a query's columns by name.
QList<QPair<QString, QString>> knownCaptions()
{
    QList<QPair<QString, QString>> out;
    // Field-table captions come first, in display order. A query that fails, for example on a
    // missing table, is skipped without a message.
    for (const char* table : {"SYS_ARCHIVE_FIELD_TABLE", "SYS_ARCHIVE_DETAIL_FIELD_TABLE"}) {
        QSqlQuery q(Database::db());
        if (q.exec(QStringLiteral("SELECT FIELD_NAME, FIELD_DISPLAY_NAME FROM %1 ORDER BY FIELD_ORDER")
                       .arg(QString::fromLatin1(table))))
            while (q.next())
                out.append({q.value(0).toString(), q.value(1).toString()});
    }
    // Then the captions of the default configuration (a database whose screens never ran has none stored)
    // and of the fixed columns.
    const char* fixed[][2] = {{"ARCHIVE_ID", "档案编号"},
                              {"ARCHIVE_NAME", "档案名称"},
                              {"DATE_FIELD1", "档案日期"},
                              {"TEXT_FIELD1", "保密等级"},
                              {"TEXT_FIELD2", "存放位置"},
                              {"TEXT_NOTE", "档案备注"},
                              {"DETAIL_ARCHIVE_ID", "资料编号"},
                              {"DETAIL_ARCHIVE_NAME", "资料名称"},
                              {"DETAIL_TEXT_NOTE", "备注"},
                              {"ARCHIVE_TYPE_NAME", "档案类别"},
                              {"CREATE_NAME", "建档人员"},
                              {"CREATE_DATE", "建档日期"},
                              {"EDIT_NAME", "修改人员"},
                              {"EDIT_DATE", "修改日期"},
                              {"LEND_ID", "借阅编号"},
                              {"LEND_DATE", "借阅日期"},
                              {"LEND_NAME", "借阅人员"},
                              {"RETURN_LIMIT_DATE", "归还期限"},
                              {"RETURN_DATE", "归还日期"},
                              {"NOTE", "借阅备注"},
                              {"NOTE", "备注"}};
    // Duplicate names are kept: NOTE gets both 借阅备注 and 备注, so a NOTE column can be reached under
    // either caption.
    for (auto& f : fixed)
        out.append({QString::fromLatin1(f[0]), QString::fromUtf8(f[1])});
    return out;
}

int runReport(const QStringList& argsIn)
{
    QStringList args = argsIn;
    QString dir = CliArgs::take(args, QStringLiteral("--install-dir"));
    const QString sql = CliArgs::take(args, QStringLiteral("--sql"));
    const QString pdf = CliArgs::take(args, QStringLiteral("--pdf"));
    const QString title = CliArgs::take(args, QStringLiteral("--title"));
    const QStringList vars = CliArgs::takeAll(args, QStringLiteral("--var"));
    const bool addSpace = CliArgs::flag(args, QStringLiteral("--add-space"));
    // The template file is the single argument left after the options; --sql and --pdf are
    // required. --install-dir is optional here and falls back to the default installation.
    if (args.size() != 1 || sql.isEmpty() || pdf.isEmpty()) {
        cliErr(QStringLiteral("用法: vuzazo-cli report FILE --install-dir DIR --sql \"SELECT …\" --pdf OUT "
                              "[--var NAME=VALUE]… [--title TITLE] [--add-space]\n"));
        return 2;
    }
    if (dir.isEmpty())
        dir = Installation::defaultInstallDir();
    const QString dbDir = Installation::databaseDir(dir);
    // A template named by its identifier lies in the database folder.
    QString file = args[0];
    // A name that is not an existing path but exists in the database folder is taken from there:
    // "P001" becomes dbDir/P001.
    if (!QFileInfo::exists(file) && QFileInfo::exists(QDir(dbDir).filePath(file)))
        file = QDir(dbDir).filePath(file);
    if (!QFileInfo(file).isFile()) {
        cliErr(QStringLiteral("报表文件不存在: %1\n").arg(args[0]));
        return 1;
    }

    QString error;
    // The statement comes from outside: the connection can only read, whatever it says.
    if (Database::openReadOnly(dbDir, &error) != Database::OpenResult::Ok) {
        cliErr(error + QLatin1Char('\n'));
        return 1;
    }
    int status = 0;
    {
        QSqlDatabase db = Database::db();
        // The statement is checked to be a reading statement before any row source runs it.
        if (!Database::isReadingStatement(db, sql, &error)) {
            cliErr(QStringLiteral("查询不能执行: %1\n").arg(error));
            Database::close();
            return 1;
        }
        SqlQueryRowSource rows(db, sql);
        if (!rows.isOpen()) {
            cliErr(QStringLiteral("查询不能执行: %1\n")
                       .arg(rows.error().isEmpty() ? QStringLiteral("数据库没有返回结果") : rows.error()));
            status = 1;
        } else {
            TPrintFieldsArray fields;
            // Every column is first bound under its own name. Then it is bound again under each
            // known caption whose field name is a column of the result, so LEND_NAME is also
            // reachable as 借阅人员.
            for (int i = 0; i < rows.fieldCount(); ++i)
                fields.append({rows.fieldName(i), rows.fieldName(i), QStringLiteral("M"), true, true});
            for (const auto& [name, caption] : knownCaptions())
                if (rows.fieldIndex(name) >= 0)
                    fields.append({rows.fieldName(rows.fieldIndex(name)), caption, QStringLiteral("M"), true, true});
            TReportRunTime rt;
            rt.setPrintFields(fields);
            // The company variable is set before the --var loop, so --var 单位名称=X replaces it.
            rt.setVarValue(
                QStringLiteral("单位名称"),
                LookupText(QStringLiteral("SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE ORDER BY COMPANY_ID")));
            for (const QString& v : vars) {
                // eq <= 0 rejects both a missing '=' (-1) and an empty name ("=x" gives 0). "A="
                // sets A to an empty value. A bad --var gives status 2: no PDF is written, but the
                // database is still closed.
                const qsizetype eq = v.indexOf(QLatin1Char('='));
                if (eq <= 0) {
                    cliErr(QStringLiteral("--var 要写成 名称=值: %1\n").arg(v));
                    status = 2;
                    break;
                }
                rt.setVarValue(v.left(eq), v.mid(eq + 1));
            }
            // Without --title, the title is the template's file name.
            rt.setTitle(title.isEmpty() ? QFileInfo(file).fileName() : title);
            rt.setAddSpace(addSpace);
            rt.setDefaultDataSet(&rows);
            // The template is loaded only after the fields, variables and data set are in place.
            if (status == 0 && !rt.setReportFile(file)) {
                cliErr(rt.errorText() + QLatin1Char('\n'));
                status = 1;
            }
            if (status == 0) {
                const bool written = rt.writePdf(pdf, &error);
                // Warnings are printed whether the PDF was written or not.
                for (const QString& warning : rt.warnings())
                    cliErr(warning + QLatin1Char('\n'));
                if (written) {
                    cliOut(QStringLiteral("已生成 %1 页: %2\n").arg(rt.pageCount()).arg(pdf));
                } else {
                    cliErr(error + QLatin1Char('\n'));
                    status = 1;
                }
            }
        }
    }
    Database::close();
    return status;
}

CliCommand::Registrar
    regTemplate({QStringLiteral("template"), QStringLiteral("show FILE | convert IN OUT | delivered DIR"),
                 QStringLiteral("以 JSON 显示报表模板,或读入后重新保存,或写出随程序提供的模板"), runTemplate});
CliCommand::Registrar
    regReport({QStringLiteral("report"),
               QStringLiteral(
                   "FILE --install-dir DIR --sql \"SELECT …\" --pdf OUT [--var NAME=VALUE]… [--title T] [--add-space]"),
               QStringLiteral("用查询结果填充报表模板,把各页写成 PDF"), runReport});

} // namespace
