/*
 * Drives the archive layout designer (TSetArchiveFieldForm) and its per-place field dialog
 * (TSelectArchiveFieldForm) against a fresh test database for each test. init seeds the default
 * configuration and adds a number column at place 8, which several tests rely on as a fixed
 * neighbour. onPlace registers a handler for the next modal window and then clicks the place's
 * button, so each dialog check runs while the dialog is open. snapshot reads the whole field table
 * as one string, so refused saves can be compared before and after. Saving uses F3 or OK, closing
 * uses F12, and the RecordingSink shows which refusal message, if any, was raised.
 */
#include "ComponentTestSupport.h"
#include "TestSupport.h"

#include "core/common/MessageSink.h"
#include "core/db/FieldConfig.h"
#include "core/db/FunLib.h"
#include "gui/archive/SelectArchiveFieldForm.h"
#include "gui/archive/SetArchiveFieldForm.h"
#include "gui/widgets/QnComboBox.h"
#include "gui/widgets/QnComboEdit.h"
#include "gui/widgets/QnEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace FieldConfig;

// The layout designer and its field dialog driven as an administrator drives them: the places show the
// configuration, the dialog starts from the place's row, every refusal keeps the dialog open with the table
// untouched, and a saved change shows on the buttons and in the preview at once.
class TestSetArchiveFieldForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Each test compares its texts() with the expected messages; an empty list means the action
    // raised no message.
    std::unique_ptr<RecordingSink> m_sink;

    // Each row reads "order column caption findtype", and rows are joined by '|'. Ordering by
    // order and then by column name keeps the string stable when two rows share an order, so any
    // change to the table changes the string.
    static QString snapshot()
    {
        return lookupColumn("SELECT FIELD_ORDER || ' ' || FIELD_NAME || ' ' || FIELD_DISPLAY_NAME || ' ' || "
                            "FIELD_FIND_TYPE FROM SYS_ARCHIVE_FIELD_TABLE ORDER BY FIELD_ORDER, FIELD_NAME")
            .join(QLatin1Char('|'));
    }
    // Takes the column's type and both widths from the catalogue entry, so callers give only the
    // place, column, caption and input kind. QVERIFY leaves this helper on failure, and the
    // failure is still recorded for the running test.
    static void place(int order, const QString& column, const QString& caption, const QString& kind)
    {
        const CatalogueEntry* e = catalogueEntry(archiveTable(), column);
        QVERIFY(e);
        Row r{column, caption, e->type, kind, e->width, e->displayWidth, order, false, 0};
        QVERIFY(writeRow(archiveTable().name, r));
    }
    // Configurations of 3, 12 and 21 places in use.
    static void configure(int count)
    {
        // Empties the table, so the defaults and init's number column at 8 are gone and only the
        // rows written below exist.
        TestEnv::exec("DELETE FROM SYS_ARCHIVE_FIELD_TABLE");
        place(1, "ARCHIVE_ID", "档案编号", "T");
        place(2, "ARCHIVE_NAME", "档案名称", "DT");
        place(21, "TEXT_NOTE", "档案备注", "T");
        const QStringList columns{"DATE_FIELD1",  "TEXT_FIELD1",  "TEXT_FIELD2",  "NUMBER_FIELD1", "TEXT_FIELD3",
                                  "DATE_FIELD2",  "TEXT_FIELD4",  "TEXT_FIELD5",  "NUMBER_FIELD2", "TEXT_FIELD6",
                                  "TEXT_FIELD7",  "DATE_FIELD3",  "TEXT_FIELD8",  "TEXT_FIELD9",   "NUMBER_FIELD3",
                                  "TEXT_FIELD10", "TEXT_FIELD11", "NUMBER_FIELD4"};
        const QStringList captions{"形成日期", "保密等级", "存放位置", "页数",     "责任者",   "归档日期",
                                   "全宗号",   "目录号",   "件数",     "载体类型", "档号",     "销毁日期",
                                   "保管期限", "立档单位", "卷内份数", "主题词",   "附注说明", "金额(元)"};
        // 12 in use: the first nine spare columns on 5 to 13, leaving 3 and 4 empty.
        const int spare = count - 3;
        // For count 3, spare is 0 and only places 1, 2 and 21 are filled.
        for (int i = 0; i < spare; ++i) {
            // For 21 places the 18 spare columns fill 3 to 20 without gaps. Otherwise they start
            // at 5: for count 12, i runs from 0 to 8 over orders 5 to 13.
            const int order = count == 21 ? 3 + i : 5 + i;
            const QString& c = columns.at(i);
            // Date columns get "D", and every third other column gets "DT". For example, i=0
            // DATE_FIELD1 gives "D", i=1 TEXT_FIELD1 gives "DT", i=2 TEXT_FIELD2 gives "T" and i=4
            // TEXT_FIELD3 gives "DT".
            place(order, c, captions.at(i), c.startsWith("DATE") ? "D" : (i % 3 == 1 ? "DT" : "T"));
        }
    }
    // Clicks a place's button and runs action on the field dialog it opens.
    static void onPlace(TSetArchiveFieldForm& form, int position, std::function<void(TSelectArchiveFieldForm*)> action)
    {
        // The handler is registered before the click so that it is in place when the dialog opens.
        ComponentTest::onNextModal([action](QWidget* w) {
            auto* dialog = qobject_cast<TSelectArchiveFieldForm*>(w);
            // A modal that is not the field dialog is rejected without running action, so the test
            // does not hang and flags such as opened or shot stay false.
            if (!dialog) {
                qobject_cast<QDialog*>(w)->reject();
                return;
            }
            action(dialog);
            // After a refusal, or when action does not save, the dialog is still visible;
            // rejecting it lets the click return.
            if (dialog->isVisible())
                dialog->reject();
        });
        form.SpeedButton(position)->click();
    }
    static void choose(QComboBox* combo, const QString& text)
    {
        // Focus comes first, as it would when a user picks the item, and then the index change
        // emits the same signals as a user choice.
        combo->setFocus();
        const int i = combo->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        combo->setCurrentIndex(i);
    }
    // An empty place has no preview control, so nullptr maps to "none". A TQnComboEdit maps to
    // "drop", and any other control maps to "edit".
    static QString kindOf(QWidget* preview)
    {
        if (!preview)
            return QStringLiteral("none");
        return qobject_cast<TQnComboEdit*>(preview) ? QStringLiteral("drop") : QStringLiteral("edit");
    }

private slots:
    void initTestCase() { Startup::setUpApplication(*qApp); }
    void init()
    {
        // Each test gets its own environment, so writes from one test never reach the next.
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        m_sink = std::make_unique<RecordingSink>();
        QVERIFY(ensureDefaults(archiveTable()));
        // Puts a typed number column at 8 over the defaults. The number-column rows, the width
        // check in placingAField and the widening in clearingAPlace all depend on it.
        place(8, "NUMBER_FIELD1", "页数", "T");
    }
    void cleanup()
    {
        // The sink is released before the environment, the reverse of the order they were created
        // in.
        m_sink.reset();
        m_env.reset();
    }

    // "未定义" is the button text of an empty place, and such a place has no preview. Date and
    // selection-input places preview as drop-downs.
    void placesShowTheConfiguration_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("preview");
        QTest::newRow("number") << 1 << "档案编号"
                                << "edit";
        QTest::newRow("name") << 2 << "档案名称"
                              << "edit";
        QTest::newRow("empty 3") << 3 << "未定义"
                                 << "none";
        QTest::newRow("date") << 5 << "档案日期"
                              << "drop";
        QTest::newRow("chosen text") << 6 << "保密等级"
                                     << "drop";
        QTest::newRow("number column") << 8 << "页数"
                                       << "edit";
        QTest::newRow("empty 20") << 20 << "未定义"
                                  << "none";
        QTest::newRow("note") << 21 << "档案备注"
                              << "edit";
    }
    void placesShowTheConfiguration()
    {
        QFETCH(int, position);
        QFETCH(QString, button);
        QFETCH(QString, preview);
        TSetArchiveFieldForm form;
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("字段设置窗口"));
        QCOMPARE(form.SpeedButton(position)->text(), button);
        QCOMPARE(kindOf(form.previewControl(position)), preview);
        // Only a place that has a preview control has a label to compare with its button caption.
        if (preview != QLatin1String("none"))
            QCOMPARE(form.previewLabel(position)->text(), button);
    }

    // For each place this gives the caption and column the dialog opens with, whether the column
    // and input combos are enabled, the sort box and whether the ask box is visible. Empty place
    // 9, for example, opens with both texts empty and the column open.
    void dialogStartsFromThePlace_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("columnOpen");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("inputOpen");
        QTest::addColumn<bool>("sort");
        QTest::addColumn<bool>("askShown");
        QTest::newRow("number") << 1 << "档案编号"
                                << "编号字段" << false << "直接输入" << false << true << true;
        QTest::newRow("name") << 2 << "档案名称"
                              << "名称字段" << false << "直接输入" << true << true << true;
        QTest::newRow("date") << 5 << "档案日期"
                              << "1日期字段" << true << "选择输入" << false << true << false;
        QTest::newRow("chosen text") << 6 << "保密等级"
                                     << "1字符字段" << true << "选择输入" << true << true << true;
        QTest::newRow("number column") << 8 << "页数"
                                       << "1数据字段" << true << "直接输入" << false << false << false;
        QTest::newRow("empty place") << 9 << ""
                                     << "" << true << "直接输入" << true << false << true;
        QTest::newRow("note") << 21 << "档案备注"
                              << "备注字段" << false << "直接输入" << false << true << true;
    }
    void dialogStartsFromThePlace()
    {
        QFETCH(int, position);
        QFETCH(QString, caption);
        QFETCH(QString, column);
        QFETCH(bool, columnOpen);
        QFETCH(QString, input);
        QFETCH(bool, inputOpen);
        QFETCH(bool, sort);
        QFETCH(bool, askShown);
        TSetArchiveFieldForm form;
        form.show();
        QStringList seen;
        bool opened = false;
        // The nine values are gathered in a fixed order, and the last records whether the caption
        // edit holds focus.
        onPlace(form, position, [&](TSelectArchiveFieldForm* d) {
            opened = true;
            seen << d->windowTitle() << d->QnEdit1()->text() << d->QnComboBox1()->currentText()
                 << QString::number(d->QnComboBox1()->isEnabled()) << d->QnComboBox2()->currentText()
                 << QString::number(d->QnComboBox2()->isEnabled()) << QString::number(d->CheckBox1()->isChecked())
                 << QString::number(d->CheckBox2()->isVisible()) << QString::number(d->focusWidget() == d->QnEdit1());
        });
        // Shows that the field dialog itself reached the handler, not some other modal.
        QVERIFY(opened);
        QCOMPARE(seen,
                 QStringList({"字段选择窗口", caption, column, QString::number(columnOpen), input,
                              QString::number(inputOpen), QString::number(sort), QString::number(askShown), "1"}));
        // Opening the dialog and rejecting it leaves the form unchanged.
        QVERIFY(!form.Changed());
    }

    // Date and number columns force their input kind and lock it. Text columns keep the chosen
    // kind. The archive-number and note columns force typed input but still show the ask box.
    void columnChoiceSetsTheInput_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("inputOpen");
        QTest::addColumn<bool>("askShown");
        QTest::newRow("date") << "3日期字段"
                              << "选择输入" << false << false;
        QTest::newRow("number") << "6数据字段"
                                << "直接输入" << false << false;
        QTest::newRow("text") << "12字符字段"
                              << "选择输入" << true << true;
        QTest::newRow("archive number") << "编号字段"
                                        << "直接输入" << false << true;
        QTest::newRow("note") << "备注字段"
                              << "直接输入" << false << true;
    }
    void columnChoiceSetsTheInput()
    {
        QFETCH(QString, column);
        QFETCH(QString, input);
        QFETCH(bool, inputOpen);
        QFETCH(bool, askShown);
        TSelectArchiveFieldForm d(archiveTable(), 9, Row());
        d.show();
        QCOMPARE(d.QnComboBox1()->currentIndex(), -1);
        // Selection input is picked before the column, so each row shows whether the column
        // overrides that choice or keeps it.
        choose(d.QnComboBox2(), QStringLiteral("选择输入"));
        choose(d.QnComboBox1(), column);
        QCOMPARE(d.QnComboBox2()->currentText(), input);
        QCOMPARE(d.QnComboBox2()->isEnabled(), inputOpen);
        QCOMPARE(d.CheckBox2()->isVisible(), askShown);
        // Back to a text column the input kind can be chosen again.
        choose(d.QnComboBox1(), QStringLiteral("2字符字段"));
        QVERIFY(d.QnComboBox2()->isEnabled());
        QVERIFY(d.CheckBox2()->isVisible());
        // The column list has 25 entries, from "1字符字段" to "备注字段".
        QCOMPARE(d.QnComboBox1()->count(), 25);
        QCOMPARE(d.QnComboBox1()->itemText(0), QStringLiteral("1字符字段"));
        QCOMPARE(d.QnComboBox1()->itemText(24), QStringLiteral("备注字段"));
    }

    void placingAField()
    {
        TSetArchiveFieldForm form;
        QSignalSpy changed(&form, &TSetArchiveFieldForm::configurationChanged);
        form.show();
        // Place 12 is empty in the seeded configuration, so this creates a new row for
        // TEXT_FIELD3.
        onPlace(form, 12, [](TSelectArchiveFieldForm* d) {
            ComponentTest::commitText(d->QnEdit1(), QStringLiteral("责任者"));
            choose(d->QnComboBox1(), QStringLiteral("3字符字段"));
            choose(d->QnComboBox2(), QStringLiteral("选择输入"));
            d->CheckBox2()->setChecked(true);
            QTest::keyClick(d, Qt::Key_F3);
        });
        QVERIFY(m_sink->texts().isEmpty());
        // The concatenated row reads place 12, the caption, find type "DT" for selection input, 1,
        // "否" and width 50.
        QCOMPARE(TestEnv::value("SELECT FIELD_ORDER || FIELD_DISPLAY_NAME || FIELD_FIND_TYPE || FIELD_ITERATION || "
                                "FIELD_ORDER_TYPE || FIELD_WIDTH FROM SYS_ARCHIVE_FIELD_TABLE WHERE FIELD_NAME = "
                                "'TEXT_FIELD3'"),
                 QStringLiteral("12责任者DT1否50"));
        QCOMPARE(form.SpeedButton(12)->text(), QStringLiteral("责任者"));
        QCOMPARE(kindOf(form.previewControl(12)), QStringLiteral("drop"));
        QCOMPARE(form.previewLabel(12)->text(), QStringLiteral("责任者"));
        QVERIFY(form.Changed());
        // One save emits configurationChanged exactly once.
        QCOMPARE(changed.count(), 1);
        // Place 12 takes one cell, as wide as place 8 above it.
        QVERIFY(form.previewControl(11) == nullptr);
        // QTRY waits for the relayout that follows the save; the new cell matches place 8's
        // single-cell width because place 11 beside it is empty.
        QTRY_COMPARE(form.previewControl(8)->width(), form.previewControl(12)->width());
    }

    // Each row gives the place, the caption and column to enter, the single expected message, and
    // the objectName of the widget that should hold focus after the refusal.
    void refusalKeepsTheDialogOpen_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("caption in use") << 9 << "存放位置"
                                        << "3字符字段"
                                        << "字段名称重复"
                                        << "QnEdit1";
        // The archive-number column is accepted only at place 1, and the note column only at the
        // last place, 21.
        QTest::newRow("number away from 1") << 7 << "编号二"
                                            << "编号字段"
                                            << "第一个字段才能是\"编号字段\""
                                            << "QnComboBox1";
        QTest::newRow("note away from 21") << 5 << "备注二"
                                           << "备注字段"
                                           << "最后一个字段才能是\"备注字段\""
                                           << "QnComboBox1";
        // "1字符字段" is already used by the place captioned "保密等级", so placing it again is refused
        // and the message names the existing caption.
        QTest::newRow("column in use") << 9 << "密级"
                                       << "1字符字段"
                                       << "该字段已被定义为：保密等级\n不能重复定义"
                                       << "QnComboBox1";
        QTest::newRow("no column") << 9 << "密级"
                                   << ""
                                   << "必须选择一个字段"
                                   << "QnComboBox1";
        QTest::newRow("key place cleared") << 21 << ""
                                           << ""
                                           << "该字段是关键字段,必须输入字段名称"
                                           << "QnEdit1";
    }
    void refusalKeepsTheDialogOpen()
    {
        QFETCH(int, position);
        QFETCH(QString, caption);
        QFETCH(QString, column);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // Taken before the form opens, so any write made by a refused save would show as a
        // difference.
        const QString before = snapshot();
        TSetArchiveFieldForm form;
        form.show();
        bool open = false;
        QString focused;
        onPlace(form, position, [&](TSelectArchiveFieldForm* d) {
            d->QnEdit1()->selectAll();
            // The caption is always cleared first. A row with an empty caption then tests an empty
            // name, and an empty column leaves an empty place without a column.
            QTest::keyClick(d->QnEdit1(), Qt::Key_Delete);
            if (!caption.isEmpty())
                ComponentTest::commitText(d->QnEdit1(), caption);
            if (!column.isEmpty())
                choose(d->QnComboBox1(), column);
            // Focus is moved to OK first, so the focus check sees where the refusal put it and not
            // where typing left it.
            d->Button_ok()->setFocus();
            QTest::keyClick(d, Qt::Key_F3);
            // Read inside the handler, because onPlace rejects the dialog as soon as the handler
            // returns.
            open = d->isVisible();
            focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        });
        QCOMPARE(m_sink->texts(), QStringList{message});
        QVERIFY(open);
        QCOMPARE(focused, focus);
        QCOMPARE(snapshot(), before);
        QVERIFY(!form.Changed());
    }

    void clearingAPlace()
    {
        TSetArchiveFieldForm form;
        form.show();
        // Measured before the change, while places 6 and 7 both hold single cells.
        const int single = form.previewControl(6)->width();
        onPlace(form, 7, [](TSelectArchiveFieldForm* d) {
            d->QnEdit1()->selectAll();
            QTest::keyClick(d->QnEdit1(), Qt::Key_Backspace);
            // Saving with an empty caption removes the column's row instead of storing a blank
            // caption.
            d->Button_ok()->click();
        });
        QVERIFY(m_sink->texts().isEmpty());
        QCOMPARE(form.SpeedButton(7)->text(), QStringLiteral("未定义"));
        QVERIFY(!form.previewControl(7));
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_ARCHIVE_FIELD_TABLE WHERE FIELD_NAME = 'TEXT_FIELD2'"),
                 QStringLiteral("0"));
        // Place 6 now reaches over the emptied 7 up to the number column at 8.
        QTRY_VERIFY(form.previewControl(6)->width() > single * 2);
        QVERIFY(form.Changed());
    }

    void changedOnlyWhenSaved_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("closed unchanged") << false;
        QTest::newRow("saved") << true;
    }
    void changedOnlyWhenSaved()
    {
        QFETCH(bool, save);
        bool ran = false;
        // edit shows the form modally, so the form is reached through this handler, which opens
        // place 6's dialog and then closes the form with F12.
        ComponentTest::onNextModal([&](QWidget* w) {
            auto* form = qobject_cast<TSetArchiveFieldForm*>(w);
            QVERIFY(form);
            onPlace(*form, 6, [save](TSelectArchiveFieldForm* d) {
                if (save)
                    QTest::keyClick(d, Qt::Key_F3);
                else
                    QTest::keyClick(d, Qt::Key_F12);
            });
            ran = true;
            QTest::keyClick(form, Qt::Key_F12);
        });
        // edit returns true only when the dialog saved; closing the dialog with F12 leaves it
        // false.
        QCOMPARE(TSetArchiveFieldForm::edit(nullptr), save);
        QVERIFY(ran);
    }

    // The limit is 12 units, with a Chinese character counting 2 and a Latin letter 1. In
    // "A档案B资料C档" the first seven characters use 11 units, and the last 档 would make 13, so it is
    // dropped.
    void captionKeptToSixChineseCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("chinese") << "档案资料保管期限"
                                 << "档案资料保管";
        QTest::newRow("latin") << "ABCDEFGHIJKLMN"
                               << "ABCDEFGHIJKL";
        QTest::newRow("mixed") << "A档案B资料C档"
                               << "A档案B资料C";
    }
    void captionKeptToSixChineseCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        TSelectArchiveFieldForm d(archiveTable(), 9, Row());
        d.show();
        ComponentTest::commitText(d.QnEdit1(), typed);
        QCOMPARE(d.QnEdit1()->text(), kept);
    }

    // 3, 12 and 21 places in use: nothing overlaps, every caption is readable, the buttons carry the captions.
    void layoutWithFieldCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("3") << 3;
        QTest::newRow("12") << 12;
        QTest::newRow("21") << 21;
    }
    // Each run first rewrites the table with configure, so the places come from configure(count)
    // alone.
    void layoutWithFieldCounts()
    {
        QFETCH(int, count);
        configure(count);
        TSetArchiveFieldForm form;
        form.show();
        // Waits until the window is exposed, so widths and positions are final before they are
        // measured.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QList<QRect> taken;
        int defined = 0;
        for (int p = 1; p <= Positions; ++p) {
            QToolButton* b = form.SpeedButton(p);
            if (b->text() != QStringLiteral("未定义"))
                ++defined;
            // A button narrower than its size hint would clip its caption.
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
            QWidget* control = form.previewControl(p);
            if (!control)
                continue;
            QLabel* label = form.previewLabel(p);
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            for (QWidget* w : {static_cast<QWidget*>(label), control}) {
                // Label and control rectangles are mapped into the preview panel's coordinates.
                // Each must lie inside the panel and must not meet any rectangle collected so far.
                const QRect r(w->mapTo(form.previewPanel(), QPoint(0, 0)), w->size());
                QVERIFY2(form.previewPanel()->rect().contains(r), qPrintable(label->text()));
                for (const QRect& other : taken)
                    QVERIFY2(!other.intersects(r), qPrintable(label->text()));
                taken << r;
            }
        }
        QCOMPARE(defined, count);
        // The note at the last place spans more than three times the width of place 1's control.
        QVERIFY(form.previewControl(NotePosition)->width() > 3 * form.previewControl(1)->width());
        ComponentTest::shoot(&form, QStringLiteral("setarchivefieldform-%1").arg(count));
        bool shot = false;
        // Place 6 is filled when count is 12 or 21; for count 3 the dialog opens on an empty
        // place.
        onPlace(form, count == 3 ? 9 : 6, [&](TSelectArchiveFieldForm* d) {
            ComponentTest::shoot(d, QStringLiteral("selectarchivefieldform-%1").arg(count));
            shot = true;
        });
        QVERIFY(shot);
    }
};

// Creates the application and runs every private slot, each data row separately, between init and
// cleanup.
QTEST_MAIN(TestSetArchiveFieldForm)
#include "tst_setarchivefieldform.moc"
