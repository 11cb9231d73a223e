/*
 * A dialog that asks for the year whose data is to be deleted. OK accepts only a non-empty entry
 * of exactly four characters, and callers read year() once exec() has returned accepted. Return
 * and Enter move the focus and never submit. F3 acts as OK, and F4 or F12 acts as Close.
 */
#include "gui/maintenance/YearForm.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "gui/widgets/QnEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TYearForm::TYearForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("YearForm"));
    setWindowTitle(QStringLiteral("删除年份输入窗口"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* label = new QLabel(QStringLiteral("删除年份"), this);
    m_year = new TQnEdit(this);
    m_year->setObjectName(QStringLiteral("YearEdit"));
    m_year->setEditType(etInteger);
    m_year->setMaxLength(4);
    // The field is as wide as five "0" glyphs plus 16 pixels, which leaves room for four digits
    // and the frame.
    m_year->setFixedWidth(m_year->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    const AppContext& ctx = AppContext::instance();
    m_year->setColor(ctx.WindowEditColor);
    m_year->setColorOnFocus(ctx.WindowFocusColor);
    label->setBuddy(m_year);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("Button_ok"));
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("Button_Close"));
    // With auto-default off, neither button becomes the default on focus, so together with
    // keyPressEvent, Return never presses a button.
    for (QPushButton* b : {m_ok, m_close})
        b->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_year);
    row->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(16);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // The dialog is fixed at the layout's natural size, widened to at least 280 pixels if needed.
    setFixedSize(sizeHint().expandedTo(QSize(280, 0)));

    connect(m_ok, &QPushButton::clicked, this, &TYearForm::Button_okClick);
    // Close rejects straight away, without any check.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

int TYearForm::year() const
{
    // toInt gives 0 when the text is not a number; the value means something only after
    // Button_okClick has accepted.
    return m_year->text().trimmed().toInt();
}

void TYearForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return;
    case Qt::Key_F3:
        m_ok->click();
        return;
    case Qt::Key_F4:
    case Qt::Key_F12:
        m_close->click();
        return;
    default:
        // All other keys, including Escape (which rejects), go on to QDialog.
        QDialog::keyPressEvent(event);
    }
}

void TYearForm::Button_okClick()
{
    const QString text = m_year->text().trimmed();
    if (text.isEmpty()) {
        ShowWarning(QStringLiteral("必须输入删除数据的年份"));
        m_year->setFocus();
        return;
    }
    // Only the length is checked here: "2000" passes, while "200" warns and keeps the dialog open.
    if (text.size() != 4) {
        ShowWarning(QStringLiteral("错误的年份,正确的年份如2000年是:\"2000\""));
        m_year->setFocus();
        return;
    }
    accept();
}
