#pragma once

class PortalContext;
class PortalRouter;

// Pairing and employee sessions under /api/v1/auth/: clinic-login, clinic-session, clinic-logout,
// employee-login, employee-session, employee-logout.
namespace AuthEndpoints {

// Wrong passwords in a row that lock an employee account, and for how long.
inline constexpr int lockAfterFailures = 5;
inline constexpr int lockMinutes = 5;
// An employee session ends after a working day even without a logout.
inline constexpr int sessionHours = 12;

void registerRoutes(PortalRouter &router, PortalContext &context);

} // namespace AuthEndpoints
