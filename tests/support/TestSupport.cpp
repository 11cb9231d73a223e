/*
 * Gives each test its own temporary directory holding a private config home, an installation and
 * that installation's database. AppContext is reset and, when a database is wanted, filled with a
 * fixed user and login date. The static helpers run SQL on the open database and stop the whole
 * test run if any statement fails. CliTest runs the command-line tool as a child process.
 */
#include "TestSupport.h"

#include "core/common/AppContext.h"
#include "core/db/Database.h"
#include "core/db/Installation.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

TestEnv::TestEnv(bool withDatabase)
{
    // The old value is kept so that the destructor can restore it; a null value means the variable
    // was unset, and it is then unset again.
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QDir(m_dir.path()).filePath(QStringLiteral("config")).toUtf8());
    AppContext::reset();
    if (!withDatabase) {
        m_ok = true;
        return;
    }
    // On failure m_ok stays false and m_error holds the reason.
    if (!Installation::init(installDir(), &m_error))
        return;
    if (Database::open(databaseDir(), &m_error) != Database::OpenResult::Ok)
        return;
    AppContext& ctx = AppContext::instance();
    ctx.DatabaseDir = databaseDir();
    ctx.InstallDir = installDir();
    ctx.UserId = QStringLiteral("001");
    ctx.UserName = QStringLiteral("管理员");
    ctx.LoginDate = QStringLiteral("2009-03-25");
    m_ok = true;
}

TestEnv::~TestEnv()
{
    Database::close();
    if (m_oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

QString TestEnv::installDir() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("install"));
}

QString TestEnv::databaseDir() const
{
    return Installation::databaseDir(installDir());
}

QString TestEnv::path(const QString& name) const
{
    return QDir(m_dir.path()).filePath(name);
}

void TestEnv::exec(const QString& sql)
{
    QSqlQuery q(Database::db());
    if (!q.exec(sql))
        qFatal("statement failed: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
}

QString TestEnv::value(const QString& sql)
{
    QSqlQuery q(Database::db());
    if (!q.exec(sql))
        qFatal("statement failed: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    // A query that returns no rows gives an empty string.
    return q.next() ? q.value(0).toString() : QString();
}

QString testData(const QString& name)
{
    return QDir(QStringLiteral(VUZAZO_TEST_DATA)).filePath(name);
}

CliTest::Run CliTest::cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(VUZAZO_CLI), args);
    Run r;
    // After 120 seconds the child is killed and waited on, and status keeps its default.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    // A crashed child reports -1 instead of an exit code.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
