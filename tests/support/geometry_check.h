#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

// Whether a window fits its content: every visible widget that the window lays out directly
// lies inside the window, and no two of them overlap. A dialog that did not grow when a line
// appeared shows up here as its buttons over the field above them.
inline QStringList layoutFaults(const QWidget &window)
{
    QStringList faults;
    QList<const QWidget *> shown;
    for (const QWidget *child : window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !child->isWindow() && child->width() > 0 && child->height() > 0)
            shown.append(child);
    }
    const auto name = [](const QWidget *widget) -> QString {
        const QString object = widget->objectName();
        return QString::fromLatin1(widget->metaObject()->className()) +
               (object.isEmpty() ? QString() : QStringLiteral("#") + object);
    };
    const auto rectText = [](const QRect &r) -> QString {
        return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QRect area = shown.at(i)->geometry();
        if (!window.rect().contains(area))
            faults.append(name(shown.at(i)) + rectText(area) + QStringLiteral(" outside ") + rectText(window.rect()));
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            if (area.intersects(shown.at(j)->geometry()))
                faults.append(name(shown.at(i)) + rectText(area) + QStringLiteral(" over ") + name(shown.at(j)) +
                              rectText(shown.at(j)->geometry()));
        }
    }
    return faults;
}
