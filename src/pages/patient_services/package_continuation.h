#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QJsonObject>

class QWidget;

// Schedules the package that a follow-up "continue" has just opened, through the recurring
// schedule dialog in continuation mode. The record carries "id" (the finished package, the
// previous patient service), "no_rm", "patient_name_snapshot", "patient_external_id",
// "service_code", "service_name", "package_no", "sessions_target" and
// "next_patient_service_id" (the new package). True when schedules were saved.
QCoro::Task<bool> openPackageContinuation(QWidget *parent, ApiClient api, QJsonObject record);

// The package the plan schedules: the next one, linked to the record that ended (its id null when
// the portal's answer named none).
QJsonObject continuationPackage(const QJsonObject &record);
