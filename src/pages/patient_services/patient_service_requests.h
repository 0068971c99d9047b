#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QJsonObject>

// The endpoints of the patient services, each under its three path forms. The list moves on for
// "not found" and the portal's "route_not_found"; the others only for a 404.
namespace PatientServiceRequests {

inline const QString servicesPath = QStringLiteral("/api/v1/ms/patient-services");
inline const QString validationsPath = QStringLiteral("/api/v1/ms/patient-service-validations");
inline const QString sessionsPath = QStringLiteral("/api/v1/ms/patient-service-sessions");
inline const QString followUpPath = QStringLiteral("/api/v1/ms/patient-service-follow-up");

// GET of the patient services with {"mode": "options"}: the catalogue in "data"."services".
QCoro::Task<QJsonObject> psGet(ApiClient api);
// POST to the patient services (create, update, submit_decision).
QCoro::Task<QJsonObject> psPost(ApiClient api, QJsonObject body);
// The session history of a record ("id" as text, empty when absent).
QCoro::Task<QJsonObject> sessionHistory(ApiClient api, QString id);
// The follow-up decision: "continue" or "stop" with the trimmed note.
QCoro::Task<QJsonObject> followUp(ApiClient api, QJsonValue patientServiceId, QString action, QString note);
// The validation's confirmation, on its single path.
QCoro::Task<QJsonObject> confirmValidation(ApiClient api, QJsonObject body);

} // namespace PatientServiceRequests
