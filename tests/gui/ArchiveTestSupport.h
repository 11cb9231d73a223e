#pragma once

// What the tests of the archive screens share (header only; each tst_*.cpp is its own program): the rows
// they start from, the field configuration that lays the screens out, the modal windows answered in turn,
// the editors opened and closed by a key, and the progress window stopped half-way.

#include "ComponentTestSupport.h"
#include "TestSupport.h"

#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/QnThread.h"
#include "gui/dialogs/SelectItemForm.h"

#include "core/common/AppContext.h"
#include "core/db/FieldConfig.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace ArchiveTest {

using Modal = std::function<void(QWidget*)>;

// Presses 停止 of the progress window as soon as its bar reaches a value: the batch stops there, whatever
// the speed of the machine.
class StopAt : public QObject
{
public:
    explicit StopAt(int value) : m_value(value) { qApp->installEventFilter(this); }
    ~StopAt() override { qApp->removeEventFilter(this); }
    bool seen() const { return !m_watched.isEmpty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* t = qobject_cast<TThreadForm*>(watched); t && !m_watched.contains(t)) {
                m_watched << t;
                const int at = m_value;
                connect(t->ProgressBar1(), &QProgressBar::valueChanged, t, [t, at](int v) {
                    if (v >= at)
                        t->stopButton()->click();
                });
            }
        return false;
    }

private:
    int m_value;
    QList<QObject*> m_watched;
};

inline QString stored(const QString& sql)
{
    return TestEnv::value(sql);
}

inline int count(const QString& table, const QString& where = QStringLiteral("1=1"))
{
    return stored(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where).toInt();
}

// An archive of the type "001".
inline void archive(const QString& key, const QString& number, const QString& name)
{
    TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                 "ARCHIVE_ID, ARCHIVE_NAME) VALUES (%1, '001', %2, %3)")
                      .arg(Sql::quote(key), Sql::quote(number), Sql::quote(name)));
}

// User 001 张三, an administrator working on the login date, with every right but the verify right in the
// programs of group 1 given (2: 档案资料录入编辑管理).
inline void signIn(const QString& loginDate, const QList<int>& programs = {2})
{
    AppContext& ctx = AppContext::instance();
    ctx.UserId = QStringLiteral("001");
    ctx.UserName = QStringLiteral("张三");
    ctx.IsAdmin = true;
    ctx.LoginDate = loginDate;
    for (int program : programs)
        TestEnv::exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, "
                                     "EDIT_RIGHT, DELETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, "
                                     "CURRENCY_RIGHT) VALUES ('001', 1, %1, '是', '是', '是', '是', '是', '否', '是')")
                          .arg(program));
}

// A configuration row: (column, caption, place, type, find kind, offered for sorting, repeat number).
inline FieldConfig::Row row(const char* name, const char* caption, int order, const char* type = "String",
                            const char* find = "T", bool sort = false, int iteration = 0)
{
    return {QString::fromLatin1(name),
            QString::fromUtf8(caption),
            QString::fromLatin1(type),
            QString::fromLatin1(find),
            50,
            12,
            order,
            sort,
            iteration};
}

// Replaces the configuration held in table with rows.
inline void configure(const QString& table, const QList<FieldConfig::Row>& rows)
{
    TestEnv::exec(QStringLiteral("DELETE FROM ") + table);
    for (const FieldConfig::Row& r : rows)
        QVERIFY(FieldConfig::writeRow(table, r));
}

// The next modal windows, one after the other, each handled by its action.
inline void answer(QList<Modal> actions)
{
    if (actions.isEmpty())
        return;
    const Modal first = actions.takeFirst();
    ComponentTest::onNextModal([first, actions](QWidget* w) {
        answer(actions);
        first(w);
    });
}

// Option n (from 1) of a choice window (titled title, when given), then 确定.
inline Modal option(int n, const QString& title = {})
{
    return [n, title](QWidget* w) {
        auto* f = qobject_cast<TSelectItemForm*>(w);
        QVERIFY2(f, qPrintable(w->metaObject()->className()));
        if (!title.isEmpty())
            QCOMPARE(f->windowTitle(), title);
        f->RadioGroup()->setItemIndex(n - 1);
        f->okButton()->click();
    };
}

// The values of a column over every row of the list, in list order.
inline QStringList listed(TQnQuery* query, const QString& column)
{
    query->finishCount();
    QStringList out;
    for (int r = 0; r < query->recordCount(); ++r)
        out << query->valueAt(r, column).toString();
    return out;
}

// The captions of the grid's shown columns, in the order they are shown.
inline QStringList headers(TQnNDBGrid* g)
{
    QStringList out;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (!g->isColumnHidden(g->horizontalHeader()->logicalIndex(c)))
            out << g->model()->headerData(g->horizontalHeader()->logicalIndex(c), Qt::Horizontal).toString();
    return out;
}

// The record editor opened by a key of the window (F5 增加, F6 编辑), after the modal windows in before,
// handled by body, then left unsaved and closed.
template <class Editor>
void inEditor(QWidget* window, int key, std::function<void(Editor*)> body, QList<Modal> before = {})
{
    bool ran = false;
    before << [&ran, body](QWidget* w) {
        auto* e = qobject_cast<Editor*>(w);
        QVERIFY2(e, qPrintable(w->metaObject()->className()));
        body(e);
        ran = true;
        if (e->EditSet()->isEditing())
            e->EditSet()->CancelRecord();
        e->close();
    };
    answer(before);
    QTest::keyClick(window, Qt::Key(key));
    QVERIFY(ran);
}

// Replaces the text of the editor's input for a column as the input method types it.
template <class Editor> void typeInto(Editor* e, const QString& column, const QString& text)
{
    auto* line = qobject_cast<QLineEdit*>(e->control(column));
    QVERIFY2(line, qPrintable(column));
    line->selectAll();
    line->del();
    ComponentTest::commitText(line, text);
}

} // namespace ArchiveTest
