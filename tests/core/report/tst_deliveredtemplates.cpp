/*
 * Checks each template listed by DeliveredTemplates::entries against its shipped resource and the
 * field list its screen offers. For each entry, the resource under :/templates/ must read and save
 * to the same bytes that build() produces. After loading through TReportRunTime with fieldsFor's
 * list, every binding must resolve. Lines must share left and right edges, with every fixed
 * caption fitting on one line, and 120 filled rows must give at least two pages with no messages.
 * Further tests check that installation puts an identical, loadable, writable copy of each
 * template in the database directory, and that build rejects an id not in the list.
 */
#include "TestSupport.h"

#include "core/common/MessageSink.h"
#include "core/report/DeliveredTemplates.h"
#include "core/report/ReportRowSource.h"
#include "core/report/ReportRunTime.h"
#include "core/report/ReportText.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Returns empty on any open failure, so a missing resource fails the non-empty check rather than
// crashing.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Name and data set are read as Latin-1 and the caption as UTF-8; the two flags go to PrintField
// positionally.
PrintField field(const char* name, const char* caption, const char* ds, bool single, bool rows)
{
    return {QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromLatin1(ds), single, rows};
}

// The archive browser's list with the default field configuration.
TPrintFieldsArray archiveFields(bool rows)
{
    // Every field is bound to data set "M" with the first flag set; only the rows flag differs
    // between callers.
    TPrintFieldsArray f;
    for (auto [n, c] : {std::pair{"ARCHIVE_TYPE_NAME", "档案类别"},
                        {"ARCHIVE_ID", "档案编号"},
                        {"ARCHIVE_NAME", "档案名称"},
                        {"DATE_FIELD1", "档案日期"},
                        {"TEXT_FIELD1", "保密等级"},
                        {"TEXT_FIELD2", "存放位置"},
                        {"TEXT_NOTE", "档案备注"},
                        {"CREATE_NAME", "建档人员"},
                        {"CREATE_DATE", "建档日期"},
                        {"EDIT_NAME", "修改人员"},
                        {"EDIT_DATE", "修改日期"}})
        f << field(n, c, "M", true, rows);
    return f;
}

TPrintFieldsArray detailFields()
{
    // Detail fields use data set "D" with the first flag cleared.
    return {field("DETAIL_ARCHIVE_ID", "资料编号", "D", false, true),
            field("DETAIL_ARCHIVE_NAME", "资料名称", "D", false, true),
            field("DETAIL_TEXT_NOTE", "备注", "D", false, true)};
}

TPrintFieldsArray lendFields()
{
    // Lend fields use data set "D" with both flags set.
    TPrintFieldsArray f;
    for (auto [n, c] : {std::pair{"LEND_ID", "借阅编号"},
                        {"LEND_DATE", "借阅日期"},
                        {"LEND_NAME", "借阅人员"},
                        {"RETURN_LIMIT_DATE", "归还期限"},
                        {"RETURN_DATE", "归还日期"},
                        {"NOTE", "借阅备注"},
                        {"CREATE_NAME", "建档人员"},
                        {"CREATE_DATE", "建档日期"},
                        {"EDIT_NAME", "修改人员"},
                        {"EDIT_DATE", "修改日期"}})
        f << field(n, c, "D", true, true);
    return f;
}

TPrintFieldsArray lendQueryFields()
{
    // The query list binds the lend and archive columns alike to data set "M".
    TPrintFieldsArray f;
    for (auto [n, c] : {std::pair{"LEND_ID", "借阅编号"},
                        {"LEND_DATE", "借阅日期"},
                        {"LEND_NAME", "借阅人员"},
                        {"ARCHIVE_ID", "档案编号"},
                        {"ARCHIVE_NAME", "档案名称"},
                        {"RETURN_LIMIT_DATE", "归还期限"},
                        {"RETURN_DATE", "归还日期"},
                        {"NOTE", "备注"},
                        {"CREATE_NAME", "建档人员"},
                        {"CREATE_DATE", "建档日期"},
                        {"EDIT_NAME", "修改人员"},
                        {"EDIT_DATE", "修改日期"}})
        f << field(n, c, "M", true, true);
    return f;
}

// The print field list each screen hands the chooser for its group.
TPrintFieldsArray fieldsFor(const QString& id)
{
    // Combined groups append the two lists in order. Any id not matched here falls through to the
    // lend query list, so a new entry without its own branch is checked against that list.
    if (id == QStringLiteral("200700000007"))
        return archiveFields(true);
    if (id == QStringLiteral("200700000008"))
        return detailFields();
    if (id == QStringLiteral("200700000009"))
        return archiveFields(false) + detailFields();
    if (id == QStringLiteral("200700000010"))
        return archiveFields(false) + lendFields();
    return lendQueryFields();
}

} // namespace

class TestDeliveredTemplates : public QObject
{
    Q_OBJECT

private slots:
    void templates_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("type");
        // One data row per delivered entry, named by its print name.
        for (const auto& e : DeliveredTemplates::entries())
            QTest::newRow(qPrintable(e.printName)) << e.printId << e.printIndex << e.printType;
    }

    void templates()
    {
        QFETCH(QString, id);
        QFETCH(QString, group);
        QFETCH(QString, type);
        // The shipped stream is the design in the code (regenerate with "vuzazo-cli template delivered").
        const QByteArray shipped = readFile(QStringLiteral(":/templates/") + id);
        QVERIFY(!shipped.isEmpty());
        TReportControl loaded;
        // Both sides are compared as saved bytes, so the loaded and the built template go through
        // the same writer.
        QCOMPARE(loaded.read(shipped), TReportControl::ReadResult::Ok);
        TReportControl built;
        QVERIFY(DeliveredTemplates::build(id, built));
        QCOMPARE(loaded.saveToBytes(), built.saveToBytes());
        QVERIFY(loaded.lineCount() > 3);

        // Every field binding finds its field in the list the screen offers.
        TReportRunTime rt;
        // Fields must be set before loadTemplate so bindings are resolved against this list.
        rt.setPrintFields(fieldsFor(id));
        QVERIFY(rt.loadTemplate(shipped));
        bool rows = false;
        const TReportControl& t = rt.templateControl();
        for (int li = 0; li < t.lineCount(); ++li)
            for (int ci = 0; ci < t.line(li)->cellCount(); ++ci) {
                const QString text = t.line(li)->cell(ci)->text();
                // A cell text still starting with '{', '[' or '<' after loading counts as a
                // binding that found no field. At least one cell must start with '#' for the row
                // part.
                QVERIFY2(!text.startsWith(QLatin1Char('{')) && !text.startsWith(QLatin1Char('[')) &&
                             !text.startsWith(QLatin1Char('<')),
                         qPrintable(text));
                rows = rows || text.startsWith(QLatin1Char('#'));
            }
        QVERIFY(rows);
        QCOMPARE(type == QStringLiteral("MD"), t.line(2)->cell(0)->text() == QStringLiteral("档案编号"));

        // Captions, titles and the page line stay on one line in their cells, and every line of a template
        // spans the same width (the borders of the lines meet).
        int right = -1;
        // Geometry is checked on the built template, where bindings are still raw text; that is
        // why they are skipped below.
        for (int li = 0; li < built.lineCount(); ++li) {
            const TReportLine* l = built.line(li);
            const TReportCell* last = l->cell(l->cellCount() - 1);
            // The first line's right edge is the reference. Every line must end there, and it must
            // equal page width minus right margin.
            if (right < 0)
                right = last->right();
            QCOMPARE(last->right(), right);
            QCOMPARE(l->cell(0)->left(), built.leftMargin());
            for (int ci = 0; ci < l->cellCount(); ++ci) {
                const TReportCell* c = l->cell(ci);
                const QString text = c->text();
                // Bindings and the row number marker give way to their values.
                if (text.isEmpty() || text.startsWith(QLatin1Char('{')) || text.startsWith(QLatin1Char('[')) ||
                    text == QStringLiteral("<序号>"))
                    continue;
                // Measuring at cell width minus the text margin on both sides and getting one line
                // height means the text does not wrap.
                QVERIFY2(ReportText::measureHeight(c->font(), text, c->width() - 2 * c->textMargin()) ==
                             ReportText::lineHeight(c->font()),
                         qPrintable(text));
            }
        }
        QCOMPARE(right, built.pageWidth() - built.rightMargin());

        // Filled from rows that have every field: pages come out.
        MemoryRowSource src;
        QList<MemoryRowSource::Field> fs;
        QVariantList values;
        // Each field gets a non-empty Text value (caption + "值"), so no binding fills empty.
        for (const PrintField& f : fieldsFor(id)) {
            fs.append({f.fieldName, ReportRowSource::FieldKind::Text});
            values.append(f.caption + QStringLiteral("值"));
        }
        src.setFields(fs);
        // 120 identical rows are enough that at least two pages must result.
        for (int i = 0; i < 120; ++i)
            src.appendRow(values);
        rt.setDefaultDataSet(&src);
        // The sink exists before buildPages, so any message raised while building is caught.
        RecordingSink sink;
        QVERIFY(rt.buildPages());
        QVERIFY(rt.pageCount() >= 2);
        QVERIFY(sink.entries().isEmpty());
    }

    void installationCopiesThem()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        for (const auto& e : DeliveredTemplates::entries()) {
            // Each template is installed under its print id as file name.
            const QString path = QDir(env.databaseDir()).filePath(e.printId);
            QVERIFY2(QFile::exists(path), qPrintable(path));
            QCOMPARE(readFile(path), readFile(QStringLiteral(":/templates/") + e.printId));
            TReportControl c;
            QVERIFY(c.loadFromFile(path));
            // The copy is the user's to change.
            QVERIFY(QFileInfo(path).isWritable());
        }
    }

    void unknownIdentifier()
    {
        TReportControl c;
        // An id missing from the entries: build fails.
        QVERIFY(!DeliveredTemplates::build(QStringLiteral("BX000000000000"), c));
    }
};

QTEST_MAIN(TestDeliveredTemplates)
#include "tst_deliveredtemplates.moc"
