#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

// What a screen reader finds on a screen, checked the way a page test checks what is drawn.
// Every visible, enabled input, combo box and button must be announced by a name:
// - a button by its text, its accessible name or (for an icon button) the name set with its
//   tooltip;
// - a text field or spin box by its accessible name or the label that is its buddy;
// - a combo box by an accessible name of its own: Qt would otherwise announce its current value
//   ("Cash / Tunai") as its name, which does not say what is being chosen ("Metode 1").
// A widget that takes the keyboard focus must also tell what it is: one that acts as a button
// but is exposed as a plain pane (a clickable frame) cannot be found among the buttons.
// Each fault is one line naming the widget's class, object name and the path to it.
namespace accessibility {

inline QString describe(const QWidget *widget)
{
    QStringList path;
    for (const QWidget *up = widget; up; up = up->parentWidget()) {
        const QString name = up->objectName();
        path.prepend(QString::fromLatin1(up->metaObject()->className()) +
                     (name.isEmpty() ? QString() : QStringLiteral("#") + name));
        if (up->isWindow())
            break;
    }
    return path.join(QStringLiteral(" > "));
}

inline bool isControl(const QWidget *widget)
{
    // Scroll bars are named by their orientation; they are no input of the screen.
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget) ||
           qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSlider *>(widget) ||
           (qobject_cast<const QTextEdit *>(widget) && !static_cast<const QTextEdit *>(widget)->isReadOnly());
}

// Roles under which a focusable widget says what it is.
inline bool isActionableRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ScrollBar:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTabList:
    case QAccessible::Link:
    case QAccessible::Dialog:
    case QAccessible::Window:
        return true;
    default:
        return false;
    }
}

// The faults under root (root included); empty when a screen reader can name every control.
inline QStringList faults(const QWidget &root)
{
    // Widgets that a layout has just taken in are shown from the event loop.
    QCoreApplication::processEvents();
    QStringList found;
    QList<QWidget *> widgets = root.findChildren<QWidget *>();
    widgets.prepend(const_cast<QWidget *>(&root));
    for (QWidget *widget : widgets) {
        if (!widget->isVisible() || !widget->isEnabled())
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible)
            continue;
        const QString name = accessible->text(QAccessible::Name).trimmed();
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            if (widget->accessibleName().trimmed().isEmpty())
                found.append(QStringLiteral("combo box named only by its value \"") + combo->currentText() +
                             QStringLiteral("\": ") + describe(widget));
            continue;
        }
        if (isControl(widget)) {
            if (name.isEmpty())
                found.append(QStringLiteral("control without a name: ") + describe(widget));
            continue;
        }
        // A scroll area takes the focus to scroll with the keys and says so by its scroll bars;
        // item views' own viewports are parts of their view, which is checked itself.
        if ((widget->focusPolicy() & Qt::TabFocus) && !isActionableRole(accessible->role()) &&
            !qobject_cast<QAbstractScrollArea *>(widget) && !qobject_cast<QAbstractItemView *>(widget->parentWidget()))
            found.append(QStringLiteral("focusable but exposed as ") +
                         QString::number(int(accessible->role()), 16) + QStringLiteral(" (not a control): ") +
                         describe(widget));
    }
    return found;
}

} // namespace accessibility
