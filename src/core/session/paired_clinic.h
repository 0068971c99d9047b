#pragma once

#include <QJsonObject>
#include <QString>

// The clinic this device is paired with, as the portal named it at pairing.
struct PairedClinic
{
    int id = 0;
    QString clinicCode;
    QString clinicName;

    static PairedClinic fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};
