#include "ArchiveTestSupport.h"

#include "gui/archive/AttachmentListForm.h"
#include "gui/archive/EditArchivesForm.h"
#include "gui/archive/SelectArchivesTypeForm.h"
#include "gui/archive/ShowArchivesForm.h"
#include "gui/data/QnDBEdit.h"

#include "core/archive/ArchiveFields.h"
#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/FieldConfig.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace ArchiveTest;

// The archive sheet shows one archive read-only in the record editor's layout: every column a plain edit
// that takes no input, nothing to open, the documents and pictures only with the caller's right.
class TestShowArchivesForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<RecordingSink> m_sink;

    static void configure(const QList<FieldConfig::Row>& rows)
    {
        ArchiveTest::configure(QStringLiteral("SYS_ARCHIVE_FIELD_TABLE"), rows);
    }
    // Every kind of input: typed, chosen from a list, a date, a number; places 2 to 4 left empty so the
    // number widens; a column placed past 20 that no form shows.
    static QList<FieldConfig::Row> everyKind()
    {
        return {row("ARCHIVE_ID", "档案编号", 1),
                row("ARCHIVE_NAME", "档案名称", 5, "String", "DT"),
                row("TEXT_FIELD1", "保密等级", 6, "String", "DT"),
                row("DATE_FIELD1", "档案日期", 7, "Date", "D"),
                row("NUMBER_FIELD1", "页数", 9, "Float"),
                row("TEXT_FIELD2", "存放位置", 25),
                row("TEXT_NOTE", "档案备注", 21)};
    }
    static void showSheet(TShowArchivesForm& sheet, const QString& key, bool right)
    {
        sheet.setAttribute(Qt::WA_DeleteOnClose, false);
        sheet.setRecordKey(key);
        sheet.setTypeKey(QStringLiteral("001001"));
        sheet.setDocumentsRight(right);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    }

private slots:
    void initTestCase() { Startup::setUpApplication(*qApp); }
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        m_sink = std::make_unique<RecordingSink>();
        AppContext& ctx = AppContext::instance();
        ctx.UserId = QStringLiteral("001");
        ctx.UserName = QStringLiteral("张三");
        ctx.IsAdmin = true;
        for (const char* sql :
             {"INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, ARCHIVE_TYPE_NAME, ORDER_ID) VALUES "
              "('001', 'G001', '文书档案', 1)",
              "INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, ARCHIVE_TYPE_NAME, ORDER_ID) VALUES "
              "('001001', '001', '永久', 1)",
              "INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, "
              "TEXT_FIELD1, TEXT_FIELD2, DATE_FIELD1, NUMBER_FIELD1, TEXT_NOTE) VALUES ('A1', '001001', "
              "'2009000001', '办公室工作计划', '秘密', '一号柜', '2009-01-05', 12, '原件')"})
            TestEnv::exec(QString::fromUtf8(sql));
        configure(everyKind());
    }
    void cleanup()
    {
        m_sink.reset();
        m_env.reset();
    }

    // The same places and widths as the editor, every control a read-only plain edit showing the value.
    void laidOutAsTheEditor()
    {
        TShowArchivesForm sheet;
        showSheet(sheet, QStringLiteral("A1"), true);
        QCOMPARE(sheet.windowTitle(), QStringLiteral("档案资料显示窗口"));
        QCOMPARE(sheet.Label24()->text(), QStringLiteral("文书档案 永久"));
        TEditArchivesForm editor;
        editor.setFields(*ArchiveFields::read());
        TQnQuery list;
        list.setTableName(ArchiveFields::MasterTable);
        QVERIFY(list.OpenQuery());
        editor.setEditSet(&list);
        editor.setEditRight(false);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        const QStringList shown{"ARCHIVE_ID",  "ARCHIVE_NAME",  "TEXT_FIELD1",
                                "DATE_FIELD1", "NUMBER_FIELD1", "TEXT_NOTE"};
        const QStringList values{"2009000001", "办公室工作计划", "秘密", "2009-01-05", "12", "原件"};
        for (int i = 0; i < shown.size(); ++i) {
            const QString& c = shown.at(i);
            auto* edit = qobject_cast<TQnDBEdit*>(sheet.control(c));
            QVERIFY2(edit, qPrintable(c)); // a plain edit whatever the input kind
            QVERIFY(edit->isReadOnly());
            QCOMPARE(edit->text(), values.at(i));
            QCOMPARE(sheet.span(c), editor.span(c));
            QCOMPARE(sheet.row(c), editor.row(c));
            // The same column and width; only the heights of drop-down controls may differ from plain edits.
            QCOMPARE(sheet.control(c)->x(), editor.control(c)->x());
            QCOMPARE(sheet.control(c)->width(), editor.control(c)->width());
        }
        QCOMPARE(sheet.span(QStringLiteral("ARCHIVE_ID")), 2);
        QVERIFY(!sheet.control(QStringLiteral("TEXT_FIELD2"))); // placed at 25: not on any form
        QVERIFY(!sheet.positionLabel(2)->isVisible());
        QCOMPARE(sheet.positionLabel(6)->text(), QStringLiteral("保密等级"));
        ComponentTest::shoot(&sheet, QStringLiteral("showarchivesform"));
        list.CancelRecord();
        editor.close();
    }

    // Keys and clicks change nothing and open nothing: no value list, no date picker, no edit state.
    void nothingChanges()
    {
        TShowArchivesForm sheet;
        showSheet(sheet, QStringLiteral("A1"), true);
        for (const char* c : {"TEXT_FIELD1", "DATE_FIELD1", "ARCHIVE_NAME"}) {
            QWidget* w = sheet.control(QString::fromLatin1(c));
            w->setFocus();
            QTest::keyClicks(w, QStringLiteral("X"));
            QTest::keyClick(w, Qt::Key_Return);
            QTest::keyClick(w, Qt::Key_Down, Qt::AltModifier);
        }
        // F5 and F6 open the documents and pictures for viewing (attachmentsForViewing); the rest do nothing.
        for (int key : {Qt::Key_F7, Qt::Key_F8, Qt::Key_F9})
            QTest::keyClick(&sheet, Qt::Key(key));
        QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &sheet);
        QCOMPARE(sheet.QyMaster()->state(), TQnQuery::Browse);
        QCOMPARE(qobject_cast<TQnDBEdit*>(sheet.control(QStringLiteral("TEXT_FIELD1")))->text(),
                 QStringLiteral("秘密"));
        QCOMPARE(TestEnv::value("SELECT TEXT_FIELD1 || DATE_FIELD1 || ARCHIVE_NAME FROM QN_ARCHIVE_MASTER_TABLE"),
                 QStringLiteral("秘密2009-01-05办公室工作计划"));
        for (QPushButton* b : {sheet.button_delete(), sheet.button_save(), sheet.button_cancel(), sheet.Button_Print(),
                               sheet.button_Ok(), sheet.button1_first()})
            QVERIFY2(b->isHidden(), qPrintable(b->objectName()));
        QCOMPARE(sheet.Button_add()->text(), QStringLiteral("电子文档"));
        QCOMPARE(sheet.button_edit()->text(), QStringLiteral("图片资料"));
        QVERIFY(m_sink->texts().isEmpty());
    }

    // Without the caller's documents right the two buttons stay disabled and F5 and F6 do nothing; a key that
    // matches no archive leaves every edit empty.
    void attachmentButtons_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("right");
        QTest::newRow("no right") << "A1" << false;
        QTest::newRow("no such archive") << "A9" << false;
    }
    void attachmentButtons()
    {
        QFETCH(QString, key);
        QFETCH(bool, right);
        TShowArchivesForm sheet;
        showSheet(sheet, key, right);
        QVERIFY(!sheet.Button_add()->isEnabled());
        QVERIFY(!sheet.button_edit()->isEnabled());
        QTest::keyClick(&sheet, Qt::Key_F5);
        QTest::keyClick(&sheet, Qt::Key_F6);
        QVERIFY(m_sink->texts().isEmpty());
        if (key == QLatin1String("A9"))
            QVERIFY(qobject_cast<TQnDBEdit*>(sheet.control(QStringLiteral("ARCHIVE_ID")))->text().isEmpty());
        QTest::keyClick(&sheet, Qt::Key_F12);
        QTRY_VERIFY(!sheet.isVisible());
    }

    // With the right, F5 and F6 open the archive's documents and pictures for viewing only; an archive that is
    // not there is refused with its message.
    void attachmentsForViewing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("key_");
        QTest::addColumn<QString>("message");
        QTest::newRow("documents") << "A1" << int(Qt::Key_F5) << "";
        QTest::newRow("pictures") << "A1" << int(Qt::Key_F6) << "";
        QTest::newRow("no such archive") << "A9" << int(Qt::Key_F6) << "没有档案资料,不能有档案图片资料";
    }
    void attachmentsForViewing()
    {
        QFETCH(QString, key);
        QFETCH(int, key_);
        QFETCH(QString, message);
        const bool pictures = key_ == Qt::Key_F6;
        TestEnv::exec(QStringLiteral("INSERT INTO QN_MARCHIVE_MASTER_FILE_TABLE (FILE_RECORD_ID, ARCHIVE_RECORD_ID, "
                                     "FILE_TITLE_NAME) VALUES ('F1', 'A1', '计划.doc')"));
        TestEnv::exec(QStringLiteral("INSERT INTO QN_MARCHIVE_MASTER_PICTURE_TABLE (PICTURE_RECORD_ID, "
                                     "ARCHIVE_RECORD_ID, PICTURE_TITLE_NAME) VALUES ('P1', 'A1', '封面.bmp')"));
        TShowArchivesForm sheet;
        showSheet(sheet, key, true);
        QPushButton* button = pictures ? sheet.button_edit() : sheet.Button_add();
        QVERIFY(button->isEnabled());
        bool listed = false;
        if (message.isEmpty())
            ComponentTest::onNextModal([&](QWidget* w) {
                auto* list = qobject_cast<AttachmentListForm*>(w);
                QVERIFY2(list, qPrintable(w->metaObject()->className()));
                QCOMPARE(list->kind(), pictures ? Attachments::Kind::ArchivePicture : Attachments::Kind::ArchiveFile);
                QCOMPARE(list->owner(), sheet.QyMaster());
                QTRY_COMPARE(list->Query()->recordCount(), 1);
                QCOMPARE(list->Query()->valueAt(0, pictures ? "PICTURE_TITLE_NAME" : "FILE_TITLE_NAME").toString(),
                         pictures ? QStringLiteral("封面.bmp") : QStringLiteral("计划.doc"));
                for (QPushButton* b : {list->button_add(), list->button_edit(), list->button_delete()})
                    QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
                QVERIFY(!button->isEnabled());
                ComponentTest::shoot(list, QStringLiteral("showarchives-") + QTest::currentDataTag());
                listed = true;
                list->close();
            });
        QTest::keyClick(&sheet, Qt::Key(key_));
        QCOMPARE(listed, message.isEmpty());
        QCOMPARE(m_sink->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(button->isEnabled());
    }
};

QTEST_MAIN(TestShowArchivesForm)
#include "tst_showarchivesform.moc"
