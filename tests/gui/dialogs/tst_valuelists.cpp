/*
 * Exercises the two value-list dialogs against a test database. PickListValue opens TSelectForm
 * over the stored values of a text column that contain the given text, all of them when the text
 * is empty, and hands back the chosen one; editValueList, or a TSelectEditForm built directly,
 * lets the user search, add, edit, delete and choose values. Modal dialogs are driven by a
 * callback registered with ComponentTest::onNextModal before the blocking call that opens them.
 * values() refills a table for each test, and RecordingSink collects the messages and answers the
 * dialogs would show.
 */
#include "ComponentTestSupport.h"

#include "TestSupport.h"
#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"
#include "gui/data/QnDBEdit.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/SelectEditForm.h"
#include "gui/dialogs/SelectForm.h"
#include "gui/widgets/QnEdit.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

// The value lists: the picker that offers earlier values of a text column, and the list editor in which the
// user picks a value and keeps the list.
class TestValueLists : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and kept for the whole run, so all test functions share one
    // database; that is why each test refills the tables it reads.
    std::unique_ptr<TestEnv> m_env;

    // The table is emptied first, so afterwards it holds exactly the given values; each goes
    // through Sql::quote, so a value such as O'Brien街 is stored as typed.
    static void values(const QString& table, const QString& column, const QStringList& list)
    {
        TestEnv::exec(QStringLiteral("DELETE FROM ") + table);
        for (const QString& v : list)
            TestEnv::exec(QStringLiteral("INSERT INTO %1(%2) VALUES (%3)").arg(table, column, Sql::quote(v)));
    }
    static QStringList column(const QString& sql)
    {
        return TestEnv::value(sql).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        Startup::setUpApplication(*qApp);
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        AppContext::instance().UserName = QStringLiteral("管理员");
        AppContext::instance().LoginDate = QStringLiteral("2009-03-25");
    }
    void cleanupTestCase() { m_env.reset(); }

    void fitWidths_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("fitted");
        QTest::newRow("one narrow column widens") << QList<int>{50} << QList<int>{101};
        QTest::newRow("two columns widen evenly") << QList<int>{20, 30} << QList<int>{45, 55};
        // w = 200, n = 2: a = round(98 / 2 - 1) = 48; 150 > 10a? no; > 8a? no; > 6a? no (288); > 3a (144): yes.
        QTest::newRow("wide columns narrow") << QList<int>{150, 50} << QList<int>{102, 50};
        // A lone column of 103 comes back unchanged, while 50 in the first row grows to 101.
        QTest::newRow("just over") << QList<int>{103} << QList<int>{103};
    }
    void fitWidths()
    {
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, fitted);
        // fitWidths is static, so the table is checked without building a form.
        QCOMPARE(TSelectForm::fitWidths(widths), fitted);
    }

    void picker()
    {
        RecordingSink sink;
        values("QN_TEXT_FIELD1_TABLE", "TEXT_FIELD1", {"北京", "上海", "O'Brien街", "北京西"});
        QString text = QStringLiteral("北京"), flag;
        QStringList shown;
        QString title;
        // The callback runs inside PickListValue while the picker is modal: it records the title
        // and rows, then chooses with F3, which closes the picker and lets PickListValue return.
        ComponentTest::onNextModal([&](QWidget* m) {
            auto* form = qobject_cast<TSelectForm*>(m);
            QVERIFY(form);
            title = form->windowTitle();
            for (int r = 0; r < form->Query()->recordCount(); ++r)
                shown << form->Query()->valueAt(r, "TEXT_FIELD1").toString();
            // The header of column 0 is the caption passed to PickListValue, not the column name.
            QCOMPARE(form->Query()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("地址"));
            ComponentTest::shoot(form, QStringLiteral("selectform"));
            // Row 1 of the filtered list {北京, 北京西} is 北京西, the value expected back in text.
            form->Query()->setCurrentRow(1);
            QTest::keyClick(form->DBGrid(), Qt::Key_F3);
        });
        QVERIFY(PickListValue("TEXT_FIELD1", &text, &flag, QStringLiteral("地址")));
        QCOMPARE(title, QStringLiteral("数据选择窗口"));
        QCOMPARE(shown, QStringList({"北京", "北京西"}));
        QCOMPARE(text, QStringLiteral("北京西"));
        // On a choice the picked value replaces *text and flag is set to "0".
        QCOMPARE(flag, QStringLiteral("0"));

        // A quote in the text finds its value and nothing else.
        text = QStringLiteral("'");
        ComponentTest::onNextModal([&](QWidget* m) {
            // 'O'Brien街' is the only stored value containing a quote, so the filter keeps one row
            // and Return accepts it.
            QCOMPARE(qobject_cast<TSelectForm*>(m)->Query()->recordCount(), 1);
            QTest::keyClick(m, Qt::Key_Return);
        });
        QVERIFY(PickListValue("TEXT_FIELD1", &text, &flag, QStringLiteral("地址")));
        QCOMPARE(text, QStringLiteral("O'Brien街"));

        // Empty text lists everything; 关闭 leaves the text.
        text.clear();
        flag.clear();
        int count = 0;
        ComponentTest::onNextModal([&](QWidget* m) {
            count = qobject_cast<TSelectForm*>(m)->Query()->recordCount();
            // F12 closes the picker without a choice, so PickListValue returns false and leaves
            // text and flag as they were.
            QTest::keyClick(m, Qt::Key_F12);
        });
        QVERIFY(!PickListValue("TEXT_FIELD1", &text, &flag, QStringLiteral("地址")));
        QCOMPARE(count, 4);
        QVERIFY(text.isEmpty());
        QVERIFY(flag.isEmpty());

        // No stored value contains 广州 and no callback is registered: no picker is expected, only
        // the not-found message naming the caption, with text left as typed.
        text = QStringLiteral("广州");
        QVERIFY(!PickListValue("TEXT_FIELD1", &text, &flag, QStringLiteral("地址")));
        QCOMPARE(sink.texts(), QStringList({QStringLiteral("不能找到符合查找条件的地址")}));
        QCOMPARE(text, QStringLiteral("广州"));
    }

    void listStatement()
    {
        TSelectEditForm form;
        form.SetupList("LEND_NAME", QStringLiteral("借阅人员"), QStringLiteral(" QN_LEND_NAME_TABLE "));
        // The table argument keeps its surrounding spaces, which gives the doubled spaces in the
        // statement; startsWith allows anything after the ORDER BY.
        QVERIFY(
            form.listStatement().startsWith(QStringLiteral("SELECT *  FROM  QN_LEND_NAME_TABLE  ORDER BY LEND_NAME")));
        // The title is the caption followed by a fixed suffix.
        QCOMPARE(form.windowTitle(), QStringLiteral("借阅人员数据选择编辑窗口"));
        QVERIFY(form.Query()->OpenQuery());
    }

    void editor()
    {
        RecordingSink sink;
        values("QN_LEND_NAME_TABLE", "LEND_NAME", {"张三", "李四"});
        TSelectEditForm form;
        form.SetupList("LEND_NAME", QStringLiteral("借阅人员"), QStringLiteral(" QN_LEND_NAME_TABLE "));
        QVERIFY(form.Query()->OpenQuery());
        form.show();
        // The form must be exposed before key clicks, since it is driven like a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.Label1()->text(), QStringLiteral("按回车键进行查找"));
        QVERIFY(form.QnEdit1()->isVisible());
        QVERIFY(form.button("button_Ok")->isEnabled());
        QVERIFY(!form.button("button_save")->isEnabled());

        // Search.
        form.QnEdit1()->setText(QStringLiteral("张"));
        // Return in the search line runs the search; with a single match the line is filled with
        // the found value 张三.
        QTest::keyClick(form.QnEdit1(), Qt::Key_Return);
        QCOMPARE(form.Query()->recordCount(), 1);
        QCOMPARE(form.QnEdit1()->text(), QStringLiteral("张三"));
        // button_All drops the filter and brings back both rows.
        form.button("button_All")->click();
        QCOMPARE(form.Query()->recordCount(), 2);

        // Add: the value line takes the typing; F3 does nothing meanwhile.
        QTest::keyClick(form.DBGrid(), Qt::Key_F5);
        QVERIFY(form.Query()->isEditing());
        QCOMPARE(form.Label1()->text(), QStringLiteral("借阅人员"));
        QVERIFY(form.QnDBEdit1()->isVisible());
        QVERIFY(!form.button("button_Ok")->isEnabled());
        ComponentTest::commitText(form.QnDBEdit1(), QStringLiteral("王五"));
        form.QnDBEdit1()->setText(QStringLiteral("王五"));
        // F3 would choose a value, but while adding it is ignored: the form stays open and the
        // query stays in edit state.
        QTest::keyClick(form.QnDBEdit1(), Qt::Key_F3);
        QVERIFY(form.isVisible());
        QVERIFY(form.Query()->isEditing());
        // 关闭 is off while adding, and closing otherwise is refused.
        QVERIFY(!form.button("button_close")->isEnabled());
        QTest::keyClick(form.QnDBEdit1(), Qt::Key_F12);
        QVERIFY(form.isVisible());
        QVERIFY(sink.texts().isEmpty());
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QVERIFY(!form.close());
        // Two copies, one from Escape and one from close(), while F12 before them posted nothing.
        QCOMPARE(sink.texts(), QStringList(2, QStringLiteral("必须保存或取消新增、修改的数据")));
        ComponentTest::shoot(&form, QStringLiteral("selecteditform"));
        // F8 saves the new value and leaves edit state; the database then holds 王五 once.
        QTest::keyClick(form.QnDBEdit1(), Qt::Key_F8);
        QVERIFY(!form.Query()->isEditing());
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM QN_LEND_NAME_TABLE WHERE LEND_NAME = '王五'"),
                 QStringLiteral("1"));

        // A value already in the list is refused.
        sink.clear();
        form.button("button_add")->click();
        form.QnDBEdit1()->setText(QStringLiteral("张三"));
        // 张三 is already stored, so the save posts the duplicate message and the record stays in
        // edit state until cancelled.
        form.button("button_save")->click();
        QCOMPARE(sink.texts(), QStringList({QStringLiteral("借阅人员重复")}));
        QVERIFY(form.Query()->isEditing());
        form.button("button_cancel")->click();
        QVERIFY(!form.Query()->isEditing());
        // Three rows remain, 张三, 李四 and 王五, since the duplicate was cancelled.
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM QN_LEND_NAME_TABLE"), QStringLiteral("3"));

        // Edit the current value.
        form.Query()->setCurrentRow(0);
        const QString before = form.Query()->text("LEND_NAME");
        form.button("button_edit")->click();
        form.QnDBEdit1()->setText(before + QStringLiteral("丙"));
        // The save updates the current row instead of inserting: afterwards the new text exists
        // once and the old text not at all.
        form.button("button_save")->click();
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM QN_LEND_NAME_TABLE WHERE LEND_NAME = %1")
                                    .arg(Sql::quote(before + QStringLiteral("丙")))),
                 QStringLiteral("1"));
        QCOMPARE(
            TestEnv::value(
                QStringLiteral("SELECT COUNT(*) FROM QN_LEND_NAME_TABLE WHERE LEND_NAME = %1").arg(Sql::quote(before))),
            QStringLiteral("0"));

        // Choose.
        form.Query()->setCurrentRow(1);
        const QString chosen = form.Query()->text("LEND_NAME");
        // F3 in the grid accepts the dialog and hands over the current row's value as chosenValue.
        QTest::keyClick(form.DBGrid(), Qt::Key_F3);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.chosenValue(), chosen);
    }

    // Every value list of the installation works in the editor: a value typed, saved, found and chosen.
    void everyList_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // One row per table from Schema::valueListTables, named by its column; the size check
        // fails the data function as soon as that list grows or shrinks.
        for (const auto& [table, column] : Schema::valueListTables())
            QTest::newRow(qPrintable(column)) << table << column;
        QCOMPARE(Schema::valueListTables().size(), 27);
    }
    void everyList()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        RecordingSink sink;
        values(table, column, {QStringLiteral("甲")});
        // The value holds a quote, so saving it, searching for a quote and the final count all
        // have to quote it.
        const QString value = QStringLiteral("乙'丙");
        ComponentTest::onNextModal([&](QWidget* m) {
            auto* form = qobject_cast<TSelectEditForm*>(m);
            QVERIFY(form);
            // The title is built from the caption argument, here 字段, not from the column.
            QCOMPARE(form->windowTitle(), QStringLiteral("字段数据选择编辑窗口"));
            QTest::keyClick(form->DBGrid(), Qt::Key_F5);
            form->QnDBEdit1()->setText(value);
            QTest::keyClick(form->QnDBEdit1(), Qt::Key_F8);
            QVERIFY(!form->Query()->isEditing());
            // A search for a single quote finds only the new value, because the seeded 甲 has none.
            form->QnEdit1()->setText(QStringLiteral("'"));
            QTest::keyClick(form->QnEdit1(), Qt::Key_Return);
            QCOMPARE(form->Query()->recordCount(), 1);
            QTest::keyClick(form->DBGrid(), Qt::Key_F3);
        });
        QString chosen;
        QVERIFY(editValueList(column, QStringLiteral("字段"), &chosen));
        QCOMPARE(chosen, value);
        // The joined messages form the failure text, so any unexpected message is shown.
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join('|')));
        QCOMPARE(TestEnv::value(
                     QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3").arg(table, column, Sql::quote(value))),
                 QStringLiteral("1"));
    }

    void emptyList()
    {
        RecordingSink sink;
        // An empty list leaves the table with no rows at all.
        values("QN_DETAIL_TEXT_FIELD3_TABLE", "DETAIL_TEXT_FIELD3", {});
        TSelectEditForm form;
        form.SetupList("DETAIL_TEXT_FIELD3", QStringLiteral("存放地点"),
                       QStringLiteral("QN_DETAIL_TEXT_FIELD3_TABLE "));
        QVERIFY(form.Query()->OpenQuery());
        form.show();
        // OK on an empty list posts a message and keeps the form open.
        form.button("button_Ok")->click();
        QCOMPARE(sink.texts(), QStringList({QStringLiteral("必须选择一个记录")}));
        QVERIFY(form.isVisible());
        // Editing or deleting an empty list does nothing.
        form.button("button_edit")->click();
        form.button("button_delete")->click();
        QVERIFY(!form.Query()->isEditing());
    }

    void deleting()
    {
        RecordingSink sink;
        values("QN_ARCHIVE_NAME_TABLE", "ARCHIVE_NAME", {"合同", "会议"});
        QString value;
        ComponentTest::onNextModal([&](QWidget* m) {
            auto* form = qobject_cast<TSelectEditForm*>(m);
            QVERIFY(form);
            form->Query()->setCurrentRow(0);
            const QString first = form->Query()->text("ARCHIVE_NAME");
            // The delete question is answered yes in advance; RecordingSink hands the queued
            // answer to the question that F7 asks.
            sink.queueAnswer(true);
            QTest::keyClick(form->DBGrid(), Qt::Key_F7);
            QCOMPARE(form->Query()->recordCount(), 1);
            QVERIFY(TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_NAME_TABLE WHERE ARCHIVE_NAME = %1")
                                       .arg(Sql::quote(first))) == QStringLiteral("0"));
            // OK accepts with the only row left, so the returned value must equal that row in the
            // table.
            form->button("button_Ok")->click();
        });
        QVERIFY(editValueList("ARCHIVE_NAME", QStringLiteral("档案名称"), &value));
        QCOMPARE(TestEnv::value("SELECT ARCHIVE_NAME FROM QN_ARCHIVE_NAME_TABLE"), value);
    }
};

QTEST_MAIN(TestValueLists)
#include "tst_valuelists.moc"
