/*
 * Gets the machine's host name from Qt's QSysInfo.
 */
#include "core/platform/host_info.h"

#include <QSysInfo>

QString hostName()
{
    return QSysInfo::machineHostName();
}
