/*
 * Base for the designer's small dialogs. buttonRow builds the OK and close buttons wired to
 * confirm and reject. keyPressEvent maps F3 to confirm, F4, F12 and Escape to reject, and walks
 * Enter through the boxes registered with addInput.
 */
#include "gui/report/ReportDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

ReportDialog::ReportDialog(QWidget* parent) : QDialog(parent)
{
    // Removes the title-bar help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

QHBoxLayout* ReportDialog::buttonRow(const QString& ok, const QString& close)
{
    m_ok = new QPushButton(ok, this);
    m_ok->setObjectName(QStringLiteral("button_ok"));
    // With autoDefault off, no button becomes the default, so Enter reaches keyPressEvent.
    m_ok->setAutoDefault(false);
    m_close = new QPushButton(close, this);
    m_close->setObjectName(QStringLiteral("button_close"));
    m_close->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &ReportDialog::confirm);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_ok);
    row->addWidget(m_close);
    return row;
}

void ReportDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F3:
        confirm();
        return;
    case Qt::Key_F4:
    case Qt::Key_F12:
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter moves on through the boxes; on the last one it confirms.
        QWidget* w = focusWidget();
        // With three boxes and the focus in the second, Enter moves to the third. In the third, or
        // outside every box, it confirms. isAncestorOf also matches a widget inside a box.
        for (qsizetype i = 0; i + 1 < m_inputs.size(); ++i)
            if (m_inputs[i] == w || m_inputs[i]->isAncestorOf(w)) {
                m_inputs[i + 1]->setFocus();
                return;
            }
        confirm();
        return;
    }
    default:
        QDialog::keyPressEvent(event);
    }
}
