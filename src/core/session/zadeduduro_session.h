#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The logged-in employee as the login answer describes them.
struct ZadeduduroSession
{
    QString clinicCode;
    QString clinicName;
    QString employeeNo;
    QString fullName;
    QString unitName;
    QString roleLabel;
    QStringList permissions;

    // Reads the whole login answer. Missing parts count as empty; a part of the wrong kind
    // (a list where an object belongs) raises a StateError, so such a login fails.
    static ZadeduduroSession fromJson(const QJsonObject &response);

    bool can(const QString &permission) const { return permissions.contains(permission); }
};
