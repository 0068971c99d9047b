#pragma once

#include "ui/icons.h"

#include <QList>
#include <QString>

struct ZadeduduroSession;

// One entry of the main menu.
struct NavItem
{
    QString key;        // identity; the selected entry is remembered by it
    QString label;      // menu text and top-bar title
    QString permission; // the permission the employee must hold
    QString group;      // section heading
    Icons::Code icon = 0;
};

// The entries an employee may see, in menu order.
QList<NavItem> visibleNavItems(const ZadeduduroSession &session);

// The entry to show for a selected key: the matching visible entry, else the first one; null
// when the employee sees no entry at all.
const NavItem *currentNavItem(const QList<NavItem> &items, const QString &selectedKey);
