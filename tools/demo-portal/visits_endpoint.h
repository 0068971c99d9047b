#pragma once

#include <QDate>
#include <QJsonObject>

class PortalContext;
class PortalDatabase;
class PortalRouter;

// /api/v1/ms/visits: the visits of the medical record and the desk's check-in.
//
// GET, list form: "q" (searched in the patient's name and record number, the registration number,
// the service and the staff member), "page", "limit" -> "data" with "rows" (the latest day first, in the
// order recorded, newest first), "total", "page", "pages", "limit". GET, "mode" = "patient_alerts" and
// "no_rm" -> "data": the reminders of the check-in (overdue invoices, the patient's registered services with
// their session counts, the packages whose sessions are used up). POST "no_rm", "registration_mode"
// ("PATIENT_ONLY"), "source_method" ("KIP_SCAN" or "MANUAL_PATIENT"), optional header "Idempotency-Key" ->
// "data": the new visit. A record number that the register does not know is refused with 404
// "patient_not_found".
namespace VisitsEndpoint {

inline constexpr int defaultLimit = 20;
inline constexpr int maxLimit = 100;
inline constexpr int maxIdempotencyKeyLength = 200;

void registerRoutes(PortalRouter &router, PortalContext &context);

// The reminders of a patient (a row of the register) on the given day.
QJsonObject patientAlerts(PortalDatabase &db, const QJsonObject &patient, const QDate &today);

} // namespace VisitsEndpoint
