/*
 * Builds the program window's frame: a raised bar holding a fixed tool bar of fourteen command
 * buttons, above an empty client area for the subclass's own controls. The buttons come from one
 * table, row for row in the order of the header's accessors. The four navigation entries and 补充
 * start hidden. F5 to F12 are bound to the matching buttons, and each show ends by focusing the
 * tool bar when its bar is visible.
 */
#include "gui/forms/QnAppForm.h"

#include "gui/widgets/WindowTag.h"

#include <QAction>
#include <QFrame>
#include <QIcon>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct ButtonDef
{
    const char* name;
    const char* caption;
    const char* icon;
    bool visible;
    WindowTag tag;
};

// The row order must match the m_buttons indices behind the header accessors (button_add is 0,
// button_close is 13). Moving a row changes which button an accessor and its key binding return.
const ButtonDef Buttons[14] = {
    {"button_add", "增加F5", "add", true, WindowTag::None},
    {"button_edit", "编辑F6", "edit", true, WindowTag::None},
    {"button_delete", "删除F7", "delete", true, WindowTag::None},
    {"button_save", "保存F8", "save", true, WindowTag::None},
    {"button_cancel", "取消F9", "cancel", true, WindowTag::None},
    {"button_find", "查找F10", "find", true, WindowTag::None},
    {"button_First", "头一条", "first", false, WindowTag::None},
    {"button_Prior", "前一条 ", "prior", false, WindowTag::None},
    {"button_next", "下一条", "next", false, WindowTag::None},
    {"button_Last", "末一条", "last", false, WindowTag::None},
    {"Button_Other", "补充", "other", false, WindowTag::None},
    {"button_check", "确认", "check", true, WindowTag::Independent},
    {"button_print", "打印F11", "print", true, WindowTag::None},
    {"button_close", "关闭F12", "close", true, WindowTag::Independent},
};

} // namespace

TQnAppForm::TQnAppForm(QWidget* parent) : TQnBaseForm(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_coolBar = new QFrame(this);
    m_coolBar->setObjectName(QStringLiteral("CoolBar1"));
    m_coolBar->setFrameShape(QFrame::StyledPanel);
    m_coolBar->setFrameShadow(QFrame::Raised);
    auto* coolLayout = new QHBoxLayout(m_coolBar);
    coolLayout->setContentsMargins(2, 1, 2, 1);
    m_toolBar = new QToolBar(m_coolBar);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setFocusPolicy(Qt::ClickFocus);
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    coolLayout->addWidget(m_toolBar);
    coolLayout->addStretch();
    layout->addWidget(m_coolBar);

    for (int i = 0; i < 14; ++i) {
        const ButtonDef& d = Buttons[i];
        auto* b = new QToolButton(m_toolBar);
        b->setObjectName(QString::fromLatin1(d.name));
        b->setText(QString::fromUtf8(d.caption));
        // Trimmed because a caption can carry a trailing space, as 前一条 does.
        b->setAccessibleName(QString::fromUtf8(d.caption).trimmed());
        b->setIcon(QIcon(QStringLiteral(":/icons/toolbar/%1.svg").arg(QLatin1String(d.icon))));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(49, 51);
        setQnTag(b, d.tag);
        // Visibility is set on the QAction that holds the widget rather than on the widget itself,
        // because a tool bar shows and hides an added widget through that action. setButtonShown
        // looks for the same action.
        QAction* holder = m_toolBar->addWidget(b);
        holder->setObjectName(QString::fromLatin1(d.name) + QStringLiteral("_item"));
        holder->setVisible(d.visible);
        m_buttons[i] = b;
    }

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    layout->addWidget(m_client, 1);

    bindKey(Qt::Key_F5, button_add());
    bindKey(Qt::Key_F6, button_edit());
    bindKey(Qt::Key_F7, button_delete());
    bindKey(Qt::Key_F8, button_save());
    bindKey(Qt::Key_F9, button_cancel());
    bindKey(Qt::Key_F10, button_find());
    bindKey(Qt::Key_F11, button_print());
    bindKey(Qt::Key_F12, button_close());
}

QList<QToolButton*> TQnAppForm::toolButtons() const
{
    return QList<QToolButton*>(std::begin(m_buttons), std::end(m_buttons));
}

void TQnAppForm::setButtonShown(QToolButton* button, bool shown)
{
    // Only a button sitting directly in a QToolBar is handled; a null button or any other parent
    // returns unchanged. The holding action is found by matching widgetForAction.
    auto* bar = qobject_cast<QToolBar*>(button ? button->parentWidget() : nullptr);
    if (!bar)
        return;
    for (QAction* a : bar->actions())
        if (bar->widgetForAction(a) == button)
            a->setVisible(shown);
}

void TQnAppForm::FormShow()
{
    TQnBaseForm::FormShow();
    // Runs after the base show work (the lock and the font). The visibility check keeps focus off
    // a hidden bar.
    if (m_coolBar->isVisible())
        m_toolBar->setFocus(Qt::OtherFocusReason);
}
