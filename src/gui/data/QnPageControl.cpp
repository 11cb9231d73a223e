/*
 * Guards page changes in the master/detail tab widget by swapping in a tab bar that asks
 * TQnPageControl::PageChanging before a left click on another tab or an arrow key moves the page,
 * and swallows the event when the answer is no. PageChanging refuses while any of the seven
 * registered data sources is editing, or while page 0 is current and the master query is empty,
 * and otherwise defers to the OnChanging handler.
 */
#include "gui/data/QnPageControl.h"

#include "gui/data/QnDataSource.h"

#include "core/common/MessageSink.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QWheelEvent>

namespace {

// The tab bar asks the page control before it lets the user change the page.
class GuardedTabBar : public QTabBar
{
public:
    explicit GuardedTabBar(TQnPageControl* owner) : QTabBar(owner), m_owner(owner) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const int to = tabAt(event->position().toPoint());
        // Clicks on the current tab or outside any tab skip the check and reach QTabBar unchanged.
        if (event->button() == Qt::LeftButton && to >= 0 && to != currentIndex() && !m_owner->PageChanging(to)) {
            event->accept();
            return;
        }
        QTabBar::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        int to = -1;
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Up)
            to = currentIndex() - 1;
        else if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Down)
            to = currentIndex() + 1;
        // At either end (to is -1 or count()) and for other keys the check is skipped and QTabBar
        // handles the key.
        if (to >= 0 && to < count() && !m_owner->PageChanging(to)) {
            event->accept();
            return;
        }
        QTabBar::keyPressEvent(event);
    }
    // The wheel is ignored so scrolling never changes the page past PageChanging.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

private:
    TQnPageControl* m_owner;
};

} // namespace

TQnPageControl::TQnPageControl(QWidget* parent) : QTabWidget(parent)
{
    setTabBar(new GuardedTabBar(this));
    tabBar()->setCursor(Qt::PointingHandCursor);
}

void TQnPageControl::setDataSource(int n, TQnDataSource* ds)
{
    // Numbers outside 1..7 are dropped; n goes to slot n - 1.
    if (n >= 1 && n <= 7)
        m_sources[n - 1] = ds;
}

bool TQnPageControl::PageChanging(int to)
{
    // The first editing source stops the loop, so only one warning is shown.
    for (const auto& ds : m_sources)
        if (ds && ds->isEditing()) {
            ShowWarning(QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
            return false;
        }
    if (m_master && m_master->isEmpty() && currentIndex() == 0) {
        ShowWarning(QStringLiteral("没有主档数据记录，不能改变页面"));
        return false;
    }
    // With no handler set, the change is allowed.
    return m_onChanging ? m_onChanging(currentIndex(), to) : true;
}
