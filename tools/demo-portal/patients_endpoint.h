#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class PortalContext;
class PortalDatabase;
class PortalRouter;

// GET /api/v1/ms/patients: the patient register. List form: "q" (searched in the record number and
// the name, the identity number and the telephone), "page", "limit" -> "data" with "rows", "total",
// "page", "pages", "limit". Detail form: "detail" = "1" and "no_rm" -> "data" with "patient", the
// whole medical record (null when there is no such patient).
namespace PatientsEndpoint {

inline constexpr int defaultLimit = 20;
inline constexpr int maxLimit = 100;

void registerRoutes(PortalRouter &router, PortalContext &context);

// A patient row as the register answers it.
std::optional<QJsonObject> patientByNoRm(PortalDatabase &db, const QString &noRm);
// The whole medical record of a patient, as the detail form answers it.
std::optional<QJsonObject> patientRecord(PortalDatabase &db, const QString &noRm);
std::optional<QJsonObject> patientAt(PortalDatabase &db, int index); // in the order of the register
// The low-income certificates of a patient (every status), "services" as a list.
QList<QJsonObject> certificatesOf(PortalDatabase &db, qint64 patientId);

} // namespace PatientsEndpoint
