/*
 * Installs a Qt accessibility factory that wraps Qt's own interface for every QLineEdit,
 * QPlainTextEdit and QTextEdit in a proxy. The proxy reports readOnly and clears editable whenever
 * the widget is read-only, and forwards every other call unchanged. To get Qt's interface, the
 * factory re-enters QAccessible::queryAccessibleInterface, and the g_inside flag makes that nested
 * query skip this factory. install() registers the factory once per process.
 */
#include "gui/platform/Accessibility.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

bool g_installed = false;
// This is true only during the nested query in factory. It makes factory return null there, so Qt
// builds its own interface instead of recursing into this factory.
bool g_inside = false;

// Returns false for any object that is not one of the three edit types.
bool isReadOnly(const QObject* o)
{
    if (auto* e = qobject_cast<const QLineEdit*>(o))
        return e->isReadOnly();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(o))
        return e->isReadOnly();
    if (auto* e = qobject_cast<const QTextEdit*>(o))
        return e->isReadOnly();
    return false;
}

// Qt's interface of the edit with the state corrected; everything else is Qt's.
class ReadOnlyAware : public QAccessibleInterface
{
public:
    // The inner interface's cache id is taken up front, because the destructor releases the inner
    // interface by id.
    explicit ReadOnlyAware(QAccessibleInterface* inner) : m_inner(inner), m_innerId(QAccessible::uniqueId(inner)) {}
    // Deleting by id through QAccessible also drops the cache entry, not just the object.
    ~ReadOnlyAware() override { QAccessible::deleteAccessibleInterface(m_innerId); }

    bool isValid() const override { return m_inner->isValid(); }
    QObject* object() const override { return m_inner->object(); }
    QWindow* window() const override { return m_inner->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override
    {
        return m_inner->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return m_inner->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return m_inner->childAt(x, y); }
    QAccessibleInterface* parent() const override { return m_inner->parent(); }
    QAccessibleInterface* child(int index) const override { return m_inner->child(index); }
    int childCount() const override { return m_inner->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override { return m_inner->indexOfChild(child); }
    QString text(QAccessible::Text t) const override { return m_inner->text(t); }
    void setText(QAccessible::Text t, const QString& text) override { m_inner->setText(t, text); }
    QRect rect() const override { return m_inner->rect(); }
    QAccessible::Role role() const override { return m_inner->role(); }
    // The widget's read-only flag is read on every call, so toggling it later takes effect without
    // a new interface.
    QAccessible::State state() const override
    {
        QAccessible::State s = m_inner->state();
        if (isReadOnly(m_inner->object())) {
            s.readOnly = true;
            s.editable = false;
        }
        return s;
    }
    QColor foregroundColor() const override { return m_inner->foregroundColor(); }
    QColor backgroundColor() const override { return m_inner->backgroundColor(); }
    // Typed interfaces such as text come from Qt's object, so only state() differs from Qt's
    // behaviour.
    void* interface_cast(QAccessible::InterfaceType type) override { return m_inner->interface_cast(type); }

private:
    QAccessibleInterface* m_inner;
    QAccessible::Id m_innerId;
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    // Returning null hands the object to Qt's other factories; that happens for non-edits, null
    // objects and the nested query.
    if (g_inside || !object || !object->isWidgetType() ||
        !(qobject_cast<QLineEdit*>(object) || qobject_cast<QPlainTextEdit*>(object) ||
          qobject_cast<QTextEdit*>(object)))
        return nullptr;
    // Qt's own interface first (this factory stays out of that query); the cache then maps the edit to ours,
    // which frees Qt's with itself.
    g_inside = true;
    QAccessibleInterface* inner = QAccessible::queryAccessibleInterface(object);
    g_inside = false;
    // When Qt has no interface for the edit either, none is given.
    return inner ? new ReadOnlyAware(inner) : nullptr;
}

} // namespace

namespace Accessibility {

void install()
{
    // Without this guard, a second call would register the factory twice.
    if (g_installed)
        return;
    g_installed = true;
    QAccessible::installFactory(factory);
}

} // namespace Accessibility
