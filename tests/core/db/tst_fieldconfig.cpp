/*
 * Tests FieldConfig, which keeps per-table rows saying which generic column sits at which place of
 * the entry form, with its caption, input kind and flags. init makes a fresh TestEnv before every
 * test function and every data row, and cleanup drops it, so no row inherits a changed table.
 * ensureDefaults seeds an empty table, cells turns rows into grid cells, and apply checks a Change
 * against the stored rows before writing it. snapshot and defaults flatten a table into one
 * string, so a whole table can be compared in a single QCOMPARE and the expected table after a
 * change can be derived from the defaults by string replacement.
 */
#include "TestSupport.h"

#include "core/db/FieldConfig.h"
#include "core/db/FunLib.h"

#include <QtTest>

using namespace FieldConfig;

// The column configuration: its delivered rows, where configured places sit on the entry form, and the
// checks of a change, which run before anything is written and leave the table as it was when they refuse.
class TestFieldConfig : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;

    // The whole table, one "order name caption kind sort iteration" entry per row, in place order.
    static QString snapshot(const QString& table = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE"))
    {
        // Ordering by FIELD_NAME after FIELD_ORDER keeps the text stable when two rows share a
        // place.
        return lookupColumn(QStringLiteral("SELECT FIELD_ORDER || ' ' || FIELD_NAME || ' ' || FIELD_DISPLAY_NAME || "
                                           "' ' || FIELD_FIND_TYPE || ' ' || FIELD_ORDER_TYPE || ' ' || "
                                           "FIELD_ITERATION FROM ") +
                            table + QStringLiteral(" ORDER BY FIELD_ORDER, FIELD_NAME"))
            .join(QLatin1Char('|'));
    }
    static QString defaults()
    {
        // The archive table right after ensureDefaults; change rows build their expected tables by
        // replacing "|21 " to insert a row before the note, so the separators must stay exactly as
        // snapshot writes them.
        return QStringLiteral(
            "1 ARCHIVE_ID 档案编号 T 是 0|2 ARCHIVE_NAME 档案名称 T 是 0|5 DATE_FIELD1 档案日期 D 是 0|"
            "6 TEXT_FIELD1 保密等级 DT 是 0|7 TEXT_FIELD2 存放位置 DT 是 0|21 TEXT_NOTE 档案备注 T 是 0");
    }
    // For example "2:0,1,3" is place 2 on grid row 0, starting at column 1 and spanning 3 columns.
    static QString cellText(const QList<Cell>& cells)
    {
        QStringList out;
        for (const Cell& c : cells)
            out << QStringLiteral("%1:%2,%3,%4").arg(c.position).arg(c.row).arg(c.column).arg(c.span);
        return out.join(QLatin1Char(' '));
    }
    // Only name, caption, kind and order are set; the placement rows depend on nothing else.
    static Row row(const QString& name, int order, const QString& kind = QStringLiteral("T"))
    {
        Row r;
        r.name = name;
        r.caption = name;
        r.findType = kind;
        r.order = order;
        return r;
    }

private slots:
    void init()
    {
        // QtTest calls init before each data row as well, so every change row starts from empty
        // field tables.
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    }
    void cleanup() { m_env.reset(); }

    void defaultsOnlyIntoAnEmptyTable()
    {
        bool written = false;
        // The first call on an empty table writes the defaults and reports it through written.
        QVERIFY(ensureDefaults(archiveTable(), &written));
        QVERIFY(written);
        QCOMPARE(snapshot(), defaults());
        QCOMPARE(lookupColumn("SELECT FIELD_NAME || ' ' || FIELD_TYPE || ' ' || FIELD_WIDTH || ' ' || "
                              "FIELD_DISPLAY_WIDTH FROM SYS_ARCHIVE_FIELD_TABLE ORDER BY FIELD_ORDER"),
                 QStringList({"ARCHIVE_ID String 30 20", "ARCHIVE_NAME String 180 60", "DATE_FIELD1 Date 0 10",
                              "TEXT_FIELD1 String 50 20", "TEXT_FIELD2 String 50 20", "TEXT_NOTE String 255 120"}));
        // A configured table is left alone, even when the defaults' rows are gone from it.
        TestEnv::exec("DELETE FROM SYS_ARCHIVE_FIELD_TABLE WHERE FIELD_NAME <> 'ARCHIVE_ID'");
        // With a single row left, the table counts as configured: nothing is written back, so
        // seeding depends on the table being empty and not on which rows it has.
        QVERIFY(ensureDefaults(archiveTable(), &written));
        QVERIFY(!written);
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_ARCHIVE_FIELD_TABLE"), QStringLiteral("1"));

        // The detail table gets its own three rows, with 否 in the sort column where the archive
        // defaults have 是.
        QVERIFY(ensureDefaults(detailTable(), &written));
        QVERIFY(written);
        QCOMPARE(snapshot("SYS_ARCHIVE_DETAIL_FIELD_TABLE"),
                 QStringLiteral("1 DETAIL_ARCHIVE_ID 资料编号 T 否 0|2 DETAIL_ARCHIVE_NAME 资料名称 T 否 0|"
                                "21 DETAIL_TEXT_NOTE 备注 T 否 0"));
    }

    void placesOnTheForm_data()
    {
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QString>("expected");
        const Row id = row("ARCHIVE_ID", 1), name = row("ARCHIVE_NAME", 2), note = row("TEXT_NOTE", 21);
        // The grid is four columns wide. The number takes column 0 and the name widens over
        // columns 1–3. Places 5–7 share row 1, and place 7 at column 2 widens over the empty
        // column 3. The note takes a row of its own spanning all four.
        QTest::newRow("defaults") << QList<Row>{id,
                                                name,
                                                row("DATE_FIELD1", 5, "D"),
                                                row("TEXT_FIELD1", 6, "DT"),
                                                row("TEXT_FIELD2", 7, "DT"),
                                                note}
                                  << "1:0,0,1 2:0,1,3 5:1,0,1 6:1,1,1 7:1,2,2 21:2,0,4";
        // The note goes on the row after the last one used, here row 1, and not on row (21-1)/4 =
        // 5.
        QTest::newRow("three fields: the note right below the first row")
            << QList<Row>{id, name, note} << "1:0,0,1 2:0,1,3 21:1,0,4";
        // Without the name, the number widens to span 2 but not over columns 2–3, although those
        // places are empty too.
        QTest::newRow("number widens only over the name's place") << QList<Row>{id, note} << "1:0,0,2 21:1,0,4";
        QTest::newRow("a lone date at 5 spans its row")
            << QList<Row>{id, name, row("DATE_FIELD1", 5, "D")} << "1:0,0,1 2:0,1,3 5:1,0,4";
        // Places 18 and 20 fall on row 4; 18 at column 1 widens over the empty place 19, while 20
        // already sits in column 3.
        QTest::newRow("the last column never widens")
            << QList<Row>{id, name, row("TEXT_FIELD1", 20), row("TEXT_FIELD2", 18), note}
            << "1:0,0,1 2:0,1,3 18:4,1,2 20:4,3,1 21:5,0,4";
        // The number and the note keep their places whatever order is stored for them.
        QTest::newRow("stored order of the fixed columns ignored")
            << QList<Row>{row("ARCHIVE_ID", 9), name, row("TEXT_NOTE", 3), row("TEXT_FIELD1", 40)}
            << "1:0,0,1 2:0,1,3 21:1,0,4";
        // Every place from 1 to 20 filled: places 3–14 take TEXT_FIELD1–12 and places 15–20 take
        // NUMBER_FIELD1–6.
        QList<Row> all{id, name, note};
        for (int p = 3; p <= 20; ++p)
            all << row(
                p <= 14 ? QStringLiteral("TEXT_FIELD%1").arg(p - 2) : QStringLiteral("NUMBER_FIELD%1").arg(p - 14), p);
        QStringList full;
        // With no gaps nothing widens: place p sits at row (p-1)/4, column (p-1)%4, so place 14 is
        // at 3,1.
        for (int p = 1; p <= 20; ++p)
            full << QStringLiteral("%1:%2,%3,1").arg(p).arg((p - 1) / 4).arg((p - 1) % 4);
        QTest::newRow("twenty-one fields") << all << full.join(' ') + " 21:5,0,4";
    }
    void placesOnTheForm()
    {
        QFETCH(QList<Row>, rows);
        QFETCH(QString, expected);
        QCOMPARE(cellText(cells(archiveTable(), rows)), expected);
    }

    void change_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("input");
        QTest::addColumn<bool>("flags");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        QTest::addColumn<QString>("after"); // the table afterwards; empty: unchanged
        // The enums travel as int so the data columns need no registered metatype; change()
        // converts them back.
        const int direct = int(Input::Direct), choose = int(Input::Choose), none = int(Input::None);
        const int caption = int(Focus::Caption), column = int(Focus::Column), nofocus = int(Focus::None);

        // The refusal rows leave after empty, so change() expects the untouched defaults, and
        // focus says which input the refusal points at.
        QTest::newRow("no column") << 8 << ""
                                   << ""
                                   << "页数" << direct << false << "必须选择一个字段" << column << "";
        QTest::newRow("no input kind") << 8 << ""
                                       << "NUMBER_FIELD1"
                                       << "页数" << none << false << "必须选择输入方式" << nofocus << "";
        // Place 5 holds DATE_FIELD1. The number column is refused away from the first place, and
        // the unchanged snapshot shows the check runs before the date's row is removed.
        QTest::newRow("number at 5 refused before the date's row goes")
            << 5 << "DATE_FIELD1"
            << "ARCHIVE_ID"
            << "编号二" << direct << false << "第一个字段才能是\"编号字段\"" << column << "";
        QTest::newRow("note at 7 refused before the text's row goes")
            << 7 << "TEXT_FIELD2"
            << "TEXT_NOTE"
            << "备注二" << direct << false << "最后一个字段才能是\"备注字段\"" << column << "";
        QTest::newRow("caption of another place") << 8 << ""
                                                  << "TEXT_FIELD3"
                                                  << "存放位置" << direct << false << "字段名称重复" << caption << "";
        // Spaces around a caption are ignored when captions are compared.
        QTest::newRow("caption compared after trimming")
            << 8 << ""
            << "TEXT_FIELD3"
            << "  保密等级 " << direct << false << "字段名称重复" << caption << "";
        // A column already standing at another place is refused, and the message names that
        // place's caption.
        QTest::newRow("column standing elsewhere")
            << 8 << ""
            << "TEXT_FIELD1"
            << "密级" << choose << false << "该字段已被定义为：保密等级\n不能重复定义" << column << "";
        // Moving DATE_FIELD1 from place 5 to place 7 is refused the same way, so place 7 keeps
        // TEXT_FIELD2.
        QTest::newRow("moving a column refused, the place keeps its own")
            << 7 << "TEXT_FIELD2"
            << "DATE_FIELD1"
            << "归档日期" << choose << false << "该字段已被定义为：档案日期\n不能重复定义" << column << "";
        QTest::newRow("name belongs to place 2")
            << 9 << ""
            << "ARCHIVE_NAME"
            << "题名" << direct << false << "该字段已被定义为：档案名称\n不能重复定义" << column << "";
        // Places 1, 2 and 21 cannot be cleared, and a caption of blanks counts as cleared.
        for (int p : {1, 2, 21})
            QTest::addRow("clearing key place %d", p)
                << p << ""
                << ""
                << "  " << direct << false << "该字段是关键字段,必须输入字段名称" << caption << "";

        // The same flag sets sortOffered and askDuplicates. A chosen text is stored as kind DT
        // with 是 in the sort column and iteration 1.
        QTest::newRow("text chosen from a list") << 8 << ""
                                                 << "TEXT_FIELD3"
                                                 << "责任者" << choose << true << "" << nofocus
                                                 << defaults().replace("|21 ", "|8 TEXT_FIELD3 责任者 DT 是 1|21 ");
        // A date is stored as kind D whatever input is asked for, and its iteration stays 0 even
        // with askDuplicates set.
        QTest::newRow("date always picked") << 8 << ""
                                            << "DATE_FIELD2"
                                            << "归档日期" << direct << true << "" << nofocus
                                            << defaults().replace("|21 ", "|8 DATE_FIELD2 归档日期 D 是 0|21 ");
        // A number column is stored as kind T even when Choose is asked for.
        QTest::newRow("number always typed") << 20 << ""
                                             << "NUMBER_FIELD6"
                                             << "页数" << choose << false << "" << nofocus
                                             << defaults().replace("|21 ", "|20 NUMBER_FIELD6 页数 T 否 0|21 ");
        // The caption belonged to the column being replaced at this place, so reusing it is no
        // duplicate. Direct input and cleared flags give T 否 0.
        QTest::newRow("caption freed by the column it leaves")
            << 7 << "TEXT_FIELD2"
            << "TEXT_FIELD3"
            << "存放位置" << direct << false << "" << nofocus
            << defaults().replace("7 TEXT_FIELD2 存放位置 DT 是 0", "7 TEXT_FIELD3 存放位置 T 否 0");
        QTest::newRow("same column, new caption")
            << 6 << "TEXT_FIELD1"
            << "TEXT_FIELD1"
            << "密级" << choose << true << "" << nofocus << defaults().replace("保密等级 DT 是 0", "密级 DT 是 1");
        // The number keeps kind T under Choose, while its sort column follows the cleared flag to
        // 否.
        QTest::newRow("number keeps its place and its kind")
            << 1 << ""
            << "ARCHIVE_ID"
            << "档号" << choose << false << "" << nofocus
            << defaults().replace("ARCHIVE_ID 档案编号 T 是", "ARCHIVE_ID 档号 T 否");
        QTest::newRow("name may be chosen from a list")
            << 2 << ""
            << "ARCHIVE_NAME"
            << "题名" << choose << true << "" << nofocus
            << defaults().replace("ARCHIVE_NAME 档案名称 T 是 0", "ARCHIVE_NAME 题名 DT 是 1");
        // An empty caption at a non-key place deletes that place's row instead of storing a blank
        // one.
        QTest::newRow("clearing place 7")
            << 7 << "TEXT_FIELD2"
            << "TEXT_FIELD2"
            << "" << direct << false << "" << nofocus << defaults().remove("|7 TEXT_FIELD2 存放位置 DT 是 0");
        // The quotes in the caption are stored exactly as typed, and the other rows are left as
        // they were.
        QTest::newRow("hostile caption stored as typed")
            << 9 << ""
            << "TEXT_FIELD9"
            << "' OR '1'='1" << direct << false << "" << nofocus
            << defaults().replace("|21 ", "|9 TEXT_FIELD9 ' OR '1'='1 T 否 0|21 ");
    }
    void change()
    {
        QFETCH(int, position);
        QFETCH(QString, previous);
        QFETCH(QString, column);
        QFETCH(QString, caption);
        QFETCH(int, input);
        QFETCH(bool, flags);
        QFETCH(QString, message);
        QFETCH(int, focus);
        QFETCH(QString, after);
        // Every row starts from the seeded defaults, which is what an empty after stands for.
        QVERIFY(ensureDefaults(archiveTable()));
        Change c;
        c.position = position;
        c.previous = previous;
        c.column = column;
        c.caption = caption;
        c.input = Input(input);
        c.sortOffered = flags;
        c.askDuplicates = flags;
        Refusal refusal;
        Row written;
        const bool ok = apply(archiveTable(), c, &refusal, &written);
        // On success no message is expected, so success and refusal are checked in one comparison.
        QCOMPARE(ok ? QString() : refusal.message, message);
        if (!ok)
            QCOMPARE(int(refusal.focus), focus);
        QCOMPARE(snapshot(), after.isEmpty() ? defaults() : after);
        // When a place is cleared no row is written, so the written row is checked only for a
        // non-blank caption; the check shows the caption is stored trimmed.
        if (ok && !caption.trimmed().isEmpty())
            QCOMPARE(written.name + written.caption, column + caption.trimmed());
    }

    // The detail table runs the same checks on its own columns and captions only.
    void detailCaptionsApart()
    {
        // The archive defaults are present too, so the caption check must look past them to the
        // detail table alone.
        QVERIFY(ensureDefaults(archiveTable()));
        QVERIFY(ensureDefaults(detailTable()));
        Change c;
        c.position = 3;
        c.column = QStringLiteral("DETAIL_TEXT_FIELD1");
        c.caption = QStringLiteral("保密等级");
        Refusal refusal;
        // 保密等级 is already the archive table's caption at place 6, yet the detail table accepts it.
        QVERIFY2(apply(detailTable(), c, &refusal), qPrintable(refusal.message));
        c.position = 4;
        c.column = QStringLiteral("DETAIL_TEXT_FIELD2");
        // A second detail place with the same caption is refused, since both now sit in the detail
        // table.
        QVERIFY(!apply(detailTable(), c, &refusal));
        QCOMPARE(refusal.message, QStringLiteral("字段名称重复"));
        c.column = QStringLiteral("TEXT_FIELD2"); // an archive column is no detail column
        c.caption = QStringLiteral("位置");
        // A column of the other table is refused with its own message before any caption check.
        QVERIFY(!apply(detailTable(), c, &refusal));
        QCOMPARE(refusal.message, QStringLiteral("字段类别错误"));
        // All detail changes leave the archive table exactly as seeded.
        QCOMPARE(snapshot(), defaults());
    }

    // A write that fails half-way leaves the previous column where it was.
    void failedWriteKeepsTheTable()
    {
        QVERIFY(ensureDefaults(archiveTable()));
        // Every INSERT into the archive field table now aborts, so apply's write of the new column
        // fails after it may already have removed TEXT_FIELD2's row.
        TestEnv::exec("CREATE TRIGGER refuse BEFORE INSERT ON SYS_ARCHIVE_FIELD_TABLE BEGIN SELECT RAISE(ABORT, "
                      "'refused'); END");
        Change c;
        c.position = 7;
        c.previous = QStringLiteral("TEXT_FIELD2");
        c.column = QStringLiteral("TEXT_FIELD3");
        c.caption = QStringLiteral("库房");
        Refusal refusal;
        QVERIFY(!apply(archiveTable(), c, &refusal));
        // The failure reaches the caller as a refusal message, and the snapshot shows place 7
        // still holds TEXT_FIELD2.
        QCOMPARE(refusal.message, QStringLiteral("设置保存错误"));
        QCOMPARE(snapshot(), defaults());
    }
};

QTEST_GUILESS_MAIN(TestFieldConfig)
#include "tst_fieldconfig.moc"
