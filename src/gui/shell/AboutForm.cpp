/*
 * Shows the program's about box: a painted title picture, a rich-text description carrying the
 * build's version, and one default button that accepts. The width is fixed, and the height is set
 * once from the finished layout's size hint, so the window keeps one size.
 */
#include "gui/shell/AboutForm.h"

#include "gui/shell/SplashForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class TitlePicture : public QWidget
{
public:
    // The fixed 420 by 170 size gives the layout a definite height for the picture.
    explicit TitlePicture(QWidget* parent) : QWidget(parent) { setFixedSize(420, 170); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintTitlePicture(p, rect(), 34);
    }
};

} // namespace

AboutForm::AboutForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("关于"));
    // Drops the context-help title bar button, leaving the one accept button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("Label_About"));
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral("<p><b>vuzazo 档案管理系统 单机版</b>　版本 %1</p>"
                                 "<p>档案类别、档案及明细资料、电子文档和图片、借阅登记、查询、报表打印、"
                                 "EXCEL资料导入导出、用户权限、数据备份与恢复。</p>"
                                 "<p>出品：vuzazo 开发组<br>"
                                 "使用中的问题请先按 F1 查看《vuzazo单机版说明》。</p>")
                      .arg(QStringLiteral(VUZAZO_VERSION)));
    text->setWordWrap(true);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("button_Ok"));
    ok->setMinimumWidth(90);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(new TitlePicture(this), 0, Qt::AlignHCenter);
    layout->addWidget(text);
    layout->addLayout(buttons);
    setFixedWidth(452);
    // Taken only after all widgets are in the layout, so the height covers the picture, the
    // wrapped text and the button row.
    setFixedHeight(sizeHint().height());
}
