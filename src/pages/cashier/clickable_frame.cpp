/*
 * Makes a framed box behave like a button for the mouse, the keyboard and screen readers. All
 * three routes end in press, which runs the stored action if there is one. The focus handlers
 * share m_restingFill to darken the box and restore it.
 */
#include "pages/cashier/clickable_frame.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>

using namespace Qt::Literals::StringLiterals;

namespace {

// The box as a screen reader sees it: a push button that can be pressed.
class AccessibleClickableFrame final : public QAccessibleWidget
{
public:
    explicit AccessibleClickableFrame(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Button)
    {
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    // The cast relies on accessibleFor, which creates this interface only for the ClickableFrame
    // class name.
    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            static_cast<ClickableFrame *>(widget())->press();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

// Returning null tells Qt to go on looking for another interface for the object.
QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (className == u"ClickableFrame"_s && object && object->isWidgetType())
        return new AccessibleClickableFrame(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

ClickableFrame::ClickableFrame(std::function<void()> action, QWidget *parent)
    : HardShadowFrame(parent)
    , m_action(std::move(action))
{
    // A static local is initialised once, so further boxes do not install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ClickableFrame::press()
{
    if (m_action)
        m_action();
}

void ClickableFrame::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from going on to the parent and brings the release to this box.
    event->accept();
}

void ClickableFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the box cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
}

void ClickableFrame::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        press();
        return;
    }
    HardShadowFrame::keyPressEvent(event);
}

// A darker fill marks the keyboard focus without changing the box's size.
void ClickableFrame::focusInEvent(QFocusEvent *event)
{
    m_restingFill = fillColor();
    // 112 divides the brightness by 1.12, for example 224 to 200.
    setFillColor(m_restingFill.darker(112));
    HardShadowFrame::focusInEvent(event);
}

void ClickableFrame::focusOutEvent(QFocusEvent *event)
{
    // Invalid until the box has had the focus once.
    if (m_restingFill.isValid())
        setFillColor(m_restingFill);
    HardShadowFrame::focusOutEvent(event);
}
