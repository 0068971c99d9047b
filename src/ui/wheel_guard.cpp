#include "ui/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// One filter on the application sees every widget: when a guarded widget is polished it stops
// taking the focus from the wheel, and a wheel event that reaches it without the focus goes to
// the scroll area around it.
class WheelGuardFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Polish) {
            // A wheel notch would otherwise give the focus first and then change the value.
            if (WheelGuard::isGuarded(widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel || !WheelGuard::isGuarded(widget) || hasKeyboardFocus(widget))
            return false;
        scrollAround(widget, static_cast<QWheelEvent *>(event));
        return true;
    }

private:
    static bool hasKeyboardFocus(const QWidget *widget)
    {
        const QWidget *focused = QApplication::focusWidget();
        return focused && (focused == widget || widget->isAncestorOf(focused));
    }

    // The nearest scroll area that can take the notch scrolls; without one the event goes up the
    // usual way (Qt passes an ignored wheel event on to the parents).
    static void scrollAround(QWidget *widget, QWheelEvent *event)
    {
        event->ignore();
        for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            auto *area = qobject_cast<QAbstractScrollArea *>(up);
            if (!area)
                continue;
            QWidget *viewport = area->viewport();
            const QPointF position = viewport->mapFromGlobal(event->globalPosition());
            QWheelEvent forwarded(position, event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                                  event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                                  event->source(), event->pointingDevice());
            forwarded.ignore();
            QCoreApplication::sendEvent(viewport, &forwarded);
            if (forwarded.isAccepted()) {
                event->accept();
                return;
            }
        }
    }
};

} // namespace

namespace WheelGuard {

void install(QApplication &app)
{
    if (app.property("nolvariWheelGuard").toBool())
        return;
    app.setProperty("nolvariWheelGuard", true);
    app.installEventFilter(new WheelGuardFilter(&app));
    // Widgets that exist already were polished without the guard.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (isGuarded(widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
    }
}

bool isGuarded(const QWidget *widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    // Sliders, but not the scroll bars, which are there to scroll.
    return qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget);
}

} // namespace WheelGuard
