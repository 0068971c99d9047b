#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

// Driving a screen with the keyboard alone: keys go where a person's keys go, to the widget that
// has the keyboard focus in the active window, never to a widget the test picks. The offscreen
// platform has no window manager to hand the focus to a dialog that opens; activate() does what
// the window manager would.
namespace keyboard {

// The widget that receives the next key: the application's focus widget, else the active window.
inline QWidget *target()
{
    if (QWidget *focused = QApplication::focusWidget())
        return focused;
    return QApplication::activeWindow();
}

// Makes a window that has just opened the active one, as a window manager does.
inline bool activate(QWidget *window)
{
    if (!window)
        return false;
    QWidget *top = window->window();
    top->activateWindow();
    return QTest::qWaitFor([top] { return QApplication::activeWindow() == top; }, 5000);
}

inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (QWidget *receiver = target())
        QTest::keyClick(receiver, key, modifiers);
}

inline void type(const QString &text)
{
    for (const QChar c : text) {
        if (QWidget *receiver = target())
            QTest::keyClicks(receiver, QString(c));
    }
}

// Tab until the widget has the focus; false when it is not reached within the limit.
inline bool tabTo(const QWidget *widget, int limit = 80)
{
    for (int i = 0; i < limit; ++i) {
        if (QApplication::focusWidget() == widget)
            return true;
        press(Qt::Key_Tab);
    }
    return QApplication::focusWidget() == widget;
}

} // namespace keyboard
