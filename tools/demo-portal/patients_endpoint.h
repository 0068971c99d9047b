#pragma once

class PortalContext;
class PortalRouter;

// GET /api/v1/ms/patients: the patient register. List form: "q" (searched in the record number and
// the name), "page", "limit" -> "data" with "rows", "total", "page", "pages", "limit". Detail form:
// "detail" = "1" and "no_rm" -> "data" with "patient" (null when there is no such patient).
namespace PatientsEndpoint {

inline constexpr int defaultLimit = 20;
inline constexpr int maxLimit = 100;

void registerRoutes(PortalRouter &router, PortalContext &context);

} // namespace PatientsEndpoint
