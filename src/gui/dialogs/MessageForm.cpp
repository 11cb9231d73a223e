/*
 * Shows a list of text lines in a read-only, non-wrapping editor and saves them as a text file.
 * m_lines holds the same lines as the editor: setLines replaces both, addLine appends to both, and
 * saveTo writes from m_lines, not from the editor's text. save asks for a path through
 * DesktopServices, adds ".txt" when the name has no suffix, and reports a failed write through
 * ShowWarning.
 */
#include "gui/dialogs/MessageForm.h"

#include "core/common/MessageSink.h"
#include "gui/platform/DesktopServices.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QVBoxLayout>

MessageForm::MessageForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MessageForm"));
    setWindowTitle(QStringLiteral("信息显示窗口"));
    // Adds the maximise button and removes the context-help button from the title bar.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinMaxButtonsHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Memo"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setAccessibleName(QStringLiteral("信息"));

    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("button_Close"));
    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("button_Save"));
    // Turning auto-default off keeps either button from becoming the default when it has focus, so
    // Enter does not press Save or Close.
    for (QPushButton* b : {save, close}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    // Close accepts rather than rejects, so exec() returns Accepted.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(save, &QPushButton::clicked, this, &MessageForm::save);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);

    resize(640, 460);
    // Runs after the resize, so the 640×460 rectangle is centred on the primary screen's available
    // area; with no primary screen the dialog keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void MessageForm::setLines(const QStringList& lines)
{
    m_lines = lines;
    m_text->setPlainText(lines.join(QLatin1Char('\n')));
}

void MessageForm::addLine(const QString& line)
{
    m_lines << line;
    // m_lines stays the source for saveTo, so the saved file matches what was added even if the
    // editor's text differs.
    m_text->appendPlainText(line);
}

bool MessageForm::saveTo(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves any old file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    for (const QString& line : m_lines)
        file.write((line + QLatin1Char('\n')).toUtf8());
    return file.commit();
}

void MessageForm::save()
{
    QString path =
        DesktopServices::getSaveFileName(this, QStringLiteral("保存"), m_fileName, QStringLiteral("txt (*.txt)"));
    // An empty path means the user cancelled the file dialog.
    if (path.isEmpty())
        return;
    // "report" becomes "report.txt"; "report.log" is kept as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    if (!saveTo(path))
        ShowWarning(QStringLiteral("文件保存错误: ") + path);
}
