/*
 * Drives the four attachment lists and their shared editor the way a user does, checking the index
 * rows through SQL and the stored copies on disk. For each test, init fixes the clock at
 * 2024-03-25 12:00 and makes a fresh environment, message sink and temporary folder. It also sets
 * the user to 张三, installs a URL opener that only records what it is handed, and writes archives
 * A1 and A2 plus details D1 and D2 under A1. attachment writes index rows and stored copies
 * directly, and rows and storedBytes read them back. owner, listWindow and show open a list over
 * an owner data set. Modal windows are answered by ArchiveTest::answer queued before the key or
 * click that opens them. The file dialog's path is queued on DesktopServices, and yes/no answers
 * are queued on m_sink.
 */
#include "ArchiveTestSupport.h"

#include "gui/archive/ArchiveForm.h"
#include "gui/archive/EditArchivePictureForm.h"
#include "gui/archive/EditArchivesFileForm.h"
#include "gui/archive/SelectArchiveDetailPictureForm.h"
#include "gui/archive/SelectArchiveMasterPictureForm.h"
#include "gui/archive/SelectArchivesDetailFileForm.h"
#include "gui/archive/SelectArchivesMasterFileForm.h"
#include "gui/data/QnDBComboEdit.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/QnThread.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/dialogs/ShowPictureForm.h"
#include "gui/platform/DesktopServices.h"

#include "core/archive/Attachments.h"
#include "core/archive/Thumbnails.h"
#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

using namespace ArchiveTest;
using Kind = Attachments::Kind;
// Declared so Kind can be a QTest data column; initTestCase also registers it at run time.
Q_DECLARE_METATYPE(Attachments::Kind)

// The four attachment lists and their two editors, driven as a user drives them: attaching, replacing,
// viewing, exporting and deleting documents and pictures, with the stored copies checked on disk.
class TestAttachmentForms : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<RecordingSink> m_sink;
    // Holds the files a user "chooses" and the export targets, removed with each test.
    std::unique_ptr<QTemporaryDir> m_files;
    // URLs handed to the desktop opener during one test, cleared in init.
    QList<QUrl> m_opened;

    // Writes one detail item row; every value goes through Sql::quote.
    static void detail(const QString& key, const QString& archiveKey, const QString& number, const QString& name)
    {
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_DETAIL_TABLE (DETAIL_RECORD_ID, ARCHIVE_RECORD_ID, "
                                     "DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME) VALUES (%1, %2, %3, %4)")
                          .arg(Sql::quote(key), Sql::quote(archiveKey), Sql::quote(number), Sql::quote(name)));
    }
    // An index row with its stored copy (no copy when bytes is null).
    static void attachment(Kind kind, const QString& owner, const QString& key, const QString& title, int order,
                           const QByteArray& bytes)
    {
        // The table description supplies the table and column names for each kind, so one helper
        // serves all four lists.
        const Attachments::Table& t = Attachments::table(kind);
        // The multi-string arg fills %1 to %8 with the five names and three quoted values; the
        // second arg puts the order, unquoted, in %9.
        TestEnv::exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (%6, %7, %8, %9)")
                          .arg(t.table, t.ownerColumn, t.keyColumn, t.titleColumn, t.orderColumn, Sql::quote(owner),
                               Sql::quote(key), Sql::quote(title))
                          .arg(order));
        // Only a null array skips the copy; an empty but non-null array still creates an empty
        // stored file.
        if (!bytes.isNull()) {
            // A failing QVERIFY here returns from this helper only; the calling test goes on, with
            // the failure already recorded.
            QVERIFY(Attachments::ensureDataFileDir(nullptr));
            QFile f(Attachments::storedPath(key));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
    }
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        // An unreadable or absent file gives the marker "<missing>", so it can never compare equal
        // to expected bytes, even empty ones.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static QByteArray storedBytes(const QString& key) { return contents(Attachments::storedPath(key)); }
    // Encodes a plain filled image in the given format; the defaults give a 90 by 60 JPG.
    static QByteArray picture(const QColor& colour, int w = 90, int h = 60, const char* format = "JPG")
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray out;
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        image.save(&b, format);
        return out;
    }
    QString source(const QString& name, const QByteArray& bytes)
    {
        // Subfolders in the name are created first, so a name such as out/x can be used.
        const QString path = m_files->filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // (key, title, order) of the rows of a kind, in order.
    static QStringList rows(Kind kind)
    {
        const Attachments::Table& t = Attachments::table(kind);
        QStringList out;
        // The rows are counted first, then read one per query with OFFSET i in order-column order.
        // For example, two rows with orders 1 and 2 give "A1|K1|一.jpg|1" and "A1|K2|二.jpg|2". An
        // empty table gives an empty list.
        const QString n = stored(QStringLiteral("SELECT COUNT(*) FROM ") + t.table);
        for (int i = 0; i < n.toInt(); ++i)
            out << stored(QStringLiteral("SELECT %1 || '|' || %2 || '|' || %3 || '|' || %4 FROM %5 ORDER BY %4 LIMIT 1 "
                                         "OFFSET %6")
                              .arg(t.ownerColumn, t.keyColumn, t.titleColumn, t.orderColumn, t.table)
                              .arg(i));
        return out;
    }

    // Maps each kind to its list class; the empty return after the switch is reached only by a
    // value outside the four kinds.
    static std::unique_ptr<AttachmentListForm> listWindow(Kind kind)
    {
        switch (kind) {
        case Kind::ArchiveFile:
            return std::make_unique<TSelectArchivesMasterFileForm>();
        case Kind::ArchivePicture:
            return std::make_unique<TSelectArchiveMasterPictureForm>();
        case Kind::DetailFile:
            return std::make_unique<TSelectArchivesDetailFileForm>();
        case Kind::DetailPicture:
            return std::make_unique<TSelectArchiveDetailPictureForm>();
        }
        return {};
    }
    // The owner data set: the archives or the detail items, in number order.
    static std::unique_ptr<TQnQuery> owner(Kind kind)
    {
        auto q = std::make_unique<TQnQuery>();
        // Detail kinds own their attachments through detail items, the others through archives.
        const bool detail = Attachments::isDetail(kind);
        q->setTableName(detail ? QStringLiteral("QN_ARCHIVE_DETAIL_TABLE") : QStringLiteral("QN_ARCHIVE_MASTER_TABLE"));
        // Sorting by number puts A1 (2024000001) or D1 (001) first, which ownerKey and the label
        // checks rely on.
        q->setSql(q->sql() +
                  (detail ? QStringLiteral(" ORDER BY DETAIL_ARCHIVE_ID") : QStringLiteral(" ORDER BY ARCHIVE_ID")));
        // Opened here, because the list reads its owner's current row as soon as it is shown.
        q->OpenQuery();
        return q;
    }
    static QString ownerKey(Kind kind, int row)
    {
        // Row 0 and row 1 of the owner set, as sorted above; any other row gives an empty key.
        return Attachments::isDetail(kind) ? QStringList{"D1", "D2"}.value(row) : QStringList{"A1", "A2"}.value(row);
    }
    static void show(AttachmentListForm& list, TQnQuery* ownerSet, bool addRight = true)
    {
        // The owner and the right are set before show, because the list's query is opened over the
        // owner when the window appears; the wait covers that opening.
        list.setOwner(ownerSet);
        list.setEditRight(addRight);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTRY_VERIFY(list.Query()->isOpen());
    }

    static Modal option(int n) { return ArchiveTest::option(n, QStringLiteral("操作选择窗口")); }
    // The editor opened by a key of the list (F5 新增, F6 编辑), handled by body, then closed.
    static void inEditor(AttachmentListForm& list, int key, std::function<void(AttachmentEditForm*)> body,
                         QList<Modal> before = {})
    {
        // ran shows afterwards whether an editor really appeared; the editor handler goes last, so
        // any modals passed in before are answered first.
        bool ran = false;
        before << [&ran, body](QWidget* w) {
            auto* e = qobject_cast<AttachmentEditForm*>(w);
            QVERIFY2(e, qPrintable(w->metaObject()->className()));
            body(e);
            ran = true;
            // Pending edits are cancelled only while cancel is allowed; after a replaced copy,
            // cancel is disabled and the row has to be saved instead.
            if (e->EditSet()->isEditing() && e->button_cancel()->isEnabled())
                e->EditSet()->CancelRecord();
            e->close();
        };
        // The answers are queued before the key press, because the press opens the editor modally
        // and does not return until it closes.
        answer(before);
        QTest::keyClick(&list, Qt::Key(key));
        QVERIFY(ran);
    }
    // In the editor: the name's button with a file chosen in the open dialog, then 保存.
    static void chooseAndSave(AttachmentEditForm* e, const QString& path, bool save = true)
    {
        // F5 and F6 leave the editor editing; a test that reaches here otherwise fails at once.
        QVERIFY(e->EditSet()->isEditing());
        // The path is queued before the name's button is clicked, because that click opens the
        // file dialog and takes the queued answer.
        DesktopServices::queueDialogAnswer(path);
        e->Edit_Name()->clickButton();
        // Saving is skipped when save is false, or when the choice already ended the edit, as a
        // failed or stopped copy can.
        if (save && e->EditSet()->isEditing())
            e->button_save()->click();
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<Attachments::Kind>();
        // Text set in 宋体 is drawn with WenQuanYi Micro Hei, which matters only for the
        // screenshots.
        QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei"));
    }
    void init()
    {
        // New attachment keys start with the table prefix and 240325120 under this fixed time, as
        // attachAndList checks.
        Clock::setFixed(QDateTime(QDate(2024, 3, 25), QTime(12, 0)));
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        m_sink = std::make_unique<RecordingSink>();
        m_files = std::make_unique<QTemporaryDir>();
        AppContext& ctx = AppContext::instance();
        // The user name is written into CREATE_NAME of each new row.
        ctx.UserName = QStringLiteral("张三");
        ctx.LoginDate = QStringLiteral("2024-03-25");
        m_opened.clear();
        // The opener reports success without opening anything, so a view only adds to m_opened.
        DesktopServices::setUrlOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, ARCHIVE_TYPE_NAME, "
                                     "ORDER_ID) VALUES ('001', 'G001', '文书档案', 1)"));
        // These display names feed the list's label: 档案编号 and 档案名称 for archives, 资料编号 for details.
        for (const char* sql : {"INSERT INTO SYS_ARCHIVE_FIELD_TABLE (FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_ORDER) "
                                "VALUES ('ARCHIVE_ID', '档案编号', 1)",
                                "INSERT INTO SYS_ARCHIVE_FIELD_TABLE (FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_ORDER) "
                                "VALUES ('ARCHIVE_NAME', '档案名称', 2)",
                                "INSERT INTO SYS_ARCHIVE_DETAIL_FIELD_TABLE (FIELD_NAME, FIELD_DISPLAY_NAME, "
                                "FIELD_ORDER) VALUES ('DETAIL_ARCHIVE_ID', '资料编号', 1)"})
            TestEnv::exec(QString::fromUtf8(sql));
        archive(QStringLiteral("A1"), QStringLiteral("2024000001"), QStringLiteral("合同"));
        archive(QStringLiteral("A2"), QStringLiteral("2024000002"), QStringLiteral("会议纪要"));
        // Both details belong to A1, so A2 has neither details nor attachments.
        detail(QStringLiteral("D1"), QStringLiteral("A1"), QStringLiteral("001"), QStringLiteral("正本"));
        detail(QStringLiteral("D2"), QStringLiteral("A1"), QStringLiteral("002"), QStringLiteral("附件"));
    }
    void cleanup()
    {
        DesktopServices::setUrlOpener(nullptr);
        DesktopServices::clearDialogAnswers();
        m_sink.reset();
        m_env.reset();
        Clock::clearFixed();
    }

    void kinds_data()
    {
        // One row per kind, so each per-kind test runs against all four lists.
        QTest::addColumn<Kind>("kind");
        QTest::newRow("archive documents") << Kind::ArchiveFile;
        QTest::newRow("archive pictures") << Kind::ArchivePicture;
        QTest::newRow("detail documents") << Kind::DetailFile;
        QTest::newRow("detail pictures") << Kind::DetailPicture;
    }

    // Each list names its owner, adds attachments through its editor with a running order within the owner,
    // and copies the chosen file into DataFile under the new row's key.
    void attachAndList_data() { kinds_data(); }
    void attachAndList()
    {
        QFETCH(Kind, kind);
        const bool isPicture = Attachments::isPicture(kind);
        const Attachments::Table& t = Attachments::table(kind);
        auto ownerSet = owner(kind);
        auto list = listWindow(kind);
        show(*list, ownerSet.get());
        // Indexed by the kind's numeric value, so the captions must stay in the order ArchiveFile,
        // ArchivePicture, DetailFile, DetailPicture.
        const QString captions[] = {QStringLiteral("档案电子文档保存浏览窗口"), QStringLiteral("档案图片保存浏览窗口"),
                                    QStringLiteral("档案明细资料电子文档保存浏览窗口"),
                                    QStringLiteral("档案明细资料图片保存浏览窗口")};
        QCOMPARE(list->windowTitle(), captions[static_cast<int>(kind)]);
        QCOMPARE(list->Label1()->text(), Attachments::isDetail(kind)
                                             ? QStringLiteral("资料编号: 001")
                                             : QStringLiteral("档案编号: 2024000001  档案名称: 合同"));
        QCOMPARE(list->button_find()->text(), isPicture ? QStringLiteral("浏览图片") : QStringLiteral("浏览电子文档"));

        // Pictures differ in format and size (a red 90 by 60 JPG, then a blue 40 by 80 BMP with an
        // upper-case suffix); documents differ in length (short text, then 5000 bytes).
        const QByteArray first = isPicture ? picture(Qt::red) : QByteArray("第一份文件的内容");
        const QByteArray second = isPicture ? picture(Qt::blue, 40, 80, "BMP") : QByteArray(5000, 'z');
        const QString firstName = isPicture ? QStringLiteral("红色.jpg") : QStringLiteral("报告.pdf");
        const QString secondName = isPicture ? QStringLiteral("蓝色.BMP") : QStringLiteral("数据.xlsx");
        // F5 opens the editor for a new row of the current owner.
        inEditor(*list, Qt::Key_F5, [&](AttachmentEditForm* e) {
            QCOMPARE(e->windowTitle(),
                     isPicture ? QStringLiteral("档案图片保存窗口") : QStringLiteral("档案电子文档保存窗口"));
            chooseAndSave(e, source(firstName, first));
            QVERIFY(!e->EditSet()->isEditing());
            ComponentTest::shoot(e,
                                 isPicture ? QStringLiteral("attach-editpicture") : QStringLiteral("attach-editfile"));
        });
        inEditor(*list, Qt::Key_F5, [&](AttachmentEditForm* e) { chooseAndSave(e, source(secondName, second)); });
        // Neither attachment produced a message.
        QCOMPARE(m_sink->texts(), QStringList());
        const QStringList stored = rows(kind);
        QCOMPARE(stored.size(), 2);
        const QString ownerKey0 = ownerKey(kind, 0);
        QStringList keys;
        for (int i = 0; i < 2; ++i) {
            const QStringList parts = stored.at(i).split(QLatin1Char('|'));
            QCOMPARE(parts.value(0), ownerKey0);
            // Only the start of the key is fixed by the clock; the part after 240325120 may differ
            // between the two keys.
            QVERIFY2(parts.value(1).startsWith(t.prefix + QStringLiteral("240325120")), qPrintable(parts.value(1)));
            QCOMPARE(parts.value(2), i == 0 ? firstName : secondName);
            // Orders run 1, 2 within the owner, in the order the attachments were added.
            QCOMPARE(parts.value(3), QString::number(i + 1));
            keys << parts.value(1);
        }
        // Each stored copy is named by its row's key and holds exactly the chosen file's bytes.
        QVERIFY(storedBytes(keys.at(0)) == first);
        QVERIFY(storedBytes(keys.at(1)) == second);
        QCOMPARE(list->Query()->recordCount(), 2);
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT CREATE_NAME FROM ") + t.table + QStringLiteral(" WHERE ") +
                                t.keyColumn + QStringLiteral(" = ") + Sql::quote(keys.at(0))),
                 QStringLiteral("张三"));
        // The directory holds nothing but the two copies.
        QCOMPARE(QDir(Attachments::dataFileDir()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        if (isPicture) {
            // The list shows each picture small, made in the background.
            QTRY_VERIFY(!list->thumbnails()->thumbnail(Attachments::storedPath(keys.at(0))).isNull());
            QTRY_VERIFY(!list->thumbnails()->thumbnail(Attachments::storedPath(keys.at(1))).isNull());
            QTest::qWait(50);
        }
        ComponentTest::shoot(list.get(), QStringLiteral("attach-list-%1").arg(static_cast<int>(kind)));
        list->close();
    }

    // Replacing: the new file replaces the stored copy only when it was copied whole; a refused, failed or
    // stopped copy keeps the old copy and the old title.
    void replace_data()
    {
        // Four ways of replacing for a document list and a detail picture list, plus a PNG chosen
        // for a picture list.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("how");
        for (Kind k : {Kind::ArchiveFile, Kind::DetailPicture}) {
            const QString n = Attachments::isPicture(k) ? QStringLiteral("picture ") : QStringLiteral("document ");
            QTest::newRow(qPrintable(n + "replaced")) << k << QStringLiteral("replaced");
            QTest::newRow(qPrintable(n + "declined")) << k << QStringLiteral("declined");
            QTest::newRow(qPrintable(n + "copy fails")) << k << QStringLiteral("fails");
            QTest::newRow(qPrintable(n + "stopped")) << k << QStringLiteral("stopped");
        }
        QTest::newRow("picture of another format") << Kind::ArchivePicture << QStringLiteral("png");
    }
    void replace()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, how);
        const bool isPicture = Attachments::isPicture(kind);
        const QString oldTitle = isPicture ? QStringLiteral("旧.jpg") : QStringLiteral("旧.doc");
        const QByteArray oldBytes = isPicture ? picture(Qt::green) : QByteArray("old contents");
        attachment(kind, ownerKey(kind, 0), QStringLiteral("K1"), oldTitle, 1, oldBytes);
        QString chosen;
        QByteArray newBytes = isPicture ? picture(Qt::yellow) : QByteArray("new contents");
        const QString newName = isPicture ? QStringLiteral("新.jpeg") : QStringLiteral("新.doc");
        if (how == QLatin1String("fails")) {
            chosen = m_files->filePath(newName);
            // A FIFO at the chosen path is not a regular file, so copying it fails.
            QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0); // no regular file
        } else if (how == QLatin1String("stopped")) {
            // At 12 MiB the copy takes long enough to be stopped while it runs.
            newBytes = QByteArray(12 * 1024 * 1024, 's');
            chosen = source(newName, newBytes);
        } else if (how == QLatin1String("png")) {
            // A PNG is refused by picture lists, which accept only BMP, JPG and JPEG.
            chosen = source(QStringLiteral("photo.png"), picture(Qt::black, 10, 10, "PNG"));
        } else {
            chosen = source(newName, newBytes);
        }
        // Answers the replace question: yes for every way except declined.
        m_sink->queueAnswer(how != QLatin1String("declined"));
        auto ownerSet = owner(kind);
        auto list = listWindow(kind);
        show(*list, ownerSet.get());
        // Created only for the stopped row; seen() later confirms it acted.
        std::unique_ptr<StopAt> stop;
        if (how == QLatin1String("stopped"))
            stop = std::make_unique<StopAt>(300);
        // F6 edits the current row, K1, the only one.
        inEditor(*list, Qt::Key_F6, [&](AttachmentEditForm* e) {
            // Saving is decided below instead of in chooseAndSave.
            chooseAndSave(e, chosen, false);
            if (how == QLatin1String("replaced"))
                QVERIFY(!e->button_cancel()->isEnabled()); // the new copy is in place: the row must be saved
            // A disabled cancel means the new copy is in place, so the row is saved; any other
            // state is cancelled by inEditor.
            if (e->EditSet()->isEditing() && !e->button_cancel()->isEnabled())
                e->button_save()->click();
        });
        const QString question =
            (isPicture ? QStringLiteral("以前保存的图片文件\"") : QStringLiteral("以前保存的电子文档\"")) + oldTitle +
            (isPicture ? QStringLiteral("\"将被新选的图片文件替换，是否继续")
                       : QStringLiteral("\"将被新选的电子文档替换，是否继续"));
        // Every row, the PNG one included, first shows the replace question naming the old title.
        QCOMPARE(m_sink->texts().value(0), question);
        const QString row = rows(kind).value(0);
        if (how == QLatin1String("replaced")) {
            // A completed replace shows only the question, and both the copy and the title change.
            QCOMPARE(m_sink->texts().size(), 1);
            QVERIFY(storedBytes(QStringLiteral("K1")) == newBytes);
            QCOMPARE(row.section(QLatin1Char('|'), 2, 2), newName);
            return;
        }
        // In every other case, the old copy and the old title stay and no row is added.
        QVERIFY(storedBytes(QStringLiteral("K1")) == oldBytes);
        QCOMPARE(row.section(QLatin1Char('|'), 2, 2), oldTitle);
        QCOMPARE(rows(kind).size(), 1);
        if (how == QLatin1String("fails"))
            QCOMPARE(m_sink->last(), isPicture ? QStringLiteral("图片文件保存过程发生错误")
                                               : QStringLiteral("电子文档保存过程发生错误"));
        if (how == QLatin1String("png"))
            QCOMPARE(m_sink->last(), QStringLiteral("图片格式必须是: BMP 、JPG 或 JPEG 格式"));
        if (how == QLatin1String("stopped"))
            QVERIFY(stop->seen());
        // No temporary copy is left behind.
        QCOMPARE(QDir(Attachments::dataFileDir()).entryList(QDir::Files | QDir::Hidden), QStringList{"K1"});
    }

    // A new attachment whose copy fails or is stopped leaves no row behind; a cancelled dialog none either.
    void failedNewAttachmentLeavesNoRow_data()
    {
        // The cancel row leaves chosen empty, so the file dialog's queued answer is an empty path.
        QTest::addColumn<QString>("how");
        QTest::newRow("copy fails") << QStringLiteral("fails");
        QTest::newRow("stopped") << QStringLiteral("stopped");
        QTest::newRow("dialog cancelled") << QStringLiteral("cancel");
    }
    void failedNewAttachmentLeavesNoRow()
    {
        QFETCH(QString, how);
        QString chosen;
        if (how == QLatin1String("fails")) {
            chosen = m_files->filePath(QStringLiteral("pipe.doc"));
            QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0);
        } else if (how == QLatin1String("stopped")) {
            // At 9 MiB the copy can be stopped before it ends.
            chosen = source(QStringLiteral("big.iso"), QByteArray(9 * 1024 * 1024, 'b'));
        }
        auto ownerSet = owner(Kind::ArchiveFile);
        auto list = listWindow(Kind::ArchiveFile);
        show(*list, ownerSet.get());
        StopAt stop(200);
        inEditor(*list, Qt::Key_F5, [&](AttachmentEditForm* e) {
            chooseAndSave(e, chosen, false);
            // After a failed, stopped or cancelled choice the edit has either ended or can still
            // be cancelled, so inEditor can back out without saving.
            QVERIFY(e->button_cancel()->isEnabled() || !e->EditSet()->isEditing());
        });
        QCOMPARE(rows(Kind::ArchiveFile), QStringList());
        QCOMPARE(list->Query()->recordCount(), 0);
        // Only the failed copy shows a message; a stopped copy or a cancelled dialog says nothing.
        QCOMPARE(m_sink->texts(),
                 how == QLatin1String("fails") ? QStringList{"电子文档保存过程发生错误"} : QStringList());
        QCOMPARE(QDir(Attachments::dataFileDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Viewing copies the stored file into the per-run folder under its title and opens it with the desktop's
    // program (pictures in the picture window); exporting writes it where the user says.
    void viewAndExport_data()
    {
        // The title rows with folder parts check that the title cannot steer where the file is
        // written.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("title");
        QTest::newRow("view document") << Kind::ArchiveFile << "view"
                                       << "年度报告.pdf";
        QTest::newRow("export document") << Kind::DetailFile << "export"
                                         << "年度报告.pdf";
        QTest::newRow("view picture") << Kind::ArchivePicture << "view"
                                      << "照片.JPG";
        QTest::newRow("export picture") << Kind::DetailPicture << "export"
                                        << "照片.JPG";
        QTest::newRow("view, title with folder parts") << Kind::ArchiveFile << "view"
                                                       << "../../../tmp/evil.txt";
        QTest::newRow("export, title with folder parts") << Kind::ArchiveFile << "export"
                                                         << "C:\\文档\\evil.txt";
        QTest::newRow("view, stored copy missing") << Kind::ArchiveFile << "missing"
                                                   << "丢失.doc";
        QTest::newRow("view picture, stored copy missing") << Kind::ArchivePicture << "missing"
                                                           << "丢失.jpg";
        QTest::newRow("picture without a file") << Kind::ArchivePicture << "untitled" << QString();
    }
    void viewAndExport()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, how);
        QFETCH(QString, title);
        const bool isPicture = Attachments::isPicture(kind);
        const QByteArray bytes = isPicture ? picture(Qt::magenta) : QByteArray("%PDF-1.4 contents");
        // The missing and untitled rows write only the index row, with no stored copy.
        attachment(kind, ownerKey(kind, 0), QStringLiteral("K7"), title, 1,
                   how == QLatin1String("missing") || title.isEmpty() ? QByteArray() : bytes);
        auto ownerSet = owner(kind);
        auto list = listWindow(kind);
        show(*list, ownerSet.get());
        const QString exportPath = m_files->filePath(QStringLiteral("out/导出的文件"));
        QDir().mkpath(m_files->filePath(QStringLiteral("out")));
        QString pictureTitle;
        QList<Modal> modals;
        if (how == QLatin1String("export")) {
            DesktopServices::queueDialogAnswer(exportPath);
            // The operation choice numbers differ by kind: export is 1 for documents and 2 for
            // pictures, and view is 2 for documents and 1 for pictures.
            modals << option(isPicture ? 2 : 1);
        } else if (!title.isEmpty()) {
            modals << option(isPicture ? 1 : 2);
            if (isPicture && how == QLatin1String("view"))
                modals << [&pictureTitle](QWidget* w) {
                    auto* f = qobject_cast<TShowPictureForm*>(w);
                    QVERIFY2(f, qPrintable(w->metaObject()->className()));
                    QVERIFY(f->hasPicture());
                    pictureTitle = f->windowTitle();
                    ComponentTest::shoot(f, QStringLiteral("attach-showpicture"));
                    f->reject();
                };
        }
        answer(modals);
        list->button_find()->click();
        if (how == QLatin1String("untitled")) {
            QCOMPARE(m_sink->texts(), QStringList{"没有保存的图片"});
            return;
        }
        if (how == QLatin1String("missing")) {
            QCOMPARE(m_sink->texts(),
                     QStringList{QLatin1Char('"') + title + QLatin1Char('"') +
                                 (isPicture ? QStringLiteral("图片文件不存在") : QStringLiteral("电子文档不存在"))});
            QVERIFY(m_opened.isEmpty());
            return;
        }
        if (how == QLatin1String("export")) {
            QVERIFY(contents(exportPath) == bytes);
            QCOMPARE(m_sink->texts(), QStringList{(isPicture ? QStringLiteral("图片文件成功导出到：")
                                                             : QStringLiteral("电子文档成功导出到：")) +
                                                  QDir::toNativeSeparators(exportPath)});
            return;
        }
        const QString expected =
            QDir(Attachments::viewFolder()).filePath(QStringLiteral("K7/") + Attachments::outsideName("K7", title));
        if (isPicture) {
            QCOMPARE(pictureTitle, QStringLiteral("图片显示窗口"));
        } else {
            QCOMPARE(m_opened.size(), 1);
            QCOMPARE(m_opened.first().toLocalFile(), expected);
        }
        QVERIFY(contents(expected) == bytes);
        // Even for ../../../tmp/evil.txt the resolved copy stays inside the view folder.
        QVERIFY(QFileInfo(expected).canonicalFilePath().startsWith(
            QFileInfo(Attachments::viewFolder()).canonicalFilePath()));
        if (title.contains(QLatin1Char('/')))
            QCOMPARE(QFileInfo(expected).fileName(), QStringLiteral("K7.txt"));
        QCOMPARE(m_sink->texts(), QStringList());
    }

    // Opening a program or a script runs it: the user is asked first.
    void scriptsAskFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("declined") << false;
        QTest::newRow("accepted") << true;
    }
    void scriptsAskFirst()
    {
        QFETCH(bool, yes);
        // The stored bytes are a shell script even though the title ends in .pdf.
        attachment(Kind::ArchiveFile, QStringLiteral("A1"), QStringLiteral("K8"), QStringLiteral("整理.pdf"), 1,
                   QByteArray("#!/bin/sh\necho hi\n"));
        auto ownerSet = owner(Kind::ArchiveFile);
        auto list = listWindow(Kind::ArchiveFile);
        show(*list, ownerSet.get());
        m_sink->queueAnswer(yes);
        // Choice 2 is view for documents; the double click on the title cell opens the choice
        // window.
        answer({option(2)});
        QTest::mouseDClick(
            list->DBGrid()->viewport(), Qt::LeftButton, {},
            list->DBGrid()
                ->visualRect(list->Query()->index(0, list->DBGrid()->columnOf(QStringLiteral("FILE_TITLE_NAME"))))
                .center());
        QCOMPARE(m_sink->texts().size(), 1);
        // The one message is a question, answered from the queue; the file is opened only on yes.
        QVERIFY(m_sink->entries().first().kind == RecordingSink::Entry::Question);
        QCOMPARE(m_opened.size(), yes ? 1 : 0);
    }

    // 删除 removes the row, then its stored copy; nothing is removed in a DataFile that is not a real folder.
    void deleteRowThenFile_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("linked");
        QTest::newRow("document") << Kind::ArchiveFile << false;
        QTest::newRow("picture") << Kind::DetailPicture << false;
        QTest::newRow("DataFile is a link") << Kind::ArchiveFile << true;
    }
    void deleteRowThenFile()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, linked);
        // The stored bytes are not pictures; deletion does not read them.
        attachment(kind, ownerKey(kind, 0), QStringLiteral("K1"), QStringLiteral("一.jpg"), 1, QByteArray("1"));
        attachment(kind, ownerKey(kind, 0), QStringLiteral("K2"), QStringLiteral("二.jpg"), 2, QByteArray("2"));
        const QString elsewhere = m_files->filePath(QStringLiteral("elsewhere"));
        if (linked) {
            // In the linked row, DataFile is moved elsewhere and replaced by a symbolic link to
            // it.
            QVERIFY(QDir().rename(Attachments::dataFileDir(), elsewhere));
            QVERIFY(QFile::link(elsewhere, Attachments::dataFileDir()));
        }
        auto ownerSet = owner(kind);
        auto list = listWindow(kind);
        show(*list, ownerSet.get());
        // The first F7 is declined and keeps both rows; the second is accepted and deletes the
        // current row, K1, first by order.
        m_sink->queueAnswer(false);
        QTest::keyClick(list.get(), Qt::Key_F7);
        QCOMPARE(rows(kind).size(), 2);
        m_sink->queueAnswer(true);
        QTest::keyClick(list.get(), Qt::Key_F7);
        QCOMPARE(rows(kind).size(), 1);
        QCOMPARE(rows(kind).first().section(QLatin1Char('|'), 1, 1), QStringLiteral("K2"));
        if (linked) {
            // Behind a link, the row is still deleted, but the copy stays in the real folder and
            // the message contains 未能删除.
            QVERIFY(QFile::exists(elsewhere + QStringLiteral("/K1")));
            QVERIFY(m_sink->last().contains(QStringLiteral("未能删除")));
        } else {
            QVERIFY(!QFile::exists(Attachments::storedPath(QStringLiteral("K1"))));
            QVERIFY(QFile::exists(Attachments::storedPath(QStringLiteral("K2"))));
        }
    }

    // 首条 … 末条 move the owner and list its attachments; 编辑 on an empty list says so; without the add
    // right nothing can be added, changed or deleted, but attachments can still be viewed.
    void navigationAndRights()
    {
        attachment(Kind::ArchivePicture, QStringLiteral("A1"), QStringLiteral("K1"), QStringLiteral("一.jpg"), 1,
                   picture(Qt::red));
        auto ownerSet = owner(Kind::ArchivePicture);
        auto list = listWindow(Kind::ArchivePicture);
        // Without the add right only 浏览 stays enabled; add, edit and delete are disabled.
        show(*list, ownerSet.get(), false);
        QVERIFY(!list->button_add()->isEnabled());
        QVERIFY(!list->button_edit()->isEnabled());
        QVERIFY(!list->button_delete()->isEnabled());
        QVERIFY(list->button_find()->isEnabled());
        QCOMPARE(list->Query()->recordCount(), 1);
        // 下一条 moves the owner to A2, which has no pictures; the list and the label follow it.
        list->button1_next()->click();
        QCOMPARE(ownerSet->text(QStringLiteral("ARCHIVE_RECORD_ID")), QStringLiteral("A2"));
        QCOMPARE(list->Query()->recordCount(), 0);
        QCOMPARE(list->Label1()->text(), QStringLiteral("档案编号: 2024000002  档案名称: 会议纪要"));
        list->button1_next()->click();
        // At the last owner, another 下一条 only shows a message.
        QCOMPARE(m_sink->last(), QStringLiteral("已到最后一个纪录"));
        list->button1_first()->click();
        QCOMPARE(list->Query()->recordCount(), 1);
        list->button1_prior()->click();
        QCOMPARE(m_sink->last(), QStringLiteral("已到第一个纪录"));
        // With the right granted, 编辑 on A2's empty list shows a message instead of opening the
        // editor.
        list->setEditRight(true);
        list->button1_last()->click();
        list->button_editClick();
        QCOMPARE(m_sink->last(), QStringLiteral("没有图片资料"));
    }

    // The archive browser's 档案电子文档 and 档案图片资料 open the lists over its current archive, following the
    // documents right; the lists reach the picture viewer.
    void fromTheBrowser_data()
    {
        QTest::addColumn<bool>("documentsRight");
        QTest::newRow("with the documents right") << true;
        QTest::newRow("without it") << false;
    }
    void fromTheBrowser()
    {
        QFETCH(bool, documentsRight);
        // Rights for program 2; the CURRENCY_RIGHT column takes the documents right, which decides
        // both buttons.
        TestEnv::exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, "
                                     "EDIT_RIGHT, DELETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, "
                                     "CURRENCY_RIGHT) VALUES ('001', 1, 2, '是', '是', '是', '是', '是', '否', %1)")
                          .arg(Sql::quote(documentsRight ? QStringLiteral("是") : QStringLiteral("否"))));
        AppContext::instance().IsAdmin = true;
        attachment(Kind::ArchivePicture, QStringLiteral("A1"), QStringLiteral("P1"), QStringLiteral("红.jpg"), 1,
                   picture(Qt::red, 120, 80));
        attachment(Kind::ArchivePicture, QStringLiteral("A1"), QStringLiteral("P2"), QStringLiteral("蓝.bmp"), 2,
                   picture(Qt::blue, 60, 90, "BMP"));
        // Bytes that are not an image make this thumbnail fail instead of blocking the list.
        attachment(Kind::ArchivePicture, QStringLiteral("A1"), QStringLiteral("P3"), QStringLiteral("坏.jpg"), 3,
                   QByteArray("not a picture"));
        attachment(Kind::ArchiveFile, QStringLiteral("A1"), QStringLiteral("F1"), QStringLiteral("目录.docx"), 1,
                   QByteArray("doc"));
        TArchiveForm browser;
        // The browser lives on the stack, so deleting it on close would destroy a stack object.
        browser.setAttribute(Qt::WA_DeleteOnClose, false);
        // Showing the browser opens the find window first; 全部 loads every archive.
        answer({[](QWidget* w) {
            auto* f = qobject_cast<TQnFindForm*>(w);
            QVERIFY2(f, qPrintable(w->metaObject()->className()));
            f->AllDataButton()->click();
        }});
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QTRY_VERIFY(browser.Query()->isOpen());
        QToolButton* files = browser.SpeedButton(3);
        QToolButton* pictures = browser.SpeedButton(4);
        QCOMPARE(files->text(), QStringLiteral("档案电子文档"));
        QCOMPARE(pictures->text(), QStringLiteral("档案图片资料"));
        QCOMPARE(files->isEnabled(), documentsRight);
        QCOMPARE(pictures->isEnabled(), documentsRight);
        if (!documentsRight)
            return;
        // The current archive is A1, the owner of all four attachments.
        browser.Query()->First();
        QString seen;
        answer({[&](QWidget* w) {
            auto* f = qobject_cast<TSelectArchivesMasterFileForm*>(w);
            QVERIFY2(f, qPrintable(w->metaObject()->className()));
            // While its list is open the button stays disabled; it is enabled again after the list
            // closes.
            QVERIFY(!files->isEnabled());
            seen = f->Query()->text(QStringLiteral("FILE_TITLE_NAME"));
            QVERIFY(f->button_add()->isEnabled());
            f->close();
        }});
        files->click();
        QCOMPARE(seen, QStringLiteral("目录.docx"));
        QVERIFY(files->isEnabled());
        answer({[&](QWidget* w) {
            auto* f = qobject_cast<TSelectArchiveMasterPictureForm*>(w);
            QVERIFY2(f, qPrintable(w->metaObject()->className()));
            QCOMPARE(f->Query()->recordCount(), 3);
            // Every row gets its picture, or a frame for a file that is none, without holding up the list.
            for (const QString& key : {QStringLiteral("P1"), QStringLiteral("P2")})
                QTRY_VERIFY(!f->thumbnails()->thumbnail(Attachments::storedPath(key)).isNull());
            QTRY_VERIFY(f->thumbnails()->failed(Attachments::storedPath(QStringLiteral("P3"))));
            QTest::qWait(50);
            ComponentTest::shoot(f, QStringLiteral("attach-browser-pictures"));
            f->close();
        }});
        pictures->click();
        QVERIFY(m_sink->texts().isEmpty());
        // An empty list refuses.
        browser.Query()->CloseQuery();
        // An empty result set makes both buttons refuse with a message instead of opening a list.
        browser.Query()->setSql(QStringLiteral("SELECT * FROM QN_ARCHIVE_MASTER_TABLE WHERE 1 = 0"));
        browser.Query()->OpenQuery();
        files->click();
        QCOMPARE(m_sink->last(), QStringLiteral("没有档案资料,不能有档案电子文档"));
        pictures->click();
        QCOMPARE(m_sink->last(), QStringLiteral("没有档案资料,不能有档案图片资料"));
        browser.close();
    }
};

QTEST_MAIN(TestAttachmentForms)
#include "tst_attachmentforms.moc"
