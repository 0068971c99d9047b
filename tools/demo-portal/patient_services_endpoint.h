#pragma once

#include <QJsonObject>
#include <QString>

class PortalContext;
class PortalDatabase;
class PortalRouter;

// "Detail Layanan Pasien": the patient services by group, their validation drafts, the session
// history counted from the visits, the package follow-up and the decision requests that wait for
// the approval centre.
namespace PatientServicesEndpoint {

inline constexpr int defaultLimit = 20;
inline constexpr int maxLimit = 100;
inline constexpr int minimumReasonLength = 10;

void registerRoutes(PortalRouter &router, PortalContext &context);

// The sessions attended of a patient service: its baseline plus the visits of the patient in its
// counting window (SQL expression over the alias "ps").
QString sessionsCompletedSql();
// The condition on a visit "v" (with its schedule "c") of being one of the sessions of "ps".
QString countedVisitCondition();

// A pending validation draft for a patient service in the "validation" status, as a recurring
// plan or a package continuation makes it; the new validation's id.
qint64 openValidation(PortalDatabase &db, qint64 patientServiceId, double suggestedPrice,
                      const QString &createdAt);

} // namespace PatientServicesEndpoint
