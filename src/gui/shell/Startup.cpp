/*
 * Runs the program from launch to exit. setUpApplication sets the application names, the font, the
 * Chinese locale and Qt translations, the message sink, and the report and accessibility hooks.
 * run then claims the single-instance guard, shows the splash, opens the database, builds the main
 * window and asks for logon or enrolment before entering the event loop. openDatabase turns each
 * failed open into a warning and a false return, so run exits with code 1 before any main window
 * exists. The database is closed only after the main window's block ends, so the window is
 * destroyed while the connection is still open.
 */
#include "gui/shell/Startup.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/Database.h"
#include "core/db/Logon.h"
#include "gui/forms/QnMain.h"
#include "gui/platform/Accessibility.h"
#include "gui/platform/MessageBoxes.h"
#include "gui/platform/SingleInstance.h"
#include "gui/report/ReportPrinting.h"
#include "gui/shell/EnrolForm.h"
#include "gui/shell/LogonForm.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/SplashForm.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Startup {

QString missingAliasMessage()
{
    // Two numbered paragraphs joined by a newline; openDatabase appends the lookup detail after
    // one more newline.
    return QStringLiteral(
               "1.没有找到软件设置的数据库连接参数，如果操作系统是Window7 或 以上的操作系统，用鼠标右键点桌面软件图标，"
               "在弹出的菜单里点属性，点兼容方式，把 以管理员身份运行此软件 打勾,然后重新打开软件。") +
           QLatin1Char('\n') +
           QStringLiteral(
               "2.如果打勾后还提示此信息，或者是XP操作系统提示此信息，就要重新安装软件，如果有录入的数据，"
               "不要卸载和删除以前装的软件，换个盘重新安装，不要覆盖以前的软件，安装好后用最新的数据备份恢复数据");
}

void setUpApplication(QApplication& app)
{
    QCoreApplication::setOrganizationName(QStringLiteral("QNSOFTWARE"));
    QCoreApplication::setApplicationName(QStringLiteral("vuzazo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VUZAZO_VERSION));

    // A font request for "宋体" falls back to these families, in this order, when that family is not
    // installed.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                                QStringLiteral("Noto Serif CJK SC")});
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(10);
    app.setFont(font);

    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // The static pointer keeps a second call from creating and installing another translator. The
    // translator's parent is app, so it is deleted with the application. If loading fails, nothing
    // is installed and Qt's own strings stay untranslated.
    static QTranslator* qtbase = nullptr;
    if (!qtbase) {
        qtbase = new QTranslator(&app);
        if (qtbase->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qtbase);
    }

    // Static, so the address given to MessageSink stays valid for the rest of the process.
    static GuiMessageSink sink;
    MessageSink::setInstance(&sink);
    // Reports preview and print through the desktop's preview window and printers.
    ReportPrinting::install();
    Accessibility::install();
}

bool openDatabase()
{
    QString error;
    // Each result shows at most one warning before returning false.
    switch (Database::openFromAlias(&error)) {
    case Database::OpenResult::Ok:
        return true;
    case Database::OpenResult::MissingAlias:
        // The documented text, then where we looked.
        ShowWarning(missingAliasMessage() + QLatin1Char('\n') + error);
        return false;
    case Database::OpenResult::Locked:
    case Database::OpenResult::Damaged:
        ShowWarning(error);
        return false;
    case Database::OpenResult::Failed:
        ShowWarning(QStringLiteral("数据库打开过程发生错误") + QLatin1Char('\n') + error);
        return false;
    }
    // Reached only for a result value that no case names.
    return false;
}

bool logOnOrEnrol(MainForm& main)
{
    // Enrolment runs only while no administrator exists, so the first start creates one and later
    // starts ask for logon. Both dialogs are modal and parented to a main window that is not shown
    // yet.
    if (Logon::administratorCount() > 0) {
        LogonForm logon(&main);
        return logon.exec() == QDialog::Accepted;
    }
    EnrolForm enrol(&main);
    return enrol.exec() == QDialog::Accepted;
}

int run(QApplication& app, const Options& options)
{
    // A second start must find the first before it touches the database, which the first holds.
    SingleInstance guard;
    if (!guard.claim()) {
        ShowWarning(QStringLiteral("程序已经运行"));
        // A second start is not treated as an error, so it exits with code 0.
        return 0;
    }

    {
        // The splash exists only inside this block, so it is gone before any database warning
        // appears. LoginDate is set here, before the main window and its forms read it.
        SplashForm splash;
        AppContext::instance().LoginDate = Clock::todayText();
        splash.showFor(options.splashMilliseconds);
    }
    if (!openDatabase())
        return 1;

    // rc stays 0 when logon or enrolment is cancelled, so the process exits normally without
    // entering the event loop.
    int rc = 0;
    {
        MainForm main;
        main.QnMain()->Start(&guard);
        if (logOnOrEnrol(main)) {
            main.refreshCaption();
            main.show();
            rc = app.exec();
        }
    }
    // Called after the main window's block ends, so every form is destroyed before the connection
    // closes.
    Database::close();
    return rc;
}

} // namespace Startup
