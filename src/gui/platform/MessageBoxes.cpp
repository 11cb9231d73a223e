/*
 * Implements the program's message boxes and the GuiMessageSink that the core reports through.
 * Each box is a modal QMessageBox on the window that ownerOf picks, prepared by setUp and run with
 * exec(). In test mode no box appears: the texts go to g_shown, and questions take answers from
 * g_answers. setTestMode empties both lists whichever way it switches.
 */
#include "gui/platform/MessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

bool g_testMode = false;
QList<bool> g_answers;
QStringList g_shown;

QWidget* ownerOf(QWidget* parent)
{
    // The parent's top-level window is used, so the box sits over the whole window even when
    // parent is a child widget.
    if (parent)
        return parent->window();
    // Without a parent, an open modal dialog comes before the active window, so the box is not
    // hidden behind it; the result can be null.
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
}

int showBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    // The box lives on the stack and is destroyed when showBox returns.
    QMessageBox box(icon, caption, text, buttons, ownerOf(parent));
    box.setDefaultButton(defaultButton);
    QnMessageBox::setUp(&box);
    return box.exec();
}

} // namespace

namespace QnMessageBox {

void setUp(QMessageBox* box)
{
    box->setObjectName(QStringLiteral("QnMessageBox"));
    // The boxes stay above the program's own stay-on-top windows.
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The text keeps clear of the box's right edge, and long texts wrap instead of running up to it.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        // If Qt's internal label is not found under that name, the margin and wrapping are
        // silently skipped.
        label->setContentsMargins(0, 0, TextMargin, 0);
        label->setWordWrap(true);
    }
}

void warning(QWidget* parent, const QString& text)
{
    if (g_testMode) {
        g_shown << text;
        return;
    }
    showBox(parent, QMessageBox::Warning, WarningCaption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void error(QWidget* parent, const QString& text)
{
    if (g_testMode) {
        g_shown << text;
        return;
    }
    showBox(parent, QMessageBox::Critical, ErrorCaption, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool askYesNo(QWidget* parent, const QString& text)
{
    if (g_testMode) {
        g_shown << text;
        // Answers are used in the order queued, and an empty queue answers false.
        return g_answers.isEmpty() ? false : g_answers.takeFirst();
    }
    // " ?" is added only to the shown text; test mode records the text without it.
    return showBox(parent, QMessageBox::Question, WarningCaption, text + QStringLiteral(" ?"),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

bool askOkCancel(QWidget* parent, const QString& text)
{
    if (g_testMode) {
        g_shown << text;
        return g_answers.isEmpty() ? false : g_answers.takeFirst();
    }
    // Because OK is the default button, Enter confirms the request.
    return showBox(parent, QMessageBox::Information, WarningCaption, text, QMessageBox::Ok | QMessageBox::Cancel,
                   QMessageBox::Ok) == QMessageBox::Ok;
}

} // namespace QnMessageBox

void GuiMessageSink::warning(const QString& text)
{
    // Every sink box passes a null parent, so its owner comes from ownerOf's fallback.
    QnMessageBox::warning(nullptr, text);
}

void GuiMessageSink::error(const QString& text)
{
    QnMessageBox::error(nullptr, text);
}

bool GuiMessageSink::askYesNo(const QString& text)
{
    return QnMessageBox::askYesNo(nullptr, text);
}

bool GuiMessageSink::askOkCancel(const QString& text)
{
    return QnMessageBox::askOkCancel(nullptr, text);
}

void GuiMessageSink::setTestMode(bool on)
{
    g_testMode = on;
    g_answers.clear();
    g_shown.clear();
}

bool GuiMessageSink::testMode()
{
    return g_testMode;
}

void GuiMessageSink::setNextAnswer(bool yes)
{
    g_answers << yes;
}

QStringList GuiMessageSink::shownTexts()
{
    return g_shown;
}

void GuiMessageSink::clearShown()
{
    g_shown.clear();
}
