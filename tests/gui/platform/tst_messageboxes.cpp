/*
 * Shows each kind of QnMessageBox as a real widget and measures the label inside it. The text must
 * stop at least 16 pixels short of the box's right edge, fill at least the expected number of
 * lines, and keep the box at most 720 pixels wide. The boxes are modal, so onBox starts a polling
 * timer before each call, and the timer inspects and closes the box from inside the box's own
 * event loop. initTestCase applies the program's own application setup and turns GuiMessageSink's
 * test mode off, so real boxes appear.
 */
#include "gui/platform/MessageBoxes.h"
#include "gui/shell/Startup.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// The program's message boxes as the user sees them: long texts wrap, and no line runs up to the box's right
// edge.
class TestMessageBoxes : public QObject
{
    Q_OBJECT

    // Runs check on the box once it is up, then closes it.
    static void onBox(std::function<void(QMessageBox*)> check)
    {
        // A 10 ms timer polls for the modal box. It stops and deletes itself either when a visible
        // QMessageBox is active, or once the shared counter passes 10000 ms of waiting.
        auto* timer = new QTimer;
        timer->setInterval(10);
        auto waited = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [timer, check, waited] {
            *waited += 10;
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible()) {
                timer->stop();
                timer->deleteLater();
                // Pending events such as layout requests are processed before the geometry is
                // measured.
                QApplication::processEvents();
                check(box);
                // Closing with No hands control back to the QnMessageBox call, for the question
                // kind as well as the others.
                box->done(QMessageBox::No);
            } else if (*waited > 10000) {
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start();
    }

private slots:
    void initTestCase()
    {
        Startup::setUpApplication(*qApp);
        GuiMessageSink::setTestMode(false);
    }

    void textKeepsClearOfTheRightEdge_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines"); // at least
        const QString advice = QStringLiteral(
            "是否要删除这些档案资料(包括档案电子文档资料、档案借阅资料,建议删除前先做个数据备份,在删除了不该删除的"
            "资料有用刚做的数据备份恢复)");
        const QString missing = QStringLiteral(
            "1.没有找到软件设置的数据库连接参数，如果操作系统是Window7 或 以上的操作系统，用鼠标右键点桌面软件图标，"
            "在弹出的菜单里点属性，点兼容方式，把 以管理员身份运行此软件 打勾,然后重新打开软件。");
        // Rows: a short text expected on one line, two long texts with no spaces that must wrap
        // onto at least two lines, and a long file path.
        QTest::newRow("short warning") << "warning" << QStringLiteral("数据成功删除") << 1;
        QTest::newRow("long question") << "question" << advice << 2;
        QTest::newRow("long warning") << "warning" << missing << 2;
        QTest::newRow("path") << "error" << QStringLiteral("数据库文件已损坏: /home/archive/vuzazo/Database/vuzazo.db")
                              << 1;
    }
    void textKeepsClearOfTheRightEdge()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, lines);
        bool checked = false;
        onBox([&](QMessageBox* box) {
            checked = true;
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            const QRect r = label->geometry();
            // The text's room ends well before the box's right edge (the layout's margin alone left 9 pixels).
            const int textRight = r.x() + label->contentsRect().right();
            QVERIFY2(box->width() - 1 - textRight >= 16,
                     qPrintable(QStringLiteral("box %1, text ends at %2").arg(box->width()).arg(textRight)));
            // A height of at least lines times the line spacing shows that the text really
            // wrapped.
            const int lineHeight = label->fontMetrics().lineSpacing();
            QVERIFY2(
                label->contentsRect().height() >= lines * lineHeight,
                qPrintable(QStringLiteral("%1 px high, line %2").arg(label->contentsRect().height()).arg(lineHeight)));
            // A long text wraps into a box of a readable width instead of one long line.
            QVERIFY2(box->width() <= 720, qPrintable(QString::number(box->width())));
            // When the grab environment variable names a folder, the box is saved there as a PNG
            // named after the data row.
            const QString dir = qEnvironmentVariable("VUZAZO_GRAB_DIR");
            if (!dir.isEmpty())
                box->grab().save(QDir(dir).filePath(QStringLiteral("messagebox-%1.png").arg(QTest::currentDataTag())));
        });
        // onBox is armed first because each of these calls blocks until its box is closed.
        if (kind == QLatin1String("warning"))
            QnMessageBox::warning(nullptr, text);
        else if (kind == QLatin1String("error"))
            QnMessageBox::error(nullptr, text);
        else
            QnMessageBox::askYesNo(nullptr, text);
        // Fails when no box was seen before the timer gave up.
        QVERIFY(checked);
    }
};

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
