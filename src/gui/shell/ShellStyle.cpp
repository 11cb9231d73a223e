/*
 * Small helpers that build labels and lines for the shell windows and set a dialog's colours from
 * AppContext.
 */
#include "gui/shell/ShellStyle.h"

#include "core/common/AppContext.h"
#include "gui/widgets/QnInput.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>

namespace ShellStyle {

QLabel* pictureLabel(const QString& resource, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    // Renders the icon at the parent's device pixel ratio so it stays sharp on high-density
    // screens, while the label keeps its logical size.
    QPixmap pixmap = QIcon(resource).pixmap(QSize(size, size), ratio);
    label->setPixmap(pixmap);
    label->setFixedSize(size, size);
    return label;
}

QLabel* banner(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Banner"));
    label->setStyleSheet(QStringLiteral("QLabel#Banner { color: #1f4e79; font-weight: bold; }"));
    return label;
}

QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void applyEntryColours(QWidget* window)
{
    const AppContext& ctx = AppContext::instance();
    // Replaces the window's whole style sheet. The colours are read at call time, so a later
    // change in AppContext needs another call.
    window->setStyleSheet(QStringLiteral("QDialog { background: %1; }"
                                         "QLineEdit:focus, QComboBox:focus { background: %2; }")
                              .arg(ctx.WindowColor.name(), ctx.WindowFocusColor.name()));
}

} // namespace ShellStyle
