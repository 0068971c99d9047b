#pragma once

class PortalContext;
class PortalRouter;

// GET /api/v1/ms/sktm: the clinic's low-income certificates (SKTM) for reference. "q" is searched
// in the record number, the patient's name and the certificate number; "limit" (100, at most 100)
// -> "data" with "rows" (newest first; "services" a list of objects with "service_code" and
// "service_name"; "status" "active", "expired" once "valid_until" has passed, or "inactive"),
// "total" (every match) and "limit".
namespace SktmEndpoint {

inline constexpr int defaultLimit = 100;
inline constexpr int maxLimit = 100;

void registerRoutes(PortalRouter &router, PortalContext &context);

} // namespace SktmEndpoint
